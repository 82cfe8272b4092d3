// Operations and entries typed in the journal's rows, as a user types them:
// Enter opens the row, Esc leaves it as stored, Enter (or Ctrl+Enter) stores
// it by the rules of every store: a date before the lock date is refused with
// the system's text and the row stays open, and a change another workstation
// stored meanwhile is never overwritten. The operation dialog's entries are
// typed in its rows too; in list mode only an operation's first entry row
// edits it; a refresh while an entry row is typed keeps what was typed. With
// TRW_SHOT_DIR set, the rows being typed are saved as pictures.
#include "JournalFixture.h"
#include "KeyDrive.h"

#include "accounting/LockDate.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/HozOpInRow.h"
#include "accwindows/RekvWindow.h"
#include "accounting/Rekv.h"
#include "core/UiText.h"
#include "tables/TEditController.h"

using namespace journaltest;

namespace {

TEditController* EditorOf(TTableGrid* grid) {
  return grid->Controller && grid->Controller->Editor ? grid->Controller.get() : nullptr;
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

// Keys in a dialog pass its dialog manager first, as in the dialog's own loop.
void DialogPump() {
  int passes = 0;
  PumpUntil([&] { return ++passes > 3; });
}
void DialogKeys(std::initializer_list<WORD> keys) {
  PressKeys(keys);
  DialogPump();
}
void DialogType(const std::string& text) {
  for (char c : text) PressKeys({WORD(std::toupper(static_cast<unsigned char>(c)))});
  DialogPump();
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
  // The content takes up to three lines: Enter at the end of the text opens
  // the next one, Enter on the empty line stores the row.
  Press({VK_RETURN});
  Press({VK_RETURN});
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Journal(), (std::vector<std::pair<std::string, uint16_t>>{{"first", 0}, {"changed", 0}}));
  EXPECT_EQ(journal->CurrentRow, 1) << "the journal stands on the stored operation";
  EXPECT_EQ(CellOf(journal, 2, 1), "changed");
  EXPECT_GE(main->notices[50004], 1);
  EXPECT_TRUE(s.boxes.empty());
}

// The content takes up to three lines in its row: Enter at the end of a line
// opens the next line and the row grows to show it; Ctrl+Enter stores the row
// at once, whatever line the caret is on.
TEST_F(JournalTest, TheContentIsTypedOnTwoLinesInItsRow) {
  int32_t id = Append(Day(2), {{"60", "51", 10000}}, "first");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;  // no dialog may open
  journal->MoveTo(0, 0);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  Retype("one");
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal)) << "Enter opened a line in the row";
  TypeKeys("two");
  EXPECT_EQ(FocusedText(), "one\r\ntwo");
  RECT cell{}, editor{};
  ASSERT_TRUE(journal->CellLineRect(2, 0, -1, cell));
  GetWindowRect(journal->Controller->Editor->Window, &editor);
  EXPECT_GE(editor.bottom - editor.top, cell.bottom - cell.top) << "both lines are in sight";
  RECT oneLine{};
  ASSERT_TRUE(journal->CellLineRect(2, 1, -1, oneLine));  // the empty row below
  EXPECT_GE(cell.bottom - cell.top, 2 * (oneLine.bottom - oneLine.top) - 4) << "the row grew to its two lines";
  SaveScreenShot("journal_row_two_lines", WindowRect(frame->Window));
  Press({VK_CONTROL, VK_RETURN});
  EXPECT_FALSE(EditorOf(journal)) << "Ctrl+Enter stored the row";
  EXPECT_EQ(Journal()[0].first, "one\r\ntwo");
  EXPECT_EQ(Read(id)->Date, Day(2));
  EXPECT_TRUE(s.boxes.empty());
  SaveScreenShot("journal_row_two_lines_stored", WindowRect(frame->Window));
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
  Press({VK_RETURN});
  Press({VK_RETURN});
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

