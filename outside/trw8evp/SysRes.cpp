// Resource use of the process: a snapshot, and a log written by a thread of
// its own at a fixed period.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "outside/trw8evp/EnvInternal.h"

namespace {

// Reads memory, handle and GUI object counts of this process into an array of twelve numbers,
// chosen by mask bits. The caller can take one reading, or have a thread append one to a log file
// at each period. Starting stops an earlier thread first, so the settings are written only while
// no thread reads them.
void Snapshot(int mask, uint32_t* stat) {
  for (int i = 0; i < 12; ++i) stat[i] = 0;
  HANDLE self = GetCurrentProcess();
  if (mask & 1) {
    PROCESS_MEMORY_COUNTERS pmc{};
    if (GetProcessMemoryInfo(self, &pmc, sizeof pmc)) stat[0] = uint32_t(pmc.WorkingSetSize);
  }
  // Bit 4 needs the GDI count too, so either bit fills all three numbers.
  if (mask & 6) {
    DWORD handles = 0;
    GetProcessHandleCount(self, &handles);
    stat[1] = handles;
    stat[2] = GetGuiResources(self, GR_GDIOBJECTS);
    stat[3] = GetGuiResources(self, GR_USEROBJECTS);
  }
  // The system tells no count by kind: all of them stand as other objects.
  if (mask & 4) stat[11] = stat[2];
}

// Both set while a log thread is held, both null otherwise.
HANDLE gThread, gStop;
struct Monitoring {
  DWORD period;
  int mask;
  std::string file;
} gMonitoring;

DWORD WINAPI MonitorThread(void*) {
  // The first line is written at once. The wait is both the period and the stop signal: a timeout
  // brings the next line, the event ends the thread without waiting the period out.
  do {
    uint32_t s[12];
    Snapshot(gMonitoring.mask, s);
    SYSTEMTIME t;
    GetLocalTime(&t);
    // Opened anew for each line; if that fails, the line is skipped and the next period tries
    // again.
    if (FILE* f = fopen(gMonitoring.file.c_str(), "ab")) {
      fprintf(f, "%02u.%02u.%04u %02u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
      if (gMonitoring.mask & 1) fprintf(f, " memory=%u", s[0]);
      if (gMonitoring.mask & 2) fprintf(f, " kernel=%u gdi=%u user=%u", s[1], s[2], s[3]);
      if (gMonitoring.mask & 4) fprintf(f, " gdi_other=%u", s[11]);
      fputs("\r\n", f);
      fclose(f);
    }
  } while (WaitForSingleObject(gStop, gMonitoring.period) == WAIT_TIMEOUT);
  return 0;
}

}  // namespace

// The array must have room for twelve numbers; those not asked for are set to 0.
TRW8EVP_API BOOL TRW8EVP_CALL envGetSysResStat(int mask, uint32_t* stat) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!stat) return FALSE;
    Snapshot(mask, stat);
    return TRUE;
  });
}

TRW8EVP_API void TRW8EVP_CALL envStopSysResMonitoring() {
  evp::Guarded([&] {
    if (!gThread) return;
    SetEvent(gStop);
    // The thread still waits on gStop and reads the settings, so it must have ended before the
    // handles are closed.
    WaitForSingleObject(gThread, INFINITE);
    CloseHandle(gThread);
    CloseHandle(gStop);
    gThread = gStop = nullptr;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envStartSysResMonitoring(int period, int mask, const char* file) {
  // Runs before the arguments are checked: a refused call, such as one with period 0, still ends
  // the old log.
  envStopSysResMonitoring();
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (period <= 0 || !file || !*file) return FALSE;
    gMonitoring = {DWORD(period), mask, file};
    gStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    gThread = gStop ? CreateThread(nullptr, 0, MonitorThread, nullptr, 0, nullptr) : nullptr;
    if (!gThread && gStop) {
      CloseHandle(gStop);
      gStop = nullptr;
    }
    return gThread != nullptr;
  });
}
