// Fields, buttons and options drawn on a real blank editor page: the screen
// is read back where each kind puts its face and text. With TRW_SHOT_DIR set
// the page is kept as a picture for a person to look at.
#include <gtest/gtest.h>

#include "BlankFixture.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {
// The colour of a client pixel as 0xRRGGBB.
uint32_t PixelAt(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}
uint32_t Rgb(COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); }

// Dark pixels (text) inside a rectangle.
int DarkPixels(HWND w, const RECT& r) {
  HDC dc = GetDC(w);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) ++n;
    }
  ReleaseDC(w, dc);
  return n;
}
}  // namespace

TEST(BlankControlsDrawing, FieldsButtonsAndOptionsOnTheEditorPage) {
  BindLangLibrary();
  std::string text;
  for (int i = 1; i <= 16; ++i) text += "   строка бланка "_ru + std::to_string(i) + "\n";
  BlankHost h(text);
  auto* input = h.Add(new TFieldObject(h.e, 4, 2, 16, 1));
  auto* output = new TFieldObject(h.e, 4, 4, 16, 1);
  output->FieldKind = 1, output->Text = "СУММА*2"_ru, output->BackColor = RGB(255, 255, 0);
  output->Normalize(false);
  h.Add(output);
  auto* button = new TButtonObject(h.e, 24, 2, 14, 3);
  button->Caption = "Печать|акта"_ru;
  h.Add(button);
  auto* picture = new TButtonObject(h.e, 40, 2, 14, 3);
  picture->Caption = "С картинкой"_ru;
  picture->Image.SetFileName("нет такой.bmp"_ru);  // drawn as a crossed box
  h.Add(picture);
  auto* option = new TOptionObject(h.e, 24, 7, 16, 1);
  option->Caption = "Сверх плана"_ru;
  h.Add(option);
  InvalidateRect(h.e->Window, nullptr, TRUE);
  h.Settle();
  h.Shot("blank-fields-buttons-options");
  HWND w = h.e->Window;

  // Fields: the face inside the bevel, the field's own background for the output one, text in both.
  int32_t x = input->X, y = input->Y;
  h.e->TextToClient(x, y);
  EXPECT_EQ(PixelAt(w, x + 110, y + h.e->CellHeight() / 2), Rgb(GetSysColor(COLOR_BTNFACE)));
  RECT inputText{x + 4, y, x + 100, y + h.e->CellHeight()};
  EXPECT_GT(DarkPixels(w, inputText), 20);
  x = output->X, y = output->Y;
  h.e->TextToClient(x, y);
  EXPECT_EQ(PixelAt(w, x + 110, y + h.e->CellHeight() / 2), 0xFFFF00u);
  // Buttons: a push button face with the caption; the missing picture crossed.
  RECT r;
  button->GetPixelRect(r);
  EXPECT_EQ(PixelAt(w, r.left + 3, r.top + 3), Rgb(GetSysColor(COLOR_BTNFACE)));
  EXPECT_GT(DarkPixels(w, RECT{r.left + 4, r.top + 4, r.right - 4, (r.top + r.bottom) / 2}), 10);  // "Печать"
  EXPECT_GT(DarkPixels(w, RECT{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, r.bottom - 4}), 10);  // "акта"
  picture->GetPixelRect(r);
  RECT pic, cap;
  picture->LayoutPicture(r, pic, cap);
  EXPECT_EQ(pic.right - pic.left, picture->Image.GetSize().cx);
  EXPECT_EQ(PixelAt(w, pic.left, pic.top), 0u);  // the box's corner
  EXPECT_EQ(PixelAt(w, (pic.left + pic.right - 1) / 2, (pic.top + pic.bottom - 1) / 2), 0u);  // where the diagonals cross
  // Option: a checked box at the left, the caption beside it.
  option->GetPixelRect(r);
  const LONG side = r.bottom - r.top;
  EXPECT_GT(DarkPixels(w, RECT{r.left + 2, r.top + 2, r.left + side - 2, r.bottom - 2}), 5);  // the check mark
  EXPECT_GT(DarkPixels(w, RECT{r.left + side, r.top, r.right, r.bottom}), 20);
  std::string kind;
  option->GetKindName(kind);
  EXPECT_EQ(kind, "Опция   16x1"_ru);
}
