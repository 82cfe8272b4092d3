// The scheme's answers while no program-wide scheme is kept here: the default
// looks, highlighting on, numbers recognised and no word list.
#include "editors/SchemeSeam.h"

#include "editors/HighlightText.h"

uint8_t WordCategory(const unsigned char* word) {
  int n = word ? word[0] : 0, points = 0;
  for (int i = 1; i <= n; ++i) {
    if (word[i] == '.') {
      if (++points > 1) return 0;
    } else if (word[i] < '0' || word[i] > '9') {
      return 0;
    }
  }
  return 3;
}

void GetHighlightEntry(int category, const TSyntaxScheme*, THighlightEntry& entry) {
  DefaultHighlightEntry(category, entry);
}

bool SchemeHighlights(const TSyntaxScheme*) { return true; }
