// Overflow streams, record arrays and grid stores.
//
// The store (memory or temporary file) is owned by a guard on the run's exit
// cleanup list, so a temporary file still open when the program ends is closed
// and removed. The file itself is opened delete-on-close: Windows removes it also
// when the program dies without cleaning up.
#include "database/TOverflowStream.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "core/ExitCleanup.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/TBufferedFile.h"
#include "core/TMemBlockStream.h"
#include "core/TSharedObj.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"

namespace trw {
// Provides byte streams that outgrow their storage by copying themselves into a new store, and
// builds a record array and a sparse grid on them. A stream reaches its store through a guard,
// which lets a move swap the store without the users of the stream noticing. After each operation
// the store's status is copied to the stream, so an error stays until both are cleared. Write and
// Seek answer a write error by moving the data to a new store and repeating the operation once.
int32_t gOverflowMemoryCap = 0;
}

namespace {

constexpr uint16_t kMemGranularity = 32768;
constexpr uint16_t kBigFileBuffer = 32768;

TDataStream* MakeMemoryStore(int32_t size) {
  // A size equal to the cap still passes: with a cap of 1000, 1000 bytes are granted and 1001
  // refused.
  if (trw::gOverflowMemoryCap > 0 && size > trw::gOverflowMemoryCap) return nullptr;
  return TMemBlockStream::Create(size, kMemGranularity);
}

// The test cap stands for a memory block that cannot be enlarged.
bool BeyondMemoryCap(TDataStream* store, int32_t end) {
  // Only memory stores are held to the cap, so data moved to a file can grow beyond it.
  return trw::gOverflowMemoryCap > 0 && end > trw::gOverflowMemoryCap &&
         dynamic_cast<TMemBlockStream*>(store);
}

// Free bytes of the drive that holds the file; -1 when they cannot be had.
int32_t FreeBytesOf(const std::string& name) {
  // A name without a drive letter, such as a network path, has no drive number to ask for.
  if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0])))
    return -1;
  // Drives are numbered from A = 1, so C gives 3.
  return DiskFreeBytes(std::toupper(static_cast<unsigned char>(name[0])) - 'A' + 1);
}

TDataStream* MakeFileStore(int32_t size, uint16_t options) {
  std::string name;
  if (!MakeTempFileName(0, &name)) return nullptr;
  int32_t free = FreeBytesOf(name);
  TBufferedFile* file = nullptr;
  // Unknown free space (-1) does not rule the file out; known space must be larger than the size,
  // not just equal.
  if (free < 0 || free > size)
    file = TBufferedFile::Create(name, fmCreate | fmTemporary,
                                 (options & kOverflowBigFileBuffer) ? kBigFileBuffer : 0);
  if (file && file->Status != 0) FreeObjNil(file);
  // The empty file the name was made with must not stay behind.
  if (!file) DeleteFileByName(name);
  return file;
}

// Owns the store; the exit cleanup closes it.
class TStoreGuard : public TSharedObj {
 public:
  TDataStream* store;
  explicit TStoreGuard(TDataStream* s) : store(s) {}
  ~TStoreGuard() override { Close(); }
  // Leaves the pointer null, which is how the stream's methods notice that the exit cleanup has
  // already closed the store.
  void Close() override { FreeObjNil(store); }
};

// Returns the pointer by reference so that MoveToNewStore can replace the store inside the guard.
TDataStream*& StoreOf(TSharedObj* guard) { return static_cast<TStoreGuard*>(guard)->store; }

}  // namespace

