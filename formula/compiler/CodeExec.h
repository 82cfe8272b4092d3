#pragma once
// The steps of statements that both ways of running compiled code take: the
// byte code read as it runs (CodeStatements.cpp, CodeExpr.cpp) and its decoded
// form (CodeDecoded.cpp). Each step lives once here, so the two ways cannot
// drift apart in a message, a check or a rounding.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

#include "core/Text1251.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"

// A condition's value: logical, else the type mismatch is reported (false).
bool ConditionValue(TCodeModule* m, const uint8_t* value, uint8_t type, bool& yes);
// A loop body's status: true to go on; status becomes the loop's result.
inline bool LoopGoesOn(uint8_t body, uint8_t& status) {
  if (body == kRunNext || body == kRunContinue) return true;
  status = body == kRunBreak ? uint8_t(kRunNext) : body;
  return false;
}
// A value of another type than the declared one: kRunNext for two texts,
// else the mismatch is reported.
uint8_t AssignedMismatch(TCodeModule* m, uint8_t declared, uint8_t type);
// Whether the run's stop flag is raised.
inline bool StopRaised(TCodeModule* m) { return m->RunState && m->RunState->stop; }
// After an assignment's value: kRunNext to go on (the stop flag, the declared type).
inline uint8_t CheckAssigned(TCodeModule* m, uint8_t declared, uint8_t type) {
  if (StopRaised(m)) return kRunStop;
  return declared && declared != type ? AssignedMismatch(m, declared, type) : uint8_t(kRunNext);
}
// The variable takes the assigned value; the module's temporary objects go.
uint8_t StoreAssigned(TCodeModule* m, TTypedValue* var, void* value, uint8_t type);
// Increment (0) or decrement (1) of a variable.
uint8_t IncDecVariable(TCodeModule* m, TTypedValue* var, uint8_t direction);
// The end of a call statement whose call succeeded with status.
uint8_t EndCallStatement(TCodeModule* m, uint8_t status);
// The run-time errors of arithmetic: false after the report.
bool DivisionByZero(TCodeModule* m);
bool FloatFault(TCodeModule* m);
// A variable's value read as an operand; type comes in as the wanted type.
bool ReadCodeVariable(TCodeModule* m, TTypedValue* var, void* value, uint8_t& type);

// The ten stored bytes of a number, read and written as the x87 does: exactly
// those bytes, wherever they lie, without a detour through smaller moves.
using TStoredNumber = long double __attribute__((may_alias, aligned(1)));
inline long double LoadNumber(const void* p) { return *static_cast<const TStoredNumber*>(p); }
inline void StoreNumber(void* p, long double x) { *static_cast<TStoredNumber*>(p) = x; }

// The stored bytes of a whole number below 2^53 (WholeArith's) as an integer:
// false for any other number, a negative zero among them.
inline bool WholeFromBytes(const void* p, int64_t& v) {
  uint64_t fraction;
  uint16_t head;
  memcpy(&fraction, p, 8);
  memcpy(&head, static_cast<const uint8_t*>(p) + 8, 2);
  unsigned exponent = head & 0x7fffu;
  if (exponent == 0) {
    v = 0;
    return fraction == 0 && head == 0;
  }
  // 1 to 2^53 - 1, the integer bit set (the x87 refuses a number without it).
  if (exponent < 16383 || exponent > 16383 + 52 || !(fraction >> 63)) return false;
  unsigned shift = 16383 + 63 - exponent;  // 11 to 63
  if (fraction & ((uint64_t(1) << shift) - 1)) return false;
  int64_t whole = int64_t(fraction >> shift);
  v = head & 0x8000u ? -whole : whole;
  return true;
}
// The bytes the x87 stores for a whole number, written without it.
inline void WholeToBytes(int64_t v, void* p) {
  uint64_t fraction = 0;
  uint16_t head = 0;
  if (v) {
    uint64_t a = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    int lead = __builtin_clzll(a);
    fraction = a << lead;
    head = uint16_t((16383 + 63 - lead) | (v < 0 ? 0x8000 : 0));
  }
  memcpy(p, &fraction, 8);
  memcpy(static_cast<uint8_t*>(p) + 8, &head, 2);
}
// A whole number below 2^53 held in an extended real, as an integer.
inline bool WholeOf(long double x, int64_t& v) {
  if (!(x > -kWholeLimit && x < kWholeLimit)) return false;
  v = int64_t(x);
  return (long double)v == x && !(v == 0 && std::signbit(x));
}