TEST_F(JournalTest, TheOperationDialogsEntriesAreTypedInTheirRows) {
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;  // the entry dialog never opens
  bool shown = false;
  s.dialogs["Новая хозяйственная операция"_ru] = [&](TUiDialog* dialog) {
    auto d = dynamic_cast<THozOpDialog*>(dialog);
    ASSERT_TRUE(d);
    shown = true;
    TProvGrid* g = d->Entries;
    SetFocus(g->Window);
    DialogKeys({VK_INSERT});
    ASSERT_TRUE(EditorOf(g)) << "Insert opens a new row";
    EXPECT_EQ(g->RowCount(), 1) << "the row being typed counts";
    DialogType("60");
    DialogKeys({VK_TAB});
    DialogType("51");
    DialogKeys({VK_TAB});
    ASSERT_TRUE(EditorOf(g));
    EXPECT_EQ(g->Controller->Column(), 3);
    DialogType("100");
    SaveScreenShot("dialog_entry_row", WindowRect(d->Window));
    DialogKeys({VK_CONTROL, VK_RETURN});
    EXPECT_FALSE(EditorOf(g));
    ASSERT_TRUE(IsWindow(d->Window)) << "the dialog stays";
    EXPECT_EQ(g->RowCount(), 1);
    EXPECT_NE(StatusOf(g).find("Итого по операции: 100.00"_ru), std::string::npos) << StatusOf(g);
    EXPECT_TRUE(Enabled(d, IDOK)) << "an entry makes the operation one to store";
    EXPECT_EQ(OpCount(), 0u) << "nothing is stored before OK";

    // A credit the chart lacks: the entry dialog's refusal, the row stays; Esc drops it and the dialog stays.
    SetFocus(g->Window);
    DialogKeys({VK_F7});
    ASSERT_TRUE(EditorOf(g));
    DialogType("62");
    DialogKeys({VK_TAB});
    DialogType("99");
    DialogKeys({VK_TAB});
    DialogType("5");
    DialogKeys({VK_CONTROL, VK_RETURN});
    ASSERT_FALSE(s.boxes.empty());
    EXPECT_NE(s.boxes.back().find("99"), std::string::npos) << s.boxes.back();
    EXPECT_TRUE(EditorOf(g)) << "refused, the row keeps what was typed";
    DialogKeys({VK_ESCAPE});
    EXPECT_FALSE(EditorOf(g));
    ASSERT_TRUE(IsWindow(d->Window)) << "Esc leaves the row, not the dialog";
    EXPECT_EQ(g->RowCount(), 1);

    // Enter changes the entry in its row.
    g->MoveTo(0, 0);
    SetFocus(g->Window);
    DialogKeys({VK_RETURN});
    ASSERT_TRUE(EditorOf(g));
    EXPECT_EQ(g->Controller->Column(), 0);
    DialogKeys({VK_TAB});
    DialogKeys({VK_TAB});
    SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
    DialogType("120");
    DialogKeys({VK_CONTROL, VK_RETURN});
    EXPECT_FALSE(EditorOf(g));
    EXPECT_NE(StatusOf(g).find("Итого по операции: 120.00"_ru), std::string::npos) << StatusOf(g);
    TypeInto(d->ContentInput, "row");
    Click(d, IDOK);
  };
  SetFocus(journal->Window);
  Press({VK_F7});
  ASSERT_TRUE(shown);
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "60");
  EXPECT_EQ(rows[0].credit, "51");
  EXPECT_EQ(rows[0].sum, 12000);
  EXPECT_EQ(Journal()[0].first, "row");
}

