#pragma once
// Turnovers and balances of the accounts for a period: the walk over the
// journal that adds every counted entry to the debit turnover of its debit
// account and the credit turnover of its credit account (earlier entries move
// the opening balances), the program-wide turnover cache it fills, and the
// totals of one account or of all accounts as balance records. The walk also
// lets a visitor see the entries of an account. Switched-off entries (bit 0
// of PROVFLAGS) are never counted.
#include <cstdint>

#include "accounting/BalanceRecord.h"
#include "accounting/TKeyedRecordDict.h"
#include "core/Dates.h"
#include "core/PStr.h"

class THozOpRec;
class TScetRec;

//--- The turnover cache
// One turnover record per touched account, valid for one period after a
// complete computing walk.
struct TTurnoverCache {
  TKeyedRecordDict* Dict = nullptr;  // TTurnoverRec under account codes
  int32_t From = -1;                 // the period, -1 until set
  int32_t To = -1;
  bool Valid = false;
};
extern TTurnoverCache* TurnoverCache;  // nil when there is none

// Frees the turnover cache; all also frees the turnovers between accounts.
// Both totals caches become invalid in either case.
void ResetTurnoverCaches(bool all);
// After any change of operations, entries, initial balances, the chart or the
// journal filter.
void InvalidateTurnoverCaches();
// The end of every write of operations, entries, initial balances or the
// chart of accounts, called by the write layer itself before any hook or
// change notice: turnovers, totals and balance totals computed from the rows
// as they were are dropped.
void DropFiguresAfterWrite();
bool IsTurnoverCacheValid(DayNum from, DayNum to);

// mode 1, or no cached record: zeros, then the account's initial balance
// (false when the chart has no such account). Otherwise the cached record;
// false (record untouched) without a cache.
bool GetTurnoverRecord(const unsigned char* code, TTurnoverRec& record, uint16_t mode);
bool PutTurnoverRecord(const unsigned char* code, const TTurnoverRec& record);

//--- The walk
// Where a caller wants balances up to: the operation, the index of an entry in
// it, and the operation's date.
struct TStopPosition {
  int32_t Operation = -1;
  int32_t EntryIndex = 0;
  DayNum Date = kNoDate;
};

struct TVisitRecord {
  THozOpRec* Operation = nullptr;
  TScetRec* Debit = nullptr;
  TScetRec* Credit = nullptr;
  Kopecks Sum = 0;
  double Qty = 0;
  int32_t Walked = 0;     // operations walked before this one
  int32_t Position = 0;   // the operation's place in the journal or its view
  uint16_t SideMatch = 0; // bit 0: debit matches the account mask; bit 1: credit
};
using TVisitCallback = bool (*)(void* context, const TVisitRecord& visit);  // false stops

struct TTurnoverVisitor {
  TVisitCallback Callback = nullptr;
  void* Context = nullptr;
  PStr Mask;      // account mask, at most 50 characters; empty: every entry is visited
  PStr CorrMask;  // correspondent mask; with both set the walk is limited to the pair
};

// The store of turnovers between accounts that the walk fills entry by entry.
class TPairTurnoverSink {
 public:
  virtual ~TPairTurnoverSink() = default;
  virtual bool KeepsKopecks() = 0;
  // Adds to the pair (debit, credit); false when the store failed.
  virtual bool AddPair(const unsigned char* debit, const unsigned char* credit, Kopecks sum, double qty) = 0;
};
// The turnovers between accounts keep a cache of periods of their own, dropped
// with the turnover caches.
void SetPairCacheDropper(void (*drop)());

// The report flags (word 0 of the reporting settings block) that switch on the
// computing walk's warnings.
constexpr uint16_t kSettingsCheckBalances = 0x80;  // negative balances
constexpr uint16_t kSettingsCheckEntries = 0x100;  // entries between balance and off-balance accounts

constexpr uint16_t kCalcCompute = 0x01;  // turnovers into a new turnover cache
constexpr uint16_t kCalcPairs = 0x02;    // each entry also into the pair store
// Every operation of the journal, whatever the journal filter or the user's
// work places leave in the view: the true figures (a new journal's balances).
// A cache so computed is not valid for any period, so no report takes it.
constexpr uint16_t kCalcWholeJournal = 0x04;

// Which way the figures are computed: the program chooses the walk over
// entries where it can (faster here than SQLite's grouped sums); tests and
// benchmarks force the other ways, set-based SQL among them, to compare.
enum class TTurnoverPath { Auto, EntryWalk, OperationWalk, Sql };
extern TTurnoverPath TurnoverPathOverride;

// The period is [from, to). True when the walk ended normally (also at the stop
// position); false when it was stopped or did not start, and then no turnover
// cache is left.
bool CalcTurnovers(DayNum from, DayNum to, uint16_t mode, TTurnoverVisitor* visitor, const TStopPosition* stop,
                   TPairTurnoverSink* pairs);

//--- Totals as balance records
// Makes the turnover cache valid for the period, then fills record (when given)
// with the account's totals; an empty code gives the totals of all top-level
// balance accounts; a code the chart does not hold or the user may not see
// gives zeros. False only when the computation failed.
bool GetScetTotals(const unsigned char* code, DayNum from, DayNum to, TBalanceRec* record);
// On the cache as it stands; mode 1 takes only initial balances.
bool GetCachedScetTotals(TScetRec* account, TBalanceRec& record, uint16_t mode);
// nil account: all top-level balance accounts. A group gives the roll-up of its
// sub-accounts, netted as the totals caches net it.
bool CollectScetTotals(TScetRec* account, TBalanceRec& record, uint16_t mode);
