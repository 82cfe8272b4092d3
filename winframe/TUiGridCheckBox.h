#pragma once
// A single check box on the dialog grid, sized to its text; it exchanges its
// 16-bit check state and leaves paging and arrow keys to the dialog.
#include "winframe/TUiControl.h"

class TUiDialog;

class TUiGridCheckBox : public TUiCheckBox {
 public:
  // Nil without a parent dialog.
  static TUiGridCheckBox* Construct(TUiDialog* parent, const char* text, int column, int row);

  bool Dispatch(TUiMessage& m) override;
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleGetDlgCode(TUiMessage& m);

 protected:
  TUiGridCheckBox(TUiDialog* parent, const char* text, const RECT& r);
};
