// The backup library's link: without the library every request answers -1
// and the commands stay off; with it the queries answer, a failure's two
// texts come joined by two carriage returns, and the environment callback
// answers lengths, copying only what fits.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "shell/BackupLink.h"

TEST(BackupLink, WithoutTheLibraryEveryRequestIsSilentlyOff) {
  BackupLibLoadFrom("no-such-library.dll");
  EXPECT_EQ(BackupCall(1, nullptr, 1), -1);
  EXPECT_FALSE(BackupCanRun());
  EXPECT_FALSE(BackupCanRestore());
  EXPECT_FALSE(BackupCanSetup());
  EXPECT_FALSE(BackupCanRestart());
  EXPECT_FALSE(BackupReportResult(-1));
  std::string text;
  EXPECT_FALSE(BackupLastErrors(text));
}

TEST(BackupLink, TheLibraryAnswersAndItsTwoErrorTextsComeJoined) {
  BackupLibLoadFrom("trw8bk.dll");  // beside the tests
  EXPECT_TRUE(BackupCanRun());
  EXPECT_TRUE(BackupCanRestore());
  EXPECT_TRUE(BackupCanSetup());
  EXPECT_TRUE(BackupCanRestart());
  // The settings name a file as the folder of copies: the copy cannot be made.
  std::string catalogue = FullDirPath(GetDataCatalogDir());
  CreateDirectoryA(catalogue.c_str(), nullptr);
  std::string blocker = catalogue + "\\blocker";
  HANDLE h = CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  std::string ini = catalogue + "\\trw8bk.ini";
  WritePrivateProfileStringA("Backup", "Folder", blocker.c_str(), ini.c_str());
  EXPECT_EQ(BackupCall(1, nullptr, 1), 2);
  std::string text;
  ASSERT_TRUE(BackupLastErrors(text));
  size_t at = text.find("\r\r");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_NE(text.substr(0, at).find(blocker), std::string::npos) << text;
  EXPECT_FALSE(text.substr(at + 2).empty());
  EXPECT_EQ(text.find("\r\r", at + 2), std::string::npos);
  // A backup on start that the settings do not ask for ends without a message.
  EXPECT_EQ(BackupCall(1, nullptr, 0x2000002), 1);
  DeleteFileA(ini.c_str());
  DeleteFileA(blocker.c_str());
  BackupLibFree();
}

TEST(BackupLink, EnvironmentAnswers) {
  struct {
    const char* key;
    int length;  // -1: no answer
    const char* answer;
  } cases[] = {
      {"standalone", 1, "0"}, {"batch", 1, "0"}, {"network", 1, "1"},
      {"username", 0, ""},  // nobody logged in
      {"db_exclusive_acc", 1, "0"},  // no operations table open
      {"no_such_key", -1, nullptr},
  };
  for (auto& c : cases) {
    char buffer[64] = "unchanged";
    EXPECT_EQ(BackupEnvCallback(c.key, buffer, 63), c.length) << c.key;
    if (c.answer) EXPECT_STREQ(buffer, c.answer) << c.key;
  }
  // An answer longer than the capacity: its length, nothing copied.
  std::string folder;
  ASSERT_TRUE(BackupEnvQuery("exe_path", folder));
  char small[4] = "abc";
  EXPECT_EQ(BackupEnvCallback("exe_path", small, 3), int(folder.size()));
  EXPECT_STREQ(small, "abc");
  // Folders come absolute, upper-cased, without the trailing backslash.
  std::string data;
  ASSERT_TRUE(BackupEnvQuery("dbf_path", data));
  EXPECT_EQ(data.find(':'), 1u) << data;
  EXPECT_NE(data.back(), '\\');
  std::string upper = data;
  CharUpperBuffA(upper.data(), DWORD(upper.size()));
  EXPECT_EQ(data, upper);
}
