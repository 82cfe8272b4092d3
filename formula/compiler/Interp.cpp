// The direct interpreter: runs, statements and the control statements.
#include "formula/compiler/Interp.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "accounting/PlScet.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "database/TDbTable.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/InterpInternal.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/Libraries.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"
#include "formula/runtime/RunProgress.h"

namespace {

using M = TFormulaModule;
using Buffer = unsigned char[256];

// Keywords by their language library text numbers.
enum : uint16_t {
  kwCalc = 17072, kwEnd = 17073, kwIf = 17075, kwEndIf = 17076, kwElse = 17077, kwThen = 17078,
  kwLoop = 17083, kwWhile = 17084, kwFor = 17085, kwAccounts = 17086, kwEndLoop = 17087,
  kwEndFunction = 17126, kwStopAll = 17148, kwIndex = 17321,
};

bool (*gOpStore)(TModuleBase*, bool, bool, bool) = nullptr;

// A wait window closed on every way out; Step answers false once the user
// asked to stop.
class TRunWait {
 public:
  // Flags 0: no window.
  TRunWait(TFormulaModule* m, const unsigned char* text, int32_t total, uint16_t flags)
      : window_(flags ? OpenRunProgress(m, total, text, flags) : nullptr) {}
  // Of a run or a function call, unless the module runs without one.
  static uint16_t RunFlags(TFormulaModule* m) { return m->NoWait ? 0 : m->LongWait ? 0xC001 : 0x8001; }
  TRunWait(const TRunWait&) = delete;
  TRunWait& operator=(const TRunWait&) = delete;
  ~TRunWait() { CloseRunProgress(window_); }
  bool Step(int32_t done) { return StepRunProgress(window_, done); }

