// The table grid's model: construction, the rows and cells as the data rules
// deliver them, refresh, caption, status texts, commands and message routing.
#include "tables/TTableGrid.h"

#include <algorithm>
#include <cstring>

#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "tables/TEditController.h"
#include "tables/GridSpreadsheet.h"
#include "tables/TablePrinter.h"
#include "winframe/OutputPanes.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TUiApp.h"

// The model side of a table window whose cells come from a descendant through virtual calls, as
// chains of text nodes. A message enters Dispatch, which drops the kept rows when the data may
// have changed, and goes on to a handler or the base class. Refresh opens the data and then has
// ResetLayout take the counts anew and pull the positions back into range. Painting and measuring
// read rows through a cache, while FetchRow and FetchCell hand the caller copies to free; both put
// the edit controller's texts before the stored ones. Commands pass through ExecuteCommand, where
// Busy holds back nested ones.
TTableGrid* ActiveTableGrid = nullptr;
uint8_t TableHintsOffSetting = 0;
bool AltAccelSwitch = false;

enum { kPicRetFolder, kPicFolder, kPicPlusMark, kPicLinePtrMod, kPicLinePtr };
static const char* const kPictureNames[5] = {"RETFOLDER", "FOLDER", "PLUSMARK", "LINEPTRMOD", "LINEPTR"};

//--- level position

TGridLevelPosition::TGridLevelPosition(TTableGrid* grid)
    : CurrentColumn(grid->CurrentColumn),
      CurrentRow(grid->CurrentRow),
      LeftColumn(grid->LeftColumn),
      TopRow(grid->TopRow) {
  // The initialiser list has already copied the four positions when this body runs, so zeroing the
  // grid loses nothing and the sub-level starts at its first cell.
  grid->CurrentColumn = grid->CurrentRow = grid->LeftColumn = grid->TopRow = 0;
}

// The values go back as they were saved, without a check against the present counts; ResetLayout
// is what clamps them.
void TGridLevelPosition::Restore(TTableGrid* grid) {
  grid->CurrentColumn = CurrentColumn;
  grid->CurrentRow = CurrentRow;
  grid->LeftColumn = LeftColumn;
  grid->TopRow = TopRow;
}

//--- construction

// The grid's parent chain reaches the main window (else it lives in a dialog of its own).
static bool ReachesMainWindow(TUiObject* o) {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  // The loop ends on a null object before comparing it, so with no main window the answer is false
  // rather than a match of null with null.
  for (; o; o = o->Parent)
    if (o == main) return true;
  return false;
}

TTableGrid::TTableGrid(TUiObject* parent, uint16_t options) : TCommandWindow(parent, ""), Options(options) {
  Style = 0x56310000;  // child, visible, clip siblings and children, both bars, tab stop
  // The array needs -1 for automatic widths, because 0 stands for a hidden column and a plain zero
  // fill would hide them all.
  std::fill(std::begin(StoredWidths), std::end(StoredWidths), -1);
  if (!IsEditingAllowed() && !ReachesMainWindow(parent)) SaveEditLock(savedLock_);
  if ((Options & kGridRowMode) && !(Options & kGridNoHeaderProbe)) {
    // Lets the descendant see its header asked once before the window exists.
    TTaggedStrNode* probe = GetCellText(0, kHeaderRow);
    ListFreeAll(probe);
  }
  LoadPictures();
}

void TTableGrid::LoadPictures() {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  int dpi = ScreenDpiY();
  bool levels = (Options & kGridLevels) != 0;
  for (int i = 0; i < 5; ++i) {
    // Without levels the two folder slots stay null, which drawing and the width calculation below
    // both accept.
    if (!levels && (i == kPicRetFolder || i == kPicFolder)) continue;
    HBITMAP b = LoadBitmapA(inst, kPictureNames[i]);
    if (!b) continue;  // a picture that fails to load is simply not drawn
    if (levels && (i == kPicRetFolder || i == kPicFolder))
      ReplaceBitmapColor(b, RGB(255, 0, 255), GetSysColor(COLOR_BTNFACE));
    // With levels, the folder pictures (slots 0 and 1) are scaled at any resolution; the others
    // are scaled from 120 dpi up. The handle that comes back replaces the loaded one, and it is
    // the one FreePictures deletes.
    if (dpi >= 120 || (levels && i <= kPicFolder)) b = ScaleBitmap(b, dpi);
    pictures_[i] = b;
  }
  splitCursor_ = LoadCursorA(inst, "IDC_HSPLIT");
  // A missing picture counts as width 0, so a marker column keeps at least its 6 pixels of margin.
  // Pictures 9 and 11 pixels wide give a column of 17.
  auto width = [&](int i) {
    SIZE s{0, 0};
    if (pictures_[i]) GetBitmapSize(pictures_[i], s);
    return int32_t(s.cx);
  };
  if (levels) {
    LevelMarkerWidth = std::max(width(kPicFolder), width(kPicRetFolder)) + 6;
    MarkerCount = 2;
  } else {
    LevelMarkerWidth = 0;
    MarkerCount = 1;
  }
  RowMarkerWidth = std::max(width(kPicPlusMark), width(kPicLinePtr)) + 6;
}

