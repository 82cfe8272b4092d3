// The check of a code file before anything of it runs. Every statement,
// expression, reference and call record must end inside its code; every block
// of a construct must lie inside the code and consist of whole statements;
// variables and functions named must exist. The argument list of a built-in
// belongs to its group's load routine, so the statements after a built-in
// call in the same block cannot be walked here: the executor checks their
// jumps against the code before it takes them, and every read stays bounded.
#include <cstring>

#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"

namespace {

// Result of a walk step: sound, damaged, or sound as far as it could be read
// (a built-in's arguments follow).
enum Step { kBad = 0, kOk = 1, kOpaque = 2 };

struct Limits {
  int32_t locals = 0, localIndexes = 0, commons = 0, commonIndexes = 0, functions = 0;
  bool inFunction = false;
};
// Nesting that no compiled program reaches; deeper code is damaged, and would
// only exhaust the stack of the walk.
constexpr int kMaxNodeDepth = kMaxCodeNodeDepth, kMaxBlockDepth = kMaxCodeBlockDepth;
thread_local int gNodeDepth = 0, gBlockDepth = 0;
struct Nest {
  int& depth;
  bool ok;
  Nest(int& d, int limit) : depth(d), ok(++d <= limit) {}
  ~Nest() { --depth; }
};

// A reader over one stretch of code; every take is bounded by its end.
struct Walk {
  const uint8_t* code;
  uint32_t end;
  uint32_t at;
  bool positions;
  const Limits* limits;

