// Chart maintenance on entries. Each change first finds the operations it
// touches (by one query, or by a walk when the engine cannot run it), refuses
// the whole change when one of them may not be written, and then writes inside
// one write of the journal (THozOpWrite): a failure or the stop button leaves
// the journal as it was.
#include "accounting/ChartMaint.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/PendingWarnings.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TCodeTable.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

namespace {

constexpr uint16_t kTextSearching = 14443;    // "Поиск проводок со счетом %s"
constexpr uint16_t kTextRecalculating = 14444;
constexpr uint16_t kTextExamining = 14445;
constexpr uint16_t kTextInOperation = 14446;  // "В хоз.операции N %s от %s"
constexpr uint16_t kTextOtherPrice = 14447;
constexpr uint16_t kTextRenaming = 14448;     // "Корректируются проводки"
constexpr uint16_t kTextBeforeLock = 15177;   // "Дата хозяйственной операции %s предшествует ..."
constexpr uint16_t kTextNoAccess = 15078;     // "К проводке нет доступа"
constexpr uint16_t kWaitWithStop = 32769;     // progress bar and stop button

// These strings keep their length in byte 0 and the text from byte 1, so the bytes 2, '5', '1'
// read as 51. The view borrows the buffer and must not outlive it.
std::string_view V(const unsigned char* text) { return {reinterpret_cast<const char*>(text + 1), text[0]}; }

// Expects raw text: the outer quotes are added here and inner ones doubled, so 5'1 becomes '5''1'.
// Passing text that is already quoted would make the quotes part of the value.
std::string Quoted(std::string_view text) {
  std::string doubled;
  DoubleSingleQuotes(text, doubled);
  return "'" + doubled + "'";
}

PStr CodeOf(const unsigned char* code) {
  PStr out;
  CopyScetCode(code, out);
  return out;
}

PStr Titled(uint16_t text, const unsigned char* code) {
  PStr title;
  FormatPStr1(PStr(trw::UiText(text)), code, title);
  return title;
}

bool Usable(THozOpTable* ops) { return ops && ops->Provs && GetMainCursor(ops) && GetMainCursor(ops->Provs); }

// The condition of an entry on the account in either column.
std::string EntryCondition(const unsigned char* code, bool withSub) {
  // The alias p must name the entry table in the statement that takes this. The outer parentheses
  // matter in the join: without them AND would bind to the debit test alone, and a credit match
  // would pair with every operation.
  return "(" + ProvCodeCondition("p.DEBIT", code, withSub) + " OR " + ProvCodeCondition("p.CREDIT", code, withSub) +
         ")";
}

bool EntryFalls(const TProvRec* entry, const unsigned char* code, bool withSub) {
  return ProvCodeFalls(entry->Debit, code, withSub) || ProvCodeFalls(entry->Credit, code, withSub);
}

// The engine can run the statement (it is prepared, not run): otherwise the
// caller walks the entries instead.
bool EngineRuns(TDbTable* table, const std::string& sql) {
  DbeStatement* statement = nullptr;
  uint16_t code = PrepareSql(table, sql.c_str(), 1, statement);
  if (statement) trw::GuardDb([&] { return DbeSqlFree(statement); }, uint16_t(kDbErrException));
  return code == 0;
}

// The walk over every entry, with a wait window over their count; false when
// the walk failed or was stopped. The action answers true to stop early.
template <class Action>
bool WalkEntries(THozOpTable* ops, const PStr& title, Action&& action, bool* stoppedEarly = nullptr) {
  RereadCursors(ops->Provs);
  trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(ops->Provs)), title, kWaitWithStop);
  int32_t done = 0;
  bool stopped = false;
  // The stop button and an action that is done both end the walk by answering true, so the stopped
  // flag is kept to tell them apart afterwards.
  int32_t result = ForEachRecord(ops->Provs, [&](TDbRecord* r) {
    if (!wait.Step(++done)) {
      stopped = true;
      return true;
    }
    return action(static_cast<TProvRec*>(r));
  });
  // If the action answers true at entry 10, stoppedEarly becomes true and the walk counts as
  // successful; if the user stops it there, both results are false. A full walk gives false here
  // and true as the result.
  if (stoppedEarly) *stoppedEarly = result >= 0 && !stopped;
  return result != -2 && !stopped;
}

