// Paths, folders, file attributes, encodings, logs and file options.
#include <gtest/gtest.h>
#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>
#include "outside/EvpLib.h"
#include "outside/TempFolder.h"
#include "outside/UnixFiles.h"

namespace {
constexpr int kList = 901;

// Copies the items out before clearing the list, so that each call hands over just what was added
// since the last one. Without the clear the second envGetFileAttr check below would also see the
// five items of the first.
std::vector<std::string> TakeList(int list) {
  std::vector<std::string> items;
  for (int i = 0; i < EVP(envSLGetSize)(list); ++i) items.push_back(EVP(envSLGetItem)(list, i));
  EVP(envSLClear)(list);
  return items;
}

// A set, because the order in which a file system lists names is not fixed. The opening call
// already delivers the first name, so it is stored before the next one is asked for. A null handle
// gives an empty set, which does not tell a missing folder from a mask without matches; the test
// therefore checks the missing folder directly.
std::set<std::wstring> Listing(const std::wstring& folder, const wchar_t* mask) {
  std::set<std::wstring> names;
  wchar_t name[kEnvTextSize];
  void* h = EVP(envDirContent1)(folder.c_str(), mask, name);
  if (!h) return names;
  do names.insert(name);
  while (EVP(envDirContent2)(h, name));
  return names;
}
}  // namespace

