#pragma once
// Messages of the blank language and the one set of report functions through
// which the compiler, both engines and the built-ins raise them. The messages of
// a run are kept in a TErrorList that the error window shows; the window layer
// installs TErrorWindowHooks, so this layer never calls window code.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TModuleBase;

// Message levels. Only 2, 3 and 4 make a run count as failed.
enum : uint8_t {
  kMsgMessage = 0,
  kMsgWarning = 1,
  kMsgSyntaxError = 2,
  kMsgFatalError = 3,
  kMsgRunError = 4,
  kMsgCallStack = 5,
};
bool IsErrorLevel(uint8_t level);

class TErrorMessage : public TBaseObj {
 public:
  char* Text = nullptr;          // any length
  HeapPStr Position = nullptr;   // source file ";" graph name
  int32_t Line = 0;              // 0: none
  int32_t Column = 0;            // 0: none
  uint8_t Level = 0;
  HeapPStr Time = nullptr;       // log time stamp of creation

  ~TErrorMessage() override;
  static TErrorMessage* Create(const char* text, uint8_t level);
  void AppendPosition(std::string_view part);
  std::string PositionText() const;
};

// The messages the error window lists, with its title, engine label and where
// the current run's messages start.
class TErrorList {
 public:
  TObjList Messages{5, 5};
  std::string Title;
  uint8_t EngineLabel = 0;  // 0 none, 1 interpreter, 2 compiler, 3 program
  int32_t RunStart = 0;
  uint8_t LogKind = 0;      // 0 nowhere, 1 error.log, 2 compile.log, 3 trace file

  int32_t Count() const { return Messages.Count; }
  TErrorMessage* At(int32_t i) { return static_cast<TErrorMessage*>(Messages.At(i)); }
  void Clear() { Messages.FreeAll(); RunStart = 0; }
  // The first message of the current run with an error level; nil when none.
  TErrorMessage* FirstRunError();
  TErrorMessage* FirstRunMessage();
  // The text of the position column of a row.
  std::string PositionColumnText(const TErrorMessage& m) const;
};

// What the window layer tells this layer about the error window.
struct TErrorWindowHooks {
  // The window's list; nil when there is none. With create the window is made
  // when the main window exists; with activate it is restored and activated.
  TErrorList* (*Find)(bool create, bool activate) = nullptr;
  void (*Refresh)() = nullptr;        // the list changed
  bool (*GridHasFocus)() = nullptr;
  // Opens the source at a message (Enter on a row and after a failed run).
  void (*OpenSource)(const TErrorMessage& message) = nullptr;
};
void SetErrorWindowHooks(const TErrorWindowHooks& hooks);
// Writes a posted message to the language logs; installed with the logs.
void SetErrorLogWriter(void (*writer)(const TErrorMessage& message, TErrorList& list));

// Reporting: the message is posted or dropped; nothing is returned.
void ReportMessage(TModuleBase* module, const unsigned char* text, uint8_t level);
void ReportMessageText(TModuleBase* module, const char* text, uint8_t level);
void ReportWarning(TModuleBase* module, const unsigned char* text);
void ReportSyntaxError(TModuleBase* module, const unsigned char* text);
void ReportFatalError(TModuleBase* module, const unsigned char* text);
void ReportRunError(TModuleBase* module, const unsigned char* text);
void ReportRunErrorText(TModuleBase* module, const char* text);
void ReportWarningNoModule(const unsigned char* text);
void ReportFatalNoModule(const unsigned char* text);
void ReportRunErrorNoModule(const unsigned char* text);
void ReportNoModuleText(const char* text, uint8_t level);
// Texts given as 1251 bytes.
void ReportError(TModuleBase* module, std::string_view text, uint8_t level);

// Reports made since the start (also quiet ones): whoever answers false tells
// a caller this way whether it already said why.
uint32_t ErrorReportCount();

// True when the message was taken (posted, or dropped while quiet).
bool PostErrorMessage(TModuleBase* module, TErrorMessage* message);
void ClearModuleErrors(TModuleBase* module);
bool ShowRunErrors(TModuleBase* module);
void GetErrorTitle(PStr& out);

void BeginQuietErrors();
void EndQuietErrors();
bool QuietErrorMark();
// Quiet spans nest (a text evaluated inside an evaluated text): the inner one
// saves the outer's state and puts it back.
struct TQuietErrors {
  bool quiet, mark;
};
TQuietErrors SaveQuietErrors();
void RestoreQuietErrors(const TQuietErrors& saved);
void ResetErrorState();
void SetKeepErrorMessages(bool keep);

// Batch compilation saves and restores the flags it sets.
struct TCompileErrorMode {
  bool keep, compileMode, compileLog;
};
TCompileErrorMode BeginCompileErrorMode(bool keep, bool compileLog);
void EndCompileErrorMode(const TCompileErrorMode& saved);
bool InCompileErrorMode();
bool CompileLogOn();

// The settings switches the error reporting reads (program settings word).
void SetErrorSettings(bool keepEarlierRuns, bool showErrorSource, bool stackTrace);
bool KeepEarlierRunMessages();
bool StackTraceOn();
bool ErrorSourceSwitch();