// A number in hand: a whole one below 2^53 as an integer, any other as an
// extended real. Whole numbers then go from variable to variable without the
// x87, whose loads of ten bytes wait long for the stores just before them.
// (Left uninitialized: filling a real is an x87 store.)
struct TCodeNumber {
  int64_t whole;
  bool isWhole;
  long double real;
  // Copied field by field, the real as its bytes: the x87 would wait for the
  // real's store and load a real that a whole number leaves unset, and one
  // wide move of fields just stored one by one waits for them too.
  TCodeNumber() = default;
  TCodeNumber(const TCodeNumber& n) { *this = n; }
  TCodeNumber& operator=(const TCodeNumber& n) {
    whole = n.whole;
    isWhole = n.isWhole;
    memcpy(&real, &n.real, 10);
    return *this;
  }
  long double Real() const { return isWhole ? (long double)whole : real; }
  bool IsZero() const { return isWhole ? whole == 0 : real == 0; }
};
inline void NumberFromBytes(const void* p, TCodeNumber& n) {
  n.isWhole = WholeFromBytes(p, n.whole);
  if (!n.isWhole) n.real = LoadNumber(p);
}
// Whether the x87's mode lets whole numbers be computed as integers, read
// once for the operations in hand (mode: -1 not read yet, then 0 or 1).
inline bool WholesKept(int8_t& mode) {
  if (mode < 0) mode = X87KeepsWholes() ? 1 : 0;
  return mode == 1;
}
inline void NumberToBytes(const TCodeNumber& n, void* p) {
  if (n.isWhole) WholeToBytes(n.whole, p);
  else StoreNumber(p, n.real);
}
// Two numbers under +, −, × or / as compiled code computes them: a divisor of
// 0 and a floating-point fault are reported (false), beforeReport run first
// (a caller that keeps the position in hand puts it in place there).
// mode: as WholesKept.
struct TNothingBeforeReport {
  void operator()() const {}
};
// The computation alone, nothing reported: 1 the result, 0 a divisor of 0,
// -1 a floating-point fault.
[[gnu::always_inline]] inline int NumberOperatorResult(uint8_t op, const TCodeNumber& x, const TCodeNumber& y,
                                                       TCodeNumber& r, int8_t& mode) {
  if (op == 4 && y.IsZero()) return 0;
  if (x.isWhole && y.isWhole && WholeArith(op, x.whole, y.whole, r.whole) &&
      (!WholeNeedsMode(op, r.whole) || WholesKept(mode))) {
    r.isWhole = true;
    return 1;
  }
  r.isWhole = false;
  return NumberArith(op, x.Real(), y.Real(), r.real) ? 1 : -1;
}
template <class F = TNothingBeforeReport>
[[gnu::always_inline]] inline bool NumberOperator(TCodeModule* m, uint8_t op, const TCodeNumber& x,
                                                  const TCodeNumber& y, TCodeNumber& r, int8_t& mode,
                                                  const F& beforeReport = {}) {
  int k = NumberOperatorResult(op, x, y, r, mode);
  if (k == 1) [[likely]] return true;
  beforeReport();
  return k == 0 ? DivisionByZero(m) : FloatFault(m);
}
// The three-way comparison of two numbers as the language's (whole numbers
// below 2^53 are doubles already, so they compare as integers).
inline int CompareNumbers(const TCodeNumber& x, const TCodeNumber& y) {
  if (x.isWhole && y.isWhole) return x.whole < y.whole ? -1 : x.whole > y.whole ? 1 : 0;
  return ::CompareNumbers(x.Real(), y.Real());
}

