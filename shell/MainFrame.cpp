// The main frame: command routing, notices, help mode, layout and timers.
#include "shell/MainFrame.h"

#include <algorithm>
#include <cstring>

#include "accounting/ConfigFile.h"
#include "accounting/NewJournal.h"
#include "datawin/exchange/commands/ExchangeCommands.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "shell/AccountingApp.h"
#include "shell/CommandIds.h"
#include "shell/HelpRouting.h"
#include "shell/Indicators.h"
#include "shell/MainWinPlacement.h"
#include "shell/BackupLink.h"
#include "shell/PendingServices.h"
#include "shell/RightsMenu.h"
#include "shell/Splash.h"
#include "winframe/Hotkeys.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiToolbar.h"

const char* const kMainWindowClass = "Tarvel8NetMain";

namespace {

constexpr UINT_PTR kMidnightTimer = 177, kSecondTimer = 178, kBackupTimer = 179;
// Posted to itself after the first notice of changed operations of a burst.
constexpr UINT WmFlushHozOpsNotice = WM_APP + 0x526;

// Nil until SetGuideLinkRunner is called; until then RunGuideLink answers 0.
TGuideLinkRunner gGuideLinkRunner = nullptr;

// The message came from this program: sent on its own thread, which no other
// process can do, naming one of its own windows. The window handle in the
// message alone proves nothing: any sender may put ours there.
bool FromOwnProgram(HWND sender) {
  if (InSendMessageEx(nullptr) != ISMEX_NOSEND) return false;
  DWORD pid = 0;
  return sender && GetWindowThreadProcessId(sender, &pid) && pid == GetCurrentProcessId();
}

bool MidnightAsk() { return AskYesNo(nullptr, trw::UiText(15206), MB_YESNO | MB_ICONQUESTION); }

}  // namespace

void SetGuideLinkRunner(TGuideLinkRunner runner) { gGuideLinkRunner = runner; }

LRESULT RunGuideLink(const std::string& link) { return gGuideLinkRunner ? gGuideLinkRunner(link) : 0; }

bool IsNavigationGuideLink(const std::string& link) {
  // The prefixes in the order the link runner tries them; the first that
  // matches names the link's kind.
  static const char* const kPrefixes[] = {"menu",     "blanklist", "operlist", "account", "chart", "function",
                                          "start",    "blank",     "archive",  "operation", "help", "edit"};
  static const char* const kNavigation[] = {"help", "menu", "blank", "chart", "account"};
  // The order matters where one prefix begins another: "blanklist5" stops at "blanklist", which is
  // no navigation, while "blank5" reaches "blank" and is allowed. The comparison is
  // case-sensitive, and a link without a known prefix is refused.
  for (const char* p : kPrefixes) {
    if (link.compare(0, std::strlen(p), p) != 0) continue;
    return std::any_of(std::begin(kNavigation), std::end(kNavigation), [&](const char* n) { return std::strcmp(n, p) == 0; });
  }
  return false;
}

bool IsWindowCommandEnabled(HWND window, uint16_t command) {
  return window && SendMessageA(window, WmUiQueryCommandEnabled, command, 0) != 0;
}

bool RunMidnightCheck(TMidnightState& state, DayNum today, DayNum& programDate, DayNum& newJournalDate,
                      uint16_t mode, bool (*ask)()) {
  bool moved = false;
  // The date moves only if the program date still equals the day last seen, so a date the user set
  // by hand stays. With day and program date 100, today 101 and mode 1, a yes sets both dates to
  // 101; with program date 95 nothing is asked. Bit 1 of the mode turns the check on, and bit 2
  // skips the question.
  if (today != state.Day && state.Day == programDate && !state.Guard && (mode & 1)) {
    // Further timer ticks can arrive while the question is open; the guard keeps them from asking
    // it again.
    state.Guard = true;
    if ((mode & 2) || (ask && ask())) {
      programDate = today;
      newJournalDate = today;
      moved = true;
    }
    state.Guard = false;
  }
  // Stored whatever the answer was, so a refused change is not asked about again until the next
  // day.
  state.Day = today;
  return moved;
}

//--- construction

