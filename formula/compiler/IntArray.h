#pragma once
// A small growable array of 32-bit values: the further object types a built-in
// method applies to besides its first one.
#include <cstdint>

#include "core/TBaseObj.h"

class TIntArray : public TBaseObj {
 public:
  ~TIntArray() override;
  // An array of one element; nil when out of memory.
  static TIntArray* Create(int32_t first);

  int32_t Count() const { return count_; }
  int32_t At(int32_t index, int32_t fallback) const;
  int32_t IndexOf(int32_t value) const;  // -1 when absent
  bool Contains(int32_t value) const { return IndexOf(value) != -1; }
  bool Add(int32_t value);
  // Only grows; the new elements get fill. False, the array unchanged, when out
  // of memory or when asked to shrink.
  bool Resize(int32_t newCount, int32_t fill);

 private:
  int32_t count_ = 0;
  int32_t* values_ = nullptr;
};
