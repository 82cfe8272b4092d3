#pragma once
// Root of the program's persistent objects and the construction protocol every
// object type follows: construct, then InitFields (false makes construction fail),
// then, for the loading constructors, read the object's own fields from a stream.
// A failed construction destroys what was built and gives nullptr; callers test it.
#include <cstdint>
#include <new>
#include <utility>

class TDataStream;

class TBaseObj {
 public:
  TBaseObj() = default;
  TBaseObj(const TBaseObj&) = delete;
  TBaseObj& operator=(const TBaseObj&) = delete;
  virtual ~TBaseObj() = default;  // Destroy

  // Sets the fields to their initial values; false makes the constructor fail.
  virtual bool InitFields() { return true; }
  // Writes the object as a database record or list item.
  virtual void SaveTo(TDataStream& stream) {}
  // The compact form that clipboard records and exchange streams carry.
  virtual bool StoreCompact(TDataStream& stream) { return true; }
  // The object's data; lists call it with mode 0.
  virtual bool WriteTo(TDataStream& stream, uint16_t mode) { return true; }
  virtual uint16_t InstanceSize() const { return sizeof(TBaseObj); }

  // Loading steps of the two loading constructors: the base ignores the stream.
  // A type that loads itself hides them, calls the inherited step first, then reads
  // its own fields and answers false when a read fails.
  bool CreateFrom(TDataStream& stream) { return true; }
  bool CreateWith(TDataStream& stream) { return true; }
};

namespace trw {
// Construct, InitFields, then the loading step; on any failure destroy and give nil.
template <class T, class Step, class... A>
T* ConstructObj(Step&& step, A&&... args) {
  T* obj = new (std::nothrow) T(std::forward<A>(args)...);
  if (obj && !(obj->InitFields() && step(*obj))) {
    delete obj;
    return nullptr;
  }
  return obj;
}
}  // namespace trw

// The plain constructor (Create).
template <class T, class... A>
T* NewObj(A&&... args) {
  return trw::ConstructObj<T>([](T&) { return true; }, std::forward<A>(args)...);
}

// The loading constructors (CreateFrom, CreateWith): T's own loading step runs last.
template <class T, class... A>
T* NewObjFrom(TDataStream& stream, A&&... args) {
  return trw::ConstructObj<T>([&](T& obj) { return obj.CreateFrom(stream); },
                              std::forward<A>(args)...);
}

template <class T, class... A>
T* NewObjWith(TDataStream& stream, A&&... args) {
  return trw::ConstructObj<T>([&](T& obj) { return obj.CreateWith(stream); },
                              std::forward<A>(args)...);
}

// Destroys and frees an object and clears the variable; nil is allowed.
template <class T>
void FreeObjNil(T*& obj) {
  delete obj;
  obj = nullptr;
}

// Destroys and frees an object without the nil test.
template <class T>
void FreeObject(T* obj) {
  delete obj;
}