 private:
  void* window_ = nullptr;
};

M* AsFormula(TModuleBase* m) { return dynamic_cast<M*>(m); }

void Syntax(M* m, std::string_view text) {
  SyncReaderPosition(m);
  ReportError(m, text, kMsgSyntaxError);
}

void SyntaxNumber(M* m, uint16_t number) {
  PStr text;
  PStrFromResId(number, text);
  SyncReaderPosition(m);
  ReportSyntaxError(m, text);
}

bool StopRequested(M* m) { return IsExitOrStop(m); }

// The end of the input, or a damaged comment (reported): false.
bool AtTextEnd(M* m, bool& atEnd) { return SkipBlanksOrEnd(m, atEnd); }

// КОНЕЦ closes the section: inside a construct it stands for the end of the
// text, so a missing closing keyword is named as such. Called at a token;
// nothing is consumed.
bool AtSectionEnd(M* m) {
  uint16_t pos = ReaderPos();
  if (!TryKeyword(m, kwEnd)) return false;
  SetReaderPos(pos);
  return true;
}

// Inside a construct the end of the text, or the section's КОНЕЦ, means its
// closing keyword is missing: reported, false. False also after a damaged comment.
bool NotAtEnd(M* m, uint16_t open, int32_t line) {
  bool atEnd = false;
  if (!AtTextEnd(m, atEnd)) return false;
  if (!atEnd && !AtSectionEnd(m)) return true;
  SyncReaderPosition(m);
  if (open == kwIf) ReportMissingEndIf(m, line);
  else ReportMissingEndLoop(m, line);
  return false;
}

// Passes a word or a string literal whole, any other character alone, so a
// keyword inside a name or a text is never taken for one.
void PassToken(M* m) {
  const unsigned char* line = ReaderLine();
  uint16_t pos = ReaderPos();
  uint8_t c = ReaderPeek();
  if (IsIdentStart(c)) {
    while (pos <= line[0] && IsIdentChar(line[pos])) ++pos;
  } else if (c == '"') {
    ++pos;
    while (pos <= line[0] && line[pos] != '"') ++pos;
    ++pos;
  } else {
    ++pos;
  }
  SetReaderPos(pos);
}

// Skips to the keyword that closes an open one at level 1; with stopAtElse an
// ИНАЧЕ of that level ends the skip too (atElse tells).
bool SkipToClose(M* m, uint16_t open, uint16_t close, int32_t line, bool stopAtElse, bool* atElse) {
  if (atElse) *atElse = false;
  int level = 1;
  for (;;) {
    if (!NotAtEnd(m, open, line)) return false;
    if (TryKeyword(m, close)) {
      if (--level == 0) return true;
    } else if (TryKeyword(m, open)) {
      ++level;
    } else if (open == kwIf && TryKeyword(m, kwElse)) {
      if (level == 1 && stopAtElse) {
        *atElse = true;
        return true;
      }
    } else {
      PassToken(m);
    }
  }
}

bool SkipToEndIf(M* m, int32_t line, bool stopAtElse, bool& atElse) {
  return SkipToClose(m, kwIf, kwEndIf, line, stopAtElse, &atElse);
}
bool SkipToEndLoop(M* m, int32_t line) { return SkipToClose(m, kwLoop, kwEndLoop, line, false, nullptr); }

// Statements up to the closing keyword; false when one failed.
enum class TBodyEnd { Closed, Else, Flag };
bool RunBlock(M* m, uint16_t close, bool elseCloses, TBodyEnd& how, int32_t line) {
  for (;;) {
    if (!NotAtEnd(m, kwIf, line)) return false;
    if (TryKeyword(m, close)) {
      how = TBodyEnd::Closed;
      return true;
    }
    if (elseCloses && TryKeyword(m, kwElse)) {
      how = TBodyEnd::Else;
      return true;
    }
    if (!RunStatement(m)) return false;
    if (StopRequested(m) || IsBreakSet() || IsContinueSet()) {
      how = TBodyEnd::Flag;
      return true;
    }
  }
}

//--- Loops

struct TLoopStart {
  int32_t line;
  uint16_t pos;
};
TLoopStart SaveLoopStart() { return {ReaderLineNo(), ReaderPos()}; }
bool GotoLoopStart(M* m, const TLoopStart& s) {
  if (!ReaderFetchLine(m, s.line)) return false;
  SetReaderPos(s.pos);
  return true;
}

// The body up to КОНЕЦ_ЦИКЛА; a break skips the rest of it.
bool RunLoopBody(M* m, int32_t loopLine) {
  for (;;) {
    if (!NotAtEnd(m, kwLoop, loopLine)) return false;
    if (TryKeyword(m, kwEndLoop)) return true;
    if (!RunStatement(m)) return false;
    if (StopRequested(m)) return true;
    if (IsContinueSet()) {
      *LoopNextFlag() = 0;
      return true;
    }
    if (IsBreakSet()) return SkipToEndLoop(m, loopLine);
  }
}

// A pass that ended by break, exit or stop ends the loop.
bool LoopEnds(M* m) { return IsBreakSet() || StopRequested(m); }

// After the last pass: the reader goes past КОНЕЦ_ЦИКЛА from the loop start.
bool LeaveLoop(M* m, const TLoopStart& start, int32_t loopLine) {
  if (LoopEnds(m)) return true;
  return GotoLoopStart(m, start) && SkipToEndLoop(m, loopLine);
}

bool WhileLoop(M* m, int32_t loopLine) {
  TLoopStart start = SaveLoopStart();
  for (;;) {
    bool condition = false;
    if (!ExpectChar(m, '(') || !EvalCondition(m, condition) || !ExpectChar(m, ')')) return false;
    if (!condition) return SkipToEndLoop(m, loopLine);
    if (!RunLoopBody(m, loopLine)) return false;
    if (LoopEnds(m)) return true;
    if (!GotoLoopStart(m, start)) return false;
  }
}

long double Num(const void* v) {
  long double x = 0;
  std::memcpy(&x, v, 10);
  return x;
}
void SetNum(void* v, long double x) { std::memcpy(v, &x, 10); }
uint16_t Day(const void* v) {
  uint16_t d;
  std::memcpy(&d, v, 2);
  return d;
}

bool ReadLoopName(M* m, PStr& name, bool& common) {
  return ExpectChar(m, '(') && ParseCompositeName(m, name, 31, common) && ExpectChar(m, '=');
}

bool ForLoop(M* m, int32_t loopLine) {
  PStr name;
  bool common = false;
  if (!ReadLoopName(m, name, common)) return false;
  Buffer current = {}, last = {}, third = {}, first = {};
  uint8_t type = 0;
  if (!EvalArg(m, current, type)) return false;
  std::memcpy(first, current, sizeof first);
  if (type != kTypeNumber && type != kTypeDate) {
    SyncReaderPosition(m);
    ReportPossibleType(m, (1u << kTypeNumber) | (1u << kTypeDate));
    return false;
  }
  if (!ExpectChar(m, ',') || !EvalArgOfType(m, last, type)) return false;
  long double step = 1;
  PStr caption;
  bool hasCaption = false;
  if (TryChar(m, ',')) {
    uint8_t t = 0;
    if (!EvalArg(m, third, t)) return false;
    if (t == kTypeNumber) {
      step = Num(third);
      if (TryChar(m, ',')) {
        Buffer text = {};
        if (!EvalArgOfType(m, text, kTypeString)) return false;
        std::memcpy(caption.b, text, size_t(text[0]) + 1);
        hasCaption = true;
      }
    } else if (t == kTypeString) {
      std::memcpy(caption.b, third, size_t(third[0]) + 1);
      hasCaption = true;
    } else {
      return false;
    }
  }
  if (!ExpectChar(m, ')')) return false;
  bool ascending = step >= 0;
  int32_t days = type == kTypeDate ? RoundToInt(step) : 0;
  if (!hasCaption) {
    PStr from, to;
    TypedValueToText(current, type, from);
    TypedValueToText(last, type, to);
    caption = JoinWithBlanks({"от"_ru, from.View(), "до"_ru, to.View()});
    if (caption.b[0] > 127) caption.b[0] = 127;
  }
  auto distance = [&](const void* v) -> int32_t {
    long double d = type == kTypeNumber ? std::fabs(Num(v) - Num(first))
                                        : std::abs(int32_t(Day(v)) - int32_t(Day(first)));
    return d < 2147483647.0L ? int32_t(std::lround(double(d))) : 2147483647;
  };
  TRunWait wait(m, caption.b, distance(last), 2);
  TLoopStart start = SaveLoopStart();
  for (;;) {
    int c = CompareTypedValues(current, last, type, false);
    if ((ascending && c > 0) || (!ascending && c < 0)) return LeaveLoop(m, start, loopLine);
    Buffer value = {};
    std::memcpy(value, current, sizeof value);
    uint8_t t = type;
    if (!AccessVariable(m, name, value, common, true, t)) return false;
    if (!RunLoopBody(m, loopLine)) return false;
    if (LoopEnds(m)) return true;
    if (!GotoLoopStart(m, start)) return false;
    if (type == kTypeNumber) {
      long double next = Num(current) + step;
      if (!std::isfinite(next)) return LeaveLoop(m, start, loopLine);
      SetNum(current, next);
    } else {
      // A day count leaving the calendar ends the loop instead of wrapping round.
      int32_t next = int32_t(Day(current)) + days;
      if (next < 0 || next > 0xFFFF) return LeaveLoop(m, start, loopLine);
      uint16_t d = uint16_t(next);
      std::memcpy(current, &d, 2);
    }
    if (!wait.Step(distance(current))) return false;
  }
}

bool AccountsLoop(M* m, int32_t loopLine) {
  PStr name;
  bool common = false;
  Buffer mask = {};
  if (!ReadLoopName(m, name, common) || !EvalArgOfType(m, mask, kTypeString) || !ExpectChar(m, ')'))
    return false;
  TLoopStart start = SaveLoopStart();
  bool failed = false;
  if (PlScetDb) {
    PStr caption = JoinWithBlanks({"Счета"_ru, std::string_view(reinterpret_cast<const char*>(mask + 1), mask[0])});
    TRunWait wait(m, caption.b, int32_t(GetRecordCount(PlScetDb)), 2);
    int32_t visited = 0;
    ForEachRecord(PlScetDb, [&](TDbRecord* record) {
      auto* account = static_cast<TCodeItem*>(record);
      if (!wait.Step(++visited)) return true;  // stopped: the walk ends, the loop stands
      if (!TextMatchesMasks(account->Code, mask, false)) return false;
      Buffer code = {};
      std::memcpy(code, account->Code.b, size_t(account->Code.b[0]) + 1);
      uint8_t t = kTypeString;
      if (!AccessVariable(m, name, code, common, true, t) || !GotoLoopStart(m, start) ||
          !RunLoopBody(m, loopLine)) {
        failed = true;
        return true;
      }
      return LoopEnds(m);
    });
  }
  if (failed) return false;
  return LeaveLoop(m, start, loopLine);
}

}  // namespace

