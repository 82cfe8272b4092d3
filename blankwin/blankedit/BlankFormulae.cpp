// The formula section's window of the blank editor: the link the editor owns,
// its two kinds (the outside control's frame, the program's own window) and
// the program's own window.
#include "blankwin/blankedit/BlankFormulae.h"

#include <algorithm>

#include "blankwin/blankedit/BlankEditor.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editmenus/BlankMenus.h"
#include "editmenus/EditorMenus.h"
#include "editors/AdvEditor.h"
#include "editors/EditorControl.h"
#include "editors/EditorKinds.h"
#include "editors/LangCommands.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {
// Shows a blank's formula lines in an MDI child window of their own and brings the edited text
// back into Owner->Parts.Formula. OpenFormulaSection makes a TFormulaLink, which opens either the
// control's frame or the built-in view. The text comes back through ApplyText, on SaveAll or when
// CloseFormulaSection finds the link modified. A close can start on either side: the blank
// editor's goes through Close, which sends WM_CLOSE, while a window that closes by itself sets
// WindowClosing and then calls CloseFormulaSection. Back pointers are cut before a window is told
// to close, so one close does not set off another.
constexpr uint16_t kTextFormulaTitle = 10085;
// Sent to the blank's window to save, and handled under the same id by the formula view itself.
constexpr unsigned kCmdSave = 24333;

TUiObject* MdiClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  return main ? main->ClientWindow() : nullptr;
}

// Passes null through, so a failed construction needs no test of its own. The refused flag is
// dropped: callers go by the returned pointer.
TUiObject* ShowChild(TUiObject* window) {
  bool refused = false;
  return window && UiApplication ? UiApplication->CreateChecked(window, refused) : nullptr;
}

// The program's own window.
class TOwnFormulaLink : public TFormulaLink {
 public:
  using TFormulaLink::TFormulaLink;
  // Covers a link deleted while its view is still open: with Owner left set, the view's Destruct
  // would call back into the blank editor.
  ~TOwnFormulaLink() override {
    if (view_) view_->Owner = nullptr;
  }
  HWND GetWindow() override { return frame_ ? frame_->Window : nullptr; }
  // The fields are set only once the window exists, so GetWindow stays null after a failed
  // creation.
  bool Open() override {
    TUiObject* client = MdiClient();
    auto* frame = client ? TBlankFormulaeFrame::Construct(client, Owner) : nullptr;
    if (!frame || !ShowChild(frame)) return false;
    frame_ = frame;
    view_ = frame->Editor();
    return view_ != nullptr;
  }
  // The handle is read before the fields are cleared, and they are cleared before the message goes
  // out, because SendMessageA runs the window's closing code before it returns.
  void Close() override {
    if (view_) view_->Owner = nullptr;  // the closing view writes nothing back
    HWND window = WindowClosing ? nullptr : GetWindow();
    frame_ = nullptr, view_ = nullptr;
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
  }
  void ApplyText() override {
    if (view_) Owner->Parts.Formula = view_->TextLines();
  }
  bool IsModified() override { return view_ && view_->Modified; }
  void SetModified(bool on) override {
    if (view_) view_->SetModified(on, true);
  }

 private:
  TBlankFormulaeFrame* frame_ = nullptr;
  TBlankFormulaeEditor* view_ = nullptr;
};

