#include "accounting/AccountEntries.h"

#include <algorithm>
#include <string>

#include "accounting/HozOp.h"
#include "core/PStr.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "dbengine/DbeLookup.h"

namespace {

constexpr uint16_t kGuardCode = kDbErrException;
// Identifiers asked for in one statement: a long list is answered by one pass
// over the table, each statement making its own.
constexpr size_t kIdsPerQuery = 50000;

std::string Quoted(std::string_view text) {
  std::string doubled;
  DoubleSingleQuotes(text, doubled);
  return "'" + doubled + "'";
}

// The code itself or one under it: "/" is followed by "0" in every code page,
// so the sub-accounts' codes are the range ["code/", "code0").
std::string UnderCode(const char* column, const std::string& code) {
  std::string c = std::string("p.\"") + column + "\"";
  return "(" + c + "=" + Quoted(code) + " OR (" + c + ">=" + Quoted(code + "/") + " AND " + c + "<" +
         Quoted(code + "0") + "))";
}

// Reads every row of an SQL answer on table; each with its row number.
template <class Take>
bool ReadAnswer(TDbTable* table, const std::string& sql, bool mainOrder, uint16_t readMode, Take&& take) {
  DbeCursor* cursor = nullptr;
  if (!OpenLiveCursor(table, sql, cursor)) return false;
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(cursor, buffer);
  if (ok && mainOrder)
    ok = CheckTableResult(table, trw::GuardDb([&] { return DbeSwitchToIndex(cursor, nullptr, 0, false); }, kGuardCode));
  while (ok) {
    DbeRecProps props;
    uint16_t code =
        trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), &props); }, kGuardCode);
    if (code == kDbeErrEof) break;
    bool warn = false;
    ok = CheckTableResult(table, AcceptReadLoss(cursor, buffer.data(), code, warn));
    if (!ok) break;
    TDbRecord* record =
        BuildRecordFromBuffer(table, cursor, buffer.data(), readMode, static_cast<uint16_t>(buffer.size()));
    ok = record && take(record, props.physNo);
  }
  CloseCursor(cursor);
  return ok;
}

// The identifiers as one IN list each of at most kIdsPerQuery.
std::vector<std::string> IdLists(std::vector<int32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<std::string> lists;
  for (size_t i = 0; i < ids.size(); i += kIdsPerQuery) {
    std::string list;
    for (size_t j = i; j < ids.size() && j < i + kIdsPerQuery; ++j) list += (j > i ? "," : "") + std::to_string(ids[j]);
    lists.push_back(std::move(list));
  }
  return lists;
}

}  // namespace

void KeepAccountIndexes(TProvTable* provs) {
  DbeCursor* cursor = provs ? GetMainCursor(provs) : nullptr;
  if (!cursor || provs->DriverKind != dkParadox || (provs->Flags & tfReadOnly)) return;
  auto number = [&](const char* name) -> uint16_t {
    for (const DbeFieldDesc& d : provs->FieldDescs)
      if (CStrICompare(d.name, name) == 0) return d.number;
    return 0;
  };
  uint16_t date = number("MDATE");
  for (const char* side : {"DEBIT", "CREDIT"}) {
    uint16_t code = number(side);
    if (!code || !date) return;
    // Another workstation writing now leaves it for a later opening.
    trw::GuardDb([&] { return DbeAddLookupIndex(cursor, side, {code, date}); }, kGuardCode);
  }
}

bool ReadAccountEntries(TProvTable* provs, const unsigned char* mask, DayNum to,
                        std::vector<std::unique_ptr<TProvRec>>& entries) {
  entries.clear();
  std::string table;
  PStr trimmed;
  PStrTrim(mask, trimmed);
  if (!provs || !trimmed.Len() || !GetTableName(provs, table)) return false;
  std::string code(trimmed.View());
  // No bound on the date: with one, SQLite would rather walk the rows by date
  // from the place a block of rows ends than look the codes up again.
  std::string sql = "SELECT * FROM " + table + " p WHERE " + UnderCode("DEBIT", code) + " OR " +
                    UnderCode("CREDIT", code);
  return ReadAnswer(provs, sql, true, 0, [&](TDbRecord* r, int32_t) {
    if (static_cast<TProvRec*>(r)->Date < to) entries.emplace_back(static_cast<TProvRec*>(r));
    else delete r;
    return true;
  });
}

bool ReadPlacedOperations(THozOpTable* ops, std::vector<int32_t> ids, std::vector<TPlacedOperation>& placed) {
  placed.clear();
  std::string table;
  DbeCursor* main = ops ? GetMainCursor(ops) : nullptr;
  if (!main || !GetTableName(ops, table)) return false;
  std::vector<int32_t> rows;
  for (const std::string& list : IdLists(ids)) {
    std::string sql = "SELECT * FROM " + table + " h WHERE h.\"OPER_NUMB\" IN (" + list + ")";
    bool ok = ReadAnswer(ops, sql, false, kReadNoEntries, [&](TDbRecord* r, int32_t row) {
      placed.push_back({std::unique_ptr<THozOpRec>(static_cast<THozOpRec*>(r)), 0});
      rows.push_back(row);
      return true;
    });
    if (!ok) return false;
  }
  // Places in the whole journal's order, as the walk over it counts them.
  std::vector<uint32_t> places;
  if (!CheckTableResult(ops, trw::GuardDb([&] { return DbeGetSeqNos(main, rows, &places); }, kGuardCode)))
    return false;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (places[i] == 0) return false;  // moved under the read
    placed[i].Position = int32_t(places[i]) - 1;
  }
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.Position < b.Position; });
  return true;
}

bool ReadStoredOperationIds(THozOpTable* ops, std::vector<int32_t> ids, std::vector<int32_t>& stored) {
  stored.clear();
  std::vector<TOperationKey> keys;
  if (!ReadOperationKeys(ops, std::move(ids), keys)) return false;
  for (const TOperationKey& k : keys) stored.push_back(k.Id);
  return true;
}

bool ReadOperationKeys(THozOpTable* ops, std::vector<int32_t> ids, std::vector<TOperationKey>& keys) {
  keys.clear();
  std::string table;
  if (!ops || !GetTableName(ops, table)) return false;
  for (const std::string& list : IdLists(ids)) {
    std::string sql = "SELECT h.\"OPER_NUMB\",h.\"MDATE\",h.\"NUMINDATE\" FROM " + table + " h WHERE h.\"OPER_NUMB\" IN (" +
                      list + ")";
    bool ok = ForEachAnswerRow(ops, sql, [&](DbeCursor* c, const uint8_t* b) {
      TOperationKey key;
      int32_t number = 0;
      bool good = GetCursorIntField(c, 1, b, key.Id) && GetCursorDateField(c, 2, b, key.Date) &&
                  GetCursorIntField(c, 3, b, number);
      key.NumInDate = uint16_t(number);
      if (good) keys.push_back(key);
      return good;
    });
    if (!ok) return false;
  }
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  return true;
}
