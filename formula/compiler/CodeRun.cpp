/*
 * Checks compiled program code byte by byte and then runs it. LoadCompiledProgram loads the
 * container, TCodeModule::Create takes it over and has CheckCode walk the code once, and
 * RunProgram then executes it. Walk and Executor read the same layout with separate code, so a
 * change to the layout has to be made in both. While running, the place in the code is kept in the
 * module's Pointer, which nested blocks move and which If, Loop and Choice set to the end of their
 * statement. A status other than kRunNext ends its block and passes outward.
 */
#include "formula/compiler/CodeRun.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/runtime/ErrorReport.h"

//--- The check

namespace {

// A reader over one stretch of code; every take is bounded by its end.
struct Walk {
  // Both at and end count from here in nested walks too, so an offset worked out in one walk holds
  // in another.
  const uint8_t* code;
  uint32_t end;
  // Must not pass end: the takes compute end - at unsigned, which would wrap to a huge remainder.
  uint32_t at;
  // When set, kPositionSize bytes follow the opcode of each statement and are stepped over.
  bool positions;
  bool* calls;  // shared by the walks of one check

  // Compares with the remainder, as at + n could wrap: with end 100 and at 90, an n of 0xFFFFFFFF
  // is refused, while 10 is accepted.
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
  // A negative size from ConstantValueSize stands for a length byte and that many characters, a
  // positive one for a fixed width. Zero is refused, and so is a nonzero first byte.
  bool Constant() {
    uint8_t zero, type;
    if (!Byte(zero) || !Byte(type) || zero != 0) return false;
    int size = ConstantValueSize(type);
    if (size < 0) return String();
    return size > 0 && Take(uint32_t(size));
  }
  bool Operand(uint8_t kind) {
    switch (kind) {
      case kOperandConst: return Constant();
      case kOperandVar: return VarRef();
      case kOperandCall: return Call();
      case kOperandNode: return Node();
      default: return false;
    }
  }
  // Both kind bytes come before the data of either operand, so they are read first. The type byte
  // is skipped unchecked, because the run takes types from the values it computes. A single node
  // may not hold another node directly.
  bool Node() {
    uint8_t cls, type, kind;
    if (!Byte(cls) || !Byte(type) || !Byte(kind)) return false;
    if (cls == kNodeSingle) return kind != kOperandNode && Operand(kind);
    uint8_t op, rightKind;
    if (cls != kNodeBinary || !Byte(op) || !Byte(rightKind) || op < kOpPlus || op > kOpGe) return false;
    return Operand(kind) && Operand(rightKind);
  }
  bool Call() {
    uint8_t callType, result;
    uint16_t number, count;
    if (!Byte(callType) || !U16(number) || !Byte(result) || !U16(count)) return false;
    if (callType == kCallUnary) return number <= kUnaryPercent && Node();
    // The argument layout of a call belongs to its callee.
    *calls = true;
    // Without the layout there is no telling where the next statement starts, so the walk stops
    // here. The flag lets CheckCode tell this apart from damage.
    return false;
  }
  bool VarRef() {
    uint8_t cls;
    uint32_t number;
    if (!Byte(cls) || !U32(number)) return false;
    switch (cls) {
      case kRefLocal: case kRefCommon: case kRefOwnObject: return true;
      case kRefIndexElem: case kRefCommonIndexElem: {
        uint8_t whole;
        if (!Byte(whole)) return false;
        // Nonzero means that one node gives the key; zero means a count and then that many
        // operands, each behind its own kind byte. Key reads the same two forms.
        if (whole) return Node();
        uint8_t count, kind;
        if (!Byte(count)) return false;
        for (int i = 0; i < count; ++i)
          if (!Byte(kind) || !Operand(kind)) return false;
        return true;
      }
      case kRefObjectField: return VarRef() && String();
      case kRefOwnField: case kRefDefinition: case kRefRequisite: return String();
      default: return false;  // addresses never come from a file
    }
  }
  // The statements of [from, to) end exactly at to.
  bool Block(uint32_t from, uint32_t to) {
    if (from > to || to > end) return false;
    // The inner walk ends at to, so a statement running over its block fails instead of reading
    // its neighbour's bytes. The outer at does not move; the caller sets it.
    Walk inner{code, to, from, positions, calls};
    while (inner.at < to)
      if (!inner.Statement()) return false;
    return true;
  }
  bool Statement() {
    uint8_t op;
    if (!Byte(op) || (positions && !Take(kPositionSize))) return false;
    switch (op) {
      case kOpEmpty: case kOpEnd: case kOpStop: case kOpStopAll: case kOpContinue: case kOpExit:
        return true;
      case kOpCall: return Call();
      case kOpAssign: return Take(2) && Node() && VarRef();
      case kOpCreate: return VarRef();
      case kOpIncDec: {
        uint8_t d;
        return Byte(d) && d <= 1 && VarRef();
      }
      case kOpIf: {
        uint8_t hasElse;
        uint32_t thenStart, elseStart, stop;
        if (!Byte(hasElse) || !U32(thenStart) || !U32(elseStart) || !U32(stop) || hasElse > 1) return false;
        // The three offsets count from here, where the condition begins. With thenStart 10,
        // elseStart 30 and stop 45, the condition takes 10 bytes, the first branch 20 and the else
        // branch 15.
        uint32_t base = at;
        if (stop > end - base) return false;
        Walk cond{code, base + thenStart, base, positions, calls};
        // The condition has to fill its space exactly, since the run jumps to the branch by offset
        // and does not look at where the condition ended.
        if (thenStart > stop || !cond.Node() || cond.at != base + thenStart) return false;
        // Without an else branch elseStart is not looked at, and the first branch reaches to stop.
        bool ok = hasElse ? elseStart >= thenStart && elseStart <= stop && Block(base + thenStart, base + elseStart) &&
                                Block(base + elseStart, base + stop)
                          : Block(base + thenStart, base + stop);
        at = base + stop;
        return ok;
      }
      case kOpLoop: {
        uint8_t kind;
        uint32_t length;
        if (!Byte(kind) || !U32(length)) return false;
        uint32_t start = at;
        switch (kind & 0x0f) {
          case kLoopWhile:
            if (length > end - start || !Node()) return false;
            break;
          case kLoopFor: {
            uint8_t text;
            if (!Node() || !VarRef() || !Node() || !Node() || !Byte(text) || text > 1 || (text && !Node()))
              return false;
            break;
          }
          case kLoopAccounts:
            if (!VarRef() || !Node()) return false;
            break;
          case kLoopIndex: {
            uint8_t cls, filter;
            if (!VarRef() || !Byte(cls) || (cls != 2 && cls != 3) || !Take(4) || !VarRef() || !Byte(filter) ||
                filter > 1 || (filter && !Node()))
              return false;
            break;
          }
          default: return false;
        }
        // A while loop's length includes its condition, which is evaluated again each round; for
        // the other kinds it covers the body alone. A while with start 50 and length 30 ends at
        // 80, wherever its condition ends.
        uint32_t bodyEnd = (kind & 0x0f) == kLoopWhile ? start + length : at + length;
        // The test against at catches a sum that wrapped as well as a while condition longer than
        // the whole loop.
        if (bodyEnd < at || bodyEnd > end || !Block(at, bodyEnd)) return false;
        at = bodyEnd;
        return true;
      }
      case kOpChoice: {
        uint32_t table, defaultStart, stop;
        uint16_t cases;
        if (!Node() || !U32(table) || !U32(defaultStart) || !U32(stop) || !U16(cases)) return false;
        if (table > end - at) return false;
        // Case and default offsets count from the end of the table. With at 100 and table 40, a
        // case from 0 to 12 occupies bytes 140 to 152.
        uint32_t base = at + table;
        if (stop > end - base || defaultStart > stop) return false;
        Walk t{code, base, at, positions, calls};
        for (int i = 0; i < cases; ++i) {
          uint32_t s, e;
          uint16_t values;
          if (!t.U32(s) || !t.U32(e) || !t.U16(values) || s > e || e > stop) return false;
          for (int v = 0; v < values; ++v)
            if (!t.Node()) return false;
          if (!Block(base + s, base + e)) return false;
        }
        // The entries must use up the table exactly, and the default block, which may be empty,
        // runs up to stop.
        if (t.at != base || !Block(base + defaultStart, base + stop)) return false;
        at = base + stop;
        return true;
      }
      default: return false;
    }
  }
};

}  // namespace

