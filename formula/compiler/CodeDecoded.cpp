// The decoded form of compiled code. A program's main code and each formula
// function's code are decoded once, at their first run, into statements and
// expression trees: operand kinds, constants, variable numbers, operators and
// the blocks of every construct are read and checked then, so a run no longer
// decodes or bounds-checks them.
//
// What the form does not cover is left to the byte code: such a statement
// (or operand) keeps its offset and runs through ExecStatement (EvalOperand)
// from there, so its behaviour is the byte code's own. A built-in's arguments
// belong to its load routine, so the end of a statement that calls one is
// known only after it ran: the statements after it are decoded then, from
// where the code pointer stands, and kept by that offset. Each construct takes
// its steps from CodeExec.h, as the byte-code executor does.
#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/CodePage.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Evaluate.h"
#include "formula/runtime/LangLogs.h"

namespace {

constexpr uint32_t kOpenEnd = 0xFFFFFFFFu;
// Blocks nested deeper than this are left to the byte code (the decoder
// recurses once per block; the byte code's own limit stays in force).
constexpr int kMaxDecodedBlockDepth = 64;
// Places after a built-in's statement that are kept; more run from the code.
constexpr size_t kMaxContinuations = 8;

// A variable reference: a local or common variable by its number (simple), or
// any other reference read from the code at its offset when it is needed.
struct Ref {
  uint32_t at = 0;
  uint32_t index = 0;
  uint32_t slot = 0;  // simple: its number among the code's simple references
  uint8_t cls = 0;
  bool simple = false;
};

// What a steady piece of code (one that can run no other code: assignments
// and ++/-- of numbers, ЕСЛИ and ПОКА on comparisons of numbers, ДЛЯ over
// numbers, blocks of these) reads and writes, found once before it runs.
struct Uses {
  std::vector<uint32_t> slots;  // its variables
  int nesting = 0;              // the blocks it enters one inside another
};

enum : uint8_t { kExprConst, kExprVar, kExprBinary, kExprCall, kExprCode };

struct Expr;
class TDecoded;
// An argument of a formula function's call.
struct Arg {
  uint8_t kind = 0, type = 0;
  const Expr* value = nullptr;  // by value
  Ref ref;                      // by reference
};

struct Expr {
  uint8_t kind = kExprCode;
  uint8_t type = 0;     // a constant's type, else the type in hand
  uint8_t op = 0;       // binary: the operator
  uint8_t operand = 0;  // read from the code: the operand kind
  int depth = 0;        // expression nodes around it (the byte code counts them)
  // Made of number constants, local and common variables and +, −, ×, /
  // only (numbers), or a comparison of two such (compare): nothing of it shows
  // before a value or an error, so it may be tried as numbers first.
  bool numbers = false, compare = false;
  // Made of number constants, variables, +, −, ×, /, negations (read from the
  // code, their operand in left) and calls of formula functions with such
  // arguments by value (native), or a comparison of two such (nativeCompare):
  // what a number-only function may hold.
  bool native = false, nativeCompare = false;
  TCodeNumber number = {};  // a number constant's value
  uint32_t at = 0;      // read from the code: where the operand starts
  Ref ref;
  const Expr* left = nullptr;
  const Expr* right = nullptr;
  uint32_t size = 0;  // constant: bytes of its value
  const uint8_t* data = nullptr;  // constant: its value, in fixed or text
  alignas(16) uint8_t fixed[kValueHeadSize] = {};
  std::string text;
  uint16_t function = 0;  // a call: the function's index and its arguments
  std::vector<Arg> args;
  // A call: the function's form when it is number-only (else nil), found once
  // for the code file it was looked up in.
  mutable const void* calleeFile = nullptr;
  mutable TDecoded* callee = nullptr;
};

enum : uint8_t {
  kStmtCode, kStmtEmpty, kStmtCall, kStmtAssign, kStmtIf, kStmtWhile, kStmtFor, kStmtIncDec, kStmtTakeParam,
  kStmtGiveParam, kStmtResult, kStmtResetStack, kStmtExit, kStmtEnd, kStmtBreak, kStmtStopAll,
  kStmtContinue,
};

struct Run;

struct Stmt {
  uint8_t kind = kStmtCode;
  uint8_t small = 0;  // assignment: the declared type; increment: the direction
  bool position = false;
  // An assignment of one operator on two numbers (constants or variables):
  // the operator and the slots of the two, for a steady pass.
  uint8_t pairOp = 0;
  int16_t posFunction = 0, posLine = 0;
  uint8_t posColumn = 0;
  uint32_t pairLeft = 0, pairRight = 0;
  uint32_t at = 0;        // the opcode's offset
  uint32_t end = kOpenEnd;  // the next statement's; open after a built-in's statement
  const Expr* expr[4] = {};
  Ref ref;
  Run* body = nullptr;
  Run* other = nullptr;
  const Uses* steady = nullptr;  // its own variables and blocks when steady
  // Read from the code: where statements went on after it, decoded from there.
  std::vector<std::pair<uint32_t, Run*>> next;
};

// The statements of a block [from, to) from one place on; open when the last
// is a statement whose end shows only as it runs.
struct Run {
  std::vector<Stmt*> list;
  uint32_t from = 0, to = 0;
  bool open = false;
  const Uses* steady = nullptr;  // every statement steady
};

class TDecoded : public TDecodedCode {
 public:
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  bool positions = false, dos = false, inFunction = false;
  uint32_t epilogueAt = kOpenEnd;
  Run* main = nullptr;
  Run* epilogue = nullptr;
  std::deque<Expr> exprs;
  std::deque<Stmt> stmts;
  std::deque<Run> runs;
  std::deque<Uses> uses;
  std::unordered_map<uint64_t, uint32_t> slotOf;
  std::vector<Ref> slotRefs;
  // The variables of the steady piece running and their numbers, by slot:
  // one piece runs at a time on a code's form, since such a piece calls nothing.
  // A number constant has a slot of its own too, its number set once, so
  // that a steady pass reads both alike.
  std::vector<TTypedValue*> vars;
  std::vector<TCodeNumber> nums;
  // A function's: its descriptor, and whether it is number-only (-1 not known
  // yet): its own code (ownNumbers) and that of every function it calls.
  TFunctionCode* desc = nullptr;
  int8_t ownNumbers = -1, numberOnly = -1;
  // Of a number-only function: the functions its code calls, the slots of its
  // parameters in order, of its other number variables (0 at its start) and
  // of those of no type (empty until set), its statements after the
  // parameters' up to its end but those that do nothing, and the slots of its
  // native frame (its result's comes before them).
  std::vector<uint16_t> callees;
  std::vector<uint32_t> paramSlots, localSlots, emptySlots;
  std::vector<Stmt*> nativeBody;
  uint32_t frameSize = 0;

  uint32_t ConstantSlot(const TCodeNumber& x) {
    auto slot = uint32_t(slotRefs.size());
    slotRefs.emplace_back();
    vars.push_back(nullptr);
    nums.push_back(x);
    return slot;
  }

  uint32_t SlotOf(uint8_t cls, uint32_t index) {
    auto [it, added] = slotOf.emplace(uint64_t(cls) << 32 | index, uint32_t(slotRefs.size()));
    if (added) {
      Ref& r = slotRefs.emplace_back();
      r.cls = cls;
      r.index = index;
      vars.push_back(nullptr);
      nums.emplace_back();
    }
    return it->second;
  }
};

//--- Decoding

struct Decoder {
  TDecoded& d;
  uint32_t at, end;
  int blockDepth = 0;

