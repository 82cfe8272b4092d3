// Record objects, reading records and moving through a table, and the typed
// field getters and setters (record buffer or SQL literal).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "core/CodePage.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/money/MoneyRules.h"
#include "database/DbErrors.h"
#include "database/TDbTable.h"
#include "database/TReadFields.h"
#include "dbengine/DbeReadFields.h"

using trw::GuardDb;

namespace {
// Passed to every GuardDb call below, so the outcome of a guarded call is judged by the same code
// checks as a plain engine result. Code that compares with kDbeErrEof or kDbeErrRecNotFound first
// relies on this value being a different one.
constexpr uint16_t kGuardCode = kDbErrException;
}

//--- TDbRecord

TDbRecord::~TDbRecord() { TDbRecord::Unlock(); }

namespace {
// One kept block per 16-byte size class up to 2 KB; records made on several
// threads take and give blocks by exchange.
constexpr size_t kRecordGrain = 16, kRecordClasses = 128;
// Slot c holds at most one free block of exactly c * 16 bytes, or null. The block belongs to the
// slot until an exchange takes it out, so two threads can never receive the same one.
std::atomic<void*> gRecordSpare[kRecordClasses];
// Rounds up to whole grains: 40 bytes give class 3 (48 bytes), 2032 give 127, the last class with
// a slot. From 2033 bytes on the class is 128 or more and the block goes straight to the heap.
size_t RecordClass(size_t size) { return (size + kRecordGrain - 1) / kRecordGrain; }
}  // namespace

// Takes the kept block of the class if there is one. The acquire pairs with the release in
// operator delete, so the former owner's writes are finished before the memory is used again.
void* TDbRecord::operator new(size_t size) {
  size_t c = RecordClass(size);
  if (c < kRecordClasses)
    if (void* block = gRecordSpare[c].exchange(nullptr, std::memory_order_acquire)) return block;
  // Allocates the whole class size, not the size asked for: the block may later be handed to a
  // record of another size in the same class.
  return ::operator new(c * kRecordGrain);
}

// Goes through the throwing form so that both share the kept blocks, and turns a failed allocation
// into null.
void* TDbRecord::operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return TDbRecord::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

// The size must fall in the same class as the one given to operator new, or the block would land
// in a slot for larger or smaller records.
void TDbRecord::operator delete(void* block, size_t size) noexcept {
  size_t c = RecordClass(size);
  void* none = nullptr;
  // The block is kept only if the slot is empty. When another block is already there the exchange
  // fails and this one goes back to the heap, so the spare memory stays bounded at one block per
  // class.
  if (c < kRecordClasses && gRecordSpare[c].compare_exchange_strong(none, block, std::memory_order_release)) return;
  ::operator delete(block);
}

bool TDbRecord::InitFields() {
  Id = kNoRecordId;
  Position = -1;
  Owner = nullptr;
  EditLock = false;
  KeptBuffer.clear();
  return true;
}

// Takes the identifier from the context's buffer. Without a context or buffer the record is left
// as it was, which still counts as success. The outcome of ReadKeyValue is not passed on: false
// means only that no table was given.
bool TDbRecord::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!table) return false;
  if (context && context->buffer) {
    int32_t id = kNoRecordId;
    ReadKeyValue(table, *context, id);
    Id = id;
  }
  return true;
}

// Writes the identifier into the record's key field. On Paradox this happens only for a fresh
// buffer: one restored from a record that was read already carries its key, and that key is left
// alone. Other drivers write it each time. A table with no key field name has nothing to write and
// succeeds.
bool TDbRecord::PutFields(TDbTable* table, TRecordContext& context) {
  bool fresh = (context.mode & kModeFreshBuffer) != 0;
  if ((table->DriverKind != dkParadox || fresh) && table->KeyFieldName[0])
    return PutIntField(table, context, table->KeyFieldName, Id);
  return true;
}

//--- Record object helpers

int32_t GetRecordId(TDbRecord* record) { return record ? record->Id : kNoRecordId; }
void SetRecordId(TDbRecord* record, int32_t id) {
  if (record) record->Id = id;
}

// Needs the same owning table and a non-negative identifier, so two records that both lack a valid
// identifier are never taken for the same one, and neither are two null pointers.
bool SameRecord(TDbRecord* a, TDbRecord* b) {
  return a && b && a->Owner == b->Owner && a->Id >= 0 && a->Id == b->Id;
}

// KeptBuffer is not copied: the target keeps its own bytes, which may belong to another row than
// the identifier it now has. Both pointers must be non-null.
void CopyRecordState(TDbRecord* to, const TDbRecord* from) {
  to->Id = from->Id;
  to->Position = from->Position;
  to->Owner = from->Owner;
  to->EditLock = from->EditLock;
}

void SaveCursorBuffer(TDbRecord* record, const uint8_t* buffer, uint16_t size) {
  record->KeptBuffer.assign(buffer, buffer + size);
}

// Hands back the bytes the record was read with, but only for the table that owns it and only when
// the size matches exactly. On false the buffer is untouched and the caller has to initialise it,
// as SampleBuffer does.
bool RestoreCursorBuffer(TDbRecord* record, TDbTable* table, uint8_t* buffer, uint16_t size) {
  if (record->Owner != table || record->KeptBuffer.size() != size || size == 0) return false;
  memcpy(buffer, record->KeptBuffer.data(), size);
  return true;
}

void FreeCursorBuffer(TDbRecord* record) { record->KeptBuffer.clear(); }

