// The main frame on the display with the program's built-in menu: its menu
// bar, greyed commands, routing, notices, help mode, one window per kind and
// the status panes.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "MainFrameFixture.h"
#include "shell/CommandIds.h"
#include "shell/Dispatcher.h"
#include "shell/DocWindows.h"
#include "shell/HelpRouting.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"

namespace {

using namespace frametest;

// A document window that counts the commands it gets and reports some enabled.
class Kid : public TCommandWindow {
 public:
  Kid(TUiObject* client, uint16_t kind, uint16_t help = 0) : TCommandWindow(client, "kid") {
    WindowKind = kind;
    HelpContext = help;
    Style |= WS_VISIBLE;
  }
  std::map<uint16_t, int> got;
  std::set<uint16_t> enabled;
  std::vector<uint16_t> keys;  // the key each command came from
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_COMMAND) {
      ++got[LOWORD(m.WParam)];
      keys.push_back(HotkeyOfCommand(LOWORD(m.WParam)));
      m.Result = 0;
      return true;
    }
    return TCommandWindow::Dispatch(m);
  }
  bool IsCommandEnabled(unsigned command) override { return enabled.count(uint16_t(command)); }
};

std::vector<int> gTopics;
void RecordTopic(int topic) { gTopics.push_back(topic); }

std::string ItemText(HMENU menu, int position) {
  char text[256] = "";
  GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

bool Greyed(HMENU menu, UINT command) { return GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED; }

class MainFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    frame = OpenMainFrame(app, &commands, &hotkeys, 800, 600);
    ASSERT_TRUE(frame);
    SetGuideTopicShower(RecordTopic);
    gTopics.clear();
    Pump(1);
  }
  void TearDown() override {
    SetGuideTopicShower(nullptr);
    CloseMainFrame(app);
  }
  Kid* Open(uint16_t kind, uint16_t help = 0) {
    return static_cast<Kid*>(OpenMdiChild(new Kid(frame->Client, kind, help)));
  }
  FrameApp app;
  ShellCommands commands;
  THotkeyList hotkeys;
  TMainFrame* frame = nullptr;
};

TEST_F(MainFrameTest, MenuBarFromOperationsToHelpWithShortcutsAndHotkeys) {
  HMENU bar = GetMenu(frame->Window);
  ASSERT_EQ(bar, frame->MenuBar);
  std::vector<std::string> tops;
  // Each caption ends in a no-break space, room for the ink of its last letter.
  for (int i = 0; i < GetMenuItemCount(bar); ++i) tops.push_back(ItemText(bar, i));
  std::vector<std::string> want;
  for (const char* t : {"&Операции"_ru, "&Правка"_ru, "&Документы"_ru, "О&тчеты"_ru, "&Установка"_ru, "&Файлы"_ru,
                        "О&кна"_ru, "&Справка"_ru})
    want.push_back(std::string(t) + "\xA0");
  EXPECT_EQ(tops, want);
  HMENU operations = GetSubMenu(bar, 0);
  EXPECT_EQ(ItemText(operations, 0), "&Журнал"_ru);
  EXPECT_EQ(ItemText(operations, 1), "&Фильтр...\tCtrl+Ф"_ru);
  HMENU edit = GetSubMenu(bar, 1);
  EXPECT_EQ(ItemText(edit, 0), "&Вырезать\tShift+Del"_ru);
  EXPECT_EQ(ItemText(edit, 8), "&Найти...\tCtrl+А"_ru);
  HMENU reports = GetSubMenu(bar, 3);
  EXPECT_EQ(ItemText(reports, GetMenuItemCount(reports) - 2), "О&тчетный период...\tCtrl+Д"_ru);
  HMENU files = GetSubMenu(bar, 5);
  EXPECT_EQ(ItemText(files, GetMenuItemCount(files) - 1), "&Выход\tAlt+X"_ru);
  EXPECT_EQ(ItemText(GetSubMenu(bar, 7), GetMenuItemCount(GetSubMenu(bar, 7)) - 1), "&О программе..."_ru);
  // The window list follows the window menu.
  EXPECT_EQ(frame->WindowMenuPos, 6);
  // The keys behind the Cyrillic labels are Latin virtual keys.
  auto has = [&](bool ctrl, bool shift, bool alt, uint16_t key, uint16_t command) {
    return std::any_of(hotkeys.begin(), hotkeys.end(), [&](const THotkey& h) {
      return h.Ctrl == ctrl && h.Shift == shift && h.Alt == alt && h.Key == key && h.Command == command;
    });
  };
  EXPECT_TRUE(has(true, false, false, 'A', cm::JournalFilter));
  EXPECT_TRUE(has(true, false, false, 'F', cm::Find));
  EXPECT_TRUE(has(true, true, false, 'F', cm::FindInFiles));
  EXPECT_TRUE(has(true, false, false, 'H', cm::Replace));
  EXPECT_TRUE(has(true, false, false, 'L', cm::ReportingPeriod));
  EXPECT_TRUE(has(true, false, false, 'R', cm::Calculator));
  EXPECT_TRUE(has(true, false, false, 'C', cm::Save));
  EXPECT_TRUE(has(false, false, true, 'X', cm::Exit));
  EXPECT_TRUE(has(false, false, true, 'S', cm::SaveAll));
  EXPECT_TRUE(has(false, false, false, VK_F1, cm::HelpWindow));
  EXPECT_TRUE(has(false, true, true, 'D', cm::DebugPane));
}