// Each handle is set to null once deleted, so a second call finds nothing left to delete.
void TTableGrid::FreePictures() {
  for (HBITMAP& b : pictures_) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
  // A cursor from LoadCursor is shared and never destroyed.
  splitCursor_ = nullptr;
}

TTableGrid::~TTableGrid() = default;

// Releases what the grid owns before the base class tears down the rest, so the base call has to
// stay last. The saved level positions left on the stack belong to the grid and are deleted here,
// without being restored.
void TTableGrid::Destruct() {
  delete menuExt_;  // takes its items out of the menu
  menuExt_ = nullptr;
  ForgetRowCells();
  for (TGridLevelPosition* p : levelStack_) delete p;
  levelStack_.clear();
  for (auto& b : cellBitmaps_) DeleteObject(b.second);
  cellBitmaps_.clear();
  Controller.reset();
  DisposeHeapPStr(lastCaption_);
  FreePictures();
  if (printerFont_) DeleteObject(printerFont_);
  printerFont_ = nullptr;
  DropCellHint();
  RestoreEditLock(savedLock_);
  // The global is cleared only if it still points here; another grid may have taken the focus
  // since, and its entry must stay.
  if (ActiveTableGrid == this) ActiveTableGrid = nullptr;
  TCommandWindow::Destruct();
}

void TTableGrid::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;  // no double clicks: the click handler sees them
  // With no background brush Windows does not erase the client area by itself; HandleEraseBkgnd
  // reports it as done, which avoids a flash before painting.
  wc.hbrBackground = nullptr;
}

void TTableGrid::AfterCreate() {
  // A newly made window has had no frame drawn yet; the flag is set again at the first WM_NCPAINT.
  framePainted_ = false;
  TCommandWindow::AfterCreate();
  // Range 1 to 1 with a page of 1 means that everything fits, so Windows shows no horizontal bar
  // until a later update gives it a real range.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 1, 1, 1, 0, 0};
  SetScrollInfo(Window, SB_HORZ, &si, FALSE);
  UpdateCaption();
}

// The row being edited is asked first, so a refusal there ends the matter before the base class is
// consulted. A busy grid in a dialog does not block closing, so a command that sends IDOK through
// ConfirmInDialog is not refused here.
bool TTableGrid::QueryClose() {
  if (Controller && !Controller->QueryCloseRow()) return false;
  if (!TCommandWindow::QueryClose()) return false;
  if (Refreshing) return false;
  if (Busy && !IsEmbedded()) return false;
  return true;
}

//--- routing

// Messages after which the rows kept from a measuring still hold: the paint
// they were measured for, and input that changes nothing.
bool TTableGrid::KeepsRowCells(unsigned message) {
  // A message missing from this list makes the rows be asked again, which costs time but cannot
  // show old data. Add one only if handling it cannot change a row.
  switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_SETCURSOR:
    case WM_NCHITTEST:
    case WM_GETDLGCODE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return true;
  }
  return false;
}

bool TTableGrid::Dispatch(TUiMessage& m) {
  // Any other message from outside may change the data: the rows are asked
  // anew. Messages sent while the grid handles one of its own keep them.
  if (dispatchDepth_ == 0 && !KeepsRowCells(m.Msg)) ForgetRowCells();
  // A counter is used because messages nest. A WM_KILLFOCUS sent while a key press is handled
  // arrives at depth 1 and leaves the kept rows alone, as the outer handler may still hold
  // pointers into them.
  ++dispatchDepth_;  // the framework holds the object across its messages
  bool handled = DispatchOwn(m);
  --dispatchDepth_;
  return handled;
}

