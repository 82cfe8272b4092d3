// The grid check box.
#include "winframe/TUiGridCheckBox.h"

#include <string>

#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"

TUiGridCheckBox::TUiGridCheckBox(TUiDialog* parent, const char* text, const RECT& r)
    : TUiCheckBox(parent, -1, text, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr) {
  // Starts a new control group, so a group of controls created before it ends here.
  Style |= WS_GROUP;
  EnableExchange();
}

TUiGridCheckBox* TUiGridCheckBox::Construct(TUiDialog* parent, const char* text, int column, int row) {
  if (!parent) return nullptr;
  std::string shown = trw::TildeToAmp(text ? text : "");
  // The four cells make room for the box itself; the measured width of the caption is added to
  // them.
  RECT r = parent->CellRect(column, row, 4, 1, false);
  r.right += parent->TextExtent(shown.c_str()).cx;
  return new TUiGridCheckBox(parent, shown.c_str(), r);
}

bool TUiGridCheckBox::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_KEYDOWN) {
    HandleKeyDown(m);
    return true;
  }
  if (!m.Route && m.Msg == WM_GETDLGCODE) {
    HandleGetDlgCode(m);
    return true;
  }
  return TUiCheckBox::Dispatch(m);
}

// Paging moves records and the arrows move the focus, both in the dialog.
void TUiGridCheckBox::HandleKeyDown(TUiMessage& m) { trw::OfferKeyToDialog(this, m, true); }

// Asking for the arrows makes the dialog manager deliver them as WM_KEYDOWN, which HandleKeyDown
// then offers to the dialog. The default answer is kept and only extended, so the control still
// reports itself as a button.
void TUiGridCheckBox::HandleGetDlgCode(TUiMessage& m) {
  DefaultProc(m);
  m.Result |= DLGC_WANTARROWS;
}
