// Code files written and read back byte for byte; the files of older versions
// with their gates; every result code of the reader.
#include <cstring>

#include "CodeFileBuilder.h"
#include "FileFixture.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/TStrItem.h"
#include "formula/compiler/CodeFile.h"

using namespace codefile;

namespace {

// Returns the name in whatever code page the item holds, so a test that compares letters outside
// ASCII must pass the result through AnsiToUtf8 first, as VersionGates does.
std::string NameOf(TNamedItem* item) {
  PStr n;
  PStrFromHeap(item ? item->Name : nullptr, n);
  return std::string(n.View());
}

}  // namespace

using CodeFileTest = FileFixture;

// BuildFile is the reference here, written independently of Save. A field saved in another order
// or width therefore fails the byte comparison, even if Load would accept it.
TEST_F(CodeFileTest, WrittenReadAndWrittenAgainByteForByte) {
  // A file of this version as another copy of the program would write it.
  std::string original = BuildFile({});
  WriteAll(Path("A.TRX"), original);
  TCodeFile code;
  ASSERT_EQ(code.Load(Path("A.TRX"), 0), kCodeLoaded);
  ASSERT_TRUE(code.Save(Path("B.TRX"), 0));
  EXPECT_EQ(ReadAll(Path("B.TRX")), original);

  // The expected values are those BuildFile puts in: three code bytes 02 07 07, an initialisation
  // part of one byte, kind 1 in section C and kind 2 in section V.
  ASSERT_NE(code.Program, nullptr);
  EXPECT_EQ(code.Program->CodeSize, 3);
  EXPECT_EQ(code.Program->InitLength, 1);
  EXPECT_EQ(NameOf(code.Program->Commons->At(0)), "X");
  EXPECT_EQ(code.Program->Commons->At(0)->Kind, 1);
  EXPECT_EQ(code.Program->Locals->At(0)->Kind, 2);
  EXPECT_EQ(code.InputGraphs.Count, 1);
  auto* g = static_cast<TGraphCode*>(code.InputGraphs.At(0));
  EXPECT_EQ(g->Flags, 1);
  EXPECT_EQ(g->Code->Length(), 2);
  ASSERT_EQ(code.Functions.Count, 1);
  auto* fn = static_cast<TFunctionCode*>(code.Functions.At(0));
  PStr name;
  PStrFromHeap(fn->Name, name);
  EXPECT_EQ(name.View(), "F");
  // The function record carries source index 0, the only source in the file, and exit offset 1,
  // which lies inside its two code bytes.
  EXPECT_EQ(fn->SourceIndex, 0);
  EXPECT_EQ(fn->ExitOffset, 1);
  EXPECT_EQ(fn->VarCount, 1);
  PStr version;
  GetCodeFileVersion(&code, version);
  EXPECT_EQ(version.View(), "1.021");
}

