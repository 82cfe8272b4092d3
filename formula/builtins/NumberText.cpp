// The number and text built-ins of the blank language, the choice "?" and the
// module's rounding position (the statement and the function ОКРУГЛЕНИЕ).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "core/Numbers.h"
#include "core/ProgramVersion.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Argument records, as the interpret and the load routines fill them.
struct ChoiceArgs {
  // Both values are kept with their types, since the two branches may differ in type and RunChoice
  // reports the type of the one it picks.
  uint8_t condition, typeA, typeB;
  unsigned char a[256], b[256];
};
// The start counts from 1. A length beyond the end of the text is allowed, because RunSubstr cuts
// it down.
struct SubstrArgs {
  unsigned char text[256];
  uint8_t start, length;
};
// One type serves both values: b is read as a's type. Type 0 means that a had no type, and
// MinOrMax then fails.
struct MinMaxArgs {
  unsigned char a[256], b[256];
  uint8_t type;
};
struct StrArgs {
  unsigned char value[256];
  uint8_t type, width, decimals;  // 255: not given
};
// The strings must stay adjacent and 256 bytes each, in the order of the arguments:
// InterpretStrings and LoadStrings fill the record as one array, starting from its first member.
struct TwoStrings {
  unsigned char sub[256], text[256];
};
struct RoundArgs {
  unsigned char number[10];
  int32_t position;
};
// Filled like TwoStrings, by offset from the first member, so the order pattern, text, replacement
// is the order in the call.
struct ReplaceArgs {
  unsigned char pattern[256], text[256], replacement[256];
};

// Turns a type number into its bit in a set of types, as the error message in CompileStr needs it.
constexpr uint32_t Bit(uint8_t t) { return 1u << t; }
// In compiled code a missing rounding position is this constant.
constexpr int32_t kModulePosition = 65535;
// ОКРУГЛЕНИЕ () in the text and in compiled code.
constexpr long double kRestoreRounding = 42;

const unsigned char* Str(const void* v) { return static_cast<const unsigned char*>(v); }

bool Comma(M* m) { return ExpectChar(m, ','); }

//--- ? (condition, a, b)

bool InterpretChoice(TModuleBase* context, void* args) {
  auto* r = static_cast<ChoiceArgs*>(args);
  M* m = TextModule(context);
  bool cond = false;
  if (!m || !ExpectChar(m, '(') || !EvalCondition(m, cond) || !Comma(m)) return false;
  r->condition = cond;
  return EvalArg(m, r->a, r->typeA) && Comma(m) && EvalArg(m, r->b, r->typeB) && ExpectChar(m, ')');
}

bool CompileChoice(C* c, B* b) {
  uint8_t t;
  // The result's type stays open: the code checks it when it runs.
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeLogical) && ExpectChar(c, ',') &&
         CompileExpr(c, b, t) && ExpectChar(c, ',') && CompileExpr(c, b, t) && ExpectChar(c, ')');
}

// Reads in the order CompileChoice wrote: the condition, then the two values. Both must be read
// even though one is used, so that the code position ends up behind the call.
bool LoadChoice(TModuleBase* context, void* args) {
  auto* r = static_cast<ChoiceArgs*>(args);
  return LoadValue(context, &r->condition, 1, kTypeLogical) && LoadAny(context, r->a, r->typeA) &&
         LoadAny(context, r->b, r->typeB);
}

//--- ПОДСТР (text, start [, length])

bool InterpretSubstr(TModuleBase* context, void* args) {
  auto* r = static_cast<SubstrArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r->text, kTypeString) || !Comma(m) ||
      !EvalByte(m, r->start))
    return false;
  // Without a third argument the length is that of the whole text, which reaches the end from any
  // start.
  r->length = r->text[0];
  if (TryChar(m, ',') && !EvalByte(m, r->length)) return false;
  return ExpectChar(m, ')');
}

bool CompileSubstr(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeNumber))
    return false;
  // The text is not known while compiling, so 255, the greatest string length, stands for "to the
  // end". After RunSubstr has cut it, the result is the same as in the interpreted call.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, 255);
  return ok && ExpectChar(c, ')');
}

