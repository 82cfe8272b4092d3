// Dialogs from templates and dialogs laid out on a character grid.
#include "winframe/TUiDialog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"
#include "winframe/VisualStyles.h"

// Runs dialogs made from templates and, on top of that, lays out controls on a character grid.
// Adding controls, labels and buttons grows ExtentX and ExtentY, from which CenterAndSize computes
// the window size. WM_INITDIALOG leads to AfterCreate, which creates the children, hands over the
// title, sizes the window and runs the first refresh. ExecuteModal returns the code given to
// EndModal, whether a dialog loop ran or a script answered. On acceptance a modal dialog asks
// QueryClose, reads the controls into the exchange buffer and then ends, in that order.
bool EnterMovesFocusOption = false;

//--- templates

// The program's empty dialog templates, built here so that every program that
// links the framework has them without a resource script.
static const std::vector<WORD>* BuiltInTemplate(const std::string& name) {
  // A font and DS_SETFONT in the style belong together: the dialog manager reads a point size and
  // face name after the caption when that style is set, so a row with one and not the other would
  // be misread.
  struct TemplateDef {
    const char* name;
    DWORD style, exStyle;
    short cx, cy;
    const wchar_t* caption;
    const wchar_t* font;  // with DS_SETFONT
  };
  static const TemplateDef kTemplates[] = {
      {"TREMPTDIALOG", 0x90C80080, 0, 112, 74, L"DIALOG_1", nullptr},
      {"TRSELDIALOG", 0x92C80080, 0, 142, 92, L"DIALOG_1", nullptr},
      {"TRCHILDDIALOG", 0x40C00440, WS_EX_CONTROLPARENT, 112, 74, L"", L"MS Sans Serif"},
  };
  // Filled on first use and kept for the life of the program. Map nodes do not move, so a pointer
  // returned earlier stays valid when another template is built. The key is the table's spelling,
  // so names differing in case share one entry.
  static std::map<std::string, std::vector<WORD>> built;
  for (const TemplateDef& s : kTemplates) {
    if (_stricmp(name.c_str(), s.name) != 0) continue;
    std::vector<WORD>& t = built[s.name];
    if (t.empty()) {
      // DLGTEMPLATE: style, extended style, no items, x 18, y 18, size; no menu, the dialog class, caption.
      t = {LOWORD(s.style), HIWORD(s.style), LOWORD(s.exStyle), HIWORD(s.exStyle), 0, 18, 18, WORD(s.cx),
           WORD(s.cy), 0, 0};
      for (const wchar_t* c = s.caption; *c; ++c) t.push_back(*c);
      // The terminator is needed for an empty caption too: the child template then has this zero
      // word alone between the class and the font.
      t.push_back(0);
      if (s.font) {
        t.push_back(8);
        for (const wchar_t* c = s.font; *c; ++c) t.push_back(*c);
        t.push_back(0);
      }
    }
    return &t;
  }
  // Null tells Create to load the template by name from the module's resources instead.
  return nullptr;
}

// The dialog font, until the program's font table supplies its first entry.
static HFONT UiDialogFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    HDC dc = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch, 8 points give -MulDiv(8, 96, 72) = -11.
    lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = RUSSIAN_CHARSET;
    strcpy(lf.lfFaceName, "Tahoma");
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

//--- TUiTemplateDialog

TUiTemplateDialog::TUiTemplateDialog(TUiObject* parent, const char* templateName)
    : TUiObject(parent), TemplateName(templateName ? templateName : "") {
  SetFlag(UiFlagCreateWithParent, false);
}

// The dialog manager does the rest.
void TUiTemplateDialog::DefaultProc(TUiMessage& m) {
  m.Result = 0;
  m.Defaulted = true;
}

bool TUiTemplateDialog::Dispatch(TUiMessage& m) {
  switch (m.Route) {
    case 0:
      switch (m.Msg) {
        case WM_CLOSE: HandleClose(m); return true;
        case WM_QUERYENDSESSION: HandleQueryEndSession(m); return true;
        case WM_INITDIALOG: HandleInitDialog(m); return true;
        case WmUiFocusControl: FocusControl(m); return true;
        case WmUiCloseOk: DeferredOk(m); return true;
      }
      break;
    case ChildCommandRoute(IDOK): Ok(m); return true;
    case ChildCommandRoute(IDCANCEL): Cancel(m); return true;
  }
  return TUiObject::Dispatch(m);
}

// A modal call returns when the dialog has ended, so `made` stays null and the outcome is left in
// modalResult_. A modeless call returns the window at once. UiCreatingObject names this object
// during the call and is put back afterwards, so a creation nested in another one restores the
// outer object.
HWND TUiTemplateDialog::Create(bool modal) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  HWND owner = Parent ? Parent->Window : nullptr;
  const std::vector<WORD>* t = BuiltInTemplate(TemplateName);
  auto tmpl = t ? reinterpret_cast<LPCDLGTEMPLATEA>(t->data()) : nullptr;
  TUiObject* saved = UiCreatingObject;
  UiCreatingObject = this;
  HWND made = nullptr;
  if (modal) {
    INT_PTR code = tmpl ? DialogBoxIndirectParamA(inst, tmpl, owner, DialogHook, CreateParam)
                        : DialogBoxParamA(inst, TemplateName.c_str(), owner, DialogHook, CreateParam);
    modalResult_ = int(code);
  } else {
    made = tmpl ? CreateDialogIndirectParamA(inst, tmpl, owner, DialogHook, CreateParam)
                : CreateDialogParamA(inst, TemplateName.c_str(), owner, DialogHook, CreateParam);
  }
  UiCreatingObject = saved;
  return made;
}

