// The settings notebook's apply step: OK without a change applies nothing; a
// page the user may not change comes back unchanged and is not applied
// whatever its segment holds; a number out of range keeps its tab with the
// range message and a refused OK leaves nothing half applied; the start page.
#include "shell/SettingsNotebook.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "formula/builtins/ListObject.h"
#include "accwindows/JournalSettings.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "shell/SettingsPages.h"
#include "core/TItemList.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "formula/compiler/CompilerOptions.h"

namespace {

// Drives the settings notebook through scripted modal calls and also calls its load, apply and
// page transfer routines directly. ShowSettings blocks while the callback switches tabs, types
// into fields and presses buttons; afterwards the tests compare the global settings blocks with
// the fixture's copies and read the notices posted to this window. The settings, the user table
// and the hooks are shared by the whole process, so each test depends on SetUp and TearDown to
// isolate it, and the folder tests save and restore FolderSettings themselves.
HWND gNotices = nullptr;

class SettingsNotebook : public ::testing::Test {
 protected:
  void SetUp() override {
    memcpy(options, OptionsBlock, sizeof options);
    memcpy(journal, JournalSettingsBlock, sizeof journal);
    memcpy(reporting, ReportingBlock, sizeof reporting);
    numbers = NumberFormatSettings;
    gNotices = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    TUiHooks hooks;
    hooks.MainWindow = [] { return gNotices; };
    SetUiHooks(hooks);
    users = UserDb;
    // A table without a database is enough here: the tests need only a current user whose rights
    // they can choose.
    UserDb = new TUserTable(nullptr, 0);
    SetRights(0xFF);
    // Throws away anything posted during the set-up, so that a test counts only its own notices.
    Notices();
  }
  void TearDown() override {
    // The test's table is deleted while UserDb still points to it; only then does the saved
    // pointer return.
    delete UserDb;
    UserDb = users;
    SetUiHooks(TUiHooks{});
    DestroyWindow(gNotices);
    memcpy(OptionsBlock, options, sizeof options);
    memcpy(JournalSettingsBlock, journal, sizeof journal);
    memcpy(ReportingBlock, reporting, sizeof reporting);
    NumberFormatSettings = numbers;
  }
  // Puts a new user in place on each call, so a test can change the rights halfway through.
  static void SetRights(uint32_t rights) {
    auto* user = new TUserRec;
    user->Init(PStr("Тест"));
    user->Rights = rights;
    UserDb->SetCurrentUser(user);
  }
  static std::vector<WPARAM> Notices() {
    std::vector<WPARAM> out;
    MSG msg;
    while (PeekMessageA(&msg, gNotices, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) out.push_back(msg.wParam);
    return out;
  }
  static void Pump() {
    MSG msg;
    // The null window takes messages for every window of this thread, gNotices included. A notice
    // posted before a Pump is dispatched here and Notices will not find it afterwards.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static TSettingsNotebook* Notebook(const TModalRequest& r) {
    // Null when the modal call shows some other dialog, which the callers test before going on.
    return dynamic_cast<TSettingsNotebook*>(static_cast<TUiObject*>(r.dialog));
  }
  // The edit fields of the page shown, in creation order.
  static std::vector<HWND> Edits(TSettingsNotebook* d) {
    std::vector<HWND> out;
    // Only direct children are visited, so the edit inside a combo box is not counted and the
    // indexes used by the tests stay those of the plain fields.
    for (HWND c = GetWindow(d->CurrentPage()->Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char name[32] = "";
      GetClassNameA(c, name, sizeof name);
      if (_stricmp(name, "Edit") == 0) out.push_back(c);
    }
    return out;
  }
  // A tab chosen as the tab control tells its dialog.
  static void ChooseTab(TSettingsNotebook* d, int index) {
    // TCM_SETCURSEL sends no notifications of its own, so both are sent by hand around it, in the
    // order a click would give.
    NMHDR n{d->Tabs->Window, 0, UINT(TCN_SELCHANGING)};
    SendMessageA(d->Window, WM_NOTIFY, 0, LPARAM(&n));
    // The tab moves whatever the dialog answered to TCN_SELCHANGING. A refusal therefore shows
    // only in the notebook putting the old tab back, which the bad number test checks with
    // GetCurSel.
    SendMessageA(d->Tabs->Window, TCM_SETCURSEL, WPARAM(index), 0);
    n.code = UINT(TCN_SELCHANGE);
    SendMessageA(d->Window, WM_NOTIFY, 0, LPARAM(&n));
    Pump();
  }
  static std::string Text(HWND w) {
    char text[256] = "";
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  static std::string PageTitle(TSettingsNotebook* d) {
    char text[128] = "";
    if (d->CurrentPage()) GetWindowTextA(d->CurrentPage()->Window, text, sizeof text);
    return text;
  }
  static void Press(TSettingsNotebook* d, int id) {
    SendMessageA(d->Window, WM_COMMAND, WPARAM(id), LPARAM(GetDlgItem(d->Window, id)));
  }
  uint8_t options[sizeof OptionsBlock], journal[sizeof JournalSettingsBlock], reporting[sizeof ReportingBlock];
  TNumberFormatSettings numbers;
  TUserTable* users = nullptr;
};

TEST_F(SettingsNotebook, OkWithoutAChangeAppliesNothing) {
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    TSettingsNotebook* d = Notebook(r);
    ASSERT_TRUE(d && d->OpenForScript());
    // Visiting two more pages makes them load and hand back their values, so a value altered
    // merely by being shown would count as a change.
    ChooseTab(d, spFormats);
    ChooseTab(d, spView);
    Press(d, IDOK);
  };
  TCompilerSettings compiler = GetCompilerSettings();
  EXPECT_FALSE(ShowSettings(spJournal, &compiler));
  EXPECT_EQ(memcmp(options, OptionsBlock, sizeof options), 0);
  EXPECT_EQ(memcmp(journal, JournalSettingsBlock, sizeof journal), 0);
  EXPECT_TRUE(Notices().empty()) << "an unchanged notebook raised notices";

  // The same by the record: a snapshot equal to it applies nothing.
  TSettingsTransfer t, snapshot;
  // Both records start equal, so the comparison inside the apply step finds nothing to do and
  // returns false.
  LoadSettingsTransfer(t, &compiler);
  snapshot = t;
  EXPECT_FALSE(ApplySettingsIfChanged(nullptr, t, snapshot, &compiler));
  EXPECT_TRUE(Notices().empty());
}

TEST_F(SettingsNotebook, StartPageOutOfRangeOpensTheFirstPage) {
  struct TCase {
    // 13 and -1 lie outside the pages and fall back to 0; the valid numbers open their own page.
    int start, shown;
  } cases[] = {{spJournal, spJournal}, {13, 0}, {-1, 0}, {0, 0}, {spUsers, spUsers}};
  for (const TCase& c : cases) {
    // Stays -1 if the callback never gets as far as the notebook, and so fails the check below.
    int shown = -1;
    std::string title;
    TModalRecorder script;
    script.onShow = [&](const TModalRequest& r) {
      if (r.kind == TModalKind::Box) return;  // the users table has no database here
      TSettingsNotebook* d = Notebook(r);
      ASSERT_TRUE(d && d->OpenForScript()) << c.start;
      shown = d->Tabs->GetCurSel();
      title = PageTitle(d);
    };
    ShowSettings(c.start, nullptr);
    EXPECT_EQ(shown, c.shown) << c.start;
    if (c.shown == 0) EXPECT_EQ(title, trw::UiText(14592)) << c.start;
  }
}

TEST_F(SettingsNotebook, APageWithoutItsRightIsDisabledAndNeverApplied) {
  SetRights(urReports);  // no right 4
  bool disabled = false, formatsEnabled = false, usersDisabled = false;
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    TSettingsNotebook* d = Notebook(r);
    ASSERT_TRUE(d && d->OpenForScript());
    disabled = !IsWindowEnabled(d->CurrentPage()->Window);
    ChooseTab(d, spFormats);
    formatsEnabled = IsWindowEnabled(d->CurrentPage()->Window);
    ChooseTab(d, spUsers);
    // Either no page at all or a disabled one counts as closed to this user.
    usersDisabled = !d->CurrentPage() || !IsWindowEnabled(d->CurrentPage()->Window);
    Press(d, IDOK);
  };
  EXPECT_FALSE(ShowSettings(spGeneral, nullptr));
  EXPECT_TRUE(disabled) << "\"Разное\" is enabled without right 4";
  EXPECT_TRUE(formatsEnabled);
  EXPECT_TRUE(usersDisabled);

  // The apply checks the right itself: a changed segment of such a page is
  // left out, the pages open to everyone are applied.
  TSettingsTransfer t, snapshot;
  LoadSettingsTransfer(t, nullptr);
  snapshot = t;
  // Turns the stored value over between 0 and 1, so the segment is certain to differ from the
  // snapshot.
  t.SetWord(spGeneral, 10, uint16_t(!t.Word(spGeneral, 10)));        // confirm the exit
  // Takes 14 or 15, whichever is not the present value, for the same reason: an equal segment
  // would prove nothing.
  t.SetWord(spFormats, 2, uint16_t(t.Word(spFormats, 2) == 14 ? 15 : 14));  // digits of sums
  uint16_t digits = t.Word(spFormats, 2);
  // True because the formats page was applied, even though the general page was left out in the
  // same call.
  EXPECT_TRUE(ApplySettingsIfChanged(nullptr, t, snapshot, nullptr));
  EXPECT_EQ(SettingsWord(OptionsBlock, 4), SettingsWord(options, 4)) << "a page without its right was applied";
  EXPECT_EQ(NumberFormatSettings.sumDigits, digits);

  // Both rights are needed for the users' page.
  SetRights(urSettings);
  EXPECT_FALSE(SettingsPageAllowed(spUsers));
  SetRights(urSettings | urUserList);
  EXPECT_TRUE(SettingsPageAllowed(spUsers));
}

TEST_F(SettingsNotebook, ABadNumberKeepsItsTabAndARefusedOkLeavesNothingApplied) {
  // Only the beginning of the message is compared, so the match does not depend on how the text
  // goes on.
  const std::string range = trw::UiText(12008).substr(0, 20);
  int rangeBoxes = 0;
  bool keptTab = false, stayed = false;
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      if (r.text.compare(0, range.size(), range) == 0) ++rangeBoxes;
      return;
    }
    TSettingsNotebook* d = Notebook(r);
    ASSERT_TRUE(d && d->OpenForScript());
    TUiDialog* page = d->CurrentPage();
    std::vector<HWND> edits = Edits(d);
    ASSERT_GE(edits.size(), 2u);
    // A good value typed next to the bad one: if the page were applied field by field, this 7
    // would reach the journal block and the memcmp below would see it.
    SetWindowTextA(edits[1], "7");    // rows in the operation dialog: fine
    SetWindowTextA(edits[0], "31");   // rows in the journal: 0 to 30
    ChooseTab(d, spView);
    keptTab = d->CurrentPage() == page && d->Tabs->GetCurSel() == spJournal;
    // The field still holds 31, so OK meets the same check that stopped the tab change.
    Press(d, IDOK);
    stayed = d->Window && IsWindow(d->Window);
    // The refused OK left the notebook open; Cancel ends the modal call.
    Press(d, IDCANCEL);
  };
  EXPECT_FALSE(ShowSettings(spJournal, nullptr));
  // One box for the attempted tab change and one for OK.
  EXPECT_EQ(rangeBoxes, 2);
  EXPECT_TRUE(keptTab) << "the tab changed over a bad number";
  EXPECT_TRUE(stayed) << "OK closed the notebook over a bad number";
  EXPECT_EQ(memcmp(journal, JournalSettingsBlock, sizeof journal), 0) << "a refused OK applied the journal page";
  EXPECT_TRUE(Notices().empty());
}

