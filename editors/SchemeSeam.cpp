// The scheme's answers while no program-wide scheme is kept here: the default
// looks, highlighting on, numbers recognised and no word list.
#include "editors/SchemeSeam.h"

// Answers the line drawing with fixed values and keeps no state: the scheme passed in is ignored,
// so each category has its default look and highlighting is always on.
void DefaultHighlightEntry(int category, THighlightEntry& e) {
  e = THighlightEntry{};
  e.Fore = GetSysColor(COLOR_WINDOWTEXT);
  e.Back = GetSysColor(COLOR_WINDOW);
  auto fore = [&](COLORREF c) {
    e.Fore = c;
    // A colour of its own takes effect only with WindowText cleared; otherwise the system's text
    // colour stands in for it.
    e.WindowText = 0;
  };
  switch (category) {
    case 1: case 2: e.Bold = 1; break;
    case 3: fore(RGB(255, 0, 0)); break;
    case 4: e.Italic = 1; fore(RGB(0, 128, 0)); break;
    case 5: fore(RGB(0, 0, 255)); break;
    case 7: fore(RGB(128, 128, 128)); break;
    case 8: fore(RGB(128, 128, 0)); break;
    case 9: e.Bold = e.Underline = 1; fore(RGB(255, 0, 0)); break;
    case 10: e.Bold = e.Italic = 1; fore(RGB(255, 0, 255)); break;
    default: break;
  }
}

uint8_t WordCategory(std::string_view word) {
  int points = 0;
  for (char c : word) {
    if (c == '.') {
      // One point is allowed: "12.5" gives 3, "1.2.3" gives 0. An empty word meets no refusal and
      // gives 3.
      if (++points > 1) return 0;
    } else if (c < '0' || c > '9') {
      return 0;
    }
  }
  return 3;
}

void GetHighlightEntry(int category, const TSyntaxScheme*, THighlightEntry& entry) {
  DefaultHighlightEntry(category, entry);
}

bool SchemeHighlights(const TSyntaxScheme*) { return true; }
