// The advanced editor's frame and the wrapper of its control.
#include "editors/AdvEditor.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/FindInFiles.h"
#include "editors/LangCommands.h"
#include "editors/RecentPlaces.h"
#include "editors/TUniEditor.h"
#include "winframe/OutputPanes.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMessage.h"
#include "winframe/TViewFrame.h"

namespace {
// Puts an outside text control inside an MDI frame and makes it behave like the program's own
// editors. The frame owns the TAdvEditor wrapper and the TEditorKind, which supplies titles,
// dialogs and the rules of its text type. The control's window is subclassed, so keys, timers and
// commands meet the wrapper first; commands reaching the frame go to the same HandleCommand, which
// leaves the unknown ones to the kind. Caret and change notices come back through the frame's
// Dispatch and feed the status bar. The order is fixed: objects first, then the frame window, then
// AfterCreate makes the control and loads the file.
const char* const kWrapperProp = "TrAdvEditor";
constexpr int kStatusTextMax = 255;
}  // namespace

std::wstring WideOf(const std::string& text) {
  if (text.empty()) return {};
  // Code page 1251 has one byte per character, so as many wide characters as bytes are enough. The
  // string is then cut to the count really converted, 0 on failure.
  std::wstring wide(text.size(), L'\0');
  int n = MultiByteToWideChar(1251, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(std::max(n, 0)));
  return wide;
}

std::string AnsiOf(const wchar_t* text, int length) {
  if (!text || length <= 0) return {};
  std::string ansi(size_t(length), '\0');
  // Characters that 1251 lacks become "?". One byte per UTF-16 unit is enough, so the buffer of
  // length bytes cannot be too small.
  int n = WideCharToMultiByte(1251, 0, text, length, ansi.data(), length, "?", nullptr);
  ansi.resize(size_t(std::max(n, 0)));
  return ansi;
}

//--- the wrapper

TAdvEditor* TAdvEditor::Create(TAdvEditFrame* frame, const std::string& file, TEditorKind* kind) {
  if (!EditorControl || !kind) return nullptr;
  auto* e = new TAdvEditor;
  e->Binding = EditorControl;
  e->Frame = frame;
  e->FileName = file.substr(0, 255);
  e->Kind = kind;
  kind->SetEditor(e);
  e->MenuExt = kind->CreateMenuExtension();
  // StartingMode reads Kind and FileName, so both have to be set before this call.
  e->Mode = e->StartingMode();
  e->Settings = GetEditorSettings();
  if (kind->WantsColouring()) e->Colourer = NewColourer();
  return e;
}

TAdvEditor::~TAdvEditor() {
  // The control goes first, because messages sent while it closes pass through ControlProc, which
  // uses MenuExt and Kind. If its window is already gone, WM_NCDESTROY has cleared Ctrl and
  // nothing is destroyed twice.
  if (Ctrl && Binding) Binding->DestroyCtrl(Ctrl);
  delete MenuExt;
  delete Colourer;
}

int32_t TAdvEditor::StartingMode() {
  if (Kind->DetectsCodeMode() && Kind->IsFileBased()) return Kind->CodeModeOfFile(FileName);
  return Kind->DefaultCodeMode();
}

bool TAdvEditor::CreateControl() {
  int32_t limits[3] = {300, 512, Kind->ShortLines() ? 255 : 512};
  EdColourRecord colouring{&ColourLine, Colourer};
  RECT zero{0, 0, 0, 0};
  EdCreateRecord record{Frame->Window, &zero, 0, Kind->IsReadOnly() ? kEdReadOnly : 0, &Settings,
                        Colourer ? &colouring : nullptr, 2, limits};
  Ctrl = Binding->CreateCtrl(&record);
  if (!Ctrl) return false;
  CtrlWindow = Binding->GetHwnd(Ctrl);
  if (!CtrlWindow) return false;
  // The property must be in place before the procedure is swapped: ControlProc finds its object
  // through it, and without it messages would go to DefWindowProc, past the control's own
  // procedure.
  SetPropA(CtrlWindow, kWrapperProp, this);
  PreviousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(CtrlWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TAdvEditor::ControlProc)));
  if (Kind->WatchesFile()) Timer = SetTimer(CtrlWindow, kFileWatchTimer, 1000, nullptr);
  return true;
}

