#pragma once
// The growable byte buffer into which the compiler and the built-ins' compile
// routines write code. Constructs are built in separate buffers and appended to
// one another, so buffers are emptied and refilled all the time: a buffer never
// shrinks and emptying keeps its memory. Bytes past the used count are zero.
#include <cstdint>

#include "core/TBaseObj.h"

class TCompileBuffer : public TBaseObj {
 public:
  ~TCompileBuffer() override;
  // A zero-filled buffer of that capacity; nil when out of memory.
  static TCompileBuffer* Create(int32_t capacity);

  // Failures (overflow past 2 GB, out of memory) are fatal errors of the compile,
  // reported outside any module; the buffer keeps its contents.
  bool Append(const void* bytes, int32_t count);
  bool AppendByte(uint8_t b) { return Append(&b, 1); }
  bool AppendU16(uint16_t v);
  bool AppendU32(uint32_t v);
  // A length byte and the characters of a short string.
  bool AppendPStr(const unsigned char* text);
  // All used bytes of this buffer to the target; a missing target is reported.
  bool AppendTo(TCompileBuffer* target) const;

  int32_t Size() const { return used_; }
  int32_t Capacity() const { return capacity_; }
  uint8_t* Data() const { return data_; }
  uint8_t* End() const { return data_ + used_; }
  void Clear() { ClearFrom(0); }
  // Drops the bytes from offset on (they become zero again).
  void ClearFrom(int32_t offset);

 private:
  uint8_t* data_ = nullptr;
  int32_t used_ = 0;
  int32_t capacity_ = 0;
};

// A buffer for a compiler whose initial buffer size (the high half of its options
// word) is given: at least 256 bytes. Out of memory is reported as a fatal error.
bool NewCompileBuffer(int32_t initialSize, TCompileBuffer*& buffer);