// Returns kCodeSound for empty code, as a block of no bytes holds no bad statement.
int CheckCode(const uint8_t* code, uint32_t size, bool positions) {
  bool calls = false;
  Walk w{code, size, 0, positions, &calls};
  bool ok = w.Block(0, size);
  // Tested before ok, because a walk stopped by a call has failed too and would otherwise be
  // reported as damage.
  if (calls) return kCodeHasCalls;
  return ok ? kCodeSound : kCodeDamaged;
}

//--- Running

namespace {

// Gives the same text as Executor::Damaged, for Create, which has to report before an Executor
// exists.
PStr Msg22085(std::string_view where) {
  PStr t;
  PStrFromResId(22085, t);
  AppendChars(t, " ");
  AppendChars(t, where);
  return t;
}

// A value as code evaluates it: the type and its data (numbers ten-byte reals
// kept as long double, strings as a short string).
struct Value {
  uint8_t type = 0;
  alignas(16) unsigned char data[256] = {};
  // Copying ten bytes relies on long double being the x87 extended format, whose value fills
  // exactly the first ten bytes of the variable.
  long double Number() const {
    long double x = 0;
    memcpy(&x, data, 10);
    return x;
  }
  void SetNumber(long double x) {
    type = kTypeNumber;
    memset(data, 0, sizeof data);
    memcpy(data, &x, 10);
  }
  uint16_t Date() const { return uint16_t(data[0] | data[1] << 8); }
  void SetDate(uint16_t d) {
    type = kTypeDate;
    data[0] = uint8_t(d);
    data[1] = uint8_t(d >> 8);
  }
  uint32_t U32() const {
    uint32_t v;
    memcpy(&v, data, 4);
    return v;
  }
  bool Logical() const { return data[0] != 0; }
  void SetLogical(bool b) {
    type = kTypeLogical;
    data[0] = b ? 1 : 0;
  }
  std::string_view Text() const { return {reinterpret_cast<const char*>(data + 1), data[0]}; }
  void SetText(std::string_view s) {
    type = kTypeString;
    // The length has to fit in one byte, and data has room for that byte and 255 characters;
    // longer text is cut.
    size_t n = s.size() > 255 ? 255 : s.size();
    data[0] = uint8_t(n);
    memcpy(data + 1, s.data(), n);
  }
};

// These three types share the short string form, so keys and declared types treat them alike.
bool IsText(uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; }

struct Executor {
  TCodeModule* m;

