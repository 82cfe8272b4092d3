#pragma once
// What the drawing of placed objects needs of the owner editor, on the screen
// or on a printer page: cell positions and sizes in pixels, the row gap and the
// average character width of the device's font.
#include <windows.h>

#include <cstdint>

class TUniEditor;

struct TBlankDevice {
  TUniEditor* Owner;
  bool Page;  // printer page, else the screen

  bool Usable() const;
  POINT Cell(int32_t col, int32_t row) const;          // the top left pixel of a cell
  SIZE Cells(int32_t columns, int32_t rows) const;      // without the margin
  int32_t RowGap() const;
  int32_t CharWidth() const;
  int32_t RowHeight() const;  // one row with its spacing
};

// The page fonts of the owner: the normal one (the editor's text font) and its
// bold form, each as a description at 96 dots per inch. False without an owner
// font (the description is then the default GUI font's).
bool PageFontDesc(TUniEditor* owner, bool bold, LOGFONTA& font);
// A font made from a description scaled to the screen; the caller deletes it.
HFONT MakeScreenFont(const LOGFONTA& font);
