// The editor control's window: painting with the program's colours, keys, mouse,
// scrolling, clipboard, files and printing.
#include "outside/tredit3/Control.h"

#include <algorithm>

#include "outside/tredit3/Codec.h"
#include "outside/tredit3/Colouring.h"

// Supplied by the linker at the module's base, whose address is the module handle, so a library
// finds itself without being told its handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace tre {
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }
}  // namespace tre

using tre::Pos;

namespace {
constexpr wchar_t kClass[] = L"TrEdit3";
constexpr int kMargin = 3;   // pixels left of column 0
constexpr int kWheelLines = 3;

bool IsWordChar(wchar_t c) { return c == L'_' || IsCharAlphaNumericW(c); }

void RegisterOnce() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Without this style Windows sends no WM_LBUTTONDBLCLK, and a double click would select no word.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EdControl::WndProc;
  wc.cbWndExtra = sizeof(void*);   // the user data belongs to whoever subclasses us
  wc.hInstance = tre::Module();
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = kClass;
  done = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Makes each \r\n pair or lone \r a single \n: a\r\nb\rc becomes a\nb\nc.
std::wstring NormaliseBreaks(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      out += L'\n';
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
}  // namespace

// Settings and colouring are taken before the window is made, because CreateWindowExW already
// sends messages such as WM_SIZE to this object. The fonts come before the scroll bars, whose
// pages are counted in character cells. On failure hwnd stays null. The window is created hidden.
EdControl::EdControl(const EdCreateRecord& create) : parent(create.parent) {
  readOnly = (create.flags & kEdReadOnly) != 0;
  if (create.colouring && create.colouring->callback) colouring_ = *create.colouring, colours_ = true;
  if (create.limits && create.limits[2] > 0) colourLimit_ = create.limits[2];
  if (create.settings) settings_.Read(create.settings->blob, create.settings->length);
  RegisterOnce();
  RECT r = create.rect ? *create.rect : RECT{};
  hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, kClass, L"",
                         WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS | WS_TABSTOP, r.left,
                         r.top, r.right - r.left, r.bottom - r.top, parent, nullptr, tre::Module(), this);
  if (hwnd) {
    MakeFonts();
    UpdateScrollBars();
  }
}

EdControl::~EdControl() {
  if (hwnd) {
    // Cuts the link first, so the messages of destruction go to DefWindowProcW and not to an
    // object half gone.
    SetWindowLongPtrW(hwnd, 0, 0);
    DestroyWindow(hwnd);
  }
  FreeFonts();
}

// Finds the object through the pointer stored in the window's extra bytes at WM_NCCREATE. When the
// window goes first, for instance with its parent, WM_NCDESTROY clears hwnd so that the destructor
// does not destroy it again.
LRESULT CALLBACK EdControl::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  auto* self = reinterpret_cast<EdControl*>(GetWindowLongPtrW(hwnd, 0));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    self->hwnd = nullptr;
    SetWindowLongPtrW(hwnd, 0, 0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  // CreateWindowExW has not returned yet when the first messages arrive, but their handlers need
  // the handle.
  if (!self->hwnd) self->hwnd = hwnd;
  return self->OnMessage(msg, wp, lp);
}

LRESULT EdControl::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    // OnPaint covers the whole client area, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScrollBars(); InvalidateRect(hwnd, nullptr, FALSE); return 0;
    // Keeps a surrounding dialog from taking Tab, Enter and the arrows.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETFOCUS:
      focused_ = true;
      CreateCaret(hwnd, nullptr, insertMode ? 2 : charW_, lineH_);
      PlaceCaret();
      ShowCaret(hwnd);
      Notify();
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      return 0;
    case WM_KEYDOWN: OnKey(wp); return 0;
    case WM_CHAR: OnChar(static_cast<wchar_t>(wp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: OnMouse(msg, lp, wp); return 0;
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wp)); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wp)); return 0;
    case WM_MOUSEWHEEL:
      top_ -= GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * kWheelLines;
      UpdateScrollBars();
      PlaceCaret();
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

//--- fonts and geometry

void EdControl::FreeFonts() {
  for (HFONT& f : fonts_)
    if (f) DeleteObject(f), f = nullptr;
}