  void Error(uint16_t text, std::string_view more = {}) {
    PStr t;
    PStrFromResId(text, t);
    AppendChars(t, more);
    ReportRunError(m, t);
  }
  void Damaged(std::string_view where) {
    Error(22085, std::string(" ") + std::string(where));
  }
  void Mismatch(uint8_t a, uint8_t b) {
    PStr t;
    TypeMismatchText(a, b, t);
    ReportRunError(m, t);
  }
  // At the end of the code returns false, leaves b as it was and reports nothing; U16 and U32 do
  // the same.
  bool Byte(uint8_t& b) {
    const uint8_t* p = m->TakeCode(1);
    if (p) b = *p;
    return p != nullptr;
  }
  bool U16(uint16_t& v) {
    const uint8_t* p = m->TakeCode(2);
    if (p) v = uint16_t(p[0] | p[1] << 8);
    return p != nullptr;
  }
  bool U32(uint32_t& v) {
    const uint8_t* p = m->TakeCode(4);
    if (p) memcpy(&v, p, 4);
    return p != nullptr;
  }

  // Reference to a variable; an element of an index variable that does not
  // exist is made with createType (0: it must exist).
  TTypedValue* VarRef(uint8_t createType) {
    // The result points to a variable held by its segment or index variable, so the caller must
    // not delete it. Null means failure.
    uint8_t cls;
    uint32_t number;
    if (!Byte(cls) || !U32(number)) return nullptr;
    TVarSegment* seg = cls == kRefLocal ? m->LocalVars : cls == kRefCommon ? m->CommonVars
                     : cls == kRefIndexElem ? m->LocalIndexVars : cls == kRefCommonIndexElem ? m->CommonIndexVars
                     : nullptr;
    // The check accepts more reference classes than the four that have a segment here, so the
    // others are reported when they are reached.
    if (!seg) {
      Damaged("ПЕРЕМЕННАЯ"_ru);
      return nullptr;
    }
    TNamedItem* v = seg->At(int32_t(number));
    if (!v) {
      Damaged("ПЕРЕМЕННАЯ"_ru);
      return nullptr;
    }
    if (cls == kRefLocal || cls == kRefCommon) return static_cast<TTypedValue*>(v);
    auto* index = static_cast<TIndexVar*>(v);
    PStr key;
    if (!Key(key)) return nullptr;
    int32_t at;
    if (index->Elements->FindByName(key, at)) return static_cast<TTypedValue*>(index->Elements->At(at));
    if (!createType) {
      Error(14632, std::string(": ") + std::string(reinterpret_cast<const char*>(key + 1), key[0]));
      return nullptr;
    }
    // The failed search left in at the place for the new element. Until AtInsert succeeds the
    // element belongs to this method, hence the delete on failure.
    TTypedValue* e = TTypedValue::Create(key, createType);
    if (!e || !index->Elements->AtInsert(at, e)) {
      delete e;
      return nullptr;
    }
    return e;
  }
  // Only numbers and text can form a key; another type is reported by name.
  bool KeyPart(const Value& v, PStr& key) {
    PStr part;
    if (v.type == kTypeNumber || IsText(v.type)) {
      TypedValueToText(v.data, v.type, part);
      PStrAppendMax(key, 255, part);
      return true;
    }
    PStr word;
    TypeName(v.type, word);
    Error(14632, std::string(" (") + std::string(reinterpret_cast<const char*>(word + 1), word[0]) + ")");
    return false;
  }
  bool Key(PStr& key) {
    key = PStr();
    uint8_t whole;
    if (!Byte(whole)) return false;
    Value v;
    if (whole) return Node(v) && KeyPart(v, key);
    uint8_t count, kind;
    if (!Byte(count)) return false;
    // The parts are joined without a separator, so "a" and "bc" give the key "abc", held to 255
    // characters.
    for (int i = 0; i < count; ++i)
      if (!Byte(kind) || !Operand(kind, v) || !KeyPart(v, key)) return false;
    return true;
  }

