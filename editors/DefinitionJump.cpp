// Going to a definition in a library.
#include "editors/DefinitionJump.h"

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "editors/FindInFilesRequest.h"
#include "editors/LangCommands.h"
#include "editors/NameAtCaret.h"
#include "editors/TextOpeners.h"
#include "formula/runtime/CodeNames.h"

namespace {
// Finds the line where a name is defined and opens an editor there. GoToDefinition turns the
// library name into its source file, asks for the line through the editor service hooks and then
// opens the file; names in TOP files branch off to GoToTipOp. A line of 0 or less stands for "not
// found" throughout. ActivateChildCommand has to run before the editor opens, while the place
// being left is still the active one.
constexpr uint16_t kNoFile = 15175, kNoFunction = 15264, kNoVariable = 15382, kLibEditorTitle = 10249;

bool FileExists(const std::string& file) {
  DWORD a = GetFileAttributesA(file.c_str());
  // A folder of the same name does not count as the file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string SourceOf(const std::string& library) { return ExpandPath(GetLibSourceName(std::string_view(library))); }

void WarnNoFile(const std::string& library) {
  std::string text = trw::UiText(kNoFile);
  size_t p = text.find("%s");
  // The name is put in by plain replacement, so a percent sign within it is not read as a format.
  if (p != std::string::npos) text.replace(p, 2, library);
  ShowWarningBox(nullptr, text);
}

void WarnNotFound(uint16_t id, const std::string& name) { ShowWarningBox(nullptr, trw::UiText(id) + "\"" + name + "\"."); }

void OpenAt(const std::string& file, int32_t line) {
  TGotoPosition pos;
  pos.Column = 1, pos.Line = line, pos.Flags = 4;
  // With no known line the editor gets no position at all, which TDefinitionJump::Execute relies
  // on.
  OpenSourceInEditor(file, line > 0 ? &pos : nullptr, trw::UiText(kLibEditorTitle));
}

int32_t FunctionLine(const std::string& file, const std::string& function) {
  auto find = EditorServiceHooks().FindFunctionInLibrary;
  // An unset hook gives the same answer as a missing function, so the callers' fallback still
  // works.
  return find ? find(file, function) : 0;
}

// The blank windows' symbol lookup reads a variable as the compiler does;
// without it the lines are scanned.
int32_t VariableLine(const std::string& file, const std::string& variable) {
  auto find = EditorServiceHooks().FindSymbolInLibrary;
  return find ? find(file, variable) : FindVariableInLibrary(file, variable);
}

bool IsTopFile(const std::string& name) { return trw::Upper(FileExtPart(name)) == "TOP"; }

// A typical operation: "*.TOP" is every file of the folder; another name is
// looked up in the folder of typical operations when it does not stand as given.
void GoToTipOp(HWND owner, const std::string& library, const std::string& name, bool fallback) {
  const TEditorServiceHooks& hooks = EditorServiceHooks();
  std::string file;
  if (trw::Upper(library) != "*.TOP") {
    file = ExpandPath(library);
    // If "ops\PAY.TOP" does not exist, only PAY.TOP is kept and tried in the folder of typical
    // operations.
    if (!FileExists(file)) file = JoinDirFile(GetTopDir(), std::string(FileNamePart(library)));
    if (!FileExists(file)) {
      WarnNoFile(library);
      return;
    }
  }
  // For "*.TOP" the file name is still empty at this point and no existence check has been made.
  int32_t line = hooks.FindOperationInTop ? hooks.FindOperationInTop(file, name) : 0;
  if (line > 0 && hooks.EditTipOpFile) {
    ActivateChildCommand();  // the place left is remembered
    TGotoPosition pos;
    pos.Column = 1, pos.Line = line, pos.Flags = 4;
    hooks.EditTipOpFile(file, &pos);
    return;
  }
  // True from the search means it has taken over, so the warning is left out.
  if (fallback && FindDefinitionInFiles(owner, name, false)) return;
  WarnNotFound(kNoFunction, name);
}

void GoToDefinition(HWND owner, const std::string& library, const std::string& name, bool variable, bool fallback) {
  // The variable flag is tested first: a variable goes the library way even when the file is a TOP
  // one.
  if (!variable && IsTopFile(library)) {
    GoToTipOp(owner, library, name, fallback);
    return;
  }
  std::string file = SourceOf(library);
  if (!FileExists(file)) {
    // A missing library ends the jump here; the wider search is only for a name absent from an
    // existing file.
    WarnNoFile(library);
    return;
  }
  int32_t line = variable ? VariableLine(file, name) : FunctionLine(file, name);
  if (line > 0) {
    ActivateChildCommand();  // the place left is remembered
    OpenAt(file, line);
    return;
  }
  if (fallback && FindDefinitionInFiles(owner, name, variable)) return;
  WarnNotFound(variable ? kNoVariable : kNoFunction, name);
}
}  // namespace

void GoToFunctionDefinition(HWND owner, const std::string& library, const std::string& function, bool fallback) {
  GoToDefinition(owner, library, function, false, fallback);
}

void GoToVariableDefinition(HWND owner, const std::string& library, const std::string& variable, bool fallback) {
  GoToDefinition(owner, library, variable, true, fallback);
}

TDefinitionJump* TDefinitionJump::Create(const std::string& library, const std::string& name) {
  auto* jump = new TDefinitionJump;
  // Execute does not delete the object, so whoever holds the pointer also has to free it.
  jump->Library = library.substr(0, 255);
  jump->Name = name.substr(0, 255);
  return jump;
}

void TDefinitionJump::Execute() {
  std::string file = SourceOf(Library);
  if (!FileExists(file)) {
    WarnNoFile(Library);
    return;
  }
  // Unlike GoToDefinition, this neither searches other libraries nor warns about a missing
  // function. The file opens anyway, and the place left is remembered only when a line was found.
  int32_t line = FunctionLine(file, Name);
  if (line > 0) ActivateChildCommand();
  OpenAt(file, line);
}
