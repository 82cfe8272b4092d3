// The universal editor's view: cells and pixels on the screen and on a printed
// page, the scroller, the caret and the painting of lines. Repaints after an
// edit draw only the lines that can be seen, so an edit costs the same anywhere
// in a long text.
#include <algorithm>
#include <cstring>

#include "core/AppFonts.h"
#include "editors/HighlightText.h"
#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"
#include "winframe/TMenuExtension.h"

//--- the scroller

TEditorScroller::TEditorScroller(TUiWindow* window, bool smooth)
    : TUiScroller(window, 1, 1, 1, 1), Smooth(smooth) {}

// Without a window ComputePage fails and the bars and ranges keep their old values.
void TEditorScroller::SetPageSize() {
  if (!ComputePage()) return;
  SetBarRange();
  SetScrollRanges();
}

// Both client corners are turned into text cells and subtracted, so the scroll position cancels
// out and the page comes out in whole cells. It is never below 1, which keeps page steps and range
// sums meaningful in a tiny window. The static_cast needs the owner to be a TUniEditor.
bool TEditorScroller::ComputePage() {
  auto* e = static_cast<TUniEditor*>(Window);
  if (!e || !e->Window) return false;
  RECT r;
  GetClientRect(e->Window, &r);
  int32_t x0 = 0, y0 = 0, x1 = r.right, y1 = r.bottom;
  e->ClientToText(x0, y0);
  e->ClientToText(x1, y1);
  XPage = std::max(1, x1 - x0);
  YPage = std::max(1, y1 - y0);
  return true;
}

// Page, range and position of each bar in one call: set apart, a bar that
// appears is shown and painted several times over.
void TEditorScroller::SetBars() {
  HWND w = Window ? Window->Window : nullptr;
  if (!w) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_PAGE | SIF_RANGE | SIF_POS;
  if (HasHBar) {
    si.nMax = std::max(0, XRange);
    // Windows stops the thumb at nMax - nPage + 1. With XRange 100 and XPage 30 that is 100 - 31 +
    // 1 = 70, the same limit XRange - XPage that ScrollToPosition uses.
    si.nPage = UINT(std::max(0, XPage + 1));
    si.nPos = XPos;
    SetScrollInfo(w, SB_HORZ, &si, TRUE);
  }
  if (HasVBar) {
    si.nMax = std::max(0, YRange);
    si.nPage = UINT(std::max(0, YPage + 1));
    si.nPos = YPos;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
  }
  // A range that has shrunk may leave the old position past its end, so the position is pulled
  // back after the bars are set.
  ScrollTo(std::min(XRange, XPos), std::min(YRange, YPos));
}

// Gives the scroll step for a mouse held at or beyond an edge of the client area. Both deltas are
// zero, and the answer false, when the mouse is well inside, auto mode is off or there is no
// window.
bool TEditorScroller::AutoScrollDelta(int32_t& dx, int32_t& dy) {
  dx = dy = 0;
  HWND w = Window ? Window->Window : nullptr;
  if (!AutoMode || !w) return false;
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(w, &p);
  RECT r;
  GetClientRect(w, &r);
  auto step = [](int32_t v, int32_t limit, int32_t line, int32_t page) -> int32_t {
    if (v < 4) return std::min(-line, std::max((v / 10) * line, -page));
    if (v > limit - 4) return std::max(line, std::min(((v - limit) / 10) * line, page));
    return 0;
  };
  dx = step(p.x, r.right, XLine, XPage);
  dy = step(p.y, r.bottom, YLine, YPage);
  return dx || dy;
}

void TEditorScroller::AutoScroll() {
  int32_t dx, dy;
  if (AutoScrollDelta(dx, dy)) ScrollBy(dx, dy);
}

