/*
 * Lets the user edit text files of typical operations and run, compile or publish the definition
 * under the caret. There are two front ends: a plain text view in an MDI frame, and a document
 * kind plugged into the editor control; EditTipOpFile chooses between them after looking for a
 * window already open on the file. Both hand a file name and a line counted from 1 to the same
 * helpers, which look up the definition covering that line, so the text must be saved before those
 * commands act on it. Both also share one stored code-page setting, and a load or save updates it
 * and reloads the list of definitions.
 */
#include "blankwin/tipop/TipOpEditor.h"

#include <memory>

#include "blankwin/tipop/TipOpCode.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/AdvEditor.h"
#include "editors/EditorControl.h"
#include "editors/EditorKinds.h"
#include "editors/LangCommands.h"
#include "editors/TextOpeners.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/Publish.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMessage.h"

namespace {

constexpr uint16_t kTextLoadFrom = 14615, kTextSaveTo = 14616, kTextEditorTitle = 14617, kTextWindowsFiles = 14901,
                   kTextDosFiles = 14902;
constexpr uint16_t kHelpEditor = 4000;

// Stays null until SetTipOpSourceHook is called, so EditTipOpFile tests it before the call.
void (*gAddRecentSource)(const std::string&) = nullptr;

// The definition covering the line, from the file's own list when the file is
// not among the typical operations the program holds.
template <class Action>
bool WithDefAt(const std::string& file, int32_t line, Action action) {
  // The definition found may belong to this list, which dies on return. The action therefore runs
  // in here and must not keep the pointer.
  std::unique_ptr<TTipOpList> own(GetTipOpFileDefs(file));
  TTipOpDef* def = FindTipOpDefAt(file, line, own.get());
  if (!def) return false;
  action(def);
  return true;
}

// The three filters in their order: the typical-operations files keep the
// code page, the Windows and DOS texts set it.
bool AskTipOpFile(TUiObject* owner, bool save, std::string& name, bool& windows) {
  // The list is built back to front: each call puts its filter before those already there. DOS,
  // added first, ends up as number 3, Windows as 2 and TOP as 1, and the tests of index below rely
  // on that.
  TFilterNode* list = AddFileFilter(trw::UiText(kTextDosFiles), "*", nullptr);
  list = AddFileFilter(trw::UiText(kTextWindowsFiles), "*", list);
  list = AddFileFilter("Файлы типовых операций"_ru, "TOP", list);
  int index = 1;
  // With no name to start from, the dialog opens on the typical-operations mask instead.
  PStr chosen{std::string_view(name.empty() ? TipOpFileMask("*") : name)};
  if (!ChooseFile(owner, trw::UiText(save ? kTextSaveTo : kTextLoadFrom), list, index, save ? 2 : 1, chosen))
    return false;
  // Both outputs are written only from here on, so a cancelled dialog leaves them as they were.
  // With filter 1 the caller's own windows value comes back unchanged.
  name = trw::Upper(ExpandPath(chosen.View()));
  if (index == 2) windows = true;
  if (index == 3) windows = false;
  return true;
}

// After a file was read or written in a code page: that is the files' code page now.
void TakeCodePage(bool windows) {
  // There is one setting for the whole set of files, not one per file: saving a single file as DOS
  // text switches the set to DOS. Since the list is loaded anew next, don't hold a definition
  // pointer across a load or save.
  SysIniWriteBool("Options", "TipOpANSI", windows);
  LoadTipOpList();
}

TUiObject* MdiClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  return main ? main->ClientWindow() : nullptr;
}

}  // namespace

//--- On a line of a file

void RunOrCheckTipOpAt(TUiObject* owner, const std::string& fileName, int32_t line, bool run) {
  // A line outside every definition does nothing and shows nothing, as the result of the lookup is
  // dropped. The owner serves only the run; the compile does not take it.
  WithDefAt(fileName, line, [&](TTipOpDef* def) {
    bool stopped = false, repeat = false;
    if (run) RunTipOpDef(owner, def, stopped, repeat);
    else CompileTipOpForEditor(def);
  });
}

// The result tells whether the line lies in a definition; interpreted is written only when it
// does, so test the result first.
bool GetTipOpCodeStateAt(const std::string& fileName, int32_t line, bool& interpreted) {
  return WithDefAt(fileName, line, [&](TTipOpDef* def) { interpreted = def->Interpreted != 0; });
}

void PublishTipOpAt(TUiObject* owner, const std::string& fileName, int32_t line) {
  WithDefAt(fileName, line, [&](TTipOpDef* def) {
    // An interpreted definition has no code to publish and is passed over silently.
    if (!def->Interpreted) PublishTopCode(owner, fileName, trw::Upper(def->CodeText()));
  });
}