  const uint8_t* code() const { return d.base; }
  bool Byte(uint8_t& b) {
    if (at >= end) return false;
    b = d.base[at++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (at > end || 4 > end - at) return false;
    memcpy(&v, d.base + at, 4);
    at += 4;
    return true;
  }
  bool Take(uint32_t n) {
    if (at > end || n > end - at) return false;
    at += n;
    return true;
  }

  bool Constant(Expr& e) {
    uint8_t zero, type;
    if (!Byte(zero) || !Byte(type)) return false;
    e.type = type;
    if (type == kTypeString) {
      uint8_t n;
      if (!Byte(n) || !Take(n)) return false;
      PStr text;
      text.b[0] = n;
      memcpy(text.b + 1, d.base + at - n, n);
      if (d.dos) PStrDosToWin(text.b);
      e.size = uint32_t(text.b[0]) + 1;
      e.text.assign(reinterpret_cast<const char*>(text.b), e.size);
      e.data = reinterpret_cast<const uint8_t*>(e.text.data());
      return true;
    }
    int size = type == kTypeNumber ? 10 : type == kTypeDate ? 2 : type == kTypeLogical ? 1 : type == kTypeTime ? 4 : 0;
    if (size == 0 || !Take(uint32_t(size))) return false;  // no data: the byte code refuses it
    memcpy(e.fixed, d.base + at - size, size_t(size));
    e.size = uint32_t(size);
    e.data = e.fixed;
    if (type == kTypeNumber) {
      NumberFromBytes(e.fixed, e.number);
      e.numbers = e.native = true;
      e.ref.slot = d.ConstantSlot(e.number);
    }
    return true;
  }

  // A reference; false when its end cannot be known before it runs.
  bool Reference(Ref& r) {
    r.at = at;
    uint8_t cls;
    if (Byte(cls) && (cls == kRefLocal || cls == kRefCommon) && U32(r.index)) {
      r.cls = cls;
      r.simple = true;
      r.slot = d.SlotOf(cls, r.index);
      return true;
    }
    at = r.at;
    r.simple = false;
    return SkipCodeVarRef(d.base, end, at);
  }

  // An operand with the type in hand and the nodes around it; nil when its
  // end cannot be known before it runs.
  const Expr* Operand(uint8_t kind, uint8_t typeInHand, int depth) {
    uint32_t start = at;
    Expr& e = d.exprs.emplace_back();
    e.type = typeInHand;
    e.depth = depth;
    switch (kind) {
      case kOperandConst:
        if (Constant(e)) {
          e.kind = kExprConst;
          return &e;
        }
        break;
      case kOperandVar:
        if (Reference(e.ref) && e.ref.simple) {
          e.kind = kExprVar;
          e.numbers = e.native = typeInHand == kTypeNone || typeInHand == kTypeNumber;
          return &e;
        }
        break;
      case kOperandNode:
        if (const Expr* n = Node(depth)) return n;
        break;
      case kOperandCall:
        if (Call(e)) return &e;
        break;
      default: break;
    }
    at = start;
    if (!SkipCodeOperand(d.base, end, at, kind)) return nullptr;
    e.args.clear();
    e.kind = kExprCode;
    e.type = typeInHand;
    e.operand = kind;
    e.at = start;
    if (kind == kOperandCall) Negation(e);
    return &e;
  }

  // A number's negation read from the code [e.at, at) is decoded beside it
  // for number-only functions (the rest runs it from the code).
  void Negation(Expr& e) {
    Decoder inner{d, e.at, at, blockDepth};
    const uint8_t* r = inner.Take(6) ? d.base + e.at : nullptr;
    if (!r || r[0] != kCallUnary || (r[1] | r[2] << 8) != kUnaryNegate || (e.type && e.type != kTypeNumber)) return;
    const Expr* operand = inner.Node(e.depth);
    if (!operand || inner.at != at || !operand->native) return;
    e.left = operand;
    e.native = true;
  }

  // A call of a formula function (the other calls are read from the code);
  // its arguments are evaluated inside as many nodes as the call itself.
  bool Call(Expr& e) {
    const uint8_t* r = Take(6) ? d.base + at - 6 : nullptr;
    if (!r || r[0] != kCallFormulaFunc) return false;
    e.kind = kExprCall;
    e.function = uint16_t(r[1] | r[2] << 8);
    uint16_t count = uint16_t(r[4] | r[5] << 8);
    for (uint16_t i = 0; i < count; ++i) {
      Arg a;
      if (!Byte(a.kind) || !Byte(a.type)) return false;
      if (a.kind == kArgByValue) {
        if (!(a.value = Node(e.depth))) return false;
      } else if (a.kind != kArgByRef || !Reference(a.ref)) {
        return false;
      }
      e.args.push_back(a);
    }
    e.native = e.type == kTypeNone || e.type == kTypeNumber;
    for (const Arg& a : e.args) e.native = e.native && a.kind == kArgByValue && a.value->native;
    return true;
  }

  // An expression node inside depth others.
  const Expr* Node(int depth) {
    if (depth >= kMaxCodeNodeDepth) return nullptr;
    uint8_t cls, type, kind;
    if (!Byte(cls) || !Byte(type) || !Byte(kind)) return nullptr;
    if (cls == kNodeSingle) return Operand(kind, type, depth + 1);
    uint8_t op, rightKind;
    if (cls != kNodeBinary || !Byte(op) || !Byte(rightKind) || op < kOpPlus || op > kOpGe) return nullptr;
    const Expr* left = Operand(kind, 0, depth + 1);
    const Expr* right = left ? Operand(rightKind, 0, depth + 1) : nullptr;
    if (!right) return nullptr;
    Expr& e = d.exprs.emplace_back();
    e.kind = kExprBinary;
    e.op = op;
    e.depth = depth;
    e.left = left;
    e.right = right;
    e.numbers = op <= kOpDiv && left->numbers && right->numbers;
    e.compare = op >= kOpEq && left->numbers && right->numbers;
    e.native = op <= kOpDiv && left->native && right->native;
    e.nativeCompare = op >= kOpEq && left->native && right->native;
    return &e;
  }

  Run* Block(uint32_t from, uint32_t to) {
    if (from > to || to > end || blockDepth >= kMaxDecodedBlockDepth) return nullptr;
    Decoder inner{d, from, to, blockDepth + 1};
    Run& r = d.runs.emplace_back();
    r.from = from;
    r.to = to;
    while (inner.at < to) {
      Stmt* s = inner.Statement();
      r.list.push_back(s);
      if (s->end == kOpenEnd) {
        r.open = true;
        break;
      }
    }
    if (!r.open) Steady(r);
    return &r;
  }

  // The variables of a tree of numbers or a comparison of such.
  static void AddSlots(const Expr* e, std::vector<uint32_t>& out) {
    if (e->kind == kExprVar) out.push_back(e->ref.slot);
    if (e->kind != kExprBinary) return;
    AddSlots(e->left, out);
    AddSlots(e->right, out);
  }
  static void AddUses(const Uses* inner, Uses& u) {
    if (!inner) return;
    u.slots.insert(u.slots.end(), inner->slots.begin(), inner->slots.end());
    u.nesting = std::max(u.nesting, inner->nesting);
  }
  const Uses* Keep(Uses& u) {
    std::sort(u.slots.begin(), u.slots.end());
    u.slots.erase(std::unique(u.slots.begin(), u.slots.end()), u.slots.end());
    return &d.uses.emplace_back(std::move(u));
  }
  // A statement's steadiness, its variables added to u.
  static bool SteadyStmt(const Stmt& s, Uses& u) {
    switch (s.kind) {
      case kStmtEmpty:
      case kStmtBreak:
      case kStmtContinue: return true;
      case kStmtAssign:
        if (!s.expr[0]->numbers || !s.ref.simple || (s.small && s.small != kTypeNumber)) return false;
        AddSlots(s.expr[0], u.slots);
        u.slots.push_back(s.ref.slot);
        return true;
      case kStmtIncDec:
        if (!s.ref.simple) return false;
        u.slots.push_back(s.ref.slot);
        return true;
      case kStmtIf:
      case kStmtWhile:
      case kStmtFor: return s.steady && (AddUses(s.steady, u), true);
      default: return false;
    }
  }
  // A construct is steady when its pieces are.
  void Steady(Stmt& s) {
    Uses u;
    switch (s.kind) {
      case kStmtIf:
        if (!s.expr[0]->compare || !s.body->steady || (s.other && !s.other->steady)) return;
        AddUses(s.other ? s.other->steady : nullptr, u);
        break;
      case kStmtWhile:
        if (!s.expr[0]->compare || !s.body->steady) return;
        break;
      case kStmtFor:
        for (int i = 0; i < 3; ++i)
          if (!s.expr[i]->numbers) return;
        if (s.expr[3] || !s.ref.simple || !s.body->steady) return;
        AddSlots(s.expr[1], u.slots);
        AddSlots(s.expr[2], u.slots);
        u.slots.push_back(s.ref.slot);
        break;
      default: return;
    }
    AddSlots(s.expr[0], u.slots);
    AddUses(s.body->steady, u);
    s.steady = Keep(u);
  }
  void Steady(Run& r) {
    Uses u;
    for (const Stmt* s : r.list)
      if (!SteadyStmt(*s, u)) return;
    ++u.nesting;
    r.steady = Keep(u);
  }

  bool If(Stmt& s) {
    uint8_t hasElse;
    uint32_t thenStart, elseStart, stop;
    if (!Byte(hasElse) || !U32(thenStart) || !U32(elseStart) || !U32(stop) || hasElse > 1) return false;
    uint64_t base = at;
    if (base + stop > end) return false;
    s.expr[0] = Node(0);
    if (!s.expr[0]) return false;
    uint32_t b = uint32_t(base);
    s.body = Block(b + thenStart, b + (hasElse ? elseStart : stop));
    if (!s.body) return false;
    if (hasElse && !(s.other = Block(b + elseStart, b + stop))) return false;
    at = b + stop;
    return true;
  }

  bool Loop(Stmt& s) {
    uint8_t kind;
    uint32_t length;
    if (!Byte(kind) || !U32(length)) return false;
    if ((kind & 0x0f) == kLoopWhile) {
      uint64_t stop = uint64_t(at) + length;
      if (stop > end || !(s.expr[0] = Node(0)) || at > stop) return false;
      s.body = Block(at, uint32_t(stop));
      at = uint32_t(stop);
      s.kind = kStmtWhile;
      return s.body != nullptr;
    }
    if ((kind & 0x0f) != kLoopFor) return false;
    uint8_t text;
    if (!(s.expr[0] = Node(0)) || !Reference(s.ref) || !(s.expr[1] = Node(0)) || !(s.expr[2] = Node(0)) ||
        !Byte(text))
      return false;
    if (text && !(s.expr[3] = Node(0))) return false;
    uint64_t stop = uint64_t(at) + length;
    if (stop > end) return false;
    s.body = Block(at, uint32_t(stop));
    at = uint32_t(stop);
    s.kind = kStmtFor;
    return s.body != nullptr;
  }

  // The statement at the decoder's place; what the form does not cover keeps
  // its offset, with its end when that can be known.
  Stmt* Statement() {
    Stmt& s = d.stmts.emplace_back();
    s.at = at;
    if (Decode(s)) {
      s.end = at;
      return &s;
    }
    uint32_t start = s.at;
    s = Stmt();
    s.at = at = start;
    s.end = SkipCodeStatement(d.base, end, at, d.positions) ? at : kOpenEnd;
    return &s;
  }

  bool Decode(Stmt& s) {
    uint8_t op;
    if (!Byte(op)) return false;
    if (d.positions) {
      if (!Take(kPositionSize)) return false;
      const uint8_t* p = d.base + at - kPositionSize;
      s.position = true;
      s.posFunction = int16_t(p[0] | p[1] << 8);
      s.posLine = int16_t(p[2] | p[3] << 8);
      s.posColumn = p[4];
    }
    switch (op) {
      case kOpEmpty: s.kind = kStmtEmpty; return true;
      case kOpEnd: s.kind = kStmtEnd; return true;
      case kOpStop: s.kind = kStmtBreak; return true;
      case kOpStopAll: s.kind = kStmtStopAll; return true;
      case kOpContinue: s.kind = kStmtContinue; return true;
      case kOpAssign: {
        uint8_t reserved;
        if (!Byte(reserved) || !Byte(s.small) || !(s.expr[0] = Node(0))) return false;
        s.kind = kStmtAssign;
        if (!Reference(s.ref)) return false;
        if (const Expr* e = s.expr[0];
            e->kind == kExprBinary && e->numbers && e->left->kind != kExprBinary && e->right->kind != kExprBinary) {
          s.pairOp = e->op;
          s.pairLeft = e->left->ref.slot;
          s.pairRight = e->right->ref.slot;
        }
        return true;
      }
      case kOpIncDec:
        if (!Byte(s.small) || s.small > 1) return false;
        s.kind = kStmtIncDec;
        return Reference(s.ref);
      case kOpIf:
        s.kind = kStmtIf;
        if (!If(s)) return false;
        Steady(s);
        return true;
      case kOpCall: {
        Expr& e = d.exprs.emplace_back();
        s.kind = kStmtCall;
        s.expr[0] = &e;
        return Call(e);
      }
      case kOpLoop:
        if (!Loop(s)) return false;
        Steady(s);
        return true;
      default: break;
    }
    if (!d.inFunction) return false;  // the module's own opcodes
    switch (op) {
      case kOpParam: {
        uint8_t flags, reserved;
        if (!Byte(flags) || !Byte(reserved)) return false;
        if ((flags & 2) && !(flags & 1)) {
          s.kind = kStmtEmpty;
          return true;
        }
        s.kind = flags & 2 ? kStmtGiveParam : kStmtTakeParam;
        return Reference(s.ref);
      }
      case kOpSetResult: s.kind = kStmtResult; return (s.expr[0] = Node(0)) != nullptr;
      case kOpExitPoint: s.kind = kStmtResetStack; return true;
      case kOpExit: s.kind = kStmtExit; return true;
      default: return false;
    }
  }
};

// The form of code read with or without positions and DOS names; a
// function's (desc) goes on at its epilogue after ВОЗВРАТ.
TDecoded* Decode(const uint8_t* base, uint32_t size, bool positions, bool dos, TFunctionCode* desc) {
  auto* d = new TDecoded;
  d->base = base;
  d->size = size;
  d->positions = positions;
  d->dos = dos;
  d->desc = desc;
  d->inFunction = desc != nullptr;
  if (!d->base || d->size == 0) return d;
  Decoder top{*d, 0, d->size};
  d->main = top.Block(0, d->size);
  if (desc && uint32_t(desc->ExitOffset) < d->size) {
    d->epilogueAt = uint32_t(desc->ExitOffset);
    d->epilogue = top.Block(d->epilogueAt, d->size);
  }
  return d;
}

// Whether a form serves the code it is asked for, read the way it was made.
bool Serves(const TDecoded& d, const uint8_t* base, uint32_t size, bool positions, bool dos, bool inFunction) {
  return d.main && d.base == base && d.size == size && d.positions == positions && d.dos == dos &&
         d.inFunction == inFunction;
}

//--- Running

TTypedValue* Resolve(TCodeModule* m, const Ref& r, uint8_t createType) {
  if (r.simple) return SegmentVariable(r.cls == kRefLocal ? m->LocalVars : m->CommonVars, r.index);
  m->Pointer = r.at;
  return TakeCodeVarRef(m, createType);
}

bool EvalTop(TCodeModule* m, const Expr* e, uint8_t* value, uint8_t& type);

// A call's arguments from its decoded form.
class TDecodedArgs : public TCallArgs {
 public:
  explicit TDecodedArgs(const Expr* call) : call_(call) {}
  bool Take(TCodeModule* m, uint16_t i, void* value, uint8_t& type, TTypedValue*& byRef) override {
    const Arg& a = call_->args[i - 1u];
    type = a.type;
    if (a.kind == kArgByValue) return EvalTop(m, a.value, static_cast<uint8_t*>(value), type);
    byRef = Resolve(m, a.ref, a.type);
    return byRef && RefArgValue(m, byRef, a.type, value, type);
  }

