// The splash window. A dealer's bitmap file (dealer.ini, [Customize] Splash)
// replaces the program's own picture.
#include "shell/Splash.h"

#include <windows.h>

#include "core/FileUtils.h"

namespace {

// Shows a bitmap in a centred topmost popup that appears without activation, and closes it on
// demand or once a deadline has passed. ShowSplash loads the picture, hands it to the window as a
// property and starts the deadline; SplashProc paints from that property and deletes the bitmap
// when the window goes. gSplash is the shared state: it is set only while the window exists, so
// raising or closing does nothing before or after.
HWND gSplash = nullptr;
DWORD gDeadline = 0;
const char* const kSplashClass = "TrSplWin32";
const char* const kBitmapProp = "Bmp";
constexpr DWORD kSplashMinShow = 2000;

LRESULT CALLBACK SplashProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      auto bitmap = HBITMAP(GetPropA(window, kBitmapProp));
      if (bitmap) {
        BITMAP info{};
        GetObjectA(bitmap, sizeof(info), &info);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_DESTROY:
      // From SetPropA on the bitmap belongs to the window, so it is released here, together with
      // the property.
      if (HANDLE bitmap = RemovePropA(window, kBitmapProp)) DeleteObject(bitmap);
      if (gSplash == window) gSplash = nullptr;
      return 0;
  }
  return DefWindowProcA(window, msg, wParam, lParam);
}

HBITMAP LoadDealerBitmap() {
  char name[MAX_PATH] = "";
  char dealer[MAX_PATH];
  // The full path matters: given a bare name, GetPrivateProfileStringA would look in the Windows
  // folder instead of the current one.
  if (!GetFullPathNameA("dealer.ini", MAX_PATH, dealer, nullptr)) return nullptr;
  GetPrivateProfileStringA("Customize", "Splash", "", name, MAX_PATH, dealer);
  if (!name[0]) return nullptr;
  char full[MAX_PATH];
  if (!GetFullPathNameA(name, MAX_PATH, full, nullptr)) return nullptr;
  DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  return HBITMAP(LoadImageA(nullptr, full, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

}  // namespace

void ShowSplash() {
  if (gSplash) return;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HBITMAP bitmap = LoadDealerBitmap();
  if (!bitmap) bitmap = LoadBitmapA(instance, "SPLASH");
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof(info), &info);
  int width = info.bmWidth + GetSystemMetrics(SM_CXBORDER);
  int height = info.bmHeight + GetSystemMetrics(SM_CYBORDER);

  WNDCLASSA wc{};
  if (!GetClassInfoA(instance, kSplashClass, &wc)) {
    wc = WNDCLASSA{};
    wc.style = CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = SplashProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kSplashClass;
    RegisterClassA(&wc);
  }
  RECT desktop;
  GetClientRect(GetDesktopWindow(), &desktop);
  // Half of the free width goes to each side: a desktop 1920 wide and a window 401 wide give x =
  // 759.
  int x = desktop.left + (desktop.right - desktop.left - width) / 2;
  int y = desktop.top + (desktop.bottom - desktop.top - height) / 2;
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSplashClass, "Splash",
                                WS_POPUP | WS_DISABLED | WS_BORDER, x, y, width, height, nullptr, nullptr,
                                instance, nullptr);
  if (!window) {
    DeleteObject(bitmap);
    return;
  }
  // Has to come before the window is shown, because the WM_PAINT sent by UpdateWindow takes the
  // bitmap from this property.
  SetPropA(window, kBitmapProp, bitmap);
  gSplash = window;
  gDeadline = GetTickCount() + kSplashMinShow;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  UpdateWindow(window);
}

bool IsSplashShown() { return gSplash != nullptr; }

void RaiseSplash() {
  if (!gSplash) return;
  SetWindowPos(gSplash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  UpdateWindow(gSplash);
}

void CloseSplash(bool force) {
  if (!gSplash) return;
  // Compared as a difference, so the wrap of the tick count does no harm.
  if (!force && int32_t(GetTickCount() - gDeadline) < 0) return;
  // SplashProc resets gSplash during this call, so a later ShowSplash can make a new window.
  DestroyWindow(gSplash);
}