  bool Constant(Value& v) {
    uint8_t zero, type;
    if (!Byte(zero) || !Byte(type)) return false;
    int size = ConstantValueSize(type);
    // Cleared first, so that a short constant leaves no bytes of an earlier value behind it.
    memset(v.data, 0, sizeof v.data);
    v.type = type;
    if (size < 0) {
      uint8_t n;
      const uint8_t* p;
      if (!Byte(n) || !(p = m->TakeCode(n))) return false;
      v.data[0] = n;
      memcpy(v.data + 1, p, n);
      return true;
    }
    const uint8_t* p = m->TakeCode(uint32_t(size));
    if (p) memcpy(v.data, p, size_t(size));
    return p != nullptr;
  }
  bool Operand(uint8_t kind, Value& v) {
    switch (kind) {
      case kOperandConst: return Constant(v);
      case kOperandVar: {
        // Passing 0 means that reading a missing index element is an error and does not create it.
        TTypedValue* var = VarRef(0);
        if (!var) return false;
        uint8_t type = 0;
        memset(v.data, 0, sizeof v.data);
        // Type 0 marks a variable that has not been given a value yet, which cannot be used in an
        // expression.
        if (!var->GetValue(v.data, type) || type == 0) {
          Error(14632, ": ");
          return false;
        }
        v.type = type;
        return true;
      }
      case kOperandCall: return Call(v);
      case kOperandNode: return Node(v);
      default:
        Damaged("ВЫРАЖЕНИЕ"_ru);
        return false;
    }
  }
  bool Call(Value& v) {
    uint8_t callType, result;
    uint16_t number, count;
    // The header is read in full to bring Pointer to the argument; result and count are not used
    // afterwards.
    if (!Byte(callType) || !U16(number) || !Byte(result) || !U16(count) || !Node(v)) return false;
    if (callType != kCallUnary) return false;  // refused by the check
    // Works in place: v goes in as the argument and comes out as the result.
    return ApplyUnary(m, number, v.data, v.type);
  }
  bool BadOperation(uint8_t type) {
    PStr word;
    TypeName(type, word);
    Error(22049, std::string(" ") + std::string(reinterpret_cast<const char*>(word + 1), word[0]));
    return false;
  }
  bool Node(Value& v) {
    uint8_t cls, type, kind;
    if (!Byte(cls) || !Byte(type) || !Byte(kind)) return false;
    if (cls == kNodeSingle) return Operand(kind, v);
    uint8_t op, rightKind;
    Value r;
    // The left operand is evaluated before the right, and both are evaluated whatever the operator
    // is.
    if (!Byte(op) || !Byte(rightKind) || !Operand(kind, v) || !Operand(rightKind, r)) return false;
    return Binary(v, op, r);
  }
  static int Compare(const Value& a, const Value& b) { return CompareTypedValues(a.data, b.data, a.type, false); }
  // The operators are the direct evaluator's, so both give one value.
  bool Binary(Value& a, uint8_t op, const Value& b) { return ApplyOperator(m, op, a.data, a.type, b.data, b.type); }
  bool Condition(bool& out) {
    Value v;
    if (!Node(v)) return false;
    // There is no conversion to a logical value: a number as a condition is reported as a
    // mismatch.
    if (v.type != kTypeLogical) {
      Mismatch(v.type, kTypeLogical);
      return false;
    }
    out = v.Logical();
    return true;
  }
  // The variable takes the value; an untyped one takes its type first.
  bool Store(TTypedValue* var, const Value& v) {
    if (var->Kind == 0) var->SetType(v.type);
    if (var->Assign(v.data, v.type)) return true;
    Mismatch(var->Kind, v.type);
    return false;
  }

