#pragma once
// Static texts on the dialog grid: a text of one or more lines (separated by
// carriage returns) sized to its widest line, and an empty sunken panel.
#include "winframe/TUiControl.h"

class TUiDialog;

class TUiGridStatic : public TUiStatic {
 public:
  // Nil without a parent dialog.
  static TUiGridStatic* Construct(TUiDialog* parent, const char* text, int column, int row);
  static TUiGridStatic* ConstructSunken(TUiDialog* parent, int column, int row, int width, int lines);

 protected:
  TUiGridStatic(TUiDialog* parent, const char* text, const RECT& r);
};