// A local or common variable by its number: nil for none (and for an index variable).
inline TTypedValue* SegmentVariable(TVarSegment* s, uint32_t index) {
  TNamedItem* v = s ? s->At(int32_t(index)) : nullptr;
  return v && v->Kind != kTypeIndexVar22 ? static_cast<TTypedValue*>(v) : nullptr;
}

// A plain variable (not a language object or another kind of its own) holds a
// fixed-size value in its data: read and written here without the virtual
// value calls, with what TTypedValue's own calls would do.
// (The type's one description in the program is compared by address: another
// copy of it would only send the value through the virtual calls.)
inline bool IsPlainValue(const TTypedValue* v) { return &typeid(*v) == &typeid(TTypedValue); }
inline bool ReadPlainNumber(TTypedValue* v, void* out) {
  if (v->Kind != kTypeNumber || !IsPlainValue(v)) return false;
  memcpy(out, v->Data, 10);
  return true;
}
inline bool AssignValue(TTypedValue* v, const void* value, uint8_t type) {
  if (type == kTypeNumber && v->Kind == kTypeNumber && IsPlainValue(v)) {
    memcpy(v->Data, value, 10);
    return true;
  }
  return v->Assign(value, type);
}

// StoreAssigned for a computed number.
inline uint8_t StoreAssignedNumber(TCodeModule* m, TTypedValue* var, const TCodeNumber& x) {
  if (var->Kind == kTypeNumber && !m->Rounding && !m->TempFilled && IsPlainValue(var)) {
    NumberToBytes(x, var->Data);
    return kRunNext;
  }
  alignas(16) uint8_t v[kValueHeadSize] = {};
  NumberToBytes(x, v);
  return StoreAssigned(m, var, v, kTypeNumber);
}

// ++ (direction 0) or -- (1) of a number as IncDecVariable computes it (no
// fault for a result that is not finite). mode: as WholesKept.
inline void IncDecNumber(TCodeNumber& x, uint8_t direction, int8_t& mode) {
  int64_t r;
  if (x.isWhole && WholeArith(1, x.whole, direction ? -1 : 1, r) && (!WholeNeedsMode(1, r) || WholesKept(mode))) {
    x.whole = r;
    return;
  }
  x.real = x.Real() + (direction ? -1 : 1);
  x.isWhole = false;
}

