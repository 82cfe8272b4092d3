#pragma once
// Values of the blank language computed straight from the formula text, and
// the operators on values that the executor of compiled code shares, so that a
// text evaluated directly and the same text compiled and run give one value.
//
// A value is a 256-byte buffer read by its type: 1 a ten-byte real, 2, 5 and 6
// a short string, 3 a day number, 4 one byte, 7 seconds, 8 to 20 an object
// reference. Every routine answers false after the first error it reports.
#include <cmath>
#include <cstddef>
#include <cstdint>

class TModuleBase;
class TFormulaModule;
class TTypedValue;

// A binary operator (the operator codes of compiled code) on left, which takes
// the result.
bool ApplyOperator(TModuleBase* module, uint8_t op, void* left, uint8_t& type, const void* right,
                   uint8_t rightType);
// Two numbers under + (1), − (2), × (3) or / (4), a divisor of 0 refused by
// the caller first: false on a floating-point fault (a result that is not
// finite). Both engines, and the decoded form of compiled code, compute
// numbers through it.
inline bool NumberArith(uint8_t op, long double x, long double y, long double& r) {
  switch (op) {
    case 1: r = x + y; break;
    case 2: r = x - y; break;
    case 3: r = x * y; break;
    default: r = x / y; break;
  }
  return std::isfinite(r);
}
// Whole numbers below 2^53 in magnitude. While the x87 rounds to 53 or 64
// bits and not downwards (X87KeepsWholes), +, −, × and / of two of them whose
// exact result is again one (and not a negative zero) give that result
// exactly, so it may be computed as an integer: WholeArith answers
// NumberArith's value then, else false and NumberArith computes it. A result
// below 2^24 other than a sum's or difference's 0 is exact in every mode
// (WholeNeedsMode false); for any other the caller asks X87KeepsWholes, once
// for all the operations that run no other code in between.
constexpr int64_t kWholeLimit = int64_t(1) << 53;
inline bool WholeNeedsMode(uint8_t op, int64_t r) {
  constexpr int64_t kAnyMode = int64_t(1) << 24;
  return r <= -kAnyMode || r >= kAnyMode || (r == 0 && op <= 2);
}
inline bool X87KeepsWholes() {
#if defined(__i386__) || defined(__x86_64__)
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return (word & 0x0200) && (word & 0x0C00) != 0x0400;  // precision 53 or 64 bits, rounding not down
#else
  return false;
#endif
}
inline bool WholeArith(uint8_t op, int64_t x, int64_t y, int64_t& r) {
  switch (op) {
    case 1: r = x + y; break;
    case 2: r = x - y; break;
    case 3:
      // 0 times a negative number is a negative zero.
      if (__builtin_mul_overflow(x, y, &r) || (r == 0 && (x < 0 || y < 0))) return false;
      break;
    default:
      if (y == 0 || x % y != 0 || (x == 0 && y < 0)) return false;
      r = x / y;
      break;
  }
  return r > -kWholeLimit && r < kWholeLimit;
}
// Whether a comparison (operator codes 8 to 13: =, <>, <, <=, >, >=) holds
// for the three-way result c of the two values.
inline bool ComparisonHolds(uint8_t op, int c) {
  switch (op) {
    case 8: return c == 0;
    case 9: return c != 0;
    case 10: return c < 0;
    case 11: return c <= 0;
    case 12: return c > 0;
    default: return c >= 0;
  }
}
// НЕ (0), negation (1) and percent (2).
bool ApplyUnary(TModuleBase* module, uint16_t op, void* value, uint8_t& type);

