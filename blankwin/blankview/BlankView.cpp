// The window of a filled blank: its fields, its program runs and what the
// blank language asks of it.
#include "blankwin/blankview/BlankView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "blanks/BlankDevice.h"
#include "blanks/LiveControls.h"
#include "blanks/TChartObject.h"
#include "formula/builtins/ChartData.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankview/FieldText.h"
#include "blankwin/blankview/ViewArchive.h"
#include "blankwin/blankview/ViewPrint.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/TBufferedFile.h"
#include "core/TTypedValue.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "editors/TextOpeners.h"
#include "winframe/ExtActionList.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Graphs.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/SysParams.h"
#include "formula/compiler/UpToDate.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/handlers/BlankEvents.h"
#include "formula/runtime/Module.h"
#include "winframe/FieldServices.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiCalendar.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {
constexpr uint16_t kTextBadNumber = 10378, kTextBadDate = 10379, kTextBadTime = 10454, kTextBadAccount = 10380;
constexpr uint16_t kTextChooseDate = 10131, kTextChooseAccount = 10111;
constexpr uint16_t kTextEditOutput = 10393, kTextValue = 10394;
// The edit control's own window procedure, taken from the first window that is subclassed and
// shared by all fields. FieldEditProc hands on to it whatever it does not answer itself.
WNDPROC gEditProc = nullptr;

// The name under which a blank's compilation keeps an event's handler call.
PStr EventCallName(const TBlankEvent* e) {
  // The same name is used when the call is declared to the compiler, when the program checks it
  // and when MakeModule looks it up. A change of the prefix here would part newly built names from
  // those kept in code files compiled earlier.
  PStr name;
  e->GetName(name);
  return PStr("_M:" + std::string(name.View()));
}

// Only an event with a handler has a call for the compilation to keep.
bool HasHandler(const TBlankEvent* e) { return e->GetLibrary() && e->GetFunction(); }

TUiObject* MdiClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  return main ? main->ClientWindow() : nullptr;
}

TViewingMachine* ViewOfField(TFieldEditor* f) { return f ? dynamic_cast<TViewingMachine*>(f->Owner) : nullptr; }

// Takes off spaces and tabs at both ends; a text of nothing else gives an empty string.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Ctrl+click on an output field: its shown text, changed by hand.
class TOutputValueDialog : public TUiDialog {
 public:
  explicit TOutputValueDialog(TUiObject* parent) : TUiDialog(parent, UiText(kTextEditOutput).c_str(), 1) {}
  bool BuildControls() override {
    // The limit of 255 characters fits the 256-byte record of HandleLButtonDown: one length byte
    // and the text.
    auto* line = TUiInputLine::Construct(this, 2, 2, 40, 1, 255);
    return line && AddControl(line, UiText(kTextValue).c_str()) && AddStdButtons(0x40 | 0x100);
  }
};

// The edit window of an input field: the keys that walk the blank, recalculate
// and validate go to the view; everything else is the edit control's.
// Messages that only read or paint an edit window; any other may change its text.
bool LeavesEditText(UINT msg) {
  // FieldEditProc drops the cached text on every message that is not listed here. A message that
  // can change the text must stay off the list, or EditText goes on giving the old text.
  switch (msg) {
    case WM_GETTEXT: case WM_GETTEXTLENGTH: case WM_PAINT: case WM_ERASEBKGND: case WM_NCPAINT:
    case WM_MOUSEMOVE: case WM_NCHITTEST: case WM_SETCURSOR: case WM_GETDLGCODE: case WM_GETFONT:
    case EM_GETSEL: case WM_NCMOUSEMOVE: case WM_MOVE: case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED:
      return true;
  }
  return false;
}

LRESULT CALLBACK FieldEditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* f = reinterpret_cast<TFieldEditor*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (f && !LeavesEditText(msg)) f->EditCached = false;
  // Focused is kept here even when no view is found. TakeValue and ReadAllInputs go by it to leave
  // the field being typed in out of display form.
  if (f && (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)) f->Focused = msg == WM_SETFOCUS;
  TViewingMachine* view = ViewOfField(f);
  if (view && view->Window) {
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (msg) {
      // The control claims all keys, so Tab, Enter and the arrows reach WM_KEYDOWN below instead
      // of being taken for dialog navigation.
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(gEditProc, w, msg, wp, lp);
      case WM_CHAR:
        // WM_KEYDOWN has already acted on these keys; their characters are swallowed so that the
        // edit control does not treat them as input.
        if (wp == '\t' || wp == '\r' || wp == '\n') return 0;
        if (f->ValueType == kTypeNumber) {
          // A typed comma goes on to the control as a dot, so 1,5 is entered as 1.5. Codes under
          // 32, such as Backspace and Ctrl+C, pass the check that follows.
          if (wp == ',') wp = '.';
          if (wp >= 32 && !strchr("0123456789.-+", int(wp))) {
            MessageBeep(0);
            return 0;
          }
        }
        break;
      case WM_KEYDOWN:
        // The blank's own key events come first: a Ctrl+F2 event of the blank replaces the entry
        // of today's date further down.
        if ((ctrl || shift) && view->FireKeyEvent(wp, f->Text, f->EditText())) return 0;
        if (wp == VK_TAB) {
          SendMessageA(view->Window, shift ? WmViewPrevInput : WmViewNextInput, wp, 0);
          return 0;
        }
        if (wp == VK_RETURN) {
          // Posted, so the recalculation starts after this key message has ended and not inside
          // the field's own window procedure.
          if (ctrl) PostMessageA(view->Window, WM_COMMAND, kCmdRecalc, 0);
          else if (!shift) SendMessageA(view->Window, WmViewNextInput, wp, 0);
          return 0;
        }
        if (wp == VK_F7) {
          PostMessageA(view->Window, WM_COMMAND, kCmdRecalc, 0);
          return 0;
        }
        if (wp == VK_F5) {
          PostMessageA(view->Window, WM_COMMAND, kCmdArchiveDialog, 0);
          return 0;
        }
        if (wp == VK_F2) {
          f->ChooseValue(ctrl);
          return 0;
        }
        break;
      case WM_SETFOCUS:
        if (view->Current != f) view->SetCurrent(f);
        // A number shown as asterisks must be turned back into digits before the control takes the
        // focus and the text is selected.
        f->SetDisplayForm(false);
        CallWindowProcA(gEditProc, w, msg, wp, lp);
        SendMessageA(w, EM_SETSEL, 0, -1);
        return 0;
      case WM_MOUSEMOVE: SendMessageA(view->Window, WmViewHintObject, 0, LPARAM(f)); break;
      case WM_KILLFOCUS: {
        // The control loses the focus first. An invalid text is reported by a posted message,
        // because a message box and a change of focus do not belong inside WM_KILLFOCUS. While a
        // program or handler runs, or while Quiet is set by a box or chooser of the field, nothing
        // is checked or read.
        LRESULT r = CallWindowProcA(gEditProc, w, msg, wp, lp);
        if (!view->Running && !view->Handler && !f->Quiet) {
          if (!f->IsInputValid()) PostMessageA(view->Window, WmViewInputInvalid, wp, LPARAM(f));
          else {
            f->ReadInput();
            f->SetDisplayForm(true);
          }
        }
        return r;
      }
    }
  }
  return CallWindowProcA(gEditProc, w, msg, wp, lp);
}
}  // namespace

//--- TFieldEditor

TFieldEditor::~TFieldEditor() {
  // The pointer to the field is cleared before the window is destroyed, so the messages sent
  // during the destruction find no field in FieldEditProc. IsWindow covers a window that went
  // earlier together with its parent.
  if (Edit && IsWindow(Edit)) {
    SetWindowLongPtrA(Edit, GWLP_USERDATA, 0);
    DestroyWindow(Edit);
  }
}

uint8_t TFieldEditor::ValueTypeOfInput() const {
  // An output field starts as a string; TakeValue gives it the type of the first value the program
  // delivers.
  if (!IsInput()) return kTypeString;
  switch (InputType) {
    case kInputNumber: return kTypeNumber;
    case kInputDate: return kTypeDate;
    case kInputTime: return kTypeTime;
    case kInputFunction: return GetParamValueType();
    case kInputString:
    case kInputAccount:
    case kInputDbf: return kTypeString;
  }
  return kTypeNone;
}

