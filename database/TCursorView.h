#pragma once
// A view over an engine cursor read by position: record n of the cursor, the
// number of records, and a walk. The view remembers where the cursor stands, so
// reading the next or prior record costs one engine call; the count is kept
// until the view is invalidated. The cursor stays the caller's.
#include <cstdint>
#include <vector>

#include "core/TBaseObj.h"
#include "database/DbEngineCalls.h"

class TCursorView : public TBaseObj {
 public:
  DbeDatabase* Db = nullptr;
  DbeCursor* Cursor = nullptr;        // not owned
  std::vector<uint8_t> Buffer;        // one record of the cursor
  std::vector<DbeFieldDesc> FieldDescs;
  uint16_t RecordSize = 0;
  int32_t RecordCount = -1;           // -1: count again
  int32_t Position = -1;              // 0-based place of the cursor's record, -1 unknown
  bool Exact = false;                 // every record of the cursor is in the view
  bool ErrorMark = false;             // an engine call failed
  DbeFilter* EngineFilter = nullptr;  // activated on the cursor, dropped with the view
  DbeCursorProps Props;

  // Engine calls spent placing the cursor (to its start) and reading records;
  // they show that reading in order costs one call per record.
  uint32_t MoveCalls = 0;
  uint32_t ReadCalls = 0;

  TCursorView(DbeDatabase* db, bool exact, DbeCursor* cursor);
  ~TCursorView() override;
  // Fails for a nil cursor or when its properties or layout cannot be read.
  bool InitFields() override;

  int32_t Count();  // never below 0
  void Invalidate();
  bool AttachFilter(DbeFilter* filter);
  bool ReadAt(int32_t n, uint8_t* buffer);
  // Record n into the view's buffer, then a whole-number field; 0 on failure.
  bool ReadIntAt(int32_t n, uint16_t field, int32_t& value);
  bool ReadIntByName(int32_t n, const char* name, int32_t& value);
  // Walks a read-only one-way clone from the start, each record in the view's
  // buffer; the 0-based index of the record the action accepts, -1 at the end or
  // on failure.
  template <class Action>
  int32_t ForEach(Action&& action);
  int32_t ForEachFn(bool (*action)(uint8_t* buffer, void* data), void* data);

  // Stands the cursor on the row of that row number (DbeRecProps::physNo): its
  // 0-based place in the view, -1 when the row is not in the view.
  int32_t PositionOfRow(int32_t rowNo);

  // Judges an engine result; a failure (not the end of the cursor) sets the error mark.
  bool Check(uint16_t code);
  bool RecodeWarning = true;  // off after the first record that lost characters

 private:
  bool ReadFromStart(int32_t n, uint8_t* buffer, uint16_t& code);
};

template <class Action>
int32_t TCursorView::ForEach(Action&& action) {
  using A = std::remove_reference_t<Action>;
  return ForEachFn([](uint8_t* b, void* d) { return static_cast<bool>((*static_cast<A*>(d))(b)); }, &action);
}
