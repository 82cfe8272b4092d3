// Closed libraries written and read back; comments removed on the way; damage
// found. Compiler settings read from COMPILER.CFG.
#include <memory>

#include "FileFixture.h"
#include "accounting/ConfigFile.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/CompilerOptions.h"

namespace {
struct Lines : TObjList {
  Lines() : TObjList(8, 8) {}
  explicit Lines(const std::vector<std::string>& texts) : TObjList(8, 8) {
    for (const std::string& t : texts) Insert(TStrItem::Create(PStr(t)));
  }
  // Copies the items out into strings, so that one comparison covers text, order and count.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < Count; ++i) {
      PStr t;
      PStrFromHeap(static_cast<TStrItem*>(At(i))->Text, t);
      out.emplace_back(t.View());
    }
    return out;
  }
};
}  // namespace

using ClosedLibraryTest = FileFixture;

TEST_F(ClosedLibraryTest, WrittenAndReadBackWithoutComments) {
  Lines source({
      "ФУНКЦИЯ Ф(А) // a comment",
      "  x = \"a // not a comment\" // but this is",
      "  y = 1 /* opened",
      "still inside",
      "",
      "  closed */ z = 2   ",
      "// only a comment",
      std::string(255, 'q'),
  });
  ASSERT_TRUE(WriteClosedLibrary(Path("LIB"), &source));  // the extension is added
  std::string bytes = ReadAll(Path("LIB.KCL"));
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(0, 3), "KCL");
  EXPECT_EQ(bytes.find("inside"), std::string::npos);  // scrambled
  Lines back;
  ASSERT_TRUE(ReadClosedLibrary(Path("LIB.KCL"), &back));
  std::vector<std::string> expected = {
      "ФУНКЦИЯ Ф(А)",
      "  x = \"a // not a comment\"",
      "  y = 1",
      "",
      "",
      "            z = 2",
      "",
      std::string(255, 'q'),
  };
  EXPECT_EQ(back.Texts(), expected);
  // A line that is only a comment is stored as the length byte 0xFF.
  EXPECT_NE(bytes.find('\xFF', 18), std::string::npos);

  // The same text gives the same bytes.
  ASSERT_TRUE(WriteClosedLibrary(Path("AGAIN.KCL"), &source));
  EXPECT_EQ(ReadAll(Path("AGAIN.KCL")), bytes);

  // Any changed data byte is found.
  for (size_t at = 18; at < bytes.size(); at += 37) {
    // Flips the lowest bit of one byte past the 18-byte header, at 18, 55, 92 and so on, each time
    // in a fresh copy so that damage does not add up.
    std::string damaged = bytes;
    damaged[at] ^= 0x01;
    WriteAll(Path("BAD.KCL"), damaged);
    Lines lines;
    EXPECT_FALSE(ReadClosedLibrary(Path("BAD.KCL"), &lines)) << at;
  }
}

TEST_F(ClosedLibraryTest, EmptyListAndForeignFiles) {
  Lines none;
  ASSERT_TRUE(WriteClosedLibrary(Path("E.KCL"), &none));
  std::string bytes = ReadAll(Path("E.KCL"));
  // The length 18 is given because the zero bytes would otherwise end the string. An empty library
  // is the header alone.
  EXPECT_EQ(bytes, std::string("KCL\xD1\x9E\x17\xA5\x02\0\0\0\0\0\0\0\0\0", 18));
  Lines back;
  EXPECT_TRUE(ReadClosedLibrary(Path("E.KCL"), &back));
  EXPECT_EQ(back.Count, 0);

  struct Case {
    const char* what;
    // The data size case writes 0x7FFFFFFF at offset 8 although no data follows, so the size has
    // to be checked against the file before it is used.
    std::string bytes;
  } cases[] = {
      {"signature", "KCX" + bytes.substr(3)},
      {"magic", bytes.substr(0, 3) + "\0\0\0\0" + bytes.substr(7)},
      {"version 3", bytes.substr(0, 7) + "\x03" + bytes.substr(8)},
      {"a data size beyond the file", bytes.substr(0, 8) + "\xFF\xFF\xFF\x7F" + bytes.substr(12)},
      {"lines beyond the data", bytes.substr(0, 16) + "\x05\x00"},
      {"cut header", bytes.substr(0, 10)},
  };
  for (const Case& c : cases) {
    WriteAll(Path("F.KCL"), c.bytes);
    Lines lines;
    EXPECT_FALSE(ReadClosedLibrary(Path("F.KCL"), &lines)) << c.what;
    EXPECT_EQ(lines.Count, 0) << c.what;
  }
  EXPECT_FALSE(ReadClosedLibrary(Path("MISSING.KCL"), &back));

  // More lines than the 16-bit count holds are refused, not cut; the file stays.
  Lines many(std::vector<std::string>(65536, "x"));
  // 65536 is one more than 16 bits hold and would be stored as 0, so the file would claim to have
  // no lines.
  EXPECT_FALSE(WriteClosedLibrary(Path("E.KCL"), &many));
  EXPECT_EQ(ReadAll(Path("E.KCL")), bytes);
}