// What the formula section's document kind asks of the blank.
class TBlankSide : public TFormulaBlankWindow {
 public:
  explicit TBlankSide(TBlankEditor* owner) : owner_(owner) {}
  bool IsUsable() override { return owner_ != nullptr; }
  std::string BlankTitle() override { return owner_->Header->GetBlankTitle(); }
  bool IsCompiled() override { return owner_->BlankCompiled(); }
  bool IsModified() override { return owner_->Modified; }
  void CompilerOptions() override { owner_->EditCompilerOptions(); }
  void Compile(bool run) override { owner_->OpenForView(run ? 1 : 0); }
  void Save() override {
    if (owner_->Window) SendMessageA(owner_->Window, WM_COMMAND, kCmdSave, 0);
  }
  void Publish() override { owner_->PublishBlank(); }
  bool RunAction(unsigned id) override { return RunBlankEditAction(owner_, id); }
  // WindowClosing has to be set first, or the link would send WM_CLOSE to a window that is already
  // closing. CloseFormulaSection deletes the link, and this object is a member of that link, so
  // nothing here may be touched after the call.
  void FormulaEditorClosed() override {
    if (owner_->FormulaLink) owner_->FormulaLink->WindowClosing = true;
    owner_->CloseFormulaSection();
  }
  bool LawSupportCall() override { return BlankLawSupportCall(owner_); }
  HWND Handle() override { return owner_->Window; }

 private:
  TBlankEditor* owner_;
};

// The outside control's frame with the formula section's document kind.
class TControlFormulaLink : public TFormulaLink {
 public:
  explicit TControlFormulaLink(TBlankEditor* owner) : TFormulaLink(owner), side_(owner) {}
  ~TControlFormulaLink() override { Detach(); }
  HWND GetWindow() override { return frame_ ? frame_->Window : nullptr; }
  bool Open() override {
    TUiObject* client = MdiClient();
    if (!client) return false;
    // The kind keeps a pointer to side_, which lives inside this link. Detach must therefore cut
    // it before the link goes away.
    auto* kind = new TFormulaSectionKind(&side_, Owner->LawReference);
    TAdvEditFrame* frame = TAdvEditFrame::Create(client, Owner->FileName, kind);
    if (!frame) return false;
    kind_ = kind;
    if (!ShowChild(frame)) {
      kind_ = nullptr;  // freed with the frame
      return false;
    }
    frame_ = frame;
    // The text goes in after the frame is shown, since Editor() answers null until there is a
    // control. Clearing the flag keeps the loading from counting as the user's edit.
    if (TAdvEditor* e = Editor()) {
      e->SetText(FormulaControlText(Owner->Parts.Formula));
      e->SetModified(false);
    }
    return true;
  }
  // The handle is taken first because Detach clears frame_.
  void Close() override {
    HWND window = WindowClosing ? nullptr : GetWindow();
    Detach();  // the closing control tells the blank nothing
    if (window) SendMessageA(window, WM_CLOSE, 0, 0);
  }
  // Lines count from 0 here, while the program's own view counts from 1. Without a control the
  // blank keeps the lines it has.
  void ApplyText() override {
    TAdvEditor* e = Editor();
    if (!e) return;
    std::vector<std::string> lines;
    for (int32_t i = 0, n = e->LineCount(); i < n; ++i) lines.push_back(e->LineText(i));
    Owner->Parts.Formula = FormulaLinesOfControl(std::move(lines));
  }
  bool IsModified() override { return Editor() && Editor()->Modified; }
  void SetModified(bool on) override {
    if (TAdvEditor* e = Editor()) e->SetModified(on);
  }

 private:
  TAdvEditor* Editor() { return frame_ && frame_->Editor && frame_->Editor->Ctrl ? frame_->Editor : nullptr; }
  // Only lets go: the kind belongs to the frame and is not deleted. Running twice, from Close and
  // then from the destructor, does no harm because the second run finds kind_ null.
  void Detach() {
    if (kind_) kind_->Blank = nullptr;
    kind_ = nullptr, frame_ = nullptr;
  }
  TBlankSide side_;
  TAdvEditFrame* frame_ = nullptr;
  TFormulaSectionKind* kind_ = nullptr;  // the frame's
};
}  // namespace

void TFormulaLink::Activate() {
  HWND window = GetWindow();
  if (!window) return;
  if (TUiObject* client = MdiClient(); client && client->Window)
    SendMessageA(client->Window, WM_MDIACTIVATE, WPARAM(window), 0);
  BringWindowForward(window);
  SetFocus(window);
}