// Asks a temporary record made without a cursor context. The record is deleted before the
// definitions are returned, so ExtraFieldDefs must return storage that does not belong to the
// record.
TFieldDef* RecordExtraFieldDefs(TDbTable* table) {
  TDbRecord* empty = table->NewRecordFromCursor(nullptr);
  if (!empty) return nullptr;
  TFieldDef* defs = empty->ExtraFieldDefs();
  delete empty;
  return defs;
}

// Asks a temporary record about index i. The answers go into the caller's variables, so they
// outlive the record. False means either no such index or that no record could be made.
bool RecordIndexDefs(TDbTable* table, int i, uint16_t& field, bool& unique, uint16_t maxLength,
                     std::string& expression) {
  TDbRecord* empty = table->NewRecordFromCursor(nullptr);
  if (!empty) return false;
  bool found = empty->IndexDef(i, field, unique, maxLength, expression);
  delete empty;
  return found;
}

//--- Reading records

TReadFields::TReadFields(TDbTable* table, std::initializer_list<const char*> names, DbeCursor* cursor)
    : cursor_(cursor) {
  Begin(table, std::vector<std::string>(names.begin(), names.end()));
}

TReadFields::TReadFields(TDbTable* table, const std::vector<std::string>& names, DbeCursor* cursor)
    : cursor_(cursor) {
  Begin(table, names);
}

// Saves the cursor's present field set, then narrows it to the key and the named fields. Names the
// table does not know are skipped. A null cursor_ marks that nothing was changed, and the
// destructor then restores nothing.
void TReadFields::Begin(TDbTable* table, const std::vector<std::string>& names) {
  if (!cursor_ && table) cursor_ = table->Cursors[0];
  if (!table || !cursor_ || DbeGetReadFields(cursor_, &before_) != 0) {
    cursor_ = nullptr;
    return;
  }
  std::vector<uint16_t> fields;
  // Without the key in the set, records read meanwhile would have no identifier, and GetNextRecord
  // could not find them again.
  if (table->KeyFieldNumber) fields.push_back(table->KeyFieldNumber);  // every record reads its identifier
  for (const std::string& name : names)
    if (uint16_t n = FieldNumber(table, name.c_str())) fields.push_back(n);
  // A failure leaves every field read: slower, never wrong.
  if (DbeSetReadFields(cursor_, fields) != 0) cursor_ = nullptr;
}

// Puts back the set found at construction, not the full one, so nested objects on one cursor work
// as long as they end in reverse order. The cursor must still be open here.
TReadFields::~TReadFields() {
  if (cursor_) DbeSetReadFields(cursor_, before_);
}

// Looks at the flag byte that precedes each field's value in the kept bytes. One field marked as
// not read is enough. A record with no kept bytes gives false, since every offset fails the size
// test.
bool IsReadInPart(const TDbTable* table, const TDbRecord* record) {
  // Only the table's own buffer is written back; a record of another (or of
  // one since freed) is never looked into.
  if (!table || !record || record->Owner != table) return false;
  const std::vector<uint8_t>& kept = record->KeptBuffer;
  for (const DbeFieldDesc& d : table->FieldDescs)
    if (d.offset < kept.size() && kept[d.offset] == kDbeFieldNotRead) return true;
  return false;
}

// Reads the current (1), next (2) or prior (3) record into the buffer. Reaching either end returns
// false without going through CheckTableResult, so it is not reported as an error. The caller
// cannot tell an end from a failure by the result alone.
bool ReadCursor(TDbTable* table, DbeCursor* cursor, int how, uint8_t* buffer, DbeRecProps* props) {
  uint16_t code = GuardDb(
      [&]() -> uint16_t {
        switch (how) {
          case 1: return DbeGetRecord(cursor, false, buffer, props);
          case 2: return DbeGetNextRecord(cursor, false, buffer, props);
          case 3: return DbeGetPriorRecord(cursor, false, buffer, props);
          default: return kDbeErrInvalidParam;
        }
      },
      kGuardCode);
  if (code == kDbeErrEof || code == kDbeErrBof) return false;
  return CheckTableResult(table, AcceptReadLoss(cursor, buffer, code, table->RecodeWarning));
}

namespace {
// spare: memory for the record's copy of the buffer (a walk's previous record's).
TDbRecord* BuildRecordInto(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, uint16_t readMode, uint16_t size,
                           std::vector<uint8_t>* spare) {
  TRecordContext context;
  context.buffer = buffer;
  context.cursor = cursor;
  context.mode = readMode;
  TDbRecord* record = table->NewRecordFromCursor(&context);
  if (!record) return nullptr;
  record->Owner = table;
  // Gives the record the memory of the previous one before the copy, so SaveCursorBuffer's assign
  // allocates nothing when the capacity already suffices.
  if (spare) record->KeptBuffer.swap(*spare);
  SaveCursorBuffer(record, buffer, size);
  return record;
}
}  // namespace

TDbRecord* BuildRecordFromBuffer(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, uint16_t readMode,
                                 uint16_t size) {
  return BuildRecordInto(table, cursor, buffer, readMode, size, nullptr);
}

