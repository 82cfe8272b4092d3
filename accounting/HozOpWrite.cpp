// The write order of operations and entries: insert, append, insert at a
// position, change with the matching of entries, delete, renumber.
//
// Every write is one transaction of the database held under the change
// journal's lock: the number within a date is chosen and the rows are stored
// while no other workstation can write, and a failure at any statement rolls
// the whole write back, so no operation is left with part of its entries and
// no entry without its operation. A write is refused for a work place the user
// may not use and for an operation dated before the lock date.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/AcctTransaction.h"
#include "accounting/LockDate.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

using trw::UiText;

namespace {

constexpr uint16_t kGuardCode = kDbErrException;
constexpr uint16_t kLastNumInDate = 0xFFFF;

std::string gRefusal;

std::string DateLiteral(DayNum date) {
  PStr text;
  GetDbDateOrder(date, text);
  return "'" + std::string(text.View()) + "'";
}

bool Refuse(std::string why) {
  gRefusal = std::move(why);
  return false;
}

// A date whose last operation holds the largest number cannot take one more:
// the number would wrap to 0 and be held twice.
bool RefuseFullDate(DayNum date) {
  PStr text;
  DayNumToText(date, text);
  std::string why = "На дату "_ru + std::string(text.View()) +
                    " записано наибольшее возможное число операций. Запишите операцию на другую дату."_ru;
  ShowErrorBox(nullptr, why);
  return Refuse(why);
}

// The stored row of an operation, without its entries; nil when there is none.
std::unique_ptr<THozOpRec> StoredRow(THozOpTable* table, int32_t id) {
  std::unique_ptr<TDbRecord> row(table->TDbTable::FindByKey(id, kReadNoEntries));
  if (!dynamic_cast<THozOpRec*>(row.get())) return nullptr;
  return std::unique_ptr<THozOpRec>(static_cast<THozOpRec*>(row.release()));
}

bool MayWrite(THozOpTable* table, THozOpRec* op) {
  return op && (table->WholeCopy || (CanAccessWorkPlace(op->WorkPlace, 1) && !IsBeforeLockDate(op->Date)));
}

// The row as stored decides too: a copy in memory marked with another work
// place or date must not open a row the user may not change.
bool MayChangeStored(DayNum date, uint8_t workPlace) {
  return CanAccessWorkPlace(workPlace, 1) && !IsBeforeLockDate(date);
}

}  // namespace

void RememberReadEntries(THozOpRec* op) {
  op->ReadEntryIds.clear();
  for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i)
    if (TProvRec* e = op->Entries->Entry(i)) op->ReadEntryIds.push_back(e->Id);
  op->EntriesRead = true;
}

bool CheckEntryAccount(const unsigned char* code, std::string& why) {
  std::unique_ptr<TScetRec> account(code && code[0] ? FindScet(code) : nullptr);
  PStr text;
  if (!account) {
    FormatScetNotFound(code ? code : PStr().b, text);
  } else if (account->HasChildren()) {
    FormatPStr1(PStr(UiText(14254)), account->Code.b, text);
  } else {
    return true;
  }
  why = std::string(text.View());
  return false;
}

bool CheckEntryAccounts(THozOpRec* op, std::string& why) {
  if (!op || !op->Entries) return true;
  for (int32_t i = 0; i < op->Entries->Count; ++i) {
    TProvRec* e = op->Entries->Entry(i);
    if (!e) continue;
    // An entry read with the operation and left on its accounts is not stored anew.
    bool kept = false;
    if (op->Stored)
      for (int32_t k = 0; k < op->Stored->Count && !kept; ++k) {
        TProvRec* s = op->Stored->Entry(k);
        kept = s && s->Id == e->Id && s->Debit == e->Debit && s->Credit == e->Credit;
      }
    if (kept) continue;
    if (!CheckEntryAccount(e->Debit.b, why) || !CheckEntryAccount(e->Credit.b, why)) return false;
  }
  return true;
}

const std::string& HozOpWriteRefusal() { return gRefusal; }

THozOpWrite::THozOpWrite(THozOpTable* table) : table_(table), outer_(table->CurrentWrite == nullptr) {
  BeginFilterUpdate(table);
  if (!outer_) return;
  gRefusal.clear();
  table->CurrentWrite = this;
  write_ = std::make_unique<TAcctTransaction>(std::initializer_list<TDbTable*>{table, table->Provs});
}