// A nonzero Status refuses creation. A failed attempt sets Status itself, so a repeated call
// returns false at once while that status stands.
bool TUiTemplateDialog::CreateHandle() {
  if (Status != 0) return false;
  SetFlag(UiFlagCreateWithParent, false);
  SetFlag(UiFlagDialogKeys, true);
  Modal = false;
  if (!Create(false)) Status = UiStatusNotCreated;
  return Status == 0;
}

int TUiTemplateDialog::ExecuteModal() {
  if (Status != 0) return Status;
  // A handler may free the dialog or an ancestor while it runs: that ends the
  // run, and the memory stays until this returns.
  TUiHold self(this);
  SetFlag(UiFlagCreateWithParent, false);
  SetFlag(UiFlagDialogKeys, true);
  Modal = true;
  // Held rather than kept as a plain pointer, because that window's object may be freed while the
  // dialog runs. It gets the dialog keys back afterwards if it is still alive, otherwise null is
  // set.
  TUiHold savedKeys(UiApplication ? UiApplication->DialogKeysWindow : nullptr);
  TModalRequest request;
  request.kind = TModalKind::Dialog;
  request.owner = Parent ? Parent->Window : nullptr;
  request.caption = ModalCaption();
  request.dialog = this;
  // -1 means that no button has ended a scripted run yet. EndModal replaces it, and a value of 0
  // or more then overrides the script's own answer below.
  scriptedEnd_ = -1;
  int code = RunModal(request, [this] {
    Create(true);
    return modalResult_;
  });
  if (UiApplication) UiApplication->SetModelessDialog(savedKeys.Alive() ? savedKeys.Get() : nullptr);
  // Tested before the members below are touched, as a freed dialog has no state left to settle.
  // The caller sees a cancel.
  if (IsFreed()) return IDCANCEL;
  if (scripted_) {
    // A script answered; the buttons it pressed decide over its answer.
    scripted_ = false;
    // A scripted window was created modeless, so no dialog loop destroys it. If a pressed button
    // has not already done so, it is destroyed here.
    if (Window) DestroyWindow(Window);
    if (scriptedEnd_ >= 0) code = scriptedEnd_;
  }
  // -1 is what the dialog functions return when the window could not be created. It is also passed
  // on, and RunChecked reports it and turns it into IDCANCEL.
  if (code == -1) Status = UiStatusNotCreated;
  Window = nullptr;
  Modal = false;
  return code;
}

// Works during a run of ExecuteModal, while Modal is set and no window exists yet. The window is
// made modeless so that the call returns to the script; scripted_ tells EndModal and Destruct that
// there is no dialog loop to end.
bool TUiTemplateDialog::OpenForScript() {
  if (!Modal || Window) return false;
  scripted_ = true;
  return Create(false) != nullptr;
}

std::string TUiTemplateDialog::ModalCaption() { return {}; }

// Ignored for a modeless dialog. EndDialog suits just a window run by the dialog loop, so a
// scripted window is destroyed directly and its code kept in scriptedEnd_ for ExecuteModal.
void TUiTemplateDialog::EndModal(int code) {
  if (!Modal) return;
  ForEachChild([](TUiObject* c) {
    if (c->Window) c->SetFlag(UiFlagCreateWithParent, true);
  });
  if (scripted_) {
    scriptedEnd_ = code;
    DestroyWindow(Window);
  } else {
    EndDialog(Window, code);
  }
}

// Enter arrives here as IDOK even when the focus is in a field. With EnterAdvances and
// EnterMovesFocusOption both on, it moves to the next tab stop instead, unless Shift is down, the
// focus is outside the dialog or on OK, or OK is the next stop. With fields A and B before OK,
// Enter in A goes to B, and Enter in B accepts.
void TUiTemplateDialog::Ok(TUiMessage&) {
  HWND focus = GetFocus();
  bool accept = !EnterAdvances || GetKeyState(VK_SHIFT) < 0 || !EnterMovesFocusOption || !focus ||
                !IsChild(Window, focus) || GetDlgCtrlID(focus) == IDOK;
  if (!accept) {
    HWND next = GetNextDlgTabItem(Window, focus, FALSE);
    accept = next && GetDlgCtrlID(next) == IDOK;
  }
  if (!accept) {
    PostMessageA(Window, WM_NEXTDLGCTL, 0, 0);
    return;
  }
  if (!Modal) {
    CloseWindow();
  } else if (QueryClose()) {
    ExchangeChildren(UiExchangeRead);
    EndModal(IDOK);
  }
}

// A modal dialog ends here without QueryClose and without reading the controls, so this path does
// not store the input in the exchange buffer.
void TUiTemplateDialog::Cancel(TUiMessage&) {
  if (Modal) EndModal(IDCANCEL); else CloseWindow();
}

// A modeless dialog asked to close during a long operation closes after it.
void TUiTemplateDialog::HandleClose(TUiMessage& m) {
  if (!Modal && TLongOperation::HoldClose(Window)) return;
  Cancel(m);
}

// Freeing a running modal dialog ends its run first, so that the dialog loop
// returns and the owner is enabled again.
void TUiTemplateDialog::Destruct() {
  // Must precede the base's Destruct, while Window is still there. A scripted window is left out
  // because EndDialog has no loop to end for it.
  if (Modal && Window && !scripted_) EndDialog(Window, IDCANCEL);
  TUiObject::Destruct();
}

