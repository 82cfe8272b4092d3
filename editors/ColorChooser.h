#pragma once
// The two controls of the editor colour settings: the colour chooser, a 4 x 4
// table of the standard colours on which the text colour ("Т") and the
// background colour ("Ф") are marked, and the syntax preview, a plain editor
// view showing a sample program in the colours under edit.
#include <windows.h>

#include <cstdint>

#include "editors/PlainEditor.h"
#include "winframe/TUiWindow.h"

class TSyntaxScheme;

// Sent to the chooser's parent on every change of a mark: wParam bit 0 the
// text-default flag, bit 8 the background-default flag; lParam the chooser's window.
constexpr UINT WmColorChosen = 9858;

// Sum of the squares of the red, green and blue parts.
uint32_t ColorBrightness(COLORREF color);

// What the chooser exchanges with its dialog (10 bytes).
#pragma pack(push, 1)
struct TColorChoice {
  uint32_t Text = 0, Back = 0;  // Windows colour values
  uint8_t TextDefault = 0, BackDefault = 0;
};
#pragma pack(pop)
static_assert(sizeof(TColorChoice) == 10);

class TColorChooser : public TUiWindow {
 public:
  // Cells by column and row, each 1 to 4.
  int32_t CurCol = 1, CurRow = 1, TextCol = 1, TextRow = 1, BackCol = 1, BackRow = 1;
  uint8_t Focused = 0, TextDefault = 0, BackDefault = 0;

  // On the dialog grid at the cell of the given position (0,0,100,100 without a dialog).
  static TColorChooser* Construct(TUiObject* parent, int column, int row, int widthChars, int heightLines);

  const char* ClassName() override { return "qelChooseColor"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  bool Dispatch(TUiMessage& m) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;

  static COLORREF CellColor(int32_t col, int32_t row);
  // The nearest cell; on equal distances the first met row by row.
  static void NearestCell(COLORREF color, int32_t& col, int32_t& row);
  // Steps the current cell; rowWise walks rows (Left, Right, Space), else columns.
  void Step(int delta, bool rowWise);
  void MarkText(int32_t col, int32_t row);
  void MarkBack(int32_t col, int32_t row);
  RECT CellBox(int32_t col, int32_t row) const;  // the cell in client pixels

 private:
  TColorChooser(TUiObject* parent, const RECT& r);
  void Changed();
  void PaintCurrentFrame(HDC dc, bool on);
  void HandleKey(TUiMessage& m);
  void HandleButton(TUiMessage& m, bool text);
};

// The sample program of the colour settings in a plain editor view that reads no file.
class TSyntaxPreview : public TAntiWord {
 public:
  static TSyntaxPreview* Construct(TUiObject* parent, int column, int row, int widthChars, int heightLines,
                                   TSyntaxScheme* scheme);
  const char* ClassName() override { return "qelSyntaxPreview"; }
  bool Dispatch(TUiMessage& m) override;
  bool TransferFile(const char* fileName, int kind) override;
  bool QueryClose() override { return true; }
  void HandleLButtonDown(TUiMessage& m) override;

 private:
  explicit TSyntaxPreview(TUiObject* parent) : TAntiWord(parent) {}
};