bool IsBreakSet() { return LoopBreakRequested(); }
bool IsContinueSet() { return LoopContinueRequested(); }
void SetProgramOpStore(bool (*store)(TModuleBase*, bool, bool, bool)) { gOpStore = store; }

//--- Statements

bool IfStatementDirect(TModuleBase* base, void*, void*, uint8_t*) {
  M* m = AsFormula(base);
  if (!m) return false;
  TTextNesting nesting(m);
  if (!nesting.ok) return false;
  int32_t line = ReaderLineNo();
  bool condition = false;
  if (!EvalCondition(m, condition)) return false;
  if (!TryKeyword(m, kwThen)) {
    PStr word;
    PStrFromResId(kwThen, word);
    SyncReaderPosition(m);
    ReportExpected(m, word);
    return false;
  }
  bool atElse = false;
  TBodyEnd how;
  if (condition) {
    if (!RunBlock(m, kwEndIf, true, how, line)) return false;
    if (how == TBodyEnd::Else || (how == TBodyEnd::Flag && !StopRequested(m)))
      return SkipToEndIf(m, line, false, atElse);
    return true;
  }
  if (!SkipToEndIf(m, line, true, atElse)) return false;
  return !atElse || RunBlock(m, kwEndIf, false, how, line);
}

bool LoopStatementDirect(TModuleBase* base, void*, void*, uint8_t*) {
  M* m = AsFormula(base);
  if (!m) return false;
  TTextNesting nesting(m);
  if (!nesting.ok) return false;
  uint8_t brk = 0, cont = 0;
  uint8_t* savedBreak = LoopStopFlag();
  uint8_t* savedContinue = LoopNextFlag();
  LoopStopFlag() = &brk;
  LoopNextFlag() = &cont;
  int32_t line = ReaderLineNo();
  bool ok;
  if (TryKeyword(m, kwAccounts)) {
    ok = AccountsLoop(m, line);
  } else if (TryKeyword(m, kwWhile)) {
    ok = WhileLoop(m, line);
  } else if (TryKeyword(m, kwFor)) {
    ok = ForLoop(m, line);
  } else if (TryKeyword(m, kwIndex)) {
    SyntaxNumber(m, 22302);
    ok = false;
  } else {
    SyncReaderPosition(m);
    ReportExpectedLoopKind(m);
    ok = false;
  }
  LoopStopFlag() = savedBreak;
  LoopNextFlag() = savedContinue;
  return ok;
}

