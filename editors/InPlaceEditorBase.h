#pragma once
// The base of the small editors that edit one input field of a blank in place:
// a universal editor view reduced to the field's text. No scroll bars, no
// margins, no objects; the caret stops at the line end and neither the caret
// nor the lines leave the page. The derived editors (blank windows) paint their
// own first step and follow new print metrics.
#include <windows.h>

#include "editors/TUniEditor.h"

class TUiInPlaceEditorBase : public TUniEditor {
 public:
  // Nil when the editor cannot be made.
  static TUiInPlaceEditorBase* Construct(TUiObject* parent);

  // The derived type's first step, then every line from line 1, column 1 with
  // the page origin at (0, 0).
  void PaintPage(HDC dc, PAINTSTRUCT& ps);
  // The printer text metrics and print line spacing of the source's editor.
  void TakePrintMetrics(const TUniEditor& source);

 protected:
  explicit TUiInPlaceEditorBase(TUiObject* parent);
  bool InitInPlace();
  virtual void PaintFirstStep(HDC dc, PAINTSTRUCT& ps) {}
  virtual void PrintMetricsTaken() {}
};
