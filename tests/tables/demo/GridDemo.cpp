// A table window that shows what the grid draws: header, row markers, a fixed
// column, coloured cells, two-line cells, a block and a total row (not shipped).
//   tables_demo [block|rows|focus|find] [--exit-after ms]
// "block" starts with a block selected, "rows" in row mode, "focus" with the
// current cell only, "find" with the find dialog over the content column.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/AppFonts.h"
#include "core/Text1251.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiWindow.h"

namespace {
// Shows a grid of journal entries in one of several starting states. JournalGrid turns the
// constant entries into cell chains for drawing and into numbers for calculation, and supplies the
// header and total rows itself. DemoApp needs its scene before the start, because row mode is a
// grid option given at creation, while the block and the find dialog are set up once the windows
// exist. An entry's mark is a set of cell flags that is added to its amount and its content.
struct Entry {
  const char* date;
  const char* debit;
  const char* credit;
  const char* amount;
  const char* content;
  uint32_t mark;
};
const Entry kEntries[] = {
    {"01.12.2026", "50", "62/1", "12 500.00", "Выручка за день"_ru, 0},
    {"02.12.2026", "51", "50", "12 000.00", "Сдано в банк"_ru, 0},
    {"03.12.2026", "60/1", "51", "4 380.50", "Оплата поставщику\rдоговор 17"_ru, kCellEmphasised},
    {"04.12.2026", "20", "70", "35 000.00", "Начислена зарплата"_ru, 0},
    {"05.12.2026", "70", "68/1", "4 550.00", "НДФЛ"_ru, kCellGreen},
    {"06.12.2026", "91/2", "51", "-120.00", "Сторно комиссии банка"_ru, kCellWarning},
    {"07.12.2026", "44", "60/2", "2 200.00", "Реклама (не проведено)"_ru, kCellGrey},
    {"08.12.2026", "51", "62/1", "18 000.00", "Оплата покупателя"_ru, 0},
    {"09.12.2026", "26", "60/3", "1 150.00", "Канцтовары"_ru, 0},
    {"10.12.2026", "50", "51", "5 000.00", "Получено в кассу"_ru, 0},
};
// Ten entries and the total make 11. Entry rows are 0 to 9, and row 10 has no entry behind it.
constexpr int kRows = int(sizeof kEntries / sizeof kEntries[0]) + 1;  // and the total

class JournalGrid : public TTableGrid {
 public:
  JournalGrid(TUiObject* parent, uint16_t options) : TTableGrid(parent, options) {}
  int32_t RowCount() override { return kRows; }
  int32_t GetFixedColumnCount() override { return 1; }
  // Only the amount column has kind 1; it is also the column whose value GetCellNumbers returns.
  int32_t GetColumnKind(int32_t column) override { return column == 3 ? 1 : 0; }
  uint16_t GetRowLayout() override { return 0x0201; }  // one or two lines
  // The header and total rows are recognised by their special row numbers and answered first,
  // since what follows uses the row as an index into kEntries.
  TTaggedStrNode* GetRowCells(int32_t row) override {
    TTaggedStrNode* chain = nullptr;
    auto add = [&](const char* text, uint32_t tag) {
      PStr t(text);
      TTaggedStrNode* n = NewTaggedStrNode(t, int32_t(tag), nullptr);
      ListAppend(chain, n);
    };
    if (row == kHeaderRow) {
      add("Дата"_ru, 10 | kCellCentre);
      add("Дебет"_ru, 7 | kCellCentre);
      add("Кредит"_ru, 7 | kCellCentre);
      add("Сумма"_ru, 12 | kCellCentre);
      add("Содержание"_ru, 20 | kCellStretch);
      return chain;
    }
    if (row == kTotalRow) {
      add("Итого"_ru, kCellEmphasised);
      add("", 0);
      add("", 0);
      add("105 660.50", kCellRight | kCellEmphasised);
      add("", 0);
      return chain;
    }
    const Entry& e = kEntries[row];
    add(e.date, 0);
    add(e.debit, kCellCentre);
    add(e.credit, kCellCentre);
    add(e.amount, kCellRight | e.mark);
    add(e.content, e.mark);
    return chain;
  }
  int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]) override {
    // The total row offers no number, so it cannot be added to the entries it stands below.
    if (row >= kRows - 1) return 0;
    std::string s = kEntries[row].amount;
    // The spaces between thousands are removed because strtold would stop at the first one: "35
    // 000.00" becomes 35000, not 35.
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    values[0] = std::strtold(s.c_str(), nullptr);
    // One value is filled in; values[1] is left untouched.
    return 1;
  }
};

