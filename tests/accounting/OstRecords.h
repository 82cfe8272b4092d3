#pragma once
// An account of quantities and its initial balance in memory, as the balance
// editor gets them from its caller.
#include <memory>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"

struct OstRecords {
  std::unique_ptr<TScetRec> account;
  std::unique_ptr<TOstRec> balance;
  OstRecords(uint16_t flags, Kopecks sum, double qty, uint8_t priceKind = 0, double price = 0)
      : account(NewScetRec(PStr("41/2"), flags, PStr("Goods"))), balance(NewOstRec(PStr("41/2"), kOstQty)) {
    account->PriceKind = priceKind;
    account->FixedPrice = price;
    account->Unit = PStr("kg");
    balance->Sum = sum;
    balance->Qty = qty;
  }
};