//--- The operations a change touches

struct TTouchedOp {
  int32_t Id;
  DayNum Date;
  int32_t WorkPlace;
};

bool AnswerInt(DbeCursor* cursor, uint16_t field, const uint8_t* buffer, int32_t& value) {
  return GetCursorIntField(cursor, field, buffer, value);
}

// By one query over both tables; false when the engine cannot run it.
bool TouchedOpsBySql(THozOpTable* ops, const std::string& condition, std::vector<TTouchedOp>& out) {
  std::string hozName, provName;
  if (!GetTableName(ops, hozName) || !GetTableName(ops->Provs, provName)) return false;
  // An operation with three matching entries gives three joined rows; DISTINCT folds them into
  // one, so that the caller loads and writes each operation once.
  std::string sql = "SELECT DISTINCT h.OPER_NUMB, h.MDATE, h.WORK_PLACE FROM " + hozName + " h, " + provName +
                    " p WHERE h.OPER_NUMB=p.OPER_NUMB AND " + condition;
  if (!EngineRuns(ops, sql)) return false;
  return ForEachAnswerRow(ops, sql, [&](DbeCursor* cursor, const uint8_t* buffer) {
    TTouchedOp op{};
    // Fields are numbered from one in the order of the SELECT list: 1 the number, 2 the date, 3
    // the work place. A change to that list must be repeated here.
    bool ok = AnswerInt(cursor, 1, buffer, op.Id) && AnswerInt(cursor, 3, buffer, op.WorkPlace) &&
              GetCursorDateField(cursor, 2, buffer, op.Date);
    if (ok) out.push_back(op);
    return ok;
  });
}

// By a walk over the entries and a look at each operation found.
bool TouchedOpsByScan(THozOpTable* ops, const unsigned char* code, bool withSub, uint16_t title,
                      std::vector<TTouchedOp>& out) {
  std::set<int32_t> ids;
  if (!WalkEntries(ops, Titled(title, code), [&](TProvRec* e) {
        if (EntryFalls(e, code, withSub)) ids.insert(e->OperNumb);
        return false;
      }))
    return false;
  for (int32_t id : ids) {
    std::unique_ptr<TDbRecord> row(ops->TDbTable::FindByKey(id, kReadNoEntries));
    auto* op = dynamic_cast<THozOpRec*>(row.get());
    // An entry without its operation is left to the integrity check; it is
    // written like any other.
    out.push_back(op ? TTouchedOp{id, op->Date, op->WorkPlace} : TTouchedOp{id, kNoDate, -1});
  }
  return true;
}

// Every touched operation may be written: shows why not and answers false.
bool MayChangeAll(const std::vector<TTouchedOp>& touched) {
  // Runs before a write begins, so a refusal leaves nothing to undo. The first operation that
  // fails ends the loop, which keeps it to one message however many operations are closed.
  for (const TTouchedOp& op : touched) {
    if (IsBeforeLockDate(op.Date)) {
      DayNum lock = 0;
      GetLockDate(lock);
      PStr date, lockText, text;
      DateToText(op.Date, date);
      DateToText(lock, lockText);
      FormatPStr2(PStr(trw::UiText(kTextBeforeLock)), date, lockText, text);
      ShowErrorBox(nullptr, text.View());
      return false;
    }
    if (op.WorkPlace >= 0 && !CanAccessWorkPlace(op.WorkPlace, 1)) {
      ShowErrorBox(nullptr, trw::UiText(kTextNoAccess));
      return false;
    }
  }
  return true;
}

