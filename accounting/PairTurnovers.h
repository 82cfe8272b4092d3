#pragma once
// Turnovers between accounts by period: per period, the sum and quantity of
// the counted entries of every (debit, credit) pair of account codes, kept in
// a keyed table, got by one grouped query or, when the journal filter cannot
// be put into SQL, by the turnover walk; the twelve most recently used periods
// stay cached. Masks select the pairs: a mask is an account with its
// sub-accounts, or a list of ";"-separated patterns with "*" for any run.
#include <cstdint>
#include <string>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TBaseObj.h"

class TKeyedTable;

// A pair's turnover as callers get it.
struct TPairTurnover {
  Kopecks Sum = 0;
  double Qty = 0;
};

// Bytes of a pair's value in a store filled by the walk: sum (Kopecks), quantity.
constexpr uint16_t kPairValueSize = 16;

class TPairTurnovers : public TBaseObj {
 public:
  TKeyedTable* Table = nullptr;  // owned
  uint32_t UseStamp = 0;
  int32_t From = -1;
  int32_t To = -1;
  bool InKopecks = false;  // filled by the walk; the SQL answer keeps roubles

  ~TPairTurnovers() override;
};

bool GetScetResult(const unsigned char* debitMask, const unsigned char* creditMask, DayNum from, DayNum to,
                   TPairTurnover& out);
TPairTurnovers* CalcTurnoversSql(DayNum from, DayNum to);
TPairTurnovers* PairTurnoversBySql(DayNum from, DayNum to);
TPairTurnovers* NewPairTurnoverStore(DayNum from, DayNum to);
// A new store filled by the turnover walk in pair mode; nil when the walk failed.
TPairTurnovers* PairTurnoversByWalk(DayNum from, DayNum to);
TPairTurnovers* FindPairTurnovers(DayNum from, DayNum to);
bool CachePairTurnovers(TPairTurnovers* store);
void FreePairTurnoverCache();
// How many periods the cache holds (tests).
int PairTurnoverCacheCount();

bool GetPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit,
                     TPairTurnover& value);
bool PutPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit,
                     const TPairTurnover& value);
// Adds one entry's amount to its pair (the walk's accumulation).
bool AddPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit,
                     Kopecks sum, double qty);
bool SumPairTurnovers(TPairTurnovers* store, const unsigned char* debitMask, const unsigned char* creditMask,
                      TPairTurnover& out);
// The code falls under the pair mask (see the head of this file).
bool PairMaskMatches(const unsigned char* code, const unsigned char* mask);