TDataStream* CreateOverflowStore(int32_t size, uint16_t options) {
  int mode = ProgramSettingsBlock[kBufferModeByte] & 3;
  TDataStream* store = nullptr;
  if (mode == 2) store = MakeFileStore(size, options);
  if (!store) store = MakeMemoryStore(size);
  if (!store && (mode == 1 || mode == 3)) store = MakeFileStore(size, options);
  // The box appears only after the attempts allowed by the mode have failed. Moves to a larger
  // store come through here too, so a failed growth also shows it.
  if (!store) {
    PStr grouped;
    IntToGroupedText(size, grouped);
    ShowErrorBox(nullptr, trw::UiText(12062) + " " + std::string(grouped.View()) + "\n" +
                              trw::UiText(12063));
  }
  return store;
}

//--- TOverflowStream

TOverflowStream* TOverflowStream::Create(int32_t initialSize, uint16_t options) {
  TDataStream* store = CreateOverflowStore(initialSize, options);
  if (!store) return nullptr;
  auto* guard = new (std::nothrow) TStoreGuard(store);
  if (!guard) {
    delete store;
    return nullptr;
  }
  auto* stream = new (std::nothrow) TOverflowStream;
  if (!stream) {
    delete guard;
    return nullptr;
  }
  stream->InitialSize = initialSize;
  stream->Options = options;
  stream->guard = guard;
  ExitCleanupAdd(guard);
  stream->TakeStoreStatus();
  return stream;
}

TOverflowStream::~TOverflowStream() {
  // The guard leaves the list before it is released, so the list does not keep a pointer to a
  // destroyed object.
  ExitCleanupRemove(guard);
  ReleaseShared(guard);
}

TDataStream* TOverflowStream::Store() const { return StoreOf(guard); }

// Makes the stream's status a copy of the store's, or an open error when the store is gone.
// Whatever Status held before is overwritten.
void TOverflowStream::TakeStoreStatus() {
  TDataStream* store = Store();
  if (!store) {
    Status = stOpenError;
    return;
  }
  Status = store->Status;
  ErrorInfo = store->ErrorInfo;
}

// Both have to be reset: clearing the stream alone would last only until the next operation copies
// the store's error back.
void TOverflowStream::ClearStatus() {
  Reset();
  if (TDataStream* store = Store()) store->Reset();
}

void TOverflowStream::Flush() {
  if (TDataStream* store = Store()) store->Flush();
  TakeStoreStatus();
}

int32_t TOverflowStream::GetPos() {
  TDataStream* store = Store();
  int32_t pos = store ? store->GetPos() : -1;
  TakeStoreStatus();
  return pos;
}

int32_t TOverflowStream::GetSize() {
  TDataStream* store = Store();
  int32_t size = store ? store->GetSize() : -1;
  TakeStoreStatus();
  return size;
}

// With the store gone the buffer is left as it was, and the status tells of the failure.
void TOverflowStream::Read(void* buffer, uint16_t count) {
  if (TDataStream* store = Store()) store->Read(buffer, count);
  TakeStoreStatus();
}

void TOverflowStream::Truncate() {
  if (TDataStream* store = Store()) store->Truncate();
  TakeStoreStatus();
}

void TOverflowStream::Write(const void* buffer, uint16_t count) {
  // An error still pending in the store makes the write do nothing. Passing this test also means
  // that the store exists, which the next lines rely on.
  TakeStoreStatus();
  if (Status != 0) return;
  int32_t pos = Store()->GetPos();
  auto put = [&](TDataStream* store) {
    if (BeyondMemoryCap(store, pos + count))
      store->Error(stWriteError, stWriteError);
    else
      store->Write(buffer, count);
  };
  TDataStream* store = Store();
  put(store);
  if (store->Status == stWriteError) {
    // Bytes past the write position are kept too: a file can run out of room
    // while writing back a buffer that lies elsewhere.
    store->Reset();
    // Writing 200 bytes at 900 in a store of 1000 keeps 1000 bytes and asks for max(1100, 1000) =
    // 1100.
    int32_t keep = std::max(pos, store->GetSize());
    if (MoveToNewStore(std::max(pos + count, keep), keep)) {
      // The move deleted the old store, so it must be fetched anew. The whole write is repeated
      // from its start, covering any bytes that were written before the error; a second failure is
      // not retried.
      Store()->Seek(pos);
      put(Store());
    } else {
      // The old store is still in use, and its error was reset above, so it is set again for the
      // caller to see.
      store->Error(stWriteError, stWriteError);
    }
  }
  TakeStoreStatus();
}

