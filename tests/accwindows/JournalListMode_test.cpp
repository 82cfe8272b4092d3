// The journal in list mode ("Проводки вместе с операциями"): every entry is a
// row, the operation shows on its first entry (on every row when sorted by a
// later column), the lower pane follows the operation of the row, Delete
// deletes that operation, and replacing in an account column changes the
// entry's account only to an account of the chart without subaccounts. Also:
// the journal's topic on the DDE server and the legal reference call of the
// entries pane. With TRW_SHOT_DIR set, the list is saved as a picture.
#include "JournalFixture.h"

#include "accounting/PlScet.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/HozOpChecks.h"
#include "tables/LawSupportGrid.h"
#include "tables/TDdeTableGrid.h"

using namespace journaltest;

namespace {

class ListModeTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfDocument | jfListMode);
  }
  // Two operations: the first with two entries (the second switched off), the other with one.
  void TwoOperations() {
    first = Append(Day(2), {{"60", "51", 10000}, {"62", "50", -2500, kProvSwitchedOff}}, "first");
    second = Append(Day(3), {{"01", "10", 5000}}, "second");
  }
  // Number, content, debit, credit and sum of a row.
  static std::vector<std::string> Row(THozOpGrid* g, int32_t row) {
    return {CellOf(g, 0, row), CellOf(g, 2, row), CellOf(g, 3, row), CellOf(g, 4, row), CellOf(g, 5, row)};
  }
  int32_t first = -1, second = -1;
};

using Cells = std::vector<std::string>;

TEST_F(ListModeTest, EveryEntryIsARowAndItsOperationShowsOnTheFirst) {
  TwoOperations();
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  ASSERT_TRUE(journal->ListMode);
  ASSERT_EQ(journal->RowCount(), 3);
  EXPECT_EQ(Row(journal, 0), (Cells{"1", "first", "60", "51", "100.00"}));
  EXPECT_EQ(Row(journal, 1), (Cells{"", "", "62", "50", "-25.00"}));
  EXPECT_EQ(Row(journal, 2), (Cells{"2", "second", "01", "10", "50.00"}));
  EXPECT_EQ(CellOf(journal, 1, 0).substr(0, 10), "02.03.2026");
  // The status keeps the operations' dates.
  EXPECT_NE(StatusOf(journal).find("с 02.03.2026 по 03.03.2026"_ru), std::string::npos) << StatusOf(journal);
  // Over an account code the hint names the account.
  PStr hint;
  journal->GetCellHint(0, 4, hint, 0);
  EXPECT_EQ(std::string(hint.View()), "name 51");
  SaveScreenShot("journal_list", WindowRect(frame->Window));

  // The journal opens on its last row; the lower pane follows the operation of the row.
  EXPECT_EQ(journal->CurrentRow, 2);
  ASSERT_TRUE(journal->EntriesGrid);
  EXPECT_EQ(journal->EntriesGrid->RowCount(), 1);
  SetFocus(journal->Window);
  PressKeys({VK_UP});
  Pump();
  EXPECT_EQ(journal->CurrentRow, 1);
  EXPECT_EQ(journal->EntriesGrid->RowCount(), 2);
  EXPECT_NE(StatusOf(journal->EntriesGrid).find("Итого по операции: 75.00"_ru), std::string::npos);

  // Sorted by the sum, every row shows its operation; the place stays on its row.
  journal->SortColumn = 5;
  journal->Refresh();
  EXPECT_EQ(Row(journal, 0), (Cells{"1", "first", "62", "50", "-25.00"}));
  EXPECT_EQ(Row(journal, 1), (Cells{"2", "second", "01", "10", "50.00"}));
  EXPECT_EQ(Row(journal, 2), (Cells{"1", "first", "60", "51", "100.00"}));
  EXPECT_EQ(journal->CurrentRow, 1);
  journal->SortDescending = 1;
  journal->Refresh();
  EXPECT_EQ(CellOf(journal, 5, 0), "100.00");
}

