/*
 * Checks how accounts and entries are judged and put into words: whether two accounts may share an
 * entry, which unit and price a quantity entry takes, and what journal cells, captions and list
 * cells say. Accounts are records built in memory by Scet and no table is opened, so each result
 * depends on the arguments alone. The exception is the date and number cells, which follow a
 * shared settings word that their fixture saves and puts back.
 */
#include "accounting/AcctTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "accounting/PlScet.h"
#include "core/TListNode.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"

namespace {

// The two low bits of flags give the account's side, from 0 for off-balance to 3 for both sides.
// The price is stored whatever priceKind is, so a case can carry a price that must be ignored.
std::unique_ptr<TScetRec> Scet(const char* code, uint16_t flags, uint8_t priceKind = 0, double price = 0,
                               const char* unit = "") {
  std::unique_ptr<TScetRec> account(NewScetRec(PStr(code), flags, PStr("")));
  account->PriceKind = priceKind;
  account->FixedPrice = price;
  account->Unit = PStr(unit);
  return account;
}

std::string S(const PStr& text) { return std::string(text.View()); }

TEST(EntryCheck, AllowedPairsAndReasons) {
  auto active = Scet("50", 1), passive = Scet("60", 2), off1 = Scet("001", 0), off2 = Scet("002", 0);
  // The average account holds 12 under price kind 0. Its pair with a fixed 10 must pass, since
  // prices are compared only when both are fixed.
  auto fixed10 = Scet("41", 3 | sfQuantity, 1, 10), fixed12 = Scet("43", 3 | sfQuantity, 1, 12);
  auto fixed10b = Scet("44", 3 | sfQuantity, 1, 10), average = Scet("10", 3 | sfQuantity, 0, 12);
  struct Case {
    TScetRec *debit, *credit;
    bool ok;
    std::string text;
  } cases[] = {
      {active.get(), passive.get(), true, ""},
      {off1.get(), off2.get(), true, ""},
      {active.get(), off1.get(), false, "Недопустимая проводка между балансовым и забалансовым счетом\n50 - 001"_ru},
      {off2.get(), passive.get(), false, "Недопустимая проводка между балансовым и забалансовым счетом\n002 - 60"_ru},
      {fixed10.get(), fixed12.get(), false, "Счета 41 и 43 имеют различную фиксированную цену"_ru},
      {fixed10.get(), fixed10b.get(), true, ""},
      {fixed10.get(), average.get(), true, ""},
      {nullptr, active.get(), false, ""},
      {active.get(), nullptr, false, ""},
  };
  for (const Case& c : cases) {
    // The old text must be gone after every call, also for an allowed pair or a null account,
    // which give no reason.
    PStr text("old");
    EXPECT_EQ(CheckProvScets(c.debit, c.credit, text, 255), c.ok) << c.text;
    EXPECT_EQ(S(text), c.text);
  }
  PStr text;
  // The last argument limits the text's length: nine characters keep the word, a space, 43 and one
  // more space.
  EXPECT_FALSE(CheckProvScets(fixed12.get(), fixed10.get(), text, 9));
  EXPECT_EQ(S(text), "Счета 43 "_ru);
}

TEST(EntryCheck, QuantityInfoPrefersFixedAndCreditPrices) {
  auto sums = Scet("50", 1), fixed10 = Scet("41", 3 | sfQuantity, 1, 10, "kg"),
       fixed12 = Scet("43", 3 | sfQuantity, 1, 12, "pcs1"), average = Scet("10", 3 | sfQuantity, 0, 0, "");
  PStr unit, code;
  // Both start at values the refusal has to overwrite: price becomes 0 and fixed becomes false
  // even when the result is false.
  double price = -1;
  bool fixed = true;
  EXPECT_FALSE(GetProvQtyInfo(sums.get(), sums.get(), unit, price, fixed, code));
  EXPECT_EQ(price, 0);
  EXPECT_FALSE(fixed);
  ASSERT_TRUE(GetProvQtyInfo(fixed10.get(), fixed12.get(), unit, price, fixed, code));
  // Both prices are fixed, 10 on the debit side and 12 on the credit side, and the credit one wins
  // together with its code.
  EXPECT_EQ(price, 12);
  EXPECT_TRUE(fixed);
  EXPECT_EQ(S(code), "43");
  // The unit is cut to three characters, so pcs1 comes back as pcs.
  EXPECT_EQ(S(unit), "pcs");
  // A fixed price is not replaced by a later average one; an empty unit is not copied.
  ASSERT_TRUE(GetProvQtyInfo(fixed10.get(), average.get(), unit, price, fixed, code));
  EXPECT_EQ(price, 10);
  EXPECT_EQ(S(code), "41");
  EXPECT_EQ(S(unit), "kg");
  ASSERT_TRUE(GetProvQtyInfo(sums.get(), average.get(), unit, price, fixed, code));
  EXPECT_FALSE(fixed);
  EXPECT_EQ(price, 0);  // no balances table: no average price
}

TEST(AccountTexts, SideAndKindNames) {
  const char* sides[] = {"З/Б"_ru, "Акт"_ru, "Пас"_ru, "А/П"_ru};
  PStr text;
  // The side value itself is the index of the expected name.
  for (uint16_t side = 0; side < 4; ++side) {
    auto a = Scet("50", side);
    ScetSideName(a.get(), text);
    EXPECT_EQ(S(text), sides[side]);
  }
  // The text still holds the last side's name here, so a null account must empty it.
  ScetSideName(nullptr, text);
  EXPECT_EQ(text.Len(), 0);
  // Without sfQuantity the price kind does not matter, as the first row shows. With it, only kind
  // 1 names a fixed price; 0 and 2 share one name.
  struct Case {
    uint16_t flags;
    uint8_t priceKind;
    const char* name;
  } kinds[] = {
      {1, 1, "Суммов"_ru}, {1 | sfQuantity, 1, "КС ФЦ"_ru}, {1 | sfQuantity, 0, "КС СЦ"_ru}, {1 | sfQuantity, 2, "КС СЦ"_ru}};
  for (const Case& c : kinds) {
    auto a = Scet("41", c.flags, c.priceKind, 5);
    ScetKindName(a.get(), text);
    EXPECT_EQ(S(text), c.name);
  }
}

class JournalFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = SettingsWord(JournalSettingsBlock, kJournalFlagsByte); }
  void TearDown() override { SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, saved); }
  static void Flags(uint16_t flags) { SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, flags); }
  uint16_t saved = 0;
};