bool BreakStatementDirect(TModuleBase*, void*, void*, uint8_t*) {
  if (uint8_t* flag = LoopStopFlag()) *flag = 1;
  return true;
}

bool ContinueStatementDirect(TModuleBase*, void*, void*, uint8_t*) {
  if (uint8_t* flag = LoopNextFlag()) *flag = 1;
  return true;
}

bool ChoiceStatementDirect(TModuleBase* base, void*, void*, uint8_t*) {
  Syntax(AsFormula(base), "Оператор ВЫБОР не поддерживается интерпретатором"_ru);
  return false;
}

namespace {

// ++ and --: a number by one, a date by a day.
bool StepVariable(M* m, const PStr& name, bool common, int delta) {
  Buffer value = {};
  uint8_t type = 0;
  if (!AccessVariable(m, name, value, common, false, type)) return false;
  if (type == kTypeNumber) {
    SetNum(value, Num(value) + delta);
  } else if (type == kTypeDate) {
    uint16_t d = uint16_t(Day(value) + delta);
    std::memcpy(value, &d, 2);
  } else {
    SyncReaderPosition(m);
    ReportPossibleType(m, (1u << kTypeNumber) | (1u << kTypeDate));
    return false;
  }
  return AccessVariable(m, name, value, common, true, type);
}

// A member of the object a variable holds: a method called, or a field assigned.
bool MemberStatement(M* m, const PStr& name) {
  TTypedValue* item = nullptr;
  bool isCommon;
  int32_t index;
  if (!FindVariable(m, name, item, isCommon, index) || !item->IsObject() || !TryChar(m, '.')) return false;
  TTypedValue* member = nullptr;
  bool isMethod = false;
  if (!ParseMemberAccess(m, static_cast<TFormulaObject*>(item), member, isMethod)) return false;
  if (isMethod) {
    auto* entry = static_cast<TMethodEntry*>(member);
    BindMethodObject(m, entry);
    return entry->Call(m);
  }
  Buffer value = {};
  uint8_t type = 0;
  if (!ExpectChar(m, '=') || !EvalArg(m, value, type)) return false;
  return AssignVariable(m, member, value, type);
}

bool AssignmentStatement(M* m) {
  PStr name;
  bool common = false;
  if (!ParseCompositeName(m, name, 31, common)) return false;
  int32_t index;
  TMethodEntry* entry = nullptr;
  if (FindFunction(m, name, index, entry) && !(m->Kind == 2 && entry == m->CurrentFunction)) {
    BindMethodObject(m, entry);
    return entry->Call(m);
  }
  if (TryText(m, "++")) return StepVariable(m, name, common, 1);
  if (TryText(m, "--")) return StepVariable(m, name, common, -1);
  if (TextAhead(m, ".")) return MemberStatement(m, name);
  if (!ExpectChar(m, '=')) return false;
  Buffer value = {};
  uint8_t type = 0;
  if (!EvalArg(m, value, type)) return false;
  if (m->RunState && m->RunState->stop) return true;
  if (type == kTypeNumber && m->Rounding) SetNum(value, RoundDecimals(m->RoundDecimals, Num(value)));
  bool ok = AccessVariable(m, name, value, common, true, type);
  FreeTempObjects(m);
  return ok;
}

}  // namespace

