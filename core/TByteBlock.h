#pragma once
// A reference-counted block of bytes, shared by the holders of binary values.
#include <cstdint>

#include "core/TSharedObj.h"

class TByteBlock : public TSharedObj {
 public:
  // A copy of length bytes with one reference; nil when memory runs out.
  static TByteBlock* Create(const void* data, uint16_t length);
  ~TByteBlock() override;

  const uint8_t* Data() const { return data; }
  uint16_t Length() const { return length; }
  static TByteBlock* AddRef(TByteBlock* block) { return SharedAddRefNil(block); }

 private:
  TByteBlock() = default;
  uint8_t* data = nullptr;
  uint16_t length = 0;
};

// Makes the variable hold block (with a reference of its own); returns block.
TByteBlock* AssignByteBlock(TByteBlock*& variable, TByteBlock* block);