bool TTableGrid::DispatchOwn(TUiMessage& m) {
  // A message with Route set skips this table and goes straight to the base class.
  if (!m.Route) {
    switch (m.Msg) {
      case WM_DESTROY: HandleDestroy(m); return true;
      case WM_SIZE: HandleSize(m); return true;
      case WM_SETFOCUS: HandleSetFocus(m); return true;
      case WM_KILLFOCUS: HandleKillFocus(m); return true;
      case WM_ERASEBKGND: HandleEraseBkgnd(m); return true;
      case WM_SETCURSOR: HandleSetCursor(m); return true;
      case WM_GETDLGCODE: HandleGetDlgCode(m); return true;
      case WM_KEYDOWN: HandleKeyDown(m); return true;
      case WM_CHAR: HandleChar(m); return true;
      case WM_SYSKEYDOWN: HandleSysKeyDown(m); return true;
      case WM_COMMAND: HandleCommand(m); return true;
      case WM_TIMER: HandleTimer(m); return true;
      case WM_HSCROLL: HandleHScroll(m); return true;
      case WM_VSCROLL: HandleVScroll(m); return true;
      case WM_MOUSEMOVE: HandleMouseMove(m); return true;
      case WM_LBUTTONDOWN: HandleLButtonDown(m); return true;
      case WM_LBUTTONUP: HandleLButtonUp(m); return true;
      case WM_CAPTURECHANGED: HandleCaptureChanged(m); return true;
      case WM_RBUTTONDOWN: HandleRButtonDown(m); return true;
      case WM_MBUTTONDOWN: HandleMButtonDown(m); return true;
      case WM_MOUSEWHEEL: HandleMouseWheel(m); return true;
      case WM_MOUSEHWHEEL: HandleMouseHWheel(m); return true;
      case WM_PARENTNOTIFY: HandleParentNotify(m); return true;
      case WmGridUser: HandleUserMessage(m); return true;
      case WM_NCPAINT:
        framePainted_ = true;
        DefaultProc(m);
        return true;
      // This case breaks instead of returning: the rows are placed first, then the base class
      // carries out the painting itself.
      case WM_PAINT: PlaceBeforeFirstPaint(); break;
    }
  }
  return TCommandWindow::Dispatch(m);
}

// In a dialog this leaves Tab, Enter, Esc and the arrows to the grid, which would otherwise be
// taken for dialog navigation. ConfirmInDialog and CancelInDialog are the way back to the dialog's
// buttons.
void TTableGrid::HandleGetDlgCode(TUiMessage& m) { m.Result = DLGC_WANTALLKEYS; }

void TTableGrid::HandleSetFocus(TUiMessage& m) {
  PanScroll = nullptr;
  ActiveTableGrid = this;
  DefaultProc(m);
  if (Window) InvalidateRect(Window, nullptr, FALSE);
  PaintColumn = PaintRow = -1;
  LayoutDirty = 1;
  if (TMenuExtension* ext = MenuExtension()) ext->Attach();
}

// Made on first use: the main window's Edit popup may come later than the grid.
TMenuExtension* TTableGrid::MenuExtension() {
  // When the descendant answers null nothing is stored, so it is asked again at the next focus.
  if (!menuExt_) menuExt_ = NewMenuExtension();
  return menuExt_;
}

void TTableGrid::HandleKillFocus(TUiMessage& m) {
  // Uses the field and not MenuExtension(), so that losing the focus does not create an extension
  // just to detach it.
  if (menuExt_) menuExt_->Detach();
  DropCellHint();
  DefaultProc(m);
  // The whole window is invalidated only when no part of it is waiting for a repaint already.
  if (Window && !GetUpdateRect(Window, nullptr, FALSE)) InvalidateRect(Window, nullptr, FALSE);
}

void TTableGrid::HandleParentNotify(TUiMessage& m) {
  // WM_PARENTNOTIFY carries the dying child's handle in LParam. Forgetting it here keeps PanScroll
  // from naming a window that no longer exists.
  if (LOWORD(m.WParam) == WM_DESTROY && PanScroll && reinterpret_cast<HWND>(m.LParam) == PanScroll)
    PanScroll = nullptr;
  DefaultProc(m);
}

void TTableGrid::HandleSysKeyDown(TUiMessage& m) { DefaultProc(m); }

void TTableGrid::HandleEraseBkgnd(TUiMessage& m) {
  LayoutDirty = 1;
  m.Result = 1;
}

void TTableGrid::HandleUserMessage(TUiMessage& m) {
  // An extension that is not attached has no items in the menu, so there is nothing to rebuild;
  // the next focus attaches it.
  if (menuExt_ && menuExt_->IsAttached()) menuExt_->Reattach();
  DefaultProc(m);
}

void TTableGrid::HandleSize(TUiMessage& m) {
  TCommandWindow::HandleSize(m);
  DropCellHint();
  FullBarUpdate = 1;
  LayoutDirty = 1;
  // A minimised window has no useful client height, so the rows are not refitted to it. The editor
  // is moved afterwards, since refitting may shift the row it stands on.
  if (m.WParam != SIZE_MINIMIZED) RefitRows(HIWORD(m.LParam));
  if (Controller) Controller->RepositionEditor();
}