  bool Take(uint32_t n) {
    if (n > end - at) return false;
    at += n;
    return true;
  }
  bool Byte(uint8_t& b) {
    if (at >= end) return false;
    b = code[at++];
    return true;
  }
  bool U16(uint16_t& v) {
    if (2 > end - at) return false;
    v = uint16_t(code[at] | code[at + 1] << 8);
    at += 2;
    return true;
  }
  bool U32(uint32_t& v) {
    if (4 > end - at) return false;
    memcpy(&v, code + at, 4);
    at += 4;
    return true;
  }
  bool String() {
    uint8_t n;
    return Byte(n) && Take(n);
  }
  Step Constant() {
    uint8_t zero, type;
    if (!Byte(zero) || !Byte(type) || zero != 0) return kBad;
    switch (type) {
      case kTypeString: return String() ? kOk : kBad;
      case kTypeNumber: return Take(10) ? kOk : kBad;
      case kTypeDate: return Take(2) ? kOk : kBad;
      case kTypeLogical: return Take(1) ? kOk : kBad;
      case kTypeTime: return Take(4) ? kOk : kBad;
      default: return kBad;  // no constant of another type is ever written
    }
  }
  Step Operand(uint8_t kind) {
    switch (kind) {
      case kOperandConst: return Constant();
      case kOperandVar: return VarRef();
      case kOperandCall: return Call();
      case kOperandNode: return Node();
      default: return kBad;
    }
  }
  Step Node() {
    Nest nest(gNodeDepth, kMaxNodeDepth);
    if (!nest.ok) return kBad;
    uint8_t cls, type, kind;
    if (!Byte(cls) || !Byte(type) || !Byte(kind)) return kBad;
    if (cls == kNodeSingle) return Operand(kind);
    uint8_t op, rightKind;
    if (cls != kNodeBinary || !Byte(op) || !Byte(rightKind) || op < kOpPlus || op > kOpGe) return kBad;
    Step left = Operand(kind);
    if (left != kOk) return left;
    return Operand(rightKind);
  }
  Step Args(uint16_t count) {
    for (int i = 0; i < count; ++i) {
      uint8_t kind, type;
      if (!Byte(kind) || !Byte(type)) return kBad;
      Step s = kind == kArgByValue ? Node() : kind == kArgByRef ? VarRef() : kBad;
      if (s != kOk) return s;
    }
    return kOk;
  }
  Step Call() {
    uint8_t callType, result;
    uint16_t number, count;
    if (!Byte(callType) || !U16(number) || !Byte(result) || !U16(count)) return kBad;
    switch (callType) {
      case kCallUnary: return number <= kUnaryPercent ? Node() : kBad;
      case kCallFormulaFunc: return number < limits->functions ? Args(count) : kBad;
      case kCallFormulaMethod: {
        if (number >= limits->functions) return kBad;
        Step s = VarRef();
        return s == kOk ? Args(count) : s;
      }
      case kCallBuiltinMethod: {
        Step s = VarRef();
        return s == kOk ? kOpaque : s;
      }
      case kCallBuiltinFunc: case kCallBuiltinStmt: return kOpaque;
      default: return kBad;
    }
  }
  Step VarRef() {
    uint8_t cls;
    uint32_t number;
    if (!Byte(cls) || !U32(number)) return kBad;
    const Limits& l = *limits;
    switch (cls) {
      case kRefLocal: return int64_t(number) < l.locals ? kOk : kBad;
      case kRefCommon: return int64_t(number) < l.commons ? kOk : kBad;
      case kRefOwnObject: return kOk;
      case kRefIndexElem: case kRefCommonIndexElem: {
        if (int64_t(number) >= (cls == kRefIndexElem ? l.localIndexes : l.commonIndexes)) return kBad;
        uint8_t whole;
        if (!Byte(whole)) return kBad;
        if (whole) return Node();
        uint8_t count, kind;
        if (!Byte(count)) return kBad;
        for (int i = 0; i < count; ++i) {
          if (!Byte(kind)) return kBad;
          Step s = Operand(kind);
          if (s != kOk) return s;
        }
        return kOk;
      }
      case kRefObjectField: {
        Step s = VarRef();
        if (s != kOk) return s;
        return String() ? kOk : kBad;
      }
      case kRefOwnField: case kRefDefinition: case kRefRequisite: return String() ? kOk : kBad;
      default: return kBad;  // a variable by address is never read from a file
    }
  }
  // The statements of [from, to) end exactly at to (as far as they can be read).
  bool Block(uint32_t from, uint32_t to) {
    Nest nest(gBlockDepth, kMaxBlockDepth);
    if (!nest.ok || from > to || to > end) return false;
    Walk inner{code, to, from, positions, limits};
    while (inner.at < to) {
      Step s = inner.Statement();
      if (s == kBad) return false;
      if (s == kOpaque) return true;
    }
    return true;
  }
  // A construct's header is read; its blocks are checked by their offsets.
  Step Statement() {
    uint8_t op;
    if (!Byte(op) || (positions && !Take(kPositionSize))) return kBad;
    switch (op) {
      case kOpEmpty: case kOpEnd: case kOpStop: case kOpStopAll: case kOpContinue: case kOpExit:
      case kOpExitPoint:
        return kOk;
      case kOpCall: return Call();
      case kOpAssign: {
        if (!Take(2)) return kBad;
        Step s = Node();
        return s == kOk ? VarRef() : s;
      }
      case kOpCreate: return VarRef();
      case kOpIncDec: {
        uint8_t d;
        return Byte(d) && d <= 1 ? VarRef() : kBad;
      }
      case kOpParam: {
        uint8_t flags, reserved;
        if (!limits->inFunction || !Byte(flags) || !Byte(reserved)) return kBad;
        return (flags & 2) && !(flags & 1) ? kOk : VarRef();
      }
      case kOpSetResult: return limits->inFunction ? Node() : kBad;
      case kOpIf: return If();
      case kOpLoop: return Loop();
      case kOpChoice: return Choice();
      default: return kBad;
    }
  }
  Step If() {
    uint8_t hasElse;
    uint32_t thenStart, elseStart, stop;
    if (!Byte(hasElse) || !U32(thenStart) || !U32(elseStart) || !U32(stop) || hasElse > 1) return kBad;
    uint32_t base = at;
    if (stop > end - base || thenStart > stop) return kBad;
    if (hasElse && (elseStart < thenStart || elseStart > stop)) return kBad;
    Walk cond{code, base + thenStart, base, positions, limits};
    Step c = cond.Node();
    if (c == kBad || (c == kOk && cond.at != base + thenStart)) return kBad;
    bool ok = hasElse ? Block(base + thenStart, base + elseStart) && Block(base + elseStart, base + stop)
                      : Block(base + thenStart, base + stop);
    at = base + stop;
    return ok ? kOk : kBad;
  }
  Step Loop() {
    uint8_t kind;
    uint32_t length;
    if (!Byte(kind) || !U32(length)) return kBad;
    uint32_t start = at;
    Step s = kOk;
    switch (kind & 0x0f) {
      case kLoopWhile:
        if (length > end - start) return kBad;
        s = Node();
        if (s == kOpaque) {
          at = start + length;
          return kOk;  // the body's start is known only to the executor
        }
        if (s == kBad || at > start + length) return kBad;
        return Block(at, start + length) ? (at = start + length, kOk) : kBad;
      case kLoopFor: {
        uint8_t text;
        if ((s = Node()) != kOk || (s = VarRef()) != kOk || (s = Node()) != kOk || (s = Node()) != kOk) return s;
        if (!Byte(text) || text > 1) return kBad;
        if (text && (s = Node()) != kOk) return s;
        break;
      }
      case kLoopAccounts:
        if ((s = VarRef()) != kOk || (s = Node()) != kOk) return s;
        break;
      case kLoopIndex: {
        uint8_t cls, filter;
        uint32_t number;
        if ((s = VarRef()) != kOk) return s;
        if (!Byte(cls) || (cls != kRefIndexElem && cls != kRefCommonIndexElem) || !U32(number)) return kBad;
        if (int64_t(number) >= (cls == kRefIndexElem ? limits->localIndexes : limits->commonIndexes)) return kBad;
        if ((s = VarRef()) != kOk) return s;
        // Code before version 1.020 has no mask byte: only a byte 0 or 1
        // followed by what the executor reads is accepted either way.
        uint32_t mark = at;
        if (Byte(filter) && filter <= 1 && (!filter || Node() == kOk) && length <= end - at &&
            Block(at, at + length)) {
          at += length;
          return kOk;
        }
        at = mark;
        break;
      }
      default: return kBad;
    }
    if (length > end - at || !Block(at, at + length)) return kBad;
    at += length;
    return kOk;
  }
  Step Choice() {
    Step s = Node();
    if (s != kOk) return s;
    uint32_t table, defaultStart, stop;
    uint16_t cases;
    if (!U32(table) || !U32(defaultStart) || !U32(stop) || !U16(cases)) return kBad;
    if (table > end - at) return kBad;
    uint32_t base = at + table;
    if (stop > end - base || defaultStart > stop) return kBad;
    Walk t{code, base, at, positions, limits};
    bool opaque = false;
    for (int i = 0; i < cases && !opaque; ++i) {
      uint32_t from, to;
      uint16_t values;
      if (!t.U32(from) || !t.U32(to) || !t.U16(values) || from > to || to > stop) return kBad;
      if (!Block(base + from, base + to)) return kBad;
      for (int v = 0; v < values && !opaque; ++v) {
        Step n = t.Node();
        if (n == kBad) return kBad;
        opaque = n == kOpaque;
      }
    }
    if ((!opaque && t.at != base) || !Block(base + defaultStart, base + stop)) return kBad;
    at = base + stop;
    return kOk;
  }
};

bool CheckOne(const uint8_t* code, uint32_t size, bool positions, const Limits& limits) {
  if (size == 0) return false;  // even an empty code ends with its end statement
  Walk w{code, size, 0, positions, &limits};
  return w.Block(0, size);
}

// Limits of code that has passed its check: only its shape is walked.
const Limits& Checked() {
  static const Limits l = [] {
    Limits c;
    c.locals = c.localIndexes = c.commons = c.commonIndexes = c.functions = INT32_MAX;
    c.inFunction = true;
    return c;
  }();
  return l;
}

}  // namespace

