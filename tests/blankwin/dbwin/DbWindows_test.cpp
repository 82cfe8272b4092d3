// The database windows of programs over a real table of the program database:
// the list's header and rows, Enter choosing or editing, the record dialog
// with its field grid typed in place by real keys, adding, deleting, copying
// and pasting, and the program's handlers with the values they read and
// change. With TRW_SHOT_DIR set the list and the record dialog are saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/dbwin/DbWindows.h"
#include "core/CodePage.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/Registry.h"
#include "formula/builtins/SqlObject.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/Module.h"
#include "tables/FramePage.h"
#include "tables/GridFixture.h"
#include "winframe/Shot.h"

namespace {

// U turns ANSI bytes into UTF-8 and A goes the other way. The literals here are UTF-8, while
// windows, records and handlers work with ANSI, so what the program gives passes through U before
// a comparison and Cyrillic names pass through A on their way in.
std::string U(std::string_view ansi) { return trw::AnsiToUtf8(std::string(ansi)); }
std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }

// The handlers of a made-up program: each kind answers through a function
// the test sets; every call is logged.
class FakeProgram : public TDbWindowProgram {
 public:
  // A kind with no entry here makes HasHandler answer false, so a test registers only the handlers
  // it wants and must do so before Run.
  std::map<int, std::function<bool(uint8_t, void*)>> handlers;
  std::map<std::string, std::function<bool(uint8_t, void*)>> fieldHandlers;  // by field name
  std::vector<int> calls;

  bool HasHandler(uint8_t kind) override { return handlers.count(kind) != 0; }
  // Relies on HasHandler having been asked first: for an unknown kind the map would create an
  // empty function, and calling that throws. The kind is logged before the handler runs, so a
  // refused call is logged as well.
  bool CallHandler(uint8_t kind, uint8_t type, void* value) override {
    calls.push_back(kind);
    return handlers[kind](type, value);
  }
  // Two separate answers: the return value tells whether the field has a handler at all, and the
  // answer parameter carries what that handler returned. Without a handler the answer is left
  // untouched. The lookup is by the exact column name, so the test's key must match its case.
  bool CallFieldHandler(const TDbEditColumn& column, uint8_t type, void* value, bool& answer) override {
    auto it = fieldHandlers.find(column.Name);
    if (it == fieldHandlers.end()) return false;
    answer = it->second(type, value);
    return true;
  }
};

// A value as text: strings as they are.
std::string ValueText(const unsigned char* v, uint8_t type) {
  // Strings carry their length in byte 0 and the text from byte 1, so the view is cut by that
  // length and needs no closing zero.
  if (IsStringKind(type)) return U(std::string_view(reinterpret_cast<const char*>(v + 1), v[0]));
  PStr text;
  TypedValueToText(v, type, text);
  return U(text.View());
}

// What РЕД_ПОЛЕ gives for a name, as text.
std::string EditValue(const std::string& name) {
  // 256 bytes hold the longest such string, one length byte and 255 characters. The "-" for a name
  // that can't be read keeps that case apart from an empty value.
  unsigned char v[256] = {};
  uint8_t type = 0;
  if (!ReadEditValue(PStr(A(name)).b, v, type)) return "-";
  return ValueText(v, type);
}

// The result is passed on so that a handler can return it directly as its own answer.
bool SetEditText(const std::string& name, const std::string& text) {
  PStr v(A(text));
  return WriteEditValue(PStr(A(name)).b, v.b, kTypeString);
}

void Pump() { PumpMessagesNow(); }

void Type(const std::string& latin) {
  for (char c : latin) {
    // The low byte is the virtual key and bit 0x100 asks for Shift: "C" of "Cocoa" is pressed with
    // Shift, "o" without. No other modifier is handled, so the text must be typeable on the
    // current layout with Shift at most.
    SHORT k = VkKeyScanA(c);
    if (k & 0x100) PressKeys({VK_SHIFT, WORD(k & 0xFF)});
    else PressKeys({WORD(k & 0xFF)});
  }
  Pump();
}

