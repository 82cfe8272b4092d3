// Column settings of the table grid in the settings file, the header menu and
// its commands, and the busy rule of the grid's commands.
#include "GridFixture.h"
#include "ModalScript.h"
#include "core/IniFile.h"
#include "core/Text1251.h"

namespace {
std::string gUserIni;

// A user settings file of its own for the test.
class UserIni {
 public:
  UserIni() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    gUserIni = std::string(dir) + "trw_columns_test.ini";
    DeleteFileA(gUserIni.c_str());
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gUserIni;
      return true;
    };
    SetAppIniNames(names);
  }
  ~UserIni() {
    SetAppIniNames(TAppIniNames());
    DeleteFileA(gUserIni.c_str());
  }
};

// Sorting only when the descendant allows it.
class UnsortedGrid : public SampleGrid {
 public:
  using SampleGrid::SampleGrid;
  bool IsCommandEnabled(unsigned command) override { return command != 117 && command != 118; }
};

SampleGrid* MakeUnsorted(TUiObject* parent, uint16_t options) { return new UnsortedGrid(parent, options); }

struct MenuItem {
  UINT id;
  std::string text;
  bool grey, checked;
};

std::vector<MenuItem> ItemsOf(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[128] = "";
    GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    items.push_back({GetMenuItemID(menu, i), text, (state & MF_GRAYED) != 0, (state & MF_CHECKED) != 0});
  }
  return items;
}

// A right click on a client point; the menu it opens is recorded and answered.
std::vector<MenuItem> RightClickMenu(GridHost& h, POINT client, int answer) {
  TModalRecorder menus{answer};
  std::vector<MenuItem> items;
  menus.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::PopupMenu) items = ItemsOf(static_cast<HMENU>(r.dialog));
  };
  ClientToScreen(h.grid->Window, &client);
  SetCursorPos(client.x, client.y);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  h.Settle();
  return items;
}

POINT HeaderCentre(GridHost& h, int32_t columnSlot) {
  RECT r = h.grid->VisibleCellRect(columnSlot, 0);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
}  // namespace

TEST(GridColumns, ColumnWidthsTextRoundTripsAndRefusesDamagedEntries) {
  struct Case {
    std::string text;
    std::vector<int32_t> widths;  // of the first columns; the rest automatic
    std::string written;
  } cases[] = {
      {",,120", {-1, -1, 120}, ",,120"},
      {"", {}, ""},
      {"0,75", {0, 75}, "0,75"},              // a hidden column stays hidden
      {"5000,60", {-1, 60}, ",60"},           // wider than the work area
      {"x1, 7 0,-3,70000,", {-1, 70, -1, -1}, ",70"},
      {",,,,", {}, ""},
  };
  const int32_t limit = 1280;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t widths[kStoredWidths];
    ParseColumnWidths(c.text, limit, widths, kStoredWidths);
    for (int32_t i = 0; i < kStoredWidths; ++i)
      EXPECT_EQ(widths[i], size_t(i) < c.widths.size() ? c.widths[size_t(i)] : -1) << i;
    EXPECT_EQ(FormatColumnWidths(widths, kStoredWidths), c.written);
  }
  // 128 entries at most, and a written text never ends inside an entry.
  int32_t many[kStoredWidths];
  std::fill(std::begin(many), std::end(many), 1000);
  std::string text = FormatColumnWidths(many, kStoredWidths);
  EXPECT_LE(text.size(), 255u);
  EXPECT_EQ(text.back(), '0');
}