bool TouchedOps(THozOpTable* ops, const unsigned char* code, bool withSub, bool scan, uint16_t title,
                std::vector<TTouchedOp>& out) {
  if (!scan) {
    trw::TDbWaitWindow wait(0, Titled(kTextSearching, code), 0);
    if (TouchedOpsBySql(ops, EntryCondition(code, withSub), out)) return true;
    // A query that broke off part-way may have added operations already. The walk appends to the
    // same list, so without this they would appear twice.
    out.clear();
  }
  return TouchedOpsByScan(ops, code, withSub, title, out);
}

//--- Renaming

std::string RenameStatement(const std::string& table, const char* column, const unsigned char* oldCode,
                            const unsigned char* newCode, bool withSub) {
  // SUBSTRING counts from one, so the kept tail starts one past the old code. Renaming 51 to 55
  // makes this 3: for 51/2 the tail is /2 and the result 55/2. RenameScetInEntry has to give the
  // same result for the walk.
  int from = oldCode[0] + 1;
  std::string c = column;
  return "UPDATE " + table + " SET " + c + "=SUBSTRING(" + Quoted(V(newCode)) + "||SUBSTRING(" + c + " FROM " +
         std::to_string(from) + ") FROM 1 FOR " + std::to_string(kAcctCodeMax) + ") WHERE " +
         ProvCodeCondition(column, oldCode, withSub);
}

// Checks access to both codes, locks the journal, finds the touched operations and asks
// MayChangeAll, then tries two UPDATE statements and turns to rewriting entry by entry when they
// cannot be used or fail. One table lock spans the search, the permission check and the write.
bool RenameInEntries(THozOpTable* ops, const unsigned char* oldCode, const unsigned char* newCode, bool withSub,
                     bool scan) {
  if (!CheckScetAccess(nullptr, oldCode, 1) || !CheckScetAccess(nullptr, newCode, 1)) return false;
  if (!LockTable(ops, false)) return false;
  std::vector<TTouchedOp> touched;
  bool ok = TouchedOps(ops, oldCode, withSub, scan, kTextRenaming, touched) && MayChangeAll(touched);
  if (ok && !touched.empty()) {
    std::string name;
    std::string debit, credit;
    if (!scan && GetTableName(ops->Provs, name)) {
      debit = RenameStatement(name, "DEBIT", oldCode, newCode, withSub);
      credit = RenameStatement(name, "CREDIT", oldCode, newCode, withSub);
      // From here scan means that the walk still has to do the work. Both statements are prepared
      // before either runs, so an engine that refuses the credit one is found out before any debit
      // has been changed.
      scan = !EngineRuns(ops, debit) || !EngineRuns(ops, credit);
    } else {
      scan = true;
    }
    if (!scan) {
      THozOpWrite write(ops);
      ok = write.Began();
      if (ok) {
        trw::TDbWaitWindow wait(2, kTextRenaming, 1);
        ok = ExecTableSql(ops, debit.c_str(), kNoRecordId) && wait.Step(1) &&
             ExecTableSql(ops, credit.c_str(), kNoRecordId);
      }
      ok = write.End(ok);
      // A failed statement's write was rolled back whole (a debit already
      // renamed included): the walk starts again from the entries as they were.
      scan = !ok;
    }
    if (scan) {
      THozOpWrite write(ops);
      ok = write.Began();
      // The entries to rewrite are gathered first: rows are not changed under the walk.
      std::vector<std::unique_ptr<TProvRec>> changed;
      ok = ok && WalkEntries(ops, PStr(trw::UiText(kTextRenaming)), [&](TProvRec* e) {
        std::unique_ptr<TProvRec> copy(CloneProvRec(e));
        // Only entries whose code really changes are kept, as owned copies, so the update loop
        // below writes no unchanged rows.
        if (copy && RenameScetInEntry(copy.get(), oldCode, newCode, withSub)) changed.push_back(std::move(copy));
        return false;
      });
      for (size_t i = 0; ok && i < changed.size(); ++i) ok = UpdateRecord(ops->Provs, changed[i].get());
      ok = write.End(ok);
    }
  }
  // Refusal, failure and success all pass through here. A return added after LockTable would leave
  // the journal locked.
  ops->UnlockTable();
  return ok;
}

