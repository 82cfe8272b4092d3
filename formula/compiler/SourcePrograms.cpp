/*
 * Compiles source programs into code files, runs those files, and checks that the functions of a
 * library compile. CompileSource sets up a compiler module, fills it from LoadSourceText or the
 * editor, and runs it; RunSourceCode loads a code file into a program module and runs that.
 * RunProgramByName puts CompileWhenNeeded before the run, while CompileAndRunSource compiles
 * unconditionally. CheckLibrary stands apart: it runs TLibraryChecker first to collect function
 * names and then to compile those functions.
 */
#include "formula/compiler/SourcePrograms.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/Symbols.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace {

// Added to the flags of RunProgramByName, CompileAndRunSource and CompileSourceFromEditor.
// CompileSourceForBatch uses the caller's flags as given, so a batch caller has to include these
// bits itself if it wants them.
uint32_t gDevelop = 0;

std::string Upper(std::string_view text) {
  PStr u;
  PStrUpper(PStr(text), u);
  return std::string(u.View());
}

}  // namespace

void SetDevelopFlags(uint32_t flags) { gDevelop = flags; }

bool LoadSourceText(TFormulaModule* module, std::string_view sourceFile) {
  bool convert = !(GetFileOptionsWord(kOptionsSource, sourceFile) & kFileAnsi);
  DWORD error = 0;
  std::unique_ptr<TTextFile> f(TTextFile::CreateEx(sourceFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, &error, convert));
  if (!f) return false;
  // Byte 0 is the length and the text starts at byte 1, so blanks are cut by lowering the count:
  // "AB" with two blanks goes from 4 to 2. Testing line[0] ends the cutting on an all-blank line.
  PStr line;
  while (f->GetPos() < f->GetSize()) {
    if (!f->ReadLine(line, 255)) return false;
    while (line[0] && line[line[0]] == ' ') --line.b[0];
    if (line[0] == 1 && line[1] == 0) continue;
    if (!module->AddLine(line)) return false;
  }
  PStr end;
  PStrFromResId(17073, end);
  return module->AddLine(end);
}

bool CompileSource(TUiObject* owner, std::string_view sourceFile, const unsigned char* moduleName,
                   uint32_t flags, bool fromFile) {
  TFormulaCompiler* c = TFormulaCompiler::Create(owner, TFormulaCompiler::kMain);
  if (!c) return false;
  c->CodeKind = kCodeKindSource;
  c->Flags = flags;
  SetWholeTextIsFormula(c, true);
  PStr name(sourceFile);
  SetSourceName(c, name);
  SetDocName(c, name);
  SetModuleName(c, moduleName);
  // The names and flags are set before any text goes in, and a failed load skips RunModule. The
  // compiler is deleted on either path.
  bool ok = fromFile ? LoadSourceText(c, sourceFile) : TakeEditorText(owner, c);
  ok = ok && RunModule(c);
  delete c;
  return ok;
}

bool RunSourceCode(TUiObject* owner, std::string_view codeFile, std::string_view sourceFile,
                   const unsigned char* moduleName) {
  TCodeFile* code = NewObj<TCodeFile>();
  if (!code) return false;
  int result = code->Load(codeFile, kCodeKindSource);
  if (result != kCodeLoaded) {
    ShowErrorBox(nullptr, CodeLoadErrorText(result, TCodeRunner::Source, codeFile));
    delete code;
    return false;
  }
  TFormulaProgram* m = TFormulaProgram::Create(owner, code);  // takes the code file
  if (!m) return false;
  PStr source(sourceFile);
  SetModuleName(m, moduleName);
  SetSourceName(m, source);
  SetDocName(m, source);
  TTraceRecord trace;
  TraceStart(2, FileNamePart(sourceFile), sourceFile, trace);
  bool ok = RunModule(m);
  // Follows the run whether or not it succeeded, so the record opened by TraceStart is closed
  // before the module goes.
  TraceFinish(trace);
  delete m;
  return ok;
}

bool RunProgramByName(TUiObject* owner, std::string_view name, const unsigned char* moduleName) {
  std::string upper = Upper(name);
  bool absolute = upper.find(':') != std::string::npos || (!upper.empty() && upper[0] == '\\');
  // An absolute name outside the code folder is itself the code to run.
  std::string codeFolder = Upper(StripTrailingBackslash(ExpandPath(FolderSettings().codeDir)));
  // With code folder C:\CODE, D:\JOBS\PAY.X is run directly and serves as its own source name.
  // C:\CODE\PAY.X falls through and is looked up as PAY.SRC, like a bare PAY.
  if (absolute && Upper(StripTrailingBackslash(DirPart(upper))) != codeFolder)
    return RunSourceCode(owner, upper, upper, moduleName);
  std::string source = GetSourceFileName(ReplaceExt(FileNamePart(name), "SRC"));
  // CompileWhenNeeded gets a callback with a void pointer, and the lambda captures nothing, so its
  // values travel through this struct. The struct and source lie on the stack, so the pointer is
  // good only until this function returns.
  struct Context {
    TUiObject* owner;
    const std::string* source;
    const unsigned char* moduleName;
  } context{owner, &source, moduleName};
  bool compiled = false;
  bool ok = CompileWhenNeeded(source, false,
                              [](void* p) {
                                auto* x = static_cast<Context*>(p);
                                return CompileSource(x->owner, *x->source, x->moduleName, 1 | gDevelop, true);
                              },
                              &context, compiled);
  return ok && RunSourceCode(owner, GetCodeFileName(source), source, moduleName);
}

