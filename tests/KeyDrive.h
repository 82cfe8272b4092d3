#pragma once
// Drives an open dialog as a user would: real key presses and typed text
// (injected into the system's input queue), and the message pump that lets
// the dialog answer them.
#include <windows.h>

#include <functional>

// Runs the thread's messages, through the dialog manager of the active
// dialog, until the condition holds; false when it did not within the time.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND dialog = GetActiveWindow();
      if (dialog && IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > milliseconds) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Runs waiting messages, painting the window after each batch, until three
// waits in a row bring nothing: input sent through the system arrives a little
// later, so it waits for messages, not for a time.
inline void PumpUntilQuiet(HWND paint) {
  for (int quiet = 0; quiet < 3;) {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (paint) UpdateWindow(paint);
    quiet = any ? 0 : quiet + 1;
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 15, QS_ALLINPUT);
  }
}

// A key as the keyboard sends it: with its scan code, the cursor block's keys
// marked extended (so that they are not read as the number pad's).
inline void SendKeyEvent(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME || vk == VK_END || vk == VK_LEFT || vk == VK_RIGHT ||
      vk == VK_UP || vk == VK_DOWN || vk == VK_INSERT || vk == VK_DELETE)
    in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  SendInput(1, &in, sizeof in);
}

inline void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

inline void Press(WORD vk, bool shift = false) {
  if (shift) SendKey(VK_SHIFT, false);
  SendKey(vk, false);
  SendKey(vk, true);
  if (shift) SendKey(VK_SHIFT, true);
}

// Types a 1251 text as keyboard characters.
inline void Type(const char* text1251) {
  wchar_t wide[256] = {};
  MultiByteToWideChar(1251, 0, text1251, -1, wide, 255);
  for (const wchar_t* c = wide; *c; ++c) {
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wScan = *c;
      in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof in[0]);
  }
}