POINT TTableGrid::ContextMenuPoint() {
  int32_t cs, rs;
  // Where no column slot results, the first slot's rectangle is stretched to the right edge, so
  // the menu opens at the middle of the row: 0 to 400 across and 40 to 56 down gives (200, 48). A
  // row that is out of view leaves the rectangle empty, and the menu opens at the client area's
  // top left corner.
  DataToVisibleCell((Options & kGridRowMode) ? -1 : CurrentColumn, CurrentRow, cs, rs);
  RECT r{0, 0, 0, 0};
  if (rs >= 0) {
    r = VisibleCellRect(cs >= 0 ? cs : 0, rs);
    if (cs < 0) r.right = ClientSize().cx;
  }
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (Window) ClientToScreen(Window, &p);
  return p;
}

//--- defaults of the data operations

bool TTableGrid::GetSettingsSection(PStr& section) {
  section.b[0] = 0;
  return false;
}
// Null makes FetchCell fall back on the whole row, so a descendant can do with GetRowCells alone
// and override this where a single cell is cheaper to get.
TTaggedStrNode* TTableGrid::GetCellText(int32_t, int32_t) { return nullptr; }
TTaggedStrNode* TTableGrid::GetRowCells(int32_t) { return nullptr; }
void TTableGrid::GetTitle(PStr& text) { text.b[0] = 0; }

// Asks for a whole header chain just to count it, and frees it at once. ResetLayout stores the
// result in Columns, which saves repeating this.
int32_t TTableGrid::ColumnCount() {
  TTaggedStrNode* header = GetRowCells(kHeaderRow);
  int32_t n = ListCount(header);
  ListFreeAll(header);
  return n;
}

int32_t TTableGrid::GetColumnKind(int32_t) { return 0; }
int32_t TTableGrid::GetFixedColumnCount() { return 0; }

// True leaves the opening of the row to the caller. False means there is no data row here, as on
// the line for a new row, or that the row was used to enter a level.
bool TTableGrid::ActivateRow() {
  if (!HasCurrentRow()) return false;
  if ((Options & kGridLevels) && RowOpensLevel(CurrentRow)) {
    EnterLevel(CurrentRow);
    return false;
  }
  return true;
}

bool TTableGrid::CaptionChanged(const PStr&) { return false; }

