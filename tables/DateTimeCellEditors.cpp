// The date and time cell editors: three part edits each.
// Editors close themselves inside their own handlers: see CellEditors.cpp.
#include "tables/CellEditors.h"

#include <algorithm>
#include <cstring>

#include <commctrl.h>

#include "core/SmallHelpers.h"
#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiImageButton.h"
#include "winframe/TUiCalendar.h"

//--- the parts of dates and times

TCellPartEdit::TCellPartEdit(TPartsCellEditor* owner, int id, int index, int maxChars, uint8_t kind)
    : TCellEdit(owner, id), PartsOwner(owner), Index(index), PartKind(kind) {
  Style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_NUMBER;
  MaxLength = MaxChars = maxChars;
  // Clears the inherited set first, so that digits are the only characters allowed; HandleChar
  // deals with separators before this set matters.
  Allowed.reset();
  AllowChars(MakeCharSet("0123456789"), true);
}

bool TCellPartEdit::Dispatch(TUiMessage& m) {
  if (m.Route) {
    if (m.Route >= kRouteCommand) {
      // A routed command is kRouteCommand plus its number, so the subtraction gives the number
      // back. The ones listed go to the whole editor and stop here; others are left to TCellEdit.
      const unsigned command = unsigned(m.Route - kRouteCommand);
      if (command == CmdEditRow || command == CmdAddRow || (command >= CmdCut && command <= CmdDeleteSelection) ||
          command == 65310 || command == 65312 || command == 65313) {
        Owner->HandleEditCommand(command);
        m.Result = 0;
        return true;
      }
    }
    return TCellEdit::Dispatch(m);
  }
  switch (m.Msg) {
    case WM_SETFOCUS:
      DefaultProc(m);
      // Focus can also arrive by a click, without MoveTo, so Current is set here too; FocusTarget
      // and the arrow keys start from it.
      PartsOwner->Current = Index;
      // The whole part is selected, so the first digit typed replaces the old content.
      SendMessageA(Window, EM_SETSEL, 0, -1);
      return true;
    case WM_NOTIFY:
      // A closing tool tip (the edit's balloon) leaves its shadow on the grid.
      if (m.LParam && reinterpret_cast<NMHDR*>(m.LParam)->code == UINT(TTN_POP)) {
        if (HWND grid = Owner->Controller->Grid()->Window)
          RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        m.Result = 0;
        return true;
      }
      break;
  }
  return TCellEdit::Dispatch(m);
}

void TCellPartEdit::HandleKeyDown(TUiMessage& m) {
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const DWORD length = DWORD(GetWindowTextLengthA(Window));
  // Left leaves the part only with a bare caret at its start, Right whenever the selection reaches
  // the end. In a fully selected "12" (start 0, end 2, length 2) Right therefore goes on to the
  // next part, while Left stays and only drops the selection.
  if ((m.WParam == VK_LEFT && start == 0 && end == 0) || (m.WParam == VK_RIGHT && end == length)) {
    Owner->StopIdleTimer();
    KeyToOwner(m);
    return;
  }
  TCellEdit::HandleKeyDown(m);
}

