// Visual styles bound at run time and the picture buttons: the classic path
// runs for real (Wine has no theme), the themed one through a recording table.
#include <vsstyle.h>
#include <string>
#include <vector>
#include "WinframeTest.h"
#include "core/DrawHelpers.h"
#include "winframe/TUiBitmapButton.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiThemedButton.h"
#include "winframe/VisualStyles.h"

// Checks size scaling, bitmap loading, the theme wrappers, and how picture buttons and embedded
// dialogs act with and without themed controls. FakeTheme fills a table of function pointers that
// SetThemeApi installs; its entries log what they are asked, and tests compare that log with an
// expected list. The BitmapButton fixture installs the table before each of its tests and removes
// it afterwards, while Canvas lets a button draw into memory so that single pixels can be read.
// FakeTheme's switches are static, so a test must set them before the constructor or draw call
// that reads them.
TEST(VisualStyles, SizesScaleOnlyAbove96DotsPerInchWithHalvesToEven) {
  // The factor is dpi / 96. At 120, 6 gives 7.5 and becomes 8; at 144, 15 gives 22.5 and becomes
  // 22, and 7 gives 10.5 and becomes 10, so a half goes to the even neighbour. At 72 the 15 stays
  // as it is, since nothing is shrunk.
  struct Case { int value, dpi, scaled; } cases[] = {
      {16, 120, 20}, {6, 120, 8}, {4, 120, 5}, {15, 144, 22}, {16, 96, 16}, {15, 72, 15}, {7, 144, 10},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleDesignSize(c.value, c.dpi), c.scaled) << c.value << "@" << c.dpi;
}

TEST(VisualStyles, ProgramBitmapsAreLoadedAtTheScreensSize) {
  struct Case { const char* name; int dpi, side; } cases[] = {
      {"ADDCOMBO", 96, 16}, {"ADDCOMBO", 120, 20}, {"CALCCOMBO", 144, 24}, {"WAITER_STOP", 96, 16},
  };
  for (const Case& c : cases) {
    // The loaded bitmap belongs to the caller, hence the DeleteObject at the end of each pass.
    HBITMAP b = LoadScaledBitmapAt(c.name, c.dpi);
    SIZE s;
    GetBitmapSize(b, s);
    EXPECT_EQ(s.cx, c.side) << c.name << "@" << c.dpi;
    EXPECT_EQ(s.cy, c.side) << c.name << "@" << c.dpi;
    DeleteObject(b);
  }
  // An unknown name yields null, not an empty bitmap.
  EXPECT_EQ(LoadScaledBitmapAt("NOSUCHPICTURE", 120), nullptr);
}

namespace {
// Stands in for the visual styles library and records what is asked of it.
struct FakeTheme {
  // The state is static because the table entries are lambdas without captures, turned into plain
  // function pointers; they have no object to reach. It therefore outlives a test and has to be
  // reset.
  static inline std::vector<std::string> calls;
  static inline DWORD appProperties = STAP_ALLOW_CONTROLS;
  static inline bool opens = true, partlyTransparent = false;
  static inline RECT drawnAt{};