void TFieldEditor::ResetValue() {
  ValueType = ValueTypeOfInput();
  // All zero bytes are an empty string, whose first byte is its length, and the time 0. A number
  // is written in its own format, and a date starts as today.
  std::memset(Data, 0, sizeof Data);
  if (ValueType == kTypeNumber) trw::ExtendedToBytes(0, Data);
  if (ValueType == kTypeDate) {
    DayNum d = TodayDayNum();
    std::memcpy(Data, &d, sizeof d);
  }
}

std::string TFieldEditor::EditText() const {
  if (!Edit) return {};
  // Every read of the page's fields comes here: a recalculation reads 600 of them
  // several times, each a round of window messages when asked of the window.
  if (EditCached) return EditCache;
  // One byte more is reserved for the closing zero that GetWindowTextA writes; the string is then
  // cut back to the length of the text.
  int n = GetWindowTextLengthA(Edit);
  std::string s(size_t(std::max(n, 0)) + 1, '\0');
  GetWindowTextA(Edit, s.data(), n + 1);
  s.resize(size_t(std::max(n, 0)));
  EditCache = s;
  EditCached = true;
  return s;
}

// The cache needs no care here: the WM_SETTEXT this sends runs through FieldEditProc, which drops
// the cached text.
void TFieldEditor::SetEditText(const std::string& text) {
  // A recalculation shows every value again: an unchanged one is not redrawn.
  if (Edit && EditText() != text) SetWindowTextA(Edit, text.c_str());
}

bool TFieldEditor::IsInputValid() const {
  if (!Edit || (OptionBits & kFieldNoValidation)) return true;
  std::string t = EditText();
  if (IsInput() && InputType == kInputAccount) {
    std::string code = Trim(t);
    // An empty code is valid, and so is any code while no account lookup is installed. An account
    // with subaccounts passes only in a field that does not ask for the last level.
    if (code.empty() || !FieldServices().FindScet) return true;
    TScetLookup found = FieldServices().FindScet(PStr(std::string_view(code).substr(0, 255)));
    return found == TScetLookup::Found || (found == TScetLookup::HasSubScets && !IsLastLevel());
  }
  switch (ValueType) {
    // Under Overflow the window holds asterisks in place of the number, so the text says nothing
    // about the value, which is still in Data.
    case kTypeNumber: return Overflow || IsNumberTextValid(t);
    case kTypeDate: return ReadDateText(t) >= 0;
    case kTypeTime: return ReadTimeText(t) >= 0;
  }
  return true;
}

// Brings Data in line with the edit window. False comes back only for a date or time that cannot
// be read; a number gives true here whatever the text, so its check is left to IsInputValid.
bool TFieldEditor::ReadInput() {
  if (!Edit) return true;
  std::string t = EditText();
  switch (ValueType) {
    case kTypeNumber:
      // Asterisks must not be read back as a number: Data keeps the value that was too wide to
      // show.
      if (!Overflow) trw::ExtendedToBytes(ReadNumberText(t), Data);
      return true;
    case kTypeDate: {
      int32_t d = ReadDateText(t);
      // An unreadable date is stored as kNoDate, which ShowValue shows as an empty field.
      DayNum n = d < 0 ? kNoDate : DayNum(d);
      std::memcpy(Data, &n, sizeof n);
      return d >= 0;
    }
    case kTypeTime: {
      TimeSecs s = ReadTimeText(t);
      std::memcpy(Data, &s, sizeof s);
      return s >= 0;
    }
    default: {
      // The text is cut to 255 characters first, then the line feeds are taken out, so the length
      // always fits its one byte. "ab", a line feed and "cd" are stored with length 4 as "abcd".
      std::string s = t.substr(0, 255);
      std::string joined;
      for (char c : s)
        if (c != '\n') joined += c;
      Data[0] = uint8_t(joined.size());
      std::memcpy(Data + 1, joined.data(), joined.size());
      return true;
    }
  }
}

// The typed code, cut to 50 characters, is where the choice starts, and the chosen code comes back
// in the same variable. A cancelled choice leaves the field's text as it was.
bool TFieldEditor::ChooseAccount() {
  std::string line = Trim(EditText()).substr(0, 50);
  PStr code{std::string_view(line)};
  std::string title = (OptionBits & kFieldCommentAsTitle) ? Comment : UiText(kTextChooseAccount);
  if (!SelectScet(dynamic_cast<TUiObject*>(Owner), PStr(std::string_view(title).substr(0, 255)), code,
                  IsLastLevel() ? 1 : 0))
    return false;
  SetEditText(std::string(code.View()));
  return true;
}

void TFieldEditor::ChooseValue(bool ctrl) {
  if (!Edit || IsReadOnly()) return;
  bool chosen = false;
  std::string text = EditText();
  switch (InputType) {
    case kInputNumber: {
      PStr result;
      if ((chosen = RunCalculator(Edit, PStr(std::string_view(text).substr(0, 255)), result, 255)))
        SetEditText(std::string(result.View()));
      break;
    }
    case kInputDate: {
      int32_t day = ReadDateText(text);
      // Ctrl enters today's date without opening the calendar. Without Ctrl the calendar opens on
      // the typed date, or on today when the text cannot be read.
      DayNum date = ctrl || day < 0 ? TodayDayNum() : DayNum(day);
      if ((chosen = ctrl || RunCalendarDialog(dynamic_cast<TUiObject*>(Owner), date, UiText(kTextChooseDate).c_str())))
        SetEditText(DateInputText(date));
      break;
    }
    case kInputAccount: chosen = ChooseAccount(); break;
    case kInputTime:
      // A time has no chooser: only Ctrl enters something, the current time.
      if ((chosen = ctrl)) SetEditText(TimeInputText(NowSeconds()));
      break;
  }
  if (!chosen) return;
  // Data is read at once, so it matches the chosen text before the focus returns and the whole
  // text is selected for typing over.
  ReadInput();
  SetFocus(Edit);
  SendMessageA(Edit, EM_SETSEL, 0, -1);
}

void TFieldEditor::ShowInputError() {
  if (IsInput() && InputType == kInputAccount) {
    // The choice opens on the typed code; only a cancelled choice is an error.
    bool quiet = Quiet;
    // The chooser takes the focus from the field, and Quiet keeps that loss from posting another
    // WmViewInputInvalid. The earlier value is put back, because a caller may have set Quiet
    // already.
    Quiet = true;
    bool chosen = ChooseAccount();
    if (!chosen) ShowErrorBox(dynamic_cast<TUiObject*>(Owner), UiText(kTextBadAccount));
    Quiet = quiet;
    return;
  }
  uint16_t text = ValueType == kTypeNumber ? kTextBadNumber
                  : ValueType == kTypeDate ? kTextBadDate
                  : ValueType == kTypeTime ? kTextBadTime
                                           : 0;
  if (!text) return;
  MessageBeep(MB_ICONHAND);
  // The box takes the focus from the field: that loss is not validated again.
  bool quiet = Quiet;
  Quiet = true;
  ShowErrorBox(dynamic_cast<TUiObject*>(Owner), UiText(text));
  Quiet = quiet;
}

void TFieldEditor::ShowValue() {
  // Without an edit window the value becomes the text in Shown, which Paint draws. With one, the
  // window's text is the shown value and Shown is left alone.
  if (!IsInput() || !Edit) {
    PStr text;
    FormatValue(Data, ValueType, Width, Decimals < 0 ? 255 : Decimals, text);
    Shown = Trim(std::string(text.View()));
    return;
  }
  switch (ValueType) {
    case kTypeNumber: SetEditText(NumberInputText(trw::ExtendedFromBytes(Data), Decimals)); break;
    case kTypeDate: {
      DayNum d;
      std::memcpy(&d, Data, sizeof d);
      SetEditText(d == kNoDate ? std::string() : DateInputText(d));
      break;
    }
    case kTypeTime: {
      TimeSecs s;
      std::memcpy(&s, Data, sizeof s);
      // ReadInput stores a negative time when the text cannot be read; it is shown as 0.
      SetEditText(TimeInputText(std::max(s, 0)));
      break;
    }
    default: SetEditText(std::string(reinterpret_cast<const char*>(Data + 1), Data[0])); break;
  }
  // The window now holds the plain form of the value. A caller that wants it fitted to the width
  // calls SetDisplayForm(true) afterwards.
  Overflow = false;
}