bool TAdvEditor::LoadInitial() {
  if (!Kind->IsFileBased()) return true;
  // Cancelling the dialog makes the load fail, and AfterCreate then refuses the whole window.
  if (Kind->AsksWhenMissing() && !FileExistsFF(FileName)) {
    std::string name = FileName;
    int32_t mode = Mode;
    if (!Kind->AskOpenName(name, mode)) return false;
    FileName = name, Mode = mode;
  }
  if (!LoadFile(FileName, Mode)) return false;
  Kind->AfterLoad();
  return true;
}

void TAdvEditor::RememberFileTime(const std::string& name) {
  if (!Kind->WatchesFile()) return;
  uint32_t stamp = 0;
  // 0 stands for an unknown time and switches the check in CheckFileChanged off.
  FileTime = FileDateStamp(name, &stamp) ? stamp : 0;
}

bool TAdvEditor::LoadFile(const std::string& name, int32_t mode) {
  if (name.empty()) return false;
  if (!FileExistsFF(name)) {
    // A missing file is created empty so that the control has something to load. CREATE_NEW does
    // not touch a file that appeared in the meantime, and a failure here shows up in the load
    // below.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  std::wstring wide = WideOf(name);
  // The control gets the mode by pointer and may change it; Mode takes the value over after a
  // successful load.
  int32_t newMode = mode;
  bool ok = Binding->LoadFile(Ctrl, wide.c_str(), &newMode);
  if (ok) {
    Mode = newMode;
    RememberFileTime(name);
  }
  return ok;
}

// Does not clear Modified; Save and SaveAs do that themselves once this has succeeded.
bool TAdvEditor::SaveFile(const std::string& name, int32_t mode) {
  std::wstring wide = WideOf(name);
  bool ok = Binding->SaveFile(Ctrl, wide.c_str(), mode);
  if (ok) {
    Mode = mode;
    RememberFileTime(name);
  }
  return ok;
}

void TAdvEditor::RepaintStatus() {
  if (Frame && Frame->Status) UpdateWindowNow(Frame->Status);
}

void TAdvEditor::SetModified(bool on) {
  Modified = on;
  RepaintStatus();
}

bool TAdvEditor::Save() {
  KeepBakCopy(FileName);  // a failed copy does not stop the save
  // On failure Modified stays set and AfterSave is not run, so the document still counts as
  // unsaved.
  if (!SaveFile(FileName, Mode)) return false;
  SetModified(false);
  Kind->AfterSave();
  return true;
}

void TAdvEditor::Open() {
  std::string name = FileName;
  int32_t mode = Mode;
  // FileName changes after the load has succeeded, so a cancelled dialog or a failed load keeps
  // the old name and title.
  if (!Kind->AskOpenName(name, mode) || !LoadFile(name, mode)) return;
  FileName = name;
  Modified = 0;
  Kind->AfterLoad();
  Frame->UpdateTitle();
  RepaintStatus();
}

void TAdvEditor::SaveAs() {
  std::string name = FileName;
  int32_t mode = Mode;
  if (!Kind->AskSaveName(name, mode)) return;
  // Writing a closed library is an export: FileName, Mode and Modified stay as they were and the
  // editor remains on its source.
  if (mode == kModeClosedLib) {
    WriteClosedLibrary(AddDefaultExt(name, "kcl"));
    return;
  }
  if (!SaveFile(name, mode)) return;
  FileName = name;
  Mode = mode;
  Kind->AfterSave();
  Frame->UpdateTitle();
  SetModified(false);
}

void TAdvEditor::SetMode(int32_t mode) {
  if (mode == Mode) return;
  // Unsaved changes are written in the old mode first, since the reload below replaces the text.
  // After a Yes the file is written again in the new mode; after a No its bytes stay and are
  // merely read in the new mode.
  if (Modified) Save();
  Mode = mode;
  if (AskYesNo(Frame, trw::UiText(10449), kMbYesNo | kMbDefButton2)) Save();
  LoadFile(FileName, Mode);
  SetModified(false);
}

void TAdvEditor::SetText(const std::string& text) {
  std::wstring wide = WideOf(text);
  Binding->LoadText(Ctrl, wide.c_str(), int32_t(wide.size()) - 1);
  Mode = StartingMode();
  RepaintStatus();
}

bool TAdvEditor::InsertText(const std::string& text) {
  std::string lf = text;
  std::replace(lf.begin(), lf.end(), '\r', '\n');
  std::wstring wide = WideOf(lf);
  return Binding->InsertText(Ctrl, wide.c_str());
}

int32_t TAdvEditor::LineCount() { return Ctrl ? Binding->GetLineCount(Ctrl) : 0; }

std::string TAdvEditor::LineText(int32_t line, int32_t flag) {
  int32_t length = 0;
  // Asked twice: without a buffer for the length, then with one of that length plus a terminator.
  // The result is cut to 255 characters; a missing control, a failed call or an empty line gives
  // an empty string.
  if (!Ctrl || !Binding->GetLine(Ctrl, line, &length, nullptr, flag) || length <= 0) return {};
  std::wstring buffer(size_t(length) + 1, L'\0');
  int32_t got = length;
  if (!Binding->GetLine(Ctrl, line, &got, buffer.data(), flag)) return {};
  return AnsiOf(buffer.data(), std::min({got, length, 255}));
}

bool TAdvEditor::GetCaret(int32_t& column, int32_t& line) {
  EdPosition p{-1, -1};
  if (!Ctrl || !Binding->GetPosition(Ctrl, &p)) return false;
  column = p.column, line = p.line;
  return true;
}

// Both numbers count from 0, and the line comes first here, while GetCaret hands out the column
// first.
void TAdvEditor::MoveCaret(int32_t line, int32_t column) {
  if (Ctrl) Binding->SetCaretPosition(Ctrl, line, column);
}

TLineReader TAdvEditor::LineReader() {
  // The line count is taken once, when the reader is made, so a reader suits one pass over
  // unchanged text. It holds this editor's pointer and must not outlive it.
  return [this, n = LineCount()](int32_t i, std::string& text) {
    if (i >= n) return false;
    text = LineText(i);
    return true;
  };
}

bool TAdvEditor::WriteClosedLibrary(const std::string& name) { return WriteClosedLibraryLines(name, LineReader()); }

void TAdvEditor::GotoPosition(WPARAM flags, LPARAM position) {
  if (flags & kGotoLastLine) {
    MoveCaret(std::max(LineCount() - 1, 0), 0);
  } else {
    int32_t column = LOWORD(position), line = HIWORD(position);
    if (line != 0 && column == 0) column = 1;
    if (line != 0 && column != 0) MoveCaret(std::min(line, std::max(LineCount(), 1)) - 1, column - 1);
  }
  if ((flags & 2) && CanExec(kEdPaste)) Exec(kEdPaste);
  // Posted, so the place is remembered after this message is done, with the caret already moved
  // and the paste finished.
  if (flags & 4) PostMessageA(CtrlWindow, WM_COMMAND, kCmdRememberPlace, 0);
}

// Another program wrote the file: reloaded (the shown text kept as ".bak"),
// after asking when the document has changes of its own.
void TAdvEditor::CheckFileChanged() {
  if (!FileTime) return;
  uint32_t stamp = 0;
  if (!FileDateStamp(FileName, &stamp) || !FileTimeOlder(FileTime, stamp)) return;
  // Stored before the question: after a No the same change is not asked about again at the next
  // tick, but a later write to the file is.
  FileTime = stamp;
  if (Modified && !AskYesNo(Frame, trw::UiText(15334), kMbYesNo)) return;
  std::wstring bak = WideOf(ReplaceExt(FileName, "bak"));
  // Goes to the binding directly, because the wrapper's SaveFile would record the time of the
  // ".bak" file as that of the document.
  Binding->SaveFile(Ctrl, bak.c_str(), Mode);
  LoadFile(FileName, Mode);
  SetModified(false);
}

void TAdvEditor::ReloadSettings() {
  Settings = GetEditorSettings();
  if (Ctrl) Binding->ReloadTuneSettings(Ctrl, &Settings);
}

TCaretText TAdvEditor::CaretText() {
  TCaretText at;
  at.Document = FileName;
  int32_t column = -1, line = -1, length = 0;
  // Without a caret, or on an empty line, the result carries just the document name.
  if (!GetCaret(column, line) || column < 0 || line < 0) return at;
  if (!Binding->GetLine(Ctrl, line, &length, nullptr, 0) || length <= 0) return at;
  std::wstring buffer(size_t(length) + 1, L'\0');
  int32_t got = length;
  if (!Binding->GetLine(Ctrl, line, &got, buffer.data(), 0)) return at;
  got = std::min(got, length);
  // A long line: the 255 characters around the caret.
  int32_t from = got >= 256 && column >= 128 ? column - 127 : 0;
  at.Column = column - from;
  at.Line = AnsiOf(buffer.data() + std::min(from, got), std::min(got - std::min(from, got), 255));
  // The search works on the cut text, so it gets the column within the cut, not the one in the
  // full line.
  if (Kind->HasFileReferences())
    at.Referenced =
        Kind->FindFileReference(at.Line, at.Column, at.ReferenceLine, at.ReferenceColumn, at.ReferenceFile);
  return at;
}

TEditorPlace TAdvEditor::Place() {
  TEditorPlace place;
  place.File = FileName;
  int32_t column = 0, line = 0;
  // Places count from 1, the control from 0. Without a caret the place keeps its default line and
  // column.
  if (GetCaret(column, line)) place.Line = line + 1, place.Column = column + 1;
  return place;
}

// Tries name commands, recent places, the fixed list and the file commands in turn, and gives the
// kind what is left. A false result lets the caller pass the command on to its own default
// handling.
bool TAdvEditor::HandleCommand(unsigned id) {
  if (IsNameCommand(id)) {
    RunNameCommand(id, CaretText());
    return true;
  }
  if (IsRecentPlaceCommand(id)) {
    RunRecentPlaceCommand(id, Place());
    return true;
  }
  switch (id) {
    case 170: Exec(kEdSelectAll); return true;
    case kCmdFindInFiles: {
      TCaretText at = CaretText();
      FindInFiles(MainWindowHandle(), WordAtPos(at.Line, at.Column));
      return true;
    }
    case kCmdRedo: Exec(kEdRedo); return true;
    case kCmdOpenInExplorer:
      if (EditorServiceHooks().ShowFileInExplorer) EditorServiceHooks().ShowFileInExplorer(FileName);
      return true;
    case kCmdEditorSettings: ShowEditorSettings(Frame->Window); return true;
    case 24320: Exec(kEdCut); return true;
    case 24321: Exec(kEdCopy); return true;
    case 24322: Exec(kEdPaste); return true;
    case 24325: Exec(kEdUndo); return true;
    case 24326: Exec(kEdFind); return true;
    case 24327: Exec(kEdReplace); return true;
    case kCmdReloadSettings: ReloadSettings(); return true;
    case CmdEditorPrintDialog: Print(true); return true;
    case CmdEditorPreview: PrintPreview(); return true;
    case CmdEditorPrintNow: Print(false); return true;
  }
  // A kind that does not own the file commands, or is not file based, receives open, save and save
  // as through DoCommand like other unknown ids.
  bool own = Kind->IsFileBased() && Kind->OwnsFileCommands();
  if (own) switch (id) {
      case 24330: Open(); return true;
      case 24333: Save(); return true;
      case 24334: SaveAs(); return true;
    }
  return Kind->DoCommand(id);
}

// The answer is in enabled; the return value is true on all paths, also for ids that the kind
// judges.
bool TAdvEditor::CommandEnabled(unsigned id, bool& enabled) {
  if (IsNameCommand(id)) {
    std::string item;
    enabled = NameCommandState(id, CaretText(), item);
    // Asking for the state also refreshes the menu: the entry was built with an empty name, and
    // its text for the caret's current position is set here.
    if (enabled && MenuExt) MenuExt->SetItemText(id, item);
    return true;
  }
  if (IsRecentPlaceCommand(id)) {
    enabled = RecentPlaceCommandState(id, Place(), MenuExt);
    return true;
  }
  switch (id) {
    case 170: enabled = CanExec(kEdSelectAll); return true;
    case kCmdFindInFiles: enabled = IsOutputPaneReady(); return true;
    case kCmdRedo: enabled = CanExec(kEdRedo); return true;
    case 1020:
    case kCmdEditorSettings:
    case CmdEditorPrintDialog:
    case CmdEditorPreview:
    case CmdEditorPrintNow: enabled = true; return true;
    case 24320: enabled = CanExec(kEdCut); return true;
    case 24321: enabled = CanExec(kEdCopy); return true;
    case 24322: enabled = CanExec(kEdPaste); return true;
    case 24325: enabled = CanExec(kEdUndo); return true;
    case 24326: enabled = CanExec(kEdFind); return true;
    case 24327: enabled = CanExec(kEdReplace); return true;
  }
  bool own = Kind->IsFileBased() && Kind->OwnsFileCommands();
  if (own) switch (id) {
      case 24330:
      case 24334: enabled = true; return true;
      case 24333: enabled = Modified; return true;
    }
  enabled = Kind->IsCommandEnabled(id);
  return true;
}

LRESULT CALLBACK TAdvEditor::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* e = static_cast<TAdvEditor*>(GetPropA(window, kWrapperProp));
  if (!e) return DefWindowProcA(window, message, wParam, lParam);
  bool handled = false;
  // The wrapper sees the message before the control. With handled left false the control gets it
  // as well, even if the wrapper has already acted on it.
  LRESULT r = e->OwnControlMessage(message, wParam, lParam, handled);
  if (handled) return r;
  WNDPROC previous = e->PreviousProc;
  if (message == WM_NCDESTROY) {
    // WM_NCDESTROY is the window's last message. The property and the procedure are put back and
    // the handles cleared, so that the destructor does not destroy the control again; the previous
    // procedure still gets the message for its own cleanup.
    RemovePropA(window, kWrapperProp);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    e->CtrlWindow = nullptr;
    e->Ctrl = nullptr;  // the control is gone with its window
    return CallWindowProcA(previous, window, message, wParam, lParam);
  }
  // The control works first, so the reactions below see its new state, such as the insert mode
  // already toggled when the status bar is repainted.
  r = CallWindowProcA(previous, window, message, wParam, lParam);
  switch (message) {
    case WM_SETFOCUS:
      if (e->MenuExt) e->MenuExt->Attach();
      break;
    case WM_KEYDOWN:
      if (wParam == VK_CAPITAL || wParam == VK_INSERT || wParam == VK_NUMLOCK) e->RepaintStatus();
      else e->Kind->KeyDown(wParam);
      break;
    case WM_SYSKEYDOWN: e->Kind->SysKeyDown(wParam); break;
    case 1534:
      if (e->MenuExt) e->MenuExt->Reattach();
      break;
  }
  return r;
}

