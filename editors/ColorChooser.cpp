// The colour chooser and the syntax preview of the editor colour settings.
#include "editors/ColorChooser.h"

#include <cstring>

#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/SyntaxScheme.h"
#include "winframe/TUiCanvas.h"
#include "winframe/TUiDialog.h"

// Provides the child controls of the colour settings: a palette of sixteen fixed colours and a
// view holding sample program text. The palette keeps three cell positions: the current one, the
// text mark and the background mark. Arrow keys and Space move only the current cell; letter keys
// and mouse buttons set a mark, and that change goes through Changed, which repaints and tells the
// parent window. Dialog data passes through ExchangeData, which reduces a colour to its nearest
// cell. Painting and hit testing both take their geometry from CellBox, so they agree.
uint32_t ColorBrightness(COLORREF c) {
  uint32_t r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return r * r + g * g + b * b;
}

namespace {
// By column, then row.
constexpr COLORREF kCells[4][4] = {
    {RGB(0, 0, 0), RGB(0, 0, 128), RGB(128, 128, 128), RGB(0, 0, 255)},
    {RGB(128, 0, 0), RGB(128, 0, 128), RGB(255, 0, 0), RGB(255, 0, 255)},
    {RGB(0, 128, 0), RGB(0, 128, 128), RGB(0, 255, 0), RGB(0, 255, 255)},
    {RGB(128, 128, 0), RGB(192, 192, 192), RGB(255, 255, 0), RGB(255, 255, 255)},
};

RECT PlaceOf(TUiObject* parent, int column, int row, int widthChars, int heightLines) {
  if (auto* dialog = dynamic_cast<TUiDialog*>(parent)) return dialog->CellRect(column, row, widthChars, heightLines, false);
  return RECT{0, 0, 100, 100};
}

// Turns edges into position and size. Only the fields are set, so a window that already exists
// does not move.
void ApplyPlace(TUiWindow* w, const RECT& r) {
  w->X = r.left, w->Y = r.top, w->W = r.right - r.left, w->H = r.bottom - r.top;
}
}  // namespace

//--- the chooser

TColorChooser::TColorChooser(TUiObject* parent, const RECT& r) : TUiWindow(parent, "") {
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | WS_TABSTOP;
  ExStyle = WS_EX_CLIENTEDGE;
  ApplyPlace(this, r);
  EnableExchange();
}

TColorChooser* TColorChooser::Construct(TUiObject* parent, int column, int row, int widthChars, int heightLines) {
  return new TColorChooser(parent, PlaceOf(parent, column, row, widthChars, heightLines));
}

void TColorChooser::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // Windows takes a system colour index plus one in place of a brush handle here.
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
}

// The window fits four whole cells each way.
void TColorChooser::AfterCreate() {
  TUiWindow::AfterCreate();
  RECT c;
  GetClientRect(Window, &c);
  int less = WinVersionCode > 5 ? 4 : 0;
  // Dividing by 4 drops the remainder, and the outer size is then rebuilt from whole cells. With a
  // client width of 100, a border of 1 and less = 4, cw is (100 - 2 - 2 - 4) / 4 = 23 and the
  // window becomes 96 wide. A window too small for one pixel per cell keeps its size.
  int cw = (c.right - 2 * GetSystemMetrics(SM_CXBORDER) - 2 - less) / 4;
  int ch = (c.bottom - 2 * GetSystemMetrics(SM_CYBORDER) - 2 - less) / 4;
  if (cw > 0 && ch > 0) SetWindowPos(Window, nullptr, 0, 0, 4 * cw + 4, 4 * ch + 4, SWP_NOMOVE | SWP_NOZORDER);
}

// Both arguments must be 1 to 4; they are not checked.
COLORREF TColorChooser::CellColor(int32_t col, int32_t row) { return kCells[col - 1][row - 1]; }