// The caller owns the result: OpenFormulaSection deletes it when Open fails, CloseFormulaSection
// in the other case.
TFormulaLink* NewFormulaLink(TBlankEditor* owner) {
  if (IsEditorControlAvailable()) return new TControlFormulaLink(owner);
  return new TOwnFormulaLink(owner);
}

// The lines "a" and "b" give "a\nb\n"; no lines give an empty text.
std::string FormulaControlText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// Takes off one trailing empty line at most: "a", "", "" becomes "a", "". The result has at least
// one line, so an empty control gives a single empty line.
std::vector<std::string> FormulaLinesOfControl(std::vector<std::string> lines) {
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (std::string& line : lines)
    if (line.size() > 255) line.resize(255);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

//--- the blank editor's side

void TBlankEditor::OpenFormulaSection() {
  // One formula window per blank: a second call only brings the open one forward.
  if (FormulaLink) {
    FormulaLink->Activate();
    return;
  }
  TFormulaLink* link = NewFormulaLink(this);
  FormulaLink = link;  // the window's set-up may ask for it
  if (!link->Open()) {
    if (FormulaLink == link) FormulaLink = nullptr;
    delete link;
  }
}

// FormulaLink is cleared before anything else, so a nested call made while the window closes finds
// null and returns, and the link is deleted once.
void TBlankEditor::CloseFormulaSection() {
  TFormulaLink* link = FormulaLink;
  if (!link) return;
  FormulaLink = nullptr;
  // The text must be fetched before Close, which forgets the view. An unmodified window leaves the
  // blank's lines and flag alone.
  if (link->IsModified()) {
    link->ApplyText();
    // The blank's own window may be gone by now; then the flag is set directly instead of through
    // SetModified.
    if (Window && IsWindow(Window)) SetModified(true, true);
    else Modified = 1;
  }
  link->Close();
  delete link;
}

bool TBlankEditor::SaveAll(bool force) {
  if (FormulaLink) {
    // A change made only in the formula window is a change of the blank.
    if (FormulaLink->IsModified() && !Modified) SetModified(true, false);
    // The formula text has to be in Parts.Formula before Save runs, so it is taken in even when
    // the window reports no change.
    FormulaLink->ApplyText();
    FormulaLink->SetModified(false);
  }
  return Save(force);
}

//--- the program's own window

TBlankFormulaeEditor* TBlankFormulaeEditor::Construct(TUiObject* parent, TBlankEditor* owner) {
  if (!owner) return nullptr;
  auto* v = new TBlankFormulaeEditor(parent);
  v->Owner = owner;  // before the set-up: the font and the menu are the owner's
  if (!v->Init()) {
    TUiObject::Free(v);
    return nullptr;
  }
  v->Style = WS_CHILD | WS_VSCROLL | WS_HSCROLL;
  v->HelpContext = 1231;
  v->HighlightFlags = 0x377;
  v->TextOnly = 1;
  v->ReadOnly = owner->ReadOnly;
  v->LawReference = owner->LawReference;
  v->LoadFromBlank();
  return v;
}

// Owner is still set only when the close did not come from the link. It is cleared first so that
// the link cannot lead back here, and the base Destruct comes last because the link still reads
// this view's lines through TextLines.
void TBlankFormulaeEditor::Destruct() {
  // Closed by the user: the owner takes the text in when it changed.
  if (TBlankEditor* owner = Owner) {
    Owner = nullptr;
    if (owner->FormulaLink) owner->FormulaLink->WindowClosing = true;
    owner->CloseFormulaSection();
  }
  TUniEditor::Destruct();
}

void TBlankFormulaeEditor::FillClassInfo(WNDCLASSEXA& wc) {
  TUniEditor::FillClassInfo(wc);
  // The inherited icon stays when this one cannot be loaded.
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), UiText(10003).c_str())) wc.hIcon = h;
}

