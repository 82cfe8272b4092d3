#include "formula/compiler/Evaluate.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace {

using Buffer = unsigned char[256];

long double Num(const void* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}
void SetNum(void* v, long double x) { memcpy(v, &x, 10); }
uint16_t Day(const void* v) {
  uint16_t d;
  memcpy(&d, v, 2);
  return d;
}
void SetDay(void* v, uint16_t d) { memcpy(v, &d, 2); }
uint32_t Secs(const void* v) {
  uint32_t s;
  memcpy(&s, v, 4);
  return s;
}
void SetSecs(void* v, uint32_t s) { memcpy(v, &s, 4); }
bool Textual(uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; }
bool IsObject(uint8_t t) { return t >= kTypeFirstObject && t <= kTypeLastObject; }

void Syntax(TModuleBase* m, uint16_t text) {
  if (auto* f = dynamic_cast<TFormulaModule*>(m)) {
    f->ReaderLine = ReaderLineNo();
    f->ReaderColumn = ReaderPos();
  }
  PStr t;
  PStrFromResId(text, t);
  ReportSyntaxError(m, t);
}

// A floating-point result: false without a message on an overflow.
bool Finite(void* v, long double x) {
  if (!std::isfinite(x)) return false;
  SetNum(v, x);
  return true;
}
bool Arith(void* a, uint8_t op, const void* b) {
  long double r;
  if (!NumberArith(op, Num(a), Num(b), r)) return false;
  SetNum(a, r);
  return true;
}

}  // namespace

bool ApplyUnary(TModuleBase* m, uint16_t op, void* v, uint8_t& type) {
  switch (op) {
    case kUnaryNot:
      if (type != kTypeLogical) {
        Syntax(m, 14634);
        return false;
      }
      *static_cast<uint8_t*>(v) = *static_cast<uint8_t*>(v) ? 0 : 1;
      return true;
    case kUnaryNegate:
      if (type != kTypeNumber) {
        Syntax(m, 14644);
        return false;
      }
      SetNum(v, -Num(v));
      return true;
    case kUnaryPercent:
      if (type != kTypeNumber) return false;
      SetNum(v, Num(v) * 0.01L);
      return true;
    default: return false;
  }
}

bool ApplyOperator(TModuleBase* m, uint8_t op, void* a, uint8_t& type, const void* b, uint8_t bt) {
  uint8_t at = type;
  if (op >= kOpEq && op <= kOpGe) {
    if (IsObject(at) && op != kOpEq && op != kOpNe) return false;
    if (at != bt && !(Textual(at) && Textual(bt))) {
      ReportTypeMismatch(m);
      return false;
    }
    int c = CompareTypedValues(a, b, Textual(at) ? uint8_t(kTypeString) : at, op == kOpEq || op == kOpNe);
    bool r = ComparisonHolds(op, c);
    memset(a, 0, 4);
    *static_cast<uint8_t*>(a) = r ? 1 : 0;
    type = kTypeLogical;
    return true;
  }
  switch (op) {
    case kOpAnd: case kOpOr:
      if (at != kTypeLogical || bt != kTypeLogical) {
        Syntax(m, 14634);
        return false;
      }
      *static_cast<uint8_t*>(a) = op == kOpAnd ? (*static_cast<uint8_t*>(a) && *static_cast<const uint8_t*>(b))
                                               : (*static_cast<uint8_t*>(a) || *static_cast<const uint8_t*>(b));
      return true;
    case kOpPlus:
      if (IsObject(at) || IsObject(bt)) break;
      if (Textual(at)) {
        PStr s;
        memcpy(s.b, a, size_t(*static_cast<const unsigned char*>(a)) + 1);
        PStrAppendMax(s, 255, static_cast<const unsigned char*>(b));
        memcpy(a, s.b, size_t(s.b[0]) + 1);
        return true;
      }
      if (at == kTypeDate && bt == kTypeNumber) {
        SetDay(a, uint16_t(Day(a) + int32_t(truncl(Num(b)))));
        return true;
      }
      if (at == kTypeNumber && bt == kTypeDate) {
        SetDay(a, uint16_t(Day(b) + int32_t(truncl(Num(a)))));
        type = kTypeDate;
        return true;
      }
      if (at == kTypeTime && bt == kTypeTime) {
        SetSecs(a, uint32_t((uint64_t(Secs(a)) + Secs(b)) % 86400));
        return true;
      }
      if (at == kTypeNumber && bt == kTypeNumber) return Arith(a, op, b);
      break;
    case kOpMinus:
      if (Textual(at) || IsObject(at)) break;
      if (at == kTypeDate && bt == kTypeDate) {
        if (Day(b) > Day(a)) break;
        SetNum(a, (long double)(Day(a) - Day(b)));
        type = kTypeNumber;
        return true;
      }
      if (at == kTypeDate && bt == kTypeNumber) {
        SetDay(a, uint16_t(Day(a) - int32_t(truncl(Num(b)))));
        return true;
      }
      if (at == kTypeTime && bt == kTypeTime) {
        SetSecs(a, Secs(a) > Secs(b) ? Secs(a) - Secs(b) : Secs(b) - Secs(a));
        return true;
      }
      if (at == kTypeNumber && bt == kTypeNumber) return Arith(a, op, b);
      break;
    case kOpMul: case kOpDiv:
      if (at != kTypeNumber || bt != kTypeNumber) {
        Syntax(m, 14644);
        return false;
      }
      if (op == kOpDiv && Num(b) == 0) {
        PStr t;
        PStrFromResId(14642, t);
        ReportRunError(m, t);
        return false;
      }
      return Arith(a, op, b);
    case kOpPow: {
      if (at != kTypeNumber || bt != kTypeNumber) return false;
      long double x = Num(a), y = Num(b);
      if (x == 0) {
        SetNum(a, 0);
        return true;
      }
      long double r = expl(y * logl(fabsl(x)));
      if (x < 0 && (llrintl(y) & 1)) r = -r;
      return Finite(a, r);
    }
    default: return false;
  }
  Syntax(m, 14645);
  return false;
}

