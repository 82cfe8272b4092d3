#pragma once
// Shared inside trw8evp: the export guard, text conversions, the numbered string
// lists, tracing.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>
#include "outside/trw8evp/trw8evp.h"

namespace evp {

// Every export runs its body here: the callers are not C++, so no exception may
// leave the library; one that would answers the export's failure value.
template <class R, class F>
R Guarded(R failure, F body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <class F>
void Guarded(F body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// The library stands alone (a user may replace the DLL), so it keeps its own
// few text helpers rather than the program's.

// ANSI text as UTF-16 and back; nil reads as the empty text.
inline std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}
inline std::wstring Widen(const char* text) { return Widen(std::string_view(text ? text : "")); }
inline std::wstring Widen(const std::string& text) { return Widen(std::string_view(text)); }

inline std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}
inline std::string Narrow(const wchar_t* text) { return Narrow(std::wstring_view(text ? text : L"")); }
inline std::string Narrow(const std::wstring& text) { return Narrow(std::wstring_view(text)); }

// Upper case by the ANSI code page.
inline std::string Upper(std::string s) {
  if (!s.empty()) CharUpperBuffA(s.data(), static_cast<DWORD>(s.size()));
  return s;
}
// Copies into a caller's buffer of kEnvTextSize, cut and zero-terminated.
void PutText(char* out, const std::string& text);
void PutWide(wchar_t* out, const std::wstring& text);
inline std::wstring WideOrEmpty(const wchar_t* text) { return text ? text : L""; }
inline std::string TextOrEmpty(const char* text) { return text ? text : ""; }

std::vector<std::string>& List(int number);
void Trace(EnvTraceProc trace, const std::string& text);

// "Error 5: <system message>" for a Windows error code.
std::string ErrorText(DWORD code);

// The tip window's keys, while it is open.
bool TipWindowMessage(MSG* msg);
// Keys of the help window stay its own: the program's accelerators never see them.
bool HelpWindowMessage(MSG* msg);

void HttpShutdown();
void BitsShutdown();
void ProgressWindowsShutdown();
void TaskbarShutdown();

}  // namespace evp