namespace {

bool RunOneStatement(M* m) {
  if (TryChar(m, ';')) return true;
  if (const TBuiltinEntry* e = FindBuiltinAtText(true, m)) return CallBuiltinStatementDirect(m, e);
  if (const TBuiltinEntry* e = FindBuiltinAtText(false, m)) {
    Buffer result = {};
    uint8_t type = e->ResultType;
    bool ok = CallBuiltinDirect(m, e, result, &type);
    FreeTempObjects(m);
    return ok;
  }
  return AssignmentStatement(m);
}

}  // namespace

// A syntax error of the reader fails the statement even where the reader let
// the expression go on: after "unexpected end" it stands at the line's start.
bool RunStatement(M* m) {
  if (!m) return false;
  if (StopRequested(m)) return true;
  uint32_t reports = ReaderReportCount();
  return RunOneStatement(m) && ReaderReportCount() == reports;
}

bool RunStatementReported(M* m) {
  if (RunStatement(m)) return true;
  if (!IsCallLimitReached(GetRunState(m))) SyntaxNumber(m, 14654);
  if (m) FreeCurrentOperation(m->RunState);
  return false;
}

//--- Runs

bool PrepareDirectRun(M* m) {
  if (!m) return false;
  if (!m->NeedsPreparation) return true;
  if (m->SharesParentState()) {
    // A call's module uses the lists of its top module, which prepared them.
    m->NeedsPreparation = 0;
    return true;
  }
  if (m->Functions) m->Functions->DeleteAll();
  ClearPaths(m->Libraries);
  if (m->RedefinedNames) m->RedefinedNames->FreeAll();
  if (m->ObjectMethods) {
    m->ObjectMethods->FreeAll();
    if (!BuildObjectMethodTable(m->ObjectMethods)) return false;
  }
  m->NeedsPreparation = 0;
  return true;
}

namespace {

void ResetLoopFlags() {
  *DefaultLoopStopFlag() = 0;
  *DefaultLoopNextFlag() = 0;
  LoopStopFlag() = DefaultLoopStopFlag();
  LoopNextFlag() = DefaultLoopNextFlag();
}

void StoreOperation(TModuleBase* m, bool typical) {
  TRunState* state = GetRunState(m);
  if (gOpStore && state && state->currentOp) gOpStore(m, true, typical, typical);
  if (state && state->opPrepared && !state->opWritten) state->runIncomplete = 1;
}

// One section from the reader's position to КОНЕЦ, under a wait window of its
// own; ended tells that a stop or break ended the whole run, stopped that the
// user stopped it at the wait window.
bool RunSection(M* m, bool& ended, bool& stopped) {
  ended = stopped = false;
  int32_t first = ReaderLineNo();
  TRunWait wait(m, PStr("Обрабатывается бланк"_ru).b, m->LineCount() - first, TRunWait::RunFlags(m));
  m->Rounding = 0;
  for (;;) {
    bool atEnd = false;
    if (!AtTextEnd(m, atEnd)) return false;
    if (atEnd) {
      if (m->Kind == 0) return true;  // a plain text may end without КОНЕЦ
      SyntaxNumber(m, 14635);
      return false;
    }
    if (TryKeyword(m, kwEnd)) return true;
    if (!RunStatementReported(m)) return false;
    if (!wait.Step(ReaderLineNo() - first)) {
      stopped = true;
      return false;
    }
    if (StopRequested(m) || IsBreakSet()) {
      ended = true;
      return true;
    }
  }
}

}  // namespace