// The printer font is the grid's own and is deleted in Destruct; the screen fonts are shared
// through AppFontHandles and must not be deleted by a grid. A height of 0 counts as a font not
// set, and the stock font is the last resort.
HFONT TTableGrid::GetGridFont(bool printer) {
  int slot = EmbeddingKind == 2 ? kFontDialogs : kFontTables;
  if (printer) {
    if (!printerFont_ && AppFonts[slot].lfHeight != 0) printerFont_ = CreateFontIndirectA(&AppFonts[slot]);
    if (printerFont_) return printerFont_;
  }
  if (!AppFontHandles[slot] && AppFonts[slot].lfHeight != 0) CreateAppFont(slot);
  if (AppFontHandles[slot]) return AppFontHandles[slot];
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void TTableGrid::GetReportTitle(PStr& text) {
  text.b[0] = 0;
  TUiObject* owner = GetOwnerWindow();
  if (!owner || !owner->Window) return;
  char buffer[128];
  GetWindowTextA(owner->Window, buffer, sizeof buffer);
  CStrToPStr(buffer, text);
}

bool TTableGrid::OpenData() { return true; }
int32_t TTableGrid::GetHeaderLineCount() { return 1; }
// 257 is 0x0101: low byte 1 and high byte 1, hence exactly one text line per row.
uint16_t TTableGrid::GetRowLayout() { return 257; }
void* TTableGrid::GetItem(int32_t, int32_t, int32_t) { return nullptr; }
void TTableGrid::AfterRefresh(int32_t, int32_t) {}
bool TTableGrid::IsLevelRow(int32_t) { return false; }
TGridLevelPosition* TTableGrid::SaveLevelState() { return new TGridLevelPosition(this); }
bool TTableGrid::OpenLevel(int32_t) { return true; }
void TTableGrid::BeforeRedraw() {}
// Since -1 stops the sum, kGridBlockSum shows nothing for number columns until a descendant
// overrides this.
int32_t TTableGrid::GetCellNumbers(int32_t, int32_t, long double[2]) { return -1; }
void TTableGrid::DetachEditor() { Controller.release(); }  // whoever detaches frees it
void TTableGrid::GetCellHint(int32_t, int32_t, PStr& text, int32_t) { text.b[0] = 0; }
bool TTableGrid::WantsCellHints() { return false; }
void TTableGrid::KeyHook() {}
bool TTableGrid::EditsInPlace() { return false; }

//--- rows towards the data

// A copy of one node of a chain (nil when the chain is shorter); the chain is freed.
static TTaggedStrNode* TakeNode(TTaggedStrNode* chain, int32_t column) {
  TTaggedStrNode* cell = chain;
  for (int32_t c = 0; cell && c < column; ++c) cell = static_cast<TTaggedStrNode*>(cell->Next);
  TTaggedStrNode* copy = cell ? CloneTaggedStrNode(cell) : nullptr;
  // The copy is cut from its neighbours before the chain is freed, so the caller owns one node
  // alone. Column 2 follows Next twice; a negative column gives the first cell.
  if (copy) copy->Next = nullptr;
  ListFreeAll(chain);
  return copy;
}

// The answer is a clone made for each call, so the caller must free it or store it as RowCellsFor
// does. Null means the row should come from the data instead.
TTaggedStrNode* TTableGrid::EditedRow(int32_t row) const {
  if (row == kHeaderRow || row == kTotalRow || !Controller) return nullptr;
  if (row != Controller->Row() || !Controller->ShowsEditedTexts()) return nullptr;
  return Controller->CloneRowTexts();
}

bool TTableGrid::AskedRow(int32_t row, int32_t& asked) const {
  asked = row;
  if (row == kHeaderRow || row == kTotalRow) return true;
  // The inserted row does not exist in the data yet, so rows below it are shifted by one. With the
  // insertion at row 3, grid row 4 asks for data row 3. The range and total row tests must follow,
  // as they apply to the shifted number.
  if (Controller && Controller->IsInsertingRow() && row > Controller->Row()) --asked;  // below the inserted one
  if (asked < 0 || asked >= Rows) return false;
  if (IsTotalRow(asked)) asked = kTotalRow;
  return true;
}

// Gives a fresh chain that the caller frees. The edited row's copy is not counted in RowsFetched,
// since the descendant was not asked.
TTaggedStrNode* TTableGrid::FetchRow(int32_t row) {
  if (TTaggedStrNode* edited = EditedRow(row)) return edited;
  int32_t asked;
  if (!AskedRow(row, asked)) return nullptr;
  ++RowsFetched;
  return GetRowCells(asked);
}

// Unlike FetchRow, the grid keeps ownership here. The pointer is valid until ForgetRowCells, which
// this function itself calls when the cache is full.
TTaggedStrNode* TTableGrid::RowCellsFor(int32_t row) {
  if (TTaggedStrNode* edited = EditedRow(row)) {
    keptEdited_.push_back(edited);
    return edited;
  }
  int32_t asked;
  if (!AskedRow(row, asked)) return nullptr;
  // The search goes by the number asked of the data, not the grid row, so the total row is found
  // under kTotalRow.
  for (const TKeptRow& k : keptRows_)
    if (k.asked == asked) return k.cells;
  if (keptRows_.size() >= size_t(kRowSlots)) ForgetRowCells();  // no caller holds a row across this call
  ++RowsFetched;
  TTaggedStrNode* cells = GetRowCells(asked);
  // A null answer is not remembered, so such a row is asked for again at the next call.
  if (cells) keptRows_.push_back(TKeptRow{asked, cells});
  return cells;
}

// Every pointer obtained from RowCellsFor is dead after this, and so is the header kept from
// measuring.
void TTableGrid::ForgetRowCells() {
  for (TKeptRow& k : keptRows_) ListFreeAll(k.cells);
  keptRows_.clear();
  for (TTaggedStrNode* e : keptEdited_) ListFreeAll(e);
  keptEdited_.clear();
  ListFreeAll(measuredHeader_);
  measuredHeader_ = nullptr;
}

TTaggedStrNode* TTableGrid::FetchCell(int32_t column, int32_t row) {
  if (TTaggedStrNode* edited = EditedRow(row)) return TakeNode(edited, column);
  int32_t asked;
  if (!AskedRow(row, asked)) return nullptr;
  ++RowsFetched;
  // The single cell is tried first and the whole row after it; the counter goes up once even when
  // both are asked.
  if (TTaggedStrNode* cell = GetCellText(column, asked)) return cell;
  return TakeNode(GetRowCells(asked), column);
}

void TTableGrid::CellTextAt(int32_t column, int32_t row, PStr& text) {
  text.b[0] = 0;
  TTaggedStrNode* cell = FetchCell(column, row);
  if (cell) PStrFromHeap(cell->Text, text);
  ListFreeAll(cell);
}

//--- refresh and layout

bool TTableGrid::Refresh() {
  // Data rules called below may lead back here; the inner call returns false and leaves the outer
  // one to finish.
  if (Refreshing) return false;
  Refreshing = PaintSuppressed = 1;
  bool opened = OpenData();
  DataUnavailable = opened ? 0 : 1;
  // A grid that could not open its data gives the focus to its parent, if it had it.
  if (DataUnavailable && Window && GetFocus() == Window && Parent && Parent->Window) SetFocus(Parent->Window);
  FirstPaintPending = 1;
  // Must follow OpenData, since the counts are taken from the data just opened. It also runs after
  // a failed opening, so the old layout does not survive.
  ResetLayout();
  BeforeRedraw();
  UpdateCaption();
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  // Called with Refreshing still set, so a Refresh from inside this hook does nothing.
  AfterRefresh(CurrentColumn, CurrentRow);
  Refreshing = PaintSuppressed = 0;
  return opened;
}

static int32_t ClampTo(int32_t v, int32_t count) {
  // An empty table gives 0; std::clamp must not be called with an upper bound of -1 below its
  // lower bound. Otherwise 7 in a table of 5 becomes 4.
  if (count <= 0) return 0;
  return std::clamp(v, 0, count - 1);
}

void TTableGrid::ResetLayout() {
  memset(ColumnChars, 0, sizeof ColumnChars);
  memset(ColumnPixels, 0, sizeof ColumnPixels);
  memset(RowPixels, 0, sizeof RowPixels);
  PaintedColumnSlots = PaintedRowSlots = 0;
  headerKnown_ = false;
  ForgetRowCells();
  BlockAnchorColumn = BlockAnchorRow = BlockEndColumn = BlockEndRow = -1;
  // Makes the kept block sum stale, because BlockSum compares this version before reusing
  // anything.
  ++dataVersion_;
  Columns = ColumnCount();
  Rows = RowCount();
  headerLines_ = std::max<int32_t>(1, GetHeaderLineCount());
  CurrentColumn = ClampTo(CurrentColumn, Columns);
  // NavigableRows depends on Rows, so the count has to be set first. It lets the current cell stay
  // on the line for a new row: with 5 rows and kGridNewRow, row 5 is allowed, while TopRow is
  // limited to 4.
  CurrentRow = ClampTo(CurrentRow, NavigableRows());
  LeftColumn = ClampTo(LeftColumn, Columns);
  TopRow = ClampTo(TopRow, Rows);
  PaintColumn = PaintRow = -1;
  LayoutDirty = 1;
  SearchText.b[0] = 0;
}

// A lighter step than ResetLayout: the current cell, the block and the scroll position are left as
// they are.
void TTableGrid::UpdateRowCount() {
  Rows = RowCount();
  ForgetRowCells();
  ++dataVersion_;
  if (Window) InvalidateRect(Window, nullptr, TRUE);
}

void TTableGrid::SetOption(uint16_t bits, bool on) {
  if (on) Options |= bits; else Options &= uint16_t(~bits);
}

void TTableGrid::UpdateCaption() {
  if (!Parent || !Parent->Window) return;
  PStr text;
  if (EmbeddingKind == 0) GetTitle(text);
  if (EmbeddingKind == 0 && text.Len() > 0) {
    // Shortens the string through its length byte. The other branch reads at most 127 characters
    // as well, so the comparison below works on equal terms.
    if (text.Len() > 127) text.b[0] = 127;
    char c[256];
    SetWindowTextA(Parent->Window, PStrToCStr(c, text));
  } else {
    char c[129];
    GetWindowTextA(Parent->Window, c, 128);
    CStrToPStr(c, text);
  }
  PStr last;
  PStrFromHeap(lastCaption_, last);
  // The null test announces the first caption whatever the comparison says; later calls reach the
  // hook only when the text differs.
  if (!(text == last) || !lastCaption_) {
    CaptionFlag = CaptionChanged(text) ? 1 : 0;
    SetHeapPStr(lastCaption_, text);
  }
}

TUiObject* TTableGrid::GetOwnerWindow() {
  // In a dialog the grid's direct parent lies between it and the dialog, so the owner is one step
  // further up.
  if (EmbeddingKind == 2 && Parent && Parent->Parent) return Parent->Parent;
  return Parent;
}

void TTableGrid::ConfirmInDialog() {
  TUiObject* owner = GetOwnerWindow();
  // SendMessageA returns after the dialog has handled the command, and the grid may be gone by
  // then; no member is used after it.
  if (IsEmbedded() && owner && owner->Window) SendMessageA(owner->Window, WM_COMMAND, IDOK, 0);
}

void TTableGrid::CancelInDialog() {
  TUiObject* owner = GetOwnerWindow();
  if (IsEmbedded() && owner && owner->Window) SendMessageA(owner->Window, WM_COMMAND, IDCANCEL, 0);
}

void* TTableGrid::GetCurrentItem() { return HasCurrentRow() ? GetItem(CurrentColumn, CurrentRow, 0) : nullptr; }
void* TTableGrid::GetRowItem(int32_t row) { return GetItem(0, row, 0); }

bool TTableGrid::HasRowBelow() const {
  int32_t r = CurrentRow + ((Options & (kGridTotalRow | kGridNewRow)) ? 1 : 0);
  return r < NavigableRows();
}

void TTableGrid::SettingsSectionName(PStr& name) {
  name.b[0] = 0;
  PStr section;
  if (!GetSettingsSection(section) || section.Len() == 0) return;
  std::string s(section.View());
  // The suffix keeps a table's settings in a dialog apart from those in its frame: "Stock" becomes
  // "StockDlg". An empty name means that nothing is stored.
  if (IsEmbedded()) s += "Dlg";
  name = PStr(s);
}

//--- status texts

// Puts a node of the text in front of the chain.
static void PushStatus(TTaggedStrNode*& chain, const std::string& text, int32_t tag) {
  // Texts are cut to 63 bytes. As nodes go in front, the last one pushed comes first in the chain;
  // if no node is made, the chain stays as it was.
  PStr t(text.substr(0, 63));
  if (TTaggedStrNode* n = NewTaggedStrNode(t, tag, chain)) chain = n;
}

TTaggedStrNode* TTableGrid::GetStatusTexts() {
  TTaggedStrNode* chain = nullptr;
  if (SearchText.Len() > 0) PushStatus(chain, "Поиск"_ru + std::string(":") + std::string(SearchText.View()), 0);
  // During a refresh the counts and positions may not fit together yet, so the texts drawn from
  // the data are left out.
  if (!PaintSuppressed && !DataUnavailable) AddStatusTexts(chain);
  return chain;
}

void TTableGrid::BlockSum(TGridBlockSum& sum) {
  RECT r;
  GetBlockRect(r);
  bool sameColumns = sum.valid && sum.version == dataVersion_ && sum.rect.left == r.left && sum.rect.right == r.right;
  if (sameColumns && EqualRect(&sum.rect, &r)) return;
  // A block that grew by rows at one end adds only the new rows: Shift+Down
  // over a long table costs one row per key.
  int32_t from = r.top, to = r.bottom;
  if (sameColumns && r.top == sum.rect.top && r.bottom > sum.rect.bottom) {
    // If rows 2 to 5 are summed and the block now ends at 8, only 6 to 8 are added. Growth at the
    // top works the same way with the other bound; a block that shrank, or changed at both ends,
    // starts from zero.
    from = sum.rect.bottom + 1;
  } else if (sameColumns && r.bottom == sum.rect.bottom && r.top < sum.rect.top) {
    to = sum.rect.top - 1;
  } else {
    sum = TGridBlockSum{};
  }
  sum.valid = true;
  sum.rect = r;
  sum.version = dataVersion_;
  // A larger block still contains the cell that stopped the sum, so there is no point in reading
  // on. A restart has cleared the flag above.
  if (sum.stopped) return;
  for (int32_t c = r.left; c <= r.right; ++c) {
    if (GetColumnKind(c) != 1) continue;
    for (int32_t row = from; row <= to; ++row) {
      long double v[2] = {0, 0};
      int32_t n = GetCellNumbers(c, row, v);
      if (n < 0) {
        sum.stopped = true;
        return;
      }
      if (n >= 1) {
        sum.first += v[0];
        sum.any = true;
      }
      if (n >= 2) {
        sum.second += v[1];
        sum.two = true;
      }
    }
  }
}

void TTableGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  if (Options & kGridRowMode) {
    std::string s;
    if (HasBlock()) {
      RECT r;
      GetBlockRect(r);
      // Rows are shown counted from 1: a block over rows 2 to 6 of 120 reads "3-7(5)/120". The "+"
      // below stands for the line of a new row, which has no number.
      s = std::to_string(r.top + 1) + "-" + std::to_string(r.bottom + 1) + "(" + std::to_string(r.bottom - r.top + 1) + ")";
    } else if (HasCurrentRow()) {
      s = std::to_string(CurrentRow + 1);
    } else {
      s = "+";
    }
    if (Rows > 0) s += "/" + std::to_string(Rows);
    PushStatus(chain, s, 12);
  }
  if ((Options & kGridBlockSum) && HasBlock()) {
    BlockSum(blockSum_);
    if (!blockSum_.stopped && blockSum_.any) {
      PStr n;
      FormatNumberGrouped(n, blockSum_.first);
      std::string s = "=" + std::string(n.View());
      if (blockSum_.two) {
        FormatNumberGrouped(n, blockSum_.second);
        s += "/" + std::string(n.View());
      }
      PushStatus(chain, s, 0);
    }
  }
}