void TColorChooser::NearestCell(COLORREF color, int32_t& col, int32_t& row) {
  // -1 means no cell compared yet, so the first cell is taken whatever its distance and col and
  // row are set on return. The strict comparison keeps the earlier cell on a tie: RGB(64, 0, 0) is
  // 4096 from both black and RGB(128, 0, 0), and black, met first, wins.
  int32_t best = -1;
  for (int32_t r = 1; r <= 4; ++r)
    for (int32_t c = 1; c <= 4; ++c) {
      COLORREF k = CellColor(c, r);
      int32_t dr = int32_t(GetRValue(k)) - GetRValue(color), dg = int32_t(GetGValue(k)) - GetGValue(color),
              db = int32_t(GetBValue(k)) - GetBValue(color);
      int32_t d = dr * dr + dg * dg + db * db;
      if (best < 0 || d < best) best = d, col = c, row = r;
    }
}

RECT TColorChooser::CellBox(int32_t col, int32_t row) const {
  RECT c{};
  if (Window) GetClientRect(Window, &c);
  // Pixels left over by the division lie outside the cells: a client width of 94 gives cells of
  // 23, and columns 92 and 93 belong to none. Without a window the box is empty.
  int cw = c.right / 4, ch = c.bottom / 4;
  return RECT{(col - 1) * cw, (row - 1) * ch, col * cw, row * ch};
}

void TColorChooser::Step(int delta, bool rowWise) {
  int index = rowWise ? (CurRow - 1) * 4 + (CurCol - 1) : (CurCol - 1) * 4 + (CurRow - 1);
  // Adding 16 keeps the index from going negative, so the walk wraps at both ends. Row-wise from
  // column 4, row 1, a step of 1 turns index 3 into 4, which is column 1, row 2; a step of -1 from
  // the first cell gives 15, the last one.
  index = (index + delta + 16) % 16;
  int32_t col = rowWise ? index % 4 + 1 : index / 4 + 1, row = rowWise ? index / 4 + 1 : index % 4 + 1;
  if (Window && Focused) {
    HDC dc = GetDC(Window);
    // PaintCurrentFrame reads CurCol and CurRow, so the old frame has to be wiped before they
    // change. The marks do not move, and two frames are enough without a full repaint.
    PaintCurrentFrame(dc, false);
    CurCol = col, CurRow = row;
    PaintCurrentFrame(dc, true);
    ReleaseDC(Window, dc);
  } else {
    CurCol = col, CurRow = row;
  }
}

void TColorChooser::MarkText(int32_t col, int32_t row) {
  // Choosing a cell also switches the default flag off; otherwise Paint would not show the mark.
  TextCol = col, TextRow = row, TextDefault = 0;
  Changed();
}

void TColorChooser::MarkBack(int32_t col, int32_t row) {
  BackCol = col, BackRow = row, BackDefault = 0;
  Changed();
}

void TColorChooser::Changed() {
  if (!Window) return;
  InvalidateRect(Window, nullptr, TRUE);
  // SendMessage returns only after the parent has handled the message, so the mark and flags must
  // already be set when this runs. With only the background default on, wParam is 0x100.
  if (Parent && Parent->Window)
    SendMessageA(Parent->Window, WmColorChosen, WPARAM(TextDefault) | (WPARAM(BackDefault) << 8), LPARAM(Window));
}

void TColorChooser::PaintCurrentFrame(HDC dc, bool on) {
  RECT r = CellBox(CurCol, CurRow);
  // Without focus the frame is drawn in the face colour, which hides it even when on is true.
  // System brushes belong to Windows and must not be deleted.
  HBRUSH b = GetSysColorBrush(on && Focused ? COLOR_WINDOWFRAME : COLOR_BTNFACE);
  FrameRect(dc, &r, b);
}

