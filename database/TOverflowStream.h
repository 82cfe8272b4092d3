#pragma once
// Scratch storage whose final size is open: a byte stream that keeps its data in
// memory or in a temporary file and moves it to a new, larger store when the
// current one is full; on it an array of equal-sized records and a sparse grid of
// equal-sized cells.
//
// Grid store layout (integers little-endian):
//   OFFSET            SIZE              DESCRIPTION
//   0                 columns*rows*4    cell number of (column, row), column varying
//                                       fastest; -1 for a cell never written
//   index size + k*s  s (cell size)     cell k, in the order cells were first written
#include <cstdint>

#include "core/TBaseObj.h"
#include "core/TDataStream.h"

class TSharedObj;

// The buffer setting, low two bits of ProgramSettingsBlock[kBufferModeByte]: 0
// memory only; 1 or 3 memory first, then a temporary file; 2 a temporary file
// first, then memory.

namespace trw {
// Fault seam for tests: memory stores refuse to hold more than this many bytes, as
// when memory runs out (0: no limit).
extern int32_t gOverflowMemoryCap;
}  // namespace trw

constexpr uint16_t kOverflowBigFileBuffer = 0x100;  // a temporary file gets 32768 bytes

// A memory stream or a temporary file (deleted when closed) of the size, in the
// order the buffer setting gives; nil after an error box when neither can be made.
TDataStream* CreateOverflowStore(int32_t size, uint16_t options);

class TOverflowStream : public TDataStream {
 public:
  int32_t InitialSize = 0;
  uint16_t Options = 0;

  // Init: nil when no store can be made.
  static TOverflowStream* Create(int32_t initialSize, uint16_t options);
  ~TOverflowStream() override;

  void Flush() override;
  int32_t GetPos() override;
  int32_t GetSize() override;
  void Read(void* buffer, uint16_t count) override;
  void Write(const void* buffer, uint16_t count) override;
  void Seek(int32_t position) override;
  void Truncate() override;

  TDataStream* Store() const;  // nil once the run's exit cleanup has closed it
  void ClearStatus();          // of this stream and of its store

 private:
  TOverflowStream() = default;
  bool MoveToNewStore(int32_t newSize, int32_t copyCount);
  void TakeStoreStatus();

  TSharedObj* guard = nullptr;  // owns the store; on the exit cleanup list
};

// Clears the status of the stream and, for an overflow stream, of its store.
void ClearStreamStatus(TDataStream& stream);

// Array of records of one size; element n lies at byte n * element size.
class TRecordArray : public TBaseObj {
 public:
  TOverflowStream* Stream = nullptr;
  int32_t Count = 0;
  int32_t Capacity = 0;  // the initial capacity
  uint16_t ElementSize = 0;

  // Init: nil when the stream cannot be made.
  static TRecordArray* Create(int32_t capacity, uint16_t elementSize);
  ~TRecordArray() override;

  bool Get(int32_t n, void* element);
  bool Put(int32_t n, const void* element);  // also past the count
  int32_t Add(const void* element);          // the new index; -1 on failure
};

// Grid of cells of one size, each stored once first written (layout above).
class TGridStore : public TBaseObj {
 public:
  TOverflowStream* Stream = nullptr;
  int32_t Columns = 0;
  int32_t Rows = 0;
  int32_t IndexSize = 0;
  uint16_t CellSize = 0;

  // Init: nil when the stream cannot be made or the index cannot be written.
  static TGridStore* Create(int32_t columns, int32_t rows, uint16_t cellSize);
  ~TGridStore() override;

  virtual bool Put(int32_t column, int32_t row, const void* cell);
  // Column or row -1, or a cell never written, gives zeros and true.
  virtual bool Get(int32_t column, int32_t row, void* cell);
  virtual bool CellIndexOffset(int32_t column, int32_t row, int32_t& offset);
};