TEST(EnvFiles, FolderListingWithMasks) {
  TempFolder t;
  t.Write(L"a.trl", "1");
  t.Write(L"b.TRL", "2");
  t.Write(L"c.src", "3");
  t.Write(L"sub\\d.trl", "4");
  // Masks ignore case, so *.trl finds b.TRL too, and an empty mask works like *. A subfolder is
  // listed by its name, but sub\d.trl inside it is not, and the entries . and .. must not appear.
  struct Case {
    const wchar_t* mask;
    std::set<std::wstring> names;
  } cases[] = {
      {L"*.trl", {L"a.trl", L"b.TRL"}},
      {L"*", {L"a.trl", L"b.TRL", L"c.src", L"sub"}},
      {L"", {L"a.trl", L"b.TRL", L"c.src", L"sub"}},
      {L"?.src", {L"c.src"}},
      {L"*.xyz", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Listing(t.Wide(), c.mask), c.names) << c.mask;
  wchar_t name[kEnvTextSize];
  EXPECT_EQ(EVP(envDirContent1)(t.Wide(L"missing").c_str(), L"*", name), nullptr);
}

TEST(EnvFiles, CopyAndDeleteFolderTrees) {
  TempFolder t;
  t.Write(L"src\\a.txt", "alpha");
  t.Write(L"src\\deep\\b.txt", "beta");
  // Windows refuses to delete a read-only file, so envDeleteDir has to deal with the attribute
  // before src can go.
  SetFileAttributesW(t.Wide(L"src\\deep\\b.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_TRUE(EVP(envCopyDir)(t.Wide(L"src").c_str(), t.Wide(L"dst").c_str()));
  EXPECT_EQ(TempFolder::Read(t.Path() / "dst" / "deep" / "b.txt"), "beta");
  EXPECT_EQ(TempFolder::Read(t.Path() / "dst" / "a.txt"), "alpha");
  // A copy into itself would never end, however the folder is spelt.
  std::wstring lower = t.Wide(L"src");
  for (auto& c : lower) c = (wchar_t)towlower(c);
  // The same place in other letter case, and by way of . and .. parts: src\.\x\..\inner comes down
  // to src\inner although src\x does not exist. The last entry is the source folder itself.
  const std::wstring intoItself[] = {t.Wide(L"src\\inner"), t.Wide(L"SRC\\inner"),
                                     lower + L"\\inner", t.Wide(L"src\\.\\x\\..\\inner"),
                                     t.Wide(L"src")};
  for (const auto& to : intoItself) {
    EXPECT_FALSE(EVP(envCopyDir)(t.Wide(L"src").c_str(), to.c_str())) << to;
    // The refusal has to come before anything is created, or an empty inner folder would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(t.Path() / "src" / "inner")) << to;
  }
  // src2 begins with the letters of src but lies beside it, so the check for a copy into itself
  // has to compare whole folder names and not just leading text.
  ASSERT_TRUE(EVP(envCopyDir)(t.Wide(L"src").c_str(), t.Wide(L"src2").c_str()));  // a name that only starts alike
  EXPECT_FALSE(EVP(envCopyDir)(t.Wide(L"none").c_str(), t.Wide(L"x").c_str()));
  ASSERT_TRUE(EVP(envDeleteDir)(t.Wide(L"src").c_str()));  // read-only file inside too
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "src"));
  EXPECT_FALSE(EVP(envDeleteDir)(t.Wide(L"src").c_str()));
  // A drive root is refused. The call names the real C: drive, so the refusal has to come before
  // anything is removed.
  EXPECT_FALSE(EVP(envDeleteDir)(L"C:\\"));
}

// Links to folders (junctions, symbolic links) are never entered: a delete
// must not reach the files a link points to, a copy must not run round a link
// to an ancestor. Under Wine they are Unix links (Wine cannot make junctions).
TEST(EnvFiles, LinksInsideTreesAreNeverFollowed) {
  TempFolder t;
  t.Write(L"elsewhere\\keep.txt", "keep");
  t.Write(L"tree\\own.txt", "own");
  t.Write(L"tree\\sub\\deep.txt", "deep");
  // Declared after the TempFolder and so destroyed before it: the links are gone by the time the
  // folder itself is cleaned up. This also holds when the test leaves early through a skip or a
  // failed ASSERT.
  struct Links {
    std::vector<std::wstring> made;
    ~Links() {
      for (const auto& l : made) unixfiles::RemoveMade(l);
    }
  } links;
  auto link = [&](const wchar_t* target, const wchar_t* name) {
    // Noted before the link is made, so that an attempt that fails halfway is cleaned up as well.
    links.made.push_back(t.Wide(name));
    if (!unixfiles::MakeFolderLink(t.Wide(target), t.Wide(name))) return false;
    // Making the link is not enough: Windows has to report it as a reparse point, or the test
    // would say nothing about links.
    return (GetFileAttributesW(t.Wide(name).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  // One link leads out of the tree, one back to the tree itself, and the third is a link to be
  // named directly. If one cannot be made, the whole test is skipped.
  if (!link(L"elsewhere", L"tree\\sub\\out") || !link(L"tree", L"tree\\loop") ||
      !link(L"elsewhere", L"named"))
    GTEST_SKIP() << "no folder links can be made here";

  // The answer is false because the links were left out, yet the ordinary files around them are
  // copied.
  EXPECT_FALSE(EVP(envCopyDir)(t.Wide(L"tree").c_str(), t.Wide(L"copy").c_str()));  // not whole
  EXPECT_EQ(TempFolder::Read(t.Path() / "copy" / "own.txt"), "own");
  EXPECT_EQ(TempFolder::Read(t.Path() / "copy" / "sub" / "deep.txt"), "deep");
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "copy" / "loop"));
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "copy" / "sub" / "out"));

  // Where the system cannot remove a link (Wine) the folder stays and the
  // delete answers false; the files behind the link stay in every case.
  BOOL deleted = EVP(envDeleteDir)(t.Wide(L"tree").c_str());
  EXPECT_EQ(TempFolder::Read(t.Path() / "elsewhere" / "keep.txt"), "keep");
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "tree" / "own.txt"));
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "tree" / "sub" / "deep.txt"));
  // The answer has to agree with the disk: true exactly when the tree is gone, whichever way the
  // system treats the links.
  EXPECT_EQ(deleted != 0, GetFileAttributesW(t.Wide(L"tree").c_str()) == INVALID_FILE_ATTRIBUTES);
  // A folder named that is a link itself: only the link may go.
  EVP(envDeleteDir)(t.Wide(L"named").c_str());
  EXPECT_EQ(TempFolder::Read(t.Path() / "elsewhere" / "keep.txt"), "keep");
}

TEST(EnvFiles, AbsoluteAndRelativePaths) {
  wchar_t out[kEnvTextSize];
  struct Abs {
    const wchar_t *base, *rel, *abs;
  } absCases[] = {
      {L"C:\\data\\db", L"x.txt", L"C:\\data\\db\\x.txt"},
      {L"C:\\data\\db\\", L"..\\y\\x.txt", L"C:\\data\\y\\x.txt"},
      {L"C:\\data", L"D:\\other\\z", L"D:\\other\\z"},
  };
  for (const auto& c : absCases) {
    ASSERT_TRUE(EVP(envGetAbsPath)(c.base, c.rel, out)) << c.rel;
    EXPECT_STREQ(out, c.abs);
  }
  // The base is compared without regard to case, but the answer keeps the spelling of the path.
  // C:\data\dbx\f is refused although it begins with the text of the base, because dbx is another
  // folder; so is a path on another drive.
  struct Rel {
    const wchar_t *base, *path, *rel;  // nullptr: refused
  } relCases[] = {
      {L"C:\\data\\db", L"C:\\data\\db\\TRW.DCF", L"TRW.DCF"},
      {L"c:\\DATA\\", L"C:\\data\\db\\a\\b.txt", L"db\\a\\b.txt"},
      {L"C:\\data\\db", L"C:\\data\\dbx\\f", nullptr},
      {L"C:\\data\\db", L"D:\\f", nullptr},
  };
  for (const auto& c : relCases) {
    bool ok = EVP(envGetRelPath)(c.base, c.path, out);
    EXPECT_EQ(ok, c.rel != nullptr) << c.path;
    // Both conditions are needed: a refused path leaves nothing to compare, and a null expectation
    // must not reach the text comparison.
    if (ok && c.rel) EXPECT_STREQ(out, c.rel);
  }
}