class DemoApp : public TUiApp {
 public:
  std::string scene;
  DemoApp() : TUiApp("Журнал хозяйственных операций"_ru) {}
  void CreateMainWindow() override {
    SetDefaultAppFonts();
    CreateMainFonts();
    MainWindow = new TUiWindow(nullptr, "Журнал хозяйственных операций"_ru);
    MainWindow->Style |= WS_VISIBLE;
    MainWindow->X = 20;
    MainWindow->Y = 20;
    MainWindow->W = 720;
    MainWindow->H = 360;
    uint16_t options = kGridVLines | kGridHLines | kGridBlocks | kGridTotalRow | kGridBlockSum;
    // Row mode goes in here because the options are passed to the grid's constructor, which is why
    // WinMain sets the scene before Start.
    if (scene == "rows") options |= kGridRowMode;
    grid = new JournalGrid(MainWindow, options);
    grid->X = 0;
    grid->Y = 0;
    grid->W = 700;
    grid->H = 300;
  }
  void StartInstance() override {
    TUiApp::StartInstance();
    if (!grid || !grid->Window) return;
    RECT r;
    GetClientRect(MainWindow->Window, &r);
    MoveWindow(grid->Window, 0, 0, r.right, r.bottom, TRUE);
    SetFocus(grid->Window);
    grid->Refresh();
    // Column 3 of row 2 is the amount of 03.12.2026. This is the whole setup for "focus", and also
    // for a scene name that is not known.
    grid->MoveTo(3, 2);
    if (scene == "block" || scene == "rows") {
      grid->BlockAnchorColumn = 3;
      grid->BlockAnchorRow = 2;
      grid->BlockEndColumn = 4;
      grid->BlockEndRow = 5;
      grid->MoveTo(4, 5);
      // The corners are written again after MoveTo, so the block covers columns 3 to 4 and rows 2
      // to 5, the entries of 3 to 6 December, whatever the move did to them.
      grid->BlockAnchorColumn = 3;
      grid->BlockAnchorRow = 2;
      grid->BlockEndColumn = 4;
      grid->BlockEndRow = 5;
      // The corners were set directly in the fields, so the repaint has to be asked for here.
      InvalidateRect(grid->Window, nullptr, TRUE);
    }
    if (scene == "find") {
      // Column 4 is the content; it has to be chosen before the command opens the dialog.
      grid->SearchColumn = 4;
      grid->ExecuteCommand(CmdFind, true);
    }
  }
  // Stays null until CreateMainWindow has run, which StartInstance checks before using it.
  JournalGrid* grid = nullptr;
};
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  DemoApp app;
  DWORD exitAfter = 0;
  for (int i = 1; i < __argc; ++i) {
    // Any other argument is taken as the scene, and the last one given wins. An "--exit-after"
    // without a value falls through to this branch too and leaves a scene that matches nothing.
    if (std::strcmp(__argv[i], "--exit-after") == 0 && i + 1 < __argc) exitAfter = DWORD(std::atoi(__argv[++i]));
    else app.scene = __argv[i];
  }
  if (exitAfter) SetTimer(nullptr, 0, exitAfter, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
  app.Start();
  if (app.Status == 0) app.Execute();
  return app.Status;
}