void TUiTemplateDialog::HandleQueryEndSession(TUiMessage& m) {
  // The main window answers for the whole application through QueryCloseApp; another dialog
  // answers for itself.
  bool main = UiApplication && static_cast<TUiObject*>(UiApplication->MainWindow) == this;
  bool may = main ? UiApplication->QueryCloseApp() : QueryClose();
  // Allowed: left to default processing, which lets the session end; refused: answered 0.
  if (may) DefaultProc(m); else m.Result = 0;
}

void TUiTemplateDialog::HandleInitDialog(TUiMessage& m) {
  AfterCreate();
  // A nonzero answer lets the dialog manager put the focus on the first tab stop.
  m.Result = 1;
}

// WParam carries the window to focus. The focus moves first, so that a field with a check shows
// its error when it is the current one again; ArmFieldCheck then runs whatever kind of control it
// was.
void TUiTemplateDialog::FocusControl(TUiMessage& m) {
  HWND control = reinterpret_cast<HWND>(m.WParam);
  SetFocus(control);
  if (auto edit = dynamic_cast<TUiEdit*>(ObjectFromHandle(control)); edit && edit->Check) edit->Check->ShowError();
  ArmFieldCheck(Window);
}

void TUiTemplateDialog::DeferredOk(TUiMessage&) { CloseWithOk(); }

// Posting lets the current handler finish before the dialog closes. Acceptance travels as
// WmUiCloseOk and not as IDOK, because Ok might take IDOK for Enter in a field and just move the
// focus.
void TUiTemplateDialog::PostClose(bool accept) {
  if (accept)
    PostMessageA(Window, WmUiCloseOk, 0, 0);
  else
    PostMessageA(Window, WM_COMMAND, IDCANCEL, 0);
}

void TUiTemplateDialog::CloseWithOk() {
  if (!Modal) {
    CloseWindow();
  } else if (QueryClose()) {
    ExchangeChildren(UiExchangeRead);
    EndModal(IDOK);
  }
}

//--- running

static int RunChecked(TUiTemplateDialog* dialog, void* buffer) {
  if (!dialog) return IDCANCEL;
  HWND main = MainWindowHandle();
  if (main && IsIconic(main)) OpenIcon(main);
  // A dialog that already failed is reported and freed here, before a run starts. After a run this
  // function does not free it, whatever the code.
  if (dialog->Status != 0) {
    if (UiApplication) UiApplication->ReportError(dialog->Status);
    TUiObject::Free(dialog);
    return IDCANCEL;
  }
  // A null buffer leaves the ExchangeBuffer that the dialog already has.
  if (buffer) dialog->ExchangeBuffer = buffer;
  int code = dialog->ExecuteModal();
  if (code >= 0) return code;
  if (UiApplication) UiApplication->ReportError(code);
  return IDCANCEL;
}

// The caller still has to free the dialog after a run, but must not use it if its Status was
// nonzero on entry, since RunChecked has then freed it.
int RunDialog(TUiTemplateDialog* dialog, void* buffer) { return RunChecked(dialog, buffer); }

bool RunDialogAndFree(TUiTemplateDialog* dialog, void* buffer) {
  TUiHold hold(dialog);  // the run may have freed it already; Free then does nothing
  int code = RunChecked(dialog, buffer);
  TUiObject::Free(dialog);
  return code == IDOK || code == IDYES;
}

//--- TUiDialog

const TStdButton StdButtonTable[10] = {
    {0x10, 12128, IDYES, false},  {0x20, 12129, IDNO, false},     {0x40, 12130, IDOK, true},
    {0x80, 12131, IDOK, false},   {0x100, 12132, IDCANCEL, false}, {0x200, 12133, 115, false},
    {0x400, 12134, IDOK, false},  {0x800, 12135, IDCANCEL, false}, {0x1000, 12136, CmdHelp, false},
    {0x2000, 12137, IDOK, false},
};

// A dialog without a parent window belongs to the main window.
static TUiObject* DialogParent(TUiObject* parent) {
  if (parent && parent->Window) return parent;
  return UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow : parent;
}

TUiDialog::TUiDialog(TUiObject* parent, const char* templateName, int columns, int lines, const char* title,
                     uint8_t buttonRowSide)
    : TUiTemplateDialog(DialogParent(parent), templateName) {
  Init(columns, lines, title, buttonRowSide);
}

TUiDialog::TUiDialog(TUiObject* parent, int columns, int lines, const char* title, uint8_t buttonRowSide)
    : TUiDialog(parent, "TREMPTDIALOG", columns, lines, title, buttonRowSide) {}

TUiDialog::TUiDialog(TUiObject* parent, const char* title, uint8_t buttonRowSide)
    : TUiDialog(parent, 30, 5, title, buttonRowSide) {}

void TUiDialog::Init(int columns, int lines, const char* title, uint8_t side) {
  MeasureFont();  // the base measured before this class's font was known
  Title = title ? title : "";
  ButtonRowSide = side;
  FrameX = GetSystemMetrics(SM_CXDLGFRAME);
  FrameY = GetSystemMetrics(SM_CYDLGFRAME);
  CaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  // The requested grid gives the starting size, and ExtendGrid can enlarge it but not shrink it.
  // With 30 columns, CharWidth 6 and MarginX 4, ExtentX starts at 184.
  RECT r = CellRect(0, 0, columns, lines, false);
  ExtentX = r.right;
  ExtentY = r.bottom;
  BackBrush = CreateSolidBrush(BackColor);
}

void TUiDialog::Destruct() {
  // The base goes first, because HandleCtlColor hands BackBrush to the controls while the window
  // lives. Setting it to null keeps a second call from deleting it again. Clearing Buttons drops
  // the pointers and does not free the buttons.
  TUiTemplateDialog::Destruct();
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = nullptr;
  Title.clear();
  Buttons.clear();
}