bool LoadSubstr(TModuleBase* context, void* args) {
  auto* r = static_cast<SubstrArgs*>(args);
  return LoadValue(context, r->text, 256, kTypeString) && LoadByte(context, r->start) &&
         LoadByte(context, r->length);
}

//--- МИН, МАКС (a, b): b of a's type

bool InterpretMinMax(TModuleBase* context, void* args) {
  auto* r = static_cast<MinMaxArgs*>(args);
  M* m = TextModule(context);
  r->type = 0;
  return m && ExpectChar(m, '(') && EvalArg(m, r->a, r->type) && Comma(m) &&
         EvalArgOfType(m, r->b, r->type) && ExpectChar(m, ')');
}

bool CompileMinMax(C* c, B* b) {
  uint8_t t = 0, second;
  if (!ExpectChar(c, '(') || !CompileExpr(c, b, t) || !ExpectChar(c, ',')) return false;
  // With a known type the second argument must match it now; with an open one any expression
  // passes and the check is left to LoadMinMax.
  bool ok = t ? CompileExprOfType(c, b, t) : CompileExpr(c, b, second);
  if (!ok || !ExpectChar(c, ')')) return false;
  // The result has the type of the arguments, so the compiler is told it here; 0 leaves it open.
  c->LastResultType = t;
  return true;
}

bool LoadMinMax(TModuleBase* context, void* args) {
  auto* r = static_cast<MinMaxArgs*>(args);
  if (!LoadAny(context, r->a, r->type)) return false;
  if (r->type) return LoadValue(context, r->b, 256, r->type);
  // The second value is read and dropped even without a type, so that the code position moves past
  // it.
  uint8_t t = 0;
  return LoadAny(context, r->b, t);
}

//--- СТР, СТР0 (value [, width [, decimals]])

bool DecimalsAllowed(uint8_t t) { return t == kTypeNumber || t == kTypeTime; }

// Width and decimals are set to 255 first, so the arguments left out keep the mark that StrOf and
// FormatAmount receive.
bool InterpretStr(TModuleBase* context, void* args) {
  auto* r = static_cast<StrArgs*>(args);
  M* m = TextModule(context);
  r->type = 0;
  r->width = r->decimals = 255;
  if (!m || !ExpectChar(m, '(') || !EvalArg(m, r->value, r->type)) return false;
  if (TryChar(m, ',')) {
    if (!EvalByte(m, r->width)) return false;
    // Only numbers and times have decimals; for the rest a third argument is an error here.
    if (DecimalsAllowed(r->type) && TryChar(m, ',') && !EvalByte(m, r->decimals)) return false;
  }
  return ExpectChar(m, ')');
}

bool CompileStr(C* c, B* b) {
  uint8_t t = 0;
  if (!ExpectChar(c, '(') || !CompileExpr(c, b, t)) return false;
  bool width = TryChar(c, ',');
  // The missing width and decimals are written as 255, so the code holds three values and LoadStr
  // reads them without knowing how the call was written.
  if (width ? !CompileExprOfType(c, b, kTypeNumber) : !EmitNumber(c, b, 255)) return false;
  bool decimals = width && TryChar(c, ',');
  // An open type, 0, passes here because it becomes known only at run time. A known type other
  // than number or time is refused, with the permitted types listed in the message.
  if (decimals && t && !DecimalsAllowed(t)) {
    PStr text, types;
    PStrFromResId(22086, text);
    TypeSetText(Bit(kTypeNumber) | Bit(kTypeTime), types);
    AppendChars(text, " ");
    PStrAppendMax(text, 255, types);
    // The compiler's position is brought up to the reader's before the report, so that the message
    // points at the place just read.
    c->ReaderLine = ReaderLineNo();
    c->ReaderColumn = ReaderPos();
    ReportSyntaxError(c, text);
    return false;
  }
  if (decimals ? !CompileExprOfType(c, b, kTypeNumber) : !EmitNumber(c, b, 255)) return false;
  return ExpectChar(c, ')');
}

bool LoadStr(TModuleBase* context, void* args) {
  auto* r = static_cast<StrArgs*>(args);
  return LoadAny(context, r->value, r->type) && LoadByte(context, r->width) &&
         LoadByte(context, r->decimals);
}