// type: the expected type on entry (0 none), the value's type on return.
bool EvalArg(TFormulaModule* module, void* value, uint8_t& type);
// A value of another type is "Несоответствие типов".
bool EvalArgOfType(TFormulaModule* module, void* value, uint8_t type);
bool EvalNumberArg(TFormulaModule* module, void* number10);
bool EvalDateArg(TFormulaModule* module, uint16_t& date);
bool EvalParenNumber(TFormulaModule* module, void* number10);
bool EvalCondition(TFormulaModule* module, bool& value);
// A literal or an identifier; simple: the name is a plain identifier.
bool EvalPrimary(TFormulaModule* module, void* value, uint8_t& type, bool simple);
bool EvalIdentOperand(TFormulaModule* module, void* value, uint8_t& type, bool simple);

// One level deeper in the text the direct interpreter reads, of a construct or
// of an expression, counted on the module as the compiler counts its text:
// beyond kMaxNesting (or with the stack nearly spent, looked at every eighth
// level: no eight levels take the room kept) a syntax error at the reading
// position, and ok is false.
struct TTextNesting {
  explicit TTextNesting(TFormulaModule* module);
  ~TTextNesting();
  int32_t& depth;
  bool ok;
};

// How a name read in an expression is found beyond the module's own variables
// (the direct interpreter installs it): 1 found, 0 unknown, -1 failed after a report.
using TNameReader = int (*)(TFormulaModule* module, const unsigned char* name, void* value, uint8_t& type);
void SetNameReader(TNameReader reader);

//--- Plans of texts evaluated again and again
// A filter evaluates one condition for every record. The first evaluation of
// a text reads it as always and notes what it read: operators, literals, the
// module's plain variables and the built-ins allowed in constant expressions
// whose arguments name nothing else. Later evaluations of the same text follow
// the note without reading the text again, in the same order, with the same
// checks and the same error positions; the arguments of a built-in are still
// read from the text. Whatever the note cannot promise (a name that is now a
// definition, a variable of another type, a built-in hidden by a variable)
// is found before anything is evaluated, and the text is then read again.
class TEvalPlan;
// The interpreter's plain variables: a local or common variable of the module
// holding neither an object nor a definition, read as it is; nil otherwise.
using TPlainVariableFinder = TTypedValue* (*)(TFormulaModule* module, const unsigned char* name);
// What the finder's answers and the module's hidden built-ins rest on (the
// lists searched, as list and stamp): while it reads the same, every name
// finds the variable it found before, whose kind is still checked each time.
struct TPlainNames {
  uint64_t parts[8] = {};
  bool operator==(const TPlainNames&) const = default;
};
using TPlainNamesReader = void (*)(TFormulaModule* module, TPlainNames& names);
// Without a reader every name is found again for every evaluation.
void SetPlainVariableFinder(TPlainVariableFinder finder, TPlainNamesReader names = nullptr);
// A text evaluated inside another's evaluation (a definition, say) is noted
// and run on its own: whoever starts one holds this meanwhile.
class TFreshEvaluation {
 public:
  TFreshEvaluation();
  ~TFreshEvaluation();
  TFreshEvaluation(const TFreshEvaluation&) = delete;
  TFreshEvaluation& operator=(const TFreshEvaluation&) = delete;

 private:
  class TEvalRecorder* rec_;
  int32_t argOwner_;
  void* replay_;  // the plan being run
  int32_t replayOwner_;
  size_t replayArg_;
};
// Notes the evaluation that follows (EvalArg or EvalArgOfType, the reader on
// the text); answers the note it replaced, to be put back by the end.
class TEvalRecorder;
TEvalRecorder* BeginEvalRecording(TFormulaModule* module);
// Ends the note after a successful evaluation: the plan, or nil when the text
// held something a plan cannot promise.
TEvalPlan* EndEvalRecording(TEvalRecorder* previous, bool succeeded);
// Evaluates a plan as EvalArg (ofType false) or EvalArgOfType would, the
// reader standing on the text: 1 read, 0 failed (reported as the reading
// would), -1 the plan no longer holds and nothing was evaluated or reported.
int RunEvalPlan(TEvalPlan* plan, TFormulaModule* module, void* value, uint8_t& type, bool ofType);
void FreeEvalPlan(TEvalPlan* plan);
