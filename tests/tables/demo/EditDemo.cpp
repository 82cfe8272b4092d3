// A table of accounts with one row under in-place edit: the row shows what was
// typed so far and an editor, in its red frame, lies over the cell being typed
// (not shipped). Scenes: money (the balance with the calculator button), date
// (the day, month and year parts with the calendar button), time (hours,
// minutes and seconds), kind (a choice with its arrow and its menu open).
//   tables_edit_demo [--scene money|date|time|kind] [--exit-after ms]
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppFonts.h"
#include "core/Text1251.h"
#include "tables/CellEditors.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"

namespace {
// Shows a grid of accounts and drives its in-place editor to a chosen cell. The grid serves its
// cells from a constant table, the controller creates a row editor, and that editor parses the
// grid's cell texts into typed field values. All of them share one column order: code, name,
// balance, date, time and kind. WinMain stores the scene in gScene before the application starts,
// and StartInstance then types into row 3 and steps along the columns until the scene's cell is
// open.
const char* const kAccounts[][6] = {
    {"50", "Касса"_ru, "12 500.00", "01.01.2024", "09:00:00", "А"_ru},
    {"51", "Расчетные счета"_ru, "245 000.00", "01.01.2024", "09:30:00", "А"_ru},
    {"60", "Расчеты с поставщиками"_ru, "-18 320.40", "15.02.2024", "12:00:00", "П"_ru},
    {"62", "Расчеты с покупателями"_ru, "56 100.00", "15.02.2024", "14:45:10", "АП"_ru},
    {"70", "Расчеты по оплате труда"_ru, "-35 000.00", "31.03.2024", "18:00:00", "П"_ru},
    {"90", "Продажи"_ru, "0.00", "31.03.2024", "23:59:59", "АП"_ru},
};
// The order matters: LoadRecord stores a kind as its index here, and BuildInPlace adds the choices
// in the same order, so "АП" is 2 in both.
const char* const kKinds[][2] = {{"А"_ru, "Активный"_ru}, {"П"_ru, "Пассивный"_ru}, {"АП"_ru, "Активно-пассивный"_ru}};
const char* gScene = "money";
constexpr int kRows = int(sizeof kAccounts / sizeof kAccounts[0]);

class AccountsGrid : public TTableGrid {
 public:
  using TTableGrid::TTableGrid;
  int32_t RowCount() override { return kRows; }
  // Builds a fresh chain of cells on each call. Cells must be added in column order, because
  // LoadRecord reads them back by column index.
  TTaggedStrNode* GetRowCells(int32_t row) override {
    TTaggedStrNode* chain = nullptr;
    auto add = [&](const char* text, uint32_t tag) { ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr)); };
    if (row == kHeaderRow) {
      add("Счет"_ru, 8 | kCellCentre);
      add("Наименование"_ru, 28 | kCellStretch);
      add("Сальдо"_ru, 14 | kCellCentre);
      add("Дата"_ru, 13 | kCellCentre);
      add("Время"_ru, 10 | kCellCentre);
      add("Вид"_ru, 10 | kCellCentre);
      return chain;
    }
    add(kAccounts[row][0], kCellCentre);
    add(kAccounts[row][1], 0);
    // A balance whose text starts with a minus, such as "-18 320.40", also gets the warning flag.
    add(kAccounts[row][2], kCellRight | (kAccounts[row][2][0] == '-' ? kCellWarning : 0));
    add(kAccounts[row][3], kCellCentre);
    add(kAccounts[row][4], kCellCentre);
    add(kAccounts[row][5], kCellCentre);
    return chain;
  }
};

class AccountRowEditor : public TRowRecordEditor {
 public:
  using TRowRecordEditor::TRowRecordEditor;
  bool BuildInPlace() override {
    // Each field sits at the index of its grid column, and LoadRecord depends on the type chosen
    // here when it passes a pointer to the value.
    Fields[0] = new TAccountCellValue(0, -1);
    Fields[1] = new TTextCellValue(1, -1, 60);
    Fields[2] = new TMoneyCellValue(2, -1, 18, 2, 0, 0, 0, 1);
    Fields[3] = new TDateCellValue(3, -1);
    Fields[4] = new TTimeCellValue(4, -1);
    auto kind = new TChoiceCellValue(5, -1, 3, true);
    for (auto& k : kKinds) kind->AddChoice(PStr(k[0]), PStr(k[1]));
    Fields[5] = kind;
    return true;
  }
  bool LoadRecord() override {
    for (int i = 0; i < 2; ++i) Fields[i]->SetValue(PStr(Owner->GetCellLine(i, 0)));
    std::string balance;
    // The spaces between thousands must go first, because strtold stops at a space: "245 000.00"
    // would read as 245 instead of 245000.
    for (char c : Owner->GetCellLine(2, 0))
      if (c != ' ') balance += c;
    Kopecks k = RoundKopecks(std::strtold(balance.c_str(), nullptr));
    Fields[2]->SetValue(&k);
    const std::string date = Owner->GetCellLine(3, 0), time = Owner->GetCellLine(4, 0);
    // The parts are found by fixed position, and atoi stops at the dot: "15.02.2024" gives 15 at
    // offset 0, 2 at offset 3 and 2024 at offset 6. The time below is cut the same way at its
    // colons.
    DayNum d = EncodeDayNum(std::atoi(date.c_str()), std::atoi(date.c_str() + 3), std::atoi(date.c_str() + 6));
    Fields[3]->SetValue(&d);
    TimeSecs t = HMSToSeconds(std::atoi(time.c_str()), std::atoi(time.c_str() + 3), std::atoi(time.c_str() + 6));
    Fields[4]->SetValue(&t);
    // A text that matches none of the kinds leaves index 0, the first kind. Whole texts are
    // compared, so "АП" is not taken for "А".
    uint16_t kind = 0;
    for (uint16_t i = 0; i < 3; ++i)
      if (Owner->GetCellLine(5, 0) == kKinds[i][0]) kind = i;
    Fields[5]->SetValue(&kind);
    return true;
  }
};

