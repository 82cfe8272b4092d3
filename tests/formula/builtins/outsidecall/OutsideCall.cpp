// outsidecall.dll: a library of the kind the built-in ВЫЗОВ calls. Reverse
// answers its text reversed and says whether it had an owner window.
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
