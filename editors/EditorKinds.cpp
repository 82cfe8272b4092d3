// The document kinds of the advanced editor.
#include "editors/EditorKinds.h"

#include "accounting/ConfigFile.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "winframe/TUiObject.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/AdvEditor.h"
#include "editors/CompilerOptionsDialog.h"
#include "editors/LangCommands.h"
#include "editors/LibEditor.h"
#include "editors/SourceTextEditor.h"
#include "editors/TextOpeners.h"
#include "editors/TextReferences.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Publish.h"
#include "winframe/FileDialog.h"
#include "winframe/TMenuExtension.h"

namespace {
// The two command ranges go different ways: the B range runs through SourceAction, the A range
// through the log's own hook or the blank.
bool IsActionB(unsigned id) { return id >= kActionsBFirst && id <= kActionsBLast; }
bool IsActionA(unsigned id) { return id >= kActionsAFirst && id <= kActionsALast; }

std::string TitleFor(const std::string& name, const std::string& file) { return name + " - " + FileNamePart(file); }

// The caret as the user counts it (1-based); 0 without a position.
void Caret1(TAdvEditor* e, int32_t& line, int32_t& column) {
  int32_t c = -1, l = -1;
  e->GetCaret(c, l);
  line = l + 1, column = c + 1;
}

// Passes a B-range command to the program's hook with the window, file name and 1-based caret.
// Without an editor or an installed hook nothing runs and the result is false.
bool SourceAction(TEditorKind& kind, unsigned id) {
  if (!kind.Editor || !EditorServiceHooks().RunSourceExtAction) return false;
  int32_t line = 0, column = 0;
  Caret1(kind.Editor, line, column);
  return EditorServiceHooks().RunSourceExtAction(kind.Window, uint16_t(id), kind.Editor->FileName, line, column);
}

// Unmodified text counts as success without writing. A Save that returns false makes the callers
// skip the compile or run, which work from the file by name and would otherwise see old text.
bool SaveIfModified(TAdvEditor* e) { return !e->Modified || e->Save(); }
}  // namespace

std::string TEditorKind::GetIconName() { return trw::UiText(10001); }

// Returns whether closing may go on. Only Cancel stops it; No falls through to the final true with
// the text still marked modified.
bool TEditorKind::AskSave() {
  if (!Editor || !Editor->Modified) return true;
  std::string text = trw::UiText(10008) + Editor->FileName + trw::UiText(10009);
  switch (ShowMessageBox(nullptr, text, kMbWarning | kMbYesNoCancel)) {
    case IDCANCEL: return false;
    case IDYES: Editor->Save(); return true;
  }
  return true;
}

// True only when the hook took the key. The formula section relies on this to try a second action
// list after the first.
bool TEditorKind::ActionKey(int listKind, WPARAM key) {
  return Editor && Editor->CtrlWindow && EditorServiceHooks().RunExtActionByKey &&
         EditorServiceHooks().RunExtActionByKey(Editor->CtrlWindow, listKind, key);
}

//--- libraries

std::string TLibraryKind::GetTitle(const std::string& file) { return TitleFor(trw::UiText(10249), file); }

TMenuExtension* TLibraryKind::CreateMenuExtension() {
  return Window ? TMenuExtension::Create<TLibraryMenuExt>(Window, true) : nullptr;
}

// Looks for the directive in the editor's current lines, so unsaved edits count. The callback gets
// a 0-based index and ends the scan by returning false once the index reaches the line count.
std::string TLibraryKind::RunDirective() {
  if (!Editor) return {};
  int32_t count = Editor->LineCount();
  return FindRunDirective([&](int32_t i, std::string& text) {
    if (i >= count) return false;
    text = Editor->LineText(i);
    return true;
  });
}

bool TLibraryKind::IsCommandEnabled(unsigned id) {
  if (IsActionB(id)) return true;
  // Each query scans the text again, so the command follows the directive as the user types or
  // removes it.
  if (id == kCmdRunProgram) return !RunDirective().empty();
  return id == kCmdCompile || id == kCmdContents || id == kCmdFileOptions;
}

// Serves both libraries and sources; TSourceKind calls it with true. The flag is read again after
// the call, so the editor's mode follows whatever the options dialog left in it, but only when the
// call reports success.
void TLibraryKind::FileOptions(bool source) {
  if (!Editor) return;
  bool ansi = Editor->Mode == kModeWin;
  bool stored = source ? EditSourceOptions(Window, Editor->FileName, ansi)
                       : EditLibOptions(Window, Editor->FileName, ansi);
  if (stored) Editor->SetMode(ansi ? kModeWin : kModeDos866);
}