void TTableGrid::UpdateStatus() {
  if (StatusPanel && StatusPanel->Status >= 0 && StatusPanel->Window) UpdateWindowNow(StatusPanel);
}

//--- commands

constexpr unsigned kGridFindInFiles = 172;

bool TTableGrid::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdOpenRow:
    case CmdOpenRowAlt:
    case CmdFind: return true;
    case CmdSelectAll: return (Options & kGridBlocks) != 0;
    // Find in files: the grid offers it; the main window runs it.
    case kGridFindInFiles: return IsOutputPaneReady();
  }
  if (IsGridPrintCommand(command) || IsGridExportCommand(command)) return true;
  return TCommandWindow::IsCommandEnabled(command);
}

// The main window (or the active grid's owner) is disabled meanwhile.
static bool RunsUnderEditLock(unsigned command) { return command == CmdCut || command == CmdDeleteSelection; }

bool TTableGrid::ExecuteCommand(unsigned command, bool forced) {
  bool nested = Busy != 0;
  // While a command runs, only numbers from 45000 up pass: CmdOpenRow (134) is refused,
  // CmdGridRefresh (45002) is not.
  if (nested && command < kFirstPassingCommand) return false;
  if (command == 0) return true;
  if (!forced && !IsCommandEnabled(command)) return false;
  // The command may destroy the grid, for instance by closing its window, so members may be
  // touched after DoCommand only if the hold reports it alive.
  TUiHold hold(this);
  if (!nested) Busy = 1;
  bool locked = RunsUnderEditLock(command);
  if (locked) ModalBegin();
  uint16_t id = uint16_t(command);
  DoCommand(id);
  if (locked) {
    ModalEnd();
    if (hold.Alive() && Window) SetFocus(Window);
  }
  // The local id still tells whether the command was done, as DoCommand sets it to 0 when it
  // handles one.
  if (!hold.Alive()) return id == 0;
  // A nested call leaves Busy set, because the outer command is still running.
  if (!nested) Busy = 0;
  if (command == CmdDeleteSelection && Window) SetFocus(Window);
  return id == 0;
}

