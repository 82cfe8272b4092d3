// The cash movement card: a row per entry on the account with the balance
// after it, the opening balance from the entries before the period, number
// and content only on an operation's first row, the total row; a card
// limited to a correspondent account has no balance columns.
#include "JournalFixture.h"

#include "accwindows/DvizCard.h"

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
  // Enter on an entry changes its operation in the operation dialog; the card shows the change.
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
  PressKeys({VK_RETURN});
  Pump();
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  ASSERT_EQ(card->RowCount(), 6);
  EXPECT_EQ(Row(card, 1)[2], "edited");
  EXPECT_EQ(Row(card, 1)[6], M("1 300.00"));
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

}  // namespace
