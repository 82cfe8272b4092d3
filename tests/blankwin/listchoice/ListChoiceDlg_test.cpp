// The list choice window of ВЫБОР run through the modal seam: a table of the
// list's strings that starts on the given position, where Enter or OK
// chooses and Cancel chooses nothing; the user's adding, editing and
// deleting through the row editor, with the program's handlers taking over
// or refusing each step; the start command, the user buttons and what a
// handler reads and sets of the window. With TRW_SHOT_DIR set the window is
// saved as a picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <memory>

#include "ModalScript.h"
#include "blankwin/DialogKeys.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "core/CodePage.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/ListObject.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/Module.h"
#include "tables/FramePage.h"
#include "tables/GridFixture.h"
#include "tables/TCollectionGrid.h"
#include "winframe/Shot.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiWindow.h"

namespace {

using namespace dialogkeys;

std::string U(std::string_view ansi) { return trw::AnsiToUtf8(std::string(ansi)); }
std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
void PumpAll() { PumpMessagesNow(); }

// What a handler reads of the window by a "#" name, as text.
std::string Attr(const std::string& name) {
  unsigned char v[256] = {};
  uint8_t type = 0;
  if (!ReadEditValue(PStr(A(name)).b, v, type)) return "-";
  if (type == kTypeNumber) return std::to_string(int(trw::ExtendedFromBytes(v)));
  return U(std::string_view(reinterpret_cast<const char*>(v + 1), v[0]));
}

class ListChoiceDlgTest : public testing::Test {
 protected:
  TFormulaModule* module = nullptr;
  TModalRecorder script;
  std::unique_ptr<TListObject> list;
  TListChoiceArgs args;
  std::string caption;
  // What runs while the list window and while a row editor shows.
  std::function<void(TListChoiceDlg*)> onList;
  std::function<void(HWND editor, HWND line)> onEditor;
  std::vector<std::string> editors;  // the row editors' titles
  // The program's handlers by kind; every call logged as "kind:text".
  std::map<int, std::function<bool(PStr&)>> handlers;
  std::vector<std::string> calls;

  void SetUp() override {
    BindLangLibrary();
    module = TFormulaModule::Create(nullptr, PStr("Касса"_ru).b, 0, nullptr);
    ASSERT_NE(module, nullptr);
    list = std::make_unique<TListObject>(uint8_t(kTypeList));
    ASSERT_TRUE(list->InitFields());
    for (const char* s : {"50 Касса", "51 Расчетный счет", "60 Поставщики"}) list->Add(PStr(A(s)).b);
    args.List = list.get();
    args.Title = "Выбор из списка"_ru;
    SetListChoiceCall([this](const TListChoiceHandler& h, PStr& text) {
      calls.push_back(std::to_string(h.Kind) + ":" + U(text.View()));
      return handlers[h.Kind](text);
    });
    script.onShow = [this](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;
      auto* o = static_cast<TUiObject*>(r.dialog);
      auto* dialog = static_cast<TUiDialog*>(r.dialog);
      ASSERT_TRUE(dialog->OpenForScript());
      if (auto* d = dynamic_cast<TListChoiceDlg*>(o)) {
        caption = Text(d->Window);
        SetForegroundWindow(d->Window);
        SetFocus(d->Grid->Window);
        PumpAll();
        if (onList) onList(d);
        return;
      }
      editors.push_back(U(Text(dialog->Window)));
      HWND line = ChildOf(dialog->Window, "Edit");
      ASSERT_NE(line, nullptr);
      if (onEditor) onEditor(dialog->Window, line);
    };
  }
  void TearDown() override {
    SetListChoiceCall(nullptr);
    delete module;
  }
  void Handle(int kind, std::function<bool(PStr&)> handler) {
    args.Handlers.push_back({uint8_t(kind), "L", "F" + std::to_string(kind)});
    handlers[kind] = std::move(handler);
  }
  int32_t Run() {
    int32_t chosen = -2;
    EXPECT_TRUE(RunListChoiceDialog(module, args, chosen));
    return chosen;
  }
  std::vector<std::string> Strings() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->Count(); ++i) {
      PStr s;
      list->StringAt(i, s);
      out.push_back(U(s.View()));
    }
    return out;
  }
  static std::string Cell(TTableGrid* grid, int32_t row) {
    TTaggedStrNode* cells = grid->GetRowCells(row);
    PStr text;
    if (cells) PStrFromHeap(cells->Text, text);
    ListFreeAll(cells);
    return U(text.View());
  }
  // The row editor's line typed anew and OK pressed.
  static void TypeAndOk(HWND editor, HWND line, const std::string& text) {
    SetWindowTextA(line, A(text).c_str());
    SendMessageA(GetDlgItem(editor, IDOK), BM_CLICK, 0, 0);
  }
};