//--- Recalculation at a fixed price

bool RecalcAtPrice(THozOpTable* ops, TScetRec* account, int mode, bool scan) {
  // Finds the operations on the account itself, without sub-accounts, then loads each with its
  // entries, recalculates the matching ones and stores the operation as a whole through
  // UpdateHozOp.
  if (!Usable(ops) || !account || !HasFixedPrice(account)) return false;
  if (!CheckScetAccess(nullptr, account->Code, 1)) return false;
  PStr code = CodeOf(account->Code);
  double price = GetFixedPrice(account);
  std::vector<TTouchedOp> touched;
  if (!TouchedOps(ops, code, false, scan, kTextRecalculating, touched) || !MayChangeAll(touched)) return false;
  if (touched.empty()) return true;
  // The records live until the write has ended: a failed write gives them back their identifiers.
  std::vector<std::unique_ptr<TDbRecord>> records;
  trw::TDbWaitWindow wait(static_cast<int32_t>(touched.size()), Titled(kTextRecalculating, code), kWaitWithStop);
  // The order of these declarations matters: locals are destroyed in reverse, so write goes before
  // the records it may still need.
  THozOpWrite write(ops);
  bool ok = write.Began();
  for (size_t i = 0; ok && i < touched.size(); ++i) {
    records.emplace_back(ops->TDbTable::FindByKey(touched[i].Id, 0));
    auto* op = dynamic_cast<THozOpRec*>(records.back().get());
    // Entries without their operation cannot be rewritten through it.
    ok = op && op->Entries;
    bool changed = false;
    for (int32_t k = 0; ok && k < op->Entries->Count; ++k) {
      TProvRec* e = op->Entries->Entry(k);
      // RecalcProvAmount stands left of the || so that it runs for each matching entry. With the
      // operands exchanged, the first change would short-circuit the rest and leave their old
      // amounts.
      if (e && EntryFalls(e, code, false)) changed = RecalcProvAmount(e, mode, price) || changed;
    }
    if (ok && changed) ok = UpdateHozOp(ops, op);
    // A press of the stop button makes ok false after an operation was already written, and End
    // then takes back the earlier ones too.
    ok = ok && wait.Step(static_cast<int32_t>(i + 1));
  }
  return write.End(ok);
}

}  // namespace

//--- Matching

bool ProvCodeFalls(const unsigned char* entryCode, const unsigned char* code, bool withSub) {
  auto e = V(entryCode), c = V(code);
  // An empty code is refused first, since it would otherwise equal an empty column and match
  // entries that have no account there.
  if (c.empty()) return false;
  if (e == c) return true;
  // The slash separates levels: 51/2 lies below 51, while 512 does not. The length test comes
  // first so that the index c.size() is inside the entry's code.
  return withSub && e.size() > c.size() && e.substr(0, c.size()) == c && e[c.size()] == '/';
}

std::string ProvCodeCondition(const char* column, const unsigned char* code, bool withSub) {
  std::string c = column;
  std::string exact = c + "=" + Quoted(V(code));
  if (!withSub) return exact;
  // For 51 the test compares the first three characters with 51/, so 51/2 passes and 512 fails, as
  // in ProvCodeFalls. Comparing a prefix, unlike LIKE, gives % and _ in a code no special meaning.
  std::string below = std::string(V(code)) + "/";
  return "(" + exact + " OR SUBSTRING(" + c + " FROM 1 FOR " + std::to_string(below.size()) + ")=" + Quoted(below) +
         ")";
}

//--- Finding entries

bool FindProvByScet(TPlScetTable* chart, THozOpTable* ops, const unsigned char* code, bool withSub) {
  PStr c = CodeOf(code);
  if (!chart || !Usable(ops) || c.Len() == 0) return false;
  std::string name;
  if (GetTableName(ops->Provs, name)) {
    std::string sql = "SELECT PROVID FROM " + name + " p WHERE " + EntryCondition(c, withSub);
    if (EngineRuns(ops->Provs, sql)) {
      trw::TDbWaitWindow wait(0, Titled(kTextSearching, c), 0);
      uint32_t count = 0;
      // Only a completed count answers the question. A failed one falls through to the walk
      // instead of passing for an account without entries.
      if (CountSqlRows(ops->Provs->Db, sql.c_str(), count)) return count > 0;
    }
  }
  return FindProvByScetScan(ops, c, withSub);
}

