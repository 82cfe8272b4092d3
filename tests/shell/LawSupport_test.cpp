// The legal reference link without the reference system: not offered, and a
// call anyway says once that the link library is missing; a custom program
// from the settings takes its place.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "shell/LawSupport.h"
#include "tables/LawSupportGrid.h"

namespace {

// Checks what the program offers for legal references when the link library is missing, when it
// fails inside a call, and when the settings name a custom program. The fixture sends the database
// ini to a temporary file and answers message boxes with OK while keeping their texts, so a test
// can count them. LawSupportInit takes in the current settings and library, so tests call it after
// changing either.
class LawSupportTest : public testing::Test {
 protected:
  std::vector<std::string> boxes;
  // Static because the callback that hands out this name captures nothing and so cannot reach a
  // member of the fixture object.
  static inline std::string ini;

  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test processes that run side by side out of each other's file.
    ini = std::string(temp) + "lawsupport" + std::to_string(GetCurrentProcessId()) + ".ini";
    DeleteFileA(ini.c_str());
    TAppIniNames names;
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = ini;
      return true;
    };
    SetAppIniNames(names);
    SetModalScript([this](const TModalRequest& r) {
      boxes.push_back(trw::AnsiToUtf8(r.text));
      return IDOK;
    });
  }
  void TearDown() override {
    // The script captures this fixture, so it has to go before the object does.
    SetModalScript(nullptr);
    SetAppIniNames({});
    DeleteFileA(ini.c_str());
    // Runs last, with the names reset and the file deleted, so that this test's settings do not
    // carry over into the next.
    LawSupportInit();
  }
};

}  // namespace

TEST_F(LawSupportTest, WithoutTheLinkLibraryNothingIsOfferedAndACallSaysSoOnce) {
  // A precondition: the other checks mean something only while no such library lies in the current
  // folder.
  ASSERT_EQ(GetFileAttributesA("GLINK32.DLL"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(LawSupportLibAvailable());
  LawSupportInit();
  EXPECT_FALSE(LawSupportAvailable());
  EXPECT_FALSE(LawSupportGridAvailable());  // command 50016 of the grids stays disabled
  EXPECT_FALSE(LawSupportGridCall(nullptr));
  EXPECT_TRUE(boxes.empty());  // finding out is silent

  for (const char* text : {"", "НДС"}) {
    // Cleared each round, so the count of one holds per call, with empty text as well as with a
    // word.
    boxes.clear();
    EXPECT_FALSE(LawSupportCall(trw::Utf8ToAnsi(text)));
    ASSERT_EQ(boxes.size(), 1u) << text;
    EXPECT_NE(boxes[0].find("Не найдена или испорчена библиотека связи с системой Гарант GLINK32.DLL"), std::string::npos)
        << boxes[0];
  }
  boxes.clear();
  EXPECT_FALSE(LawSupportPresentRef("Журнал"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(LawSupportMenuText(false), trw::Utf8ToAnsi("&Гарант"));
}

TEST_F(LawSupportTest, ACustomProgramFromTheSettingsIsOfferedUnderItsNames) {
  IniWriteString(ini, "LawSupportSystem", "Use", "ON");
  IniWriteString(ini, "LawSupportSystem", "Name", trw::Utf8ToAnsi("Право"));
  IniWriteString(ini, "LawSupportSystem", "ContextName", trw::Utf8ToAnsi("Право по тексту"));
  LawSupportInit();
  EXPECT_TRUE(LawSupportAvailable());
  EXPECT_TRUE(LawSupportGridAvailable());
  EXPECT_EQ(LawSupportMenuText(false), trw::Utf8ToAnsi("Право"));
  EXPECT_EQ(LawSupportMenuText(true), trw::Utf8ToAnsi("Право по тексту"));
  EXPECT_TRUE(LawSupportPresentRef("Журнал"));  // nothing started for it
  // The library is still missing; the offer comes from the settings alone.
  EXPECT_FALSE(LawSupportLibAvailable());
}

TEST_F(LawSupportTest, NoServerRegisteredUnderAnUnknownProgramIdentifier) {
  EXPECT_FALSE(IsComServerRegistered("Trw.NoSuchServer"));
  EXPECT_FALSE(IsComServerRegistered(""));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LawSupportTest, ALibraryThatBreaksInsideACallIsReportedAndTheProgramGoesOn) {
  char old[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old);
  std::string folder = trwtest::FreshTempFolder("glink" + trwtest::Pid());
  std::string library = folder + "\\GLINK32.DLL";
  // The crashing library is copied under the name the program looks for, into a folder that then
  // becomes the current one.
  ASSERT_TRUE(CopyFileA((AddBackslash(ProgramFolder()) + "glinkcrash.dll").c_str(), library.c_str(), FALSE));
  SetCurrentDirectoryA(folder.c_str());
  LawSupportInit();
  EXPECT_TRUE(LawSupportAvailable());
  // The second round shows that a failed call does not switch the link off: it is tried and
  // reported again.
  for (int round = 0; round < 2; ++round) {
    boxes.clear();
    EXPECT_FALSE(LawSupportCall(trw::Utf8ToAnsi("НДС")));
    EXPECT_EQ(boxes.size(), 1u);
  }
  boxes.clear();
  EXPECT_FALSE(LawSupportPresentRef("Журнал"));
  EXPECT_TRUE(boxes.empty());
  // Windows does not remove a folder that is a process's current one, so the old one is restored
  // before the clean-up.
  SetCurrentDirectoryA(old);
  DeleteFileA(library.c_str());
  RemoveDirectoryA(folder.c_str());
}
