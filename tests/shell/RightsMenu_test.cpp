// The rights' verdicts on a menu bar: single entries, the whole menu that a
// command heads, and a range of a popup, as the menu, the toolbar and the
// dispatch ask them.
#include <gtest/gtest.h>
#include <windows.h>

#include "database/Users.h"
#include "shell/RightsMenu.h"

namespace {

// A bar of two menus: the reports, and a setup menu whose range after 13501
// holds a submenu.
HMENU TestBar() {
  HMENU bar = CreateMenu(), reports = CreatePopupMenu(), setup = CreatePopupMenu(), compiler = CreatePopupMenu();
  AppendMenuA(reports, MF_STRING, 12401, "turnover");
  AppendMenuA(reports, MF_STRING, 12402, "balances");
  AppendMenuA(reports, MF_STRING, 12490, "period");
  AppendMenuA(compiler, MF_STRING, 13597, "compile");
  AppendMenuA(setup, MF_STRING, 13502, "chart");
  AppendMenuA(setup, MF_STRING, 13501, "initial balances");
  AppendMenuA(setup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(setup, MF_POPUP, UINT_PTR(compiler), "compiler");
  AppendMenuA(setup, MF_STRING, 13550, "requisites");
  AppendMenuA(bar, MF_POPUP, UINT_PTR(reports), "reports");
  AppendMenuA(bar, MF_POPUP, UINT_PTR(setup), "setup");
  AppendMenuA(bar, MF_STRING, 12101, "journal");
  return bar;
}

TEST(RightsMenu, EntriesMenusAndRangesCloseTheirCommandsWithTheirRight) {
  HMENU bar = TestBar();
  TRightsHooks hooks;
  InstallRightsMenu(hooks);
  ClearRightsMenu();
  hooks.EnableMainMenuItem(12401, false, urReports);
  hooks.EnableMenuRange(13502, 13501, 14580, false, false, urSettings);
  hooks.EnableMenuBarItem(12105, false, urMaintenance);
  hooks.EnableToolbarCommand(12102, false, urNoFilterChange);
  struct Case {
    uint16_t command;
    bool barred;
    uint32_t right;
  } cases[] = {
      {12401, true, urReports},  {12402, true, urReports},      {12490, true, urReports},
      {13597, true, urSettings}, {13550, true, urSettings},     {13501, false, 0},
      {13502, false, 0},         {12105, true, urMaintenance},  {12102, true, urNoFilterChange},
      {12101, false, 0},
  };
  for (const Case& c : cases) {
    uint32_t right = 99;
    EXPECT_EQ(RightsBarCommand(bar, c.command, right), c.barred) << c.command;
    EXPECT_EQ(right, c.right) << c.command;
  }
  // Opened again, nothing stays closed.
  hooks.EnableMainMenuItem(12401, true, 0);
  hooks.EnableMenuRange(13502, 13501, 14580, false, true, 0);
  hooks.EnableMenuBarItem(12105, true, 0);
  hooks.EnableToolbarCommand(12102, true, 0);
  for (const Case& c : cases) {
    uint32_t right = 0;
    EXPECT_FALSE(RightsBarCommand(bar, c.command, right)) << c.command;
  }
  DestroyMenu(bar);
}

}  // namespace
