// String, date and index-variable built-ins: words of a short string at
// separator characters, word wrapping, wildcard tests, date checks and
// pictures, the lock date and working period, and the element count and
// deletion of index variables (compiled programs only).
#include "bridges/GeneralBuiltins.h"

#include <cstring>
#include <string>

#include "bridges/BuiltinArgs.h"
#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/EnvLib.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace bridges {

namespace {

using TArgs = TArgRecord;
// Only routines that take the argument record may use this view. RunDateTest, RunDateLimit and
// RunElementCount read the same pointer as text, a mode byte and a 32-bit count.
const TArgs& Rec(void* args) { return *static_cast<const TArgs*>(args); }

//--- Words at separator characters

std::vector<std::string> Words(const TArgs& a) {
  // The words are copied into strings of their own, in text order. An empty separator string ends
  // the work early with no words, so the split, the count and the pick by number all treat such
  // text as having none.
  std::vector<std::string> words;
  PStr text = a.Str(0), separators = a.Str(1);
  if (!separators.Len()) return words;
  CharSet set = MakeCharSet(separators.View());
  int n = PStrWordCount(text, set);
  for (int i = 1; i <= n; ++i) {
    PStr word;
    int at = 0;
    PStrWordAt(i, text, set, word, at);
    words.emplace_back(word.View());
  }
  return words;
}

bool RunSplit(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  TListObject* list = a.List(2);
  // Without a list the routine fails before anything is changed. Otherwise the old items are
  // dropped first, so the list ends up holding just the words of this call, and the result is
  // their number.
  if (!list) return false;
  list->Clear();
  std::vector<std::string> words = Words(a);
  for (const std::string& w : words) list->Add(PStr(w).b);
  SetNumberResult(result, static_cast<long double>(words.size()));
  return true;
}

bool RunWordCount(TModuleBase*, void* args, void* result, uint8_t*) {
  SetNumberResult(result, static_cast<long double>(Words(Rec(args)).size()));
  return true;
}

// A width or part number of 0 to 255; else the run-time error and false.
bool ByteArg(TModuleBase* m, const TArgs& a, int i, int& value) {
  // value is written only on success, so callers must return at once when this gives false. The
  // error has already been reported by then.
  int64_t n = 0;
  if (!builtins::WholeNumber(a.Number(i), n) || n < 0 || n > 255) {
    ReportRunError(m, PStr(trw::UiText(22139)).b);
    return false;
  }
  value = int(n);
  return true;
}

bool RunWordAt(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  int n = 0;
  // The empty string is set first so that the result is defined even when the number is refused.
  // Word numbers start at 1: with three words, 0 or 4 is no error and simply leaves the empty
  // string.
  SetStringResult(result, "");
  if (!ByteArg(m, a, 2, n)) return false;
  std::vector<std::string> words = Words(a);
  if (n >= 1 && n <= int(words.size())) SetStringResult(result, words[size_t(n - 1)]);
  return true;
}

//--- Wrapping

bool IsBreak(char c) { return c == '\n' || c == '\r' || c == ' '; }

// The first line of at most width characters and where the rest begins.
void WrapFirstLine(std::string_view text, int width, std::string_view& line, size_t& rest) {
  // Text that fits is returned whole, with breaks inside it left alone. Past this test the text is
  // longer than width, which makes text[width] a valid position for the search below.
  if (text.size() <= size_t(width)) {
    line = text;
    rest = text.size();
    return;
  }
  // The search runs backwards from the character just after the width, so a word that ends exactly
  // at the width stays whole. For "one two three", width 7 finds the space at index 7 and gives
  // "one two" with rest 8; width 5 goes back to index 3 and gives "one" with rest 4. The break
  // itself is dropped. Width 255 skips the search.
  if (width != 255)
    for (size_t k = size_t(width) + 1; k >= 1; --k)
      if (IsBreak(text[k - 1])) {
        line = text.substr(0, k - 1);
        rest = k;
        return;
      }
  // With no break in reach, the text is cut in mid-word and no character is lost.
  line = text.substr(0, size_t(width));
  rest = size_t(width);
}

bool RunWrap(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  int width = 0;
  SetStringResult(result, "");
  if (!ByteArg(m, a, 1, width)) return false;
  // line and the remainder are views into this local string, so it must outlive both stores below.
  std::string text = a.Text(0);
  std::string_view line;
  size_t rest = 0;
  WrapFirstLine(text, width, line, rest);
  SetStringResult(result, line);
  // The third argument is optional. When given, it receives the text after the cut, which is empty
  // if everything fitted.
  return !a.Given(2) || StoreString(m, a.vars[2], std::string_view(text).substr(rest));
}

bool RunBreakLines(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  int width = 0;
  SetStringResult(result, "");
  if (!ByteArg(m, a, 1, width)) return false;
  std::string text = a.Text(0), out;
  // Width 0 cuts no character off a line that does not begin with a break.
  if (width == 0 && !text.empty()) {
    builtins::RunError(m, "Ожидалось значение в диапазоне от 1 до 255"_ru);
    return false;
  }
  // The count is one more than the number of cuts made, so empty text gives 1. "aaa bbb" at width
  // 3 becomes "aaa", a carriage return and "bbb", with count 2.
  int count = 1;
  std::string_view left = text;
  while (!left.empty()) {
    if (left.size() <= size_t(width)) {
      out += left;
      break;
    }
    std::string_view line;
    size_t rest = 0;
    // A carriage return already within the width ends the line there, ahead of any wrapping at a
    // later space. It is skipped in the input and written again below, so it isn't doubled.
    size_t cr = left.substr(0, size_t(width)).find('\r');
    if (cr != std::string_view::npos) {
      line = left.substr(0, cr);
      rest = cr + 1;
    } else {
      WrapFirstLine(left, width, line, rest);
    }
    out += line;
    out += '\r';
    ++count;
    // Each pass removes at least one character, because width is at least 1 here. The loop depends
    // on that to end.
    left = left.substr(rest);
  }
  SetStringResult(result, out);
  return !a.Given(2) || StoreNumber(m, a.vars[2], count);
}

bool RunMaskTest(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetLogicalResult(result, EnvWildcardMatch(a.Str(0), a.Str(1)));
  return true;
}

//--- Dates

bool RunDateTest(TModuleBase*, void* args, void* result, uint8_t*) {
  SetLogicalResult(result, TextToDate(static_cast<const unsigned char*>(args)) != kNoDate);
  return true;
}

// ОГР_ДАТА [ "(" СТРОГ | РАБ_НАЧ | РАБ_КОН ")" ]: the mode byte, 1 by default.
uint8_t ReadLimitMode(TFormulaModule* m) {
  // Three consecutive keyword numbers map to modes 1 to 3, so 17448 gives 2. Zero is kept for
  // failure, after the syntax error has been reported.
  for (uint8_t k = 0; k < 3; ++k)
    if (TryKeyword(m, uint16_t(17447 + k))) return uint8_t(k + 1);
  ReportSyntaxError(m, PStr(trw::UiText(14633) + " " + trw::UiText(17447) + ", " + trw::UiText(17448) + " " +
                            trw::UiText(14647) + " " + trw::UiText(17449))
                           .b);
  return 0;
}
bool ParseLimitMode(TFormulaModule* m, uint8_t& mode) {
  // The interpreter and the compiler both parse through here and so accept the same syntax. A bare
  // name without a parenthesis succeeds with mode 1.
  mode = 1;
  if (!TryChar(m, '(')) return true;
  return (mode = ReadLimitMode(m)) != 0 && ExpectChar(m, ')');
}
bool InterpretLimit(TModuleBase* context, void* args) {
  TFormulaModule* m = builtins::TextModule(context);
  return m && ParseLimitMode(m, *static_cast<uint8_t*>(args));
}
bool CompileLimit(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t mode = 1;
  // The mode byte is written even when it is the default, since LoadLimit takes one byte in every
  // case from version 1.010 on.
  return ParseLimitMode(c, mode) && b->AppendByte(mode);
}
bool LoadLimit(TModuleBase* context, void* args) {
  auto& mode = *static_cast<uint8_t*>(args);
  mode = 1;
  PStr version;
  GetCodeVersion(context, version);
  // Older code holds no mode byte, and taking one would swallow the byte that follows. The
  // versions are compared as text, character by character: "1.009" sorts below "1.010".
  if (version.View() < std::string_view("1.010")) return true;
  const uint8_t* p = TakeCode(context, 1);
  if (!p) return false;
  mode = *p;
  return true;
}

bool RunDateLimit(TModuleBase*, void* args, void* result, uint8_t*) {
  uint16_t day = builtins::DateLimit(*static_cast<uint8_t*>(args));
  memcpy(result, &day, 2);
  return true;
}

bool RunDateToStr(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  DayNum day = 0;
  // The day number is the first two bytes of the argument's value.
  memcpy(&day, a.values[0], 2);
  PStr text;
  EnvDateToStr(day, a.Str(1), a.Str(2), text);
  SetStringResult(result, text.View());
  return true;
}

bool RunStrToDate(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  DayNum day = kNoDate;
  // Text that is no date is an ordinary outcome: the result is false, the variable in the fourth
  // argument keeps its value, and the routine still succeeds. Only a failed store makes it fail.
  bool ok = EnvStrToDate(a.Str(0), a.Str(1), a.Str(2), day) && day != kNoDate;
  SetLogicalResult(result, ok);
  return !ok || StoreDate(m, a.vars[3], day);
}

//--- Index variables

void CountRefused(TModuleBase* m, bool syntax) {
  PStr text(trw::UiText(22314));
  if (syntax) ReportSyntaxError(m, text.b);
  else ReportRunError(m, text.b);
}
bool InterpretCount(TModuleBase* context, void*) {
  CountRefused(context, true);
  return false;
}
bool CompileCount(TFormulaCompiler* c, TCompileBuffer* b) {
  // Only the variable prefix goes into the code; LoadCount hands it to IndexVarCount.
  return ExpectChar(c, '(') && CompileIndexVarPrefix(c, b) && ExpectChar(c, ')');
}
// The count is taken as the code is read.
bool LoadCount(TModuleBase* context, void* args) {
  if (context->GetEngine() != 3) {
    CountRefused(context, false);
    return false;
  }
  return IndexVarCount(context, *static_cast<int32_t*>(args));
}
bool RunElementCount(TModuleBase*, void* args, void* result, uint8_t*) {
  // LoadCount left the number in the argument block, so nothing is counted at this point.
  SetNumberResult(result, *static_cast<int32_t*>(args));
  return true;
}

// Operation bytes of ИНДЕКС in compiled code.
enum : uint8_t { kIndexDeclare = 1, kIndexDelete = 2, kIndexDeleteMask = 3, kIndexDeleteAll = 4 };

void IndexRefused(TModuleBase* m, bool syntax) {
  PStr text(trw::UiText(22381));
  if (syntax) ReportSyntaxError(m, text.b);
  else ReportRunError(m, text.b);
}
bool InterpretIndex(TModuleBase* context, void*) {
  IndexRefused(context, true);
  return false;
}
bool CompileIndex(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(')) return false;
  uint8_t op = 0;
  if (TryKeyword(c, 17129)) op = kIndexDeclare;
  else if (TryKeyword(c, 17587)) op = TryChar(c, '*') ? kIndexDeleteMask : TryKeyword(c, 17588) ? kIndexDeleteAll : kIndexDelete;
  if (!op) {
    ReportSyntaxError(c, PStr(trw::UiText(22382)).b);
    return false;
  }
  // The operation byte comes first because LoadIndex chooses by it how to read what follows.
  if (!b->AppendByte(op) || !ExpectChar(c, ',')) return false;
  // A declaration is dealt with during compilation. LoadIndex reads nothing after its operation
  // byte.
  if (op == kIndexDeclare) return DeclareIndexVariableArg(c) && ExpectChar(c, ')');
  if (!CompileIndexVarPrefix(c, b)) return false;
  // Deleting everything needs only the variable; the other two deletions carry an expression after
  // it.
  if (op != kIndexDeleteAll) {
    uint8_t t = 0;
    if (!ExpectChar(c, ',') || !CompileExpr(c, b, t)) return false;
  }
  return ExpectChar(c, ')');
}
// The elements are deleted here, as the code is read.
bool LoadIndex(TModuleBase* context, void*) {
  if (context->GetEngine() != 3) {
    IndexRefused(context, false);
    return false;
  }
  const uint8_t* op = TakeCode(context, 1);
  if (!op) return false;
  switch (*op) {
    case kIndexDeclare: return true;
    case kIndexDelete: return DeleteIndexElements(context, false);
    case kIndexDeleteMask: return DeleteIndexElements(context, true);
    case kIndexDeleteAll: return ClearIndexVar(context);
  }
  ReportRunError(context, PStr(trw::UiText(22085) + " " + trw::UiText(22383)).b);
  return false;
}
// LoadIndex has already done the work, but the table row still needs a run routine.
bool RunNothing(TModuleBase*, void*, void*, uint8_t*) { return true; }

bool RegisterStringGroups() {
  // The signatures line up with how the run routines read their arguments: "sn[S" fits RunWrap,
  // which takes text, a number and an optional string variable. A change to one needs the same
  // change in the other. The chain stops at the first group that fails to register.
  return RegisterSignatureGroup(98, "ssl") && RegisterSignatureGroup(99, "ss") &&
         RegisterSignatureGroup(100, "ssn") && RegisterSignatureGroup(101, "sn[S") &&
         RegisterSignatureGroup(102, "sn[N") && RegisterSignatureGroup(143, "ss") &&
         RegisterSignatureGroup(160, "dss") && RegisterSignatureGroup(161, "sssD") &&
         RegisterArgGroup(133, InterpretLimit, CompileLimit, LoadLimit, 1) &&
         RegisterArgGroup(142, InterpretCount, CompileCount, LoadCount, 4) &&
         RegisterArgGroup(164, InterpretIndex, CompileIndex, LoadIndex, 1);
}

}  // namespace

void InstallStringBuiltins() {
  static const TRunRow rows[] = {
      {0, 172, RunSplit},    {0, 173, RunWordCount}, {0, 174, RunWordAt},      {0, 175, RunWrap},
      {0, 176, RunBreakLines}, {0, 222, RunMaskTest}, {0, 166, RunDateTest},   {0, 163, RunDateLimit},
      {0, 232, RunDateToStr}, {0, 233, RunStrToDate}, {0, 221, RunElementCount}, {1, 83, RunNothing},
  };
  // The groups are passed as a function, not registered here.
  AddLateRows(rows, RegisterStringGroups);
}

}  // namespace bridges