void TBlankFormulaeEditor::GetDefaultFont(LOGFONTA& font) {
  if (Owner && Owner->FontDesc) font = *Owner->FontDesc;
  else TUniEditor::GetDefaultFont(font);
}

const char* TBlankFormulaeEditor::GetFileName() { return Owner ? Owner->FileName.c_str() : nullptr; }

// An empty formula section leaves the view as Init made it.
void TBlankFormulaeEditor::LoadFromBlank() {
  if (!Owner || Owner->Parts.Formula.empty()) return;
  SetLines(Owner->Parts.Formula);
  Normalize();
}

void TBlankFormulaeEditor::SaveToBlank() {
  if (Owner) Owner->Parts.Formula = TextLines();
}

// Lines are numbered from 1, and each is copied by its stored length, not up to a null character.
// An empty view still gives one empty line, as FormulaLinesOfControl does.
std::vector<std::string> TBlankFormulaeEditor::TextLines() const {
  std::vector<std::string> lines;
  for (int32_t i = 1; Lines && i <= Lines->Count; ++i)
    if (TCStrObj* l = Lines->Line(i)) lines.emplace_back(l->Text, size_t(l->Length));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// Works one way: it raises the blank's flag and does not clear it. Testing the blank's flag first
// avoids a SetModified call on every keystroke.
void TBlankFormulaeEditor::PassModifiedToOwner() {
  if (Owner && Modified && !Owner->Modified) Owner->SetModified(true, true);
}

// The blank editor's actions are tried before those of the sources, and the first that takes the
// key ends the search. Without the hook no key is taken.
bool TBlankFormulaeEditor::RunUserActionKey(WPARAM key) {
  auto run = EditorServiceHooks().RunExtActionByKey;
  return run && (run(Window, kActionsBlankEditor, key) || run(Window, kActionsSources, key));
}

bool TBlankFormulaeEditor::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WmUiWantsKey()) {
    // Claims F9 only while Ctrl is up; GetKeyState is negative when a key is down. The query
    // counts as handled even when the answer is no.
    m.Result = Owner && m.WParam == VK_F9 && GetKeyState(VK_CONTROL) >= 0;
    return true;
  }
  return TUniEditor::Dispatch(m);
}

// Escape is swallowed. For other keys the flag is passed on after both paths, since a user action
// may change the text as well as the editor itself.
void TBlankFormulaeEditor::HandleKeyDown(TUiMessage& m) {
  if (m.WParam == VK_ESCAPE) return;
  if (m.WParam == VK_F9 && Owner) {
    Owner->OpenForView(0);
    return;
  }
  if (!RunUserActionKey(m.WParam)) TUniEditor::HandleKeyDown(m);
  PassModifiedToOwner();
}

void TBlankFormulaeEditor::HandleSysKeyDown(TUiMessage& m) {
  if (!RunUserActionKey(m.WParam)) TUniEditor::HandleSysKeyDown(m);
}

void TBlankFormulaeEditor::HandleChar(TUiMessage& m) {
  // Ctrl+E arrives as character 5 ('E' is 69, '@' is 64) with or without Shift, so the Shift state
  // has to be asked for separately.
  if (m.WParam == 'E' - '@' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0) {
    if (Owner && EditorServiceHooks().ShowFileInExplorer) EditorServiceHooks().ShowFileInExplorer(Owner->FileName);
    return;
  }
  TUniEditor::HandleChar(m);
  PassModifiedToOwner();
}

