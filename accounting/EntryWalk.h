#pragma once
// The entries of operations met one after another in the journal's order,
// read from one cursor on PROVOD kept for the whole walk. PROVOD's main order
// (MDATE, NUMINDATE, NUMINHOZ, OPER_NUMB) follows the journal's, so the
// entries of consecutive operations come in the engine's read-ahead blocks
// instead of a cursor and a key search for each operation. An operation
// before the walk's place, or the first one, is found by its date and number.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Dates.h"

struct DbeCursor;
class THozOpRec;
class TProvRec;
class TProvTable;
class THozOpTable;

class TEntryWalk {
 public:
  explicit TEntryWalk(TProvTable* provs);
  ~TEntryWalk();
  TEntryWalk(const TEntryWalk&) = delete;
  TEntryWalk& operator=(const TEntryWalk&) = delete;

  bool Ok() const { return cursor_ != nullptr; }
  // Gives op (read without its entries) its entries as LoadProvOfHozOp does:
  // every row of the operation in its order, the identifiers read noted. A
  // failed read fails the whole list.
  bool Fill(THozOpRec* op);
  // The next operation is not the one after the last: it is found by key
  // rather than read on to.
  void Jump() { held_ = false; }

 private:
  bool Seek(DayNum date, uint16_t numInDate);
  bool Read();

  TProvTable* provs_;
  DbeCursor* cursor_ = nullptr;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<TProvRec> next_;
  std::vector<std::unique_ptr<TProvRec>> group_;
  std::vector<int32_t> served_;  // operations given their entries from the group held
  bool held_ = false;
  DayNum date_ = kNoDate;
  uint16_t number_ = 0;
};

// The walk the journal keeps for readers of operations by position: made on
// first use, dropped when the tables close or change their database (its
// cursor never outlives them).
TEntryWalk* KeptEntryWalk(THozOpTable* table);
void DropKeptEntryWalk(THozOpTable* table);