void TEditorScroller::ScrollToPosition(int32_t x, int32_t y) {
  // The last position still shows a full page; a text shorter than the page can only stand at 0.
  x = std::clamp(x, 0, std::max(0, XRange - XPage));
  y = std::clamp(y, 0, std::max(0, YRange - YPage));
  if (x == XPos && y == YPos) return;
  if (Smooth) {
    // Smooth scrolling leaves slowly, jumps over the middle and arrives slowly. From row 0 to 80
    // dy is 40, and the stops are 10, 20, 60, 70, 75 and then 80.
    int32_t dx = (x - XPos) / 2, dy = (y - YPos) / 2, x0 = XPos, y0 = YPos;
    auto pass = [&](int32_t px, int32_t py) {
      // The target itself is skipped here, because the last ScrollTo below draws it.
      if (px != x || py != y) ScrollTo(px, py);
    };
    pass(x0 + dx / 4, y0 + dy / 4);
    pass(x0 + dx / 2, y0 + dy / 2);
    for (int32_t k : {2, 4, 8}) {
      if (dx / k == 0 && dy / k == 0) break;
      pass(x - dx / k, y - dy / k);
    }
  }
  ScrollTo(x, y);
}

TUiScroller* TUniEditor::CreateScroller() { return new TEditorScroller(this, false); }

//--- cells and pixels

int32_t TUniEditor::CellWidth() const { return std::max<int32_t>(1, Metrics->tmAveCharWidth); }
int32_t TUniEditor::CellHeight() const {
  return Metrics->tmHeight + Metrics->tmExternalLeading + LineSpacingPx + ScaleToScreenDpi(1);
}

// Converts in place. Cells count from 1 while XPos and YPos count the cells scrolled away, so
// column XPos + 1 stands at the left margin. With an average width of 9, a margin of 5 and XPos
// 10, column 11 lands on 3 + 5 = 8 and column 12 on 17.
void TUniEditor::TextToClient(int32_t& x, int32_t& y) {
  if (!Scroller) return;
  x = Metrics->tmAveCharWidth / 3 + MarginLeft + (x - Scroller->XPos - 1) * CellWidth();
  y = MarginTop + 2 * LineSpacingPx + Metrics->tmExternalLeading + (y - Scroller->YPos - 1) * CellHeight();
}

// The inverse of TextToClient. Division drops the fraction towards zero, so pixels just before the
// first cell also count as that cell: in the same example x = 0 gives (0 - 8) / 9 = 0 and so
// column 11. Callers that need full cover must widen the result, as Paint does.
void TUniEditor::ClientToText(int32_t& x, int32_t& y) {
  if (!Scroller) return;
  x = (x - Metrics->tmAveCharWidth / 3 - MarginLeft) / CellWidth() + Scroller->XPos + 1;
  y = (y - Metrics->tmExternalLeading - 2 * LineSpacingPx - MarginTop) / CellHeight() + Scroller->YPos + 1;
}

// Turns a size in cells into pixels, without the spacing after the last row: three rows with a
// cell height of 18 and letters of 15 take 2 * 18 + 15 = 51.
void TUniEditor::TextToClientNoMargin(int32_t& w, int32_t& h) {
  w = (w - 1) * CellWidth() + Metrics->tmAveCharWidth;
  h = (h - 1) * CellHeight() + Metrics->tmHeight;
}

// The printed counterpart of TextToClient. PageScroller must exist, and its units must already be
// set from the print metrics by UpdatePageUnits.
void TUniEditor::TextToPage(int32_t& x, int32_t& y) {
  x = PrintMetrics->tmAveCharWidth / 3 + PrintMarginLeft + (x - PageScroller->XPos - 1) * PageScroller->XUnit;
  y = PrintMarginTop + 2 * PrintLineSpacing + PrintMetrics->tmExternalLeading +
      (y - PageScroller->YPos - 1) * PageScroller->YUnit;
}

void TUniEditor::TextToPageNoMargin(int32_t& w, int32_t& h) {
  w = (w - 1) * PageScroller->XUnit + PrintMetrics->tmAveCharWidth;
  h = (h - 1) * PageScroller->YUnit + PrintMetrics->tmHeight;
}

