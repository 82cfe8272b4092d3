// The language's logs and traces: line formats, settings and routing.
#include "formula/runtime/LangLogs.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "accounting/AppNotices.h"
#include "accounting/ConfigFile.h"
#include "core/UiHooks.h"
#include "database/DbTrace.h"
#include "database/Users.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {
// Turns events of a run into log lines and sends each to the file that the settings, the trace
// word or an open program trace choose. Callers come in through the message, trace or debug
// functions, which test their switches, build the text and end in Append, where password values
// are starred and a refused write is counted. An open program trace changes the routing of nearly
// everything here: it forces the function and SQL traces on and replaces the trace file, the debug
// file and the target of messages. Trace settings and the user tag are made on first use and kept
// until FreeLogState.
std::unique_ptr<TTraceSettings> gTrace;
uint16_t gTraceWord = 0;
std::string gUserTag;
bool gUserTagMade = false;
TLogFailures gFailures;
void (*gOpener)(const std::string&, bool) = nullptr;
std::string (*gSourceFolder)() = nullptr;

// While open it takes the place of the trace file and of the debug log file,
// which come back when it closes.
// A second opening moves only the compile and run messages.
struct TProgramTrace {
  // messages starts out equal to file and can be moved by a second opening; debugBefore is what
  // CloseProgramTraceFile puts back.
  std::string file, messages, debugBefore, traceBefore;
};
std::string gDebugLogFile;
void (*gDebugPane)(uint8_t, const char*) = nullptr;
std::unique_ptr<TProgramTrace> gProgramTrace;

// The trace's own OEM switch decides, not the switch of stored files.
std::string ToOem(std::string_view text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
  // call.
  if (text.empty()) return {};
  std::wstring wide(text.size(), L'\0');
  int n = MultiByteToWideChar(trw::kAnsiCodePage, 0, text.data(), int(text.size()), wide.data(), int(wide.size()));
  // Two bytes are reserved for each wide character; the resize below cuts the buffer to what was
  // written, or to nothing when the conversion fails.
  std::string out(text.size() * 2, '\0');
  int m = WideCharToMultiByte(trw::kOemCodePage, 0, wide.data(), n, out.data(), int(out.size()), "?", nullptr);
  out.resize(m > 0 ? m : 0);
  return out;
}

// Every log line ends here; a refused line is counted, never passed up as a
// failure of the work that wrote it.
// Each line is one append of its own (opened, written, closed): a crash loses
// at most the line being written, never what the file held.
bool Append(const std::string& path, const std::string& text, bool shared) {
  std::string line = HidePasswords(text);
  bool ok = shared ? EnvWriteToLogMP(path.c_str(), line.c_str())
                   : EnvWriteToLog(path.c_str(), line.c_str());
  if (!ok) {
    ++gFailures.count;
    // Only the latest refusing file is kept, while the count covers the refusals of every file.
    gFailures.lastFile = path;
    OutputDebugStringA(("log not written: " + path + "\n").c_str());
  }
  return ok;
}

std::string TraceFilePath() {
  // The program trace is asked for at each line, so closing it sends the next line back to the
  // settings' file with nothing to restore.
  if (gProgramTrace) return ExpandPath(gProgramTrace->file);
  return ExpandPath(TraceSettings().fileName);
}

const char* TraceKindWord(uint8_t kind) {
  // Kind 2 and unknown kinds give an empty word, which TraceRecordLine then leaves out along with
  // its blank.
  switch (kind) {
    case 0: return "Бланк"_ru;
    case 1: return "Тип.Оп."_ru;
    case 3: return "Функция"_ru;
    default: return "";
  }
}

// Builds the start or finish line of a record and leaves file name and time to TraceRunLine. Kind
// 0 named A starts as: Запуск    : Бланк "A", followed by the quoted file. A name of kind 3 goes
// in without quotes.
void TraceRecordLine(const TTraceRecord& r, bool start) {
  std::string description = TraceKindWord(r.kind);
  if (!r.name.empty()) {
    if (!description.empty()) description += ' ';
    description += r.kind == 3 ? r.name : "\"" + r.name + "\"";
  }
  // Both words are padded to 11 characters, so start and finish lines stand in columns under each
  // other.
  std::string text = start ? "Запуск    :"_ru : "Завершение:"_ru;
  text += ' ' + description;
  if (!description.empty()) text += ", ";
  // At the start -1 is passed, which DurationPart takes as no time to show.
  TraceRunLine(text, r.file, start ? -1 : r.seconds);
}