//--- ПОЗ (substring, text), ЗАМ (pattern, text, replacement)

bool InterpretStrings(TModuleBase* context, unsigned char* first, int count) {
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  for (int i = 0; i < count; ++i)
    if ((i && !Comma(m)) || !EvalArgOfType(m, first + 256 * i, kTypeString)) return false;
  return ExpectChar(m, ')');
}

bool CompileStrings(C* c, B* b, int count) {
  if (!ExpectChar(c, '(')) return false;
  for (int i = 0; i < count; ++i)
    if ((i && !ExpectChar(c, ',')) || !CompileExprOfType(c, b, kTypeString)) return false;
  return ExpectChar(c, ')');
}

bool LoadStrings(TModuleBase* context, unsigned char* first, int count) {
  for (int i = 0; i < count; ++i)
    if (!LoadValue(context, first + 256 * i, 256, kTypeString)) return false;
  return true;
}

bool InterpretTwo(TModuleBase* x, void* a) { return InterpretStrings(x, static_cast<unsigned char*>(a), 2); }
bool CompileTwo(C* c, B* b) { return CompileStrings(c, b, 2); }
bool LoadTwo(TModuleBase* x, void* a) { return LoadStrings(x, static_cast<unsigned char*>(a), 2); }
bool InterpretThree(TModuleBase* x, void* a) { return InterpretStrings(x, static_cast<unsigned char*>(a), 3); }
bool CompileThree(C* c, B* b) { return CompileStrings(c, b, 3); }
bool LoadThree(TModuleBase* x, void* a) { return LoadStrings(x, static_cast<unsigned char*>(a), 3); }

//--- ОКРУГЛЕНИЕ (number [, position]) and the statement ОКРУГЛЕНИЕ ([position])

int32_t ModulePosition(TModuleBase* m) { return m ? m->RoundDecimals : 2; }

bool InterpretRound(TModuleBase* context, void* args) {
  auto* r = static_cast<RoundArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalNumberArg(m, r->number)) return false;
  // The module's position is set first and replaced only when a second argument follows.
  r->position = ModulePosition(m);
  if (TryChar(m, ',')) {
    unsigned char v[10];
    if (!EvalNumberArg(m, v)) return false;
    r->position = WholeNumber32(Num(v));
  }
  return ExpectChar(m, ')');
}

bool CompileRound(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeNumber)) return false;
  // The module's position can change between compiling and running, so a constant is written in
  // its place and LoadRound looks up the real value during the run.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, kModulePosition);
  return ok && ExpectChar(c, ')');
}

bool LoadRound(TModuleBase* context, void* args) {
  auto* r = static_cast<RoundArgs*>(args);
  long double p = 0;
  if (!LoadValue(context, r->number, 10, kTypeNumber) || !LoadNumber(context, p)) return false;
  // The constant must be recognised before the conversion, or 65535 would be taken as a position
  // and rejected by the range check in RunRound.
  r->position = p == kModulePosition ? ModulePosition(context) : WholeNumber32(p);
  return true;
}

bool InterpretRoundingStmt(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  if (TryChar(m, ')')) {
    // Empty brackets are passed on as the number 42, so this group's record stays a single number.
    // RunRoundingStmt recognises it.
    SetNum(args, kRestoreRounding);
    return true;
  }
  return EvalNumberArg(m, args) && ExpectChar(m, ')');
}

bool CompileRoundingStmt(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  // A leading byte tells the two forms apart: 1 stands alone for empty brackets, 0 is followed by
  // the code of a number. LoadRoundingStmt has to read the same layout.
  if (TryChar(c, ')')) return b->AppendByte(1);
  return b->AppendByte(0) && CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ')');
}

bool LoadRoundingStmt(TModuleBase* context, void* args) {
  // The byte is taken from the code before anything else, since it decides whether a number
  // follows at all.
  const uint8_t* empty = TakeCode(context, 1);
  if (!empty) return false;
  if (*empty) {
    SetNum(args, kRestoreRounding);
    return true;
  }
  return LoadValue(context, args, 10, kTypeNumber);
}

//--- ШАБЛОН: the masks's checks, each with its message

