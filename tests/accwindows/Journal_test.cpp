// The journal driven as a user drives it: F7 opens a new operation whose OK
// waits for input, Insert in its entries opens a new entry, two entries give
// their total, OK stores the operation numbered 1 and the journal stands on
// it; Enter changes it, Delete asks and deletes, Esc leaves without saving,
// and a date before the lock date is refused with the system's message.
// With TRW_SHOT_DIR set, the journal and the dialog are saved as pictures.
#include "JournalFixture.h"

#include "accounting/LockDate.h"
#include "accounting/WorkPeriod.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpInRow.h"
#include "database/Users.h"
#include "winframe/TUiDateInput.h"
#include "core/TClipboardStream.h"
#include "winframe/TUiValueBox.h"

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

// A long journal opens on its last operation, with that operation's entries
// in the pane: its rows are painted once, where they stay (not first at the
// top of the journal), and the bar shows the place.
TEST_F(JournalTest, ALongJournalOpensOnItsLastOperationPaintedOnce) {
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfFirstSum);
  int32_t last = 0;
  for (int i = 0; i < 60; ++i)
    last = Append(Day(1 + i / 3), {{"60", "51", 100 + i}, {"62", "50", 7}}, ("op " + std::to_string(i)).c_str());
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  uint64_t opening = journal->RowsFetched;
  EXPECT_EQ(journal->CurrentRow, 59);
  EXPECT_GT(journal->TopRow, 0);
  EXPECT_GE(journal->LastFullRow, 59);
  EXPECT_EQ(journal->GetRowRecordId(journal->CurrentRow), last);
  auto pane = static_cast<TProvGrid*>(journal->EntriesGrid);
  ASSERT_TRUE(pane->Op);
  EXPECT_EQ(pane->Op->Id, last);
  EXPECT_EQ(pane->RowCount(), 2);
  SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(journal->Window, SB_VERT, &bar));
  EXPECT_EQ(bar.nPos, journal->TopRow + 1);
  EXPECT_EQ(bar.nMax, 61);  // the rows and the new row after them
  // What one whole repaint asks for; the opening asked no more than that.
  InvalidateRect(journal->Window, nullptr, TRUE);
  UpdateWindow(journal->Window);
  uint64_t repaint = journal->RowsFetched - opening;
  EXPECT_GT(repaint, 10u);
  EXPECT_LE(opening, repaint);
  SaveScreenShot("journal_long", WindowRect(frame->Window));
}

// Contents of one, two and three lines (four show three): each row is as tall
// as its content, the journal still opens painted once, and the page keys
// bring the next screenful with each shown row asked once.
// A content longer than its column wraps at a blank onto the row's next
// line, and the row grows for it.
TEST_F(JournalTest, ALongContentWrapsAtABlankAndItsRowGrowsForIt) {
  const std::string content =
      "Оплата поставщику за материалы по счету N 145 от 01.12.2026 согласно договору поставки"_ru;
  Append(Day(2), {{"60", "51", 10000}}, "one");
  Append(Day(2), {{"60", "51", 10000}}, content.c_str());
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  const int32_t cy = journal->CharSize().cy;
  RECT cell{};
  ASSERT_TRUE(journal->CellLineRect(2, 1, -1, cell));
  HDC dc = GetDC(journal->Window);
  HGDIOBJ old = SelectObject(dc, journal->GetGridFont(false));
  std::vector<std::string> lines = CellTextLines(dc, PStr(content).b, cell.right - cell.left - 6, 3);
  SelectObject(dc, old);
  ReleaseDC(journal->Window, dc);
  ASSERT_EQ(lines.size(), 2u) << "the window is wide enough for two lines";
  EXPECT_EQ(lines[0] + " " + lines[1], content) << "broken at a blank, which is not shown";
  EXPECT_EQ(journal->RowPixels[1], cy + 3);
  EXPECT_EQ(journal->RowPixels[2], 2 * cy + 3) << "the row shows both lines";
  SaveScreenShot("journal_long_content", WindowRect(frame->Window));
}

