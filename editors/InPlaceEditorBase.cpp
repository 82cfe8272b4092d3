// The in-place field editor base.
#include "editors/InPlaceEditorBase.h"

#include <vector>

#include "core/AppFonts.h"

// Sets up a borderless, single-page variant of the page editor for editing a field in place,
// without scroll bars. Construct must be used to get a ready object, since InitInPlace can fail
// and the half-made editor is then freed.
TUiInPlaceEditorBase::TUiInPlaceEditorBase(TUiObject* parent) : TUniEditor(parent) {
  Style &= ~DWORD(WS_VSCROLL | WS_HSCROLL);
}

TUiInPlaceEditorBase* TUiInPlaceEditorBase::Construct(TUiObject* parent) {
  auto* e = new TUiInPlaceEditorBase(parent);
  if (!e->InitInPlace()) {
    TUiObject::Free(e);
    return nullptr;
  }
  return e;
}

bool TUiInPlaceEditorBase::InitInPlace() {
  if (!Init()) return false;
  LineSpacing96 = 2;
  LineSpacingPx = ScaleToScreenDpi(2);
  MarginLeft = MarginTop = MarginRight = MarginBottom = 0;
  StopAtLineEnd = 1;
  PageLimit = 1;
  NoLinesBeyondPage = 1;
  TextOnly = 1;
  return true;
}

void TUiInPlaceEditorBase::PaintPage(HDC dc, PAINTSTRUCT& ps) {
  PaintFirstStep(dc, ps);
  // Both origins go back to zero after the first step, so the lines are placed from the window's
  // corner.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  PaintLinesOnPage(dc, 1, std::vector<const unsigned char*>(), true, LineCount());
}

void TUiInPlaceEditorBase::TakePrintMetrics(const TUniEditor& source) {
  if (source.PrintMetrics && PrintMetrics) *PrintMetrics = *source.PrintMetrics;
  PrintLineSpacing = source.PrintLineSpacing;
  // Page units are updated only after the metrics are copied.
  if (PageScroller && PrintMetrics) UpdatePageUnits();
  PrintMetricsTaken();
}