// The line is copied out before the file's own list is freed, and stays untouched when nothing is
// chosen.
bool ChooseTipOpLineInFile(TUiObject* owner, const std::string& fileName, int32_t& line) {
  std::unique_ptr<TTipOpList> own(GetTipOpFileDefs(fileName));
  TTipOpDef* def = ChooseTipOpDef(owner, fileName, own.get());
  if (!def) return false;
  line = def->FirstLine;
  return true;
}

//--- The plain editor's view

TTipOpEditor* TTipOpEditor::Construct(TUiObject* parent, const char* fileName) {
  auto* v = new TTipOpEditor(parent);
  // Creation has two steps, and a view whose second step fails is freed here, so callers get
  // either a working view or null.
  if (!v->InitView(fileName)) {
    TUiObject::Free(v);
    return nullptr;
  }
  v->HelpContext = kHelpEditor;
  v->HighlightFlags = 887;
  v->Windows = IsTipOpAnsi();
  return v;
}

TMenuExtension* TTipOpEditor::CreateMenuExtension() {
  return TMenuExtension::Create<TProgramTextMenuExt>(this, false, true);
}

// An unmodified text is not written again. False means the save did not go through, and the
// commands then stop, because a line number from the edited text could point at another definition
// in the stored file.
bool TTipOpEditor::Saved() { return !Modified || Save(); }

void TTipOpEditor::ChooseDefinition() {
  int32_t line = 0;
  if (Saved() && ChooseTipOpLineInFile(Owner(), File(), line)) GotoPos(1, line, 0, false);
}

void TTipOpEditor::HandleCommand(TUiMessage& m) {
  unsigned id = LOWORD(m.WParam);
  // The whole range ends here even with no hook set, so these ids do not reach the base class.
  // Unlike the commands below, they do not save the text first.
  if (id >= kActionsBFirst && id <= kActionsBLast) {
    if (EditorServiceHooks().RunSourceExtAction)
      EditorServiceHooks().RunSourceExtAction(this, uint16_t(id), File(), CaretLine, CaretCol);
    return;
  }
  switch (id) {
    case kCmdCompile:
      if (Saved()) RunOrCheckTipOpAt(Owner(), File(), CaretLine, false);
      return;
    case kCmdRunProgram:
      if (Saved()) RunOrCheckTipOpAt(this, File(), CaretLine, true);
      return;
    case kCmdContents: ChooseDefinition(); return;
    case kCmdCompileAllInFile:
      if (Saved()) CompileTipOpFile(File(), GetInteractiveCompileFlags());
      return;
    case kCmdPublish:
      if (Saved()) PublishTipOpAt(Owner(), File(), CaretLine);
      return;
  }
  TAntiWord::HandleCommand(m);
}

void TTipOpEditor::AnswerCommandQuery(TUiMessage& m) {
  unsigned id = unsigned(m.WParam);
  bool interpreted = true;
  bool inside = false;
  switch (id) {
    case kCmdCompileAllInFile:
    case kCmdContents: m.Result = 1; return;
    // Running only needs the caret inside a definition, interpreted or not. Compiling and
    // publishing also need one that is not interpreted: on an interpreted definition Run is
    // enabled and the other two are off, and between definitions all three are off.
    case kCmdRunProgram:
      m.Result = GetTipOpCodeStateAt(File(), CaretLine, interpreted);
      return;
    case kCmdCompile:
    case kCmdPublish:
      inside = GetTipOpCodeStateAt(File(), CaretLine, interpreted);
      m.Result = inside && !interpreted;
      return;
  }
  if (id >= kActionsBFirst && id <= kActionsBLast) {
    m.Result = 1;
    return;
  }
  TAntiWord::AnswerCommandQuery(m);
}

bool TTipOpEditor::Dispatch(TUiMessage& m) {
  // Claims the keys that HandleKeyDown acts on itself. The query is answered in full here, also
  // with 0, and does not go on to the base.
  if (!m.Route && m.Msg == WmUiWantsKey()) {
    m.Result = IsContentsKey(m.WParam) || IsCheckKey(m.WParam);
    return true;
  }
  return TAntiWord::Dispatch(m);
}

void TTipOpEditor::HandleKeyDown(TUiMessage& m) {
  if (IsContentsKey(m.WParam)) {
    DropContentsKeyChar(Window);
    ChooseDefinition();
    return;
  }
  if (m.WParam == VK_F9) {
    if (Saved()) RunOrCheckTipOpAt(Owner(), File(), CaretLine, false);
    return;
  }
  // External actions come after the built-in keys, so one assigned to F9 is not reached; the base
  // gets the key only when no action took it.
  if (EditorServiceHooks().RunExtActionByKey &&
      EditorServiceHooks().RunExtActionByKey(Window, kActionsSources, m.WParam))
    return;
  TAntiWord::HandleKeyDown(m);
}