  uint8_t Block(uint32_t from, uint32_t to) {
    m->Pointer = from;
    while (m->Pointer < to) {
      uint8_t s = Statement();
      // Pointer stays where the statement left it; the enclosing If, Loop or Choice decides
      // whether to move it.
      if (s != kRunNext) return s;
    }
    return kRunNext;
  }

  uint8_t Statement() {
    uint8_t op;
    if (!Byte(op) || (m->Positions && !m->TakeCode(kPositionSize))) return kRunFailed;
    switch (op) {
      case kOpEmpty: return kRunNext;
      case kOpEnd: return kRunEnd;
      // Leaves the innermost loop: If and Choice pass the status on, and LoopGoesOn turns it into
      // kRunNext.
      case kOpStop: return kRunBreak;
      case kOpStopAll: case kOpExit: return kRunStop;
      case kOpContinue: return kRunContinue;
      case kOpAssign: {
        uint8_t reserved, declared;
        Value v;
        // The value comes before its target in the code, so it is evaluated even if the target
        // then proves bad.
        if (!Byte(reserved) || !Byte(declared) || !Node(v)) return kRunFailed;
        // A declared type of 0 accepts any value; otherwise the types must agree, except that the
        // text types may stand in for each other.
        if (declared && declared != v.type && !(IsText(declared) && IsText(v.type))) {
          Mismatch(declared, v.type);
          return kRunFailed;
        }
        // An index element that does not exist yet is created with the type of the value.
        TTypedValue* var = VarRef(v.type);
        return var && Store(var, v) ? kRunNext : kRunFailed;
      }
      case kOpIncDec: {
        uint8_t direction;
        TTypedValue* var;
        if (!Byte(direction) || !(var = VarRef(0))) return kRunFailed;
        // Direction 0 adds one and 1 subtracts one; dates below follow the same rule in whole
        // days.
        if (var->Kind == kTypeNumber) var->SetNumberValue(var->NumberValue() + (direction ? -1 : 1));
        else if (var->Kind == kTypeDate) {
          Value v;
          uint8_t t = kTypeDate;
          var->GetValue(v.data, t);
          v.SetDate(uint16_t(v.Date() + (direction ? -1 : 1)));
          var->Assign(v.data, kTypeDate);
        } else {
          BadOperation(var->Kind);
          return kRunFailed;
        }
        return kRunNext;
      }
      case kOpIf: return If();
      case kOpLoop: return Loop();
      case kOpChoice: return Choice();
      default:
        // Calls, object creation and function code are refused by the check.
        Damaged("ПРОГРАММА"_ru);
        return kRunFailed;
    }
  }
  uint8_t If() {
    uint8_t hasElse;
    uint32_t thenStart, elseStart, end;
    if (!Byte(hasElse) || !U32(thenStart) || !U32(elseStart) || !U32(end)) return kRunFailed;
    uint32_t base = m->Pointer;
    bool yes;
    if (!Condition(yes)) return kRunFailed;
    uint8_t s = kRunNext;
    if (yes) s = Block(base + thenStart, base + (hasElse ? elseStart : end));
    else if (hasElse) s = Block(base + elseStart, base + end);
    // After a break or continue the enclosing loop sets Pointer itself, so it is left alone here.
    if (s != kRunBreak && s != kRunReturn && s != kRunContinue) m->Pointer = base + end;
    return s;
  }
  // A body status: true to go on with the loop; status is the loop's result.
  static bool LoopGoesOn(uint8_t body, uint8_t& status) {
    if (body == kRunNext || body == kRunContinue) return true;
    // A break is used up by this loop, so the code after it goes on; statuses such as stop or
    // failure pass through unchanged.
    status = body == kRunBreak ? uint8_t(kRunNext) : body;
    return false;
  }
  uint8_t Loop() {
    uint8_t kind;
    uint32_t length;
    if (!Byte(kind) || !U32(length)) return kRunFailed;
    uint8_t status = kRunNext;
    if ((kind & 0x0f) == kLoopWhile) {
      uint32_t start = m->Pointer;
      for (;;) {
        // Each round goes back to the condition, which leaves Pointer at the first byte of the
        // body.
        m->Pointer = start;
        bool yes;
        if (!Condition(yes)) return kRunFailed;
        if (!yes || !LoopGoesOn(Block(m->Pointer, start + length), status)) break;
      }
      m->Pointer = start + length;
      return status;
    }
    if ((kind & 0x0f) != kLoopFor) {
      Error(22085, " ЦИКЛ"_ru);  // accounts and index walks need the data of a program
      return kRunFailed;
    }
    // The code holds the first value, the counter, the last value, the step and an optional text,
    // in that order. They are evaluated once, before the first round.
    Value first, last, step, text;
    if (!Node(first)) return kRunFailed;
    if (first.type != kTypeNumber && first.type != kTypeDate) {
      Mismatch(first.type, kTypeNumber);
      return kRunFailed;
    }
    TTypedValue* counter = VarRef(first.type);
    uint8_t hasText;
    if (!counter || !Node(last) || !Node(step) || !Byte(hasText) || (hasText && !Node(text))) return kRunFailed;
    if (last.type != first.type || step.type != kTypeNumber) {
      Mismatch(last.type != first.type ? last.type : step.type, last.type != first.type ? first.type : uint8_t(kTypeNumber));
      return kRunFailed;
    }
    uint32_t body = m->Pointer;
    auto asNumber = [](const Value& v) { return v.type == kTypeDate ? (long double)v.Date() : v.Number(); };
    // Numbers and dates are counted alike as long double. The step is rounded to a whole number
    // and its sign kept in down, while the last value is not rounded: from 1 to 2.5 by 1 gives 1
    // and 2.
    long double x = asNumber(first), end = asNumber(last), by = std::fabs(nearbyintl(step.Number()));
    if (first.type == kTypeNumber) x = nearbyintl(x);
    bool down = step.Number() < 0;
    if (counter->Kind == 0) counter->SetType(first.type);
    // The count is kept in x, so a body that assigns to the counter does not change the number of
    // rounds. Afterwards the counter holds what the last round left; for 1 to 3 with an untouched
    // counter that is 3, not 4.
    while (down ? x >= end : x <= end) {
      Value v;
      if (first.type == kTypeDate) v.SetDate(uint16_t(x));
      else v.SetNumber(x);
      if (!Store(counter, v)) {
        status = kRunFailed;
        break;
      }
      if (!LoopGoesOn(Block(body, body + length), status)) break;
      x += down ? -by : by;
    }
    if (status != kRunReturn) m->Pointer = body + length;
    return status;
  }
  uint8_t Choice() {
    Value selector;
    uint32_t table, defaultStart, end;
    uint16_t cases;
    if (!Node(selector) || !U32(table) || !U32(defaultStart) || !U32(end) || !U16(cases)) return kRunFailed;
    // Counted from just after the number of cases, the same point the check measures from.
    uint32_t base = m->Pointer + table;
    uint32_t from = defaultStart, to = end;
    for (int i = 0; i < cases; ++i) {
      uint32_t s, e;
      uint16_t values;
      if (!U32(s) || !U32(e) || !U16(values)) return kRunFailed;
      bool found = false;
      // Stopping early leaves values unread, which does no harm because a match also ends the
      // search and Block sets Pointer anew. Without a match they have all been read, so Pointer is
      // at the next entry.
      for (int k = 0; k < values && !found; ++k) {
        Value v;
        if (!Node(v)) return kRunFailed;
        // Types are compared first, so a number never matches a text that looks the same.
        found = v.type == selector.type && v.type <= kTypeTime && v.type != kTypeNone && Compare(v, selector) == 0;
      }
      if (found) {
        from = s;
        to = e;
        break;
      }
    }
    // Runs one range only, either the first matching case or the default, with no falling through
    // into the next case.
    uint8_t st = Block(base + from, base + to);
    if (st != kRunNext) return st;
    m->Pointer = base + end;
    return kRunNext;
  }
};

}  // namespace

