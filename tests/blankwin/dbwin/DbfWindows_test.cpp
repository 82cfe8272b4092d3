// The database windows over a dBASE file: choosing a field's value from the
// file's records, and the Edit-menu items of a list window (the select-mode
// toggle checked while Enter edits).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/dbwin/DbWindows.h"
#include "core/CodePage.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "core/Text1251.h"
#include "database/DbEngineCalls.h"
#include "database/DbfTable.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/Registry.h"
#include "formula/runtime/ErrorReport.h"
#include "tables/FramePage.h"
#include "tables/GridFixture.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

namespace {

// Creates no main window of its own, since the menu test has to build the frame around a menu bar
// it can inspect.
class MenuApp : public TUiApp {
 public:
  MenuApp() : TUiApp("dbf") {}
  void CreateMainWindow() override {}
};

// Every test works on a real GOODS.DBF of three records in a fresh folder. The list window is
// opened from the recorder's onShow and handed to onList, which must close it, or the call that
// opened it doesn't return.
class DbfWindowsTest : public testing::Test {
 protected:
  std::string dir;
  TModalRecorder script;
  std::function<void(TSqlSelectDialog*)> onList;
  std::string title;

  void SetUp() override {
    dir = trwtest::FreshTempFolder("dbfwin" + trwtest::Pid());
    FolderSettings().dataDir = dir;
    BindLangLibrary();
    ASSERT_TRUE(StartDbEngine());
    ASSERT_TRUE(InitBuiltins());
    WriteGoods();
    script.onShow = [this](const TModalRequest& r) {
      auto* d = dynamic_cast<TSqlSelectDialog*>(static_cast<TUiObject*>(r.dialog));
      // Requests other than a list window are left alone here.
      if (!d) return;
      ASSERT_TRUE(d->OpenForScript());
      // Copied while the window exists, because the tests check it after the choosing call has
      // returned.
      title = d->GetTitle();
      SetForegroundWindow(d->Window);
      SetFocus(d->List->Window);
      PumpMessagesNow();
      if (onList) onList(d);
    };
  }
  void TearDown() override {
    DoneBuiltins();
    CloseDbEngine();
    FreeFolderSettings();
    trwtest::RemoveTree(dir);
  }

  std::string Path() { return dir + "\\GOODS.DBF"; }
  void WriteGoods() {
    // The table is released at the end of this function, before a window opens the same file by
    // its path.
    std::unique_ptr<TDbfTable> t(NewDbfTable(ProgramDbHandle(), PStr(Path()).b, kDbfRecreate));
    ASSERT_TRUE(t);
    ASSERT_TRUE(AddDbfField(t.get(), PStr("NAME").b, kTypeString, 20, 0));
    ASSERT_TRUE(AddDbfField(t.get(), PStr("PRICE").b, kTypeNumber, 10, 2));
    for (auto [name, price] : {std::pair{"Tea", 12.5}, {"Coffee", 30.0}, {"Milk", 7.25}}) {
      // Each record is built apart from the table and filled by field name, then appended. The
      // order gives row 0 Tea, row 1 Coffee, row 2 Milk.
      std::unique_ptr<TDbfRec> rec(NewDbfRecord());
      SetDbfText(rec.get(), "NAME", PStr(name).b);
      SetDbfNumber(rec.get(), "PRICE", price);
      ASSERT_TRUE(AppendDbfRecord(t.get(), rec.get()));
    }
  }
};

TEST_F(DbfWindowsTest, ChoosingAFieldValueFromTheFileRecords) {
  // The second row chosen with Enter: the field's value, also by a lower-case name.
  int shown = 0;
  onList = [&](TSqlSelectDialog* d) {
    ++shown;
    EXPECT_TRUE(d->ButtonOfCommand(IDOK)) << "the choose button";
    EXPECT_EQ(d->List->RowCount(), 3);
    EXPECT_FALSE(GetWindowLongA(d->List->Window, GWL_STYLE) & WS_HSCROLL) << "every column fits the window";
    // One Down from the first row reaches Coffee, so the expected values are "Coffee" and "30".
    PressKeys({VK_DOWN});
    PumpMessagesNow();
    PressKeys({VK_RETURN});
    PumpMessagesNow();
  };
  struct Case {
    const char* field;
    bool ok;
    const char* text;
  } cases[] = {{"name", true, "Coffee"}, {"PRICE", true, "30"}, {"WEIGHT", false, "was"}};
  // WEIGHT is not a field of the file. The window is still shown, so three cases give three
  // showings, but the call answers false and the text stays "was".
  for (const Case& c : cases) {
    std::string text = "was";
    EXPECT_EQ(ChooseDbfFieldValue(nullptr, text, c.field, Path()), c.ok) << c.field;
    // Only the beginning is compared, so blanks after the value make no difference.
    EXPECT_EQ(text.substr(0, std::string(c.text).size()), c.text) << c.field;
  }
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(title, Path());

  // Cancel keeps the text and is no failure; a file that is not there opens no window.
  onList = [](TSqlSelectDialog* d) { SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0); };
  std::string text = "was";
  // True doesn't mean that a value was chosen: after Cancel it comes with the old text. False
  // stands for a missing field, a missing file or no record to take.
  EXPECT_TRUE(ChooseDbfFieldValue(nullptr, text, "NAME", Path()));
  EXPECT_EQ(text, "was");
  shown = 0;
  onList = [&](TSqlSelectDialog*) { ++shown; };
  EXPECT_FALSE(ChooseDbfFieldValue(nullptr, text, "NAME", dir + "\\NONE.DBF"));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(text, "was");
}