TMainFrame::TMainFrame(TFrameCommands* commands, TMenuNode* tree, const char* title, THotkeyList* hotkeys)
    : TUiMdiFrame(title, nullptr), Commands(commands) {
  LoadMainWinPlacement(this);
  StatusBar = new TMainStatusBar(this);
  // The frame's style bits are the toolbar's own flat and text options.
  Toolbar = TUiToolbar::Construct(this, ToolbarStyle & (TUiToolbar::kFlat | TUiToolbar::kTexts));
  MenuBar = BuildMenuFromTree(this, tree, hotkeys);
  Id = reinterpret_cast<INT_PTR>(MenuBar);
  int count = GetMenuItemCount(MenuBar);
  // The window menu is found by its content: the first top-level menu that directly holds an entry
  // in the window command range. Nested submenus give the identifier -1 and so never match. When
  // none is found, WindowMenuPos is left as it was.
  for (int i = 0; i < count; ++i) {
    HMENU sub = GetSubMenu(MenuBar, i);
    bool found = false;
    for (int j = 0, n = sub ? GetMenuItemCount(sub) : 0; j < n && !found; ++j) {
      UINT id = GetMenuItemID(sub, j);
      found = id >= cm::WindowMenuFirst && id <= cm::WindowMenuLast;
    }
    if (found) {
      WindowMenuPos = i;
      break;
    }
  }
  if (Commands) Commands->RegisterWindowCommands(this);
  WheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  // Starting from today means that the first timer tick after the start sees no change of day.
  Midnight.Day = TodayDayNum();
}

const char* TMainFrame::ClassName() { return kMainWindowClass; }

void TMainFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TUiMdiFrame::FillClassInfo(wc);
  // Without these styles a resize does not invalidate the whole client area, which would make the
  // frame flicker; Layout moves the children itself.
  wc.style &= ~(CS_HREDRAW | CS_VREDRAW);
  HINSTANCE inst = GetModuleHandleA(nullptr);
  // If the resource is missing, the icons set by the base class stay.
  if (HICON icon = LoadIconA(inst, "1MAINICON")) {
    wc.hIcon = icon;
    wc.hIconSm = HICON(LoadImageA(inst, "1MAINICON", IMAGE_ICON, 16, 16, 0));
  }
}

void TMainFrame::CreateClient() {
  TUiMdiFrame::CreateClient();
  Client->ExStyle |= WS_EX_CLIENTEDGE;
}

void TMainFrame::AfterCreate() {
  TUiMdiFrame::AfterCreate();
  UpdateToolbarStates();
  HelpCursor = LoadCursorA(GetModuleHandleA(nullptr), "HELPCURSOR");
  // The periods are in milliseconds: the day is checked every ten seconds, the backup timer ticks
  // every ten minutes and the idle tick every second.
  SetTimer(Window, kMidnightTimer, 10000, nullptr);
  SetTimer(Window, kBackupTimer, 600000, nullptr);
  SetTimer(Window, kSecondTimer, 1000, nullptr);
  RECT r;
  GetClientRect(Window, &r);
  // Places the toolbar, status line and client once by hand, now that their windows can be
  // measured.
  Layout(SIZE_RESTORED, r.right, r.bottom);
}

void TMainFrame::HandleDestroy(TUiMessage& m) {
  // Gives the cursor back and enables the client again while the windows still exist.
  LeaveHelpMode();
  HelpCursor = nullptr;  // a shared resource cursor: nothing to destroy
  KillTimer(Window, kBackupTimer);
  KillTimer(Window, kMidnightTimer);
  KillTimer(Window, kSecondTimer);
  for (UINT_PTR t = kIndicatorTimerFirst; t <= kIndicatorTimerLast; ++t) KillTimer(Window, t);
  // The indicators' windows go with the toolbar; the indicators stay registered.
  IndicatorWindows.clear();
  // Saved before the base class handles the destruction, while the window can still be asked for
  // its placement.
  SaveMainWinPlacement(this);
  TUiMdiFrame::HandleDestroy(m);
}

//--- command records

void TMainFrame::AddCommandRecord(const TCommandRecord& record) {
  // The table is kept sorted by command, which the binary search in FindCommandRecord relies on.
  // With 10, 20 and 30 present, 25 goes in before 30, and a second 20 is dropped, so the first
  // record of a command wins.
  auto at = std::lower_bound(CommandTable.begin(), CommandTable.end(), record.Command,
                             [](const TCommandRecord& r, uint16_t c) { return r.Command < c; });
  if (at != CommandTable.end() && at->Command == record.Command) return;
  CommandTable.insert(at, record);
}

