// glinkcrash.dll: a legal reference link library that starts and then breaks
// on every call (copied as GLINK32.DLL where a test wants it).
#include <windows.h>

extern "C" __declspec(dllexport) int __stdcall StartGarant(int) { return 0; }

extern "C" __declspec(dllexport) int __stdcall CallGarant(const char* text) {
  *reinterpret_cast<volatile char*>(text[0] == '\x7f' ? 8 : 0) = 1;
  return 0;
}

extern "C" __declspec(dllexport) int __stdcall PresentReference(const char* text) { return CallGarant(text); }