bool RunFormulaDirect(M* m) {
  if (!m) return false;
  m->Running = 1;
  bool ok = PrepareDirectRun(m);
  bool failed = !ok, userStopped = false;
  if (ok) {
    if (!m->KeepMessages) ClearModuleErrors(m);
    // A text run inside another run (ВЫРАЖЕНИЕ) keeps the nesting it started at.
    int32_t depth = m->RunState ? m->RunState->callDepth : 0;
    ClearRunState(m->RunState);
    if (m->RunState) m->RunState->callDepth = depth;
    m->ExitFlag = 0;
    ResetLoopFlags();
    gLangAbort = false;
    bool ended = false, stopped = false;
    int32_t line = 1;
    while (!ended && line <= m->LineCount()) {
      m->MultiLine = 0;
      if (!ReaderFetchLine(m, line)) {
        failed = true;
        break;
      }
      bool section = m->Kind == 0 || TryKeyword(m, kwCalc);
      if (!section) {
        ++line;
        continue;
      }
      m->MultiLine = 1;
      if (!RunSection(m, ended, stopped)) {
        failed = true;
        break;
      }
      line = ReaderLineNo() + 1;
    }
    if (!failed) StoreOperation(m, m->Kind == 1);
    if ((stopped || (!failed && m->RunState && m->RunState->stop)) && m->RunState) m->RunState->runIncomplete = 1;
    // The user's stop is no failure of the text: nothing to report.
    if (stopped) userStopped = true;
  }
  if (m->RunState) FreeCurrentOperation(m->RunState);
  m->Running = 0;
  m->MultiLine = 0;
  m->NeedsPreparation = 1;
  gLangAbort = false;
  if (failed && !userStopped) ReportError(m, "Ошибка выполнения формульного раздела"_ru, kMsgFatalError);
  return !failed;
}

bool RunFunctionDirect(M* m, int32_t line, uint16_t column, TFormulaObject* object) {
  if (!m || !EnterCall(m)) return false;
  m->Running = 1;
  m->ExitFlag = 0;
  if (object) m->CurrentObject = object;
  ResetLoopFlags();
  bool ok = ReaderFetchLine(m, line);
  TRunWait wait(m, PStr("Выполняется функция"_ru).b, m->LineCount() - line, TRunWait::RunFlags(m));
  if (ok) {
    SetReaderPos(column);
    m->MultiLine = 1;
    m->Rounding = 0;
    for (;;) {
      bool atEnd = false;
      if (!AtTextEnd(m, atEnd)) {
        ok = false;
        break;
      }
      if (atEnd || TryKeyword(m, kwEndFunction)) break;
      if (!RunStatementReported(m) || !wait.Step(ReaderLineNo() - line)) {
        ok = false;
        break;
      }
      if (StopRequested(m) || IsBreakSet()) break;
    }
    if (ok) {
      m->ExitFlag = 0;
      LeaveCall(m);
    }
  }
  m->Running = 0;
  m->MultiLine = 0;
  m->NeedsPreparation = 1;
  return ok;
}

void FinishRun(TModuleBase* m, bool failed, int lastArgument) {
  TRunState* state = GetRunState(m);
  if (!failed && gOpStore && state && state->currentOp) gOpStore(m, true, lastArgument != 0, lastArgument != 0);
  if (state && state->opPrepared && !state->opWritten) state->runIncomplete = 1;
  FreeCurrentOperation(state);
}

//--- Expressions

namespace {

// The plans of the texts evaluated lately (a filter evaluates one text for
// every record). A text is known by its characters, whether a module reads it
// and the type asked for; a nil plan: the text is read every time. Bounded:
// when full, every plan is dropped and the texts are noted again.
class TPlanCache {
 public:
  ~TPlanCache() { Clear(); }
  // The entry of a text; found false when the text was not noted yet.
  TEvalPlan** Find(std::string_view text, bool module, uint8_t type, bool& found) {
    // Plans remember which words were keywords and built-ins.
    if (keywords_ != KeywordGeneration() || builtins_ != BuiltinFuncGeneration()) {
      Clear();
      keywords_ = KeywordGeneration();
      builtins_ = BuiltinFuncGeneration();
    }
    if (last_ && last_->first.size() == text.size() + 2 && last_->first.back() == char(type) &&
        last_->first[text.size()] == char(module) && last_->first.compare(0, text.size(), text) == 0) {
      found = true;
      return &last_->second;
    }
    MakeKey(text, module, type);
    auto it = plans_.find(key_);
    found = it != plans_.end();
    if (!found) {
      if (plans_.size() >= kMaxPlans) Clear();
      it = plans_.emplace(key_, nullptr).first;
    }
    last_ = &*it;
    return &it->second;
  }
  // A nested evaluation may have changed the cache meanwhile: the entry is found again.
  void Keep(std::string_view text, bool module, uint8_t type, TEvalPlan* plan) {
    bool found = false;
    TEvalPlan** slot = Find(text, module, type, found);
    FreeEvalPlan(*slot);
    *slot = plan;
  }
  void Forget(std::string_view text, bool module, uint8_t type) {
    MakeKey(text, module, type);
    auto it = plans_.find(key_);
    if (it == plans_.end()) return;
    FreeEvalPlan(it->second);
    plans_.erase(it);
    last_ = nullptr;
  }
  void Clear() {
    for (auto& [key, plan] : plans_) FreeEvalPlan(plan);
    plans_.clear();
    last_ = nullptr;
  }