TEST(GridColumns, SettingsOfATableComeBackAndDamagedValuesLeaveTheDefaults) {
  UserIni ini;
  GridHost h(0, 10);
  PStr section("Table");
  h.grid->StoredWidths[2] = 120;
  h.grid->StoredWidths[0] = 0;
  h.grid->SearchColumn = 3;
  h.grid->SortColumn = 1;
  h.grid->SaveColumnSettings(section);
  EXPECT_EQ(SysIniReadString("Table", "ColsWid", "?"), "0,,120");
  GridHost again(0, 10);
  again.grid->LoadColumnSettings(section);
  EXPECT_EQ(again.grid->StoredWidths[0], 0);
  EXPECT_EQ(again.grid->StoredWidths[1], -1);
  EXPECT_EQ(again.grid->StoredWidths[2], 120);
  EXPECT_EQ(again.grid->SearchColumn, 3);
  EXPECT_EQ(again.grid->SortColumn, 1);
  struct Case {
    const char *findCol, *sortBy;
    int32_t search, sort;
  } damaged[] = {{"999", "-7", 0, -1}, {"-1", "128", 0, -1}, {"x", "y", 0, -1}, {"5", "4", 5, 4}};
  for (const Case& c : damaged) {
    SCOPED_TRACE(c.findCol);
    SysIniWriteString("Table", "FindCol", c.findCol);
    SysIniWriteString("Table", "SortBy", c.sortBy);
    again.grid->LoadColumnSettings(section);
    EXPECT_EQ(again.grid->SearchColumn, c.search);
    EXPECT_EQ(again.grid->SortColumn, c.sort);
  }
}

TEST(GridColumns, HeaderMenuHidesSizesAndSortsTheClickedColumn) {
  {
    // Without sorting in the descendant the sort items are missing.
    GridHost unsorted(0, 10, 640, 400, MakeUnsorted);
    EXPECT_EQ(RightClickMenu(unsorted, HeaderCentre(unsorted, 2), 0).size(), 3u);
  }
  GridHost h(0, 10);
  h.grid->StoredWidths[1] = 90;
  auto items = RightClickMenu(h, HeaderCentre(h, 2), CmdHideColumn);  // data column 1
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].text, "&Скрыть"_ru);
  EXPECT_FALSE(items[1].checked);  // the column has a width of its own
  EXPECT_EQ(items[4].text, "Сортировка по &возрастанию"_ru);
  EXPECT_TRUE(items[6].checked && items[6].grey);  // nothing sorted
  EXPECT_EQ(h.grid->StoredWidths[1], 0);
  EXPECT_EQ(h.grid->HeaderMenuColumn(), -1);

  RightClickMenu(h, HeaderCentre(h, 3), CmdSortColumnDown);  // data column 2
  EXPECT_EQ(h.grid->SortColumn, 2);
  EXPECT_EQ(h.grid->SortDescending, 1);
  items = RightClickMenu(h, HeaderCentre(h, 3), CmdNoSorting);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_TRUE(items[5].checked);
  EXPECT_FALSE(items[6].grey);
  EXPECT_EQ(h.grid->SortColumn, -1);

  h.grid->StoredWidths[3] = 50;
  RightClickMenu(h, HeaderCentre(h, 3), CmdAutoWidthAll);
  EXPECT_EQ(h.grid->StoredWidths[3], -1);

  // The marker column: hide and automatic width greyed.
  items = RightClickMenu(h, HeaderCentre(h, 0), 0);
  ASSERT_GE(items.size(), 3u);
  EXPECT_TRUE(items[0].grey);
  EXPECT_TRUE(items[1].grey);
  EXPECT_FALSE(items[2].grey);

}

TEST(GridColumns, ABusyGridRefusesCommandsBelow45000) {
  GridHost h(0, 10);
  h.grid->Busy = 1;  // another command runs
  EXPECT_FALSE(h.grid->ExecuteCommand(CmdDeleteSelection, true));
  EXPECT_TRUE(h.grid->ExecuteCommand(CmdGridRefresh, true));
  EXPECT_EQ(h.grid->commands, std::vector<unsigned>{CmdGridRefresh});
  EXPECT_EQ(h.grid->Busy, 1);
  h.grid->Busy = 0;
  EXPECT_TRUE(h.grid->ExecuteCommand(CmdDeleteSelection, true));
  EXPECT_EQ(h.grid->Busy, 0);
}