namespace {
LOGFONTW FontOf(const tre::EditSettings& s, HDC dc) {
  LOGFONTW lf{};
  // A negative height asks for the size of the characters without internal leading: 10 points at
  // 96 dots per inch give -13.
  lf.lfHeight = -MulDiv(s.points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynW(lf.lfFaceName, s.face.c_str(), LF_FACESIZE);
  return lf;
}
// The four faces: plain, bold, italic, bold italic (indexed by the style bits).
void MakeFaces(LOGFONTW lf, HFONT* out) {
  for (int i = 0; i < 4; ++i) {
    lf.lfWeight = i & tre::kBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (i & tre::kItalic) != 0;
    out[i] = CreateFontIndirectW(&lf);
  }
}
}  // namespace

void EdControl::MakeFonts() {
  FreeFonts();
  HDC dc = GetDC(hwnd);
  MakeFaces(FontOf(settings_, dc), fonts_);
  HGDIOBJ old = SelectObject(dc, fonts_[0]);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  charW_ = std::max<int>(1, tm.tmAveCharWidth);
  lineH_ = std::max<int>(1, tm.tmHeight);
  if (focused_) {
    CreateCaret(hwnd, nullptr, insertMode ? 2 : charW_, lineH_);
    ShowCaret(hwnd);
  }
}

int EdControl::VisibleLines() const {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max<int>(1, rc.bottom / lineH_);
}

int EdControl::VisibleCols() const {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max<int>(1, (rc.right - kMargin) / charW_);
}

// Turns a character index into a display column. A tab goes to the next multiple of the tab width,
// so with width 8 a tab at column 3 ends at 8. An index past the end counts as the end, which is
// why INT_MAX gives the width of the line.
int EdControl::ColumnOf(int line, int index) const {
  const std::wstring& s = doc.Line(line);
  int tab = settings_.tabWidth, col = 0;
  index = std::min<int>(index, static_cast<int>(s.size()));
  for (int i = 0; i < index; ++i) col = s[i] == L'\t' ? (col / tab + 1) * tab : col + 1;
  return col;
}

// The reverse of ColumnOf, choosing the nearer edge of a wide character: for a tab over columns 0
// to 7, columns 0 to 3 give its own index and 4 to 7 the one after it.
int EdControl::IndexAt(int line, int column) const {
  const std::wstring& s = doc.Line(line);
  int tab = settings_.tabWidth, col = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int w = s[i] == L'\t' ? (col / tab + 1) * tab - col : 1;
    if (column < col + (w + 1) / 2) return static_cast<int>(i);
    col += w;
  }
  return static_cast<int>(s.size());
}

Pos EdControl::PosAt(int x, int y) const {
  int row = y >= 0 ? y / lineH_ : -1 - (-y - 1) / lineH_;
  int line = std::clamp(top_ + row, 0, doc.LineCount() - 1);
  int col = left_ + std::max(0, x - kMargin + charW_ / 2) / charW_;
  return {line, IndexAt(line, col)};
}

//--- colouring

tre::LineColours EdControl::ColourOne(int line) {
  tre::LineColours out;
  // Needs the state before this line to be known, which Colour sees to before it calls.
  bool inside = commentAt_[line] != 0;
  out.cls = tre::ColourLineWith(colours_ ? colouring_ : EdColourRecord{}, doc.Line(line), colourLimit_, inside);
  out.endsInComment = inside;
  return out;
}

tre::LineColours EdControl::Colour(int line) {
  if (commentAt_.size() < static_cast<size_t>(doc.LineCount()) + 1) commentAt_.resize(doc.LineCount() + 1);
  while (colours_ && statesKnown_ <= static_cast<size_t>(line)) {
    commentAt_[statesKnown_] = ColourOne(static_cast<int>(statesKnown_) - 1).endsInComment;
    ++statesKnown_;
  }
  return ColourOne(line);
}

//--- painting

