// The language's commands of the editors.
#include "editors/LangCommands.h"

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/UiText.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/SourcePrograms.h"

namespace {
// Turns the text an editor shows into work for the language's compiler: recognises the keys, finds
// the program a library names, starts checks, compilations and runs, and writes closed libraries.
// Text comes in through a TLineReader, asked with indexes from 0 until it answers false, so
// nothing here depends on how a window stores its lines. The hooks are one copy shared by the
// editors; until SetEditorServiceHooks runs its pointers are null, so a caller tests a pointer
// before using it.
TEditorServiceHooks gHooks;

std::string UpperText(std::string_view text) {
  PStr u;
  PStrUpper(PStr(text), u);
  return std::string(u.View());
}
}  // namespace

void SetEditorServiceHooks(const TEditorServiceHooks& hooks) { gHooks = hooks; }
const TEditorServiceHooks& EditorServiceHooks() { return gHooks; }

namespace {
// GetKeyState sets the high bit while the key is down, which makes the value negative; the toggle
// bit alone does not.
bool Held(int key) { return GetKeyState(key) < 0; }
}  // namespace
// Ctrl+F9 and Shift+F9 stay the menu's.
bool IsCheckKey(WPARAM key) { return key == VK_F9 && !Held(VK_CONTROL) && !Held(VK_SHIFT) && !Held(VK_MENU); }
bool IsContentsKey(WPARAM key) { return key == VK_TAB && Held(VK_CONTROL); }

void DropContentsKeyChar(HWND window) {
  MSG c;
  // Looked at without removal first, so that a character other than the tab stays in the queue.
  if (PeekMessageA(&c, window, WM_CHAR, WM_CHAR, PM_NOREMOVE) && c.wParam == '\t')
    PeekMessageA(&c, window, WM_CHAR, WM_CHAR, PM_REMOVE);
}

// The search ends at the first line that is not a comment, a blank line included. The comment is
// upper-cased before the search, so the name comes back in capitals too: // #run: "calc one" x
// gives CALC ONE.
std::string FindRunDirective(const TLineReader& line) {
  std::string text;
  for (int32_t i = 0; line(i, text); ++i) {
    std::string trimmed = trw::Trim(text);
    if (trimmed.compare(0, 2, "//") != 0) return {};
    std::string upper = UpperText(trimmed.substr(2));
    size_t mark = upper.find("#RUN:");
    if (mark == std::string::npos) continue;
    std::string rest = trw::Trim(upper.substr(mark + 5));
    if (!rest.empty() && rest[0] == '"') {
      rest.erase(0, 1);
      rest = rest.substr(0, rest.find('"'));
    }
    return rest;
  }
  return {};
}

void CheckLibraryFile(TUiObject* owner, const std::string& path) { CheckLibrary(owner, PStr(path).b); }

void CompileSourceText(TUiObject* owner, const std::string& path, const std::string& module) {
  CompileSourceFromEditor(owner, path, PStr(module).b, false, false);
}

void RunSourceText(TUiObject* owner, const std::string& path, const std::string& module) {
  CompileAndRunSource(owner, path, PStr(module).b, false);
}

void RunNamedProgram(TUiObject* owner, const std::string& name) {
  std::string source = ExpandPath(GetSourceFileName(name));
  CompileAndRunSource(owner, source, PStr(std::string_view(name)).b, true);
}

bool WriteClosedLibraryLines(const std::string& name, const TLineReader& line) {
  TItemList lines(256, 256);
  std::string text;
  for (int32_t i = 0; line(i, text); ++i) lines.Insert(TStrItem::Create(PStr(std::string_view(text)).b));
  bool ok = WriteClosedLibrary(name, &lines);
  // The items were created above, and the list must keep them until the write is over.
  lines.FreeAll();
  return ok;
}

void RewriteClosedLibraryBeside(const std::string& path, const TLineReader& line) {
  std::string ext = trw::UiText(10388);  // "*.kcl"
  // The mask is cut after its last dot, so "*.kcl" gives "kcl".
  size_t dot = ext.rfind('.');
  std::string kcl = ReplaceExt(path, dot == std::string::npos ? ext : ext.substr(dot + 1));
  if (FileExistsFF(kcl)) WriteClosedLibraryLines(kcl, line);
}

bool IsClosedLibraryName(const std::string& file) { return UpperText(FileExtPart(file)) == "KCL"; }

bool IsLibraryAnsi(const std::string& file) { return GetFileOptionsWord(kOptionsLibrary, file) & kFileAnsi; }
bool IsSourceAnsi(const std::string& file) { return GetSourceFileOptions(file) & kFileAnsi; }
