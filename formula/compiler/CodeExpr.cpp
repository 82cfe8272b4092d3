// Expressions of compiled code: nodes, operands, constants and the thirteen
// operators. Each binary node evaluates its operands into buffers of its own;
// there is no operand stack. The value arithmetic is the direct evaluator's
// (ApplyOperator), so both engines compute one value; what differs is which
// operand pairs compiled code refuses and with which words.
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/runtime/Module.h"

namespace {

using Buffer = uint8_t[kValueBufferSize];
// Counted through m->DefinitionDepth: with the count starting at 0, ten definitions may be open
// inside one another and the eleventh is reported as an error.
constexpr int kMaxDefinitionDepth = 10;

bool IsObject(uint8_t t) { return t >= kTypeFirstObject && t <= kTypeLastObject; }

// The value is copied out as bytes because a value buffer holds just ten bytes of the number.
// Starting from 0 leaves the rest of the long double defined.
long double Num(const void* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}
void SetNum(void* v, long double x) { memcpy(v, &x, 10); }

std::string TypeWord(uint8_t t) {
  PStr w;
  TypeName(t, w);
  return std::string(w.View());
}

// Clears the result before reporting, so a failed operation leaves 0 in the left operand's buffer,
// not a half-computed number. Returns false, which the caller passes on.
bool FloatFault(TCodeModule* m, void* result) {
  SetNum(result, 0);
  return FloatFault(m);
}

bool ExpectedNumberOrDate(TCodeModule* m) {
  PStr set;
  TypeSetText((1u << kTypeNumber) | (1u << kTypeDate), set);
  CodeError(m, "Ожидалось выражение одного из типов: "_ru + std::string(set.View()));
  return false;
}

// A constant is two bytes, of which the second is its type, followed by the data: a text, or 10,
// 2, 1 or 4 bytes for a number, date, logical or time. The type is handed out only once the data
// has been read.
bool Constant(TCodeModule* m, void* value, uint8_t& type) {
  const uint8_t* h = m->TakeCode(2);
  if (!h) return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
  uint8_t t = h[1];
  if (t == kTypeString) {
    PStr text;
    if (!ReadCodeText(m, text)) return false;
    // The first byte of the text is its length, so a text of 3 characters copies 4 bytes.
    memcpy(value, text.b, size_t(text.b[0]) + 1);
  } else {
    int size = t == kTypeNumber ? 10 : t == kTypeDate ? 2 : t == kTypeLogical ? 1 : t == kTypeTime ? 4 : 0;
    if (size == 0) return false;  // no constant of that type carries data
    const uint8_t* p = m->TakeCode(uint32_t(size));
    if (!p) return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
    memcpy(value, p, size_t(size));
  }
  type = t;
  return true;
}

bool Variable(TCodeModule* m, void* value, uint8_t& type) {
  TTypedValue* var = TakeCodeVarRef(m, type);
  return var && ReadCodeVariable(m, var, value, type);
}

}  // namespace

// On entry type is the wanted type, on success the type actually delivered. Plain numbers take the
// short way first; untyped variables and definitions are handled before GetValue, which serves the
// remaining kinds.
bool ReadCodeVariable(TCodeModule* m, TTypedValue* var, void* value, uint8_t& type) {
  if ((type == kTypeNone || type == kTypeNumber) && ReadPlainNumber(var, value)) {
    type = kTypeNumber;
    return true;
  }
  // An untyped variable succeeds with type 0 and leaves value untouched, which is why EvalCodeExpr
  // clears the heads of its buffers beforehand.
  if (var->Kind == kTypeNone) {
    type = 0;
    return true;
  }
  if (var->Kind == kTypeDefinition) {
    // A definition is a formula text of its own, evaluated directly.
    if (m->DefinitionDepth >= kMaxDefinitionDepth || !InterpreterServices().EvalExprText) {
      CodeError(m, "Слишком глубокая вложенность определений"_ru);
      return false;
    }
    PStr text;
    PStrFromHeap(var->StringValue(), text);
    std::string expr(text.View());
    // The depth is raised just for the evaluation and lowered whether or not it succeeds. A
    // definition that refers to itself therefore ends in the error above instead of running on
    // until the stack is exhausted.
    ++m->DefinitionDepth;
    uint8_t t = 0;
    bool ok = InterpreterServices().EvalExprText(m, expr.c_str(), value, t);
    --m->DefinitionDepth;
    if (ok) type = t;
    return ok;
  }
  // GetValue works on a copy of the type, so the mismatch message can still name the type first
  // asked for.
  uint8_t wanted = type;
  if (!var->GetValue(value, wanted)) {
    CodeMismatch(m, var->Kind, type);
    return false;
  }
  type = wanted;
  return true;
}

