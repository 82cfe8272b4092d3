// The "Net" settings: defaults, the file that holds them, what is written.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "DbTestTable.h"
#include "core/IniFile.h"
#include "database/NetSettings.h"

namespace {

// The name callbacks in SetUp capture nothing, so they reach the two paths through these
// namespace-level strings.
std::string gUserIni, gProgramIni;

class NetSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = dbtest::TempDir("trwnet");
    gUserIni = dir + "\\TRW.INI";
    gProgramIni = dir + "\\TRWN8A.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gUserIni;
      return true;
    };
    names.ProgramIniName = [](std::string* name) {
      *name = gProgramIni;
      return true;
    };
    SetAppIniNames(names);
    // The settings live in one global object; a fresh one here keeps values set by an earlier test
    // from passing for defaults.
    NetSettings = TNetSettings();
  }
  void TearDown() override {
    SetAppIniNames(TAppIniNames());
    NetSettings = TNetSettings();
    dbtest::RemoveTree(dir);
  }
  static std::string FileText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir;
};

TEST_F(NetSettingsTest, MissingKeysGiveTheDefaults) {
  // Two values differ from their defaults beforehand, so the read has to put the defaults back and
  // not just leave missing keys alone.
  NetSettings.RefreshTime = 1;
  NetSettings.UseServer = true;
  ReadNetSettings();
  const TNetSettings& s = NetSettings;
  EXPECT_EQ(s.LockRetryTime, 3);
  EXPECT_EQ(s.RefreshTime, 15000);
  EXPECT_FALSE(s.SoundOnChanged);
  EXPECT_FALSE(s.Force866CP);
  EXPECT_FALSE(s.ReadOnly);
  EXPECT_TRUE(s.AutoRefresh);
  EXPECT_EQ(s.LockWaitTime, 200);
  EXPECT_FALSE(s.SmartUpdate);
  EXPECT_FALSE(s.UseServer);
  EXPECT_EQ(s.ServerIP, "127.0.0.1");
  EXPECT_EQ(s.ServerPort, 85);
  EXPECT_EQ(s.ServerVer, 1);
  EXPECT_EQ(NetSettingsFile(), gUserIni);
}

TEST_F(NetSettingsTest, WrittenKeysComeInTheirOrderAndReadBack) {
  NetSettings.LockRetryTime = 5;
  NetSettings.RefreshTime = 30000;
  NetSettings.SoundOnChanged = true;
  NetSettings.UseServer = true;
  NetSettings.ServerIP = "192.168.100.200";
  NetSettings.ServerPort = 40085;
  NetSettings.ServerVer = 2;
  NetSettings.LockWaitTime = 50;
  WriteNetSettings();
  std::string text = FileText(gUserIni);
  // RefreshTime is held in milliseconds but written in seconds: 30000 becomes 30, and reading it
  // back gives 30000 again.
  const char* order[] = {"LockRetryTime=5", "RefreshTime=30", "SoundOnChanged=ON", "Force866CP=OFF",
                         "ReadOnly=OFF", "AutoRefresh=ON", "ServerIP=192.168.100.200", "ServerPort=40085",
                         "ServerVer=2", "UseServer=ON"};
  // Each search starts where the last key was found, so a key that is present but stands earlier
  // in the file fails too.
  size_t at = 0;
  for (const char* key : order) {
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key << " in\n" << text;
    at = found;
  }
  EXPECT_EQ(text.find("LockWaitTime"), std::string::npos) << "never written";
  // Clearing the object first makes the values below come from the file, not from what was set
  // above.
  NetSettings = TNetSettings();
  ReadNetSettings();
  EXPECT_EQ(NetSettings.RefreshTime, 30000);
  EXPECT_EQ(NetSettings.ServerPort, 40085);
  EXPECT_EQ(NetSettings.ServerIP, "192.168.100.200");
  EXPECT_TRUE(NetSettings.UseServer);
}

TEST_F(NetSettingsTest, PrivateSettingsMoveTheKeysToTheProgramsFile) {
  // The switch sits in the user's file, yet the keys are then taken from the program's file, which
  // is why the two are written separately.
  IniWriteBool(gUserIni, "NET", "PrivateSettings", true);
  IniWriteInt(gProgramIni, "Net", "ServerPort", 9000);
  IniWriteString(gProgramIni, "Net", "ServerIP", "10.20.30.40.50.60.70");
  EXPECT_EQ(NetSettingsFile(), gProgramIni);
  ReadNetSettings();
  EXPECT_EQ(NetSettings.ServerPort, 9000);
  // The address written is 20 characters long; its first 16 end in the middle of "60", leaving
  // "10.20.30.40.50.6".
  EXPECT_EQ(NetSettings.ServerIP, "10.20.30.40.50.6") << "kept to 16 characters";
}

TEST_F(NetSettingsTest, DisablingTheServerWritesItOff) {
  IniWriteBool(gUserIni, "Net", "UseServer", true);
  ReadNetSettings();
  ASSERT_TRUE(NetSettings.UseServer);
  // One call changes both places: the setting in memory and the key in the file passed to it.
  DisableServer(NetSettingsFile());
  EXPECT_FALSE(NetSettings.UseServer);
  // The fallback is true, so a missing key would fail here; only a stored "off" passes.
  EXPECT_FALSE(IniReadBool(gUserIni, "Net", "UseServer", true));
}

}  // namespace
