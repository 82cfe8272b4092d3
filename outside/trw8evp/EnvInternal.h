#pragma once
// Shared inside trw8evp: text conversions, the numbered string lists, tracing.
#include <string>
#include <vector>
#include "outside/trw8evp/trw8evp.h"

namespace evp {

std::wstring Widen(const char* text);
std::string Narrow(const wchar_t* text);
std::string Narrow(const std::wstring& text) ;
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
