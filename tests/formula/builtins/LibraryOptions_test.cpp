// The options stored for a library folder decide how both engines take the
// library: its code page and which engines and constructions may use it.
#include <windows.h>

#include <cstdio>

#include "LibraryFolderFixture.h"
#include "core/EnvLib.h"
#include "formula/compiler/FileOptions.h"

namespace {

const std::vector<std::string> kLib = {"ФУНКЦИЯ ТИП_СТРОКА: Прив", "  Прив = \"Привет\"", "КОНЕЦ_ФУНКЦИИ"};

class LibraryOptionsTest : public LibraryFolderFixture {
 protected:
  const char* FolderStem() const override { return "trwlibopt"; }
  void SetUp() override {
    LibraryFolderFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());  // keeps the options files
    SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  }
  void Store(const std::string& file, uint32_t options) {
    ASSERT_TRUE(SetFileOptions(kOptionsLibrary, dir + "\\" + file, options, PStr("T")));
  }
  // The lines in the Windows code page, as a library marked so is kept.
  void WriteAnsi(const std::string& file, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += A(l) + "\r\n";
    FILE* f = std::fopen((dir + "\\" + file).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
};

TEST_F(LibraryOptionsTest, EachEngineKeepsToTheLibrarysOptions) {
  struct Case {
    const char* what;
    uint32_t options;
    std::vector<std::string> lib;
    bool directRuns, compiledRuns;
    const char* message;  // of the refusing engine
  } cases[] = {
      {"both engines", 0, kLib, true, true, ""},
      {"compiler only", kFileNoInterpreter, kLib, false, true, "в интерпретаторе."},
      {"interpreter only", kFileNoCompiler, kLib, true, false, "в компиляторе."},
      {"no operations", kFileNoOperations,
       {"ОПЕРАЦИЯ Оп", "КОНЕЦ", kLib[0], kLib[1], kLib[2]}, false, false,
       "В библиотеке запрещено определение типовых операций."},
  };
  for (const Case& t : cases) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(t.what) + (compile ? ", compiled" : ", direct"));
      TearDown();
      SetUp();
      WriteLib("P.TRL", t.lib);
      Store("P.TRL", t.options);
      bool runs = compile ? t.compiledRuns : t.directRuns;
      EXPECT_EQ(Run("ИСПОЛЬЗОВАТЬ(\"P\")\nР = Прив", compile), runs) << AllMessages();
      if (runs) {
        EXPECT_EQ(Var("Р"), "\"Привет\"");
      } else {
        EXPECT_NE(AllMessages().find(t.message), std::string::npos) << AllMessages();
      }
    }
  }
}

// A library marked as Windows text is read as it is; the same bytes unmarked
// are taken for DOS text and no longer read as a function.
TEST_F(LibraryOptionsTest, TheCodePageOptionDecidesHowTheTextIsRead) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    TearDown();
    SetUp();
    WriteAnsi("W.TRL", kLib);
    Store("W.TRL", kFileAnsi);
    ASSERT_TRUE(Run("ИСПОЛЬЗОВАТЬ(\"W\")\nР = Прив", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "\"Привет\"");
    Store("W.TRL", 0);
    EXPECT_FALSE(Run("ИСПОЛЬЗОВАТЬ(\"W\")\nР = Прив", compile));
  }
}

}  // namespace