TEST_F(CodeFileTest, MadeInMemoryWithAHiddenFunctionAndNoFunctions) {
  TCodeFile code;
  code.NamesFlag = 1;
  code.PositionsFlag = 1;
  code.Program = code.CreateProgram(1, 0, 0, 0, 0);
  code.Program->Code[0] = 7;
  ASSERT_NE(code.Program->Commons->Add(CreateCodeVariable(PStr("A"), 3)), -1);
  ASSERT_NE(code.Program->CommonIndexVars->Add(TIndexVar::Create(PStr("IX"))), -1);
  ASSERT_TRUE(code.Sources.Insert(TStrItem::Create(PStr("ONE.TRL"))));
  // A program without formula functions ends with 'T'.
  ASSERT_TRUE(code.Save(Path("N.TRX"), kCodeKindSource));
  std::string bytes = ReadAll(Path("N.TRX"));
  EXPECT_EQ(bytes.back(), 'T');
  // Offset 11 is the low byte of the flags, after six signature bytes and five of version. The
  // object sets only names and positions; the 4 comes from the kind passed to Save.
  EXPECT_EQ(bytes[11], 1 | 2 | 4);  // names, positions, a source program

  // A hidden function keeps neither its name nor its source, even with names on.
  TFunctionCode* fn = TFunctionCode::Create(1, 0, 0);
  // The name, NamesFlag and a valid source index are all set, so their absence from the file comes
  // from HiddenFlag alone.
  SetHeapPStr(fn->Name, PStr("_h_secret"));
  fn->NamesFlag = 1;
  fn->HiddenFlag = 1;
  fn->SourceIndex = 0;
  fn->Code[0] = 7;
  ASSERT_TRUE(code.Functions.Insert(fn));
  ASSERT_TRUE(code.Save(Path("H.TRX"), kCodeKindSource));
  bytes = ReadAll(Path("H.TRX"));
  // The raw bytes are searched, so the name may not turn up in any section, not just in the
  // function's own record.
  EXPECT_EQ(bytes.find("_h_secret"), std::string::npos);
  TCodeFile back;
  ASSERT_EQ(back.Load(Path("H.TRX"), kCodeKindSource), kCodeLoaded);
  auto* read = static_cast<TFunctionCode*>(back.Functions.At(0));
  EXPECT_EQ(read->HiddenFlag, 1);
  EXPECT_EQ(read->SourceIndex, -1);
  PStr readName;
  PStrFromHeap(read->Name, readName);
  EXPECT_EQ(readName.Len(), 0);
  EXPECT_EQ(back.PositionsFlag, 1);
  EXPECT_EQ(back.Program->CommonIndexVars->At(0)->Kind, 22);
  PStr shown;
  // This asks the function in memory, which was given a name, and not the one read back without
  // it: the stars stand in for a name that exists.
  fn->DisplayName(shown);
  EXPECT_EQ(shown.View(), "*********");
}

// BuildFile leaves out the fields a version lacks, so each file also checks that the reader skips
// the same ones. Reading one field too many would shift everything after it.
TEST_F(CodeFileTest, VersionGates) {
  // Before 1.006 names are in code page 866 and are converted; sources stay.
  FileShape dos;
  dos.version = "1.005";
  dos.varName = "\x80\xA0";  // "Аа" in 866
  WriteAll(Path("DOS.TRX"), BuildFile(dos));
  TCodeFile a;
  ASSERT_EQ(a.Load(Path("DOS.TRX"), 0), kCodeLoaded);
  EXPECT_EQ(a.DosNamesFlag, 1);
  EXPECT_EQ(trw::AnsiToUtf8(NameOf(a.Program->Commons->At(0))), "Аа");
  PStr source;
  PStrFromHeap(static_cast<TStrItem*>(a.Sources.At(0))->Text, source);
  EXPECT_EQ(source.View(), "LIB.TRL");

  // 1.007: no flags byte in function records; functions keep names as the file does.
  FileShape v7;
  // This function record is three bytes shorter, with no flags byte and no 16-bit source index.
  // NamesFlag must then come from the file header, and the index becomes -1, meaning no source.
  v7.version = "1.007";
  WriteAll(Path("V7.TRX"), BuildFile(v7));
  TCodeFile b;
  ASSERT_EQ(b.Load(Path("V7.TRX"), 0), kCodeLoaded);
  EXPECT_EQ(b.FunctionFlagsFlag, 0);
  auto* fn = static_cast<TFunctionCode*>(b.Functions.At(0));
  EXPECT_EQ(fn->NamesFlag, 1);
  EXPECT_EQ(fn->SourceIndex, -1);

  // 1.009: no flags in graph records.
  FileShape v9;
  // 1.009 lies between the two gates: function records have flags since 1.008, graph records only
  // from 1.010.
  v9.version = "1.009";
  WriteAll(Path("V9.TRX"), BuildFile(v9));
  TCodeFile c;
  ASSERT_EQ(c.Load(Path("V9.TRX"), 0), kCodeLoaded);
  EXPECT_EQ(static_cast<TGraphCode*>(c.InputGraphs.At(0))->Flags, 0);
  EXPECT_EQ(c.FunctionFlagsFlag, 1);

  // Two input graphs of one name: the first stays and loading goes on.
  FileShape twice;
  twice.duplicateGraph = true;
  WriteAll(Path("TWICE.TRX"), BuildFile(twice));
  TCodeFile d;
  ASSERT_EQ(d.Load(Path("TWICE.TRX"), 0), kCodeLoaded);
  // The header still announces two graphs, so the list may end up shorter than the stored count.
  // BuildFile starts graph i's code with 0x10 + i; 0x10 below is thus the first graph, while the
  // second would give 0x11.
  ASSERT_EQ(d.InputGraphs.Count, 1);
  EXPECT_EQ(static_cast<TGraphCode*>(d.InputGraphs.At(0))->Code->Data()[0], 0x10);
}