bool IsSeparator(unsigned char c) { return c == ',' || c == ';' || c == '-'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Gives the message for the first error found, or nil for a mask that MaskNumbers can read. It
// only checks the form; a range running backwards, such as "5-3", is found later by MaskNumbers.
const char* MaskError(std::string_view mask) {
  size_t first = mask.find_first_not_of(' '), last = mask.find_last_not_of(' ');
  if (first == std::string_view::npos) return "Пустая маска, расчет остановлен."_ru;
  for (unsigned char c : mask) {
    if (c == '.') return "Ошибка! Точка обозначает дробное число, - маска не имеет смысла!"_ru;
    if (!IsDigit(c) && c != ' ' && !IsSeparator(c)) return "Ошибка! Нецифровые символы в маске!"_ru;
  }
  const char* syntax = "Синтаксическая ошибка! Не могу прочитать такую маску!"_ru;
  // A separator needs a number on both sides, so one at either end, blanks aside, is an error.
  if (IsSeparator(mask[first]) || IsSeparator(mask[last])) return syntax;
  // The flags describe the part since the last separator. "1 - 3" passes, as the separator resets
  // them; "1 2" fails at the 2, a digit after blanks after a digit; "1, ,3" fails at the second
  // comma, because no digit closed the first.
  bool separatorOpen = false, digitBeforeBlank = false, blanksAfterDigit = false;
  for (unsigned char c : mask.substr(first, last - first + 1)) {
    if (IsSeparator(c)) {
      if (separatorOpen) return syntax;
      separatorOpen = true;
      digitBeforeBlank = blanksAfterDigit = false;
    } else if (IsDigit(c)) {
      if (blanksAfterDigit) return "Ошибка! Одно из чисел некорректно задано!"_ru;
      separatorOpen = false;
      digitBeforeBlank = true;
    } else if (digitBeforeBlank) {
      blanksAfterDigit = true;
    }
  }
  return nullptr;
}

// Expects a mask that MaskError has passed. For "1-3,7" the "-" adds 1 and opens a range, the
// comma closes it with 1, 2 and 3, and the end adds 7. The set drops duplicates and keeps the
// numbers in rising order.
bool MaskNumbers(TModuleBase* module, std::string_view mask, std::set<int>& numbers) {
  int collected = -1, rangeStart = -1;
  auto add = [&](int n) {
    // Numbers above 255 are left out without an error, so "250-300" gives 250 to 255.
    if (n <= 255) numbers.insert(n);
  };
  // The last number has no separator behind it, so the last character that is not a blank closes
  // it.
  size_t lastAt = mask.find_last_not_of(' ');
  for (size_t i = 0; i < mask.size(); ++i) {
    unsigned char c = mask[i];
    if (c == ' ') continue;
    // The value is held at 65535 while digits are read, so a long row of digits cannot overflow
    // the integer.
    if (IsDigit(c)) collected = std::min((collected < 0 ? 0 : collected) * 10 + (c - '0'), 65535);
    if (!IsSeparator(c) && i != lastAt) continue;
    int n = collected;
    collected = -1;
    if (n < 0) continue;
    if (rangeStart >= 0) {
      if (rangeStart > n) {
        RunError(module, "Ошибка! Нецифровые символы в маске!"_ru);
        return false;
      }
      for (int k = rangeStart; k <= n; ++k) add(k);
      rangeStart = -1;
    } else {
      add(n);
    }
    // The number before "-" also starts the next range, so in "1-3-5" the 3 ends one range and
    // opens another, and the result is 1 to 5.
    if (c == '-') rangeStart = n;
  }
  return true;
}

}  // namespace

