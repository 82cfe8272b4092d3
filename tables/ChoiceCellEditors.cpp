// The choice cell editors: a list of entries, with or without an arrow button.
// Editors close themselves inside their own handlers: see CellEditors.cpp.
#include "tables/CellEditors.h"

#include <algorithm>
#include <cstring>

#include "core/ModalSeam.h"
#include "tables/CellEditorsShared.h"
#include "tables/TCellValue.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiImageButton.h"

//--- choices

TChoiceCellEditor::TChoiceCellEditor(TEditController* controller)
    : TCellEditorWindow(controller),
      TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      BackColor(GetSysColor(COLOR_WINDOW)),
      Font(controller->Grid()->GetGridFont(false)) {}

// Null when there is no value or it is of another kind; the cast relies on that check, and callers
// must test the result before reading entries.
TChoiceCellValue* TChoiceCellEditor::Choice() {
  return Value && Value->GetKind() == kCellValueChoice ? static_cast<TChoiceCellValue*>(Value) : nullptr;
}

void TChoiceCellEditor::AfterCreate() {
  TCellEditorWindow::AfterCreate();
  TCellValueRecord r = Controller->GetCellValue();
  int32_t entry = 0;
  // The first four bytes of the record are the entry's index, the same place StoreValue writes it
  // to.
  memcpy(&entry, r.Bytes, 4);
  Select(entry);
  // Taken after Select, so this is the clamped index and not the raw one from the record.
  AtOpening = Selected;
}

void TChoiceCellEditor::Destruct() {
  TCellEditorWindow::Destruct();
  if (BackBrush) DeleteObject(BackBrush);
  // Cleared so that a second Destruct, or a later SetBackColor, does not delete the same brush
  // again.
  BackBrush = nullptr;
}

bool TChoiceCellEditor::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_LBUTTONDBLCLK:
        DefaultProc(m);
        SelectNext(false);
        return true;
      case WM_RBUTTONDOWN: {
        DefaultProc(m);
        // LOWORD and HIWORD are unsigned; the casts to short bring back the sign of a point left
        // of or above the client area.
        POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
        ClientToScreen(Window, &p);
        OpenMenu(p, TPM_LEFTALIGN);
        return true;
      }
      case WM_CONTEXTMENU:
        // The menu key; a right click has opened the menu already.
        if (m.LParam == -1) OpenMenuBelow();
        m.Result = 0;
        return true;
    }
  }
  return TCellEditorWindow::Dispatch(m);
}