void EdControl::DrawLine(HDC dc, int line, int y, int x0, int firstCol, int lastCol, int from, int to,
                         HFONT* fonts, bool screen, int charW, int lineH) {
  // Draws the characters between the indices from and to, as far as they fall in columns firstCol
  // to lastCol, with x0 the place of column 0. Neighbours of the same class and selection state
  // are gathered in one run and written by one call.
  const std::wstring& s = doc.Line(line);
  tre::LineColours colours = Colour(line);
  int selFrom = INT_MAX, selTo = INT_MAX;
  if (screen && doc.HasSelection()) {
    Pos a = doc.SelStart(), b = doc.SelEnd();
    if (line >= a.line && line <= b.line) {
      selFrom = line == a.line ? a.col : 0;
      selTo = line == b.line ? b.col : static_cast<int>(s.size()) + 1;   // +1: the line break
    }
  }
  COLORREF selText = GetSysColor(COLOR_HIGHLIGHTTEXT), selBack = GetSysColor(COLOR_HIGHLIGHT);
  int tab = settings_.tabWidth;
  std::wstring run;
  std::vector<INT> dx;
  int runCol = 0, runKey = -1;
  auto flush = [&] {
    if (run.empty()) return;
    bool sel = runKey & 0x10000;
    const tre::ClassStyle& st = settings_.Style(runKey & 0xFFFF);
    SelectObject(dc, fonts[st.style & 3]);
    SetTextColor(dc, sel ? selText : st.colour);
    SetBkColor(dc, sel ? selBack : settings_.background);
    RECT r{x0 + runCol * charW, y, x0 + (runCol + static_cast<int>(run.size())) * charW, y + lineH};
    // Fixed advances keep bold and italic glyphs on the same grid the caret and the mouse use.
    dx.assign(run.size(), charW);
    ExtTextOutW(dc, r.left, y, screen ? ETO_OPAQUE | ETO_CLIPPED : ETO_CLIPPED, &r, run.data(),
                static_cast<UINT>(run.size()), dx.data());
    run.clear();
  };
  int col = 0;
  // The columns before from are counted without drawing, as the width of a later tab depends on
  // them.
  for (int i = 0; i < from && i < static_cast<int>(s.size()); ++i)
    col = s[i] == L'\t' ? (col / tab + 1) * tab : col + 1;
  for (int i = from; i < to && i < static_cast<int>(s.size()) && col < lastCol; ++i) {
    int w = s[i] == L'\t' ? (col / tab + 1) * tab - col : 1;
    if (col + w > firstCol) {
      unsigned cls = colours.cls[i];
      const tre::ClassStyle& st = settings_.Style(cls);
      int key = st.cls | (i >= selFrom && i < selTo ? 0x10000 : 0);
      if (key != runKey || run.empty()) flush(), runKey = key, runCol = col;
      wchar_t c = s[i];
      // A tab turns into as many spaces as it spans and a control character into a question mark,
      // so each element of run is exactly one cell.
      if (c == L'\t') run.append(w, L' ');
      else run += c < L' ' ? L'?' : c;
    }
    col += w;
  }
  flush();
  // When the selection runs on to the next line, its line break shows as one highlighted cell past
  // the text.
  if (screen && selTo == static_cast<int>(s.size()) + 1 && to >= static_cast<int>(s.size())) {
    RECT r{x0 + col * charW, y, x0 + (col + 1) * charW, y + lineH};
    SetBkColor(dc, selBack);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  }
}

void EdControl::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, std::max<int>(1, rc.right), std::max<int>(1, rc.bottom));
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  HGDIOBJ oldFont = SelectObject(mem, fonts_[0]);
  HBRUSH back = CreateSolidBrush(settings_.background);
  FillRect(mem, &rc, back);
  DeleteObject(back);
  int last = std::min<int>(doc.LineCount() - 1, top_ + rc.bottom / lineH_);
  int x0 = kMargin - left_ * charW_;
  for (int i = top_; i <= last; ++i)
    DrawLine(mem, i, (i - top_) * lineH_, x0, left_, left_ + VisibleCols() + 1, 0, INT_MAX, fonts_, true,
             charW_, lineH_);
  BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while it is selected, and fonts_ must not stay selected in a
  // context, so the old objects go back first.
  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  EndPaint(hwnd, &ps);
}