// Number fields have two forms: the plain digits for typing and a form fitted to the width for
// reading. Turning the display form off rewrites the window only after an overflow.
void TFieldEditor::SetDisplayForm(bool on) {
  if (!Edit || ValueType != kTypeNumber) return;
  if (!on) {
    if (Overflow) ShowValue();
    return;
  }
  // The text is made from Data and replaces what is in the window, so ReadInput must have run
  // first or the typed digits are lost. A result that starts with an asterisk marks a number too
  // wide for the field.
  std::string shown = NumberDisplayText(NumberInputText(trw::ExtendedFromBytes(Data), Decimals), Width,
                                        GetBit(kFieldNullPad));
  Overflow = !shown.empty() && shown[0] == '*';
  SetEditText(shown);
}

void TFieldEditor::TakeValue(uint8_t type, const void* value) {
  if (!value) return;
  if (IsInput() && Edit) {
    // An input field keeps its own type; a value of another type is not taken.
    if (type != ValueType) return;
    CopyTypedData(Data, value, type);
  } else {
    ValueType = type;
    // An output field takes over the type of each value. Data is cleared first, so no bytes of a
    // longer earlier value remain behind a shorter one.
    std::memset(Data, 0, sizeof Data);
    CopyTypedData(Data, value, type);
  }
  ShowValue();
  // The field being typed in keeps its plain digits; it gets the display form when it loses the
  // focus.
  if (IsInput() && Edit && !Focused) SetDisplayForm(true);
}

void TFieldEditor::MakeEditWindow(TViewingMachine* view) {
  // Calling it again is harmless, as a field with a window returns here. ValueType must be set
  // beforehand, because the alignment to the right is chosen from it.
  if (Edit || !TakesInput() || !view || !view->Window) return;
  DWORD style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | (ValueType == kTypeNumber ? ES_RIGHT : 0);
  if (IsReadOnly()) style |= ES_READONLY;
  Edit = CreateWindowExA(0, "EDIT", "", style, 0, 0, 10, 10, view->Window, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!Edit) return;
  // The pointer is stored before the procedure is replaced, so FieldEditProc finds its field from
  // its first message on.
  SetWindowLongPtrA(Edit, GWLP_USERDATA, LONG_PTR(this));
  WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(Edit, GWLP_WNDPROC, LONG_PTR(FieldEditProc)));
  if (!gEditProc) gEditProc = old;
  HFONT font = view->Font;
  bool made = false;
  if (GetBit(kFieldBold)) made = GetFieldFont(font, true, false);
  SendMessageA(Edit, WM_SETFONT, WPARAM(font), 0);
  // The field's cells hold its width of characters: the control takes no margins of its own.
  SendMessageA(Edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  if (made) SetPropA(Edit, "TrFieldFont", font);  // freed with the view's page
  Control = Edit;
  CreatedX = X, CreatedY = Y;
  PlaceEditWindow();
}

void TFieldEditor::PlaceEditWindow() {
  if (!Edit) return;
  TBlankDevice d{Owner, false};
  if (!d.Usable()) return;
  POINT p = d.Cell(X, Y);
  SIZE s = d.Cells(Width, Height);
  // Each rebuild places all 300 windows again: one already there is not moved.
  RECT r{p.x, p.y, p.x + s.cx + 1, p.y + s.cy};
  // Placed holds the rectangle of the last move. Code that moves the window by another way must
  // change it too, or this test skips a move that is needed.
  if (EqualRect(&r, &Placed)) return;
  Placed = r;
  MoveWindow(Edit, p.x, p.y, s.cx + 1, s.cy, TRUE);
}

void TFieldEditor::Paint(HDC dc, int mode) {
  if (Edit) return;  // the edit window shows it
  if (IsInput()) {
    TFieldObject::Paint(dc, mode);
    return;
  }
  TBlankDevice d{Owner, false};
  if (!dc || !d.Usable()) return;
  POINT p = d.Cell(X, Y);
  SIZE s = d.Cells(Width, Height);
  RECT box{p.x, p.y, p.x + s.cx, p.y + s.cy};
  COLORREF text = TextColor ? COLORREF(*TextColor) : GetSysColor(COLOR_WINDOWTEXT);
  COLORREF back = BackColor ? COLORREF(*BackColor) : GetSysColor(COLOR_BTNFACE);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &box, brush);
  DeleteObject(brush);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SetBkMode(dc, OPAQUE);
  HFONT font = nullptr;
  bool made = GetFieldFont(font, false, false);
  HGDIOBJ old = SelectObject(dc, font);
  std::string shown = Shown;
  bool number = ValueType == kTypeNumber;
  // A number is not shown with digits missing: "1234567" in a width of 5 is drawn as five
  // asterisks. Other texts are just clipped by the box.
  if (number && int32_t(shown.size()) > Width) shown = std::string(size_t(std::min(Width, 200)), '*');
  UINT flags = DT_NOPREFIX | (Height > 1 ? DT_WORDBREAK : DT_SINGLELINE) | (number ? DT_RIGHT : DT_LEFT);
  DrawTextA(dc, shown.c_str(), int(shown.size()), &box, flags);
  // The old font goes back into the device context first; GDI does not allow a font to be deleted
  // while it is selected.
  SelectObject(dc, old);
  if (made) DeleteObject(font);
}

//--- TViewObjectFactory

TBlankObject* TViewObjectFactory::MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) {
  // The view finds its fields by casting to TFieldEditor, so each field of the page has to be made
  // as one. NewElement comes here for fields, which keeps both ways of making them alike.
  if (type == kFieldObject) return new TFieldEditor(editor, 0, 0, 10, 1);
  return TViewElementFactory::MakeForRecord(editor, type, viewFlag);
}

TBlankObject* TViewObjectFactory::NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag) {
  if (int16_t(type) == kFieldObject) return MakeForRecord(editor, kFieldObject, viewFlag);
  return TViewElementFactory::NewElement(editor, type, viewFlag);
}

//--- TViewingMachine

TViewingMachine* TViewingMachine::Construct(TUiObject* parent, const std::string& file, bool compileOnly,
                                            uint32_t options) {
  // The settings that MakeModule reads are stored before anything is loaded. FormulaLines must
  // exist as well, since MakeModule empties it without a check.
  auto* v = new TViewingMachine(parent);
  v->CompileOnly = compileOnly;
  v->ModuleOptions = options;
  v->NoProgress = true;
  if (!v->InitBlank(file, 0)) {
    TUiObject::Free(v);
    return nullptr;
  }
  v->HighlightFlags = 0;
  v->FormulaLines = new TLineList;
  return v;
}

// The blank is only read: the file is not held, and a copy another window
// writes opens without a notice.
int TViewingMachine::OpenBlankFile(const std::string& file) {
  ReadOnly = 1;
  int opened = OpenStream(file);
  // A failed open returns before Stream is used. After a good one the stream is closed and deleted
  // as soon as the content is in memory.
  if (opened == kBlankOpenFailed) return opened;
  LoadContent(false, Quiet);
  Stream->Close();
  delete Stream, Stream = nullptr;
  return opened;
}

void TViewingMachine::Destruct() {
  // The hint and the blank's timers go first, while the window they belong to still exists.
  Hint.Drop();
  for (int32_t i = 0; Window && i < Timers.Count(); ++i) KillTimer(Window, UINT_PTR(Timers.At(i).TimerId));
  FreeModuleByKind(Module);
  // Bold fields have a font of their own, kept as a property of the edit window. It must be taken
  // back and deleted before the base class ends the windows.
  for (TFieldEditor* f : InputFields())
    if (f->Edit)
      if (HANDLE font = RemovePropA(f->Edit, "TrFieldFont")) DeleteObject(font);
  delete FormulaLines, FormulaLines = nullptr;
  TBlankEditor::Destruct();
}

