// The copy behind the new journal. The opening balances are read first, in one
// walk of the chart over the turnover cache, because every write drops the
// computed figures; they are the whole journal's, whatever the journal filter
// or the user's work places leave in view. Then every record goes into the new
// tables through their own write paths, inside one transaction of the new
// database, which also receives the users and an empty change journal: the
// program opens it as a whole database, and its users log in as before.
#include "accounting/NewJournal.h"

#include <memory>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/BalanceRecord.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "accounting/Turnovers.h"
#include "database/DatabaseInternal.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

DayNum NewJournalDate = kNoDate;

namespace {

constexpr uint16_t kTextWalking = 14017;  // "Обрабатывается журнал хоз.операций"

template <class T>
struct TFreed {
  T* table = nullptr;
  ~TFreed() {
    if (table) FreeObjNil(table);
  }
};

template <class T>
T* MakeTable(DbeDatabase* db, uint16_t flags) {
  T* table = trw::ConstructObj<T>([](T&) { return true; }, db, flags);
  if (table && !GetMainCursor(table)) FreeObjNil(table);
  return table;
}

// A record read from the old tables, made ready for its insert into a new one.
void ForNewTable(TDbRecord* record, bool keepKeys) {
  record->Position = -1;
  record->EditLock = false;
  FreeCursorBuffer(record);
  if (!keepKeys) record->Id = kNoRecordId;
}

}  // namespace

bool CopyToNewJournal(DbeDatabase* newDb, DayNum date, bool keepKeys, std::string* why) {
  if (why) why->clear();
  if (!newDb || !PlScetDb || !PlOstDb || !HozOpDb || !HozOpDb->Provs || !RekvDb || !OprDb || !UserDb) return false;
  // The opening balance of every account at the date, over the whole journal.
  if (!CalcTurnovers(date, date, kCalcCompute | kCalcWholeJournal, nullptr, nullptr, nullptr)) return false;
  struct TOpening {
    std::unique_ptr<TScetRec> account;
    TTurnoverRec figures;
  };
  std::vector<TOpening> chart;
  bool ok = ForEachRecord(PlScetDb, [&](TDbRecord* r) {
    auto* account = static_cast<TScetRec*>(r);
    // The new journal holds the whole chart: a user who does not see every
    // account cannot make it, and is told which account he lacks.
    if (!CanAccessScet(account->Code, 0)) {
      if (why) *why = ScetAccessRefusal(account->Code);
      return true;
    }
    TOpening item{std::unique_ptr<TScetRec>(static_cast<TScetRec*>(account->Clone())), {}};
    if (!item.account || !GetTurnoverRecord(account->Code, item.figures, 0)) return true;
    chart.push_back(std::move(item));
    return false;
  }) == -1;
  if (!ok) return false;

  uint16_t flags = static_cast<uint16_t>(tfQuietCreate | (PlScetDb->Flags & tfOem866));
  TFreed<TPlScetTable> newChart{MakeTable<TPlScetTable>(newDb, flags)};
  TFreed<TPlOstTable> newOst{MakeTable<TPlOstTable>(newDb, flags)};
  TFreed<THozOpTable> newOps{MakeTable<THozOpTable>(newDb, flags)};
  TFreed<TRekvTable> newRekv{MakeTable<TRekvTable>(newDb, flags)};
  TFreed<TOprTable> newOpr{MakeTable<TOprTable>(newDb, flags)};
  // The users and the change journal as the database opening makes them.
  uint16_t ownFlags = static_cast<uint16_t>(tfQuietCreate | tfCursorMode | (UserDb->Flags & tfOem866));
  TFreed<TUserTable> newUsers{MakeTable<TUserTable>(newDb, ownFlags)};
  TFreed<TEventNetTable> newEvents{MakeTable<TEventNetTable>(newDb, ownFlags)};
  if (!newChart.table || !newOst.table || !newOps.table || !newOps.table->Provs || !newRekv.table || !newOpr.table ||
      !newUsers.table || !newEvents.table)
    return false;
  newOps.table->WholeCopy = true;
  PrepareFilter(newOps.table);
  std::vector<TDbTable*> all{newChart.table, newOst.table, newOps.table, newOps.table->Provs, newRekv.table,
                             newOpr.table};
  SetOwnIdModes(all, true);
  if (keepKeys)
    for (TDbTable* t : all)
      if (t != newOst.table) SetCallerIds(t, true);

  {
    TQuietChart quiet;
    trw::TDbWaitWindow wait(1, kTextWalking, 0x2000);
    TAcctTransaction change({newChart.table, newOst.table, newOps.table, newOps.table->Provs, newRekv.table,
                             newOpr.table, newUsers.table});
    // Every operation's write joins this one transaction.
    ok = change.Began() && CopyUsers(UserDb, newUsers.table);
    for (TOpening& item : chart) {
      if (!ok) break;
      TScetRec* account = item.account.get();
      ForNewTable(account, keepKeys);
      ok = newChart.table->Insert(account) == 0;
      // Balances stand on accounts without sub-accounts only.
      if (ok && !(account->Flags & sfGroup))
        ok = PutOstValues(newOst.table, account, {item.figures.OpenSum, item.figures.OpenQty}, true);
    }
    if (ok)
      ok = ForEachRecord(HozOpDb, [&](TDbRecord* r) {
        auto* op = static_cast<THozOpRec*>(r);
        if (op->Date < date) return false;
        ForNewTable(op, keepKeys);
        op->EntriesRead = false;
        op->ReadEntryIds.clear();
        for (int32_t k = 0; op->Entries && k < op->Entries->Count; ++k) ForNewTable(op->Entries->Entry(k), keepKeys);
        if (newOps.table->Insert(op) == 0) return false;
        if (why) *why = HozOpWriteRefusal();
        return true;
      }) == -1;
    for (auto [from, to] : {std::pair<TDbTable*, TDbTable*>{RekvDb, newRekv.table}, {OprDb, newOpr.table}}) {
      if (!ok) break;
      ok = ForEachRecord(from, [&, to = to](TDbRecord* r) {
        ForNewTable(r, keepKeys);
        return to->Insert(r) != 0;
      }) == -1;
    }
    ok = change.End(ok);
  }
  return ok;
}

