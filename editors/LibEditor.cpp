// The library editor's view and frame.
#include "editors/LibEditor.h"

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/CompilerOptionsDialog.h"
#include "editors/LangCommands.h"
#include "editors/TextOpeners.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Publish.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMessage.h"

// Shows a library or a source program in a plain text editor inside a frame and carries out the
// language's commands on it. The frame creates the view and hands down its Source flag, which then
// picks the dialogs, the menu and the meaning of each command. Menu commands and keys meet in the
// same methods, Compile, Run and ShowContents. A source is compiled from the text on show; a
// library is checked or run from disk, so changed text is saved first and a failed save stops the
// command.
TLibEditorView* TLibEditorView::Construct(TUiObject* parent, const char* fileName, bool source,
                                          const std::string& title) {
  auto* v = new TLibEditorView(parent);
  // Before the set-up, which makes the Edit menu's items of the kind.
  v->Source = source;
  // Only a source keeps the caller's title; a library takes the standard text.
  v->Title = source ? title : trw::UiText(10249);
  // When the set-up fails the view is freed here, so the caller gets nil and has nothing to
  // release.
  if (!v->InitView(fileName)) {
    TUiObject::Free(v);
    return nullptr;
  }
  v->HelpContext = 4000;
  v->HighlightFlags = 887;
  std::string file = fileName ? fileName : "";
  // The code page comes from the options stored for the file; a null name is looked up as an empty
  // one.
  v->Windows = source ? IsSourceAnsi(file) : IsLibraryAnsi(file);
  return v;
}

TMenuExtension* TLibEditorView::CreateMenuExtension() {
  if (Source) return TMenuExtension::Create<TSourceMenuExt>(this, false, true);
  return TMenuExtension::Create<TLibraryMenuExt>(this, false);
}

// The caption belongs to the parent's window, not the view's. Before that window exists nothing is
// set, and the answer is still true.
bool TLibEditorView::UpdateCaption() {
  if (Parent && Parent->Window)
    SetWindowTextA(Parent->Window, (Title + " - " + FileNamePart(File())).c_str());
  return true;
}

// The reader holds this view's pointer, so it must not outlive the view. Its indexes start at 0
// while Lines counts from 1, and the text is taken by its stored length.
TLineReader TLibEditorView::LineReader() {
  return [this](int32_t i, std::string& text) {
    TCStrObj* line = Lines ? Lines->Line(i + 1) : nullptr;
    if (!line) return false;
    text.assign(line->Text, size_t(line->Length));
    return true;
  };
}

std::string TLibEditorView::RunDirective() { return FindRunDirective(LineReader()); }

// F9 and 1012: a source is compiled from the text shown; a library is saved
// and checked, as the advanced editor's library does.
void TLibEditorView::Compile() {
  if (Source) {
    CompileSourceText(Owner(), File(), Title);
    return;
  }
  if (Modified && !Save()) return;
  CheckLibraryFile(Owner(), File());
}

void TLibEditorView::Run() {
  if (Source) {
    RunSourceText(Owner(), File(), Title);
    return;
  }
  // The name is read from the text on show, so a "#RUN:" line just typed already counts. A library
  // without one returns here, before anything is saved.
  std::string name = RunDirective();
  if (name.empty()) return;
  if (Modified && !Save()) return;
  RunNamedProgram(Owner(), name);
}

void TLibEditorView::ShowContents() {
  if (Source || !EditorServiceHooks().ChooseLibraryFunction) return;
  int32_t line = EditorServiceHooks().ChooseLibraryFunction(Owner(), File(), CaretLine);
  // A line of 0 means nothing was chosen and leaves the caret alone; otherwise the caret keeps its
  // column.
  if (line > 0) GotoPos(CaretCol, line, 0, false);
}