void TColorChooser::Paint(HDC dc, PAINTSTRUCT&) {
  TUiCanvas canvas = TUiCanvas::ForDc(dc);
  HPEN frame = TUiCanvas::MakePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  HPEN shadow = TUiCanvas::MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = TUiCanvas::MakePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldPen = canvas.SelectGdiObject(frame);
  HGDIOBJ oldFont = canvas.SelectGdiObject(GetStockObject(DEFAULT_GUI_FONT));
  canvas.SetBackgroundMode(TRANSPARENT);
  static const std::string kText = "Т"_ru, kBack = "Ф"_ru;
  for (int32_t col = 1; col <= 4; ++col)
    for (int32_t row = 1; row <= 4; ++row) {
      RECT r = CellBox(col, row);
      // The inset of 3 leaves room for the current-cell frame on the outermost pixel and the
      // sunken edge just outside the colour.
      RECT in{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
      COLORREF color = CellColor(col, row);
      HBRUSH brush = TUiCanvas::MakeSolidBrush(color);
      HGDIOBJ oldBrush = canvas.SelectGdiObject(brush);
      // The previous cell left the light pen selected, so the frame pen is chosen again for each
      // cell.
      canvas.SelectGdiObject(frame);
      canvas.Rectangle(in.left, in.top, in.right, in.bottom);
      // GDI will not delete a brush that is still selected, so the old one goes back first.
      canvas.SelectGdiObject(oldBrush);
      canvas.DeleteGdiObject(brush);
      // The sunken edge around the colour.
      canvas.SelectGdiObject(shadow);
      // One continuous path: up the left side and along the top in shadow, then down the right
      // side and back along the bottom in light. Changing the pen keeps the current point.
      canvas.MoveTo(in.left - 1, in.bottom);
      canvas.LineTo(in.left - 1, in.top - 1);
      canvas.LineTo(in.right, in.top - 1);
      canvas.SelectGdiObject(light);
      canvas.LineTo(in.right, in.bottom);
      canvas.LineTo(in.left - 1, in.bottom);
      std::string marks;
      if (!TextDefault && col == TextCol && row == TextRow) marks += kText;
      if (!BackDefault && col == BackCol && row == BackRow) marks += kBack;
      if (marks.empty()) continue;
      // The limit is one above 3 * 128 * 128 = 49152, so mid grey still gets white letters, while
      // pure red, 255 * 255 = 65025, gets black ones.
      canvas.SetTextColor(ColorBrightness(color) < 49153 ? RGB(255, 255, 255) : RGB(0, 0, 0));
      DrawTextA(dc, marks.c_str(), int(marks.size()), &in, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  PaintCurrentFrame(dc, true);
  canvas.SelectGdiObject(oldFont);
  // The old pen is put back before the three pens are deleted, since a selected pen cannot be
  // deleted.
  canvas.SelectGdiObject(oldPen);
  DeleteObject(frame), DeleteObject(shadow), DeleteObject(light);
}

bool TColorChooser::Dispatch(TUiMessage& m) {
  if (m.Route) return TUiWindow::Dispatch(m);
  switch (m.Msg) {
    // Without this answer the dialog would use the arrow keys to move between controls and
    // HandleKey would not see them.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return true;
    case WM_KEYDOWN: HandleKey(m); return true;
    case WM_LBUTTONDOWN: HandleButton(m, true); return true;
    case WM_RBUTTONDOWN: HandleButton(m, false); return true;
    case WM_MOUSEACTIVATE:
      SetFocus(Window);
      // MA_ACTIVATE lets the click through, so the button message still follows and sets the mark.
      m.Result = MA_ACTIVATE;
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Set before painting, because PaintCurrentFrame chooses its colour from this flag.
      Focused = m.Msg == WM_SETFOCUS;
      HDC dc = GetDC(Window);
      PaintCurrentFrame(dc, true);
      ReleaseDC(Window, dc);
      return true;
    }
  }
  return TUiWindow::Dispatch(m);
}

void TColorChooser::HandleKey(TUiMessage& m) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  switch (m.WParam) {
    case VK_LEFT: Step(-1, true); return;
    case VK_RIGHT: Step(1, true); return;
    case VK_UP: Step(-1, false); return;
    case VK_DOWN: Step(1, false); return;
    case VK_SPACE: Step(shift ? -1 : 1, true); return;
    case 'N': MarkText(CurCol, CurRow); return;  // the key of "Т" on the Russian layout
    case 'A': MarkBack(CurCol, CurRow); return;  // the key of "Ф"
  }
  DefaultProc(m);
}

void TColorChooser::HandleButton(TUiMessage& m, bool text) {
  // The coordinates are signed 16-bit values, hence the casts to short.
  int x = short(LOWORD(m.LParam)), y = short(HIWORD(m.LParam));
  for (int32_t col = 1; col <= 4; ++col)
    for (int32_t row = 1; row <= 4; ++row) {
      RECT r = CellBox(col, row);
      if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
      // The current cell moves before the focus, so the repaint on WM_SETFOCUS frames the new
      // cell. A frame left on the old cell goes with the full repaint that the mark causes.
      CurCol = col, CurRow = row;
      if (GetFocus() != Window) SetFocus(Window);
      text ? MarkText(col, row) : MarkBack(col, row);
      return;
    }
}

uint16_t TColorChooser::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == UiExchangeSize || !buffer) return sizeof(TColorChoice);
  TColorChoice c;
  std::memcpy(&c, buffer, sizeof c);
  if (direction == UiExchangeWrite) {
    // The exact colour is not kept: RGB(100, 0, 0) written here reads back as RGB(128, 0, 0).
    // Writing repaints but sends no WmColorChosen to the parent.
    NearestCell(c.Text, TextCol, TextRow);
    NearestCell(c.Back, BackCol, BackRow);
    TextDefault = c.TextDefault, BackDefault = c.BackDefault;
    if (Window) InvalidateRect(Window, nullptr, TRUE);
  } else if (direction == UiExchangeRead) {
    // Only the colours: the flags in the buffer stay as they were.
    c.Text = CellColor(TextCol, TextRow);
    c.Back = CellColor(BackCol, BackRow);
    std::memcpy(buffer, &c, sizeof c);
  }
  return sizeof(TColorChoice);
}