std::string TUiDialog::ModalCaption() { return GetTitle(); }

HFONT TUiDialog::GetFont() { return UiDialogFont(); }

bool TUiDialog::Dispatch(TUiMessage& m) {
  if (m.Route == ChildCommandRoute(IDCANCEL)) {
    Cancel(m);
    return true;
  }
  if (!m.Route) {
    switch (m.Msg) {
      case WM_DRAWITEM: HandleDrawItem(m); return true;
      case WM_MEASUREITEM: HandleMeasureItem(m); return true;
      case WM_SETFONT: HandleSetFont(m); return true;
      case WM_HELP:
        ShowHelp();  // the shell's help for single controls shows nothing
        m.Result = 1;
        return true;
      case WM_KEYDOWN: HandleKeyDown(m); return true;
      case WM_SYSKEYDOWN: HandleSysKeyDown(m); return true;
      case WM_INITDIALOG: HandleInitDialog(m); return true;
      case WM_COMMAND: HandleCommand(m); return true;
      case WM_CTLCOLORSTATIC: HandleCtlColor(m); return true;
      case WmUiGetHelpContext: AnswerHelpContext(m); return true;
    }
  }
  return TUiTemplateDialog::Dispatch(m);
}

// Columns count from 0 and rows from 1; row 0 lands on row 1. MarginX widens the right edge and
// does not move the left one. With CharWidth 6, MarginX 4, MarginY 3, line height 16 and spacing
// 4, column 2, row 3, 10 characters and 1 line give left 12, right 76, top 43, bottom 59.
RECT TUiDialog::CellRect(int column, int row, int widthChars, int heightLines, bool useMaxWidth) const {
  int lh = LineHeight();
  RECT r;
  r.left = std::max(0, column) * CharWidth;
  r.right = r.left + MarginX + widthChars * (useMaxWidth ? MaxCharWidth : CharWidth);
  r.top = std::max(0, row - 1) * (lh + LineSpacing) + MarginY;
  r.bottom = r.top + heightLines * lh;
  return r;
}

bool TUiDialog::AddControl(TUiWindow* control, const char* labelText) {
  return AddControlEx(control, labelText, false, 0, true);
}

bool TUiDialog::AddControlEx(TUiWindow* control, const char* labelText, bool labelLeft, int labelOffset,
                             bool withButtonRow) {
  if (!control) return false;
  ExtendToFit(control, withButtonRow);
  // The control needs its id before the label is built, because the label's constructor copies it
  // to find the control's window later. Adding the label second also puts it behind the control in
  // creation order.
  AssignControlId(control);
  if (labelText && *labelText) {
    PStr text(labelText), hot;
    HotkeyTildeToAmp(text, hot);
    auto label = new TUiLabel(this, std::string(hot.View()).c_str(), control, labelOffset, labelLeft);
    ExtendToFit(label, withButtonRow);
    control->Label = label;
    AssignControlId(label);
  }
  return true;
}

void TUiDialog::ExtendToFit(TUiObject* child, bool withButtonRow) {
  auto w = dynamic_cast<TUiWindow*>(child);
  if (!w) return;
  // The height of a combo box includes its dropped-down list, so one character height is counted
  // instead; otherwise the dialog would grow by the closed list.
  int bottom = _stricmp(w->ClassName(), "COMBOBOX") == 0 ? w->Y + CharHeight : w->Y + w->H;
  ExtendGrid(w->X + w->W, bottom, withButtonRow);
}

// Side 1 reserves room for a button row below, side 2 for a button column on the right. With
// CharWidth 6, ButtonWidth 80 and side 2, a right edge of 200 becomes 286, and the margin of one
// and a half characters makes ExtentX at least 295.
void TUiDialog::ExtendGrid(int right, int bottom, bool withButtonRow) {
  if (withButtonRow && ButtonRowSide == 1) bottom += CharHeight + ButtonHeight();
  if (withButtonRow && ButtonRowSide == 2) right += CharWidth + ButtonWidth();
  ExtentX = std::max(ExtentX, right + CharWidth + CharWidth / 2);
  ExtentY = std::max(ExtentY, bottom + CharHeight / 2);
}

void TUiDialog::AssignControlId(TUiObject* child) {
  auto w = dynamic_cast<TUiWindow*>(child);
  if (!w) return;
  // An id of -1 means none was chosen. A given id is kept and does not advance NextControlId.
  if (w->Id == -1) w->Id = NextControlId++;
  // The first id assigned is remembered, whether given or generated, as FocusFirst starts its
  // search there.
  if (FirstControlId == -1) FirstControlId = int32_t(w->Id);
  // Once the dialog has been placed, a late control changes the window size at once.
  if (Placed) CenterAndSize();
}

// For a button that stands among the controls: no room is reserved for the button row, but the
// button enters the list that the ButtonOf lookups and HandleCommand search.
bool TUiDialog::AddListedControl(TUiButton* control) {
  if (!control) return false;
  ExtendToFit(control, false);
  AssignControlId(control);
  Buttons.push_back(control);
  return true;
}

void TUiDialog::EnableControl(TUiWindow* control, bool enable) {
  if (!control) return;
  if (control->Window) {
    if (!enable && GetFocus() == control->Window) FocusFirst();
    EnableWindow(control->Window, enable);
  } else if (enable) {
    // Without a window yet, the change goes into the style the window will be created with.
    control->Style &= ~DWORD(WS_DISABLED);
  } else {
    control->Style |= WS_DISABLED;
  }
}

