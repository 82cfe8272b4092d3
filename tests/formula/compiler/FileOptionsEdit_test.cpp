// The options of libraries edited one at a time and several together: what the
// dialog starts from, what is stored, and a store that fails.
#include <windows.h>

#include "CompileFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "formula/compiler/FileOptions.h"

namespace {

// The scripted dialog and the tests talk through these three globals. SetUp resets only gAccept,
// so a test that relies on gAnswer has to fill it first.
TFileOptionsEdit gShown;
TFileOptionsEdit gAnswer;
bool gAccept = true;

bool ScriptedDialog(TUiObject*, TFileOptionsEdit& edit) {
  // The copy is taken before anything is changed, so gShown holds what the dialog was opened with,
  // even when it is then cancelled.
  gShown = edit;
  if (!gAccept) return false;
  // Only the two editable values are copied; the title and the list of prefixes stay as the caller
  // gave them.
  edit.Options = gAnswer.Options;
  edit.Prefix = gAnswer.Prefix;
  return true;
}

class FileOptionsEditTest : public CompileFixture {
 protected:
  std::string dir, savedProject;
  void SetUp() override {
    CompileFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());  // it keeps the options
    dir = trwtest::FreshTempFolder("trwfopt" + trwtest::Pid());
    // The project folder is a process-wide setting; it is kept here and restored in TearDown
    // before the scratch folder is removed.
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    SetFileOptionsDialog(ScriptedDialog);
    gAccept = true;
  }
  void TearDown() override {
    SetFileOptionsDialog(nullptr);
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  std::string Lib(const char* name) { return dir + "\\" + name; }
};

}  // namespace

TEST_F(FileOptionsEditTest, SeveralLibrariesStartFromWhatTheyShare) {
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, Lib("A.TRL"), kFileMakeClosed | kFileStrayError, PStr("P")));
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, Lib("B.TRL"), kFileStrayError, PStr("P")));
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, Lib("C.TRL"), kFileMakeClosed | kFileStrayError, PStr("P")));
  std::vector<std::string> names = {Lib("A.TRL"), Lib("B.TRL"), Lib("C.TRL")};
  uint32_t options = 0;
  std::string prefix;
  GatherFileOptions(kOptionsLibrary, names, options, prefix);
  // An option survives only if all the files have it: B lacks kFileMakeClosed, so that bit drops
  // out though A and C have it.
  EXPECT_EQ(options, uint32_t(kFileStrayError));  // the box that differs starts cleared
  EXPECT_EQ(prefix, "P");
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, Lib("C.TRL"), kFileStrayError, PStr("Q")));
  GatherFileOptions(kOptionsLibrary, names, options, prefix);
  // The prefix is kept only while all agree; with P, P and Q the edit starts with an empty one.
  EXPECT_EQ(prefix, "");
  // What OK gives is stored for all.
  ASSERT_TRUE(StoreOptionsOfFiles(nullptr, kOptionsLibrary, names, kFileAnsi | kFileNoUseLib, "P"));
  for (const std::string& n : names) EXPECT_EQ(GetFileOptionsWord(kOptionsLibrary, n), uint32_t(kFileAnsi | kFileNoUseLib));
}

TEST_F(FileOptionsEditTest, OneLibraryIsEditedFromItsStoredOptions) {
  ASSERT_TRUE(SetFileOptions(kOptionsLibrary, Lib("A.TRL"), kFileMakeClosed, PStr("P")));
  gAnswer.Options = kFileAnsi;
  gAnswer.Prefix = "P";
  bool ansi = false;
  EXPECT_TRUE(EditLibOptions(nullptr, Lib("A.TRL"), ansi));
  // The flag comes back through the reference and follows the accepted options, here kFileAnsi.
  EXPECT_TRUE(ansi);
  // The title is the bare file name, without the folder.
  EXPECT_EQ(gShown.Title, "A.TRL");
  EXPECT_EQ(gShown.Options, uint32_t(kFileMakeClosed));
  EXPECT_EQ(gShown.Prefix, "P");
  ASSERT_FALSE(gShown.Prefixes.empty());
  EXPECT_EQ(gShown.Prefixes[0], "P");
  EXPECT_EQ(GetFileOptionsWord(kOptionsLibrary, Lib("A.TRL")), uint32_t(kFileAnsi));
  // Cancelled: nothing changes.
  gAccept = false;
  EXPECT_FALSE(EditLibOptions(nullptr, Lib("A.TRL"), ansi));
  // The word is still the one stored by the accepted edit above.
  EXPECT_EQ(GetFileOptionsWord(kOptionsLibrary, Lib("A.TRL")), uint32_t(kFileAnsi));
}

TEST_F(FileOptionsEditTest, AFailedStoreNamesTheFileAndTheOptionsFile) {
  // The options file cannot be written where the library folder is missing.
  FolderSettings().projectDir = dir + "\\MISSING";
  // The recorder has to exist before the store, since it catches the message box that the failure
  // shows.
  TModalRecorder boxes;
  EXPECT_FALSE(StoreFileOptions(nullptr, kOptionsLibrary, dir + "\\MISSING\\A.TRL", "P", kFileAnsi));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // Both files are named without their folder, and the name of the options file starts with the
  // prefix P passed to the store.
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text), "Не удалось записать опции файла \"A.TRL\" в \"P_METAINF.XML\".");
}