 private:
  void MakeKey(std::string_view text, bool module, uint8_t type) {
    key_.assign(text);
    key_ += char(module);
    key_ += char(type);
  }
  static constexpr size_t kMaxPlans = 64;
  std::unordered_map<std::string, TEvalPlan*> plans_;
  std::pair<const std::string, TEvalPlan*>* last_ = nullptr;
  std::string key_;
  uint32_t keywords_ = 0, builtins_ = 0;
};
TPlanCache gPlans;

// again: the text may be evaluated again, so its plan is followed or noted.
bool EvalText(TModuleBase* base, const char* text, void* value, uint8_t& type, bool again) {
  M* m = AsFormula(base);
  TLexerState saved;
  SaveLexerState(saved);
  std::string_view source(text ? text : "");
  PStr line(source);
  SetReaderText(line, 1);
  uint8_t wasRunning = 0, wasMulti = 0;
  if (m) {
    wasRunning = m->Running;
    wasMulti = m->MultiLine;
    m->Running = 0;
    m->MultiLine = 0;
    PrepareDirectRun(m);
  }
  TFreshEvaluation fresh;
  uint8_t t = type, asked = type;
  bool ofType = t != 0;
  bool read = false, whole = false;
  bool noted = false;
  TEvalPlan** plan = again ? gPlans.Find(source, m != nullptr, type, noted) : nullptr;
  bool planless = !again || (noted && !*plan);
  int planned = noted && *plan ? RunEvalPlan(*plan, m, value, t, ofType) : -1;
  if (planned >= 0) {
    read = whole = planned == 1;
    if (read) type = t;
  } else {
    // Not noted yet, or the plan no longer holds: the text is read and noted.
    bool note = !planless;
    if (note) gPlans.Forget(source, m != nullptr, asked);
    TEvalRecorder* previous = note ? BeginEvalRecording(m) : nullptr;
    read = ofType ? EvalArgOfType(m, value, t) : EvalArg(m, value, t);
    if (read) {
      bool atEnd = false;
      whole = SkipBlanksOrEnd(m, atEnd) && atEnd;
      type = t;
    }
    // A failed reading is noted again next time: it may have failed on a
    // name the program had not made yet.
    if (note) {
      TEvalPlan* made = EndEvalRecording(previous, read && whole);
      if (read && whole) gPlans.Keep(source, m != nullptr, asked, made);
      else gPlans.Forget(source, m != nullptr, asked);
    }
  }
  if (m) {
    m->Running = wasRunning;
    m->MultiLine = wasMulti;
  }
  gLangAbort = false;
  RestoreLexerState(saved);
  bool stopped = m && m->RunState && m->RunState->stop;
  if (!read && (!m || (wasRunning && !stopped))) {
    PStr message;
    PStrFromResId(14654, message);
    ReportSyntaxError(base, message);
  }
  return read && whole;
}

}  // namespace

bool EvalExprText(TModuleBase* base, const char* text, void* value, uint8_t& type) {
  return EvalText(base, text, value, type, true);
}

bool EvalExprTextOnce(TModuleBase* base, const char* text, void* value, uint8_t& type) {
  return EvalText(base, text, value, type, false);
}

bool EvalFirstLine(M* m, void* value, uint8_t& type) {
  if (!m || m->LineCount() < 1) return false;
  PStr line;
  PStrFromHeap(m->Text->ItemAt(0)->Text, line);
  char text[256];
  PStrToCStr(text, line);
  EvalExprText(m, text, value, type);
  return true;
}