RECT WindowRect(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

// Each test gets a fresh folder and a table of three records, adjusts params, sets onList and
// onRecord, and calls Run. The dialogs are driven from inside Run: the recorder's onShow opens
// each one and hands it to the matching callback, so the expectations about a window sit in those
// callbacks.
class DbWindowsTest : public testing::Test {
 protected:
  std::string dir;
  std::unique_ptr<TSqlObject> object;
  std::unique_ptr<TDbEditTable> table;
  FakeProgram program;
  TDbEditWindowParams params;
  TModalRecorder script;
  // What runs while each kind of dialog shows.
  std::function<void(TSqlSelectDialog*)> onList;
  std::function<void(TSqlRecordDialog*)> onRecord;
  std::vector<std::string> boxes;

  // A failed ASSERT here skips the test body but TearDown still runs, so there the table and the
  // object may still be null.
  void SetUp() override {
    dir = trwtest::FreshTempFolder("dbwin" + trwtest::Pid());
    FolderSettings().dataDir = dir;
    BindLangLibrary();
    ASSERT_TRUE(StartDbEngine());
    ASSERT_TRUE(InitBuiltins());
    object = std::make_unique<TSqlObject>(uint8_t(16));
    ASSERT_TRUE(object->Query(nullptr, "CREATE TABLE \"GOODS.DBF\" (NAME CHAR(20),PRICE NUMERIC(10,2),OK BOOLEAN)"));
    ASSERT_TRUE(object->OpenFile(nullptr, "GOODS.DBF"));
    table = NewSqlEditTable(nullptr, object.get());
    // The tests count on this order: row 0 is Tea, row 1 Coffee, row 2 Milk.
    for (auto [name, price, ok] : {std::tuple{"Tea", 12.5, true}, {"Coffee", 30.0, false}, {"Milk", 7.25, true}})
      Insert(name, price, ok);
    params.Object = object.get();
    params.ObjectType = 16;
    params.Table = table.get();
    params.Columns = SqlTableColumns(object.get());
    params.Title = "Товары"_ru;
    params.Options = kListChange | kListAdd | kListDelete | kListChooseMode;
    params.Buttons = 0x140;
    params.Rows = 8;
    script.onShow = [this](const TModalRequest& r) {
      // A message box is only noted by its text; its answer comes from what the test pushed to the
      // script.
      if (r.kind == TModalKind::Box) {
        boxes.push_back(U(r.text));
        return;
      }
      auto* o = static_cast<TUiObject*>(r.dialog);
      if (auto d = dynamic_cast<TSqlRecordDialog*>(o)) {
        // An ASSERT inside this lambda leaves only the lambda. If the dialog doesn't open, its
        // callback is skipped and the test goes on to its later checks, which is why some tests
        // also record that the window was shown.
        ASSERT_TRUE(d->OpenForScript());
        Pump();
        if (onRecord) onRecord(d);
      } else if (auto d = dynamic_cast<TSqlSelectDialog*>(o)) {
        ASSERT_TRUE(d->OpenForScript());
        SetForegroundWindow(d->Window);
        // Real key presses go to the focused window, so the list must have the focus before the
        // callback presses any.
        SetFocus(d->List->Window);
        Pump();
        if (onList) onList(d);
      }
    };
  }
  void TearDown() override {
    // The table was made over the object, so it goes first, and both go before the engine closes.
    // The folder is removed last, once nothing should hold its files.
    table.reset();
    object.reset();
    DoneBuiltins();
    CloseDbEngine();
    FreeFolderSettings();
    trwtest::RemoveTree(dir);
  }

  // Fields are numbered from 1. The price is passed as a ten-byte extended number and the logical
  // as one byte. The chain stops at the first step that fails, so a record with a missing field is
  // not inserted.
  void Insert(const char* name, double price, bool ok) {
    unsigned char x[10];
    trw::ExtendedToBytes(price, x);
    uint8_t l = ok;
    ASSERT_TRUE(table->BeginNew() && table->PutField(1, kTypeString, PStr(name).b) &&
                table->PutField(2, kTypeNumber, x) && table->PutField(3, kTypeLogical, &l) && table->Insert());
  }
  // The table's records as "name price ok" lines.
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    int32_t count = 0;
    table->RowCount(count);
    for (int32_t i = 0; i < count; ++i) {
      std::string line;
      // Rows count from 0 here, while the fields below count from 1.
      table->GoToRow(i);
      for (int n = 1; n <= 3; ++n) {
        unsigned char v[256] = {};
        uint8_t t = 0;
        table->GetField(n, t, v);
        std::string s = ValueText(v, t);
        // Cuts the blanks that fill up a CHAR(20) value. For a text of blanks only, the search
        // gives npos, and npos + 1 is 0, so the whole text is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        line += (n > 1 ? " " : "") + s;
      }
      out.push_back(line);
    }
    return out;
  }
  // Joins the cells of a row with "|" and marks a right-aligned one with ">", as in
  // "1>|Tea|12.50>|ДА>". The list of cells belongs to the caller, so the head is kept while n
  // walks and is freed at the end.
  static std::string Cells(TTableGrid* grid, int32_t row) {
    std::string out;
    TTaggedStrNode* cells = grid->GetRowCells(row);
    for (TTaggedStrNode* n = cells; n; n = static_cast<TTaggedStrNode*>(n->Next))
    {
      PStr text;
      PStrFromHeap(n->Text, text);
      out += std::string(out.empty() ? "" : "|") + U(text.View()) + ((n->Tag & kCellRight) ? ">" : "");
    }
    ListFreeAll(cells);
    return out;
  }
  // Returns only when the window has closed. params.Row is the starting row before the call and
  // the final row after it.
  TDbEditOutcome Run() { return RunDbEditWindow(params, program); }
};