TEST_F(SettingsNotebook, AChangedJournalPageIsAppliedWithOneNotice) {
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    TSettingsNotebook* d = Notebook(r);
    ASSERT_TRUE(d && d->OpenForScript());
    std::vector<HWND> edits = Edits(d);
    ASSERT_GE(edits.size(), 2u);
    SetWindowTextA(edits[0], "12");
    SetWindowTextA(edits[1], "0");
    ChooseTab(d, spFormats);  // the edits survive in the record
    ChooseTab(d, spJournal);
    Press(d, IDOK);
  };
  EXPECT_TRUE(ShowSettings(spJournal, nullptr));
  EXPECT_EQ(JournalSettingsBlock[kEntryRowsByte], 12);
  EXPECT_EQ(DialogEntryRows(), 5) << "0 rows in the dialog read as 5";
  std::vector<WPARAM> notices = Notices();
  // Exactly one such notice, though two fields changed and the page was left and opened again.
  // Other notices are not ruled out here.
  EXPECT_EQ(std::count(notices.begin(), notices.end(), WPARAM(50054)), 1);
}

}  // namespace

namespace {

TEST_F(SettingsNotebook, TransferRoutinesKeepWhatNoPageShows) {
  uint8_t s[kTransferSize] = {};
  // The buffer mode's byte keeps its other bits.
  uint8_t program = ProgramSettingsBlock[kBufferModeByte];
  // The low bits hold the mode and the high ones must survive: 0xF1 loads as 1, and storing 2
  // gives 0xF2.
  ProgramSettingsBlock[kBufferModeByte] = 0xF1;
  TransferGeneralPage(s, true);
  EXPECT_EQ(s[0], 1);
  s[0] = 2;
  TransferGeneralPage(s, false);
  EXPECT_EQ(ProgramSettingsBlock[kBufferModeByte], 0xF2);
  ProgramSettingsBlock[kBufferModeByte] = program;

  // Debugging information reads as on with either bit and sets both.
  struct TCase {
    // The two lowest option bits share one box bit and the higher ones move down by one place:
    // 0x1F loads as 0xF and is stored as 0x1F again, while 0x02 alone loads as 1 and comes back as
    // 0x03.
    uint16_t options, box, stored;
  } cases[] = {{0x01, 1, 0x03}, {0x02, 1, 0x03}, {0x00, 0, 0x00}, {0x1F, 0xF, 0x1F}};
  for (const TCase& c : cases) {
    TCompilerSettings compiler;
    compiler.Options = c.options;
    TransferDocumentsPage(s, &compiler, true);
    // The page keeps its boxes as a word, low byte first, at offset 4 of its own segment.
    EXPECT_EQ(s[4] | (s[5] << 8), c.box) << c.options;
    // Cleared so that the stored bits can come only from the segment.
    compiler.Options = 0;
    TransferDocumentsPage(s, &compiler, false);
    EXPECT_EQ(compiler.Options, c.stored) << c.options;
  }

  // Dialog rows of 0 show as 5; the network period goes in seconds.
  uint8_t rows = JournalSettingsBlock[kDialogEntryRowsByte];
  JournalSettingsBlock[kDialogEntryRowsByte] = 0;
  TransferJournalPage(s, true);
  // Offset 4 again, but of the journal page: each routine gets the start of its own segment, so
  // one buffer serves all three.
  EXPECT_EQ(s[4], 5);
  JournalSettingsBlock[kDialogEntryRowsByte] = rows;
}

TEST_F(SettingsNotebook, FoldersRaiseTheirNoticesOnlyWhenTheyChanged) {
  TFolderSettings saved = FolderSettings();
  FolderSettings().commonFolder.clear();
  FolderSettings().commonFlags = 0x08;  // project under a common folder that is not there
  EXPECT_EQ(FolderBaseKind(false, true), 0) << "base 2 without a common folder";
  // Room for eight rows of 258 bytes and two bytes more. A row begins with a length byte and its
  // text follows, so row 3 starts at 774 and its text at 775.
  uint8_t s[2066] = {};
  TransferFoldersPage(s, true);
  // Drops whatever is waiting, so the first case starts from an empty queue.
  Notices();
  struct TCase {
    const char* name;
    int row;             // 3 project, 5 code, 6 sources
    std::string text;
    std::vector<WPARAM> notices;
  } cases[] = {
      {"the project folder's case", 3, "project", {50061}},
      {"the code folder alone", 5, "TRX2", {}},
      {"the source folder", 6, "SRC2", {50061}},
  };
  for (const TCase& c : cases) {
    // Loaded afresh for each case, so that only the row written below differs from the settings in
    // force.
    TransferFoldersPage(s, true);
    s[c.row * 258] = uint8_t(c.text.size());
    memcpy(s + c.row * 258 + 1, c.text.data(), c.text.size());
    TransferFoldersPage(s, false);
    // The whole list is compared: a changed code folder must post nothing, and the other two
    // exactly one notice.
    EXPECT_EQ(Notices(), c.notices) << c.name;
  }
  EXPECT_EQ(FolderSettings().projectDir, "project");
  FolderSettings() = saved;
}

// The browse button of a folder field starts under the field's base and takes
// the chosen folder; the "..." of a folder list puts the edited list in its
// field on OK and leaves the field alone on Cancel.
TEST_F(SettingsNotebook, FolderFieldsBrowseAndEditTheirLists) {
  TFolderSettings saved = FolderSettings();
  FolderSettings().descFile = "C:\\db\\base.dsc";
  FolderSettings().projectDir = "project";
  FolderSettings().blankDirs = "BLANKS; C:\\more";
  FolderSettings().dbFlags = 0x80 | 0x20;  // project and blanks under the database folder
  std::string started, blanks, afterCancel, project;
  // Captured by reference: the script changes it between the two openings of the list, so the
  // first is answered with OK and the second with Cancel.
  int listAnswer = IDOK;
  std::vector<std::string> listShown;
  // One handler serves three kinds of modal call. The folder and list dialogs open from within the
  // notebook's branch, so the handler is entered again while that call is still running.
  auto previous = SetModalScript([&](const TModalRequest& r) -> int {
    if (r.kind == TModalKind::FolderDialog) {
      auto* choice = static_cast<TFolderChoice*>(r.dialog);
      started = choice->folder;
      choice->folder = "C:\\chosen";
      return IDOK;
    }
    if (auto* list = dynamic_cast<TListChoiceDlg*>(static_cast<TUiObject*>(r.dialog))) {
      listShown.clear();
      for (int32_t i = 0; i < list->List->Count(); ++i) {
        PStr e;
        list->List->StringAt(i, e);
        listShown.emplace_back(e.View());
      }
      // Added on both openings, before the answer is given, so on Cancel there is an edit that has
      // to be dropped.
      list->List->Add(PStr("NEW").b);
      return listAnswer;
    }
    TSettingsNotebook* d = Notebook(r);
    if (!d || !d->OpenForScript()) return IDCANCEL;
    ChooseTab(d, spFolders);
    HWND page = d->CurrentPage()->Window;
    std::vector<HWND> edits = Edits(d);
    if (edits.size() < 4) return IDCANCEL;
    // F2 in the field opens the folder dialog, which the first branch answers with C:\chosen.
    SendMessageA(edits[3], WM_KEYDOWN, VK_F2, 0);  // "Библиотеки"
    Pump();
    project = Text(edits[3]);
    SendMessageA(page, WM_COMMAND, 3051, LPARAM(GetDlgItem(page, 3051)));
    Pump();
    blanks = Text(edits[1]);
    listAnswer = IDCANCEL;
    SendMessageA(page, WM_COMMAND, 3051, LPARAM(GetDlgItem(page, 3051)));
    Pump();
    afterCancel = Text(edits[1]);
    // The notebook is cancelled; the results were already copied out of its fields.
    return IDCANCEL;
  });
  TCompilerSettings compiler = GetCompilerSettings();
  ShowSettings(spFolders, &compiler);
  // The earlier script and the folder settings return before the checks, so a failed check leaves
  // nothing behind.
  SetModalScript(std::move(previous));
  FolderSettings() = saved;
  // The relative "project" is resolved against the folder of the description file, C:\db.
  EXPECT_EQ(started, "C:\\db\\project");
  EXPECT_EQ(project, "C:\\chosen");
  // The second list is read back from the field, so it already holds the NEW accepted the first
  // time. The blank after the semicolon in the original setting is gone.
  EXPECT_EQ(listShown, (std::vector<std::string>{"BLANKS", "C:\\more", "NEW"})) << "the second opening";
  EXPECT_EQ(blanks, "BLANKS;C:\\more;NEW");
  EXPECT_EQ(afterCancel, blanks);
}

}  // namespace