using CompilerCfgTest = FileFixture;

TEST_F(CompilerCfgTest, ReadFieldByField) {
  auto cfg = [](const std::string& header, const std::string& code, const std::string& source,
                const std::string& tail) {
    // Three little-endian words follow the header: 5, 0x0800 and 0x1000, checked below as Options,
    // BufferSize and SegmentSize. Then come two folder names, each after its length byte, and the
    // optional flags word in tail.
    std::string b = header + std::string("\x05\x00\x00\x08\x00\x10", 6);
    b += char(code.size()) + code + char(source.size()) + source + tail;
    return b;
  };
  const std::string good = "Compiler parameters\n\r";
  // Set to a value the file does not hold, so the 3 found afterwards must have been read.
  FolderSettings().codeFlags = 0x0A;
  WriteAll(Path("COMPILER.CFG"), cfg(good, "CODE", "SRC", std::string("\x03\x00", 2)));
  ASSERT_TRUE(ReadCompilerCfg(Path("COMPILER.CFG")));
  TCompilerSettings s = GetCompilerSettings();
  EXPECT_EQ(s.Options, 5);
  EXPECT_EQ(s.BufferSize, 0x800);
  EXPECT_EQ(s.SegmentSize, 0x1000);
  EXPECT_EQ(FolderSettings().codeDir, "CODE");
  EXPECT_EQ(FolderSettings().sourceDir, "SRC");
  EXPECT_EQ(FolderSettings().codeFlags, 3);

  // A file that ends after the source folder keeps the flags word.
  FolderSettings().codeFlags = 0x0C;
  WriteAll(Path("COMPILER.CFG"), cfg(good, "C2", "S2", ""));
  EXPECT_TRUE(ReadCompilerCfg(Path("COMPILER.CFG")));
  EXPECT_EQ(FolderSettings().codeFlags, 0x0C);
  EXPECT_EQ(FolderSettings().sourceDir, "S2");

  // CR before LF is not the header; nothing is taken.
  SetCompilerSettings(TCompilerSettings());
  WriteAll(Path("COMPILER.CFG"), cfg("Compiler parameters\r\n", "X", "Y", ""));
  EXPECT_FALSE(ReadCompilerCfg(Path("COMPILER.CFG")));
  // 7 is the default just set, and C2 below is left from the previous read: a wrong header changes
  // neither.
  EXPECT_EQ(GetCompilerSettings().Options, 7);
  EXPECT_EQ(FolderSettings().codeDir, "C2");

  // A file cut inside the source folder keeps what came before it.
  std::string cut = cfg(good, "C3", "SOURCES", "");
  // The length byte still says 7, but "SOUR" is all that is left of the name. Fields are applied
  // as they are read, so a false result does not mean the settings are unchanged.
  WriteAll(Path("COMPILER.CFG"), cut.substr(0, cut.size() - 3));
  EXPECT_FALSE(ReadCompilerCfg(Path("COMPILER.CFG")));
  EXPECT_EQ(FolderSettings().codeDir, "C3");
  EXPECT_EQ(GetCompilerSettings().Options, 5);

  // Start-up without the file: the default folders.
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // LoadCompilerSettings takes no path, so the test moves to its own folder and deletes the cut
  // file left there. The old directory is restored at once, since it belongs to the whole process.
  SetCurrentDirectoryA(dir.c_str());
  DeleteFileA("COMPILER.CFG");
  LoadCompilerSettings();
  SetCurrentDirectoryA(cwd);
  EXPECT_EQ(FolderSettings().codeDir, "TRX");
  EXPECT_EQ(FolderSettings().sourceDir, "SOURCE");
  FreeFolderSettings();
  SetCompilerSettings(TCompilerSettings());
}

namespace {
std::string gIni;
}

TEST_F(CompilerCfgTest, DevelopKeys) {
  gIni = Path("TR.INI");
  TAppIniNames names;
  names.ProgramIniName = [](std::string* name) {
    *name = gIni;
    return true;
  };
  SetAppIniNames(names);
  std::string ini = AppIniPath();
  EXPECT_EQ(ReadDevelopFlags(), 0);
  IniWriteString(ini, "Develop", "KCLFirst", "1");
  IniWriteString(ini, "Develop", "FList", "0");
  // KCLFirst gives 0x100 and FList 0x20, so both together make 0x120; an FList of "0" counts as
  // off.
  EXPECT_EQ(ReadDevelopFlags(), 0x100);
  IniWriteString(ini, "Develop", "FList", "1");
  EXPECT_EQ(ReadDevelopFlags(), 0x120);
  // Puts the default names back, as the setting outlives the test and would go on naming its file.
  SetAppIniNames(TAppIniNames());
}
