// The error window: made on the first message of a run under the main window,
// one of its kind, rows with their texts and level tags, the clear command.
// With TRW_SHOT_DIR set the window is saved as errorwin.bmp.
#include <string>

#include "TestFolders.h"
#include "blankwin/errorwin/ErrorWin.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "ModalScript.h"
#include "formula/runtime/Module.h"
#include "tables/FrameFixture.h"
#include "winframe/Shot.h"

namespace {
// GetRowCells hands over a linked chain of cell nodes that the caller must free, so the text is
// copied into a string before the chain goes. Column 2 is reached by two steps along Next. A row
// with fewer cells gives an empty text.
std::string CellText(TTableGrid* grid, int32_t row, int column) {
  TTaggedStrNode* chain = grid->GetRowCells(row);
  TTaggedStrNode* node = chain;
  for (int i = 0; node && i < column; ++i) node = static_cast<TTaggedStrNode*>(node->Next);
  std::string text;
  if (node) {
    PStr t;
    PStrFromHeap(node->Text, t);
    text = std::string(t.View());
  }
  // Freed from the head, not from the node the walk stopped at, or the cells before it would be
  // lost.
  ListFreeAll(chain);
  return text;
}
// Walks the chain as CellText does. A missing cell gives -1 and not 0, because 0 is the real tag
// of plain messages and warnings, and a lost cell would otherwise pass for one of them.
int32_t CellTag(TTableGrid* grid, int32_t row, int column) {
  TTaggedStrNode* chain = grid->GetRowCells(row);
  TTaggedStrNode* node = chain;
  for (int i = 0; node && i < column; ++i) node = static_cast<TTaggedStrNode*>(node->Next);
  int32_t tag = node ? node->Tag : -1;
  ListFreeAll(chain);
  return tag;
}

// A program that raises one message of every level, the errors last.
bool RaiseAllLevels(TFormulaModule* m) {
  // The first two messages are expected with the bare file name, so each run starts without a
  // position. The same module is run more than once.
  m->ReaderLine = m->ReaderColumn = 0;
  SetSourceName(m, PStr("C:\\FORMS\\AKT.BLW"));
  m->AddLine(PStr("A = 1"));
  m->AddLine(PStr("B = A +"));
  ReportMessage(m, PStr("Начало расчета"_ru), kMsgMessage);
  ReportWarning(m, PStr("Поле пусто"_ru));
  m->SetTextPos(2, 8);
  ReportSyntaxError(m, PStr("Ожидается выражение"_ru));
  ReportFatalError(m, PStr("Недостаточно памяти"_ru));
  ReportRunError(m, PStr("Деление на ноль"_ru));
  // RunModule hands this result back, so the tests see a failed run.
  return false;
}

class ErrorWinTest : public FrameTest {
 protected:
  // The base fixture comes first because it makes the main window. The error hooks and the runner
  // are set outside the fixture object, so TearDown has to take them off again.
  void SetUp() override {
    FrameTest::SetUp();
    ResetErrorState();
    InstallErrorWindow();
    // The runner stands in for a compiled program: RunModule calls it with the module instead of
    // needing real code.
    SetDirectRunner(RaiseAllLevels);
  }
  // The error window is a child of the main window's client area, so it is freed before the base
  // fixture ends the frame. It may not exist: a test may have freed it itself.
  void TearDown() override {
    SetDirectRunner(nullptr);
    SetErrorWindowHooks({});
    if (TErrorWin* w = FindErrorWin()) TUiObject::Free(w);
    FrameTest::TearDown();
  }
};
}  // namespace

