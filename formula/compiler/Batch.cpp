/*
 * Runs batch compilation of source programs, blanks and typical operations, and keeps the success,
 * failure and skip counts. The batch entry points collect their items and pass them with a
 * callback to one common walk, which handles progress, questions after failures and the summary,
 * then adds its counts to the shared counters. Blanks and typical operations are reached through
 * document hooks that must be set beforehand, while the user interface hooks are optional. Library
 * synchronisation has to come before the counters are reset, since its failures are read from the
 * same counters. Scope objects switch the error mode and write the log lines, so both are finished
 * on every return path.
 */
#include "formula/compiler/Batch.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/KclSync.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"

namespace {

// Shared by all batches: the walk adds to it at its end, and a batch that wants its own figures
// must reset it first.
TBatchCounts gCounters;
TBatchUiHooks gUi;
TBatchDocumentHooks gDocs;

std::string Text(uint16_t n) { return trw::UiText(n); }

// Only the first "%s" is replaced; a text without one is returned unchanged.
std::string WithCount(uint16_t text, int32_t n) {
  std::string t = Text(text);
  size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, std::to_string(n));
  return t;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The texts of the three kinds.
struct TKindTexts {
  uint16_t progress, success, failure, found, question;
};
// The rows are indexed by the kind constants below, so both must keep the same order.
constexpr TKindTexts kKinds[] = {{22210, 22215, 22216, 22213, 22214},
                                 {22211, 22219, 22220, 22217, 22218},
                                 {22266, 22269, 22270, 22267, 22268}};
enum { kKindBlanks = 0, kKindTop = 1, kKindSources = 2 };

void ShowSummary(uint16_t successText, uint16_t failureText, int32_t success, int32_t failures) {
  std::string text = WithCount(successText, success);
  if (failures > 0) text += "\r" + WithCount(failureText, failures);
  ShowInfoBox(nullptr, text);
}

// 0 stop, 1 go on, 2 go on without asking.
int AskContinueBatch(const std::string& text) {
  // The hook may give all three answers. The plain yes/no box can only give 1 or 0, so without the
  // hook each further failure asks again.
  if (gUi.AskContinue) return gUi.AskContinue(text);
  return AskYesNo(nullptr, text, kMbWarning) ? 1 : 0;
}

// Without the blank or typical-operation subsystem their batches cannot run:
// said, with what was asked, instead of reporting nothing done as success.
void ReportUnavailable(const char* what, std::string_view path) {
  std::string text = what;
  if (!path.empty()) text += ": " + std::string(path);
  ReportNoModuleText(text.c_str(), kMsgFatalError);
}

}  // namespace

//--- Flags and requests

uint16_t GetBatchDefaultFlags() {
  uint16_t flags = 0;
  std::string ini = AppIniPath();
  if (IniReadBool(ini, "Develop", "KCLFirst", false)) flags |= kBatchKclFirst;
  if (IniReadBool(ini, "Develop", "FList", false)) flags |= kBatchFileList;
  if (IniReadBool(ini, "Develop", "AutoSyncKCL", false)) flags |= kBatchSyncKcl;
  return flags;
}

uint16_t GetInteractiveCompileFlags() { return GetBatchDefaultFlags() | 0x010F; }

uint32_t BatchToCompileFlags(uint16_t flags) {
  uint32_t c = 0;
  // The batch flag is negative and the compiler flag positive: progress is shown unless it was
  // switched off.
  if (!(flags & kBatchNoProgress)) c |= kFlagShowProgress;
  if (flags & kBatchKclFirst) c |= kFlagPreferClosed;
  if (flags & kBatchNoWarnings) c |= kFlagNoWarnings;
  if (flags & kBatchFileList) c |= kFlagUsedFiles;
  return c;
}

