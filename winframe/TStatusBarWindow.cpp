// Panel windows and the status line.
#include "winframe/TStatusBarWindow.h"

#include <algorithm>
#include <string>
#include "core/AppFonts.h"
#include "core/DrawHelpers.h"

// Draws a status line whose content is asked for anew at every repaint, on top of a plain child
// window base. Paint takes the list from GetPanes, measures each pane, lets LayoutStatusPanes
// share out the width from both ends, then draws the boxes and fills the space left between them.
// GetHeight and Paint use the same font and the same Flat flag, so the height a frame reserves
// fits what is drawn.
TPanelWindow::TPanelWindow(TUiObject* parent) : TUiWindow(parent, "") {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
}

TStatusBarWindow::TStatusBarWindow(TUiObject* owner) : TPanelWindow(owner) {
  // Decided once, at construction: an owner whose client window appears later still gets the
  // raised look.
  Flat = owner && owner->ClientWindow() != nullptr;
}

bool TStatusBarWindow::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_ERASEBKGND) {
    HandleEraseBackground(m);
    return true;
  }
  return TPanelWindow::Dispatch(m);
}

void TStatusBarWindow::FillClassInfo(WNDCLASSEXA& wc) {
  // The base fills the structure first, since it could overwrite these fields. A full redraw on
  // resize is needed because right panes and the border hang on the client size.
  TPanelWindow::FillClassInfo(wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.hbrBackground = nullptr;
}

// Paint covers the whole area.
void TStatusBarWindow::HandleEraseBackground(TUiMessage& m) { m.Result = 0; }

// Without an override the bar is empty. Paint frees the whole list it gets, so an override has to
// build a new one for each call.
TTaggedStrNode* TStatusBarWindow::GetPanes() { return nullptr; }

static HFONT StatusFont() {
  HFONT f = AppFontHandles[kFontStatus];
  return f ? f : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int32_t TStatusBarWindow::GetHeight() {
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, StatusFont());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // The old font goes back before the DC is released. For a text height of 13 the result is 17
  // when flat and 21 otherwise; a flat bar with height 10 gives 14 and is raised to 16.
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  int32_t h = tm.tmHeight + 4 + (Flat ? 0 : 4);
  return std::max<int32_t>(h, 16);
}

// The pen stays selected afterwards, so the caller must restore the DC before deleting it. LineTo
// leaves out the end point, hence the +1 and -1 in the callers.
static void Line(HDC dc, HPEN pen, int x1, int y1, int x2, int y2) {
  SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// Top and left edges in one pen, bottom and right in the other (inclusive rectangle).
static void Edges(HDC dc, const RECT& r, HPEN topLeft, HPEN bottomRight) {
  // For the rectangle 0,0,9,4 the left line covers y 4 to 1 and the top line x 0 to 9; the last
  // line, x 9 to 0, repaints the bottom left corner in the second pen.
  Line(dc, topLeft, r.left, r.bottom, r.left, r.top);
  Line(dc, topLeft, r.left, r.top, r.right + 1, r.top);
  Line(dc, bottomRight, r.right, r.top + 1, r.right, r.bottom);
  Line(dc, bottomRight, r.right, r.bottom, r.left - 1, r.bottom);
}

std::vector<trw::TPaneSpan> trw::LayoutStatusPanes(const std::vector<TPaneSize>& panes, int32_t avgCharWidth,
                                                   int32_t& freeLeft, int32_t& freeRight) {
  // One span for each pane at the same index; a skipped pane keeps drawn false, so Paint can pair
  // spans with contents.
  std::vector<TPaneSpan> spans(panes.size());
  for (size_t i = 0; i < panes.size(); ++i) {
    const TPaneSize& p = panes[i];
    if (p.contentWidth < 0) continue;  // no picture, no space
    // With 10 characters in the tag, an average of 6 and text 45 wide, this gives 60, then 65 with
    // the margin. In free space 0 to 200 a left pane takes 0 to 65 and freeLeft becomes 66; a
    // right pane takes 134 to 199 and freeRight becomes 134.
    int32_t width = (p.tag & kPaneBitmap) ? p.contentWidth : std::max((p.tag & 0xFFFF) * avgCharWidth, p.contentWidth);
    width = std::min(width + 5, freeRight - freeLeft - 4);
    // A pane squeezed below one character is dropped without using space, and later, narrower
    // panes still get their try.
    if (width < avgCharWidth) continue;
    TPaneSpan& s = spans[i];
    if (p.tag & kPaneRight) {
      s.left = freeRight - width - 1;
      freeRight = s.left;
    } else {
      s.left = freeLeft;
      freeLeft += width + 1;
    }
    s.right = s.left + width;
    s.drawn = true;
  }
  return spans;
}

namespace {
// A pane's content: its text, or the bitmap its text names.
struct PaneContent {
  std::string text;
  HBITMAP bitmap = nullptr;
  SIZE size{};
};
}  // namespace

void TStatusBarWindow::Paint(HDC dc, PAINTSTRUCT&) {
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  // Saves the original font and pens; restoring them at the end frees the three pens from the DC
  // so that they can be deleted.
  int saved = SaveDC(dc);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SelectObject(dc, StatusFont());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);

  RECT client;
  GetClientRect(Window, &client);
  int top = Flat ? 0 : 2;
  int bottom = Flat ? client.bottom : client.bottom - 1;
  if (!Flat) {
    Edges(dc, RECT{0, 0, client.right - 1, client.bottom - 1}, light, shadow);
    Line(dc, static_cast<HPEN>(GetStockObject(BLACK_PEN)), 0, 0, client.right, 0);
  }
  int32_t freeLeft = Flat ? 0 : 1;
  int32_t freeRight = Flat ? client.right : client.right - 1;

  TTaggedStrNode* panes = GetPanes();
  std::vector<PaneContent> contents;
  std::vector<trw::TPaneSize> sizes;
  for (TTaggedStrNode* p = panes; p; p = static_cast<TTaggedStrNode*>(p->Next)) {
    PaneContent c;
    // The text is a length byte followed by the characters, with no reliance on a closing zero.
    if (p->Text) c.text.assign(reinterpret_cast<const char*>(p->Text + 1), p->Text[0]);
    int32_t width = -1;
    if (p->Tag & kPaneBitmap) {
      c.bitmap = LoadBitmapA(GetModuleHandleA(nullptr), c.text.c_str());
      GetBitmapSize(c.bitmap, c.size);
      if (c.size.cx > 0) width = c.size.cx;
    } else {
      SIZE ext{};
      GetTextExtentPoint32A(dc, c.text.c_str(), int(c.text.size()), &ext);
      width = ext.cx;
    }
    contents.push_back(c);
    sizes.push_back({width, p->Tag});
  }
  // Texts and bitmap handles are already copied into contents, so nothing below needs the list.
  ListFreeAll(panes);
  std::vector<trw::TPaneSpan> spans = trw::LayoutStatusPanes(sizes, std::max<int>(tm.tmAveCharWidth, 1), freeLeft, freeRight);

  for (size_t i = 0; i < spans.size(); ++i) {
    const PaneContent& c = contents[i];
    if (spans[i].drawn) {
      RECT box{spans[i].left, top, spans[i].right, bottom - 1};
      // The outer edges in the face colour, then a sunken border one pixel inside.
      Line(dc, face, box.left, box.bottom, box.left, box.top);
      Line(dc, face, box.left, box.top, box.right + 1, box.top);
      if (Flat) {
        Line(dc, face, box.right, box.top, box.right, box.bottom + 1);
        InflateRect(&box, -1, 0);
        // Only the top moves here, so in the flat look the sunken border reaches the last row;
        // otherwise it shrinks on all four sides.
        box.top += 1;
      } else {
        Line(dc, face, box.right, box.top, box.right, box.bottom);
        Line(dc, face, box.right, box.bottom, box.left - 1, box.bottom);
        InflateRect(&box, -1, -1);
      }
      Edges(dc, box, shadow, light);
      RECT inner{box.left + 1, box.top + 1, box.right, box.bottom};
      if (c.bitmap) {
        DrawBitmap(dc, c.bitmap, inner.left, inner.top, c.size, SRCCOPY);
      } else {
        ExtTextOutA(dc, inner.left + 1, inner.top, ETO_CLIPPED | ETO_OPAQUE, &inner, c.text.c_str(),
                    UINT(c.text.size()), nullptr);
      }
    }
    // Outside the drawn test, because a bitmap loaded for a pane that found no room must be
    // released too.
    if (c.bitmap) DeleteObject(c.bitmap);
  }
  RECT middle{freeLeft, top, freeRight, bottom};
  if (middle.right > middle.left) {
    FillRectColor(dc, middle, GetSysColor(COLOR_BTNFACE));
  }
  RestoreDC(dc, saved);
  DeleteObject(light);
  DeleteObject(shadow);
  DeleteObject(face);
}

void UpdateWindowNow(TUiObject* window) {
  if (!window || !window->Window) return;
  InvalidateRect(window->Window, nullptr, FALSE);
  UpdateWindow(window->Window);
}