THozOpWrite::~THozOpWrite() {
  if (outer_ && table_->CurrentWrite == this) End(false);
  EndFilterUpdate(table_);
}

bool THozOpWrite::Began() const { return outer_ ? write_ && write_->Began() : true; }

void THozOpWrite::NoteId(THozOpTable* table, TDbRecord* record) {
  if (table->CurrentWrite && record) table->CurrentWrite->ids_.push_back({record, record->Id});
}

bool THozOpWrite::TakeOwnIdentifiers() {
  return outer_ && write_ && write_->TakeOwnIdentifiers({table_, table_->Provs});
}

bool THozOpWrite::End(bool success) {
  if (!outer_) return success;
  if (table_->CurrentWrite != this) return success;
  table_->CurrentWrite = nullptr;
  bool ok = write_ && write_->End(success);
  if (!ok)
    for (auto it = ids_.rbegin(); it != ids_.rend(); ++it) it->first->Id = it->second;
  // A write joined to an outer one leaves the reading again to it.
  RereadCursors(table_);
  if (table_->Provs) RereadCursors(table_->Provs);
  return ok;
}

//--- Date filter

bool SetDateFilter(THozOpTable* table, DayNum date) {
  DbeCursor* main = GetMainCursor(table);
  if (!main) return false;
  if (!table->DateFilter || table->FilterDate != date) {
    DropDateFilter(table);
    uint16_t field = FieldNumber(table, "MDATE");
    DbeFilterExpr expr;
    DbeFilterCond cond;
    cond.field = field;
    cond.op = DbeCompare::Eq;
    int32_t engineDate = 0;
    DayNumToEngineDate(engineDate, date);
    cond.value.resize(sizeof engineDate);
    memcpy(cond.value.data(), &engineDate, sizeof engineDate);
    expr.anyOf.push_back({cond});
    DbeFilter* filter = nullptr;
    if (!field ||
        !CheckTableResult(table, trw::GuardDb([&] { return DbeAddFilter(main, expr, 0, &filter); }, kGuardCode)))
      return false;
    table->DateFilter = filter;
    table->FilterDate = date;
  }
  return CheckTableResult(table,
                          trw::GuardDb([&] { return DbeActivateFilter(main, table->DateFilter); }, kGuardCode));
}

void ClearDateFilter(THozOpTable* table) {
  DbeCursor* main = GetMainCursor(table);
  if (main && table->DateFilter)
    CheckTableResult(table, trw::GuardDb([&] { return DbeDeactivateFilter(main, table->DateFilter); }, kGuardCode));
}

void DropDateFilter(THozOpTable* table) {
  DbeCursor* main = GetMainCursor(table);
  if (main && table->DateFilter)
    CheckTableResult(table, trw::GuardDb([&] { return DbeDropFilter(main, table->DateFilter); }, kGuardCode));
  table->DateFilter = nullptr;
  table->FilterDate = -1;
}

bool SetAppendNumber(THozOpTable* table, THozOpRec* op) {
  if (!table || !op || !SetDateFilter(table, op->Date)) return false;
  DbeCursor* main = GetMainCursor(table);
  // Only an empty date gives 0: a read that failed gives no number at all.
  std::vector<uint8_t> buffer;
  bool ok = AllocRecordBuffer(main, buffer) &&
            CheckTableResult(table, trw::GuardDb([&] { return DbeSetToEnd(main); }, kGuardCode));
  uint16_t number = 0;
  if (ok) {
    uint16_t code = trw::GuardDb([&] { return DbeGetPriorRecord(main, false, buffer.data(), nullptr); }, kGuardCode);
    if (code != kDbeErrBof && code != kDbeErrEof) {
      TRecordContext context;
      context.buffer = buffer.data();
      context.cursor = main;
      ok = CheckTableResult(table, AcceptReadLoss(main, buffer.data(), code, table->RecodeWarning)) &&
           GetShortField(table, context, "NUMINDATE", number);
      if (ok && number == kLastNumInDate) ok = RefuseFullDate(op->Date);
      else ++number;
    }
  }
  ClearDateFilter(table);
  if (ok) op->NumInDate = number;
  return ok;
}