LRESULT TAdvEditor::OwnControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Starts as true, so a branch that wants the control to see the message must set it back to
  // false.
  handled = true;
  if (message == WmUiWantsKey()) return Kind->WantsKey(wParam);
  bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  switch (message) {
    case WM_DESTROY:
      // The kind is told while the control and its window still exist.
      Kind->EditorClosed();
      if (Timer) KillTimer(CtrlWindow, Timer), Timer = 0;
      handled = false;
      return 0;
    case WM_KILLFOCUS:
      // Counterpart of the Attach on WM_SETFOCUS: the extension's entries are in the menu while
      // this control has the focus.
      if (MenuExt) MenuExt->Detach();
      handled = false;
      return 0;
    case WM_CONTEXTMENU: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // A context menu called from the keyboard carries -1 for the coordinates, which is 0xFFFF in
      // the low word. The menu then opens at the control's upper left corner.
      if (LOWORD(lParam) == 0xFFFF) {
        p = {0, 0};
        ClientToScreen(CtrlWindow, &p);
      }
      PopupEditMenu(CtrlWindow, p);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_MULTIPLY && RecentPlaceKey(ctrl, shift, GetKeyState(VK_MENU) < 0, Place())) {
        // Swallowing the key press does not stop the WM_CHAR that was translated from it, so the
        // flag drops that one character. Another character arriving first clears the flag, and a
        // later "*" is typed normally.
        skipStar_ = true;  // the "*" the key also types
        return 0;
      }
      handled = false;
      return 0;
    case WM_CHAR:
      if (skipStar_ && wParam == '*') {
        skipStar_ = false;
        return 0;
      }
      skipStar_ = false;
      if (ctrl) {
        unsigned command = 0;
        switch (wParam) {
          // Ctrl with a letter types a control character: 'D' - '@' is 68 - 64 = 4. Shift does not
          // change the code, so its key state is read separately.
          case 'D' - '@': command = shift ? kCmdGotoVariable : kCmdGotoFunction; break;
          case 'E' - '@': command = shift ? kCmdOpenInExplorer : kCmdShowFileInExplorer; break;
          case '\t': command = kCmdContents; break;
          case 'O' - '@': command = kCmdOpenNamedFile; break;
          case 'Z' - '@': command = shift ? kCmdRedo : 24325; break;
        }
        if (command) {
          HandleCommand(command);
          return 0;
        }
      }
      handled = false;
      return 0;
    case WM_COMMAND:
      if (HandleCommand(LOWORD(wParam))) return 0;
      handled = false;
      return 0;
    case WM_TIMER:
      // Timers with other ids are not the wrapper's and go on to the control.
      if (wParam == kFileWatchTimer) {
        CheckFileChanged();
        return 0;
      }
      handled = false;
      return 0;
    case WmUiQueryCommandEnabled: {
      bool enabled = false;
      CommandEnabled(unsigned(wParam), enabled);
      return enabled;
    }
    case WmUiViewGoto: GotoPosition(wParam, lParam); return 0;
  }
  handled = false;
  return 0;
}

