// What the user does in the blank editor besides typing on the page: its
// commands and their states, keys, Edit-menu items, the test run, the jump to
// a named object, the events, user actions, page setup and print preview.
#include <algorithm>
#include <memory>

#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/BlankFormulae.h"
#include "blankwin/blankevents/BlankEventsDialog.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TBufferedFile.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "editmenus/EditorMenus.h"
#include "editors/CompilerOptionsDialog.h"
#include "editors/DefinitionJump.h"
#include "editors/LangCommands.h"
#include "editors/TTextPrintout.h"
#include "formula/compiler/Publish.h"
#include "formula/handlers/HandlerCalls.h"
#include "tables/PrintPreview.h"
#include "tables/PrintSetup.h"
#include "winframe/ExtActionList.h"
#include "winframe/TMenuExtension.h"

using trw::UiText;

namespace {
constexpr unsigned kCmdNewObjectHere = 1002, kCmdTestRun = 1012, kCmdClose = 6679, kCmdSaveAs = 24334,
                   kCmdLawSupport = 50016, kCmdPageSetup = 65311;
constexpr uint16_t kTextAskSave1 = 10006, kTextAskSave2 = 10007, kTextWriteError = 22225;
constexpr uint16_t kCmdFileSaved = 6677, kCmdTestViewReused = 6680;

// Any of these hooks may be unset, so their callers in this code test them before the call.
TBlankEditorHooks gHooks;

bool IsBlankAction(unsigned id) { return id >= kActionsAFirst && id <= kActionsALast; }

// GetKeyState sets the high bit while a key is down, which makes the result negative.
bool Held(int key) { return GetKeyState(key) < 0; }

void ShowInExplorer(const std::string& file) {
  if (EditorServiceHooks().ShowFileInExplorer) EditorServiceHooks().ShowFileInExplorer(file);
}

// A text inside the double quotes of a code line: its own quotes doubled, as
// the language reads them, so that no text of a blank becomes code.
std::string Quoted(const std::string& text) {
  // The text say "hi" becomes "say ""hi""", one literal in the code line.
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + '"';
}

// The preview's own page setup changes the blank's.
class TBlankPrintout : public TTextPrintout {
 public:
  TBlankPrintout(TBlankEditor* editor, int32_t firstPage, TPageSetup* setup, const std::string& title)
      : TTextPrintout(editor, firstPage, setup, PStr(title).b), blank_(editor) {}
  // The printout was given the blank's own page setup, so the new values are already in place;
  // what remains is to mark the blank as unsaved, which a read-only one skips.
  void SetupChanged() override {
    if (!blank_->ReadOnly) blank_->SetModified(true, true);
    blank_->PrintSetupChanged(true);
  }

 private:
  TBlankEditor* blank_;
};

}  // namespace

void SetBlankEditorHooks(const TBlankEditorHooks& hooks) { gHooks = hooks; }
const TBlankEditorHooks& BlankEditorHooks() { return gHooks; }

//--- keys and menu

bool TBlankEditor::WantsEditorKey(WPARAM key) {
  // F5 is wanted with or without Ctrl, F6 and F9 only without it; Shift or Alt refuses all three.
  if (Held(VK_SHIFT) || Held(VK_MENU)) return false;
  return key == VK_F5 || (!Held(VK_CONTROL) && (key == VK_F6 || key == VK_F9));
}

void TBlankEditor::HandleKeyDown(TUiMessage& m) {
  bool ctrl = Held(VK_CONTROL), shift = Held(VK_SHIFT), alt = Held(VK_MENU);
  switch (m.WParam) {
    case VK_F5:
      // Posted rather than called, so the command runs after this key message has been dealt with.
      PostMessageA(Window, WM_COMMAND, ctrl ? kCmdBlankParams : kCmdFormulaSection, 0);
      return;
    case VK_F6:
      // With a modifier F6 goes on to the base editor. Without one it ends here, even when
      // renaming is disabled at the caret.
      if (ctrl || shift || alt) break;
      if (bool on = false; BlankCommandState(kCmdRenameFields, on) && on) PostMessageA(Window, WM_COMMAND, kCmdRenameFields, 0);
      return;
    case VK_F9: OpenForView(0); return;
  }
  TUniEditor::HandleKeyDown(m);
}

