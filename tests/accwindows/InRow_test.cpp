// Operations and entries typed in the journal's rows, as a user types them:
// Enter opens the row, Esc leaves it as stored, Enter (or Ctrl+Enter) stores
// it by the rules of every store: a date before the lock date is refused with
// the system's text and the row stays open, and a change another workstation
// stored meanwhile is never overwritten. With TRW_SHOT_DIR set, the rows
// being typed are saved as pictures.
#include "JournalFixture.h"

#include "accounting/LockDate.h"
#include "accwindows/HozOpInRow.h"
#include "core/UiText.h"
#include "tables/TEditController.h"

using namespace journaltest;

namespace {

TEditController* EditorOf(TTableGrid* grid) {
  return grid->Controller && grid->Controller->Editor ? grid->Controller : nullptr;
}

// The text of the focused part of the open cell editor, all of it selected and replaced.
void Retype(const std::string& text) {
  SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
  TypeKeys(text);
}

std::string FocusedText() {
  char text[256] = {};
  GetWindowTextA(GetFocus(), text, sizeof text);
  return text;
}

void Press(std::initializer_list<WORD> keys) {
  PressKeys(keys);
  Pump();
}

}  // namespace

TEST_F(JournalTest, AnOperationIsChangedInItsRowEscLeavesItAndEnterStoresIt) {
  Append(Day(2), {{"60", "51", 10000}}, "first");
  Append(Day(3), {{"62", "50", 5000}}, "second");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;  // no dialog may open
  journal->MoveTo(0, 1);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  EXPECT_EQ(journal->Controller->Column(), 2) << "Enter edits the content";
  EXPECT_EQ(FocusedText(), "second");

  Retype("lost");
  Press({VK_ESCAPE});
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Journal()[1].first, "second");
  EXPECT_EQ(CellOf(journal, 2, 1), "second");
  EXPECT_EQ(GetFocus(), journal->Window);

  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  Retype("changed");
  SaveScreenShot("journal_row_edit", WindowRect(frame->Window));
  Press({VK_RETURN});
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, uint16_t>>{{"first", 0}, {"changed", 0}}));
  EXPECT_EQ(journal->CurrentRow, 1) << "the journal stands on the stored operation";
  EXPECT_EQ(CellOf(journal, 2, 1), "changed");
  EXPECT_GE(main->notices[50004], 1);
  EXPECT_TRUE(s.boxes.empty());
}

TEST_F(JournalTest, ADateTypedInTheRowPassesTheLockDate) {
  int32_t locked = Append(Day(1), {{"60", "51", 10000}}, "locked");
  int32_t id = Append(Day(10), {{"62", "50", 5000}}, "march");
  SetLockDate(true, Day(5));
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  // An operation before the lock date: Enter does nothing at all.
  journal->MoveTo(0, 0);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_TRUE(s.boxes.empty());

  journal->MoveTo(0, 1);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  Press({VK_SHIFT, VK_TAB});  // the document
  Press({VK_SHIFT, VK_TAB});  // the date
  ASSERT_TRUE(EditorOf(journal));
  ASSERT_EQ(journal->Controller->Column(), 1);
  ASSERT_EQ(journal->Controller->SubLine(), 0);
  TypeKeys("01032026");
  SaveScreenShot("journal_row_date", WindowRect(frame->Window));
  Press({VK_CONTROL, VK_RETURN});
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("предшествует ограничивающей дате"_ru), std::string::npos) << s.boxes[0];
  EXPECT_NE(s.boxes[0].find("Сохранение такой операции запрещено!"_ru), std::string::npos);
  // Refused: the row stays open on the date with what was typed; nothing is stored.
  ASSERT_TRUE(EditorOf(journal));
  EXPECT_EQ(journal->Controller->Column(), 1);
  EXPECT_EQ(Read(id)->Date, Day(10));

  TypeKeys("05032026");  // on the lock date itself
  Press({VK_CONTROL, VK_RETURN});
  EXPECT_EQ(s.boxes.size(), 1u);
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Read(id)->Date, Day(5));
  EXPECT_EQ(Read(locked)->Date, Day(1));
}

TEST_F(JournalTest, ARowEditNeverOverwritesAChangeStoredElsewhere) {
  int32_t id = Append(Day(2), {{"60", "51", 10000}}, "mine");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  SetFocus(journal->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  // Another workstation stores the operation while this one types in its row.
  auto other = Read(id);
  SetHeapPStr(other->Content, PStr("theirs").b);
  ASSERT_TRUE(HozOpDb->Update(other.get()));
  Retype("typed");
  Press({VK_CONTROL, VK_RETURN});
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0], trw::UiText(11027));
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Journal()[0].first, "theirs");
  Pump();
  EXPECT_EQ(CellOf(journal, 2, 0), "theirs") << "the journal shows what is stored";
}

TEST_F(JournalTest, EntriesAreChangedAndAddedInTheirRows) {
  Append(Day(2), {{"60", "51", 10000}}, "one");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_TRUE(pane);
  Script s;
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(pane));
  EXPECT_EQ(pane->Controller->Column(), 0) << "the debit first";
  Press({VK_TAB});
  Press({VK_TAB});
  ASSERT_TRUE(EditorOf(pane));
  EXPECT_EQ(pane->Controller->Column(), 3) << "without quantities Tab passes the quantity by";
  Retype("250");
  SaveScreenShot("entries_row_edit", WindowRect(frame->Window));
  Press({VK_CONTROL, VK_RETURN});
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sum, 25000);

  // F7 opens a new row under the entries.
  SetFocus(pane->Window);
  Press({VK_F7});
  ASSERT_TRUE(EditorOf(pane));
  EXPECT_EQ(pane->Controller->Column(), 0);
  TypeKeys("62");
  Press({VK_TAB});
  TypeKeys("50");
  Press({VK_TAB});
  Retype("30");
  Press({VK_CONTROL, VK_RETURN});
  if (EditorOf(pane)) Press({VK_ESCAPE});
  rows = ProvRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].debit, "62");
  EXPECT_EQ(rows[1].credit, "50");
  EXPECT_EQ(rows[1].sum, 3000);
  EXPECT_NE(StatusOf(pane).find("Итого по операции: 280.00"_ru), std::string::npos) << StatusOf(pane);

  // Esc on a changed entry leaves it as stored.
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(pane));
  Retype("70");
  Press({VK_ESCAPE});
  EXPECT_EQ(ProvRows()[0].debit, "60");
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
}