// Windows reports Alt combinations as system keys, so actions bound to them need the same lookup
// here.
void TTipOpEditor::HandleSysKeyDown(TUiMessage& m) {
  if (EditorServiceHooks().RunExtActionByKey &&
      EditorServiceHooks().RunExtActionByKey(Window, kActionsSources, m.WParam))
    return;
  TAntiWord::HandleSysKeyDown(m);
}


bool TTipOpEditor::AskOpenFileName(std::string& name, bool& windows) {
  // The dialog starts from this view's own file and page, not from the values the caller passes
  // in.
  std::string chosen = File();
  bool page = Windows;
  if (!AskTipOpFile(this, false, chosen, page)) return false;
  name = chosen;
  windows = page;
  return true;
}

bool TTipOpEditor::AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary) {
  // Set before the dialog, so it is false after a cancel too.
  closedLibrary = false;
  std::string chosen = File();
  bool page = Windows;
  if (!AskTipOpFile(this, true, chosen, page)) return false;
  name = chosen;
  windows = page;
  return true;
}

void TTipOpEditor::AfterLoad() { TakeCodePage(Windows); }
void TTipOpEditor::AfterSave() { TakeCodePage(Windows); }

//--- Its frame

TTipOpEditorFrame::TTipOpEditorFrame(TUiObject* parent, const char* caption, const char* fileName)
    : TAntiWordFrame(parent, caption, fileName, nullptr) {
  Style |= WS_VISIBLE;
}

TTipOpEditorFrame* TTipOpEditorFrame::Construct(TUiObject* parent, const char* fileName) {
  std::string caption = trw::UiText(kTextEditorTitle) + " - " + FileNamePart(fileName ? fileName : "");
  return TAntiWordFrame::Construct(new TTipOpEditorFrame(parent, caption.c_str(), fileName));
}

TAntiWord* TTipOpEditorFrame::CreateEditView(const char* fileName, void*) {
  return TTipOpEditor::Construct(this, fileName);
}

// Found by the openers (kind 4) as the plain editors are by kind 1.
void TTipOpEditorFrame::AnswerFileQuery(TUiMessage& m) {
  if (m.WParam != 4) {
    m.Result = 0;
    return;
  }
  // The base answers for kind 1, so the number is swapped for the call and put back afterwards,
  // leaving the sender's message as it was. A real query for kind 1 has already been answered 0
  // above, which keeps this window from being taken for a plain editor.
  m.WParam = 1;
  TAntiWordFrame::AnswerFileQuery(m);
  m.WParam = 4;
}

//--- The editor control's document kind

namespace {

// Gives the editor control the same commands as TTipOpEditor. The two keep separate switches, so a
// change to a command's rule belongs in both. Editor and Window can be unset, hence the tests
// before their use.
class TTipOpKind : public TEditorKind {
 public:
  std::string GetTitle(const std::string& file) override {
    return trw::UiText(kTextEditorTitle) + " - " + FileNamePart(file);
  }
  // The same number TTipOpEditorFrame answers to in AnswerFileQuery.
  uint16_t GetWindowKind() override { return 4; }
  uint16_t GetHelpContext() override { return kHelpEditor; }
  TMenuExtension* CreateMenuExtension() override {
    return Window ? TMenuExtension::Create<TProgramTextMenuExt>(static_cast<TUiObject*>(Window), true, true)
                  : nullptr;
  }
  bool IsCommandEnabled(unsigned id) override {
    if (id >= kActionsBFirst && id <= kActionsBLast) return true;
    bool interpreted = true;
    switch (id) {
      case kCmdCompileAllInFile:
      case kCmdContents: return true;
      case kCmdRunProgram: return Editor && GetTipOpCodeStateAt(Editor->FileName, Line(), interpreted);
      case kCmdCompile:
      case kCmdPublish:
        return Editor && GetTipOpCodeStateAt(Editor->FileName, Line(), interpreted) && !interpreted;
    }
    return false;
  }
  // The result says whether the command is known here, not whether it succeeded: a failed save
  // still gives true.
  bool DoCommand(unsigned id) override {
    // Also covers Saved, which uses Editor without a test of its own.
    if (!Editor) return false;
    TUiObject* owner = static_cast<TUiObject*>(Window);
    if (id >= kActionsBFirst && id <= kActionsBLast) {
      // The control counts columns from 0 and the hook is given them from 1, hence the added one.
      if (EditorServiceHooks().RunSourceExtAction)
        EditorServiceHooks().RunSourceExtAction(owner, uint16_t(id), Editor->FileName, Line(), Editor->CaretColumn + 1);
      return true;
    }
    switch (id) {
      case kCmdCompile:
        if (Saved()) RunOrCheckTipOpAt(owner, Editor->FileName, Line(), false);
        return true;
      case kCmdRunProgram:
        if (Saved()) RunOrCheckTipOpAt(owner, Editor->FileName, Line(), true);
        return true;
      case kCmdContents: {
        int32_t line = 0;
        if (Saved() && ChooseTipOpLineInFile(owner, Editor->FileName, line)) Editor->MoveCaret(line - 1, 0);
        return true;
      }
      case kCmdCompileAllInFile:
        if (Saved()) CompileTipOpFile(Editor->FileName, GetInteractiveCompileFlags());
        return true;
      case kCmdPublish:
        if (Saved()) PublishTipOpAt(owner, Editor->FileName, Line());
        return true;
    }
    return false;
  }
  bool WantsKey(WPARAM key) override { return IsContentsKey(key) || IsCheckKey(key); }
  void KeyDown(WPARAM key) override {
    if (IsContentsKey(key)) DoCommand(kCmdContents);
    else if (key == VK_F9) DoCommand(kCmdCompile);
    else ActionKey(kActionsSources, key);
  }
  void SysKeyDown(WPARAM key) override { ActionKey(kActionsSources, key); }
  int32_t DefaultCodeMode() override { return IsTipOpAnsi() ? kModeWin : kModeDos866; }
  bool AskOpenName(std::string& file, int32_t& mode) override { return Ask(false, file, mode); }
  bool AskSaveName(std::string& file, int32_t& mode) override { return Ask(true, file, mode); }
  void AfterLoad() override { TakeCodePage(Editor && Editor->Mode == kModeWin); }
  void AfterSave() override { TakeCodePage(Editor && Editor->Mode == kModeWin); }

