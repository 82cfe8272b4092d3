#pragma once
// Keys for a dialog opened by a modal script, which runs no message loop of
// its own: they are posted to the control and handed on through the dialog's
// key handling (IsDialogMessage) as its modal loop does; TranslateMessage
// makes the characters. And the dialog's children by class.
#include <windows.h>

#include <string>
#include <vector>

namespace dialogkeys {

inline std::string Text(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(size_t(n) + 1, '\0');
  s.resize(size_t(GetWindowTextA(w, s.data(), n + 1)));
  return s;
}

// The first child of the class.
inline HWND ChildOf(HWND dialog, const char* className) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(c, name, sizeof name);
    if (_stricmp(name, className) == 0) return c;
  }
  return nullptr;
}

// Every child of the class, in their order.
inline std::vector<HWND> ChildrenOf(HWND dialog, const char* className) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(c, name, sizeof name);
    if (_stricmp(name, className) == 0) out.push_back(c);
  }
  return out;
}

// A static child whose text holds the 1251 text.
inline bool HasStatic(HWND dialog, const std::string& ansi) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char name[64] = "";
    GetClassNameA(c, name, sizeof name);
    if (_stricmp(name, "Static") == 0 && Text(c).find(ansi) != std::string::npos) return true;
  }
  return false;
}

inline void Pump(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
}

inline void Key(HWND dialog, HWND control, WPARAM key) {
  SetFocus(control);
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
  Pump(dialog);
}

inline void Type(HWND dialog, HWND control, const std::string& ansi) {
  for (char c : ansi) Key(dialog, control, VkKeyScanA(c) & 0xFF);
}

// Painted and saved as a picture (with TRW_SHOT_DIR set).
inline void Shown(HWND dialog) {
  ShowWindow(dialog, SW_SHOW);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace dialogkeys