// Fills in the place of a record just read and, when it has no key value, an identifier as well.
// For dBase the identifier is the physical row number and the place stays unknown. Otherwise it is
// the 1-based sequence number: seqNo 5 gives Id 5 if none was set, and Position 4.
void SetRecordPosition(TDbTable* table, DbeCursor* cursor, int cursorNumber, TDbRecord* record,
                       const DbeRecProps& props) {
  record->Position = -1;
  if (table->DriverKind == dkDbase) {
    if (record->Id == kNoRecordId) record->Id = props.physNo;
    return;
  }
  // A place the read did not know is counted only for a record that needs it
  // as its identifier; other records leave it unknown (-1) until asked by key.
  int32_t seqNo = props.seqNo;
  if (cursorNumber != 0 && cursor != table->Cursors[0]) {
    seqNo = 0;  // a place in another cursor's order is not the table's
    uint32_t n = 0;
    // Only a record without an identifier pays for this, and the call moves the table's main
    // cursor onto the row as a side effect.
    if (record->Id == kNoRecordId && SyncMainCursor(table, cursor) && DbeGetSeqNo(table->Cursors[0], &n) == 0)
      seqNo = static_cast<int32_t>(n);
  } else if (seqNo <= 0 && record->Id == kNoRecordId) {
    uint32_t n = 0;
    // Asking for the number may cost the engine a count, so it is done only when the number must
    // serve as the identifier.
    if (GuardDb([&] { return DbeGetSeqNo(cursor, &n); }, kGuardCode) == 0) seqNo = static_cast<int32_t>(n);
  }
  if (seqNo <= 0) return;
  if (record->Id == kNoRecordId) record->Id = seqNo;
  record->Position = seqNo - 1;
}

// Reads one record and builds its object. The buffer is lent from ReadSpare, moved into the record
// on success and given back on failure. The caller owns the result; null stands for an end, a
// failed read or a record that could not be made.
TDbRecord* ReadCursorRecord(TDbTable* table, DbeCursor* cursor, int how, uint16_t readMode, int cursorNumber) {
  if (!cursor) return nullptr;
  // The table's own cursors share its record size: their buffer is made once
  // and then passed on, from the record a walk leaves to the next one it reads.
  bool own = cursor == table->Cursors[0] || cursor == table->Cursors[1] || cursor == table->Cursors[2];
  std::vector<uint8_t> buffer;
  if (own) buffer.swap(table->ReadSpare);
  // ReadSize is 0 until the first read through one of the table's cursors. An empty or wrongly
  // sized spare is replaced here, and the new size is noted for later reads and for OwnFieldBytes.
  if (!own || table->ReadSize == 0 || buffer.size() != table->ReadSize) {
    if (!AllocRecordBuffer(cursor, buffer)) return nullptr;
    if (own) table->ReadSize = static_cast<uint16_t>(buffer.size());
  }
  DbeRecProps props;
  if (!ReadCursor(table, cursor, how, buffer.data(), &props)) {
    if (own) table->ReadSpare.swap(buffer);
    return nullptr;
  }
  TRecordContext context;
  context.buffer = buffer.data();
  context.cursor = cursor;
  context.mode = readMode;
  TDbRecord* record = table->NewRecordFromCursor(&context);
  if (!record) {
    if (own) table->ReadSpare.swap(buffer);
    return nullptr;
  }
  record->Owner = table;
  // Moved only after NewRecordFromCursor has finished with the context. The move hands over the
  // same memory, so the bytes are not copied a second time.
  record->KeptBuffer = std::move(buffer);
  SetRecordPosition(table, cursor, cursorNumber, record, props);
  if (record && cursor == table->Cursors[0]) {
    // MainStandsOn compares these two later to decide whether a step can go on from here without a
    // search by key.
    table->MainReadId = record->Id;
    table->MainReadRow = props.physNo;
  }
  return record;
}

// Setting to the beginning leaves the cursor before the first record, hence the read of the next
// one. GetLastRecord mirrors this with the end and the prior record.
TDbRecord* GetFirstRecord(TDbTable* table) {
  DbeCursor* c = table->Cursors[0];
  if (!c || !CheckTableResult(table, GuardDb([&] { return DbeSetToBegin(c); }, kGuardCode))) return nullptr;
  return ReadCursorRecord(table, c, 2, 0, 0);
}

TDbRecord* GetLastRecord(TDbTable* table) {
  DbeCursor* c = table->Cursors[0];
  if (!c || !CheckTableResult(table, GuardDb([&] { return DbeSetToEnd(c); }, kGuardCode))) return nullptr;
  return ReadCursorRecord(table, c, 3, 0, 0);
}

namespace {
// Whether the main cursor still stands on the record the table layer read
// last (the engine answers its current row without reading while nothing
// changed): then a step reads on from there, from the rows read ahead,
// instead of finding the record again.
bool MainStandsOn(TDbTable* table, TDbRecord* record) {
  // A cheap identifier test comes first, then the engine is asked for the current row number. Both
  // must match: code that moved the main cursor without ReadCursorRecord leaves MainReadId as it
  // was, and only the row number shows the move. Any error counts as "no", and the caller searches
  // by key.
  DbeCursor* c = table->Cursors[0];
  if (!c || !table->KeyFieldNumber || record->Id < 0 || record->Id != table->MainReadId) return false;
  DbeRecProps props;
  if (GuardDb([&] { return DbeGetRecord(c, false, nullptr, &props); }, kGuardCode) != 0) return false;
  return props.physNo == table->MainReadRow;
}
}  // namespace

// Places the main cursor on the given record, by key if it has moved away, and reads the one after
// it. Null means the end, a failure, or that the record can no longer be found, for instance
// because it was deleted.
TDbRecord* GetNextRecord(TDbTable* table, TDbRecord* record) {
  if (!record || (!MainStandsOn(table, record) && !LocateRecord(table, record))) return nullptr;
  return ReadCursorRecord(table, table->Cursors[0], 2, 0, 0);
}

TDbRecord* GetPriorRecord(TDbTable* table, TDbRecord* record) {
  if (!record || (!MainStandsOn(table, record) && !LocateRecord(table, record))) return nullptr;
  return ReadCursorRecord(table, table->Cursors[0], 3, 0, 0);
}