const TCommandRecord* TMainFrame::FindCommandRecord(uint16_t command) const {
  auto at = std::lower_bound(CommandTable.begin(), CommandTable.end(), command,
                             [](const TCommandRecord& r, uint16_t c) { return r.Command < c; });
  // The pointer leads into the vector: a later AddCommandRecord may move the records, so it must
  // not be kept.
  return at != CommandTable.end() && at->Command == command ? &*at : nullptr;
}

// Flag 1 marks a command whose toolbar button is kept up to date, flag 2 one that the frame itself
// may enable besides the active window. Duplicates are not filtered: the menu update uses the
// first entry of a command.
void TMainFrame::AddCommandState(uint16_t command, uint16_t flags) { CommandStates.push_back({command, flags}); }

std::string TMainFrame::SelectedHint() const {
  // 0 stands for no selected command, so the table is not searched for it.
  const TCommandRecord* r = SelectedCommand ? FindCommandRecord(SelectedCommand) : nullptr;
  return r ? trw::UiText(r->HintText) : "";
}

//--- targets and states

HWND TMainFrame::ActiveMdiChild() {
  if (!Client || !Client->Window) return nullptr;
  return reinterpret_cast<HWND>(SendMessageA(Client->Window, WM_MDIGETACTIVE, 0, 0));
}

TUiObject* TMainFrame::ActiveWindow(bool mendFocus) {
  HWND focus = GetFocus();
  // With the focus outside the frame and its children, for example in another top-level window,
  // there is no active window at all.
  if (!focus || !Window || (focus != Window && !IsChild(Window, focus))) return nullptr;
  HWND active = ActiveMdiChild();
  // The focus is inside the client but in a document that is not the active one. The active
  // document is taken in its place, and the real focus is moved only when the caller allows it.
  if (active && Client && IsChild(Client->Window, focus) && focus != active && !IsChild(active, focus)) {
    if (mendFocus) SetFocus(active);
    focus = active;
  }
  // A document is asked whether it takes commands itself. If it does not, the nearest window
  // object from the focus upwards is used, which may be a control inside it.
  if (active && (focus == active || IsChild(active, focus)) && SendMessageA(active, WmUiIsCommandTarget, 0, 0))
    return ObjectFromHandle(active);
  for (HWND w = focus; w; w = GetParent(w))
    if (TUiObject* o = ObjectFromHandle(w)) return o;
  return nullptr;
}

TUiObject* TMainFrame::CommandTarget() {
  TUiObject* w = ActiveWindow();
  // The client has no commands of its own, so the frame stands in for it and for a missing active
  // window.
  return (!w || w == Client) ? this : w;
}

// Goes through the menu and all its submenus. An entry listed in CommandStates is enabled if the
// rights allow it and the frame, with flag 2, or the target window says yes.
void TMainFrame::UpdateMenuStates(HMENU menu, TUiObject* target) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      UpdateMenuStates(sub, target);
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    uint32_t right = 0;
    // The rights are asked first and overrule any window that would enable the command.
    bool barred = RightsBarCommand(MenuBar, uint16_t(id), right);
    auto s = std::find_if(CommandStates.begin(), CommandStates.end(), [&](const TCommandState& c) { return c.Command == id; });
    if (s == CommandStates.end()) {
      // An entry no window decides: only the rights grey it, and open it again.
      if (barred || rightsGreyed_.count(uint16_t(id))) {
        // rightsGreyed_ remembers the entries greyed here for lack of rights. Only those are
        // enabled again when the right returns, so an entry greyed for another reason is left
        // alone.
        EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (barred ? MF_GRAYED : MF_ENABLED));
        if (barred)
          rightsGreyed_.insert(uint16_t(id));
        else
          rightsGreyed_.erase(uint16_t(id));
      }
      continue;
    }
    bool on = !barred && (((s->Flags & 2) && IsWindowCommandEnabled(Window, uint16_t(id))) ||
                          (target && IsWindowCommandEnabled(target->Window, uint16_t(id))));
    EnableMenuItem(menu, UINT(i), MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
}