//--- the frame

TAdvEditFrame::TAdvEditFrame(TUiObject* parent, const std::string& file, TEditorKind* kind)
    : TCommandWindow(parent, ""), Kind(kind), file_(file) {
  Style = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE;
  Title = kind->GetTitle(file);
  HelpContext = kind->GetHelpContext();
  WindowKind = kind->GetWindowKind();
}

namespace {
// Holds no pane data of its own: the list is built by the frame on each request, so a repaint is
// enough to show a changed state.
class TAdvStatusBar : public TStatusBarWindow {
 public:
  explicit TAdvStatusBar(TAdvEditFrame* frame) : TStatusBarWindow(frame), frame_(frame) {}
  TTaggedStrNode* GetPanes() override { return frame_->StatusPanes(); }

 private:
  TAdvEditFrame* frame_;
};
}  // namespace

TAdvEditFrame* TAdvEditFrame::Create(TUiObject* parent, const std::string& file, TEditorKind* kind) {
  if (!kind) return nullptr;
  auto* f = new TAdvEditFrame(parent, file, kind);
  kind->SetWindow(f);
  f->Status = new TAdvStatusBar(f);
  f->Editor = TAdvEditor::Create(f, file, kind);
  if (!f->Editor) {
    // The kind already belongs to the frame, whose Destruct deletes it, so the caller must not
    // delete it after a null result.
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}

void TAdvEditFrame::Destruct() {
  // The editor must go before the kind: destroying the control sends WM_DESTROY, which calls
  // Kind->EditorClosed.
  delete Editor, Editor = nullptr;
  delete Kind, Kind = nullptr;
  TCommandWindow::Destruct();
}

void TAdvEditFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  wc.style |= CS_DBLCLKS;
  // If the kind's icon cannot be loaded, the one set by the base class stays.
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), Kind->GetIconName().c_str())) wc.hIcon = h;
}

