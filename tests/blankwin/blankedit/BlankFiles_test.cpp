// Blank and archive names against several folders, the version and set texts,
// the list of all blanks read from the files' headers, a blank's properties by
// its file name, and the user settings of a blank written and read back.
#include <gtest/gtest.h>

#include "BlankFixtureFiles.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {

class BlankFiles : public ::testing::Test {
 protected:
  // The list names a before b, and this order decides which of two files with the same name is
  // found.
  std::string root, a, b, arch, savedBlanks, savedArch;
  void SetUp() override {
    BindLangLibrary();
    ASSERT_TRUE(LoadEnvLibrary());  // the folder lists live in the environment library
    root = trwtest::FreshTempFolder("trwblankfiles" + trwtest::Pid());
    a = root + "\\A", b = root + "\\B", arch = root + "\\ARCH";
    for (const std::string& d : {a, b, arch}) CreateDirectoryA(d.c_str(), nullptr);
    // The old lists are read before they are replaced, for TearDown. The lists are program-wide,
    // so they must be rebuilt after each change of their text, and a blank list cached from other
    // folders must be dropped.
    savedBlanks = GetBlankDirList(), savedArch = GetArchDirList();
    SetBlankDirList(a + ";" + b);
    SetArchDirList(arch);
    RebuildDirLists();
    FreeBlankListCache();
  }
  void TearDown() override {
    FreeBlankListCache();
    // The lists are put back while the environment library is still loaded, since they live in it.
    // The library is released only afterwards.
    SetBlankDirList(savedBlanks), SetArchDirList(savedArch);
    RebuildDirLists();
    FreeEnvLibrary();
    trwtest::RemoveTree(root);
  }
};

TEST_F(BlankFiles, NamesResolveAgainstTheFolders) {
  ASSERT_TRUE(blankfiles::WriteBlank(a + "\\ONE.BLW", "Один"_ru, {"x"}));
  ASSERT_TRUE(blankfiles::WriteBlank(b + "\\TWO.BLW", "Два"_ru, {"x"}));
  ASSERT_TRUE(blankfiles::WriteBlank(b + "\\ONE.BLW", "Один в B"_ru, {"x"}));
  std::string missing = root + "\\NONE.BLW";
  // An empty expected path means that nothing was found. With mustExist false, a bare name that
  // exists nowhere is placed in the first folder, ready for a new file.
  struct TCase {
    std::string name;
    bool mustExist;
    std::string blank, archive;
  } cases[] = {
      {"ONE.BLW", true, a + "\\ONE.BLW", ""},          // the first folder wins
      {"TWO.BLW", true, b + "\\TWO.BLW", ""},          // found in the second only
      {"THREE.BLW", true, "", ""},
      {"THREE.BLW", false, a + "\\THREE.BLW", arch + "\\THREE.BLW"},
      {missing, true, "", missing},                    // an archive with a folder is kept
      {missing, false, missing, missing},
      {b + "\\TWO.BLW", true, b + "\\TWO.BLW", b + "\\TWO.BLW"},
      {"", false, "", ""},
  };
  for (const TCase& c : cases) {
    // Both sides are put in upper case because Windows file names ignore case, and only the place
    // matters here.
    EXPECT_EQ(trw::Upper(FindBlankFile(c.name, c.mustExist)), trw::Upper(c.blank)) << c.name << " " << c.mustExist;
    // Archives are looked for in their own folder, so ONE.BLW gives nothing here although blanks
    // of that name exist in A and B.
    EXPECT_EQ(trw::Upper(FindArchiveFile(c.name, c.mustExist)), trw::Upper(c.archive)) << c.name;
  }
  EXPECT_TRUE(CheckBlankDirs(false));
  // The list now names a folder that was never created. One such folder is enough for the check to
  // fail, even though A is there.
  SetBlankDirList(a + ";" + root + "\\GONE");
  RebuildDirLists();
  EXPECT_FALSE(CheckBlankDirs(false));
  // The recorder starts after the direct checks, so the one box counted comes from
  // EnsureBlankList.
  TModalRecorder boxes;
  EXPECT_FALSE(EnsureBlankList());  // no list while a folder is missing, one message each
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, "Указанная папка "_ru + root + "\\GONE не найдена."_ru);
}

