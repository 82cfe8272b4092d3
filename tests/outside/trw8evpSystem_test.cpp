// Floating-point mode, system information, windows, panning, images, recent places,
// commands and the database folder chooser of the environment library.
#include <gtest/gtest.h>
#include <xmmintrin.h>
#include <atomic>
#include <thread>
#include <vector>
#include "outside/EvpLib.h"
#include <winspool.h>
#include "outside/TempFolder.h"

namespace {
uint16_t X87ControlWord() {
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

// Polls for a condition from a helper thread; false after about ten seconds.
template <class F>
bool WaitFor(F condition) {
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    Sleep(10);
  }
  return false;
}

HWND MakeWindow() {
  return CreateWindowExA(0, "STATIC", "test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                         nullptr, nullptr, nullptr, nullptr);
}
}  // namespace

TEST(EnvSystem, FPModeSwitchesX87AndMxcsr) {
  const uint32_t saved = EVP(envSetFPMode)(0, 0);
  struct Case {
    uint32_t value, mask;
    uint16_t x87;     // control word without its reserved bits
    uint32_t mxcsr;   // masks and rounding
  } cases[] = {
      {0xD001F, 0xF031F, 0x123F, 0x1F80},  // the outside mode: 53 bits, all masked
      {0x0C001F, 0xF031F, 0x133F, 0x1F80}, // 64 bits, all masked
      {0x200, 0x300, 0x1B3F, 0x5F80},      // rounding up, the rest kept
      {0x300, 0x300, 0x1F3F, 0x7F80},      // chop
      {0x20000, 0x30000, 0x1C3F, 0x7F80},  // 24 bits: x87 only
  };
  for (const auto& c : cases) {
    uint32_t before = EVP(envSetFPMode)(0, 0);
    EXPECT_EQ(EVP(envSetFPMode)(c.value, c.mask), before);
    EXPECT_EQ(X87ControlWord() & 0x1F3F, c.x87) << std::hex << c.value;
    EXPECT_EQ(_mm_getcsr() & 0x7F80, c.mxcsr) << std::hex << c.value;
    EXPECT_EQ(EVP(envSetFPMode)(0, 0) & c.mask, c.value & c.mask);
  }
  EVP(envSetFPMode)(saved, 0xF031F);
  EXPECT_EQ(EVP(envSetFPMode)(0, 0), saved);
  EXPECT_EQ(_mm_getcsr() & 0x7F80, 0x1F80u);
}

TEST(EnvSystem, SystemInformation) {
  char out[kEnvTextSize];
  bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  ASSERT_TRUE(EVP(envSysInfo)(kSysInfoWine, "", out));
  EXPECT_STREQ(out, wine ? "true" : "false");
  for (int code : {kSysInfoElevated, kSysInfoAdmin, kSysInfoElevationNeeded}) {
    ASSERT_TRUE(EVP(envSysInfo)(code, "", out));
    EXPECT_TRUE(std::string(out) == "true" || std::string(out) == "false") << code;
  }
  EXPECT_FALSE(EVP(envSysInfo)(99, "", out));
  EXPECT_STREQ(out, "");

  ASSERT_TRUE(EVP(envGetAuxStr)(1, 0, out));
  EXPECT_EQ(strlen(out), 8u);
  EXPECT_FALSE(EVP(envGetAuxStr)(2, 0, out));
  EVP(envSLClear)(kEnvListKbLayouts);
  ASSERT_TRUE(EVP(envGetAuxList)(1, 0, kEnvListKbLayouts));
  EXPECT_GE(EVP(envSLGetSize)(kEnvListKbLayouts), 1);
  EVP(envSLClear)(kEnvListKbLayouts);

  // Printers: whatever Windows reports.
  char name[kEnvTextSize];
  DWORD size = sizeof name;
  EXPECT_EQ(EVP(envPrnGetSysDefaultPrinterName)(out) != 0, GetDefaultPrinterA(name, &size) != 0);
  EVP(envSLClear)(kEnvListPrinters);
  EXPECT_TRUE(EVP(envPrnGetAllPrinterNames)(kEnvListPrinters));
  EVP(envSLClear)(kEnvListPrinters);

  int32_t a = 7, b = 7;
  EVP(envGetCustomStrTranslation)(&a, &b);
  EXPECT_EQ(a + b, 0);
}

namespace {
std::vector<std::string> gOpened;
void __stdcall OnOpenPlace(const char* file, int line, int column) {
  gOpened.push_back(std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column));
}
}  // namespace