// The list is built anew at each call and holds plain pointers, so it must not be kept across a
// rebuild of the page.
std::vector<TFieldEditor*> TViewingMachine::InputFields() {
  std::vector<TFieldEditor*> out;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i)
    if (auto* f = dynamic_cast<TFieldEditor*>(Objects->Object(i)); f && f->TakesInput()) out.push_back(f);
  return out;
}

bool TViewingMachine::MakeModule() {
  FormulaLines->FreeAll();
  for (const std::string& line : Parts.Formula)
    if (TCStrObj* l = TCStrObj::Create(line.c_str(), line.size())) FormulaLines->Insert(l);
  // A compile-only view ends here with the compiler's answer; no module is made.
  if (CompileOnly) return CompileViewedBlank(this, *Header, FileName, ModuleOptions | 2);
  int kind = kModuleInterpreter;
  if (Header->IsCompiledBlank()) {
    // An out-of-date or missing code file is compiled first.
    std::string code;
    if (NeedsCompile(FileName, code, true) && !CompileViewedBlank(this, *Header, FileName, ModuleOptions)) {
      return false;
    }
    kind = kModuleCode;
  }
  // The old module is freed only once the new one exists, so a failure leaves Module as it was.
  TModuleBase* m = CreateModuleByKind(kind, this, PStr(Header->GetBlankTitle()).b, FileName);
  if (!m) return false;
  FreeModuleByKind(Module);
  Module = m;
  // Compiled code calls each handler through the call its compilation kept; an interpreted blank has none.
  for (int32_t i = 0; i < Parts.Events.Count; ++i) {
    TBlankEvent* e = Parts.Events.EventAt(i);
    e->SetCallCode(kind == kModuleCode ? CompiledHandlerCall(m, EventCallName(e).b) : nullptr);
  }
  return true;
}

void TViewingMachine::AfterCreate() {
  TBlankEditor::AfterCreate();
  CurrentObject = nullptr;
  if (LoadState != kBlankLoaded) return;
  // A failed compilation or module also ends here: no edit window is made and no program runs.
  if (!MakeModule() || CompileOnly) {
    LoadState = kBlankLoadFailed;  // a compile-only view never shows itself
    return;
  }
  if (Header->GetOptionBits() & kHdrAutorun) RunAtOnce = true;
  std::vector<TFieldEditor*> inputs;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i)
    if (auto* f = dynamic_cast<TFieldEditor*>(Objects->Object(i))) {
      // The order matters: ResetValue sets the type, MakeEditWindow picks the alignment from it,
      // and ShowValue then needs the window to write into.
      f->ResetValue();
      f->MakeEditWindow(this);
      f->ShowValue();
    }
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    if (IsLiveObject(o)) o->RefreshControl();  // makes the control
    else if (auto* c = dynamic_cast<TChartViewObject*>(o)) c->KeepPlace();
  }
  // The archive start comes after the fields and controls exist and before the program is
  // prepared.
  ApplyArchiveStart(this);
  RebuildIdentIndex(false);
  inputs = InputFields();
  Current = inputs.empty() ? nullptr : inputs.front();
  // A blank with input fields waits for the user: only its inputs are prepared, unless it is to
  // run at once. A blank without any input has nothing to wait for and runs straight away.
  if (Current && !RunAtOnce) RunBlankProgram(true);
  else Calculated = RunBlankProgram(false);
  ReadAllInputs(true);
  // The inputs are marked after they have been read, so the mark rests on the values left by the
  // program's first step.
  MarkInputsStored(this);
  // Posted, so the focus moves after the window's creation has ended. The Recalc event follows in
  // the same way, and only after a full run that succeeded.
  if (Current) PostMessageA(Window, WmViewSetCurrent, 1, LPARAM(Current));
  if (Calculated) PostMessageA(Window, WmViewRecalcEvent, 0, 0);
  StartTimerEvents();
}

bool TViewingMachine::RunBlankProgram(bool prepareOnly) {
  // Running also keeps a second run from starting inside the first, which could otherwise happen
  // when the program handles messages.
  if (!Module || Running) return false;
  Running = true;
  if (!prepareOnly) DeleteFileA("TRPRINT.TXT");  // a file left by an earlier run must not print again
  bool ok = prepareOnly ? Module->PrepareInputs() : RunModule(Module);
  Running = false;
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return ok;
}

bool TViewingMachine::AllInputsValid() {
  for (TFieldEditor* f : InputFields()) {
    if (f->IsInputValid()) continue;
    // The field is made current before the message, so the user sees which one is meant, and again
    // after it, because the box took the focus. Checking stops at the first invalid field.
    SetCurrent(f);
    f->ShowInputError();
    SetCurrent(f);
    return false;
  }
  return true;
}

void TViewingMachine::ReadAllInputs(bool displayForm) {
  for (TFieldEditor* f : InputFields()) {
    // Each field is read before its form changes, since SetDisplayForm writes the window anew from
    // Data.
    f->ReadInput();
    if (!f->Focused) f->SetDisplayForm(displayForm);
  }
}

void TViewingMachine::RecalcBlank() {
  // The inputs are checked before the page is touched: one invalid field leaves the page and the
  // last results standing.
  if (Busy || Running || !AllInputsValid()) return;
  RebuildAndRun(true);
}