TEST(EnvFiles, PathExtractFromCommandLines) {
  // Part 1 is the program without its quotes, part 2 the rest with the blanks before it dropped. A
  // line without arguments succeeds with an empty text.
  struct Case {
    int part;
    const wchar_t *line, *answer;
  } cases[] = {
      {1, L"\"C:\\Program Files\\ed.exe\" -a file.txt", L"C:\\Program Files\\ed.exe"},
      {2, L"\"C:\\Program Files\\ed.exe\"   -a file.txt", L"-a file.txt"},
      {1, L"notepad.exe readme.txt", L"notepad.exe"},
      {2, L"notepad.exe", L""},
  };
  wchar_t out[kEnvTextSize];
  for (const auto& c : cases) {
    ASSERT_TRUE(EVP(envPathExtract)(c.part, c.line, out)) << c.line;
    EXPECT_STREQ(out, c.answer);
  }
  // Part 3 looks the program up and completes its name, so notepad comes back with .exe. Only that
  // piece is searched for, as the folder differs between machines. A program that cannot be found
  // is a failure.
  ASSERT_TRUE(EVP(envPathExtract)(3, L"notepad x.txt", out));
  EXPECT_NE(std::wstring(out).find(L"notepad.exe"), std::wstring::npos);
  EXPECT_FALSE(EVP(envPathExtract)(3, L"no-such-program-here", out));
  EXPECT_FALSE(EVP(envPathExtract)(1, L"\"unclosed", out));
}