void TOverflowStream::Seek(int32_t position) {
  TDataStream* store = Store();
  if (!store) return TakeStoreStatus();
  store->Seek(position);
  // Moving within a buffered file can write the buffer back, so a seek too may run out of room.
  // The data is moved at its present size and the seek repeated.
  if (store->Status == stWriteError) {
    store->Reset();
    int32_t size = store->GetSize();
    if (MoveToNewStore(size, size))
      Store()->Seek(position);
    else
      store->Error(stWriteError, stWriteError);
  }
  TakeStoreStatus();
}

// Copies the first copyCount bytes to a new store and puts it in place of the old one. On failure
// the old store stays in the guard; on success the position is at the end of the copy, so callers
// seek again.
bool TOverflowStream::MoveToNewStore(int32_t newSize, int32_t copyCount) {
  TDataStream* fresh = CreateOverflowStore(newSize, Options);
  if (!fresh) return false;
  TDataStream*& store = StoreOf(guard);
  store->Reset();
  store->Seek(0);
  StreamCopyTo(*store, *fresh, copyCount);
  if (store->Status != 0 || fresh->Status != 0) {
    delete fresh;
    return false;
  }
  // The old store goes only after both statuses have shown the copy to be complete. Assigning
  // through the reference hands the new one to the guard, so the exit cleanup will close it.
  delete store;
  store = fresh;
  return true;
}

void ClearStreamStatus(TDataStream& stream) {
  // ClearStatus is not virtual, and a plain Reset would leave the store's error standing, hence
  // the type test.
  if (auto* overflow = dynamic_cast<TOverflowStream*>(&stream))
    overflow->ClearStatus();
  else
    stream.Reset();
}

//--- TRecordArray

TRecordArray* TRecordArray::Create(int32_t capacity, uint16_t elementSize) {
  auto* array = NewObj<TRecordArray>();
  if (!array) return nullptr;
  array->Capacity = capacity;
  array->ElementSize = elementSize;
  array->Stream = TOverflowStream::Create(capacity * elementSize, 0);
  // Freeing also clears the pointer, so the return below gives null.
  if (!array->Stream) FreeObjNil(array);
  return array;
}

TRecordArray::~TRecordArray() { delete Stream; }

bool TRecordArray::Get(int32_t n, void* element) {
  // A record put beyond Count cannot be read until Count has passed it: with Count 3, Put(5) works
  // but Get(5) answers false.
  if (n < 0 || n >= Count) return false;
  Stream->Seek(n * ElementSize);
  Stream->Read(element, ElementSize);
  if (Stream->Status == 0) return true;
  // The error is cleared so that one failed record does not block the calls after it.
  ClearStreamStatus(*Stream);
  return false;
}

bool TRecordArray::Put(int32_t n, const void* element) {
  if (n < 0) return false;
  int32_t offset = n * ElementSize;
  // Seeking a memory store past its end is ignored: fill the gap first.
  static const unsigned char kZeros[256] = {};
  // Filling from size 100 to offset 700 writes 256, 256 and 88 zero bytes. An error ends the loop
  // and is noticed after the write below.
  while (Stream->Status == 0 && Stream->GetSize() < offset) {
    Stream->Seek(Stream->GetSize());
    Stream->Write(kZeros, static_cast<uint16_t>(std::min<int32_t>(offset - Stream->GetSize(),
                                                                  sizeof kZeros)));
  }
  Stream->Seek(offset);
  Stream->Write(element, ElementSize);
  if (Stream->Status == 0) return true;
  ClearStreamStatus(*Stream);
  return false;
}

