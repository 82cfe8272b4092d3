// The dialog of a blank's user settings: what it shows of the settings file,
// OK writing the font and dropping print settings the blank does not allow,
// and "Удал. все" deleting the file.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "winframe/Shot.h"
#include "blanks/BlankHeader.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

namespace {

// Runs the user settings dialog against a settings file that SetUp fills with a font and a page
// setup. Run opens the dialog from the recorder's hook and lets the case look at its texts and
// press a button. The case then reads the file again, because what counts is what is left on disk.
// The header's kHdrCustomPrintIni option decides whether the page setup is shown and kept.
class UserSettingsDialog : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir, blank, conf;
  char saved[MAX_PATH] = "";
  void SetUp() override {
    BindLangLibrary();
    dir = trwtest::FreshTempFolder("trwusersettings" + trwtest::Pid());
    GetCurrentDirectoryA(MAX_PATH, saved);
    SetCurrentDirectoryA(dir.c_str());
    blank = dir + "\\ACT.BLW";
    conf = BlankConfPath(blank);
    LOGFONTA f{};
    // At 96 dots per inch a height of 16 pixels is 16 * 72 / 96 = 12 points, the size the dialog
    // is expected to show.
    f.lfHeight = -16, f.lfWeight = 700;
    lstrcpyA(f.lfFaceName, "Arial");
    WriteBlankMainFont(blank, f);
    WriteBlankPrintSettings(blank, TPageSetup{16, 10, 10, 10, 10, 80, kPageLandscape});
  }
  void TearDown() override {
    // Windows does not remove a process's current directory, so the old one is restored before the
    // folder is deleted.
    SetCurrentDirectoryA(saved);
    trwtest::RemoveTree(dir);
  }
  // Runs the dialog; inside, `act` sees it open and presses what it likes.
  int Run(TBlankHeader& header, const std::function<void(TBlankUserSettingsDialog*)>& act) {
    TModalRecorder script;
    script.onShow = [&](const TModalRequest& r) {
      auto* d = dynamic_cast<TBlankUserSettingsDialog*>(static_cast<TUiObject*>(r.dialog));
      // A failed assertion leaves the hook alone, so act is not called on a dialog that did not
      // open.
      ASSERT_TRUE(d && d->OpenForScript());
      act(d);
    };
    return RunBlankUserSettingsDialog(nullptr, header, blank);
  }
};

TEST_F(UserSettingsDialog, PrintSettingsTheBlankDoesNotAllowAreDroppedByOk) {
  TBlankHeader header(nullptr, "", "");
  header.SetOption(kHdrCustomPrintIni, false);
  Run(header, [&](TBlankUserSettingsDialog* d) {
    EXPECT_EQ(d->GetTitle(), trw::UiText(10459) + " - ACT.CONF");
    EXPECT_EQ(d->FontText(), "Arial, 12, " + trw::UiText(15018));
    // The file still holds a page setup at this moment; the dialog shows the fixed text in its
    // place because the header forbids it.
    EXPECT_EQ(d->PrintText(), trw::UiText(10470));
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  });
  LOGFONTA font{};
  EXPECT_TRUE(ReadBlankMainFont(blank, font));
  TPageSetup page{};
  // OK has removed the print settings and left the font readable, so the two are handled apart.
  EXPECT_FALSE(ReadBlankPrintSettings(blank, page));
}

TEST_F(UserSettingsDialog, AllowedPrintSettingsAreShownAndKept) {
  TBlankHeader header(nullptr, "", "");
  header.SetOption(kHdrCustomPrintIni, true);
  Run(header, [&](TBlankUserSettingsDialog* d) {
    PStr expected;
    // The expected text comes from the same formatting function, so the case checks which values
    // are shown and not their wording.
    PageSetupText(TPageSetup{16, 10, 10, 10, 10, 80, kPageLandscape}, expected);
    EXPECT_EQ(d->PrintText(), std::string(expected.View()));
    // The window has to be visible and painted before its picture is taken.
    ShowWindow(d->Window, SW_SHOW);
    UpdateWindow(d->Window);
    SaveWindowShot("usersettings-dialog", d->Window);
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  });
  TPageSetup page{};
  ASSERT_TRUE(ReadBlankPrintSettings(blank, page));
  EXPECT_EQ(page.Scale, 80);
}

TEST_F(UserSettingsDialog, DeleteAllRemovesTheFileEvenWithoutOk) {
  TBlankHeader header(nullptr, "", "");
  int code = Run(header, [&](TBlankUserSettingsDialog* d) {
    // The command is called directly and no OK follows, so the file must go at once.
    d->HandleButton(TBlankUserSettingsDialog::kCmdDeleteAll);
  });
  EXPECT_FALSE(FileExistsFF(conf));
  (void)code;
}

}  // namespace