TEST_F(JournalTest, InListModeOnlyAnOperationsFirstEntryRowEditsIt) {
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfDocument | jfListMode);
  Append(Day(2), {{"60", "51", 10000}, {"62", "50", 2500}}, "first");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  ASSERT_TRUE(journal->ListMode);
  ASSERT_EQ(journal->RowCount(), 2);
  Script s;
  int dialogs = 0;
  s.dialogs["Редактирование хозяйственной операции"_ru] = [&](TUiDialog* d) {
    ++dialogs;
    Click(d, IDCANCEL);
  };
  // The second entry's row: the operation opens in its dialog.
  journal->MoveTo(0, 1);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(dialogs, 1);

  journal->MoveTo(0, 0);
  SetFocus(journal->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(journal));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(FocusedText(), "first");
  Retype("renamed");
  Press({VK_RETURN});  // a second line
  Press({VK_RETURN});  // the empty line stores
  EXPECT_FALSE(EditorOf(journal));
  EXPECT_EQ(Journal()[0].first, "renamed");
  EXPECT_EQ(ProvRows().size(), 2u) << "the entries stay";
  EXPECT_EQ(CellOf(journal, 2, 0), "renamed");
  EXPECT_TRUE(s.boxes.empty());
}

// The journal hears of a change of operations (another window or workstation
// stored one) while an entry is typed in its pane: what was typed stays, and
// the store goes on by the usual rules.
TEST_F(JournalTest, ARefreshWhileAnEntryRowIsTypedKeepsTheTyping) {
  int32_t id = Append(Day(2), {{"60", "51", 10000}}, "mine");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  TProvGrid* pane = journal->EntriesGrid;
  ASSERT_TRUE(pane);
  Script s;
  auto noticeArrives = [&] {
    SendMessageA(frame->Window, WM_COMMAND, NoticeHozOpsChanged, 0);  // as the main window passes it on
    Pump();
  };
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  Press({VK_RETURN});
  Press({VK_TAB});
  Press({VK_TAB});
  ASSERT_TRUE(EditorOf(pane));
  Retype("250");
  HWND before = GetFocus();
  Append(Day(1), {{"01", "10", 700}}, "elsewhere");
  noticeArrives();
  EXPECT_EQ(GetFocus(), before);
  EXPECT_EQ(journal->RowCount(), 2) << "the journal shows the new operation";
  EXPECT_EQ(journal->GetRowRecordId(journal->CurrentRow), id) << "and stays on the one being typed";
  ASSERT_TRUE(EditorOf(pane)) << "the row being typed stays open";
  EXPECT_EQ(pane->Controller->Column(), 3);
  EXPECT_EQ(FocusedText(), "250.00");
  // The store's own notice is handled as part of the store, not later over the next row.
  bool duringStore = false;
  main->onNotice = [&](WPARAM code) {
    if (code == NoticeHozOpsChanged) duringStore = pane->Controller && pane->Controller->RecordEditor;
  };
  Press({VK_CONTROL, VK_RETURN});
  main->onNotice = nullptr;
  EXPECT_TRUE(duringStore);
  EXPECT_FALSE(EditorOf(pane));
  EXPECT_EQ(Read(id)->Entries->Entry(0)->Sum, 25000);

  // A new row survives the refresh as well.
  SetFocus(pane->Window);
  Press({VK_F7});
  ASSERT_TRUE(EditorOf(pane));
  TypeKeys("62");
  noticeArrives();
  ASSERT_TRUE(EditorOf(pane));
  EXPECT_EQ(pane->RowCount(), 2);
  EXPECT_EQ(FocusedText(), "62");
  Press({VK_TAB});
  TypeKeys("50");
  Press({VK_TAB});
  Retype("30");
  Press({VK_CONTROL, VK_RETURN});
  ASSERT_EQ(Read(id)->Entries->Count, 2);
  EXPECT_EQ(Read(id)->Entries->Entry(1)->Sum, 3000);

  // The operation deleted elsewhere: the row cannot be stored, and the user is told so at once.
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(pane));
  TypeKeys("70");
  auto gone = Read(id);
  ASSERT_TRUE(HozOpDb->Delete(gone.get(), false));
  noticeArrives();
  EXPECT_FALSE(EditorOf(pane));
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0], trw::UiText(11027));
  EXPECT_EQ(OpCount(), 1u);
}

