// The image button: its looks, greying when disabled, the press tracked with
// the mouse captured, and the command and keys it sends its parent; the
// picture button's holders, missing-picture mark and size on the grid.
#include <set>
#include <vector>
#include "Shot.h"
#include "WinframeTest.h"
#include "core/AppFonts.h"
#include "core/Text1251.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiImageButton.h"
#include "winframe/TUiPictureButton.h"

namespace {
// A memory context over a 24-bit bitmap filled with white.
struct Canvas {
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// A parent that logs the commands and keys its buttons send.
class Parent : public TUiWindow {
 public:
  std::vector<WPARAM> commands, keys;
  Parent() : TUiWindow(nullptr, "parent") {
    Style = WS_POPUP | WS_VISIBLE;
    X = 10, Y = 10, W = 200, H = 100;
  }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_COMMAND) commands.push_back(m.WParam);
    if (!m.Route && m.Msg == WM_KEYDOWN) keys.push_back(m.WParam);
    return TUiWindow::Dispatch(m);
  }
};

HBITMAP BlackSquareOnWhite(int size) {
  HDC screen = GetDC(nullptr);
  HBITMAP made = CreateCompatibleBitmap(screen, size, size);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, made);
  RECT all{0, 0, size, size}, inner{size / 4, size / 4, size - size / 4, size - size / 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(dc, &inner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, old);
  DeleteDC(dc);
  return made;
}

COLORREF FacePixel(TUiImageButton* b, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, b->Faces);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
}  // namespace

TEST(ImageButton, GreyingJudgesBrightnessAndEdgesDarkPixelsWithWhite) {
  Canvas c(6, 6);
  // Pixels of brightness 110 (light) and 90 (dark): blue counts a third.
  SetPixel(c.dc, 0, 0, RGB(40, 40, 90));
  SetPixel(c.dc, 3, 0, RGB(30, 30, 90));
  GreyRect(c.dc, 0, 0, 6, 1);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(192, 192, 192));
  EXPECT_EQ(GetPixel(c.dc, 3, 0), RGB(128, 128, 128));

  // A black diagonal line: grey pixels, each followed below-right by one white one.
  Canvas d(6, 6);
  for (int i = 0; i < 3; ++i) SetPixel(d.dc, i, i, RGB(0, 0, 0));
  SetPixel(d.dc, 4, 1, RGB(0, 0, 0));  // a lone dark pixel on another diagonal
  GreyRect(d.dc, 0, 0, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      COLORREF want = RGB(192, 192, 192);
      if ((x == y && x < 3) || (x == 4 && y == 1)) want = RGB(128, 128, 128);
      if ((x == 3 && y == 3) || (x == 5 && y == 2)) want = RGB(255, 255, 255);
      EXPECT_EQ(GetPixel(d.dc, x, y), want) << x << "," << y;
    }
}

