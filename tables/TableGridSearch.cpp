// The table grid's levels, incremental search, find and replace, and sorting.
// Every search asks rows one by one through the data rules, so a search
// tries each text once from where it stands: a database grid may answer a
// row with a query.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "core/Numbers.h"
#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "tables/TEditController.h"
#include "tables/GridSpreadsheet.h"
#include "tables/TablePrinter.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

// Lets a grid row open a nested view and return, finds text in one column by typed keys or by the
// find and replace dialog, and passes sorting on to a refresh. Typed keys and dialog searches both
// test cells through MatchCell and end in MoveTo, but typing wraps around the rows while the
// dialog's scan stops at the end. Dialog notifications come in through DefaultProc and are turned
// into RunFind or ReplaceOnce. Searching can let the grid be destroyed, so a TUiHold is checked
// before members are used again.
constexpr unsigned CmdSortAscending = 117;
constexpr unsigned CmdSortDescending = 118;

//--- levels

bool TTableGrid::RowOpensLevel(int32_t row) {
  // The header, the total row and rows out of range are turned away first, so IsLevelRow is asked
  // only about data rows from 0 to Rows - 1.
  if (row == kHeaderRow || row == kTotalRow || row < 0 || row >= Rows || IsTotalRow(row)) return false;
  return IsLevelRow(row);
}

// The position is saved before anything changes, and levelStack_ owns it until LeaveLevel deletes
// it. The push and the depth count come before OpenLevel so that a failed opening can be undone by
// LeaveLevel, which does nothing at depth 0.
bool TTableGrid::EnterLevel(int32_t row) {
  if (Controller) Controller->Cancel();
  TGridLevelPosition* saved = SaveLevelState();
  if (!saved) return false;
  levelStack_.push_back(saved);
  ++LevelDepth;
  if (!OpenLevel(row)) {
    LeaveLevel();
    return false;
  }
  LeftColumn = TopRow = 0;
  return Refresh();
}

// Undoes one EnterLevel: the newest saved position is taken off the stack, restored and deleted.
// The refresh comes last, when the depth and the position agree again. At the top level only the
// controller's edit is cancelled.
void TTableGrid::LeaveLevel() {
  if (Controller) Controller->Cancel();
  if (LevelDepth <= 0 || levelStack_.empty()) return;
  TGridLevelPosition* saved = levelStack_.back();
  levelStack_.pop_back();
  saved->Restore(this);
  delete saved;
  --LevelDepth;
  Refresh();
}

//--- matching

static bool IsWordChar(unsigned char c) {
  // In code page 1251 the letters А to я fill 0xC0 to 0xFF. The parameter is unsigned because a
  // signed char would make them negative and fail the test; callers cast for the same reason.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0;
}

static std::string Upper1251(std::string s) {
  for (char& c : s) c = char(CharUpper1251(uint8_t(c)));
  return s;
}

// start: 0 anywhere, else the 1-based position where the text must stand.
static bool TextMatches(std::string cell, std::string text, bool wholeWord, bool ignoreCase, int32_t start) {
  if (ignoreCase) {
    cell = Upper1251(std::move(cell));
    text = Upper1251(std::move(text));
  }
  // Whole-word test for a hit at this position: neither neighbour may be a word character, and the
  // cell's ends count as boundaries. For "cat" in "concat cat" the hit at 3 fails because of the
  // "n" before it, and the one at 7 passes.
  auto wordAt = [&](size_t at) {
    if (!wholeWord) return true;
    size_t end = at + text.size();
    if (at > 0 && IsWordChar(uint8_t(cell[at - 1]))) return false;
    return end >= cell.size() || !IsWordChar(uint8_t(cell[end]));
  };
  if (start > 0) {
    size_t at = size_t(start - 1);
    // The length check must come first, since compare throws when the position is past the end of
    // the cell. A start of 1 means the cell must begin with the text.
    return at <= cell.size() && cell.compare(at, text.size(), text) == 0 && wordAt(at);
  }
  // The search resumes one character after a rejected hit, not after its whole length, so
  // overlapping hits are tried too.
  for (size_t at = cell.find(text); at != std::string::npos; at = cell.find(text, at + 1))
    if (wordAt(at)) return true;
  return false;
}

