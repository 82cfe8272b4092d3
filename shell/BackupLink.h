#pragma once
// The link to the backup library trw8bk.dll: backups on start, exit, the
// timer and the user's commands, restore, its settings and a restart of the
// program. Without the library every request answers -1 and the commands stay off.
#include <windows.h>

#include <cstdint>
#include <string>

void BackupLibLoad();
void BackupLibFree();
// -1 without the library; else what bkDispatch answers.
int BackupCall(int request, HWND window, uint32_t flags);
// True for 0; shows the library's error texts (or text 15226) for a failure.
bool BackupReportResult(int result);
// The library's error texts of its last request joined by "\r\r"; false when none.
bool BackupLastErrors(std::string& text);
bool BackupRun();
bool BackupSetup();
void BackupRestore();  // command 182: all windows close first
bool BackupCanRun();
bool BackupCanRestore();
bool BackupCanSetup();
bool BackupCanRestart();
void BackupOnStart(HWND window, bool switching);
void BackupOnExit(HWND window, bool switching);
void BackupOnTimer(HWND window);
bool BackupRestartRequest(uint16_t reason);
// The answer to a key of the library's environment callback; false for a key
// without one.
bool BackupEnvQuery(const std::string& key, std::string& answer);

// The library's environment callback: the answer's length, -1 for a key
// without one; the answer is copied only when it fits the capacity.
int __stdcall BackupEnvCallback(const char* key, char* buffer, int capacity);

// Tests put a library of their own in place of the one beside the program.
void BackupLibLoadFrom(const std::string& path);