// Coordinates below 1 mean "place it for me". For a side other than 1 or 2 the button keeps its
// coordinates and does not enter Buttons, so the lookups by command or hot key do not find it.
bool TUiDialog::PlaceInButtonRow(TUiButton* button) {
  if (!button) return false;
  button->InRow = 1;
  if (ButtonRowSide == 1 || ButtonRowSide == 2) {
    int L = ExtentX, T = ExtentY, R = 0, B = 0;
    for (TUiButton* b : Buttons) {
      if (!b->InRow) continue;
      L = std::min<int>(L, b->X);
      T = std::min<int>(T, b->Y);
      R = std::max<int>(R, b->X + b->W);
      B = std::max<int>(B, b->Y + b->H);
    }
    // With no button in the row yet, R and B are still 0, so L and T drop to 0 as well. The tests
    // T >= B and L >= R below recognise the empty row by this.
    L = std::min(L, R);
    T = std::min(T, B);
    int cw = CharWidth, ch = CharHeight;
    if (ButtonRowSide == 1) {
      if (T >= B) T = ExtentY - ch / 2 - ButtonHeight();
      ExtendGrid(2 * cw + R + button->W - L, B, false);
      // Moves the row so that it is centred with the new button included. With CharWidth 6,
      // ExtentX 295 and buttons 80 wide, the first is put at 6 and shifted by 104 to 110. The
      // second is put at 196, and both shift by -46, giving 64 and 150.
      int shift = (L + ExtentX - button->W - R - cw) / 2 - L;
      if (button->X < 1) button->X = cw + R;
      if (button->Y < 1) button->Y = T;
      // Listed before the loop, so that the new button is shifted together with the others.
      Buttons.push_back(button);
      for (TUiButton* b : Buttons)
        if (b->InRow) b->X += shift;  // the row stays centred
    } else {
      if (L >= R) L = ExtentX - ButtonWidth() - cw;
      if (button->X < 1) button->X = L;
      // In a column the buttons stack downwards, half a character height apart, from the lowest
      // edge so far.
      if (button->Y < 1) button->Y = B + ch / 2;
      Buttons.push_back(button);
    }
  }
  ExtendToFit(button, false);
  AssignControlId(button);
  return true;
}

TUiButton* TUiDialog::AddButton(const char* text, uint16_t command, uint32_t flags) {
  // A caption wider than the standard button widens its own button.
  RECT r{0, 0, std::max<int>(ButtonWidth(), int(TextExtent(text).cx) + 2 * CharWidth), ButtonHeight()};
  auto b = new TUiButton(this, r, text, -1, 0, command, flags);
  PlaceInButtonRow(b);
  return b;
}

TUiButton* TUiDialog::MakeStdButton(int x, int y, int index) {
  // The index is not checked and must be 0 to 9. The command doubles as the window id, so entries
  // that share IDOK also share their id.
  const TStdButton& s = StdButtonTable[index];
  RECT r{x, y, x + ButtonWidth(), y + ButtonHeight()};
  return new TUiButton(this, r, trw::UiText(s.textId).c_str(), s.command, 0, s.command,
                       s.isDefault ? TUiButton::kDefault : 0);
}

bool TUiDialog::AddStdButtons(uint32_t flags) {
  // The buttons appear in table order, whatever the order in which the flags were combined.
  for (int i = 0; i < 10; ++i)
    if ((flags & StdButtonTable[i].flag) && !PlaceInButtonRow(MakeStdButton(0, 0, i))) return false;
  return true;
}

TUiButton* TUiButton::ConstructGrid(TUiDialog* dialog, int column, int row, int widthChars, const char* text,
                                    int windowId, uint16_t command, uint32_t flags) {
  int lines = 1;
  // Carriage returns count as line breaks. A caption with one of them has 2 lines and gets 3
  // character heights; a single line gets 2.
  if (flags & kMultiLine)
    for (const char* c = text; c && *c; ++c) lines += *c == 13;
  RECT r = dialog->CellRect(column, row, widthChars, 1, false);
  r.bottom = r.top + dialog->CharHeight * (lines + 1);
  return new TUiButton(dialog, r, text, windowId, 0, command, flags);
}

TUiButton* TUiDialog::AddTextButton(int column, int row, uint16_t command, const char* text) {
  auto b = TUiButton::ConstructGrid(this, column, row, int(strlen(text)) + 4, text, -1, command, 0);
  AddListedControl(b);
  return b;
}

TUiButton* TUiDialog::AddGridButton(int column, int row, int widthChars, int heightLines, const char* text,
                                    uint16_t command) {
  RECT r = CellRect(column, row, widthChars, heightLines, false);
  auto b = new TUiButton(this, r, text, command, 0, command, 0);
  // The empty label text means no label is made. Unlike AddListedControl, this path reserves room
  // for the button row.
  AddControl(b, "");
  Buttons.push_back(b);
  return b;
}