// The sizes must cover what the interpret and load routines write. Group 44 has no record of its
// own: its argument is a bare number of 10 bytes.
bool builtins::RegisterNumberTextGroups() {
  return RegisterArgGroup(4, InterpretChoice, CompileChoice, LoadChoice, sizeof(ChoiceArgs)) &&
         RegisterArgGroup(6, InterpretSubstr, CompileSubstr, LoadSubstr, sizeof(SubstrArgs)) &&
         RegisterArgGroup(9, InterpretMinMax, CompileMinMax, LoadMinMax, sizeof(MinMaxArgs)) &&
         RegisterArgGroup(10, InterpretStr, CompileStr, LoadStr, sizeof(StrArgs)) &&
         RegisterArgGroup(22, InterpretTwo, CompileTwo, LoadTwo, sizeof(TwoStrings)) &&
         RegisterArgGroup(23, InterpretRound, CompileRound, LoadRound, sizeof(RoundArgs)) &&
         RegisterArgGroup(44, InterpretRoundingStmt, CompileRoundingStmt, LoadRoundingStmt, 10) &&
         RegisterArgGroup(69, InterpretThree, CompileThree, LoadThree, sizeof(ReplaceArgs));
}

//--- Run routines

namespace builtins {

bool RunChoice(TModuleBase*, void* args, void* result, uint8_t* type) {
  auto* r = static_cast<ChoiceArgs*>(args);
  // The whole buffer is copied whatever the type, so the result must have room for 256 bytes.
  memcpy(result, r->condition ? r->a : r->b, 256);
  if (type) *type = r->condition ? r->typeA : r->typeB;
  return true;
}

bool RunTrue(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, true);
  return true;
}

bool RunFalse(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, false);
  return true;
}