// Choosing in a file without records gives no value and reports nothing.
TEST_F(DbfWindowsTest, ChoosingFromAnEmptyFileGivesNoValue) {
  const std::string empty = dir + "\\EMPTY.DBF";
  {
    // The inner block frees the table before the chooser opens the file.
    std::unique_ptr<TDbfTable> t(NewDbfTable(ProgramDbHandle(), PStr(empty).b, kDbfRecreate));
    ASSERT_TRUE(t);
    ASSERT_TRUE(AddDbfField(t.get(), PStr("NAME").b, kTypeString, 20, 0));
    // No record is appended here, so the table is opened explicitly before its records are
    // counted.
    ASSERT_TRUE(EnsureDbfOpen(t.get()));
    ASSERT_EQ(GetDbfRecordCount(t.get()), 0);
  }
  int shown = 0;
  onList = [&](TSqlSelectDialog* d) {
    ++shown;
    EXPECT_EQ(d->List->RowCount(), 0);
    // OK is sent with no row to choose from, so the call has to answer false and leave the text as
    // it was.
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  };
  // The count is compared with its value before the call, because earlier work may already have
  // reported something.
  const uint32_t reports = ErrorReportCount();
  std::string text = "was";
  EXPECT_FALSE(ChooseDbfFieldValue(nullptr, text, "NAME", empty));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(text, "was");
  EXPECT_EQ(ErrorReportCount(), reports);
}

// The Edit popup's item text and check state of a command; "" when absent.
std::string ItemOf(HMENU popup, unsigned command, bool& checked) {
  // Cleared first, so that an absent item doesn't leave the caller's old value standing.
  checked = false;
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i)
    if (GetMenuItemID(popup, i) == command) {
      char text[128] = {};
      GetMenuStringA(popup, UINT(i), text, sizeof text, MF_BYPOSITION);
      // The state is a set of flags, so only the check mark's bit is tested.
      checked = GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_CHECKED;
      return trw::AnsiToUtf8(text);
    }
  return "";
}

TEST_F(DbfWindowsTest, EditMenuCarriesTheSelectModeToggleCheckedWhileEnterEdits) {
  HMENU bar = CreateMenu();
  HMENU edit = CreatePopupMenu();
  // Edit starts with two items at positions 0 and 1. The window's own come after them: "select
  // none" at 2, a separator at 3 and the toggle at 4. The count of 2 at the end shows that all of
  // them were taken out again.
  AppendMenuA(edit, MF_STRING, CmdCut, "Cut");
  AppendMenuA(edit, MF_STRING, CmdSelectAll, "All");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
  MenuApp app;
  auto* main = new TUiMdiFrame("main", bar);
  bool refused;
  ASSERT_TRUE(app.CreateChecked(main, refused));
  // The list window puts its items into the Edit popup of the application's main window, so the
  // frame must be in place before the window runs.
  app.MainWindow = main;

  std::unique_ptr<TDbObject> object(TFormulaObject::Create<TDbObject>(PStr().b, kTypeDb));
  ASSERT_TRUE(object && object->OpenFile(nullptr, PStr(Path()).b, false));
  std::unique_ptr<TDbEditTable> table = NewDbEditTable(nullptr, object.get());
  ASSERT_TRUE(table);
  TDbEditWindowParams params;
  params.Object = object.get();
  params.ObjectType = kTypeDb;
  params.Table = table.get();
  params.Columns = DbEditTableColumns(object.get());
  params.Options = kListChange | kListChooseSwitch | kListMark;
  params.Buttons = 0x140;
  std::vector<std::string> seen;
  // The starting mode is read from the grid instead of assumed, because the program keeps it from
  // one window to the next. The expected texts are built from it: a start with the mode on gives
  // "+" and then "-", a start with it off gives the reverse.
  bool startMode = false;
  onList = [&](TSqlSelectDialog* d) {
    TSqlListGrid* g = d->List;
    EXPECT_EQ(g->RowCount(), 3);
    startMode = g->Flags & kListChooseMode;
    bool checked = true;
    EXPECT_TRUE(g->IsCommandEnabled(CmdListChooseMode));
    // Looks the item up anew on each call, so the two entries in seen show the menu before and
    // after the toggle.
    auto item = [&] {
      bool on = false;
      std::string text = ItemOf(edit, CmdListChooseMode, on);
      return text + (on ? " +" : " -");
    };
    seen.push_back(item());
    EXPECT_EQ(ItemOf(edit, CmdListMark, checked), "Сброс выделения");
    // "Select none" right after "select all", then a separator and the toggle.
    EXPECT_EQ(GetMenuItemID(edit, 2), CmdListMark);
    EXPECT_EQ(GetMenuItemID(edit, 4), CmdListChooseMode);
    uint16_t toggle = CmdListChooseMode;
    g->DoCommand(toggle);
    EXPECT_TRUE(g->IsCommandEnabled(CmdListChooseMode));
    seen.push_back(item());
    // The grid's flag has to change together with the check mark, since it is the flag that
    // decides what Enter does.
    EXPECT_NE(bool(g->Flags & kListChooseMode), startMode);
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  TNoDbWindowProgram none;
  RunDbEditWindow(params, none);
  const std::string on = "Режим выделения +", off = "Режим выделения -";
  EXPECT_EQ(seen, (std::vector<std::string>{startMode ? on : off, startMode ? off : on}));
  bool checked = false;
  EXPECT_EQ(ItemOf(edit, CmdListChooseMode, checked), "") << "the items go with the window";
  EXPECT_EQ(GetMenuItemCount(edit), 2);
  // The list was closed with Cancel, yet the switched mode remains: it is not tied to the window's
  // outcome.
  EXPECT_NE(KeptListChooseMode(), startMode) << "the mode is kept for the program";
  TUiObject::Free(main);
  // The frame has just been freed, so the application must not keep its pointer when it is
  // destroyed at the end of the test.
  app.MainWindow = nullptr;
}

}  // namespace