void TAdvEditFrame::AfterCreate() {
  TCommandWindow::AfterCreate();
  // The chain stops at the first failure: there is no load without a control, and a failed or
  // cancelled load makes the window count as refused.
  Loaded = Editor && Editor->CreateControl() && Editor->LoadInitial();
  if (!Loaded) {
    Status = nullptr;  // a child: freed with the frame
    // The qualifier is needed because the frame's own Status, the status bar, hides the base
    // member of that name.
    TUiObject::Status = UiStatusRefused;
    return;
  }
  ShowWindow(Editor->CtrlWindow, SW_SHOW);
  UpdateTitle();
  Editor->RepaintStatus();
}

void TAdvEditFrame::UpdateTitle() {
  if (Window && Editor) SetWindowTextA(Window, Kind->GetTitle(Editor->FileName).c_str());
}

bool TAdvEditFrame::QueryClose() { return Kind->CanClose(); }

bool TAdvEditFrame::IsCommandEnabled(unsigned command) {
  bool enabled = false;
  return Editor && Editor->CommandEnabled(command, enabled) && enabled;
}

void TAdvEditFrame::HandleSize(TUiMessage& m) {
  TCommandWindow::HandleSize(m);
  RECT r;
  GetClientRect(Window, &r);
  // Sizing can happen before the child windows exist, so a missing status bar counts as height 0
  // and the moves are skipped for absent windows.
  int32_t h = Status && Status->Window ? Status->GetHeight() : 0;
  if (Status && Status->Window) MoveWindow(Status->Window, 0, r.bottom - h, r.right, h, TRUE);
  if (Editor && Editor->CtrlWindow) MoveWindow(Editor->CtrlWindow, 0, 0, r.right, std::max<LONG>(r.bottom - h, 0), TRUE);
}

