#pragma once
// The figures of one account for a period: the turnover record the turnover
// walk adds entries into, and the balance record every report reads, with the
// one netting rule that every roll-up of a collapsed group uses.
#include <cstdint>

#include "core/Numbers.h"

class TScetRec;

// Opening balance debit positive; turnovers as added.
struct TTurnoverRec {
  Kopecks OpenSum = 0;
  Kopecks CreditSum = 0;
  Kopecks DebitSum = 0;
  double OpenQty = 0;
  double CreditQty = 0;
  double DebitQty = 0;
};
static_assert(sizeof(TTurnoverRec) == 48);

struct TBalanceRec {
  Kopecks OpenDebit = 0;
  Kopecks OpenCredit = 0;
  Kopecks Debit = 0;
  Kopecks Credit = 0;
  Kopecks CloseDebit = 0;
  Kopecks CloseCredit = 0;
  double OpenDebitQty = 0;
  double OpenCreditQty = 0;
  double DebitQty = 0;
  double CreditQty = 0;
  double CloseDebitQty = 0;
  double CloseCreditQty = 0;
};
static_assert(sizeof(TBalanceRec) == 96);

// The balance record of one account: balances of an active account stay on the
// debit side with their sign, of a passive one on the credit side negated; the
// others go to the side their sign gives. Quantities only for quantity accounts.
void BuildBalanceRecord(TScetRec* account, const TTurnoverRec& turnover, TBalanceRec& out);
void AddBalanceRecord(TBalanceRec& target, const TBalanceRec& source);
// Nets a (debit, credit) pair of sums with its pair of quantities: the
// quantities follow the side of the net sum; only a zero sum lets the quantity
// choose its own side. Every collapsed group is netted by this rule.
void NetBalancePair(Kopecks& debitSum, Kopecks& creditSum, double& debitQty, double& creditQty);
// Nets the opening and the closing pairs.
void NetBalanceRecord(TBalanceRec& record);
bool HasTurnoverData(const TTurnoverRec& record, bool withQuantities);
// Closing debit and credit sums, then closing debit and credit quantities.
void GetClosingBalances(const TBalanceRec& record, Kopecks& debit, Kopecks& credit, double& debitQty,
                        double& creditQty);