// The inputs are read before the rebuild and again after the program, which may have changed them.
// With full false the program only prepares its inputs, and Calculated and the Recalc event are
// left alone.
void TViewingMachine::RebuildAndRun(bool full) {
  if (Busy || Running) return;
  Busy = true;
  TFieldEditor* keep = Current;
  // Current is emptied so that a field chosen during the rebuild or the run can be told apart; the
  // former one returns only when none was chosen.
  Current = nullptr;
  ReadAllInputs(true);
  RebuildPage();
  bool ok = RunBlankProgram(!full);
  UpdateScroller();
  ReadAllInputs(true);
  if (keep && !Current) Current = keep;
  // SetCurrent takes the focus, so it is called only when this view's frame is the active MDI
  // child. A recalculation in a window behind must not pull the user away.
  if (Window) {
    RedrawWindow(Window, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    if (auto* frame = dynamic_cast<TUiWindow*>(Parent); frame && frame->Window && MdiClient() && MdiClient()->Window &&
                                                      HWND(SendMessageA(MdiClient()->Window, WM_MDIGETACTIVE, 0, 0)) ==
                                                          frame->Window)
      SetCurrent(Current);
  }
  if (full) Calculated = ok;
  Busy = false;
  // The event waits in the message queue until this call has ended and Busy is off again.
  if (full && ok && Window) PostMessageA(Window, WmViewRecalcEvent, 0, 0);
}

//--- the blank's events

bool TViewingMachine::FireBlankEvent(const std::string& name, const std::string& text1, bool fromTimer,
                                     const std::string& text2) {
  PStr eventName{std::string_view(name).substr(0, 255)};
  TBlankEvent* e = FindBlankEvent(eventName.b, &Parts.Events);
  // One handler at a time, and none while the program runs.
  if (!e || !Module || Handler || Running) return false;
  Handler = true;
  uint16_t options = e->GetOptions();
  // The reload option counts only together with refresh, and refresh alone already asks for the
  // symbols to be read again. A timer event without these options leaves around false, so the
  // user's field, focus and screen are not disturbed by each tick.
  bool refresh = options & kEventRefresh;
  bool reload = refresh && (options & kEventReload);
  bool reread = options & (kEventRefresh | kEventReread);
  bool around = !fromTimer || refresh || reload;
  TFieldEditor* keep = nullptr;
  if (around) {
    keep = Current;
    // A half-typed invalid text is not read, so Data keeps its last value while the handler runs.
    if (keep && keep->IsInputValid()) keep->ReadInput();
    Current = nullptr;
  }
  if (reread && !Busy) {
    // Busy blocks a recalculation while the symbols are read. It must be off again before
    // RebuildAndRun, which returns at once when it finds it set.
    Busy = true;
    EnumBlankSymbolsWithLibrary(Module);
    Busy = false;
    if (reload) {
      RebuildAndRun(false);
      if (Window) RedrawWindow(Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  PStr t1{std::string_view(text1).substr(0, 255)}, t2{std::string_view(text2).substr(0, 255)};
  bool ok = FireBlankEventHandler(Module, &Parts.Events, eventName.b, t1.b, fromTimer, t2.b);
  // What the handler left in the module's variables is brought to the page only when it succeeded.
  if (ok && refresh) EnumBlankSymbolsOnly(Module);
  if (around) {
    if (ok) ReadAllInputs(true);
    // A handler may have chosen a field itself; the former one comes back only when it did not.
    if (!Current) Current = keep;
    if (Current && Window && GetFocus() != Current->Edit) SetCurrent(Current);
  }
  Handler = false;
  if (around && Window) {
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
  }
  return ok;
}

bool TViewingMachine::FireKeyEvent(WPARAM key, const std::string& text1, const std::string& text2) {
  // Only F2 to F9 can be events of the blank. The number handed on is that of the key: VK_F2 gives
  // 2.
  if (key < VK_F2 || key > VK_F9) return false;
  std::string name = KeyEventName(int(key - VK_F1) + 1, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
  if (name.empty() || !FindBlankEvent(PStr(name).b, &Parts.Events)) return false;
  FireBlankEvent(name, text1, false, text2);
  return true;  // the key is the event's, whatever its handler answered
}

void TViewingMachine::StartTimerEvents() {
  if (!Window) return;
  std::unique_ptr<TBlankEventList> timers(SelectBlankEventsByPrefix(&Parts.Events, PStr("TIMER:").b));
  if (!timers || timers->Count == 0) return;
  // The running timers are stopped before the list is replaced, since their numbers are known only
  // from it.
  for (int32_t i = 0; i < Timers.Count(); ++i) KillTimer(Window, UINT_PTR(Timers.At(i).TimerId));
  Timers = TTimerEventList();
  // The numbers start well above the hint timer's 666, so Dispatch can tell the two kinds apart.
  int32_t id = 10000;
  for (int32_t i = 0; i < timers->Count; ++i) {
    PStr name;
    timers->EventAt(i)->GetName(name);
    uint16_t period = TimerEventPeriod(name.b);
    if (!period) continue;  // no number, or 0: no timer, silently
    if (SetTimer(Window, UINT_PTR(id), period, nullptr)) Timers.Insert({id, std::string(name.View())});
    ++id;
  }
}

void TViewingMachine::HandleTimer(TUiMessage& m) {
  const TTimerEvent* t = Timers.Find(int32_t(m.WParam));
  // A tick that comes at a bad moment is dropped, not saved up; the next one tries again.
  // TimerEvent keeps a tick from entering while a handler still works on an earlier one.
  if (!t || Running || Handler || TimerEvent || Busy || IsFileDialogOpen()) return;
  TimerEvent = true;
  std::string name = t->EventName;  // the list may change inside the handler
  // A handler that fails stops its timer, so its failure is reported once, not at every tick.
  if (!FireBlankEvent(name, {}, true, {}) && Window) KillTimer(Window, m.WParam);
  TimerEvent = false;
}

// The output field under a point: one showing something on the clicked line
// first, then any.
TFieldEditor* TViewingMachine::OutputFieldAt(int32_t x, int32_t y) {
  TFieldEditor* any = nullptr;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    auto* f = dynamic_cast<TFieldEditor*>(Objects->Object(i));
    if (!f || f->IsInput() || !f->HitTest(x, y)) continue;
    // The first field hit is remembered in case none of the overlapping ones shows any text.
    if (!any) any = f;
    if (!Trim(f->Shown).empty()) return f;
  }
  return any;
}

// The status line shows the current field's comment in place of the caret.
TViewStatus TViewingMachine::GetViewStatus() {
  TViewStatus status = CurrentViewStatus();
  status.readOnly = false;
  StatusText.clear();
  if (Current && !Current->Comment.empty()) {
    StatusText = "   " + Current->Comment;
    std::replace(StatusText.begin(), StatusText.end(), '|', ' ');
  }
  status.hasObject = Current != nullptr;
  // The status points into StatusText, which is a member for that reason: the pointer holds until
  // the next call changes the text.
  status.objectText = StatusText.c_str();
  return status;
}

void TViewingMachine::SetCurrent(TFieldEditor* field) {
  // Current is set before the focus moves. The WM_SETFOCUS that follows finds it equal to the
  // field and does not call back here.
  Current = field;
  if (auto* frame = dynamic_cast<TViewFrame*>(Parent); frame && frame->StatusBar && frame->StatusBar->Window)
    InvalidateRect(frame->StatusBar->Window, nullptr, TRUE);
  if (!field || !field->Edit) return;
  // Scrolling moves the page but not the edit windows; they are placed anew before one gets the
  // focus.
  ScrollObjectIntoView(field, false);
  PlaceEditWindows();
  SetFocus(field->Edit);
}

// The stops are the fields that take input and the live buttons and options,
// in object order; a live control with the focus is where the step starts.
void TViewingMachine::NextInputObject(bool forward, WPARAM key) {
  std::vector<TBlankObject*> stops;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    auto* f = dynamic_cast<TFieldEditor*>(o);
    if ((f && f->TakesInput()) || (IsLiveObject(o) && o->GetControl())) stops.push_back(o);
  }
  if (stops.empty()) return;
  TBlankObject* from = LiveObjectOfWindow(GetFocus());
  if (!from) from = Current;
  auto at = std::find(stops.begin(), stops.end(), from);
  TBlankObject* next;
  // The step wraps round. With stops A, B, C, Tab on C leads to A and Shift+Tab on A to C, while
  // Enter on C finishes the blank. When the start is not among the stops, the step begins at the
  // first or the last one.
  if (at == stops.end()) next = forward ? stops.front() : stops.back();
  else if (forward) {
    if (at + 1 == stops.end()) {
      if (key == VK_RETURN) {
        // Enter after the last input: the blank is complete and kept in its archive.
        RecalcBlank();
        SaveViewToArchive(this, false);
        return;
      }
      next = stops.front();
    } else next = *(at + 1);
  } else next = at == stops.begin() ? stops.back() : *(at - 1);
  // With a single stop the step leads back to the same field, and nothing is done while it has the
  // focus.
  if (next == Current && Current && GetFocus() == Current->Edit) return;
  if (from == Current && Current) {
    // The cursor does not leave an invalid field: the error is shown and the field becomes current
    // again.
    if (!Current->IsInputValid()) {
      Current->ShowInputError();
      SetCurrent(Current);
      return;
    }
    Current->ReadInput();
  }
  if (auto* field = dynamic_cast<TFieldEditor*>(next)) {
    SetCurrent(field);
    return;
  }
  ScrollObjectIntoView(next, false);
  PlaceEditWindows();
  next->Focus();
}

void TViewingMachine::PlaceEditWindows() {
  // The edit windows and live controls are child windows with places of their own, so this must
  // follow each scroll, change of size and rebuilt layout.
  for (TFieldEditor* f : InputFields()) f->PlaceEditWindow();
  for (int32_t i = 0; Objects && i < Objects->Count; ++i)
    if (IsLiveObject(Objects->Object(i)) && Objects->Object(i)->GetControl())
      SendMessageA(HWND(Objects->Object(i)->GetControl()), WmLivePlace, 0, 0);
}

bool TViewingMachine::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
      // A click of a live button or option goes back to it with its number.
      if (HWND c = reinterpret_cast<HWND>(m.LParam); c && HIWORD(m.WParam) == BN_CLICKED && LiveObjectOfWindow(c)) {
        // The button style decides which message the control gets back: a check box is switched,
        // any other button is clicked.
        const bool check = (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
        SendMessageA(c, check ? WmLiveSwitch : WmLiveClick, LOWORD(m.WParam), 0);
        m.Result = 0;
        return true;
      }
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
      if (item && LiveObjectOfWindow(item->hwndItem)) {
        m.Result = SendMessageA(item->hwndItem, WmLiveDrawItem, m.WParam, m.LParam);
        // Whatever the control answered, TRUE tells Windows that the item has been drawn.
        m.Result = TRUE;
        return true;
      }
      break;
    }
    case WmViewNextInput: NextInputObject(true, m.WParam); return true;
    case WmViewPrevInput: NextInputObject(false, m.WParam); return true;
    case WmViewInputInvalid: {
      // The message was posted, so the page may have been rebuilt since. The pointer is only
      // compared with the present input fields until it is found among them.
      auto* f = reinterpret_cast<TFieldEditor*>(m.LParam);
      std::vector<TFieldEditor*> inputs = InputFields();
      if (std::find(inputs.begin(), inputs.end(), f) == inputs.end()) return true;
      // Only a field still invalid brings the cursor back (a recalculation may have moved on).
      if (!f->IsInputValid()) {
        f->ShowInputError();
        SetCurrent(f);
      }
      return true;
    }
    case WmViewQuery: m.Result = kViewAnswer; return true;
    case WmViewSetCurrent: {
      // A live button or check box that took the focus meanwhile keeps it, and
      // so does another window that took it (a chooser opened meanwhile).
      if (LiveObjectOfWindow(GetFocus())) return true;
      if (HWND focus = GetFocus(); focus && focus != Window && !IsChild(Window, focus) &&
                                   !(Parent && Parent->Window && focus == Parent->Window))
        return true;
      auto* f = reinterpret_cast<TFieldEditor*>(m.LParam);
      std::vector<TFieldEditor*> inputs = InputFields();
      if (std::find(inputs.begin(), inputs.end(), f) != inputs.end() && m.WParam) SetCurrent(f);
      return true;
    }
    case WmViewRecalcEvent:
      FireBlankEvent("Recalc", {}, false, {});
      return true;
    case WmViewHintObject: Hint.HintObject(reinterpret_cast<TBlankObject*>(m.LParam)); return true;
    case WM_TIMER:
      if (m.WParam == TBlankHintTimer::kTimerId) {
        Hint.Tick();
        return true;
      }
      if (Timers.Find(int32_t(m.WParam))) {
        HandleTimer(m);
        return true;
      }
      break;
  }
  return TBlankEditor::Dispatch(m);
}

namespace {
// The blank editor's commands that change or store the design.
bool IsDesignCommand(unsigned id) {
  // HandleCommand and AnswerCommandQuery both go by this list and pass these commands to
  // TUniEditor, around the blank editor. One list for both keeps a command's availability in step
  // with what carries it out.
  switch (id) {
    case 1001: case 1002: case 1005: case 1009: case 1012: case 1018: case 1022: case 1024:
    case 14614: case 24330: case 24334: case 45008: case CmdEditorPrintDialog:
    case CmdEditorPrintNow: return true;
  }
  return false;
}
}  // namespace

void TViewingMachine::HandleCommand(TUiMessage& m) {
  // A field's edit window tells of every change: no command of the view.
  if (m.LParam && HIWORD(m.WParam) != 0) {
    DefaultProc(m);
    return;
  }
  if (LOWORD(m.WParam) == kCmdRecalc) {
    RecalcBlank();
    return;
  }
  if (LOWORD(m.WParam) == kCmdBlankSave) return;  // the page is not stored from here
  if (IsArchiveCommand(LOWORD(m.WParam))) {
    // Only the store command passes false here, as does Enter after the last input; the other
    // archive commands pass true like F5.
    SaveViewToArchive(this, LOWORD(m.WParam) != kCmdArchiveStore);
    return;
  }
  if (HandleViewPrintCommand(this, LOWORD(m.WParam))) return;
  // The designer's commands are not the view's; its printing is the text editor's.
  if (IsDesignCommand(LOWORD(m.WParam))) {
    TUniEditor::HandleCommand(m);
    return;
  }
  TBlankEditor::HandleCommand(m);
}

void TViewingMachine::AnswerCommandQuery(TUiMessage& m) {
  if (unsigned(m.WParam) == kCmdRecalc) {
    // Just the current field is checked for the command's state; RecalcBlank checks all the inputs
    // when the command is carried out.
    m.Result = !Current || Current->IsInputValid();
    return;
  }
  if (IsArchiveCommand(unsigned(m.WParam))) {
    m.Result = 1;
    return;
  }
  if (AnswerViewPrintQuery(this, unsigned(m.WParam), m.Result)) return;
  if (unsigned(m.WParam) == 65311 || unsigned(m.WParam) == CmdEditorPreview) {
    m.Result = 1;
    return;
  }
  if (IsDesignCommand(unsigned(m.WParam))) {
    TUniEditor::AnswerCommandQuery(m);
    return;
  }
  TBlankEditor::AnswerCommandQuery(m);
}

int TViewingMachine::ActionListKind() { return kExtActionsBlankView; }

// The custom print settings follow the change; a blank that asks for it is
// recalculated (from the preview: the user is told to).
void TViewingMachine::PrintSetupChanged(bool fromPreview) { AfterPrintSettingsChange(this, fromPreview); }

// These keys arrive when the view itself has the focus and no edit window does. Enter alone is
// swallowed, and Tab goes to the next or the previous stop.
void TViewingMachine::HandleKeyDown(TUiMessage& m) {
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  if ((ctrl || GetKeyState(VK_SHIFT) < 0) && FireKeyEvent(m.WParam, {}, {})) return;
  switch (m.WParam) {
    case VK_RETURN:
      if (ctrl) PostMessageA(Window, WM_COMMAND, kCmdRecalc, 0);
      return;
    case VK_F7: RecalcBlank(); return;
    case VK_F5: SaveViewToArchive(this, true); return;
    case VK_TAB: NextInputObject(GetKeyState(VK_SHIFT) >= 0, m.WParam); return;
  }
  DefaultProc(m);
}

void TViewingMachine::HandleLButtonDown(TUiMessage& m) {
  bool ctrl = m.WParam & MK_CONTROL, shift = m.WParam & MK_SHIFT, alt = GetKeyState(VK_MENU) < 0;
  int32_t x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  // Ctrl alone opens the shown text for changing; every other combination with Ctrl, Shift or Alt
  // can fire a click event of the blank.
  if (ctrl && !shift && !alt) {
    if (TFieldEditor* f = OutputFieldAt(x, y)) {
      unsigned char record[256] = {};
      // The dialog works on a length byte followed by the text: "12.50" gives 5 and its five
      // characters. A longer text is cut to 255.
      record[0] = uint8_t(std::min<size_t>(f->Shown.size(), 255));
      std::memcpy(record + 1, f->Shown.data(), record[0]);
      auto* dialog = NewUiDialog<TOutputValueDialog>(this);
      if (dialog && RunDialogAndFree(dialog, record)) {
        // Only the shown text changes, not Data, so the next value from the program replaces it.
        f->Shown.assign(reinterpret_cast<const char*>(record + 1), record[0]);
        InvalidateRect(Window, nullptr, TRUE);
      }
      return;
    }
  } else if (ctrl || shift || alt) {
    std::string name = ClickEventName(shift, alt, ctrl);
    if (TFieldEditor* f = name.empty() ? nullptr : OutputFieldAt(x, y)) FireBlankEvent(name, f->Text, false, f->Shown);
  }
  SetFocus(Window);
  DefaultProc(m);
}

void TViewingMachine::HandleMouseMove(TUiMessage& m) {
  // The mouse is over the page and not over an edit window: a null object drops the hint and its
  // timer.
  SendMessageA(Window, WmViewHintObject, 0, 0);
  DefaultProc(m);
}

void TViewingMachine::HandleSetFocus(TUiMessage& m) {
  TBlankEditor::HandleSetFocus(m);
  // Posted, so the field takes the focus after the view has finished receiving it. During a run or
  // a rebuild the focus is left alone.
  if (Current && Current->Edit && !Running && !Busy) PostMessageA(Window, WmViewSetCurrent, 1, LPARAM(Current));
}

void TViewingMachine::HandleVScroll(TUiMessage& m) {
  TBlankEditor::HandleVScroll(m);
  PlaceEditWindows();
}

void TViewingMachine::HandleHScroll(TUiMessage& m) {
  TBlankEditor::HandleHScroll(m);
  PlaceEditWindows();
}

void TViewingMachine::HandleSize(TUiMessage& m) {
  TBlankEditor::HandleSize(m);
  PlaceEditWindows();
}

void TViewingMachine::SetBlankTitle(const std::string& text) {
  Header->Title = text.substr(0, 255);
  UpdateCaption();
  if (Window) SetWindowTextA(Window, Header->GetBlankTitle().c_str());
}

bool TViewingMachine::InsertText(const std::string& text) {
  if (!Current || !Current->Edit || Current->IsReadOnly()) return false;
  // The text replaces the selection, or goes in at the caret when nothing is selected, and the
  // user can undo it.
  SendMessageA(Current->Edit, EM_REPLACESEL, TRUE, LPARAM(text.c_str()));
  return true;
}

//--- TBlankViewFrame

TBlankViewFrame* TBlankViewFrame::Create(TUiObject* parent, bool runAtOnce, const std::string& file,
                                         uint32_t options) {
  auto* f = new TBlankViewFrame(parent, file);
  // Both settings have to be in place before the frame makes its view, since CreateView passes
  // them on.
  f->RunAtOnce = runAtOnce;
  f->ModuleOptions = options;
  return TViewFrame::Construct(f, nullptr);
}

TUiWindow* TBlankViewFrame::CreateView(void*) {
  TViewingMachine* v = TViewingMachine::Construct(this, FileName, CompileOnly, ModuleOptions);
  if (!v) return nullptr;
  // The flag is set after Construct but still in time: the view reads it in AfterCreate, when its
  // window is made.
  v->RunAtOnce = RunAtOnce;
  v->SetFrameStatus(true);
  return v;
}

void TBlankViewFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TViewFrame::FillClassInfo(wc);
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), UiText(10001).c_str())) wc.hIcon = h;
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
}