TEST_F(BlankFiles, VersionAndSetTexts) {
  // The numbers do not run evenly, so the cases sit at the jumps: 7 gives 8.700 and 23 gives
  // 8.716, but 24 gives 8.718. Past 8.899 the last part grows a digit, as in 8.8101 for 123.
  // Version 150 has no text of its own and is shown as a plain number.
  struct TCase {
    uint16_t version;
    const char* text;
  } cases[] = {{0, "8.612"},   {6, "8.618"},   {7, "8.700"},   {23, "8.716"},  {24, "8.718"},
               {26, "8.720"},  {27, "8.800"},  {56, "8.829"},  {57, "8.831"},  {61, "8.836"},
               {71, "8.847"},  {118, "8.894"}, {119, "8.896"}, {123, "8.8101"}, {148, "8.8126"},
               {149, "8.900"}, {150, "ver=150"}};
  for (const TCase& c : cases) EXPECT_EQ(GetVersionText(c.version), c.text) << c.version;
  // Version 0 here means that no version is added, while GetVersionText gives 8.612 for the same
  // 0.
  EXPECT_EQ(BlankSetText(1, 0), "УСН"_ru);
  EXPECT_EQ(BlankSetText(1, 149), "УСН (8.900)"_ru);
  EXPECT_EQ(BlankSetText(0, 24), trw::UiText(10403) + " (8.718)");
  // A set number without a name gives a question mark.
  EXPECT_EQ(BlankSetText(5, 0), "?");
}