TEST_F(ListChoiceDlgTest, StartsOnThePositionAndDownThenOkChooses) {
  args.Text = "Счет"_ru;
  args.Message = "Выберите счет оплаты"_ru;
  args.Position = 1;
  onList = [&](TListChoiceDlg* d) {
    TListChoiceGrid* g = d->Grid;
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->CurrentRow, 1);
    EXPECT_EQ(Cell(g, kHeaderRow), "Счет");
    EXPECT_EQ(Cell(g, 2), "60 Поставщики");
    EXPECT_TRUE(HasStatic(d->Window, "Выберите счет оплаты"_ru));
    PressKeys({VK_DOWN});
    PumpAll();
    EXPECT_EQ(g->CurrentRow, 2);
    Shown(d->Window);
    SaveWindowShot("listchoice", d->Window, 8);
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(caption, "Выбор из списка"_ru);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ListChoiceDlgTest, EnterChoosesAndCancelDoesNot) {
  args.Position = 99;  // beyond the list: its last string
  onList = [&](TListChoiceDlg* d) {
    EXPECT_EQ(d->Grid->CurrentRow, 2);
    PressKeys({VK_CONTROL, VK_PRIOR});
    PressKeys({VK_RETURN});
    PumpAll();
  };
  EXPECT_EQ(Run(), 0);
  onList = [&](TListChoiceDlg* d) { SendMessageA(GetDlgItem(d->Window, IDCANCEL), BM_CLICK, 0, 0); };
  EXPECT_EQ(Run(), -1);
  // Without the permissions the keys of adding, editing and deleting do nothing.
  onList = [&](TListChoiceDlg* d) {
    for (WORD key : {VK_F7, VK_F4, VK_DELETE}) PressKeys({key});
    PumpAll();
    SendMessageA(GetDlgItem(d->Window, IDCANCEL), BM_CLICK, 0, 0);
  };
  Run();
  EXPECT_TRUE(editors.empty());
  EXPECT_EQ(Strings().size(), 3u);
}

