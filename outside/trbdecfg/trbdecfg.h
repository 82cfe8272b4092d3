#pragma once
// trbdecfg: the check of what the database engine needs on this computer.
// trbdecfg.dll shows the diagnosis and lets the user choose the fixes, which
// it writes to a result file; trbdecfg.exe /A "<result file>" applies them.
#include <windows.h>
#include <cstdint>

#ifdef TRBDECFG_BUILD
#define TRBDECFG_API extern "C" __declspec(dllexport)
#else
#define TRBDECFG_API extern "C"
#endif

using TBdeHelpCallback = void(__stdcall*)(const char* topic);

// Flags: 1 list every parameter (else only the faulty ones, and nothing is
// shown when none is), 2 always set, 4 the program's language variant.
// Answers 1 when fixes were chosen (written to result, which needs a capacity),
// 0 otherwise; *skip becomes non-zero when the user asks not to be checked
// at later starts.
TRBDECFG_API int __stdcall TrBdeCfgDiag(HWND window, const wchar_t* text, int flags, wchar_t* result, int capacity,
                                        uint32_t* skip, TBdeHelpCallback help);