// Words are separated by commas or semicolons and compared in capitals, without trimming, so a
// word with a space beside it does not match. Unknown words are ignored. Words apply from left to
// right on top of the flags passed in: "ASK,NOASK" ends with asking off.
void ParseCompileOptions(std::string_view words, uint16_t& flags) {
  static const struct {
    const char* word;
    uint16_t set, clear;
  } kWords[] = {{"MINIMAL", kBatchMinimal, 0},     {"FORCE", 0, kBatchMinimal},
                {"ASK", kBatchAsk, 0},             {"NOASK", 0, kBatchAsk},
                {"BREAK", kBatchBreak, 0},         {"NOBREAK", 0, kBatchBreak},
                {"STATUS", 0, kBatchNoProgress},   {"NOSTATUS", kBatchNoProgress, 0},
                {"KCLFIRST", kBatchKclFirst, 0},   {"NOWARN", kBatchNoWarnings, 0},
                {"FLIST", kBatchFileList, 0}};
  size_t from = 0;
  // The "<=" lets the last, possibly empty, word be handled; after it, from becomes size + 1 and
  // the loop ends.
  while (from <= words.size()) {
    size_t end = words.find_first_of(",;", from);
    if (end == std::string_view::npos) end = words.size();
    std::string word = trw::Upper(std::string(words.substr(from, end - from)));
    for (const auto& w : kWords)
      if (word == w.word) flags = uint16_t((flags | w.set) & ~w.clear);
    from = end + 1;
  }
}

// Splits "{options}:path". "{FORCE}:A" clears the minimal flag and gives the path "A"; "{FORCE}"
// alone gives an empty path. Without a leading brace or any closing one, the whole text is the
// path and the flags stay as they were.
void ParseCompileRequest(std::string_view request, uint16_t& flags, std::string& path) {
  size_t close = request.find('}');
  if (request.empty() || request[0] != '{' || close == std::string_view::npos) {
    path = std::string(request);
    return;
  }
  ParseCompileOptions(request.substr(1, close - 1), flags);
  // The path counts only after a colon directly behind the brace; anything else there is dropped
  // and the path is empty.
  path = close + 1 < request.size() && request[close + 1] == ':' ? std::string(request.substr(close + 2))
                                                                  : std::string();
}

//--- Counters, scope, log

void ResetBatchCounters() { gCounters = {}; }
void AddBatchCounters(const TBatchCounts& c) {
  gCounters.success += c.success;
  gCounters.failures += c.failures;
  gCounters.skipped += c.skipped;
}
int32_t GetBatchSuccess() { return gCounters.success; }
int32_t GetBatchErrors() { return gCounters.failures; }
int32_t GetBatchSkipped() { return gCounters.skipped; }

// An inner batch leaves the error mode to the scope around it. An outer one keeps the previous
// three settings, and the destructor puts them back, so scopes must end in the reverse order of
// their start.
TBatchScope::TBatchScope(uint16_t flags) : active_(!(flags & kBatchInner)) {
  if (!active_) return;
  TCompileErrorMode saved = BeginCompileErrorMode(flags & kBatchOneWindow, flags & kBatchLog);
  keep_ = saved.keep;
  compileMode_ = saved.compileMode;
  compileLog_ = saved.compileLog;
}

TBatchScope::~TBatchScope() {
  if (active_) EndCompileErrorMode({keep_, compileMode_, compileLog_});
}

// Writes the starting line now and leaves the closing line with the elapsed time to the
// destructor. Without the log flag neither is written and the stopwatch is not read.
TBatchLogEntry::TBatchLogEntry(std::string title, uint16_t flags)
    : title_(std::move(title)), on_(flags & kBatchLog) {
  if (!on_) return;
  start_ = StopwatchNow();
  WriteCompileLine(title_ + " - начало"_ru);
}

TBatchLogEntry::~TBatchLogEntry() {
  if (on_) WriteCompileLine(title_ + " - завершение: "_ru + FormatSeconds(StopwatchElapsed(start_)));
}

void SetBatchUiHooks(const TBatchUiHooks& hooks) { gUi = hooks; }
const TBatchUiHooks& BatchUiHooks() { return gUi; }
void SetBatchDocumentHooks(const TBatchDocumentHooks& hooks) { gDocs = hooks; }
const TBatchDocumentHooks& BatchDocumentHooks() { return gDocs; }

//--- The walk

