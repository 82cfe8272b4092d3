// The cash movement card: a row per entry on the account with the balance
// after it, the opening balance from the entries before the period, number
// and content only on an operation's first row, the total row; a card
// limited to a correspondent account has no balance columns.
#include "JournalFixture.h"

#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "accwindows/DvizCard.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ReportSettings.h"
#include "tables/TEditController.h"
#include "tables/TRecordDialog.h"

using namespace journaltest;

namespace {

// Amounts group thousands with a no-break space.
std::string M(std::string text) {
  for (char& c : text)
    if (c == ' ') c = '\xA0';
  return text;
}

std::string DateOf(DayNum d) {
  PStr t;
  DayNumToText(d, t);
  return std::string(t.View());
}

class DvizCardTest : public JournalTest {
 protected:
  // Names shown in part, sums with quantities, unless a test says otherwise.
  void SetUp() override {
    JournalTest::SetUp();
    savedFlags = ReportFlags();
    SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t((savedFlags & ~(rfNamesMask | rfSumOnly)) | 1));
  }
  void TearDown() override {
    SetSettingsWord(ReportingBlock, kReportFlagsByte, savedFlags);
    JournalTest::TearDown();
  }
  uint16_t savedFlags = 0;

  std::vector<std::string> Row(TDvizGrid* card, int32_t row) {
    std::vector<std::string> out;
    for (int32_t c = 0; c < card->ColumnCount(); ++c) out.push_back(CellOf(card, c, row));
    return out;
  }
};