//--- Entries

namespace {

// The stored entries of an operation, in their order, through a one-way
// clone of the OPER_NUMB index (the main cursor keeps its place).
bool ReadStoredEntries(TProvTable* provs, int32_t operNumb, TProvList& list) {
  THozOpRec holder;
  holder.InitFields();
  holder.Entries = new (std::nothrow) TProvList;
  if (!holder.Entries || !LoadProvOfHozOp(&holder, provs, operNumb)) return false;
  while (holder.Entries->Count > 0) {
    void* entry = holder.Entries->At(0);
    holder.Entries->AtDelete(0);
    if (!list.Insert(entry)) {
      delete static_cast<TProvRec*>(entry);
      return false;
    }
  }
  return true;
}

// The stored row already holds what the edited entry and its operation say.
bool SameEntry(const TProvRec* edited, const TProvRec* stored, const THozOpRec* op) {
  return edited->Debit == stored->Debit && edited->Credit == stored->Credit && edited->Sum == stored->Sum &&
         edited->Qty == stored->Qty && edited->Flags == stored->Flags && edited->NumInHoz == stored->NumInHoz &&
         edited->Date == op->Date && stored->Date == op->Date && stored->NumInDate == op->NumInDate;
}

// A new row for an entry: it takes its operation's keys and a new PROVID.
bool InsertEntry(THozOpTable* owner, TProvTable* provs, TProvRec* entry) {
  THozOpWrite::NoteId(owner, entry);
  if (provs->Insert(entry) != 0) return false;
  entry->Id = GetLastInsertedId(provs);
  return true;
}

// A stored entry that this copy of the operation never read is not its to
// delete: another workstation added it, or the list was read only in part.
bool MayDropStored(const THozOpRec* op, const TProvRec* s) {
  if (!op->EntriesRead) return true;
  for (int32_t id : op->ReadEntryIds)
    if (id == s->Id) return true;
  return Refuse("Проводки операции изменены на другом рабочем месте. Откройте операцию заново."_ru);
}

bool MatchEntries(THozOpRec* op, TProvTable* provs, int32_t operNumb) {
  TProvList* stored = op->Stored;
  auto findStored = [&](auto&& test) -> TProvRec* {
    for (int32_t i = 0; i < stored->Count; ++i)
      if (TProvRec* s = stored->Entry(i); s && test(s)) return s;
    return nullptr;
  };
  for (int32_t k = 0; k < op->Entries->Count; ++k) {
    TProvRec* e = op->Entries->Entry(k);
    if (!e) return false;
    e->NumInHoz = static_cast<uint16_t>(k);
    TProvRec* s1 = e->Id >= 0 ? findStored([&](TProvRec* s) { return s->Id == e->Id; }) : nullptr;
    TProvRec* s2 = findStored([&](TProvRec* s) { return s->NumInHoz == k; });
    // The place k is freed before an entry takes it: the main index holds it once.
    if (s2 && s2 != s1) {
      if (!MayDropStored(op, s2) || !provs->Delete(s2, false)) return false;
      stored->Free(s2);
    }
    if (s1) {
      if (!SameEntry(e, s1, op)) {
        s1->Date = op->Date;
        s1->NumInDate = op->NumInDate;
        s1->NumInHoz = static_cast<uint16_t>(k);
        s1->OperNumb = operNumb;
        s1->Debit = e->Debit;
        s1->Credit = e->Credit;
        s1->Sum = e->Sum;
        s1->Qty = e->Qty;
        s1->Flags = e->Flags;
        if (!UpdateRecord(provs, s1)) return false;
      }
    } else {
      e->OperNumb = operNumb;
      e->Date = op->Date;
      e->NumInDate = op->NumInDate;
      e->Id = kNoRecordId;
      if (!InsertEntry(provs->HozOps, provs, e)) return false;
    }
    e->OperNumb = operNumb;
    e->Date = op->Date;
    e->NumInDate = op->NumInDate;
  }
  for (int32_t i = 0; i < stored->Count; ++i) {
    TProvRec* s = stored->Entry(i);
    bool kept = false;
    for (int32_t k = 0; k < op->Entries->Count && !kept; ++k) {
      TProvRec* e = op->Entries->Entry(k);
      kept = e && e->Id == s->Id && e->NumInHoz == s->NumInHoz;
    }
    if (!kept && (!MayDropStored(op, s) || !provs->Delete(s, false))) return false;
  }
  return true;
}

}  // namespace