// Tries the cell as displayed, then with thousands separators as spaces, then without them. With
// "," as separator, "1,234,567" is also found as "1 234 567" and "1234567". An empty text matches
// nothing, and a cell without the separator is tried just once.
bool TTableGrid::MatchCell(const PStr& text, int32_t column, bool wholeWord, bool ignoreCase, int32_t start,
                           int32_t row) {
  if (text.Len() == 0) return false;
  PStr cellText;
  CellTextAt(column, row, cellText);
  std::string cell(cellText.View()), t(text.View());
  if (TextMatches(cell, t, wholeWord, ignoreCase, start)) return true;
  const char sep = GetThousandsSep();
  if (cell.find(sep) == std::string::npos) return false;
  if (sep != ' ') {
    std::string spaced = cell;
    std::replace(spaced.begin(), spaced.end(), sep, ' ');
    if (TextMatches(spaced, t, wholeWord, ignoreCase, start)) return true;
  }
  cell.erase(std::remove(cell.begin(), cell.end(), sep), cell.end());
  return TextMatches(cell, t, wholeWord, ignoreCase, start);
}

//--- incremental search

void TTableGrid::GetSearchStart(TGridSearchState& state) {
  state.Column = CurrentColumn;
  state.Row = 0;
  state.Position = 0;
}
bool TTableGrid::UsesSecondSearchPass() { return false; }
bool TTableGrid::PrepareSecondSearchPass(TGridSearchState&) { return false; }
// The base refuses every replacement. RunFind takes false as a stop, so a replace-all over this
// default ends at its first match with nothing counted.
bool TTableGrid::ReplaceInCell(const PStr&, const PStr&, bool) { return false; }
void TTableGrid::BeginReplace() {}
// Closes what BeginReplace opened; the flag tells whether any replacement was made.
void TTableGrid::EndReplace(bool) {}

// Starts at the current row and wraps once around: with 5 rows and row 3 current it asks 3, 4, 0,
// 1, 2. The output row is written only on success, and a stopped wait counts as not found.
bool TTableGrid::FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) {
  if (Rows <= 0) return false;
  const int32_t first = std::clamp(CurrentRow, 0, Rows - 1);
  TWaitProgress* wait = TWaitProgress::Construct(Rows, "Поиск"_ru, kWaitNoPanel);
  bool found = false;
  for (int32_t i = 0; i < Rows && !found; ++i) {
    int32_t r = (first + i) % Rows;
    if (!WaitProgressStep(wait, i)) break;
    // Position is 0-based and MatchCell's start is 1-based, hence the + 1; a Position of 0 asks
    // for cells that begin with the text.
    if (MatchCell(text, state.Column, false, true, state.Position + 1, r)) {
      row = r;
      found = true;
    }
  }
  delete wait;
  return found;
}

// Character 0 clears the search, 1 drops the last character, and any other is appended in upper
// case and sought at once. A character that finds no row is taken off again, so the kept text is
// one that was found.
void TTableGrid::IncrementalSearch(uint8_t character) {
  if (character == 0) {
    SearchText.b[0] = searchTried_.b[0] = 0;
  } else if (character == 1) {
    if (SearchText.Len() > 0) --SearchText.b[0];
    if (searchTried_.Len() > 0) --searchTried_.b[0];
  } else {
    // The text grows to 31 characters at most: at length 30 one more is taken, at 31 the key is
    // ignored. searching_ turns away a key that arrives while a search is still running.
    if (SearchText.Len() > 30 || searching_) return;
    TUiHold hold(this);
    searching_ = true;
    SearchText.b[++SearchText.b[0]] = CharUpper1251(character);
    secondPass_ = UsesSecondSearchPass();
    GetSearchStart(searchState_);
    // The rows up to here already begin with the text before this character:
    // only the new text is sought, once, from the current row on.
    auto seek = [&](int32_t& row) {
      if (searchState_.Column == 0x7FFF || searchState_.Column >= Columns || SearchText.Len() == 0) return false;
      searchTried_ = SearchText;
      return FindSearchRow(SearchText, searchState_, row);
    };
    int32_t row = CurrentRow;
    bool found = seek(row);
    // If the grid is gone, no member may be touched, so this leaves without resetting searching_.
    if (!hold.Alive()) return;
    if (!found && secondPass_ && PrepareSecondSearchPass(searchState_)) found = seek(row);
    if (!hold.Alive()) return;
    if (found) {
      MoveTo(CurrentColumn, row);
    } else {
      --SearchText.b[0];
      searchTried_ = SearchText;
      BeepSimple();
    }
    searching_ = false;
  }
  UpdateStatus();
}

//--- find and replace