TEST_F(JournalFlagsTest, DateAndNumberCells) {
  DayNum day = EncodeDayNum(15, 5, 2024);
  PStr date, text;
  DayNumToText(day, date);
  Flags(0);
  DateDocCellText(day, PStr("N 12"), text);
  EXPECT_EQ(S(text), S(date));
  NumberWorkPlaceCellText(7, 3, text);
  EXPECT_EQ(S(text), "7");
  // Both bits are set together: the date cell gains the document and the number cell the work
  // place, each after a carriage return.
  Flags(2 | 4);
  DateDocCellText(day, PStr("N 12"), text);
  EXPECT_EQ(S(text), S(date) + "\rN 12");
  DateDocCellText(day, PStr(""), text);
  EXPECT_EQ(S(text), S(date));
  DateDocCellText(day, PStr(std::string(100, 'd')), text);
  // The whole cell is limited to 63 characters, the date and the carriage return counted in.
  EXPECT_EQ(text.Len(), 63);
  NumberWorkPlaceCellText(7, 3, text);
  EXPECT_EQ(S(text), "7\r"_ru + std::string("рм"_ru) + "3");
}

TEST(AccountTexts, Captions) {
  DayNum from = EncodeDayNum(1, 2, 2024), to = EncodeDayNum(29, 2, 2024);
  PStr a, b, text;
  DayNumToText(from, a);
  DayNumToText(to, b);
  PeriodCaption(from, to, text);
  EXPECT_EQ(S(text), "с "_ru + S(a) + " по "_ru + S(b));
  BalanceDateCaption(to, text);
  EXPECT_EQ(S(text), "На "_ru + S(b));
  // Each line-break character becomes one space, so the pair after a leaves two spaces and the
  // single one after b leaves one.
  TextOnOneLine(PStr("a\r\nb\nc"), text);
  EXPECT_EQ(S(text), "a  b c");
}

TEST(AccountTexts, Cells) {
  TListNode* list = nullptr;
  auto Tag = [](TTaggedStrNode* n) { return n->Tag; };
  auto Text = [](TTaggedStrNode* n) {
    PStr t;
    PStrFromHeap(n->Text, t);
    return S(t);
  };
  TTaggedStrNode* qty0 = QtyCell(5, list, 0);
  EXPECT_EQ(Text(qty0), "-");
  // The tag is the column number with the alignment and negative marks added to it.
  EXPECT_EQ(Tag(qty0), 5 + kCellRightAligned);
  TTaggedStrNode* qtyNeg = QtyCell(5, qty0, -2);
  EXPECT_EQ(Tag(qtyNeg), 5 + kCellRightAligned + kCellNegative);
  // A new cell goes in front of the list it is given, so the latest cell is the head.
  EXPECT_EQ(qtyNeg->Next, qty0);
  TTaggedStrNode* price0 = PriceCell(0, qtyNeg, 0, 1000);
  EXPECT_EQ(Text(price0), "");
  TTaggedStrNode* priceNeg = PriceCell(0, price0, -2, 1000);
  EXPECT_EQ(Tag(priceNeg), kCellRightAligned);  // never marked negative
  EXPECT_NE(Text(priceNeg), "");
  TTaggedStrNode* sumNeg = SumCell(0, priceNeg, -150);
  PStr sumText;
  FormatKopecks(sumText, -150);
  EXPECT_EQ(Text(sumNeg), S(sumText));
  EXPECT_EQ(Tag(sumNeg), kCellRightAligned + kCellNegative);
  // The quantity is -1 and the sum 150: the negative quantity alone is enough to mark the cell.
  // QtyPriceText takes the same two values in the opposite order.
  TTaggedStrNode* both = SumQtyPriceCell(PStr("kgs"), 0, sumNeg, -1, 150);
  PStr qtyPrice;
  QtyPriceText(PStr("kgs"), qtyPrice, 150, -1);
  FormatKopecks(sumText, 150);
  EXPECT_EQ(Text(both), S(sumText) + "\r" + S(qtyPrice));
  EXPECT_EQ(Tag(both), kCellRightAligned + kCellNegative);
  // Only the first three characters of the unit count, so kgsx must read like kgs.
  TTaggedStrNode* qp = QtyPriceCell(PStr("kgsx"), 0, both, 2, 150);
  QtyPriceText(PStr("kgs"), qtyPrice, 150, 2);
  EXPECT_EQ(Text(qp), S(qtyPrice));
  EXPECT_EQ(Tag(qp), kCellRightAligned);
  TListNode* all = qp;
  // The last cell heads the chain of all seven, so freeing from it releases every one.
  ListFreeAll(all);
}

}  // namespace