void TBlankEditor::HandleChar(TUiMessage& m) {
  // Ctrl+E arrives as the control character 'E' - '@' = 69 - 64 = 5. It is the same with Shift, so
  // the keys are tested as well.
  if (m.WParam == 'E' - '@' && Held(VK_CONTROL) && Held(VK_SHIFT)) {
    ShowInExplorer(FileName);
    return;
  }
  TUniEditor::HandleChar(m);
}

TMenuExtension* TBlankEditor::CreateMenuExtension() { return TMenuExtension::Create<TBlankEditMenuExt>(this); }

//--- commands

bool TBlankEditor::RunBlankCommand(unsigned id, TUiMessage& m) {
  // A true result means the command was taken, even when a read-only blank made it do nothing;
  // false leaves it to the caller.
  const bool ro = ReadOnly != 0;
  if (IsBlankAction(id)) {
    RunBlankEditAction(this, id);
    return true;
  }
  switch (id) {
    case kCmdBlankParams:
      if (!ro) EditParameters();
      return true;
    case kCmdNewObjectHere:
      // A new object needs a free place: nothing happens when one already stands at the caret.
      if (!ro && !ObjectAt(CaretCol, CaretLine)) {
        SetMode(kModeText);  // the selection shrinks to the caret
        NewObjectAtCaret();
      }
      return true;
    case kCmdFormulaSection: OpenFormulaSection(); return true;
    case kCmdCompilerParams: EditCompilerOptions(); return true;
    case kCmdTestRun: OpenForView(0); return true;
    case kCmdBlankEvents:
      if (!ro) EditEvents({}, nullptr);
      return true;
    case kCmdOpenInExplorer: ShowInExplorer(FileName); return true;
    case kCmdPublish: PublishBlank(); return true;
    case kCmdRenameFields:
      if (bool on = false; BlankCommandState(id, on) && on) RenameFields();
      return true;
    case kCmdClose:
      // The marks are cleared before the close is posted, since QueryClose asks about saving while
      // the blank counts as modified.
      SetModified(false, false);
      if (Parent && Parent->Window) PostMessageA(Parent->Window, WM_CLOSE, 0, 0);
      return true;
    case kCmdBlankFont:
      if (!ro) ChooseAppFont(kFontDocs, SettingsWord(OptionsBlock, kOptionsWordByte) & 1);
      return true;
    case kCmdBlankOpenInto: OpenFileIntoBlank(); return true;
    case kCmdBlankSave:
      if (!ro) SaveAll(false);
      return true;
    case kCmdSaveAs:
      // Saving follows only when SaveAs succeeded, so cancelling it writes nothing.
      if (!ro && SaveAs()) SaveAll(false);
      return true;
    case kCmdPageLayout:
      if (!ro) EditPageSetup();
      return true;
    case kCmdRunProgram: OpenForView(1); return true;
    // The outcome goes back in the message result: 0 when the call succeeded, -1 otherwise.
    case kCmdLawSupport: m.Result = BlankLawSupportCall(this) ? 0 : -1; return true;
    case CmdEditorPrintDialog:
    case CmdEditorPrintNow: return true;  // a blank's page prints from its filled view
    case kCmdPageSetup: EditPageSetup(); return true;
    case CmdEditorPreview: PrintPreview(); return true;
  }
  return false;
}

// The result tells whether the command is known here, and the state itself goes into enabled.
// Callers must test both, as HandleKeyDown does for F6.
bool TBlankEditor::BlankCommandState(unsigned id, bool& enabled) {
  if (IsBlankAction(id)) return enabled = true;
  switch (id) {
    case kCmdRenameFields: {
      TBlankObject* at = ObjectAt(CaretCol, CaretLine);
      enabled = !ReadOnly && at && IsFieldObject(at);
      return true;
    }
    case kCmdBlankSave:
      // Unsaved work can sit in three places: the page, the header and the text of the linked
      // formula window, which may be absent.
      enabled = !ReadOnly && (Modified || HeaderChanged || (FormulaLink && FormulaLink->IsModified()));
      return true;
    case kCmdRunProgram: enabled = true; return true;
    case kCmdLawSupport: enabled = LawReference; return true;
    case CmdEditorPrintDialog:
    case CmdEditorPrintNow: enabled = false; return true;
    case kCmdPageSetup: enabled = !ReadOnly; return true;
  }
  return false;
}

//--- the test run