bool CompileAndRunSource(TUiObject* owner, std::string_view name, const unsigned char* moduleName,
                         bool fromFile) {
  std::string source = GetSourceFileName(name);
  // The && keeps an older code file from being run after a failed compile.
  return CompileSource(owner, source, moduleName, 5 | gDevelop, fromFile) &&
         RunSourceCode(owner, GetCodeFileName(name), source, moduleName);
}

bool CompileSourceFromEditor(TUiObject* owner, std::string_view name, const unsigned char* moduleName,
                             bool fromFile, bool waitAtEnd) {
  // waitAtEnd changes one flag: 7 is 5 with the value 2 added.
  return CompileSource(owner, name, moduleName, (waitAtEnd ? 7 : 5) | gDevelop, fromFile);
}

int CompileSourceForBatch(TUiObject* owner, std::string_view sourcePath, const unsigned char* moduleName,
                          uint32_t flags, bool minimal, bool fromFile) {
  // A program found in a subfolder is compiled from where it was found.
  std::string source = GetSourceFileName(sourcePath);
  std::string codeFile;
  if (minimal && !NeedsCompile(source, codeFile, true)) return 2;
  return CompileSource(owner, source, moduleName, flags, fromFile) ? 0 : 1;
}

namespace {

// Compiles the program of a check and saves nothing. Asked whether to compile the
// functions used, it collects the library's functions instead, or, given them,
// has those compiled, in the order collected.
class TLibraryChecker : public TFormulaCompiler {
 public:
  // CheckLibrary sets one of these two per run. Both point at its own vector, which must outlive
  // the run.
  std::vector<std::string>* Collected = nullptr;
  const std::vector<std::string>* Checked = nullptr;
  static TLibraryChecker* Make(TUiObject* owner) {
    auto* c = NewObj<TLibraryChecker>();
    if (c && !c->Init(owner, kMain)) FreeObjNil(c);
    return c;
  }
  bool SaveCode(std::string_view, uint32_t) override { return true; }
  bool CompileLibFunctionsAllowed() override {
    // Stays empty in the collecting pass. A multimap keeps functions that share a name, and all of
    // them are marked.
    std::unordered_multimap<std::string, TFunctionDecl*> found;
    for (int32_t i = 0; i < Symbols->Count; ++i) {
      TSymbolEntry* e = Symbols->EntryAt(i);
      if (e->Kind != kIdFormulaFunc && e->Kind != kIdFormulaMethod) continue;
      PStr name;
      PStrFromHeap(e->Name(), name);
      if (Collected) Collected->emplace_back(name.View());
      else found.emplace(std::string(name.View()), static_cast<TFunctionDecl*>(e->Decl));
    }
    // Numbered in the order collected, they are compiled in that order: the
    // first failure is the one checking them one by one would meet.
    for (const std::string& name : Checked ? *Checked : std::vector<std::string>{}) {
      auto [from, to] = found.equal_range(name);
      // Numbers come from the scope's counter: with it at 0, collected A then B become 0 and 1. A
      // function already used keeps its number, so a repeated name does no harm.
      for (auto it = from; it != to; ++it) MarkFunctionUsed(it->second, *Scope.FunctionCount);
    }
    return true;
  }
};

bool RunChecker(TUiObject* owner, const unsigned char* lib, uint32_t flags, std::vector<std::string>* collect,
                const std::vector<std::string>* checked) {
  TLibraryChecker* c = TLibraryChecker::Make(owner);
  if (!c) return false;
  c->Collected = collect;
  c->Checked = checked;
  c->Flags = flags;
  SetWholeTextIsFormula(c, true);
  PStr source;
  PStrFromResId(22315, source);
  SetSourceName(c, source);
  SetDocName(c, source);
  SetModuleName(c, lib);
  PStr use, end;
  PStrFromResId(17127, use);
  PStrFromResId(17073, end);
  std::string name;
  // The name goes inside a quoted literal, so each quote in it is doubled: A"B becomes A""B.
  // Without that the literal would end early.
  for (char ch : std::string_view(reinterpret_cast<const char*>(lib + 1), lib[0])) name += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  bool ok = c->AddLine(PStr(std::string(use.View()) + "(\"" + name + "\")")) && c->AddLine(end) && RunModule(c);
  delete c;
  return ok;
}

}  // namespace

// A failing pass returns false without the closing message. A library with no functions skips the
// second pass and still gets the message.
bool CheckLibrary(TUiObject* owner, const unsigned char* libraryName) {
  std::vector<std::string> functions;
  if (!RunChecker(owner, libraryName, 4 | 0x1C0, &functions, nullptr)) return false;
  // All of them in one compile, which reads the library once.
  if (!functions.empty() && !RunChecker(owner, libraryName, 4 | 0x90, nullptr, &functions)) return false;
  PStr text;
  PStrFromResId(22316, text);
  std::string message(text.View());
  size_t p = message.find("%s");
  if (p != std::string::npos) message.replace(p, 2, std::string_view(reinterpret_cast<const char*>(libraryName + 1), libraryName[0]));
  ShowInfoBox(owner, message);
  return true;
}
