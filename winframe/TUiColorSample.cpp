// The colour sample, its label, the colour dialog and the colour attributes.
#include "winframe/TUiColorSample.h"

#include <commdlg.h>

#include <string>

#include "winframe/TUiDialog.h"

// Shows a colour as a filled rectangle and as an RGB text, lets the user choose one, and stores it
// as three attributes. SetColor keeps the value and asks for a repaint; Paint then picks a solid
// or hatched brush by the window's enabled state. Both controls take their rectangle from the
// dialog's grid, so the parent must not be null.
TUiColorSample::TUiColorSample(TUiDialog* parent, int column, int row, int width, int height)
    : TUiWindow(parent, "") {
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER;
  RECT r = parent->CellRect(column, row, width, height, false);
  X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
}

const char* TUiColorSample::ClassName() { return "trColorSample"; }

void TUiColorSample::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // A system colour index plus one is the form a window class accepts in place of a brush handle.
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
}

bool TUiColorSample::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_ENABLE) {
    Enable(m);
    return true;
  }
  return TUiWindow::Dispatch(m);
}

void TUiColorSample::Enable(TUiMessage& m) {
  DefaultProc(m);
  // Paint depends on the enabled state, so a change of it needs the whole area redrawn.
  InvalidateRect(Window, nullptr, TRUE);
}

void TUiColorSample::Paint(HDC dc, PAINTSTRUCT&) {
  RECT r;
  GetClientRect(Window, &r);
  HBRUSH brush;
  if (IsWindowEnabled(Window)) {
    brush = CreateSolidBrush(Color);
  } else {
    brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    // The background colour fills the gaps between the hatch lines, so it is set before FillRect.
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
  }
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void TUiColorSample::SetColor(COLORREF color) {
  Color = color;
  // Without a window the colour is just kept, for the first paint.
  if (Window) InvalidateRect(Window, nullptr, TRUE);
}

TRgbLabel::TRgbLabel(TUiDialog* parent, int column, int row) : TUiStatic(parent, -1, "", 0, 0, 0, 0, 0) {
  Style |= SS_CENTERIMAGE;
  RECT r = parent->CellRect(column, row, 20, 1, false);
  X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
}

void TRgbLabel::SetColor(COLORREF c) {
  std::string text = "RGB: " + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
                     std::to_string(GetBValue(c));
  Title = text;  // shown when the window is made later
  SetText(text.c_str());
}

bool ChooseColorDialog(TUiWindow* owner, COLORREF& color) {
  static COLORREF custom[16] = {};
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner ? owner->Window : nullptr;
  cc.rgbResult = color;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  // Cancelling and failing both end here, with the caller's colour unchanged.
  if (!ChooseColorA(&cc)) return false;
  color = cc.rgbResult;
  return true;
}

bool WriteColorAttrs(TXmlAttrNode& node, COLORREF c) {
  // Writing stops at the first failure; attributes already put stay in the node.
  return node.PutAttrInt("R", GetRValue(c)) && node.PutAttrInt("G", GetGValue(c)) &&
         node.PutAttrInt("B", GetBValue(c));
}

bool ReadColorAttrs(TXmlAttrNode& node, COLORREF& color) {
  int32_t v[3];
  const char* names[3] = {"R", "G", "B"};
  for (int i = 0; i < 3; ++i)
    if (!node.GetAttrInt(names[i], v[i]) || v[i] < 0 || v[i] > 255) return false;
  // Assigned after all three values have passed, so a G of 300 leaves the old colour whole.
  color = RGB(v[0], v[1], v[2]);
  return true;
}