bool EvalFormulaText(TUiObject* owner, const char* text, void* value, bool keep, uint8_t& type) {
  std::memset(value, 0, 256);
  bool expression = type != 0;
  TLexerState saved;
  SaveLexerState(saved);
  TTraceRecord trace;
  TraceStart(3, text ? text : "", "", trace);
  bool ok = false;
  M* m = M::Create(owner, PStr(), 3, nullptr);
  if (m) {
    m->NoWait = m->LongWait = 1;
    m->KeepMessages = keep ? 1 : 0;
    if (expression) {
      ok = EvalExprText(m, text, value, type);
    } else {
      type = 0;
      ok = m->AddLine(PStr("ВЫЧИСЛИТЬ"_ru)) && m->AddLine(PStr(std::string_view(text ? text : ""))) &&
           m->AddLine(PStr("КОНЕЦ"_ru)) && RunFormulaDirect(m);
    }
  }
  TraceFinish(trace);
  delete m;
  RestoreLexerState(saved);
  return ok;
}

bool EvalFormulaTextNoKeep(TUiObject* owner, const char* text, void* value, uint8_t& type) {
  return EvalFormulaText(owner, text, value, false, type);
}

//--- Installing

namespace {

bool EvalPrimaryHook(M* m, void* value, uint8_t& type) {
  type = 0;
  return EvalPrimary(m, value, type, true);
}
bool EvalExpressionHook(M* m, void* value, uint8_t& type) {
  type = 0;
  return EvalArg(m, value, type);
}
bool LoadLibHook(M* m, const unsigned char* name) {
  const TInterpreterServices& s = InterpreterServices();
  return s.LoadLibraryDirect && s.LoadLibraryDirect(m, GetLibSourceName(name));
}
bool IsKnownNameHook(M* m, const unsigned char* name) {
  int32_t at;
  return m && m->IndexVarNames && m->IndexVarNames->Search(name, at);
}
bool RunHook(M* m) { return RunFormulaDirect(m); }
bool LoadLibraryService(M* m, const std::string& file) { return LoadLibraryDirect(m, file, false, -1); }
bool ValidIdentifier(TModuleBase* m, const unsigned char* name) { return CheckVarName(m, name); }

// A statement that runs once for each of several values (ПРОВОДКАГР) reads its
// arguments anew from where the first reading began: from a fresh record, by
// the group's own routine, with its errors at their places in the text. The
// statement then goes on from where the reader stood.
bool ReadArgGroupAgain(M* m, int group, void* args) {
  const TArgGroup* g = GetArgGroup(group);
  if (!g || !g->Interpret) return true;
  TLexerState saved;
  SaveLexerState(saved);
  bool ok = GotoLoopStart(m, {m->ReaderLine, uint16_t(m->ReaderColumn)});
  if (ok) {
    if (g->RecordSize) std::memset(args, 0, g->RecordSize);
    // As for a statement: a reading the reader reported on has failed.
    uint32_t reports = ReaderReportCount();
    ok = g->Interpret(m, args) && ReaderReportCount() == reports;
  }
  RestoreLexerState(saved);
  return ok;
}

// The variable list could not grow: the next statement read is СТОП_ВСЕ.
void OverflowStop() {
  PStr stop;
  PStrFromResId(kwStopAll, stop);
  SetReaderText(stop, ReaderLineNo());
}

}  // namespace

void InstallDirectInterpreter() {
  TInterpreterServices s = InterpreterServices();
  s.Run = RunHook;
  s.AssignByName = AssignByName;
  s.EvalExprText = EvalExprText;
  s.EvalNameRef = EvalNameRef;
  s.IsValidIdentifier = ValidIdentifier;
  s.LoadLibraryDirect = LoadLibraryService;
  s.SyncTextPos = SyncReaderPosition;
  s.ReadArgGroup = ReadArgGroupAgain;
  SetInterpreterServices(s);
  SetCodeVariableAccess(AccessCodeVariable);
  TCompositeNameHooks hooks;
  hooks.EvalPrimary = EvalPrimaryHook;
  hooks.EvalExpression = EvalExpressionHook;
  hooks.LoadLib = LoadLibHook;
  hooks.IsKnownName = IsKnownNameHook;
  SetCompositeNameHooks(hooks);
  SetNameReader(ReadNameForExpression);
  SetPlainVariableFinder(PlainVariable, PlainNames);
  SetVariableOverflowStop(OverflowStop);
}