bool TBlankViewFrame::Dispatch(TUiMessage& m) {
  if (m.Msg == WmViewFrameQuery) {
    // The answer marks a frame of a filled blank; GetViewOfWindow asks for it before it takes the
    // window for one.
    m.Result = kViewFrameAnswer;
    return true;
  }
  return TBlankEditorFrame::Dispatch(m);
}

void TBlankViewFrame::AnswerFileQuery(TUiMessage& m) {
  m.Result = 0;
  auto name = reinterpret_cast<const char*>(m.LParam);
  if (m.WParam != kFileWindowBlankView || !name || !name[0] || FileName.empty()) return;
  // Both names are expanded and compared without regard to case, so a relative name finds the same
  // open file.
  if (trw::Upper(ExpandPath(name)) == trw::Upper(ExpandPath(FileName))) m.Result = kFileQueryShown;
}

//--- finding and opening views

TViewingMachine* GetViewOfWindow(TUiObject* window) {
  // Accepts the view itself or its frame; anything else, null included, gives null.
  if (!window) return nullptr;
  if (auto* v = dynamic_cast<TViewingMachine*>(window)) return v;
  if (!window->Window || SendMessageA(window->Window, WmViewFrameQuery, 0, 0) != kViewFrameAnswer) return nullptr;
  auto* frame = dynamic_cast<TBlankViewFrame*>(window);
  return frame ? frame->ViewOf() : nullptr;
}

