/*
 * Builds the language module of the wanted kind, names it, and fills it with the editor's text
 * when it works from source. CreateModuleByKind picks the factory, sets the source, document and
 * module names, then calls TakeEditorText, which goes through the one callback held in
 * gEditorText. SetEditorTextSource must therefore run before an interpreter or compiler module can
 * be made.
 */
#include "formula/compiler/ModuleKinds.h"

#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/runtime/CodeNames.h"

namespace {
TEditorTextSource gEditorText = nullptr;
}

void SetEditorTextSource(TEditorTextSource source) { gEditorText = source; }

bool TakeEditorText(TUiObject* editor, TFormulaModule* module) {
  return gEditorText && module && gEditorText(editor, module);
}

TModuleBase* CreateModuleByKind(int kind, TUiObject* owner, const unsigned char* moduleName,
                                std::string_view fileName) {
  TFormulaModule* m = nullptr;
  switch (kind) {
    case kModuleInterpreter: m = TFormulaModule::Create(owner, moduleName, 0, nullptr); break;
    case kModuleCompiler: m = TFormulaCompiler::Create(owner, TFormulaCompiler::kMain); break;
    case kModuleCode: {
      std::string codeName = GetCodeFileName(fileName);
      TCodeFile* code = NewObj<TCodeFile>();
      if (!code) return nullptr;
      int result = code->Load(codeName, 0);
      if (result != kCodeLoaded) {
        ShowErrorBox(owner, CodeLoadErrorText(result, TCodeRunner::Blank, codeName));
        delete code;
        return nullptr;
      }
      m = TFormulaProgram::Create(owner, code);  // takes the code file
      break;
    }
    default: return nullptr;
  }
  if (!m) return nullptr;
  PStr name(fileName);
  SetSourceName(m, name);
  SetDocName(m, name);
  SetModuleName(m, moduleName);
  // Kind 3 brings its program in the code file, so no text is asked for. For kinds 1 and 2 a
  // refused text deletes the half-built module and the caller gets null.
  if (kind != kModuleCode) {
    if (!TakeEditorText(owner, m)) {
      delete m;
      return nullptr;
    }
    if (kind == kModuleCompiler) SetWholeTextIsFormula(static_cast<TFormulaCompiler*>(m), true);
  }
  return m;
}

void FreeModuleByKind(TModuleBase*& module) {
  // Compiled code owns its code file, which goes with it.
  delete module;
  module = nullptr;
}
