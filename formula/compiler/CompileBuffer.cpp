/*
 * Collects compiled code as bytes in a block that grows on demand. The integer, string and buffer
 * writers all end in Append, which alone enlarges the block and moves the used count, so a refused
 * append leaves the old contents as they were. Integers go in low byte first, whatever the
 * machine.
 */
#include "formula/compiler/CompileBuffer.h"

#include <cstring>
#include <new>

#include "core/UiText.h"
#include "formula/runtime/ErrorReport.h"

namespace {
void Fatal(uint16_t textNumber) {
  PStr text;
  PStrFromResId(textNumber, text);
  ReportFatalNoModule(text);
}
// Asks for at least one byte, so a zero capacity still gives a non-null block and null means out
// of memory only. The trailing parentheses zero the bytes.
uint8_t* ZeroBlock(int32_t size) { return new (std::nothrow) uint8_t[size > 0 ? size : 1](); }
}  // namespace

TCompileBuffer::~TCompileBuffer() { delete[] data_; }

TCompileBuffer* TCompileBuffer::Create(int32_t capacity) {
  if (capacity < 0) return nullptr;
  TCompileBuffer* b = NewObj<TCompileBuffer>();
  if (!b) return nullptr;
  b->data_ = ZeroBlock(capacity);
  if (!b->data_) {
    delete b;
    return nullptr;
  }
  b->capacity_ = capacity;
  return b;
}

bool NewCompileBuffer(int32_t initialSize, TCompileBuffer*& buffer) {
  buffer = TCompileBuffer::Create(initialSize > 256 ? initialSize : 256);
  if (buffer) return true;
  Fatal(22030);
  return false;
}

bool TCompileBuffer::Append(const void* bytes, int32_t count) {
  if (count <= 0) return count == 0;
  // Compared by subtraction, because used_ + count could overflow.
  if (count > capacity_ - used_) {
    if (count > INT32_MAX - used_) {
      Fatal(22031);
      return false;
    }
    // Growing by at least the used size keeps a long program's appends linear.
    int64_t step = count > 256 ? count : 256;
    // With 1000 of 1024 bytes used, appending 100 makes step 1000 and the new size 2000.
    if (step < used_) step = used_;
    int64_t wanted = int64_t(used_) + step;
    int32_t size = wanted > INT32_MAX ? INT32_MAX : int32_t(wanted);
    uint8_t* block = ZeroBlock(size);
    if (!block) {
      Fatal(22030);
      return false;
    }
    memcpy(block, data_, used_);
    delete[] data_;
    data_ = block;
    capacity_ = size;
  }
  memcpy(data_ + used_, bytes, count);
  used_ += count;
  return true;
}

bool TCompileBuffer::AppendU16(uint16_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  return Append(b, 2);
}

bool TCompileBuffer::AppendU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Append(b, 4);
}

bool TCompileBuffer::AppendPStr(const unsigned char* text) {
  static const unsigned char kEmpty[1] = {0};
  if (!text) text = kEmpty;
  return Append(text, text[0] + 1);
}

bool TCompileBuffer::AppendTo(TCompileBuffer* target) const {
  if (!target) {
    Fatal(22032);
    return false;
  }
  return target->Append(data_, used_);
}

void TCompileBuffer::ClearFrom(int32_t offset) {
  if (offset < 0) offset = 0;
  // Nothing past used_ needs zeroing, so such an offset changes nothing.
  if (offset >= used_) return;
  memset(data_ + offset, 0, used_ - offset);
  used_ = offset;
}