void TLibEditorView::FileOptions() {
  bool ansi = Windows;
  bool stored = Source ? EditSourceOptions(Owner(), File(), ansi) : EditLibOptions(Owner(), File(), ansi);
  // Options that change something other than the code page need no reload.
  if (!stored || ansi == bool(Windows)) return;
  // Pending changes are saved while Windows still holds the old code page; if that fails, the view
  // stays as it was.
  if (Modified && !Save()) return;
  Windows = ansi;
  // Yes, which is not the default button, saves the text with the new setting; No leaves the file
  // as it is. The text is read again either way.
  if (AskYesNo(this, trw::UiText(10449), kMbYesNo | kMbDefButton2)) Save();
  Reload();
}

void TLibEditorView::HandleCommand(TUiMessage& m) {
  // The high word of a command's WParam carries the notification code, so only the low word is the
  // id.
  unsigned id = LOWORD(m.WParam);
  // The whole range is used up here, even when no hook is installed to run the action.
  if (id >= kActionsBFirst && id <= kActionsBLast) {
    if (EditorServiceHooks().RunSourceExtAction)
      EditorServiceHooks().RunSourceExtAction(this, uint16_t(id), File(), CaretLine, CaretCol);
    return;
  }
  switch (id) {
    case kCmdCompilerParams:
      if (Source) {
        TCompilerSettings settings = GetCompilerSettings();
        if (ShowCompilerOptions(Owner(), settings)) SetCompilerSettings(settings);
      }
      return;
    case kCmdCompile: Compile(); return;
    case kCmdContents: ShowContents(); return;
    case kCmdPublish:
      if (Source) PublishCode(Owner(), File());
      return;
    case kCmdFileOptions: FileOptions(); return;
    case kCmdRunProgram: Run(); return;
  }
  TAntiWord::HandleCommand(m);
}

// The enabling side of HandleCommand: an id added there needs its answer here. Compiling and file
// options suit both kinds, parameters and publishing only a source, the contents only a library
// with the chooser installed. For a library, the run command scans the leading comment lines anew
// at each query.
void TLibEditorView::AnswerCommandQuery(TUiMessage& m) {
  unsigned id = unsigned(m.WParam);
  if (id >= kActionsBFirst && id <= kActionsBLast) {
    m.Result = 1;
    return;
  }
  switch (id) {
    case kCmdCompile:
    case kCmdFileOptions: m.Result = 1; return;
    case kCmdCompilerParams:
    case kCmdPublish: m.Result = Source; return;
    case kCmdContents: m.Result = !Source && EditorServiceHooks().ChooseLibraryFunction; return;
    case kCmdRunProgram: m.Result = Source || !RunDirective().empty(); return;
  }
  TAntiWord::AnswerCommandQuery(m);
}

bool TLibEditorView::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WmUiWantsKey()) {
    // Ctrl+Tab is claimed for a library only, since a source has no contents to show here.
    m.Result = IsCheckKey(m.WParam) || (!Source && IsContentsKey(m.WParam));
    return true;
  }
  return TAntiWord::Dispatch(m);
}

// The order sets the priority: contents, then F9, then user actions, then the base editor. A user
// action bound to F9 is therefore not reached from here.
void TLibEditorView::HandleKeyDown(TUiMessage& m) {
  if (!Source && IsContentsKey(m.WParam)) {
    DropContentsKeyChar(Window);  // it would show them once more, as Ctrl+I's does
    ShowContents();
    return;
  }
  if (m.WParam == VK_F9) {
    Compile();
    return;
  }
  if (EditorServiceHooks().RunExtActionByKey &&
      EditorServiceHooks().RunExtActionByKey(Window, kActionsSources, m.WParam))
    return;
  TAntiWord::HandleKeyDown(m);
}

// Windows sends keys pressed with Alt as system keys, so the same list of user actions is asked
// here as well.
void TLibEditorView::HandleSysKeyDown(TUiMessage& m) {
  if (EditorServiceHooks().RunExtActionByKey &&
      EditorServiceHooks().RunExtActionByKey(Window, kActionsSources, m.WParam))
    return;
  TAntiWord::HandleSysKeyDown(m);
}

