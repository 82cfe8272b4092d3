// A module for each kind of window: the interpreter and the compiler take the
// editor's text; compiled code comes from the document's code file, and a
// missing or wrong code file is shown in a box and makes no module.
#include <windows.h>

#include "CompileFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/ModuleKinds.h"

class ModuleKindsTest : public CompileFixture {
 protected:
  std::string folder;
  void SetUp() override {
    CompileFixture::SetUp();
    folder = trwtest::FreshTempFolder("trwkinds" + trwtest::Pid());
    FolderSettings().codeDir = folder;
    SetEditorTextSource([](TUiObject*, TFormulaModule* m) {
      m->AddLine(PStr(trw::Utf8ToAnsi("S = 1 + 2")));
      m->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
      return true;
    });
  }
  void TearDown() override {
    SetEditorTextSource(nullptr);
    DeleteFileA((folder + "\\BLANK.TRX").c_str());
    RemoveDirectoryA(folder.c_str());
    FreeFolderSettings();
    CompileFixture::TearDown();
  }
};

TEST_F(ModuleKindsTest, AModuleForEachKind) {
  EXPECT_EQ(GetCodeFileName("C:\\DOCS\\BLANK.FRM"), trw::Upper(folder + "\\BLANK.TRX"));
  TModuleBase* m = CreateModuleByKind(kModuleInterpreter, nullptr, PStr("VIEW"), "C:\\DOCS\\BLANK.FRM");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetEngine(), 1);
  EXPECT_EQ(static_cast<TFormulaModule*>(m)->LineCount(), 2);
  PStr doc;
  GetDocName(m, doc);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(doc.b + 1), doc.b[0]), "C:\\DOCS\\BLANK.FRM");
  FreeModuleByKind(m);
  EXPECT_EQ(m, nullptr);

  // The compiler reads the editor's text as the formula itself and writes the code file.
  m = CreateModuleByKind(kModuleCompiler, nullptr, PStr("COMPILE"), "C:\\DOCS\\BLANK.FRM");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetEngine(), 2);
  ASSERT_TRUE(SaveCompiledCode(static_cast<TFormulaCompiler*>(m), GetCodeFileName("BLANK.FRM"), 0)) << Messages();
  FreeModuleByKind(m);

  m = CreateModuleByKind(kModuleCode, nullptr, PStr("RUN"), "C:\\DOCS\\BLANK.FRM");
  ASSERT_NE(m, nullptr) << Messages();
  EXPECT_EQ(m->GetEngine(), 3);
  EXPECT_EQ(static_cast<TFormulaProgram*>(m)->RunProgram(), kRunEnd);
  FreeModuleByKind(m);

  EXPECT_EQ(CreateModuleByKind(4, nullptr, PStr("X"), "BLANK.FRM"), nullptr);
  // Without the editor's text there is nothing to interpret.
  SetEditorTextSource(nullptr);
  EXPECT_EQ(CreateModuleByKind(kModuleInterpreter, nullptr, PStr("VIEW"), "BLANK.FRM"), nullptr);
}

TEST_F(ModuleKindsTest, MissingOrWrongCodeIsShown) {
  TModalRecorder boxes;
  EXPECT_EQ(CreateModuleByKind(kModuleCode, nullptr, PStr("RUN"), "NONE.FRM"), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text).rfind("Не найден файл кода", 0), 0u) << trw::AnsiToUtf8(boxes.Last().text);
  // The code of a source program is not the code of a blank.
  TModuleBase* m = CreateModuleByKind(kModuleCompiler, nullptr, PStr("COMPILE"), "BLANK.FRM");
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(SaveCompiledCode(static_cast<TFormulaCompiler*>(m), GetCodeFileName("BLANK.FRM"), kCodeKindSource));
  FreeModuleByKind(m);
  EXPECT_EQ(CreateModuleByKind(kModuleCode, nullptr, PStr("RUN"), "BLANK.FRM"), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(trw::AnsiToUtf8(boxes.Last().text).rfind("Файл не является кодом бланка", 0), 0u)
      << trw::AnsiToUtf8(boxes.Last().text);
}