int32_t TRecordArray::Add(const void* element) {
  // Count grows only when the record is stored, so a failed Add leaves the array's length as it
  // was.
  if (!Put(Count, element)) return -1;
  return Count++;
}

//--- TGridStore

TGridStore* TGridStore::Create(int32_t columns, int32_t rows, uint16_t cellSize) {
  auto* grid = NewObj<TGridStore>();
  if (!grid) return nullptr;
  grid->Columns = columns;
  grid->Rows = rows;
  grid->CellSize = cellSize;
  grid->IndexSize = columns * rows * 4;
  grid->Stream = TOverflowStream::Create(grid->IndexSize, 0x800);
  if (!grid->Stream) {
    FreeObjNil(grid);
    return nullptr;
  }
  // Every entry -1: all bytes 0xFF.
  unsigned char empty[4096];
  std::fill(empty, empty + sizeof empty, 0xFF);
  // The index must be written in full before a cell is: Put appends at the end of the stream, and
  // cell 0 has to start exactly at IndexSize. An index of 10000 bytes goes out as 4096, 4096 and
  // 1808.
  for (int32_t left = grid->IndexSize; left > 0 && grid->Stream->Status == 0;) {
    uint16_t n = static_cast<uint16_t>(std::min<int32_t>(left, sizeof empty));
    grid->Stream->Write(empty, n);
    left -= n;
  }
  if (grid->Stream->Status != 0) FreeObjNil(grid);
  return grid;
}

TGridStore::~TGridStore() { delete Stream; }

bool TGridStore::CellIndexOffset(int32_t column, int32_t row, int32_t& offset) {
  if (column < 0 || column >= Columns || row < 0 || row >= Rows) return false;
  // With 10 columns, column 3 of row 2 has its entry at (3 + 2 * 10) * 4 = 92.
  offset = (column + row * Columns) * 4;
  return true;
}

bool TGridStore::Put(int32_t column, int32_t row, const void* cell) {
  int32_t entry;
  if (!CellIndexOffset(column, row, entry)) return false;
  Stream->Seek(entry);
  int32_t number = static_cast<int32_t>(StreamReadU32(*Stream));
  if (Stream->Status != 0) return false;
  bool fresh = number == -1;
  // A new cell goes to the end, a known one is overwritten in place. With IndexSize 200, cells of
  // 16 bytes and three stored, the new one lies at 248 and gets number (248 - 200) / 16 = 3.
  int32_t offset = fresh ? Stream->GetSize() : IndexSize + number * CellSize;
  Stream->Seek(offset);
  Stream->Write(cell, CellSize);
  if (Stream->Status != 0) return false;
  // The entry is written after the cell, so a failed cell write leaves it at -1 and the cell still
  // reads as zeros. Unlike in TRecordArray, the error status stays set until ClearStreamStatus is
  // called.
  if (fresh) {
    Stream->Seek(entry);
    StreamWriteU32(*Stream, static_cast<uint32_t>((offset - IndexSize) / CellSize));
    if (Stream->Status != 0) return false;
  }
  return true;
}

bool TGridStore::Get(int32_t column, int32_t row, void* cell) {
  auto* bytes = static_cast<unsigned char*>(cell);
  if (column == -1 || row == -1) {
    std::fill(bytes, bytes + CellSize, 0);
    return true;
  }
  int32_t entry;
  if (!CellIndexOffset(column, row, entry)) return false;
  Stream->Seek(entry);
  int32_t number = static_cast<int32_t>(StreamReadU32(*Stream));
  // A failure here leaves the caller's cell untouched.
  if (Stream->Status != 0) return false;
  if (number == -1) {
    std::fill(bytes, bytes + CellSize, 0);
    return true;
  }
  Stream->Seek(IndexSize + number * CellSize);
  Stream->Read(cell, CellSize);
  return Stream->Status == 0;
}
