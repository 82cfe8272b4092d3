#pragma once
// Batch compilation: many programs of the language in one go (blanks, typical
// operations, source programs, or everything), with one progress window, counts
// of what compiled, failed and was up to date, an optional question after a
// failure and timed lines in the compile log. Every item's failure is reported
// by the compiler into the error window; the batch only counts it and goes on
// unless its flags say otherwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TUiObject;

// Batch flags.
enum : uint16_t {
  kBatchAsk = 0x0001,          // after a failure ask whether to go on (with kBatchBreak)
  kBatchBreak = 0x0002,        // a failure stops the batch
  kBatchSummary = 0x0004,      // an information box at the end
  kBatchOneWindow = 0x0008,    // errors of all items gather in one error window
  kBatchLog = 0x0010,          // start and finish lines in the compile log
  kBatchInner = 0x0020,        // the caller has set the error-window switches
  kBatchMinimal = 0x0040,      // only items whose code is out of date
  kBatchKclFirst = 0x0080,     // closed libraries before source libraries
  kBatchNoProgress = 0x0100,   // no compiler progress window per item
  kBatchNoWarnings = 0x0200,
  kBatchFileList = 0x0400,     // the code list file beside each code file
  kBatchSyncKcl = 0x0800,      // closed libraries synchronised first
};
// Service commands and start-up compile actions.
constexpr uint16_t kServiceBatchFlags = 283;

uint16_t GetBatchDefaultFlags();
// Menu commands, the blank chooser and the typical-operations editor.
uint16_t GetInteractiveCompileFlags();
uint32_t BatchToCompileFlags(uint16_t flags);

// Option words (MINIMAL, FORCE, ASK, NOASK, BREAK, NOBREAK, STATUS, NOSTATUS,
// KCLFIRST, NOWARN, FLIST), any case, separated by "," or ";".
void ParseCompileOptions(std::string_view words, uint16_t& flags);
// "{words}:path", "{words}" (no path) or a plain path.
void ParseCompileRequest(std::string_view request, uint16_t& flags, std::string& path);

// The program-wide counters that programs read as batch_success, batch_errors
// and batch_skip. An up-to-date item counts as a success and as skipped.
struct TBatchCounts {
  int32_t success = 0, failures = 0, skipped = 0;
};
void ResetBatchCounters();
void AddBatchCounters(const TBatchCounts& counts);
int32_t GetBatchSuccess();
int32_t GetBatchErrors();
int32_t GetBatchSkipped();

// The error-window switches for the length of a batch step (nothing with kBatchInner).
class TBatchScope {
 public:
  explicit TBatchScope(uint16_t flags);
  ~TBatchScope();
  TBatchScope(const TBatchScope&) = delete;
  TBatchScope& operator=(const TBatchScope&) = delete;

 private:
  bool active_;
  bool keep_, compileMode_, compileLog_;
};

// "title - начало" now and "title - завершение: N.NNN сек." when it ends (kBatchLog only).
class TBatchLogEntry {
 public:
  TBatchLogEntry(std::string title, uint16_t flags);
  ~TBatchLogEntry();
  TBatchLogEntry(const TBatchLogEntry&) = delete;
  TBatchLogEntry& operator=(const TBatchLogEntry&) = delete;

 private:
  std::string title_;
  int64_t start_ = 0;
  bool on_;
};

// What the window layer shows; without it a batch shows no progress and asks
// with a plain Yes/No box.
struct TBatchUiHooks {
  void* (*ProgressOpen)(int32_t total, uint16_t titleText) = nullptr;
  bool (*ProgressStep)(void* progress, int32_t done) = nullptr;  // false: stop pressed
  void (*ProgressClose)(void* progress) = nullptr;
  // 0 stop, 1 go on, 2 go on without asking again.
  int (*AskContinue)(const std::string& text) = nullptr;
  // The folder chosen, empty when cancelled.
  std::string (*SelectFolder)(TUiObject* owner, const std::string& title, const std::string& start) = nullptr;
};
void SetBatchUiHooks(const TBatchUiHooks& hooks);
const TBatchUiHooks& BatchUiHooks();

// Blanks and typical operations are compiled by their own subsystems, which
// install these; without them their batches report that they cannot run.
struct TBatchBlank {
  std::string File;   // absolute, upper-cased
  std::string Title;
  bool Compiled = false;  // set to compiled mode
};
struct TBatchTipOp {
  std::string Name;
  bool Finished = true;
  const void* Definition = nullptr;  // the subsystem's own
};
struct TBatchDocumentHooks {
  bool (*AllBlanks)(std::vector<TBatchBlank>& blanks) = nullptr;   // loaded when needed
  std::string (*FindBlankFile)(const std::string& mask) = nullptr;  // in the blank folders
  int (*CompileBlank)(const TBatchBlank& blank, bool minimal, uint32_t compileFlags) = nullptr;
  // The program-wide definitions (loaded when absent), or those of files.
  bool (*TipOpDefs)(std::vector<TBatchTipOp>& ops) = nullptr;
  bool (*ReadTipOpFiles)(const std::vector<std::string>& files, std::vector<TBatchTipOp>& ops) = nullptr;
  int (*CompileTipOp)(const TBatchTipOp& op, bool minimal, uint32_t compileFlags) = nullptr;
};
void SetBatchDocumentHooks(const TBatchDocumentHooks& hooks);
const TBatchDocumentHooks& BatchDocumentHooks();

// One step over a list of items, of kind 0 blanks, 1 typical operations, 2
// source programs. compile answers 0 compiled, 1 failed, 2 up to date, 3 not
// applicable, and names the item for the question. False when stopped.
using TBatchCompileItem = int (*)(void* context, size_t index, std::string& name);
bool RunBatchStep(int kind, size_t count, TBatchCompileItem compile, void* context, uint16_t flags);

// Files matching a path or mask, in name order, with those of subfolders when asked.
std::vector<std::string> CollectFiles(std::string_view pattern, bool subfolders);

//--- Whole batches and batches over a path or mask
bool AutoSyncLibs(TUiObject* owner, uint16_t flags);
void CompileAllBlanks(uint16_t flags);
void CompileBlanksMatching(std::string_view mask, uint16_t flags, bool ownBatch);
void CompileBlankFile(std::string_view mask, uint16_t flags);
void CompileBlankWithLog(std::string_view file, uint16_t flags);
void CompileAllTop(uint16_t flags);
void CompileTopFile(std::string_view mask, uint16_t flags);
void CompileTipOpFile(std::string_view file, uint16_t flags);
void CompileAllSources(uint16_t flags);
void CompileSourceFile(std::string_view mask, uint16_t flags);
int CompileOneSource(std::string_view name, uint16_t flags);
bool CompileSourceWithLog(std::string_view name, uint16_t flags);
void CompileEverything(uint16_t flags);
