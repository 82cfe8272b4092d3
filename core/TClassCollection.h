#pragma once
// The growable array of the DDE server base: up to 16384 items of one kind, freed by
// that kind's rule when the collection owns them.
#include <cstdint>
#include <stdexcept>

class ECollection : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TClassCollection {
 public:
  static constexpr int32_t kMaxCount = 16384;  // indexes 0 .. 16383
  static constexpr int32_t kNoIndex = 16384;   // IndexOf: not held

  // Error codes.
  enum : int {
    ceAdd = 1, ceShrink = 2, ceFreeArray = 3, ceTest = 4, ceFreeItem = 6, ceGrow = 7,
    ceMove = 10, ceInitial = 13, ceFreeProc = 14,
  };

  // Item kinds: 1 blocks of ItemWidth bytes, 2 and 3 objects (TBaseObj), 4 HeapPStr,
  // 5 CStrAlloc texts, 6..9 blocks, 10 freed by FreeProc; blocks come from the C heap.
  void** Items = nullptr;
  int32_t Delta = 1;
  void* CallbackData = nullptr;  // context handed to the two callbacks
  void (*FreeProc)(void* context, void* item) = nullptr;
  void (*ErrorProc)(void* context, int code) = nullptr;
  int32_t Capacity = 0;
  int32_t ItemWidth = 0;
  int32_t Count = 0;
  uint8_t Kind = 3;
  uint8_t OwnsItems = 1;
  uint8_t RaiseErrors = 0;  // errors throw ECollection instead of calling ErrorProc

  explicit TClassCollection(int32_t capacity);  // Create
  TClassCollection(const TClassCollection&) = delete;
  TClassCollection& operator=(const TClassCollection&) = delete;
  virtual ~TClassCollection();

  virtual void* At(int32_t index);  // nil outside 0 .. Count-1
  // Index = Count grows the collection by one first.
  virtual void PutAt(int32_t index, void* item);
  virtual void Add(void* item);
  virtual void FreeItem(void* item);
  virtual void Error(int code);
  virtual void InsertAt(int32_t index, void* item);

  void SetKind(uint8_t kind) { Kind = kind; }
  int32_t ItemSize() const;
  void AtDelete(int32_t index);
  void Remove(void* item);
  int32_t IndexOf(void* item) const;
  // First non-nil item the test accepts; a test that throws reports ceTest.
  template <class Test>
  void* FirstThat(Test&& test) {
    for (int32_t i = 0; i < Count; ++i) {
      if (!Items[i]) continue;
      try {
        if (test(Items[i])) return Items[i];
      } catch (...) {
        Error(ceTest);
      }
    }
    return nullptr;
  }
  void Clear();

 protected:
  // One more slot; false (nothing changes) at the limit or when memory runs out.
  bool Grow();
};

// The DDE server base's collections.
class TCList : public TClassCollection {
 public:
  using TClassCollection::TClassCollection;
};