TEST_F(DbWindowsTest, ListShowsNumberedRowsAndEnterChooses) {
  params.Columns[0].Caption = A("Наи-\rмено-\rва-\rние");  // four lines: three shown
  params.Options = 0;
  params.Buttons = 0x180;
  // Rows are zero-based: the window opens on Coffee, one Down reaches Milk, and Enter leaves 2 in
  // params.Row.
  params.Row = 1;
  bool shown = false;
  onList = [&](TSqlSelectDialog* d) {
    shown = true;
    TSqlListGrid* g = d->List;
    EXPECT_EQ(g->HeaderLines, 3);
    EXPECT_EQ(g->CurrentRow, 1);
    EXPECT_EQ(Cells(g, kHeaderRow), "N|Наи-\rмено-\rва-\rние|PRICE|OK");
    EXPECT_EQ(Cells(g, 0), "1>|Tea|12.50>|ДА>");
    EXPECT_EQ(Cells(g, 2), "3>|Milk|7.25>|ДА>");
    EXPECT_TRUE(d->ButtonOfCommand(CmdFind));
    SaveScreenShot("dbwin_list", WindowRect(d->Window));
    PressKeys({VK_DOWN});
    Pump();
    PressKeys({VK_RETURN});  // without "Enter edits" Enter is the choice
    Pump();
  };
  EXPECT_EQ(Run(), TDbEditOutcome::Ok);
  EXPECT_TRUE(shown);
  EXPECT_EQ(params.Row, 2);
  // The program has no handlers in this test, so none may have been called.
  EXPECT_TRUE(program.calls.empty());
}