TEST_F(ListModeTest, AQuantityEntryShowsItsQuantityAndPriceUnderItsSum) {
  TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("кг"_ru);
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  delete goods;
  TwoOperations();
  Append(Day(4), {{"41", "60", 12000, 0, 3}}, "goods");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  ASSERT_EQ(journal->RowCount(), 4);
  const std::string sum = CellOf(journal, 5, 3);
  EXPECT_EQ(sum.substr(0, 7), "120.00\r") << sum;
  EXPECT_NE(sum.find("кг"_ru), std::string::npos) << sum;
  EXPECT_NE(sum.find("40"), std::string::npos) << sum;  // the price
  SaveScreenShot("journal_list_quantity", WindowRect(frame->Window));
}

// Rows are entries: Insert has no operation to go before and does nothing.
TEST_F(ListModeTest, InsertIsDisabled) {
  TwoOperations();
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  EXPECT_FALSE(journal->IsCommandEnabled(CmdInsertRow));
  Script s;  // no dialog may open
  SetFocus(journal->Window);
  PressKeys({VK_INSERT});
  Pump();
  EXPECT_TRUE(s.recorder.Shown().empty());
  EXPECT_EQ(OpCount(), 2u);
}

TEST_F(ListModeTest, FilteredItListsTheEntriesOfThePassingOperationsOrFallsBackToOperations) {
  TwoOperations();
  THozOpFilter filter;
  filter.Flags = hfEnabled | hfReports;
  filter.ContentPattern = PStr("first");
  HozOpFilter = &filter;
  struct Reset {
    ~Reset() { HozOpFilter = nullptr; }
  } reset;
  ASSERT_TRUE(PrepareFilter(HozOpDb));
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  ASSERT_TRUE(journal->ListMode);
  ASSERT_EQ(journal->RowCount(), 2);
  EXPECT_EQ(Row(journal, 0), (Cells{"1", "first", "60", "51", "100.00"}));
  EXPECT_EQ(Row(journal, 1), (Cells{"", "", "62", "50", "-25.00"}));
  EXPECT_NE(StatusOf(journal).find("Отфильтровано"_ru), std::string::npos);

  // Filtered record by record there is no result to join: the journal shows
  // the operations that pass rather than every entry.
  Script s;
  filter.Flags |= hfInvert;
  filter.DebitPattern = PStr("01");
  filter.ContentPattern = PStr("*");
  ASSERT_TRUE(PrepareFilter(HozOpDb));
  journal->Refresh();
  EXPECT_FALSE(journal->ListMode);
  ASSERT_EQ(journal->RowCount(), 1);
  EXPECT_EQ(CellOf(journal, 2, 0), "first");
  // Once off, list mode stays off for the window.
  filter.Flags = hfEnabled | hfReports;
  filter.DebitPattern = PStr("*");
  ASSERT_TRUE(PrepareFilter(HozOpDb));
  journal->Refresh();
  EXPECT_FALSE(journal->ListMode);
  EXPECT_EQ(journal->RowCount(), 2);
}

TEST_F(ListModeTest, DeleteTakesTheOperationOfTheRowAfterTheQuestion) {
  TwoOperations();
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  journal->MoveTo(0, 1);  // the second entry of "first"
  s.recorder.Push(IDNO);
  SetFocus(journal->Window);
  PressKeys({VK_DELETE});
  Pump();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("first"), std::string::npos);
  EXPECT_EQ(OpCount(), 2u);
  s.recorder.Push(IDYES);
  PressKeys({VK_DELETE});
  Pump();
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, uint16_t>>{{"second", 0}}));
  EXPECT_EQ(journal->RowCount(), 1);
  EXPECT_EQ(ProvRows().size(), 1u);
}

