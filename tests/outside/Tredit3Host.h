#pragma once
// Loads tredit3.dll beside trw8evp.dll and hosts a control in a top-level window
// that records what the control tells its parent. Modal dialogs of the libraries
// are driven from a second thread, as a user would.
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "outside/EvpLib.h"
#include "outside/tredit3/tredit3.h"

inline HMODULE Tredit3Module() {
  static HMODULE module = LoadLibraryA((EvpLib::BinFolder() + "\\tredit3.dll").c_str());
  return module;
}
#define ED(name) \
  (reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(Tredit3Module(), #name))))

// What a test colourer saw: every line and the flags it came with.
struct ColourCall {
  std::wstring line;
  int32_t flags;
};

// A colourer in the manner of the language: block and line comments, strings,
// letters 2, digits 6, the rest 1.
inline void __stdcall TestColourer(void* context, wchar_t* line, int32_t flags) {
  auto* calls = static_cast<std::vector<ColourCall>*>(context);
  calls->push_back({line, flags});
  bool comment = flags & kEdCommentFlag;
  for (wchar_t* p = line; *p;) {
    if (comment) {
      bool end = p[0] == L'*' && p[1] == L'/';
      *p++ = kEdClsComment;
      if (end) *p++ = kEdClsComment, comment = false;
    } else if (p[0] == L'/' && p[1] == L'*') {
      *p++ = kEdClsComment, *p++ = kEdClsComment, comment = true;
    } else if (p[0] == L'/' && p[1] == L'/') {
      while (*p) *p++ = kEdClsComment;
    } else if (*p == L'"') {
      *p++ = kEdClsString;
      while (*p && *p != L'"') *p++ = kEdClsString;
      if (*p) *p++ = kEdClsString;
    } else {
      *p = IsCharAlphaW(*p) ? (p[0] >= L'A' && p[0] <= L'Z' ? kEdClsKeyword : kEdClsWord)
           : *p >= L'0' && *p <= L'9' ? kEdClsNumber : kEdClsText;
      ++p;
    }
  }
}

class Tredit3Host {
 public:
  explicit Tredit3Host(uint32_t flags = 0, bool colouring = true, const EdSettingsRecord* settings = nullptr) {
    static bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = HostProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"Tredit3TestHost";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    frame = CreateWindowW(L"Tredit3TestHost", L"tredit3", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 400,
                          nullptr, nullptr, GetModuleHandleW(nullptr), this);
    colour = {TestColourer, &calls};
    RECT zero{};
    int32_t limits[3] = {300, 512, 512};
    EdCreateRecord create{frame, &zero, 0, flags, settings, colouring ? &colour : nullptr, 2, limits};
    ctrl = ED(edCreateCtrl)(&create);
    hwnd = ctrl ? ED(edGetHWND)(ctrl) : nullptr;
    if (hwnd) MoveWindow(hwnd, 0, 0, 620, 360, FALSE), ShowWindow(hwnd, SW_SHOW);
  }
  ~Tredit3Host() {
    if (ctrl) ED(edDestroyCtrl)(ctrl);
    DestroyWindow(frame);
  }
  void Show() {
    ShowWindow(frame, SW_SHOW);
    UpdateWindow(frame);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) TranslateMessage(&msg), DispatchMessageW(&msg);
  }
  std::wstring Line(int i) {
    int32_t n = 0;
    if (!ED(edGetLine)(ctrl, i, &n, nullptr, kEdLineText)) return L"<none>";
    std::wstring s(n, L'\0');
    ED(edGetLine)(ctrl, i, &n, s.data(), kEdLineText);
    return s.substr(0, n);
  }
  std::wstring All() {
    std::wstring all;
    for (int i = 0, n = ED(edGetLineCount)(ctrl); i < n; ++i) all += (i ? L"\n" : L"") + Line(i);
    return all;
  }
  void Type(const std::wstring& text) {
    for (wchar_t c : text) SendMessageW(hwnd, WM_CHAR, c == L'\n' ? L'\r' : c, 1);
  }
  void Key(UINT vk) { SendMessageW(hwnd, WM_KEYDOWN, vk, 1); }

  HWND frame = nullptr, hwnd = nullptr;
  EdHandle ctrl = nullptr;
  EdColourRecord colour{};
  std::vector<ColourCall> calls;
  // Position notifications: {modified, line, column}.
  struct Note { WPARAM modified; int line, column; };
  std::vector<Note> notes;
  std::vector<std::wstring> notFound;   // texts the control asked about
  LRESULT notFoundAnswer = 0;

 private:
  static LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<Tredit3Host*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (self && msg == kEdNotifyPosition) {
      self->notes.push_back({wp, static_cast<int>(lp == -1 ? -1 : LOWORD(lp)), static_cast<int>(lp == -1 ? -1 : HIWORD(lp))});
      return 0;
    }
    if (self && msg == kEdAskNotFound) {
      self->notFound.push_back(reinterpret_cast<const wchar_t*>(lp));
      return self->notFoundAnswer;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }
};

// Waits (up to 10 s) for a dialog of this process with the title, then runs the
// steps on it from this second thread; `seen` tells whether it appeared.
class DialogDriver {
 public:
  DialogDriver(std::wstring title, std::function<void(HWND)> steps)
      : thread_([this, title = std::move(title), steps = std::move(steps)] {
          for (int i = 0; i < 1000; ++i) {
            HWND dlg = FindWindowW(L"#32770", title.c_str());
            if (dlg && IsWindowVisible(dlg)) {
              seen = true;
              steps(dlg);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~DialogDriver() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool seen = false;

 private:
  std::thread thread_;
};

// Types into an edit of the dialog's thread as keys would, and waits until it shows
// the text.
inline void TypeInto(HWND edit, const std::wstring& text) {
  PostMessageW(edit, EM_SETSEL, 0, -1);
  PostMessageW(edit, WM_CHAR, VK_BACK, 0);
  for (wchar_t c : text) PostMessageW(edit, WM_CHAR, c, 1);
  for (int i = 0; i < 200; ++i) {
    wchar_t buf[256] = {};
    GetWindowTextW(edit, buf, 256);
    if (text == buf) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

inline void Click(HWND dlg, int id) { SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id))); }