bool TAdvEditFrame::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    case WM_GETMINMAXINFO: {
      // The default handling fills in the other limits first; the minimum size is then set over
      // its result.
      DefaultProc(m);
      auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
      info->ptMinTrackSize = {400, 200};
      m.Result = 0;
      return true;
    }
    case WM_SETFOCUS:
      // The frame takes no input itself. Passing the focus on also attaches the menu extension,
      // through the control's WM_SETFOCUS.
      if (Editor && Editor->CtrlWindow) SetFocus(Editor->CtrlWindow);
      return true;
    case WM_MDIACTIVATE:
      HandleMdiActivate(m);
      DefaultProc(m);
      // LParam names the window being activated. The message also comes on deactivation, when the
      // focus must not be pulled back here.
      if (Editor && Editor->CtrlWindow && reinterpret_cast<HWND>(m.LParam) == Window) SetFocus(Editor->CtrlWindow);
      return true;
    case WM_COMMAND:
      if (Editor && Editor->HandleCommand(LOWORD(m.WParam))) {
        m.Result = 0;
        return true;
      }
      break;
    case WmUiQueryCommandEnabled: m.Result = IsCommandEnabled(unsigned(m.WParam)); return true;
    case WmUiGetHelpContext: m.Result = Kind->GetHelpContext(); return true;
    case WmUiQueryFile: {
      m.Result = 0;
      auto name = reinterpret_cast<const char*>(m.LParam);
      // Both names are expanded to full paths and upper-cased, so a relative name or different
      // letter case still finds the open file.
      if ((m.WParam == 1 || m.WParam == 4) && name && name[0] && Editor &&
          trw::Upper(ExpandPath(name)) == trw::Upper(ExpandPath(Editor->FileName)))
        m.Result = kFileQueryShown;
      return true;
    }
    case WmEdInsertText:
      m.Result = Editor && m.LParam && Editor->InsertText(reinterpret_cast<const char*>(m.LParam));
      return true;
    case WmUiGotoPosition:
      BringWindowForward(Window);
      SetFocus(Window);
      if (Editor && Editor->CtrlWindow) SendMessageA(Editor->CtrlWindow, WmUiViewGoto, m.WParam, m.LParam);
      return true;
    case WmEdPosition:
      if (Editor) {
        // The notice can set Modified but not clear it; that is left to saving and loading.
        if (m.WParam) Editor->Modified = 1;
        if (LONG(m.LParam) == -1) Editor->CaretColumn = Editor->CaretLine = -1;
        else Editor->CaretColumn = HIWORD(m.LParam), Editor->CaretLine = LOWORD(m.LParam);
        Editor->RepaintStatus();
      }
      return true;
    case WmEdNotFound: {
      std::string text = trw::UiText(10123) + AnsiOf(reinterpret_cast<const wchar_t*>(m.LParam),
                                                      int(wcslen(reinterpret_cast<const wchar_t*>(m.LParam)))) +
                         trw::UiText(10124);
      char caption[256] = "";
      if (UiApplication && UiApplication->MainWindow) GetWindowTextA(UiApplication->MainWindow->Window, caption, 255);
      // The result is true for Retry and false for Cancel or a closed box.
      m.Result = MessageBoxA(reinterpret_cast<HWND>(m.WParam), text.c_str(), caption,
                             MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY;
      return true;
    }
  }
  return TCommandWindow::Dispatch(m);
}