void TBlankFormulaeEditor::HandleCommand(TUiMessage& m) {
  unsigned id = LOWORD(m.WParam);
  // A nonzero LParam marks a message from a control, not a menu, and goes to the base class, as
  // does everything once the owner is cut off.
  if (!Owner || m.LParam) {
    TUniEditor::HandleCommand(m);
    return;
  }
  // Kept in a local because a command may clear Owner while it runs.
  TBlankEditor* owner = Owner;
  if (id >= kActionsAFirst && id <= kActionsALast) {
    RunBlankEditAction(owner, id);
  } else if (id >= kActionsBFirst && id <= kActionsBLast) {
    if (EditorServiceHooks().RunSourceExtAction)
      EditorServiceHooks().RunSourceExtAction(this, uint16_t(id), owner->FileName, TextCaretLine, TextCaretCol);
  } else {
    switch (id) {
      case kCmdCompilerParams: owner->EditCompilerOptions(); break;
      case kCmdCompile: owner->OpenForView(0); break;
      case kCmdOpenInExplorer:
        if (EditorServiceHooks().ShowFileInExplorer) EditorServiceHooks().ShowFileInExplorer(owner->FileName);
        break;
      case kCmdPublish: owner->PublishBlank(); break;
      case kCmdSave:
        if (ReadOnly) break;
        // The blank's window does the saving. Owner is tested again afterwards because handling
        // the message may have cut it.
        if (owner->Window) SendMessageA(owner->Window, WM_COMMAND, kCmdSave, 0);
        if (Owner) SetModified(false, true);
        break;
      case kCmdRunProgram: owner->OpenForView(1); break;
      case 50016: m.Result = BlankLawSupportCall(owner) ? 0 : -1; break;
      default: TUniEditor::HandleCommand(m); break;
    }
  }
  PassModifiedToOwner();
}

void TBlankFormulaeEditor::AnswerCommandQuery(TUiMessage& m) {
  unsigned id = unsigned(m.WParam);
  if (Owner) {
    // The range runs from the start of the first action block to the end of the second, so ids
    // between the two are enabled as well.
    if ((id >= kActionsAFirst && id <= kActionsBLast) || id == kCmdOpenInExplorer || id == kCmdRunProgram) {
      m.Result = 1;
      return;
    }
    switch (id) {
      case CmdEditorNewObject:
      case 132:
      case 24323:
      case 24334: m.Result = 0; return;
      // One save covers both windows, so a change in either enables it, unless this view is
      // read-only.
      case kCmdSave: m.Result = (Modified || Owner->Modified) && !ReadOnly; return;
      case 50016: m.Result = LawReference; return;
    }
  }
  TUniEditor::AnswerCommandQuery(m);
}

TMenuExtension* TBlankFormulaeEditor::CreateMenuExtension() {
  return TMenuExtension::Create<TFormulaSectionMenuExt>(this, false, Owner && Owner->BlankCompiled());
}

//--- its frame

TBlankFormulaeFrame::TBlankFormulaeFrame(TUiObject* parent) : TViewFrame(parent) {
  Title = "Универсальный редактор"_ru;
  Style = (Style & ~WS_CLIPCHILDREN) | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE;
}

TBlankFormulaeFrame* TBlankFormulaeFrame::Construct(TUiObject* parent, TBlankEditor* owner) {
  // The owner travels as an untyped argument and comes out again in CreateView.
  TBlankFormulaeFrame* frame = TViewFrame::Construct(new TBlankFormulaeFrame(parent), owner);
  if (!frame) return nullptr;
  frame->Title = UiText(kTextFormulaTitle);
  if (owner && frame->Editor() && owner->Header) frame->Title += owner->Header->GetBlankTitle();
  return frame;
}

TUiWindow* TBlankFormulaeFrame::CreateView(void* argument) {
  // The cast is valid only because Construct passes a TBlankEditor pointer. A null one gives no
  // view.
  TBlankFormulaeEditor* v = TBlankFormulaeEditor::Construct(this, static_cast<TBlankEditor*>(argument));
  if (v) v->SetFrameStatus(true);
  return v;
}

void TBlankFormulaeFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TViewFrame::FillClassInfo(wc);
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), UiText(10003).c_str())) wc.hIcon = h;
}

bool TBlankFormulaeFrame::IsCommandEnabled(unsigned command) {
  // The view decides on its commands; without a view window each one is disabled.
  return View && View->Window && SendMessageA(View->Window, WmUiQueryCommandEnabled, command, 0) != 0;
}