TEST_F(ListModeTest, ReplacingInAnAccountColumnTakesOnlyAnAccountWithoutSubaccounts) {
  TwoOperations();
  AddAll({"70"}, 1 | sfGroup);
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  journal->SearchColumn = 3;
  EXPECT_TRUE(journal->IsCommandEnabled(CmdReplace));
  struct Case {
    const char* from;
    const char* to;
    bool goesOn;
    const char* message;  // part of the box shown; nil for none
    const char* stored;   // the first entry's debit afterwards
  };
  const Case cases[] = {
      {"6", "5", true, nullptr, "50"},
      {"50", "99", false, "В плане счетов не найден счет \"99\""_ru, "50"},
      {"50", "70", false, "Счет 70 имеет субсчета"_ru, "50"},
      {"x", "y", true, nullptr, "50"},  // nothing to replace: the run goes on
  };
  for (const Case& c : cases) {
    s.boxes.clear();
    journal->MoveTo(3, 0);
    journal->BeginReplace();
    EXPECT_EQ(journal->ReplaceInCell(PStr(c.from), PStr(c.to), false), c.goesOn) << c.from << " " << c.to;
    journal->EndReplace(c.goesOn);
    if (c.message) {
      ASSERT_EQ(s.boxes.size(), 1u) << c.to;
      EXPECT_NE(s.boxes[0].find(c.message), std::string::npos) << s.boxes[0];
    } else {
      EXPECT_TRUE(s.boxes.empty()) << c.to;
    }
    EXPECT_EQ(Read(first)->Entries->Entry(0)->Debit.View(), c.stored) << c.to;
  }
  // The other entry of the operation is kept as it was.
  auto op = Read(first);
  ASSERT_EQ(op->Entries->Count, 2);
  EXPECT_EQ(op->Entries->Entry(1)->Debit.View(), "62");
  EXPECT_TRUE(IsProvSwitchedOff(op->Entries->Entry(1)));
}

// A server that writes down what it is asked.
class TopicLog : public TDdeTopicServer {
 public:
  std::vector<std::string> log;
  int next = 0;
  TDdeTopic* AddTopic(const std::string& name) override {
    log.push_back("add " + name);
    return reinterpret_cast<TDdeTopic*>(intptr_t(++next));
  }
  void RemoveTopic(TDdeTopic* topic) override {
    if (topic) log.push_back("remove");
  }
  void PostAdvise(TDdeTopic* topic) override {
    if (topic) log.push_back("advise");
  }
};

TTableGrid* gReferenceCall = nullptr;

TEST_F(JournalTest, TheJournalRenewsItsDdeTopicAndTheEntriesPaneCallsTheLegalReference) {
  TopicLog server;
  SetDdeTopicServer(&server);
  SetLawSupportGridCall([](TTableGrid* grid) {
    gReferenceCall = grid;
    return true;
  });
  struct Reset {
    ~Reset() {
      SetDdeTopicServer(nullptr);
      SetLawSupportGridCall(nullptr);
    }
  } reset;
  Append(Day(2), {{"60", "51", 10000}}, "first");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  const std::string topic = "add " + std::string("Хозяйственные Операции "_ru);
  EXPECT_NE(std::find(server.log.begin(), server.log.end(), topic), server.log.end());
  // A change of the operations refreshes the journal: its topic is renewed and linked clients fetch again.
  server.log.clear();
  Append(Day(3), {{"62", "50", 5000}}, "second");
  SendMessageA(journal->Window, WM_COMMAND, NoticeHozOpsChanged, 0);
  Pump();
  EXPECT_EQ(journal->RowCount(), 2);
  auto at = std::find(server.log.begin(), server.log.end(), topic);
  ASSERT_NE(at, server.log.end());
  EXPECT_NE(std::find(at, server.log.end(), "advise"), server.log.end());

  TProvGrid* entries = journal->EntriesGrid;
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->IsCommandEnabled(CmdLawSupportContext));
  SendMessageA(entries->Window, WM_COMMAND, CmdLawSupportContext, 0);
  Pump();
  EXPECT_EQ(gReferenceCall, entries);
}

}  // namespace