bool RunMask(TModuleBase* context, void* args, void* result, uint8_t*) {
  std::string_view mask(reinterpret_cast<const char*>(Str(args) + 1), Str(args)[0]);
  std::set<int> numbers;
  if (const char* error = MaskError(mask)) {
    RunError(context, error);
    RunError(context, "Ошибка! Нецифровые символы в маске!"_ru);
    return false;
  }
  if (!MaskNumbers(context, mask, numbers)) return false;
  std::string text;
  // The set is walked in rising order, so the mask "7,1-3" gives "1,2,3,7$" once the closing sign
  // is added.
  for (int n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  text += "$";
  // The limit counts the closing "$" too, so the longest text that passes has 254 characters.
  if (text.size() >= 255) {
    RunError(context, "Слишком длинная строка шаблона, считайте по частям!"_ru);
    return false;
  }
  SetText(result, PStr(text));
  return true;
}

bool RunAbs(TModuleBase*, void* args, void* result, uint8_t*) {
  SetNum(result, fabsl(Num(args)));
  return true;
}

bool RunExp(TModuleBase* context, void* args, void* result, uint8_t*) {
  long double x = expl(Num(args));
  // An overflow stores 0 and is reported, so the result never holds an infinity.
  SetNum(result, std::isfinite(x) ? x : 0);
  if (std::isfinite(x)) return true;
  FloatError(context);
  return false;
}

bool RunLog(TModuleBase* context, void* args, void* result, uint8_t*) {
  long double x = Num(args);
  SetNum(result, 0);
  // Written as a negation so that a value that is not a number is refused here as well; an
  // ordinary x <= 0 would let it through.
  if (!(x > 0)) {
    RunError(context, "Недопустимый аргумент логарифма"_ru);
    return false;
  }
  if (!std::isfinite(x)) {
    FloatError(context);
    return false;
  }
  SetNum(result, logl(x));
  return true;
}

bool RunSubstr(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<SubstrArgs*>(args);
  int n = r->text[0], start = std::max<int>(r->start, 1);
  // With "ABCDE", start 4 and length 5, two characters are left (5 - 4 + 1), so the result is
  // "DE". A start of 0 counts as 1, and a start behind the end gives an empty text.
  int count = start > n ? 0 : std::min<int>(r->length, n - start + 1);
  // Byte 0 is the length, so character number start lies at text + start. The start is at most
  // 255, which is still inside the buffer.
  PStr out(std::string_view(reinterpret_cast<const char*>(r->text + start), size_t(count)));
  SetText(result, out);
  return true;
}

bool RunLength(TModuleBase*, void* args, void* result, uint8_t*) {
  SetNum(result, Str(args)[0]);
  return true;
}

bool RunRoubles(TModuleBase*, void* args, void* result, uint8_t*) {
  // Rounding comes before cutting off the fraction, as in RunKopecks, so the two parts fit
  // together: 1.996 is first 2.00 and gives 2 roubles and 0 kopecks, not 1 rouble.
  SetNum(result, truncl(RoundDecimals(2, Num(args))));
  return true;
}

bool RunKopecks(TModuleBase* context, void* args, void* result, uint8_t*) {
  long double amount = RoundDecimals(2, Num(args));
  int64_t hundredths = 0;
  // The sign stays with the fraction, so -12.34 gives -34 here and -12 in RunRoubles. An amount
  // that is not finite is caught before it can reach the conversion.
  bool ok = std::isfinite(amount) && WholeNumber((amount - truncl(amount)) * 100, hundredths);
  SetNum(result, (long double)hundredths);
  if (!ok) FloatError(context);
  return ok;
}

bool RunValue(TModuleBase* context, void* args, void* result, uint8_t*) {
  long double x = 0;
  bool ok = PStrToFloat(Str(args), x) && std::isfinite(x);
  SetNum(result, ok ? x : 0);
  if (ok) return true;
  PStr text("Строку \""_ru);
  PStrAppendMax(text, 255, Str(args));
  AppendChars(text, "\" невозможно преобразовать в число"_ru);
  ReportRunError(context, text);
  return false;
}

// Makes the same test as RunValue but reports nothing, so a program can ask first and avoid the
// error.
bool RunValueTest(TModuleBase*, void* args, void* result, uint8_t*) {
  long double x = 0;
  SetLogical(result, PStrToFloat(Str(args), x) && std::isfinite(x));
  return true;
}

// Serves both functions. For the numbers 3 and 5 the comparison is negative, so the minimum takes
// the first and the maximum the second.
bool MinOrMax(void* args, void* result, uint8_t* type, bool max) {
  auto* r = static_cast<MinMaxArgs*>(args);
  if (r->type == 0) return false;
  int c = CompareTypedValues(r->a, r->b, r->type, false);
  // Equal values: the first for МИН, the second for МАКС.
  bool first = max ? c > 0 : c <= 0;
  memcpy(result, first ? r->a : r->b, 256);
  if (type) *type = r->type;
  return true;
}

bool RunMin(TModuleBase*, void* args, void* result, uint8_t* type) { return MinOrMax(args, result, type, false); }
bool RunMax(TModuleBase*, void* args, void* result, uint8_t* type) { return MinOrMax(args, result, type, true); }

// The mode tells the two functions apart. For numbers it goes on to FormatAmount; for other types
// '#' fills with blanks on the left and the other mode on the right.
bool StrOf(void* args, void* result, char mode) {
  auto* r = static_cast<StrArgs*>(args);
  PStr text;
  if (r->type == kTypeNumber) {
    FormatAmount(r->width, r->decimals, mode, text, Num(r->value));
    SetText(result, text);
    return true;
  }
  if (IsStringKind(r->type))
    memcpy(text.b, r->value, size_t(r->value[0]) + 1);
  else
    TypedValueToText(r->value, r->type, text);
  // A width of 255 means that none was given, and the text keeps its own length.
  if (r->width != 255) {
    if (mode == '#')
      PadLeftSpaces(text, r->width, text);
    else
      PadRightSpaces(text, r->width, text);
    // Padding does not shorten a text, so a time with decimals given is cut to the width here by
    // lowering its length byte.
    if (r->type == kTypeTime && r->decimals != 255 && text.b[0] > r->width) text.b[0] = r->width;
  }
  SetText(result, text);
  return true;
}

bool RunStr(TModuleBase*, void* args, void* result, uint8_t*) { return StrOf(args, result, '#'); }
bool RunStr0(TModuleBase*, void* args, void* result, uint8_t*) { return StrOf(args, result, '@'); }

bool RunUpper(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  PStrUpper(Str(args), text);
  SetText(result, text);
  return true;
}

bool RunLower(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  PStrLower(Str(args), text);
  SetText(result, text);
  return true;
}

bool RunChar(TModuleBase* context, void* args, void* result, uint8_t*) {
  uint8_t code = 0;
  PStr text;
  // A code out of range is reported and gives the empty text; the call goes on.
  if (CheckByteValue(context, code, Num(args))) text = PStr(std::string_view(reinterpret_cast<char*>(&code), 1));
  SetText(result, text);
  return true;
}

bool RunCharCode(TModuleBase*, void* args, void* result, uint8_t*) {
  // The empty text has no first character to read and gives 0.
  SetNum(result, Str(args)[0] ? Str(args)[1] : 0);
  return true;
}

bool RunPos(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<TwoStrings*>(args);
  SetNum(result, PStrFindFrom(r->sub, r->text, 1));
  return true;
}

bool RunVersion(TModuleBase*, void*, void* result, uint8_t*) {
  char version[32];
  trw::ProgramVersionText(version);
  SetText(result, PStr(version));
  return true;
}

bool RunRound(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<RoundArgs*>(args);
  unsigned char position[10];
  // The range check takes a number in its 10-byte form, so the integer position is converted back
  // for it.
  SetNum(position, r->position);
  // The result is set to 0 before the check, so a refused position leaves a defined value.
  SetNum(result, 0);
  if (!CheckRoundingRange(context, position, kTypeNumber)) return false;
  SetNum(result, RoundDecimals(r->position, Num(r->number)));
  return true;
}

namespace {
// One generator serves the whole program. It is created and seeded from the clock at the first
// call, so random numbers work without SeedRandom having run.
std::mt19937& Generator() {
  static std::mt19937 generator(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  return generator;
}
}  // namespace

void SeedRandom() { Generator().seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())); }

