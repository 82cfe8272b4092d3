#pragma once
// What the language's editors (the advanced editor's library and source
// kinds and the library editor) do with the text they show: check, compile,
// run, run the program a library names in its "#RUN:" line, and keep a
// closed library beside a saved library. The shell installs the services of
// the windows above the editors (user actions, choosers, open by type).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "winframe/TCommandWindow.h"

class TUiObject;
class TItemList;

struct TEditorServiceHooks {
  // The source-text user action with the file, line and column (1-based).
  bool (*RunSourceExtAction)(TUiObject* owner, uint16_t id, const std::string& file, int32_t line,
                             int32_t column) = nullptr;
  bool (*RunLogViewExtAction)(TUiObject* owner, uint16_t id, const std::string& file, const std::string& lineText,
                              int32_t column, int32_t line) = nullptr;
  // The user actions of a list kind bound to the key; true when one ran.
  bool (*RunExtActionByKey)(HWND window, int kind, WPARAM key) = nullptr;
  // The library's contents from the line given (1-based); the chosen function's line, 0 when none.
  int32_t (*ChooseLibraryFunction)(TUiObject* owner, const std::string& file, int32_t line) = nullptr;
  bool (*OpenFileByTypeAt)(const std::string& file, const TGotoPosition* pos) = nullptr;
  bool (*ShowFileInExplorer)(const std::string& file) = nullptr;
  // A name found in a text, resolved by its type: opened, or shown in Explorer.
  bool (*OpenNamedFile)(const std::string& name, bool explore) = nullptr;
  // The line (1-based) declaring the function in the library; 0 when none.
  int32_t (*FindFunctionInLibrary)(const std::string& file, const std::string& function) = nullptr;
  // The line (1-based) declaring the variable or constant in the library; 0 when none.
  int32_t (*FindSymbolInLibrary)(const std::string& file, const std::string& name) = nullptr;
  // The typical operation's header line (1-based) in the file, any file of the
  // folder when the file is empty (then the file it stands in); 0 when none.
  int32_t (*FindOperationInTop)(std::string& file, const std::string& name) = nullptr;
  bool (*EditTipOpFile)(const std::string& file, const TGotoPosition* pos) = nullptr;
};
void SetEditorServiceHooks(const TEditorServiceHooks& hooks);
const TEditorServiceHooks& EditorServiceHooks();

// User-action command ranges: lists of type A (logs, the blank editor) and B (sources).
constexpr unsigned kActionsAFirst = 47450, kActionsALast = 47500, kActionsBFirst = 47501, kActionsBLast = 47551;
// Kinds of user-action lists the editors look keys up in.
constexpr int kActionsBlankEditor = 5, kActionsSources = 6, kActionsLogs = 7;
constexpr unsigned kCmdRunProgram = 50011, kCmdReloadSettings = 50666;

// The keys a program text's editor takes for itself before the main menu's
// hotkeys and the MDI (asked with WmUiWantsKey): F9 alone checks or compiles
// the text, Ctrl+Tab shows its table of contents.
bool IsCheckKey(WPARAM key);
bool IsContentsKey(WPARAM key);
// Where the system makes a character of Ctrl+Tab, it is queued by the time
// the key is handled: taken away, so that it types nothing.
void DropContentsKeyChar(HWND window);

// Line index (0-based) to its text; false past the end.
using TLineReader = std::function<bool(int32_t index, std::string& text)>;
// The program named by the first comment lines' "#RUN:" mark; empty when none.
std::string FindRunDirective(const TLineReader& line);

// The library as saved on disk; a success is reported by the check.
void CheckLibraryFile(TUiObject* owner, const std::string& path);
// The source as the window shows it (GetFormulaLines of the owner), not run.
void CompileSourceText(TUiObject* owner, const std::string& path, const std::string& module);
// Compiled from the window's text and run.
void RunSourceText(TUiObject* owner, const std::string& path, const std::string& module);
// A program named by a "#RUN:" line: compiled from its file and run.
void RunNamedProgram(TUiObject* owner, const std::string& name);
// The lines written to the file as a closed library.
bool WriteClosedLibraryLines(const std::string& name, const TLineReader& line);
// Rewrites "<name>.kcl" beside a saved library from its lines when one is there.
void RewriteClosedLibraryBeside(const std::string& path, const TLineReader& line);
// The name's extension is "KCL", in any case.
bool IsClosedLibraryName(const std::string& file);
// Whether the file's stored options say Windows code page.
bool IsLibraryAnsi(const std::string& file);
bool IsSourceAnsi(const std::string& file);