TViewingMachine* GetActiveBlankView() {
  TUiObject* client = MdiClient();
  if (!client || !client->Window) return nullptr;
  HWND active = HWND(SendMessageA(client->Window, WM_MDIGETACTIVE, 0, 0));
  return active ? GetViewOfWindow(ObjectFromHandle(active)) : nullptr;
}

bool OpenBlankForFilling(const std::string& file, bool runAtOnce) {
  TUiObject* client = MdiClient();
  if (!client) return false;
  std::string path = ExpandPath(file);
  TUiObject* window = TBlankViewFrame::Create(client, runAtOnce, path);
  // ShowOrReuseWindow may put an already open window in place of the new one. The first pointer is
  // kept only to see that difference and is not followed afterwards.
  TUiObject* asked = window;
  bool shown = ShowOrReuseWindow(window, kFileWindowBlankView, path);
  // An open view of the blank was brought forward: it recalculates when asked to run.
  if (shown && runAtOnce && window != asked && window && window->Window)
    if (auto* frame = dynamic_cast<TBlankViewFrame*>(window); frame && frame->View && frame->View->Window)
      PostMessageA(frame->View->Window, WM_COMMAND, kCmdRecalc, 0);
  return shown;
}

// The blank editor's test run: kind 0 a view of its own with the developer's
// compile options, kind 1 an open view of the file brought forward.
void InstallBlankTestRun() {
  // The present hooks are copied first, so that setting the one for the test run leaves the others
  // as they are.
  TBlankEditorHooks hooks = BlankEditorHooks();
  hooks.OpenTestView = [](const std::string& file, int kind) -> int {
    TUiObject* client = MdiClient();
    if (!client) return 0;
    if (kind == 0) {
      TUiObject* window = TBlankViewFrame::Create(client, false, file, ReadDevelopFlags() | 5);
      bool refused = false;
      return window && UiApplication && UiApplication->CreateChecked(window, refused) ? 1 : 0;
    }
    TUiObject* window = TBlankViewFrame::Create(client, false, file);
    TUiObject* asked = window;
    if (!ShowOrReuseWindow(window, kFileWindowBlankView, file)) return 0;
    // The answer is 0 when nothing was opened, 1 for a new view and 2 for an open one brought
    // forward.
    return window != asked ? 2 : 1;
  };
  SetBlankEditorHooks(hooks);
}

//--- compiling without showing

int CompileBlankInView(const std::string& file, uint32_t options, bool minimal) {
  std::string code;
  // The answer is 0 for compiled, 1 for failed and 2 when a minimal batch finds the code file up
  // to date and leaves the blank alone.
  if (minimal && !NeedsCompile(file, code, true)) return 2;
  TViewingMachine* v = TViewingMachine::Construct(nullptr, file, true, options);
  if (!v) return 1;
  v->Quiet = true;  // the batch's log reports the failure
  // The steps that showing the view would bring are called directly here: the file is loaded, and
  // MakeModule in its compile-only form just compiles.
  bool ok = v->OpenBlankFile(file) != kBlankOpenFailed && v->LoadState == kBlankLoaded && v->MakeModule();
  TUiObject::Free(v);
  return ok ? 0 : 1;
}

void InstallBlankBatch() {
  // The typical operations' part stays as their subsystem installed it.
  TBatchDocumentHooks hooks = BatchDocumentHooks();
  hooks.AllBlanks = [](std::vector<TBatchBlank>& blanks) {
    const TBlankList* list = EnsureBlankList();
    if (!list) return false;
    for (const auto& item : *list)
      blanks.push_back({trw::Upper(item->Path()), item->Title, item->Header.IsCompiledBlank()});
    return true;
  };
  hooks.FindBlankFile = [](const std::string& mask) { return FindBlankFile(mask, false); };
  hooks.CompileBlank = [](const TBatchBlank& blank, bool minimal, uint32_t flags) {
    return CompileBlankInView(blank.File, flags, minimal);
  };
  SetBatchDocumentHooks(hooks);
}

//--- the blank language's services

TViewingMachine* GetModuleView(TModuleBase* m) {
  // A handler's module has the blank's module above it, so going up through the parents finds the
  // view for both.
  for (TModuleBase* top = m; top; top = top->GetParent())
    if (TViewingMachine* v = GetViewOfWindow(GetOwnerWindow(top))) return v;
  return nullptr;
}