bool RunRandom(TModuleBase*, void* args, void* result, uint8_t*) {
  int64_t n = 0;
  WholeNumber(Num(args), n);
  n = std::min<int64_t>(n, INT32_MAX);
  // The result lies from 0 to n - 1: for 10 that is 0 to 9. For 0 or a negative number the result
  // is 0, and the distribution is not built, since its upper bound would be below the lower one.
  SetNum(result, n > 0 ? (long double)std::uniform_int_distribution<int32_t>(0, int32_t(n - 1))(Generator()) : 0);
  return true;
}

bool RunReplace(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<ReplaceArgs*>(args);
  std::string_view pattern(reinterpret_cast<const char*>(r->pattern + 1), r->pattern[0]);
  std::string_view text(reinterpret_cast<const char*>(r->text + 1), r->text[0]);
  std::string_view with(reinterpret_cast<const char*>(r->replacement + 1), r->replacement[0]);
  std::string out;
  // Replacements are never searched again: the search goes on in the rest of the text.
  while (!text.empty()) {
    // An empty pattern is found at position 0 without using up any text, so it counts as not found
    // and the text stays as it is.
    size_t p = pattern.empty() ? std::string_view::npos : text.find(pattern);
    if (p == std::string_view::npos) {
      out += text;
      break;
    }
    out += text.substr(0, p);
    out += with;
    // The text shrinks past each match, which ends the loop even when the replacement contains the
    // pattern: "a" replaced by "aa" in "banana" gives "baanaanaa".
    text.remove_prefix(p + pattern.size());
  }
  SetText(result, PStr(out));
  return true;
}

bool RunFraction(TModuleBase*, void* args, void* result, uint8_t*) {
  long double x = Num(args);
  // The fraction keeps the sign: -2.75 gives -0.75. A value that is not finite gives 0 without an
  // error.
  SetNum(result, std::isfinite(x) ? x - truncl(x) : 0);
  return true;
}

bool RunPlainNumber(TModuleBase*, void* args, void* result, uint8_t*) {
  PStr text;
  FormatNumberPlain(text, Num(args));
  SetText(result, text);
  return true;
}

bool RunRoundingStmt(TModuleBase* context, void* args, void*, uint8_t*) {
  if (!context) return false;
  long double x = Num(args);
  // This has to come before the range check, as 42 is a signal here and not a position. It makes
  // no difference whether it came from empty brackets or was written out as a number.
  if (x >= 41.5L && x <= 42.5L) {
    context->RoundDecimals = 2;
    context->Rounding = 0;
    return true;
  }
  if (!CheckRoundingRange(context, args, kTypeNumber)) return false;
  // The position is stored in the module, where later calls of the rounding function without a
  // second argument pick it up through ModulePosition.
  context->RoundDecimals = WholeNumber32(x);
  context->Rounding = 1;
  return true;
}

}  // namespace builtins
