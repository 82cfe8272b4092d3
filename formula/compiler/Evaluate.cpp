#include "formula/compiler/Evaluate.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Dates.h"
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

int32_t& NestingOf(TFormulaModule* m) {
  static thread_local int32_t withoutModule = 0;
  return m ? m->Nesting : withoutModule;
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

// What a plan keeps (see Evaluate.h). Nodes mirror the grammar's routines one
// for one, so that a plan evaluates in the order the text is read.
class TEvalPlan {
 public:
  // Where a reading stood when it checked or reported something: the reader's
  // column and the module's error position.
  struct TSpot {
    uint16_t pos = 1;
    int32_t line = 0, column = 0;
  };
  enum Kind : uint8_t {
    kConst,     // a string literal: text
    kLiteral,   // value; a date or a time read again from pos when the date settings changed
    kName,      // a plain variable: name, type
    kBuiltin,   // name; arguments read from pos to end; at: before the call
    kParen,     // a
    kPlus,      // a
    kNeg,       // a, at
    kUnary,     // a, fits; percent at pct; power b at pow
    kChain,     // a, then items (Product, Sum, And, Or)
    kNot,       // a, at
    kCompare,   // a op b, at
  };
  struct TItem {
    uint8_t op;
    int32_t node;
    TSpot at;
  };
  struct TNode {
    // What a run reads, together at the front; the texts last.
    Kind kind = kConst;
    uint8_t op = 0, type = 0;
    bool logical = false;  // a chain of И or ИЛИ: its left side must stay logical
    bool percent = false;
    int32_t a = -1, b = -1;
    int32_t plain = -1;                    // a kUnary around only a name or a literal: that node
    TTypedValue* item = nullptr;           // a name's variable, looked up before each run
    const TBuiltinEntry* entry = nullptr;  // the plans go when the built-ins change
    uint16_t pos = 0, end = 0;
    uint32_t dates = 0;  // a literal's date settings generation (0: read it again)
    TSpot at, fits, pct, pow;
    unsigned char value[16] = {};  // a literal as last read
    std::vector<TItem> items;
    std::vector<std::pair<PStr, uint8_t>> argNames;  // plain variables in a built-in's arguments
    std::vector<TTypedValue*> argItems;              // their variables, as last found
    // A built-in's argument read as an expression.
    struct TArg {
      uint16_t pos;  // where the built-in asked for it
      uint8_t type;  // the type it asked for
      int32_t root;
      TSpot end;
    };
    std::vector<TArg> args;
    PStr name;
    PStr text;  // a string constant
  };
  std::vector<TNode> nodes;
  int32_t root = -1;
  TSpot end;
  std::vector<int32_t> checked;  // the nodes PlanHolds looks at: names, built-ins, literals
  // The names as last found held while these lists stayed as they were.
  TPlainNames names;
  bool namesHeld = false;
  bool busy = false;
  bool freed = false;  // freed while it ran: it goes when it ends
};

class TEvalRecorder {
 public:
  TEvalPlan* plan = nullptr;
  TFormulaModule* module = nullptr;
  int32_t last = -1;
  bool bad = false;
};

namespace {

using M = TFormulaModule;
using TSpot = TEvalPlan::TSpot;
using TNode = TEvalPlan::TNode;

TEvalRecorder* gRec = nullptr;
int32_t gArgOwner = -1;  // the built-in whose arguments are being noted
TPlainVariableFinder gPlainFinder = nullptr;
TPlainNamesReader gPlainNames = nullptr;
struct TReplay;
TReplay* gReplay = nullptr;  // the plan being run, whose built-in reads its arguments
int32_t gReplayOwner = -1;
size_t gReplayArg = 0;

TSpot SpotNow(M* m) { return {ReaderPos(), m ? m->ReaderLine : 0, m ? m->ReaderColumn : 0}; }
void GoTo(M* m, const TSpot& at) {
  SetReaderPos(at.pos);
  if (m) {
    m->ReaderLine = at.line;
    m->ReaderColumn = at.column;
  }
}

// The node just read becomes the recorder's last.
int32_t Note(TNode&& node) {
  if (!gRec) return -1;
  gRec->plan->nodes.push_back(std::move(node));
  gRec->last = int32_t(gRec->plan->nodes.size()) - 1;
  return gRec->last;
}
int32_t LastNode() { return gRec ? gRec->last : -1; }
void NotePlanless() {
  if (gRec) gRec->bad = true;
}

// Nothing read inside (a built-in's arguments, a name's parts) is noted.
class TNoRecording {
 public:
  TNoRecording() : saved_(gRec) { gRec = nullptr; }
  ~TNoRecording() { gRec = saved_; }

 private:
  TEvalRecorder* saved_;
};

bool Or(M* m, void* v, uint8_t& type);

// The expected type check after each unary operand: strings meet only strings.
bool Fits(uint8_t expected, uint8_t type) {
  bool checked = expected == 1 || expected == 2 || expected == 3 || expected == 5 || expected == 6 || expected == 7;
  return !checked || (expected == kTypeString) == (type == kTypeString);
}
bool ExpectedFits(M* m, uint8_t expected, uint8_t type) {
  if (Fits(expected, type)) return true;
  Syntax(m, 14632);
  return false;
}

bool Unary(M* m, void* v, uint8_t& type) {
  TTextNesting nesting(m);
  if (!nesting.ok) return false;
  uint8_t expected = type;
  bool ok;
  // What a plan needs, kept only while one is noted.
  TEvalPlan::Kind kind = TEvalPlan::kConst;
  int32_t inner = -1, power = -1;
  TSpot negAt, fitsAt, pctAt, powAt;
  bool percent = false;
  if (TryChar(m, '(')) {
    kind = TEvalPlan::kParen;
    ok = Or(m, v, type) && ExpectChar(m, ')');
  } else if (TryChar(m, '+')) {
    kind = TEvalPlan::kPlus;
    ok = Unary(m, v, type);
  } else if (TryChar(m, '-')) {
    kind = TEvalPlan::kNeg;
    ok = Unary(m, v, type);
    if (gRec) negAt = SpotNow(m);
    ok = ok && ApplyUnary(m, kUnaryNegate, v, type);
  } else {
    ok = EvalPrimary(m, v, type, false);
  }
  if (gRec) {
    inner = gRec->last;
    fitsAt = SpotNow(m);
  }
  if (!ok || !ExpectedFits(m, expected, type)) return false;
  if (TryChar(m, '%')) {
    percent = true;
    if (gRec) pctAt = SpotNow(m);
    if (!ApplyUnary(m, kUnaryPercent, v, type)) return false;
  }
  if (TryChar(m, '^')) {
    Buffer r = {};
    uint8_t rt = type;
    if (!Unary(m, r, rt)) return false;
    if (gRec) {
      power = gRec->last;
      powAt = SpotNow(m);
    }
    if (!ApplyOperator(m, kOpPow, v, type, r, rt)) return false;
  }
  if (!gRec) return true;
  if (kind != TEvalPlan::kConst) {
    TNode around;
    around.kind = kind;
    around.a = inner;
    around.at = negAt;
    inner = Note(std::move(around));
  }
  TNode n;
  n.kind = TEvalPlan::kUnary;
  n.a = inner;
  n.b = power;
  n.fits = fitsAt;
  n.percent = percent;
  n.pct = pctAt;
  n.pow = powAt;
  Note(std::move(n));
  return true;
}

// A chain of one routine's operands; a chain of one operand is that operand.
struct TChainNote {
  int32_t first = LastNode();
  bool logical;
  std::vector<TEvalPlan::TItem> items;
  explicit TChainNote(bool isLogical = false) : logical(isLogical) {}
  void Add(uint8_t op, M* m) {
    if (gRec) items.push_back({op, gRec->last, SpotNow(m)});
  }
  void Done() {
    if (!gRec) return;
    if (items.empty()) {
      gRec->last = first;
      return;
    }
    TNode n;
    n.kind = TEvalPlan::kChain;
    n.logical = logical;
    n.a = first;
    n.items = std::move(items);
    Note(std::move(n));
  }
};

bool Product(M* m, void* v, uint8_t& type) {
  if (!Unary(m, v, type)) return false;
  TChainNote chain;
  for (;;) {
    uint8_t op = TryChar(m, '*') ? kOpMul : TryChar(m, '/') ? kOpDiv : 0;
    if (!op) break;
    Buffer r = {};
    uint8_t rt = type;
    if (!Unary(m, r, rt)) return false;
    chain.Add(op, m);
    if (!ApplyOperator(m, op, v, type, r, rt)) return false;
  }
  chain.Done();
  return true;
}

bool Sum(M* m, void* v, uint8_t& type) {
  if (!Product(m, v, type)) return false;
  TChainNote chain;
  for (;;) {
    // "--" and "++" belong to a statement, never to an expression.
    if (TextAhead(m, "++") || TextAhead(m, "--")) break;
    uint8_t op = TryChar(m, '+') ? kOpPlus : TryChar(m, '-') ? kOpMinus : 0;
    if (!op) break;
    Buffer r = {};
    uint8_t rt = type;
    if (!Product(m, r, rt)) return false;
    chain.Add(op, m);
    if (!ApplyOperator(m, op, v, type, r, rt)) return false;
  }
  chain.Done();
  return true;
}

bool Comparison(M* m, void* v, uint8_t& type) {
  if (TryKeyword(m, 17044)) {
    TTextNesting nesting(m);
    type = 0;
    if (!nesting.ok || !Comparison(m, v, type)) return false;
    int32_t inner = LastNode();
    TSpot at = gRec ? SpotNow(m) : TSpot();
    if (!ApplyUnary(m, kUnaryNot, v, type)) return false;
    if (gRec) {
      TNode n;
      n.kind = TEvalPlan::kNot;
      n.a = inner;
      n.at = at;
      Note(std::move(n));
    }
    return true;
  }
  if (!Sum(m, v, type)) return false;
  static const struct {
    const char* text;
    uint8_t op;
  } ops[] = {{"<>", kOpNe}, {">=", kOpGe}, {"<=", kOpLe}, {"=", kOpEq}, {">", kOpGt}, {"<", kOpLt}};
  for (const auto& o : ops) {
    if (!TryText(m, o.text)) continue;
    int32_t left = LastNode();
    TTextNesting nesting(m);
    Buffer r = {};
    uint8_t rt = type;
    if (!nesting.ok || !Comparison(m, r, rt)) return false;
    int32_t right = LastNode();
    TSpot at = gRec ? SpotNow(m) : TSpot();
    if (!ApplyOperator(m, o.op, v, type, r, rt)) return false;
    if (gRec) {
      TNode n;
      n.kind = TEvalPlan::kCompare;
      n.op = o.op;
      n.a = left;
      n.b = right;
      n.at = at;
      Note(std::move(n));
    }
    return true;
  }
  return true;
}

bool Logical(M* m, void* v, uint8_t& type, uint16_t keyword, uint8_t op,
             bool (*next)(M*, void*, uint8_t&)) {
  if (!next(m, v, type)) return false;
  TChainNote chain(true);
  while (type == kTypeLogical && TryKeyword(m, keyword)) {
    Buffer r = {};
    uint8_t rt = 0;
    if (!next(m, r, rt)) return false;
    chain.Add(op, m);
    if (!ApplyOperator(m, op, v, type, r, rt)) return false;
  }
  chain.Done();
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

TTextNesting::TTextNesting(TFormulaModule* m)
    : depth(NestingOf(m)), ok(++depth <= kMaxNesting && ((depth & 7) != 0 || StackRoomLeft())) {
  if (ok) return;
  if (m) {
    m->ReaderLine = ReaderLineNo();
    m->ReaderColumn = ReaderPos();
  }
  ReportTooDeep(m);
}
TTextNesting::~TTextNesting() { --depth; }

namespace {
bool RunArgument(M* m, void* v, uint8_t& type, bool& done);
}  // namespace

bool EvalArg(M* m, void* v, uint8_t& type) {
  bool done = false;
  bool ok = RunArgument(m, v, type, done);
  if (done) return ok;
  if (gRec && gArgOwner >= 0) {
    // An argument of the built-in being noted: noted as its own.
    TEvalRecorder* rec = gRec;
    int32_t owner = gArgOwner;
    uint16_t pos = ReaderPos();
    uint8_t asked = type;
    gArgOwner = -1;
    ok = Or(m, v, type);
    gArgOwner = owner;
    if (ok) rec->plan->nodes[size_t(owner)].args.push_back({pos, asked, rec->last, SpotNow(m)});
    return ok;
  }
  return Or(m, v, type);
}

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
  uint16_t start = ReaderPos();
  // Taken before the reading: settings first read by it make the next evaluation read it again.
  uint32_t dates = gRec ? DateSettingsGeneration() : 0;
  if (ParseNumDateTimeLiteral(m, v, t, begun)) {
    type = t;
    if (gRec) {
      TNode n;
      n.kind = TEvalPlan::kLiteral;
      n.pos = start;
      n.end = ReaderPos();
      n.type = t;
      n.dates = dates;
      memcpy(n.value, v, size_t(TypedDataSize(t)));
      Note(std::move(n));
    }
    return true;
  }
  if (begun) return false;
  PStr s;
  bool error = false;
  if (ParseStringLiteral(m, s, t, error)) {
    memcpy(v, s.b, size_t(s.b[0]) + 1);
    type = t;
    if (gRec) {
      TNode n;
      n.kind = TEvalPlan::kConst;
      n.type = t;
      n.text = s;
      Note(std::move(n));
    }
    return true;
  }
  if (error) return false;
  return EvalIdentOperand(m, v, type, simple);
}

namespace {

// A word that no variable can hide a built-in with, and that a plan can name.
bool PlannableName(M* m, const unsigned char* name, TTypedValue*& item) {
  item = nullptr;
  if (!gPlainFinder || !m || FindBuiltinFunc(name)) return false;
  item = gPlainFinder(m, name);
  return item != nullptr;
}

// The plain variables a built-in's arguments name, from the text between
// from and to: false when the arguments hold anything else that has a name.
bool NoteArgumentNames(M* m, uint16_t from, uint16_t to, TNode& n) {
  const unsigned char* s = ReaderLine();
  uint16_t i = from;
  while (i < to && i <= s[0]) {
    uint8_t c = s[i];
    if (c == '"') {
      for (++i; i <= s[0] && !(s[i] == '"' && !(i < s[0] && s[i + 1] == '"')); ++i)
        if (s[i] == '"') ++i;
      ++i;
    } else if (c == '/' && i < s[0] && (s[i + 1] == '/' || s[i + 1] == '*')) {
      return false;
    } else if (c >= '0' && c <= '9') {
      while (i < to && (IsIdentChar(s[i]) || s[i] == '.')) ++i;
    } else if (IsIdentStart(c)) {
      PStr name;
      while (i < to && IsIdentChar(s[i])) name.b[++name.b[0]] = s[i++];
      uint8_t after = i <= s[0] ? s[i] : 0;
      TTypedValue* item = nullptr;
      if (after == '!' || after == '[' || after == '.' || after == '(' || !PlannableName(m, name, item))
        return false;
      n.argNames.push_back({name, item->Kind});
    } else {
      ++i;
    }
  }
  return true;
}

}  // namespace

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
    if (!gRec) return CallBuiltinDirect(m, e, v, &type);
    TNode n;
    n.kind = TEvalPlan::kBuiltin;
    n.entry = e;
    PStrFromHeap(e->Name, n.name);
    n.type = e->ResultType;
    n.pos = ReaderPos();
    n.at = SpotNow(m);
    // Noted before the call, so that the arguments it reads are noted as its own.
    TEvalRecorder* rec = gRec;
    int32_t self = Note(std::move(n));
    int32_t owner = gArgOwner;
    gArgOwner = self;
    bool ok = CallBuiltinDirect(m, e, v, &type);
    gArgOwner = owner;
    TNode& call = rec->plan->nodes[size_t(self)];
    call.end = ReaderPos();
    // Only a call with no effects beyond its value, of a known type, on
    // arguments whose names are plain variables, is run again from a plan.
    if (!(e->Flags & kBuiltinConst) || e->ResultType == 0 || !NoteArgumentNames(m, call.pos, call.end, call))
      NotePlanless();
    rec->last = self;
    return ok;
  }
  PStr name;
  bool known = false;
  uint16_t start = ReaderPos();
  TEvalRecorder* rec = gRec;
  TNoRecording inside;
  if (simple ? !ParseSimpleIdent(m, name, 255) : !ParseCompositeName(m, name, 255, known)) return false;
  if (rec) {
    // Only a plain name: no parts, no library, no member after it.
    uint16_t end = ReaderPos();
    bool plain = !simple && end - start == name.b[0] && memcmp(ReaderLine() + start, name.b + 1, name.b[0]) == 0;
    TTypedValue* item = nullptr;
    if (plain) {
      PStr cut;
      cut.b[0] = name.b[0] < 31 ? name.b[0] : 31;
      memcpy(cut.b + 1, name.b + 1, cut.b[0]);
      plain = cut.b[0] == name.b[0] && PlannableName(m, cut, item);
    }
    TNode n;
    n.kind = TEvalPlan::kName;
    n.name = name;
    n.end = end;
    n.type = item ? item->Kind : 0;
    if (!plain) rec->bad = true;
    rec->plan->nodes.push_back(std::move(n));
    rec->last = int32_t(rec->plan->nodes.size()) - 1;
  }
  if (gNameReader) {
    uint8_t t = 0;
    uint16_t before = ReaderPos();
    int found = gNameReader(m, name, v, t);
    if (rec && ReaderPos() != before) rec->bad = true;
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

//--- Plans

void SetPlainVariableFinder(TPlainVariableFinder finder, TPlainNamesReader names) {
  gPlainFinder = finder;
  gPlainNames = names;
}

TFreshEvaluation::TFreshEvaluation()
    : rec_(gRec), argOwner_(gArgOwner), replay_(gReplay), replayOwner_(gReplayOwner), replayArg_(gReplayArg) {
  gRec = nullptr;
  gArgOwner = -1;
  gReplay = nullptr;
  gReplayOwner = -1;
  gReplayArg = 0;
}

TFreshEvaluation::~TFreshEvaluation() {
  gRec = rec_;
  gArgOwner = argOwner_;
  gReplay = static_cast<TReplay*>(replay_);
  gReplayOwner = replayOwner_;
  gReplayArg = replayArg_;
}

TEvalRecorder* BeginEvalRecording(M* m) {
  auto* rec = new TEvalRecorder;
  rec->plan = new TEvalPlan;
  rec->module = m;
  TEvalRecorder* previous = gRec;
  gRec = rec;
  return previous;
}

TEvalPlan* EndEvalRecording(TEvalRecorder* previous, bool succeeded) {
  TEvalRecorder* rec = gRec;
  gRec = previous;
  if (!rec) return nullptr;
  TEvalPlan* plan = rec->plan;
  if (succeeded && !rec->bad && rec->last >= 0) {
    plan->root = rec->last;
    plan->end = SpotNow(rec->module);
    for (size_t i = 0; i < plan->nodes.size(); ++i) {
      TNode& n = plan->nodes[i];
      if (n.kind == TEvalPlan::kName || n.kind == TEvalPlan::kBuiltin || n.kind == TEvalPlan::kLiteral)
        plan->checked.push_back(int32_t(i));
      if (n.kind == TEvalPlan::kUnary && !n.percent && n.b < 0 &&
          (plan->nodes[size_t(n.a)].kind == TEvalPlan::kName || plan->nodes[size_t(n.a)].kind == TEvalPlan::kLiteral))
        n.plain = n.a;
    }
  } else {
    delete plan;
    plan = nullptr;
  }
  delete rec;
  return plan;
}

void FreeEvalPlan(TEvalPlan* plan) {
  if (plan && plan->busy) plan->freed = true;
  else delete plan;
}

namespace {

struct TReplay {
  TEvalPlan* plan;
  M* m;
  bool diverged = false;
};

// What the plan promised still holds: names and built-ins as they were read,
// each name's variable found again when a list it was found in changed (its
// type checked every time); a date or time literal is read again when
// the date settings changed since it was last read, or while dates follow Windows.
bool PlanHolds(TEvalPlan* plan, M* m) {
  // Names are found again only when a list they were found in may have changed.
  TPlainNames names;
  bool same = false;
  if (gPlainNames) {
    gPlainNames(m, names);
    same = plan->namesHeld && names == plan->names;
  }
  plan->namesHeld = false;
  for (int32_t i : plan->checked) {
    TNode& n = plan->nodes[size_t(i)];
    switch (n.kind) {
      case TEvalPlan::kName:
        if (!same) n.item = gPlainFinder ? gPlainFinder(m, n.name) : nullptr;
        if (!n.item || n.item->Kind != n.type) return false;
        break;
      case TEvalPlan::kBuiltin: {
        if (!same && BuiltinHiddenIn(m, n.name.b)) return false;
        n.argItems.resize(n.argNames.size());
        for (size_t k = 0; k < n.argNames.size(); ++k) {
          TTypedValue*& item = n.argItems[k];
          if (!same) item = gPlainFinder ? gPlainFinder(m, n.argNames[k].first) : nullptr;
          if (!item || item->Kind != n.argNames[k].second) return false;
        }
        break;
      }
      case TEvalPlan::kLiteral: {
        // A number reads the same whatever the settings; a date or a time
        // follows the date settings, read again when they changed.
        if (n.type == kTypeNumber) break;
        uint32_t dates = DateSettingsGeneration();
        if (dates != 0 && dates == n.dates) break;
        SetReaderPos(n.pos);
        Buffer read = {};
        uint8_t t = 0;
        bool begun = false;
        bool kept = ParseNumDateTimeLiteral(m, read, t, begun) && t == n.type && ReaderPos() == n.end;
        memcpy(n.value, read, sizeof n.value);
        if (!kept) return false;
        n.dates = dates;
        break;
      }
      default: break;
    }
  }
  plan->names = names;
  plan->namesHeld = gPlainNames != nullptr;
  return true;
}

// A value that a plan's operator takes where it stands: a plain variable or
// a literal, with no operator of its own, of a type whose bytes are the value
// (number, date, time, logical) and that fits what is expected there; nil
// for anything else, which is evaluated into a buffer.
const unsigned char* PlainOperand(const TEvalPlan& plan, int32_t i, uint8_t expected, uint8_t& type) {
  int32_t plain = plan.nodes[size_t(i)].plain;
  if (plain < 0) return nullptr;
  const TNode& inner = plan.nodes[size_t(plain)];
  const unsigned char* data;
  if (inner.kind == TEvalPlan::kName) {
    type = inner.item->Kind;
    data = inner.item->Data;
  } else {
    type = inner.type;
    data = inner.value;
  }
  bool bytes = type == kTypeNumber || type == kTypeDate || type == kTypeTime || type == kTypeLogical;
  return bytes && Fits(expected, type) ? data : nullptr;
}

// Today's value buffers hold at most 10 bytes of a number, date, time,
// logical or reference, and strings say their length: only the head is
// cleared.
void ClearHead(Buffer& b) { memset(b, 0, 16); }

// A literal's or a plain variable's value.
bool ReadPlain(const TNode& n, void* v, uint8_t& type) {
  if (n.kind == TEvalPlan::kLiteral) {
    memcpy(v, n.value, size_t(TypedDataSize(n.type)));
    type = n.type;
    return true;
  }
  uint8_t t = 0;
  if (!n.item->GetValue(v, t)) return false;
  type = t;
  return true;
}

bool RunNode(TReplay& r, int32_t i, void* v, uint8_t& type) {
  M* m = r.m;
  TNode& n = r.plan->nodes[size_t(i)];
  switch (n.kind) {
    case TEvalPlan::kConst:
      memcpy(v, n.text.b, size_t(n.text.b[0]) + 1);
      type = n.type;
      return true;
    case TEvalPlan::kLiteral:
    case TEvalPlan::kName: return ReadPlain(n, v, type);
    case TEvalPlan::kBuiltin: {
      GoTo(m, n.at);
      type = n.type;
      TReplay* replay = gReplay;
      int32_t owner = gReplayOwner;
      size_t arg = gReplayArg;
      gReplay = &r;
      gReplayOwner = i;
      gReplayArg = 0;
      bool ok = CallBuiltinDirect(m, n.entry, v, &type);
      gReplay = replay;
      gReplayOwner = owner;
      gReplayArg = arg;
      if (!ok) return false;
      if (ReaderPos() == n.end) return true;
      r.diverged = true;
      return false;
    }
    case TEvalPlan::kParen:
    case TEvalPlan::kPlus: return RunNode(r, n.a, v, type);
    case TEvalPlan::kNeg:
      if (!RunNode(r, n.a, v, type)) return false;
      GoTo(m, n.at);
      return ApplyUnary(m, kUnaryNegate, v, type);
    case TEvalPlan::kUnary: {
      uint8_t expected = type;
      if (n.plain >= 0 ? !ReadPlain(r.plan->nodes[size_t(n.plain)], v, type) : !RunNode(r, n.a, v, type)) return false;
      GoTo(m, n.fits);
      if (!ExpectedFits(m, expected, type)) return false;
      if (n.percent) {
        GoTo(m, n.pct);
        if (!ApplyUnary(m, kUnaryPercent, v, type)) return false;
      }
      if (n.b >= 0) {
        Buffer right;
        ClearHead(right);
        uint8_t rt = type;
        if (!RunNode(r, n.b, right, rt)) return false;
        GoTo(m, n.pow);
        if (!ApplyOperator(m, kOpPow, v, type, right, rt)) return false;
      }
      return true;
    }
    case TEvalPlan::kChain: {
      if (!RunNode(r, n.a, v, type)) return false;
      for (const auto& item : n.items) {
        // The text would end the chain here: read it again.
        if (n.logical && type != kTypeLogical) {
          r.diverged = true;
          return false;
        }
        Buffer right;
        ClearHead(right);
        uint8_t rt = n.logical ? 0 : type;
        if (!RunNode(r, item.node, right, rt)) return false;
        GoTo(m, item.at);
        if (n.logical && rt == kTypeLogical) {
          // И and ИЛИ of two logicals, as ApplyOperator has them.
          auto* a = static_cast<uint8_t*>(v);
          *a = item.op == kOpAnd ? (*a && right[0]) : (*a || right[0]);
          continue;
        }
        if (!ApplyOperator(m, item.op, v, type, right, rt)) return false;
      }
      return true;
    }
    case TEvalPlan::kNot:
      type = 0;
      if (!RunNode(r, n.a, v, type)) return false;
      GoTo(m, n.at);
      return ApplyUnary(m, kUnaryNot, v, type);
    case TEvalPlan::kCompare: {
      // Two values of one type compared where they stand, as ApplyOperator
      // compares them; anything else (a mismatch among them) goes through it.
      uint8_t at = 0, bt = 0;
      const unsigned char* a = PlainOperand(*r.plan, n.a, type, at);
      const unsigned char* b = a ? PlainOperand(*r.plan, n.b, at, bt) : nullptr;
      if (b && at == bt) {
        // Where the operands' own steps would have left the reader.
        GoTo(m, n.at);
        bool holds = ComparisonHolds(n.op, CompareTypedValues(a, b, at, n.op == kOpEq || n.op == kOpNe));
        memset(v, 0, 4);
        *static_cast<uint8_t*>(v) = holds ? 1 : 0;
        type = kTypeLogical;
        return true;
      }
      if (!RunNode(r, n.a, v, type)) return false;
      Buffer right;
      ClearHead(right);
      uint8_t rt = type;
      if (!RunNode(r, n.b, right, rt)) return false;
      GoTo(m, n.at);
      return ApplyOperator(m, n.op, v, type, right, rt);
    }
  }
  return false;
}

// An argument that a built-in run from a plan asks for where and as it asked
// when noted runs from the plan; any other is read from the text.
bool RunArgument(M* m, void* v, uint8_t& type, bool& done) {
  done = false;
  if (!gReplay || gReplayOwner < 0) return false;
  TReplay& r = *gReplay;
  TNode& call = r.plan->nodes[size_t(gReplayOwner)];
  if (gReplayArg >= call.args.size()) return false;
  const TNode::TArg& arg = call.args[gReplayArg];
  if (arg.pos != ReaderPos() || arg.type != type) return false;
  ++gReplayArg;
  uint32_t reports = ErrorReportCount();
  int32_t owner = gReplayOwner;
  gReplayOwner = -1;
  uint8_t t = type;
  bool ok = RunNode(r, arg.root, v, t);
  gReplayOwner = owner;
  if (r.diverged && ErrorReportCount() == reports) {
    // Nothing happened yet that the text would not do again: it is read.
    r.diverged = false;
    SetReaderPos(arg.pos);
    return false;
  }
  done = true;
  if (ok) {
    type = t;
    GoTo(m, arg.end);
  }
  return ok;
}

}  // namespace

int RunEvalPlan(TEvalPlan* plan, M* m, void* v, uint8_t& type, bool ofType) {
  if (!plan || plan->busy || plan->root < 0) return -1;
  uint32_t reports = ErrorReportCount();
  // A plan given up reads the text again from where it began.
  const TSpot start = SpotNow(m);
  if (!PlanHolds(plan, m)) {
    GoTo(m, start);
    return ErrorReportCount() == reports ? -1 : 0;
  }
  plan->busy = true;
  TReplay r{plan, m};
  uint8_t t = type;
  bool ok = RunNode(r, plan->root, v, t);
  plan->busy = false;
  TSpot end = plan->end;
  if (plan->freed) delete plan;
  if (r.diverged) {
    if (ErrorReportCount() != reports) return 0;
    GoTo(m, start);
    return -1;
  }
  if (!ok) return 0;
  if (ofType && t != type) {
    GoTo(m, end);
    Syntax(m, 14632);
    return 0;
  }
  type = t;
  GoTo(m, end);
  return 1;
}