void TTableGrid::HandleCommand(TUiMessage& m) {
  DropCellHint();
  unsigned id = LOWORD(m.WParam);
  // LParam is 0 for menus and accelerators and holds a window handle for a control's notification,
  // so the latter fall through to the base class.
  if (m.LParam == 0 && (id == 0 || HandleColumnCommand(id))) {
    TCommandWindow::HandleCommand(m);
    return;
  }
  if (m.LParam == 0 && id == CmdGridRefresh) {
    Refresh();
    m.Result = 0;
    return;
  }
  if (m.LParam == 0 && id != 0) {
    TUiHold hold(this);
    // Commands from 45000 up are forced, which skips the IsCommandEnabled test.
    if (ExecuteCommand(id, id >= kFirstPassingCommand)) {
      if (hold.Alive() && Controller) Controller->AfterCommand(id);
      m.Result = 0;
      return;
    }
    if (!hold.Alive()) return;
  }
  TCommandWindow::HandleCommand(m);
  if (m.LParam == 0) m.Result = 1;  // not taken: a frame relaying it tries its next grid
}

//--- hints

void TTableGrid::DropCellHint() {
  hint_.Drop();
  hintRow_ = hintColumn_ = hintLine_ = -1;
}

void TTableGrid::HandleTimer(TUiMessage& m) {
  if (m.WParam != kHintTimer) {
    DefaultProc(m);
    return;
  }
  RECT now{};
  // If the cell line is no longer in view, the hint is given an empty rectangle instead of an old
  // position.
  if (!CellLineRect(hintColumn_, hintRow_, hintLine_, now)) now = RECT{};
  hint_.Tick(kHintTimer, now);
  // The tick may have ended the hint; the cell it stood for is then forgotten too, as in
  // DropCellHint.
  if (!hint_.IsArmed()) hintRow_ = hintColumn_ = hintLine_ = -1;
  m.Result = 0;
}
