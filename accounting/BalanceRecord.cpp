/*
 * Turns one account's turnover figures into a balance record with separate debit and credit
 * columns, and sums and nets such records. Building places each signed balance in one column,
 * while adding works column by column and can leave both filled. Netting then folds them into one,
 * and has to be repeated if more records are added afterwards.
 */
#include "accounting/BalanceRecord.h"

#include "accounting/PlScet.h"

namespace {

// Places a signed balance: kept on one side for active (debit) and passive
// (credit, negated) accounts; by its sign for the others.
template <class T>
void PlaceBalance(uint16_t side, T value, T& debit, T& credit) {
  switch (side) {
    case 1: debit = value; break;
    case 2: credit = -value; break;
    default:
      if (value >= 0)
        debit = value;
      else
        credit = -value;
  }
}

}  // namespace

void BuildBalanceRecord(TScetRec* account, const TTurnoverRec& turnover, TBalanceRec& out) {
  // PlaceBalance writes only one of its two outputs, so the other must already be zero; the early
  // return below also relies on zeroed quantities.
  out = TBalanceRec{};
  uint16_t side = GetScetSide(account);
  out.Debit = turnover.DebitSum;
  out.Credit = turnover.CreditSum;
  PlaceBalance(side, turnover.OpenSum, out.OpenDebit, out.OpenCredit);
  // Opening 100, debit 30 and credit 150 close at -20: side 1 gives CloseDebit -20, any other side
  // gives CloseCredit 20.
  PlaceBalance(side, turnover.OpenSum + turnover.DebitSum - turnover.CreditSum, out.CloseDebit, out.CloseCredit);
  if (!IsQtyScet(account)) return;
  out.DebitQty = turnover.DebitQty;
  out.CreditQty = turnover.CreditQty;
  PlaceBalance(side, turnover.OpenQty, out.OpenDebitQty, out.OpenCreditQty);
  PlaceBalance(side, turnover.OpenQty + turnover.DebitQty - turnover.CreditQty, out.CloseDebitQty,
               out.CloseCreditQty);
}

void AddBalanceRecord(TBalanceRec& target, const TBalanceRec& source) {
  target.OpenDebit += source.OpenDebit;
  target.OpenCredit += source.OpenCredit;
  target.Debit += source.Debit;
  target.Credit += source.Credit;
  target.CloseDebit += source.CloseDebit;
  target.CloseCredit += source.CloseCredit;
  target.OpenDebitQty += source.OpenDebitQty;
  target.OpenCreditQty += source.OpenCreditQty;
  target.DebitQty += source.DebitQty;
  target.CreditQty += source.CreditQty;
  target.CloseDebitQty += source.CloseDebitQty;
  target.CloseCreditQty += source.CloseCreditQty;
}

void NetBalancePair(Kopecks& debitSum, Kopecks& creditSum, double& debitQty, double& creditQty) {
  Kopecks d = debitSum - creditSum;
  double q = debitQty - creditQty;
  debitSum = creditSum = 0;
  debitQty = creditQty = 0;
  // With sums 100 and 130 and quantities 5 and 2, d is -30 and q is 3, giving credit 30 with
  // credit quantity -3.
  if (d > 0 || (d == 0 && q >= 0)) {
    debitSum = d;
    debitQty = q;
  } else {
    creditSum = -d;
    creditQty = -q;
  }
}

// The period turnovers Debit and Credit stay gross.
void NetBalanceRecord(TBalanceRec& record) {
  NetBalancePair(record.OpenDebit, record.OpenCredit, record.OpenDebitQty, record.OpenCreditQty);
  NetBalancePair(record.CloseDebit, record.CloseCredit, record.CloseDebitQty, record.CloseCreditQty);
}

bool HasTurnoverData(const TTurnoverRec& record, bool withQuantities) {
  // Each figure is tested separately, so turnovers that cancel out still count as data.
  if (record.OpenSum || record.DebitSum || record.CreditSum) return true;
  return withQuantities && (record.OpenQty != 0 || record.DebitQty != 0 || record.CreditQty != 0);
}

void GetClosingBalances(const TBalanceRec& record, Kopecks& debit, Kopecks& credit, double& debitQty,
                        double& creditQty) {
  debit = record.CloseDebit;
  credit = record.CloseCredit;
  debitQty = record.CloseDebitQty;
  creditQty = record.CloseCreditQty;
}
