// Path and file helpers, stamps, numbered names and starting programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ModalScript.h"
#include "TempFolder.h"
#include "core/Text1251.h"
#include "core/FileUtils.h"

namespace {

// Pure text work: none of these paths has to exist. The folder keeps its backslash only when it is
// a root, and an extension is cut to three characters, so LONGEXT gives LON.
TEST(FilePaths, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\DIR\\FILE.TXT", "C:\\DIR", "FILE.TXT", "TXT"},
      {"C:\\FILE.TXT", "C:\\", "FILE.TXT", "TXT"},
      {"C:FILE", "C:", "FILE", ""},
      {"FILE", "", "FILE", ""},
      {"\\FILE.X", "\\", "FILE.X", "X"},
      {"DIR.X\\FILE", "DIR.X", "FILE", ""},
      {"A\\B.LONGEXT", "A", "B.LONGEXT", "LON"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirPart(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(FileExtPart(c.path), c.ext) << c.path;
  }
  // A dot in a folder's name is no extension; only the part after the last backslash counts.
  EXPECT_FALSE(HasExtension("DIR.X\\FILE"));
  size_t dot = 0;
  EXPECT_TRUE(HasExtension("A.B\\C.D", &dot));
  // Counted from 0 in the whole path: in "A.B\C.D" the dot of the name is character 5, not the dot
  // at 1.
  EXPECT_EQ(dot, 5u);
  EXPECT_EQ(FileNamePart(std::string(80, 'n')).size(), 64u);
}

TEST(FilePaths, BackslashesAndExtensions) {
  struct Case {
    const char* in;
    // A bare "C:" means the current folder of that drive and "C:\" its root, so AddBackslash
    // leaves "C:" alone. AddBackslashDrive is the one that turns it into the root.
    const char* add;
    const char* addDrive;
    const char* strip;
  } cases[] = {
      {"C:", "C:", "C:\\", "C:"},       {"", "", "", ""},
      {"C:\\D", "C:\\D\\", "C:\\D\\", "C:\\D"}, {"C:\\D\\", "C:\\D\\", "C:\\D\\", "C:\\D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddBackslash(c.in), c.add) << c.in;
    EXPECT_EQ(AddBackslashDrive(c.in), c.addDrive) << c.in;
    EXPECT_EQ(StripTrailingBackslash(c.in), c.strip) << c.in;
  }
  EXPECT_EQ(ReplaceExt("REP.TXT", "BAK"), "REP.BAK");
  EXPECT_EQ(ReplaceExt("REP", "BAK"), "REP.BAK");
  EXPECT_EQ(AddDefaultExt("REP", "SHP"), "REP.SHP");
  EXPECT_EQ(AddDefaultExt("REP.TXT", "SHP"), "REP.TXT");

  std::string folder, ext, name;
  SplitPath("C:\\A.B\\REPORT.TXT", &folder, 255, 7, &ext, 255, &name);
  EXPECT_EQ(folder, "C:\\A.B\\");
  EXPECT_EQ(name, "REPORT");
  EXPECT_EQ(ext, ".TXT");
  // The limits are 2 for the folder, 3 for the extension with its dot and 4 for the name. They
  // stand after the folder but before the other two outputs, which gives "C:", ".TE" and "LONG".
  SplitPath("C:\\A\\LONGNAME.TEXTS", &folder, 2, 3, &ext, 4, &name);
  EXPECT_EQ(folder, "C:");
  EXPECT_EQ(ext, ".TE");
  EXPECT_EQ(name, "LONG");
}

TEST(FilePaths, AbsoluteAndRelative) {
  // A drive letter is enough, even without a backslash after it; a leading single backslash is
  // not, since the drive is still open.
  for (const char* p : {"C:\\X", "C:X", "\\\\server\\share"}) EXPECT_TRUE(IsAbsolutePath(p)) << p;
  for (const char* p : {"\\X", "X\\Y", ""}) EXPECT_FALSE(IsAbsolutePath(p)) << p;

  EXPECT_EQ(PathRelativeTo("c:\\base\\sub\\a.txt", "C:\\BASE"), "SUB\\A.TXT");
  EXPECT_EQ(PathRelativeTo("c:\\base\\sub\\a.txt", "C:\\BASE\\"), "SUB\\A.TXT");
  // The base must end at a folder boundary: C:\BASEX begins with the same letters as C:\BASE but
  // lies outside it, so the full path comes back.
  EXPECT_EQ(PathRelativeTo("c:\\basex\\a.txt", "C:\\BASE"), "C:\\BASEX\\A.TXT");
  EXPECT_EQ(PathRelativeTo("d:\\other\\a.txt", "C:\\BASE"), "D:\\OTHER\\A.TXT");
  EXPECT_EQ(PathRelativeTo("c:\\база\\файл"_ru, "C:\\БАЗА"_ru), "ФАЙЛ"_ru);
  EXPECT_EQ(FullDirPathRaw("c:\\data"), "C:\\DATA\\");
  EXPECT_EQ(FullDirPath("c:\\data\\"), "C:\\DATA");

  // An absolute second part wins and the folder is ignored.
  EXPECT_EQ(JoinDirFile("C:\\DB", "D:\\DATA"), "D:\\DATA");
  EXPECT_EQ(JoinDirFile("C:\\DB", "DATA"), "C:\\DB\\DATA");
  EXPECT_EQ(JoinDirFile("C:\\", "DATA"), "C:\\DATA");
  EXPECT_EQ(JoinDirFile("", "DATA"), ExpandPath("DATA"));
}

// A path that would pass 255 characters is refused, not cut: the first 255
// characters of it name another file (or a folder above it).
TEST(FilePaths, PathsThatDoNotFitAreRefused) {
  std::string folder = "C:\\" + std::string(240, 'd');            // 243 characters
  std::string name = folder + "\\" + std::string(20, 'n');          // 264
  std::string fits = "C:\\" + std::string(252, 'f');               // 255
  struct Case {
    const char* what;
    std::string got;
  } refused[] = {
      {"ExpandPath", ExpandPath(name)},
      {"AddBackslash", AddBackslash(fits)},
      {"AddBackslashDrive", AddBackslashDrive(fits)},
      {"AddDefaultExt", AddDefaultExt(fits, "SHP")},
      {"ReplaceExt", ReplaceExt(fits + ".X", "BAK")},
      {"JoinDirFile", JoinDirFile(folder, std::string(20, 'n'))},
      {"JoinDirFile absolute", JoinDirFile("C:\\", name)},
      {"FullDirPathRaw", FullDirPathRaw(name)},
  };
  for (const Case& c : refused) EXPECT_EQ(c.got, "") << c.what;
  // The limit itself is allowed: exactly 255 characters pass unchanged.
  EXPECT_EQ(ExpandPath(fits), fits);
  // 243 characters, a backslash and 9 more make 253, which still fits in the same folder that was
  // refused with a longer name.
  EXPECT_EQ(JoinDirFile(folder, "short.txt"), folder + "\\short.txt");
  std::string numbered;
  EXPECT_FALSE(UniqueNumberedName("C:\\" + std::string(243, 'd') + "\\REPORT.TXT", &numbered));
  EXPECT_EQ(numbered, "");
}

TEST(FilePaths, NumberedNamesAreFreeOrFail) {
  TTempFolder dir;
  std::string got;
  // The plain name is never offered, even when free: numbering starts at 0.
  ASSERT_TRUE(UniqueNumberedName(dir / "REPORT.TXT", &got));
  EXPECT_EQ(got, dir / "REPORT0.TXT");
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(UniqueNumberedName(dir / "REPORT.TXT", &got));
    // Making the file takes its number, so the next call has to move on by one.
    WriteWholeFile(got, "");
    if (i == 10) {
      EXPECT_EQ(got, dir / "REPORT10.TXT");
    }
  }
  ASSERT_TRUE(UniqueNumberedName(dir / "REPORT.TXT", &got));
  // Numbers 0 to 99 are taken. REPORT100 would have nine characters, so the base loses its last
  // letter to stay within eight.
  EXPECT_EQ(got, dir / "REPOR100.TXT");

  // Every number taken: no existing file is ever offered as new. (Making the
  // 10000 files takes Wine a while: it scans the folder for each new name.)
  TTempFolder full;
  for (int k = 0; k < 10000; ++k) {
    // Builds the names the function would try, always eight characters: 7 gives ABCDEFG7 and 1234
    // gives ABCD1234.
    std::string n = std::to_string(k);
    WriteWholeFile(full / (std::string("ABCDEFGH").substr(0, 8 - n.size()) + n), "");
  }
  EXPECT_FALSE(UniqueNumberedName(full / "ABCDEFGH", &got));
  // got held the name found earlier, so this shows that a failure clears it.
  EXPECT_EQ(got, "");
}

TEST(Files, ExistenceFoldersCopyRenameDelete) {
  TTempFolder dir;
  std::string file = dir / "a.txt";
  WriteWholeFile(file, "abc");
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(FileExistsFF(dir.path));
  EXPECT_TRUE(FolderExists(file));  // a file counts
  EXPECT_TRUE(FolderExists("Q:"));  // a bare drive always does
  EXPECT_FALSE(DirExists(file));
  EXPECT_TRUE(DirExists(dir.path));
  EXPECT_FALSE(PathExists(dir / "none"));
  EXPECT_TRUE(DriveExists('C'));

  // All missing levels are made in one call; the second argument is the folder that a relative
  // path starts from.
  EXPECT_TRUE(MakeDirPath(dir / "x\\y\\z", ""));
  EXPECT_TRUE(DirExists(dir / "x\\y\\z"));
  EXPECT_TRUE(MakeDirPath("p\\q", dir.path));
  EXPECT_TRUE(DirExists(dir / "p\\q"));
  EXPECT_FALSE(MakeDirPath("a.txt\\sub", dir.path));  // a file is in the way

  EXPECT_TRUE(CopyFileTo(file, dir / "b.txt"));
  EXPECT_TRUE(CopyFileTo(file, dir / "b.txt"));  // overwrites
  EXPECT_TRUE(RenameFileTo(dir / "b.txt", dir / "c.txt"));
  EXPECT_EQ(ReadWholeFile(dir / "c.txt"), "abc");
  EXPECT_TRUE(DeleteFileByName(dir / "c.txt"));
  EXPECT_FALSE(DeleteFileByName(dir / "c.txt"));

  std::string found;
  // Folders are separated by semicolons, the blank after one is skipped, and a folder that does
  // not exist is passed over.
  EXPECT_TRUE(FileSearchIn("a.txt", "C:\\nowhere; " + dir.path, &found));
  EXPECT_EQ(found, file);
  EXPECT_FALSE(FileSearchIn("none.txt", dir.path, &found));
  EXPECT_TRUE(FindInProgramPath(FileNamePart(ProgramFile()), &found));
  EXPECT_EQ(found, ProgramFile());
}

TEST(Files, StampsCompareAndPrint) {
  // Packs a DOS stamp: years since 1980, month and day in the high half, the time in the low half.
  // Seconds are stored halved, so 10 and 12 become 5 and 6, the smallest step two stamps can
  // differ by.
  auto stamp = [](int y, int mo, int d, int h, int mi, int s) {
    return uint32_t(((y - 1980) << 9 | mo << 5 | d) << 16 | (h << 11 | mi << 5 | s / 2));
  };
  uint32_t a = stamp(2024, 3, 5, 7, 8, 10), b = stamp(2024, 3, 5, 7, 8, 12);
  EXPECT_FALSE(FileTimeOlder(a, a));  // equal is not older
  EXPECT_TRUE(FileTimeOlder(a, b));
  EXPECT_FALSE(FileTimeOlder(b, a));
  EXPECT_FALSE(FileTimeOlder(stamp(2024, 13, 1, 0, 0, 0), b));  // month 13
  EXPECT_EQ(FileStampText(a, true), "05.03.2024 07:08:10.000");
  EXPECT_EQ(FileStampTextShort(a), "05.03.2024 07:08:10");

  TTempFolder dir;
  WriteWholeFile(dir / "f", "x");
  uint32_t s = 1;
  EXPECT_TRUE(FileDateStamp(dir / "f", &s));
  EXPECT_NE(s, 0u);
  EXPECT_FALSE(FileDateStamp(dir / "none", &s));
  // A missing file sets the stamp to 0 instead of leaving the one read before.
  EXPECT_EQ(s, 0u);
}

TEST(Files, DisksAndWindowsVersion) {
  EXPECT_GT(DiskFreeBytes(0), 0);
  // Drives are numbered from A as 1, so 26 is Z:. Whether it exists depends on the machine, and -1
  // is expected only where it does not.
  EXPECT_EQ(DiskFreeBytes(26), DriveExists('Z') ? DiskFreeBytes(26) : -1);
  EXPECT_NE(TempDriveLetter(), 0);
  InitWinVersion();
  EXPECT_EQ(WinVersionCode, 10);
  // The parts go to bit 31, to bit 16 upwards and to the low word: 1, 2 and 3 give 0x80000000 +
  // 0x20000 + 3.
  EXPECT_EQ(MakeFlagWord(1, 2, 3), 0x80020003u);
}

TEST(Files, TemporaryFileNames) {
  TTempFolder dir;
  std::string temp = dir / "a.dir";  // a dot in a folder of the path
  MakeDir(temp);
  char saved[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", saved, MAX_PATH);
  SetEnvironmentVariableA("TMP", temp.c_str());
  std::string name, bare, folder;
  // 0 creates a file and returns its name, 1 returns a name without extension, and 2 returns just
  // the folder.
  EXPECT_TRUE(MakeTempFileName(0, &name));
  EXPECT_TRUE(MakeTempFileName(1, &bare));
  EXPECT_TRUE(MakeTempFileName(2, &folder));
  // Put back before the first check of the results. A null value removes the variable, for the
  // case that there was none.
  SetEnvironmentVariableA("TMP", saved[0] ? saved : nullptr);

  EXPECT_EQ(DirPart(name), temp);
  EXPECT_EQ(FileNamePart(name).substr(0, 3), "TRT");
  EXPECT_EQ(FileExtPart(name), "tmp");
  EXPECT_TRUE(PathExists(name));
  EXPECT_EQ(DirPart(bare), temp);
  EXPECT_FALSE(HasExtension(FileNamePart(bare)));
  EXPECT_EQ(folder, temp);
  // A base name leaves nothing behind: the only file is the one flag 0 made.
  EXPECT_FALSE(PathExists(bare + ".tmp"));
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((temp + "\\TRT*").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::string> left;
  do left.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  EXPECT_EQ(left, std::vector<std::string>{FileNamePart(name)});
}

TEST(RunProgram, MissingProgramSaysFileNotFound) {
  TModalRecorder boxes;
  // TModalRecorder takes the message box, so nobody has to close it. The text shows the arguments
  // after the path without quotes.
  EXPECT_FALSE(RunProgram("C:\\nowhere\\tool.exe", {"a b"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, std::string("Не найден файл"_ru) + " C:\\nowhere\\tool.exe a b");
  EXPECT_EQ(boxes.Last().caption, "Ошибка"_ru);
}

TEST(RunProgram, OwnProgramsComeFromTheProgramFolder) {
  // The current folder is the test's source folder; the program lives in bin.
  TModalRecorder boxes;
  // The test program starts itself; the filter matches no test, so the copy runs none and does not
  // start further copies.
  EXPECT_TRUE(RunProgram(FileNamePart(ProgramFile()), {"--gtest_filter=None", "a \"b\""}));
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
