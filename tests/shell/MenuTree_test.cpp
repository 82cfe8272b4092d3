// Menu description trees, hotkey texts, idle deadlines and the midnight check.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/Text1251.h"
#include "core/UiText.h"
#include "shell/CommandLine.h"
#include "shell/IdleWork.h"
#include "shell/MainFrame.h"
#include "shell/MenuTree.h"
#include "shell/MainMenu.h"
#include "shell/OfficeApps.h"
#include "core/FileUtils.h"
#include "TestFolders.h"

namespace {

struct BindTexts : testing::Environment {
  void SetUp() override { BindLangLibrary(); }
};
// Registered during static initialization, before the tests run; googletest deletes the object.
testing::Environment* const gTexts = testing::AddGlobalTestEnvironment(new BindTexts);

// Reads by position, so separators count as places too. The buffer starts empty, so a position
// with no text gives an empty string.
std::string ItemText(HMENU menu, int position) {
  char text[256] = "";
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Letter case, spaces, surplus plus signs and repeated modifiers are all accepted, but a second
// key is not. Function keys run from F1 to F12, with F0 and F13 refused as the neighbours of the
// range. An empty text parses and gives key 0.
TEST(MenuTree, HotkeyTexts) {
  const struct {
    const char* text;
    bool parses;
    bool ctrl, shift, alt;
    uint16_t key;
  } cases[] = {
      {"ctrl + shift + f5", true, true, true, false, VK_F5},
      {"Ctrl+F5+F6", false, false, false, false, 0},
      {"Ctrl+Q1", false, false, false, false, 0},
      {"Alt+*", true, false, false, true, 0x6A},
      {"Ctrl+1", false, false, false, false, 0},
      {"", true, false, false, false, 0},
      {"++Ctrl++a++", true, true, false, false, 'A'},
      {"Shift+Shift+DEL", true, false, true, false, VK_DELETE},
      {"F12", true, false, false, false, VK_F12},
      {"F13", false, false, false, false, 0},
      {"F0", false, false, false, false, 0},
      {"ctrl+pgdn", true, true, false, false, VK_NEXT},
  };
  for (const auto& c : cases) {
    THotkey h;
    // The parse result is asserted first, because the fields are compared only for texts that were
    // accepted.
    ASSERT_EQ(ParseHotkeyText(c.text, 77, h), c.parses) << c.text;
    if (!c.parses) continue;
    EXPECT_EQ(h.Ctrl, c.ctrl) << c.text;
    EXPECT_EQ(h.Shift, c.shift) << c.text;
    EXPECT_EQ(h.Alt, c.alt) << c.text;
    EXPECT_EQ(h.Key, c.key) << c.text;
    EXPECT_EQ(h.Command, 77) << c.text;
  }
  // The two hotkeys differ in the order of their modifiers and in their commands, 1 and 2, yet are
  // equal: the comparison looks at the keys, not at what they start.
  THotkey a, b;
  ParseHotkeyText("Ctrl+Shift+F5", 1, a);
  ParseHotkeyText("shift+ctrl+f5", 2, b);
  EXPECT_TRUE(HotkeysEqual(a, b));
  ACCEL accel = HotkeyToAccel(a);
  // The 3 is FVIRTKEY and FNOINVERT together, 8 is FCONTROL and 4 is FSHIFT. Without FVIRTKEY
  // Windows would take the key as a character code.
  EXPECT_EQ(accel.fVirt, 3 | 8 | 4);
  EXPECT_EQ(accel.key, VK_F5);
  EXPECT_EQ(accel.cmd, 1);
}

// The caption is changed in place: the bar becomes the tab that Windows uses to set off the
// shortcut in a menu. A bar with nothing behind it still counts as a hotkey, with key 0. A caption
// with no bar returns false.
TEST(MenuTree, CaptionWithBarBecomesTabAndHotkey) {
  std::string caption = "Сохранить|"_ru;
  THotkey h;
  ASSERT_TRUE(SplitCaptionHotkey(caption, 5, h));
  EXPECT_EQ(caption, "Сохранить\t"_ru);
  EXPECT_EQ(h.Key, 0);  // never fires
  caption = "Печать|Ctrl+P"_ru;
  ASSERT_TRUE(SplitCaptionHotkey(caption, 6, h));
  EXPECT_EQ(caption, std::string("Печать\tCtrl+P"_ru));
  EXPECT_TRUE(h.Ctrl);
  EXPECT_EQ(h.Key, 'P');
  caption = "Просто"_ru;
  EXPECT_FALSE(SplitCaptionHotkey(caption, 7, h));
}

TEST(MenuTree, MatchingKeysAgainstAList) {
  // Each entry is Ctrl, Shift, Alt, key and command. The command of the entry that matches comes
  // back through the last argument of MatchHotkey.
  THotkeyList list = {{true, false, false, 'A', 12102}, {false, false, true, 'X', 24341}, {true, true, false, 'F', 172}};
  uint16_t c = 0;
  EXPECT_TRUE(MatchHotkey(list, 'A', true, false, false, c));
  EXPECT_EQ(c, 12102);
  EXPECT_TRUE(MatchHotkey(list, 'A' + 128, true, false, false, c));  // with Ctrl, 128 above matches too
  EXPECT_FALSE(MatchHotkey(list, 'A', true, true, false, c));        // modifiers must be exactly these
  EXPECT_FALSE(MatchHotkey(list, 'X', false, false, false, c));
  EXPECT_TRUE(MatchHotkey(list, 'X', false, false, true, c));
  EXPECT_EQ(c, 24341);
  EXPECT_TRUE(MatchHotkey(list, 'F', true, true, false, c));
  EXPECT_EQ(c, 172);
}

TEST(MenuTree, BuildingMakesItemsSeparatorsPopupsAndHotkeys) {
  CmdOptions.AltAccel = false;
  // Nodes are linked from the back: each call puts its node in front of the one passed in. The
  // item added last, command 301, therefore comes first in the menu and 300 comes third.
  TMenuNode* child = AddMenuNodeText("~Открыть"_ru, "F3", kMenuDots | VK_F3, nullptr, 0, 0, 300);
  child = AddSeparatorNode(child);
  child = AddMenuNodeText("Мой~ ~пункт"_ru, "", kMenuCtrl | kMenuShift | 'Q', child, 0, 0, 301);
  TMenuNode* tree = AddPopupNode(0xFFFF, 0, 0, nullptr, nullptr);  // empty caption: a separator
  // The popup added second stands first in the bar and the separator follows it. Its caption is
  // set afterwards with SetText, in place of an id from the text library.
  tree = AddPopupNode(0xFFFF, 0, 0, tree, child);
  tree->SetText(PStr("~Файл"_ru));
  THotkeyList hotkeys;
  HMENU bar = BuildMenuFromTree(nullptr, tree, &hotkeys);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  // The bar's captions end in a no-break space: room for their last letter's ink.
  EXPECT_EQ(ItemText(bar, 0), std::string("&Файл"_ru) + "\xA0");
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(bar, 1, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  // The first ~ becomes the & of the access key and the second is dropped, so an item gets one
  // access key at most.
  EXPECT_EQ(ItemText(file, 0), "Мой& пункт"_ru);
  EXPECT_EQ(ItemText(file, 2), "&Открыть...\tF3"_ru);
  EXPECT_EQ(GetMenuItemID(file, 2), 300u);
  // The "..." is added once: the flag is used up.
  EXPECT_FALSE(child->NextNode()->NextNode()->MenuFlags & kMenuDots);
  // Fixed editing hotkeys first (Ctrl+C only with ALTACCEL), then the items'.
  ASSERT_EQ(hotkeys.size(), 4u);
  EXPECT_EQ(hotkeys[0].Command, CmdCut);
  EXPECT_EQ(hotkeys[1].Command, CmdPaste);
  // The item with command 301 has no shortcut text in its caption, but its key still works: the
  // accelerator comes from the flags and key code, not from the text.
  EXPECT_EQ(hotkeys[2].Command, 301);
  EXPECT_TRUE(hotkeys[2].Ctrl && hotkeys[2].Shift && !hotkeys[2].Alt);
  EXPECT_EQ(hotkeys[3].Key, VK_F3);
  // DestroyMenu also destroys the submenus attached to the bar. The description tree is not part
  // of the Windows menu and has to be freed separately.
  DestroyMenu(bar);
  FreeMenuTree(tree);

  // With AltAccel on, the copy hotkey comes between cut and paste, making three. The empty tree
  // shows that these fixed hotkeys don't depend on any item. The option is global, so it is set
  // back at the end.
  CmdOptions.AltAccel = true;
  hotkeys.clear();
  TMenuNode* none = nullptr;
  DestroyMenu(BuildMenuFromTree(nullptr, none, &hotkeys));
  ASSERT_EQ(hotkeys.size(), 3u);
  EXPECT_EQ(hotkeys[1].Command, CmdCopy);
  CmdOptions.AltAccel = false;
}

// Gives a bitmap name to command 400 alone, so one of the two menu items counts as a toolbar
// button and the other doesn't.
class ButtonCommands : public TFrameCommands {
 public:
  void HandleCommand(uint16_t&) override {}
  bool IsCommandEnabled(uint16_t) override { return false; }
  std::string ButtonBitmapName(uint16_t command) override { return command == 400 ? "TBDEF" : ""; }
};

TEST(MenuTree, StateRecordsCarryToolbarAndFrameFlags) {
  ButtonCommands commands;
  // Command 401 is added first and so ends up behind 400, which is why the frame registers 400 at
  // index 0. Only 400 has a hint and a help topic, and only it asks for the frame.
  TMenuNode* items = AddMenuNodeText("Б"_ru, "", kMenuAskState, nullptr, 0, 0, 401);
  items = AddMenuNodeText("А"_ru, "", kMenuAskState | kMenuAskFrame, items, 14022, 33, 400);
  TMenuNode* tree = AddPopupNode(14021, 0, 14022, nullptr, items);
  auto* frame = new TMainFrame(&commands, tree, "frame", nullptr);
  // The frame may register more states than the two from this tree, so the count is kept and
  // compared with itself less one after the removal.
  size_t registered = frame->CommandStates.size();
  ASSERT_GE(registered, 2u);
  EXPECT_EQ(frame->CommandStates[0].Command, 400);
  EXPECT_EQ(frame->CommandStates[0].Flags, 3);  // a toolbar button and the frame asked
  EXPECT_EQ(frame->CommandStates[1].Command, 401);
  EXPECT_EQ(frame->CommandStates[1].Flags, 0);
  const TCommandRecord* r = frame->FindCommandRecord(400);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->HelpTopic, 33);
  EXPECT_EQ(r->HintText, 14022);
  EXPECT_FALSE(frame->FindCommandRecord(401));  // no hint, no record
  // Built once: the flags are used up.
  EXPECT_FALSE(items->MenuFlags & (kMenuAskState | kMenuAskFrame));
  // Both ends of the range are included: 400 to 400 removes exactly that command, and 401 moves up
  // to index 0.
  RemoveCommandStates(frame, 400, 400);
  ASSERT_EQ(frame->CommandStates.size(), registered - 1);
  EXPECT_EQ(frame->CommandStates[0].Command, 401);
  // The frame is freed before the tree it was built from, and the tree is released by the test,
  // not by the frame.
  TUiObject::Free(frame);
  FreeMenuTree(tree);
}

TEST(MenuTree, AppendingAndInsertingIntoAPopup) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 1, "first");
  AppendMenuA(popup, MF_STRING, 2, "last");
  TMenuNode* tree = AddMenuNodeText("---", "", 0, nullptr, 0, 0, 11);  // a caption of dashes: a separator
  tree = AddMenuNodeText("two", "", 0, tree, 0, 0, 10);
  // The tree goes in after the given position, not before it: with 0 it lands behind "first",
  // giving first, two, separator, last.
  InsertTreeIntoPopup(nullptr, popup, 0, tree);
  ASSERT_EQ(GetMenuItemCount(popup), 4);
  EXPECT_EQ(ItemText(popup, 1), "two");
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(popup, 2, TRUE, &info);
  EXPECT_TRUE(info.fType & MFT_SEPARATOR);
  EXPECT_EQ(ItemText(popup, 3), "last");
  DestroyMenu(popup);
  FreeMenuTree(tree);
  // An empty caption or one made only of dashes is a separator; one other character among them
  // makes it an ordinary item.
  EXPECT_TRUE(IsSeparatorCaption(""));
  EXPECT_TRUE(IsSeparatorCaption("--"));
  EXPECT_FALSE(IsSeparatorCaption("-a-"));
}