// Enter, then Shift+Tab on an operation without a document opens the
// document's line of the date cell: the row grows to show the line typed.
TEST_F(JournalTest, TheDocumentLineOpenedInARowOfOneLineIsShown) {
  Append(Day(2), {{"60", "51", 10000}}, "one");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  THozOpGrid* journal = frame->Journal();
  Script s;  // no dialog may open
  journal->MoveTo(0, 0);
  SetFocus(journal->Window);
  const int32_t cy = journal->CharSize().cy;
  ASSERT_EQ(journal->RowPixels[1], cy + 3) << "a row of one line";
  Press({VK_RETURN});
  Press({VK_SHIFT, VK_TAB});
  ASSERT_TRUE(EditorOf(journal));
  ASSERT_EQ(journal->Controller->Column(), 1);
  ASSERT_EQ(journal->Controller->SubLine(), 1) << "the document's line";
  TypeKeys("DOC-1");
  RECT cell{}, editor{};
  ASSERT_TRUE(journal->CellLineRect(1, 0, -1, cell));
  MapWindowPoints(journal->Window, nullptr, reinterpret_cast<POINT*>(&cell), 2);
  GetWindowRect(journal->Controller->Editor->Window, &editor);
  EXPECT_TRUE(IsWindowVisible(journal->Controller->Editor->Window));
  EXPECT_GE(journal->RowPixels[1], 2 * cy + 3) << "the row grew to its second line";
  EXPECT_GT(editor.top, cell.top + cy / 2) << "the editor is on the second line";
  EXPECT_LE(editor.bottom, cell.bottom + 2) << "inside the row";
  SaveScreenShot("journal_row_document_line", WindowRect(frame->Window));
  Press({VK_ESCAPE});
  EXPECT_TRUE(s.boxes.empty());
}

// Enter on an entry shows every cell of the row being edited, not only those
// the editor has passed.
TEST_F(JournalTest, EnterOnAnEntryKeepsItsCellsShown) {
  Append(Day(2), {{"60", "51", 10000}, {"62", "50", 2500}}, "one");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_TRUE(pane);
  Script s;
  pane->MoveTo(0, 0);
  SetFocus(pane->Window);
  const std::string before[] = {CellOf(pane, 0, 0), CellOf(pane, 1, 0), CellOf(pane, 3, 0)};
  EXPECT_EQ(before[1], "51");
  Press({VK_RETURN});
  ASSERT_TRUE(EditorOf(pane));
  EXPECT_EQ(pane->Controller->Column(), 0);
  EXPECT_EQ(CellOf(pane, 0, 0), before[0]);
  EXPECT_EQ(CellOf(pane, 1, 0), before[1]) << "the credit";
  EXPECT_EQ(CellOf(pane, 3, 0), before[2]) << "the sum";
  SaveScreenShot("entries_row_enter", WindowRect(frame->Window));
  Press({VK_ESCAPE});
  EXPECT_TRUE(s.boxes.empty());
}

// Closing the journal while an operation's row is typed asks what to do with
// it: Cancel keeps the window and the row with what was typed, No drops the
// row, Yes stores it through its checks. A row with nothing typed goes unasked.
TEST_F(JournalTest, ClosingTheWindowWithATypedRowAsksWhatToDoWithIt) {
  Append(Day(2), {{"60", "51", 10000}}, "first");
  auto openRow = [&](const std::string& text) -> TJournalFrame* {
    TJournalFrame* frame = Open();
    if (!frame) return nullptr;
    SetFocus(frame->Journal()->Window);
    Press({VK_RETURN});
    if (!EditorOf(frame->Journal())) return nullptr;
    if (!text.empty()) Retype(text);
    return frame;
  };
  auto close = [&](TJournalFrame* frame) {
    HWND window = frame->Window;
    SendMessageA(window, WM_CLOSE, 0, 0);
    Pump();
    return IsWindow(window) != FALSE;
  };
  const std::string question = trw::UiText(11030);
  Script s;
  TJournalFrame* frame = openRow("typed");
  ASSERT_TRUE(frame);
  s.recorder.Push(IDCANCEL);
  EXPECT_TRUE(close(frame)) << "Cancel keeps the window";
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0], question);
  ASSERT_TRUE(EditorOf(frame->Journal())) << "and the row open";
  EXPECT_EQ(FocusedText(), "typed");

  s.recorder.Push(IDNO);
  EXPECT_FALSE(close(frame));
  EXPECT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(Journal()[0].first, "first");

  frame = openRow("stored");
  ASSERT_TRUE(frame);
  s.recorder.Push(IDYES);
  EXPECT_FALSE(close(frame));
  EXPECT_EQ(s.boxes.size(), 3u);
  EXPECT_EQ(Journal()[0].first, "stored");

  frame = openRow("");
  ASSERT_TRUE(frame);
  EXPECT_FALSE(close(frame));
  EXPECT_EQ(s.boxes.size(), 3u) << "nothing typed, nothing asked";
}

