// Error reporting of the blank language: making messages, posting them to the
// error window's list, quiet mode, and what a failed run shows.
#include "formula/runtime/ErrorReport.h"

#include <windows.h>

#include <cstring>

#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace {
// Turns a reported text into a time-stamped message, files it in the error window's list and
// decides what the user sees after a failed run. The Report functions meet in ReportMessageText,
// which builds the message, lets the module fill in its position and hands it to PostErrorMessage.
// ClearModuleErrors opens a run by emptying the list or moving RunStart to its end; ShowRunErrors
// later looks from RunStart on. The flags in gState steer both ends: quiet drops messages, keep
// makes ClearModuleErrors leave the list alone. Window and logs are reached through installed
// pointers, and a null pointer skips its step.
struct TErrorState {
  bool quiet, quietMark, keep, compileMode, compileLog, stackDumpPending;
} gState{};
TErrorWindowHooks gHooks;
void (*gLogWriter)(const TErrorMessage&, TErrorList&) = nullptr;
bool gKeepEarlier = false, gShowSource = false, gStackTrace = false;

// Null stands both for no hook installed and for no window, so callers need one test before they
// touch the list.
TErrorList* FindList(bool create, bool activate) {
  return gHooks.Find ? gHooks.Find(create, activate) : nullptr;
}
void Refresh() {
  if (gHooks.Refresh) gHooks.Refresh();
}
void LogMessage(const TErrorMessage& m, TErrorList& list) {
  if (gLogWriter) gLogWriter(m, list);
}
}  // namespace

// A range test works because the error levels are adjacent: 2 to 4 pass, while a warning (1) and a
// call stack line (5) do not make a run failed.
bool IsErrorLevel(uint8_t level) { return level >= kMsgSyntaxError && level <= kMsgRunError; }

TErrorMessage::~TErrorMessage() {
  CStrDispose(Text);
  DisposeHeapPStr(Position);
  DisposeHeapPStr(Time);
}

// A null text becomes an empty one. When the text copy fails the message is freed and null
// returned, so a caller never holds a message without text.
TErrorMessage* TErrorMessage::Create(const char* text, uint8_t level) {
  TErrorMessage* m = NewObj<TErrorMessage>();
  if (!m) return nullptr;
  m->Text = CStrNew(text ? text : "");
  m->Level = level;
  SetHeapPStr(m->Time, PStr(LogTimeStamp()));
  if (!m->Text) FreeObjNil(m);
  return m;
}

std::string TErrorMessage::PositionText() const {
  PStr p;
  PStrFromHeap(Position, p);
  return std::string(p.View());
}

void TErrorMessage::AppendPosition(std::string_view part) {
  SetHeapPStr(Position, PStr(PositionText() + std::string(part)));
}

// RunStart equal to Count means the current run has no messages yet, as right after
// ClearModuleErrors.
TErrorMessage* TErrorList::FirstRunMessage() {
  return RunStart < Count() ? At(RunStart) : nullptr;
}

TErrorMessage* TErrorList::FirstRunError() {
  for (int32_t i = RunStart; i < Count(); ++i)
    if (IsErrorLevel(At(i)->Level)) return At(i);
  return nullptr;
}

std::string TErrorList::PositionColumnText(const TErrorMessage& m) const {
  std::string pos = m.PositionText();
  if (pos.empty()) return m.Line == 0 && m.Column == 0 ? std::string() : Title;
  size_t semi = pos.find(';');
  std::string file = pos.substr(0, semi);
  std::string graph = semi == std::string::npos ? std::string() : pos.substr(semi + 1);
  size_t slash = file.find_last_of("\\/:");
  if (slash != std::string::npos) file.erase(0, slash + 1);
  PStr upper;
  PStrUpper(PStr(file), upper);
  std::string out(upper.View());
  if (m.Column > 0) {
    out += " :(" + std::to_string(m.Column);
    out += m.Line > 0 ? "," + std::to_string(m.Line) : "-" + graph;
    out += ")";
  }
  return out;
}