bool TLibraryKind::DoCommand(unsigned id) {
  if (!Editor) return false;
  if (IsActionB(id)) {
    SourceAction(*this, id);
    return false;
  }
  switch (id) {
    case kCmdCompile:
      if (SaveIfModified(Editor)) CheckLibraryFile(Window, Editor->FileName);
      return true;
    case kCmdContents:
      if (EditorServiceHooks().ChooseLibraryFunction) {
        int32_t line = 0, column = 0;
        Caret1(Editor, line, column);
        int32_t chosen = EditorServiceHooks().ChooseLibraryFunction(Window, Editor->FileName, line);
        if (chosen > 0) Editor->MoveCaret(chosen - 1, std::max(column - 1, 0));
      }
      return true;
    case kCmdFileOptions: FileOptions(false); return true;
    case kCmdRunProgram: {
      // The name comes from the text in the editor; the file is then saved, if modified, before
      // the program starts.
      std::string name = RunDirective();
      if (!name.empty() && SaveIfModified(Editor)) RunNamedProgram(Window, name);
      return true;
    }
  }
  return false;
}

bool TLibraryKind::WantsKey(WPARAM key) { return IsCheckKey(key) || IsContentsKey(key); }

// The contents key is tested first, then F9; other keys are offered to the source actions.
void TLibraryKind::KeyDown(WPARAM key) {
  if (IsContentsKey(key)) DoCommand(kCmdContents);
  else if (key == VK_F9) DoCommand(kCmdCompile);
  else ActionKey(kActionsSources, key);
}

void TLibraryKind::SysKeyDown(WPARAM key) { ActionKey(kActionsSources, key); }

// The encoding is asked from the file itself, so AskOpenName returns a mode that fits the chosen
// library.
int32_t TLibraryKind::CodeModeOfFile(const std::string& file) { return IsLibraryAnsi(file) ? kModeWin : kModeDos866; }

bool TLibraryKind::AskOpenName(std::string& file, int32_t& mode) {
  // The choice goes into a local first, so a cancelled dialog leaves the caller's file and mode as
  // they were.
  std::string chosen;
  if (!ChooseLibraryFile(Window, trw::UiText(14754), chosen)) return false;
  file = chosen;
  mode = CodeModeOfFile(file);
  return true;
}

bool TLibraryKind::AskSaveName(std::string& file, int32_t& mode) {
  bool windows = true, closed = false;
  if (!AskLibrarySaveName(Window, file, windows, closed)) return false;
  // Closed wins over the encoding: with closed set, the mode is kModeClosedLib whatever the
  // windows flag says.
  mode = closed ? kModeClosedLib : windows ? kModeWin : kModeDos866;
  return true;
}

// Passes on the saved file's name and a reader over the editor's lines, so the closed library is
// written from the text in memory.
void TLibraryKind::AfterSave() {
  if (Editor) RewriteClosedLibraryBeside(Editor->FileName, Editor->LineReader());
}

//--- source programs

std::string TSourceKind::GetTitle(const std::string& file) { return TitleFor(trw::UiText(22027), file); }

TMenuExtension* TSourceKind::CreateMenuExtension() {
  return Window ? TMenuExtension::Create<TSourceMenuExt>(Window, true, true) : nullptr;
}

// The answer does not depend on an open editor; DoCommand makes that check itself and returns
// false without one.
bool TSourceKind::IsCommandEnabled(unsigned id) {
  return IsActionB(id) || id == kCmdRunProgram || id == kCmdCompile || id == kCmdCompilerParams ||
         id == kCmdPublish || id == kCmdFileOptions;
}

bool TSourceKind::DoCommand(unsigned id) {
  if (!Editor) return false;
  if (IsActionB(id)) {
    SourceAction(*this, id);
    return true;
  }
  switch (id) {
    case kCmdCompilerParams: {
      // The dialog works on a local copy, which is stored only when it returns true, so cancelling
      // changes no compiler setting.
      TCompilerSettings settings = GetCompilerSettings();
      if (ShowCompilerOptions(Window, settings)) SetCompilerSettings(settings);
      return true;
    }
    case kCmdCompile:
      if (SaveIfModified(Editor)) CompileSourceText(Window, Editor->FileName, trw::UiText(22027));
      return true;
    case kCmdPublish: PublishCode(Window, Editor->FileName); return true;
    case kCmdFileOptions: FileOptions(true); return true;
    case kCmdRunProgram:
      if (SaveIfModified(Editor)) RunSourceText(Window, Editor->FileName, trw::UiText(22027));
      return true;
  }
  return false;
}