void TUniEditor::UpdateScroller() {
  // A bar shown or hidden resizes the client area: the loop below takes that.
  if (!Scroller || settingBars_) return;
  auto* own = dynamic_cast<TEditorScroller*>(Scroller);
  // A bar that appears takes room from the client area and may call for the other bar, so the
  // sizes are worked out again until nothing changes. Three passes are the limit, in case a bar
  // keeps coming and going.
  for (int pass = 0; pass < 3; ++pass) {
    RECT r{};
    if (Window) GetClientRect(Window, &r);
    // The range is not allowed below the page: a text 40 cells wide in a page of 90 gets range 90,
    // which leaves nowhere to scroll.
    int32_t xRange = std::max(std::min(MaxDisplayLen, kEditorMaxColumn + 1), Scroller->XPage);
    // The bars are set only when something they show changed: every key asks, and
    // setting a bar costs a repaint of it.
    if (Scroller->XUnit == CellWidth() && Scroller->YUnit == CellHeight() && Scroller->XRange == xRange &&
        Scroller->YRange == LineCount() && r.right == scrolledSize_.cx && r.bottom == scrolledSize_.cy)
      return;
    // Stored before the bars are touched, so the next pass notices a client area that they have
    // resized.
    scrolledSize_ = {r.right, r.bottom};
    Scroller->XUnit = CellWidth();
    Scroller->YUnit = CellHeight();
    // Setting a bar can send a size message at once, and HandleSize calls back into this method;
    // the flag turns that nested call away.
    settingBars_ = true;
    // The page has to be computed before the ranges that depend on it. A scroller of another
    // class, or one without a window, goes through the general calls below.
    if (own && own->ComputePage()) {
      own->XRange = std::max(std::min(MaxDisplayLen, kEditorMaxColumn + 1), own->XPage);
      own->YRange = LineCount();
      own->SetBars();
    } else {
      Scroller->SetPageSize();
      Scroller->XRange = std::max(std::min(MaxDisplayLen, kEditorMaxColumn + 1), Scroller->XPage);
      Scroller->YRange = LineCount();
      Scroller->SetRange(Scroller->XRange, Scroller->YRange);
    }
    settingBars_ = false;
  }
}

void TUniEditor::UpdatePageUnits() {
  PageScroller->XUnit = std::max<int32_t>(1, PrintMetrics->tmAveCharWidth);
  PageScroller->YUnit = PrintMetrics->tmHeight + PrintMetrics->tmExternalLeading + PrintLineSpacing + 1;
}

void TUniEditor::HandleVScroll(TUiMessage& m) {
  // The ranges are refreshed first, so that the base class scrolls within the present text length.
  UpdateScroller();
  TUiWindow::HandleVScroll(m);
}

void TUniEditor::HandleHScroll(TUiMessage& m) {
  UpdateScroller();
  TUiWindow::HandleHScroll(m);
}

void TUniEditor::HandleSize(TUiMessage& m) {
  TUiWindow::HandleSize(m);
  UpdateScroller();
}

void TUniEditor::HandleGetMinMaxInfo(TUiMessage& m) {
  auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
  // The smallest size, in pixels, to which the user can drag the window.
  info->ptMinTrackSize.x = 400;
  info->ptMinTrackSize.y = 200;
  m.Result = 0;
}

// With absolute set, a caret outside the view becomes the first visible column or row; otherwise
// the view moves just far enough to reach it.
void TUniEditor::ScrollCaretIntoView(bool absolute) {
  if (!Scroller) return;
  int32_t first = Scroller->XPos + 1;
  if (CaretCol < first) {
    // The caret may stand one cell past the page, after the last letter. With first = 1 and XPage
    // = 80, column 81 scrolls nothing and column 85 scrolls by 4.
    absolute ? Scroller->ScrollTo(CaretCol - 1, Scroller->YPos) : Scroller->ScrollBy(CaretCol - first, 0);
  } else if (CaretCol > first + Scroller->XPage) {
    absolute ? Scroller->ScrollTo(CaretCol - 1, Scroller->YPos)
             : Scroller->ScrollBy(CaretCol - (first + Scroller->XPage), 0);
  }
  int32_t top = Scroller->YPos + 1;
  if (CaretLine < top) {
    Scroller->ScrollTo(Scroller->XPos, CaretLine - 1);
  } else if (CaretLine > top + Scroller->YPage - 1) {
    absolute ? Scroller->ScrollTo(Scroller->XPos, CaretLine - 1)
             : Scroller->ScrollBy(0, CaretLine - (top + Scroller->YPage - 1));
  }
}