TEST(EnvSystem, RecentPlaces) {
  auto rp = EVP(envRPDispatch);
  rp(kRpClear, nullptr, -1, -1, nullptr, -1, OnOpenPlace);
  EXPECT_FALSE(rp(kRpAny, nullptr, -1, -1, nullptr, -1, OnOpenPlace));
  rp(kRpRemember, "a.src", 10, 2, nullptr, -1, OnOpenPlace);
  rp(kRpRemember, "b.src", 20, 3, "extra", -1, OnOpenPlace);
  rp(kRpRemember, "c.src", 30, 4, nullptr, -1, OnOpenPlace);
  EXPECT_EQ(EVP(envRPCount)(), 3);
  EXPECT_TRUE(rp(kRpCanPrevious, "c.src", 30, 4, nullptr, -1, OnOpenPlace));
  EXPECT_FALSE(rp(kRpCanNext, "c.src", 30, 4, nullptr, -1, OnOpenPlace));
  gOpened.clear();
  EXPECT_TRUE(rp(kRpPrevious, "c.src", 30, 4, nullptr, -1, OnOpenPlace));
  EXPECT_TRUE(rp(kRpGoTo, nullptr, -1, -1, nullptr, 0, OnOpenPlace));
  EXPECT_FALSE(rp(kRpPrevious, nullptr, -1, -1, nullptr, -1, OnOpenPlace));
  EXPECT_FALSE(rp(kRpGoTo, nullptr, -1, -1, nullptr, 5, OnOpenPlace));
  EXPECT_EQ(gOpened, (std::vector<std::string>{"b.src:19:2", "a.src:9:1"}));
  char text[kEnvTextSize];
  BOOL mark = TRUE;
  ASSERT_TRUE(EVP(envRPGet)(1, text, &mark));
  EXPECT_STREQ(text, "b.src (20:3) extra");
  EXPECT_FALSE(mark);
  ASSERT_TRUE(EVP(envRPGet)(0, text, &mark));
  EXPECT_TRUE(mark);
  // The same place again moves to the end; the oldest go beyond ten.
  for (int i = 0; i < 12; ++i) rp(kRpRemember, "x.src", i, 1, nullptr, -1, OnOpenPlace);
  EXPECT_EQ(EVP(envRPCount)(), kEnvRecentPlacesMax);
  rp(kRpClear, nullptr, -1, -1, nullptr, -1, OnOpenPlace);
  EXPECT_EQ(EVP(envRPCount)(), 0);
}

TEST(EnvSystem, StatusWindowShowsTwoLines) {
  void* handle = EVP(envProgressWinAlloc)();
  ASSERT_NE(handle, nullptr);
  ASSERT_TRUE(EVP(envProgressWinUpdate)(handle, nullptr, "first", "second"));
  HWND w = FindWindowA("TrwEnvStatusWindow", nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  char text[64];
  GetDlgItemTextA(w, 1, text, sizeof text);
  EXPECT_STREQ(text, "first");
  ASSERT_TRUE(EVP(envProgressWinUpdate)(handle, nullptr, "next", ""));
  GetDlgItemTextA(w, 2, text, sizeof text);
  EXPECT_STREQ(text, "");
  EVP(envProgressWinFree)(handle);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(EVP(envProgressWinUpdate)(handle, nullptr, "gone", ""));
}

TEST(EnvSystem, SnapToHalvesAndTaskbarProgress) {
  HWND w = MakeWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(EVP(envGetWindowAeroSnap)(w), 0);
  for (int side : {1, 2}) {
    ASSERT_EQ(EVP(envSetWindowAeroSnap)(w, side), 1);
    EXPECT_EQ(EVP(envGetWindowAeroSnap)(w), side);
  }
  EXPECT_EQ(EVP(envSetWindowAeroSnap)(w, 3), 0);
  SetWindowPos(w, nullptr, 5, 5, 100, 100, SWP_NOZORDER);
  EXPECT_EQ(EVP(envGetWindowAeroSnap)(w), 0);

  // The taskbar list may be missing (Wine): then every entry answers 0.
  int active = EVP(envTBProgressActivate)(w, TRUE);
  EXPECT_EQ(EVP(envTBProgressIsActive)(), active);
  EXPECT_EQ(EVP(envTBProgressUpdate)(50, 100), active);
  EXPECT_EQ(EVP(envTBProgressDeactivate)(), active);
  EXPECT_EQ(EVP(envTBProgressIsActive)(), 0);
  DestroyWindow(w);
}

// What the window under a pan window hears: line scrolls and the end of its children.
struct PanHeard {
  int down = 0, up = 0, right = 0, left = 0, ended = 0;
};
PanHeard gPanHeard;
LRESULT CALLBACK PanTargetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_VSCROLL) ++(LOWORD(wp) == SB_LINEDOWN ? gPanHeard.down : gPanHeard.up);
  if (msg == WM_HSCROLL) ++(LOWORD(wp) == SB_LINERIGHT ? gPanHeard.right : gPanHeard.left);
  if (msg == WM_PARENTNOTIFY && LOWORD(wp) == WM_DESTROY) ++gPanHeard.ended;
  return DefWindowProcA(w, msg, wp, lp);
}

