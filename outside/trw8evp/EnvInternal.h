#pragma once
// Shared inside trw8evp: the export guard, text conversions, the numbered string
// lists, tracing.
#include <string>
#include <vector>
#include "core/SmallText.h"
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

// Nil reads as the empty text.
inline std::wstring Widen(const char* text) { return trw::Widen(text ? text : ""); }
inline std::string Narrow(const wchar_t* text) { return trw::Narrow(text ? text : L""); }
inline std::string Narrow(const std::wstring& text) { return Narrow(text.c_str()); }
// Copies into a caller's buffer of kEnvTextSize, cut and zero-terminated.
void PutText(char* out, const std::string& text);
void PutWide(wchar_t* out, const std::wstring& text);
inline std::wstring WideOrEmpty(const wchar_t* text) { return text ? text : L""; }
inline std::string TextOrEmpty(const char* text) { return text ? text : ""; }

std::vector<std::string>& List(int number);
void Trace(EnvTraceProc trace, const std::string& text);

// "Error 5: <system message>" for a Windows error code.
std::string ErrorText(DWORD code);

void HttpShutdown();
void BitsShutdown();
void ProgressWindowsShutdown();
void TaskbarShutdown();

}  // namespace evp