void TCellPartEdit::HandleChar(TUiMessage& m) {
  const char c = char(m.WParam);
  m.Result = 0;
  DWORD start = 0, end = 0;
  SendMessageA(Window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const int length = GetWindowTextLengthA(Window);
  TPartsCellEditor* owner = PartsOwner;
  // Point and comma work in dates and times alike, the colon only in times. In the last part
  // MoveTo refuses and the key is simply swallowed.
  if (c == '.' || c == ',' || (c == ':' && PartKind == kTimePart)) {
    owner->MoveTo(Index + 1, false);
    return;
  }
  // Backspace at the start of a part deletes the last digit of the one before.
  if (c == '\b' && start == 0 && end == 0 && Index > 0) {
    // MoveTo has already moved the focus and put the caret at the end, so GetFocus is the previous
    // part and the resent backspace removes its last digit.
    if (owner->MoveTo(Index - 1, true)) SendMessageA(GetFocus(), WM_CHAR, m.WParam, m.LParam);
    return;
  }
  // A digit past a full part starts the next one.
  if (c >= '0' && c <= '9' && start == end && int(end) >= MaxChars && length >= MaxChars) {
    // With "12" in the day and the caret behind it, a typed 3 selects the month and is sent on to
    // replace it. In the last part there is nowhere to go, hence the beep. A part with a selection
    // never gets here, since the digit replaces the selected text.
    if (owner->MoveTo(Index + 1, false))
      SendMessageA(GetFocus(), WM_CHAR, m.WParam, m.LParam);
    else
      BeepSimple();
    return;
  }
  TCellEdit::HandleChar(m);
}

TPartsCellEditor::TPartsCellEditor(TEditController* controller, char separator, const int ids[3],
                                   const int digits[3], uint8_t kind)
    : TColoredCellEditor(controller), Separator(separator) {
  // The index given to a part must be its slot in Parts, because the parts find their neighbours
  // by MoveTo(Index - 1) and MoveTo(Index + 1).
  for (int i = 0; i < 3; ++i) Parts[i] = new TCellPartEdit(this, ids[i], i, digits[i], kind);
}

HWND TPartsCellEditor::FocusTarget() { return Parts[Current] ? Parts[Current]->Window : nullptr; }

std::string TPartsCellEditor::PartText(int index) { return Parts[index] ? WindowText(Parts[index]->Window) : std::string(); }

bool TPartsCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    // The part edits are children of this window, so their notifications arrive here; an update of
    // any part counts as a change of the whole value.
    if (m.Msg == WM_COMMAND && HIWORD(m.WParam) == EN_UPDATE) {
      for (TCellPartEdit* p : Parts)
        if (p && p->Window && reinterpret_cast<HWND>(m.LParam) == p->Window) {
          Controller->TextChanging();
          Modified = 1;
          return true;
        }
    }
    // Clicks inside a part go to its own edit; this one hit a separator or the space around the
    // parts, and the focus goes to the part PartAt names.
    if (m.Msg == WM_LBUTTONDOWN) {
      DefaultProc(m);
      MoveTo(PartAt(short(LOWORD(m.LParam))), false);
      return true;
    }
  }
  return TColoredCellEditor::Dispatch(m);
}

