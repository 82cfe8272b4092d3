/*
 * Builds counted byte blocks from copied bytes and swaps them in variables, releasing the
 * reference a variable held before.
 */
#include "core/TByteBlock.h"

#include <cstdlib>
#include <cstring>
#include <new>

TByteBlock* TByteBlock::Create(const void* data, uint16_t length) {
  auto* block = new (std::nothrow) TByteBlock;
  if (!block) return nullptr;
  // malloc(0) may return null, so an empty block gets one byte and null means failure alone.
  block->data = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!block->data) {
    delete block;
    return nullptr;
  }
  if (length) std::memcpy(block->data, data, length);
  block->length = length;
  return block;
}

TByteBlock::~TByteBlock() { std::free(data); }

TByteBlock* AssignByteBlock(TByteBlock*& variable, TByteBlock* block) {
  if (variable != block) {
    ReleaseShared(variable);
    variable = SharedAddRefNil(block);
  }
  return block;
}
