// The list choice window of ВЫБОР run through the modal seam: it starts on the
// given position, keys go through the dialog's own handling (IsDialogMessage,
// as its modal loop does), a double click chooses, Cancel chooses nothing.
// With TRW_SHOT_DIR set the window is saved as a picture.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "ModalScript.h"
#include "blankwin/DialogKeys.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/Module.h"
#include "tables/TCollectionGrid.h"
#include "winframe/Shot.h"

namespace {

using namespace dialogkeys;

class ListChoiceDlgTest : public testing::Test {
 protected:
  TFormulaModule* module = nullptr;
  TModalRecorder script;
  std::string caption;

  void SetUp() override {
    BindLangLibrary();
    module = TFormulaModule::Create(nullptr, PStr("Касса"_ru).b, 0, nullptr);
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { delete module; }

  int32_t Run(TListChoiceArgs& args, const std::function<void(HWND dialog, HWND list)>& inside) {
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind != TModalKind::Dialog) return;
      auto* shown = static_cast<TListChoiceDlg*>(r.dialog);
      ASSERT_TRUE(shown->OpenForScript());
      caption = Text(shown->Window);
      HWND list = ChildOf(shown->Window, "ListBox");
      ASSERT_NE(list, nullptr);
      inside(shown->Window, list);
    };
    int32_t chosen = -2;
    EXPECT_TRUE(RunListChoiceDialog(module, args, chosen));
    return chosen;
  }
  static TListChoiceArgs Accounts() {
    TListChoiceArgs a;
    a.Items = {"50 Касса"_ru, "51 Расчетный счет"_ru, "60 Поставщики"_ru};
    a.Title = "Выбор из списка"_ru;
    return a;
  }
};

TEST_F(ListChoiceDlgTest, StartsOnThePositionAndDownThenOkChooses) {
  TListChoiceArgs args = Accounts();
  args.Text = "Счет:"_ru;
  args.Message = "Выберите счет оплаты"_ru;
  args.Position = 1;
  int32_t chosen = Run(args, [&](HWND d, HWND list) {
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(HasStatic(d, "Выберите счет оплаты"_ru));
    EXPECT_TRUE(HasStatic(d, "Счет:"_ru));
    Key(d, list, VK_DOWN);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    Shown(d);
    SaveWindowShot("listchoice", d, 8);
    SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(caption, "Выбор из списка"_ru);
}

TEST_F(ListChoiceDlgTest, DoubleClickChoosesAndCancelDoesNot) {
  TListChoiceArgs args = Accounts();
  args.Position = 99;  // beyond the list: its last item
  int32_t chosen = Run(args, [&](HWND d, HWND list) {
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), LPARAM(list));
    Pump(d);
  });
  EXPECT_EQ(chosen, 0);
  chosen = Run(args, [&](HWND d, HWND list) { SendMessageA(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); });
  EXPECT_EQ(chosen, -1);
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