bool FindProvByScetScan(THozOpTable* ops, const unsigned char* code, bool withSub) {
  PStr c = CodeOf(code);
  if (!Usable(ops) || c.Len() == 0) return false;
  bool found = false;
  WalkEntries(ops, Titled(kTextSearching, c), [&](TProvRec* e) { return EntryFalls(e, c, withSub); }, &found);
  return found;
}

//--- Renaming

bool RenameScetInEntry(TProvRec* entry, const unsigned char* oldCode, const unsigned char* newCode, bool withSub) {
  if (!entry) return false;
  bool changed = false;
  for (PStr* code : {&entry->Debit, &entry->Credit}) {
    if (!ProvCodeFalls(*code, oldCode, withSub)) continue;
    // Renaming 51 to 55 turns 51/2 into 55 plus the text after the first two characters, 55/2.
    // ProvCodeFalls has just confirmed that prefix, so oldCode[0] cannot lie past the end.
    std::string renamed = std::string(V(newCode)) + std::string(code->View().substr(oldCode[0]));
    if (renamed.size() > kAcctCodeMax) renamed.resize(kAcctCodeMax);
    if (renamed != code->View()) {
      *code = PStr(renamed);
      changed = true;
    }
  }
  return changed;
}

bool RenameScetInProv(THozOpTable* ops, const unsigned char* oldCode, const unsigned char* newCode, bool withSub) {
  if (!Usable(ops)) return false;
  PStr from = CodeOf(oldCode), to = CodeOf(newCode);
  // Equality is tested before emptiness and before access, so renaming a code to itself succeeds
  // without locking the journal.
  if (CompareScetCodes(from, to) == 0) return true;
  if (from.Len() == 0 || to.Len() == 0) return false;
  return RenameInEntries(ops, from, to, withSub, false);
}

bool RenameScetInProvScan(THozOpTable* ops, const unsigned char* oldCode, const unsigned char* newCode,
                          bool withSub) {
  if (!Usable(ops)) return false;
  PStr from = CodeOf(oldCode), to = CodeOf(newCode);
  if (CompareScetCodes(from, to) == 0) return true;
  if (from.Len() == 0 || to.Len() == 0) return false;
  return RenameInEntries(ops, from, to, withSub, true);
}

//--- Balances

bool TransferOst(TScetRec* source, TScetRec* target, TPlOstTable* balances, int mode) {
  if (!source || !target || !balances) return false;
  std::unique_ptr<TOstRec> from(FindOst(balances, source->Code));
  if (!from) return true;
  if (!CheckScetAccess(nullptr, source->Code, 1) || !CheckScetAccess(nullptr, target->Code, 1)) return false;
  std::unique_ptr<TOstRec> to(FindOst(balances, target->Code));
  if (!to) to.reset(NewOstRec(target->Code, OstKindOf(target)));
  if (!to) return false;
  AddOstRec(to.get(), from.get(), mode == 1);
  TAcctTransaction change({balances});
  // The target is saved before the source is deleted, and a failure of either reaches End as
  // false, so the amount is neither lost nor held twice.
  bool ok = change.Began() && SaveRecord(balances, to.get()) && balances->Delete(from.get(), false);
  return change.End(ok);
}

//--- Fixed prices