class AccountsController : public TEditController {
 public:
  using TEditController::TEditController;
  int32_t DefaultColumn() override { return 1; }
  void BuildRecordEditor() override {
    delete RecordEditor;
    // Cleared before the new editor is tried, so that a failed creation or opening leaves null and
    // not a pointer to the deleted one. An editor that does not open is deleted here and not
    // handed over.
    RecordEditor = nullptr;
    AccountRowEditor* e = NewObj<AccountRowEditor>(this, false, nullptr);
    if (e && e->OpenInPlace()) RecordEditor = e; else delete e;
  }
};

class DemoApp : public TUiApp {
 public:
  DemoApp() : TUiApp("План счетов"_ru) {}
  AccountsGrid* grid = nullptr;
  void CreateMainWindow() override {
    SetDefaultAppFonts();
    CreateMainFonts();
    MainWindow = new TUiWindow(nullptr, "План счетов"_ru);
    MainWindow->Style |= WS_VISIBLE;
    MainWindow->X = 20;
    MainWindow->Y = 20;
    MainWindow->W = 780;
    MainWindow->H = 240;
    grid = new AccountsGrid(MainWindow, kGridVLines | kGridHLines);
    grid->W = 760;
    grid->H = 200;
    grid->Controller = std::make_unique<AccountsController>(grid);
  }
  void StartInstance() override {
    TUiApp::StartInstance();
    // Without a grid window there is nothing to size or edit.
    if (!grid || !grid->Window) return;
    RECT r;
    GetClientRect(MainWindow->Window, &r);
    MoveWindow(grid->Window, 0, 0, r.right, r.bottom, TRUE);
    SetFocus(grid->Window);
    grid->Refresh();
    // Row 3: the code and the name were changed and the balance is being typed.
    SetThousandsSep(' ');
    grid->MoveTo(0, 3);
    TEditController* c = grid->Controller.get();
    // Types only when the open editor is a text editor; with another kind, or with none, the call
    // does nothing.
    auto typeInto = [c](const char* text) {
      if (auto editor = dynamic_cast<TTextCellEditor*>(c->Editor)) editor->ShowEditText(text);
    };
    c->BeginEdit(0, 0, false, false);
    typeInto("62/1");
    c->NextCell(true, false, false);
    typeInto("Расчеты с покупателями (авансы)"_ru);
    c->NextCell(true, false, false);
    // Two steps from column 0 have brought the editor to the balance. One more step reaches the
    // date, two the time and three the kind; a scene name that is not known ends on the time, as
    // "time" does.
    if (std::strcmp(gScene, "money") == 0) {
      typeInto("56 250.75");
      return;
    }
    c->NextCell(true, false, false);
    if (std::strcmp(gScene, "date") != 0) c->NextCell(true, false, false);
    if (std::strcmp(gScene, "kind") == 0) {
      c->NextCell(true, false, false);
      // The menu opens after the window has painted.
      if (auto choice = dynamic_cast<TChoiceCellEditor*>(c->Editor))
        PostMessageA(choice->Window, WM_KEYDOWN, VK_F2, 0);
    }
  }
};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DemoApp app;
  DWORD exitAfter = 0;
  // The arguments are read before the start because StartInstance chooses the scene from gScene.
  // An option that comes last without its value is ignored.
  for (int i = 1; i < __argc; ++i)
    if (std::strcmp(__argv[i], "--exit-after") == 0 && i + 1 < __argc)
      exitAfter = DWORD(std::atoi(__argv[++i]));
    else if (std::strcmp(__argv[i], "--scene") == 0 && i + 1 < __argc)
      gScene = __argv[++i];
  // A timer without a window calls its function when the message loop dispatches it. With no
  // option, or with 0, no timer is set and the demo runs until it is closed.
  if (exitAfter) SetTimer(nullptr, 0, exitAfter, [](HWND, UINT, UINT_PTR, DWORD) {
      EndMenu();  // an open menu would keep its own loop
      PostQuitMessage(0);
    });
  app.Start();
  // A start that failed skips the loop, and its status becomes the exit code.
  if (app.Status == 0) app.Execute();
  return app.Status;
}