void TMainFrame::UpdateToolbarStates() {
  if (!Toolbar || !Toolbar->Window) return;
  // Only asked: the refresh runs after every message and must not move the focus.
  TUiObject* active = ActiveWindow(false);
  HWND target = active ? active->Window : nullptr;
  for (const TCommandState& s : CommandStates) {
    // Only commands with flag 1 have a toolbar state to refresh.
    if (!(s.Flags & 1)) continue;
    uint32_t right = 0;
    bool on = !RightsBarCommand(MenuBar, s.Command, right) &&
              (((s.Flags & 2) && IsWindowCommandEnabled(Window, s.Command)) || IsWindowCommandEnabled(target, s.Command));
    Toolbar->EnableButton(s.Command, on);
  }
}

// Stacks the toolbar on top, the status line at the bottom and the client between them. It answers
// false, having moved nothing, when the frame is minimised or the client or status line has no
// window yet; WM_SIZE then goes on to the base class.
bool TMainFrame::Layout(UINT sizeType, int width, int height) {
  if (sizeType == SIZE_MINIMIZED || !Client || !Client->Window || !StatusBar || !StatusBar->Window) return false;
  int top = 0;
  if (Toolbar && Toolbar->Window) {
    // A toolbar without buttons would stand as an empty strip, unless it holds indicators.
    bool shown = ToolbarButtons || !IndicatorWindows.empty();
    ShowWindow(Toolbar->Window, shown ? SW_SHOWNA : SW_HIDE);
    if (shown) top = Toolbar->Height();
    for (size_t i = 0; i < IndicatorWindows.size(); ++i)
      IndicatorWindows[i].Window->Relayout(int(i), int(IndicatorWindows.size()));
  }
  int statusHeight = std::max<int>(StatusBar->GetHeight(), 16);
  MoveWindow(StatusBar->Window, 0, height - statusHeight, width, statusHeight, TRUE);
  // With a height of 600, a toolbar of 30 and a status line of 20, the client runs from 30 to 580.
  // In a frame only 40 high the bottom would be 20, above the top, so it is raised to 30 and the
  // client gets no height.
  RECT want{0, top, width, std::max(top, height - statusHeight)};
  RECT now;
  GetWindowRect(Client->Window, &now);
  // GetWindowRect answers in screen coordinates; they are converted to the frame's so the two
  // rectangles can be compared.
  MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&now), 2);
  // An unchanged client is not moved, which spares the documents a needless repaint.
  if (!EqualRect(&want, &now))
    MoveWindow(Client->Window, want.left, want.top, want.right - want.left, want.bottom - want.top, TRUE);
  // Brings the wait window back above the others without moving, sizing or activating it.
  if (WaitWindow && WaitWindow->Window)
    SetWindowPos(WaitWindow->Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void TMainFrame::PlaceIndicators() {
  RECT r;
  GetClientRect(Window, &r);
  // Runs the whole layout at the present size, because the first indicator can make an empty
  // toolbar appear and the last one can make it vanish.
  Layout(SIZE_RESTORED, r.right, r.bottom);
}

TUiObject* TMainFrame::SetWaitWindow(TUiObject* window) {
  // The previous window is handed back so that a nested wait can restore it at its end.
  TUiObject* previous = WaitWindow;
  WaitWindow = window;
  // Once the wait is over, the status line is drawn at once.
  if (!window) RepaintStatus();
  return previous;
}

void TMainFrame::RepaintStatus() { UpdateWindowNow(StatusBar); }

//--- help mode

void TMainFrame::EnterHelpMode() {
  // Without the help cursor the mode cannot begin, and a second entry would overwrite the saved
  // cursor with the help cursor.
  if (!HelpCursor || HelpMode) return;
  HelpMode = true;
  SavedCursor = SetCursor(HelpCursor);
  // Clicks on the document windows reach the frame while the client is off.
  if (Client && Client->Window) EnableWindow(Client->Window, FALSE);
}

void TMainFrame::LeaveHelpMode() {
  // Leaving twice does no harm, so HandleDestroy can call this without asking.
  if (!HelpMode) return;
  HelpMode = false;
  SetCursor(SavedCursor ? SavedCursor : LoadCursorA(nullptr, IDC_ARROW));
  if (Client && Client->Window) EnableWindow(Client->Window, TRUE);
}

// Kind 1 shows the topic of the selected menu command, kind 2 starts from the given window and
// kind 3 from the active one. Whatever yields no topic ends at the help contents.
void TMainFrame::ShowHelpForWindow(int kind, HWND window) {
  if (kind == 1) {
    const TCommandRecord* r = SelectedCommand ? FindCommandRecord(SelectedCommand) : nullptr;
    if (r && r->HelpTopic) {
      ShowGuideTopic(r->HelpTopic);
      return;
    }
  } else if (kind == 2 || kind == 3) {
    if (kind == 3) {
      TUiObject* active = ActiveWindow();
      window = active ? active->Window : nullptr;
    }
    // Asks each window and then its parent for a topic, so the innermost one that knows an answer
    // wins. The climb stops after the frame itself.
    for (HWND w = window; w; w = (w == Window) ? nullptr : GetParent(w)) {
      uint16_t context = 0;
      LRESULT r = SendMessageA(w, WmUiGetHelpContext, 0, kind == 2 ? reinterpret_cast<LPARAM>(&context) : 0);
      // With this answer a window ends the search, and no help is shown, not even the contents.
      if (r == -13) return;
      if (r != 0) {
        ShowGuideTopic(int(r));
        return;
      }
    }
  }
  ShowHelpContents();
}

//--- messages

bool TMainFrame::Dispatch(TUiMessage& m) {
  // Messages with a route go straight to the base class; the cases below handle only those
  // addressed to the frame itself.
  if (m.Route) return TUiMdiFrame::Dispatch(m);
  // WheelMessage is 0 if its registration failed, and must then not match the message WM_NULL,
  // which is also 0.
  if (m.Msg == WheelMessage && WheelMessage) {
    m.Result = HandleWheel(m);
    return true;
  }
  switch (m.Msg) {
    case WM_COMMAND:
      HandleFrameCommand(m);
      return true;
    case WmUiHotkeyCommand: {
      // The hotkey is replayed as a menu command on a copy of the message. The key travels as a
      // separate argument, because LParam must be 0 for the command to count as one from a menu.
      TUiMessage command = m;
      command.Msg = WM_COMMAND;
      command.LParam = 0;
      HandleFrameCommand(command, uint16_t(m.LParam));
      m.Result = command.Result;
      return true;
    }
    case WmUiBroadcast:
      HandleNotice(uint16_t(m.WParam), m.LParam);
      m.Result = 0;
      return true;
    case WmFlushHozOpsNotice: {
      // Cleared before the work, so a notice that arrives during it posts a new flush and is not
      // lost.
      pendingHozOps_ = false;
      // HandleCommand takes the identifier by reference and may change it, so it gets a variable
      // of its own.
      uint16_t id = cm::HozOpsChanged;
      if (Commands) Commands->HandleCommand(id);
      BroadcastToChildren(cm::HozOpsChanged, pendingData_);
      return true;
    }
    case WmUiQueryCommandEnabled: {
      uint32_t right = 0;
      // The rights come first here as well, so a barred command is reported as disabled even if
      // the program would accept it.
      m.Result = Commands && !RightsBarCommand(MenuBar, uint16_t(m.WParam), right) &&
                         Commands->IsCommandEnabled(uint16_t(m.WParam))
                     ? 1
                     : 0;
      return true;
    }
    case WmUiGetCommandText: {
      TUiObject* active = ActiveWindow();
      // The active window may give a text of its own; if it gives none, the hint from the command
      // table is used.
      LRESULT r = (active && active != this) ? SendMessageA(active->Window, WmUiGetCommandText, m.WParam, m.LParam) : 0;
      if (r <= 0 && m.LParam) {
        const TCommandRecord* rec = FindCommandRecord(uint16_t(m.WParam));
        std::string hint = rec ? trw::UiText(rec->HintText) : "";
        // Leaves one byte for the terminator: the caller's buffer must hold kCommandTextSize
        // bytes.
        hint = hint.substr(0, kCommandTextSize - 1);
        std::memcpy(reinterpret_cast<char*>(m.LParam), hint.c_str(), hint.size() + 1);
        r = LRESULT(hint.size());
      }
      m.Result = r;
      return true;
    }
    case WmMainPlaceIndicator:
      PlaceIndicators();
      return true;
    case WM_SIZE:
      // Handled here and kept from the base class, since the default MDI frame processing would
      // size the client over the toolbar and status line.
      if (Layout(UINT(m.WParam), LOWORD(m.LParam), HIWORD(m.LParam))) {
        m.Result = 0;
        return true;
      }
      break;
    case WM_MENUSELECT: {
      UINT flags = HIWORD(m.WParam);
      // Windows reports a closed menu with all flags set and no menu handle; the selected command
      // is then cleared and its hint disappears.
      bool closed = flags == 0xFFFF && m.LParam == 0;
      SelectedCommand = (closed || (flags & (MF_POPUP | MF_SEPARATOR))) ? 0 : LOWORD(m.WParam);
      RepaintStatus();
      break;
    }
    case WM_INITMENUPOPUP:
      // The states are worked out just before a menu opens, against the window that has the focus
      // at that moment.
      UpdateMenuStates(reinterpret_cast<HMENU>(m.WParam), CommandTarget());
      break;
    case WM_ACTIVATE:
      // The splash never stands over another application.
      if (LOWORD(m.WParam) == WA_INACTIVE) CloseSplash(true);
      break;
    case WM_NCACTIVATE:
      if (!m.WParam) CloseSplash(true);
      break;
    case WM_SYSCOMMAND: {
      CloseSplash(true);
      // The system uses the low four bits of the command internally, so they are masked off before
      // the comparison.
      UINT c = UINT(m.WParam) & 0xFFF0;
      // While a wait window is up, the frame can neither be closed nor have its menus opened.
      if (WaitWindow && (c == SC_CLOSE || c == SC_MOUSEMENU || c == SC_KEYMENU)) {
        m.Result = 0;
        return true;
      }
      break;
    }
    case WM_SETCURSOR: {
      // Read as signed, because HTERROR is -2 and would not match as an unsigned word.
      int hit = short(LOWORD(m.LParam));
      if (WaitWindow && (hit == HTCLIENT || hit == HTSYSMENU || hit == HTMENU || hit == HTERROR)) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        m.Result = TRUE;
        return true;
      }
      if (HelpMode) {
        SetCursor(HelpCursor);
        m.Result = TRUE;
        return true;
      }
      break;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.LParam);
      if (Toolbar && header && header->code == TTN_GETDISPINFOA && Toolbar->ToolTipNeedText(header)) {
        m.Result = 0;
        return true;
      }
      break;
    }
    case WM_HELP: {
      auto* info = reinterpret_cast<HELPINFO*>(m.LParam);
      if (info && info->iContextType == HELPINFO_MENUITEM) {
        ShowHelpForWindow(1, nullptr);
        m.Result = TRUE;
        return true;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      if (HelpMode && Client && Client->Window) {
        // The coordinates are signed too: on a second monitor or during a capture they can be
        // negative.
        POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
        MapWindowPoints(Window, Client->Window, &p, 1);
        // The client is disabled in help mode, so the click arrives here and the document under it
        // has to be looked up.
        HWND child = ChildWindowFromPointEx(Client->Window, p, CWP_SKIPINVISIBLE);
        LRESULT topic = (child && child != Client->Window) ? SendMessageA(child, WmUiGetHelpContext, 0, 0) : 0;
        if (LOWORD(topic)) {
          LeaveHelpMode();
          ShowGuideTopic(LOWORD(topic));
        } else {
          // A click that finds no topic only beeps, and help mode goes on.
          MessageBeep(0);
        }
      }
      break;
    case WM_NCLBUTTONDOWN:
      // Clicks on the caption and borders are refused in help mode, but the menu still opens, so
      // that a command can be picked to see its help.
      if (HelpMode && m.WParam != WPARAM(HTMENU)) {
        MessageBeep(0);
        m.Result = 0;
        return true;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (HelpMode && m.WParam == VK_ESCAPE) {
        LeaveHelpMode();
        m.Result = 0;
        return true;
      }
      break;
    case WM_TIMER:
      switch (m.WParam) {
        case kMidnightTimer: MidnightCheck(); return true;
        case kSecondTimer: return true;  // keeps the idle work going
        case kBackupTimer:
          BackupOnTimer(Window);
          return true;
        default:
          if (m.WParam >= kIndicatorTimerFirst && m.WParam <= kIndicatorTimerLast) {
            // The timer number gives the kind: timer 181 is 181 - 180 + 1 = kind 2.
            if (Commands) Commands->RefreshIndicator(int(m.WParam - kIndicatorTimerFirst + 1));
            return true;
          }
      }
      break;
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
      // Data with another tag is not ours and goes on to the base class.
      if (data && data->dwData == kGuideLinkData) {
        m.Result = HandleCopyData(reinterpret_cast<HWND>(m.WParam), data);
        return true;
      }
      break;
    }
    case WM_QUERYENDSESSION:
      m.Result = TRUE;
      return true;
    case WM_ENDSESSION:
      // WParam is nonzero only when the session really ends; if the shutdown was called off,
      // nothing is saved.
      if (m.WParam) SaveAtEndSession();
      m.Result = 0;
      return true;
  }
  return TUiMdiFrame::Dispatch(m);
}

void TMainFrame::DefaultProc(TUiMessage& m) {
  // A command that the windows left reaches the dispatcher before the
  // frame's own default processing.
  if (routing_ && m.Msg == WM_COMMAND && m.Window == Window) {
    // Instead of processing the command, this only notes that it came through unhandled;
    // HandleFrameCommand reads the note and goes on with the dispatcher.
    leftByWindows_ = true;
    return;
  }
  TUiMdiFrame::DefaultProc(m);
}

// A command passes through fixed stages: help mode, rights, the frame's own help and exit
// commands, the active window, the frame's window classes, and last the program's dispatcher. A
// stage that takes it ends the route.
void TMainFrame::HandleFrameCommand(TUiMessage& m, uint16_t key) {
  uint16_t id = LOWORD(m.WParam);
  THotkeyCommandScope from(id, key);
  m.Result = 0;
  if (HelpMode) {
    // In help mode the chosen command is explained, not run. Choosing the help command itself just
    // ends the mode.
    LeaveHelpMode();
    if (id != cm::HelpMode) {
      const TCommandRecord* r = FindCommandRecord(id);
      if (r && r->HelpTopic) ShowGuideTopic(r->HelpTopic);
    }
    return;
  }
  // A toolbar button's command is a menu command.
  if (Toolbar && Toolbar->Window && reinterpret_cast<HWND>(m.LParam) == Toolbar->Window) m.LParam = 0;
  // The rights close a command however it comes: menu, accelerator, toolbar
  // or a posted message.
  if (m.LParam == 0) {
    uint32_t right = 0;
    if (RightsBarCommand(MenuBar, id, right)) {
      ShowMissingRight(right);
      return;
    }
  }
  switch (id) {
    case cm::HelpWindow: ShowHelpForWindow(3, nullptr); return;
    case cm::HelpContents: ShowHelpContents(); return;
    case cm::HelpOfKind: ShowHelpForWindow(HIWORD(m.WParam), reinterpret_cast<HWND>(m.LParam)); return;
    case cm::HelpMode:
      // With nothing to show, help mode would only swallow the next command.
      if (HelpAvailable()) EnterHelpMode();
      return;
    case cm::Exit: TUiMdiFrame::Dispatch(m); return;
  }
  if (m.LParam == 0) {
    TUiObject* active = ActiveWindow();
    if (active && active != this && active != Client && active->Window) {
      LRESULT r = SendMessageA(active->Window, WM_COMMAND, m.WParam, m.LParam);
      // A result of 0 alone proves nothing, since windows that ignore a command also answer 0. It
      // counts as done only if the window also says the command is enabled for it.
      if (r == 0 && IsWindowCommandEnabled(active->Window, id)) return;
    }
  }
  // Handling one command can send another through here, so the outer call's routing state is saved
  // and put back.
  bool wasRouting = routing_, wasLeft = leftByWindows_;
  routing_ = true;
  leftByWindows_ = false;
  TUiMdiFrame::Dispatch(m);
  bool left = leftByWindows_;
  routing_ = wasRouting;
  leftByWindows_ = wasLeft;
  if (!left) return;
  uint16_t command = id;
  if (Commands) Commands->HandleCommand(command);
  // The dispatcher sets the identifier to 0 when it has taken the command; otherwise the default
  // processing gets it.
  if (command == 0) return;
  TUiMdiFrame::DefaultProc(m);
}

void TMainFrame::BroadcastToChildren(uint16_t id, LPARAM data) {
  if (!Client || !Client->Window) return;
  // The handles are collected first, because a document may close itself or others while handling
  // the notice and break a walk along live siblings. IsWindow then skips those already gone.
  std::vector<HWND> children;
  for (HWND w = GetWindow(Client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) children.push_back(w);
  for (HWND w : children)
    if (IsWindow(w)) SendMessageA(w, WM_COMMAND, id, data);
}

void TMainFrame::HandleNotice(uint16_t id, LPARAM data) {
  if (id == cm::RepaintStatus) {
    RepaintStatus();
    return;
  }
  if (id == cm::HozOpsChanged) {
    // A burst of these notices is handled once, after the last of it.
    pendingData_ = data;
    // Only the first notice of a burst posts the flush; later ones just replace the data, so the
    // documents receive the latest.
    if (!pendingHozOps_) {
      pendingHozOps_ = true;
      PostMessageA(Window, WmFlushHozOpsNotice, 0, 0);
    }
    return;
  }
  // The dispatcher may clear its copy, but the documents get the notice in any case, with the
  // original identifier.
  uint16_t command = id;
  if (Commands) Commands->HandleCommand(command);
  BroadcastToChildren(id, data);
  if (id == cm::LayoutFrame) {
    RECT r;
    GetClientRect(Window, &r);
    Layout(SIZE_RESTORED, r.right, r.bottom);
  }
  // The fonts changed: the toolbar's tooltips take the hint font anew.
  if (id == cm::TooltipFont && Toolbar) Toolbar->RenewTooltipFont();
}

void TMainFrame::MidnightCheck() {
  // The general settings' further flags (word 12) hold the midnight mode in their two low bits.
  uint16_t mode = SettingsWord(OptionsBlock, 12) & 3;
  // The program date is the one the journal and the programs read.
  RunMidnightCheck(Midnight, TodayDayNum(), WorkDate, NewJournalDate, mode, MidnightAsk);
}

LRESULT TMainFrame::HandleCopyData(HWND sender, const COPYDATASTRUCT* data) {
  // Less than one wide character cannot hold a link.
  if (!data->lpData || data->cbData < sizeof(wchar_t)) return 0;
  std::wstring wide(static_cast<const wchar_t*>(data->lpData), data->cbData / sizeof(wchar_t));
  // The sender's text need not end in a terminator, so it is copied by its length and then cut at
  // the first zero, if there is one.
  wide.resize(std::wcslen(wide.c_str()));
  // Two bytes for each wide character cover the single- and double-byte system code pages.
  std::string link(wide.size() * 2 + 1, '\0');
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), int(wide.size()), link.data(), int(link.size()), nullptr, nullptr);
  // A failed conversion leaves an empty link, and a longer one is cut to 255 bytes.
  link.resize(std::min(n > 0 ? n : 0, 255));
  // Another program may only move the user around, never run anything.
  if (!FromOwnProgram(sender) && !IsNavigationGuideLink(link)) return 0;
  return RunGuideLink(link);
}

