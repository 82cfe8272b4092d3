// Whether code must be compiled again: a table of stamps of code, source and
// libraries; the list of used files; file option keys and prefixes.
#include <windows.h>

#include "FileFixture.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TStrItem.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/UpToDate.h"

namespace {

// The tests write small files into the fixture's folder, give them chosen times and check whether
// the code counts as out of date. The code and project folders point there during a test and are
// put back afterwards. Code saves a code file that lists its libraries by name. Stamp comes after
// the file is written, because it opens an existing file and a later write would replace the time.
class UpToDateTest : public FileFixture {
 protected:
  std::string savedCode, savedProject;
  void SetUp() override {
    FileFixture::SetUp();
    savedCode = FolderSettings().codeDir;
    savedProject = FolderSettings().projectDir;
    FolderSettings().codeDir = dir;
    FolderSettings().projectDir = dir;
  }
  void TearDown() override {
    FolderSettings().codeDir = savedCode;
    FolderSettings().projectDir = savedProject;
    FileFixture::TearDown();
  }
  // A file's time: a fixed day plus seconds.
  void Stamp(const std::string& name, int seconds) {
    // The fields give 14 March 2024, 10:00:00; the zero after the month is the day of the week,
    // which SystemTimeToFileTime ignores.
    SYSTEMTIME st{2024, 3, 0, 14, 10, 0, 0, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&st, &local);
    ULARGE_INTEGER t{{local.dwLowDateTime, local.dwHighDateTime}};
    // File times count units of 100 nanoseconds, so one second is 10,000,000 of them.
    t.QuadPart += uint64_t(seconds) * 10000000ull;
    local = {t.LowPart, t.HighPart};
    // The day is meant as local time while SetFileTime takes UTC. The list of used files is
    // expected to show the local time.
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE h = CreateFileA(Path(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    SetFileTime(h, nullptr, nullptr, &utc);
    CloseHandle(h);
  }
  void Code(const std::vector<std::string>& libs) {
    TCodeFile* code = NewObj<TCodeFile>();
    for (const std::string& l : libs) code->Sources.Insert(TStrItem::Create(PStr(l)));
    ASSERT_TRUE(code->Save(Path("P.TRX"), kCodeKindSource));
    delete code;
  }
};

}  // namespace

TEST_F(UpToDateTest, CodeIsOutOfDateUnlessNewerThanEverySource) {
  struct Case {
    const char* what;
    int code, source;  // seconds; -1: the file is missing
    // Only trl is tested for -2 below; any other value makes the code name library L, even when
    // neither form of it is written.
    int trl, kcl;      // the library's two forms; -1 missing, -2 no library
    bool undecided;
    bool expected;
  } cases[] = {
      {"code missing", -1, 10, -2, -2, false, true},
      {"code newer", 20, 10, -2, -2, false, false},
      {"same stamp", 10, 10, -2, -2, false, true},
      {"within the resolution", 11, 10, -2, -2, false, true},
      {"library newer", 20, 10, 30, -1, false, true},
      {"library older", 40, 10, 30, -1, false, false},
      {"closed library stands in", 40, 10, -1, 30, false, false},
      {"closed library newer", 40, 10, -1, 50, false, true},
      {"library missing, undecided no", 40, 10, -1, -1, false, false},
      {"library missing, undecided yes", 40, 10, -1, -1, true, true},
      {"source missing", 40, -1, -2, -2, true, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    // Each case starts from a new setup, so that files of the case before cannot pass for ones
    // meant to be missing. The last setup is undone by the framework.
    TearDown();
    SetUp();
    if (t.source >= 0) {
      WriteAll(Path("P.SRC"), "A = 1\r\n");
      Stamp("P.SRC", t.source);
    }
    if (t.trl >= 0) {
      WriteAll(Path("L.TRL"), "");
      Stamp("L.TRL", t.trl);
    }
    if (t.kcl >= 0) {
      WriteAll(Path("L.KCL"), "");
      Stamp("L.KCL", t.kcl);
    }
    if (t.code >= 0) {
      Code(t.trl == -2 ? std::vector<std::string>{} : std::vector<std::string>{"L"});
      Stamp("P.TRX", t.code);
    }
    std::string codeFile;
    // One second newer, 11 against 10, is not enough to be up to date, but 20 against 10 is. The
    // third argument is the answer when a library has neither form.
    EXPECT_EQ(NeedsCompile(Path("P.SRC"), codeFile, t.undecided), t.expected);
    // The code file's name is filled in whatever the answer is.
    EXPECT_EQ(codeFile, GetCodeFileName(Path("P.SRC")));
  }
}

TEST_F(UpToDateTest, TheNewestSourceIsNamedAndANewerCodeVersionIsUnreadable) {
  WriteAll(Path("P.SRC"), "");
  WriteAll(Path("L.KCL"), "");
  Stamp("P.SRC", 10);
  Stamp("L.KCL", 30);
  Code({"L", "M"});
  uint32_t newest = 0;
  std::string name;
  // A library that cannot be found makes the search fail, and the name tells which one.
  EXPECT_FALSE(FindNewestSource(Path("P.SRC"), Path("P.TRX"), newest, name));
  EXPECT_EQ(name, "M");  // as stored: neither form of M exists
  WriteAll(Path("M.TRL"), "");
  Stamp("M.TRL", 20);
  EXPECT_TRUE(FindNewestSource(Path("P.SRC"), Path("P.TRX"), newest, name));
  // With M.TRL present the stamps are 10, 30 and 20, so the closed form of L is the newest.
  EXPECT_EQ(FileNamePart(name), "L.KCL");
  std::vector<std::string> sources;
  ASSERT_TRUE(ReadCodeSources(Path("P.TRX"), sources));
  EXPECT_EQ(sources, (std::vector<std::string>{"L", "M"}));
  // A code file of a later version: its head is not read.
  std::string bytes = ReadAll(Path("P.TRX"));
  // The five characters at offset 6 hold the version; the replacement has the same length, so
  // nothing after it moves.
  bytes.replace(6, 5, "1.999");
  WriteAll(Path("P.TRX"), bytes);
  sources.clear();
  EXPECT_FALSE(ReadCodeSources(Path("P.TRX"), sources));
  std::string codeFile;
  // With the list of libraries unreadable, the answer follows the last argument: true here, and
  // false below, where the code is stamped 90 seconds after the source.
  EXPECT_TRUE(NeedsCompile(Path("P.SRC"), codeFile, true));
  Stamp("P.TRX", 100);
  EXPECT_FALSE(NeedsCompile(Path("P.SRC"), codeFile, false));
}

TEST_F(UpToDateTest, TheListOfUsedFilesNamesEachWithItsStamp) {
  WriteAll(Path("P.SRC"), "");
  WriteAll(Path("L.TRL"), "");
  Stamp("P.SRC", 10);
  Stamp("L.TRL", 3600);
  std::string longName(45, 'X');
  WriteCodeFileList(Path("P.txt"), Path("P.SRC"), {"L", longName}, Path("P.TRX"), "");
  // Names are padded to 40 columns and followed by a space and the stamp, or a dash when the file
  // is missing. The name of 45 characters is not cut; its dash just moves right. L.TRL, stamped
  // 3600 seconds on, shows 11:00:00.
  std::string expected = "P.SRC" + std::string(35, ' ') + " 14.03.2024 10:00:10\r\n\r\n" + "P.TRX" +
                         std::string(35, ' ') + " -\r\n\r\n" + "L" + std::string(39, ' ') +
                         " 14.03.2024 11:00:00\r\n" + longName + " -\r\n";
  EXPECT_EQ(ReadAll(Path("P.txt")), expected);
}

TEST_F(UpToDateTest, OptionKeysAndPrefixes) {
  CreateDirectoryA(Path("SUB").c_str(), nullptr);
  // Inside the project folder the key is the relative path in upper case, with backslashes and the
  // library's extension added; a path outside, as in the next check, stays whole.
  EXPECT_EQ(GetFileOptionsKey(kOptionsLibrary, Path("sub/a")), "SUB\\A.TRL");
  EXPECT_EQ(GetFileOptionsKey(kOptionsLibrary, "C:\\ELSE\\B.TRL"), "C:\\ELSE\\B.TRL");
  EXPECT_EQ(GetFileOptionsKey(3, Path("q.blw")), "Q.BLW");
  EXPECT_EQ(GetOptionsFileName(PStr("PRJ")), "PRJ_METAINF.XML");
  EXPECT_EQ(GetOptionsFileName(PStr()), "");
  for (const char* bad : {"", "  ", "a.b", "a/b", "a:b", "a\"b", "a*b", "a?b", "a|b", "a<b", "a\\b"})
    EXPECT_FALSE(IsValidOptionsPrefix(PStr(bad))) << bad;
  EXPECT_TRUE(IsValidOptionsPrefix(PStr(" Проект 1")));
  EXPECT_TRUE(PathInsideFolder(Path("SUB\\A.TRL"), dir));
  // The parent steps are resolved before comparing: this path climbs out of SUB and then out of
  // the folder itself.
  EXPECT_FALSE(PathInsideFolder(Path("SUB\\..\\..\\A.TRL"), dir));
  // A sibling folder whose name merely begins with the same characters is not inside, so comparing
  // the leading text alone would not do.
  EXPECT_FALSE(PathInsideFolder(dir + "X\\A.TRL", dir));
}
