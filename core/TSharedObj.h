#pragma once
// Root of the reference-counted objects (byte blocks, overflow streams, temporary key
// tables): a new object holds one reference; the last release destroys it.
#include <cstdint>

class TSharedObj {
 public:
  int32_t RefCount = 1;

  TSharedObj() = default;
  TSharedObj(const TSharedObj&) = delete;
  TSharedObj& operator=(const TSharedObj&) = delete;
  virtual ~TSharedObj() = default;
  // Releases what the object holds; the run's exit cleanup calls it.
  virtual void Close() {}
};

void SharedAddRef(TSharedObj* obj);
template <class T>
T* SharedAddRefNil(T* obj) {
  if (obj) SharedAddRef(obj);
  return obj;
}
bool SharedRelease(TSharedObj* obj);  // true when that was the last reference
// For an object in storage of its own: the last release runs the destructor only.
bool SharedReleaseDestroy(TSharedObj* obj);
// Drops the variable's reference; the last one destroys, frees and clears it.
void ReleaseShared(TSharedObj*& variable);
template <class T>
void ReleaseShared(T*& variable) {
  TSharedObj* base = variable;
  ReleaseShared(base);
  if (!base) variable = nullptr;
}