TEST(ImageButton, ADisabledButtonShowsItsPictureGreyedInBothLooks) {
  auto parent = new Parent;
  auto b = new TUiImageButton(parent, BlackSquareOnWhite(16), 7);
  b->X = 5, b->Y = 5, b->W = 20, b->H = 20;
  b->Style |= WS_DISABLED;
  ASSERT_TRUE(parent->CreateHandle());
  b->Reposition();
  ASSERT_NE(b->Faces, nullptr);
  BITMAP bm;
  GetObjectA(b->Faces, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 41);
  EXPECT_EQ(bm.bmHeight, 20);
  EXPECT_EQ(b->Enabled, 0);
  // Inside the pictures only the three greys of the rule; the square's corner is grey.
  std::set<COLORREF> seen;
  for (int y = 3; y < 17; ++y)
    for (int x = 3; x < 17; ++x) seen.insert(FacePixel(b, x, y));
  EXPECT_EQ(seen, (std::set<COLORREF>{RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255)}));
  // The square's top-left corner drawn at (2 + 2 + 4) in the normal look, one further in the pressed.
  EXPECT_EQ(FacePixel(b, 2 + 2 + 4, 2 + 2 + 4), RGB(128, 128, 128));
  EXPECT_EQ(FacePixel(b, 21 + 3 + 2 + 4, 3 + 2 + 4), RGB(128, 128, 128));
  // Frames: white top-left and black bottom-right when up; grey top-left when pressed.
  EXPECT_EQ(FacePixel(b, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(FacePixel(b, 19, 19), RGB(0, 0, 0));
  EXPECT_EQ(FacePixel(b, 1, 1), RGB(223, 223, 223));
  EXPECT_EQ(FacePixel(b, 21, 0), RGB(128, 128, 128));
  EXPECT_EQ(FacePixel(b, 22, 1), RGB(0, 0, 0));

  // Enabled again: the picture's black comes back.
  EnableWindow(b->Window, TRUE);
  EXPECT_EQ(b->Enabled, 1);
  EXPECT_EQ(FacePixel(b, 2 + 2 + 4, 2 + 2 + 4), RGB(0, 0, 0));
  TUiObject::Free(parent);
}

TEST(ImageButton, APressIsTrackedOutAndInAndOnlyAReleaseInsideCommands) {
  auto parent = new Parent;
  auto b = new TUiImageButton(parent, BlackSquareOnWhite(8), 9);
  b->X = 5, b->Y = 5, b->W = 18, b->H = 16;
  ASSERT_TRUE(parent->CreateHandle());
  b->Reposition();
  std::vector<bool> looks;
  auto look = [&] { looks.push_back(b->ShowsPressed()); };
  SendMessageA(b->Window, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  EXPECT_EQ(GetCapture(), b->Window);
  look();
  SendMessageA(b->Window, WM_MOUSEMOVE, MK_LBUTTON, At(30, 3));
  look();
  SendMessageA(b->Window, WM_MOUSEMOVE, MK_LBUTTON, At(-2 & 0xFFFF, 3));  // left of it: still outside
  look();
  SendMessageA(b->Window, WM_MOUSEMOVE, MK_LBUTTON, At(4, 4));
  look();
  SendMessageA(b->Window, WM_LBUTTONUP, 0, At(4, 4));
  look();
  EXPECT_EQ(looks, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(parent->commands, std::vector<WPARAM>{MAKEWPARAM(9, 0)});
  EXPECT_EQ(GetCapture(), nullptr);

  SendMessageA(b->Window, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  SendMessageA(b->Window, WM_MOUSEMOVE, MK_LBUTTON, At(3, 40));
  SendMessageA(b->Window, WM_LBUTTONUP, 0, At(3, 40));
  EXPECT_EQ(parent->commands.size(), 1u);  // released outside: no command

  // The owner holds it down: the pressed look without the mouse; a press inverts it.
  b->SetDown(true, true);
  EXPECT_TRUE(b->ShowsPressed());
  SendMessageA(b->Window, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
  EXPECT_FALSE(b->ShowsPressed());
  SendMessageA(b->Window, WM_LBUTTONUP, 0, At(3, 3));
  EXPECT_EQ(parent->commands.size(), 2u);

  SendMessageA(b->Window, WM_KEYDOWN, VK_F4, 0x3E0001);
  EXPECT_EQ(parent->keys, std::vector<WPARAM>{VK_F4});
  TUiObject::Free(parent);
}

//--- picture buttons

TEST(PictureButton, TheFileExtensionChoosesTheHolderInAnyCase) {
  struct Case { const char* file; bool icon; } cases[] = {
      {"a.ICO", true}, {"dir\\b.ico", true}, {"c.Ico", true}, {"d.bmp", false}, {"ico", false}, {"e.ico\\f", false}};
  for (const Case& c : cases) EXPECT_EQ(MakePictureHolder(c.file)->IsIcon(), c.icon) << c.file;
}

TEST(PictureButton, APictureThatCannotBeReadDrawsACrossGreyWhenDisabled) {
  auto parent = new Parent;
  RECT r{0, 0, 60, 60};
  auto b = TUiPictureButton::Construct(parent, r, "", 5, 5, "Z:\\no\\such\\picture.bmp", true);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(parent->CreateHandle());
  EXPECT_EQ(GetWindowLongA(b->Window, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  b->Classic = true;
  SIZE size = b->Picture->GetSize();
  EXPECT_EQ(size.cx, ScaleToScreenDpi(16));
  for (bool disabled : {true, false}) {
    Canvas c(60, 60);
    b->DrawItem(c.dc, r, disabled ? ODS_DISABLED : 0);
    // The picture rectangle: the content inside the frame, shrunk by the margin, centred.
    COLORREF mark = disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0);
    int marks = 0;
    for (int i = 0; i < 60; ++i) marks += GetPixel(c.dc, i, i) == mark;
    EXPECT_GE(marks, 12) << disabled;
  }
  TUiObject::Free(parent);
}

TEST(PictureButton, OnTheGridItGrowsToItsPicture) {
  class GridDialog : public TUiDialog {
   public:
    GridDialog() : TUiDialog(nullptr, "grid", 1) {}
  };
  auto dialog = new GridDialog;
  struct Case { const char* caption; bool above; } cases[] = {
      {"Печать\rвсе", true}, {"", true}, {"Печать", false}, {"", false}};
  for (const Case& c : cases) {
    auto b = TUiPictureButton::ConstructOnGrid(dialog, 2, 2, 7, 7, c.caption, "missing.ico", c.above);
    ASSERT_NE(b, nullptr);
    int lines = *c.caption ? (strchr(c.caption, '\r') ? 2 : 1) : 0;
    int chars = *c.caption ? int(strcspn(c.caption, "\r")) + 4 : 0;
    RECT cell = dialog->CellRect(2, 2, chars, 1, false);
    int pic = ScaleToScreenDpi(16), cw = dialog->CharWidth, ch = dialog->CharHeight;
    int neededW = 2 * cw + pic + dialog->MarginX, neededH = ch + pic + 2 * dialog->MarginY;
    int w = cell.right - cell.left, h = (lines + 1) * ch;
    if (c.above) {
      EXPECT_EQ(b->W, std::max(w, neededW)) << c.caption;
      int room = ScaleToScreenDpi(6) + 2 * ScaleToScreenDpi(4);  // the caption's margins
      EXPECT_EQ(b->H, *c.caption ? h + pic + room : neededH) << c.caption;
    } else {
      EXPECT_EQ(b->W, *c.caption ? w + pic : neededW) << c.caption;
      EXPECT_EQ(b->H, std::max(h, neededH)) << c.caption;
    }
    EXPECT_EQ(b->Picture->IsIcon(), true);
  }
  TUiObject::Free(dialog);
}

// Picture buttons with a missing picture, enabled and disabled, and image
// buttons up, held down and disabled, for a person to look at.
TEST(PictureButton, ButtonsInADialog) {
  class ButtonDialog : public TUiDialog {
   public:
    TUiPictureButton *above = nullptr, *left = nullptr;
    ButtonDialog() : TUiDialog(nullptr, "buttons", 1) {}
    bool BuildControls() override {
      above = TUiPictureButton::ConstructOnGrid(this, 2, 2, 501, 501, "Печать\rвсех"_ru, "missing.bmp", true);
      left = TUiPictureButton::ConstructOnGrid(this, 20, 2, 502, 502, "Выход"_ru, "missing.ico", false);
      AddControl(above, nullptr);
      AddControl(left, nullptr);
      ExtendGrid(ExtentX, ExtentY + 4 * CharHeight, true);
      return AddStdButtons(0x40);
    }
  };
  auto d = NewUiDialog<ButtonDialog>();
  ASSERT_TRUE(d && d->CreateHandle());
  EnableWindow(d->left->Window, FALSE);
  RECT row;
  GetWindowRect(d->above->Window, &row);
  MapWindowPoints(nullptr, d->Window, reinterpret_cast<POINT*>(&row), 2);
  TUiImageButton* looks[3];
  for (int i = 0; i < 3; ++i) {
    looks[i] = new TUiImageButton(d, BlackSquareOnWhite(12), 600 + i);
    looks[i]->X = row.left + 24 * i, looks[i]->Y = row.bottom + 8, looks[i]->W = 20, looks[i]->H = 18;
    if (i == 2) looks[i]->Style |= WS_DISABLED;
    ASSERT_TRUE(looks[i]->CreateHandle());
    looks[i]->Reposition();
  }
  looks[1]->SetDown(true, true);
  EXPECT_EQ(GetWindowLongA(d->above->Window, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  RedrawWindow(d->Window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Drain();
  SaveWindowShot("buttons", d->Window);
  TUiObject::Free(d);
}