TTaggedStrNode* TAdvEditFrame::StatusPanes() {
  if (!Editor) return nullptr;
  std::vector<std::pair<std::string, int32_t>> panes;
  int32_t column = -1, line = -1;
  // The live caret is preferred; if the control cannot give it, the position from the last notice
  // is shown.
  if (Editor->GetCaret(column, line)) Editor->CaretColumn = column, Editor->CaretLine = line;
  panes.push_back({Editor->CaretLine < 0 ? std::string(" ")
                                         : " " + std::to_string(Editor->CaretColumn + 1) + ":" +
                                               std::to_string(Editor->CaretLine + 1) + " ",
                   8});
  panes.push_back({Editor->Modified ? trw::UiText(10235) : " ", 11});
  bool insert = Editor->Ctrl && Editor->Binding->GetMode(Editor->Ctrl, 1);
  panes.push_back({insert ? " " : trw::UiText(10236), 6});
  panes.push_back({(GetKeyState(VK_NUMLOCK) & 1) ? trw::UiText(10241) : " ", 7});
  panes.push_back({(GetKeyState(VK_CAPITAL) & 1) ? trw::UiText(10242) : " ", 7});
  int32_t mode = Editor->Mode;
  panes.push_back({mode == kModeWin ? trw::UiText(10342)
                   : mode == kModeDos866 ? trw::UiText(10343)
                   : (mode == 2 || mode == 4 || mode == 5) ? std::string("UNI")
                                                           : std::string("?"),
                   6});
  panes.push_back({Editor->FileName.substr(0, kStatusTextMax), 200 | kPaneFill});
  TTaggedStrNode* list = nullptr;
  // Nodes are put in front of the list, so going through the panes backwards leaves them in the
  // order they were pushed.
  for (auto it = panes.rbegin(); it != panes.rend(); ++it) list = NewTaggedStrNode(PStr(it->first).b, it->second, list);
  return list;
}

bool IsAdvEditFrame(TUiObject* window) {
  if (!window || !window->Window) return false;
  char name[64] = "";
  GetClassNameA(window->Window, name, sizeof name);
  // Recognised by the window class name, so an object whose window is not yet created does not
  // count.
  return strcmp(name, "AdvEditFrame") == 0;
}

bool OpenAdvancedEditor(TEditorKind* kind, const std::string& file, const TGotoPosition* pos) {
  // Takes the kind over at once, so the early return below frees it. After release the frame is
  // responsible for it.
  std::unique_ptr<TEditorKind> owned(kind);
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  if (!client || !EditorControl || !kind) return false;
  TAdvEditFrame* frame = TAdvEditFrame::Create(client, file, owned.release());
  if (!frame) return false;
  bool refused = false;
  TUiObject* shown = UiApplication->CreateChecked(frame, refused);
  // A refusal in AfterCreate, for instance after a cancelled dialog for a missing file, ends here
  // without a window to go to.
  if (!shown || !shown->Window) return false;
  if (pos) PostGotoPosition(shown->Window, pos);
  return true;
}
