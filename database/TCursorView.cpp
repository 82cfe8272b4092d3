// Positional views over engine cursors.
#include "database/TCursorView.h"

#include <type_traits>

#include "database/DbErrors.h"

using trw::GuardDb;

namespace {
constexpr uint16_t kGuardCode = kDbErrException;

bool IsCursorEnd(uint16_t code) { return code == kDbeErrEof || code == kDbeErrBof; }
}  // namespace

TCursorView::TCursorView(DbeDatabase* db, bool exact, DbeCursor* cursor) : Db(db), Cursor(cursor), Exact(exact) {}

// Has to succeed before records are read: Count relies on Props, ReadIntAt and ForEachFn on
// Buffer, and ReadIntByName on FieldDescs.
bool TCursorView::InitFields() {
  if (!Cursor || !GetCursorProps(Cursor, Props) || !LoadCursorLayout(Cursor, Buffer, FieldDescs)) return false;
  RecordSize = Props.recordSize;
  return true;
}

// A filter taken over by AttachFilter is the view's to drop, and it is deactivated first. The
// cursor is not closed here.
TCursorView::~TCursorView() {
  if (EngineFilter && Cursor) {
    Check(GuardDb([&] { return DbeDeactivateFilter(Cursor, EngineFilter); }, kGuardCode));
    Check(GuardDb([&] { return DbeDropFilter(Cursor, EngineFilter); }, kGuardCode));
  }
  EngineFilter = nullptr;
}

bool TCursorView::Check(uint16_t code) {
  if (code == 0) return true;
  // Running past either end is a normal result of moving, so it leaves ErrorMark alone. Any other
  // code sets it, and Check does not reset it.
  if (!IsCursorEnd(code)) ErrorMark = true;
  return CheckDbResult(code);
}

int32_t TCursorView::Count() {
  if (RecordCount == -1) {
    // Counting may move the cursor, as the walk below does, so the next ReadAt must start afresh.
    Position = -1;
    uint32_t n = 0;
    // The plain record count serves only without a filter, and then for temporary tables or when
    // Exact is set; in other cases the exact count is asked for.
    if (!EngineFilter && (Props.temporary || Exact)) {
      if (Check(GuardDb([&] { return DbeGetRecordCount(Cursor, &n); }, kGuardCode))) RecordCount = int32_t(n);
    } else if (Check(GuardDb([&] { return DbeGetExactRecordCount(Cursor, &n); }, kGuardCode))) {
      RecordCount = int32_t(n);
    } else if (Check(GuardDb([&] { return DbeSetToBegin(Cursor); }, kGuardCode))) {
      // The engine could not count: walk the cursor.
      while (GuardDb([&] { return DbeGetNextRecord(Cursor, false, nullptr, nullptr); }, kGuardCode) == 0) ++n;
      RecordCount = int32_t(n);
    }
  }
  // After a failure RecordCount stays -1: the caller gets 0, and the next call tries to count
  // again.
  return RecordCount < 0 ? 0 : RecordCount;
}

// Records may have come or gone anywhere: the place of the cursor's record is
// no longer known either.
void TCursorView::Invalidate() {
  RecordCount = -1;
  Position = -1;
}

bool TCursorView::AttachFilter(DbeFilter* filter) {
  if (!filter) return false;
  Invalidate();
  if (!Check(GuardDb([&] { return DbeActivateFilter(Cursor, filter); }, kGuardCode))) return false;
  // Stored only after activation succeeded, so the destructor never drops a filter that is still
  // the caller's.
  EngineFilter = filter;
  return true;
}

bool TCursorView::ReadFromStart(int32_t n, uint8_t* buffer, uint16_t& code) {
  ++MoveCalls;
  code = GuardDb([&] { return DbeSetToBegin(Cursor); }, kGuardCode);
  if (code != 0) return false;
  ++ReadCalls;
  // After the move to the beginning the cursor stands before the first record, so record 0 is one
  // step away: n + 1.
  code = GuardDb([&] { return DbeGetRelativeRecord(Cursor, n + 1, false, buffer, nullptr); }, kGuardCode);
  return code == 0;
}