//--- caret, scrolling, notification

void EdControl::PlaceCaret() {
  if (!focused_) return;
  SetCaretPos(kMargin + (ColumnOf(doc.caret.line, doc.caret.col) - left_) * charW_,
              (doc.caret.line - top_) * lineH_);
}

void EdControl::ScrollToCaret(bool centre) {
  int vis = VisibleLines(), line = doc.caret.line;
  if (line < top_ || line >= top_ + vis) top_ = centre ? line - vis / 2 : line < top_ ? line : line - vis + 1;
  int cols = VisibleCols(), col = ColumnOf(line, doc.caret.col);
  // Scrolls a quarter of the width further than needed, so typing on does not scroll at every
  // character: 80 columns from 0 with the caret at 85 give left_ 26.
  if (col < left_) left_ = std::max(0, col - cols / 4);
  else if (col >= left_ + cols) left_ = col - cols + 1 + cols / 4;
}

void EdControl::UpdateScrollBars() {
  int vis = VisibleLines();
  // Also the place that brings top_ and left_ back into range, so methods that move them call this
  // before painting.
  top_ = std::clamp(top_, 0, std::max(0, doc.LineCount() - vis));
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMax = doc.LineCount() - 1;
  si.nPage = vis;
  si.nPos = top_;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  int cols = VisibleCols();
  maxCols_ = std::max(maxCols_, ColumnOf(doc.caret.line, INT_MAX));
  left_ = std::clamp(left_, 0, std::max(0, maxCols_ + 1 - cols / 2));
  si.nMax = maxCols_ + 1;
  si.nPage = cols;
  si.nPos = left_;
  SetScrollInfo(hwnd, SB_HORZ, &si, TRUE);
}

void EdControl::OnScroll(int bar, WORD code) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(hwnd, bar, &si);
  int& pos = bar == SB_VERT ? top_ : left_;
  int page = static_cast<int>(si.nPage);
  switch (code) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    // nTrackPos is 32 bits wide, while the position in the message stops at 16 and would wrap in a
    // long text.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
  }
  pos = std::max(0, pos);
  UpdateScrollBars();
  PlaceCaret();
  InvalidateRect(hwnd, nullptr, FALSE);
}

void EdControl::Notify() {
  LPARAM lp = MAKELPARAM(std::min(doc.caret.line, 0xFFFF), std::min(doc.caret.col, 0xFFFF));
  WPARAM wp = doc.Modified();
  // An unchanged position and modified flag send nothing, so callers may notify freely.
  if (lp == lastNotified_ && wp == lastModified_) return;
  lastNotified_ = lp, lastModified_ = wp;
  if (parent) SendMessageW(parent, kEdNotifyPosition, wp, lp);
}

void EdControl::Changed(bool centre) {
  int touched = doc.TakeTouched();
  if (touched != INT_MAX) {
    statesKnown_ = std::min<size_t>(statesKnown_, static_cast<size_t>(touched) + 1);
    commentAt_.resize(doc.LineCount() + 1);
    // The lines an edit touched may be the widest now.
    for (int i = touched, n = 0; i < doc.LineCount() && i <= doc.caret.line && n < 10000; ++i, ++n)
      maxCols_ = std::max(maxCols_, ColumnOf(i, INT_MAX));
  }
  ScrollToCaret(centre);
  UpdateScrollBars();
  PlaceCaret();
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify();
}

//--- keys and mouse

bool EdControl::Edit(std::wstring_view text, bool typing) {
  if (readOnly) return false;
  doc.Replace(text, typing);
  // -1 makes the next vertical move take its column afresh.
  wantCol_ = -1;
  Changed();
  return true;
}