// F9 alone: a source has no table of contents.
bool TSourceKind::WantsKey(WPARAM key) { return IsCheckKey(key); }

// The contents key has no branch of its own here and would go to the source actions like other
// keys.
void TSourceKind::KeyDown(WPARAM key) {
  if (key == VK_F9) DoCommand(kCmdCompile);
  else ActionKey(kActionsSources, key);
}

int32_t TSourceKind::CodeModeOfFile(const std::string& file) { return IsSourceAnsi(file) ? kModeWin : kModeDos866; }

bool TSourceKind::AskOpenName(std::string& file, int32_t& mode) {
  std::string chosen;
  if (!AskSourceFile(Window, chosen)) return false;
  file = chosen;
  mode = CodeModeOfFile(file);
  return true;
}

bool TSourceKind::AskSaveName(std::string& file, int32_t& mode) {
  return AskPlainTextName(Window ? Window->Window : nullptr, true, file, mode);
}

//--- logs

std::string TLogViewKind::GetTitle(const std::string& file) { return FileNamePart(file); }

TMenuExtension* TLogViewKind::CreateMenuExtension() {
  return Window ? TMenuExtension::Create<TLogMenuExt>(Window, true) : nullptr;
}

bool TLogViewKind::IsCommandEnabled(unsigned id) {
  return id == 24323 || id == 24329 || IsActionA(id) || id == kCmdRunProgram;
}

// Without an editor every command is refused. A-range commands count as handled even when no hook
// is installed.
bool TLogViewKind::DoCommand(unsigned id) {
  if (!Editor) return false;
  if (IsActionA(id)) {
    int32_t line = 0, column = 0;
    Caret1(Editor, line, column);
    if (EditorServiceHooks().RunLogViewExtAction)
      EditorServiceHooks().RunLogViewExtAction(Window, uint16_t(id), Editor->FileName,
                                               Editor->LineText(std::max(line - 1, 0)), column, line);
    return true;
  }
  switch (id) {
    case 24323:
    case 24329:
      // Both commands empty the log: the text is cleared in the editor and then saved, so the file
      // on disk is emptied too.
      Editor->SetText("");
      Editor->Save();
      return true;
    case kCmdRunProgram:
      // For a log this command reads the file again in the same mode, dropping what the editor
      // held. The modified mark is cleared so that closing does not ask to save, and AfterLoad
      // then puts the caret back at the end.
      Editor->LoadFile(Editor->FileName, Editor->Mode);
      Editor->SetModified(false);
      AfterLoad();
      return true;
  }
  return false;
}

void TLogViewKind::AfterLoad() {
  // Shows the newest end of the log: with 40 lines the caret goes to index 39, and a count of 0 is
  // held at index 0.
  if (Editor) Editor->MoveCaret(std::max(Editor->LineCount() - 1, 0), 0);
}

// A quoted file name under the column followed by ": (" line "," column ")".
bool TLogViewKind::FindFileReference(const std::string& line, int32_t column, int32_t& refLine, int32_t& refColumn,
                                     std::string& file) {
  return FindFilePositionAt(column, line, file, refLine, refColumn);
}

//--- a blank's formula section

std::string TFormulaSectionKind::GetTitle(const std::string&) {
  std::string title = "Формульный раздел"_ru;
  // The file name is ignored, since the section belongs to a blank; when the blank cannot be used,
  // the bare heading stands alone.
  return BlankUsable() ? title + " - " + Blank->BlankTitle() : title;
}

std::string TFormulaSectionKind::GetIconName() { return trw::UiText(10003); }

TMenuExtension* TFormulaSectionKind::CreateMenuExtension() {
  // Whether the blank is compiled is passed once, when the menu is made; IsCommandEnabled asks
  // again for publishing.
  return Window ? TMenuExtension::Create<TFormulaSectionMenuExt>(Window, true, BlankUsable() && Blank->IsCompiled())
                : nullptr;
}

bool TFormulaSectionKind::IsCommandEnabled(unsigned id) {
  // Saving is offered when either the section's text or the blank around it has changed, because
  // the command saves the blank as a whole.
  if (id == 24333) return (Editor && Editor->Modified) || (BlankUsable() && Blank->IsModified());
  if (IsActionA(id) || IsActionB(id) || id == kCmdRunProgram) return true;
  if (id == 50016) return Reference;
  if (id == kCmdPublish) return BlankUsable() && Blank->IsCompiled();
  return false;
}