bool TBlankEditor::OpenForView(int kind) {
  // The view opens the blank by its file name, so unsaved changes must first be written to that
  // file. An unchanged or read-only blank is shown as it is on disk.
  if ((Modified || (FormulaLink && FormulaLink->IsModified())) && !ReadOnly) {
    // The copy is made before the first such write and kept for later runs. After three test runs
    // it still holds the file as it was before the first.
    if (TempCopy.empty()) {
      std::string copy;
      if (!MakeTempFileName(0, &copy)) return false;
      if (!CopyFileTo(FileName, copy)) {
        // An incomplete copy is removed; the blank's own file has not been touched yet.
        DeleteFileByName(copy);
        return false;
      }
      TempCopy = copy;
    }
    // The text in the formula window has to reach the blank before the content is stored, or the
    // run would use the old formulas.
    if (FormulaLink) FormulaLink->ApplyText();
    bool stored = StoreContent(true);
    SetModified(true, true);  // still unsaved: closing asks, and No returns to the copy
    if (!stored) {
      ShowErrorBox(this, UiText(kTextWriteError) + " " + FileName);
      return false;
    }
  }
  int shown = gHooks.OpenTestView ? gHooks.OpenTestView(FileName, kind) : 0;
  // The hook answers 0 when nothing was shown, 2 when an open view was reused and another value
  // for a new one; the broadcast differs accordingly.
  if (shown) BroadcastCommand(shown == 2 ? kCmdTestViewReused : kCmdFileSaved, LPARAM(FileName.c_str()));
  return shown != 0;
}

bool TBlankEditor::RestoreTestRunCopy() {
  // Without a copy no test run has overwritten the file, so there is nothing to put back.
  if (TempCopy.empty()) return true;
  // The blank's own stream is closed first, because an open file can keep its replacement from
  // being moved into place.
  if (Stream) {
    Stream->Close();
    delete Stream, Stream = nullptr;
  }
  // Copied beside the blank and moved into place: the file is never half old.
  std::string beside = FileName + ".rs~";
  bool ok = CopyFileTo(TempCopy, beside) && PutFileInPlace(FileName, beside, false);
  if (!ok) {
    DeleteFileByName(beside);
    ShowErrorBox(this, UiText(kTextWriteError) + " " + FileName);
    TempCopy.clear();  // left on disk: the state before the test run
    return false;
  }
  DropTestRunCopy();
  return true;
}

// An empty name means that there is no copy, so repeated calls do no harm.
void TBlankEditor::DropTestRunCopy() {
  if (TempCopy.empty()) return;
  DeleteFileByName(TempCopy);
  TempCopy.clear();
}

bool TBlankEditor::QueryClose() {
  if (!TUniEditor::QueryClose()) return false;
  if (!Modified && !HeaderChanged && !(FormulaLink && FormulaLink->IsModified())) return true;
  switch (ShowMessageBox(nullptr, UiText(kTextAskSave1) + FileName + UiText(kTextAskSave2), kMbWarning | kMbYesNoCancel)) {
    // The window closes only if saving succeeds.
    case IDYES: return SaveAll(false);
    // "No" has to undo the test runs too, as they wrote unsaved changes to the file. The window
    // closes even if that fails; the error has been shown by then.
    case IDNO: RestoreTestRunCopy(); return true;
  }
  return false;
}

//--- go to, events, options, actions

bool TBlankEditor::GotoObjectByName(const std::string& text) {
  // The window comes forward before the search, so this happens even when no object has the name.
  if (Parent && Parent->Window) BringWindowForward(Parent->Window);
  if (Window) SetFocus(Window);
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    const std::string* name = nullptr;
    if (auto* f = dynamic_cast<TFieldObject*>(o)) name = &f->Text;
    else if (auto* b = dynamic_cast<TButtonObject*>(o)) name = &b->Name;
    else if (auto* c = dynamic_cast<TOptionObject*>(o)) name = &c->Variable;
    // The comparison is exact, including case, and the first match in list order wins. Objects of
    // other kinds leave name null and are passed over.
    if (name && *name == text) {
      GotoPos(o->X, o->Y, 0, false);
      return true;
    }
  }
  return false;
}