bool ExamineProvOfScet(THozOpTable* ops, const unsigned char* code, TProvExam& exam) {
  exam = TProvExam{};
  PStr c = CodeOf(code);
  if (!Usable(ops) || c.Len() == 0) return false;
  auto look = [&](TProvRec* e) {
    exam.Any = true;
    exam.ZeroQty = exam.ZeroQty || IsZeroAmount(e->Qty);
    exam.ZeroSum = exam.ZeroSum || e->Sum == 0;
  };
  std::string name;
  if (GetTableName(ops->Provs, name)) {
    std::string sql = "SELECT * FROM " + name + " p WHERE " + EntryCondition(c, false);
    DbeCursor* cursor = nullptr;
    if (EngineRuns(ops->Provs, sql) && OpenSqlCursor(ops->Provs, sql.c_str(), cursor) && cursor) {
      int32_t result = ForEachCursorRecord(
          ops->Provs, cursor,
          [](TDbRecord* r, void* data) {
            (*static_cast<decltype(look)*>(data))(static_cast<TProvRec*>(r));
            return false;
          },
          &look);
      CloseCursor(cursor);
      return result != -2;
    }
  }
  return WalkEntries(ops, Titled(kTextExamining, c), [&](TProvRec* e) {
    if (EntryFalls(e, c, false)) look(e);
    return false;
  });
}

// Works in two passes: the entries are first copied out by query or walk, then each is checked
// against its counter account. A false result means a price conflict, unusable tables or a check
// that did not finish; the three flags alone do not make it false.
bool CheckProvPricesOfScet(TPlScetTable* chart, THozOpTable* ops, TScetRec* account, bool& sumOnly, bool& qtyOnly,
                           bool& priceDiffers) {
  sumOnly = qtyOnly = priceDiffers = false;
  if (!account || !HasFixedPrice(account)) return true;
  if (!chart || !Usable(ops)) return false;
  PStr code = CodeOf(account->Code);
  double price = GetFixedPrice(account);
  std::vector<std::unique_ptr<TProvRec>> entries;
  {
    trw::TDbWaitWindow wait(0, Titled(kTextSearching, code), 0);
    std::string name;
    std::string sql;
    DbeCursor* cursor = nullptr;
    bool bySql = GetTableName(ops->Provs, name);
    if (bySql) sql = "SELECT * FROM " + name + " p WHERE " + EntryCondition(code, false);
    bySql = bySql && EngineRuns(ops->Provs, sql) && OpenSqlCursor(ops->Provs, sql.c_str(), cursor) && cursor;
    if (bySql) {
      int32_t result = ForEachCursorRecord(
          ops->Provs, cursor,
          [](TDbRecord* r, void* data) {
            auto* list = static_cast<std::vector<std::unique_ptr<TProvRec>>*>(data);
            list->emplace_back(CloneProvRec(static_cast<TProvRec*>(r)));
            return false;
          },
          &entries);
      CloseCursor(cursor);
      // A failed query is reported and counts as nothing found.
      if (result == -2) return true;
    } else if (!WalkEntries(ops, Titled(kTextExamining, code), [&](TProvRec* e) {
                 if (EntryFalls(e, code, false)) entries.emplace_back(CloneProvRec(e));
                 return false;
               })) {
      return true;
    }
  }
  if (entries.empty()) return true;
  bool ok = true;
  bool stopped = false;
  // Clears warnings left from earlier work, so that the dialog at the end shows only those of this
  // check.
  DiscardPendingWarnings();
  trw::TDbWaitWindow wait(static_cast<int32_t>(entries.size()), Titled(kTextExamining, code), kWaitWithStop);
  for (size_t i = 0; i < entries.size() && !stopped; ++i) {
    TProvRec* e = entries[i].get();
    if (!e || !wait.Step(static_cast<int32_t>(i + 1))) {
      stopped = true;
      break;
    }
    // Picks the counter account: if the debit is the account itself, the credit, otherwise the
    // debit. Only exact matches were collected, so one side is always the account.
    const PStr& other = e->Debit == code ? e->Credit : e->Debit;
    std::unique_ptr<TScetRec> corr(FindScet(other));
    if (!corr) {
      stopped = true;
      break;
    }
    if (HasFixedPrice(corr.get()) && CompareAmounts(GetFixedPrice(corr.get()), price) != 0) {
      ok = false;
      PStr position, date, head, tail, priceText;
      int32_t at = ops->FindPosition(e->OperNumb);
      // FindPosition counts from zero and the message from one. With no position found, head stays
      // empty and the warning is only the part about the price.
      if (at >= 0) {
        position = PStr(std::to_string(at + 1));
        DateToText(e->Date, date);
        FormatPStr2(PStr(trw::UiText(kTextInOperation)), position, date, head);
      }
      FormatNumberGrouped(priceText, GetFixedPrice(corr.get()));
      FormatPStr3(PStr(trw::UiText(kTextOtherPrice)), e->Debit, e->Credit, priceText, tail);
      std::string text = std::string(head.View()) + (head.Len() ? " " : "") + std::string(tail.View());
      if (!AddPendingWarning(PStr(text))) stopped = true;
    }
    if (CompareAmounts(PriceFromSum(e->Qty, e->Sum), price) != 0) priceDiffers = true;
    if (e->Sum == 0 && !IsZeroAmount(e->Qty)) qtyOnly = true;
    if (IsZeroAmount(e->Qty) && e->Sum != 0) sumOnly = true;
  }
  if (stopped) ok = false;
  if (!ok) ShowWarningDialog(nullptr);
  return ok;
}

