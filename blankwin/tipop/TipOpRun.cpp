/*
 * Loads the module of a definition, builds a dialog from its labels and fields and runs the module
 * with it. RunTipOpDef makes the dialog the owner window of the module, through which the other
 * functions find it again. RunInput fills the controls, shows the dialog and pumps messages until
 * the global TipOpDialogRunning is cleared or the run state's stop flag is set; both are set by
 * the buttons and by close requests. Afterwards the values go from the controls to the module's
 * variables and the archive. The field functions work on the same bindings of names to controls.
 */
#include "blankwin/tipop/TipOpRun.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "blankwin/tipop/ParamControls.h"
#include "blankwin/tipop/TipOpArchive.h"
#include "blankwin/tipop/TipOpCode.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/TTextFile.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/InputFields.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiGridStatic.h"
#include "winframe/TUiInputLine.h"

// True while RunInput waits. One flag serves nested runs too, so RunTipOpDef saves it before it
// starts another.
bool TipOpDialogRunning = false;
// Set when the dialog's input ends through QueryClose: true unless the run had been stopped.
bool TipOpAccepted = false;
// Text of the row chosen last; the list opens there when no path is given.
std::string LastTipOpPath;

namespace {

constexpr uint16_t kHelpDialog = 2003;
constexpr uint16_t kTextInOperation = 14611, kTextUnfinishedFormula = 14612, kTextYes = 17042, kTextNo = 17043;

std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Of the module or, for a formula function's call, of the program that made the call.
TTipOpGraphHost* HostOf(TModuleBase* m) { return dynamic_cast<TTipOpGraphHost*>(FindFormHost(m)); }
TTipOpDialog* DialogOf(TModuleBase* m) {
  TTipOpGraphHost* host = HostOf(m);
  // Depends on the owner window set by RunTipOpDef. The host's module goes first, so a formula
  // function called by the operation still reaches the operation's dialog.
  return dynamic_cast<TTipOpDialog*>(GetOwnerWindow(host && host->Module ? host->Module : m));
}
HWND WindowOf(TUiObject* o) { return o ? o->Window : nullptr; }

// The module's variable of a field's name; false when it has none yet.
bool ReadVariable(TModuleBase* m, const std::string& name, void* value, uint8_t type) {
  if (m && m->GetEngine() == 3) {
    uint8_t found = type;
    // The false asks for reading. A variable of another type than the field counts as missing.
    return InterpreterServices().AssignByName &&
           InterpreterServices().AssignByName(m, PStr(name).b, value, false, found) && found == type;
  }
  auto* fm = dynamic_cast<TFormulaModule*>(m);
  if (!fm) return false;
  PStr key(name);
  // Locals hide Commons: the first list that knows the name decides, even when its value cannot be
  // given in the wanted type.
  for (TVariableList* list : {fm->Locals, fm->Commons}) {
    int32_t i = 0;
    if (!list || !list->FindByName(key.b, i)) continue;
    auto* v = static_cast<TTypedValue*>(list->At(i));
    uint8_t wanted = type;
    return v && v->GetValue(value, wanted);
  }
  return false;
}

// Compiled code takes the value through its input graph of that field.
void WriteVariable(TModuleBase* m, const std::string& name, void* value, uint8_t type) {
  if (m && m->GetEngine() == 3) {
    TBlankSymbol input;
    input.kind = 1;
    m->SetInputValue(PStr(name).b, input, type, value);
    return;
  }
  if (InterpreterServices().AssignByName) InterpreterServices().AssignByName(m, PStr(name).b, value, true, type);
}

// A control's value into a value buffer of the binding's type.
bool ReadControl(TTipOpBinding& b, void* value) {
  // A binding without an input line is a check box, whose value is one byte, or a push button,
  // which has none.
  if (!b.Input) {
    auto* box = dynamic_cast<TUiCheckBox*>(b.Control);
    if (!box) return false;
    *static_cast<uint8_t*>(value) = box->GetCheck() == BST_CHECKED;
    return true;
  }
  if (b.Type == kTypeString) {
    // A string is stored with its length byte, so the buffer needs room for 256 bytes.
    PStr text;
    b.Input->GetData(text.b);
    memcpy(value, text.b, size_t(text.Len()) + 1);
    return true;
  }
  b.Input->GetData(value);
  return true;
}

void PutControl(TTipOpBinding& b, const void* value) {
  if (!b.Input) {
    if (auto* box = dynamic_cast<TUiCheckBox*>(b.Control)) box->SetCheck(*static_cast<const uint8_t*>(value) ? 1 : 0);
    return;
  }
  b.Input->SetData(value);
}

// What makes the input loop give up the wait: the program is asked to close.
struct TLoopState {
  HWND Main;
  bool CloseAsked = false;
};
bool TakeCloseRequest(const MSG& msg, void* context) {
  auto* s = static_cast<TLoopState*>(context);
  // Only messages to the main window count. The low four bits of a system command are used by
  // Windows itself and must be masked before comparing.
  bool close = msg.hwnd == s->Main && (msg.message == WM_CLOSE ||
                                       (msg.message == WM_SYSCOMMAND && (msg.wParam & 0xFFF0) == SC_CLOSE));
  if (close) s->CloseAsked = true;
  return close;
}
// Carries a close request from the input loop to ChooseAndRunTipOp, which posts it again once the
// run has been cleaned up.
bool gCloseAfterInput = false;

}  // namespace