TEST_F(ErrorWinTest, ErrorsOfEveryLevelReachTheWindow) {
  EXPECT_EQ(FindErrorWin(), nullptr);
  TFormulaModule* m = TFormulaModule::Create(main, PStr("PROGRAM"), 0, nullptr);
  EXPECT_FALSE(RunModule(m));
  Settle();
  TErrorWin* w = FindErrorWin();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetParent(w->Window), main->Client->Window);
  EXPECT_EQ(SendMessageA(w->Window, WmUiGetWindowKind, 0, 0), kErrorWinKind);
  TTableGrid* g = w->Grid;
  ASSERT_EQ(g->RowCount(), 5);
  EXPECT_EQ(CellText(g, kHeaderRow, 0), "Время"_ru);
  EXPECT_EQ(CellText(g, kHeaderRow, 2), "Сообщение"_ru);
  // The expected rows in the order of raising. The plain message and the warning share tag 0, the
  // syntax and run errors share 0x100000, and the fatal error alone has 0x200000.
  struct Row {
    const char* text;
    int32_t tag;
    const char* position;
  } rows[] = {
      {"Начало расчета"_ru, 0, "AKT.BLW"},
      {"Поле пусто"_ru, 0, "AKT.BLW"},
      {"Ожидается выражение"_ru, 0x100000, "AKT.BLW :(8,2)"},
      {"Недостаточно памяти"_ru, 0x200000, "AKT.BLW :(8,2)"},
      {"Деление на ноль"_ru, 0x100000, "AKT.BLW :(8,2)"},
  };
  for (int i = 0; i < 5; ++i) {
    // Column 2 holds the message and its tag, column 1 the position.
    EXPECT_EQ(CellText(g, i, 2), rows[i].text);
    EXPECT_EQ(CellTag(g, i, 2), rows[i].tag) << i;
    EXPECT_EQ(CellText(g, i, 1), rows[i].position) << i;
  }
  PStr title;
  g->GetTitle(title);
  EXPECT_EQ(title.View(), "Ошибки - PROGRAM"_ru);
  GetErrorTitle(title);
  // The title is the first message of the run whatever its level: here a plain message, not the
  // first error.
  EXPECT_EQ(title.View(), "Начало расчета"_ru);

  // A second run reuses the one window and starts with its own messages.
  EXPECT_FALSE(RunModule(m));
  Settle();
  EXPECT_EQ(FindErrorWin(), w);
  // Five rows and not ten: those of the first run are gone.
  EXPECT_EQ(g->RowCount(), 5);
  if (getenv("TRW_SHOT_DIR")) {
    MoveWindow(w->Window, 10, 10, 760, 260, TRUE);
    // Puts the cursor on the last row before the picture is taken; Settle then lets the move and
    // the new size take effect.
    g->MoveTo(1, 4);
    Settle();
    RECT r;
    GetWindowRect(main->Window, &r);
    SaveScreenShot("errorwin", r);
  }
  delete m;
}

TEST_F(ErrorWinTest, ClearCommandAndQuietMode) {
  BeginQuietErrors();
  ReportError(nullptr, "quiet", kMsgRunError);
  EndQuietErrors();
  EXPECT_EQ(FindErrorWin(), nullptr);  // nothing was posted, no window made
  // A null module is accepted: a message need not belong to a program.
  ReportError(nullptr, "loud", kMsgRunError);
  TErrorWin* w = FindErrorWin();
  ASSERT_NE(w, nullptr);
  TErrorGrid* g = w->ErrorGrid();
  EXPECT_TRUE(g->IsCommandEnabled(kCmdClearErrors));
  // DoCommand takes the command by reference and sets it to 0 once handled, so it needs a
  // variable, and the 0 shows that the grid took it.
  uint16_t command = kCmdClearErrors;
  g->DoCommand(command);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(g->RowCount(), 0);
  // With no rows left there is nothing to clear, while opening the log does not depend on rows.
  EXPECT_FALSE(g->IsCommandEnabled(kCmdClearErrors));
  EXPECT_TRUE(g->IsCommandEnabled(kCmdOpenErrorLog));
}

namespace {
// The openers below write here what they were called with. It is emptied before each case, so an
// empty text means that no opener ran.
std::string gOpened;
// Makes an empty file. The cases depend on which files exist, not on what they hold.
void Touch(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
}
}  // namespace

TEST_F(ErrorWinTest, SourceOfAMessageOpensByTheKindOfItsFile) {
  std::string dir = trwtest::FreshTempFolder("trw_errsrc") + "\\";
  for (const char* f : {"LIB.KCL", "LIB.TRL", "ONLY.KCL", "TEXT.TRS"}) Touch(dir + f);
  TSourceOpeners openers;
  openers.blankAtGraph = [](const std::string& p, const std::string& g, int32_t c) {
    gOpened = "graph " + FileNamePart(p) + " " + g + " " + std::to_string(c);
  };
  openers.blankAtPosition = [](const std::string& p, int32_t c, int32_t l) {
    gOpened = "blank " + FileNamePart(p) + " " + std::to_string(c) + "," + std::to_string(l);
  };
  openers.tipOpFile = [](const std::string& p, int32_t c, int32_t l) {
    gOpened = "tipop " + FileNamePart(p) + " " + std::to_string(c) + "," + std::to_string(l);
  };
  openers.editor = [](const std::string& p, int32_t c, int32_t l) {
    gOpened = "editor " + FileNamePart(p) + " " + std::to_string(c) + "," + std::to_string(l);
  };
  // Replaces the installation from SetUp, which had no openers of the test's own.
  InstallErrorWindow(openers);
  struct Case {
    std::string position;
    int32_t line, column;
    const char* opened;
  } cases[] = {
      {"", 1, 1, ""},
      {" A.blw ;SUMMA", 0, 3, "graph A.blw SUMMA 3"},
      {"A.BLW;SUMMA", 4, 3, "blank A.BLW 3,4"},
      {"A.BLW;", 0, 0, "blank A.BLW 0,0"},
      {"OPS.TOP;", 2, 5, "tipop OPS.TOP 5,2"},
      {dir + "LIB.KCL;", 7, 1, "editor LIB.TRL 1,7"},
      {dir + "ONLY.KCL;", 7, 1, ""},  // no source text beside it
      {dir + "TEXT.TRS;", 3, 2, "editor TEXT.TRS 2,3"},
      {dir + "MISSING.TRS;", 3, 2, ""},
  };
  for (const Case& c : cases) {
    gOpened.clear();
    TErrorMessage* m = TErrorMessage::Create("e", kMsgRunError);
    m->AppendPosition(c.position);
    m->Line = c.line;
    m->Column = c.column;
    OpenMessageSource(*m);
    EXPECT_EQ(gOpened, c.opened) << c.position;
    delete m;
  }
  // Enter on a row opens its message's source.
  TFormulaModule* m = TFormulaModule::Create(main, PStr("P"), 0, nullptr);
  SetSourceName(m, PStr("OPS.TOP"));
  m->AddLine(PStr("x"));
  m->SetTextPos(1, 9);
  ReportRunError(m, PStr("bad"));
  TErrorGrid* g = FindErrorWin()->ErrorGrid();
  g->MoveTo(0, 0);
  gOpened.clear();
  uint16_t command = kCmdOpenRowSource;
  g->DoCommand(command);
  EXPECT_EQ(command, 0);
  EXPECT_EQ(gOpened, "tipop OPS.TOP 9,1");
  delete m;
  // RemoveDirectoryA removes only an empty folder, so the files go first.
  for (const char* f : {"LIB.KCL", "LIB.TRL", "ONLY.KCL", "TEXT.TRS"}) DeleteFileA((dir + f).c_str());
  RemoveDirectoryA(dir.c_str());
}