//--- the caret and the focus

void TUniEditor::HandleSetFocus(TUiMessage&) {
  if (MenuExt) MenuExt->Attach();
  // Windows keeps one caret for the whole message queue, so it is made on gaining the focus and
  // destroyed on losing it. A new caret is hidden until ShowCaret, and with an object selected it
  // stays hidden.
  CreateCaret(Window, nullptr, 2, CellHeight() - LineSpacingPx);
  if (!CurrentObject) {
    int32_t x = CaretCol, y = CaretLine;
    TextToClient(x, y);
    SetCaretPos(x, y);
    ShowCaret(Window);
  }
  // The low bit of GetKeyState is the toggle state of the key, not whether it is pressed.
  NumLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  CapsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  SetModified(Modified, true);
  UpdateWindow(Window);
}

void TUniEditor::HandleKillFocus(TUiMessage&) {
  if (MenuExt) MenuExt->Detach();
  HideCaret(Window);
  DestroyCaret();
  // The capture and the button state are dropped together, so a drag cut short by the loss of
  // focus does not go on later.
  if (GetCapture() == Window) ReleaseCapture();
  ButtonDown = 0;
  if (Block) {
    Block->Drop();
    if (Mode == kModeBlock) Mode = PreviousMode = kModeText;
  }
}

void TUniEditor::ApplyFont(bool keepFont, bool refresh) {
  if (!keepFont) GetDefaultFont(*FontDesc);
  // Scaling is done on a copy; FontDesc keeps the unscaled description.
  LOGFONTA screen = *FontDesc;
  ScaleLogFontToScreen(screen);
  // The old font is deleted only once the new one exists, so a failed creation leaves the editor
  // with a usable font.
  if (HFONT f = CreateFontIndirectA(&screen)) {
    if (Font) DeleteObject(Font);
    Font = f;
  }
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, Font);
  GetTextMetricsA(dc, Metrics);
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  // The cell size follows from the metrics just read, so the page and ranges must be counted
  // again.
  UpdateScroller();
  if (!refresh) return;
  InvalidateRect(Window, nullptr, TRUE);
  if (GetFocus() == Window) {
    // A caret's height is fixed when it is created, so a new font needs a new caret.
    DestroyCaret();
    CreateCaret(Window, nullptr, 2, CellHeight() - LineSpacingPx);
    ShowCaret(Window);
  }
  SetModified(true, true);
  GotoPos(CaretCol, CaretLine, 0, false);
}

//--- painting

void TUniEditor::HandlePaint(TUiMessage&) {
  // The update region must be fetched before BeginPaint, which empties it. It narrows the clip in
  // TLineDrawing; when it can't be read, the text area alone is the clip.
  PaintRegion = CreateRectRgn(0, 0, 0, 0);
  if (GetUpdateRgn(Window, PaintRegion, FALSE) == ERROR) {
    DeleteObject(PaintRegion);
    PaintRegion = nullptr;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Window, &ps);
  Paint(dc, ps);
  if (Scroller) Scroller->EndView();
  EndPaint(Window, &ps);
  if (PaintRegion) DeleteObject(PaintRegion), PaintRegion = nullptr;
}

namespace {
RECT TextArea(TUniEditor* e) {
  RECT r;
  GetClientRect(e->Window, &r);
  r.left += e->MarginLeft;
  r.top += e->MarginTop;
  r.right -= e->MarginRight;
  r.bottom -= e->MarginBottom;
  return r;
}

// Font, colours and clip of the text area, taken back when it goes.
struct TLineDrawing {
  HDC dc;
  HGDIOBJ oldFont;
  // The viewport origin is put back to zero because TextToClient already takes off the scroll
  // position. SelectClipRgn works with a copy, so the region can be deleted straight away.
  TLineDrawing(TUniEditor* e, HDC d, HRGN extra) : dc(d) {
    RECT area = TextArea(e);
    HRGN clip = CreateRectRgnIndirect(&area);
    if (extra) CombineRgn(clip, clip, extra, RGN_AND);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    oldFont = SelectObject(dc, e->Font);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, e->ReadOnly ? RGB(220, 220, 220) : GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
  }
  // The editor's font must leave the context before ApplyFont can delete it, so the object has to
  // go before the context is released.
  ~TLineDrawing() {
    SelectObject(dc, oldFont);
    SelectClipRgn(dc, nullptr);
  }
};
}  // namespace