TEST_F(DvizCardTest, EachEntryOnTheAccountWithTheBalanceAfterIt) {
  Append(Day(1), {{"50", "51", 100000}}, "before");
  Append(Day(5), {{"50", "60", 30000}}, "in");
  Append(Day(6), {{"60", "50", 10000}, {"62", "50", 5000}}, "out");
  Append(Day(7), {{"51", "60", 99900}}, "other");
  TDvizFrame* frame = OpenDviz("50", "", "", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  ASSERT_EQ(card->RowCount(), 5);  // opening, three entries, total
  char caption[128];
  GetWindowTextA(frame->Window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Движение средств по сч. 50 name 50"_ru);
  // 50 is active: the balance shows on the debit side.
  using V = std::vector<std::string>;
  EXPECT_EQ(Row(card, 0), (V{"", "", "", "На "_ru + DateOf(Day(3)), "", "", M("1 000.00")}));
  EXPECT_EQ(Row(card, 1)[2], "in");
  EXPECT_EQ((V{Row(card, 1)[3], Row(card, 1)[4], Row(card, 1)[5], Row(card, 1)[6]}), (V{"60", "300.00", "", M("1 300.00")}));
  EXPECT_EQ((V{Row(card, 2)[2], Row(card, 2)[3], Row(card, 2)[5], Row(card, 2)[6]}), (V{"out", "60", "100.00", M("1 200.00")}));
  EXPECT_EQ((V{Row(card, 3)[0], Row(card, 3)[2], Row(card, 3)[3], Row(card, 3)[5], Row(card, 3)[6]}),
            (V{"", "", "62", "50.00", M("1 150.00")}))
      << "the second entry of an operation leaves its number and content empty";
  EXPECT_EQ((V{Row(card, 4)[1], Row(card, 4)[4], Row(card, 4)[5], Row(card, 4)[6]}),
            (V{"Итого"_ru, "300.00", "150.00", M("1 150.00")}));
  // Computed again on a refresh, with what was stored meanwhile.
  Append(Day(8), {{"50", "51", 1000}}, "later");
  card->Refresh();
  Pump();
  ASSERT_EQ(card->RowCount(), 6);
  EXPECT_EQ(Row(card, 5)[6], M("1 160.00"));
  // F4 on an entry changes its operation in the operation dialog; the card shows the change.
  Script s;
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    EXPECT_EQ(TextOf(d->ContentInput), "in");
    TypeInto(d->ContentInput, "edited");
    Click(d, IDOK);
  };
  card->MoveTo(0, 1);
  SetFocus(card->Window);
  PressKeys({VK_F4});
  Pump();
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  ASSERT_EQ(card->RowCount(), 6);
  EXPECT_EQ(Row(card, 1)[2], "edited");
  EXPECT_EQ(Row(card, 1)[6], M("1 300.00"));
}

// A group that does not net its sub-accounts: the opening, every running
// balance and the closing are the computation's roll-up, as the sheet shows.
TEST_F(DvizCardTest, AGroupCardTakesItsBalancesFromTheComputation) {
  AddAll({"76"}, 3 | sfGroup);
  AddAll({"76/1", "76/2"}, 3);
  Append(Day(1), {{"76/1", "51", 5000}, {"51", "76/2", 30000}}, "before");
  Append(Day(5), {{"76/1", "51", 2000}}, "first");
  Append(Day(6), {{"51", "76/2", 10000}}, "second");
  TDvizFrame* frame = OpenDviz("76", "", "", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  ASSERT_TRUE(card->IsGroup);
  ASSERT_EQ(card->RowCount(), 4);
  // N, date, content, debit and credit accounts, two turnovers, two balances.
  ASSERT_EQ(card->ColumnCount(), 9);
  using V = std::vector<std::string>;
  auto tail = [&](int32_t row) {
    V r = Row(card, row);
    return V(r.begin() + 3, r.end());
  };
  EXPECT_EQ(tail(0), (V{"", "На "_ru + DateOf(Day(3)), "", "", "50.00", "300.00"}));
  EXPECT_EQ(tail(1), (V{"76/1", "51", "20.00", "", "70.00", "300.00"}));
  EXPECT_EQ(tail(2), (V{"51", "76/2", "", "100.00", "70.00", "400.00"}));
  EXPECT_EQ(tail(3), (V{"", "", "20.00", "100.00", "70.00", "400.00"}));
  TBalanceRec sheet;
  ASSERT_TRUE(GetScetTotals(PStr("76").b, Day(3), Day(30), &sheet));
  EXPECT_EQ((std::pair{sheet.CloseDebit, sheet.CloseCredit}), (std::pair{card->Totals.CloseDebit, card->Totals.CloseCredit}));
}

TEST_F(DvizCardTest, ACorrespondentLimitKeepsItsEntriesWithoutBalances) {
  Append(Day(5), {{"50", "60", 30000}}, "in");
  Append(Day(6), {{"60", "50", 10000}, {"62", "50", 5000}}, "out");
  TDvizFrame* frame = OpenDviz("50", "", "62", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  EXPECT_FALSE(card->ShowBalance);
  ASSERT_EQ(card->RowCount(), 3);
  EXPECT_EQ(CellOf(card, 3, 1), "62");
  EXPECT_EQ(card->ColumnCount(), 6);
}

TEST_F(DvizCardTest, AQuantityAccountShowsQuantitiesBesideEverySum) {
  TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("kg");
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  delete goods;
  const uint16_t flags = ReportFlags();
  Append(Day(1), {{"41", "60", 100000, 0, 10}}, "bought");
  Append(Day(5), {{"62", "41", 20000, 0, 2}}, "sold");
  TDvizFrame* frame = OpenDviz("41", "", "", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  ASSERT_TRUE(card->ShowQty);
  EXPECT_EQ(card->GetHeaderLineCount(), 3);
  // Two fixed, content, correspondent, then quantity and sum for debit and
  // credit turnover and the debit balance.
  ASSERT_EQ(card->ColumnCount(), 10);
  EXPECT_EQ(CellOf(card, 9, 0), M("1 000.00"));
  EXPECT_EQ(CellOf(card, 8, 0).substr(0, 2), "10") << CellOf(card, 8, 0);
  EXPECT_EQ(CellOf(card, 6, 1).substr(0, 1), "2") << "the credit quantity of the sale";
  EXPECT_EQ(CellOf(card, 7, 1), "200.00");
  EXPECT_EQ(CellOf(card, 8, 1).substr(0, 1), "8") << "the balance quantity after it";
  EXPECT_EQ(CellOf(card, 9, 2), "800.00");
  EXPECT_EQ(card->GetColumnKind(3), 0);
  EXPECT_EQ(card->GetColumnKind(4), 1);
  // Sums only: the quantity columns go.
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(flags | rfSumOnly));
  card->Refresh();
  Pump();
  EXPECT_FALSE(card->ShowQty);
  EXPECT_EQ(card->ColumnCount(), 7);
}

// Names "Нет": no content column; Enter types the date and document in the
// row of an operation's first entry, never its correspondent account; the
// drag text is the account's name or the operation's content.
TEST_F(DvizCardTest, WithoutNamesTheRowEditsTheDateAndTheContentIsGone) {
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(ReportFlags() & ~rfNamesMask));
  Append(Day(6), {{"60", "50", 10000}, {"62", "50", 5000}}, "out");
  TDvizFrame* frame = OpenDviz("50", "", "", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  EXPECT_EQ(card->ContentColumn(), -1);
  ASSERT_EQ(card->ColumnCount(), 6);
  EXPECT_EQ(CellOf(card, 2, 1), "60");
  EXPECT_EQ(card->DragText(2, 1), "name 60");
  EXPECT_EQ(card->DragText(4, 1), "out");
  EXPECT_EQ(card->OperationToEdit(1), card->Rows[0].OperationId);
  EXPECT_EQ(card->OperationToEdit(2), -1) << "a later row of the same operation";
  EXPECT_EQ(card->OperationToEdit(0), -1);
  card->MoveTo(2, 1);
  SetFocus(card->Window);
  PressKeys({VK_RETURN});
  Pump();
  ASSERT_TRUE(card->Controller && card->Controller->RecordEditor) << "Enter types in the row";
  EXPECT_EQ(card->Controller->Column(), 1) << "the date, not the correspondent account";
  int32_t sub = 0;
  EXPECT_NE(card->Controller->CanEditCell(1, 2, sub, false), 0);
  PressKeys({VK_ESCAPE});
  Pump();
}

// The dialog's navigation buttons walk the card's operations; what was typed
// in one is stored as the walk moves on.
TEST_F(DvizCardTest, TheDialogWalksTheCardsOperations) {
  Append(Day(5), {{"50", "60", 30000}}, "first");
  Append(Day(6), {{"60", "50", 10000}, {"62", "50", 5000}}, "second");
  Append(Day(7), {{"50", "51", 1000}}, "third");
  TDvizFrame* frame = OpenDviz("50", "", "", Day(3), Day(30), false, false);
  ASSERT_TRUE(frame);
  Pump();
  TDvizGrid* card = frame->Card();
  std::vector<std::string> seen;
  Script s;
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    seen.push_back(TextOf(d->ContentInput));
    EXPECT_FALSE(Enabled(d, CmdRecordPrevious));
    TypeInto(d->ContentInput, "changed");
    Click(d, CmdRecordNext);
    seen.push_back(TextOf(d->ContentInput));
    Click(d, CmdRecordNext);
    seen.push_back(TextOf(d->ContentInput));
    EXPECT_FALSE(Enabled(d, CmdRecordNext));
    Click(d, CmdRecordFirst);
    seen.push_back(TextOf(d->ContentInput));
    Click(d, IDCANCEL);
  };
  card->MoveTo(0, 1);
  SetFocus(card->Window);
  PressKeys({VK_F4});
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third", "changed"}));
  std::unique_ptr<THozOpRec> stored(static_cast<THozOpRec*>(HozOpDb->FindByKey(card->Rows[0].OperationId, 0)));
  ASSERT_TRUE(stored);
  EXPECT_EQ(hozoptest::ContentOf(stored.get()), "changed");
}

TEST_F(DvizCardTest, TheReportsOpenTheCardThroughTheInstalledOpener) {
  Append(Day(5), {{"50", "60", 30000}}, "in");
  InstallDvizOpener();
  TTableFrame* frame = OpenDvizReport(PStr("50").b, nullptr, nullptr, Day(3), Day(30), false, true);
  ASSERT_TRUE(frame);
  Pump();
  auto card = dynamic_cast<TDvizFrame*>(frame);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->Card()->RowCount(), 3);
  EXPECT_TRUE(card->Card()->Params.NoAutoRecalc);
}

}  // namespace