// Consumes the record: it is deleted and the pointer becomes the next record, or null when there
// is none. The next one is read first because the step needs the old identifier.
void AdvanceRecord(TDbTable* table, TDbRecord*& record) {
  TDbRecord* next = GetNextRecord(table, record);
  // Returns the old record's buffer for the next read, so a long walk alternates between two
  // buffers. When the read failed the spare is already filled, and the old buffer simply goes with
  // its record.
  if (record && record->Owner == table && record->KeptBuffer.size() == table->ReadSize && table->ReadSpare.empty())
    table->ReadSpare.swap(record->KeptBuffer);
  delete record;
  record = next;
}

uint32_t GetRecordCount(TDbTable* table) { return GetCursorRecordCount(table->Cursors[0]); }

// Walks a clone, so the walk itself does not step the main cursor. Returns the identifier of the
// record the action accepted, -1 when the walk reached the end, or -2 on failure.
int32_t ForEachRecordFn(TDbTable* table, bool (*action)(TDbRecord*, void*), void* data) {
  DbeCursor* clone = nullptr;
  if (!table->Cursors[0] ||
      !CheckTableResult(table, GuardDb([&] { return DbeCloneCursor(table->Cursors[0], true, true, &clone); },
                                       kGuardCode)))
    return -2;
  DbeCursor* outer = table->WalkCursor;  // walks nest
  // OwnFieldBytes recognises the clone by this pointer and can then take fields without an engine
  // call. The outer walk's clone is put back afterwards, so a walk started inside an action does
  // not slow the rest of the outer one.
  table->WalkCursor = clone;
  int32_t result = ForEachCursorRecord(table, clone, action, data);
  table->WalkCursor = outer;
  CloseCursor(clone);
  return result;
}

// Reads blocks of up to 64 records and shows them to the action one at a time. Each record is
// deleted after its call, so the action must not keep the pointer. The result starts as -2 and
// changes only when a record is accepted or the end is reached.
int32_t ForEachCursorRecord(TDbTable* table, DbeCursor* cursor, bool (*action)(TDbRecord*, void*), void* data) {
  constexpr uint32_t kBlock = 64;
  int32_t result = -2;
  std::vector<uint8_t> block, kept;
  DbeCursorProps props;
  if (GetCursorProps(cursor, props) && CheckTableResult(table, DbeSetToBegin(cursor))) {
    uint16_t size = props.recordSize;
    // With 200-byte records the block is 12800 bytes, and record 2 starts at byte 400.
    block.assign(size * kBlock, 0);
    int32_t visited = 0;
    for (;;) {
      uint32_t count = kBlock;
      uint16_t code = GuardDb([&] { return DbeReadBlock(cursor, &count, block.data()); }, kGuardCode);
      // The end may come together with records: if 10 are left, count is 10 and the code says end.
      // They are visited first, and only then does the walk finish with -1.
      bool end = code == kDbeErrEof || code == kDbeErrBof;
      if (count > 0) code = AcceptReadLoss(cursor, block.data() + (count - 1) * size, code, table->RecodeWarning);
      if (code != 0 && !end) {
        CheckTableResult(table, code);
        break;
      }
      if (count == 0) {
        result = -1;
        break;
      }
      bool found = false;
      for (uint32_t i = 0; i < count && !found; ++i) {
        TDbRecord* record = BuildRecordInto(table, cursor, block.data() + i * size, 0, size, &kept);
        if (!record) continue;
        // Numbers the records from 0 in walk order, unless the record already knows its place.
        // Records that could not be built are skipped and take no number.
        if (record->Position == -1) record->Position = visited;
        ++visited;
        if (action(record, data)) {
          result = record->Id;
          found = true;
        }
        // The next record copies its buffer into this one's memory.
        if (record->Owner == table) kept.swap(record->KeptBuffer);
        delete record;
      }
      if (found) break;
      if (end) {
        result = -1;
        break;
      }
    }
  }
  return result;
}

// Searches through the cursor ordered by key, which may differ from the one the caller wants
// placed. A key that is not found returns false without being reported as an error. With a null
// cursor only the key cursor is moved.
bool LocateByKey(TDbTable* table, DbeCursor* cursor, int32_t key) {
  DbeCursor* keyCursor = table->Cursors[table->KeyCursorNumber < 3 ? table->KeyCursorNumber : 0];
  if (!keyCursor || !table->KeyFieldNumber) return false;
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(keyCursor, buffer)) return false;
  DbeInitRecord(keyCursor, buffer.data());
  if (!PutCursorIntField(keyCursor, table->KeyFieldNumber, buffer.data(), key)) return false;
  uint16_t code = GuardDb([&] { return DbeSetToKey(keyCursor, DbeSearch::Eq, 0, 0, buffer.data()); }, kGuardCode);
  if (code == kDbeErrRecNotFound) return false;
  if (!CheckTableResult(table, code)) return false;
  // The search leaves the cursor just before the match; this step, without a buffer, moves it onto
  // the row. Callers may then read the current record, as FindByKey does.
  code = GuardDb([&] { return DbeGetNextRecord(keyCursor, false, nullptr, nullptr); }, kGuardCode);
  if (code == kDbeErrEof || !CheckTableResult(table, code)) return false;
  if (cursor && cursor != keyCursor) {
    // Bring the other cursor onto the same row.
    DbeRecProps props;
    if (!CheckTableResult(table, DbeGetRecord(keyCursor, false, nullptr, &props))) return false;
    return CheckTableResult(table, DbeSetToRecordNo(cursor, static_cast<uint32_t>(props.physNo)));
  }
  return true;
}

