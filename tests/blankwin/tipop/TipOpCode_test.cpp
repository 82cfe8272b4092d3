// Compiled typical operations: a definition with a code name is compiled into
// the code folder with its input-field file beside it, compiled again only
// when stale, loaded back with the same fields and labels; the batch counts
// exactly what compiled, failed and was up to date.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "blankwin/tipop/TipOpCode.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/CompileFixture.h"
#include "formula/runtime/CodeNames.h"

namespace {

// Kept outside the fixture because the ini name hook captures nothing and has to reach the path
// from here.
std::string gIni;

// Gives each test its own folder with a TRX subfolder for code, and points the ini name and the
// code folder into it. These settings are shared by the whole process, so TearDown puts them back
// before the folder is removed.
class TipOpCode : public CompileFixture {
 protected:
  std::string dir, savedCode;
  void SetUp() override {
    CompileFixture::SetUp();
    BindLangLibrary();
    dir = trwtest::FreshTempFolder("trwtopcode" + trwtest::Pid());
    CreateDirectoryA((dir + "\\TRX").c_str(), nullptr);
    gIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gIni;
      return true;
    };
    SetAppIniNames(names);
    savedCode = FolderSettings().codeDir;
    FolderSettings().codeDir = dir + "\\TRX";
    // The counters are global, so whatever an earlier test left is cleared.
    ResetBatchCounters();
    InstallTipOpBatch();
  }
  void TearDown() override {
    SetBatchDocumentHooks({});
    FolderSettings().codeDir = savedCode;
    SetAppIniNames(TAppIniNames());
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  // Lines in UTF-8, written in 866 and dated an hour back, so that code made now is newer.
  std::string Write(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = dir + "\\" + name, text;
    for (const std::string& l : lines) text += trw::Utf8ToAnsi(l) + "\r\n";
    // Converts in place up to the terminating zero, so the text must be complete by now.
    CStrWinToDos(text.data());
    // Binary mode keeps "\r\n" from becoming "\r\r\n". The temporary stream closes at the end of
    // this statement, so the write is over before Age sets the time.
    std::ofstream(path, std::ios::binary) << text;
    Age(path);
    return path;
  }
  static void Age(const std::string& path, int hours = 1) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
    // File times count units of 100 ns, so one hour is 3600 * 10000000 = 36000000000. That exceeds
    // 32 bits, hence the subtraction on the joined 64-bit value.
    u.QuadPart -= uint64_t(hours) * 3600ull * 10000000ull;
    t = {u.LowPart, u.HighPart};
    // Only the last write time changes; the two nulls leave creation and access times alone.
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  std::string Code(const char* name) { return dir + "\\TRX\\" + name + ".TRX"; }
  std::string Fields(const char* name) { return dir + "\\TRX\\" + name + ".VFX"; }
  // Flattens fields and labels into one string, so two loaded modules can be compared in a single
  // check. A module without a TTipOpGraphHost gives an empty string.
  static std::string FieldsText(TModuleBase* m) {
    auto* host = dynamic_cast<TTipOpGraphHost*>(GetModuleHost(m));
    std::string out;
    for (int32_t i = 0; host && host->Fields && i < host->Fields->Count; ++i) {
      TFieldDesc* f = host->Fields->ItemAt(i);
      PStr name;
      f->GetName(name);
      out += trw::AnsiToUtf8(std::string(name.View())) + "@" + std::to_string(f->Column) + "," +
             std::to_string(f->Line) + " w" + std::to_string(f->Width) + " t" + std::to_string(f->ValueType) + " k" +
             std::to_string(f->ControlKind) + " f" + std::to_string(f->Flags) + ";";
    }
    for (const TTipOpLabel& l : host ? host->Labels : std::vector<TTipOpLabel>{})
      out += "[" + trw::AnsiToUtf8(l.Text) + "@" + std::to_string(l.Column) + "," + std::to_string(l.Line) + "]";
    return out;
  }
};

// Four definitions: one without a code name in angle brackets, one that compiles and has two
// fields, one with an unclosed bracket, and one without its closing КОНЕЦ, which has to stay last
// so that no further text follows it.
const std::vector<std::string> kFile = {
    "ОПЕРАЦИЯ Интерпретируемая",
    "ВЫЧИСЛИТЬ", "  Х = 1", "КОНЕЦ",
    "ОПЕРАЦИЯ Банк: Оплата <ОПЛ1>",
    "Сумма: &Сум&&&&&&",
    "Дата:  ~Дата~~~~~",
    "ВЫЧИСЛИТЬ", "  Х = Сум + 1", "КОНЕЦ",
    "ОПЕРАЦИЯ Ошибочная <ОШ1>",
    "ВЫЧИСЛИТЬ", "  Х = (", "КОНЕЦ",
    "ОПЕРАЦИЯ Незаконченная <НЕЗ1>",
    "ВЫЧИСЛИТЬ",
};

TEST_F(TipOpCode, CompiledOnceWhenStaleAndLoadedWithItsFields) {
  std::string file = Write("A.TOP", kFile);
  TTipOpList list;
  ReadTipOpFile(&list, file, kTipOpBothKinds);
  TTipOpDef* def = list.Find("Банк: Оплата"_ru);
  ASSERT_NE(def, nullptr);

  EXPECT_TRUE(CheckTipOpCode(def, false));
  EXPECT_TRUE(SameFileName(def->CodeText(), Code("ОПЛ1"_ru))) << def->CodeText();
  ASSERT_TRUE(EnsureTipOpCode(def)) << Messages();
  EXPECT_TRUE(FileExistsFF(Code("ОПЛ1"_ru)));
  EXPECT_TRUE(FileExistsFF(Fields("ОПЛ1"_ru)));
  // The source was dated an hour back, so the code just made is newer than it.
  EXPECT_FALSE(CheckTipOpCode(def, false)) << "up to date after one compile";

  std::unique_ptr<TModuleBase> text(LoadTipOpCode(kTipOpInterpreted, def));
  std::unique_ptr<TModuleBase> code(LoadTipOpCode(kTipOpCode, def));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(code, nullptr) << Messages();
  EXPECT_EQ(FieldsText(code.get()), FieldsText(text.get()));
  // Two empty strings would also be equal above, so a known field is looked for as well.
  EXPECT_NE(FieldsText(code.get()).find("Сум@"), std::string::npos) << FieldsText(code.get());

  // A deleted field file, or a source newer than the code, makes it stale again.
  DeleteFileByName(Fields("ОПЛ1"_ru));
  EXPECT_TRUE(CheckTipOpCode(def, false));
  ASSERT_TRUE(EnsureTipOpCode(def));
  // The code is now two hours old and the source one hour, so the source is the newer of the two.
  Age(Code("ОПЛ1"_ru), 2);
  EXPECT_TRUE(CheckTipOpCode(def, false));
}

TEST_F(TipOpCode, FieldFileRefusesDamage) {
  std::string file = Write("A.TOP", kFile);
  TTipOpList list;
  ReadTipOpFile(&list, file, kTipOpBothKinds);
  TTipOpDef* def = list.Find("Банк: Оплата"_ru);
  ASSERT_TRUE(CompileTipOp(def, 0)) << Messages();
  std::ifstream in(Fields("ОПЛ1"_ru), std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Eight bytes of signature and five of version. The literal is split because "\01" would be read
  // as one octal escape, and the length is given because of the zeros inside. The record count
  // follows at offset 13.
  ASSERT_EQ(whole.substr(0, 13), std::string("TR\0VFTO\0" "1.001", 13));
  // Each row is a changed copy of a good file. The last one overwrites bytes 13 to 16 with
  // 2147483647, a count that no file this short can hold.
  struct Case {
    const char* what;
    std::string data;
    bool loads;
  } cases[] = {
      {"whole", whole, true},
      {"cut in a record", whole.substr(0, 30), false},
      {"cut before the labels", whole.substr(0, whole.size() - 1), false},
      {"wrong signature", "TR\0VFTX\0" + whole.substr(8), false},
      {"count beyond the file", whole.substr(0, 13) + std::string("\xff\xff\xff\x7f", 4) + whole.substr(17), false},
  };
  for (const Case& c : cases) {
    std::string path = dir + "\\T.VFX";
    std::ofstream(path, std::ios::binary) << c.data;
    // A new host per case, so fields from an earlier load cannot influence the result.
    TTipOpGraphHost host;
    EXPECT_EQ(LoadTipOpFields(&host, path, false), c.loads) << c.what;
  }
}

TEST_F(TipOpCode, KindsAndBatchCounts) {
  std::string file = Write("A.TOP", kFile);
  TTipOpList list;
  ReadTipOpFile(&list, file, kTipOpBothKinds);
  // The results by row: 3 for a definition without a code name, 0 for compiled, 2 for up to date,
  // 1 for failed. A failure stays 1 the second time, since it leaves no code that could count as
  // up to date.
  struct Case {
    const char* name;
    int first, again;  // CompileTipOpIfNeeded with the check: first, then once more
  } cases[] = {
      {"Интерпретируемая", 3, 3},
      {"Банк: Оплата", 0, 2},
      {"Ошибочная", 1, 1},
  };
  for (const Case& c : cases) {
    TTipOpDef* def = list.Find(trw::Utf8ToAnsi(c.name));
    ASSERT_NE(def, nullptr) << c.name;
    EXPECT_EQ(CompileTipOpIfNeeded(def, true, 0), c.first) << c.name;
    EXPECT_EQ(CompileTipOpIfNeeded(def, true, 0), c.again) << c.name;
  }
  // The batch over the file: one compiled, one failed; the interpreted and the
  // unfinished ones are not counted.
  DeleteFileByName(Code("ОПЛ1"_ru));
  CompileTipOpFile(file, kBatchNoProgress);
  EXPECT_EQ(GetBatchSuccess(), 1);
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_EQ(GetBatchSkipped(), 0);
  // Nothing changed since the first batch, so ОПЛ1 is up to date and skipped becomes 1. The error
  // count is still 1 and not 2, so counts are not summed over the two batches.
  CompileTipOpFile(file, kBatchNoProgress | kBatchMinimal);
  EXPECT_EQ(GetBatchSuccess(), 1);
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_EQ(GetBatchSkipped(), 1);
}

}  // namespace