void SetErrorWindowHooks(const TErrorWindowHooks& hooks) { gHooks = hooks; }
void SetErrorLogWriter(void (*writer)(const TErrorMessage&, TErrorList&)) { gLogWriter = writer; }

static uint32_t gReportCount = 0;
uint32_t ErrorReportCount() { return gReportCount; }

void ReportMessageText(TModuleBase* module, const char* text, uint8_t level) {
  // Counted before creation or posting can fail, so the number also rises for messages that end up
  // dropped.
  ++gReportCount;
  TErrorMessage* m = TErrorMessage::Create(text, level);
  if (!m) return;
  if (module) module->GetPosition(*m);
  // After true the message belongs to the list or is already deleted, so m must not be used again;
  // after false it is still owned here.
  if (!PostErrorMessage(module, m)) delete m;
}

void ReportMessage(TModuleBase* module, const unsigned char* text, uint8_t level) {
  // A length-prefixed string holds at most 255 bytes, which leaves room for the terminating zero.
  char buf[256] = {};
  PStrToCStr(buf, text);
  ReportMessageText(module, buf, level);
}

void ReportError(TModuleBase* module, std::string_view text, uint8_t level) {
  ReportMessageText(module, std::string(text).c_str(), level);
}

void ReportWarning(TModuleBase* m, const unsigned char* t) { ReportMessage(m, t, kMsgWarning); }
void ReportSyntaxError(TModuleBase* m, const unsigned char* t) { ReportMessage(m, t, kMsgSyntaxError); }
void ReportFatalError(TModuleBase* m, const unsigned char* t) { ReportMessage(m, t, kMsgFatalError); }
void ReportRunError(TModuleBase* m, const unsigned char* t) { ReportMessage(m, t, kMsgRunError); }
void ReportRunErrorText(TModuleBase* m, const char* t) { ReportMessageText(m, t, kMsgRunError); }
void ReportWarningNoModule(const unsigned char* t) { ReportMessage(nullptr, t, kMsgWarning); }
void ReportFatalNoModule(const unsigned char* t) { ReportMessage(nullptr, t, kMsgFatalError); }
void ReportRunErrorNoModule(const unsigned char* t) { ReportMessage(nullptr, t, kMsgRunError); }
void ReportNoModuleText(const char* t, uint8_t level) { ReportMessageText(nullptr, t, level); }

bool PostErrorMessage(TModuleBase* module, TErrorMessage* message) {
  // Quiet mode takes ownership too: the message is deleted and quietMark is the trace that stays.
  // List, logs and a pending stack dump are left as they were.
  if (gState.quiet) {
    gState.quietMark = true;
    delete message;
    return true;
  }
  TErrorList* list = trw::UiMainWindow() ? FindList(true, true) : nullptr;
  if (!list || !list->Messages.Insert(message)) return false;
  Refresh();
  // Label and title are set before LogMessage, because the log writer is given the list along with
  // the message. An empty title keeps the earlier one.
  if (module) {
    list->EngineLabel = module->GetEngine();
    PStr title;
    GetModuleTitle(module, title);
    if (title.Len()) list->Title = std::string(title.View());
    Refresh();
  }
  LogMessage(*message, *list);
  // ClearModuleErrors arms this flag, and the first message posted afterwards uses it up whether
  // or not a stack is written, so a run lists its call stack at most once.
  if (gState.stackDumpPending) {
    gState.stackDumpPending = false;
    if (module && module->HasCallStack() && gStackTrace) {
      if (TObjList* stack = module->GetCallStack()) {
        // A line is detached from the stack before the list takes it, so it has one owner at a
        // time and the stack is empty when it is deleted.
        while (stack->Count > 0) {
          auto* line = static_cast<TErrorMessage*>(stack->At(0));
          stack->AtDelete(0);
          if (list->Messages.Insert(line)) LogMessage(*line, *list);
          else delete line;
        }
        delete stack;
        Refresh();
      }
    }
  }
  return true;
}