//--- The graph host

TTipOpBinding* TTipOpGraphHost::Binding(const unsigned char* name) {
  // Names match exactly, letter case included, and the first of equal names wins. The answer
  // points into Bindings, so adding a binding can invalidate it.
  std::string n = Str(name);
  for (TTipOpBinding& b : Bindings)
    if (b.Field == n) return &b;
  return nullptr;
}

// Refusing the input also sets stop, which ends the program; accepting only ends the wait, and the
// program goes on with the values.
void TTipOpGraphHost::EndInput(bool accepted) {
  if (!accepted)
    if (TRunState* s = GetRunState(Module)) s->stop = 1;
  TipOpDialogRunning = false;
}

bool TTipOpGraphHost::StopInput(bool value) {
  EndInput(value);
  return true;
}

// Takes the value as it stands in the control, also while the input is still open; false when the
// field has no control.
bool TTipOpGraphHost::ReadFieldControl(TFieldDesc* field, void* value) {
  PStr name;
  field->GetName(name);
  TTipOpBinding* b = Binding(name.b);
  return b && b->Control && ReadControl(*b, value);
}

bool TTipOpGraphHost::RunInput(const std::vector<TFieldDesc*>* fields) {
  // A null list of fields enables all controls. Otherwise only the listed ones are enabled, and
  // the first of them gets the focus. True means that the input was shown and not stopped.
  TTipOpDialog* dialog = DialogOf(Module);
  if (!Module || !dialog) return false;
  // The window is created at the first input and used again by later inputs of the same run.
  if (!dialog->Window) {
    // The controls are created invisible and shown one by one below, after they have their values.
    for (TTipOpBinding& b : Bindings)
      if (auto* w = dynamic_cast<TUiWindow*>(b.Control)) w->Style &= ~WS_VISIBLE;
    if (!dialog->CreateHandle()) return false;
  }
  std::unique_ptr<TTipOpArchive> archive(OpenTipOpArchive(Module));
  TUiWindow* first = nullptr;
  for (TTipOpBinding& b : Bindings) {
    auto* w = dynamic_cast<TUiWindow*>(b.Control);
    if (!w) continue;
    // Length 0 marks a push button, which has no value to fill in.
    if (b.Length) {
      unsigned char value[256] = {};
      // The archive goes before the module's variable. With neither, the field starts empty, or
      // with today's date when it is a date.
      if (!ReadTipOpArchiveValue(archive.get(), b.Field, value, b.Type) && !ReadVariable(Module, b.Field, value, b.Type)) {
        memset(value, 0, sizeof value);
        if (b.Type == kTypeDate) {
          DayNum today = TodayDayNum();
          memcpy(value, &today, sizeof today);
        }
      }
      PutControl(b, value);
    }
    bool enabled = !fields;
    if (fields)
      for (TFieldDesc* f : *fields) {
        PStr name;
        f->GetName(name);
        if (Str(name.b) != b.Field) continue;
        enabled = true;
        if (f == fields->front()) first = w;
      }
    dialog->EnableControl(w, enabled);
    ShowWindow(w->Window, SW_SHOW);
  }
  ShowWindow(dialog->Window, SW_SHOW);
  // SetActiveWindow answers the window that was active before, which can be null even on success;
  // hence the second test.
  bool activated = SetActiveWindow(dialog->Window) != nullptr || GetActiveWindow() == dialog->Window;
  if (UiApplication) UiApplication->SetModelessDialog(dialog);
  if (first && first->Window) SetFocus(first->Window);
  else dialog->FocusFirst();
  if (auto* input = dynamic_cast<TUiInputLine*>(first); input && !(input->Style & 0x1000) && input->Window)
    SendMessageA(input->Window, EM_SETSEL, 0, -1);
  // If the dialog could not be activated, the loop below does not start and the input counts as
  // failed.
  TipOpDialogRunning = activated;
  HWND main = MainWindowHandle();
  HWND parent = WindowOf(dialog->Parent);
  if (parent && parent != main) EnableWindow(parent, FALSE);
  // Stays disabled when this input ends; RunTipOpDef enables it after the whole run.
  if (main) EnableWindow(main, FALSE);
  TRunState* state = GetRunState(Module);
  TLoopState loop{main};
  // Messages handled in the loop may destroy the dialog, so it is asked for after each turn.
  TUiHold hold(dialog);
  while (TipOpDialogRunning && !(state && state->stop) && hold.Alive()) {
    MSG peek;
    // Sleeps only with an empty queue and at most 10 ms, so the loop condition is tested even when
    // no message comes.
    if (!PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    TPumped pumped = PumpMessage(kPumpFilter, TakeCloseRequest, &loop);
    if (pumped == TPumped::Quit || loop.CloseAsked) {
      // The program closes: the input is cancelled and the request kept for after it.
      gCloseAfterInput = gCloseAfterInput || loop.CloseAsked;
      EndInput(false);
      break;
    }
    if (FocusRequest) {
      // Waiting messages are handled first, so that none of them moves the focus away again.
      while (PumpMessage(kPumpFilter) != TPumped::None) {
      }
      if (auto* w = dynamic_cast<TUiWindow*>(FocusRequest->Control); w && w->Window) SetFocus(w->Window);
      FocusRequest = nullptr;
    }
  }
  if (parent && parent != main) EnableWindow(parent, TRUE);
  bool ok = activated && !(state && state->stop);
  // The values go to the program also after Cancel.
  for (TTipOpBinding& b : Bindings) {
    if (!b.Length || !b.Control || !hold.Alive()) continue;
    unsigned char value[256] = {};
    if (!ReadControl(b, value)) continue;
    WriteVariable(Module, b.Field, value, b.Type);
    // As the archive is asked first when controls are filled, the values entered now are offered
    // at the next input.
    WriteTipOpArchiveValue(archive.get(), b.Field, value, b.Type);
  }
  return ok;
}

//--- The dialog

//--- The scrolling grid

void TScrollGridDialog::PlanRows(int32_t lastLine) {
  RECT work = GetWorkArea();
  // A work area 1040 high with rows of 20 gives 1040 / 20 - 5 = 47 visible rows, so scrolling
  // begins with a last line of 48. At least 3 rows stay visible.
  VisibleRows = std::max<int32_t>((work.bottom - work.top) / std::max(1, RowHeight()) - 5, 3);
  Scrolling = lastLine > VisibleRows;
}

void TScrollGridDialog::ExtendToFit(TUiObject* control, bool withButtonRow) {
  auto* w = dynamic_cast<TUiWindow*>(control);
  // Buttons keep the usual sizing: they stay in place while the rows scroll.
  if (!Scrolling || !w || dynamic_cast<TUiButton*>(control)) {
    TUiDialog::ExtendToFit(control, withButtonRow);
    return;
  }
  // Only the visible rows count for the height; the width takes the scroll bar too.
  int32_t limit = CellRect(0, VisibleRows + 1, 0, 0, false).top;
  ExtendGrid(w->X + w->W + CharWidth / 2 + GetSystemMetrics(SM_CXVSCROLL), std::min(w->Y + w->H, limit),
             withButtonRow);
}

void TScrollGridDialog::AfterShow() {
  TUiDialog::AfterShow();
  if (!Scrolling || !Window) return;
  // Records where each control stands unscrolled. ScrollTo always starts from these places, so
  // repeated scrolling adds no drift.
  placed_.clear();
  LastRow = 0;
  for (HWND c = GetWindow(Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    bool button = false;
    for (TUiButton* b : Buttons) button = button || b->Window == c;
    if (button) continue;
    RECT r;
    GetWindowRect(c, &r);
    // Turns screen coordinates into those of the dialog; the two points are the corners of the
    // rectangle.
    MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&r), 2);
    // With a margin of 10 and rows of 20, a control at 55 lies in row (55 - 10) / 20 = 2, counted
    // from 0.
    int32_t row = std::max<int32_t>(0, (r.top - MarginY) / std::max(1, RowHeight()));
    placed_.push_back({c, row, r.left, r.top});
    LastRow = std::max(LastRow, row);
  }
  SetWindowLongA(Window, GWL_STYLE, GetWindowLongA(Window, GWL_STYLE) | WS_VSCROLL);
  // Windows takes up a changed frame style only after SWP_FRAMECHANGED; without it the scroll bar
  // would not appear properly.
  SetWindowPos(Window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  // With this range and page the thumb stops at LastRow + 1 - VisibleRows, the same limit that
  // ScrollTo keeps.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, LastRow, UINT(VisibleRows), 0, 0};
  SetScrollInfo(Window, SB_VERT, &info, TRUE);
  ScrollTo(0);
}

void TScrollGridDialog::ScrollTo(int32_t row) {
  if (!Scrolling || !Window) return;
  // Any row may be passed. With LastRow 29 and 20 visible rows TopRow stays within 0 to 10, so no
  // empty space follows the last row.
  TopRow = std::clamp<int32_t>(row, 0, std::max<int32_t>(0, LastRow + 1 - VisibleRows));
  for (const TPlacedWindow& p : placed_) {
    // Rows out of view are moved above the window, not hidden, so Tab can still reach them and
    // HandleCommand then scrolls to them.
    bool shown = p.Row >= TopRow && p.Row < TopRow + VisibleRows;
    SetWindowPos(p.Window, nullptr, p.X, shown ? p.Y - TopRow * RowHeight() : -100, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  InvalidateRect(Window, nullptr, TRUE);
  SetScrollPos(Window, SB_VERT, TopRow, TRUE);
}

void TScrollGridDialog::ShowRowOf(HWND control) {
  for (const TPlacedWindow& p : placed_) {
    if (p.Window != control) continue;
    // Scrolls no further than needed: for row 25 with 20 visible rows the top becomes 6, and 25 is
    // the last row shown.
    if (p.Row >= TopRow + VisibleRows) ScrollTo(p.Row - VisibleRows + 1);
    else if (p.Row < TopRow) ScrollTo(p.Row);
    return;
  }
}

void TScrollGridDialog::HandleVScroll(TUiMessage& m) {
  if (!Scrolling) {
    TUiDialog::HandleVScroll(m);
    return;
  }
  // The requests need no range checks here, since ScrollTo limits them. A page step goes right to
  // the beginning or the end.
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: ScrollTo(TopRow - 1); break;
    case SB_LINEDOWN: ScrollTo(TopRow + 1); break;
    case SB_PAGEUP:
    case SB_TOP: ScrollTo(0); break;
    case SB_PAGEDOWN:
    case SB_BOTTOM: ScrollTo(LastRow); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollTo(HIWORD(m.WParam)); break;
  }
}

void TScrollGridDialog::HandleCommand(TUiMessage& m) {
  // A control that takes the focus is scrolled into view.
  unsigned code = HIWORD(m.WParam);
  // LParam is the window of the control; it is null for menus and accelerators, which have no row
  // to show.
  if (Scrolling && m.LParam && (code == 0x100 || code == 0x300)) ShowRowOf(reinterpret_cast<HWND>(m.LParam));
  TUiDialog::HandleCommand(m);
}

//--- The dialog

TTipOpDialog::TTipOpDialog(TUiObject* owner, const std::string& helpRef, const std::string& docName,
                           TModuleBase* module)
    : TScrollGridDialog(owner, 30, 5, "", 1), Module(module), HelpRef(helpRef), DocName(docName) {
  HelpContext = kHelpDialog;
  PStr name;
  GetModuleName(module, name);
  SetTitle(std::string(name.View()).c_str());
}

bool TTipOpDialog::BuildControls() {
  TTipOpGraphHost* host = HostOf(Module);
  if (!Module || !host) return false;
  int32_t lastLine = 0;
  for (const TTipOpLabel& l : host->Labels) lastLine = std::max(lastLine, l.Line);
  for (int32_t i = 0; host->Fields && i < host->Fields->Count; ++i) lastLine = std::max(lastLine, host->Fields->ItemAt(i)->Line);
  // The last line must be known before the first control is added, because ExtendToFit depends on
  // the rows planned here.
  PlanRows(lastLine);
  for (const TTipOpLabel& l : host->Labels)
    if (!AddControl(TUiGridStatic::Construct(this, l.Text.c_str(), l.Column, l.Line), nullptr)) return false;
  for (int32_t i = 0; host->Fields && i < host->Fields->Count; ++i) {
    TFieldDesc* f = host->Fields->ItemAt(i);
    TUiObject* control = CreateParamControl(this, f, true);
    // A field for which no control is made gets no binding, and the field functions answer false
    // for it.
    if (!control) continue;
    TTipOpBinding b;
    PStr name;
    f->GetName(name);
    b.Field = Str(name.b);
    b.Type = f->ValueType;
    b.Control = control;
    b.Input = dynamic_cast<TUiInputLine*>(control);
    // A push button gets 0, which keeps it out of reading and writing values; a check box counts
    // as 1.
    b.Length = f->ControlKind == kParamButton ? 0 : uint16_t(b.Input ? b.Input->MaxLength() : 1);
    host->Bindings.push_back(b);
    auto* w = dynamic_cast<TUiWindow*>(control);
    if (!w || !AddControl(w, nullptr)) return false;
  }
  return AddStdButtons(0x140 | (HelpRef.empty() ? 0 : 0x1000));
}

bool TTipOpDialog::QueryClose() {
  TRunState* state = GetRunState(Module);
  bool stopped = state && state->stop;
  // A stopped run closes without the base class being asked. The answer is MayClose, which
  // RunTipOpDef sets at the end, so an accepted input ends the wait while the window can serve the
  // next input.
  if (stopped || TUiDialog::QueryClose()) {
    TipOpDialogRunning = false;
    TipOpAccepted = !stopped;
  }
  return MayClose;
}

bool TTipOpDialog::QueryCancel() {
  // With stop set, QueryClose and the loop in RunInput both treat the input as cancelled.
  if (TRunState* s = GetRunState(Module)) s->stop = 1;
  return true;
}

void TTipOpDialog::ShowHelp() {
  if (!HelpRef.empty()) ShowHelpRef(DocName, HelpRef, false);
  else TUiDialog::ShowHelp();
}

void TTipOpDialog::HandleCommand(TUiMessage& m) {
  if (HIWORD(m.WParam) == BN_CLICKED && m.LParam) {
    TTipOpGraphHost* host = HostOf(Module);
    for (int32_t i = 0; host && host->Fields && i < host->Fields->Count; ++i) {
      TFieldDesc* f = host->Fields->ItemAt(i);
      auto* w = dynamic_cast<TUiWindow*>(f->GetControl());
      if (!w || w->Window != HWND(m.LParam)) continue;
      // A click on such a check box accepts the whole input at once, with no button needed.
      if (f->ControlKind == kParamCheck && f->Flags == 4) host->EndInput(true);
      break;
    }
  }
  TScrollGridDialog::HandleCommand(m);
}

namespace {
TTipOpHelpShower gShowHelp = nullptr;
}
void SetTipOpHelpHook(TTipOpHelpShower show) { gShowHelp = show; }

bool ShowHelpRef(const std::string& document, const std::string& reference, bool context) {
  // "guide#12" gives the topic "guide" and number 12, while "*guide#12" stays whole with number 0.
  // An empty topic or a missing hook answers false.
  std::string topic = reference;
  uint16_t number = 0;
  size_t hash = reference.find('#');
  // A guide topic ("*...") keeps its "#".
  if (!reference.empty() && reference[0] != '*' && hash != std::string::npos) {
    topic = reference.substr(0, hash);
    number = uint16_t(atoi(reference.c_str() + hash + 1));
  }
  if (topic.empty() || !gShowHelp) return false;
  return gShowHelp(document, topic, int16_t(number), context ? 1 : 0);
}

//--- Field access

bool GetTipOpFieldText(TModuleBase* m, const unsigned char* name, PStr& text) {
  TTipOpGraphHost* h = HostOf(m);
  TTipOpBinding* b = h ? h->Binding(name) : nullptr;
  if (!b || !b->Control) return false;
  if (!b->Input) {
    auto* box = dynamic_cast<TUiCheckBox*>(b->Control);
    // A check box answers with the words for yes and no instead of a value.
    text = PStr(trw::UiText(box && box->GetCheck() == BST_CHECKED ? kTextYes : kTextNo));
    return true;
  }
  char buffer[256] = {};
  // Reads the text straight from the window, so what is being typed counts too. Without a window
  // the text is empty.
  if (b->Input->Window) GetWindowTextA(b->Input->Window, buffer, sizeof buffer);
  text = PStr(std::string(buffer));
  // Separators serve only the display and would be in the way when the text is read as a number.
  if (b->Type == kTypeNumber) RemoveThousandsSep(text);
  return true;
}

bool SetTipOpFieldValue(TModuleBase* m, const unsigned char* name, const void* value, uint8_t type) {
  TTipOpGraphHost* h = HostOf(m);
  TTipOpBinding* b = h ? h->Binding(name) : nullptr;
  if (!b || !b->Control) return false;
  if (!b->Input) {
    auto* box = dynamic_cast<TUiCheckBox*>(b->Control);
    // A check box takes only a logical value, one byte; an input line takes any type, turned into
    // text.
    if (!box || type != kTypeLogical) return false;
    box->SetCheck(*static_cast<const uint8_t*>(value) ? 1 : 0);
    return true;
  }
  PStr text;
  if (type == kTypeString) PStrFromHeap(static_cast<const unsigned char*>(value), text);
  else TypedValueToText(value, type, text);
  if (b->Input->Window) SetWindowTextA(b->Input->Window, std::string(text.View()).c_str());
  return true;
}

bool GetTipOpFieldEnabled(TModuleBase* m, const unsigned char* name, PStr& text) {
  TTipOpGraphHost* h = HostOf(m);
  TTipOpBinding* b = h ? h->Binding(name) : nullptr;
  auto* w = b ? dynamic_cast<TUiWindow*>(b->Control) : nullptr;
  if (!w) return false;
  // A control whose window has not been created yet counts as disabled.
  text = PStr(trw::UiText(w->Window && IsWindowEnabled(w->Window) ? kTextYes : kTextNo));
  return true;
}

bool EnableTipOpField(TModuleBase* m, const unsigned char* name, const void* value, uint8_t type) {
  TTipOpGraphHost* h = HostOf(m);
  TTipOpBinding* b = h ? h->Binding(name) : nullptr;
  auto* w = b ? dynamic_cast<TUiWindow*>(b->Control) : nullptr;
  TTipOpDialog* d = DialogOf(m);
  if (!w || !d || type != kTypeLogical) return false;
  d->EnableControl(w, *static_cast<const uint8_t*>(value) != 0);
  return true;
}

bool FocusTipOpField(TModuleBase* m, const unsigned char* name) {
  TTipOpGraphHost* h = HostOf(m);
  TTipOpBinding* b = h ? h->Binding(name) : nullptr;
  if (!b) return false;
  // Only noted here. RunInput moves the focus between messages, after the one now being handled
  // has finished its own focus changes.
  h->FocusRequest = b;
  return true;
}

//--- Running

bool RunTipOpDef(TUiObject* owner, TTipOpDef* def, bool& stopped, bool& repeat) {
  // Both are set before the early returns, so the caller can read them after a failure as well.
  stopped = repeat = false;
  if (!def) return false;
  if (def->Unfinished) {
    std::string text = trw::UiText(kTextInOperation) + "\n\x03\"" + def->NameText() + "\"\n\x03" +
                       trw::UiText(kTextUnfinishedFormula);
    ShowErrorBox(owner, text);
    return false;
  }
  int kind = kTipOpInterpreted;
  if (!def->Interpreted) {
    // Compiled code must be ready before it can be loaded; an interpreted definition skips this
    // step.
    if (!EnsureTipOpCode(def)) return false;
    kind = kTipOpCode;
  }
  std::unique_ptr<TModuleBase> module(LoadTipOpCode(kind, def));
  if (!module) return false;
  HWND focus = GetFocus();
  auto* dialog = NewUiDialog<TTipOpDialog>(owner, def->HelpText(), def->FileText(), module.get());
  // From here on DialogOf finds the dialog from the module, so this must come before RunModule.
  SetOwnerWindow(module.get(), dialog);
  bool savedRunning = TipOpDialogRunning;
  TipOpDialogRunning = false;
  bool ok = false;
  TRunState* state = nullptr;
  if (dialog) {
    // Runs the module again in the same dialog as long as it wrote an operation and asked for
    // input. Without the inputShown test, a program that asks nothing would write over and over
    // with no chance to cancel.
    do {
      ok = RunModule(module.get());
      CloseRunProgress(nullptr);
      state = GetRunState(module.get());
    } while (ok && state && !state->stop && state->opWritten && state->inputShown);
  }
  // Must precede destroying the dialog: with the main window still disabled, Windows would
  // activate a window of another program.
  if (HWND main = MainWindowHandle()) EnableWindow(main, TRUE);
  if (dialog) {
    dialog->MayClose = true;
    if (dialog->Window) DestroyWindow(dialog->Window);
    // The application must drop its pointer to the dialog before the dialog is freed.
    if (UiApplication && UiApplication->DialogKeysWindow == dialog) UiApplication->SetModelessDialog(nullptr);
    TUiObject::Free(dialog);
  }
  // The run state is read while the module still exists; it is released a few lines below.
  state = GetRunState(module.get());
  stopped = !dialog || (state && state->stop);
  repeat = state && state->repeatRequest;
  // A dialog can be run while another input waits; the saved value lets that wait go on. After an
  // operation the flag stays as the run left it.
  if (def->Kind == 1) TipOpDialogRunning = savedRunning;
  // The dialog is already freed, so the module must not keep it as owner while being destroyed.
  SetOwnerWindow(module.get(), nullptr);
  module.reset();
  // The window that had the focus may have been destroyed during the run.
  if (focus && IsWindow(focus)) SetFocus(focus);
  return ok;
}

namespace {
void (*gAddRecent)(const std::string&) = nullptr;
}
void SetTipOpRecentHook(void (*add)(const std::string&)) { gAddRecent = add; }

bool RunTipOp(TUiObject* owner, const std::string& reference, bool addToRecent) {
  std::string name = reference;
  // "Close month <tr>" gives the name "Close month" and the file "tr", which gets the extension
  // TOP. Without a file the name is looked up in TipOpDefs.
  std::string file = SplitTipOpRef(name);
  // Owns the definitions of a named file, so it has to outlive the run below.
  std::unique_ptr<TTipOpList> own;
  TTipOpDef* def = nullptr;
  if (file.empty()) {
    def = TipOpDefs ? TipOpDefs->Find(name) : nullptr;
  } else {
    file = AddDefaultExt(file, "TOP");
    if (!FileExistsFF(file)) {
      std::string found;
      // The file is tried as given, then in the typical-operations folder, then by its bare name
      // on the program path, and last TR.TOP is used in its place.
      if (!IsAbsolutePath(file) && FileExistsFF(JoinDirFile(GetTopDir(), file))) found = JoinDirFile(GetTopDir(), file);
      else if (!FindInProgramPath(FileNamePart(file), &found)) FindInProgramPath("TR.TOP", &found);
      file = found;
    }
    file = file.empty() ? file : ExpandPath(file);
    if (file.empty() || !FileExistsFF(file)) return false;
    own.reset(new TTipOpList);
    ReadTipOpFile(own.get(), file, kTipOpBothKinds);
    def = own->Find(name);
  }
  if (!def) return false;
  // Only operations are remembered, not dialogs, and here before the run, so a cancelled one is
  // kept too.
  if (addToRecent && def->Kind == 0 && gAddRecent) gAddRecent(reference);
  bool stopped = false, repeat = false;
  return RunTipOpDef(owner, def, stopped, repeat);
}

bool ChooseAndRunTipOp(TUiObject* owner, const std::string& path, bool withManual, bool& cancelled) {
  // True means that a chosen operation was run, even if it failed. False with cancelled set is
  // Cancel; false without it means manual entry or nothing to choose.
  cancelled = false;
  std::string at = path.empty() ? LastTipOpPath : path;
  // Without a single operation to offer, the list would only stand in the way
  // of entering one by hand.
  bool any = false;
  for (int32_t i = 0; TipOpDefs && i < TipOpDefs->Count && !any; ++i) any = TipOpDefs->Def(i)->Kind == 0;
  if (!any) return false;
  // A request left over from an earlier run must not close the program after this one.
  gCloseAfterInput = false;
  for (;;) {
    std::string row;
    int32_t position = -1;
    int result = RunTipOpListDialog(owner, TipOpDefs, kTipOpTakeOperations, "", withManual, at, row, position);
    if (result == 2) {
      cancelled = true;
      return false;
    }
    if (result == 7) return false;
    if (position < 0 || position >= TipOpDefs->Count) return false;
    // The row becomes the starting place of the next list, both in this loop and in a later call.
    LastTipOpPath = at = row;
    TTipOpDef* def = TipOpDefs->Def(position);
    for (;;) {
      bool stopped = false, repeat = false;
      // A failed run also ends the choice and counts as handled.
      if (!RunTipOpDef(owner, def, stopped, repeat)) return true;
      if (gCloseAfterInput) {
        // The program was asked to close while the input waited: it closes now.
        gCloseAfterInput = false;
        // Posted and not sent, so this function returns before the main window begins to close.
        if (HWND main = MainWindowHandle()) PostMessageA(main, WM_CLOSE, 0, 0);
        return true;
      }
      // A cancelled input goes back to the list, which opens at the row just chosen; a repeat
      // request runs the same definition again without the list.
      if (stopped) break;
      if (!repeat) {
        // The bare name is enough, because the definition comes from TipOpDefs, where RunTipOp
        // looks for names without a file.
        if (gAddRecent) gAddRecent(def->NameText());
        return true;
      }
    }
  }
}
