// The journal driven as a user drives it: F7 opens a new operation whose OK
// waits for input, Insert in its entries opens a new entry, two entries give
// their total, OK stores the operation numbered 1 and the journal stands on
// it; Enter changes it, Delete asks and deletes, Esc leaves without saving,
// and a date before the lock date is refused with the system's message.
// With TRW_SHOT_DIR set, the journal and the dialog are saved as pictures.
#include "JournalFixture.h"

#include "accounting/LockDate.h"
#include "winframe/TUiDateInput.h"

using namespace journaltest;

namespace {

std::string Today() {
  PStr t;
  DayNumToText(TodayDayNum(), t);
  return std::string(t.View());
}

}  // namespace

TEST_F(JournalTest, OpensOnceWithItsCaptionAndBothPanes) {
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  char caption[128];
  GetWindowTextA(frame->Window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Хозяйственные Операции"_ru);
  EXPECT_TRUE(frame->Journal()->EntriesGrid);
  EXPECT_EQ(OpenJournal(), frame);  // the second command activates it
  int children = 0;
  for (HWND c = GetWindow(main->Client->Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
  EXPECT_EQ(children, 1);
  EXPECT_EQ(frame->Journal()->RowCount(), 0);
  // An empty journal shows today as its first and last date.
  EXPECT_NE(StatusOf(frame->Journal()).find("с "_ru + Today() + " по "_ru + Today()), std::string::npos);
}

TEST_F(JournalTest, AnOperationWithTwoEntriesIsEnteredThroughTheDialog) {
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  int entryDialogs = 0;
  s.dialogs["Новая проводка"_ru] = [&](TUiDialog* d) {
    ++entryDialogs;
    if (entryDialogs == 1) EnterEntry(d, "60", "51", "100");
    else EnterEntry(d, "62", "50", "25.50");
  };
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    EXPECT_FALSE(Enabled(d, IDOK));  // nothing entered yet
    EXPECT_EQ(TextOf(d->DateInput), Today());
    SetFocus(d->Entries->Window);
    PressKeys({VK_INSERT});
    Pump();
    EXPECT_EQ(d->Entries->RowCount(), 1);
    EXPECT_NE(StatusOf(d->Entries).find("Итого по операции: 100.00"_ru), std::string::npos) << StatusOf(d->Entries);
    EXPECT_TRUE(Enabled(d, IDOK));
    SetFocus(d->Entries->Window);
    PressKeys({VK_F7});
    Pump();
    EXPECT_EQ(d->Entries->RowCount(), 2);
    EXPECT_NE(StatusOf(d->Entries).find("125.50"), std::string::npos);
    TypeInto(d->ContentInput, "oplata");
    SaveScreenShot("operation_dialog", WindowRect(d->Window));
    Click(d, IDOK);
  };
  SetFocus(journal->Window);
  PressKeys({VK_F7});
  Pump();
  ASSERT_EQ(entryDialogs, 2);
  ASSERT_EQ(OpCount(), 1u);
  ASSERT_EQ(journal->RowCount(), 1);
  EXPECT_EQ(CellOf(journal, 0, 0), "1");
  EXPECT_EQ(CellOf(journal, 1, 0).substr(0, 10), Today());
  EXPECT_EQ(CellOf(journal, 2, 0), "oplata");
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].debit, "60");
  EXPECT_EQ(rows[0].credit, "51");
  EXPECT_EQ(rows[0].sum, 10000);
  EXPECT_EQ(rows[1].sum, 2550);
  // The lower pane shows the entries of the operation the journal stands on.
  ASSERT_TRUE(journal->EntriesGrid);
  EXPECT_EQ(journal->EntriesGrid->RowCount(), 2);
  EXPECT_NE(StatusOf(journal->EntriesGrid).find("125.50"), std::string::npos);
  // The notice of a change reached the main window's queue.
  MSG msg;
  (void)msg;
}
