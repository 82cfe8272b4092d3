/*
 * Keeps the bytes of a stream in one movable global block, locked only while bytes are copied, so
 * that it is free to move when it grows. Reads and writes advance Position; a write past AllocSize
 * first has Resize enlarge the block. DataSize marks the end of the written data, and seeks stay
 * within it. While Status is not 0, writes, seeks and truncation do nothing and reads yield zeros.
 */
#include "core/TMemBlockStream.h"

#include <cstring>
#include <new>

TMemBlockStream* TMemBlockStream::Create(int32_t initialSize, uint16_t granularity) {
  TMemBlockStream* s = new (std::nothrow) TMemBlockStream;
  if (!s) return nullptr;
  // Resize divides by Granularity, so 0 becomes 1.
  s->Granularity = granularity ? granularity : 1;
  if (!s->Resize(initialSize)) {
    delete s;
    return nullptr;
  }
  return s;
}

TMemBlockStream::~TMemBlockStream() { Clear(); }

bool TMemBlockStream::Resize(int32_t n) {
  if (n < 0) n = 0;
  // With granularity 512, n = 1000 gives 1511 / 512 = 2 steps, 1024 bytes. The 64-bit sum cannot
  // overflow near INT32_MAX.
  int64_t rounded = (int64_t(n) + Granularity - 1) / Granularity * Granularity;
  if (rounded > INT32_MAX) {
    Error(stWriteError, 0);
    return false;
  }
  if (rounded == AllocSize) return true;
  if (rounded == 0) {
    if (Block) GlobalFree(Block);
    Block = nullptr;
  } else {
    HGLOBAL grown = Block ? GlobalReAlloc(Block, rounded, GMEM_MOVEABLE)
                          : GlobalAlloc(GMEM_MOVEABLE, rounded);
    // A failed GlobalReAlloc leaves the old block valid, so Block and AllocSize stay as they were.
    if (!grown) {
      Error(stWriteError, 0);
      return false;
    }
    Block = grown;
  }
  AllocSize = static_cast<int32_t>(rounded);
  return true;
}

void TMemBlockStream::Clear() {
  Resize(0);
  DataSize = 0;
  Position = 0;
}

int32_t TMemBlockStream::GetPos() { return Status == 0 ? Position : -1; }

int32_t TMemBlockStream::GetSize() { return Status == 0 ? DataSize : -1; }

void TMemBlockStream::Read(void* buffer, uint16_t count) {
  // All or nothing: a read reaching past DataSize copies no bytes, zeroes the buffer and leaves
  // Position alone.
  if (Status == 0 && int64_t(Position) + count <= DataSize) {
    if (count == 0) return;
    if (void* p = GlobalLock(Block)) {
      std::memcpy(buffer, static_cast<char*>(p) + Position, count);
      GlobalUnlock(Block);
      Position += count;
      return;
    }
  }
  if (Status == 0) Error(stReadError, stReadError);
  std::memset(buffer, 0, count);
}

void TMemBlockStream::Write(const void* buffer, uint16_t count) {
  if (Status != 0 || count == 0) return;
  int64_t end = int64_t(Position) + count;
  if (end > INT32_MAX || (end > AllocSize && !Resize(static_cast<int32_t>(end)))) {
    Error(stWriteError, stWriteError);
    return;
  }
  void* p = GlobalLock(Block);
  if (!p) {
    Error(stWriteError, stWriteError);
    return;
  }
  std::memcpy(static_cast<char*>(p) + Position, buffer, count);
  GlobalUnlock(Block);
  Position = static_cast<int32_t>(end);
  if (Position > DataSize) DataSize = Position;
}

void TMemBlockStream::Seek(int32_t position) {
  if (Status != 0) return;
  if (position < 0 || position > DataSize) {
    Error(stSeekError, stSeekError);
    return;
  }
  Position = position;
}

void TMemBlockStream::Truncate() {
  if (Status != 0 || !Resize(Position)) return;
  DataSize = Position;
}
