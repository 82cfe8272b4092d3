#pragma once
// The edit buffer of one account's initial balance as the balance editor
// shows it: the balance on its side with a positive sum, the account's unit,
// price and price type, and the rules that keep sum, quantity and price
// consistent while the user types and when the buffer is taken back.
#include <cstdint>

#include "core/Numbers.h"
#include "core/PStr.h"

class TScetRec;
class TOstRec;

struct TOstEditBuffer {
  PStr AccountText;      // code, a blank and the name; at most 71
  Kopecks Sum = 0;       // not negative after loading
  uint16_t Side = 0;     // 0 debit, 1 credit
  PStr Unit;             // at most 3
  double Price = 0;
  double Qty = 0;
  uint16_t PriceType = 0;  // the account's price kind: 0 average, 1 fixed
};

void FillOstEditBuffer(TScetRec* account, const TOstRec* balance, TOstEditBuffer& buffer);
// Takes the buffer back into the two records; true when anything changed.
bool TakeOstEditBuffer(const TOstEditBuffer& buffer, TScetRec* account, TOstRec* balance);

// Which field the user changed last, for the live recalculation.
enum class TOstField { None, Sum, Price, Qty };
// Recomputes the dependent field (the first changed of sum, price, quantity
// decides); sumTyped remembers that the sum was entered last.
void RecalcOstEditBuffer(TOstEditBuffer& buffer, TOstField changed, bool sumEmpty, bool& sumTyped);