// To the right it passes the run of like characters and then the spaces; to the left, the spaces
// first and then the run. In "foo  bar", with two spaces, it goes from 0 to 5 and from 5 back to
// 0. At the end or start of a line it crosses to the neighbouring line.
void EdControl::MoveWord(bool right, bool extend) {
  Pos p = doc.caret;
  const std::wstring& s = doc.Line(p.line);
  int n = static_cast<int>(s.size());
  if (right) {
    if (p.col >= n) {
      if (p.line + 1 < doc.LineCount()) p = {p.line + 1, 0};
    } else {
      bool word = IsWordChar(s[p.col]);
      while (p.col < n && IsWordChar(s[p.col]) == word && !iswspace(s[p.col])) ++p.col;
      while (p.col < n && iswspace(s[p.col])) ++p.col;
    }
  } else {
    if (p.col == 0) {
      if (p.line > 0) p = {p.line - 1, static_cast<int>(doc.Line(p.line - 1).size())};
    } else {
      while (p.col > 0 && iswspace(s[p.col - 1])) --p.col;
      bool word = p.col > 0 && IsWordChar(s[p.col - 1]);
      while (p.col > 0 && IsWordChar(s[p.col - 1]) == word && !iswspace(s[p.col - 1])) --p.col;
    }
  }
  doc.MoveTo(p, extend);
}

void EdControl::SelectWord() {
  const std::wstring& s = doc.Line(doc.caret.line);
  int a = doc.caret.col, b = doc.caret.col, n = static_cast<int>(s.size());
  while (a > 0 && IsWordChar(s[a - 1])) --a;
  while (b < n && IsWordChar(s[b])) ++b;
  doc.anchor = {doc.caret.line, a};
  doc.caret = {doc.caret.line, b};
}

void EdControl::OnKey(WPARAM key) {
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  Pos p = doc.caret;
  bool vertical = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
  if (!vertical) wantCol_ = -1;
  switch (key) {
    case VK_LEFT:
      if (ctrl) MoveWord(false, shift);
      else if (!shift && doc.HasSelection()) doc.MoveTo(doc.SelStart(), false);
      else doc.MoveTo(p.col > 0 ? Pos{p.line, p.col - 1}
                                : p.line > 0 ? Pos{p.line - 1, static_cast<int>(doc.Line(p.line - 1).size())} : p,
                      shift);
      break;
    case VK_RIGHT:
      if (ctrl) MoveWord(true, shift);
      else if (!shift && doc.HasSelection()) doc.MoveTo(doc.SelEnd(), false);
      else doc.MoveTo(p.col < static_cast<int>(doc.Line(p.line).size()) ? Pos{p.line, p.col + 1}
                      : p.line + 1 < doc.LineCount() ? Pos{p.line + 1, 0} : p,
                      shift);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // The display column is kept over successive vertical moves, so the caret regains column 40
      // after passing a line of 10 characters.
      if (wantCol_ < 0) wantCol_ = ColumnOf(p.line, p.col);
      int step = key == VK_UP || key == VK_DOWN ? 1 : VisibleLines() - 1;
      if (key == VK_UP || key == VK_PRIOR) step = -step;
      int line = std::clamp(p.line + step, 0, doc.LineCount() - 1);
      // Moves the view by as much as the caret, which keeps its row on the screen.
      if (key == VK_PRIOR || key == VK_NEXT) top_ += line - p.line;
      doc.MoveTo({line, IndexAt(line, wantCol_)}, shift);
      break;
    }
    case VK_HOME: doc.MoveTo(ctrl ? Pos{} : Pos{p.line, 0}, shift); break;
    case VK_END: doc.MoveTo(ctrl ? doc.End() : Pos{p.line, static_cast<int>(doc.Line(p.line).size())}, shift); break;
    case VK_DELETE:
      if (shift) return Exec(kEdCut);
      if (readOnly) return;
      doc.Delete(false);
      break;
    case VK_BACK:
      if (readOnly) return;
      doc.Delete(true);
      break;
    case VK_INSERT:
      if (ctrl) return Copy();
      if (shift) return Paste();
      insertMode = !insertMode;
      // The caret's width cannot be changed in place, so it is destroyed and the focus handling is
      // run again to make one of the new size.
      if (focused_) DestroyCaret(), focused_ = false, OnMessage(WM_SETFOCUS, 0, 0);
      return;
    case VK_F3:
      if (lastFind.empty()) return tre::RunFindDialog(*this, false);
      FindNext(hwnd);
      return;
    case 'A':
    case 'C':
    case 'X':
    case 'V':
      if (!ctrl) return;
      return Exec(key == 'A' ? kEdSelectAll : key == 'C' ? kEdCopy : key == 'X' ? kEdCut : kEdPaste);
    default: return;
  }
  Changed();
}