bool LocateRecord(TDbTable* table, TDbRecord* record) {
  if (!record || record->Id < 0) return false;
  return LocateByKey(table, table->Cursors[0], record->Id);
}

// Moves the main cursor onto the row where the given cursor stands, by physical row number. It has
// nothing to do when both are the same cursor.
bool SyncMainCursor(TDbTable* table, DbeCursor* cursor) {
  if (!cursor) return false;
  if (cursor == table->Cursors[0]) return true;
  DbeRecProps props;
  if (!CheckTableResult(table, GuardDb([&] { return DbeGetRecord(cursor, false, nullptr, &props); }, kGuardCode)))
    return false;
  return CheckTableResult(table, DbeSetToRecordNo(table->Cursors[0], static_cast<uint32_t>(props.physNo)));
}

TDbRecord* TDbTable::FindByKey(int32_t key, uint16_t readMode) {
  if (!LocateByKey(this, Cursors[0], key)) return nullptr;
  return ReadCursorRecord(this, Cursors[0], 1, readMode, 0);
}

// Gives the 0-based place in the main cursor's order, so sequence number 1 becomes 0. The main
// cursor stays on the record. Returns -1 when the key is not found or on failure.
int32_t TDbTable::FindPosition(int32_t key) {
  if (!LocateByKey(this, Cursors[0], key)) return -1;
  uint32_t seqNo = 0;
  if (!CheckTableResult(this, DbeGetSeqNo(Cursors[0], &seqNo))) return -1;
  return static_cast<int32_t>(seqNo) - 1;
}

namespace {
// A key buffer filled from a sample record.
bool SampleBuffer(TDbTable* table, DbeCursor* cursor, TDbRecord* sample, std::vector<uint8_t>& buffer) {
  if (!AllocRecordBuffer(cursor, buffer)) return false;
  TRecordContext context;
  context.buffer = buffer.data();
  context.cursor = cursor;
  context.mode = 1;
  // A sample read from this table starts from its own bytes, so fields that PutFields does not
  // write keep their values. Any other sample starts from an initialised record, and the fresh
  // mode makes PutFields write the key on Paradox too.
  if (!RestoreCursorBuffer(sample, table, buffer.data(), static_cast<uint16_t>(buffer.size()))) {
    DbeInitRecord(cursor, buffer.data());
    context.mode |= kModeFreshBuffer;
  }
  return sample->PutFields(table, context);
}
}  // namespace

// Leaves the cursor before the first match, so the caller must read the next record to get it, as
// FindFirstByValues does. No match returns false without an error report.
bool SetToKeyValues(TDbTable* table, DbeCursor* cursor, TDbRecord* sample, uint16_t fieldCount,
                    uint16_t keyLength) {
  std::vector<uint8_t> buffer;
  if (!cursor || !sample || !SampleBuffer(table, cursor, sample, buffer)) return false;
  uint16_t code = GuardDb([&] { return DbeSetToKey(cursor, DbeSearch::Eq, fieldCount, keyLength, buffer.data()); },
                          kGuardCode);
  if (code == kDbeErrRecNotFound) return false;
  return CheckTableResult(table, code);
}

TDbRecord* FindFirstByValues(TDbTable* table, TDbRecord* sample) {
  if (!SetToKeyValues(table, table->Cursors[0], sample, 0, 0)) return nullptr;
  return ReadCursorRecord(table, table->Cursors[0], 2, 0, 0);
}

// Both key buffers are built before the engine is called, so a sample that cannot be written
// leaves the present range in force. A missing sample is passed as a null key for that end.
bool SetKeyRange(TDbTable* table, DbeCursor* cursor, TDbRecord* from, uint16_t fieldCount, uint16_t keyLength,
                 TDbRecord* to) {
  if (!cursor) return false;
  std::vector<uint8_t> low, high;
  if (from && !SampleBuffer(table, cursor, from, low)) return false;
  if (to && !SampleBuffer(table, cursor, to, high)) return false;
  return CheckTableResult(
      table, GuardDb([&] {
        return DbeSetRange(cursor, fieldCount, keyLength, from ? low.data() : nullptr, true,
                           to ? high.data() : nullptr, true);
      }, kGuardCode));
}

// Lifts the range of the main cursor only, although SetKeyRange accepts any cursor.
bool ResetKeyRange(TDbTable* table) {
  return table->Cursors[0] && CheckTableResult(table, DbeResetRange(table->Cursors[0]));
}

namespace {

// A fixed-size field of a buffer read through one of the table's own cursors
// (laid out as FieldDescs say: a blank flag, then the value): its value
// bytes, taken without asking the engine, as every record of a walk reads
// them. Null for any other cursor or size: then the engine is asked.
const uint8_t* OwnFieldBytes(TDbTable* table, const TRecordContext& context, const DbeFieldDesc& d, size_t size,
                             bool& blank) {
  // A 4-byte field at offset 10 has its flag in byte 10 and its value in bytes 11 to 14, so
  // ReadSize must be at least 15. The blank result is set only when a pointer is returned.
  const DbeCursor* c = context.cursor;
  if (!context.buffer || !c || d.length != size || table->ReadSize == 0 || d.offset + 1u + size > table->ReadSize ||
      (c != table->Cursors[0] && c != table->Cursors[1] && c != table->Cursors[2] && c != table->WalkCursor))
    return nullptr;
  // A field left out of the read set counts as blank too, since its value bytes were never filled.
  blank = context.buffer[d.offset] == 0 || context.buffer[d.offset] == kDbeFieldNotRead;
  return context.buffer + d.offset + 1;
}

// An integer field through one of the table's own cursors; false when the
// engine is to be asked.
bool OwnInt(TDbTable* table, const TRecordContext& context, const DbeFieldDesc& d, int32_t& value) {
  if (d.type != kFldInt32 && d.type != kFldUInt32) return false;
  bool blank = false;
  const uint8_t* p = OwnFieldBytes(table, context, d, sizeof value, blank);
  if (!p) return false;
  value = 0;
  if (!blank) memcpy(&value, p, sizeof value);
  return true;
}

}  // namespace

