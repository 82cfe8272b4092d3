// The turnover cache and the totals read from it; the walk that fills it is
// in CalcTurnovers.cpp.
#include <memory>

#include "accounting/AccountEntries.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TotalsCache.h"
#include "accounting/Turnovers.h"
#include "database/TCodeTable.h"

TTurnoverCache* TurnoverCache = nullptr;
PStr TurnoverCacheScope;

namespace {

void (*gDropPairCache)() = nullptr;

// The first accounts asked for in a period read their own entries; from the
// ninth on, every account of the period is computed at once.
constexpr int kScopedReadsPerPeriod = 8;
struct {
  DayNum From = kNoDate, To = kNoDate;
  int Reads = 0;
} gScopedReads;

// The account's initial balance as the opening of a turnover record.
void AddInitialBalance(TScetRec* account, TTurnoverRec& record) {
  std::unique_ptr<TOstRec> balance(FindOstRec(account->Code));
  if (!balance) return;
  record.OpenSum += GetOstRecSum(balance.get());
  if (account->Flags & sfQuantity) record.OpenQty += GetOstRecQty(balance.get());
}

}  // namespace

void SetPairCacheDropper(void (*drop)()) { gDropPairCache = drop; }

void ResetTurnoverCaches(bool all) {
  if (TurnoverCache) {
    delete TurnoverCache->Dict;
    delete TurnoverCache;
    TurnoverCache = nullptr;
  }
  TurnoverCacheScope = PStr();
  if (all && gDropPairCache) gDropPairCache();
  if (all) gScopedReads = {};
  InvalidateTotalsCaches();
}

bool TakeScopedRead(DayNum from, DayNum to) {
  if (from != gScopedReads.From || to != gScopedReads.To) gScopedReads = {from, to, 0};
  return ++gScopedReads.Reads <= kScopedReadsPerPeriod;
}

void InvalidateTurnoverCaches() { ResetTurnoverCaches(true); }

void DropFiguresAfterWrite() {
  InvalidateTurnoverCaches();
  InvalidateOstCache();
}

bool IsTurnoverCacheValid(DayNum from, DayNum to) {
  return TurnoverCache && TurnoverCache->Valid && TurnoverCache->From == from && TurnoverCache->To == to;
}

bool GetTurnoverRecord(const unsigned char* code, TTurnoverRec& record, uint16_t mode) {
  if (mode != 1) {
    if (!TurnoverCache) return false;
    if (GetKeyedRecord(TurnoverCache->Dict, code, &record)) return true;
  }
  record = TTurnoverRec{};
  std::unique_ptr<TScetRec> account(FindScet(code));
  if (!account) return false;
  AddInitialBalance(account.get(), record);
  return true;
}

bool PutTurnoverRecord(const unsigned char* code, const TTurnoverRec& record) {
  return TurnoverCache && PutKeyedRecord(TurnoverCache->Dict, code, &record);
}

//--- Totals

bool CollectScetTotals(TScetRec* account, TBalanceRec& record, uint16_t mode) {
  record = TBalanceRec{};
  if (account && !(account->Flags & sfGroup)) {
    TTurnoverRec turnover;
    if (!GetTurnoverRecord(account->Code, turnover, mode)) return false;
    BuildBalanceRecord(account, turnover, record);
    return true;
  }
  // Groups are rolled up as the totals caches roll them up, so a group shows
  // the same figures wherever it is read.
  std::unique_ptr<TKeyedRecordDict> dict(NewKeyedRecordDict(sizeof(TBalanceRec)));
  if (!dict || !RollUpTotals(PlScetDb, account ? account->Code.b : nullptr, mode, dict.get(), false)) return false;
  if (account) {
    GetKeyedRecord(dict.get(), account->Code, &record);
    return true;
  }
  int32_t walked = ForEachRecord(PlScetDb, [&](TDbRecord* r) {
    auto* top = static_cast<TScetRec*>(r);
    if (ScetCodeLevels(top->Code) != 0 || GetScetSide(top) == 0) return false;
    TBalanceRec part;
    GetKeyedRecord(dict.get(), top->Code, &part);
    AddBalanceRecord(record, part);
    return false;
  });
  return walked == -1;
}

bool GetCachedScetTotals(TScetRec* account, TBalanceRec& record, uint16_t mode) {
  return CollectScetTotals(account, record, mode);
}