bool RunBatchStep(int kind, size_t count, TBatchCompileItem compile, void* context, uint16_t flags) {
  // The callback's result decides the counting: 0 is a success, 1 a failure, 2 a success that is
  // also counted as skipped, and any other value, such as the 3 of the item callbacks, is not
  // counted at all. The kind indexes the text table directly and must be one of the three
  // constants.
  const TKindTexts& texts = kKinds[kind];
  TBatchCounts step;
  bool stopped = false;
  {
    TBatchScope scope(flags);
    // Without the break flag the walk passes every failure silently and the ask flag has no
    // effect. With it, a failure either asks or, if asking is off, stops the walk.
    bool goOn = !(flags & kBatchBreak);
    void* progress = gUi.ProgressOpen ? gUi.ProgressOpen(int32_t(count), texts.progress) : nullptr;
    for (size_t i = 0; i < count && !stopped; ++i) {
      std::string name;
      int result = compile(context, i, name);
      if (result == 0 || result == 2) ++step.success;
      if (result == 2) ++step.skipped;
      if (result == 1) {
        ++step.failures;
        if (!goOn) {
          if (!(flags & kBatchAsk)) {
            stopped = true;
          } else {
            // The count includes the failure just met, and the name is the one the callback filled
            // in, so callbacks must set it before they can fail.
            std::string question = WithCount(texts.failure, step.failures) + "\r" + Text(texts.found) + " " +
                                   Quoted(name) + "." + (kind == kKindSources ? "\r \r" : "\r\r") +
                                   Text(texts.question);
            int answer = AskContinueBatch(question);
            if (answer == 0) stopped = true;
            // Answer 1 leaves goOn false, so the next failure asks again; 2 ends the questions for
            // the rest of this walk.
            if (answer == 2) goOn = true;
          }
        }
      }
      // A false result from the progress hook stops the walk, just like answer 0. Without an open
      // progress object this is skipped.
      if (progress && gUi.ProgressStep && !gUi.ProgressStep(progress, int32_t(i + 1))) stopped = true;
    }
    if (progress && gUi.ProgressClose) gUi.ProgressClose(progress);
    // Shown after a stopped walk too, but not when nothing was counted, for example when each item
    // returned 3.
    if ((flags & kBatchSummary) && step.success + step.failures > 0)
      ShowSummary(texts.success, texts.failure, step.success, step.failures);
  }
  // Items done before a stop still count. The counters are added to, not replaced, so several
  // walks can share one total.
  AddBatchCounters(step);
  return !stopped;
}

