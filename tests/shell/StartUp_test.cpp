#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "TestFolders.h"
#include "shell/AccountingApp.h"
#include "shell/TempFolder.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(StartUp, InstallerMutexNames) {
  EXPECT_EQ(InstallerMutexName("Re8_radivazu_dedaruz", ""), "Global\\Re8_radivazu_dedaruz");
  EXPECT_EQ(InstallerMutexName("a/b\\c", "c:\\Prog.Files/trw"), "Global\\a:b:c.C::PROG_FILES:TRW");
  // The mutex of a running installer is seen; without it nothing is.
  std::string folder = "C:\\TRW.TEST";
  EXPECT_FALSE(InstallerRunning("TrwTestInstaller", folder));
  HANDLE m = CreateMutexA(nullptr, FALSE, InstallerMutexName("TrwTestInstaller", folder).c_str());
  ASSERT_TRUE(m);
  EXPECT_TRUE(InstallerRunning("TrwTestInstaller", folder));
  CloseHandle(m);
}

TEST(StartUp, DatabaseOptionNamesTheDescriptionFile) {
  EXPECT_EQ(DescFileFromOption("C:\\Base"), "C:\\Base\\TRW.DCF");
  EXPECT_EQ(DescFileFromOption("C:\\Base\\"), "C:\\Base\\TRW.DCF");
  EXPECT_EQ(DescFileFromOption("C:\\Base\\trw.dcf"), "C:\\Base\\trw.dcf");
}

TEST(StartUp, ExchangeFileFromFirstArgument) {
  std::string folder = trwtest::FreshTempFolder("trw_shell_shp");
  std::string data = folder + "\\data";
  HANDLE f = CreateFileA((data + ".SHP").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  f = CreateFileA((folder + "\\journal.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  EXPECT_EQ(ExchangeFileFromArgument(data), data + ".SHP");
  EXPECT_EQ(ExchangeFileFromArgument(data + ".shp"), data + ".shp");
  EXPECT_EQ(ExchangeFileFromArgument(folder + "\\journal.txt"), "");
  EXPECT_EQ(ExchangeFileFromArgument(folder + "\\missing"), "");
  EXPECT_EQ(ExchangeFileFromArgument("/NOBACKUP"), "");
  trwtest::RemoveTree(folder);
}

TEST(TempFolder, OnlyFoldersOfItsOwnAreDeleted) {
  std::string parent = trwtest::FreshTempFolder("trw_shell_tmp");
  // Someone else's "tr" with a file in it survives; the program takes "tr_1".
  CreateDirectoryA((parent + "\\tr").c_str(), nullptr);
  HANDLE f = CreateFileA((parent + "\\tr\\keep.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  std::string folder;
  ASSERT_TRUE(MakeProgramTempFolder(parent, false, folder));
  EXPECT_EQ(folder, parent + "\\tr_1");
  EXPECT_TRUE(Exists(parent + "\\tr\\keep.txt"));
  EXPECT_FALSE(DeleteOwnTempFolder(parent + "\\tr"));
  EXPECT_TRUE(Exists(parent + "\\tr\\keep.txt"));

  // A folder of its own left by a crashed run is deleted and made anew.
  f = CreateFileA((folder + "\\left.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(f);
  std::string again;
  ASSERT_TRUE(MakeProgramTempFolder(parent, false, again));
  EXPECT_EQ(again, folder);
  EXPECT_FALSE(Exists(folder + "\\left.tmp"));
  EXPECT_TRUE(IsOwnTempFolder(again));

  // A private folder is named after the process.
  std::string own;
  ASSERT_TRUE(MakeProgramTempFolder(parent, true, own));
  EXPECT_EQ(own, parent + "\\tr" + std::to_string(GetCurrentProcessId()));
  EXPECT_TRUE(DeleteOwnTempFolder(own));
  EXPECT_FALSE(Exists(own));
  trwtest::RemoveTree(parent);
}

TEST(TempFolder, MissingLevelsAreCreated) {
  std::string parent = trwtest::FreshTempFolder("trw_shell_levels");
  std::string deep = parent + "\\a/b\\c";
  EXPECT_TRUE(ForceFolders(deep));
  EXPECT_TRUE(Exists(parent + "\\a\\b\\c"));
  trwtest::RemoveTree(parent);
}

}  // namespace