namespace {
// The common find dialog reports to its owner through this registered message, whose number is
// known only at run time; DefaultProc therefore compares it instead of using a message constant.
const UINT kFindMessage = RegisterWindowMessageA(FINDMSGSTRINGA);
HHOOK gFindHook = nullptr;
// Counts the grids whose open find dialog needs the key hook. They share one hook, set by the
// first and removed with the last.
int gFindHookCount = 0;
HWND gActiveFindDialog = nullptr;
const char* const kGridProp = "TrwFindGrid";

// Keys of a modeless find dialog over a grid in a modal dialog: that dialog's
// loop knows nothing of it.
LRESULT CALLBACK FindKeysHook(int code, WPARAM wParam, LPARAM lParam) {
  MSG* msg = reinterpret_cast<MSG*>(lParam);
  // Only messages being removed from the queue are handled; one merely peeked at comes by again
  // and would be acted on twice.
  if (code >= 0 && wParam == PM_REMOVE && gActiveFindDialog && msg->message >= WM_KEYFIRST &&
      msg->message <= WM_KEYLAST) {
    // A hook of this kind can change a message but not withhold it, so a key already used is
    // turned into WM_NULL to keep the modal loop from handling it again.
    if (IsDialogMessageA(gActiveFindDialog, msg) || TranslateAppAccelerator(gActiveFindDialog, *msg))
      msg->message = WM_NULL;
  }
  return CallNextHookEx(gFindHook, code, wParam, lParam);
}

std::string PositionKey(bool replace) { return replace ? "ReplPos" : "FindPos"; }

UINT_PTR CALLBACK FindDialogHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* record = reinterpret_cast<FINDREPLACEA*>(lParam);
      auto* grid = reinterpret_cast<TTableGrid*>(record->lCustData);
      SetPropA(dialog, kGridProp, grid);
      PStr section;
      grid->SettingsSectionName(section);
      if (section.Len() > 0) {
        // OpenFindDialog sets the replacement buffer only for the replace dialog, so the pointer
        // tells the two kinds apart and each keeps its own place.
        bool replace = record->lpstrReplaceWith != nullptr;
        std::string pos = SysIniReadString(section.View(), PositionKey(replace), "");
        int x = -1, y = -1;
        // A stored place is used only if both numbers can be read and leave over 100 pixels to the
        // right and bottom edges of the primary screen. At 1920 by 1080, x may be 0 to 1819 and y
        // 0 to 979; otherwise the dialog stays where Windows put it.
        if (sscanf(pos.c_str(), "%i,%i", &x, &y) == 2 && x >= 0 && y >= 0 &&
            x < GetSystemMetrics(SM_CXSCREEN) - 100 && y < GetSystemMetrics(SM_CYSCREEN) - 100)
          SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      gActiveFindDialog = dialog;
      // TRUE leaves showing the dialog to the system; after FALSE the hook would have to show it
      // itself.
      return TRUE;
    }
    case WM_ACTIVATE:
      // Deactivation clears the handle only if it is still this dialog's, so another find dialog
      // that has already become active is kept.
      if (LOWORD(wParam) != WA_INACTIVE) gActiveFindDialog = dialog;
      else if (gActiveFindDialog == dialog) gActiveFindDialog = nullptr;
      break;
    case WM_DESTROY:
      if (gActiveFindDialog == dialog) gActiveFindDialog = nullptr;
      RemovePropA(dialog, kGridProp);
      break;
  }
  return FALSE;
}

// A box owned by the find dialog (not by a window object).
void FindBox(HWND owner, const std::string& text, const std::string& caption, unsigned style) {
  TModalRequest request;
  request.owner = owner;
  request.text = text;
  request.caption = caption;
  request.style = style;
  RunModal(request, [&] { return MessageBoxA(owner, text.c_str(), caption.c_str(), style); });
}
}  // namespace

