/*
 * Keeps one font record, filled on the first call and returned by reference, so a change reaches
 * later callers.
 */
#include "editors/EditorFont.h"

#include <cstring>

LOGFONTA& EditorDefaultFont() {
  static LOGFONTA font = [] {
    LOGFONTA f{};
    f.lfHeight = -13;  // 10 points at 96 dots per inch
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = RUSSIAN_CHARSET;
    f.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    strcpy(f.lfFaceName, "Courier New");
    return f;
  }();
  return font;
}
