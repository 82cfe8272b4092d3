#pragma once
// A frame: a rectangle of lines around a block of the blank's text. The
// vertical lines run through the middle of the first and last column, the
// horizontal ones through the row spacing above the first row and below the
// last. Kind byte A holds the line width, 1 to 3 pixels.
#include "editors/EditorObjects.h"

// The transfer data of the frame parameters dialog: option bits as in the
// object options dialog, then the line width.
struct TFrameOptionsData {
  uint16_t Options = 0;
  int32_t LineWidth = 1;
};
// The blank windows install the frame parameters dialog; without it the
// dialog answers Cancel. True for OK, with the data changed.
using TFrameOptionsDialogFn = bool (*)(TUniEditor* owner, TFrameOptionsData& data);
extern TFrameOptionsDialogFn gFrameOptionsDialog;

class TFrameObject : public TBlankObject {
 public:
  TFrameObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height);

  // Every read and write goes through the guard: outside 1..3 counts as 1.
  int32_t GetLineWidth() const;
  void SetLineWidth(int32_t width);

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  void MaskLine(unsigned char* line, int32_t row, unsigned char ch) override;
  void StepOut(int32_t& col, int32_t& row, int direction) override;
  bool ContainsPoint(int32_t x, int32_t y, const RECT* rect) override;
  int32_t MinWidth() override { return 1; }
  int32_t MinHeight() override { return 0; }
  bool HitTest(int32_t x, int32_t y) override;
  bool EditOptions(RECT& rect) override;
  bool InBlock(const RECT* block, bool touch, bool columnMode) override;
  void GetRegion(HRGN region) override;
  void Paint(HDC dc, int mode) override;
  void Print(HDC dc) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override;
  bool ExtendsHalfCell() override { return true; }
  bool LoadRecord(TDataStream& stream) override;

 private:
  void Draw(HDC dc, bool page);
};

// The frame of the window that shows a filled blank: the same in every way.
class TFrameViewObject : public TFrameObject {
 public:
  using TFrameObject::TFrameObject;
};
