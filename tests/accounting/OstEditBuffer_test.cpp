#include "accounting/OstEditBuffer.h"

#include <gtest/gtest.h>

#include "OstRecords.h"

#include <memory>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"

namespace {

TEST(OstEditBuffer, SidesShowPositiveAndStoreSignedAgain) {
  struct Case {
    uint16_t flags;
    Kopecks stored;
    double qty;
    uint16_t side;
    Kopecks shown;
    double shownQty;
  } cases[] = {
      {2, -50000, 0, 1, 50000, 0},   // passive
      {3, -2000, -3, 1, 2000, 3},    // active-passive on the credit side
      {3, 2000, 3, 0, 2000, 3},
      {0, -700, 0, 1, 700, 0},       // off-balance chooses its side too
      {1, -2500, 0, 0, -2500, 0},    // active keeps the sign on the debit side
  };
  for (const Case& c : cases) {
    OstRecords r(c.flags | sfQuantity, c.stored, c.qty);
    TOstEditBuffer b;
    FillOstEditBuffer(r.account.get(), r.balance.get(), b);
    EXPECT_EQ(b.AccountText.View(), "41/2 Goods");
    EXPECT_EQ(b.Side, c.side) << c.stored;
    EXPECT_EQ(b.Sum, c.shown) << c.stored;
    EXPECT_DOUBLE_EQ(b.Qty, c.shownQty) << c.stored;
    TakeOstEditBuffer(b, r.account.get(), r.balance.get());
    EXPECT_EQ(r.balance->Sum, c.stored);
    EXPECT_DOUBLE_EQ(r.balance->Qty, c.qty);
  }
}

TEST(OstEditBuffer, LiveRecalculationFollowsTheFieldChanged) {
  TOstEditBuffer b;
  bool sumTyped = false;
  b.Qty = 4, b.Sum = 1000, b.Price = 0;
  RecalcOstEditBuffer(b, TOstField::Sum, false, sumTyped);
  EXPECT_DOUBLE_EQ(b.Price, 2.5);
  EXPECT_TRUE(sumTyped);
  b.Price = 3;
  RecalcOstEditBuffer(b, TOstField::Price, false, sumTyped);
  EXPECT_EQ(b.Sum, 1200);
  b.Qty = 0;
  b.Price = 4;
  RecalcOstEditBuffer(b, TOstField::Price, false, sumTyped);
  EXPECT_DOUBLE_EQ(b.Qty, 3);
  // The quantity: an average price with the sum typed last keeps the sum.
  b.Qty = 5, b.PriceType = 0;
  RecalcOstEditBuffer(b, TOstField::Qty, false, sumTyped);
  EXPECT_EQ(b.Sum, 1200);
  EXPECT_DOUBLE_EQ(b.Price, 2.4);
  b.PriceType = 1, b.Price = 2;
  RecalcOstEditBuffer(b, TOstField::Qty, false, sumTyped);
  EXPECT_EQ(b.Sum, 1000);
}

TEST(OstEditBuffer, FixedPriceRuleOnlyForFixedPriceAccounts) {
  // A fixed price gives the sum from the quantity.
  OstRecords fixed(1 | sfQuantity, 0, 0, 1, 2.5);
  TOstEditBuffer b;
  FillOstEditBuffer(fixed.account.get(), fixed.balance.get(), b);
  b.Qty = 4, b.Sum = 999;
  EXPECT_TRUE(TakeOstEditBuffer(b, fixed.account.get(), fixed.balance.get()));
  EXPECT_EQ(fixed.balance->Sum, 1000);
  // An account without quantities keeps the sum typed, whatever its price kind says.
  OstRecords plain(1, 0, 0, 1, 0);
  FillOstEditBuffer(plain.account.get(), plain.balance.get(), b);
  b.Sum = 12345;
  EXPECT_TRUE(TakeOstEditBuffer(b, plain.account.get(), plain.balance.get()));
  EXPECT_EQ(plain.balance->Sum, 12345);
  // An average price that changes becomes the account's price.
  OstRecords average(1 | sfQuantity, 0, 0, 2, 1);
  FillOstEditBuffer(average.account.get(), average.balance.get(), b);
  b.Sum = 900, b.Qty = 3;
  EXPECT_TRUE(TakeOstEditBuffer(b, average.account.get(), average.balance.get()));
  EXPECT_DOUBLE_EQ(average.account->FixedPrice, 3);
  EXPECT_FALSE(TakeOstEditBuffer(b, average.account.get(), average.balance.get()));
}

}  // namespace