  static std::string Of(const char* what, int part, int state) {
    return std::string(what) + " " + std::to_string(part) + "/" + std::to_string(state);
  }
  // The table starts zeroed, so an entry that is not assigned here stays null.
  static TThemeApi Table() {
    TThemeApi t{};
    t.OpenThemeData = [](HWND, LPCWSTR cls) -> HTHEME {
      calls.push_back(std::wstring(cls) == L"BUTTON" ? "open BUTTON" : "open ?");
      // The handle 1 is just a non-null marker; no function in this table looks behind it.
      return opens ? reinterpret_cast<HTHEME>(1) : nullptr;
    };
    t.CloseThemeData = [](HTHEME) -> HRESULT {
      calls.push_back("close");
      return S_OK;
    };
    t.IsThemeBackgroundPartiallyTransparent = [](HTHEME, int part, int state) -> BOOL {
      calls.push_back(Of("transparent?", part, state));
      return partlyTransparent;
    };
    t.DrawThemeParentBackground = [](HWND, HDC, RECT*) -> HRESULT {
      calls.push_back("parent background");
      return S_OK;
    };
    t.DrawThemeBackground = [](HTHEME, HDC, int part, int state, const RECT* r, const RECT*) -> HRESULT {
      calls.push_back(Of("background", part, state));
      drawnAt = *r;
      return S_OK;
    };
    // Shrinks the bounds by 3 on each side, so 40 x 30 leaves (3, 3) to (37, 27). The query is not
    // logged, which is why it is absent from the expected call lists.
    t.GetThemeBackgroundContentRect = [](HTHEME, HDC, int, int, const RECT* bounds, RECT* content) -> HRESULT {
      *content = *bounds;
      InflateRect(content, -3, -3);
      return S_OK;
    };
    // Reads the static at call time, so a test can change the permission after the table has been
    // installed.
    t.GetThemeAppProperties = []() -> DWORD { return appProperties; };
    t.EnableThemeDialogTexture = [](HWND, DWORD flags) -> HRESULT {
      calls.push_back("texture " + std::to_string(flags));
      return S_OK;
    };
    return t;
  }
};

HBITMAP SolidBitmap(COLORREF color) {
  HDC screen = GetDC(nullptr);
  // Made compatible with the screen, not with the memory DC: a new memory DC holds a monochrome
  // bitmap and would give a monochrome one.
  HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, b);
  RECT all{0, 0, 16, 16};
  FillRectColor(dc, all, color);
  // The bitmap must leave this DC before it is handed out, because GDI lets a bitmap be selected
  // into one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return b;
}

// Draws the button into a 40 x 30 memory picture; answers the pixels asked for.
class Canvas {
 public:
  Canvas() {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, 40, 30);
    old_ = SelectObject(dc_, bitmap_);
    ReleaseDC(nullptr, screen);
  }
  // Puts the original bitmap back first, since a bitmap should not be deleted while it is selected
  // into a DC.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Calls DrawItem directly, so no window or paint message is needed. The fill with an unusual
  // colour wipes the previous drawing, and a pixel the button leaves alone cannot pass for one of
  // its own colours.
  void Draw(TUiBitmapButton* b, UINT state) {
    RECT r{0, 0, 40, 30};
    FillRectColor(dc_, r, RGB(1, 2, 3));
    b->DrawItem(dc_, r, state);
  }
  COLORREF At(int x, int y) { return GetPixel(dc_, x, y); }
  // A 16 x 16 picture centred in 40 x 30 covers x 12 to 27 and y 7 to 22, so this point is inside
  // it even when the picture is moved by one.
  COLORREF Centre() { return At(20, 15); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class BitmapButton : public ::testing::Test {
 protected:
  // Resets the shared fake before installing it, as an earlier test may have left other values
  // there. The top window has no handle yet; tests that need real windows call CreateHandle
  // themselves.
  void SetUp() override {
    FakeTheme::calls.clear();
    FakeTheme::appProperties = STAP_ALLOW_CONTROLS;
    FakeTheme::opens = true;
    FakeTheme::partlyTransparent = false;
    table = FakeTheme::Table();
    SetThemeApi(&table);
    top = new TUiWindow(nullptr, "top");
  }
  // Frees the window tree while the fake is still installed, then withdraws the table, which is a
  // member and dies with the fixture.
  void TearDown() override {
    TUiObject::Free(top);
    SetThemeApi(nullptr);
  }
  // Width and height are 0, so the button takes its size from the picture. The result is themed
  // only if the installed table allows themed controls at the moment of the call.
  TUiBitmapButton* Themed(COLORREF color = RGB(255, 0, 0)) {
    return TUiBitmapButton::Construct(top, 7, 0, 0, 0, 0, SolidBitmap(color), RGB(255, 255, 255));
  }
  TThemeApi table{};
  TUiWindow* top = nullptr;
  Canvas canvas;
};
}  // namespace