bool EvalOperand(TCodeModule* m, uint8_t kind, void* value, uint8_t& type) {
  switch (kind) {
    case kOperandConst: return Constant(m, value, type);
    case kOperandVar: return Variable(m, value, type);
    case kOperandCall: {
      // The call's status is dropped here: inside an expression the returned bool alone decides
      // whether evaluation goes on.
      uint8_t status = kRunNext;
      return CallFromCode(m, value, type, status);
    }
    case kOperandNode: return EvalCodeExpr(m, value, type);
    default: return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
  }
}

// Nodes lie in prefix order: class, type and first operand's kind, then for a binary node the
// operator and right operand's kind, then the code of the left operand and of the right. Each
// TakeCode moves the position, so reads must keep this order. Nested nodes come back here through
// EvalOperand.
bool EvalCodeExpr(TCodeModule* m, void* value, uint8_t& type) {
  // The depth is raised as nest is initialized and lowered by its destructor, so every return
  // below, errors included, restores it.
  struct Nest {
    int& depth;
    ~Nest() { --depth; }
  } nest{++m->NodeDepth};
  if (m->NodeDepth > kMaxCodeNodeDepth) return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
  // The stack is measured at every eighth level only: 8, 16, 24 and so on.
  if ((m->NodeDepth & 7) == 0 && !StackRoomLeft()) return NoStackRoom(m);
  const uint8_t* h = m->TakeCode(3);
  if (!h) return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
  uint8_t cls = h[0], kind = h[2];
  type = h[1];
  if (cls == kNodeSingle) return EvalOperand(m, kind, value, type);
  if (cls != kNodeBinary) {
    CodeError(m, "Неизвестный класс выражения"_ru);
    return false;
  }
  const uint8_t* b = m->TakeCode(2);
  if (!b) return CodeDamaged(m, "ВЫРАЖЕНИЕ"_ru);
  uint8_t op = b[0], rightKind = b[1];
  alignas(16) uint8_t right[kValueBufferSize];
  memset(right, 0, kValueHeadSize);
  // With 0 as the wanted type, each operand reports its own type, and ApplyCodeOperator judges the
  // pair.
  uint8_t lt = 0, rt = 0;
  memset(value, 0, kValueHeadSize);
  if (!EvalOperand(m, kind, value, lt) || !EvalOperand(m, rightKind, right, rt)) return false;
  // In a binary node the type from the header gives way to the left operand's, which
  // ApplyCodeOperator expects on entry.
  type = lt;
  return ApplyCodeOperator(m, op, value, type, right, rt);
}

bool DivisionByZero(TCodeModule* m) {
  CodeError(m, "Деление на ноль"_ru);
  return false;
}

bool FloatFault(TCodeModule* m) {
  CodeError(m, "Ошибка арифметики с плавающей точкой"_ru);
  return false;
}

