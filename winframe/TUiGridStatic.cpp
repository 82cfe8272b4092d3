// Static texts and group frames on the dialog grid.
#include "winframe/TUiGridStatic.h"

#include <algorithm>
#include <string>

#include "winframe/TUiDialog.h"

//--- TUiGridStatic

TUiGridStatic::TUiGridStatic(TUiDialog* parent, const char* text, const RECT& r)
    : TUiStatic(parent, -1, text, r.left, r.top, r.right - r.left, r.bottom - r.top, 0) {}

// A line wider than the screen is cut there and wraps onto a second line.
TUiGridStatic* TUiGridStatic::Construct(TUiDialog* parent, const char* text, int column, int row) {
  if (!parent) return nullptr;
  std::string all = text ? text : "";
  int w = parent->CharWidth, h = parent->CharHeight;
  // Leaves 16 average characters of the screen's width free.
  int limit = GetSystemMetrics(SM_CXFULLSCREEN) - 16 * w;
  int widest = 0, lines = 0;
  size_t start = 0;
  for (;;) {
    size_t end = all.find('\r', start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    int width = parent->TextExtent(line.c_str()).cx;
    // With a limit of 800 pixels, lines of 300 and 1000 pixels give a widest of 800 and three
    // rows.
    lines += width > limit ? 2 : 1;
    widest = std::max(widest, std::min(width, limit));
    // The check follows the measuring, so the last line counts too; a text ending in a carriage
    // return gets an empty row at its end.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  RECT r = parent->CellRect(column, row, 1, 1, false);
  // Only the cell's top left corner is used. One character is added to the measured width, and an
  // empty text still gets a rectangle of some width.
  r.right = r.left + std::max(widest, 1) + w;
  r.bottom = r.top + lines * h + 1;
  return new TUiGridStatic(parent, all.c_str(), r);
}

TUiGridStatic* TUiGridStatic::ConstructSunken(TUiDialog* parent, int column, int row, int width, int lines) {
  if (!parent) return nullptr;
  auto panel = new TUiGridStatic(parent, "", parent->CellRect(column, row, width, lines, false));
  panel->Style |= SS_SUNKEN;
  return panel;
}

//--- TUiGroupBox on the grid

TUiGroupBox* TUiGroupBox::ConstructGrid(TUiDialog* parent, const char* title, int column, int row, int width,
                                        int lines) {
  if (!parent) return nullptr;
  RECT first = parent->CellRect(column, row, width, lines, false);
  // The right and bottom edges come from the last cell of the span. With first.top 20, h 16 and
  // last.bottom 120, the frame starts at 28, half a character down, and is 76 high, so it ends at
  // 104, one character above the cell's bottom.
  RECT last = parent->CellRect(column + width - 1, row + lines - 1, 1, 1, false);
  int h = parent->CharHeight;
  int top = first.top + h / 2;
  return new TUiGroupBox(parent, 0, title, first.left, top, last.right - first.left, last.bottom - h - top);
}