void EdControl::OnChar(wchar_t c) {
  if (readOnly) return;
  // Enter arrives as \r and is stored as \n. Backspace and Ctrl+C also arrive as control
  // characters, but OnKey has dealt with them, so they are ignored here.
  if (c == L'\r') {
    Edit(L"\n");
  } else if (c == L'\t' || (c >= L' ' && c != 0x7F)) {
    // Overwriting selects the next character so that the edit replaces it; at the end of a line it
    // inserts, which spares the line break.
    if (!insertMode && !doc.HasSelection() && doc.caret.col < static_cast<int>(doc.Line(doc.caret.line).size()))
      doc.anchor = {doc.caret.line, doc.caret.col + 1};
    Edit(std::wstring_view(&c, 1), true);
  }
}

void EdControl::OnMouse(UINT msg, LPARAM lp, WPARAM wp) {
  // Signed, because a drag outside the window gives negative coordinates while the mouse is
  // captured.
  int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  if (msg == WM_LBUTTONDOWN) {
    SetFocus(hwnd);
    doc.MoveTo(PosAt(x, y), (wp & MK_SHIFT) != 0);
    dragging_ = true;
    SetCapture(hwnd);
  } else if (msg == WM_LBUTTONDBLCLK) {
    doc.MoveTo(PosAt(x, y), false);
    SelectWord();
  } else if (msg == WM_MOUSEMOVE && dragging_ && (wp & MK_LBUTTON)) {
    doc.MoveTo(PosAt(x, y), true);
  } else {
    if (msg == WM_LBUTTONUP && dragging_) ReleaseCapture();
    return;
  }
  wantCol_ = -1;
  Changed();
}

//--- clipboard

void EdControl::Copy() {
  if (!doc.HasSelection() || !OpenClipboard(hwnd)) return;
  std::wstring text;
  for (wchar_t c : doc.Selected()) c == L'\n' ? text += L"\r\n" : text += c;
  EmptyClipboard();
  if (HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
    memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(h);
    // After success the clipboard owns the memory; it must be freed here just when the call fails.
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
  }
  CloseClipboard();
}

void EdControl::Paste() {
  if (readOnly || !IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hwnd)) return;
  std::wstring text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      // The block's size bounds the search, since another program may have left out the ending
      // zero.
      text = std::wstring(p, wcsnlen(p, GlobalSize(h) / sizeof(wchar_t)));
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  if (!text.empty()) Edit(NormaliseBreaks(text));
}

//--- entries' work

void EdControl::LoadText(std::wstring_view text) {
  doc.Load(text);
  top_ = left_ = 0;
  wantCol_ = -1;
  statesKnown_ = 1;
  commentAt_.assign(doc.LineCount() + 1, 0);
  maxCols_ = 0;
  for (int i = 0; i < doc.LineCount(); ++i) maxCols_ = std::max(maxCols_, ColumnOf(i, INT_MAX));
  Changed();
}

bool EdControl::LoadFile(const wchar_t* name, int32_t* mode) {
  std::string bytes;
  if (!name || !mode || !tre::ReadWholeFile(name, bytes)) return false;
  // A copy, so the caller's mode changes when the file was read and stays as it was otherwise.
  int32_t m = *mode;
  std::wstring text = tre::Decode(bytes, m);
  LoadText(text);
  *mode = m;
  return true;
}

bool EdControl::SaveFile(const wchar_t* name, int32_t mode) {
  if (!name || !*name || !tre::WriteWholeFile(name, tre::Encode(doc.All(), mode))) return false;
  // Comes after the write, so a failed save does not mark the text as saved.
  doc.MarkSaved();
  Notify();
  return true;
}

void EdControl::SetCaret(int line, int column) {
  doc.MoveTo({line, column}, false);
  wantCol_ = -1;
  Changed(true);
}

bool EdControl::InsertText(std::wstring_view text) {
  doc.Replace(NormaliseBreaks(text));   // the program's own insertions pass a read-only control
  wantCol_ = -1;
  Changed();
  return true;
}

