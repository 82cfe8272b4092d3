// The database layer's traces: the language's logs when installed, else the
// bare line of the data layer alone.
#include "database/DbTrace.h"

#include <windows.h>

#include <string>

#include "core/FileUtils.h"
#include "core/IniFile.h"

namespace {

TDbTraceWriters gWriters;

void AppendLine(const std::string& file, const char* text) {
  std::string path = JoinDirFile("", file);
  // Creates the log when it does not exist and writes at its end. The sharing flags let other
  // processes keep the same log open for writing.
  HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A log that cannot be opened drops the line silently, so tracing does not stop the database
  // work.
  if (h == INVALID_HANDLE_VALUE) return;
  std::string line = std::string(text ? text : "") + "\r\n";
  DWORD written = 0;
  WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(h);
}

void Trace(const char* on, const char* nameKey, const char* defaultName, const char* text) {
  std::string ini = DbIniPath(kIniTraceSettings);
  // A missing switch counts as off.
  if (!IniReadBool(ini, "Trace", on, false)) return;
  AppendLine(IniReadString(ini, "Trace", nameKey, defaultName), text);
}

}  // namespace

void SetDbTraceWriters(const TDbTraceWriters& writers) { gWriters = writers; }

void TraceSql(const char* text) {
  // An installed writer takes the text whatever the "Trace" section says; the switch and log name
  // here matter only without one.
  if (gWriters.Sql) gWriters.Sql(text);
  else Trace("SQLAtDb", "SQLLog", "sql.log", text);
}

void TraceNetBase(const char* text) {
  if (gWriters.NetBase) gWriters.NetBase(text);
  else Trace("NetBase", "NetBaseLog", "netbase.log", text);
}