TEST_F(JournalTest, RowsShowTheirContentsLinesAndPageKeysMoveAScreenful) {
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfFirstSum);
  const int pattern[] = {1, 3, 2, 1, 4, 1, 1, 3, 2, 2};
  std::vector<int> lines;
  for (int i = 0; i < 60; ++i) {
    int n = pattern[i % 10];
    std::string content = "op " + std::to_string(i);
    for (int k = 1; k < n; ++k) content += "\r\nline " + std::to_string(k + 1);
    Append(Day(1 + i / 3), {{"60", "51", 100 + i}}, content.c_str());
    lines.push_back(std::min(n, 3));
  }
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  const uint64_t opening = journal->RowsFetched;
  EXPECT_EQ(journal->CurrentRow, 59);
  EXPECT_GE(journal->LastFullRow, 59);
  // No row is asked twice: placing the last row at the bottom asks no more
  // rows than one-line rows would fill the screen with (they are asked in
  // their order), and the paint asks none again.
  const int32_t cy = journal->CharSize().cy;
  const uint64_t screen = uint64_t((journal->ClientSize().cy - journal->HeaderHeight() - 1) / (cy + 4) + 1);
  EXPECT_LE(opening, screen);
  auto shown = [&](const char* what) {
    SCOPED_TRACE(what);
    for (int32_t slot = 1; slot < journal->PaintedRowSlots; ++slot) {
      int32_t row = journal->TopRow + slot - 1;
      if (row < 60) EXPECT_EQ(journal->RowPixels[slot], lines[size_t(row)] * cy + 3) << "row " << row;
    }
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(journal->Window, SB_VERT, &bar));
    EXPECT_EQ(int32_t(bar.nPage), journal->LastFullRow - journal->TopRow + 1);
    EXPECT_EQ(bar.nPos, journal->TopRow + 1);
    auto pane = static_cast<TProvGrid*>(journal->EntriesGrid);
    ASSERT_TRUE(pane && pane->Op);
    EXPECT_EQ(pane->Op->Id, journal->GetRowRecordId(journal->CurrentRow));
  };
  shown("opened");
  PressKeys({VK_CONTROL, VK_PRIOR});
  Pump();
  ASSERT_EQ(journal->TopRow, 0);
  shown("first screen");
  SaveScreenShot("journal_row_heights", WindowRect(frame->Window));
  EXPECT_EQ(CellOf(journal, 2, 1), "op 1\r\nline 2\r\nline 3");
  for (int i = 0; i < 2; ++i) {
    const int32_t oldLast = journal->LastFullRow, oldCurrent = journal->CurrentRow, oldTop = journal->TopRow;
    const uint64_t before = journal->RowsFetched;
    PressKeys({VK_NEXT});
    Pump();
    shown("PageDown");
    EXPECT_EQ(journal->TopRow, oldLast + 1);  // the next screenful, nothing passed over
    EXPECT_EQ(journal->CurrentRow - journal->TopRow, oldCurrent - oldTop);
    EXPECT_LE(journal->RowsFetched - before, uint64_t(journal->PaintedRowSlots));  // each shown row once
  }
  const int32_t oldTop = journal->TopRow;
  const uint64_t before = journal->RowsFetched;
  PressKeys({VK_PRIOR});
  Pump();
  shown("PageUp");
  EXPECT_LT(journal->TopRow, oldTop);
  EXPECT_GE(journal->LastFullRow, oldTop - 1);
  EXPECT_LE(journal->RowsFetched - before, screen + 3);  // and the room of a tall row left below
}

TEST_F(JournalTest, AnOperationWithTwoEntriesIsEnteredThroughTheDialog) {
  // With editing in the row of entries forbidden, Insert opens the entry dialog.
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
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
  EXPECT_GE(main->notices[50004], 1);  // the main window was told that operations changed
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
}