void TTableGrid::OpenFindDialog(bool replace) {
  // A grid has one find dialog at a time. While it is open, a request for either kind only brings
  // it to the front.
  if (findDialog_ && IsWindow(findDialog_)) {
    BringWindowToTop(findDialog_);
    return;
  }
  if (!Window) return;
  // The dialog keeps using this record and its text buffers after the call returns, so they are
  // members and must outlive the dialog.
  findRecord_ = FINDREPLACEA{};
  findRecord_.lStructSize = sizeof findRecord_;
  findRecord_.hInstance = GetModuleHandleA(nullptr);
  findRecord_.hwndOwner = Window;
  findRecord_.Flags = findOptions_ | FR_ENABLEHOOK;
  findRecord_.lpstrFindWhat = findText_;
  findRecord_.wFindWhatLen = sizeof findText_;
  findRecord_.lpstrReplaceWith = replace ? replaceText_ : nullptr;
  findRecord_.wReplaceWithLen = replace ? sizeof replaceText_ : 0;
  findRecord_.lCustData = reinterpret_cast<LPARAM>(this);
  findRecord_.lpfnHook = FindDialogHook;
  findDialog_ = replace ? ReplaceTextA(&findRecord_) : FindTextA(&findRecord_);
  if (!findDialog_) return;
  findReplaces_ = replace;
  findHooked_ = IsEmbedded();
  if (findHooked_ && gFindHookCount++ == 0)
    gFindHook = SetWindowsHookExA(WH_GETMESSAGE, FindKeysHook, nullptr, GetCurrentThreadId());
  // The plain title is kept once, so that RenewFindTitle can add a new column header without
  // piling it onto the old one.
  GetWindowTextA(findDialog_, findTitle_, sizeof findTitle_);
  RenewFindTitle();
}

void TTableGrid::RenewFindTitle() {
  if (!findDialog_ || !IsWindow(findDialog_)) return;
  PStr header;
  CellTextAt(SearchColumn, kHeaderRow, header);
  std::string title = std::string(findTitle_) + " - " + std::string(header.View());
  // A header of several lines is put on one: "Net\r\nweight" becomes "Net weight".
  std::replace(title.begin(), title.end(), '\r', ' ');
  title.erase(std::remove(title.begin(), title.end(), '\n'), title.end());
  SetWindowTextA(findDialog_, title.substr(0, 63).c_str());
}

// Forgets the dialog; with store its place is kept for the next opening.
void TTableGrid::CloseFindDialog() {
  HWND dialog = findDialog_;
  if (!dialog) return;
  // Cleared first, so a second call finds nothing to do and the hook count drops only once for
  // this dialog.
  findDialog_ = nullptr;
  if (findHooked_ && --gFindHookCount == 0 && gFindHook) {
    UnhookWindowsHookEx(gFindHook);
    gFindHook = nullptr;
  }
  findHooked_ = false;
  PStr section;
  SettingsSectionName(section);
  RECT r;
  // The place can be read only while the window exists, so this must run before the dialog is
  // destroyed.
  if (section.Len() > 0 && IsWindow(dialog) && GetWindowRect(dialog, &r))
    SysIniWriteString(section.View(), PositionKey(findReplaces_), std::to_string(r.left) + "," + std::to_string(r.top));
  if (gActiveFindDialog == dialog) gActiveFindDialog = nullptr;
}

// Scans from the current row to the first or last row without wrapping, and returns true if a
// match was found or anything was replaced. While it runs, findRunning_ makes HandleFindNotify
// ignore further notifications.
bool TTableGrid::RunFind(bool replaceAll) {
  TUiHold hold(this);
  findRunning_ = true;
  const bool ignoreCase = !(findRecord_.Flags & FR_MATCHCASE), whole = (findRecord_.Flags & FR_WHOLEWORD) != 0;
  const int32_t step = (findRecord_.Flags & FR_DOWN) ? 1 : -1;
  PStr text;
  CStrToPStr(findText_, text);
  PStr upper = text, replacement;
  if (ignoreCase)
    for (int i = 1; i <= upper.Len(); ++i) upper.b[i] = CharUpper1251(upper.b[i]);
  CStrToPStr(replaceText_, replacement);
  HWND dialog = findDialog_;
  TWaitProgress* wait = TWaitProgress::Construct(std::max(1, Rows), "Поиск"_ru, kWaitNoPanel);
  if (replaceAll) BeginReplace();
  // Replace-all includes the current row, while find-next starts beside it so as not to find the
  // same row again. From row 4 of 10, a downward find asks rows 5 to 9.
  int32_t row = replaceAll ? CurrentRow : CurrentRow + step, count = 0, done = 0;
  bool stopped = false, found = false;
  for (; row >= 0 && row < Rows; row += step) {
    // The scan also ends when the grid is gone or its dialog was closed meanwhile. Alive is asked
    // before findDialog_ because that is a member of the grid.
    if (!WaitProgressStep(wait, ++done) || !hold.Alive() || !findDialog_) {
      stopped = true;
      break;
    }
    if (!MatchCell(text, SearchColumn, whole, ignoreCase, 0, row)) continue;
    MoveTo(SearchColumn, row);
    if (Window) UpdateWindow(Window);
    if (!replaceAll) {
      found = true;
      break;
    }
    if (!ReplaceInCell(ignoreCase ? upper : text, replacement, ignoreCase)) {
      stopped = true;
      break;
    }
    ++count;
  }
  // A message is due only when the scan ran out of rows, not after a stop, a refused replacement
  // or a single find.
  if (!stopped && !found && hold.Alive()) {
    if (count > 0) {
      TUiObject* owner = GetOwnerWindow();
      char caption[64] = "";
      if (owner && owner->Window) GetWindowTextA(owner->Window, caption, sizeof caption);
      FindBox(dialog, "Произведено замен"_ru + std::string(": ") + std::to_string(count), caption,
              MB_OK | MB_ICONINFORMATION);
    } else {
      BeepOk();
      FindBox(dialog, "Строка"_ru + std::string(" \"") + std::string(text.View()) + "\" " + "не найдена"_ru, "Поиск"_ru,
              MB_OK | MB_ICONEXCLAMATION);
    }
  }
  delete wait;
  // Asked again because the grid may go away while the box is open; the wait object is local and
  // is deleted either way.
  if (!hold.Alive()) return false;
  if (replaceAll) EndReplace(count > 0);
  findRunning_ = false;
  return found || count > 0;
}