const std::string& UserTag() {
  if (!gUserTagMade) {
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD n = sizeof computer;
    if (!GetComputerNameA(computer, &n)) computer[0] = 0;
    char user[256] = {};
    DWORD u = sizeof user;
    if (!GetUserNameA(user, &u)) user[0] = 0;
    gUserTag = std::string("[") + computer + "\\" + user + "]";
    // Set even when a name could not be had, so the calls are not repeated for each line.
    gUserTagMade = true;
  }
  return gUserTag;
}
}  // namespace

std::string LogTimeStamp() {
  PStr date;
  DayNumToText(TodayDayNum(), date);
  SYSTEMTIME t;
  GetLocalTime(&t);
  char time[32];
  // The fields have fixed widths, so stamps line up: 9:05 and 7.042 seconds gives " 09:05:07.042
  // ".
  std::snprintf(time, sizeof time, " %02u:%02u:%02u.%03u  ", t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
  return std::string(date.View()) + time;
}

std::string FormatSeconds(double seconds) {
  PStr text;
  FormatNumber(255, 3, 3, text, false, 0, seconds);
  return std::string(text.View()) + " сек."_ru;
}

// With no function set, or one that returns an empty folder, SRC files keep their full path in the
// logs.
void SetLogSourceFolder(std::string (*folder)()) { gSourceFolder = folder; }

std::string LogFileName(std::string_view path) {
  if (!IsAbsolutePath(path)) return std::string(path);
  PStr ext;
  // The extension is compared in capitals, so x.trl and X.TRL find the same folder.
  PStrUpper(PStr(FileExtPart(path)), ext);
  std::string folder;
  if (ext.View() == "TRL" || ext.View() == "KCL") folder = GetProjectDir();
  else if (ext.View() == "SRC") folder = gSourceFolder ? gSourceFolder() : std::string();
  else if (ext.View() == "TOP") folder = GetTopDir();
  else if (ext.View() == "BLW") folder = GetBlankDir(0);
  else return std::string(path);
  // An unknown folder gives nothing to be relative to, so the full path stays.
  if (folder.empty()) return std::string(path);
  return PathRelativeTo(path, folder);
}

bool WriteLogLine(std::string_view file, std::string_view text) {
  // The text goes out in its own code page: the OEM switch of the trace settings is not asked for
  // here, unlike in TraceWrite.
  return Append(ExpandPath(file), LogTimeStamp() + std::string(text), false);
}
bool WriteErrorLog(std::string_view text) { return WriteLogLine("error.log", text); }
bool WriteCompileLine(std::string_view text) {
  return WriteLogLine(gProgramTrace ? std::string_view(gProgramTrace->messages) : "compile.log", text);
}

std::string MessageLogText(const TErrorMessage& m) {
  std::string line;
  if (m.Level == kMsgMessage) line = "Сообщение: "_ru;
  else if (m.Level == kMsgWarning) line = "Предупреждение: "_ru;
  line += m.Text ? m.Text : "";
  std::string position = m.PositionText();
  // The position text holds the source before the semicolon and the graph name after it; without a
  // semicolon the whole text is taken as the source.
  size_t semi = position.find(';');
  if (!position.empty()) line += "| \"" + LogFileName(position.substr(0, semi)) + "\"";
  if (m.Column > 0 || m.Line > 0) {
    line += ": (" + std::to_string(m.Column);
    if (m.Line > 0) line += "," + std::to_string(m.Line);
    else line += "-" + (semi == std::string::npos ? std::string() : position.substr(semi + 1));
    line += ")";
  }
  return line;
}

bool LogMessageLine(std::string_view file, const TErrorMessage& m) {
  return WriteLogLine(file, MessageLogText(m));
}
bool LogToErrorLog(const TErrorMessage& m) { return LogMessageLine("error.log", m); }
bool LogToCompileLog(const TErrorMessage& m) { return LogMessageLine("compile.log", m); }
bool LogToProgramTrace(const TErrorMessage& m) {
  // False with no program trace open, without trying to write.
  return gProgramTrace && LogMessageLine(gProgramTrace->messages, m);
}

// Picks one destination and stops there. An open program trace takes the message even when both
// logs are switched off, and in compile mode with the compile log off the message is not passed on
// to error.log.
void LogErrorMessage(const TErrorMessage& m, TErrorList& list) {
  if (gProgramTrace) {
    LogToProgramTrace(m);
    // LogKind is the number OpenErrorLog takes to open the right file: 1 error.log, 2 compile.log,
    // 3 program trace. It stays as it was when no log was chosen, and is set even if the write was
    // refused.
    list.LogKind = 3;
  } else if (InCompileErrorMode()) {
    if (CompileLogOn()) {
      LogToCompileLog(m);
      list.LogKind = 2;
    }
  } else if (IsErrorLogOn()) {
    LogToErrorLog(m);
    list.LogKind = 1;
  }
}

bool IsErrorLogOn() { return IniReadBool(AppIniPath(), "Diagnostics", "ErrorLog", true); }
bool IsStackTraceOn() { return IniReadBool(AppIniPath(), "Diagnostics", "StackTrace", false); }

TLogFailures LogWriteFailures() { return gFailures; }

//--- Traces

const TTraceSettings& TraceSettings() {
  // The settings are read at the first call and held, so later edits of the file do not show until
  // FreeLogState drops them. The reference returned ends with that call too.
  if (!gTrace) {
    gTrace = std::make_unique<TTraceSettings>();
    TTraceSettings& s = *gTrace;
    std::string file = DbIniPath(kIniTraceSettings);
    auto text = [&](const char* key, const std::string& def) {
      return IniReadString(file, "Trace", key, def);
    };
    auto flag = [&](const char* key, bool def) { return IniReadBool(file, "Trace", key, def); };
    // The defaults are the initial values in TTraceSettings, passed back in as the answer for a
    // missing key.
    s.fileName = text("FileName", s.fileName);
    s.oem = flag("OEM", s.oem);
    // Each name stands between two commas, so IsTraceExcluded can look for ",AB," without being
    // misled by ",ABC,".
    s.exclusions = ",";
    // Keys Excl01 to Excl99 are all read, so a gap in the numbering does not end the list.
    for (int i = 1; i <= 99; ++i) {
      char key[8];
      std::snprintf(key, sizeof key, "Excl%02d", i);
      // A missing key supplies the name "#.#", which the duplicate test below admits once however
      // many keys are missing.
      std::string names = text(key, "#.#");
      size_t from = 0;
      // Splits at commas: "A, B" gives A and B after trimming and the list ",A,B,". The last piece
      // has no comma, so the end of the text serves as one and the next start lies past the end,
      // which stops the loop.
      while (from <= names.size()) {
        size_t comma = names.find(',', from);
        if (comma == std::string::npos) comma = names.size();
        PStr name;
        PStrTrim(PStr(names.substr(from, comma - from)), name);
        std::string n(name.View());
        if (!n.empty() && s.exclusions.find("," + n + ",") == std::string::npos)
          s.exclusions += n + ",";
        from = comma + 1;
      }
    }
    s.inputParams = flag("InputParams", s.inputParams);
    s.retVal = flag("RetVal", s.retVal);
    s.duration = flag("Duration", s.duration);
    s.indent = flag("Indent", s.indent);
    s.account = flag("Account", s.account);
    s.addRM = flag("AddRM", s.addRM);
    s.recompile = flag("Recompile", s.recompile);
    s.sqlAtDb = flag("SQLAtDb", s.sqlAtDb);
    s.sqlLog = text("SQLLog", s.sqlLog);
    s.netBase = flag("NetBase", s.netBase);
    s.netBaseLog = text("NetBaseLog", s.netBaseLog);
  }
  return *gTrace;
}

void SetTraceWord(uint16_t word) { gTraceWord = word; }
uint16_t TraceWord() { return gTraceWord; }

// A program trace counts as switched on whatever the trace word says, since the program asked for
// the file itself.
bool IsFunctionTraceOn() { return (gTraceWord & kTraceFunctions) || gProgramTrace; }
bool IsTraceOn() { return (gTraceWord & kTraceSql) || gProgramTrace; }
// This detail and the next three follow their settings even during a program trace; account, AddRM
// and recompile lines are forced on by one.
bool TraceInputParams() { return IsFunctionTraceOn() && TraceSettings().inputParams; }
bool TraceRetVal() { return IsFunctionTraceOn() && TraceSettings().retVal; }
bool TraceDuration() { return IsFunctionTraceOn() && TraceSettings().duration; }
bool TraceIndent() { return IsFunctionTraceOn() && TraceSettings().indent; }
bool IsAccountTraceOn() { return IsFunctionTraceOn() && (TraceSettings().account || gProgramTrace); }
bool TraceAddRM() { return IsFunctionTraceOn() && (TraceSettings().addRM || gProgramTrace); }
bool TraceRecompile() { return IsFunctionTraceOn() && (TraceSettings().recompile || gProgramTrace); }
// The match is exact in case. An empty name is refused first and so is not excluded.
bool IsTraceExcluded(std::string_view name) {
  return !name.empty() &&
         TraceSettings().exclusions.find("," + std::string(name) + ",") != std::string::npos;
}
// Depends on its own setting alone: neither the trace word nor a program trace turns it on.
bool IsNetBaseTraceOn() { return TraceSettings().netBase; }

// Does not look at the trace switches; the functions here that call it test them first.
bool TraceWrite(std::string_view text) {
  std::string line = LogTimeStamp() + std::string(text);
  // The stamp is converted together with the text, so the file holds one code page; a program
  // trace file is left unconverted.
  if (TraceSettings().oem && !gProgramTrace) line = ToOem(line);
  return Append(TraceFilePath(), line, false);
}

// Two blanks for each level of ModuleDepth, so depth 3 gives 6. No module, or Indent off, gives
// none.
static std::string Indentation(TModuleBase* module) {
  return module && TraceIndent() ? std::string(2 * ModuleDepth(module), ' ') : std::string();
}

void TraceIndented(TModuleBase* module, std::string_view text) {
  if (IsFunctionTraceOn()) TraceWrite(Indentation(module) + std::string(text));
}

static std::string DurationPart(double seconds) {
  // A negative time means not measured; zero is a measured time and is shown.
  return seconds < 0 ? std::string() : ", время выполнения: "_ru + FormatSeconds(seconds);
}

void TraceCallLine(std::string_view file, std::string_view text, int indentation, double seconds) {
  if (!IsFunctionTraceOn()) return;
  // The indentation is a number of blanks, not of levels, and a negative one counts as 0.
  TraceWrite(std::string(indentation > 0 ? indentation : 0, ' ') + "[\"" +
             LogFileName(file) + "\"]." + std::string(text) + DurationPart(seconds));
}

void TraceRunLine(std::string_view text, std::string_view file, double seconds) {
  if (!IsFunctionTraceOn()) return;
  TraceWrite(std::string(text) + " \"" + LogFileName(file) + "\"" + DurationPart(seconds));
}

// Fills the record even with the trace off, so TraceFinish can still measure the time and name the
// run if tracing is switched on in between.
void TraceStart(uint8_t kind, std::string_view name, std::string_view file, TTraceRecord& r) {
  FPModeEnsure();
  r.kind = kind;
  r.name = std::string(name);
  r.file = std::string(file);
  r.seconds = -1;
  // The clock is read before the start line is written, so the time taken by that write is part of
  // the duration.
  r.start = StopwatchNow();
  if (IsFunctionTraceOn()) TraceRecordLine(r, true);
}

void TraceFinish(TTraceRecord& r) {
  // Measured before the finish line is written and kept in the record with the trace off as well,
  // where the caller can read it.
  r.seconds = StopwatchElapsed(r.start);
  if (IsFunctionTraceOn()) TraceRecordLine(r, false);
  FPModeEnsure();
}

void TraceSql(TModuleBase* module, std::string_view text) {
  if (!IsTraceOn()) return;
  // The indentation also needs the function trace, so with the SQL bit alone the lines start at
  // the margin.
  TraceWrite(Indentation(module) + std::string(text));
  // The shared copy is cut to 255 characters; the line in the trace file is whole.
  if (TraceSettings().sqlAtDb) WriteSharedLog(TraceSettings().sqlLog, text.substr(0, 255));
}

void TraceText(TModuleBase* module, const unsigned char* text) {
  PStr t;
  PStrFromHeap(text, t);
  TraceSql(module, t.View());
}

void TraceNetBase(std::string_view text) {
  if (IsNetBaseTraceOn()) WriteSharedLog(TraceSettings().netBaseLog, text);
}

bool WriteSharedLog(std::string_view file, std::string_view text) {
  // A relative name is placed in the data catalog folder, so that stations working on the same
  // data write to the same file.
  std::string path = IsAbsolutePath(file) ? std::string(file)
                                          : ExpandPath(JoinDirFile(GetDataCatalogDir(), file));
  PStr user;
  GetCurrentUserName(user);
  // The writer ends every line itself; a CR LF of ours would leave blank lines.
  std::string line = LogTimeStamp() + UserTag() + " " + std::string(user.View()) + "  " +
                     std::string(text);
  // Converted by the OEM setting even while a program trace is open, because that trace does not
  // replace the shared logs.
  if (TraceSettings().oem) line = ToOem(line);
  return Append(path, line, true);
}

//--- The program trace file

void OpenProgramTraceFile(std::string_view name) {
  // Openings do not nest: a second one leaves traces and debug output in the first file, and a
  // single close ends both.
  if (gProgramTrace) {
    gProgramTrace->messages = std::string(name);
    return;
  }
  gProgramTrace = std::make_unique<TProgramTrace>();
  gProgramTrace->file = std::string(name);
  gProgramTrace->messages = gProgramTrace->file;
  // Must be saved before the debug file is replaced below, or the close would have nothing to
  // return to.
  gProgramTrace->debugBefore = gDebugLogFile;
  gProgramTrace->traceBefore = TraceSettings().fileName;
  gDebugLogFile = gProgramTrace->file;
}

void CloseProgramTraceFile() {
  if (!gProgramTrace) return;
  // A debug file set while the program trace was open is lost here, as the earlier name is put
  // back over it.
  gDebugLogFile = gProgramTrace->debugBefore;
  gProgramTrace.reset();
}
bool IsProgramTraceOpen() { return gProgramTrace != nullptr; }

//--- Opening logs

void SetLogOpener(void (*open)(const std::string&, bool)) { gOpener = open; }
static void OpenLog(const std::string& name, bool oem) {
  // Without an opener the request is dropped silently.
  if (gOpener) gOpener(ExpandPath(name), oem);
}
void OpenCompileLog() { OpenLog("compile.log", false); }
void OpenErrorLogFile() { OpenLog("error.log", false); }
// Takes the LogKind that LogErrorMessage left. Kinds 0 and 1 open error.log, as does 3 once the
// program trace is closed; above 3 nothing opens.
void OpenErrorLog(uint8_t kind) {
  if (kind > 3) return;
  if (kind == 2) OpenCompileLog();
  else if (kind == 3 && gProgramTrace) OpenLog(gProgramTrace->messages, false);
  else OpenErrorLogFile();
}
// Opens the trace file of the settings even while a program trace is open.
void OpenTraceLog() { OpenLog(TraceSettings().fileName, TraceSettings().oem); }

//--- Debug output

std::string GetDebugLogFile() { return gDebugLogFile; }
void SetDebugLogFile(std::string_view name) { gDebugLogFile = std::string(name); }
void SetDebugPane(void (*show)(uint8_t, const char*)) { gDebugPane = show; }

// Null and empty differ: null stands for the debug log file in force, while "" goes straight to
// "debug.log". "C:\X\out.log" becomes "out.log".
std::string DebugLogName(const char* name) {
  std::string n = name ? std::string(name) : gDebugLogFile;
  if (n.empty()) n = "debug.log";
  if (IsAbsolutePath(n)) n = std::string(FileNamePart(n));
  return n;
}

void DebugToPaneText(const char* text) { DebugPaneLine(0, text); }

bool DebugToPaneOn() { return (OptionsWord() & kDebugWindowFlag) != 0; }

void DebugToPane(TModuleBase*, const char* text) {
  if (DebugToPaneOn()) DebugToPaneText(text);
}

void DebugPaneLine(uint8_t kind, const char* text) {
  if (gDebugPane) gDebugPane(kind, text ? text : "");
}

namespace {
// A first "!", "?" or "@" marks the kind of a pane message (3, 2, 1) and is
// no part of the text.
uint8_t TakeMessageKind(std::string& text) {
  // The caller's text is shortened in place when a mark is found, so "!Stop" becomes "Stop" with
  // kind 3; unmarked text stays whole with kind 0.
  if (text.empty()) return 0;
  uint8_t kind = text[0] == '!' ? 3 : text[0] == '?' ? 2 : text[0] == '@' ? 1 : 0;
  if (kind) text.erase(0, 1);
  return kind;
}
}  // namespace

void DebugPrintText(TModuleBase* module, const char* text, uint16_t flags, const char* file) {
  std::string line = text ? text : "";
  if (flags & 0x20) line = LogTimeStamp() + line;
  // Flag 1 or 2 names the places outright, and then the settings switches and the program trace
  // are not asked.
  if (flags & 3) {
    if (flags & 1) {
      // Each destination strips the mark from its own copy, so the pane below still finds it in
      // line.
      std::string marked = line;
      TakeMessageKind(marked);
      std::string target = file && *file ? std::string(file) : gDebugLogFile;
      if (!target.empty()) Append(ExpandPath(target), marked, false);
      // Flag 8 works only together with flag 1, but it writes even when no target file was found
      // above.
      if (flags & 8) WriteSharedLog(DebugLogName(file && *file ? file : nullptr), marked);
    }
    if (flags & 2) {
      std::string marked = line;
      uint8_t kind = TakeMessageKind(marked);
      DebugPaneLine(kind, marked.c_str());
    }
    return;
  }
  // The debug file where it was set, folder and all; "debug.log" without one.
  if ((OptionsWord() & kDebugFileFlag) || gProgramTrace)
    Append(ExpandPath(gDebugLogFile.empty() ? DebugLogName(nullptr) : gDebugLogFile), line, false);
  // On this road the mark is not taken off: the pane gets the line whole, as kind 0.
  DebugToPane(module, line.c_str());
}

void DebugPrint(TModuleBase* module, const unsigned char* text, uint16_t flags, const char* file) {
  PStr t;
  PStrFromHeap(text, t);
  DebugPrintText(module, std::string(t.View()).c_str(), flags, file);
}

void NotifyChartChangedAndPump() {
  NotifyPlScetChanged();
  trw::UiPumpMessages();
}

void NotifyOpsChangedAndPump() {
  NotifyHozOpsChanged();
  trw::UiPumpMessages();
}

//--- Passwords

std::string HidePasswords(std::string_view text) {
  static const std::string kKeys[] = {"PASSWORD", "PWD", "ПАРОЛЬ"_ru};
  std::string out(text);
  PStr upperBuf;
  std::string upper;
  // A PStr holds at most 255 characters, so the capitals are made in pieces. The copy keeps the
  // length of the text, which lets a position found in one serve in the other.
  for (size_t from = 0; from < out.size(); from += 255) {
    PStrUpper(PStr(std::string_view(out).substr(from, 255)), upperBuf);
    upper += upperBuf.View();
  }
  for (const std::string& k : kKeys) {
    // Keys are looked for in the capitals and values replaced in both strings: "pwd=abc;X" is
    // found at 0, its value runs from 4 to 7, and the result is "pwd=********;X".
    for (size_t at = upper.find(k); at != std::string::npos; at = upper.find(k, at + 1)) {
      size_t p = at + k.size();
      while (p < out.size() && out[p] == ' ') ++p;
      // A key word without "=" or ":" after it is plain text and stays.
      if (p >= out.size() || (out[p] != '=' && out[p] != ':')) continue;
      ++p;
      while (p < out.size() && out[p] == ' ') ++p;
      // A quoted value runs to the same quote again and may hold blanks; an unquoted one stops at
      // a blank, semicolon, comma, bracket or quote.
      char quote = p < out.size() && (out[p] == '\'' || out[p] == '"') ? out[p] : 0;
      if (quote) ++p;
      size_t end = p;
      while (end < out.size() && (quote ? out[end] != quote : std::strchr(" ;,)\"'", out[end]) == nullptr)) ++end;
      if (end == p) continue;
      out.replace(p, end - p, kPasswordStars);
      // The same replacement keeps the two strings in step; 3 characters turned into 8 would
      // otherwise shift later matches by 5.
      upper.replace(p, end - p, kPasswordStars);
    }
  }
  return out;
}

namespace {
// The data layer's traces once the language's logs are there: table SQL goes
// to the SQL trace and, as its Part says, to the network-base log.
// The string_view forms are the language's own (the data layer's take char*).
void DbSqlTrace(const char* text) {
  // Each of the two traces tests its own switch, so a statement may land in both logs, in one or
  // in neither.
  std::string_view t = text ? text : "";
  TraceSql(nullptr, t);
  TraceNetBase(t);
}
void DbNetBaseTrace(const char* text) { TraceNetBase(std::string_view(text ? text : "")); }
}  // namespace

void InstallLanguageLogs() {
  SetErrorLogWriter(LogErrorMessage);
  TDbTraceWriters writers;
  writers.Sql = DbSqlTrace;
  writers.NetBase = DbNetBaseTrace;
  SetDbTraceWriters(writers);
}

// Drops the program trace without putting the earlier debug file back, which is the work of
// CloseProgramTraceFile. The failure count stays readable.
void FreeLogState() {
  gTrace.reset();
  gUserTag.clear();
  gUserTagMade = false;
  gProgramTrace.reset();
}