TEST_F(JournalTest, EnterChangesDeleteAsksAndEscLeavesWithoutSaving) {
  Append(Day(2), {{"60", "51", 10000}}, "first");
  Append(Day(3), {{"62", "50", 5000}}, "second");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  ASSERT_EQ(journal->RowCount(), 2);
  SaveScreenShot("journal", WindowRect(frame->Window));
  // With editing in the row forbidden, Enter changes the operation in the dialog.
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditJournal);
  Script s;
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    EXPECT_EQ(TextOf(d->ContentInput), "second");
    TypeInto(d->ContentInput, "changed");
    Click(d, IDOK);
  };
  journal->MoveTo(0, 1);
  SetFocus(journal->Window);
  PressKeys({VK_RETURN});
  Pump();
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, uint16_t>>{{"first", 0}, {"changed", 0}}));
  EXPECT_EQ(journal->CurrentRow, 1);  // the journal stands on the changed operation

  // Esc in the dialog leaves it: nothing is stored.
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    TypeInto(d->ContentInput, "lost");
    PressKeys({VK_ESCAPE});
    Pump();
    if (IsWindow(d->Window)) Click(d, IDCANCEL);
  };
  SetFocus(journal->Window);
  PressKeys({VK_RETURN});
  Pump();
  EXPECT_EQ(Journal()[1].first, "changed");

  // Delete asks with the content; No keeps it, Yes deletes it.
  s.recorder.Push(IDNO);
  SetFocus(journal->Window);
  PressKeys({VK_DELETE});
  Pump();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("Удалить хозяйственную операцию"_ru), std::string::npos);
  EXPECT_NE(s.boxes[0].find("changed"), std::string::npos);
  EXPECT_EQ(OpCount(), 2u);
  s.recorder.Push(IDYES);
  PressKeys({VK_DELETE});
  Pump();
  EXPECT_EQ(OpCount(), 1u);
  EXPECT_EQ(journal->RowCount(), 1);
  EXPECT_EQ(Journal()[0].first, "first");
  EXPECT_EQ(journal->CurrentRow, 0);  // on the operation above, not on the empty new row
}

TEST_F(JournalTest, DatesBeforeTheLockDateAndOutsideTheWorkingPeriod) {
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  SetLockDate(true, AddToDayNum(TodayDayNum(), 1, 0, 0));
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  Script s;
  s.dialogs["Новая проводка"_ru] = [&](TUiDialog* d) { EnterEntry(d, "60", "51", "100"); };
  bool stayed = false;
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    SetFocus(d->Entries->Window);
    PressKeys({VK_INSERT});
    Pump();
    Click(d, IDOK);  // today lies before the lock date: refused, the dialog stays
    stayed = IsWindow(d->Window) != FALSE;
    Click(d, IDCANCEL);
  };
  SetFocus(frame->Journal()->Window);
  PressKeys({VK_F7});
  Pump();
  EXPECT_TRUE(stayed);
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("предшествует ограничивающей дате"_ru), std::string::npos) << s.boxes[0];
  EXPECT_NE(s.boxes[0].find("Сохранение такой операции запрещено!"_ru), std::string::npos);
  EXPECT_EQ(OpCount(), 0u);

  // Dated on the lock date: stored. A working period of the next month asks, and No keeps the dialog.
  SetLockDate(true, TodayDayNum());
  uint8_t kind = JournalSettingsBlock[kWorkPeriodKindByte];
  DayNum next = AddToDayNum(TodayDayNum(), 0, 1, 0);
  JournalSettingsBlock[kWorkPeriodKindByte] = kWorkPeriodArbitrary;
  SetSettingsWord(JournalSettingsBlock, kWorkPeriodStartByte, uint16_t(next));
  SetSettingsWord(JournalSettingsBlock, kWorkPeriodEndByte, uint16_t(AddToDayNum(next, 27, 0, 0)));
  s.boxes.clear();
  int tries = 0;
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    SetFocus(d->Entries->Window);
    PressKeys({VK_INSERT});
    Pump();
    s.recorder.Push(IDNO);
    Click(d, IDOK);
    ++tries;
    s.recorder.Push(IDYES);
    Click(d, IDOK);
  };
  SetFocus(frame->Journal()->Window);
  PressKeys({VK_F7});
  Pump();
  JournalSettingsBlock[kWorkPeriodKindByte] = kind;
  EXPECT_EQ(tries, 1);
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_NE(s.boxes[0].find("выходит за пределы рабочего периода"_ru), std::string::npos) << s.boxes[0];
  EXPECT_EQ(OpCount(), 1u);
}