// Under a modal dialog the window cannot be reached: the first message of the
// failed run is also shown in an error box; a warning alone shows nothing.
TEST_F(ErrorWinTest, FailedRunUnderAModalDialogAlsoShowsABox) {
  TModalRecorder boxes;
  TFormulaModule* m = TFormulaModule::Create(main, PStr("PROGRAM"), 0, nullptr);
  // This run also returns false but raises only a warning, so the missing box is due to the level
  // and not to the result.
  SetDirectRunner([](TFormulaModule* mod) {
    ReportWarning(mod, PStr("only a warning"));
    return false;
  });
  // A modal dialog disables its owner; disabling the main window by hand gives the same state
  // without a dialog.
  EnableWindow(main->Window, FALSE);
  EXPECT_FALSE(RunModule(m));
  EXPECT_TRUE(boxes.Shown().empty());
  SetDirectRunner(RaiseAllLevels);
  EXPECT_FALSE(RunModule(m));
  // Five messages, yet one box.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Начало расчета"_ru);
  EnableWindow(main->Window, TRUE);
  EXPECT_FALSE(RunModule(m));  // the main window is enabled: the window alone
  EXPECT_EQ(boxes.Shown().size(), 1u);
  delete m;
}

// The window's own items stand at the end of the Edit menu while its table has
// the focus, and only then.
TEST_F(ErrorWinTest, EditMenuCarriesTheWindowsItemsWhileItHasTheFocus) {
  // Two items of the menu's own. With the table focused the count is 6: these two, a separator,
  // the clear command, another separator and the log command.
  HMENU edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, CmdCut, "Cut");
  AppendMenuA(edit, MF_STRING, 170, "All");
  InsertMenuA(GetMenu(main->Window), 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
  ReportError(nullptr, "e", kMsgRunError);
  TErrorWin* w = FindErrorWin();
  ASSERT_NE(w, nullptr);
  HWND grid = w->Grid->Window;
  auto itemText = [&](int at) {
    char text[64] = {};
    GetMenuStringA(edit, UINT(at), text, sizeof text, MF_BYPOSITION);
    return std::string(text);
  };
  SetFocus(grid);
  Settle();
  ASSERT_EQ(GetMenuItemCount(edit), 6);
  EXPECT_EQ(GetMenuItemID(edit, 2), 0u);  // separator
  EXPECT_EQ(GetMenuItemID(edit, 3), kCmdClearErrors);
  EXPECT_EQ(itemText(3), trw::UiText(15377));
  EXPECT_EQ(GetMenuItemID(edit, 4), 0u);
  EXPECT_EQ(GetMenuItemID(edit, 5), kCmdOpenErrorLog);
  EXPECT_EQ(itemText(5), trw::UiText(15284));
  // The message makes the grid put its items in again; a count of 10 would mean that the old ones
  // had stayed.
  SendMessageA(grid, WmGridUser, 0, 0);  // rebuilt, not doubled
  EXPECT_EQ(GetMenuItemCount(edit), 6);

  SetFocus(nullptr);  // the focus leaves the table
  Settle();
  EXPECT_EQ(GetMenuItemCount(edit), 2);
  EXPECT_EQ(GetMenuItemID(edit, 1), 170u);
  SetFocus(grid);
  Settle();
  EXPECT_EQ(GetMenuItemCount(edit), 6);
  // Freed while its items are still in the menu, so the closing itself has to remove them.
  TUiObject::Free(w);  // a closed window leaves the menu as it found it
  Settle();
  EXPECT_EQ(GetMenuItemCount(edit), 2);
}