TEST(VisualStyles, WithoutTheLibraryEveryWrapperAnswersItsNeutralValue) {
  // With every entry null, a wrapper has to notice the missing function and answer by itself
  // instead of calling through it.
  TThemeApi missing{};
  SetThemeApi(&missing);
  RECT r{0, 0, 10, 10}, content{};
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(OpenThemeDataSafe(nullptr, L"BUTTON"), nullptr);
  for (HRESULT hr : {CloseThemeDataSafe(nullptr), DrawThemeBackgroundSafe(nullptr, dc, 1, 1, &r, nullptr),
                     DrawThemeParentBackgroundSafe(nullptr, dc, &r),
                     GetThemeBackgroundContentRectSafe(nullptr, dc, 1, 1, &r, &content),
                     EnableThemeDialogTextureSafe(nullptr, 6)})
    EXPECT_EQ(hr, E_FAIL);
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparentSafe(nullptr, 1, 1));
  EXPECT_EQ(GetThemeAppPropertiesSafe(), 0u);
  SetThemeAppPropertiesSafe(3);  // nothing happens
  EXPECT_FALSE(ThemedControlsAllowed());
  ReleaseDC(nullptr, dc);
  // Needed here because this test has no fixture to clean up, and the installed table is a local
  // about to go out of scope.
  SetThemeApi(nullptr);
}

TEST_F(BitmapButton, ClassicWithABorderUnlessControlsAreThemed) {
  struct Case { const char* name; TThemeApi* api; DWORD properties; bool classic; } cases[] = {
      {"no library", nullptr, 0, true},
      {"controls not allowed", &table, STAP_ALLOW_NONCLIENT, true},
      {"controls allowed", &table, STAP_ALLOW_CONTROLS, false},
  };
  TThemeApi missing{};
  for (const Case& c : cases) {
    // A null argument would bring back the real library, so the case without a library installs an
    // empty table instead. Table and properties must both be set before Themed(), because the
    // constructor settles Classic and the border from them.
    SetThemeApi(c.api ? c.api : &missing);
    FakeTheme::appProperties = c.properties;
    TUiBitmapButton* b = Themed();
    EXPECT_EQ(b->Classic, c.classic) << c.name;
    EXPECT_EQ((b->Style & WS_BORDER) != 0, c.classic) << c.name;
    // The mask includes WS_TABSTOP, so equality proves two things: the button is owner drawn and
    // it is no tab stop.
    EXPECT_EQ(b->Style & (WS_TABSTOP | BS_TYPEMASK), DWORD(BS_OWNERDRAW)) << c.name;
    EXPECT_EQ(b->W, 16 + 6) << c.name;  // the picture and its margins at 96 dots per inch
    EXPECT_EQ(b->H, 16 + 4) << c.name;
  }
  // Without a picture both constructors answer null, so callers have to check the result.
  EXPECT_EQ(TUiBitmapButton::Construct(top, 8, 0, 0, 0, 0, nullptr, 0), nullptr);
  EXPECT_EQ(TUiBitmapButton::ConstructClassic(top, 8, 0, 0, 0, 0, nullptr, nullptr), nullptr);
}

TEST_F(BitmapButton, ThemedDrawingAsksTheThemeForTheStateOfThePushButton) {
  // Part 1 is the push button; its states are 1 normal, 2 hot, 3 pressed and 4 disabled. Disabled
  // wins over selected, and selected over hot, as the last two rows show by setting several at
  // once. The parent's background is drawn only when the theme reports partial transparency, and
  // it must come before the button's own. Each open is paired with a close.
  struct Case { UINT itemState; bool hot, partly; std::vector<std::string> calls; } cases[] = {
      {0, false, false, {"open BUTTON", "transparent? 1/1", "background 1/1", "close"}},
      {0, true, false, {"open BUTTON", "transparent? 1/2", "background 1/2", "close"}},
      {ODS_SELECTED, true, false, {"open BUTTON", "transparent? 1/3", "background 1/3", "close"}},
      {ODS_DISABLED | ODS_SELECTED, true, true,
       {"open BUTTON", "transparent? 1/4", "parent background", "background 1/4", "close"}},
  };
  TUiBitmapButton* b = Themed(RGB(255, 0, 0));
  ASSERT_FALSE(b->Classic);
  // A blue disabled picture makes the difference visible: themed drawing must still show the red
  // one.
  b->DisabledBitmap = SolidBitmap(RGB(0, 0, 255));
  for (const Case& c : cases) {
    FakeTheme::calls.clear();
    FakeTheme::partlyTransparent = c.partly;
    b->Hot = c.hot;
    canvas.Draw(b, c.itemState);
    EXPECT_EQ(FakeTheme::calls, c.calls) << c.itemState;
    EXPECT_EQ(canvas.Centre(), RGB(255, 0, 0)) << "the normal picture, even disabled";
  }
}

