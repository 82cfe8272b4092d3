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
bool LoopGoesOn(uint8_t body, uint8_t& status);
// After an assignment's value: kRunNext to go on (the stop flag, the declared type).
uint8_t CheckAssigned(TCodeModule* m, uint8_t declared, uint8_t type);
// The variable takes the assigned value; the module's temporary objects go.
uint8_t StoreAssigned(TCodeModule* m, TTypedValue* var, void* value, uint8_t type);
// Increment (0) or decrement (1) of a variable.
uint8_t IncDecVariable(TCodeModule* m, TTypedValue* var, uint8_t direction);
// The end of a call statement whose call succeeded with status.
uint8_t EndCallStatement(TCodeModule* m, uint8_t status);
// The run-time errors of arithmetic: false after the report.
bool DivisionByZero(TCodeModule* m);
bool FloatFault(TCodeModule* m);
// Two numbers under +, −, × or / as compiled code computes them: a divisor of
// 0 and a floating-point fault are reported (false).
inline bool NumberOperator(TCodeModule* m, uint8_t op, long double x, long double y, long double& r) {
  if (op == 4 && y == 0) return DivisionByZero(m);
  return NumberArith(op, x, y, r) || FloatFault(m);
}
// A variable's value read as an operand; type comes in as the wanted type.
bool ReadCodeVariable(TCodeModule* m, TTypedValue* var, void* value, uint8_t& type);

// The ten stored bytes of a number, read and written as the x87 does: exactly
// those bytes, wherever they lie, without a detour through smaller moves.
using TStoredNumber = long double __attribute__((may_alias, aligned(1)));
inline long double LoadNumber(const void* p) { return *static_cast<const TStoredNumber*>(p); }
inline void StoreNumber(void* p, long double x) { *static_cast<TStoredNumber*>(p) = x; }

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
inline uint8_t StoreAssignedNumber(TCodeModule* m, TTypedValue* var, long double x) {
  if (var->Kind == kTypeNumber && !m->Rounding && !m->TempFilled && IsPlainValue(var)) {
    StoreNumber(var->Data, x);
    return kRunNext;
  }
  alignas(16) uint8_t v[kValueHeadSize] = {};
  StoreNumber(v, x);
  return StoreAssigned(m, var, v, kTypeNumber);
}

// The counted loop, written once over a source S that gives its pieces in the
// order of the code: First, Counter, Last, Step (values), Caption (-1 failed,
// 0 none, 1 given), BodyFits (its bounds, reported), Body (a pass) and ToEnd.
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
  alignas(16) uint8_t v[kValueHeadSize];
  while (down ? x >= to : x <= to) {
    memset(v, 0, sizeof v);
    if (ft == kTypeDate) {
      uint16_t d = uint16_t(int32_t(x));
      memcpy(v, &d, 2);
    } else {
      StoreNumber(v, x);
    }
    if (ft == kTypeNumber && counter->Kind == kTypeNumber && IsPlainValue(counter)) {
      StoreNumber(counter->Data, x);
    } else if (!AssignValue(counter, v, ft)) {
      CodeError(m, "Сбой счетчика цикла"_ru);
      return kRunFailed;
    }
    if (!LoopGoesOn(s.Body(), status)) {
      if (status == kRunNext) break;
      return status;
    }
    x += down ? -by : by;
  }
  s.ToEnd();
  return status;
}
