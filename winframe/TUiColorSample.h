#pragma once
// A small bordered control showing one colour (hatched while disabled), the
// "RGB: r, g, b" label beside it, the colour dialog and a colour kept as three
// integer attributes of an XML node.
#include <windows.h>

#include <cstdint>

#include "winframe/TUiControl.h"
#include "winframe/TUiWindow.h"

class TUiDialog;

class TUiColorSample : public TUiWindow {
 public:
  COLORREF Color = 0;

  // On the dialog's grid: width in average characters, height in lines.
  TUiColorSample(TUiDialog* parent, int column, int row, int width, int height);
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  virtual void Enable(TUiMessage& m);
  void SetColor(COLORREF color);
};

class TRgbLabel : public TUiStatic {
 public:
  TRgbLabel(TUiDialog* parent, int column, int row);
  void SetColor(COLORREF color);
};

// The Windows colour dialog, full open, starting at the colour; the custom
// colours stay for the whole run. True and the new colour when accepted.
bool ChooseColorDialog(TUiWindow* owner, COLORREF& color);

// An XML node's integer attributes, as the XML session of the blanks gives them.
class TXmlAttrNode {
 public:
  virtual ~TXmlAttrNode() = default;
  virtual bool PutAttrInt(const char* name, int32_t value) = 0;
  virtual bool GetAttrInt(const char* name, int32_t& value) = 0;  // false when missing or not an integer
};

bool WriteColorAttrs(TXmlAttrNode& node, COLORREF color);
// All three present, integers and 0..255, or the colour stays as it was.
bool ReadColorAttrs(TXmlAttrNode& node, COLORREF& color);