bool RecalcProvAmount(TProvRec* entry, int mode, double price) {
  if (!entry) return false;
  if (mode == 1) {
    // The helper divides a sum by its first argument. Given the price there, it yields the
    // quantity: 100 roubles at 20 make 5.
    double qty = PriceFromSumRaw(price, entry->Sum);
    if (qty == entry->Qty) return false;
    entry->Qty = qty;
    return true;
  }
  Kopecks sum = SumFromQtyPrice(entry->Qty, price);
  // An unchanged amount answers false, which lets RecalcAtPrice skip storing an operation that is
  // already right.
  if (sum == entry->Sum) return false;
  entry->Sum = sum;
  return true;
}

bool RecalcProvAtPrice(THozOpTable* ops, TScetRec* account, int mode) { return RecalcAtPrice(ops, account, mode, false); }

bool RecalcProvAtPriceScan(THozOpTable* ops, TScetRec* account, int mode) {
  return RecalcAtPrice(ops, account, mode, true);
}

bool DeleteProvOfScet(THozOpTable* ops, const unsigned char* code, int32_t& removed) {
  removed = 0;
  if (!Usable(ops) || !code || !code[0] || !CheckScetAccess(nullptr, code, 1)) return false;
  PStr own = CodeOf(code);
  std::vector<TTouchedOp> touched;
  if (!TouchedOps(ops, own, false, false, 14217, touched) || !MayChangeAll(touched)) return false;
  if (touched.empty()) return true;
  // The records live until the write has ended: a failed write gives them back their identifiers.
  std::vector<std::unique_ptr<TDbRecord>> records;
  trw::TDbWaitWindow wait(static_cast<int32_t>(touched.size()), 14217, kWaitWithStop);
  THozOpWrite write(ops);
  bool ok = write.Began();
  // Counted apart from removed, which stays zero unless the whole write succeeds.
  int32_t count = 0;
  for (size_t i = 0; ok && i < touched.size(); ++i) {
    records.emplace_back(ops->TDbTable::FindByKey(touched[i].Id, 0));
    auto* op = dynamic_cast<THozOpRec*>(records.back().get());
    ok = op && op->Entries;
    bool changed = false;
    // Runs from the last entry to the first because AtFree closes the gap: after freeing index 1
    // of 3, the entry at 2 moves to 1, and going upward would skip it. Starting at -1 skips the
    // loop for an operation that could not be loaded.
    for (int32_t k = ok ? op->Entries->Count - 1 : -1; k >= 0; --k) {
      TProvRec* e = op->Entries->Entry(k);
      if (!e || !EntryFalls(e, own, false)) continue;
      op->Entries->AtFree(k);
      changed = true;
      ++count;
    }
    if (ok && changed) ok = UpdateHozOp(ops, op);
    ok = ok && wait.Step(static_cast<int32_t>(i + 1));
  }
  if (!write.End(ok)) return false;
  removed = count;
  return true;
}