// Quiet mode ends even when keep is set; keep then leaves list, title and the stack dump flag
// untouched.
void ClearModuleErrors(TModuleBase* module) {
  EndQuietErrors();
  if (gState.keep) return;
  gState.stackDumpPending = module && module->HasCallStack();
  TErrorList* list = FindList(false, false);
  if (!list) return;
  PStr title;
  GetModuleTitle(module, title);
  list->Title = std::string(title.View());
  list->EngineLabel = 0;
  list->LogKind = 0;
  if (!gKeepEarlier) {
    list->Clear();
    Refresh();
  } else {
    // Earlier messages stay visible, but the searches for the run's first message and first error
    // start behind them.
    list->RunStart = list->Count();
  }
  if (module) list->EngineLabel = module->GetEngine();
}

bool ShowRunErrors(TModuleBase* module) {
  TErrorList* list = FindList(false, false);
  if (!list) return false;
  TErrorMessage* first = list->FirstRunError();
  if (!first) return false;
  // An error level decides whether the run failed, but the source is opened at the run's first
  // message of whatever level.
  if (ShouldShowErrorSource(module) && gHooks.OpenSource) {
    if (TErrorMessage* m = list->FirstRunMessage()) gHooks.OpenSource(*m);
  }
  FindList(false, true);
  HWND main = trw::UiMainWindow();
  bool focused = gHooks.GridHasFocus && gHooks.GridHasFocus();
  // A disabled main window is the usual sign of an open modal dialog, from which the user could
  // not reach the error list, so the text is also shown in a box.
  if (!focused && main && !IsWindowEnabled(main)) {
    PStr title;
    GetErrorTitle(title);
    ShowErrorBox(GetLiveDialogParent(module), title.View());
  }
  return true;
}

void GetErrorTitle(PStr& out) {
  TErrorList* list = FindList(false, false);
  TErrorMessage* m = list ? list->FirstRunMessage() : nullptr;
  out = PStr(m ? std::string_view(m->Text) : std::string_view("Ошибка"_ru));
}

// The mark is cleared here so that it speaks for this span alone. Read QuietErrorMark before
// EndQuietErrors, which clears it as well.
void BeginQuietErrors() { gState.quiet = true; gState.quietMark = false; }
void EndQuietErrors() { gState.quiet = false; gState.quietMark = false; }
bool QuietErrorMark() { return gState.quietMark; }
TQuietErrors SaveQuietErrors() { return {gState.quiet, gState.quietMark}; }
void RestoreQuietErrors(const TQuietErrors& saved) {
  gState.quiet = saved.quiet;
  gState.quietMark = saved.mark;
}
void ResetErrorState() { gState = {}; }
void SetKeepErrorMessages(bool keep) { gState.keep = keep; }

// The returned flags must go back through EndCompileErrorMode; since they are the previous values
// and not defaults, such spans can nest.
TCompileErrorMode BeginCompileErrorMode(bool keep, bool compileLog) {
  TCompileErrorMode saved{gState.keep, gState.compileMode, gState.compileLog};
  gState.keep = keep;
  gState.compileMode = true;
  gState.compileLog = compileLog;
  return saved;
}
void EndCompileErrorMode(const TCompileErrorMode& s) {
  gState.keep = s.keep;
  gState.compileMode = s.compileMode;
  gState.compileLog = s.compileLog;
}
bool InCompileErrorMode() { return gState.compileMode; }
bool CompileLogOn() { return gState.compileLog; }

// The switches are read at the time of use: keepEarlierRuns when a run is cleared, stackTrace when
// a message is posted.
void SetErrorSettings(bool keepEarlierRuns, bool showErrorSource, bool stackTrace) {
  gKeepEarlier = keepEarlierRuns;
  gShowSource = showErrorSource;
  gStackTrace = stackTrace;
}
bool KeepEarlierRunMessages() { return gKeepEarlier; }
bool StackTraceOn() { return gStackTrace; }
bool ErrorSourceSwitch() { return gShowSource; }