TEST_F(JournalTest, AccountsWithDifferentUnitsAsk) {
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  TScetRec* kg = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  kg->Unit = PStr("кг"_ru);
  ASSERT_EQ(PlScetDb->Insert(kg), 0);
  delete kg;
  TScetRec* pc = NewScetRec(PStr("43"), 1 | sfQuantity, PStr("items"));
  pc->Unit = PStr("шт"_ru);
  ASSERT_EQ(PlScetDb->Insert(pc), 0);
  delete pc;
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  Script s;
  bool stayed = false;
  s.dialogs["Новая проводка"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<TProvDialog*>(dialog);
    TypeInto(d->DebitInput, "41");
    TypeInto(d->CreditInput, "43");
    TypeInto(d->SumInput, "100");
    s.recorder.Push(IDCANCEL);
    Click(d, IDOK);
    stayed = IsWindow(d->Window) != FALSE;
    Click(d, IDCANCEL);
  };
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    SetFocus(d->Entries->Window);
    PressKeys({VK_INSERT});
    Pump();
    EXPECT_EQ(d->Entries->RowCount(), 0);
    Click(d, IDCANCEL);
  };
  SetFocus(frame->Journal()->Window);
  PressKeys({VK_F7});
  Pump();
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(s.boxes.empty());
  EXPECT_NE(s.boxes[0].find("Счета имеют различные единицы измерения"_ru), std::string::npos) << s.boxes[0];
}

TEST_F(JournalTest, AnEntryDeletedInTheLowerPaneIsStoredUnderTheOperationsLock) {
  Append(Day(2), {{"60", "51", 10000}, {"62", "50", 5000}}, "two");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_TRUE(pane);
  ASSERT_EQ(pane->RowCount(), 2);
  Script s;
  pane->MoveTo(0, 1);
  SetFocus(pane->Window);
  PressKeys({VK_DELETE});
  Pump();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("62 <-> 50"), std::string::npos) << s.boxes[0];
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "60");
  EXPECT_EQ(pane->RowCount(), 1);
}

TEST_F(JournalTest, ANumberTypedInTheNumberColumnGoesToThatRow) {
  for (int d = 1; d <= 12; ++d) Append(Day(d), {{"60", "51", 100 * d}}, "op");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  TGridSearchState state;
  state.Column = 0;
  int32_t row = -1;
  const std::pair<const char*, int32_t> cases[] = {{"11", 10}, {"1", 0}, {"0", -1}, {"13", -1}, {"x", -1}};
  for (auto& [text, expected] : cases) {
    row = -1;
    bool found = journal->FindSearchRow(PStr(text), state, row);
    EXPECT_EQ(found ? row : -1, expected) << text;
  }
}

TEST_F(JournalTest, ReplacingInTheContentStoresEachOperationUnderTheDateChecks) {
  Append(Day(2), {{"60", "51", 10000}}, "rent march");
  Append(Day(3), {{"62", "50", 5000}}, "rent april");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;
  journal->SearchColumn = 2;
  journal->MoveTo(2, 0);
  journal->BeginReplace();
  EXPECT_TRUE(journal->ReplaceInCell(PStr("RENT"), PStr("lease"), true));
  journal->EndReplace(true);
  EXPECT_EQ(Journal()[0].first, "lease march");
  EXPECT_EQ(Journal()[1].first, "rent april");
  // An operation before the lock date is not changed: the store refuses it with the system's text.
  SetLockDate(true, Day(3));
  journal->MoveTo(2, 0);
  EXPECT_FALSE(journal->ReplaceInCell(PStr("lease"), PStr("rent"), false));
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("предшествует ограничивающей дате"_ru), std::string::npos);
  EXPECT_EQ(Journal()[0].first, "lease march");
}