// A requisite typed in its row: Enter opens the value only and stores it;
// F7 opens a new row where name, value and comment are typed; a new name that
// exists as a definition asks before it is stored, and keeps the definition.
TEST_F(JournalTest, ARequisiteIsTypedInItsRowAndANewOneInANewRow) {
  RekvDb = trw::ConstructObj<TRekvTable>([](TRekvTable&) { return true; }, db, tfQuietCreate);
  OprDb = trw::ConstructObj<TOprTable>([](TOprTable&) { return true; }, db, tfQuietCreate);
  ASSERT_TRUE(RekvDb && OprDb);
  auto put = [](TRekvTable* table, const char* name, const char* value, uint8_t kind) {
    std::unique_ptr<TRekvRec> r(NewRekvRec(PStr(name).b, kind));
    SetHeapPStr(r->Value, PStr(value).b);
    ASSERT_TRUE(SaveRecord(table, r.get()));
  };
  put(RekvDb, "ORG", "Romashka", kTypeRequisite);
  put(OprDb, "key", "1", kTypeDefinition);
  auto rows = [](TRekvTable* table) {
    std::vector<std::string> out;
    RereadCursors(table);
    ForEachRecord(table, [&](TDbRecord* r) {
      auto* rec = static_cast<TRekvRec*>(r);
      auto text = [](HeapPStr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); };
      out.push_back(text(rec->Name) + "=" + text(rec->Value) + ";" + text(rec->Comment));
      return false;
    });
    return out;
  };
  TRekvFrame* frame = OpenRekvWindow();
  Pump();
  ASSERT_TRUE(frame);
  TRekvGrid* grid = frame->Rows();
  SetFocus(grid->Window);
  Pump();
  Press({VK_RETURN});
  TEditController* c = EditorOf(grid);
  ASSERT_TRUE(c) << "Enter opens the row";
  EXPECT_EQ(c->Column(), 1) << "the value";
  int32_t sub = 0;
  EXPECT_NE(c->CanEditCell(c->Row(), 0, sub, false), 0) << "a stored row's name is not typed";
  Retype("Lutik");
  Press({VK_CONTROL, VK_RETURN});
  EXPECT_FALSE(EditorOf(grid));
  EXPECT_EQ(rows(RekvDb), (std::vector<std::string>{"ORG=lutik;"}));  // keys type lower case
  Press({VK_F7});
  c = EditorOf(grid);
  ASSERT_TRUE(c) << "F7 opens a new row";
  EXPECT_EQ(c->Column(), 0);
  EXPECT_EQ(grid->RowCount(), 2);
  Retype("key");
  Press({VK_TAB});
  Retype("2");
  Press({VK_TAB});
  Retype("note");
  Script s;
  Press({VK_CONTROL, VK_RETURN});
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("уже существует"_ru), std::string::npos) << s.boxes[0];
  std::vector<std::string> stored = rows(RekvDb);
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"ORG=lutik;", "key=2;note"}));
  EXPECT_EQ(rows(OprDb), (std::vector<std::string>{"key=1;"})) << "the definition stays";
  FreeObjNil(RekvDb);
  FreeObjNil(OprDb);
}