void TLibEditorView::HandleChar(TUiMessage& m) {
  // Ctrl+I's character.
  if (m.WParam == '\t' && IsContentsKey(VK_TAB) && !Source) {
    // A plain Tab does not get here: without Ctrl held it goes on to the base editor.
    ShowContents();
    return;
  }
  TAntiWord::HandleChar(m);
}

bool TLibEditorView::AskOpenFileName(std::string& name, bool& windows) {
  std::string chosen;
  bool ok = Source ? AskSourceFile(this, chosen) : ChooseLibraryFile(this, trw::UiText(14754), chosen);
  // On cancel neither name nor windows is touched, so the caller keeps its old values.
  if (!ok || chosen.empty()) return false;
  name = chosen;
  windows = Source ? IsSourceAnsi(name) : IsLibraryAnsi(name);
  return true;
}

bool TLibEditorView::AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary) {
  if (Source) return TAntiWord::AskSaveFileName(name, windows, closedLibrary);
  name = File();
  return AskLibrarySaveName(Parent, name, windows, closedLibrary);
}

void TLibEditorView::AfterSave() { RewriteClosedLibraryBeside(File(), LineReader()); }

bool TLibEditorView::WriteClosedLibrary(const std::string& name) { return WriteClosedLibraryLines(name, LineReader()); }

bool AskLibrarySaveName(TUiObject* owner, std::string& name, bool& windows, bool& closedLibrary) {
  // Each filter is put in front of the list so far, so they are added from last to first: Windows
  // text is 1, DOS text 2, closed library 3, all files 4. The tests of index at the end rely on
  // these numbers.
  TFilterNode* list = AddFileFilter("Все файлы"_ru, "*", nullptr);
  list = AddFileFilter("Закрытые библиотеки"_ru, "kcl", list);
  list = AddFileFilter("Текстовые файлы MS-DOS"_ru, "txt", list);
  list = AddFileFilter("Текстовые файлы"_ru, "txt", list);
  int index = 1;
  std::string start = name;
  size_t dot = start.rfind('.');
  // Only a dot in the last part of the path starts an extension: C:\a.b\lib.txt loses ".txt",
  // while C:\a.b\lib stays whole.
  if (dot != std::string::npos && start.find_first_of("\\/", dot) == std::string::npos) start.erase(dot);
  PStr chosen{std::string_view(start)};
  if (!ChooseFile(owner, "Сохранить файл"_ru, list, index, 2, chosen)) return false;
  name = std::string(chosen.View());
  windows = index == 1;
  closedLibrary = index == 3;
  return true;
}

//--- the frame

TLibEditorFrame::TLibEditorFrame(TUiObject* parent, bool source, const std::string& title, const char* fileName)
    : TAntiWordFrame(parent, (title.empty() ? trw::UiText(10249) : title).c_str(), fileName, nullptr),
      Source(source), Title(title.empty() ? trw::UiText(10249) : title) {
  Style |= WS_VISIBLE;
}

TLibEditorFrame* TLibEditorFrame::Construct(TUiObject* parent, bool source, const std::string& title,
                                            const char* fileName) {
  return TAntiWordFrame::Construct(new TLibEditorFrame(parent, source, title, fileName));
}

TAntiWord* TLibEditorFrame::CreateEditView(const char* fileName, void*) {
  return TLibEditorView::Construct(this, fileName, Source, Title);
}

// Found by the openers of libraries (kind 4); the plain editors answer kind 1.
void TLibEditorFrame::AnswerFileQuery(TUiMessage& m) {
  if (m.WParam != 4) {
    m.Result = 0;
    return;
  }
  // The base answers kind 1, so the message is shown to it as that kind, then gets its 4 back
  // because the sender still holds it.
  m.WParam = 1;
  TAntiWordFrame::AnswerFileQuery(m);
  m.WParam = 4;
}