bool EdControl::CanExec(int command) const {
  switch (command) {
    case kEdUndo: return !readOnly && doc.CanUndo();
    case kEdRedo: return !readOnly && doc.CanRedo();
    case kEdFind:
    case kEdSelectAll: return true;
    case kEdReplace: return !readOnly;
    case kEdCut: return !readOnly && doc.HasSelection();
    case kEdCopy: return doc.HasSelection();
    case kEdPaste: return !readOnly && IsClipboardFormatAvailable(CF_UNICODETEXT);
  }
  return false;
}

void EdControl::Exec(int command) {
  if (!CanExec(command)) return;
  switch (command) {
    case kEdUndo: doc.Undo(); break;
    case kEdRedo: doc.Redo(); break;
    case kEdFind: return tre::RunFindDialog(*this, false);
    case kEdReplace: return tre::RunFindDialog(*this, true);
    // The check above has already ruled out a read-only control, so the text is not copied and
    // then left in place.
    case kEdCut: Copy(); Edit(L""); return;
    case kEdCopy: return Copy();
    case kEdPaste: return Paste();
    case kEdSelectAll: doc.anchor = {}, doc.caret = doc.End(); break;
  }
  wantCol_ = -1;
  Changed();
}

void EdControl::ReloadSettings(const EdSettingsRecord* settings) {
  if (settings) settings_.Read(settings->blob, settings->length);
  else settings_ = tre::EditSettings();
  MakeFonts();
  // Starts from 0 because a new tab width can make lines narrower as well as wider.
  maxCols_ = 0;
  for (int i = 0; i < doc.LineCount(); ++i) maxCols_ = std::max(maxCols_, ColumnOf(i, INT_MAX));
  UpdateScrollBars();
  PlaceCaret();
  InvalidateRect(hwnd, nullptr, FALSE);
}

//--- find and replace

std::wstring EdControl::FindSeed() const {
  // A selection within one line comes first, then the word around the caret, then the last text
  // sought.
  if (doc.HasSelection() && doc.SelStart().line == doc.SelEnd().line) return doc.Selected();
  const std::wstring& s = doc.Line(doc.caret.line);
  int a = doc.caret.col, b = doc.caret.col, n = static_cast<int>(s.size());
  while (a > 0 && IsWordChar(s[a - 1])) --a;
  while (b < n && IsWordChar(s[b])) ++b;
  return a < b ? s.substr(a, b - a) : lastFind;
}

bool EdControl::FindNext(HWND asker) {
  Pos s, e;
  // Starts after the selection, so the match just found is not found again.
  bool found = doc.Find(lastFind, lastMatchCase, doc.HasSelection() ? doc.SelEnd() : doc.caret, s, e);
  // The parent is asked whether to go on; answer 1 searches once more from the start of the
  // document.
  if (!found && parent &&
      SendMessageW(parent, kEdAskNotFound, reinterpret_cast<WPARAM>(asker),
                   reinterpret_cast<LPARAM>(lastFind.c_str())) == 1)
    found = doc.Find(lastFind, lastMatchCase, Pos{}, s, e);
  if (!found) return false;
  doc.anchor = s, doc.caret = e;
  wantCol_ = -1;
  Changed(true);
  return true;
}

bool EdControl::ReplaceOne(HWND asker) {
  if (readOnly) return false;
  std::wstring sel = doc.HasSelection() ? doc.Selected() : std::wstring();
  // Replaces just when the selection is a match, so the first call may do no more than find one.
  if (!sel.empty() && (lastMatchCase ? sel == lastFind : tre::Fold(sel) == tre::Fold(lastFind)))
    Edit(lastReplace);
  return FindNext(asker);
}

int EdControl::ReplaceAll() {
  if (readOnly) return 0;
  int n = doc.ReplaceAll(lastFind, lastReplace, lastMatchCase);
  Changed();
  return n;
}

//--- printing