int TUiDialog::WidenToHold(TUiWindow* control, HWND textWindow, const std::string& text) {
  if (!control || !control->Window || !textWindow || text.empty()) return 0;
  RECT client;
  GetClientRect(textWindow, &client);
  DWORD margins = DWORD(SendMessageA(textWindow, EM_GETMARGINS, 0, 0));
  int room = client.right - LOWORD(margins) - HIWORD(margins) - 2;  // and the caret after the last letter
  // Returns the pixels added. With a client width of 100 and margins of 2 and 2, the room is 94; a
  // text of 120 makes the control 26 wider, while one of 94 or less changes nothing.
  int grow = TextExtent(text.c_str()).cx - room;
  if (grow <= 0) return 0;
  control->W += grow;
  SetWindowPos(control->Window, nullptr, 0, 0, control->W, control->H, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExtendToFit(control, false);
  if (Placed) CenterAndSize();
  return grow;
}

void TUiDialog::SetTitle(const char* text) {
  Title = text ? text : "";
  if (Window) {
    SetWindowTextA(Window, Title.c_str());
    // Once the window exists it holds the title, and GetTitle reads it from there. Title serves
    // until then.
    Title.clear();
  }
}

std::string TUiDialog::GetTitle() {
  if (Window) {
    char text[256] = "";
    if (GetWindowTextA(Window, text, sizeof text) > 0) return text;
  }
  return Title;
}

bool TUiDialog::CreateAsChild() {
  // The template name and IsEmbedded must be set before CreateHandle, because creation sends
  // WM_INITDIALOG, and AfterCreate and CenterAndSize then already depend on them.
  TemplateName = "TRCHILDDIALOG";
  IsEmbedded = true;
  return CreateHandle();
}

void TUiDialog::ClampToWorkArea(TUiWindow* child) {
  if (!child) return;
  RECT area = GetWorkArea();
  // Room for the frame and margins around the child. With CharWidth 6 and FrameX 3 this is 24, so
  // a child at X 20 in a work area 1024 wide can be at most 980 wide, less if the buttons stand on
  // the right.
  int fw = (CharWidth + FrameX + 3) * 2;
  int fh = CharHeight + 2 * FrameY + CaptionHeight + 6;
  if (ButtonRowSide == 1) fh += CharHeight + ButtonHeight();
  if (ButtonRowSide == 2) fw += CharWidth + ButtonWidth();
  child->W = std::max<int>(0, std::min<int>(child->W, area.right - child->X - fw));
  child->H = std::max<int>(0, std::min<int>(child->H, area.bottom - child->Y - fh));
}

void TUiDialog::BeginRefreshLock() { ++RefreshLock; }

void TUiDialog::EndRefreshLock() {
  // Each BeginRefreshLock needs its own EndRefreshLock. The outermost one runs a single refresh
  // for the requests made in between, and none if there were none.
  if (--RefreshLock == 0 && RefreshPending) Refresh();
}

void TUiDialog::Refresh() {
  if (RefreshLock < 1) {
    // RefreshControls may change controls whose notifications call Refresh again. With the lock
    // raised, such a call just sets RefreshPending, which is then cleared, so the refresh does not
    // recurse or repeat itself.
    ++RefreshLock;
    RefreshControls();
    RefreshPending = false;
    --RefreshLock;
  } else {
    RefreshPending = true;
  }
}

void TUiDialog::FocusFirst() {
  if (!Window) return;
  // Walks the siblings in Z-order from the first assigned id, which passes over windows standing
  // before it. If none there can take the focus, the dialog manager's own tab order decides.
  HWND w = FirstControlId != -1 ? GetDlgItem(Window, FirstControlId) : GetWindow(Window, GW_CHILD);
  for (; w; w = GetWindow(w, GW_HWNDNEXT)) {
    if ((GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP) && IsWindowEnabled(w) && IsWindowVisible(w)) {
      SetFocus(w);
      return;
    }
  }
  if (HWND first = GetNextDlgTabItem(Window, nullptr, FALSE)) SetFocus(first);
}

void TUiDialog::SetButtonPressed(int command, bool pressed) {
  TUiButton* b = ButtonOfCommand(command);
  if (!b || !b->Window) return;
  // A disabled button is not shown pressed, whatever was asked.
  if (!IsWindowEnabled(b->Window)) pressed = false;
  SendMessageA(b->Window, BM_SETSTATE, pressed ? 4 : 0, 0);
}

TUiButton* TUiDialog::ButtonOfWindow(HWND window) {
  // Buttons not yet created have a null window, so a null argument must not match them.
  for (TUiButton* b : Buttons)
    if (window && b->Window == window) return b;
  return nullptr;
}

TUiButton* TUiDialog::ButtonOfCommand(int command) {
  for (TUiButton* b : Buttons)
    if (command && b->Command == command) return b;
  return nullptr;
}

TUiButton* TUiDialog::ButtonOfHotKey(int key) {
  for (TUiButton* b : Buttons)
    if (key && b->HotKey == key) return b;
  return nullptr;
}

TUiButton* TUiDialog::DefaultButton() {
  for (TUiButton* b : Buttons)
    if (b->IsDefault) return b;
  return nullptr;
}

void TUiDialog::CenterAndSize() {
  if (!Window) return;
  int width = std::max<int>(ExtentX + 2 * FrameX, GetSystemMetrics(SM_CXMIN));
  int height = std::max<int>(ExtentY + 2 * FrameY + CaptionHeight, GetSystemMetrics(SM_CYMIN));
  if (FitCaption) {
    char text[128] = "";
    int n = GetWindowTextA(Window, text, sizeof text);
    SIZE size{};
    HDC dc = GetWindowDC(Window);
    GetTextExtentPoint32A(dc, text, n, &size);
    ReleaseDC(Window, dc);
    // The caption text, measured above, needs room beside the caption buttons as well; about two
    // of them are allowed for.
    width = std::max<int>(width, 2 * GetSystemMetrics(SM_CXSIZE) + 2 * FrameX + size.cx);
  }
  HWND over = Parent && Parent->Window ? Parent->Window : GetDesktopWindow();
  RECT client;
  GetClientRect(over, &client);
  POINT p{std::max<int>((client.right - width) / 2, 3), std::max<int>((client.bottom - height) / 2, 3)};
  // An embedded dialog is a child window positioned in its parent's client coordinates, so it
  // skips the conversion to screen coordinates.
  if (!IsEmbedded) {
    // Kept inside the work area, so a tall dialog's buttons are not under the taskbar or off the screen.
    ClientToScreen(over, &p);
    RECT work = GetWorkArea();
    p.x = std::max<int>(work.left, std::min<int>(p.x, work.right - width - 3));
    // The outer maximum wins when the dialog is taller than the work area: with a work area from 0
    // to 1040 and a height of 1100, the minimum gives -63 and the result is 0, so the caption
    // stays reachable.
    p.y = std::max<int>(work.top, std::min<int>(p.y, work.bottom - height - 3));
  }
  MoveWindow(Window, p.x, p.y, width, height, FALSE);
}

void TUiDialog::AfterCreate() {
  CreateChildren();
  // The title must be in the window before CenterAndSize, which measures the window's text when
  // FitCaption is set.
  SetWindowTextA(Window, Title.c_str());
  Title.clear();
  SetWindowLongA(Window, GWL_EXSTYLE, GetWindowLongA(Window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  if (IsEmbedded && ThemedControlsAllowed()) EnableThemeDialogTextureSafe(Window, ETDT_ENABLETAB);
  CenterAndSize();
  // Refreshes requested during AfterShow are gathered under the lock. RefreshPending is then set
  // by hand, so that the first refresh happens even if nothing asked for one.
  BeginRefreshLock();
  AfterShow();
  Placed = true;
  RefreshPending = true;
  EndRefreshLock();
}

void TUiDialog::HandleInitDialog(TUiMessage& m) {
  // The base handler creates the child controls through AfterCreate, so the font can be sent to
  // them only after it.
  TUiTemplateDialog::HandleInitDialog(m);
  HFONT font = GetFont();
  for (HWND c = GetWindow(Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TUiDialog::HandleCommand(TUiMessage& m) {
  TUiTemplateDialog::HandleCommand(m);
  if (!Window) return;  // the command closed the dialog
  unsigned id = LOWORD(m.WParam), code = HIWORD(m.WParam);
  if (code == 0) {
    if (id == CmdHelp) {
      ShowHelp();
      return;
    }
    // The refresh comes before the button's action, because that action may end the dialog;
    // nothing is touched after it.
    Refresh();
    // Just the buttons in Buttons act here; a click on another control ends with the refresh.
    if (TUiButton* b = ButtonOfWindow(reinterpret_cast<HWND>(m.LParam))) {
      if (b->EndsDialog) EndModal(b->Command); else HandleButton(b->Command);
    }
  } else if (code == 1 || code == 5 || code == EN_CHANGE) {
    Refresh();
  }
}

bool TUiDialog::BuildControls() { return true; }
void TUiDialog::AfterShow() {}
void TUiDialog::RefreshControls() {}
void TUiDialog::HandleButton(int) {}
bool TUiDialog::QueryCancel() { return true; }
void TUiDialog::ShowHelp() {}  // the guide is opened by the program's shell
bool TUiDialog::ValidateInput() { return true; }

void TUiDialog::Cancel(TUiMessage& m) {
  if (QueryCancel()) TUiTemplateDialog::Cancel(m);
}

bool TUiDialog::MoveBetweenTabStops(bool forward) {
  if (!KeyCuesShown) {
    SendMessageA(Window, WM_UPDATEUISTATE, 3, 0);
    KeyCuesShown = true;
  }
  HWND focus = GetFocus();
  if (!focus || !IsChild(Window, focus)) {
    // With the focus outside the dialog there is no starting point, so the dialog manager is asked
    // to move: 0 is forward, 1 is backward.
    PostMessageA(Window, WM_NEXTDLGCTL, forward ? 0 : 1, 0);
    return true;
  }
  HWND next = GetNextDlgTabItem(Window, focus, !forward);
  if (!next) return true;
  // SetFocus alone does not move the default-button frame, so it is done by hand. The button being
  // left loses it; the next one takes it if it is a button, otherwise it returns to the dialog's
  // default button.
  if (ButtonOfWindow(focus)) {
    LONG style = GetWindowLongA(focus, GWL_STYLE);
    SendMessageA(focus, BM_SETSTYLE, LOWORD(style) & ~BS_DEFPUSHBUTTON, TRUE);
  }
  if (ButtonOfWindow(next)) {
    SendMessageA(next, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  } else if (TUiButton* d = DefaultButton(); d && d->Window) {
    SendMessageA(d->Window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  SetFocus(next);
  return true;
}

bool TUiDialog::TakeKey(WPARAM key) {
  if (TUiButton* b = ButtonOfHotKey(int(key)); b && b->Window && IsWindowEnabled(b->Window)) {
    // Posted as a click with the button's id and window, so the key takes the same path through
    // HandleCommand as the mouse. The hot key of a disabled button has no such effect, but an
    // arrow key still moves the focus.
    PostMessageA(Window, WM_COMMAND, MAKEWPARAM(b->Id, BN_CLICKED), reinterpret_cast<LPARAM>(b->Window));
    return true;
  }
  switch (key) {
    case VK_LEFT:
    case VK_UP: return MoveBetweenTabStops(false);
    case VK_RIGHT:
    case VK_DOWN: return MoveBetweenTabStops(true);
  }
  return false;
}

void TUiDialog::HandleKeyDown(TUiMessage& m) {
  if (TakeKey(m.WParam)) m.Result = 0; else DefaultProc(m);
}

void TUiDialog::HandleSysKeyDown(TUiMessage& m) {
  if (m.LParam & (1 << 29)) {  // with Alt
    DefaultProc(m);
  } else if (!TakeKey(m.WParam)) {
    // Without Alt, this message reaches the dialog when no window has the keyboard focus, so the
    // focus is brought back to a control.
    FocusFirst();
    DefaultProc(m);
  }
}

// The dialog ignores the font it is sent; the controls get theirs from GetFont in
// HandleInitDialog.
void TUiDialog::HandleSetFont(TUiMessage& m) { m.Result = 0; }

// Owner-drawn controls measure and draw themselves.
static void ForwardItemMessage(TUiDialog* d, TUiMessage& m, UINT forward) {
  UINT type = m.Msg == WM_MEASUREITEM ? reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam)->CtlType
                                      : reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->CtlType;
  // Menu items have no control window to forward to. For a control, WParam is its id, and a zero
  // answer from it falls through to default processing.
  if (type != ODT_MENU) {
    LRESULT r = SendDlgItemMessageA(d->Window, int(m.WParam), forward, m.WParam, m.LParam);
    if (r) {
      m.Result = r;
      return;
    }
  }
  d->DefaultProc(m);
}

void TUiDialog::HandleMeasureItem(TUiMessage& m) { ForwardItemMessage(this, m, WmUiMeasureItem); }
void TUiDialog::HandleDrawItem(TUiMessage& m) { ForwardItemMessage(this, m, WmUiDrawItem); }

void TUiDialog::HandleCtlColor(TUiMessage& m) {
  HWND control = reinterpret_cast<HWND>(m.LParam);
  char cls[16] = "";
  GetClassNameA(control, cls, sizeof cls);
  if (_stricmp(cls, "Edit") == 0) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    bool enabled = IsWindowEnabled(control);
    // Read-only and disabled edit fields ask for their colours by the static-control message,
    // which is why they are sought here. The text background and the returned brush must share
    // BackColor, or the letters would stand on patches. The brush remains the dialog's own.
    if (enabled && (GetWindowLongA(control, GWL_STYLE) & ES_READONLY)) {
      SetBkColor(dc, BackColor);
      m.Result = reinterpret_cast<LRESULT>(BackBrush);
      return;
    }
    // A disabled field would take the face colour of the dialog and vanish
    // from it (the themes draw fields without a frame): it is drawn greyed.
    if (!enabled) {
      SetBkColor(dc, BackColor);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      m.Result = reinterpret_cast<LRESULT>(BackBrush);
      return;
    }
  }
  DefaultProc(m);
}

void TUiDialog::AnswerHelpContext(TUiMessage& m) {
  m.Result = HelpContext;
  if (m.LParam) *reinterpret_cast<uint16_t*>(m.LParam) = HelpContext;
}

void TUiDialog::LoadFromBuffer(void* buffer) {
  // Filling the controls sets off change notifications; the lock merges them into one refresh
  // after the exchange. The buffer is swapped in for this call and the dialog's own one put back.
  BeginRefreshLock();
  void* saved = ExchangeBuffer;
  ExchangeBuffer = buffer;
  ExchangeChildren(UiExchangeWrite);
  ExchangeBuffer = saved;
  EndRefreshLock();
}

void TUiDialog::StoreToBuffer(void* buffer) {
  void* saved = ExchangeBuffer;
  ExchangeBuffer = buffer;
  ExchangeChildren(UiExchangeRead);
  ExchangeBuffer = saved;
}

// The data pointer is null here, so an ExchangeData override must not read or write through it
// when asked for the size.
uint16_t TUiDialog::BufferSize() { return ExchangeData(nullptr, UiExchangeSize); }

// A command without a listed button gives null, which EnableControl ignores.
void TUiDialog::EnableButton(int command, bool enable) { EnableControl(ButtonOfCommand(command), enable); }

//--- TUiLabel

TUiLabel::TUiLabel(TUiDialog* dialog, const char* text, TUiWindow* control, int labelOffset, bool labelLeft)
    : TUiStatic(dialog, -1, text, 0, 0, 0, 0, uint16_t(strlen(text))), ControlId(control->GetControlId()),
      Control(control) {
  SIZE size = dialog->TextExtent(text);
  int cw = dialog->CharWidth, ch = dialog->CharHeight;
  int tw = size.cx + cw / 2, th = size.cy;
  if (labelLeft) {
    // An offset of 1 or more is the distance in characters from the control's left edge; otherwise
    // the label ends half a character before the control. With CharWidth 6 and a text 40 wide, the
    // label is 43 wide and starts 46 to the left.
    X = labelOffset >= 1 ? control->X - labelOffset * cw : control->X - tw - cw / 2;
    // Centres the text in a height of one and a half characters: with CharHeight 16 that is 24, so
    // a text 16 high starts 4 below the control's top.
    Y = control->Y + std::max(0, (12 * ch) / 8 - th) / 2;
  } else {
    X = control->X;
    Y = control->Y - th - ch / 4;
  }
  W = tw;
  H = th;
}

// Just before its control in Z-order, so that its mnemonic reaches the control.
void TUiLabel::AfterCreate() {
  TUiStatic::AfterCreate();
  HWND control = ControlId ? GetDlgItem(GetParent(Window), ControlId) : (Control ? Control->Window : nullptr);
  if (!control) return;
  // The label is inserted behind the window that precedes the control. A control that is first has
  // none, so the label goes to the top.
  HWND before = GetWindow(control, GW_HWNDPREV);
  SetWindowPos(Window, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