namespace {

std::string ChartVariable(const TChartObject* c) { return Trim(c->VariableName()); }

// Each chart's data goes into the program's variable of its name before the
// run and comes back after it; the chart is then set anew.
bool BindViewCharts(TViewingMachine* v, TModuleBase* m, int mode) {
  // Mode 0 hands the chart data in and mode 1 takes the results out and prepares the chart again;
  // the output texts of mode 2 do not concern charts.
  if (mode == 2) return true;
  bool all = true;
  for (int32_t i = 0; i < v->Objects->Count; ++i) {
    auto* c = dynamic_cast<TChartViewObject*>(v->Objects->Object(i));
    if (!c || ChartVariable(c).empty()) continue;
    PStr name{std::string_view(ChartVariable(c)).substr(0, 255)};
    TBlankSymbol symbol;
    symbol.kind = 3;
    symbol.chartData = c->Data;
    if (mode == 0) {
      all = m->SetInputValue(name.b, symbol, kTypeChart, nullptr) && all;
      continue;
    }
    unsigned char value[256] = {};
    uint8_t type = 0;
    all = m->GetOutputValue(name.b, symbol, type, value) && all;
    c->Prepare();
  }
  return all;
}

// Moves values between the page and its program: mode 0 gives the inputs to the module, mode 1
// brings the results back into the fields, mode 2 passes over the output fields for their texts.
bool EnumViewSymbols(TModuleBase* m, int mode) {
  TViewingMachine* v = GetModuleView(m);
  // The fields are the blank program's own: a handler's module run for the
  // window does not declare them.
  if (!v || !v->Objects || v->Module != m) return true;
  bool all = true;
  for (int32_t i = 0; i < v->Objects->Count; ++i) {
    auto* f = dynamic_cast<TFieldEditor*>(v->Objects->Object(i));
    if (!f || Trim(f->Text).empty()) continue;
    PStr name{std::string_view(f->Text).substr(0, 255)};
    unsigned char value[256] = {};
    uint8_t type = 0;
    TBlankSymbol symbol;
    if (f->IsInput()) {
      symbol.kind = 1;
      if (mode == 0) {
        f->ReadInput();
        // The call stands to the left of "&& all", so it is made for every field even after one
        // has failed. Turned round, the fields behind the first failure would be left out.
        all = m->SetInputValue(name.b, symbol, f->ValueType, f->Data) && all;
      } else if (mode == 1 && m->GetOutputValue(name.b, symbol, type, value) && type) {
        f->TakeValue(type, value);
      }
    } else {
      symbol.kind = 2;
      if (mode == 1) {
        bool ok = m->GetOutputValue(name.b, symbol, type, value);
        all = ok && all;
        // Type 0 means that the program has no value for the field, which then keeps what it
        // shows.
        if (ok && type) f->TakeValue(type, value);
      } else if (mode == 2) {
        m->GetOutputText(name.b, symbol, type, value);
      }
    }
  }
  all = BindViewCharts(v, m, mode) && all;
  // Each handler's call is declared: compiled code checks that its compilation kept it.
  for (int32_t i = 0; mode == 0 && i < v->Parts.Events.Count; ++i) {
    TBlankEvent* e = v->Parts.Events.EventAt(i);
    if (!HasHandler(e)) continue;
    TBlankSymbol symbol;
    symbol.kind = 4;
    all = m->SetInputValue(EventCallName(e).b, symbol, 0, nullptr) && all;
  }
  if (v->Window) InvalidateRect(v->Window, nullptr, TRUE);
  return all;
}

// The compiler of a shown blank: its input fields become input graphs, its
// output fields output graphs whose expressions are compiled.
bool DeclareViewGraphs(TFormulaCompiler* c, bool inputs) {
  TViewingMachine* v = GetModuleView(c);
  if (!v || !v->Objects) return true;
  bool all = true;
  for (int32_t i = 0; i < v->Objects->Count; ++i) {
    auto* f = dynamic_cast<TFieldEditor*>(v->Objects->Object(i));
    // Each call declares one side of the page, inputs or outputs; a field without a name cannot be
    // a variable and is passed over.
    if (!f || f->IsInput() != inputs || Trim(f->Text).empty()) continue;
    TGraphDecl g;
    g.Name = PStr(std::string_view(f->Text).substr(0, 255));
    g.Text = f->Text;
    if (inputs) {
      g.Kind = 1;
      g.Type = f->ValueTypeOfInput();
      int decl = f->GetDecl();
      g.DeclMode = decl == 2 ? 2 : decl == 1 ? 1 : 0;
      all = CompileInputGraph(c, g) && all;
    } else {
      g.Kind = 2;
      int32_t index = -1;
      all = CompileOutputGraph(c, g, index) && all;
    }
  }
  // Each event's handler call, under the name the view looks it up by.
  for (int32_t i = 0; inputs && i < v->Parts.Events.Count; ++i) {
    TBlankEvent* e = v->Parts.Events.EventAt(i);
    if (!HasHandler(e)) continue;
    TGraphDecl g;
    g.Name = EventCallName(e);
    g.Kind = 4;
    g.Handler = 2;
    PStrFromHeap(e->GetLibrary(), g.LibName);
    PStrFromHeap(e->GetFunction(), g.FuncName);
    all = CompileInputGraph(c, g) && all;
  }
  for (int32_t i = 0; inputs && i < v->Objects->Count; ++i) {
    auto* chart = dynamic_cast<TChartObject*>(v->Objects->Object(i));
    if (!chart || ChartVariable(chart).empty()) continue;
    TGraphDecl g;
    g.Name = PStr(std::string_view(ChartVariable(chart)).substr(0, 255));
    g.Text = ChartVariable(chart);
    g.Kind = 3;
    g.Type = kTypeChart;
    g.DeclMode = chart->DeclKind == 2 ? 2 : chart->DeclKind == 1 ? 1 : 0;
    all = CompileInputGraph(c, g) && all;
  }
  return all;
}

// The name is a length byte followed by characters. The match is exact, letter case included, and
// the first input field of that name is taken; output fields are not found.
TFieldEditor* FieldByName(TViewingMachine* v, const unsigned char* name) {
  if (!v || !v->Objects || !name) return nullptr;
  std::string want(reinterpret_cast<const char*>(name + 1), name[0]);
  for (int32_t i = 0; i < v->Objects->Count; ++i)
    if (auto* f = dynamic_cast<TFieldEditor*>(v->Objects->Object(i)); f && f->IsInput() && f->Text == want) return f;
  return nullptr;
}
}  // namespace

void InstallBlankViewServices() {
  TBlankServices s;
  s.EnumSymbols = EnumViewSymbols;
  s.GetFieldValue = [](TModuleBase* m, const unsigned char* name, void* value, uint8_t& type) {
    TViewingMachine* v = GetModuleView(m);
    if (!v) return false;
    // A name without an input field still gives true, with type 0 for "no value"; false means that
    // no view belongs to the module.
    type = 0;
    if (TFieldEditor* f = FieldByName(v, name)) {
      f->ReadInput();
      type = f->ValueType;
      CopyTypedData(value, f->Data, type);
    }
    return true;
  };
  s.SetFieldValue = [](TModuleBase* m, const unsigned char* name, const void* value, uint8_t type) {
    TViewingMachine* v = GetModuleView(m);
    if (!v) return false;
    // An unknown name is passed over silently, and TakeValue ignores a value whose type differs
    // from the input field's.
    if (TFieldEditor* f = FieldByName(v, name)) f->TakeValue(type, value);
    return true;
  };
  s.ShowHelp = [](TUiObject* owner, int32_t command) {
    TViewingMachine* v = GetViewOfWindow(owner);
    return v && ShowBlankHelp(v, command);
  };
  SetBlankServices(s);
  SetBlankGraphDeclarer(DeclareViewGraphs);
  InstallViewControlHooks();
  InstallViewPageHooks();
  InstallViewCommandHooks();
}

void InstallBlankViewParams(TSysParamHooks& params) {
  params.BlankFileName = [](TUiObject* owner, PStr& name) {
    TViewingMachine* v = GetViewOfWindow(owner);
    if (!v) return false;
    // These texts go into strings with a one-byte length, so a longer path or section title is cut
    // at 255 characters.
    name = PStr(std::string_view(v->FileName).substr(0, 255));
    return true;
  };
  params.BlankSection = [](TUiObject* owner, PStr& section) {
    TViewingMachine* v = GetViewOfWindow(owner);
    if (!v) return false;
    section = PStr(std::string_view(v->Header->GetPartTitle()).substr(0, 255));
    return true;
  };
  params.SetWindowCaption = [](TUiObject* owner, const unsigned char* caption) {
    // The caption comes as a length byte and characters without a closing zero, so the string is
    // built from the length.
    if (TViewingMachine* v = GetViewOfWindow(owner); v && caption)
      v->SetBlankTitle(std::string(reinterpret_cast<const char*>(caption + 1), caption[0]));
  };
  params.InsertText = [](TUiObject* owner, const unsigned char* text) {
    TViewingMachine* v = GetViewOfWindow(owner);
    return v && text && v->InsertText(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
  };
}