RECT TUniEditor::TrackerClip() { return TextArea(this); }

void TUniEditor::Paint(HDC dc, PAINTSTRUCT& ps) {
  if (!Scroller) return;
  TLineDrawing drawing(this, dc, PaintRegion);
  if (ReadOnly) {  // beyond the last column too
    HBRUSH grey = CreateSolidBrush(RGB(220, 220, 220));
    FillRect(dc, &ps.rcPaint, grey);
    DeleteObject(grey);
  }
  int32_t c0 = ps.rcPaint.left, l0 = ps.rcPaint.top, c1 = ps.rcPaint.right, l1 = ps.rcPaint.bottom;
  ClientToText(c0, l0);
  ClientToText(c1, l1);
  // Widened by a cell on each side, since ClientToText drops fractions and a partly uncovered cell
  // must be drawn too.
  --c0, --l0, ++c1, ++l1;
  PaintLines(dc, std::max(1, l0), false, true, l1);
  // Objects go over the text in two passes, those that ask to be painted last in the second. The
  // block inversion and the tracker follow, because they work on the finished picture.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = Objects->FirstReaching(l0); i < Objects->Count; ++i) {
      TBlankObject* o = Objects->Object(i);
      if (o->Y > l1) break;  // sorted by top row: the rest start below the area
      if (o->PaintsLast() == (pass == 1) && o->IntersectsRect(c0, l0, c1, l1)) o->Paint(dc, 0);
    }
  if (Block && Mode == kModeBlock && Block->Shown && !Block->Empty()) Block->Invert(dc, nullptr);
  if (Tracker && CurrentObject) Tracker->Draw(dc, TUiTracker::kRepaint);
}

void TUniEditor::PaintLines(HDC dc, int32_t first, bool page, bool all, int32_t last) {
  TUiScroller* s = page ? PageScroller : Scroller;
  if (!s) return;
  if (!all) {
    first = std::max(first, s->YPos + 1);
    last = std::min(last, s->YPos + s->YPage + 2);
  }
  first = std::max(first, 1);
  for (int32_t line = first; line <= last; ++line) PaintLine(dc, line, nullptr, page, -1);
}

void TUniEditor::PaintLinesOnPage(HDC dc, int32_t first, const std::vector<const unsigned char*>& entries, bool,
                                  int32_t last) {
  for (int32_t line = std::max(first, 1); line <= last; ++line) {
    const unsigned char* text = line - 1 < int32_t(entries.size()) ? entries[size_t(line - 1)] : nullptr;
    PaintLine(dc, line, text, true, -1);
  }
}

void TUniEditor::PrintLineRun(HDC dc, int32_t col, const char* text, int32_t count, int32_t line) {
  if (!text || !PageScroller) return;
  int32_t x = col, y = line;
  TextToPage(x, y);
  DrawCellText(dc, x, y, count, text, PageScroller->XUnit);
}

