// Names of code files and libraries, formed from a blank's or a library's name.
#include <gtest/gtest.h>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "formula/runtime/CodeNames.h"

using trw::Upper;

TEST(CodeNames, CodeFilesLieInTheCodeFolderUpperCased) {
  FolderSettings().codeDir = "code";
  FolderSettings().codeFlags = 0x01;
  std::string expected = Upper(ExpandPath(AddBackslash(GetDataCatalogDir()) + "code\\ACT.TRX"));
  EXPECT_EQ(GetCodeFileName("C:\\BLANKS\\act.blw"), expected);
  EXPECT_EQ(GetCodeFileNameFor("act"), expected);
  EXPECT_EQ(GetCodeFileNameFor("D:\\X\\act.blw"), "D:\\X\\ACT.TRX");  // an absolute name keeps its folder
  // Without the flag a relative folder is taken from the current folder.
  FolderSettings().codeFlags = 0;
  EXPECT_EQ(GetCodeFileName("act.blw"), Upper(ExpandPath("code\\ACT.TRX")));
  FreeFolderSettings();
}

TEST(CodeNames, LibrarySourcesAndClosedLibraries) {
  EXPECT_EQ(GetLibSourceName(std::string_view("mylib")), Upper(AddBackslash(GetProjectDir())) + "MYLIB.TRL");
  EXPECT_EQ(GetLibSourceName(std::string_view("D:\\X\\lib.txt")), "D:\\X\\LIB.TXT");
  EXPECT_EQ(KclToTrlName("A.kcl"), "A.TRL");
  EXPECT_EQ(KclToTrlName("A.TRL"), "A.TRL");
  EXPECT_TRUE(KclSourceExists("A.TRL"));  // not a closed library: no look at the disk
  EXPECT_FALSE(KclSourceExists(""));
  EXPECT_FALSE(KclSourceExists("surely-missing-library.KCL"));
  EXPECT_FALSE(EqualsUiText(PStr(""), 14632));
}