TEST_F(MainFrameTest, CommandsWithoutTheirWindowsStayGreyed) {
  HMENU bar = GetMenu(frame->Window);
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    SendMessageA(frame->Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, i)), i);
  EXPECT_TRUE(Greyed(bar, cm::TurnoverSheet));
  EXPECT_FALSE(Greyed(bar, cm::FillBlank));  // the chooser checks its folders itself
  EXPECT_FALSE(Greyed(bar, cm::Calculator));  // it needs neither a window nor the data
  EXPECT_TRUE(Greyed(bar, cm::Cut));       // no window to cut in
  EXPECT_TRUE(Greyed(bar, cm::SaveAll));   // nothing to save
  EXPECT_FALSE(Greyed(bar, CmdTile));
  EXPECT_FALSE(Greyed(bar, cm::About));
  EXPECT_FALSE(Greyed(bar, cm::Exit));
  EXPECT_FALSE(Greyed(bar, cm::HelpMode));
  // A window that can save turns "Сохранить все" on.
  Kid* kid = Open(0);
  ASSERT_TRUE(kid);
  kid->enabled = {cm::Save, cm::Cut};
  SetFocus(kid->Window);
  SendMessageA(frame->Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, 5)), 5);
  SendMessageA(frame->Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, 1)), 1);
  EXPECT_FALSE(Greyed(bar, cm::SaveAll));
  EXPECT_FALSE(Greyed(bar, cm::Cut));
}

TEST_F(MainFrameTest, ActiveWindowTakesItsCommandsTheRestReachTheDispatcher) {
  Kid* kid = Open(0);
  ASSERT_TRUE(kid);
  kid->enabled = {cm::SortAscending};
  SetFocus(kid->Window);
  SendMessageA(frame->Window, WM_COMMAND, cm::SortAscending, 0);
  EXPECT_EQ(kid->got[cm::SortAscending], 1);
  EXPECT_EQ(commands.seen[cm::SortAscending], 0);
  // Reported disabled: the window's answer does not count.
  SendMessageA(frame->Window, WM_COMMAND, cm::SortDescending, 0);
  EXPECT_EQ(kid->got[cm::SortDescending], 1);
  EXPECT_EQ(commands.seen[cm::SortDescending], 1);
}

// A window knows whether its command came from the hotkey's key press, while
// it handles it; the same command from the menu, or later, comes from no key.
TEST_F(MainFrameTest, HotkeyCommandTellsItsKeyToTheWindow) {
  Kid* kid = Open(0);
  ASSERT_TRUE(kid);
  kid->enabled = {cm::Recount};
  SetFocus(kid->Window);
  MSG press{frame->Window, WM_KEYDOWN, VK_F9, 1};
  ASSERT_TRUE(PostMatchingHotkeys(press, frame->Window, hotkeys, {}));
  Pump(2);
  SendMessageA(frame->Window, WM_COMMAND, cm::Recount, 0);
  EXPECT_EQ(kid->got[cm::Recount], 2);
  EXPECT_EQ(kid->keys, (std::vector<uint16_t>{VK_F9, 0}));
  EXPECT_EQ(HotkeyOfCommand(cm::Recount), 0);
}

