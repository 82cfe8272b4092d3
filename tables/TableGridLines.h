#pragma once
// What the grid's painter and its row measuring share inside the tables library.
#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace {

// The painter and the row measuring both walk a cell's lines here, so a row
// is always as tall as the lines it paints. line(start, length, pixels)
// answers whether to go on.
template <class LineFn>
int32_t ForEachCellLine(HDC dc, const unsigned char* text, int32_t width, LineFn&& line) {
  if (!text) return 0;
  const char* s = reinterpret_cast<const char*>(text + 1);
  int n = text[0];
  if (n > 0 && s[0] == 12) {  // form feed: an alignment mark, not shown
    ++s;
    --n;
  }
  width = std::max<int32_t>(1, width);
  int32_t count = 0;
  int start = 0;
  for (;;) {
    int end = start;
    while (end < n && s[end] != '\r' && s[end] != '\n') ++end;
    int at = start;
    do {
      int len = end - at, fit = len;
      SIZE size{0, 0};
      if (len > 0) {
        GetTextExtentExPointA(dc, s + at, len, width, &fit, nullptr, &size);
        fit = std::max(1, std::min(fit, len));
      }
      int shown = fit, next = at + fit;
      if (fit < len) {
        // Back to the last blank that fits; a blank just past the fit breaks too.
        int blank = at + fit;
        while (blank > at && s[blank] != ' ') --blank;
        int before = blank - at;
        while (before > 0 && s[at + before - 1] == ' ') --before;
        if (before > 0) {  // else a word wider than the line: it breaks where it must
          shown = before;
          next = blank;
        }
        while (next < end && s[next] == ' ') ++next;  // the blanks at the break are not shown
        if (len > 0) GetTextExtentPoint32A(dc, s + at, shown, &size);
      }
      ++count;
      if (!line(s + at, shown, int32_t(size.cx))) return count;
      at = next;
    } while (at < end);
    if (end >= n) break;
    start = end + 1;
    if (s[end] == '\r' && start < n && s[start] == '\n') ++start;
  }
  return count;
}

}  // namespace
