// outsidecall.dll: a library of the kind the built-in ВЫЗОВ calls. Reverse
// answers its text reversed and says whether it had an owner window.
// It also stands in for a barcode library that breaks.
#include <windows.h>

#include <algorithm>
#include <string>

extern "C" __declspec(dllexport) const char* __stdcall Reverse(HWND owner, const char* text) {
  static std::string answer;
  answer = text;
  std::reverse(answer.begin(), answer.end());
  answer += IsWindow(owner) ? "+" : "-";
  return answer.c_str();
}

// Libraries that break: one writes through a null pointer, one answers a
// pointer that cannot be read, one breaks on a thread of its own, where no
// caller can catch it (the process ends).
extern "C" __declspec(dllexport) const char* __stdcall Crash(HWND, const char* text) {
  *reinterpret_cast<volatile char*>(text[0] == '\x7f' ? 8 : 0) = 1;
  return text;
}

extern "C" __declspec(dllexport) const char* __stdcall BadAnswer(HWND, const char*) {
  return reinterpret_cast<const char*>(16);
}

extern "C" __declspec(dllexport) const char* __stdcall CrashThread(HWND, const char* text) {
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        *reinterpret_cast<volatile char*>(0) = 1;
        return 0;
      },
      nullptr, 0, nullptr);
  if (thread) WaitForSingleObject(thread, INFINITE);
  return text;
}

// A barcode library that breaks inside СОЗДАТЬ_ДШК's entry.
extern "C" __declspec(dllexport) int __stdcall CreateAztecBarCodeFiles(const char* text, const char*, int) {
  *reinterpret_cast<volatile char*>(text[0] == '\x7f' ? 8 : 0) = 1;
  return 0;
}
