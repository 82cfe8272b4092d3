// The program's operations filter in the configuration file: what a save keeps
// comes back on the next start (its switch, its own file's name and the
// filters folder), with the program's own makers of the settings objects.
#include "accounting/ConfigFixture.h"
#include "accounting/THozOpFilter.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "shell/PendingServices.h"

namespace {

class FilterConfigTest : public cfgtest::ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    Start();
  }
  // What the start-up does before it reads the file.
  void Start() {
    DoneDataPaths();
    FreeFolderSettings();
    FolderSettings().startFolder = dir;
    SetConfigObjectMakers(PendingConfigObjectMakers());
    ASSERT_TRUE(InitDataPaths());
  }
  static THozOpFilter* Filter() { return dynamic_cast<THozOpFilter*>(ConfigFilter); }
};

TEST_F(FilterConfigTest, TheSwitchTheFileNameAndTheFolderSurviveASaveAndAStart) {
  ASSERT_TRUE(Filter());
  EXPECT_FALSE(Filter()->IsEnabled());
  const std::string defaultName = ConfigSettings.FilterFile;
  Filter()->Flags |= hfEnabled | hfReports;
  ConfigSettings.FilterFile = "KASSA.FLT";
  FolderSettings().filtersDir = "FLT2";
  ASSERT_TRUE(WriteConfigFile());

  Start();
  ASSERT_TRUE(Filter());
  EXPECT_FALSE(Filter()->IsEnabled());
  EXPECT_EQ(ConfigSettings.FilterFile, defaultName);
  int version = -1;
  ASSERT_TRUE(ReadConfigFile(version));
  ASSERT_TRUE(Filter());
  EXPECT_TRUE(Filter()->IsEnabled());
  EXPECT_EQ(ConfigSettings.FilterFile, "KASSA.FLT");
  EXPECT_EQ(FolderSettings().filtersDir, "FLT2");

  // Switched off and saved again, it stays off.
  Filter()->Flags &= uint8_t(~hfEnabled);
  ASSERT_TRUE(WriteConfigFile());
  Start();
  ASSERT_TRUE(ReadConfigFile(version));
  EXPECT_FALSE(Filter()->IsEnabled());
  EXPECT_EQ(ConfigSettings.FilterFile, "KASSA.FLT");
}

TEST_F(FilterConfigTest, TheFilterItselfIsKeptInItsOwnFile) {
  ASSERT_TRUE(Filter());
  Filter()->ContentPattern = PStr("cash*");
  Filter()->NumberFrom = 5;
  ConfigSettings.FilterFile = "KASSA.FLT";
  ASSERT_TRUE(WriteConfigFile());
  EXPECT_TRUE(FileExistsFF(JoinDirFile(GetFiltersDir(), "KASSA.FLT")));

  Start();
  EXPECT_EQ(std::string(Filter()->ContentPattern.View()), "*");
  int version = -1;
  ASSERT_TRUE(ReadConfigFile(version));
  ASSERT_TRUE(Filter());
  EXPECT_EQ(std::string(Filter()->ContentPattern.View()), "cash*");
  EXPECT_EQ(Filter()->NumberFrom, 5);
}

}  // namespace
