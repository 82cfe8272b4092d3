// The main frame with the program's menu over a fresh database: the journal
// opens from its menu command once, and the status line names the user.
#include <gtest/gtest.h>
#include <windows.h>

#include "MainFrameFixture.h"
#include "accounting/HozOpTest.h"
#include "accwindows/JournalWindow.h"
#include "core/AppFonts.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "database/Users.h"
#include "shell/CommandIds.h"
#include "shell/Dispatcher.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/MenuActions.h"
#include "winframe/TUiApp.h"

namespace {

using namespace frametest;

// Drives a real main frame by window messages over the test database and reads the outcome from
// its menu, its MDI children and the status panes. SetUp runs the base fixture first, then sets
// the fonts, then opens the frame; TearDown closes the frame before the base cleans up. Sent
// messages are handled at once, while posted ones wait for Pump, so the tests pump before they
// look.
class JournalCommand : public hozoptest::HozOpTest {
 protected:
  void SetUp() override {
    HozOpTest::SetUp();
    SetDefaultAppFonts();
    frame = OpenMainFrame(app, &commands, nullptr, 960, 720);
    ASSERT_TRUE(frame);
    Pump();
  }
  void TearDown() override {
    CloseMainFrame(app);
    HozOpTest::TearDown();
  }
  FrameApp app;
  ShellCommands commands;
  TMainFrame* frame = nullptr;
};

TEST_F(JournalCommand, SecondCommandActivatesTheOpenJournal) {
  HMENU bar = GetMenu(frame->Window);
  // Stands in for the user opening the first popup, the moment at which the frame refreshes the
  // grey state of its entries.
  SendMessageA(frame->Window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(bar, 0)), 0);
  EXPECT_FALSE(GetMenuState(bar, cm::Journal, MF_BYCOMMAND) & MF_GRAYED);
  SendMessageA(frame->Window, WM_COMMAND, cm::Journal, 0);
  Pump();
  TJournalFrame* journal = FindJournalWindow();
  ASSERT_TRUE(journal);
  EXPECT_EQ(MdiChildren(frame).size(), 1u);
  // Minimized first, so that the second command has to restore and activate the window and not
  // merely find it.
  ShowWindow(journal->Window, SW_MINIMIZE);
  Pump();
  SendMessageA(frame->Window, WM_COMMAND, cm::Journal, 0);
  Pump();
  EXPECT_EQ(MdiChildren(frame).size(), 1u);
  EXPECT_EQ(FindJournalWindow(), journal);
  EXPECT_FALSE(IsIconic(journal->Window));
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, 0)), journal->Window);
  // Changed operations reach the journal as a notice; it stays open.
  for (int i = 0; i < 3; ++i) PostMessageA(frame->Window, WmUiBroadcast, cm::HozOpsChanged, 0);
  Pump();
  EXPECT_EQ(FindJournalWindow(), journal);
}

TEST_F(JournalCommand, StatusLineNamesTheLoggedInUser) {
  PStr user;
  GetCurrentUserName(user);
  ASSERT_GT(user.Len(), 0);
  TTaggedStrNode* panes = MainStatusPanes();
  std::vector<std::string> texts;
  // Text is a length-prefixed string: Text[0] holds the length, the characters start at Text + 1.
  // They are copied out before ListFreeAll releases the nodes.
  for (TTaggedStrNode* p = panes; p; p = static_cast<TTaggedStrNode*>(p->Next))
    texts.push_back(std::string(reinterpret_cast<char*>(p->Text + 1), p->Text[0]));
  ListFreeAll(panes);
  ASSERT_GE(texts.size(), 2u);
  // The prefix is ten characters, one byte each in code page 1251.
  EXPECT_EQ(texts.front().substr(0, 10), "Отч.пер.: "_ru);
  EXPECT_EQ(texts.back(), std::string(user.View()));
}

// Windows opened by their titles, as the guide's links and the hooks name
// them: trimmed, case ignored; an unknown title opens nothing.
TEST_F(JournalCommand, WindowsOpenByTheirTitles) {
  const struct {
    const char* name;
    bool opened;
    LRESULT kind;
  } cases[] = {{"План Счетов", true, 76},  {"  план СЧЕТОВ ", true, 76}, {"Оборотная ведомость", true, 82},
               {"ВЕДОМОСТЬ ОСТАТКОВ", true, 83}, {"Журнал", false, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(OpenWindowByName(trw::Utf8ToAnsi(c.name), ""), c.opened) << c.name;
    Pump();
    // An unknown title has no window to ask, so its kind of 0 is never compared.
    if (!c.opened) continue;
    HWND active = reinterpret_cast<HWND>(SendMessageA(frame->Client->Window, WM_MDIGETACTIVE, 0, 0));
    ASSERT_TRUE(active) << c.name;
    // Comparing the kind shows that the named window came to the front, not just some window.
    EXPECT_EQ(SendMessageA(active, 1529, 0, 0), c.kind) << c.name;
  }
}

}  // namespace