TEST_F(ListChoiceDlgTest, TheRowEditorAddsEditsAndTheHandlersDecide) {
  args.Options |= kListChange | kListAdd | kListDelete;
  // A new row starts with the handler's text; the stored text is what the check left.
  Handle(4, [](PStr& t) { t = PStr(A("счет ")); return true; });
  Handle(1, [](PStr& t) { t = PStr(std::string(t.View()) + "!"); return true; });
  // The second row may not be changed; the first is stored unless it would become empty.
  Handle(5, [](PStr& t) { return t.View().substr(0, 2) != "51"; });
  Handle(2, [](PStr& t) { return t.Len() > 0; });
  Handle(3, [](PStr& t) { return t.View().substr(0, 2) == "60"; });
  std::vector<std::string> texts;
  onEditor = [&](HWND editor, HWND line) {
    texts.push_back(U(Text(line)) + ((GetWindowLongA(line, GWL_STYLE) & ES_READONLY) ? " (только чтение)" : ""));
    if (texts.size() == 1) TypeAndOk(editor, line, Text(line) == A("счет ") ? "62 Покупатели" : "?");
    else if (texts.size() == 2) TypeAndOk(editor, line, "99");  // read-only: nothing changes
    else if (texts.size() == 3) TypeAndOk(editor, line, "");     // refused by the check
    else TypeAndOk(editor, line, "50 Касса рублей");
  };
  onList = [&](TListChoiceDlg* d) {
    TListChoiceGrid* g = d->Grid;
    PressKeys({VK_F7});
    PumpAll();
    EXPECT_EQ(g->CurrentRow, 3);  // on the new row
    PressKeys({VK_CONTROL, VK_PRIOR});
    PressKeys({VK_DOWN});
    PressKeys({VK_F4});  // the second row: read-only
    PumpAll();
    PressKeys({VK_CONTROL, VK_PRIOR});
    PressKeys({VK_F4});
    PumpAll();
    PressKeys({VK_F4});
    PumpAll();
    PressKeys({VK_DELETE});  // the first row: kept
    PumpAll();
    PressKeys({VK_DOWN});
    PressKeys({VK_DOWN});
    PressKeys({VK_DELETE});  // "60": deleted
    PumpAll();
    SendMessageA(GetDlgItem(d->Window, IDCANCEL), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(editors, (std::vector<std::string>{"Новая строка", "Редактирование строки", "Редактирование строки",
                                               "Редактирование строки"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"счет ", "51 Расчетный счет (только чтение)", "50 Касса", "50 Касса"}));
  EXPECT_EQ(Strings(), (std::vector<std::string>{"50 Касса рублей", "51 Расчетный счет", "62 Покупатели!"}));
}

TEST_F(ListChoiceDlgTest, CommandHandlersAndTheirDialogActions) {
  args.Options |= kListChange | kListAdd;
  // The edit handler marks each row and moves on down; on the last it ends the window with OK.
  Handle(7, [&](PStr& t) {
    t = PStr(std::string(t.View()) + "*");
    SetCustomDlgAction(t.View().substr(0, 2) != "60" ? 2 : 7);
    return true;
  });
  // The insert handler adds twice, then asks for the row editor.
  int inserts = 0;
  Handle(6, [&](PStr& t) {
    ++inserts;
    t = PStr("7" + std::to_string(inserts));
    SetCustomDlgAction(inserts < 2 ? 5 : 6);
    return inserts < 3;
  });
  onEditor = [&](HWND editor, HWND line) { TypeAndOk(editor, line, "80"); };
  onList = [&](TListChoiceDlg* d) {
    PressKeys({VK_F7});
    PumpAll();
    EXPECT_EQ(inserts, 2);
    PressKeys({VK_CONTROL, VK_PRIOR});
    PressKeys({VK_F4});
    PumpAll();
  };
  EXPECT_EQ(Run(), 2);  // closed with OK on the row the handler reached
  EXPECT_EQ(editors, std::vector<std::string>{"Новая строка"});
  EXPECT_EQ(Strings(), (std::vector<std::string>{"50 Касса*", "51 Расчетный счет*", "60 Поставщики*", "71", "72", "80"}));
  // "next" on the last row ends the walk there.
  calls.clear();
  handlers[7] = [](PStr&) {
    SetCustomDlgAction(2);
    return false;
  };
  args.Position = 4;
  onList = [&](TListChoiceDlg* d) {
    PressKeys({VK_F4});
    PumpAll();
    EXPECT_EQ(d->Grid->CurrentRow, 5);
    SendMessageA(GetDlgItem(d->Window, IDCANCEL), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"7:72", "7:80"}));
}

TEST_F(ListChoiceDlgTest, StartCommandUserButtonsAndWhatHandlersReach) {
  args.Options |= kListAdd | kListStartAdd;
  args.UserButtons = {"&Отметить | Отметить"_ru};
  args.NamedValues = std::make_shared<TNamedValueList>(5, 5);
  TTypedValue* v = TTypedValue::Create(PStr("КОД"_ru).b, kTypeString);
  ASSERT_TRUE(v && v->Assign(PStr("7").b, kTypeString));
  args.NamedValues->Insert(v);
  std::vector<std::string> seen;
  Handle(13, [&](PStr& t) {
    seen.push_back(U(t.View()) + " " + Attr("#ТЕК_ПОЗ") + " " + Attr("КОД") + " " + Attr("#ТЕК_ЗАГОЛОВОК"));
    unsigned char x[10];
    trw::ExtendedToBytes(1, x);
    EXPECT_TRUE(WriteEditValue(PStr(A("#ТЕК_ПОЗ")).b, x, kTypeNumber));
    EXPECT_TRUE(WriteEditValue(PStr(A("#ТЕК_ЗАГОЛОВОК")).b, PStr(A(": отмечено")).b, kTypeString));
    EXPECT_FALSE(WriteEditValue(PStr(A("#ТЕК_ПОЗ")).b, PStr("1").b, kTypeString));
    return true;
  });
  onEditor = [&](HWND editor, HWND line) { TypeAndOk(editor, line, "90 Прочее"); };
  onList = [&](TListChoiceDlg* d) {
    PumpAll();  // the start command opens the row editor at once
    EXPECT_EQ(d->Grid->CurrentRow, 3);
    HWND button = nullptr;
    for (HWND c = GetWindow(d->Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (Text(c) == "&Отметить"_ru) button = c;
    ASSERT_NE(button, nullptr);
    SendMessageA(button, BM_CLICK, 0, 0);
    PumpAll();
    EXPECT_EQ(d->Grid->CurrentRow, 0);
    EXPECT_EQ(U(d->GetTitle()), "Выбор из списка: отмечено");
    Shown(d->Window);
    SaveWindowShot("listchoice_buttons", d->Window, 8);
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"Отметить 4 7 Выбор из списка"});
  EXPECT_EQ(Strings().back(), "90 Прочее");
  // Outside the window's handlers nothing of it is reachable.
  EXPECT_EQ(Attr("#ТЕК_ПОЗ"), "-");
}

// The main window of the program: its menu bar holds the Edit menu.
class MenuApp : public TUiApp {
 public:
  MenuApp() : TUiApp("main") {}
  void CreateMainWindow() override {}
};

// The Edit menu's item texts, "-" for a separator.
std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[128] = {};
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    out.push_back(text[0] ? U(text) : "-");
  }
  return out;
}

