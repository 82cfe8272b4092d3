/*
 * Checks small helpers for bytes, accelerator keys, validators and MDI windows. Most are compared
 * with fixed values; the MDI case builds a real frame, client and child, and reaches them through
 * the main window hook, which it must clear again.
 */
#include "core/SmallHelpers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/UiHooks.h"

namespace {

TEST(SmallHelpers, BytesWordsAndAccelerators) {
  char a[] = "abc", b[] = "xyz";
  EXPECT_EQ(SwapBytes(a, b, 2), 2);
  EXPECT_STREQ(a, "xyc");
  EXPECT_STREQ(b, "abz");
  uint8_t x = 1, y = 2;
  SwapByte(x, y);
  // Both bytes in one number: after the swap x is 2 and y is 1, giving 21.
  EXPECT_EQ(x * 10 + y, 21);
  EXPECT_EQ(MinWord(65535, 3), 3);

  // With ctrl set, the key may also arrive 128 higher: 45 matches 173. For 65500 the sum wraps to
  // 92 in 16 bits, and that must not match.
  struct Case {
    uint16_t accel;
    uint8_t ctrl;
    uint16_t pressed;
    bool expected;
  } cases[] = {
      {45, 0, 45, true},  {45, 0, 173, false}, {45, 1, 45, true},
      {45, 1, 173, true}, {45, 1, 46, false},  {65500, 1, static_cast<uint16_t>(65500 + 128), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AccelKeyMatches(c.accel, c.ctrl, c.pressed), c.expected) << c.accel << " " << c.pressed;
  BeepOk();
  BeepSimple();
}

// Has just the two methods ValidatorCheck calls, and records what it was given and how often an
// error was shown.
struct CheckStub {
  bool valid;
  int errorsShown = 0;
  std::string seen;
  bool CheckFinal(char* text) {
    seen = text;
    return valid;
  }
  void ShowError() { ++errorsShown; }
};

TEST(SmallHelpers, ValidatorCheckReportsOnlyInvalidTexts) {
  char text[] = "12.5";
  CheckStub ok{true}, bad{false};
  EXPECT_TRUE(ValidatorCheck(&ok, text));
  EXPECT_EQ(ok.errorsShown, 0);
  EXPECT_EQ(ok.seen, "12.5");
  EXPECT_FALSE(ValidatorCheck(&bad, text));
  EXPECT_EQ(bad.errorsShown, 1);
  // The type is spelled out because it cannot be deduced from nullptr. No validator means that any
  // text passes.
  EXPECT_TRUE(ValidatorCheck<CheckStub>(nullptr, text));
}

HWND gFrame = nullptr;
UINT gChildCommand = 0;

LRESULT CALLBACK ChildProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND) gChildCommand = LOWORD(wp);
  return DefMDIChildProcA(w, msg, wp, lp);
}

TEST(SmallHelpers, ActivateChildCommandReachesTheActiveMdiChild) {
  ActivateChildCommand();  // no main window: nothing
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = ChildProc;
  wc.hInstance = inst;
  wc.lpszClassName = "TestMdiChild";
  RegisterClassA(&wc);
  gFrame = CreateWindowA("STATIC", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                         nullptr, inst, nullptr);
  CLIENTCREATESTRUCT ccs{nullptr, 100};
  HWND client = CreateWindowA("MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 400, 300,
                              gFrame, nullptr, inst, &ccs);
  ASSERT_NE(client, nullptr);
  TUiHooks hooks;
  hooks.MainWindow = [] { return gFrame; };
  SetUiHooks(hooks);

  ActivateChildCommand();  // no child yet
  EXPECT_EQ(gChildCommand, 0u);
  HWND child = CreateMDIWindowA("TestMdiChild", "child", 0, 0, 0, 100, 100, client, inst, 0);
  ASSERT_NE(child, nullptr);
  ActivateChildCommand();
  EXPECT_EQ(gChildCommand, kCmdActivateChild);

  // The hook goes first, so that nobody is handed a window that is already destroyed.
  SetUiHooks(TUiHooks{});
  DestroyWindow(gFrame);
}

}  // namespace
