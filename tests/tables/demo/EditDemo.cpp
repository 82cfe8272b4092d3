// A table of accounts with one row under in-place edit: the row shows what was
// typed so far and the money editor, in its red frame with the calculator
// button, lies over the balance being typed (not shipped).
//   tables_edit_demo [--exit-after ms]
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
const char* const kAccounts[][3] = {
    {"50", "Касса"_ru, "12 500.00"},
    {"51", "Расчетные счета"_ru, "245 000.00"},
    {"60", "Расчеты с поставщиками"_ru, "-18 320.40"},
    {"62", "Расчеты с покупателями"_ru, "56 100.00"},
    {"70", "Расчеты по оплате труда"_ru, "-35 000.00"},
    {"90", "Продажи"_ru, "0.00"},
};
constexpr int kRows = int(sizeof kAccounts / sizeof kAccounts[0]);

class AccountsGrid : public TTableGrid {
 public:
  using TTableGrid::TTableGrid;
  int32_t RowCount() override { return kRows; }
  TTaggedStrNode* GetRowCells(int32_t row) override {
    TTaggedStrNode* chain = nullptr;
    auto add = [&](const char* text, uint32_t tag) { ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr)); };
    if (row == kHeaderRow) {
      add("Счет"_ru, 8 | kCellCentre);
      add("Наименование"_ru, 28 | kCellStretch);
      add("Сальдо"_ru, 14 | kCellCentre);
      return chain;
    }
    add(kAccounts[row][0], kCellCentre);
    add(kAccounts[row][1], 0);
    add(kAccounts[row][2], kCellRight | (kAccounts[row][2][0] == '-' ? kCellWarning : 0));
    return chain;
  }
};

class AccountRowEditor : public TRowRecordEditor {
 public:
  using TRowRecordEditor::TRowRecordEditor;
  bool BuildInPlace() override {
    Fields[0] = new TAccountCellValue(0, -1);
    Fields[1] = new TTextCellValue(1, -1, 60);
    Fields[2] = new TMoneyCellValue(2, -1, 18, 2, 0, 0, 0, 1);
    return true;
  }
  bool LoadRecord() override {
    for (int i = 0; i < 2; ++i) Fields[i]->SetValue(PStr(Owner->GetCellLine(i, 0)));
    std::string balance;
    for (char c : Owner->GetCellLine(2, 0))
      if (c != ' ') balance += c;
    Kopecks k = RoundKopecks(std::strtold(balance.c_str(), nullptr));
    Fields[2]->SetValue(&k);
    return true;
  }
};

class AccountsController : public TEditController {
 public:
  using TEditController::TEditController;
  int32_t DefaultColumn() override { return 1; }
  void BuildRecordEditor() override {
    delete RecordEditor;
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
    MainWindow->W = 560;
    MainWindow->H = 240;
    grid = new AccountsGrid(MainWindow, kGridVLines | kGridHLines);
    grid->W = 540;
    grid->H = 200;
    grid->Controller = new AccountsController(grid);
  }
  void StartInstance() override {
    TUiApp::StartInstance();
    if (!grid || !grid->Window) return;
    RECT r;
    GetClientRect(MainWindow->Window, &r);
    MoveWindow(grid->Window, 0, 0, r.right, r.bottom, TRUE);
    SetFocus(grid->Window);
    grid->Refresh();
    // Row 3: the code and the name were changed and the balance is being typed.
    SetThousandsSep(' ');
    grid->MoveTo(0, 3);
    TEditController* c = grid->Controller;
    auto typeInto = [c](const char* text) {
      if (auto editor = dynamic_cast<TTextCellEditor*>(c->Editor)) editor->ShowEditText(text);
    };
    c->BeginEdit(0, 0, false, false);
    typeInto("62/1");
    c->NextCell(true, false, false);
    typeInto("Расчеты с покупателями (авансы)"_ru);
    c->NextCell(true, false, false);
    typeInto("56 250.75");
  }
};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DemoApp app;
  DWORD exitAfter = 0;
  for (int i = 1; i < __argc; ++i)
    if (std::strcmp(__argv[i], "--exit-after") == 0 && i + 1 < __argc) exitAfter = DWORD(std::atoi(__argv[++i]));
  if (exitAfter) SetTimer(nullptr, 0, exitAfter, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  app.Start();
  if (app.Status == 0) app.Execute();
  return app.Status;
}
