#pragma once
// trw8bk.dll: backup and restore of the accounting database. The program
// drives it through bkDispatch; the library asks the program back for folders
// and the user through the environment callback.
#include <windows.h>
#include <cstdint>

#ifdef TRW8BK_BUILD
#define TRW8BK_API extern "C" __declspec(dllexport)
#else
#define TRW8BK_API extern "C"
#endif

// Answer length of the key, -1 when the program has no answer; the text is
// copied (zero-terminated) only when it fits the capacity.
using TBkEnvCallback = int(__stdcall*)(const char* key, char* buffer, int capacity);
using TBkHelpCallback = void(__stdcall*)(const char* topic);

// Requests.
constexpr int kBkBackup = 1, kBkRestore = 2, kBkSettings = 3, kBkRestart = 4;
// Flag bits: 1 the user asked, 4 only ask whether the request can run, 8 go on
// with it; the top byte tells what started a backup (1 timer, 2 start, 3 exit),
// 0x10 a switch of the database.
constexpr uint32_t kBkUser = 1, kBkQuery = 4, kBkGo = 8, kBkSwitching = 0x10;
constexpr uint32_t kBkOnTimer = 1, kBkOnStart = 2, kBkOnExit = 3;

// 0 success, 1 or -1 ended without a message, 2 failed with error texts.
TRW8BK_API int __stdcall bkDispatch(int request, HWND window, uint32_t flags, TBkEnvCallback env,
                                    TBkHelpCallback help);
// i = -1: the number of error texts of the last request; else text i (1251)
// into the buffer (at most capacity characters, the terminator not counted),
// its length answered.
TRW8BK_API int __stdcall bkLastError(int i, char* buffer, int capacity);