//--- Reading the text

namespace {

using M = TFormulaModule;

bool Or(M* m, void* v, uint8_t& type);

// The expected type check after each unary operand: strings meet only strings.
bool ExpectedFits(M* m, uint8_t expected, uint8_t type) {
  bool checked = expected == 1 || expected == 2 || expected == 3 || expected == 5 || expected == 6 || expected == 7;
  if (checked && ((expected == kTypeString) != (type == kTypeString))) {
    Syntax(m, 14632);
    return false;
  }
  return true;
}

bool Unary(M* m, void* v, uint8_t& type) {
  uint8_t expected = type;
  bool ok;
  if (TryChar(m, '(')) {
    ok = Or(m, v, type) && ExpectChar(m, ')');
  } else if (TryChar(m, '+')) {
    ok = Unary(m, v, type);
  } else if (TryChar(m, '-')) {
    ok = Unary(m, v, type) && ApplyUnary(m, kUnaryNegate, v, type);
  } else {
    ok = EvalPrimary(m, v, type, false);
  }
  if (!ok || !ExpectedFits(m, expected, type)) return false;
  if (TryChar(m, '%') && !ApplyUnary(m, kUnaryPercent, v, type)) return false;
  if (TryChar(m, '^')) {
    Buffer r = {};
    uint8_t rt = type;
    if (!Unary(m, r, rt) || !ApplyOperator(m, kOpPow, v, type, r, rt)) return false;
  }
  return true;
}

bool Product(M* m, void* v, uint8_t& type) {
  if (!Unary(m, v, type)) return false;
  for (;;) {
    uint8_t op = TryChar(m, '*') ? kOpMul : TryChar(m, '/') ? kOpDiv : 0;
    if (!op) return true;
    Buffer r = {};
    uint8_t rt = type;
    if (!Unary(m, r, rt) || !ApplyOperator(m, op, v, type, r, rt)) return false;
  }
}

bool Sum(M* m, void* v, uint8_t& type) {
  if (!Product(m, v, type)) return false;
  for (;;) {
    // "--" and "++" belong to a statement, never to an expression.
    if (TextAhead(m, "++") || TextAhead(m, "--")) return true;
    uint8_t op = TryChar(m, '+') ? kOpPlus : TryChar(m, '-') ? kOpMinus : 0;
    if (!op) return true;
    Buffer r = {};
    uint8_t rt = type;
    if (!Product(m, r, rt) || !ApplyOperator(m, op, v, type, r, rt)) return false;
  }
}

bool Comparison(M* m, void* v, uint8_t& type) {
  if (TryKeyword(m, 17044)) {
    type = 0;
    return Comparison(m, v, type) && ApplyUnary(m, kUnaryNot, v, type);
  }
  if (!Sum(m, v, type)) return false;
  static const struct {
    const char* text;
    uint8_t op;
  } ops[] = {{"<>", kOpNe}, {">=", kOpGe}, {"<=", kOpLe}, {"=", kOpEq}, {">", kOpGt}, {"<", kOpLt}};
  for (const auto& o : ops) {
    if (!TryText(m, o.text)) continue;
    Buffer r = {};
    uint8_t rt = type;
    return Comparison(m, r, rt) && ApplyOperator(m, o.op, v, type, r, rt);
  }
  return true;
}

bool Logical(M* m, void* v, uint8_t& type, uint16_t keyword, uint8_t op,
             bool (*next)(M*, void*, uint8_t&)) {
  if (!next(m, v, type)) return false;
  while (type == kTypeLogical && TryKeyword(m, keyword)) {
    Buffer r = {};
    uint8_t rt = 0;
    if (!next(m, r, rt) || !ApplyOperator(m, op, v, type, r, rt)) return false;
  }
  return true;
}

bool And(M* m, void* v, uint8_t& type) { return Logical(m, v, type, 17045, kOpAnd, Comparison); }
bool Or(M* m, void* v, uint8_t& type) { return Logical(m, v, type, 17046, kOpOr, And); }

TTypedValue* FindVariable(M* m, const unsigned char* name) {
  for (M* at = m; at; at = at->Parent)
    for (TVariableList* list : {at->Locals, at->Commons}) {
      int32_t i;
      if (list && list->FindByName(name, i)) return static_cast<TTypedValue*>(list->At(i));
    }
  return nullptr;
}

TNameReader gNameReader = nullptr;

}  // namespace