// The left operand and its type are also where the result goes. Pairs are checked first and
// computed last, so a refused pair never reaches ApplyOperator.
bool ApplyCodeOperator(TCodeModule* m, uint8_t op, void* a, uint8_t& type, const void* b, uint8_t bt) {
  uint8_t at = type;
  if (at == kTypeNumber && bt == kTypeNumber && op >= kOpPlus && op <= kOpDiv) {
    // The common case first: the same checks and arithmetic as below.
    TCodeNumber x, y, r;
    // The x87 mode starts as not read and is fetched only if a whole result depends on it.
    int8_t mode = -1;
    NumberFromBytes(a, x);
    NumberFromBytes(b, y);
    bool ok = NumberOperator(m, op, x, y, r, mode);
    if (ok) NumberToBytes(r, a);
    else SetNum(a, 0);
    return ok;
  }
  bool textA = IsStringKind(at), textB = IsStringKind(bt);
  switch (op) {
    case kOpEq: case kOpNe: case kOpLt: case kOpLe: case kOpGt: case kOpGe:
      // Two texts may be of different string kinds; any other pair must match exactly.
      if (at != bt && !(textA && textB)) {
        CodeMismatch(m, at, bt);
        return false;
      }
      if (IsObject(at) && op != kOpEq && op != kOpNe) {
        CodeError(m, "Недопустимая операция для переменных типа "_ru + TypeWord(at));
        return false;
      }
      // Two untyped values pass the equality test above, so they are refused here.
      if (at == kTypeNone) {
        CodeMismatch(m, at, bt);
        return false;
      }
      break;
    case kOpOr: case kOpAnd:
      if (at != kTypeLogical || bt != kTypeLogical) {
        CodeMismatch(m, at, bt);
        return false;
      }
      break;
    case kOpPlus:
      // The right operand's type depends on the left's: a number takes a number or a date, but a
      // date takes only a number.
      if (at == kTypeNumber && bt != kTypeNumber && bt != kTypeDate) return CodeMismatch(m, bt, kTypeNumber), false;
      if (at == kTypeDate && bt != kTypeNumber) return ExpectedNumberOrDate(m);
      if (textA && !textB) return CodeMismatch(m, bt, at), false;
      if (at == kTypeTime && bt != kTypeTime) return CodeMismatch(m, bt, at), false;
      if (at != kTypeNumber && at != kTypeDate && !textA && at != kTypeTime) return false;
      break;
    case kOpMinus:
      if (at == kTypeNumber && bt != kTypeNumber) return CodeMismatch(m, bt, kTypeNumber), false;
      if (at == kTypeDate && bt != kTypeNumber && bt != kTypeDate) return ExpectedNumberOrDate(m);
      // Dates compare as unsigned 16-bit values, and the left may not be the smaller: 103 minus
      // 100 passes, 100 minus 103 is refused.
      if (at == kTypeDate && bt == kTypeDate) {
        uint16_t l, r;
        memcpy(&l, a, 2);
        memcpy(&r, b, 2);
        if (l < r) {
          CodeError(m, "Ошибочное вычитание значений типа дата"_ru);
          return false;
        }
      }
      if (at == kTypeTime && bt != kTypeTime) return CodeMismatch(m, bt, at), false;
      if (at != kTypeNumber && at != kTypeDate && at != kTypeTime) return false;
      break;
    case kOpMul: case kOpDiv: case kOpPow:
      if (at != kTypeNumber || bt != kTypeNumber) {
        CodeMismatch(m, at != kTypeNumber ? at : bt, kTypeNumber);
        return false;
      }
      if (op == kOpDiv && Num(b) == 0) {
        SetNum(a, 0);
        CodeError(m, "Деление на ноль"_ru);
        return false;
      }
      // A zero base is refused whatever the exponent, so 0 to the power 2 fails too.
      if (op == kOpPow && Num(a) == 0) {
        char text[32];
        snprintf(text, sizeof text, "%10.3f", double(Num(a)));
        CodeError(m, "Неверное число для возведения в степень ("_ru + std::string(text) + ")");
        return false;
      }
      break;
    default:
      CodeError(m, "Обнаружен неверный код операции"_ru);
      return false;
  }
  // The pair is one compiled code accepts: the value is computed as the direct
  // evaluator computes it, which refuses only a floating-point fault here.
  if (!ApplyOperator(m, op, a, type, b, bt)) return FloatFault(m, a);
  return true;
}
