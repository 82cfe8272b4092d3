#pragma once
// The language's logs: "error.log" and "compile.log" that mirror the error
// window, the function and SQL traces, the network-base log shared by the
// workstations, and a trace file a program opens for itself.
//
// Writing a log never stops or fails a run: a line that cannot be written
// (no environment library, a folder that is not there, a read-only file) is
// lost, the run goes on, and the failure is counted and named for whoever asks
// (LogWriteFailures) and handed to the debugger output.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

class TModuleBase;
class TErrorMessage;
class TErrorList;

// Date, blank, hh:mm:ss.mmm and two blanks.
std::string LogTimeStamp();
// The number with three decimals and " сек.".
std::string FormatSeconds(double seconds);
// An absolute path of a program text, a typical-operations file or a blank
// relative to its folder, in capitals; any other path unchanged.
std::string LogFileName(std::string_view path);
// The compiler names the folder of source programs.
void SetLogSourceFolder(std::string (*folder)());

// One line: time stamp and text, the file made absolute against the current folder.
bool WriteLogLine(std::string_view file, std::string_view text);
bool WriteErrorLog(std::string_view text);
// To the program trace file when one is open, else to "compile.log".
bool WriteCompileLine(std::string_view text);
// The log line of an error-window message.
std::string MessageLogText(const TErrorMessage& message);
bool LogMessageLine(std::string_view file, const TErrorMessage& message);
bool LogToErrorLog(const TErrorMessage& message);
bool LogToCompileLog(const TErrorMessage& message);
bool LogToProgramTrace(const TErrorMessage& message);
// Where a posted message goes: the program trace file, "compile.log" in compile
// mode with the compile log on, else "error.log" with ErrorLog on; the list's
// log kind tells which.
void LogErrorMessage(const TErrorMessage& message, TErrorList& list);

// Section "Diagnostics" of the program's settings file.
bool IsErrorLogOn();     // ErrorLog, on by default
bool IsStackTraceOn();   // StackTrace, off by default

// Lines that could not be written since the start, and the last file that refused.
struct TLogFailures {
  int count = 0;
  std::string lastFile;
};
TLogFailures LogWriteFailures();

//--- Traces
struct TTraceSettings {
  std::string fileName = "trace.log";
  bool oem = true;
  std::string exclusions;  // ",name,name,": the names the call trace skips
  bool inputParams = true, retVal = true, duration = true, indent = true, account = true,
       addRM = true, recompile = true, sqlAtDb = false, netBase = false;
  std::string sqlLog = "sql.log", netBaseLog = "netbase.log";
};
// Read once, on first use, from section "Trace" of the trace settings file.
const TTraceSettings& TraceSettings();
// The settings' trace word: 8 function trace, 16 SQL trace.
constexpr uint16_t kTraceFunctions = 8, kTraceSql = 16;
void SetTraceWord(uint16_t word);
uint16_t TraceWord();

bool IsFunctionTraceOn();
bool IsTraceOn();
bool TraceInputParams();
bool TraceRetVal();
bool TraceDuration();
bool TraceIndent();
bool IsAccountTraceOn();
bool TraceAddRM();
bool TraceRecompile();
bool IsTraceExcluded(std::string_view name);
bool IsNetBaseTraceOn();

bool TraceWrite(std::string_view text);
void TraceIndented(TModuleBase* module, std::string_view text);
void TraceCallLine(std::string_view file, std::string_view text, int indentation, double seconds);
void TraceRunLine(std::string_view text, std::string_view file, double seconds);

// Kinds: 0 blank, 1 typical operation, 2 none, 3 formula text.
struct TTraceRecord {
  uint8_t kind = 0;
  std::string name, file;
  int64_t start = 0;
  double seconds = -1;
};
void TraceStart(uint8_t kind, std::string_view name, std::string_view file, TTraceRecord& record);
void TraceFinish(TTraceRecord& record);
void TraceText(TModuleBase* module, const unsigned char* text);
void TraceSql(TModuleBase* module, std::string_view text);
void TraceNetBase(std::string_view text);
// A log several workstations append to, each line tagged with the computer,
// the Windows user and the program's user.
bool WriteSharedLog(std::string_view file, std::string_view text);

//--- The program trace file
void OpenProgramTraceFile(std::string_view name);
void CloseProgramTraceFile();
bool IsProgramTraceOpen();

//--- Opening logs in a text window (the window layer installs the opener)
void SetLogOpener(void (*open)(const std::string& path, bool oem));
void OpenCompileLog();
void OpenErrorLogFile();
void OpenErrorLog(uint8_t logKind);
void OpenTraceLog();

//--- Debug output of programs (the statement ОТЛАДКА)
// The settings word's switches: 0x1000 debug window, 0x4000 debug file.
constexpr uint16_t kDebugWindowFlag = 0x1000, kDebugFileFlag = 0x4000;
// The debug log file in force ("" until set): a program trace file takes its place.
std::string GetDebugLogFile();
void SetDebugLogFile(std::string_view name);
// The name given, or the debug log file; "debug.log" when empty; an absolute
// path cut to its file name.
std::string DebugLogName(const char* name);
// Flags: 1 the file given, else the debug log file, else nowhere (8: also the
// shared log of that name, "debug.log" without one), 2 debug pane, 0x20 time
// stamp first; neither 1 nor 2: where the settings switches say. A first "!",
// "?" or "@" of a line that is sent to a marked place is its message kind.
void DebugPrint(TModuleBase* module, const unsigned char* text, uint16_t flags, const char* file);
void DebugPrintText(TModuleBase* module, const char* text, uint16_t flags, const char* file);
bool DebugToPaneOn();  // the settings send debug output to the pane
void DebugToPane(TModuleBase* module, const char* text);  // when the debug-window switch is on
void DebugToPaneText(const char* text);                   // always
// One message of the debug-messages pane: kind 3 "!", 2 "?", 1 "@", 0 plain.
// The one road of ОТЛАДКА's marked lines to the pane.
void DebugPaneLine(uint8_t kind, const char* text);
// The debug-messages output pane, given each message's kind; the window layer installs it.
void SetDebugPane(void (*show)(uint8_t kind, const char* text));

// Announcements of programs that changed the chart of accounts or the business
// operations: posted to the main window, then the waiting messages are handled
// so open windows follow while the program goes on.
void NotifyChartChangedAndPump();
void NotifyOpsChangedAndPump();

//--- Passwords never reach a log
// What a log shows in place of a password.
inline constexpr const char* kPasswordStars = "********";
// The text with the value of every password key ("PASSWORD", "PWD", "ПАРОЛЬ",
// any case, then "=" or ":") written as stars; every log line passes here.
std::string HidePasswords(std::string_view text);

// Installs LogErrorMessage as the error reporting's log writer, and the
// language's SQL and network-base traces as the data layer's.
void InstallLanguageLogs();
// At exit: the trace settings, the user tag and any program trace file.
void FreeLogState();
