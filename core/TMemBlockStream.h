#pragma once
// A byte stream over one growable movable memory block.
#include <windows.h>

#include <cstdint>

#include "core/TDataStream.h"

class TMemBlockStream : public TDataStream {
 public:
  HGLOBAL Block = nullptr;    // none while nothing is allocated
  int32_t AllocSize = 0;      // a multiple of Granularity
  int32_t DataSize = 0;       // the stream size
  int32_t Position = 0;
  uint16_t Granularity = 1;   // allocation step

  // Nil when the initial size cannot be allocated.
  static TMemBlockStream* Create(int32_t initialSize, uint16_t granularity);
  ~TMemBlockStream() override;

  // Rounds n up to the granularity and allocates, resizes or frees the block;
  // false with status -4 when memory runs out.
  bool Resize(int32_t n);
  void Clear();  // frees the block; size and position 0

  int32_t GetPos() override;   // -1 while the status is not 0
  int32_t GetSize() override;  // -1 while the status is not 0
  void Read(void* buffer, uint16_t count) override;
  void Write(const void* buffer, uint16_t count) override;
  // A position beyond the data fails the stream with status -1.
  void Seek(int32_t position) override;
  void Truncate() override;

 private:
  TMemBlockStream() = default;
};