//--- the syntax preview

TSyntaxPreview* TSyntaxPreview::Construct(TUiObject* parent, int column, int row, int widthChars, int heightLines,
                                          TSyntaxScheme* scheme) {
  auto* v = new TSyntaxPreview(parent);
  if (!v->InitView("")) {
    // A view that fails to initialise is freed here, so the caller gets either a usable view or
    // null.
    TUiObject::Free(v);
    return nullptr;
  }
  v->MustExist = 0;
  v->Style |= WS_VISIBLE | WS_BORDER;
  v->ExStyle |= WS_EX_CLIENTEDGE;
  v->HighlightFlags = 887;
  v->Scheme = scheme;
  ApplyPlace(v, PlaceOf(parent, column, row, widthChars, heightLines));
  return v;
}

bool TSyntaxPreview::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_GETDLGCODE) {
    // Keeps Tab, Enter and Esc from being taken by the dialog while the view has the focus.
    m.Result = DLGC_WANTALLKEYS;
    return true;
  }
  return TAntiWord::Dispatch(m);
}

void TSyntaxPreview::HandleLButtonDown(TUiMessage& m) {
  if (GetFocus() != Window) SetFocus(Window);
  TAntiWord::HandleLButtonDown(m);
}

bool TSyntaxPreview::TransferFile(const char*, int) {
  std::string text;
  // Fourteen text lines joined by line breaks, with none after the last. The file name and kind
  // are ignored, so every call loads the same sample.
  for (uint16_t id = 10171; id <= 10184; ++id) text += trw::UiText(id) + (id < 10184 ? "\r\n" : "");
  SetText(text.data(), text.size());
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return true;
}
