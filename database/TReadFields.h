#pragma once
// Walks that read a few fields of many records (the engine's projected reads).
#include <initializer_list>
#include <string>
#include <vector>

#include "database/TDbTable.h"

// A walk that reads a few fields of many records names them: while this
// lives, the cursor (the table's main one unless given) and the cursors cloned
// from it meanwhile (ForEachRecord's walk) convert only those fields and the
// key field of the records they read, and the records built
// meanwhile hold blank in the others. Such a record is for reading: the table
// stores none (Insert and Update answer false) and the engine writes no
// buffer of one. At its end the cursor reads every field again, and the
// record it stands on, read again, is whole. A name the table lacks is left
// out. Scopes nest: an inner one names its own fields until it ends.
//
//   TReadFields fields(ops->Provs, {"DEBIT", "CREDIT", "MDATE"});
//   ForEachRecord(ops->Provs, ...);
class TReadFields {
 public:
  TReadFields(TDbTable* table, std::initializer_list<const char*> names, DbeCursor* cursor = nullptr);
  TReadFields(TDbTable* table, const std::vector<std::string>& names, DbeCursor* cursor = nullptr);
  ~TReadFields();
  TReadFields(const TReadFields&) = delete;
  TReadFields& operator=(const TReadFields&) = delete;

 private:
  void Begin(TDbTable* table, const std::vector<std::string>& names);
  DbeCursor* cursor_ = nullptr;
  std::vector<uint16_t> before_;  // the fields read before (empty: all)
};
// Whether a record of the table was read in part (under TReadFields) and so
// cannot be stored in it.
bool IsReadInPart(const TDbTable* table, const TDbRecord* record);