TEST(MenuTree, RectangleHelpers) {
  RECT r{10, 20, 110, 220};
  EXPECT_EQ(RectWidth(r), 100);
  EXPECT_EQ(RectHeight(r), 200);
  // Each side moves inward by the full amount, so the width drops by twice 5: the rectangle
  // becomes 15, 30, 105, 210.
  ShrinkRect(r, 5, 10);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.bottom, 210);
  // The amounts are for left, top, right and bottom in turn, giving 16, 32, 102, 206. Moving by
  // -16 and 1 then brings the left edge to 0 and the top to 33.
  ShrinkRectSides(r, 1, 2, 3, 4);
  EXPECT_EQ(r.right, 102);
  EXPECT_EQ(r.top, 32);
  MoveRect(r, -16, 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 33);
}

//--- idle work

uint32_t gNow = 0;
// Replaces the system's tick counter in TIdleWork, so the test sets the time itself and minutes
// pass without waiting.
uint32_t FakeTick() { return gNow; }
int gIdleFuncs = 0, gDbTicks = 0, gRefreshes = 0;

// The expected answers follow the sign of now - deadline in 32 bits. For 0x100 and 0xFFFFFF00 the
// difference is -512, not yet passed; the other way round it is +512, passed. A plain comparison
// of the two numbers would get both wrong. A deadline counts as passed at its own moment.
TEST(IdleWork, DeadlinesSurviveTheTickWrap) {
  const struct {
    uint32_t deadline, now;
    bool passed;
  } cases[] = {
      {1000, 1001, true},         {1000, 1000, true},         {1000, 999, false},
      {0x00000100, 0xFFFFFF00, false},  // set just before the wrap for just after it
      {0xFFFFFF00, 0x00000100, true},   // the counter wrapped past it
      {0xF0000000, 0x80000000, false},  {0x7FFFFFF0, 0x80000010, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DeadlinePassed(c.deadline, c.now), c.passed) << std::hex << c.deadline << " " << c.now;
}

TEST(IdleWork, IdleHookEveryTenSecondsAcrossTheWrap) {
  gNow = 0xFFFF0000;  // about a minute before the counter wraps
  TIdleWork work(FakeTick);
  work.IdleFunc = [] { ++gIdleFuncs; };
  work.DbTick = [] { ++gDbTicks; };
  work.TakeChanges = [] { ++gRefreshes; };
  gIdleFuncs = gDbTicks = gRefreshes = 0;
  std::vector<uint32_t> hookTimes;
  uint32_t start = gNow;
  // The counter wraps at t = 65536, about halfway. A step of 250 ms divides all three intervals
  // evenly, so every deadline is met exactly and the counts below can be exact: 120000 / 10000 + 1
  // = 13 hooks, 121 ticks and 9 refreshes, each counting the one at time 0.
  for (uint32_t t = 0; t <= 120000; t += 250) {  // two minutes in quarter seconds
    gNow = start + t;
    int before = gIdleFuncs;
    work.Run(true, true, 15000);
    if (gIdleFuncs != before) hookTimes.push_back(t);
  }
  ASSERT_EQ(hookTimes.size(), 13u);  // at once, then every 10 s
  for (size_t i = 1; i < hookTimes.size(); ++i) EXPECT_EQ(hookTimes[i] - hookTimes[i - 1], 10000u) << i;
  EXPECT_EQ(gDbTicks, 121);  // once a second, the wrap included
  EXPECT_EQ(gRefreshes, 9);  // every 15 seconds

  // Not while the program is inactive; the refresh guard keeps a nested refresh out.
  int hooks = gIdleFuncs;
  // 20 seconds is well past the hook's 10, so only the inactive state can be holding it back.
  gNow += 20000;
  work.Run(false, false, 15000);
  EXPECT_EQ(gIdleFuncs, hooks);
  // While the guard is set even a direct Refresh does nothing. It has to be cleared again for the
  // last check, which needs a refresh that really runs.
  work.RefreshGuard = true;
  int refreshes = gRefreshes;
  work.Refresh(15000);
  EXPECT_EQ(gRefreshes, refreshes);
  work.RefreshGuard = false;
  // A refresh by command moves the automatic one an interval ahead.
  work.Refresh(15000);
  EXPECT_EQ(work.NextRefresh, gNow + 15000);
}

//--- midnight

bool gAnswer = false;
int gAsked = 0;
// Answers the question with the preset gAnswer and counts the calls, so a test can tell a refusal
// from a question never asked.
bool Ask() {
  ++gAsked;
  return gAnswer;
}

// The state remembers day 100 and the clock now says 101. The program date moves only if it was
// still 100, and the journal date goes with it. Mode 3 moves without asking, mode 1 asks first and
// mode 0 does nothing.
TEST(MidnightCheck, MovesTheProgramDateOnlyWhenItWasToday) {
  const struct {
    uint16_t mode;
    bool answer;
    DayNum programDate;
    bool moved;
    int asked;
  } cases[] = {
      {3, false, 100, true, 0},   // without confirmation
      {1, true, 100, true, 1},    // confirmed
      {1, false, 100, false, 1},  // refused: the dates stay
      {0, true, 100, false, 0},   // the setting is off
      {3, true, 90, false, 0},    // the user had set another day
  };
  for (const auto& c : cases) {
    TMidnightState state{100, false};
    DayNum program = c.programDate, journal = c.programDate;
    gAnswer = c.answer;
    gAsked = 0;
    EXPECT_EQ(RunMidnightCheck(state, 101, program, journal, c.mode, Ask), c.moved);
    EXPECT_EQ(gAsked, c.asked);
    EXPECT_EQ(program, c.moved ? 101 : c.programDate);
    EXPECT_EQ(journal, program);
    // The remembered day advances even when the answer was no or the setting is off. Otherwise the
    // same midnight would be noticed again at every tick.
    EXPECT_EQ(state.Day, 101);
    // Asked again only at the next midnight.
    gAsked = 0;
    RunMidnightCheck(state, 101, program, journal, c.mode, Ask);
    EXPECT_EQ(gAsked, 0);
  }
  // An open question keeps a second tick from asking again.
  TMidnightState open{100, true};
  DayNum p = 100, j = 100;
  gAsked = 0;
  EXPECT_FALSE(RunMidnightCheck(open, 101, p, j, 1, Ask));
  EXPECT_EQ(gAsked, 0);
}

// The link's whole name decides, not its beginning: blank(...) is navigation but blanklist(...) is
// not. A name that isn't known is refused.
TEST(GuideLinks, OtherProgramsOnlyNavigate) {
  const struct {
    const char* link;
    bool navigation;
  } cases[] = {
      {"help(12)", true},        {"menu(Отчеты)", true},  {"blank(invoice)", true}, {"chart(60)", true},
      {"account(60)", true},     {"blanklist(x)", false}, {"operlist(x)", false},   {"function(Run)", false},
      {"start(cmd.exe)", false}, {"edit(a.txt)", false},  {"operation(1)", false},  {"archive(x)", false},
      {"unknown(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNavigationGuideLink(c.link), c.navigation) << c.link;
}

}  // namespace

// The dealer's files and the XML export program are taken from beside the
// program only: files of those names in the folder it was started from are
// never shown or run.
TEST(MainMenu, DealerFilesAndHelpersComeFromBesideTheProgram) {
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  std::string start = trwtest::FreshTempFolder("trw_shell_start");
  // Makes an empty file; its name is all that the checks need.
  auto touch = [](const std::string& name) {
    if (FILE* f = fopen(name.c_str(), "wb")) fclose(f);
  };
  touch(start + "\\dealer.msg");
  touch(start + "\\TRXML.EXE");
  ASSERT_TRUE(SetCurrentDirectoryA(start.c_str()));
  // The tree itself isn't wanted and is freed at once. The menu is built so that the dealer's
  // files are looked for again before DealerInfoKind is asked.
  TMenuNode* tree = BuildMainMenuItems();
  FreeMenuTree(tree);
  EXPECT_EQ(DealerInfoKind(), -1);
  EXPECT_FALSE(XmlExportPresent());
  std::string beside = BesideProgram("dealer.txt");
  touch(beside);
  // The current folder still holds dealer.msg, so the change from -1 to 0 comes from the new
  // dealer.txt beside the program.
  tree = BuildMainMenuItems();
  FreeMenuTree(tree);
  EXPECT_EQ(DealerInfoKind(), 0);
  DeleteFileA(beside.c_str());
  // The old current folder comes back before the removal, because Windows won't delete a folder
  // that is a process's current one.
  SetCurrentDirectoryA(saved);
  trwtest::RemoveTree(start);
}