TEST_F(BitmapButton, ClassicDrawingRaisedOrPressedWithTheDisabledPicture) {
  // A themed button whose theme cannot be opened at drawing time looks classic.
  FakeTheme::opens = false;
  TUiBitmapButton* fallback = Themed(RGB(255, 0, 0));
  // Classic follows from the permission for themed controls, not from whether the theme opens, so
  // this button still counts as themed.
  ASSERT_FALSE(fallback->Classic);
  TUiBitmapButton* classic = TUiBitmapButton::ConstructClassic(top, 9, 0, 0, 0, 0, SolidBitmap(RGB(255, 0, 0)),
                                                               SolidBitmap(RGB(0, 0, 255)));
  ASSERT_NE(classic, nullptr);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                 face = GetSysColor(COLOR_BTNFACE);
  struct Case { TUiBitmapButton* button; UINT state; COLORREF topLeft, bottomRight, centre; } cases[] = {
      {fallback, 0, light, shadow, RGB(255, 0, 0)},
      {classic, 0, light, shadow, RGB(255, 0, 0)},
      {classic, ODS_SELECTED, shadow, face, RGB(255, 0, 0)},  // no lower edge, picture moved by one
      {classic, ODS_DISABLED, light, shadow, RGB(0, 0, 255)},
  };
  for (const Case& c : cases) {
    FakeTheme::calls.clear();
    canvas.Draw(c.button, c.state);
    // The fallback logs its single failed open and nothing more: with no handle there is nothing
    // to close.
    EXPECT_EQ(FakeTheme::calls.size(), c.button == fallback ? 1u : 0u) << "only the themed one tries";
    EXPECT_EQ(canvas.At(0, 0), c.topLeft) << c.state;
    EXPECT_EQ(canvas.At(39, 29), c.bottomRight) << c.state;
    EXPECT_EQ(canvas.Centre(), c.centre) << c.state;
    // The point (3, 3) is inside the edges but outside the picture, which starts at about (12, 7).
    EXPECT_EQ(canvas.At(3, 3), face) << "the face around the picture";
  }
}

TEST_F(BitmapButton, TheRealLibraryDrawsThePictureWhateverTheTheme) {
  SetThemeApi(nullptr);
  TUiBitmapButton* b = Themed(RGB(255, 0, 0));
  top->Style |= WS_VISIBLE;
  ASSERT_TRUE(top->CreateHandle());
  // No disabled picture is set on this button, so red is expected in the disabled state as well,
  // whichever way it is drawn.
  for (UINT state : {0u, unsigned(ODS_SELECTED), unsigned(ODS_DISABLED)}) {
    canvas.Draw(b, state);
    EXPECT_EQ(canvas.Centre(), RGB(255, 0, 0)) << state;
  }
}