 private:
  int32_t Line() {
    int32_t column = 0, line = 0;
    if (Editor) Editor->GetCaret(column, line);
    return line + 1;
  }
  bool Saved() { return !Editor->Modified || Editor->Save(); }
  bool Ask(bool save, std::string& file, int32_t& mode) {
    // Only two modes are told apart: one other than kModeWin goes in as DOS and, under the first
    // filter, comes back as kModeDos866.
    bool windows = mode == kModeWin;
    if (!AskTipOpFile(static_cast<TUiObject*>(Window), save, file, windows)) return false;
    mode = windows ? kModeWin : kModeDos866;
    return true;
  }
};

}  // namespace

TEditorKind* NewTipOpEditorKind() { return new TTipOpKind; }

//--- Opening

void SetTipOpSourceHook(void (*addRecentSource)(const std::string&)) { gAddRecentSource = addRecentSource; }

// The file is reported to the recent-sources hook first, even if opening it then fails.
bool EditTipOpFile(const std::string& fileName, const TGotoPosition* pos) {
  if (gAddRecentSource) gAddRecentSource(fileName);
  TGotoPosition none;
  if (TUiObject* open = FindFileWindow(fileName)) {
    // A window already open is reused; without a position it gets a default one, whereas a new
    // plain frame is sent none.
    SendGotoPosition(open->Window, pos ? pos : &none);
    return true;
  }
  // When the control is available its result is final, with no fallback to the plain frame.
  if (IsEditorControlAvailable()) return OpenAdvancedEditor(NewTipOpEditorKind(), fileName, pos);
  TUiObject* client = MdiClient();
  if (!client || !UiApplication) return false;
  bool refused = false;
  TUiObject* shown = UiApplication->CreateChecked(TTipOpEditorFrame::Construct(client, fileName.c_str()), refused);
  if (!shown || !shown->Window) return false;
  if (pos) PostGotoPosition(shown->Window, pos);
  return true;
}

bool ChooseTipOpFileToEdit() {
  std::string file;
  bool windows = IsTipOpAnsi();
  if (!AskTipOpFile(nullptr, false, file, windows)) return false;
  return EditTipOpFile(file, nullptr);
}

bool EditTipOpDefinition() {
  TTipOpDef* def = ChooseTipOpDef(nullptr, "", nullptr);
  if (!def) return false;
  TGotoPosition pos;
  pos.Column = 1;
  // Copied before the file is opened, because loading a file reloads the list of definitions.
  pos.Line = def->FirstLine;
  pos.Flags = 4;  // a position is given
  return EditTipOpFile(def->FileText(), &pos);
}

bool ChooseTipOpName(TUiObject* owner, std::string& name) {
  TTipOpDef* def = ChooseTipOpDef(owner, "", nullptr);
  if (!def) return false;
  name = def->NameText();
  return true;
}