bool TCursorView::ReadAt(int32_t n, uint8_t* buffer) {
  if (n < 0 || !Cursor) return false;
  uint16_t code = 0;
  int32_t p = Position;
  // Forgotten before the read and set again only on success, so a failed read makes the next one
  // start from the beginning.
  Position = -1;
  if (p < 0) {
    ReadFromStart(n, buffer, code);
  } else {
    ++ReadCalls;
    // Takes the shortest move from the known place. At position 7, record 8 is the next, 6 the
    // prior, 7 is read again, and 20 is a relative move of 13.
    if (n == p + 1) {
      code = GuardDb([&] { return DbeGetNextRecord(Cursor, false, buffer, nullptr); }, kGuardCode);
    } else if (n == p - 1) {
      code = GuardDb([&] { return DbeGetPriorRecord(Cursor, false, buffer, nullptr); }, kGuardCode);
    } else if (n == p) {
      code = GuardDb([&] { return DbeGetRecord(Cursor, false, buffer, nullptr); }, kGuardCode);
    } else {
      code = GuardDb([&] { return DbeGetRelativeRecord(Cursor, n - p, false, buffer, nullptr); }, kGuardCode);
      // The relative move ran off an end, so the place was not what it seemed; try once more,
      // counting from the beginning.
      if (IsCursorEnd(code)) ReadFromStart(n, buffer, code);
    }
  }
  if (!Check(AcceptReadLoss(Cursor, buffer, code, RecodeWarning))) return false;
  Position = n;
  return true;
}

// The record goes into the view's own Buffer and replaces the one there; value is 0 when the read
// fails.
bool TCursorView::ReadIntAt(int32_t n, uint16_t field, int32_t& value) {
  value = 0;
  return ReadAt(n, Buffer.data()) && GetCursorIntField(Cursor, field, Buffer.data(), value);
}

bool TCursorView::ReadIntByName(int32_t n, const char* name, int32_t& value) {
  return ReadIntAt(n, FieldNumberInDescs(FieldDescs, name), value);
}

int32_t TCursorView::PositionOfRow(int32_t rowNo) {
  Position = -1;
  uint16_t code = GuardDb([&] { return DbeSetToRecordNo(Cursor, uint32_t(rowNo)); }, kGuardCode);
  // A missing row is an ordinary answer, returned before Check could mark it as an error.
  if (code == kDbeErrRecNotFound) return -1;
  uint32_t seqNo = 0;
  if (!Check(code) || !Check(GuardDb([&] { return DbeGetSeqNo(Cursor, &seqNo); }, kGuardCode)) || seqNo == 0)
    return -1;
  // The engine numbers records from 1 and the view from 0, so sequence number 5 is position 4.
  Position = int32_t(seqNo) - 1;
  return Position;
}

// Walks a clone, so the cursor's place and Position stay valid. Records pass through the shared
// Buffer, so the action must copy what it wants to keep. The result is the index of the record the
// action accepted, or -1.
int32_t TCursorView::ForEachFn(bool (*action)(uint8_t* buffer, void* data), void* data) {
  DbeCursor* clone = nullptr;
  if (!Cursor || !Check(GuardDb([&] { return DbeCloneCursor(Cursor, true, true, &clone); }, kGuardCode))) return -1;
  int32_t result = -1;
  if (Check(GuardDb([&] { return DbeSetToBegin(clone); }, kGuardCode))) {
    for (int32_t i = 0;; ++i) {
      uint16_t code = GuardDb([&] { return DbeGetNextRecord(clone, false, Buffer.data(), nullptr); }, kGuardCode);
      if (!Check(AcceptReadLoss(clone, Buffer.data(), code, RecodeWarning))) break;
      if (action(Buffer.data(), data)) {
        result = i;
        break;
      }
    }
  }
  CloseCursor(clone);
  return result;
}