// Replaces in the current row only and does not move on to the next match. It beeps if there is no
// current row or its cell does not match.
void TTableGrid::ReplaceOnce() {
  PStr text, upper, replacement;
  CStrToPStr(findText_, text);
  CStrToPStr(replaceText_, replacement);
  const bool ignoreCase = !(findRecord_.Flags & FR_MATCHCASE), whole = (findRecord_.Flags & FR_WHOLEWORD) != 0;
  upper = text;
  if (ignoreCase)
    for (int i = 1; i <= upper.Len(); ++i) upper.b[i] = CharUpper1251(upper.b[i]);
  if (HasCurrentRow() && MatchCell(text, SearchColumn, whole, ignoreCase, 0, CurrentRow)) {
    BeginReplace();
    EndReplace(ReplaceInCell(ignoreCase ? upper : text, replacement, ignoreCase));
  } else {
    BeepOk();
  }
}

void TTableGrid::HandleFindNotify(FINDREPLACEA& record) {
  if (findRunning_) return;
  TUiHold hold(this);
  if (record.Flags & FR_DIALOGTERM) {
    CloseFindDialog();
    return;
  }
  // The dialog reports only its closing in its last notification: the options are kept here.
  findOptions_ = record.Flags & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
  if (record.Flags & (FR_FINDNEXT | FR_REPLACEALL)) RunFind((record.Flags & FR_REPLACEALL) != 0);
  else if (record.Flags & FR_REPLACE) ReplaceOnce();
  // Activation goes back to the dialog so the user can go on searching. The hold comes first,
  // since the search may have outlived the grid or its dialog.
  if (hold.Alive() && findDialog_ && IsWindow(findDialog_)) SetActiveWindow(findDialog_);
}

void TTableGrid::DefaultProc(TUiMessage& m) {
  if (m.Msg == kFindMessage && findDialog_ && m.LParam) {
    HandleFindNotify(*reinterpret_cast<FINDREPLACEA*>(m.LParam));
    m.Result = 0;
    return;
  }
  TCommandWindow::DefaultProc(m);
}

void TTableGrid::HandleDestroy(TUiMessage& m) {
  // The handle is copied because CloseFindDialog clears the member, and closing comes first so
  // that the dialog's place is saved while its window still exists.
  if (HWND dialog = findDialog_) {
    CloseFindDialog();
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  if (PanScroll && IsWindow(PanScroll)) DestroyWindow(PanScroll);
  PanScroll = nullptr;
  TCommandWindow::HandleDestroy(m);
}

//--- sorting

void TTableGrid::Sort(int32_t column, bool descending) {
  SortColumn = column;
  SortDescending = descending ? 1 : 0;
  Refresh();
}

// The controller sees the command first and, holding a reference, may change it before the switch.
// A command handled here is set to 0; one that neither printing nor exporting takes is left as it
// is for the caller.
void TTableGrid::DoCommand(uint16_t& command) {
  if (Controller) Controller->HandleCommand(command);
  switch (command) {
    case CmdSortAscending: Sort(SearchColumn, false); break;
    case CmdSortDescending: Sort(SearchColumn, true); break;
    case CmdSelectAll: SelectAll(); break;
    case CmdFind: OpenFindDialog(false); break;
    case CmdReplace: OpenFindDialog(true); break;
    default:
      if (!RunGridPrintCommand(this, command) && !RunGridExportCommand(this, command)) return;
  }
  command = 0;
}
