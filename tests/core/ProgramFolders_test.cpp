// Folder settings resolved under the database, common or current folder, and
// making missing folders.
#include <gtest/gtest.h>
#include <windows.h>

#include "ModalScript.h"
#include "TempFolder.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"

namespace {

// Starts each test with a known database file and common folder in the shared settings. The
// current folder is read at run time because the tests expect it as the last fallback.
class FoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    TFolderSettings& s = FolderSettings();
    s.descFile = "C:\\DB\\TRW.DCF";
    s.commonFolder = "C:\\COMMON";
    char buf[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, buf);
    current = buf;
  }
  void TearDown() override { FreeFolderSettings(); }
  std::string current;
};

TEST_F(FoldersTest, SettingsResolveByTheirBits) {
  TFolderSettings& s = FolderSettings();
  // In dbFlags, 0x10 puts the data folder and 0x80 the project folder under the folder of the
  // database file. The commonFlags 0x01 and 0x08 do the same for the common folder, but count only
  // when that folder is set and the database bits are clear. Otherwise the current folder is the
  // base.
  struct Case {
    uint16_t dbFlags, commonFlags;
    bool commonSet;
    std::string data, project;
  } cases[] = {
      {0x10 | 0x80, 0x01 | 0x08, true, "C:\\DB\\DATA", "C:\\DB\\PROJECT"},  // database wins
      {0, 0x01 | 0x08, true, "C:\\COMMON\\DATA", "C:\\COMMON\\PROJECT"},
      {0, 0x01 | 0x08, false, current + "\\DATA", current + "\\PROJECT"},
      {0, 0, true, current + "\\DATA", current + "\\PROJECT"},
  };
  for (const Case& c : cases) {
    s.dbFlags = c.dbFlags;
    s.commonFlags = c.commonFlags;
    s.commonFolder = c.commonSet ? "C:\\COMMON" : "";
    EXPECT_EQ(GetDataDir(), c.data) << c.dbFlags << " " << c.commonFlags;
    EXPECT_EQ(GetProjectDir(), c.project) << c.dbFlags << " " << c.commonFlags;
  }
  // A full path is used as it stands, even with the database bit set; the catalog folder still
  // comes from the database.
  s.dataDir = "D:\\DATA";
  s.dbFlags = 0x10;
  EXPECT_EQ(GetDataDir(), "D:\\DATA");
  EXPECT_EQ(GetDataCatalogDir(), "C:\\DB");

  // For holidays, 0x80 means the database folder and 0x100 the common one. With neither bit the
  // answer is empty: there is no fallback to the current folder.
  s.commonFlags = 0x80;
  EXPECT_EQ(GetHolidayDir(), "C:\\DB");
  s.commonFlags = 0x100;
  s.commonFolder = "C:\\COMMON";
  EXPECT_EQ(GetHolidayDir(), "C:\\COMMON");
  s.commonFlags = 0;
  EXPECT_EQ(GetHolidayDir(), "");
}

TEST_F(FoldersTest, DirListsAndDeploySettings) {
  EXPECT_EQ(DirListEntries("", "C:\\DB"), std::vector<std::string>{"C:\\DB"});
  // Entries lose the blanks around them, the empty one between the two semicolons is skipped, and
  // a full path is not joined to the base. An empty list stands for the base itself.
  EXPECT_EQ(DirListEntries(" A ; D:\\B;;C\\D", "C:\\DB"),
            (std::vector<std::string>{"C:\\DB\\A", "D:\\B", "C:\\DB\\C\\D"}));

  TFolderSettings& s = FolderSettings();
  s.uiConfig = "CFG";
  s.relativeToCommon = 1;
  EXPECT_EQ(GetUIConfigDir(), "C:\\COMMON\\CFG");
  EXPECT_EQ(UIConfigPath("menu.xml"), "C:\\COMMON\\CFG\\menu.xml");
  EXPECT_EQ(GetUIImagesDir(), current);  // missing, relative to the current folder
  // The value works as bits: 1 moved the configuration folder under the common one but not the
  // images, 2 moves the images.
  s.relativeToCommon = 2;
  EXPECT_EQ(GetUIImagesDir(), "C:\\COMMON");
  EXPECT_EQ(BlankImagePath("D:\\X.BMP"), "D:\\X.BMP");
}

TEST_F(FoldersTest, MissingFoldersAreAskedForAndMade) {
  TTempFolder dir;
  {
    TModalRecorder boxes{IDNO};
    // The last argument asks before making a folder. Answering No makes nothing and fails the
    // call, and the question names the folder without its trailing backslash.
    EXPECT_FALSE(EnsureFolders(nullptr, "one\\", dir.path, true));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, "Папка \"one\" не найдена. Создать ?"_ru);
    EXPECT_EQ(boxes.Last().caption, "Подтвердите"_ru);
    EXPECT_FALSE(DirExists(dir / "one"));
  }
  TModalRecorder boxes{IDYES};
  // Forward slashes, blanks and closing slashes are cleaned up, and "two" is made on the way to
  // "two\three". With asking off, no box may appear.
  EXPECT_TRUE(EnsureFolders(nullptr, "one\\; two/three/ ;" + dir / "abs", dir.path, false));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(DirExists(dir / "one"));
  EXPECT_TRUE(DirExists(dir / "two\\three"));
  EXPECT_TRUE(DirExists(dir / "abs"));

  TFolderSettings& s = FolderSettings();
  // Here 0x20 marks the blank folders as relative to the database; 0x80 is left out, so no PROJECT
  // folder is expected.
  s.dbFlags = 0x10 | 0x20;
  s.blankDirs = "B1;" + dir / "ELSEWHERE";
  EnsureDataFolders(dir.path);
  EXPECT_TRUE(DirExists(dir / "DATA"));
  EXPECT_TRUE(DirExists(dir / "B1"));
  EXPECT_FALSE(DirExists(dir / "ELSEWHERE"));  // absolute entries are not the database's
  EXPECT_FALSE(DirExists(dir / "PROJECT"));     // not database-relative
}

}  // namespace