TEST(EnvFiles, SizeAttributesAndEncodings) {
  TempFolder t;
  // CF opens a two-byte UTF-8 sequence, but F0 cannot continue it, so these bytes are not UTF-8
  // and count as ANSI. In the next file D0 9F is a proper pair.
  t.Write(L"plain.txt", "\xCF\xF0\xE8\xE2\xE5\xF2");              // 1251
  t.Write(L"utf8.txt", "\xD0\x9F\xD1\x80\xD0\xB8");                 // no BOM
  t.Write(L"bom.txt", "\xEF\xBB\xBFtext");
  // The length is given because the text holds a zero byte; without it the string would end after
  // the t.
  t.Write(L"wide.txt", std::string("\xFF\xFEt\0", 4));
  t.Write(L"ascii.txt", "just text");
  // Plain ASCII fits both ANSI and UTF-8 and is answered as ANSI. A file that cannot be read gives
  // -1.
  struct Case {
    const wchar_t* name;
    int encoding;
  } cases[] = {{L"plain.txt", kEnvEncodingAnsi}, {L"utf8.txt", kEnvEncodingUtf8},
               {L"bom.txt", kEnvEncodingUtf8},   {L"wide.txt", kEnvEncodingUtf16},
               {L"ascii.txt", kEnvEncodingAnsi}, {L"missing.txt", -1}};
  for (const auto& c : cases) EXPECT_EQ(EVP(envDetectFileEncoding)(t.Wide(c.name).c_str()), c.encoding) << c.name;

  int64_t size = -1;
  ASSERT_TRUE(EVP(envFileSize)(t.Wide(L"ascii.txt").c_str(), &size));
  EXPECT_EQ(size, 9);
  EXPECT_FALSE(EVP(envFileSize)(t.Wide().c_str(), &size));  // a folder has no size

  SetFileAttributesW(t.Wide(L"ascii.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // An empty selection gives all five attributes, SIZE first and ATTR last. The selection below
  // shows that names may be in small letters with a blank after the comma.
  ASSERT_TRUE(EVP(envGetFileAttr)(t.Wide(L"ascii.txt").c_str(), kList, L""));
  std::vector<std::string> all = TakeList(kList);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], "SIZE=9");
  // Only the start is compared, since letters for other attributes may follow the R.
  EXPECT_EQ(all[4].substr(0, 6), "ATTR=R");
  ASSERT_TRUE(EVP(envGetFileAttr)(t.Wide(L"ascii.txt").c_str(), kList, L"size, attr"));
  std::vector<std::string> some = TakeList(kList);
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0], "SIZE=9");
  EXPECT_EQ(some[1].substr(0, 6), "ATTR=R");
  SetFileAttributesW(t.Wide(L"ascii.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_FALSE(EVP(envGetFileAttr)(t.Wide(L"missing").c_str(), kList, L""));
}

TEST(EnvFiles, LogsAppendLines) {
  TempFolder t;
  std::string log = t.Ansi("trace.log");
  // The first call creates the file, the second entry appends to the same one, and each line gets
  // its own CR LF. A missing folder is not created: the last call fails.
  EXPECT_TRUE(EVP(envWriteToLog)(log.c_str(), "first"));
  EXPECT_TRUE(EVP(envWriteToLogMP)(log.c_str(), "second"));
  EXPECT_EQ(TempFolder::Read(t.Path() / "trace.log"), "first\r\nsecond\r\n");
  EXPECT_FALSE(EVP(envWriteToLog)(t.Ansi("no\\such\\folder.log").c_str(), "x"));
}

TEST(EnvFiles, FolderOpenToAllUsers) {
  TempFolder t;
  // Setting succeeds exactly when the folder then reads back as open (Wine's
  // file systems keep no new access list, so there it answers false).
  bool set = EVP(envSetDirAllowedForAll)(t.Wide().c_str());
  EXPECT_EQ(EVP(envIsDirAllowedForAll)(t.Wide().c_str()) != 0, set);
  EXPECT_FALSE(EVP(envIsDirAllowedForAll)(t.Wide(L"missing").c_str()));
}

TEST(EnvFiles, FileOptionsKeptPerFolder) {
  TempFolder t;
  std::string folder = t.Ansi();
  uint32_t options = 0;
  char prefix[kEnvTextSize];
  EXPECT_FALSE(EVP(envGetFileOptions)(1, &options, "A.TRL", folder.c_str(), prefix));
  // The first argument keeps separate sets: storing A.TRL under 2 leaves its options under 1 at
  // 0x0C. The name is found again in any letter case.
  ASSERT_TRUE(EVP(envSetFileOptions)(1, 0x0C, "A.TRL", folder.c_str(), "P1"));
  // The angle brackets test the storing: they are markup in XML and have to come back unchanged
  // when the file is read again.
  ASSERT_TRUE(EVP(envSetFileOptions)(1, 0x04, "SUB\\B.TRL", folder.c_str(), "P<2>"));
  ASSERT_TRUE(EVP(envSetFileOptions)(2, 0x08, "A.TRL", folder.c_str(), "P1"));
  ASSERT_TRUE(EVP(envSetFileOptions)(1, 0x01, "C.TRL", folder.c_str(), ""));
  ASSERT_TRUE(EVP(envGetFileOptions)(1, &options, "a.trl", folder.c_str(), prefix));
  EXPECT_EQ(options, 0x0Cu);
  EXPECT_STREQ(prefix, "P1");

  // Picks the files of set 1 with bit 0x04: A.TRL has 0x0C = 0x08 + 0x04 and SUB\B.TRL has 0x04,
  // while C.TRL with 0x01 drops out.
  ASSERT_TRUE(EVP(envSelectFilesByOpt)(1, 0x04, 0, folder.c_str(), kList));
  EXPECT_EQ(TakeList(kList), (std::vector<std::string>{"A.TRL", "SUB\\B.TRL"}));
  // P1 was stored twice but is listed once, and the empty prefix of C.TRL is left out.
  ASSERT_TRUE(EVP(envGetAllFileOptPrefixes)(folder.c_str(), kList));
  EXPECT_EQ(TakeList(kList), (std::vector<std::string>{"P1", "P<2>"}));

  // What is stored survives a fresh read of the options file.
  EVP(envInvalidateFileOptions)();
  ASSERT_TRUE(EVP(envGetFileOptions)(1, &options, "SUB\\B.TRL", folder.c_str(), prefix));
  EXPECT_EQ(options, 0x04u);
  EXPECT_STREQ(prefix, "P<2>");
  EXPECT_TRUE(std::filesystem::exists(t.Path() / "_METAINF.XML"));

  // A change on disk is seen only after the cache is dropped.
  std::filesystem::remove(t.Path() / "_METAINF.XML");
  EXPECT_TRUE(EVP(envGetFileOptions)(1, &options, "A.TRL", folder.c_str(), prefix));
  EVP(envInvalidateFileOptions)();
  EXPECT_FALSE(EVP(envGetFileOptions)(1, &options, "A.TRL", folder.c_str(), prefix));
}