// The pan window scrolls by lines towards the pointer, more the farther it is;
// a click leaves it open until the next click, a drag ends when the button is
// let go, and a window taking the mouse ends it; each end tells the window.
TEST(EnvSystem, PanWindowScrollsTowardsThePointerUntilItEnds) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PanTargetProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "PanTarget";
  RegisterClassA(&wc);
  HWND w = CreateWindowExA(0, "PanTarget", "pan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr,
                           nullptr, wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(EVP(envPanScrollCreate)(nullptr, 0, 0, 0, 0, 0), nullptr);
  auto pointer = [&](HWND pan, int x, int y, WPARAM buttons) {
    POINT p{x, y};
    MapWindowPoints(w, pan, &p, 1);
    SendMessageA(pan, WM_MOUSEMOVE, buttons, MAKELPARAM(p.x, p.y));
  };

  // Clicked: open after the button is let go; 80 pixels right at 32 a line
  // beyond its radius of 14, from 2 lines: 2 + 66 / 32 = 4 lines a step.
  gPanHeard = {};
  HWND pan = EVP(envPanScrollCreate)(w, 100, 100, 0, 32, 2);
  ASSERT_NE(pan, nullptr);
  EXPECT_EQ(GetParent(pan), w);
  EXPECT_EQ(GetCapture(), pan);
  SendMessageA(pan, WM_MBUTTONUP, 0, 0);
  ASSERT_TRUE(IsWindow(pan));
  pointer(pan, 180, 105, 0);  // within the radius vertically: no vertical scroll
  SendMessageA(pan, WM_TIMER, 1, 0);
  EXPECT_EQ(gPanHeard.right, 4);
  EXPECT_EQ(gPanHeard.down + gPanHeard.up + gPanHeard.left, 0);
  pointer(pan, 100, 40, 0);
  SendMessageA(pan, WM_TIMER, 1, 0);
  EXPECT_EQ(gPanHeard.up, 3);  // 2 + 46 / 32
  SendMessageA(pan, WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(IsWindow(pan));
  EXPECT_EQ(gPanHeard.ended, 1);

  // Dragged with the button held: ends when it is let go (defaults: 24 pixels, 1 line).
  pan = EVP(envPanScrollCreate)(w, 100, 100, 0, 0, 0);
  ASSERT_NE(pan, nullptr);
  pointer(pan, 100, 150, MK_MBUTTON);
  SendMessageA(pan, WM_TIMER, 1, 0);
  EXPECT_EQ(gPanHeard.down, 2);  // 1 + 36 / 24
  SendMessageA(pan, WM_MBUTTONUP, 0, 0);
  EXPECT_FALSE(IsWindow(pan));
  EXPECT_EQ(gPanHeard.ended, 2);

  // Another window takes the mouse.
  pan = EVP(envPanScrollCreate)(w, 100, 100, 0, 0, 0);
  ASSERT_NE(pan, nullptr);
  SetCapture(w);
  EXPECT_FALSE(IsWindow(pan));
  EXPECT_EQ(gPanHeard.ended, 3);
  ReleaseCapture();
  DestroyWindow(w);
}

TEST(EnvSystem, BitmapLoadedMeasuredAndDrawn) {
  TempFolder t;
  // A 2 x 2 24-bit bitmap, bottom row first: blue, green / red, white.
  const unsigned char pixels[] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  std::string bmp = std::string("BM") + std::string("\x46\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                    std::string("\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0", 24) +
                    std::string(16, '\0') + std::string((const char*)pixels, sizeof pixels);
  t.Write(L"p.bmp", bmp);
  HANDLE image = EVP(envImgLoadFile)(t.Ansi("p.bmp").c_str(), 0, 0, 0);
  ASSERT_NE(image, nullptr);
  int w = 0, h = 0;
  EVP(envImgGetSize)(image, 0, &w, &h);
  EXPECT_EQ(w * 10 + h, 22);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, target);
  EVP(envImgDraw)(image, dc, 0, 0, 0, 4, 4, 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0xFF, 0, 0));
  EXPECT_EQ(GetPixel(dc, 3, 0), RGB(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(0, 0, 0xFF));
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 0xFF, 0));
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DeleteObject(image);
  EXPECT_EQ(EVP(envImgLoadFile)(t.Ansi("missing.bmp").c_str(), 0, 0, 0), nullptr);
  EVP(envImgGetSize)(nullptr, 0, &w, &h);
  EXPECT_EQ(w + h, 0);
}