bool WriteProvOfHozOp(THozOpRec* op, TProvTable* provs, int32_t operNumb, uint8_t mode) {
  if (!op || !op->Entries || !provs || !GetMainCursor(provs)) return false;
  std::string why;
  if (mode == 1) {
    if (!CheckEntryAccounts(op, why)) return Refuse(why);
    for (int32_t i = 0; i < op->Entries->Count; ++i) {
      TProvRec* e = op->Entries->Entry(i);
      if (!e) return false;
      e->OperNumb = operNumb;
      e->Date = op->Date;
      e->NumInDate = op->NumInDate;
      e->NumInHoz = static_cast<uint16_t>(i);
      // A table that takes the keys its records bring (a new journal keeping
      // the numbering) keeps the entry's; otherwise the table gives one.
      if (!provs->CallerIds || e->Id < 0) e->Id = kNoRecordId;
      if (!InsertEntry(provs->HozOps, provs, e)) return false;
    }
    return true;
  }
  delete op->Stored;
  op->Stored = new (std::nothrow) TProvList;
  bool ok = op->Stored && ReadStoredEntries(provs, operNumb, *op->Stored);
  if (ok && !CheckEntryAccounts(op, why)) ok = Refuse(why);
  ok = ok && MatchEntries(op, provs, operNumb);
  delete op->Stored;
  op->Stored = nullptr;
  return ok;
}

//--- Operations

int InsertHozOp(THozOpTable* table, THozOpRec* op) {
  if (!table || !MayWrite(table, op) || !op->Entries) return 1;
  THozOpWrite write(table);
  if (!write.Began()) return 1;
  THozOpWrite::NoteId(table, op);
  bool ok = table->TFilterTable::InsertRecord(op) == 0;
  int32_t id = GetLastInsertedId(table);
  ok = ok && id != 0;
  if (ok) {
    SetRecordId(op, id);
    ok = WriteProvOfHozOp(op, table->Provs, id, 1);
  }
  ok = write.End(ok);
  if (ok) {
    RememberReadEntries(op);
    RereadCursors(table);
  }
  return ok ? 0 : 1;
}

int AppendHozOp(THozOpTable* table, THozOpRec* op) {
  if (!table || !MayWrite(table, op)) return 1;
  THozOpWrite write(table);
  // The number is chosen under the journal's lock, and the row stored under it.
  bool ok = write.Began() && SetAppendNumber(table, op) && table->TFilterTable::Insert(op) == 0;
  return write.End(ok) ? 0 : 1;
}

bool InsertHozOpAt(THozOpTable* table, THozOpRec* op, THozOpRec* ref) {
  if (!table || !MayWrite(table, op)) return false;
  THozOpWrite write(table);
  if (!write.Began()) return false;
  bool ok = false;
  // The reference as it is stored now: its number may have moved since it was read.
  std::unique_ptr<TDbRecord> fresh(ref && ref->Id >= 0 ? table->TDbTable::FindByKey(ref->Id, kReadNoEntries) : nullptr);
  auto* at = dynamic_cast<THozOpRec*>(fresh.get());
  if (!ref) {
    ok = InsertHozOp(table, op) == 0;
  } else if (!at || at->Date != op->Date) {
    // Another date (or a reference gone): the operation goes to the end of its own date.
    ok = SetAppendNumber(table, op) && InsertHozOp(table, op) == 0;
  } else {
    DbeCursor* main = GetMainCursor(table);
    std::unique_ptr<TDbRecord> before;
    if (LocateRecord(table, at)) before.reset(ReadCursorRecord(table, main, 3, kReadNoEntries, 0));
    auto* prior = dynamic_cast<THozOpRec*>(before.get());
    bool freeBelow = ((!prior || prior->Date < at->Date) && at->NumInDate > 0) ||
                     (prior && prior->Date == at->Date && prior->NumInDate + 1 < at->NumInDate);
    if (freeBelow) {
      op->NumInDate = static_cast<uint16_t>(at->NumInDate - 1);
      ok = InsertHozOp(table, op) == 0;
    } else {
      op->NumInDate = at->NumInDate;
      std::string hozName, provName;
      ok = GetTableName(table, hozName) && GetTableName(table->Provs, provName);
      // The shift moves the date's last number up by one: it must have room.
      int32_t last = 0;
      std::string top = "SELECT MAX(NUMINDATE) FROM " + hozName + " WHERE MDATE=" + DateLiteral(op->Date);
      ok = ok && ReadSqlInt(table, top.c_str(), last);
      if (ok && last >= kLastNumInDate) ok = RefuseFullDate(op->Date);
      for (const std::string& name : {hozName, provName}) {
        if (!ok) break;
        std::string sql = "UPDATE " + name + " h SET h.NUMINDATE=h.NUMINDATE+1 WHERE h.MDATE=" +
                          DateLiteral(op->Date) + " AND h.NUMINDATE>=" + std::to_string(op->NumInDate);
        ok = ExecTableSql(table, sql.c_str(), kNoRecordId);
      }
      ok = ok && InsertHozOp(table, op) == 0;
    }
  }
  return write.End(ok);
}