std::vector<std::string> CollectFiles(std::string_view pattern, bool subfolders) {
  std::vector<std::string> files;
  std::string folder = DirPart(pattern), mask = FileNamePart(pattern);
  std::vector<std::string> folders{folder};
  // The list grows while it is walked, so folders are visited level by level. An index is used
  // because push_back may move the elements.
  for (size_t f = 0; f < folders.size(); ++f) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(JoinDirFile(folders[f], mask).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          files.push_back(trw::Upper(JoinDirFile(folders[f], data.cFileName)));
      } while (FindNextFileA(find, &data));
      FindClose(find);
    }
    if (!subfolders) continue;
    // A second search with "*" is needed, since the file mask would hide subfolders whose names do
    // not match it. It runs even if the folder held no matching file.
    find = FindFirstFileA(JoinDirFile(folders[f], "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      std::string name = data.cFileName;
      // "." and ".." must be left out, or the walk would return to the same folders without end.
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
        folders.push_back(JoinDirFile(folders[f], name));
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // The system promises no order of found files; sorting the capitalised paths makes the compile
  // order repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// Tells whether the batch may go on: true when no synchronisation was asked for or no failure is
// counted, otherwise as the user answers. Callers must call it before resetting the counters,
// which are read here. The summary flag is removed so that the synchronisation shows no box of its
// own.
bool AutoSyncLibs(TUiObject* owner, uint16_t flags) {
  if (!(flags & kBatchSyncKcl)) return true;
  SyncAllLibs(uint16_t(flags & ~kBatchSummary));
  int32_t failures = GetBatchErrors();
  if (failures == 0) return true;
  std::string text = Text(22334);
  size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(failures));
  return AskYesNo(owner, text, kMbError | kMbDefButton2);
}

//--- Source programs

int CompileOneSource(std::string_view name, uint16_t flags) {
  std::string source = GetSourceFileName(name);
  return CompileSourceForBatch(nullptr, source, PStr(FileNamePart(source)), BatchToCompileFlags(flags),
                               flags & kBatchMinimal, true);
}

void CompileSourceFile(std::string_view mask, uint16_t flags) {
  TBatchLogEntry log(Text(22109) + " " + Quoted(mask), flags);
  ResetBatchCounters();
  // Subfolders of the program folder are searched too. The context may live on the stack, because
  // the walk finishes before this method returns.
  std::vector<std::string> files = CollectFiles(GetSourceFileName(mask), true);
  struct Context {
    std::vector<std::string>* files;
    uint16_t flags;
  } context{&files, flags};
  RunBatchStep(kKindSources, files.size(),
               [](void* p, size_t i, std::string& name) {
                 auto* c = static_cast<Context*>(p);
                 // Set before compiling, so that a question about a failure can name the file.
                 name = (*c->files)[i];
                 return CompileOneSource(name, c->flags);
               },
               &context, flags);
}

void CompileAllSources(uint16_t flags) {
  if (!AutoSyncLibs(nullptr, flags)) return;
  TBatchLogEntry log(Text(15124), flags);
  // Clears what the synchronisation counted, so its figures do not mix with those of the programs.
  ResetBatchCounters();
  CompileSourceFile("*", flags);
}

// Compiles one program without the walk: no question, progress hook or summary. The counters are
// not reset, so results of repeated calls add up. Only result 1 makes it false.
bool CompileSourceWithLog(std::string_view name, uint16_t flags) {
  TBatchLogEntry log(Text(22109) + " " + Quoted(name), flags);
  // Declared after the log entry and so destroyed first: the error mode is restored before the
  // closing log line is written.
  TBatchScope scope(flags);
  int result = CompileOneSource(name, flags);
  // Order is success, failures, skipped: result 2 adds 1, 0, 1 and result 0 adds 1, 0, 0.
  AddBatchCounters({result == 0 || result == 2, result == 1, result == 2});
  return result != 1;
}

//--- Blanks

namespace {

struct TBlankContext {
  std::vector<TBatchBlank>* blanks;
  std::string mask;
  uint16_t flags;
};

int CompileBlankItem(void* p, size_t i, std::string& name) {
  auto* c = static_cast<TBlankContext*>(p);
  const TBatchBlank& b = (*c->blanks)[i];
  name = b.Title;
  // 3 keeps a blank outside the compiled mode, or below outside the mask, from being counted.
  if (!b.Compiled) return 3;
  // The mask was capitalised when the context was made, so the file name is capitalised here to
  // match regardless of case. An empty mask takes all blanks.
  if (!c->mask.empty() && !EnvWildcardMatch(PStr(c->mask), PStr(trw::Upper(FileNamePart(b.File))))) return 3;
  return gDocs.CompileBlank(b, c->flags & kBatchMinimal, BatchToCompileFlags(c->flags));
}

// One blank file: a file the blank list lacks fails, one not in compiled mode passes.
int CompileOneBlank(const std::string& file, uint16_t flags, std::string& name) {
  std::vector<TBatchBlank> blanks;
  // The file name stands in until the title is known, so both failure returns still have something
  // to show.
  name = FileNamePart(file);
  if (!gDocs.AllBlanks(blanks)) return 1;
  for (const TBatchBlank& b : blanks) {
    // Both sides are capitalised because the collected paths are in capitals while the blank list
    // may not be.
    if (trw::Upper(b.File) != trw::Upper(file)) continue;
    name = b.Title;
    // Here a blank not in compiled mode returns 0 and counts as a success, unlike the 3 of the
    // walk over the whole list.
    return b.Compiled ? gDocs.CompileBlank(b, flags & kBatchMinimal, BatchToCompileFlags(flags)) : 0;
  }
  return 1;
}

bool BlanksAvailable(std::string_view path) {
  // The three hooks are tested together because the code behind this check calls them without
  // testing again.
  if (gDocs.AllBlanks && gDocs.CompileBlank && gDocs.FindBlankFile) return true;
  ReportUnavailable("Компиляция бланков недоступна"_ru, path);
  return false;
}

bool TipOpsAvailable(std::string_view path) {
  if (gDocs.TipOpDefs && gDocs.ReadTipOpFiles && gDocs.CompileTipOp) return true;
  ReportUnavailable("Компиляция типовых операций недоступна"_ru, path);
  return false;
}

}  // namespace

void CompileBlanksMatching(std::string_view mask, uint16_t flags, bool ownBatch) {
  if (!BlanksAvailable(mask)) return;
  TBatchLogEntry log(Text(22109) + " " + std::string(mask), flags);
  // A caller that has already reset the counters passes false and keeps control of them.
  if (ownBatch) ResetBatchCounters();
  std::vector<TBatchBlank> blanks;
  if (!gDocs.AllBlanks(blanks)) return;
  TBlankContext context{&blanks, trw::Upper(std::string(mask)), flags};
  RunBatchStep(kKindBlanks, blanks.size(), CompileBlankItem, &context, flags);
}

void CompileAllBlanks(uint16_t flags) {
  if (!AutoSyncLibs(nullptr, flags)) return;
  TBatchLogEntry log(Text(14975), flags);
  ResetBatchCounters();
  TLexerState state;
  // The lexer state is kept around the whole walk, so a compilation in progress can continue where
  // it was.
  SaveLexerState(state);
  CompileBlanksMatching("", flags, false);
  RestoreLexerState(state);
}

void CompileBlankFile(std::string_view mask, uint16_t flags) {
  if (!BlanksAvailable(mask)) return;
  TBatchLogEntry log(Text(22109) + " " + Quoted(mask), flags);
  ResetBatchCounters();
  // The hook turns the mask into a path first; only that one folder is searched, without
  // subfolders.
  std::vector<std::string> files = CollectFiles(gDocs.FindBlankFile(std::string(mask)), false);
  struct Context {
    std::vector<std::string>* files;
    uint16_t flags;
  } context{&files, flags};
  RunBatchStep(kKindBlanks, files.size(),
               [](void* p, size_t i, std::string& name) {
                 auto* c = static_cast<Context*>(p);
                 return CompileOneBlank((*c->files)[i], c->flags, name);
               },
               &context, flags);
}

void CompileBlankWithLog(std::string_view file, uint16_t flags) {
  if (!BlanksAvailable(file)) return;
  TBatchLogEntry log(Text(22109) + " " + Quoted(file), flags);
  TBatchScope scope(flags);
  std::string name;
  // Goes straight to the blank's file, so its result is added to the running counters without a
  // reset.
  int result = CompileOneBlank(gDocs.FindBlankFile(std::string(file)), flags, name);
  AddBatchCounters({result == 0 || result == 2, result == 1, result == 2});
}

//--- Typical operations

namespace {

struct TTipOpContext {
  std::vector<TBatchTipOp>* ops;
  uint16_t flags;
};

int CompileTipOpItem(void* p, size_t i, std::string& name) {
  auto* c = static_cast<TTipOpContext*>(p);
  const TBatchTipOp& op = (*c->ops)[i];
  name = op.Name;
  // An unfinished operation is passed over and not counted.
  if (!op.Finished) return 3;
  return gDocs.CompileTipOp(op, c->flags & kBatchMinimal, BatchToCompileFlags(c->flags));
}

bool CompileTipOps(std::vector<TBatchTipOp>& ops, uint16_t flags) {
  TTipOpContext context{&ops, flags};
  return RunBatchStep(kKindTop, ops.size(), CompileTipOpItem, &context, flags);
}

void CompileTipOpFiles(const std::vector<std::string>& files, uint16_t flags) {
  std::vector<TBatchTipOp> ops;
  TLexerState state;
  // Saved before the reading, not just before the compiling, and restored even when the files
  // cannot be read.
  SaveLexerState(state);
  if (gDocs.ReadTipOpFiles(files, ops)) CompileTipOps(ops, flags);
  RestoreLexerState(state);
}

}  // namespace

void CompileTipOpFile(std::string_view file, uint16_t flags) {
  if (!TipOpsAvailable(file)) return;
  TBatchLogEntry log(Text(22109) + " " + Quoted(FileNamePart(file)), flags);
  ResetBatchCounters();
  // The name is passed on as it stands, without a search of the folder; the mask version below
  // expands wildcards.
  CompileTipOpFiles({std::string(file)}, flags);
}

void CompileTopFile(std::string_view mask, uint16_t flags) {
  if (!TipOpsAvailable(mask)) return;
  TBatchLogEntry log(Text(22109) + " " + Quoted(mask), flags);
  ResetBatchCounters();
  CompileTipOpFiles(CollectFiles(mask, false), flags);
}

void CompileAllTop(uint16_t flags) {
  if (!AutoSyncLibs(nullptr, flags)) return;
  if (!TipOpsAvailable({})) return;
  TBatchLogEntry log(Text(14977), flags);
  ResetBatchCounters();
  std::vector<TBatchTipOp> ops;
  gDocs.TipOpDefs(ops);
  char current[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof current, current);
  // On success the call returns the length without the closing zero; 0 means failure, and a value
  // not below the buffer size means the path did not fit. In both bad cases the text stays empty
  // and the current folder is left out.
  std::string here = n && n < sizeof current ? StripTrailingBackslash(std::string(current, n)) : std::string();
  // Typical operations lying in the current folder are compiled after the list.
  if (!here.empty() && trw::Upper(here) != trw::Upper(StripTrailingBackslash(ExpandPath(GetTopDir())))) {
    // Reached only when the current folder differs from the standard one, compared in capitals and
    // without a trailing backslash, so the same files are not collected from both.
    std::vector<TBatchTipOp> local;
    TLexerState state;
    SaveLexerState(state);
    if (gDocs.ReadTipOpFiles(CollectFiles(JoinDirFile(here, "*.TOP"), false), local))
      ops.insert(ops.end(), local.begin(), local.end());
    RestoreLexerState(state);
  }
  CompileTipOps(ops, flags);
}

//--- Everything

void CompileEverything(uint16_t flags) {
  if (!AutoSyncLibs(nullptr, flags)) return;
  {
    TBatchLogEntry log(Text(flags & kBatchMinimal ? 15328 : 15326), flags);
    ResetBatchCounters();
    // The libraries were synchronised once above, and a single summary follows at the end, so
    // neither flag may reach the separate kinds.
    uint16_t each = uint16_t(flags & ~(kBatchSummary | kBatchSyncKcl));
    // Each kind resets the counters when it starts: the sum is kept here.
    TBatchCounts total;
    // Runs one kind and takes its figures before the next one resets them. With successes of 3, 5
    // and 10 the total becomes 18. Since the sync flag is off and the hooks are tested beforehand,
    // each kind gets as far as its own reset, and no figures are taken twice.
    auto run = [&](void (*step)(uint16_t)) {
      step(each);
      total.success += GetBatchSuccess();
      total.failures += GetBatchErrors();
      total.skipped += GetBatchSkipped();
    };
    // Kinds whose subsystem is not in the program are left out.
    if (gDocs.TipOpDefs && gDocs.ReadTipOpFiles && gDocs.CompileTipOp) run(CompileAllTop);
    if (gDocs.AllBlanks && gDocs.CompileBlank && gDocs.FindBlankFile) run(CompileAllBlanks);
    run(CompileAllSources);
    // The counters still hold the last kind's figures; they are cleared before the total goes in,
    // so that callers read the sum of all kinds afterwards.
    ResetBatchCounters();
    AddBatchCounters(total);
  }
  // Stands outside the block so that the closing log line is written first and its time does not
  // include the wait for the box.
  if (flags & kBatchSummary) ShowSummary(22307, 22308, GetBatchSuccess(), GetBatchErrors());
}