// The blank does the work here, so the guard is on the blank and not on the editor. Checking and
// running share Compile, with false for a check and true for a run; action and law support calls
// pass their own result back.
bool TFormulaSectionKind::DoCommand(unsigned id) {
  if (!BlankUsable()) return false;
  if (IsActionA(id)) return Blank->RunAction(id);
  if (IsActionB(id)) return SourceAction(*this, id);
  switch (id) {
    case kCmdCompilerParams: Blank->CompilerOptions(); return true;
    case kCmdCompile: Blank->Compile(false); return true;
    case 24333: Blank->Save(); return true;
    case kCmdPublish: Blank->Publish(); return true;
    case kCmdRunProgram: Blank->Compile(true); return true;
    case 50016: return Blank->LawSupportCall();
  }
  return false;
}

bool TFormulaSectionKind::WantsKey(WPARAM key) { return IsCheckKey(key); }

void TFormulaSectionKind::KeyDown(WPARAM key) {
  if (key == VK_F9) {
    DoCommand(kCmdCompile);
    return;
  }
  // The blank editor's actions have first claim on a key; the source actions are tried only when
  // those did not take it, so one key never runs both.
  if (!ActionKey(kActionsBlankEditor, key)) ActionKey(kActionsSources, key);
}

void TFormulaSectionKind::SysKeyDown(WPARAM key) {
  if (!ActionKey(kActionsBlankEditor, key)) ActionKey(kActionsSources, key);
}

// The blank is told of the closing only while it can still be used.
void TFormulaSectionKind::EditorClosed() {
  if (BlankUsable()) Blank->FormulaEditorClosed();
}

//--- plain texts

std::string TPlainTextKind::GetTitle(const std::string& file) { return TitleFor(trw::UiText(14618), file); }

TMenuExtension* TPlainTextKind::CreateMenuExtension() {
  return Window ? TMenuExtension::Create<TEditorMenuExt>(Window, true) : nullptr;
}

bool TPlainTextKind::IsCommandEnabled(unsigned id) { return IsActionB(id); }

bool TPlainTextKind::DoCommand(unsigned id) {
  if (IsActionB(id)) SourceAction(*this, id);
  return false;
}

// The last file and the encoding are remembered before the save question, so they stay recorded
// even if the user cancels the closing. The encoding is kept only for Choice 0, the case in which
// DefaultCodeMode reads it back.
bool TPlainTextKind::CanClose() {
  if (Editor) {
    if (PathMode) ConfigSettings.LastTextFile = PathRelToCurDir(Editor->FileName);
    if (Choice == 0) SetSourceTextsInDos(Editor->Mode == kModeDos866);
  }
  return AskSave();
}

// Choices 1 to 3 fix the encoding; any other value uses the remembered one, Windows unless DOS was
// recorded.
int32_t TPlainTextKind::DefaultCodeMode() {
  switch (Choice) {
    case 1: return kModeWin;
    case 2: return kModeDos866;
    case 3: return kModeUni5;
  }
  return SourceTextsInDos() ? kModeDos866 : kModeWin;
}

bool TPlainTextKind::AskOpenName(std::string& file, int32_t& mode) {
  return AskPlainTextName(Window ? Window->Window : nullptr, false, file, mode);
}

bool TPlainTextKind::AskSaveName(std::string& file, int32_t& mode) {
  return AskPlainTextName(Window ? Window->Window : nullptr, true, file, mode);
}

// Shared by the open and save dialogs of plain texts, and by saving a source. A cancelled dialog
// returns before file or mode is touched.
bool AskPlainTextName(HWND owner, bool save, std::string& file, int32_t& mode) {
  TFilterNode* list = AddFileFilter("Все файлы"_ru, "*", nullptr);
  list = AddFileFilter("Текстовые файлы MS-DOS"_ru, "txt", list);
  list = AddFileFilter("Текстовые файлы"_ru, "txt", list);
  int index = 1;
  PStr chosen;
  if (!ChooseFile(owner ? ObjectFromHandle(owner) : nullptr, save ? "Сохранить файл"_ru : "Открыть файл"_ru, list,
                  index, save ? 2 : 1, chosen))
    return false;
  file = std::string(chosen.View());
  // The chosen filter decides the encoding: index 1 means Windows and any other index DOS.
  // Changing the number or order of the filters above therefore changes how files are read and
  // written.
  mode = index == 1 ? kModeWin : kModeDos866;
  return true;
}