// The order matters: the text is measured first, the base creates the windows, then the part
// widths are set, Reposition uses them, and LoadParts fills the edits.
void TPartsCellEditor::AfterCreate() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font);
  SIZE s{};
  GetTextExtentPoint32A(dc, &Separator, 1, &s);
  SeparatorWidth = s.cx + 2;
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) {
    GetTextExtentPoint32A(dc, &c, 1, &s);
    // The widest digit counts, so any number fits in a proportional font too.
    digit = std::max(digit, int(s.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // With a widest digit of 6 pixels, a two-digit part is 2 * 6 + 2 = 14 wide and a four-digit one
  // 4 * 6 + 2 = 26.
  PartWidth = 2 * digit + 2;
  WidePartWidth = 4 * digit + 2;
  TColoredCellEditor::AfterCreate();
  // No margins: the digits sit close to the separators, as in the cell's text.
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) {
      SendMessageA(p->Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
      SendMessageA(p->Window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  for (int i = 0; i < 3; ++i) PartW[i] = Parts[i] && Parts[i]->MaxChars > 2 ? WidePartWidth : PartWidth;
  Reposition();
  LoadParts();
  Current = 0;
  // Filling the edits raises EN_UPDATE, which Dispatch takes for typing; clearing the flag after
  // LoadParts keeps mere opening from counting as a change.
  Modified = 0;
}

// Aligns the parts to the right edge unless atLeft is set or they do not fit. With left 1, right
// 101 and parts 60 wide, x is 41; with right 41 it would be -19, so x becomes 1 and the last part
// runs past the edge.
void TPartsCellEditor::PlaceParts(int left, int right, bool atLeft) {
  int x = right - PartsWidth();
  if ((atLeft && x > left) || x < left) x = left;
  bool moved = false;
  for (int i = 0; i < 3; ++i) {
    moved = moved || PartX[i] != x || PartsPlacedW[i] != PartW[i];
    PartsPlacedW[i] = PartW[i];
    PartX[i] = x;
    x += PartW[i] + SeparatorWidth;
  }
  if (!Window) return;
  RECT r;
  GetClientRect(Window, &r);
  const int b = BorderWidth, height = std::max(0, int(r.bottom) - 2 * b);
  moved = moved || height != PartsHeight;
  PartsHeight = height;
  if (!moved) return;  // the reposition timer comes every 300 ms
  for (int i = 0; i < 3; ++i)
    if (Parts[i] && Parts[i]->Window) MoveWindow(Parts[i]->Window, PartX[i], b, PartW[i], height, TRUE);
  InvalidateRect(Window, nullptr, FALSE);
}

// The limits are the starts of the following parts, so a separator belongs to the part on its
// left.
int TPartsCellEditor::PartAt(int x) const {
  if (x < PartX[1]) return 0;
  if (x < PartX[2]) return 1;
  return 2;
}

void TPartsCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT r;
  GetClientRect(Window, &r);
  FillRect(dc, &r, BackgroundBrush());
  HGDIOBJ old = SelectObject(dc, Font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, TextColor);
  // Only the two separators are drawn here, each in the gap behind its part; the digits are
  // painted by the edits themselves.
  for (int i = 0; i < 2; ++i) {
    const int x = PartX[i] + PartW[i];
    RECT s{x, r.top, x + SeparatorWidth, r.bottom - BorderWidth - 1};
    DrawTextA(dc, &Separator, 1, &s, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  TColoredCellEditor::Paint(dc, ps);
}

// False means an index outside 0 to 2 or a part without a window, and then neither Current nor the
// focus has changed; HandleChar relies on that at both ends.
bool TPartsCellEditor::MoveTo(int index, bool caretAtEnd) {
  if (index < 0 || index > 2 || !Parts[index] || !Parts[index]->Window) return false;
  Current = index;
  SetFocus(Parts[index]->Window);
  // Must follow SetFocus: the part's WM_SETFOCUS handler selects everything and would undo a caret
  // placed earlier.
  if (caretAtEnd) {
    int n = GetWindowTextLengthA(Parts[index]->Window);
    SendMessageA(Parts[index]->Window, EM_SETSEL, WPARAM(n), LPARAM(n));
  } else {
    SendMessageA(Parts[index]->Window, EM_SETSEL, 0, -1);
  }
  return true;
}

void TPartsCellEditor::HandleKeyDown(TUiMessage& m) {
  switch (m.WParam) {
    // The key is used up even when there is no part to move to, so an arrow at either end does not
    // reach the base editor.
    case VK_LEFT: MoveTo(Current - 1, false); m.Result = 0; return;
    case VK_RIGHT:
    case VK_DECIMAL: MoveTo(Current + 1, false); m.Result = 0; return;
    case VK_F2: OpenCalendar(); m.Result = 0; return;
  }
  TColoredCellEditor::HandleKeyDown(m);
}

void TPartsCellEditor::LoadParts() {
  TCellValueRecord r = Controller->GetCellValue();
  int32_t value = 0;
  uint32_t status = 0;
  // Bytes 0 to 3 hold the value and bytes 4 to 7 the status; StoreParts writes the same layout, so
  // the two must change together.
  memcpy(&value, r.Bytes, 4);
  memcpy(&status, r.Bytes + 4, 4);
  ShowValue(value, status);
}

void TPartsCellEditor::StoreParts(const std::string typed[3], int32_t value, uint32_t status) {
  // The text keeps the digits as typed, without padding: "5", "3" and "2024" give "5.3.2024".
  Controller->SetCellText(typed[0] + Separator + typed[1] + Separator + typed[2]);
  TCellValueRecord r;
  memcpy(r.Bytes, &value, 4);
  memcpy(r.Bytes + 4, &status, 4);
  Controller->SetCellValue(r);
  AfterStore();
}

void TPartsCellEditor::EnableParts() {
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) EnableWindow(p->Window, TRUE);
}

void TPartsCellEditor::DisableParts() {
  for (TCellPartEdit* p : Parts)
    if (p && p->Window) EnableWindow(p->Window, FALSE);
}

//--- dates

namespace {
// Both arrays run in the order of the parts on screen: day, month, year here, and hours, minutes,
// seconds below.
constexpr int kDateIds[3] = {3242, 3241, 3240}, kDateDigits[3] = {2, 2, 4};
constexpr int kTimeIds[3] = {3243, 3244, 3245}, kTimeDigits[3] = {2, 2, 2};

std::string TwoDigits(int n) {
  char text[16];
  // The remainder keeps the result to two digits: 5 gives "05" and 2024 gives "24".
  snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}
}  // namespace

TDateCellEditor::TDateCellEditor(TEditController* controller)
    : TPartsCellEditor(controller, '.', kDateIds, kDateDigits, TCellPartEdit::kDatePart) {
  ButtonWidth = ScaledButtonWidth();
}

void TDateCellEditor::AfterCreate() {
  // Made first because the base's AfterCreate runs Reposition, which also places the button.
  MakeArrowButton();
  TPartsCellEditor::AfterCreate();
}

void TDateCellEditor::ShowValue(int32_t date, uint32_t status) {
  int day = 0, month = 0, year = 0;
  // A status that unpacks holds the parts of a date StoreValue could not read. It comes before the
  // day number, which in that case is just the day of storing.
  if (!UnpackPickerDate(status, day, month, year)) DecodeDayNum(DayNum(date), day, month, year);
  ShowParts(day, month, year);
}

void TDateCellEditor::ShowParts(int day, int month, int year) {
  // Day 0 (no date) shows empty parts.
  if (Parts[0]->Window) SetWindowTextA(Parts[0]->Window, day ? TwoDigits(day).c_str() : "");
  if (Parts[1]->Window) SetWindowTextA(Parts[1]->Window, month ? TwoDigits(month).c_str() : "");
  if (Parts[2]->Window) SetWindowTextA(Parts[2]->Window, year ? std::to_string(year).c_str() : "");
}

void TDateCellEditor::Reposition() {
  RECT r;
  Unplaced = !CellRect(r);
  if (Unplaced || !Window) return;
  const int b = BorderWidth;
  int button = ButtonWidth;
  // With a cell from 100 to 180, a button of 17 and room up to 200, the editor grows to 197 and
  // the parts keep the cell's full width.
  if (r.right + button <= GridRoom()) {
    r.right += button;
  } else {
    // The cell only: the button gets what the parts leave.
    button = (r.right - r.left - 2 * b) - PartsWidth();
    // Under 10 pixels the button is hidden. In a cell 80 wide with a border of 1, parts of 60
    // leave 18, cut to 17; parts of 72 leave 6, so there is no button.
    if (button < 10) button = 0;
    button = std::min(button, ButtonWidth);
  }
  RECT now;
  GetWindowRect(Window, &now);
  // GetWindowRect gives screen coordinates, but MoveWindow and the cell's rectangle use the
  // parent's, so they are mapped before comparing. An unchanged rectangle is not moved again.
  MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&now), 2);
  if (!EqualRect(&now, &r)) MoveWindow(Window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  const int width = r.right - r.left, height = r.bottom - r.top;
  PlaceParts(b, width - b - button, Value && Value->PartsAtLeft);
  if (Button && Button->Window) {
    ShowWindow(Button->Window, button ? SW_SHOWNA : SW_HIDE);
    if (button) PlaceButton(width - button - b, b, button, std::max(0, height - 2 * b));
  }
}

// False when a part is empty, with date untouched, or when the parts encode to no date, with date
// set to kNoDate. Either way the caller must set its own fallback.
bool TDateCellEditor::ReadDate(DayNum& date) {
  int n[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::string t = PartText(i);
    if (t.empty()) return false;
    n[i] = std::atoi(t.c_str());
  }
  date = EncodeDayNum(n[0], n[1], n[2]);
  return date != kNoDate;
}

void TDateCellEditor::StoreValue() {
  std::string typed[3];
  bool empty = true;
  for (int i = 0; i < 3; ++i) {
    typed[i] = PartText(i);
    empty = empty && typed[i].empty();
  }
  DayNum date = kNoDate;  // all parts empty: no date
  uint32_t status = 0;
  if (!empty && !ReadDate(date)) {
    // Kept as typed, never wrapped or taken as today unseen: the row's check refuses it.
    date = TodayDayNum();
    // An empty part packs as 0: "5", "" and "2024" are kept as 5, 0, 2024 beside today's day
    // number.
    status = PackPickerDate(std::atoi(typed[0].c_str()), std::atoi(typed[1].c_str()), std::atoi(typed[2].c_str()));
  }
  StoreParts(typed, date, status);
}

void TDateCellEditor::TakePicked(DayNum date, DayNum before) {
  if (date != before) Modified = 1;
  int day, month, year;
  DecodeDayNum(date, day, month, year);
  // Done even for an unchanged date: if the parts were empty, the calendar opened at today, and
  // accepting today must still fill them.
  ShowParts(day, month, year);
}

void TDateCellEditor::OpenCalendar() {
  if (Value && Value->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  DayNum date;
  if (!ReadDate(date)) date = TodayDayNum();
  const DayNum before = date;
  // The dialog runs its own message loop, in which the editor may go; the hold is asked before any
  // member or c is used again.
  TUiHold self(this);
  TEditController* c = Controller.Get();
  Busy = 1;
  bool chosen = RunCalendarDialog(c->Grid(), date, "");
  if (!self.Alive()) return;
  if (chosen) TakePicked(date, before);
  FocusParts();
  Busy = 0;
  // Comes last, since moving to another cell may close this editor; no member is used after it.
  if (chosen && (c->Options & TEditController::kAdvanceAfterPick)) c->NextCell(false, true, false);
}

bool TDateCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  DayNum date;
  if (!ReadDate(date)) date = TodayDayNum();
  const DayNum before = date;
  TUiHold self(this);
  bool accepted = Controller->PickDate(Controller->Grid()->Window, date);
  // The answer still goes back to the caller, but a dead editor can neither show the date nor take
  // the focus.
  if (!self.Alive()) return accepted;
  if (accepted) TakePicked(date, before);
  FocusParts();
  return accepted;
}

//--- times

TTimeCellEditor::TTimeCellEditor(TEditController* controller)
    : TPartsCellEditor(controller, ':', kTimeIds, kTimeDigits, TCellPartEdit::kTimePart) {}

void TTimeCellEditor::ShowValue(int32_t time, uint32_t status) {
  int hours = 0, minutes = 0, seconds = 0;
  // As with dates, a status that unpacks comes before the stored value. Otherwise the seconds are
  // split, so 3661 shows as 01, 01, 01.
  if (!UnpackPickerTime(status, hours, minutes, seconds)) SecondsToHMS(time, hours, minutes, seconds);
  ShowParts(hours, minutes, seconds);
}

void TTimeCellEditor::ShowParts(int hours, int minutes, int seconds) {
  const int n[3] = {hours, minutes, seconds};
  // An empty part has its own marker because 0 is a real hour, minute or second and shows as "00".
  for (int i = 0; i < 3; ++i)
    if (Parts[i]->Window) SetWindowTextA(Parts[i]->Window, n[i] == kEmptyTimePart ? "" : TwoDigits(n[i]).c_str());
}

void TTimeCellEditor::Reposition() {
  TPartsCellEditor::Reposition();
  if (Unplaced || !Window) return;
  RECT r;
  GetClientRect(Window, &r);
  // There is no button here, so the parts get the whole width between the borders.
  PlaceParts(BorderWidth, int(r.right) - BorderWidth, Value && Value->PartsAtLeft);
}

void TTimeCellEditor::StoreValue() {
  std::string typed[3];
  int n[3] = {};
  int filled = 0;
  for (int i = 0; i < 3; ++i) {
    typed[i] = PartText(i);
    n[i] = typed[i].empty() ? kEmptyTimePart : std::atoi(typed[i].c_str());
    if (!typed[i].empty()) ++filled;
  }
  TimeSecs time = 0;  // all parts empty: midnight
  uint32_t status = 0;
  // A time counts only with all three parts filled and in range: 23, 59, 59 is stored as 86399
  // seconds with status 0.
  if (filled == 3 && n[0] <= 23 && n[1] <= 59 && n[2] <= 59) {
    time = HMSToSeconds(n[0], n[1], n[2]);
  } else if (filled > 0) {
    // Never wrapped: the typed parts are kept and the row's check refuses them.
    status = 0x80000000u | PackPickerTime(n[0], n[1], n[2]);
  }
  StoreParts(typed, time, status);
}