TEST_F(DbWindowsTest, RecordDialogEditsFieldsInPlaceWithHandlersAround) {
  std::vector<std::string> seen;
  program.handlers[kDbhOpenExisting] = [&](uint8_t, void*) {
    // The lower-case name finds the field NAME, so names are matched without regard to case.
    seen.push_back("open " + EditValue("name"));
    return true;
  };
  program.handlers[kDbhBeforeChange] = [&](uint8_t, void*) {
    seen.push_back("store " + EditValue("NAME") + " " + EditValue("PRICE"));
    return SetEditText("NAME", EditValue("NAME") + "!");  // the handler's change is stored
  };
  onRecord = [&](TSqlRecordDialog* d) {
    EXPECT_EQ(U(d->GetTitle()), "Выбор поля");
    TRecordFieldGrid* f = d->Fields;
    ASSERT_TRUE(f);
    EXPECT_EQ(Cells(f, kHeaderRow), "Поле|Значение");
    EXPECT_EQ(Cells(f, 0), "NAME|Coffee");
    EXPECT_EQ(Cells(f, 2), "OK|НЕТ>");
    SetFocus(f->Window);
    Pump();
    PressKeys({VK_RETURN});  // the editor opens on NAME
    Pump();
    ASSERT_TRUE(f->Controller->Editor);
    // Selects the whole old text, so that typing replaces "Coffee" instead of adding to it.
    SendMessageA(GetFocus(), EM_SETSEL, 0, -1);
    Type("Cocoa");
    PressKeys({VK_RETURN});  // stored in the record, the cursor goes down
    Pump();
    EXPECT_EQ(f->CurrentRow, 1);
    EXPECT_EQ(Cells(f, 0), "NAME|Cocoa");
    SaveScreenShot("dbwin_record", WindowRect(d->Window));
    // OK is what brings the before-change handler, which sees "Cocoa" and adds "!" before the
    // record is stored.
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    Pump();
  };
  onList = [&](TSqlSelectDialog* d) {
    PressKeys({VK_DOWN});
    Pump();
    PressKeys({VK_RETURN});  // "Enter edits": the record dialog
    Pump();
    EXPECT_EQ(Cells(d->List, 1), "2>|Cocoa!|30.00>|НЕТ>");
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  // Cancel closes only the list. The edit was stored when the record dialog was accepted, so the
  // record below keeps "Cocoa!".
  EXPECT_EQ(Run(), TDbEditOutcome::Cancel);
  EXPECT_EQ(seen, (std::vector<std::string>{"open Coffee", "store Cocoa 30"}));
  EXPECT_EQ(Records()[1], "Cocoa! 30 НЕТ");
  EXPECT_TRUE(object->IsChanged());
}

TEST_F(DbWindowsTest, HandlersRefuseAndTheDialogActionRepeats) {
  int adds = 0;
  // The add handler does the work instead of the dialog: twice, then stops.
  program.handlers[kDbhAdd] = [&](uint8_t, void*) {
    // One F7 gives two records: the first call sets action 5, which brings the handler again, and
    // the second sets 0, which ends it.
    ++adds;
    SetEditText("NAME", "New" + std::to_string(adds));
    SetCustomDlgAction(adds < 2 ? 5 : 0);
    return true;
  };
  bool deleteAnswer = false;
  program.handlers[kDbhDelete] = [&](uint8_t, void*) { return deleteAnswer; };
  onList = [&](TSqlSelectDialog* d) {
    PressKeys({VK_F7});
    Pump();
    EXPECT_EQ(adds, 2);
    // Home changes the column only. The cursor is still on the first row, so Tea is the record the
    // two Delete presses are about.
    PressKeys({VK_HOME});
    PressKeys({VK_DELETE});  // refused by the handler
    Pump();
    // Three records and the two added ones: the refused delete removed nothing.
    EXPECT_EQ(d->List->RowCount(), 5);
    deleteAnswer = true;
    PressKeys({VK_DELETE});
    Pump();
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  Run();
  // Fields the add handler did not set are stored as 0 and false.
  EXPECT_EQ(Records(), (std::vector<std::string>{"Coffee 30 НЕТ", "Milk 7.25 ДА", "New1 0 НЕТ", "New2 0 НЕТ"}));
  // With a delete handler the usual question is not asked.
  EXPECT_TRUE(boxes.empty());
}

// A record the add handler stores is shown by refreshing the list in place:
// the user stays on the row where F7 was pressed, the new record at the end.
// Ctrl+PgUp and Ctrl+PgDn reach the first and the last row; Home and End,
// with Ctrl or without, change the column only.
TEST_F(DbWindowsTest, AnAddKeepsTheRowAndTheKeysReachTheFirstAndLastRows) {
  params.Options |= kListCellMode;  // the column is the user's to see
  params.Row = 1;
  program.handlers[kDbhAdd] = [&](uint8_t, void*) { return SetEditText("NAME", "Salt"); };
  struct Step {
    bool ctrl;
    WORD key;
    int32_t row, column;
  };
  std::vector<std::string> seen, want;
  onList = [&](TSqlSelectDialog* d) {
    TSqlListGrid* g = d->List;
    PressKeys({VK_F7});
    Pump();
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->CurrentRow, 1);
    EXPECT_EQ(Cells(g, 3), "4>|Salt|0.00>|НЕТ>");
    // NavigableRows counts the empty row too, while RowCount counts the records only.
    const int32_t last = g->NavigableRows() - 1;  // the empty row of adding
    // The steps build on each other, each starting where the one before ended: Ctrl+End stays on
    // row 1 and goes to column 3, Ctrl+Home returns to column 0, and Ctrl+PgDn then keeps column
    // 0. Column 0 is the row number, column 3 is OK.
    for (const Step& step : std::vector<Step>{{true, VK_END, 1, 3},
                                              {true, VK_HOME, 1, 0},
                                              {true, VK_NEXT, last, 0},
                                              {false, VK_END, last, 3},
                                              {true, VK_PRIOR, 0, 3},
                                              {false, VK_HOME, 0, 0}}) {
      if (step.ctrl) PressKeys({VK_CONTROL, step.key});
      else PressKeys({step.key});
      Pump();
      seen.push_back(std::to_string(g->CurrentRow) + ":" + std::to_string(g->CurrentColumn));
      want.push_back(std::to_string(step.row) + ":" + std::to_string(step.column));
    }
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  Run();
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Records().back(), "Salt 0 НЕТ");
}

TEST_F(DbWindowsTest, DeleteAsksWithTheRowNumberAndPasteInsertsTheCopiedRecord) {
  // The answers are used in order: the first Delete gets No and keeps Tea, the second gets Yes and
  // removes it. Coffee is then the first row, and Down reaches Milk, the record to be copied.
  script.Push(IDNO);
  script.Push(IDYES);
  onRecord = [&](TSqlRecordDialog* d) {
    EXPECT_EQ(U(d->GetTitle()), "Вставка записи: Выбор поля");
    EXPECT_EQ(Cells(d->Fields, 0), "NAME|Milk");
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    Pump();
  };
  onList = [&](TSqlSelectDialog* d) {
    PressKeys({VK_DELETE});
    Pump();
    PressKeys({VK_DELETE});
    Pump();
    PressKeys({VK_DOWN});
    Pump();
    PressKeys({VK_CONTROL, VK_INSERT});  // copy: the cells and the record
    Pump();
    PressKeys({VK_SHIFT, VK_INSERT});  // paste: the insert dialog
    Pump();
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  Run();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "Удалить запись номер 1 ?");
  EXPECT_EQ(Records(), (std::vector<std::string>{"Coffee 30 НЕТ", "Milk 7.25 ДА", "Milk 7.25 ДА"}));
}

TEST_F(DbWindowsTest, FieldHandlerSeesThePendingValueAndPicksTheNextField) {
  std::vector<std::string> seen;
  // The field handler is tied to the column by this flag as well as by its entry in the program.
  params.Columns[0].HasHandler = true;
  program.fieldHandlers["NAME"] = [&](uint8_t type, void* value) {
    // An empty name gives the name of the field being edited, hence "Tea/ДА/NAME".
    seen.push_back(EditValue("NAME") + "/" + EditValue("OK") + "/" + EditValue(""));
    unsigned char x[10];
    trw::ExtendedToBytes(99, x);
    EXPECT_TRUE(WriteEditValue(PStr("PRICE").b, x, kTypeNumber));
    EXPECT_TRUE(SetGridNextField(PStr("ok").b));
    PStr changed(A("Handled"));
    // The new value goes back through the same buffer, so the length byte is copied along with the
    // text: 8 bytes for "Handled".
    memcpy(value, changed.b, size_t(changed.b[0]) + 1);
    return true;
  };
  onRecord = [&](TSqlRecordDialog* d) {
    TRecordFieldGrid* f = d->Fields;
    SetFocus(f->Window);
    PressKeys({VK_RETURN});
    Pump();
    ASSERT_TRUE(f->Controller->Editor);
    PressKeys({VK_F2});  // the editor's button
    Pump();
    EXPECT_EQ(Cells(f, 0), "NAME|Handled");
    EXPECT_EQ(Cells(f, 1), "PRICE|99.00>");
    EXPECT_EQ(f->CurrentRow, 2) << "the handler chose the next field";
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    Pump();
  };
  onList = [&](TSqlSelectDialog* d) {
    PressKeys({VK_RETURN});
    Pump();
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  Run();
  EXPECT_EQ(seen, std::vector<std::string>{"Tea/ДА/NAME"});
  EXPECT_EQ(Records()[0], "Handled 99 ДА");
}

TEST_F(DbWindowsTest, WindowAttributesAndTheSettingsHandlerClosing) {
  params.Options |= 0x4000 | 0x0200 | kListCellMode;
  params.Message = "Выберите товар"_ru;
  program.handlers[kDbhSettings] = [&](uint8_t, void* value) {
    // The position is one-based for the handler: row 0 reads as "1", and writing 3 below leaves 2
    // in params.Row.
    EXPECT_EQ(EditValue("#тек_поз"), "1");
    // The original heading is params.Message here, not params.Title.
    EXPECT_EQ(EditValue("#ориг_заголовок"), "Выберите товар");
    EXPECT_TRUE(SetEditText("#ТЕК_ЗАГОЛОВОК", "Другой"));
    EXPECT_EQ(EditValue("#ТЕК_ЗАГОЛОВОК"), "Другой");
    unsigned char x[10];
    trw::ExtendedToBytes(3, x);
    EXPECT_TRUE(WriteEditValue(PStr(A("#ТЕК_ПОЗ")).b, x, kTypeNumber));
    EXPECT_TRUE(SetEditText("#ТЕК_СТОЛБЕЦ", "price"));
    // The column was set in lower case and reads back under the field's own name.
    EXPECT_EQ(EditValue("#ТЕК_СТОЛБЕЦ"), "PRICE");
    // The text left in value is kept as the setting, which is read after the window has closed.
    PStr answer(A("x;ок"));
    memcpy(value, answer.b, size_t(answer.b[0]) + 1);
    return true;
  };
  onList = [&](TSqlSelectDialog* d) {
    TUiButton* b = d->ButtonOfCommand(177);
    ASSERT_TRUE(b);
    SendMessageA(b->Window, BM_CLICK, 0, 0);
    Pump();
  };
  // The test sends neither OK nor Cancel: the handler's true answer is what closes the window with
  // Ok.
  EXPECT_EQ(Run(), TDbEditOutcome::Ok);
  EXPECT_EQ(params.Row, 2);
  PStr setting;
  PStrFromHeap(GetDbEditSetting(), setting);
  EXPECT_EQ(U(setting.View()), "x;ок");
}

}  // namespace