TEST_F(BitmapButton, OnlyAThemedButtonTracksTheHoverAndGivesTheFocusBack) {
  auto edit = new ControlWindow(top, "Edit", 20, WS_BORDER);
  TUiBitmapButton* themed = Themed();
  // Comes after Themed(), whose button must be made while the fake still allows themed controls.
  // ConstructClassic does not depend on that.
  SetThemeApi(nullptr);
  TUiBitmapButton* classic = TUiBitmapButton::ConstructClassic(top, 9, 0, 40, 0, 0, SolidBitmap(0), nullptr);
  top->Style |= WS_VISIBLE;
  ASSERT_TRUE(top->CreateHandle());
  for (TUiBitmapButton* b : {themed, classic}) {
    SendMessageA(b->Window, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(b->Hot, b == themed);
    EXPECT_EQ(b->Tracking, b == themed);
    SendMessageA(b->Window, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(b->Hot);
    EXPECT_FALSE(b->Tracking);
    // Exact equality also rules out the default push button flags, which a dialog would otherwise
    // act on.
    EXPECT_EQ(SendMessageA(b->Window, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_BUTTON));
  }
  SetForegroundWindow(top->Window);
  SetFocus(edit->Window);
  SendMessageA(classic->Window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(classic->Window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(GetFocus(), edit->Window);
}

namespace {
// Makes its button only when it has a picture; records the presses.
class TestSideBox : public TUiSideButtonBox {
 public:
  TestSideBox(TUiObject* parent, TUiWindow* owner, bool picture)
      : TUiSideButtonBox(parent, owner), picture_(picture) {}
  std::vector<int> pressed;
  // Answers null without a picture, which makes the box's Construct fail too. The override and
  // picture_ can only be reached once the constructors have run, so the button cannot be made in
  // the base constructor.
  TUiBitmapButton* CreateButton() override {
    return TUiSideButton::Construct(this, 77, 0, 0, W, H, picture_ ? SolidBitmap(RGB(255, 0, 0)) : nullptr,
                                    RGB(255, 255, 255));
  }
  void ButtonPressed(int id) override { pressed.push_back(id); }

 private:
  bool picture_;
};
}  // namespace

TEST_F(BitmapButton, ASideButtonReportsItsPressAndLeavesTheFocusInTheEditor) {
  auto editor = new ControlWindow(top, "Edit", 20, WS_BORDER);
  EXPECT_EQ(TUiSideButtonBox::Construct<TestSideBox>(top, nullptr, true), nullptr);
  EXPECT_EQ(TUiSideButtonBox::Construct<TestSideBox>(top, editor, false), nullptr);  // no button, no box
  auto box = TUiSideButtonBox::Construct<TestSideBox>(top, editor, true);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->X, editor->X + editor->W);
  EXPECT_EQ(box->Y, editor->Y);
  // Clipping of siblings must be on and clipping of children off; the mask tests both at once.
  EXPECT_EQ(box->Style & (WS_CLIPCHILDREN | WS_CLIPSIBLINGS), DWORD(WS_CLIPSIBLINGS));
  top->Style |= WS_VISIBLE;
  ASSERT_TRUE(top->CreateHandle());
  SetForegroundWindow(top->Window);
  SetFocus(editor->Window);
  // MA_NOACTIVATEANDEAT makes the system drop the mouse message, so the button never sees the
  // click that would take the focus. The press therefore has to be reported from this message.
  LRESULT answer = SendMessageA(box->Button->Window, WM_MOUSEACTIVATE, WPARAM(top->Window),
                                MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  EXPECT_EQ(answer, MA_NOACTIVATEANDEAT);
  // The report is read only after the queue has been emptied, so it may arrive by a posted
  // message.
  Drain();
  EXPECT_EQ(box->pressed, std::vector<int>{77});
  EXPECT_EQ(GetFocus(), editor->Window);

  editor->X += 15;  // the owner moved
  // Only the editor's X field has changed, not its window, so the box must place itself from the
  // fields.
  box->FollowOwner();
  RECT r;
  GetWindowRect(box->Window, &r);
  // Converts one point, the left and top corner; right and bottom stay in screen coordinates and
  // are not used.
  MapWindowPoints(nullptr, top->Window, reinterpret_cast<POINT*>(&r), 1);
  EXPECT_EQ(r.left, editor->X + editor->W);
}

TEST_F(BitmapButton, AnEmbeddedDialogGetsTheTabTextureOnlyWhereControlsAreThemed) {
  ASSERT_TRUE(top->CreateHandle());
  struct Case { DWORD properties; bool embedded; std::vector<std::string> calls; } cases[] = {
      {STAP_ALLOW_CONTROLS, true, {"texture " + std::to_string(ETDT_ENABLETAB)}},
      {STAP_ALLOW_NONCLIENT, true, {}},
      {STAP_ALLOW_CONTROLS, false, {}},
  };
  for (const Case& c : cases) {
    FakeTheme::appProperties = c.properties;
    FakeTheme::calls.clear();
    auto d = new TUiDialog(top, 20, 3, "inner", 0);
    EXPECT_TRUE(c.embedded ? d->CreateAsChild() : d->CreateHandle());
    EXPECT_EQ(FakeTheme::calls, c.calls) << c.properties << c.embedded;
    TUiObject::Free(d);
  }
}
