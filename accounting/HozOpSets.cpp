// Operations by their identifiers, a few hundred to a query: the journal's
// commands on many operations read them so, rather than one seek each.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounting/HozOp.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"

namespace {

// Every row of the answer made a record of the table for the action, which
// takes it or drops it and answers false to stop.
template <class Action>
bool ForEachAnswerRecord(TDbTable* table, const std::string& sql, uint16_t readMode, Action&& action) {
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(table, sql.c_str(), cursor) || !cursor) return false;
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(cursor, buffer);
  while (ok) {
    uint16_t code = trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), nullptr); },
                                 uint16_t(kDbErrException));
    if (code == kDbeErrEof) break;
    ok = CheckTableResult(table, AcceptReadLoss(cursor, buffer.data(), code, table->RecodeWarning));
    if (!ok) break;
    std::unique_ptr<TDbRecord> record(
        BuildRecordFromBuffer(table, cursor, buffer.data(), readMode, static_cast<uint16_t>(buffer.size())));
    ok = record && action(std::move(record));
  }
  CloseCursor(cursor);
  return ok;
}

}  // namespace

std::string HozOpIdList(const std::vector<int32_t>& ids, size_t at) {
  std::string list;
  for (size_t i = at; i < ids.size() && i < at + kHozOpSet; ++i) list += (i == at ? "" : ",") + std::to_string(ids[i]);
  return list;
}

bool ReadHozOpSet(THozOpTable* table, const std::vector<int32_t>& ids, bool withEntries,
                  std::vector<std::unique_ptr<THozOpRec>>& ops) {
  ops.clear();
  ops.resize(ids.size());
  std::string hozName, provName;
  if (!table || !table->Provs || !GetTableName(table, hozName) || !GetTableName(table->Provs, provName)) return false;
  for (size_t from = 0; from < ids.size(); from += kHozOpSet) {
    std::unordered_map<int32_t, size_t> slot;
    for (size_t i = from; i < ids.size() && i < from + kHozOpSet; ++i) slot.emplace(ids[i], i);
    std::string list = HozOpIdList(ids, from);
    std::unordered_map<int32_t, THozOpRec*> read;
    bool ok = ForEachAnswerRecord(table, "SELECT * FROM " + hozName + " WHERE OPER_NUMB IN (" + list + ")",
                                  kReadNoEntries, [&](std::unique_ptr<TDbRecord> record) {
                                    auto* op = dynamic_cast<THozOpRec*>(record.get());
                                    if (!op || !op->Entries) return false;
                                    auto at = slot.find(op->Id);
                                    if (at == slot.end() || read.count(op->Id)) return true;
                                    record.release();
                                    ops[at->second].reset(op);
                                    read[op->Id] = op;
                                    return true;
                                  });
    if (!ok) return false;
    if (!withEntries || read.empty()) continue;
    // Every entry of the set's operations, or a failure: a list read in part
    // would let a save delete the entries it missed.
    ok = ForEachAnswerRecord(table->Provs, "SELECT * FROM " + provName + " WHERE OPER_NUMB IN (" + list + ")", 0,
                             [&](std::unique_ptr<TDbRecord> record) {
                               auto* entry = dynamic_cast<TProvRec*>(record.get());
                               if (!entry) return false;
                               auto op = read.find(entry->OperNumb);
                               if (op == read.end()) return true;
                               if (!op->second->Entries->Insert(entry)) return false;
                               record.release();
                               return true;
                             });
    if (!ok) return false;
    for (auto& [id, op] : read) TakeReadEntries(op);
  }
  return true;
}