// A table without a key field succeeds and leaves kNoRecordId. Field numbers start at 1, hence the
// key - 1 index. The value comes straight from the buffer where possible, then from the engine by
// number, and by name only when the number is unknown.
bool ReadKeyValue(TDbTable* table, TRecordContext& context, int32_t& id) {
  id = kNoRecordId;
  if (!table->KeyFieldName[0]) return true;
  uint16_t key = table->KeyFieldNumber;
  if (key && key <= table->FieldDescs.size() && context.buffer && context.cursor) {
    if (OwnInt(table, context, table->FieldDescs[key - 1], id)) return true;
    return GetFieldInt(context.cursor, key, table->FieldDescs[key - 1], context.buffer, id);
  }
  return GetIntField(table, context, table->KeyFieldName, id);
}

// Without an identifier the key is one more than the largest stored: positive,
// and never one another workstation already stored (the unique key index
// refuses a race). 0 when none is left.
int32_t PutKeyValue(TDbTable* table, TRecordContext& context, int32_t id) {
  int32_t value = id;
  if (id == 0) {
    int32_t largest = MaxKeyValue(table);
    // Adding one to the largest int32_t would overflow, so the put is refused.
    if (largest == INT32_MAX) return 0;
    // A largest key of 41 gives 42; a table whose largest is -5 gives 1, never a negative or zero
    // key.
    value = std::max(largest, 0) + 1;
  }
  if (!PutIntField(table, context, table->KeyFieldName, value)) return 0;
  return value;
}

//--- Field values by name

namespace {

const DbeFieldDesc* FindField(TDbTable* table, const char* name, uint16_t& number) {
  number = FieldNumber(table, name);
  return number ? &table->FieldDescs[number - 1] : nullptr;
}

// Used when the context collects SQL literals instead of filling a record buffer. The list owns
// the item once Insert accepts it; a refused item is freed here.
bool AddValue(TRecordContext& context, const char* name, std::string literal) {
  auto* item = new TFieldValueItem(name, std::move(literal));
  if (!context.values->Insert(item)) {
    delete item;
    return false;
  }
  return true;
}

// Field `number` of the context's record into dest.
bool ReadField(TDbTable* table, TRecordContext& context, uint16_t number, void* dest, size_t size, bool* blank) {
  if (!context.buffer || !context.cursor) return false;
  return CheckTableResult(table,
                          GuardDb([&] { return DbeGetField(context.cursor, number, context.buffer, dest, size, blank); },
                                  kGuardCode));
}

bool GetField(TDbTable* table, TRecordContext& context, const char* name, void* dest, size_t size, bool* blank,
              const DbeFieldDesc** desc = nullptr) {
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (desc) *desc = d;
  return d && ReadField(table, context, number, dest, size, blank);
}

// Field `number` of the context's record from src: the caller found the field already.
bool PutFieldAt(TDbTable* table, TRecordContext& context, uint16_t number, const void* src) {
  if (!number || !context.buffer || !context.cursor) return false;
  return CheckTableResult(table,
                          GuardDb([&] { return DbePutField(context.cursor, number, context.buffer, src); },
                                  kGuardCode));
}

bool PutField(TDbTable* table, TRecordContext& context, const char* name, const void* src) {
  uint16_t number = 0;
  return FindField(table, name, number) && PutFieldAt(table, context, number, src);
}

std::string DecimalText(long double amount) {
  PStr text;
  FormatNumberPlain(text, amount);
  return std::string(text.View());
}

}  // namespace

// Gives the first size bytes of the field as the engine returns them. On failure the value is
// zeroed, so the caller never sees old contents.
bool GetFieldRaw(TDbTable* table, TRecordContext& context, const char* name, void* value, size_t size) {
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  // Most fields fit the room on the stack: no allocation for every record read.
  uint8_t room[64];
  // Room for the whole field or the whole value, whichever is longer, plus one byte. A 20-byte
  // field read into 8 bytes needs 21 and fits on the stack; a 100-byte field needs 101 and goes to
  // the vector. The zero fill covers a field shorter than the value.
  size_t need = d ? std::max<size_t>(d->length, size) + 1 : size;
  std::vector<uint8_t> big(need > sizeof room ? need : 0, 0);
  uint8_t* raw = need > sizeof room ? big.data() : room;
  if (need <= sizeof room) memset(room, 0, need);
  if (!d || !ReadField(table, context, number, raw, need, nullptr)) {
    memset(value, 0, size);
    return false;
  }
  memcpy(value, raw, size);
  return true;
}

// Raw bytes have no SQL literal form, so a context that collects values is refused.
bool PutFieldRaw(TDbTable* table, TRecordContext& context, const char* name, const void* value) {
  if (context.values) return false;
  return PutField(table, context, name, value);
}