bool UpdateHozOp(THozOpTable* table, THozOpRec* op) {
  if (!table || !MayWrite(table, op) || !op->Entries || op->Id < 0) return false;
  THozOpWrite write(table);
  if (!write.Began()) return false;
  // The stored row must exist, and the user must be allowed to change it as stored.
  std::unique_ptr<THozOpRec> stored = StoredRow(table, op->Id);
  bool ok = stored && MayChangeStored(stored->Date, stored->WorkPlace);
  if (ok && stored->Date != op->Date) {
    // A new date puts the operation at its end: the number is taken again under
    // the lock, as another workstation may have appended since the caller's.
    ok = SetAppendNumber(table, op);
  } else if (ok) {
    // The number the date gives it now: an insertion on another workstation
    // may have moved it since this copy was read.
    op->NumInDate = stored->NumInDate;
  }
  if (ok) {
    ComputeFrozenState(op);
    ok = table->TFilterTable::Update(op) && WriteProvOfHozOp(op, table->Provs, op->Id, 0);
  }
  ok = write.End(ok);
  if (ok) RememberReadEntries(op);
  return ok;
}

namespace {

// The statements go through the operations' table, for the entries' rows too.
bool DeleteByOperation(THozOpTable* table, TDbTable* rows, const char* field, const std::vector<int32_t>& ids) {
  std::string name;
  if (!GetTableName(rows, name)) return false;
  // A statement for a set: one event of the change journal, not one for every row.
  for (size_t at = 0; at < ids.size(); at += kHozOpSet) {
    std::string sql = "DELETE FROM " + name + " WHERE " + field + " IN (" + HozOpIdList(ids, at) + ")";
    if (!ExecTableSql(table, sql.c_str(), kNoRecordId)) return false;
  }
  return true;
}

struct TStoredPlace {
  DayNum Date = kNoDate;
  int32_t WorkPlace = 0;
};

// Date and work place of the operations as stored now, a few hundred to a
// query; an operation no longer stored is not in the answer.
bool ReadStoredPlaces(THozOpTable* table, const std::vector<int32_t>& ids, std::map<int32_t, TStoredPlace>& out) {
  std::string name;
  if (!GetTableName(table, name)) return false;
  for (size_t at = 0; at < ids.size(); at += kHozOpSet) {
    std::string sql = "SELECT OPER_NUMB, MDATE, WORK_PLACE FROM " + name + " WHERE OPER_NUMB IN (" + HozOpIdList(ids, at) + ")";
    bool ok = ForEachAnswerRow(table, sql, [&](DbeCursor* cursor, const uint8_t* buffer) {
      int32_t id = 0;
      TStoredPlace place;
      if (!GetCursorIntField(cursor, 1, buffer, id) || !GetCursorDateField(cursor, 2, buffer, place.Date) ||
          !GetCursorIntField(cursor, 3, buffer, place.WorkPlace))
        return false;
      out[id] = place;
      return true;
    });
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool DeleteHozOps(THozOpTable* table, const std::vector<THozOpRec*>& ops, bool refresh) {
  if (!table || !table->Provs || ops.empty()) return false;
  for (THozOpRec* op : ops)
    if (!op || op->Id < 0 || !CanAccessWorkPlace(op->WorkPlace, 1)) return false;
  THozOpWrite write(table);
  if (!write.Began()) return false;
  std::vector<int32_t> ids;
  ids.reserve(ops.size());
  for (THozOpRec* op : ops) ids.push_back(op->Id);
  // Every operation is checked as it is stored now before any row goes.
  std::map<int32_t, TStoredPlace> stored;
  bool ok = ReadStoredPlaces(table, ids, stored);
  for (THozOpRec* op : ops) {
    if (!ok) break;
    auto found = stored.find(op->Id);
    ok = !IsBeforeLockDate(op->Date) &&
         (found == stored.end() ||
          MayChangeStored(found->second.Date, uint8_t(found->second.WorkPlace))) &&
         ServerLockKept(table, op);
  }
  // The entries first: no entry is ever left without its operation.
  ok = ok && DeleteByOperation(table, table->Provs, "OPER_NUMB", ids) &&
       DeleteByOperation(table, table, table->KeyFieldName, ids);
  ok = write.End(ok);
  if (ok && refresh) table->Refresh();
  return ok;
}

bool DeleteHozOp(THozOpTable* table, THozOpRec* op, bool refresh) { return DeleteHozOps(table, {op}, refresh); }

//--- Renumbering of duplicated identifiers

bool RenumberHozOp(THozOpTable* table, DbeCursor* cursor, uint8_t* buffer, int32_t oldId, int32_t newId) {
  TRecordContext context;
  context.buffer = buffer;
  context.cursor = cursor;
  DayNum date = kNoDate;
  uint16_t number = 0;
  int32_t operNumb = 0;
  if (!GetDateField(table, context, "MDATE", date) || !GetShortField(table, context, "NUMINDATE", number) ||
      !GetIntField(table, context, "OPER_NUMB", operNumb) || operNumb != oldId)
    return false;
  PStr uuid;
  if (table->HasUuidField) GetStrField(table, context, "MUUID", uuid);
  std::string hozName, provName;
  if (!GetTableName(table, hozName) || !GetTableName(table->Provs, provName)) return false;
  std::string place = " AND MDATE=" + DateLiteral(date) + " AND NUMINDATE=" + std::to_string(number);
  // The row is chosen by its own identifier when it has one: date and number
  // may be shared with the other holder of the duplicated key.
  std::string which = " WHERE OPER_NUMB=" + std::to_string(oldId);
  if (uuid.Len() == 32) {
    std::string doubled;
    DoubleSingleQuotes(uuid.View(), doubled);
    which += " AND MUUID='" + doubled + "'";
  } else {
    which += place;
  }
  THozOpWrite write(table);
  bool ok = write.Began();
  std::string sql = "UPDATE " + hozName + " SET OPER_NUMB=" + std::to_string(newId) + which;
  ok = ok && ExecTableSql(table, sql.c_str(), kNoRecordId);
  // Its entries carry its date and number: they move with it.
  sql = "UPDATE " + provName + " SET OPER_NUMB=" + std::to_string(newId) + " WHERE OPER_NUMB=" +
        std::to_string(oldId) + place;
  ok = ok && ExecTableSql(table, sql.c_str(), kNoRecordId);
  return write.End(ok);
}

bool RenumberProv(TProvTable* table, DbeCursor* cursor, uint8_t* buffer, int32_t oldId, int32_t newId) {
  TRecordContext context;
  context.buffer = buffer;
  context.cursor = cursor;
  uint16_t index = 0;
  int32_t operNumb = 0, provId = 0;
  if (!GetShortField(table, context, "NUMINHOZ", index) || !GetIntField(table, context, "OPER_NUMB", operNumb) ||
      !GetIntField(table, context, "PROVID", provId) || provId != oldId)
    return false;
  std::string name;
  if (!GetTableName(table, name)) return false;
  std::string sql = "UPDATE " + name + " SET PROVID=" + std::to_string(newId) + " WHERE (OPER_NUMB=" +
                    std::to_string(operNumb) + ") AND (NUMINHOZ=" + std::to_string(index) +
                    ") AND (PROVID=" + std::to_string(oldId) + ")";
  return ExecTableSql(table, sql.c_str(), kNoRecordId);
}