TEST_F(JournalTest, TheNumbersMenuCopiesTheUniqueIdentifier) {
  int32_t id = Append(Day(2), {{"60", "51", 10000}}, "with uuid");
  PStr expected;
  GetHozOpUuidText(Read(id).get(), expected);
  ASSERT_EQ(expected.Len(), 32);
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  Script s;
  std::string menuFirst;
  s.recorder.onShow = [&, inner = s.recorder.onShow](const TModalRequest& r) {
    if (r.kind == TModalKind::PopupMenu) {
      char text[128] = "";
      GetMenuStringA(static_cast<HMENU>(r.dialog), 0, text, sizeof text, MF_BYPOSITION);
      menuFirst = text;
      s.recorder.Push(int(CmdCopy));
      return;
    }
    inner(r);
  };
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d->NumberBox && d->NumberBox->Inner);
    char number[16] = "";
    GetWindowTextA(d->NumberBox->Inner->Window, number, sizeof number);
    EXPECT_EQ(std::string(number), "1");
    RECT r = WindowRect(d->NumberBox->Inner->Window);
    SendMessageA(d->NumberBox->Inner->Window, WM_CONTEXTMENU, WPARAM(d->NumberBox->Inner->Window),
                 MAKELPARAM(r.left + 2, r.top + 2));
    Pump();
    Click(d, IDCANCEL);
  };
  SetFocus(frame->Journal()->Window);
  PressKeys({VK_F4});
  Pump();
  EXPECT_EQ(menuFirst, "UUID: " + std::string(expected.View()));
  char* text = ClipboardGetText(nullptr);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text), std::string(expected.View()));
  CStrDispose(text);
}

TEST_F(JournalTest, AChangeStoredElsewhereIsNotOverwrittenFromTheLowerPane) {
  int32_t id = Append(Day(2), {{"60", "51", 10000}, {"62", "50", 5000}}, "two");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_EQ(pane->RowCount(), 2);
  // Another workstation adds an entry after the pane read the operation.
  auto other = Read(id);
  TProvRec* added = NewProvRec();
  added->Debit = PStr("10");
  added->Credit = PStr("60");
  added->Sum = 700;
  other->Entries->Insert(added);
  ASSERT_TRUE(HozOpDb->Update(other.get()));
  Script s;
  pane->MoveTo(0, 1);
  SetFocus(pane->Window);
  PressKeys({VK_DELETE});
  Pump();
  // Nothing is deleted unseen: the pane now shows the stored three entries.
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_EQ(ProvRows().size(), 3u);
  EXPECT_EQ(pane->RowCount(), 3);
}

// F4 in the lower pane changes the entry the pane shows, its operation matched
// by identity: an operation another workstation put in front of it meanwhile
// is left alone; an entry added to it elsewhere shows first, and nothing opens.
TEST_F(JournalTest, TheEntryDialogChangesTheEntryThePaneShows) {
  int32_t shown = Append(Day(2), {{"60", "51", 10000}, {"62", "50", 5000}}, "shown");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_EQ(pane->RowCount(), 2);
  int32_t front = Append(Day(1), {{"10", "60", 300}, {"01", "60", 400}}, "in front");
  Script s;
  std::string opened;
  s.dialogs["Редактирование проводки"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<TProvDialog*>(dialog);
    ASSERT_TRUE(d);
    opened = TextOf(d->DebitInput) + "/" + TextOf(d->CreditInput);
    TypeInto(d->SumInput, "7");
    Click(d, IDOK);
  };
  pane->MoveTo(0, 1);
  SetFocus(pane->Window);
  PressKeys({VK_F4});
  Pump();
  EXPECT_EQ(opened, "62/50");
  auto op = Read(shown);
  ASSERT_EQ(op->Entries->Count, 2);
  EXPECT_EQ(op->Entries->Entry(1)->Sum, 700);
  auto other = Read(front);
  ASSERT_EQ(other->Entries->Count, 2);
  EXPECT_EQ(other->Entries->Entry(1)->Sum, 400) << "the operation in front is untouched";

  // Changed elsewhere after the pane read it: the pane shows the stored entries first.
  op = Read(shown);
  TProvRec* added = NewProvRec();
  added->Debit = PStr("10");
  added->Credit = PStr("60");
  added->Sum = 900;
  op->Entries->AtInsert(0, added);
  ASSERT_TRUE(HozOpDb->Update(op.get()));
  opened.clear();
  pane->MoveTo(0, 1);
  SetFocus(pane->Window);
  PressKeys({VK_F4});
  Pump();
  EXPECT_EQ(opened, "");
  EXPECT_EQ(pane->RowCount(), 3);
  EXPECT_EQ(Read(shown)->Entries->Entry(1)->Sum, 10000);
}

