/*
 * Extends the base fixture's chart with one account before each test and reads the entry rows back
 * as sum and quantity pairs, so a test can compare whole lists at once.
 */
#pragma once
// The journal with a goods account 41 that keeps quantities at the fixed price
// 2.345, and what the entries hold.
#include <memory>
#include <vector>

#include "HozOpTest.h"

namespace fixedprice {

class FixedPriceTest : public hozoptest::HozOpTest {
 public:
  void SetUp() override {
    HozOpTest::SetUp();
    std::unique_ptr<TScetRec> goods(NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods")));
    goods->PriceKind = 1;
    goods->FixedPrice = 2.345;
    ASSERT_EQ(PlScetDb->Insert(goods.get()), 0);
    // Looked up by code instead of reusing the inserted object, so the check below covers the
    // account as found.
    account.reset(FindScet(PStr("41")));
    ASSERT_TRUE(account && HasFixedPrice(account.get()));
  }
  struct TAmount {
    Kopecks sum;
    double qty;
    // Quantities compare exactly, with no rounding tolerance.
    bool operator==(const TAmount&) const = default;
  };
  static std::vector<TAmount> Amounts() {
    std::vector<TAmount> out;
    RereadCursors(HozOpDb->Provs);
    ForEachRecord(HozOpDb->Provs, [&](TDbRecord* r) {
      auto* p = static_cast<TProvRec*>(r);
      out.push_back({p->Sum, p->Qty});
      // False lets the walk go on to the next row.
      return false;
    });
    return out;
  }
  std::unique_ptr<TScetRec> account;
};

using TAmounts = std::vector<FixedPriceTest::TAmount>;

}  // namespace fixedprice