bool SkipCodeOperand(const uint8_t* code, uint32_t end, uint32_t& at, uint8_t kind) {
  Walk w{code, end, at, false, &Checked()};
  if (at > end || w.Operand(kind) != kOk) return false;
  at = w.at;
  return true;
}

bool SkipCodeVarRef(const uint8_t* code, uint32_t end, uint32_t& at) {
  Walk w{code, end, at, false, &Checked()};
  if (at > end || w.VarRef() != kOk) return false;
  at = w.at;
  return true;
}

bool SkipCodeStatement(const uint8_t* code, uint32_t end, uint32_t& at, bool positions) {
  Walk w{code, end, at, positions, &Checked()};
  if (at >= end || w.Statement() != kOk) return false;
  at = w.at;
  return true;
}

int CheckCode(const uint8_t* code, uint32_t size, bool positions) {
  Limits l;
  l.locals = l.localIndexes = l.commons = l.commonIndexes = INT32_MAX;
  return CheckOne(code, size, positions, l) ? kCodeSound : kCodeDamaged;
}

int CheckCodeFile(TCodeFile* file) {
  TCodeProgram* p = file ? file->Program : nullptr;
  if (!p || !p->Code || !p->Locals || !p->IndexVars || !p->Commons || !p->CommonIndexVars) return kCodeDamaged;
  bool positions = file->PositionsFlag != 0;
  Limits main;
  main.locals = p->Locals->Count();
  main.localIndexes = p->IndexVars->Count();
  main.commons = p->Commons->Count();
  main.commonIndexes = p->CommonIndexVars->Count();
  main.functions = file->Functions.Count;
  if (!CheckOne(p->Code, uint32_t(p->CodeSize), positions, main)) return kCodeDamaged;
  for (int32_t i = 0; i < file->Functions.Count; ++i) {
    auto* f = static_cast<TFunctionCode*>(file->Functions.At(i));
    Limits l = main;
    l.locals = f->VarCount;
    l.localIndexes = f->IndexVarCount;
    l.inFunction = true;
    if (f->ExitOffset < 0 || f->ExitOffset > f->CodeSize ||
        !CheckOne(f->Code, uint32_t(f->CodeSize), positions, l))
      return kCodeDamaged;
    // The epilogue is a block of its own that must end the function.
    Walk w{f->Code, uint32_t(f->CodeSize), 0, positions, &l};
    if (!w.Block(uint32_t(f->ExitOffset), uint32_t(f->CodeSize))) return kCodeDamaged;
  }
  // Input items: a reference, and for a handler a function index; output items
  // an expression. Their code runs on temporary modules over the main code's
  // variables.
  for (TNamedValueList* list : {&file->InputGraphs, &file->OutputGraphs}) {
    for (int32_t i = 0; i < list->Count; ++i) {
      auto* g = static_cast<TGraphCode*>(list->At(i));
      if (!g->Code || g->Code->Length() == 0) continue;
      Walk w{g->Code->Data(), uint32_t(g->Code->Length()), 0, false, &main};
      if (list == &file->InputGraphs && g->Code->Length() == 2) {  // an event's procedure: its index alone
        uint16_t f;
        if (!w.U16(f) || f >= main.functions) return kCodeDamaged;
        continue;
      }
      Step s = list == &file->InputGraphs ? w.VarRef() : w.Node();
      if (s == kBad) return kCodeDamaged;
      if (s == kOk && list == &file->InputGraphs) {
        uint16_t f;
        if (w.at != w.end && (!w.U16(f) || f >= main.functions || w.at != w.end)) return kCodeDamaged;
      }
    }
  }
  return kCodeSound;
}