// The cursor's translation set for one field access, and put back after it.
class CursorTranslation {
 public:
  // cursor_ is set only if the property was read, differed and was really changed. The destructor
  // then restores exactly those cases and costs no engine call in the others.
  CursorTranslation(DbeCursor* cursor, uint32_t want) {
    if (cursor && DbeGetCursorProp(cursor, kCurPropTranslate, &was_) == 0 && was_ != want &&
        DbeSetCursorProp(cursor, kCurPropTranslate, want) == 0)
      cursor_ = cursor;
  }
  ~CursorTranslation() {
    if (cursor_) DbeSetCursorProp(cursor_, kCurPropTranslate, was_);
  }
  CursorTranslation(const CursorTranslation&) = delete;
  CursorTranslation& operator=(const CursorTranslation&) = delete;

 private:
  DbeCursor* cursor_ = nullptr;
  uint32_t was_ = 0;
};

// A table that keeps its texts in 866 reads them with the program's own
// tables, so the engine hands the bytes over as the file holds them: one
// conversion, never the language driver's and then the program's again.
class RawTexts : public CursorTranslation {
 public:
  RawTexts(TDbTable* table, DbeCursor* cursor) : CursorTranslation((table->Flags & tfOem866) ? cursor : nullptr, 0) {}
};

bool GetStrField(TDbTable* table, TRecordContext& context, const char* name, PStr& value) {
  value.b[0] = 0;
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d) return false;
  // A text that fits is read straight into the value's characters; a longer
  // field is read whole first. The engine ends the text with a zero.
  std::vector<char> longText;
  char* text = value.Chars();
  size_t size = sizeof value.b - 1;
  // A field of 300 characters would overrun the value, so it is read into a buffer of 301 bytes
  // and cut to 255 afterwards.
  if (d->length > 255) {
    longText.assign(size_t(d->length) + 1, 0);
    text = longText.data();
    size = longText.size();
  }
  bool blank = false;
  {
    // The inner block ends the raw mode as soon as the field is read, on the failing return as
    // well.
    RawTexts raw(table, context.cursor);
    if (!ReadField(table, context, number, text, size, &blank)) return false;
  }
  if (blank) return true;
  if (table->Flags & tfOem866) {
    CStrDosToWin(text);
  } else {
    uint32_t translate = 0;
    // Without the engine's translation the buffer holds the table's own code page.
    if (DbeGetCursorProp(context.cursor, kCurPropTranslate, &translate) == 0 && !translate &&
        !RecodeNativeToAnsi(context.cursor, text, table->RecodeWarning))
      table->RecodeWarning = false;
  }
  // The length byte holds at most 255. The value's characters may have no terminating zero at full
  // length, so the scan is bounded.
  size_t length = strnlen(text, 255);
  if (text != value.Chars()) memcpy(value.Chars(), text, length);
  value.b[0] = static_cast<unsigned char>(length);
  return true;
}

// Writes either a quoted literal or the record buffer, depending on whether the context collects
// values. A null value is treated as an empty text.
bool PutStrField(TDbTable* table, TRecordContext& context, const char* name, const unsigned char* value) {
  std::string text = value ? std::string(reinterpret_cast<const char*>(value + 1), value[0]) : std::string();
  if (context.values) {
    // A zero byte would end the statement inside the literal.
    if (text.find('\0') != std::string::npos) {
      ShowErrorBox(nullptr, std::string("Недопустимый символ в значении поля "_ru) + name);
      return false;
    }
    // The literal stays in 1251 for the engine to convert; a table in 866
    // gets the characters its cursor writes would give.
    if (table->Flags & tfOem866) {
      CStrWinToDos(text.data());
      CStrDosToWin(text.data());
    }
    std::string doubled;
    // A quote inside the text is doubled so that it does not end the literal: O'Neil becomes
    // 'O''Neil'.
    DoubleSingleQuotes(text, doubled);
    return AddValue(context, name, "'" + doubled + "'");
  }
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d) return false;
  // Cuts to the field's length in the buffer path only: 30 characters for a 20-byte field keep the
  // first 20.
  if (d->length && text.size() > d->length) text.resize(d->length);
  if (table->Flags & tfOem866) {
    // The program's own 1251-to-866 table, never the engine's: what 866
    // lacks becomes its look-alike (quotes ", dashes -) and no text is
    // refused. With the conversion off the bytes go as they are.
    CStrWinToDos(text.data());
    RawTexts raw(table, context.cursor);
    return PutFieldAt(table, context, number, text.c_str());
  }
  // The conversion is tried on a copy, because it works in place and the field must receive the
  // text as it was. A text the table's code page cannot take is refused before the record is
  // touched.
  std::string probe = text;
  if (!RecodeAnsiToNative(context.cursor, probe.data(), true)) return false;
  return PutFieldAt(table, context, number, text.c_str());
}

bool GetDateField(TDbTable* table, TRecordContext& context, const char* name, DayNum& value) {
  value = kNoDate;
  int32_t date = 0;
  bool blank = false;
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d) return false;
  // A date is taken straight from the buffer when the table's own layout allows it. A blank field
  // succeeds with kNoDate, so false always means that the field could not be read.
  if (const uint8_t* p = d->type == kFldDate ? OwnFieldBytes(table, context, *d, sizeof date, blank) : nullptr)
    memcpy(&date, p, sizeof date);
  else if (!ReadField(table, context, number, &date, sizeof date, &blank))
    return false;
  if (!blank) value = EngineDateToDayNum(date);
  return true;
}

bool PutDateField(TDbTable* table, TRecordContext& context, const char* name, DayNum value) {
  if (context.values) {
    if (value == kNoDate) return AddValue(context, name, "NULL");
    PStr text;
    GetDbDateOrder(value, text);
    return AddValue(context, name, "'" + std::string(text.View()).substr(0, 20) + "'");
  }
  // A null source blanks the field, matching the NULL literal above, and GetDateField reads it
  // back as kNoDate.
  if (value == kNoDate) return PutField(table, context, name, nullptr);
  int32_t date = 0;
  DayNumToEngineDate(date, value);
  return PutField(table, context, name, &date);
}