LRESULT TMainFrame::HandleWheel(TUiMessage& m) {
  // The registered message carries the distance in the low word, while WM_MOUSEWHEEL wants it in
  // the high word: -120, or 0xFF88, becomes 0xFF880000. The keys are added in the low word.
  WPARAM wp = WPARAM(uint16_t(m.WParam)) << 16;
  if (GetKeyState(VK_CONTROL) < 0) wp |= MK_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) wp |= MK_SHIFT;
  HWND w = GetFocus();
  if (!w) return SendMessageA(Window, WM_MOUSEWHEEL, wp, m.LParam);
  LRESULT r = 0;
  // Offers the message to the focused window and then to its parents until one gives a nonzero
  // answer.
  for (HWND desktop = GetDesktopWindow(); w && w != desktop; w = GetParent(w)) {
    r = SendMessageA(w, WM_MOUSEWHEEL, wp, m.LParam);
    if (r) break;
  }
  return r;
}

// An exchange file dropped on the window is loaded; other files go to the
// application's AcceptFile hook.
bool TMainFrame::FileDropped(const PStr& name) {
  OpenFileByName(std::string(name.View()));
  return true;
}

//--- status line

TTaggedStrNode* TMainStatusBar::GetPanes() {
  TTaggedStrNode* panes = frame_->Commands ? frame_->Commands->GetStatusPanes() : nullptr;
  std::string hint = frame_->SelectedHint();
  if (!hint.empty()) {
    PStr text(hint);
    // The hint goes in front of the program's panes; if its node cannot be made, they are shown
    // without it.
    if (TTaggedStrNode* node = NewTaggedStrNode(text, kPaneFill, panes)) panes = node;
  }
  return panes;
}