// The program's menu items join the main window's Edit menu while the list
// has the focus; chosen from the list's context menu (the menu key), one
// reaches the command handler with its command text; they leave the Edit
// menu with the window.
TEST_F(ListChoiceDlgTest, TheProgramsMenuItemsJoinTheEditMenuWhileTheListIsOpen) {
  MenuApp app;
  HMENU bar = CreateMenu(), edit = CreatePopupMenu();
  AppendMenuA(edit, MF_STRING, CmdCut, "Cut");
  AppendMenuA(edit, MF_STRING, CmdCopy, "Copy");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Edit");
  auto* main = new TUiWindow(nullptr, "main");
  main->W = 400;
  main->H = 200;
  bool refused;
  ASSERT_TRUE(app.CreateChecked(main, refused));
  app.MainWindow = main;
  SetMenu(main->Window, bar);
  const std::vector<std::string> standard{"Cut", "Copy"};

  args.UserMenu = {"&Отметить | Отметить"_ru, "-", "Сн&ять отметку | Снять"_ru};
  Handle(13, [](PStr&) { return true; });
  std::vector<std::string> whileOpen;
  std::vector<std::string> inPopup;
  onList = [&](TListChoiceDlg* d) {
    PumpAll();
    whileOpen = Items(edit);
    // The second item is chosen in the context menu the menu key opens.
    UINT second = 0;
    for (int i = 0; i < GetMenuItemCount(edit); ++i) {
      char text[128] = {};
      GetMenuStringA(edit, UINT(i), text, sizeof text, MF_BYPOSITION);
      if (U(text) == "Сн&ять отметку") second = GetMenuItemID(edit, i);
    }
    ASSERT_NE(second, 0u);
    script.Push(int(second));
    PressKeys({VK_APPS});
    PumpAll();
    for (const TModalRequest& r : script.Shown())
      if (r.kind == TModalKind::PopupMenu) inPopup = Items(static_cast<HMENU>(r.dialog));
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(whileOpen, (std::vector<std::string>{"Cut", "Copy", "-", "&Отметить", "-", "Сн&ять отметку"}));
  EXPECT_EQ(inPopup, whileOpen);
  EXPECT_EQ(calls, std::vector<std::string>{"13:Снять"});
  EXPECT_EQ(Items(edit), standard);
  app.MainWindow = nullptr;  // freed without the quit message of a main window
  TUiObject::Free(main);
}

}  // namespace

namespace {

// A list window's grid in cell mode: its current cell's column.
class CellGrid : public TColumnListGrid {
 public:
  using TColumnListGrid::TColumnListGrid;
  std::string column;
  void GetColumnValueText(int32_t, std::string& text) override { text = column; }
};

TEST(LastEditColumn, TheListGridsReportItToTheLanguage) {
  InstallBlankWindows();
  CellGrid grid(nullptr, kListCellMode, nullptr, nullptr, nullptr);
  grid.column = "СУММА"_ru;
  int32_t row = 0;
  grid.GetPosition(&row);
  PStr text;
  ASSERT_TRUE(GetDialogStateParam("посл_ред_столбец"_ru, text));
  EXPECT_EQ(std::string(text.View()), "СУММА"_ru);
  // Without the cell mode the grid leaves it as it was.
  CellGrid rows(nullptr, 0, nullptr, nullptr, nullptr);
  rows.column = "ДАТА"_ru;
  rows.GetPosition(&row);
  ASSERT_TRUE(GetDialogStateParam("посл_ред_столбец"_ru, text));
  EXPECT_EQ(std::string(text.View()), "СУММА"_ru);
  grid.column.clear();
  grid.GetPosition(&row);
  EXPECT_EQ(GetLastEditColumn(), nullptr);
}

}  // namespace