TEST_F(BlankFiles, TheListReadsHeadersAndSkipsWhatItCannotRead) {
  ASSERT_TRUE(blankfiles::WriteBlank(a + "\\ONE.BLW", "Первый~Вариант"_ru, {"x"}));
  ASSERT_TRUE(blankfiles::WriteBlank(b + "\\TWO.BLW", "Второй"_ru, {"x"}));
  ASSERT_TRUE(blankfiles::WriteBlank(b + "\\NEW.BLW", "Новый"_ru, {"x"}, 150));  // a later program's
  // Two kinds of unreadable file: this one has just four bytes, the next is longer but is plain
  // text. Both must be left out of the list without spoiling it.
  HANDLE h = CreateFileA((a + "\\TINY.BLW").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, "abcd", 4, &n, nullptr);
  CloseHandle(h);
  h = CreateFileA((a + "\\JUNK.BLW").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  WriteFile(h, "not a blank at all", 18, &n, nullptr);
  CloseHandle(h);

  const TBlankList* list = EnsureBlankList();
  ASSERT_TRUE(list);
  // Five files lie in the two folders, and only ONE.BLW and TWO.BLW are listed.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0]->Name, "ONE.BLW");
  // The header's title is split at the tilde: the part before it is the title, and the part after
  // it comes back as props[3] below.
  EXPECT_EQ((*list)[0]->Title, "Первый"_ru);
  EXPECT_EQ(trw::Upper((*list)[1]->Folder), trw::Upper(b + "\\"));
  EXPECT_EQ(EnsureBlankList(), list);  // one cache for everyone
  // The cache is searched without regard to case.
  EXPECT_TRUE(FindCachedBlank("two.blw"));
  EXPECT_FALSE(FindCachedBlank("TINY.BLW"));

  // Properties by file name: cached, or read from a file named with its folder.
  std::vector<std::string> props;
  ASSERT_TRUE(GetBlankProperties("ONE.BLW", props));
  ASSERT_EQ(props.size(), 10u);
  EXPECT_EQ(props[1], "8.900");
  EXPECT_EQ(props[2], "Первый"_ru);
  EXPECT_EQ(props[3], "Вариант"_ru);
  EXPECT_EQ(props[4], "Раздел"_ru);
  EXPECT_EQ(props[9], "0");
  ASSERT_TRUE(blankfiles::WriteBlank(root + "\\OUT.BLW", "Вне папок"_ru, {"x"}));
  // Emptied so that the texts of ONE.BLW cannot pass for this blank's.
  props.clear();
  EXPECT_TRUE(GetBlankProperties(root + "\\OUT.BLW", props));
  // The size is checked first, so a failed read shows as a wrong title and not as an access past
  // the end.
  EXPECT_EQ(props.size() > 2 ? props[2] : "", "Вне папок"_ru);
  props.clear();
  EXPECT_FALSE(GetBlankProperties("OUT.BLW", props));       // not in the list, no folder
  EXPECT_FALSE(GetBlankProperties(a + "\\ONE.TXT", props));  // not a blank name

  // A new file shows after the list is refreshed.
  ASSERT_TRUE(blankfiles::WriteBlank(a + "\\THREE.BLW", "Третий"_ru, {"x"}));
  // The new file is on the disk, but the cached list is not read again until RefreshBlankList is
  // called.
  EXPECT_EQ(EnsureBlankList()->size(), 2u);
  RefreshBlankList();
  EXPECT_EQ(EnsureBlankList()->size(), 3u);
}

TEST_F(BlankFiles, RemovedFilesKeepABackup) {
  std::string f = a + "\\ONE.BLW";
  ASSERT_TRUE(blankfiles::WriteBlank(f, "Один"_ru, {"x"}));
  // An older backup is already in the way, and the removal has to replace it.
  ASSERT_TRUE(blankfiles::WriteBlank(a + "\\ONE.BL_", "Старая копия"_ru, {"x"}));
  EXPECT_TRUE(RemoveOrBackupFile(f, true));
  EXPECT_FALSE(FileExistsFF(f));
  auto item = ReadBlankItem(a + "\\ONE.BL_");
  ASSERT_TRUE(item);
  // The title tells the two apart: "Один" means that the removed blank is now the backup and the
  // old copy is gone.
  EXPECT_EQ(item->Title, "Один"_ru);
  // With false the file is deleted and no backup is asked for.
  EXPECT_TRUE(RemoveOrBackupFile(a + "\\ONE.BL_", false));
  EXPECT_FALSE(FileExistsFF(a + "\\ONE.BL_"));
}

TEST_F(BlankFiles, UserSettingsAreWrittenAndReadBack) {
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  // The settings path starts at the current folder, not at the blank's, so the test moves to its
  // own root to keep the files there.
  SetCurrentDirectoryA(root.c_str());
  // This blank is never written: the settings go by its name alone.
  std::string blank = b + "\\Acts.blw";
  EXPECT_EQ(trw::Upper(BlankConfPath(blank)), trw::Upper(root + "\\BLANKS\\Acts.CONF"));
  LOGFONTA font{};
  // Nothing has been stored yet, so the read answers false.
  EXPECT_FALSE(ReadBlankMainFont(blank, font));
  LOGFONTA f{};
  f.lfHeight = -17, f.lfWeight = 700, f.lfItalic = 1, f.lfCharSet = RUSSIAN_CHARSET;
  lstrcpyA(f.lfFaceName, "Courier New");
  WriteBlankMainFont(blank, f);
  ASSERT_TRUE(ReadBlankMainFont(blank, font));
  EXPECT_STREQ(font.lfFaceName, "Courier New");
  EXPECT_EQ(font.lfHeight, -17);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfCharSet, RUSSIAN_CHARSET);

  // After the first value come left, top, right, bottom, the scale and the switches, as the checks
  // below show.
  TPageSetup page{16, 10, 20, 30, 40, 90, kPageLandscape | kPageShowPages};
  WriteBlankPrintSettings(blank, page);
  // Margins and scale start out different from the stored ones, so each match proves that the
  // value was read.
  TPageSetup read{16, 1, 2, 3, 4, 100, kPageShowTitle};
  ASSERT_TRUE(ReadBlankPrintSettings(blank, read));
  EXPECT_EQ(read.Left, 10);
  EXPECT_EQ(read.Top, 20);
  EXPECT_EQ(read.Right, 30);
  EXPECT_EQ(read.Bottom, 40);
  EXPECT_EQ(read.Scale, 90);
  EXPECT_EQ(read.Flags, kPageLandscape | kPageShowPages | kPageShowTitle);  // a switch the file lacks stays

  // Print settings and font are deleted separately: the font must still be readable after the
  // print settings are gone.
  DeleteBlankPrintSettings(blank);
  EXPECT_FALSE(ReadBlankPrintSettings(blank, read));
  EXPECT_TRUE(ReadBlankMainFont(blank, font));
  DeleteBlankMainFont(blank);
  EXPECT_FALSE(ReadBlankMainFont(blank, font));
  // Windows does not remove a folder that is a process's current one, so the test leaves root
  // before TearDown deletes it.
  SetCurrentDirectoryA(saved);
}

}  // namespace
