// Both devices of the placed objects answer through the owner editor's own
// conversions, so that the objects stay on the cells of the text.
#include "blanks/BlankDevice.h"

#include "core/AppFonts.h"
#include "editors/TUniEditor.h"

// Chooses on each call, by the Page flag, between the owner editor's screen geometry and its
// printer page geometry. Usable must have answered true before the other methods are called, since
// they go through Owner, its metrics and its page scroller without a check. The two font functions
// stand apart from the device and need no metrics.
bool TBlankDevice::Usable() const {
  if (!Owner) return false;
  return Page ? Owner->PrintMetrics && Owner->PageScroller : Owner->Metrics && Owner->Scroller;
}

POINT TBlankDevice::Cell(int32_t col, int32_t row) const {
  int32_t x = col, y = row;
  if (Page) Owner->TextToPage(x, y);
  else Owner->TextToClient(x, y);
  return {x, y};
}

SIZE TBlankDevice::Cells(int32_t columns, int32_t rows) const {
  int32_t w = columns, h = rows;
  if (Page) Owner->TextToPageNoMargin(w, h);
  else Owner->TextToClientNoMargin(w, h);
  return {w, h};
}

int32_t TBlankDevice::RowGap() const { return Page ? Owner->PrintLineSpacing : Owner->LineSpacingPx; }

int32_t TBlankDevice::CharWidth() const {
  return Page ? Owner->PrintMetrics->tmAveCharWidth : Owner->Metrics->tmAveCharWidth;
}

int32_t TBlankDevice::RowHeight() const { return Page ? Owner->PageScroller->YUnit : Owner->CellHeight(); }

// The description is filled either way; the result only tells whose it is. Bold changes the
// caller's copy, so the owner's own font keeps its weight.
bool PageFontDesc(TUniEditor* owner, bool bold, LOGFONTA& font) {
  bool own = owner && owner->FontDesc;
  if (own) font = *owner->FontDesc;
  else GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  if (bold) font.lfWeight = FW_BOLD;
  return own;
}

HFONT MakeScreenFont(const LOGFONTA& font) {
  LOGFONTA scaled = font;
  ScaleLogFontToScreen(scaled);
  return CreateFontIndirectA(&scaled);
}