bool TBlankEditor::EditEvents(const std::string& select, std::string* chosen, TUiObject* owner) {
  // A non-null chosen turns the window into a choice: the name picked is returned there, and no
  // jump to a handler is asked for.
  if (chosen) chosen->clear();
  std::vector<std::string> candidates;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    const std::string* name = nullptr;
    if (auto* b = dynamic_cast<TButtonObject*>(o)) name = &b->EventName;
    else if (auto* c = dynamic_cast<TOptionObject*>(o)) name = &c->EventName;
    // Collects the event names that buttons and options already refer to, as suggestions for the
    // window.
    if (name && !name->empty()) candidates.push_back(*name);
  }
  int32_t index = 0;
  if (!select.empty()) {
    // A known event is preselected by its index; an unknown name is put first among the
    // suggestions unless it is there already.
    if (TBlankEvent* e = FindBlankEvent(PStr(select).b, &Parts.Events)) index = Parts.Events.IndexOf(e);
    else if (std::find(candidates.begin(), candidates.end(), select) == candidates.end())
      candidates.insert(candidates.begin(), select);
  }
  // The window edits a copy, so the blank's events stay as they were unless it reports a change.
  TBlankEventList* list = CopyBlankEventList(&Parts.Events);
  TBlankEventJump jump;
  bool changed = EditBlankEvents(owner ? owner : this, candidates, chosen != nullptr, index, list, chosen ? nullptr : &jump);
  if (changed && list) {
    // The window's new list becomes the blank's.
    Parts.Events.FreeAll();
    for (int32_t i = 0; i < list->Count; ++i) Parts.Events.Insert(list->At(i));
    // The events now belong to the blank. The list lets go of them without freeing, so that
    // deleting it below does not destroy them.
    list->DeleteAll();
  }
  // The index is checked against the list as it is now, which may be empty or shorter than before.
  if (chosen && index >= 0 && index < Parts.Events.Count) {
    PStr name;
    Parts.Events.EventAt(index)->GetName(name);
    *chosen = std::string(name.View());
  }
  delete list;
  if (changed) SetModified(true, true);
  // "Перейти": the handler's definition once the window is gone.
  if (!jump.Library.empty())
    if (std::unique_ptr<TDefinitionJump> to{TDefinitionJump::Create(jump.Library, jump.Function)}) to->Execute();
  return changed;
}

void TBlankEditor::EditCompilerOptions() {
  // A working copy: the header is written only after the dialog was accepted, and a read-only
  // blank does not get the dialog at all.
  TCompilerSettings settings = Header->GetCompileSettings();
  if (ReadOnly || !ShowCompilerOptions(this, settings)) return;
  Header->SetCompileSettings(settings);
  SetModified(true, true);
}

void TBlankEditor::PublishBlank() { PublishCode(this, FileName); }

int TBlankEditor::ActionListKind() { return kExtActionsBlankEdit; }

bool RunBlankEditAction(TBlankEditor* editor, unsigned id) {
  std::string command;
  if (!editor || !GetExtActionCommand(editor->ActionListKind(), id, command)) return false;
  // Forms a call with three text arguments: the file name without its folder, the part title and
  // the blank title. For a command Act it reads Act("a", "b", "c").
  std::string line = command + "(" + Quoted(FileNamePart(editor->FileName)) + ", " +
                     Quoted(editor->Header->GetPartTitle()) + ", " + Quoted(editor->Header->GetBlankTitle()) + ")";
  return RunCodeLine(editor, line);
}

bool BlankLawSupportCall(TBlankEditor* editor) {
  return editor && editor->Header && gHooks.LawSupportCall && gHooks.LawSupportCall(editor->Header->GetBlankTitle());
}

// 65535, that is uint16_t(-1), means no object: the place is taken, the hook is unset or the
// dialog answered 0 or less.
uint16_t TBlankEditor::ChooseNewObjectType() {
  if (ObjectAt(CaretCol, CaretLine)) return uint16_t(-1);
  int type = gHooks.NewElementDialog ? gHooks.NewElementDialog(this) : -1;
  return type > 0 ? uint16_t(type) : uint16_t(-1);
}

//--- printing

void TBlankEditor::PrintPreview() {
  int32_t first = Header->GetOption(kHdrNoPrintFirst) ? 2 : -1;
  ShowPrintPreview(this, new TBlankPrintout(this, first, &Header->Page, Header->GetBlankTitle()));
}

void TBlankEditor::EditPageSetup() {
  // The dialog edits the header's page setup in place, so the old one is kept to tell a real
  // change from an OK that altered nothing.
  TPageSetup before = Header->Page;
  if (!TPrintSetupDialog::Execute(this, &Header->Page, true) || SamePageSetup(before, Header->Page)) return;
  if (!ReadOnly) SetModified(true, true);
  PrintSetupChanged(false);
}