TEST_F(MainFrameTest, BurstOfChangedOperationsReachesEveryWindowOnce) {
  Kid* a = Open(0);
  Kid* b = Open(0);
  Kid* c = Open(0);
  ASSERT_TRUE(a && b && c);
  ShowWindow(b->Window, SW_MINIMIZE);
  for (int i = 0; i < 5; ++i) PostMessageA(frame->Window, WmUiBroadcast, cm::HozOpsChanged, 0);
  Pump();
  EXPECT_EQ(commands.seen[cm::HozOpsChanged], 1);
  for (Kid* k : {a, b, c}) EXPECT_EQ(k->got[cm::HozOpsChanged], 1);
  // A later notice is a new burst.
  PostMessageA(frame->Window, WmUiBroadcast, cm::HozOpsChanged, 7);
  Pump();
  EXPECT_EQ(commands.seen[cm::HozOpsChanged], 2);
  EXPECT_EQ(a->got[cm::HozOpsChanged], 2);
}

TEST_F(MainFrameTest, FilterChangeBecomesChangedOperations) {
  Kid* a = Open(0);
  Kid* b = Open(0);
  ASSERT_TRUE(a && b);
  uint16_t flags = SettingsWord(ReportingBlock, 0);
  SetSettingsWord(ReportingBlock, 0, 0x4000);  // reports recalculate by themselves
  PostMessageA(frame->Window, WmUiBroadcast, cm::FilterChanged, 0);
  Pump();
  SetSettingsWord(ReportingBlock, 0, flags);
  for (Kid* k : {a, b}) {
    EXPECT_EQ(k->got[cm::FilterChanged], 1);
    EXPECT_EQ(k->got[cm::HozOpsChanged], 1);
    EXPECT_EQ(k->got[cm::Recalculate], 1);
  }
  EXPECT_EQ(commands.seen[cm::HozOpsChanged], 1);
  // The status repaint stays with the frame.
  PostMessageA(frame->Window, WmUiBroadcast, cm::RepaintStatus, 0);
  Pump();
  EXPECT_EQ(a->got[cm::RepaintStatus], 0);
}

TEST_F(MainFrameTest, HelpModeShowsTheTopicOfTheClickedWindow) {
  frame->HelpCursor = LoadCursorA(nullptr, IDC_HELP);  // the program has its own in its resources
  Kid* kid = Open(0, 55);
  ASSERT_TRUE(kid);
  SendMessageA(frame->Window, WM_COMMAND, cm::HelpMode, 0);
  ASSERT_TRUE(frame->HelpMode);
  EXPECT_FALSE(IsWindowEnabled(frame->Client->Window));
  // A real click on the document window.
  RECT r;
  GetWindowRect(kid->Window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
  Pump(10);
  EXPECT_FALSE(frame->HelpMode);
  EXPECT_TRUE(IsWindowEnabled(frame->Client->Window));
  EXPECT_EQ(gTopics, std::vector<int>{55});

  // A command in help mode shows its help and does not run.
  SendMessageA(frame->Window, WM_COMMAND, cm::HelpMode, 0);
  ASSERT_TRUE(frame->HelpMode);
  SendMessageA(frame->Window, WM_COMMAND, cm::About, 0);
  EXPECT_FALSE(frame->HelpMode);
  EXPECT_EQ(commands.seen[cm::About], 0);
  // Esc leaves help mode.
  SendMessageA(frame->Window, WM_COMMAND, cm::HelpMode, 0);
  SendMessageA(frame->Window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(frame->HelpMode);
}

TEST_F(MainFrameTest, OneDocumentWindowPerKind) {
  Kid* first = Open(78);
  ASSERT_TRUE(first);
  Open(76);
  ShowWindow(first->Window, SW_MINIMIZE);
  Pump(1);
  TUiObject* again = Open(78);
  EXPECT_EQ(again, first);
  EXPECT_FALSE(IsIconic(first->Window));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, 0)), first->Window);
  EXPECT_EQ(MdiChildren(frame).size(), 2u);
  EXPECT_EQ(FindMdiChildByKind(76, false), FindMdiChildByKind(76, false));
  EXPECT_EQ(FindMdiChildByKind(0, false), nullptr);
  // Windows without a kind open any number of times.
  Open(0);
  Open(0);
  EXPECT_EQ(MdiChildren(frame).size(), 4u);
}