int EdControl::PreparePrinting(const EdPrintRecord& print) {
  // Cuts the text into rows of line, start and end index for PrintPage, and answers the number of
  // pages. The old printout is cleared first, so a refused context or area leaves PrintPage with
  // nothing to print.
  printout_ = {};
  RECT area = print.page[0];
  if (!print.dc || area.right <= area.left || area.bottom <= area.top) return 0;
  printout_.font = FontOf(settings_, print.dc);
  // The font's size is in the printer's pixels; the pages are drawn in the
  // context's logical units, which a caller may have mapped.
  POINT size[2] = {{0, 0}, {0, printout_.font.lfHeight}};
  DPtoLP(print.dc, size, 2);
  printout_.font.lfHeight = size[1].y - size[0].y;
  // 0 would ask for a font of default height.
  if (printout_.font.lfHeight == 0) printout_.font.lfHeight = -1;
  HFONT f = CreateFontIndirectW(&printout_.font);
  HGDIOBJ old = SelectObject(print.dc, f);
  TEXTMETRICW tm{};
  GetTextMetricsW(print.dc, &tm);
  SelectObject(print.dc, old);
  DeleteObject(f);
  printout_.charW = std::max<int>(1, tm.tmAveCharWidth);
  printout_.lineH = std::max<int>(1, tm.tmHeight);
  printout_.area = area;
  printout_.rowsPerPage = std::max<int>(1, (area.bottom - area.top) / printout_.lineH);
  int cols = std::max<int>(1, (area.right - area.left) / printout_.charW);
  Pos a{}, b = doc.End();
  if (print.selection && doc.HasSelection()) a = doc.SelStart(), b = doc.SelEnd();
  // An end at the start of a line takes in none of its text, so that line gets no row.
  if (b.col == 0 && b.line > a.line) b = {b.line - 1, static_cast<int>(doc.Line(b.line - 1).size())};
  int tab = settings_.tabWidth;
  for (int line = a.line; line <= b.line; ++line) {
    const std::wstring& s = doc.Line(line);
    int from = line == a.line ? a.col : 0, to = line == b.line ? b.col : static_cast<int>(s.size());
    int rowStart = from, rowCol = ColumnOf(line, from), col = rowCol;
    for (int i = from; i < to; ++i) {
      int w = s[i] == L'\t' ? (col / tab + 1) * tab - col : 1;
      // Columns count from the row's start. The second test lets a row hold at least one
      // character, even a tab wider than the page, so no empty row is made.
      if (col + w - rowCol > cols && i > rowStart) {
        printout_.rows.push_back({line, rowStart, i});
        rowStart = i, rowCol = col;
      }
      col += w;
    }
    printout_.rows.push_back({line, rowStart, to});
  }
  printout_.active = true;
  // Rounds up: 121 rows at 60 a page make 3 pages.
  return static_cast<int>((printout_.rows.size() + printout_.rowsPerPage - 1) / printout_.rowsPerPage);
}

bool EdControl::PrintPage(const EdPageRecord& page) {
  const tre::Printout& p = printout_;
  // Pages count from 1; with 60 rows a page, page 3 starts at row 120.
  size_t first = static_cast<size_t>(page.page - 1) * p.rowsPerPage;
  if (!p.active || !page.dc || page.page < 1 || first >= p.rows.size()) return false;
  HFONT fonts[4];
  MakeFaces(p.font, fonts);
  int saved = SaveDC(page.dc);
  SetBkMode(page.dc, TRANSPARENT);
  IntersectClipRect(page.dc, p.area.left, p.area.top, p.area.right, p.area.bottom);
  for (size_t k = first; k < p.rows.size() && k < first + p.rowsPerPage; ++k) {
    const tre::Printout::Row& r = p.rows[k];
    // A continued row starts in the middle of its line, so column 0 is moved left of the area
    // until the row's first character meets the edge.
    int startCol = ColumnOf(r.line, r.from);
    DrawLine(page.dc, r.line, p.area.top + static_cast<int>(k - first) * p.lineH,
             p.area.left - startCol * p.charW, startCol, INT_MAX, r.from, r.to, fonts, false, p.charW, p.lineH);
  }
  // Takes the fonts out of the context, which must happen before they are deleted.
  RestoreDC(page.dc, saved);
  for (HFONT f : fonts) DeleteObject(f);
  return true;
}
