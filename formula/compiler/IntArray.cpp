/*
 * Holds 32-bit values in a heap block of exactly count_ elements; creation and Add both go through
 * Resize, which allocates anew for each growth.
 */
#include "formula/compiler/IntArray.h"

#include <cstring>
#include <new>

TIntArray::~TIntArray() { delete[] values_; }

TIntArray* TIntArray::Create(int32_t first) {
  TIntArray* a = NewObj<TIntArray>();
  // An object whose first element can't be stored is freed, so no empty array gets out.
  if (a && !a->Resize(1, first)) FreeObjNil(a);
  return a;
}

int32_t TIntArray::At(int32_t index, int32_t fallback) const {
  return index >= 0 && index < count_ ? values_[index] : fallback;
}

int32_t TIntArray::IndexOf(int32_t value) const {
  for (int32_t i = 0; i < count_; ++i)
    if (values_[i] == value) return i;
  return -1;
}

// The limit is tested first because count_ + 1 would overflow at INT32_MAX.
bool TIntArray::Add(int32_t value) { return count_ < INT32_MAX && Resize(count_ + 1, value); }

bool TIntArray::Resize(int32_t newCount, int32_t fill) {
  if (newCount < count_) return false;
  int32_t* block = new (std::nothrow) int32_t[newCount]();
  if (!block && newCount > 0) return false;
  if (count_) memcpy(block, values_, sizeof(int32_t) * count_);
  for (int32_t i = count_; i < newCount; ++i) block[i] = fill;
  delete[] values_;
  values_ = block;
  count_ = newCount;
  return true;
}