TEST_F(MainFrameTest, StatusPanesShowThePeriodAndTheSelectedCommandsHint) {
  DayNum from = EncodeDayNum(1, 1, 2026), to = EncodeDayNum(1, 4, 2026);
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, from);
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, to);
  TTaggedStrNode* panes = MainStatusPanes();
  ASSERT_TRUE(panes);
  PStr period;
  PeriodText(from, to, period);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(panes->Text + 1), panes->Text[0]),
            "Отч.пер.: "_ru + std::string(period.View()));
  EXPECT_TRUE(panes->Tag & kPaneRight);
  ListFreeAll(panes);

  frame->SelectedCommand = cm::ExportXml;
  EXPECT_EQ(frame->SelectedHint(), trw::UiText(15309));
  panes = frame->StatusBar->GetPanes();
  ASSERT_TRUE(panes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(panes->Text + 1), panes->Text[0]), trw::UiText(15309));
  EXPECT_FALSE(panes->Tag & kPaneRight);
  ListFreeAll(panes);
  char hint[kCommandTextSize] = "";
  LRESULT n = SendMessageA(frame->Window, WmUiGetCommandText, cm::ExportXml, reinterpret_cast<LPARAM>(hint));
  EXPECT_EQ(std::string(hint), trw::UiText(15309));
  EXPECT_EQ(n, LRESULT(trw::UiText(15309).size()));
  // The status line stands at the bottom, the client above it.
  RECT client, status, mdi;
  GetClientRect(frame->Window, &client);
  GetWindowRect(frame->StatusBar->Window, &status);
  GetWindowRect(frame->Client->Window, &mdi);
  EXPECT_EQ(mdi.bottom, status.top);
  EXPECT_EQ(status.bottom - status.top, frame->StatusBar->GetHeight());
}

std::vector<std::string> gLinks;
LRESULT RecordLink(const std::string& link) {
  gLinks.push_back(link);
  return 1;
}

LRESULT SendLink(HWND to, HWND from, const std::wstring& link) {
  COPYDATASTRUCT data{kGuideLinkData, DWORD((link.size() + 1) * sizeof(wchar_t)), const_cast<wchar_t*>(link.c_str())};
  return SendMessageA(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&data));
}

TEST_F(MainFrameTest, GuideLinksFromOtherProgramsOnlyNavigate) {
  SetGuideLinkRunner(RecordLink);
  gLinks.clear();
  // A window of this program may run any link.
  EXPECT_EQ(SendLink(frame->Window, frame->Window, L"function(Run)"), 1);
  // A sender that is not this program: only the navigation kinds.
  EXPECT_EQ(SendLink(frame->Window, nullptr, L"function(Run)"), 0);
  EXPECT_EQ(SendLink(frame->Window, GetDesktopWindow(), L"start(cmd.exe)"), 0);
  EXPECT_EQ(SendLink(frame->Window, nullptr, L"account(60)"), 1);
  // Another process may name our own window as the sender: a send from
  // outside this thread is taken as from another program whatever it names.
  LRESULT run = -1, navigate = -1;
  std::atomic<bool> sent{false};
  std::thread outside([&] {
    run = SendLink(frame->Window, frame->Window, L"start(cmd.exe)");
    navigate = SendLink(frame->Window, frame->Window, L"chart(60)");
    sent = true;
  });
  for (int i = 0; i < 500 && !sent; ++i) Pump(1);
  outside.join();
  EXPECT_EQ(run, 0);
  EXPECT_EQ(navigate, 1);
  SetGuideLinkRunner(nullptr);
  EXPECT_EQ(gLinks, (std::vector<std::string>{"function(Run)", "account(60)", "chart(60)"}));
}

}  // namespace
