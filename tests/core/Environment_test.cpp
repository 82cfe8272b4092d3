// The program's texts are 1251 and its DOS files 866: the process must run
// with those code pages or every stored text would be misread.
#include <gtest/gtest.h>
#include <windows.h>
#include "core/CodePage.h"

TEST(Environment, ProcessRunsInRussianCodePages) {
  EXPECT_EQ(GetACP(), trw::kAnsiCodePage);
  EXPECT_EQ(GetOEMCP(), trw::kOemCodePage);
}

// Windows draw their caption buttons with the symbols of Marlett; another font
// in its place shows letters where the buttons' symbols belong.
TEST(Environment, CaptionButtonFontIsThere) {
  HDC dc = GetDC(nullptr);
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpyA(lf.lfFaceName, "Marlett");
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  EXPECT_STREQ(face, "Marlett");
}
