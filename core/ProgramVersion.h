#pragma once
// The version text of the running program file ("8.035": major, a point and the
// minor number in three digits), from its product version. The about box of the
// language library and the language's ВЕРСИЯ both show it; each binary carries
// its own copy. Link the "version" library.
#include <windows.h>

namespace trw {

// out: at least 16 bytes; the empty text when the file has no version.
inline void ProgramVersionText(char* out) {
  out[0] = 0;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return;
  void* info = HeapAlloc(GetProcessHeap(), 0, size);
  if (!info) return;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLen = 0;
  if (GetFileVersionInfoA(path, 0, size, info) &&
      VerQueryValueA(info, "\\", reinterpret_cast<void**>(&fixed), &fixedLen) && fixed &&
      fixedLen >= sizeof(VS_FIXEDFILEINFO))
    wsprintfA(out, "%u.%03u", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS));
  HeapFree(GetProcessHeap(), 0, info);
}

}  // namespace trw