void SetNameReader(TNameReader reader) { gNameReader = reader; }

bool EvalArg(M* m, void* v, uint8_t& type) { return Or(m, v, type); }

bool EvalArgOfType(M* m, void* v, uint8_t type) {
  uint8_t t = type;
  if (!EvalArg(m, v, t)) return false;
  if (t != type) {
    Syntax(m, 14632);
    return false;
  }
  return true;
}

bool EvalNumberArg(M* m, void* number10) {
  Buffer v = {};
  if (!EvalArgOfType(m, v, kTypeNumber)) return false;
  memcpy(number10, v, 10);
  return true;
}

bool EvalDateArg(M* m, uint16_t& date) {
  Buffer v = {};
  if (!EvalArgOfType(m, v, kTypeDate)) return false;
  date = Day(v);
  return true;
}

bool EvalParenNumber(M* m, void* number10) {
  return ExpectChar(m, '(') && EvalNumberArg(m, number10) && ExpectChar(m, ')');
}

bool EvalCondition(M* m, bool& value) {
  Buffer v = {};
  uint8_t t = 0;
  if (!EvalArg(m, v, t)) return false;
  if (t != kTypeLogical) {
    Syntax(m, 14634);
    return false;
  }
  value = v[0] != 0;
  return true;
}

bool EvalPrimary(M* m, void* v, uint8_t& type, bool simple) {
  bool begun = false;
  bool atEnd = false;
  if (!SkipBlanksOrEnd(m, atEnd) || atEnd) {
    if (atEnd) Syntax(m, 22047);
    return false;
  }
  uint8_t t = 0;
  if (ParseNumDateTimeLiteral(m, v, t, begun)) {
    type = t;
    return true;
  }
  if (begun) return false;
  PStr s;
  bool error = false;
  if (ParseStringLiteral(m, s, t, error)) {
    memcpy(v, s.b, size_t(s.b[0]) + 1);
    type = t;
    return true;
  }
  if (error) return false;
  return EvalIdentOperand(m, v, type, simple);
}

bool EvalIdentOperand(M* m, void* v, uint8_t& type, bool simple) {
  if (const TBuiltinEntry* e = FindBuiltinAtText(false, m)) {
    if (m && m->ConstantMode && !(e->Flags & kBuiltinConst)) {
      PStr text;
      ConstantCallText(e, text);
      m->ReaderLine = ReaderLineNo();
      m->ReaderColumn = ReaderPos();
      ReportSyntaxError(m, text);
      return false;
    }
    type = e->ResultType;
    return CallBuiltinDirect(m, e, v, &type);
  }
  PStr name;
  bool known = false;
  if (simple ? !ParseSimpleIdent(m, name, 255) : !ParseCompositeName(m, name, 255, known)) return false;
  if (gNameReader) {
    uint8_t t = 0;
    int found = gNameReader(m, name, v, t);
    if (found < 0) return false;
    if (found > 0) {
      type = t;
      return true;
    }
  } else if (TTypedValue* var = m ? FindVariable(m, name) : nullptr) {
    uint8_t t = 0;
    if (var->GetValue(v, t)) {
      type = t;
      return true;
    }
  }
  if (!m || m->MultiLine) {
    PStr text;
    PStrFromResId(14640, text);
    AppendChars(text, " ");
    AppendChars(text, std::string_view(reinterpret_cast<const char*>(name.b + 1), name.b[0]));
    if (m) {
      m->ReaderLine = ReaderLineNo();
      m->ReaderColumn = ReaderPos();
    }
    ReportSyntaxError(m, text);
  }
  return false;
}