// The counted loop, written once over a source S that gives its pieces in the
// order of the code: First, Counter, Last, Step (values), Caption (-1 failed,
// 0 none, 1 given), BodyFits (its bounds, reported), Body (a pass) and ToEnd.
// A source whose body may run no other code says kKeepsCounter and gives
// StoreCounter (the counter's value as bytes), StoreWholeCounter (a whole
// counter's integer, which the source may keep and write as bytes when the
// loop is left; the checks of both made once) and Mode (the x87's mode kept for the whole loop, as
// WholesKept); else the mode is read again at every step.
template <class S>
constexpr bool kKeepsCounter = requires { requires S::kKeepsCounter; };
template <class S>
uint8_t RunCountedLoop(TCodeModule* m, S& s) {
  alignas(16) uint8_t first[kValueBufferSize], last[kValueBufferSize], step[kValueBufferSize];
  memset(first, 0, kValueHeadSize);
  memset(last, 0, kValueHeadSize);
  memset(step, 0, kValueHeadSize);
  uint8_t ft = 0;
  if (!s.First(first, ft)) return kRunFailed;
  if (ft != kTypeNumber && ft != kTypeDate) {
    PStr set;
    TypeSetText((1u << kTypeNumber) | (1u << kTypeDate), set);
    CodeError(m, "Ожидалось выражение одного из типов: "_ru + std::string(set.View()));
    return kRunFailed;
  }
  TTypedValue* counter = s.Counter(ft);
  if (!counter) return kRunFailed;
  uint8_t lt = ft, st = kTypeNumber;
  if (!s.Last(last, lt)) return kRunFailed;
  if (lt != ft) {
    CodeMismatch(m, lt, ft);
    return kRunFailed;
  }
  if (!s.Step(step, st)) return kRunFailed;
  if (st != kTypeNumber) {
    PStr word;
    TypeName(kTypeNumber, word);
    CodeError(m, "Ожидалось значение типа "_ru + std::string(word.View()));
    return kRunFailed;
  }
  // The wait window of the loop, closed on every way out.
  struct LoopWait {
    void* window = nullptr;
    ~LoopWait() { CloseRunProgress(window); }
  } wait;
  alignas(16) uint8_t caption[kValueBufferSize];
  memset(caption, 0, kValueHeadSize);
  uint8_t ct = kTypeString;
  int hasCaption = s.Caption(caption, ct);
  if (hasCaption < 0) return kRunFailed;
  if (hasCaption) {
    if (ct != kTypeString) {
      CodeMismatch(m, kTypeString, ct);
      return kRunFailed;
    }
    wait.window = OpenRunProgress(m, 0, caption, 0x2002);
  }
  if (!s.BodyFits()) return kRunFailed;
  auto value = [ft](const uint8_t* v) {
    if (ft == kTypeDate) return (long double)uint16_t(v[0] | v[1] << 8);
    long double x = 0;
    memcpy(&x, v, 10);
    return nearbyintl(x);  // halves to even in the default rounding mode
  };
  long double x = value(first), to = value(last), by = 0;
  memcpy(&by, step, 10);
  bool down = by < 0;
  by = nearbyintl(fabsl(by));
  if (counter->Kind == kTypeNone) counter->SetType(ft);
  uint8_t status = kRunNext;
  if (down ? x < to : x > to) {
    s.ToEnd();
    return kRunNext;
  }
  // A counter of whole numbers below 2^53 is kept as an integer: it takes
  // the same values, and the last step past the end is as far past it.
  int64_t wx = 0, wto = 0, wby = 0;
  bool whole = ft == kTypeNumber && WholeOf(x, wx) && WholeOf(to, wto) && WholeOf(by, wby);
  if (down) wby = -wby;
  const int64_t wsign = down ? -1 : 1;  // the whole counter's test without the real step at hand
  alignas(16) uint8_t v[kValueHeadSize];
  while (whole ? (wto - wx) * wsign >= 0 : (down ? x >= to : x <= to)) {
    bool stored;
    if (kKeepsCounter<S> && whole) {
      if constexpr (kKeepsCounter<S>) stored = s.StoreWholeCounter(counter, wx);
    } else {
      memset(v, 0, sizeof v);
      if (whole) {
        WholeToBytes(wx, v);
      } else if (ft == kTypeDate) {
        uint16_t d = uint16_t(int32_t(x));
        memcpy(v, &d, 2);
      } else {
        StoreNumber(v, x);
      }
      if constexpr (kKeepsCounter<S>)
        stored = s.StoreCounter(counter, v, ft);
      else
        stored = AssignValue(counter, v, ft);
    }
    if (!stored) {
      CodeError(m, "Сбой счетчика цикла"_ru);
      return kRunFailed;
    }
    if (!LoopGoesOn(s.Body(), status)) {
      if (status == kRunNext) break;
      return status;
    }
    int8_t fresh = -1;
    int8_t* mode = &fresh;
    if constexpr (kKeepsCounter<S>) mode = &s.Mode();
    if (whole && (!WholeNeedsMode(1, wx + wby) || WholesKept(*mode))) {
      wx += wby;
      continue;
    }
    if (whole) x = (long double)wx;  // the x87 counts on from here
    whole = false;
    x += down ? -by : by;
  }
  s.ToEnd();
  return status;
}