// Draws one line in runs between the object cells. The display line tells which cells belong to
// objects; it is the given one, the cached one or one built here.
void TUniEditor::PaintLine(HDC dc, int32_t line, const unsigned char* given, bool page, int32_t count) {
  unsigned char own[256];
  const unsigned char* dl = given;
  if (!dl) {
    if (DisplayLineOf == line) {
      dl = DisplayLine;
    } else {
      BuildDisplayLine(line, nullptr, own);
      dl = own;
    }
  }
  char text[256];
  TCStrObj* t = Lines->Line(line);
  int32_t n = t ? std::min(t->Length, 255) : 0;
  if (t) memcpy(text, t->Text, size_t(n));
  memset(text + n, ' ', size_t(255 - n));
  text[255] = 0;
  // The count never ends up below the text length. A larger one clears old cells: with 10 letters
  // left and a count of 14, cells 11 to 14 are filled too. -1 stands for almost the full row.
  if (!t) count = 255;
  else if (count == -1) count = 254;
  else if (count <= n) count = n;
  count = std::min(count, 255);
  uint8_t cats[255];
  bool coloured = !page && t && HighlightsWith(uint16_t(HighlightFlags), Scheme);
  if (coloured) {
    bool inComment = (HighlightFlags & kHighlightComments) && LineStartsInComment(line);
    TextCategories(text, n, uint16_t(HighlightFlags), inComment, cats);
  }
  // Runs of cells without objects, each from its first cell; objects take no
  // character. On the screen the cells past the text are filled, not written
  // with blanks: the same picture for a fraction of the glyphs.
  int32_t used = 0;
  for (int32_t col = 1; col <= 255 && used < count;) {
    if (dl[col] == kObjectCell) {
      ++col;
      continue;
    }
    int32_t start = col;
    while (col <= 255 && dl[col] != kObjectCell) ++col;
    int32_t k = std::min(col - start, count - used);
    if (page) {
      PrintLineRun(dc, start, text + used, k, line);
      used += k;
      continue;
    }
    int32_t x = start, y = line;
    TextToClient(x, y);
    // The letters that fall in this run; the rest of it is just background. With n = 10, used = 8
    // and k = 20, two letters are written.
    int32_t chars = std::clamp(n - used, 0, k);
    // The whole row of the run first: the strip below the letters holds the
    // caret's foot, and cells past the text are filled, not written with blanks.
    RECT row{x, y, x + k * CellWidth(), y + CellHeight()};
    // The run that reaches the last cell also clears the rest of the row up to the right margin.
    if (col > 255) row.right = std::max<LONG>(row.right, TextArea(this).right);
    if (coloured) {
      // An empty string with ETO_OPAQUE fills the rectangle with the background colour before the
      // coloured pieces are drawn.
      ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &row, "", 0, nullptr);
      DrawCategories(dc, x, y, *FontDesc, Font, Scheme, chars, text + used, cats + used, CellWidth());
    } else {
      // The row with its letters in one call: a call costs more than its letters.
      DrawCellText(dc, x, y, chars, text + used, CellWidth(), &row);
    }
    used += k;
  }
}

void TUniEditor::RepaintLine(int32_t line, int32_t last, int32_t count) {
  if (!Window || !Scroller) return;
  // Drawing over a visible caret would leave traces of it. Hiding is counted by Windows, so it is
  // paired with the ShowCaret at the end.
  HideCaret(Window);
  if (line == 0) {
    InvalidateRect(Window, nullptr, TRUE);
    UpdateWindow(Window);
  } else {
    HDC dc = GetDC(Window);
    {
      // The inner block ends the drawing object before ReleaseDC, while the context is still
      // valid.
      TLineDrawing drawing(this, dc, nullptr);
      if (last == 0) last = LineCount();
      // Only what can be seen is drawn: lines below the window would cost time and show nothing.
      if (last == -1) {
        // An edit that opens or closes a block comment recolours the lines below.
        bool program = (HighlightFlags & kHighlightComments) && line < int32_t(commentAt_.size());
        // The slot at index line holds the comment state at the start of the next line. It is read
        // before painting, so that the old state can be compared with the fresh answer below.
        uint8_t before = program ? commentAt_[size_t(line)] : 0;
        PaintLine(dc, line, nullptr, false, count);
        if (program && LineStartsInComment(line + 1) != (before != 0)) PaintLines(dc, line + 1, false, false, LineCount());
      } else {
        PaintLines(dc, line, false, false, last);
      }
    }
    ReleaseDC(Window, dc);
  }
  ShowCaret(Window);
}

// A snapshot by value: later edits do not change a status already taken.
TViewStatus TUniEditor::CurrentViewStatus() const {
  TViewStatus s;
  s.hasObject = CurrentObject != nullptr;
  s.line = CaretLine, s.column = CaretCol;
  s.readOnly = ReadOnly, s.modified = Modified, s.insertMode = InsertMode;
  s.columnBlocks = ColumnBlocks;
  s.numLock = NumLock, s.capsLock = CapsLock;
  return s;
}