// With "InsBefore" on in the program's settings, Insert stores a new operation
// of the current one's date before it (numbers in the date move up) and opens
// the dialog to change it; off, Insert adds as F7 does.
TEST_F(JournalTest, InsertPutsANewOperationBeforeTheCurrentOneWhenTheSettingsAskForIt) {
  static std::string ini;
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  ini = std::string(dir) + "trw_insbefore_test.ini";
  DeleteFileA(ini.c_str());
  TAppIniNames names;
  names.ProgramIniName = [](std::string* name) {
    *name = ini;
    return true;
  };
  SetAppIniNames(names);
  IniWriteBool(ini, "HozOp", "InsBefore", true);
  Append(Day(2), {{"60", "51", 100}}, "first");
  Append(Day(2), {{"62", "50", 200}}, "second");
  Append(Day(3), {{"01", "10", 300}}, "third");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  journal->MoveTo(0, 1);
  Script s;
  int changed = 0, added = 0;
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    ++changed;
    EXPECT_EQ(TextOf(d->DateInput), "02.03.2026");
    EXPECT_EQ(TextOf(d->ContentInput), "");
  };
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog*) { ++added; };
  SetFocus(journal->Window);
  PressKeys({VK_INSERT});
  Pump();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, uint16_t>>{
                           {"first", 0}, {"", 1}, {"second", 2}, {"third", 0}}));
  EXPECT_EQ(journal->CurrentRow, 1) << "the journal stands on the inserted operation";

  IniWriteBool(ini, "HozOp", "InsBefore", false);
  SetFocus(journal->Window);
  PressKeys({VK_INSERT});
  Pump();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(OpCount(), 4u) << "the cancelled dialog added nothing";
  SetAppIniNames(TAppIniNames());
  DeleteFileA(ini.c_str());
}

TEST_F(JournalTest, ThePriceButtonTakesTheStocksPriceAndComputesTheSum) {
  SetSettingsWord(OptionsBlock, kNoRowEditWordByte, kNoRowEditEntries);
  TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("кг"_ru);
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  delete goods;
  Append(Day(1), {{"41", "60", 100000, 0, 10}}, "bought 10 at 100");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  Script s;
  std::string sum, price;
  s.dialogs["Новая проводка"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<TProvDialog*>(dialog);
    TypeInto(d->DebitInput, "62");
    TypeInto(d->CreditInput, "41");
    TypeInto(d->QtyInput, "2");
    Click(d, CmdFillPrice);
    price = TextOf(d->PriceInput);
    sum = TextOf(d->SumInput);
    Click(d, IDCANCEL);
  };
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    SetFocus(d->Entries->Window);
    PressKeys({VK_INSERT});
    Pump();
    Click(d, IDCANCEL);
  };
  SetFocus(frame->Journal()->Window);
  PressKeys({VK_F7});
  Pump();
  EXPECT_NE(price.find("100"), std::string::npos) << price;
  EXPECT_NE(sum.find("200"), std::string::npos) << sum;
}

TEST_F(JournalTest, AStoreOfAWorkPlaceTheUserMayNotUseIsRefusedWithAMessage) {
  ASSERT_TRUE(UserDb && UserDb->CurrentUser);
  PStr saved = UserDb->CurrentUser->WorkPlaces2;
  UserDb->CurrentUser->WorkPlaces2 = PStr("1");
  auto op = MakeOp(Day(2), {{"60", "51", 100}}, "elsewhere");
  op->WorkPlace = 7;
  Script s;
  EXPECT_FALSE(StoreHozOp(nullptr, op.get(), kNoDate, true));
  op->WorkPlace = 1;
  EXPECT_TRUE(StoreHozOp(nullptr, op.get(), kNoDate, true));
  UserDb->CurrentUser->WorkPlaces2 = saved;
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("7"), std::string::npos) << s.boxes[0];
  EXPECT_EQ(OpCount(), 1u);
}