 private:
  const Expr* call_;
};

bool NativeCall(TCodeModule* m, const Expr* e, TCodeNumber& x);

bool CallDecoded(TCodeModule* m, const Expr* e, void* value, uint8_t& type, uint8_t& status) {
  if (TCodeNumber x; e->native && NativeCall(m, e, x)) {
    // What the frame gives back of a number result.
    NumberToBytes(x, value);
    type = kTypeNumber;
    status = StopRaised(m) ? uint8_t(kRunStop) : uint8_t(kRunNext);
    return true;
  }
  TDecodedArgs args(e);
  status = kRunNext;
  bool ok = CallFormulaFunction(m, e->function, uint16_t(e->args.size()), nullptr, false, status, value, type, args);
  if (ok && m->RunState && m->RunState->stop) status = kRunStop;
  return ok;
}

bool Eval(TCodeModule* m, const Expr* e, void* value, uint8_t& type) {
  switch (e->kind) {
    case kExprCall: {
      uint8_t status;
      type = e->type;
      return CallDecoded(m, e, value, type, status);
    }
    case kExprConst:
      memcpy(value, e->data, e->size);
      type = e->type;
      return true;
    case kExprVar: {
      TTypedValue* var = SegmentVariable(e->ref.cls == kRefLocal ? m->LocalVars : m->CommonVars, e->ref.index);
      type = e->type;
      return var && ReadCodeVariable(m, var, value, type);
    }
    case kExprBinary: {
      alignas(16) uint8_t right[kValueBufferSize];
      memset(right, 0, kValueHeadSize);
      memset(value, 0, kValueHeadSize);
      uint8_t lt = 0, rt = 0;
      if (!Eval(m, e->left, value, lt) || !Eval(m, e->right, right, rt)) return false;
      type = lt;
      return ApplyCodeOperator(m, e->op, value, type, right, rt);
    }
    default: {
      // Read from the code, nested as deep as the byte code would count it.
      int depth = m->NodeDepth;
      m->NodeDepth = depth + e->depth;
      m->Pointer = e->at;
      type = e->type;
      bool ok = EvalOperand(m, e->operand, value, type);
      m->NodeDepth = depth;
      return ok;
    }
  }
}

// A tree of numbers as numbers: 1 the value, 0 failed after a report, -1 a
// variable is not a plain number (nothing was reported). Nothing else runs
// while it is computed, so one look at the x87's mode serves the whole tree
// (mode, WholesKept). Leaf reads a constant or variable of it (1 or -1).
template <class L>
int NumberOf(TCodeModule* m, const Expr* e, TCodeNumber& x, int8_t& mode, L& leaf) {
  if (e->kind != kExprBinary) return leaf(e, x);
  TCodeNumber a, b;
  int r = e->left->kind == kExprBinary ? NumberOf(m, e->left, a, mode, leaf) : leaf(e->left, a);
  if (r == 1) r = e->right->kind == kExprBinary ? NumberOf(m, e->right, b, mode, leaf) : leaf(e->right, b);
  if (r != 1) return r;
  return NumberOperator(m, e->op, a, b, x, mode, [&] { leaf.BeforeReport(); }) ? 1 : 0;
}

// A comparison of numbers as NumberOf.
template <class L>
int CompareOf(TCodeModule* m, const Expr* e, bool& yes, int8_t& mode, L& leaf) {
  TCodeNumber x, y;
  int r = NumberOf(m, e->left, x, mode, leaf);
  if (r == 1) r = NumberOf(m, e->right, y, mode, leaf);
  if (r != 1) return r;
  // As CompareTypedValues compares numbers, without the detour through their
  // stored bytes.
  yes = ComparisonHolds(e->op, CompareNumbers(x, y));
  return 1;
}

// A constant or variable found by its number and checked at every read.
struct CheckedLeaf {
  TCodeModule* m;
  void BeforeReport() const {}
  int operator()(const Expr* e, TCodeNumber& x) const {
    if (e->kind == kExprConst) {
      x = e->number;
      return 1;
    }
    TTypedValue* var = SegmentVariable(e->ref.cls == kRefLocal ? m->LocalVars : m->CommonVars, e->ref.index);
    if (!var || var->Kind != kTypeNumber || !IsPlainValue(var)) return -1;
    NumberFromBytes(var->Data, x);
    return 1;
  }
};

// An operation on numbers at a statement's level tried as numbers: as
// NumberOf. (A lone constant or variable is copied as bytes by Eval.)
int TopNumber(TCodeModule* m, const Expr* e, TCodeNumber& x) {
  int8_t mode = -1;
  CheckedLeaf leaf{m};
  return e->numbers && e->kind == kExprBinary ? NumberOf(m, e, x, mode, leaf) : -1;
}

// A comparison of numbers tried as numbers: as NumberOf.
int TopCompare(TCodeModule* m, const Expr* e, bool& yes) {
  if (!e->compare) return -1;
  int8_t mode = -1;
  CheckedLeaf leaf{m};
  return CompareOf(m, e, yes, mode, leaf);
}

// A node at a statement's level, into a cleared buffer.
bool EvalTop(TCodeModule* m, const Expr* e, uint8_t* value, uint8_t& type) {
  memset(value, 0, kValueHeadSize);
  TCodeNumber x;
  bool yes;
  int r = TopNumber(m, e, x);
  if (r == 1) {
    NumberToBytes(x, value);
    type = kTypeNumber;
    return true;
  }
  if (r < 0) r = TopCompare(m, e, yes);
  if (r == 1) {
    value[0] = yes ? 1 : 0;
    type = kTypeLogical;
    return true;
  }
  return r != 0 && Eval(m, e, value, type);
}

// A condition at a statement's level.
bool ConditionTop(TCodeModule* m, const Expr* e, bool& yes) {
  int r = TopCompare(m, e, yes);
  if (r >= 0) return r == 1;
  alignas(16) uint8_t v[kValueBufferSize];
  uint8_t type = kTypeLogical;
  return EvalTop(m, e, v, type) && ConditionValue(m, v, type, yes);
}

uint8_t Exec(TCodeModule* m, TDecoded& d, Stmt* s);
uint8_t RunBlockOf(TCodeModule* m, TDecoded& d, Run* run);

// ПОКА over a condition and a body: toEnd runs when the loop ends by its
// condition or a break.
template <class C, class B, class E>
uint8_t WhileLoop(C&& condition, B&& body, E&& toEnd) {
  uint8_t status = kRunNext;
  for (;;) {
    bool yes;
    if (!condition(yes)) return kRunFailed;
    if (!yes) break;
    if (!LoopGoesOn(body(), status)) {
      if (status == kRunNext) break;
      return status;
    }
  }
  toEnd();
  return status;
}

//--- Steady pieces
// A steady piece's variables are found and checked once before it starts:
// nothing in it assigns anything but numbers to them or runs other code, so
// they stay the plain numbers they were, and the x87's mode, the module's
// rounding and temporary objects stay as they were too. The code pointer is
// set where the piece ends (nothing inside reads it); the abort and the stop
// flag are read once for every pass of a block (SteadyPass). The position is
// only noted (the statement in hand): nothing inside reads it but an error's
// report, so it is put in place before a report and when the piece is left,
// and stands then where it would have stood.
// Each variable's number is kept beside its bytes, as NumberFromBytes reads
// them, so a read takes the number without decoding the bytes. A real number
// is written to both at once; a whole one only to the number, its bytes (one
// encoding for each whole number) written for every variable when the
// position is (Settle): nothing but the piece reads them before.

// A statement's place in the source, where reports read it.
inline void PutPosition(TCodeModule* m, const Stmt* s) {
  if (!s->position) return;
  m->PosFunction = s->posFunction;
  m->PosLine = s->posLine;
  m->PosColumn = s->posColumn;
}

struct Steady {
  TCodeModule* m;
  TTypedValue* const* vars = nullptr;  // by slot
  TCodeNumber* nums = nullptr;         // by slot, constants' among them
  int8_t mode = -1;                    // as WholesKept
  const Stmt* at = nullptr;            // the statement in hand, if one ran
  const std::vector<uint32_t>* slots = nullptr;  // its variables, once ready
  Steady(TCodeModule* module) : m(module) {}
  Steady(const Steady&) = delete;
  ~Steady() { Settle(); }
  // The position and the variables' bytes put in place: before a report and
  // when the piece is left.
  void Settle() const {
    if (at) PutPosition(m, at);
    if (slots)
      for (uint32_t slot : *slots)
        if (nums[slot].isWhole) WholeToBytes(nums[slot].whole, vars[slot]->Data);
  }
  void BeforeReport() const { Settle(); }
  // A constant or variable of a tree of numbers.
  const TCodeNumber& Leaf(const Expr* e) const { return nums[e->ref.slot]; }
  int operator()(const Expr* e, TCodeNumber& x) const {
    x = Leaf(e);
    return 1;
  }
  [[gnu::always_inline]] bool Operator(uint8_t op, const TCodeNumber& x, const TCodeNumber& y, TCodeNumber& r) {
    return NumberOperator(m, op, x, y, r, mode, [this] { BeforeReport(); });
  }
  // A tree of numbers; one operator on two leaves without a walk.
  bool Number(const Expr* e, TCodeNumber& x) {
    if (e->left->kind != kExprBinary && e->right->kind != kExprBinary)
      return Operator(e->op, Leaf(e->left), Leaf(e->right), x);
    return NumberOf(m, e, x, mode, *this) == 1;
  }
  [[gnu::always_inline]] void Put(uint32_t slot, const TCodeNumber& x) {
    if (x.isWhole) return PutWhole(slot, x.whole);
    uint8_t* data = vars[slot]->Data;
    StoreNumber(data, x.real);
    NumberFromBytes(data, nums[slot]);  // a real may be stored as a whole
  }
  // A whole number (its real part is never read), its bytes left to Settle.
  [[gnu::always_inline]] void PutWhole(uint32_t slot, int64_t whole) {
    nums[slot].whole = whole;
    nums[slot].isWhole = true;
  }
  // A variable's value, whole or not, into another.
  void Copy(uint32_t to, uint32_t from) {
    if (nums[from].isWhole) PutWhole(to, nums[from].whole);
    else PutBytes(to, vars[from]->Data);
  }
  // A variable's stored bytes as they stand.
  void Bytes(uint32_t slot, uint8_t* out) const {
    if (nums[slot].isWhole) WholeToBytes(nums[slot].whole, out);
    else memcpy(out, vars[slot]->Data, 10);
  }
  // The bytes of a number (the counter's, a lone constant's or variable's).
  void PutBytes(uint32_t slot, const void* bytes) {
    uint8_t copy[10];  // the variable's own bytes, maybe
    memcpy(copy, bytes, 10);
    memcpy(vars[slot]->Data, copy, 10);
    NumberFromBytes(copy, nums[slot]);
  }
};

// Whether a steady piece may run as such now: the numbers it assigns are
// stored as they are (no rounding, no temporary objects to free), its blocks
// stay within the nesting limit and every variable it names is a plain
// number; a loop's counter, about to take a number, may still be empty.
// (Each slot is a variable of its own: a segment owns its variables, and the
// local and common ones are two segments.)
bool Ready(TCodeModule* m, TDecoded& d, const Uses& u, Steady& run, const TTypedValue* counter = nullptr) {
  if (m->Rounding || m->TempFilled || m->BlockDepth + u.nesting > kMaxCodeBlockDepth ||
      m->LocalVars == m->CommonVars)
    return false;
  for (uint32_t slot : u.slots) {
    const Ref& r = d.slotRefs[slot];
    TTypedValue* v = SegmentVariable(r.cls == kRefLocal ? m->LocalVars : m->CommonVars, r.index);
    if (!v || !IsPlainValue(v) || !(v->Kind == kTypeNumber || (v == counter && v->Kind == kTypeNone))) return false;
    d.vars[slot] = v;
    NumberFromBytes(v->Data, d.nums[slot]);
    // The empty counter is made a number, its bytes cleared, before the loop runs.
    if (v->Kind == kTypeNone) {
      d.nums[slot].whole = 0;
      d.nums[slot].isWhole = true;
    }
  }
  run.vars = d.vars.data();
  run.nums = d.nums.data();
  run.slots = &u.slots;
  return true;
}

uint8_t SteadyBlock(Steady& r, const Run* run);

// A number expression's value in a cleared buffer, as EvalTop gives it.
bool SteadyValue(Steady& r, const Expr* e, uint8_t* v) {
  if (e->kind != kExprBinary) {
    if (e->kind == kExprConst) memcpy(v, e->data, 10);
    else r.Bytes(e->ref.slot, v);
    return true;
  }
  TCodeNumber x;
  if (!r.Number(e, x)) return false;
  NumberToBytes(x, v);
  return true;
}

// The counted loop of a steady piece.
struct SteadyCountedLoop {
  static constexpr bool kKeepsCounter = true;
  Steady& r;
  const Stmt* s;
  bool Value(const Expr* e, uint8_t* v, uint8_t& t) {
    t = kTypeNumber;
    return SteadyValue(r, e, v);
  }
  bool First(uint8_t* v, uint8_t& t) { return Value(s->expr[0], v, t); }
  TTypedValue* Counter(uint8_t) { return r.vars[s->ref.slot]; }
  bool Last(uint8_t* v, uint8_t& t) { return Value(s->expr[1], v, t); }
  bool Step(uint8_t* v, uint8_t& t) { return Value(s->expr[2], v, t); }
  int Caption(uint8_t*, uint8_t&) { return 0; }
  bool BodyFits() { return true; }
  uint8_t Body() { return SteadyBlock(r, s->body); }
  void ToEnd() {}
  bool StoreCounter(TTypedValue*, const uint8_t* v, uint8_t) {
    r.PutBytes(s->ref.slot, v);
    return true;
  }
  bool StoreWholeCounter(TTypedValue*, int64_t whole) {
    r.PutWhole(s->ref.slot, whole);
    return true;
  }
  int8_t& Mode() { return r.mode; }
};

// The loops apart, so that a plain statement's run stays small.
[[gnu::noinline]] uint8_t SteadyWhile(Steady& r, const Stmt* s) {
  return WhileLoop([&](bool& yes) { return CompareOf(r.m, s->expr[0], yes, r.mode, r) == 1; },
                   [&] { return SteadyBlock(r, s->body); }, [] {});
}
[[gnu::noinline]] uint8_t SteadyFor(Steady& r, const Stmt* s) {
  SteadyCountedLoop loop{r, s};
  return RunCountedLoop(r.m, loop);
}

// kChecked: the abort and the stop flag are read at the statement; without,
// the pass found both down before it started and nothing in it raises them.
template <bool kChecked>
[[gnu::always_inline]] inline uint8_t SteadyStmt(Steady& r, const Stmt* s) {
  TCodeModule* m = r.m;
  if (kChecked && gLangAbort) return kRunStop;
  r.at = s;
  // A steady statement's declared type is none or a number: only the stop flag is left to check.
  auto assigned = [&] { return kChecked && StopRaised(m) ? uint8_t(kRunStop) : uint8_t(kRunNext); };
  if (s->pairOp) {
    TCodeNumber x;
    if (!r.Operator(s->pairOp, r.nums[s->pairLeft], r.nums[s->pairRight], x)) return kRunFailed;
    if (uint8_t st = assigned(); st != kRunNext) return st;
    r.Put(s->ref.slot, x);
    return kRunNext;
  }
  switch (s->kind) {
    case kStmtAssign: {
      const Expr* e = s->expr[0];
      if (e->kind != kExprBinary) {
        // A lone constant or variable goes as its bytes, as Eval reads it.
        if (uint8_t st = assigned(); st != kRunNext) return st;
        if (e->kind == kExprConst) r.PutBytes(s->ref.slot, e->data);
        else r.Copy(s->ref.slot, e->ref.slot);
        return kRunNext;
      }
      TCodeNumber x;
      if (!r.Number(e, x)) return kRunFailed;
      if (uint8_t st = assigned(); st != kRunNext) return st;
      r.Put(s->ref.slot, x);
      return kRunNext;
    }
    case kStmtIf: {
      bool yes;
      if (CompareOf(m, s->expr[0], yes, r.mode, r) != 1) return kRunFailed;
      if (yes) return SteadyBlock(r, s->body);
      return s->other ? SteadyBlock(r, s->other) : uint8_t(kRunNext);
    }
    case kStmtWhile: return SteadyWhile(r, s);
    case kStmtFor: return SteadyFor(r, s);
    case kStmtIncDec: {
      TCodeNumber x = r.nums[s->ref.slot];
      IncDecNumber(x, s->small, r.mode);
      r.Put(s->ref.slot, x);
      return kRunNext;
    }
    case kStmtEmpty: return kRunNext;
    case kStmtBreak: return kRunBreak;
    case kStmtContinue: return kRunContinue;
    default: return kRunFailed;
  }
}

// A loop's pass runs its statements in place, without a call. The flags are
// read once for the pass; one that is raised is read again at every statement,
// so the pass stops where it would have stopped.
[[gnu::always_inline]] inline uint8_t SteadyPass(Steady& r, const Run* run) {
  if (gLangAbort || StopRaised(r.m)) [[unlikely]] {
    for (const Stmt* s : run->list)
      if (uint8_t st = SteadyStmt<true>(r, s); st != kRunNext) return st;
    return kRunNext;
  }
  for (const Stmt* s : run->list)
    if (uint8_t st = SteadyStmt<false>(r, s); st != kRunNext) return st;
  return kRunNext;
}
uint8_t SteadyBlock(Steady& r, const Run* run) { return SteadyPass(r, run); }

// Statements from the code pointer to the block's end, from the code.
uint8_t RestFromCode(TCodeModule* m, uint32_t end) {
  while (m->Pointer < end) {
    uint8_t s = ExecStatement(m);
    if (s != kRunNext) return s;
  }
  return kRunNext;
}

// Where the statements go on after a statement that ran from the code and
// left the code pointer at p: decoded at the first time, then kept.
Run* Continuation(TDecoded& d, Stmt* after, uint32_t p, uint32_t to) {
  for (auto& [at, run] : after->next)
    if (at == p) return run;
  if (after->next.size() >= kMaxContinuations) return nullptr;
  // Out of memory the rest runs from the byte code, as it did before.
  try {
    Decoder dec{d, p, to};
    Run* run = dec.Block(p, to);
    if (run) after->next.emplace_back(p, run);
    return run;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint8_t RunBlockOf(TCodeModule* m, TDecoded& d, Run* run) {
  if (Steady r{m}; run->steady && Ready(m, d, *run->steady, r)) {
    uint8_t st = SteadyBlock(r, run);
    if (st == kRunNext) m->Pointer = run->to;
    return st;
  }
  struct Nest {
    int& depth;
    ~Nest() { --depth; }
  } nest{++m->BlockDepth};
  if (m->BlockDepth > kMaxCodeBlockDepth) return CodeDamaged(m, "ПРОГРАММА"_ru), kRunFailed;
  if ((m->BlockDepth & 7) == 0 && !StackRoomLeft()) return NoStackRoom(m), kRunFailed;
  const uint32_t to = run->to;
  for (;;) {
    Stmt* last = nullptr;
    for (Stmt* s : run->list) {
      uint8_t st = Exec(m, d, s);
      if (st != kRunNext) return st;
      if (s->kind == kStmtCode && m->Pointer != s->end) {
        last = s;
        break;
      }
    }
    if (!last) {
      m->Pointer = to;
      return kRunNext;
    }
    if (m->Pointer >= to) return kRunNext;
    run = Continuation(d, last, m->Pointer, to);
    if (!run) return RestFromCode(m, to);
  }
}

// The counted loop's pieces from the decoded statement.
// A body that is steady runs so for the whole loop, its variables and the
// counter checked once after the loop's pieces are known.
struct DecodedCountedLoop {
  static constexpr bool kKeepsCounter = true;
  TCodeModule* m;
  TDecoded& d;
  Stmt* s;
  Steady run{m};
  bool steady = false;
  uint8_t type = 0;
  TTypedValue* counter = nullptr;
  int64_t counterSlot = -1;  // the body's variable that is the counter, if any
  bool First(uint8_t* v, uint8_t& t) { return EvalTop(m, s->expr[0], v, t) && (type = t, true); }
  TTypedValue* Counter(uint8_t createType) { return counter = Resolve(m, s->ref, createType); }
  bool Last(uint8_t* v, uint8_t& t) { return EvalTop(m, s->expr[1], v, t); }
  bool Step(uint8_t* v, uint8_t& t) { return EvalTop(m, s->expr[2], v, t); }
  int Caption(uint8_t* v, uint8_t& t) {
    if (!s->expr[3]) return 0;
    return Eval(m, s->expr[3], v, t) ? 1 : -1;
  }
  bool BodyFits() {
    steady = s->body->steady && type == kTypeNumber && IsPlainValue(counter) &&
             (counter->Kind == kTypeNumber || counter->Kind == kTypeNone) &&
             Ready(m, d, *s->body->steady, run, counter);
    if (steady)
      for (uint32_t slot : s->body->steady->slots)
        if (run.vars[slot] == counter) counterSlot = slot;
    return true;
  }
  [[gnu::always_inline]] uint8_t Body() {
    if (!steady) return RunBlockOf(m, d, s->body);
    return SteadyPass(run, s->body);  // the bytes are written as the loop goes (~Steady)
  }
  void ToEnd() { m->Pointer = s->end; }
  bool StoreCounter(TTypedValue* c, const uint8_t* v, uint8_t t) {
    if (!steady) return AssignValue(c, v, t);
    if (counterSlot >= 0) run.PutBytes(uint32_t(counterSlot), v);
    else memcpy(c->Data, v, 10);
    return true;
  }
  bool StoreWholeCounter(TTypedValue* c, int64_t whole) {
    if (counterSlot >= 0) {
      run.PutWhole(uint32_t(counterSlot), whole);
      return true;
    }
    alignas(16) uint8_t v[kValueHeadSize] = {};
    WholeToBytes(whole, v);
    return StoreCounter(c, v, kTypeNumber);
  }
  int8_t& Mode() {
    if (!steady) run.mode = -1;  // the body may have changed it
    return run.mode;
  }
};

uint8_t Exec(TCodeModule* m, TDecoded& d, Stmt* s) {
  if (gLangAbort) return kRunStop;
  if (s->kind == kStmtCode) {
    m->Pointer = s->at;
    return ExecStatement(m);
  }
  PutPosition(m, s);
  alignas(16) uint8_t v[kValueBufferSize];
  switch (s->kind) {
    case kStmtEmpty: return kRunNext;
    case kStmtCall: {
      memset(v, 0, kValueHeadSize);
      uint8_t type = 0, status;
      if (!CallDecoded(m, s->expr[0], v, type, status)) return kRunFailed;
      return EndCallStatement(m, status);
    }
    case kStmtAssign: {
      TCodeNumber x;
      if (int r = TopNumber(m, s->expr[0], x); r >= 0) {
        if (r == 0) return kRunFailed;
        if (uint8_t st = CheckAssigned(m, s->small, kTypeNumber); st != kRunNext) return st;
        TTypedValue* var = Resolve(m, s->ref, kTypeNumber);
        return var ? StoreAssignedNumber(m, var, x) : uint8_t(kRunFailed);
      }
      uint8_t type = s->small;
      if (!EvalTop(m, s->expr[0], v, type)) return kRunFailed;
      if (uint8_t st = CheckAssigned(m, s->small, type); st != kRunNext) return st;
      TTypedValue* var = Resolve(m, s->ref, type);
      return var ? StoreAssigned(m, var, v, type) : uint8_t(kRunFailed);
    }
    case kStmtIf: {
      bool yes;
      if (!ConditionTop(m, s->expr[0], yes)) return kRunFailed;
      uint8_t st = kRunNext;
      if (yes) st = RunBlockOf(m, d, s->body);
      else if (s->other) st = RunBlockOf(m, d, s->other);
      if (st != kRunBreak && st != kRunReturn && st != kRunContinue) m->Pointer = s->end;
      return st;
    }
    case kStmtWhile: {
      auto toEnd = [&] { m->Pointer = s->end; };
      if (Steady r{m}; s->steady && Ready(m, d, *s->steady, r)) {
        uint8_t st = SteadyWhile(r, s);
        if (st == kRunNext) toEnd();
        return st;
      }
      return WhileLoop([&](bool& yes) { return ConditionTop(m, s->expr[0], yes); },
                       [&] { return RunBlockOf(m, d, s->body); }, toEnd);
    }
    case kStmtFor: {
      DecodedCountedLoop loop{m, d, s};
      return RunCountedLoop(m, loop);
    }
    case kStmtIncDec: {
      TTypedValue* var = Resolve(m, s->ref, 0);
      return var ? IncDecVariable(m, var, s->small) : uint8_t(kRunFailed);
    }
    case kStmtTakeParam: {
      auto* f = static_cast<TFormulaFunction*>(m);
      uint8_t t;
      const uint8_t* arg = f->TakeArg(v, t);
      if (!arg) return kRunFailed;
      TTypedValue* var = Resolve(m, s->ref, t);
      return var ? f->StoreParam(var, arg, t) : uint8_t(kRunFailed);
    }
    case kStmtGiveParam: {
      TTypedValue* var = Resolve(m, s->ref, 0);
      return var ? static_cast<TFormulaFunction*>(m)->HandBackParam(var) : uint8_t(kRunFailed);
    }
    case kStmtResult: {
      auto* f = static_cast<TFormulaFunction*>(m);
      uint8_t t = f->Result->Kind;
      if (!EvalTop(m, s->expr[0], v, t)) return kRunFailed;
      return f->StoreResult(v, t);
    }
    case kStmtResetStack: static_cast<TFormulaFunction*>(m)->DropArgs(); return kRunNext;
    case kStmtExit: {
      auto* f = static_cast<TFormulaFunction*>(m);
      f->Pointer = f->Epilogue;
      return kRunReturn;
    }
    case kStmtEnd: return kRunEnd;
    case kStmtBreak: return kRunBreak;
    case kStmtStopAll:
      if (m->RunState) m->RunState->stop = 1;
      return kRunStop;
    case kStmtContinue: return kRunContinue;
    default: return kRunFailed;
  }
}

// The parameter statements at a function's start that take a number into a
// plain number variable, done without their dispatch: what they would do
// cannot fail. The first that is not such runs as a statement; i is past them.
void BindNumberParams(TCodeModule* m, TDecoded& d, size_t& i) {
  auto* f = static_cast<TFormulaFunction*>(m);
  const std::vector<Stmt*>& list = d.main->list;
  for (; i < list.size() && f->ArgsTaken < f->ArgsHeld && !gLangAbort; ++i) {
    const Stmt* s = list[i];
    const TFormulaFunction::TArg& a = f->Args[f->ArgsTaken];
    if (s->kind != kStmtTakeParam || !s->ref.simple || a.type != kTypeNumber) return;
    TTypedValue* var = SegmentVariable(s->ref.cls == kRefLocal ? m->LocalVars : m->CommonVars, s->ref.index);
    if (!var || var->Kind != kTypeNumber || !IsPlainValue(var)) return;
    PutPosition(m, s);
    memcpy(var->Data, a.value, 10);
    ++f->ArgsTaken;
  }
}

// RunCode's loop over the decoded statements: a function that returns goes on
// at its epilogue; anything else the form cannot follow goes on from the code.
uint8_t RunTop(TCodeModule* m, TDecoded& d) {
  Run* run = d.main;
  size_t i = 0;
  if (d.inFunction) BindNumberParams(m, d, i);
  for (;;) {
    if (i == run->list.size()) {
      if (!run->open) m->Pointer = run->to;
      Run* next = run->open && m->Pointer < d.size ? Continuation(d, run->list.back(), m->Pointer, d.size) : nullptr;
      if (!next) return RunCodeFrom(m);
      run = next;
      i = 0;
      continue;
    }
    Stmt* s = run->list[i++];
    uint8_t st = Exec(m, d, s);
    if (st == kRunBreak || st == kRunStop || st == kRunContinue) st = m->AtCodeExit();
    if (st == kRunReturn) {
      if (!d.epilogue || m->Pointer != d.epilogueAt) return RunCodeFrom(m);
      run = d.epilogue;
      i = 0;
      continue;
    }
    if (st != kRunNext) return st;
    if (s->kind == kStmtCode && m->Pointer != s->end) {
      if (m->Pointer >= d.size) return RunCodeFrom(m);
      Run* next = Continuation(d, s, m->Pointer, d.size);
      if (!next) return RunCodeFrom(m);
      run = next;
      i = 0;
    }
  }
}

//--- Number-only functions
// A function whose code takes number parameters by value into number locals,
// sets a number result and is otherwise steady statements over its own
// variables and calls of such functions runs natively when decoded code calls
// it: its variables are numbers in a frame of slots on the machine stack, and
// no frame of the function is made. Such a run touches nothing but its slots
// until it gives its result, so where the frame path would do anything but
// compute (an error, the call depth limit, a flag raised) the run is dropped
// and the outermost call runs again by the frame path, which then does and
// reports what it always did. Its arithmetic is the steady pieces'.

// A function's own code looked at: whether it is number-only but for the
// functions it calls, which are collected.
// The most variable slots of a function whose calls run natively.
constexpr uint32_t kMaxNativeFrame = 128;

struct NumberOnlyCheck {
  TDecoded& f;
  std::vector<uint32_t> typed, untyped;

  // A local of the number type or of none (empty until it takes a number).
  bool Var(const Ref& r) {
    const TFunctionCode* desc = f.desc;
    if (!r.simple || r.cls != kRefLocal || r.index >= uint32_t(std::max(desc->VarCount, 0))) return false;
    uint8_t type = desc->Vars[r.index].type;
    if (type != kTypeNumber && type != kTypeNone) return false;
    std::vector<uint32_t>& list = type == kTypeNumber ? typed : untyped;
    if (std::find(list.begin(), list.end(), r.slot) == list.end()) list.push_back(r.slot);
    return true;
  }
  bool Value(const Expr* e) {
    if (!e->native) return false;
    switch (e->kind) {
      case kExprConst: return true;
      case kExprVar: return Var(e->ref);
      case kExprBinary: return Value(e->left) && Value(e->right);
      case kExprCode: return Value(e->left);  // a negation
      case kExprCall:
        for (const Arg& a : e->args)
          if (!Value(a.value)) return false;
        f.callees.push_back(e->function);
        return true;
      default: return false;
    }
  }
  bool Compare(const Expr* e) { return e->nativeCompare && Value(e->left) && Value(e->right); }
  bool Block(const Run* r) {
    if (!r || r->open) return false;
    for (const Stmt* s : r->list)
      if (!Statement(*s)) return false;
    return true;
  }
  bool Statement(const Stmt& s) {
    switch (s.kind) {
      case kStmtEmpty:
      case kStmtBreak:
      case kStmtContinue:
      case kStmtEnd:
      case kStmtExit:
      case kStmtResetStack: return true;
      case kStmtAssign: return (!s.small || s.small == kTypeNumber) && Var(s.ref) && Value(s.expr[0]);
      case kStmtIncDec: return Var(s.ref);
      case kStmtResult: return Value(s.expr[0]);
      case kStmtIf: return Compare(s.expr[0]) && Block(s.body) && (!s.other || Block(s.other));
      case kStmtWhile: return Compare(s.expr[0]) && Block(s.body);
      case kStmtFor:
        return !s.expr[3] && Value(s.expr[0]) && Value(s.expr[1]) && Value(s.expr[2]) && Var(s.ref) &&
               Block(s.body);
      default: return false;
    }
  }
  // The parameters first, the code ending at its end, an epilogue that only
  // drops the arguments.
  bool Function() {
    // Afresh, should a look before have been cut short (out of memory).
    f.callees.clear();
    f.paramSlots.clear();
    f.localSlots.clear();
    f.nativeBody.clear();
    if (!f.inFunction || !f.desc || f.desc->ResultType != kTypeNumber || !f.main || f.main->open ||
        f.main->list.empty() || f.main->list.back()->kind != kStmtEnd || !f.epilogue || f.epilogue->open)
      return false;
    const std::vector<Stmt*>& list = f.main->list;
    size_t i = 0;
    for (; i < list.size() && list[i]->kind == kStmtTakeParam; ++i) {
      if (!Var(list[i]->ref)) return false;
      f.paramSlots.push_back(list[i]->ref.slot);
    }
    size_t from = i;
    for (; i < list.size(); ++i)
      if (!Statement(*list[i])) return false;
    for (const Stmt* s : f.epilogue->list)
      if (s->kind != kStmtResetStack && s->kind != kStmtEmpty && s->kind != kStmtEnd) return false;
    for (i = from; list[i]->kind != kStmtEnd; ++i)
      if (list[i]->kind != kStmtResetStack && list[i]->kind != kStmtEmpty) f.nativeBody.push_back(list[i]);
    // The parameters are set by the call.
    for (uint32_t slot : typed)
      if (std::find(f.paramSlots.begin(), f.paramSlots.end(), slot) == f.paramSlots.end()) f.localSlots.push_back(slot);
    f.emptySlots = untyped;
    // The frame holds the variables only (constants are read where they lie),
    // on the machine's stack at every level: a function of many variables
    // runs in frames on the heap, so a call as deep as the limit allows stays
    // well within the stack.
    uint32_t size = 0;
    for (const std::vector<uint32_t>* slots : {&f.paramSlots, &typed, &untyped})
      for (uint32_t slot : *slots) size = std::max(size, slot + 1);
    if (size > kMaxNativeFrame) return false;
    f.frameSize = size;
    return true;
  }
};

// The form of a function that a frame of it called from m would run (made
// now if it has none); nil when the frame would not run one.
TDecoded* FunctionForm(TCodeModule* m, TFunctionCode* desc) {
  bool positions = m->Container ? m->Container->PositionsFlag != 0 : m->Positions;
  bool dos = m->Container && m->Container->DosNamesFlag;
  if (!desc->Decoded) desc->Decoded.reset(Decode(desc->Code, uint32_t(desc->CodeSize), positions, dos, desc));
  auto* d = static_cast<TDecoded*>(desc->Decoded.get());
  return Serves(*d, desc->Code, uint32_t(desc->CodeSize), positions, dos, true) ? d : nullptr;
}

// Whether a function is number-only: every function it may reach is, by its
// own code (a call of one in hand counts as number-only, so recursion does).
bool NumberOnly(TCodeModule* m, TDecoded* f) {
  if (f->numberOnly >= 0) return f->numberOnly == 1;
  std::vector<TDecoded*> reached{f};
  for (size_t i = 0; i < reached.size(); ++i) {
    TDecoded* g = reached[i];
    if (g->numberOnly == 1) continue;
    if (g->ownNumbers < 0) g->ownNumbers = NumberOnlyCheck{*g, {}, {}}.Function() ? 1 : 0;
    bool yes = g->ownNumbers == 1 && g->numberOnly != 0;
    for (size_t k = 0; yes && k < g->callees.size(); ++k) {
      TFunctionCode* desc = GetFunctionDesc(m, g->callees[k]);
      TDecoded* h = desc ? FunctionForm(m, desc) : nullptr;
      if (!h) yes = false;
      else if (std::find(reached.begin(), reached.end(), h) == reached.end()) reached.push_back(h);
    }
    if (!yes) {
      f->numberOnly = 0;
      return false;
    }
  }
  // Each of them reaches only functions found number-only here.
  for (TDecoded* g : reached) g->numberOnly = 1;
  return true;
}

// The number-only function a call names, with as many arguments as it takes
// parameters; nil for any other.
TDecoded* Callee(TCodeModule* m, const Expr* e) {
  if (e->calleeFile == m->Container && m->Container) [[likely]] return e->callee;
  TDecoded* f = nullptr;
  try {
    TFunctionCode* desc = GetFunctionDesc(m, e->function);
    f = desc ? FunctionForm(m, desc) : nullptr;
    if (f && (!NumberOnly(m, f) || f->paramSlots.size() != e->args.size())) f = nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the frame path runs it
  }
  e->calleeFile = m->Container;
  e->callee = f;
  return f;
}

// A number as a variable keeps it: a real as its ten stored bytes read back.
[[gnu::always_inline]] inline void PutNumber(TCodeNumber& to, const TCodeNumber& x) {
  if (x.isWhole) {
    to.whole = x.whole;
    to.isWhole = true;
    return;
  }
  alignas(16) uint8_t bytes[kValueHeadSize];
  StoreNumber(bytes, x.real);
  NumberFromBytes(bytes, to);
}

// A variable of the outermost caller as an argument: a plain number, else the
// native run is dropped.
// A leaf gives a variable's number, read into x or where it lies; nil drops
// the run.
struct CallerLeaf {
  TCodeModule* m;
  const TCodeNumber* operator()(const Expr* e, TCodeNumber& x) const {
    TTypedValue* var = SegmentVariable(e->ref.cls == kRefLocal ? m->LocalVars : m->CommonVars, e->ref.index);
    if (!var || var->Kind != kTypeNumber || !IsPlainValue(var)) return nullptr;
    NumberFromBytes(var->Data, x);
    return &x;
  }
};
// A native frame: a number for each slot, its result's before them, and
// whether each slot holds one (a variable of no type is empty until it is set).
struct NativeFrame {
  TCodeNumber* slots;
  uint8_t* set;
  TCodeNumber& Result() const { return slots[-1]; }
  void Put(uint32_t slot, const TCodeNumber& x) const {
    PutNumber(slots[slot], x);
    set[slot] = 1;
  }
};
// A variable of a native frame: an empty one drops the run (the frame path
// reports it).
struct FrameLeaf {
  const NativeFrame& frame;
  const TCodeNumber* operator()(const Expr* e, TCodeNumber&) const {
    if (!frame.set[e->ref.slot]) [[unlikely]] return nullptr;
    return &frame.slots[e->ref.slot];
  }
};

// One native run from its outermost call; false (kRunFailed) drops it.
struct NativeRun {
  TCodeModule* m;
  const void* file;  // its code file, where the calls' functions are found
  const TRunState* state;  // the module's run, with its stop flag
  int depth;       // the calls in hand, counted as EnterCall counts them
  int8_t mode = -1;  // as WholesKept

  // The flags the frame path reads on its way (StopRaised), read once a call
  // and a pass.
  bool FlagsDown() const { return !gLangAbort && !state->stop; }

  // An expression's number: a constant's or a variable's where it lies,
  // anything else computed into x; nil drops the run.
  template <class L>
  const TCodeNumber* Value(const Expr* e, L& leaf, TCodeNumber& x) {
    switch (e->kind) {
      case kExprConst: return &e->number;
      case kExprVar: return leaf(e, x);
      case kExprBinary: {
        TCodeNumber ta, tb;
        const TCodeNumber* a = Value(e->left, leaf, ta);
        const TCodeNumber* b = a ? Value(e->right, leaf, tb) : nullptr;
        return b && NumberOperatorResult(e->op, *a, *b, x, mode) == 1 ? &x : nullptr;
      }
      case kExprCode: return Negation(e, leaf, x);
      default: return Call(e, leaf, x) ? &x : nullptr;
    }
  }
  // A negation, as the code computes it: through the value's stored bytes.
  // (Apart, so that the other expressions' walk stays small.)
  template <class L>
  [[gnu::noinline]] const TCodeNumber* Negation(const Expr* e, L& leaf, TCodeNumber& x) {
    TCodeNumber t;
    const TCodeNumber* a = Value(e->left, leaf, t);
    if (!a) return nullptr;
    alignas(16) uint8_t bytes[kValueHeadSize];
    StoreNumber(bytes, -a->Real());
    NumberFromBytes(bytes, x);
    return &x;
  }
  template <class L>
  bool Compare(const Expr* e, L& leaf, bool& yes) {
    TCodeNumber tx, ty;
    const TCodeNumber* x = Value(e->left, leaf, tx);
    const TCodeNumber* y = x ? Value(e->right, leaf, ty) : nullptr;
    if (!y) return false;
    yes = ComparisonHolds(e->op, CompareNumbers(*x, *y));
    return true;
  }

  // A call: its arguments (in the caller's frame or variables), then its code
  // in a frame of its own on the stack, left as the call returns.
  template <class L>
  [[gnu::noinline]] bool Call(const Expr* e, L& leaf, TCodeNumber& x) {
    TDecoded* f = e->calleeFile == file ? e->callee : Callee(m, e);
    if (!f) return false;
    auto* block = static_cast<uint8_t*>(__builtin_alloca((f->frameSize + 1) * sizeof(TCodeNumber) + f->frameSize));
    NativeFrame frame{reinterpret_cast<TCodeNumber*>(block) + 1, block + (f->frameSize + 1) * sizeof(TCodeNumber)};
    // Variables and result as a fresh frame has them.
    for (uint32_t slot : f->localSlots) {
      frame.slots[slot].whole = 0;
      frame.slots[slot].isWhole = true;
      frame.set[slot] = 1;
    }
    for (uint32_t slot : f->emptySlots) frame.set[slot] = 0;
    frame.Result().whole = 0;
    frame.Result().isWhole = true;
    for (size_t i = 0; i < e->args.size(); ++i) {
      TCodeNumber t;
      const TCodeNumber* a = Value(e->args[i].value, leaf, t);
      if (!a) return false;
      frame.Put(f->paramSlots[i], *a);
    }
    if (depth >= kMaxCallDepth || !FlagsDown()) return false;
    ++depth;
    uint8_t st = Statements(frame, f->nativeBody);
    --depth;
    // At its top a break or a continue returns, as the end does.
    if (st == kRunFailed) return false;
    x = frame.Result();
    return true;
  }

  uint8_t Statements(const NativeFrame& frame, const std::vector<Stmt*>& list) {
    for (const Stmt* s : list)
      if (uint8_t st = Statement(frame, s); st != kRunNext) return st;
    return kRunNext;
  }
  // A loop's pass. (Only loops and calls can run on without end, so the flags
  // are read at their passes and calls.)
  uint8_t Pass(const NativeFrame& frame, const Run* run) {
    if (!FlagsDown()) return kRunFailed;
    return Statements(frame, run->list);
  }
  uint8_t Statement(const NativeFrame& frame, const Stmt* s);
  // The loops apart, so that a plain statement's run stays small.
  [[gnu::noinline]] uint8_t While(const NativeFrame& frame, const Stmt* s);
  [[gnu::noinline]] uint8_t For(const NativeFrame& frame, const Stmt* s);
};

// The counted loop of a native frame.
struct NativeCountedLoop {
  static constexpr bool kKeepsCounter = true;
  NativeRun& r;
  const NativeFrame& frame;
  const Stmt* s;
  bool Value(const Expr* e, uint8_t* v, uint8_t& t) {
    FrameLeaf leaf{frame};
    TCodeNumber x;
    const TCodeNumber* n = r.Value(e, leaf, x);
    if (!n) return false;
    NumberToBytes(*n, v);
    t = kTypeNumber;
    return true;
  }
  bool First(uint8_t* v, uint8_t& t) { return Value(s->expr[0], v, t); }
  TTypedValue* Counter(uint8_t) {
    // The counter is a slot; the loop only asks the type of what it names.
    static TTypedValue* number = [] {
      auto* v = new TTypedValue;
      v->SetType(kTypeNumber);
      return v;
    }();
    return number;
  }
  bool Last(uint8_t* v, uint8_t& t) { return Value(s->expr[1], v, t); }
  bool Step(uint8_t* v, uint8_t& t) { return Value(s->expr[2], v, t); }
  int Caption(uint8_t*, uint8_t&) { return 0; }
  // Where the loop gives an empty counter its type (an empty number).
  bool BodyFits() {
    uint32_t slot = s->ref.slot;
    if (!frame.set[slot]) {
      frame.slots[slot].whole = 0;
      frame.slots[slot].isWhole = true;
      frame.set[slot] = 1;
    }
    return true;
  }
  uint8_t Body() { return r.Pass(frame, s->body); }
  void ToEnd() {}
  bool StoreCounter(TTypedValue*, const uint8_t* v, uint8_t) {
    NumberFromBytes(v, frame.slots[s->ref.slot]);
    return true;
  }
  bool StoreWholeCounter(TTypedValue*, int64_t whole) {
    frame.slots[s->ref.slot].whole = whole;
    frame.slots[s->ref.slot].isWhole = true;
    return true;
  }
  int8_t& Mode() { return r.mode; }
};

uint8_t NativeRun::While(const NativeFrame& frame, const Stmt* s) {
  FrameLeaf leaf{frame};
  return WhileLoop([&](bool& yes) { return Compare(s->expr[0], leaf, yes); }, [&] { return Pass(frame, s->body); },
                   [] {});
}
uint8_t NativeRun::For(const NativeFrame& frame, const Stmt* s) {
  NativeCountedLoop loop{*this, frame, s};
  return RunCountedLoop(m, loop);
}

uint8_t NativeRun::Statement(const NativeFrame& frame, const Stmt* s) {
  FrameLeaf leaf{frame};
  switch (s->kind) {
    case kStmtAssign:
    case kStmtResult: {
      TCodeNumber t;
      const TCodeNumber* x = Value(s->expr[0], leaf, t);
      if (!x) return kRunFailed;
      if (s->kind == kStmtAssign) frame.Put(s->ref.slot, *x);
      else PutNumber(frame.Result(), *x);
      return kRunNext;
    }
    case kStmtIncDec: {
      // An empty variable has no ++ (the frame path reports it).
      if (!frame.set[s->ref.slot]) return kRunFailed;
      TCodeNumber x = frame.slots[s->ref.slot];
      IncDecNumber(x, s->small, mode);
      PutNumber(frame.slots[s->ref.slot], x);
      return kRunNext;
    }
    case kStmtIf: {
      bool yes;
      if (!Compare(s->expr[0], leaf, yes)) return kRunFailed;
      if (yes) return Statements(frame, s->body->list);
      return s->other ? Statements(frame, s->other->list) : uint8_t(kRunNext);
    }
    case kStmtWhile: return While(frame, s);
    case kStmtFor: return For(frame, s);
    case kStmtEmpty:
    case kStmtResetStack: return kRunNext;
    case kStmtBreak: return kRunBreak;
    case kStmtContinue: return kRunContinue;
    case kStmtEnd: return kRunEnd;
    case kStmtExit: return kRunReturn;
    default: return kRunFailed;
  }
}

// A call from decoded code run natively when it is a number-only function's
// with number arguments: false, nothing done, when it cannot be so.
bool gNativeCalls = true;

bool NativeCall(TCodeModule* m, const Expr* e, TCodeNumber& x) {
  if (!gNativeCalls || m->Rounding || !m->RunState || !m->Container || gLangAbort || StopRaised(m) || IsFunctionTraceOn()) return false;
  NativeRun run{m, m->Container, m->RunState, m->RunState->callDepth};
  CallerLeaf leaf{m};
  return run.Call(e, leaf, x);
}

bool gDecoding = true;

}  // namespace

void SetCodeDecoding(bool on) { gDecoding = on; }
void SetNativeCalls(bool on) { gNativeCalls = on; }

bool RunDecodedCode(TCodeModule* m, uint8_t& status) {
  if (!gDecoding || !m->DecodedHome) return false;
  std::unique_ptr<TDecodedCode>& home = *m->DecodedHome;
  bool dos = m->Container && m->Container->DosNamesFlag;
  if (!home) {
    // A function's epilogue is its descriptor's exit, where its frame's lies.
    TFunctionCode* desc = m->CodeKind == kCodeFunction ? static_cast<TFormulaFunction*>(m)->Desc : nullptr;
    try {
      home.reset(Decode(m->Base, m->Size, m->Positions, dos, desc));
    } catch (const std::bad_alloc&) {
      return false;  // the byte code runs as it did before
    }
  }
  auto* d = static_cast<TDecoded*>(home.get());
  // The form serves the code it was made from, read the way it was made.
  if (!Serves(*d, m->Base, m->Size, m->Positions, dos, m->CodeKind == kCodeFunction)) return false;
  m->Pointer = 0;
  status = RunTop(m, *d);
  return true;
}