TCodeModule::~TCodeModule() { delete Container; }

const uint8_t* TCodeModule::TakeCode(uint32_t n) {
  // The second test covers a Pointer already past Size, for which the unsigned subtraction wraps
  // and the first test could pass.
  if (n > Size - Pointer || Pointer > Size) return nullptr;
  const uint8_t* p = Base + Pointer;
  Pointer += n;
  return p;
}

// Takes over container whether it succeeds or not, so the caller must not delete it afterwards.
TCodeModule* TCodeModule::Create(TUiObject* owner, TCodeFile* container) {
  TCodeModule* m = NewObj<TCodeModule>();
  if (!m || !m->Setup(owner, PStr("PROGRAM"), 0, nullptr)) {
    delete m;
    delete container;
    return nullptr;
  }
  // From here on deleting the module also deletes the container, so the failures below delete only
  // m.
  m->Container = container;
  TCodeProgram* p = container ? container->Program : nullptr;
  if (!p || !p->Code) {
    ReportRunError(m, Msg22085("ПРОГРАММА"_ru));
    delete m;
    return nullptr;
  }
  // The code and the variable tables are borrowed from the container's program, which is why the
  // module keeps the container until its own end.
  m->Base = p->Code;
  m->Size = uint32_t(p->CodeSize);
  m->Positions = container->PositionsFlag != 0;
  m->LocalVars = p->Locals;
  m->LocalIndexVars = p->IndexVars;
  m->CommonVars = p->Commons;
  m->CommonIndexVars = p->CommonIndexVars;
  // Has to come before any run: the Executor follows offsets and skips header bytes without
  // testing them again.
  int check = CheckCode(m->Base, m->Size, m->Positions);
  if (check != kCodeSound) {
    if (check == kCodeDamaged) ReportRunError(m, Msg22085("ПРОГРАММА"_ru));
    else ReportRunErrorText(m, "Вызовы функций в откомпилированном коде не выполняются"_ru);
    delete m;
    return nullptr;
  }
  return m;
}

uint8_t TCodeModule::RunProgram() {
  Executor r{this};
  // Starts from offset 0 on each call but does not reset the variables, so a second call finds the
  // values left by the first.
  uint8_t s = r.Block(0, Size);
  // Running off the end of the code counts as a normal end, the same as kOpEnd.
  return s == kRunNext ? uint8_t(kRunEnd) : s;
}

TCodeModule* LoadCompiledProgram(TUiObject* owner, std::string_view fileName, uint32_t kind, int& result) {
  TCodeFile* code = NewObj<TCodeFile>();
  if (!code) {
    result = kCodeReadError;
    return nullptr;
  }
  result = code->Load(fileName, kind);
  if (result != kCodeLoaded) {
    // There is no module yet to attach the error to, hence the null.
    ReportRunErrorText(nullptr, CodeLoadErrorText(result, TCodeRunner::Blank, fileName).c_str());
    delete code;
    return nullptr;
  }
  TCodeModule* m = TCodeModule::Create(owner, code);
  // Create has already deleted code at this point, so only the result is left to set.
  if (!m) result = kCodeBroken;
  return m;
}