bool GetIntField(TDbTable* table, TRecordContext& context, const char* name, int32_t& value) {
  value = 0;
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d || !context.buffer || !context.cursor) return false;
  if (OwnInt(table, context, *d, value)) return true;
  return GetFieldInt(context.cursor, number, *d, context.buffer, value);
}

bool PutIntField(TDbTable* table, TRecordContext& context, const char* name, int32_t value) {
  if (context.values) return AddValue(context, name, std::to_string(value));
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d || !context.buffer || !context.cursor) return false;
  return PutFieldInt(context.cursor, number, *d, context.buffer, value);
}

bool GetShortField(TDbTable* table, TRecordContext& context, const char* name, uint16_t& value) {
  int32_t v = 0;
  bool ok = GetIntField(table, context, name, v);
  // Keeps the low 16 bits, so a field that holds -25536 comes back as 40000, the counterpart of
  // PutShortField.
  value = ok ? static_cast<uint16_t>(v) : 0;
  return ok;
}

bool PutShortField(TDbTable* table, TRecordContext& context, const char* name, uint16_t value) {
  if (context.values) return AddValue(context, name, std::to_string(value));
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d || !context.buffer || !context.cursor) return false;
  if (table->DriverKind == dkParadox && (d->type == kFldInt16 || d->type == kFldUInt16)) {
    // A signed 16-bit field cannot hold 40000 as a number, so its bit pattern is stored as -25536.
    // Passing the value on as a 32-bit integer would put it out of the field's range.
    int16_t v = static_cast<int16_t>(value);
    return PutFieldAt(table, context, number, &v);
  }
  return PutFieldInt(context.cursor, number, *d, context.buffer, static_cast<int32_t>(value));
}

// Reads an amount in kopecks from a BCD, floating or integer field. A blank field succeeds with 0.
bool GetMoneyField(TDbTable* table, TRecordContext& context, const char* name, Kopecks& value) {
  value = 0;
  uint8_t raw[sizeof(DbeBcd) + 8] = {};
  bool blank = false;
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d) return false;
  const uint8_t* own = d->type == kFldBcd ? OwnFieldBytes(table, context, *d, sizeof(DbeBcd), blank) : nullptr;
  if (!own && !ReadField(table, context, number, raw, sizeof raw, &blank)) return false;
  if (blank) return true;
  if (d->type == kFldBcd) {
    DbeBcd bcd;
    memcpy(&bcd, own ? own : raw, sizeof bcd);
    Kopecks k = 0;
    if (!BcdToKopecks(bcd, k)) return false;
    value = k;
    return true;
  }
  if (d->type == kFldFloat) {
    double x;
    memcpy(&x, raw, sizeof x);
    money::ExtendedPrecision x87;
    // Rounds instead of truncating: 19.99 may be held as slightly less, and its product with 100
    // must still give 1999, not 1998.
    long double k = std::nearbyint(static_cast<long double>(x) * 100);
    // The limit lies just under the largest 64-bit value, about 9.223e18, so the cast below cannot
    // overflow. Infinity and NaN are refused too.
    if (!std::isfinite(k) || std::fabs(k) > 9.2e18L) return false;
    value = static_cast<Kopecks>(k);
    return true;
  }
  // An integer field holds whole units: 15 gives 1500 kopecks. It is read again by name because
  // the raw bytes may be of another width.
  int32_t whole = 0;
  if (!GetIntField(table, context, name, whole)) return false;
  value = Kopecks(whole) * 100;
  return true;
}

bool PutMoneyField(TDbTable* table, TRecordContext& context, const char* name, Kopecks value) {
  if (context.values) return AddValue(context, name, DecimalText(KopecksToAmount(value)));
  uint16_t number = 0;
  const DbeFieldDesc* d = FindField(table, name, number);
  if (!d) return false;
  if (d->type == kFldBcd) {
    DbeBcd bcd;
    if (!KopecksToBcd(bcd, static_cast<uint8_t>(d->units2), value)) return false;
    return PutFieldAt(table, context, number, &bcd);
  }
  if (d->type == kFldFloat) {
    double x = static_cast<double>(value) / 100.0;
    return PutFieldAt(table, context, number, &x);
  }
  if (!context.buffer || !context.cursor) return false;
  // The division drops the kopecks: 1599 is stored as 15.
  return PutFieldInt(context.cursor, number, *d, context.buffer, static_cast<int32_t>(value / 100));
}

bool PutFloatField(TDbTable* table, TRecordContext& context, const char* name, double value) {
  if (context.values) return AddValue(context, name, DecimalText(value));
  return PutField(table, context, name, &value);
}

bool GetBoolField(TDbTable* table, TRecordContext& context, const char* name, bool& value) {
  value = false;
  int16_t v = 0;
  bool blank = false;
  if (!GetField(table, context, name, &v, sizeof v, &blank)) return false;
  // A blank logical field reads as false, and any nonzero value as true.
  value = !blank && v != 0;
  return true;
}

bool PutBoolField(TDbTable* table, TRecordContext& context, const char* name, bool value) {
  // The literal is a quoted letter, while the record buffer takes a 16-bit 1 or 0.
  if (context.values) return AddValue(context, name, value ? "'T'" : "'F'");
  int16_t v = value ? 1 : 0;
  return PutField(table, context, name, &v);
}