// Clamps only at the top: with 3 entries, 7 becomes 2, while -1 stays -1, meaning no selection,
// and leaves ShownText as it was.
void TChoiceCellEditor::Select(int32_t index) {
  TChoiceCellValue* c = Choice();
  if (!c) return;
  Selected = std::min(index, c->EntriesAdded - 1);
  if (c->EntriesAdded <= 0 || Selected < 0) return;
  const unsigned char* text = c->ValueTexts[Selected];
  // The entry texts carry their length in the first byte and their characters after it, so the
  // length is passed explicitly.
  ShownText = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

void TChoiceCellEditor::SelectNext(bool back) {
  TChoiceCellValue* c = Choice();
  if (!c || c->EntriesAdded <= 0) return;
  const int32_t n = c->EntriesAdded;
  int32_t i = Selected < 0 ? 0 : Selected;
  for (int32_t tries = 0; tries < n; ++tries) {
    // Wraps both ways: with 4 entries, forward from 3 gives 0 and back from 0 gives (0 + 4 - 1) %
    // 4 = 3. After n tries the search is back at its start, so with no entry enabled nothing
    // changes.
    i = back ? (i + n - 1) % n : (i + 1) % n;
    if (c->EnabledMask & (1u << i)) {
      Select(i);
      return;
    }
  }
}

void TChoiceCellEditor::OpenMenu(POINT screen, UINT align) {
  TChoiceCellValue* c = Choice();
  if (!c || c->EntriesAdded <= 0) return;
  // Such a value never gets the popup menu; its choice comes through the hooked picker.
  if (c->RekvOrOpr) {
    RunHookedPicker();
    return;
  }
  StopIdleTimer();
  const int32_t n = std::min<int32_t>(c->EntriesAdded, TChoiceCellValue::kMaxEntries);
  HMENU menu = CreatePopupMenu();
  for (int32_t i = 0; i < n; ++i) {
    // The menu prefers the display text, but the cell shows and stores the value text that Select
    // takes.
    const unsigned char* text = c->DisplayTexts[i] ? c->DisplayTexts[i] : c->ValueTexts[i];
    std::string caption = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
    UINT flags = MF_STRING | ((c->EnabledMask & (1u << i)) ? MF_ENABLED : MF_GRAYED);
    if (i == Selected) flags |= MF_CHECKED;
    AppendMenuA(menu, flags, UINT_PTR(kFirstEntryCommand + i), caption.c_str());
  }
  // Messages run while the menu is open and may end this editor, so no member is touched after
  // RunModal until the hold says it is alive.
  TUiHold self(this);
  if (Button) Button->SetDown(true, true);
  TModalRequest request;
  request.kind = TModalKind::PopupMenu;
  request.owner = Window;
  request.dialog = menu;
  request.at = screen;
  const HWND window = Window;
  int command = RunModal(request, [&] {
    // TPM_RETURNCMD gives back the chosen id, or 0 for a dismissed menu, and sends no WM_COMMAND;
    // that is why other commands are posted below.
    return int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | align, screen.x, screen.y, 0, window, nullptr));
  });
  // Before the check for life, so the menu is freed on either way out.
  DestroyMenu(menu);
  if (!self.Alive()) return;
  if (Button) Button->SetDown(false, true);
  if (command >= kFirstEntryCommand && command - kFirstEntryCommand < n)
    Select(command - kFirstEntryCommand);
  else if (command && Window)
    PostMessageA(Window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void TChoiceCellEditor::OpenMenuBelow() {
  if (!Window) return;
  RECT r;
  GetClientRect(Window, &r);
  POINT p{r.right - 2, r.bottom - 2};
  ClientToScreen(Window, &p);
  OpenMenu(p, MenuAlign());
}

bool TChoiceCellEditor::RunPicker(bool& linesChanged) {
  linesChanged = false;
  int32_t entry = Selected;
  TUiHold self(this);
  bool accepted = Controller->PickChoice(Controller->Grid()->Window, entry);
  if (accepted && self.Alive()) Select(entry);
  // A local, so the answer can be returned even if the editor went during the pick.
  return accepted;
}

void TChoiceCellEditor::HandleKeyDown(TUiMessage& m) {
  switch (m.WParam) {
    case VK_SPACE: SelectNext(KeyDown(VK_SHIFT)); m.Result = 0; return;
    case VK_F2: OpenMenuBelow(); m.Result = 0; return;
  }
  TCellEditorWindow::HandleKeyDown(m);
}

void TChoiceCellEditor::StoreValue() {
  Controller->SetCellText(ShownText);
  // With nothing selected only the text is stored and the record is left alone.
  if (Selected >= 0) {
    TCellValueRecord r;
    memcpy(r.Bytes, &Selected, 4);
    Controller->SetCellValue(r);
  }
  AfterStore();
}

void TChoiceCellEditor::SetBackColor(COLORREF color) {
  if (color == BackColor) return;
  BackColor = color;
  // The editor owns this brush, so the old one is freed before it is replaced; Paint makes one
  // itself if no colour was set.
  if (BackBrush) DeleteObject(BackBrush);
  BackBrush = CreateSolidBrush(color);
}

void TChoiceCellEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  RECT r;
  GetClientRect(Window, &r);
  if (!BackBrush) BackBrush = CreateSolidBrush(BackColor);
  FillRect(dc, &r, BackBrush);
  RECT t{r.left + 2, r.top, r.right - 2, r.bottom};
  HGDIOBJ old = SelectObject(dc, Font);
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  SetBkMode(dc, OPAQUE);
  DrawTextA(dc, ShownText.c_str(), int(ShownText.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  TCellEditorWindow::Paint(dc, ps);
}

TArrowChoiceCellEditor::TArrowChoiceCellEditor(TEditController* controller) : TChoiceCellEditor(controller) {}

void TArrowChoiceCellEditor::AfterCreate() {
  MakeArrowButton();
  TChoiceCellEditor::AfterCreate();
}

void TArrowChoiceCellEditor::Reposition() {
  TChoiceCellEditor::Reposition();
  if (Unplaced || !Window || !Button || !Button->Window) return;
  RECT r;
  GetClientRect(Window, &r);
  // At most half the editor goes to the button: in a client area 30 wide, a button of 17 is cut to
  // 15.
  const int width = std::min(ScaledButtonWidth(), int(r.right) / 2);
  PlaceButton(r.right - width, 0, width, r.bottom);
}