TEST_F(CodeFileTest, ResultCodes) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    uint32_t expected;
    int result;
  };
  std::string good = BuildFile({});
  FileShape newer;
  newer.version = "1.100";
  FileShape broken;
  broken.sectionM = 'X';
  FileShape blank;
  // The flags hold names only, without the 4 of a source program, so loading with kCodeKindSource
  // expected must fail on the kind.
  blank.flags = 1;
  // The last case keeps 20 bytes: 11 of signature and version, then 9 of the 50 header bytes.
  Case cases[] = {
      {"missing", "", 0, kCodeMissing},
      {"not a program", "TR\0XL\0" + good.substr(6), 0, kCodeNotProgram},
      {"newer", BuildFile(newer), 0, kCodeNewer},
      {"1.021 loads", good, 0, kCodeLoaded},
      {"broken structure", BuildFile(broken), 0, kCodeBroken},
      {"blank code to the source runner", BuildFile(blank), kCodeKindSource, kCodeWrongKind},
      {"cut short", good.substr(0, good.size() - 1), 0, kCodeReadError},
      {"cut in the header", good.substr(0, 20), 0, kCodeReadError},
  };
  for (const Case& c : cases) {
    std::string path = Path("R.TRX");
    // Every case shares one path. Without the delete, a case with no bytes would load whatever an
    // earlier run of the loop had written.
    DeleteFileA(path.c_str());
    if (!c.bytes.empty()) WriteAll(path, c.bytes);
    TCodeFile code;
    EXPECT_EQ(code.Load(path, c.expected), c.result) << c.what;
  }
  // The same result code gives different text depending on which runner asked for the file.
  EXPECT_EQ(trw::AnsiToUtf8(CodeLoadErrorText(kCodeWrongKind, TCodeRunner::Source, "X.TRX")),
            "Для запуска этого файла требуется бланк или типовая операция (X.TRX)");
  EXPECT_EQ(trw::AnsiToUtf8(CodeLoadErrorText(kCodeWrongKind, TCodeRunner::Blank, "X.TRX")),
            "Файл не является кодом бланка (X.TRX)");
  EXPECT_EQ(trw::AnsiToUtf8(CodeLoadErrorText(kCodeNewer, TCodeRunner::Blank, "X.TRX")),
            "Несоответствие версии кода (X.TRX)");
}

TEST_F(CodeFileTest, CountsAndOffsetsBeyondTheFileAreRefused) {
  std::string good = BuildFile({});
  // Overwrites one little-endian 32-bit field of a good file, so each case has a single wrong
  // value and the rest stays valid.
  auto withU32 = [&](size_t at, uint32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    return b;
  };
  // The search relies on the function record following the T mark directly and on no earlier "TF"
  // in the file; a name containing those letters would move the offset. From the F, the code size
  // is at +9 and the exit offset at +18.
  const size_t header = 11, fRecord = good.find("TF") + 1;
  // The limits are tied to the sizes in the file: an initialisation part of 4 against 3 code
  // bytes, an exit at 3 against 2.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a huge function count", withU32(header + 24, 0x7FFFFFFF)},
      {"a huge common count", withU32(header + 16, 0x00FFFFFF)},
      {"a huge common index count", withU32(header + 20, 0x7FFFFFFF)},
      {"an initialisation part past the code", withU32(header + 34, 4)},
      {"a function's exit past its code", withU32(fRecord + 18, 3)},
      {"a function's code past the file", withU32(fRecord + 9, 1000)},
  };
  for (const Case& c : cases) {
    WriteAll(Path("C.TRX"), c.bytes);
    TCodeFile code;
    // Impossible counts and offsets give the same code as a file cut short, not kCodeBroken, which
    // ResultCodes expects for a wrong section mark.
    EXPECT_EQ(code.Load(Path("C.TRX"), 0), kCodeReadError) << c.what;
  }
}