TEST(EnvSystem, CommandsMailAndTransferJobs) {
  DWORD pid = 0;
  ASSERT_TRUE(EVP(envCommand)("open", "cmd.exe", "/c exit", "", "0", &pid));
  EXPECT_NE(pid, 0u);
  EXPECT_FALSE(EVP(envCommand)("", "", "", "", "", &pid));
  EXPECT_FALSE(EVP(envOpenInExpl)("Z:\\no\\such\\file.txt"));
  EXPECT_FALSE(EVP(envRunHtmlHelp)(nullptr, "Z:\\no\\such\\help.chm::/a.htm", 0));

  char client[256] = {};
  LONG size = sizeof client;
  if (RegQueryValueA(HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail", client, &size) != ERROR_SUCCESS || !client[0]) {
    EXPECT_FALSE(EVP(envSendMail)(L"a@b.c", L"s", L"t", L"", L"", nullptr));
  }

  EXPECT_NE(EVP(envBITSAddJob)("trw-empty", 0, nullptr), 0);
  double total = 0, done = 0;
  int32_t state = 0, files = 0, filesDone = 0;
  EXPECT_NE(EVP(envBITSGetJobStatus)("trw-no-such-job", &state, &total, &done, &files, &filesDone), 0);
  EXPECT_NE(EVP(envBITSSetJobState)("trw-no-such-job", kJobCancel), 0);
}

TEST(EnvSystem, DatabaseFolderChooser) {
  TempFolder t;
  const std::string title = "Choose";
  struct Case {
    int mode;
    std::string typed;  // empty: Cancel
    bool chosen, readOnly;
  } cases[] = {
      {0, t.Ansi(), true, true},
      {0, "", false, false},
      {1, t.Ansi("new\\db"), true, false},
      // A folder to open that is not there comes back for the program to offer.
      {0, t.Ansi("missing\\db"), true, false},
  };
  for (const auto& c : cases) {
    char result[kEnvTextSize] = "C:\\start";
    BOOL option = FALSE;
    std::atomic<bool> seen{false};
    std::thread user([&] {
      HWND dialog = nullptr;
      // Shown only after its start-up has filled the controls.
      seen = WaitFor([&] { return (dialog = FindWindowA("#32770", title.c_str())) && IsWindowVisible(dialog); });
      if (!seen) return;
      if (c.typed.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SetDlgItemTextA(dialog, 100, c.typed.c_str());
      if (c.readOnly) CheckDlgButton(dialog, 102, BST_CHECKED);
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    bool chosen = EVP(envDBDirSelect)(nullptr, c.mode, title.c_str(), 0, &option, result);
    user.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(chosen, c.chosen) << c.typed;
    EXPECT_STREQ(result, c.chosen ? c.typed.c_str() : "C:\\start");
    EXPECT_EQ(option != 0, c.readOnly);
  }
  EXPECT_TRUE(std::filesystem::is_directory(t.Path() / "new" / "db"));
  EXPECT_FALSE(std::filesystem::exists(t.Path() / "missing"));
}
