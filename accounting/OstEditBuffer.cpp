// The balance editor's buffer: loading, live recalculation and taking back.
#include "accounting/OstEditBuffer.h"

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"

void FillOstEditBuffer(TScetRec* account, const TOstRec* balance, TOstEditBuffer& b) {
  b = TOstEditBuffer();
  std::string text = std::string(account->Code.View()) + " " + std::string(account->Name.View());
  b.AccountText = PStr(std::string_view(text).substr(0, 71));
  b.Sum = balance ? GetOstRecSum(balance) : 0;
  b.Qty = balance ? GetOstRecQty(balance) : 0;
  b.Unit = account->Unit;
  b.PriceType = account->PriceKind;
  b.Price = account->PriceKind == 1 ? account->FixedPrice : PriceFromSum(b.Qty, b.Sum);
  // Without a fixed side the sign of the sum alone picks the side: -500 with a quantity of -5 is
  // shown as credit 500 and 5.
  if (ScetSideUnfixed(account)) {
    if (b.Sum < 0) {
      b.Side = 1;
      b.Sum = -b.Sum;
      if (b.Qty < 0) b.Qty = -b.Qty;
    }
  } else if (GetScetSide(account) == 2) {
    b.Side = 1;
    if (b.Sum != 0) b.Sum = -b.Sum;
    // The test for zero keeps an empty quantity from turning into -0.0.
    if (b.Qty != 0) b.Qty = -b.Qty;
  }
}

void RecalcOstEditBuffer(TOstEditBuffer& b, TOstField changed, bool sumEmpty, bool& sumTyped) {
  switch (changed) {
    case TOstField::Sum:
      if (b.Qty != 0 && !sumEmpty) b.Price = PriceFromSum(b.Qty, b.Sum);
      // Nothing in this function resets the mark, so it stays set until the caller clears it.
      sumTyped = true;
      break;
    case TOstField::Price:
      if (b.Price != 0) {
        // A known quantity makes the sum follow the price. With no quantity, the price takes the
        // quantity's place in the division, which then yields the quantity.
        if (b.Qty != 0) b.Sum = SumFromQtyPrice(b.Qty, b.Price);
        else if (b.Sum != 0) b.Qty = PriceFromSumRaw(b.Price, b.Sum);
      }
      break;
    case TOstField::Qty:
      // A typed sum is kept and the price follows from it, unless the price is fixed and not 0;
      // otherwise the sum follows the quantity.
      if (b.Price == 0 || (b.PriceType != 1 && sumTyped)) b.Price = PriceFromSum(b.Qty, b.Sum);
      else b.Sum = SumFromQtyPrice(b.Qty, b.Price);
      break;
    case TOstField::None:
      break;
  }
}

bool TakeOstEditBuffer(const TOstEditBuffer& b, TScetRec* account, TOstRec* balance) {
  bool changed = false;
  // Turns the shown figures back to their stored signs: credit 500 is written as -500.
  Kopecks sum = b.Side == 1 ? -b.Sum : b.Sum;
  double qty = b.Side == 1 ? -b.Qty : b.Qty;
  if (balance->Sum != sum || balance->Qty != qty) {
    balance->Sum = sum;
    balance->Qty = qty;
    changed = true;
  }
  // Stored before HasFixedPrice is asked, because that judges the account and not the buffer.
  if (account->Unit.View() != b.Unit.View() || account->PriceKind != b.PriceType) {
    account->Unit = b.Unit;
    account->PriceKind = static_cast<uint8_t>(b.PriceType);
    changed = true;
  }
  // Only an account that keeps quantities at a fixed price gets its sum from
  // the price; any other account, or a price of 0, keeps the sum typed.
  if (HasFixedPrice(account)) {
    // The signed quantity gives the sum its side: a credit quantity of 5 enters as -5.
    if (b.Price != 0) balance->Sum = SumFromQtyPrice(qty, b.Price);
    account->FixedPrice = b.Price;
    return true;
  }
  double p = PriceFromSum(qty, sum);
  // When sum and quantity yield no price, the one in the buffer is kept.
  if (p == 0) p = b.Price;
  if (b.PriceType != 0 && account->FixedPrice != p) {
    account->FixedPrice = p;
    changed = true;
  }
  return changed;
}
