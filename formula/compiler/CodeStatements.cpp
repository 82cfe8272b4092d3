// Statements of compiled code: the dispatcher and every construct. A construct
// leaves the code pointer at its end when it ends normally; its blocks are
// checked against the code segment before they run.
#include <cmath>
#include <cstring>
#include <string>

#include "core/EnvLib.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/CodeServices.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/runtime/FormulaObject.h"

namespace {

using Buffer = uint8_t[kValueBufferSize];

// The Take overloads leave their argument untouched when too few bytes remain, so the answer must
// be tested before the value is used.
bool Take(TCodeModule* m, uint8_t& b) {
  const uint8_t* p = m->TakeCode(1);
  if (p) b = *p;
  return p != nullptr;
}
bool Take(TCodeModule* m, uint32_t& v) {
  const uint8_t* p = m->TakeCode(4);
  if (p) memcpy(&v, p, 4);
  return p != nullptr;
}
bool Take(TCodeModule* m, uint16_t& v) {
  const uint8_t* p = m->TakeCode(2);
  // The low byte comes first: bytes 34 12 (hex) give 0x1234.
  if (p) v = uint16_t(p[0] | p[1] << 8);
  return p != nullptr;
}

bool IsObject(uint8_t t) { return t >= kTypeFirstObject && t <= kTypeLastObject; }
bool TakesOverHandle(uint8_t t) { return t == kTypeDb || t == kTypeFile || t == kTypeSql; }

std::string TypeWord(uint8_t t) {
  PStr w;
  TypeName(t, w);
  return std::string(w.View());
}
std::string TypeSet(TTypeSet set) {
  PStr w;
  TypeSetText(set, w);
  return std::string(w.View());
}
void NotForHandles(TCodeModule* m) {
  CodeError(m, "Недопустимая операция для переменных типа "_ru +
                   TypeSet((1u << kTypeDb) | (1u << kTypeFile) | (1u << kTypeSql)));
}

// A block [start, end) of the code in hand; never outside it.
uint8_t Block(TCodeModule* m, uint64_t start, uint64_t end, const char* construct) {
  // Both bounds arrive as 64-bit sums of 32-bit parts, so a huge offset cannot wrap round and pass
  // this test; once it has passed, narrowing them to 32 bits loses nothing.
  if (start > end || end > m->Size) return CodeDamaged(m, construct), kRunFailed;
  return RunBlock(m, uint32_t(start), uint32_t(end));
}

bool Condition(TCodeModule* m, bool& yes) {
  alignas(16) Buffer v;
  memset(v, 0, kValueHeadSize);
  // The logical type is only what the code expects here; the expression overwrites it with the
  // type it really gave, which ConditionValue then checks.
  uint8_t type = kTypeLogical;
  return EvalCodeExpr(m, v, type) && ConditionValue(m, v, type, yes);
}

// A variable takes an object value: the module's newest temporary object is
// taken over, an existing one copied.
bool AssignObject(TCodeModule* m, TTypedValue* var, const void* value, uint8_t type) {
  TTypedValue* object = nullptr;
  // For an object type the value buffer holds a pointer to the object, not the object itself.
  memcpy(&object, value, sizeof object);
  if (var->Kind == kTypeNone) {
    CodeError(m, "Ошибочное присвоение переменной объектного типа"_ru);
    return false;
  }
  if (!var->IsObject() || !object || !object->IsObject() || var->Kind != type) {
    CodeMismatch(m, var->Kind, type);
    return false;
  }
  auto* target = static_cast<TFormulaObject*>(var);
  auto* source = static_cast<TFormulaObject*>(object);
  // Assigning an object to itself must end here, before the branches below could delete it or copy
  // it onto itself.
  if (target == source) return true;
  // The temporary object is used up whether or not the takeover worked. It leaves the module's
  // list before it is deleted, so the list never holds a dead pointer.
  if (object == TopTempObject(m)) {
    bool ok = TakesOverHandle(type) ? target->SameType(source) : target->TakeFrom(source);
    RemoveTempObject(m, object);
    delete object;
    if (!ok) CodeError(m, "Ошибка копирования объекта типа "_ru + TypeWord(type));
    return ok;
  }
  // Only existing objects get this far, so a variable of a handle type can take its value from the
  // newest temporary object but not from another variable.
  if (TakesOverHandle(type)) {
    NotForHandles(m);
    return false;
  }
  if (!target->CopyFrom(source)) {
    CodeError(m, "Ошибка копирования объекта типа "_ru + TypeWord(type));
    return false;
  }
  return true;
}

uint8_t ExecAssign(TCodeModule* m) {
  uint8_t reserved, declared;
  if (!Take(m, reserved) || !Take(m, declared)) return CodeDamaged(m, "ПРИСВОИТЬ"_ru), kRunFailed;
  alignas(16) Buffer v;
  memset(v, 0, kValueHeadSize);
  uint8_t type = declared;
  // The code holds the value's expression before the variable's reference, so the value is
  // computed first and its type is then at hand as the create type for the variable.
  if (!EvalCodeExpr(m, v, type)) return kRunFailed;
  if (uint8_t s = CheckAssigned(m, declared, type); s != kRunNext) return s;
  TTypedValue* var = TakeCodeVarRef(m, type);
  if (!var) return kRunFailed;
  return StoreAssigned(m, var, v, type);
}

uint8_t ExecIf(TCodeModule* m) {
  const uint8_t* h = m->TakeCode(kBranchHeaderSize);
  if (!h || h[0] > 1) return CodeDamaged(m, "ЕСЛИ"_ru), kRunFailed;
  uint32_t thenStart, elseStart, end;
  memcpy(&thenStart, h + 1, 4);
  memcpy(&elseStart, h + 5, 4);
  memcpy(&end, h + 9, 4);
  // The three offsets count from the first byte after the header, where the condition starts. With
  // base 100, thenStart 12, elseStart 40 and end 60, the first block is 112 to 140, the second 140
  // to 160, and the code goes on at 160.
  uint64_t base = m->Pointer;
  bool hasElse = h[0] == 1;
  bool yes;
  if (!Condition(m, yes)) return kRunFailed;
  if (base + end > m->Size) return CodeDamaged(m, "ЕСЛИ"_ru), kRunFailed;
  uint8_t s = kRunNext;
  if (yes) s = Block(m, base + thenStart, base + (hasElse ? elseStart : end), "ЕСЛИ"_ru);
  else if (hasElse) s = Block(m, base + elseStart, base + end, "ЕСЛИ"_ru);
  // After a break, return or continue the pointer stays where the block left it, for the enclosing
  // construct to place; the other statuses move it past the construct.
  if (s != kRunBreak && s != kRunReturn && s != kRunContinue) m->Pointer = uint32_t(base + end);
  return s;
}

uint8_t WhileLoop(TCodeModule* m, uint32_t length) {
  // Here the length covers the condition as well as the body, since the condition is evaluated
  // again on each pass. With start 200, length 50 and a condition of 8 bytes, the body runs from
  // 208 to 250.
  uint64_t start = m->Pointer, end = start + length;
  if (end > m->Size) return CodeDamaged(m, "ЦИКЛ"_ru), kRunFailed;
  uint8_t status = kRunNext;
  for (;;) {
    m->Pointer = uint32_t(start);
    bool yes;
    if (!Condition(m, yes)) return kRunFailed;
    if (!yes) break;
    if (!LoopGoesOn(Block(m, m->Pointer, end, "ЦИКЛ"_ru), status)) {
      // A refusal with kRunNext ends this loop alone, so the code goes on after it; another status
      // is passed outward with the pointer left as it is.
      if (status == kRunNext) break;
      return status;
    }
  }
  m->Pointer = uint32_t(end);
  return status;
}

// The counted loop's pieces read from the code as it runs.
struct CodedCountedLoop {
  TCodeModule* m;
  uint32_t length;
  uint64_t body = 0, end = 0;
  // These members read at the code pointer and move it, so they must be called in the order in
  // which the code holds the pieces.
  bool First(void* v, uint8_t& t) { return EvalCodeExpr(m, v, t); }
  TTypedValue* Counter(uint8_t createType) { return TakeCodeVarRef(m, createType); }
  bool Last(void* v, uint8_t& t) { return EvalCodeExpr(m, v, t); }
  bool Step(void* v, uint8_t& t) { return EvalCodeExpr(m, v, t); }
  // Gives 1 with the text in v, 0 when the loop has no caption, and -1 after a failure.
  int Caption(void* v, uint8_t& t) {
    uint8_t hasText;
    if (!Take(m, hasText)) return CodeDamaged(m, "ЦИКЛ"_ru), -1;
    if (!hasText) return 0;
    return EvalCodeExpr(m, v, t) ? 1 : -1;
  }
  bool BodyFits() {
    // The body starts where the last piece ended, so this must be called after all the pieces are
    // read and before Body or ToEnd, which use the bounds set here.
    body = m->Pointer;
    end = body + length;
    return end <= m->Size || CodeDamaged(m, "ЦИКЛ"_ru);
  }
  uint8_t Body() { return Block(m, body, end, "ЦИКЛ"_ru); }
  void ToEnd() { m->Pointer = uint32_t(end); }
};

uint8_t CountedLoop(TCodeModule* m, uint32_t length) {
  CodedCountedLoop s{m, length};
  return RunCountedLoop(m, s);
}

uint8_t AccountLoop(TCodeModule* m, uint32_t length) {
  TTypedValue* counter = TakeCodeVarRef(m, kTypeString);
  if (!counter) return kRunFailed;
  Buffer mask = {};
  uint8_t mt = kTypeString;
  // The mask is evaluated once, before the walk, so changes the body makes to its variables do not
  // alter which accounts are visited.
  if (!EvalCodeExpr(m, mask, mt)) return kRunFailed;
  if (!IsStringKind(mt)) {
    CodeError(m, "Ожидалось значение типа "_ru + TypeWord(mt));
    return kRunFailed;
  }
  uint64_t body = m->Pointer, end = body + length;
  if (end > m->Size) return CodeDamaged(m, "ЦИКЛ"_ru), kRunFailed;
  if (counter->Kind == kTypeNone) counter->SetType(kTypeString);
  struct Walk {
    TCodeModule* m;
    TTypedValue* counter;
    const uint8_t* mask;
    uint64_t body, end;
    uint8_t status = kRunNext;
  } walk{m, counter, mask, body, end};
  // The visitor is a plain function pointer and cannot capture anything, so the loop's state
  // travels through the data pointer and the outcome comes back in status.
  TAccountVisit visit = [](const unsigned char* code, void* data) {
    auto& w = *static_cast<Walk*>(data);
    // An account outside the mask is passed over without touching the counter, and the walk goes
    // on.
    if (MatchMaskList(code, w.mask) == 0) return true;
    if (!w.counter->Assign(code, kTypeString)) {
      CodeError(w.m, "Сбой счетчика цикла"_ru);
      w.status = kRunFailed;
      return false;
    }
    return LoopGoesOn(Block(w.m, w.body, w.end, "ЦИКЛ"_ru), w.status);
  };
  if (!CodeServices().WalkAccounts || !CodeServices().WalkAccounts(visit, &walk)) {
    // A failed walk is reported as an unreadable chart only if the body has not set a status of
    // its own; otherwise that status is returned below.
    if (walk.status == kRunNext) {
      CodeError(m, "План счетов недоступен"_ru);
      return kRunFailed;
    }
  }
  if (walk.status != kRunNext) return walk.status;
  m->Pointer = uint32_t(end);
  return kRunNext;
}

uint8_t IndexLoop(TCodeModule* m, uint8_t kind, uint32_t length) {
  TTypedValue* value = TakeCodeVarRef(m, 0);
  if (!value) return kRunFailed;
  TIndexVar* index = TakeCodeIndexVar(m, "ЦИКЛ ИНДЕКС"_ru);
  if (!index) return kRunFailed;
  TTypedValue* key = TakeCodeVarRef(m, kTypeString);
  if (!key) return kRunFailed;
  PStr version;
  GetCodeVersion(m, version);
  Buffer mask = {};
  bool masked = false;
  // The version is a text with its length in front, and its characters are compared in order. Code
  // of version 1.019 has no mask byte, and reading one would swallow the first byte of its body;
  // from 1.020 on the byte is there.
  if (version.b[0] >= 5 && memcmp(version.b + 1, "1.020", 5) >= 0) {
    uint8_t hasMask;
    if (!Take(m, hasMask)) return CodeDamaged(m, "ЦИКЛ"_ru), kRunFailed;
    if (hasMask) {
      uint8_t mt = kTypeString;
      if (!EvalCodeExpr(m, mask, mt)) return kRunFailed;
      if (!IsStringKind(mt)) {
        CodeMismatch(m, mt, kTypeString);
        return kRunFailed;
      }
      masked = true;
    }
  }
  uint64_t body = m->Pointer, end = body + length;
  if (end > m->Size) return CodeDamaged(m, "ЦИКЛ"_ru), kRunFailed;
  // This bit lifts the type check on the elements; ExecLoop looked only at the low four bits to
  // choose the construct.
  bool anyType = kind & 0x10;
  if (key->Kind == kTypeNone) key->SetType(kTypeString);
  // A value variable that is not itself an object refers to a copy of the
  // element, made each pass and dropped after the loop.
  TFormulaObject* copy = nullptr;
  auto dropCopy = [&] {
    if (!copy) return;
    // The variable lets go of the copy before it is deleted, so it never refers to a freed object.
    value->SetType(kTypeNone);
    delete copy;
    copy = nullptr;
  };
  uint8_t status = kRunNext;
  for (int32_t i = 0; i < index->Elements->Count; ++i) {
    auto* e = static_cast<TTypedValue*>(index->Elements->At(i));
    PStr name;
    PStrFromHeap(e->Name, name);
    if (masked && !EnvWildcardMatch(mask, name)) continue;
    if (!key->Assign(name, kTypeString)) {
      CodeMismatch(m, key->Kind, kTypeString);
      dropCopy();
      return kRunFailed;
    }
    // Zero turns the check off. While a copy is held, the variable's type is just that of the
    // previous element and binds nothing. An untyped variable takes the first plain element's
    // type: after a number, a date is a mismatch unless the any-type bit is set.
    uint8_t wanted = anyType || copy ? 0 : value->Kind;
    if (wanted && wanted != e->Kind && !(IsStringKind(wanted) && IsStringKind(e->Kind))) {
      CodeMismatch(m, e->Kind, wanted);
      dropCopy();
      return kRunFailed;
    }
    if (IsObject(e->Kind)) {
      // A variable that is an object itself receives the element's contents; any other is pointed
      // at a copy that this loop owns.
      if (value->IsObject()) {
        if (!static_cast<TFormulaObject*>(value)->CopyFrom(static_cast<TFormulaObject*>(e))) {
          CodeError(m, "Ошибка копирования объекта типа "_ru + TypeWord(e->Kind));
          return kRunFailed;
        }
      } else {
        if (TakesOverHandle(e->Kind)) {
          NotForHandles(m);
          dropCopy();
          return kRunFailed;
        }
        PStr vname;
        PStrFromHeap(value->Name, vname);
        TFormulaObject* fresh = CreateFormulaObject(vname, e->Kind);
        if (!fresh || !fresh->CopyFrom(static_cast<TFormulaObject*>(e))) {
          delete fresh;
          CodeError(m, "Ошибка копирования объекта типа "_ru + TypeWord(e->Kind));
          dropCopy();
          return kRunFailed;
        }
        // The previous copy goes only after the new one is complete. Dropping it also clears the
        // variable's type, so type and reference are set again afterwards.
        dropCopy();
        copy = fresh;
        value->SetType(e->Kind);
        value->SetObjectRef(copy);
      }
    } else {
      Buffer v = {};
      uint8_t t = 0;
      if (!copy && value->Kind != e->Kind) value->SetType(e->Kind);
      // A plain value following an object element: the copy is released first, then the variable
      // gets the element's type before it is assigned.
      if (copy) {
        dropCopy();
        value->SetType(e->Kind);
      }
      if (!e->GetValue(v, t) || !value->Assign(v, t)) {
        CodeMismatch(m, e->Kind, value->Kind);
        return kRunFailed;
      }
    }
    if (!LoopGoesOn(Block(m, body, end, "ЦИКЛ"_ru), status)) {
      // The copy lives only as long as the loop, so it is dropped however the body ended.
      dropCopy();
      if (status == kRunNext) {
        m->Pointer = uint32_t(end);
        return kRunNext;
      }
      return status;
    }
  }
  dropCopy();
  m->Pointer = uint32_t(end);
  return status;
}

uint8_t ExecLoop(TCodeModule* m) {
  uint8_t kind;
  uint32_t length;
  if (!Take(m, kind) || !Take(m, length)) return CodeDamaged(m, "ЦИКЛ"_ru), kRunFailed;
  switch (kind & 0x0f) {
    case kLoopWhile: return WhileLoop(m, length);
    case kLoopFor: return CountedLoop(m, length);
    case kLoopAccounts: return AccountLoop(m, length);
    case kLoopIndex: return IndexLoop(m, kind, length);
    default: CodeError(m, "Неизвестный тип цикла"_ru); return kRunFailed;
  }
}

bool SameValue(const uint8_t* a, const uint8_t* b, uint8_t type) {
  switch (type) {
    case kTypeNumber: {
      // A number takes 10 bytes of its buffer, which may be fewer than a long double occupies, so
      // it is copied into a zeroed variable and compared by value, not by bytes.
      long double x = 0, y = 0;
      memcpy(&x, a, 10);
      memcpy(&y, b, 10);
      return x == y;
    }
    case kTypeString: return a[0] == b[0] && memcmp(a + 1, b + 1, a[0]) == 0;
    case kTypeDate: return memcmp(a, b, 2) == 0;
    // Any nonzero byte counts as true, so 1 and 255 are equal.
    case kTypeLogical: return (a[0] != 0) == (b[0] != 0);
    case kTypeTime: return memcmp(a, b, 4) == 0;
    // Values of other types never match, so a selector of such a type leads to the default block.
    default: return false;
  }
}

uint8_t ExecSelect(TCodeModule* m) {
  Buffer selector = {};
  uint8_t st = 0;
  if (!EvalCodeExpr(m, selector, st)) return kRunFailed;
  uint32_t table, defaultStart, end;
  uint16_t cases;
  if (!Take(m, table) || !Take(m, defaultStart) || !Take(m, end) || !Take(m, cases))
    return CodeDamaged(m, "ВЫБОР"_ru), kRunFailed;
  // Block offsets count from the end of the case table, which is table bytes long and starts after
  // this header. With the pointer at 300 and table 40 the base is 340; a case from 0 to 25 then
  // runs 340 to 365, and an end of 60 continues the code at 400.
  uint64_t base = uint64_t(m->Pointer) + table;
  if (base + end > m->Size) return CodeDamaged(m, "ВЫБОР"_ru), kRunFailed;
  // The default block stands until a case matches; if its start equals the end, nothing runs.
  uint64_t from = defaultStart, to = end;
  for (int i = 0; i < cases; ++i) {
    uint32_t s, e;
    uint16_t values;
    if (!Take(m, s) || !Take(m, e) || !Take(m, values)) return CodeDamaged(m, "ВЫБОР"_ru), kRunFailed;
    bool found = false;
    // The search stops at the first equal value, and later values and cases are not evaluated. The
    // unread rest of the table does no harm, because the pointer is then set from base.
    for (int k = 0; k < values && !found; ++k) {
      Buffer v = {};
      uint8_t vt = 0;
      if (!EvalCodeExpr(m, v, vt)) return kRunFailed;
      // The types must be identical: unlike in an assignment, two different string kinds do not
      // match.
      found = vt == st && SameValue(v, selector, st);
    }
    if (found) {
      from = s;
      to = e;
      break;
    }
  }
  uint8_t status = Block(m, base + from, base + to, "ВЫБОР"_ru);
  if (status != kRunNext) return status;
  m->Pointer = uint32_t(base + end);
  return kRunNext;
}

uint8_t ExecObjectInit(TCodeModule* m) {
  TTypedValue* var = TakeCodeVarRef(m, 0);
  if (!var) return kRunFailed;
  // Both tests are needed: a variable can have an object type and yet only refer to an object, as
  // the value variable of an index loop does, and such a one is refused.
  if (!IsObject(var->Kind) || !var->IsObject()) {
    CodeError(m, "Ожидалась переменная объектного типа"_ru);
    return kRunFailed;
  }
  if (!static_cast<TFormulaObject*>(var)->ClearFields()) {
    CodeError(m, "Ошибка инициализации объекта"_ru);
    return kRunFailed;
  }
  return kRunNext;
}

uint8_t ExecIncDec(TCodeModule* m) {
  uint8_t direction;
  if (!Take(m, direction)) return CodeDamaged(m, "ПРИСВОИТЬ"_ru), kRunFailed;
  // Direction 0 adds one and 1 takes one away.
  if (direction > 1) {
    CodeError(m, "Неизвестный арифметический оператор"_ru);
    return kRunFailed;
  }
  TTypedValue* var = TakeCodeVarRef(m, 0);
  if (!var) return kRunFailed;
  return IncDecVariable(m, var, direction);
}

uint8_t ExecCallStatement(TCodeModule* m) {
  Buffer v = {};
  uint8_t type = 0, status = kRunNext;
  // The call's value is left in the local buffer and dropped, as a statement has no use for it.
  if (!CallFromCode(m, v, type, status)) return kRunFailed;
  return EndCallStatement(m, status);
}

}  // namespace

//--- Steps shared with the decoded form

bool ConditionValue(TCodeModule* m, const uint8_t* value, uint8_t type, bool& yes) {
  // Nothing is converted to a logical value: a number used as a condition is an error, even 1.
  if (type != kTypeLogical) {
    CodeMismatch(m, type, kTypeLogical);
    return false;
  }
  yes = value[0] != 0;
  return true;
}

uint8_t AssignedMismatch(TCodeModule* m, uint8_t declared, uint8_t type) {
  // String kinds may stand in for one another; every other pair that reaches this point is
  // reported.
  if (IsStringKind(declared) && IsStringKind(type)) return kRunNext;
  CodeMismatch(m, declared, type, "\rпри присвоении значения переменной"_ru);
  return kRunFailed;
}

uint8_t StoreAssigned(TCodeModule* m, TTypedValue* var, void* value, uint8_t type) {
  bool ok;
  if (IsObject(type)) {
    // AssignObject reports its own failures, while a plain store fails silently and is reported
    // here.
    ok = AssignObject(m, var, value, type);
  } else {
    ok = AssignCodeVariable(m, var, value, type);
    if (!ok) CodeMismatch(m, var->Kind, type);
  }
  // The temporaries are freed only after the store, since the value may point to one of them, and
  // they are freed after a failed store too.
  if (m->TempFilled) FreeTempObjects(m);
  return ok ? kRunNext : kRunFailed;
}

uint8_t IncDecVariable(TCodeModule* m, TTypedValue* var, uint8_t direction) {
  if (var->Kind == kTypeNumber) {
    var->SetNumberValue(var->NumberValue() + (direction ? -1 : 1));
  } else if (var->Kind == kTypeDate) {
    uint16_t d;
    memcpy(&d, var->Data, 2);
    // The date is stepped as a 16-bit number, so 1000 becomes 1001 or 999.
    d = uint16_t(d + (direction ? -1 : 1));
    memcpy(var->Data, &d, 2);
  } else {
    CodeError(m, "Недопустимая операция для переменных типа "_ru + TypeWord(var->Kind));
    return kRunFailed;
  }
  return kRunNext;
}

uint8_t EndCallStatement(TCodeModule* m, uint8_t status) {
  FreeTempObjects(m);
  // An end status closes only the code that was called, so the caller goes on with its next
  // statement; other statuses pass through.
  return status == kRunEnd ? uint8_t(kRunNext) : status;
}

uint8_t RunBlock(TCodeModule* m, uint32_t start, uint32_t end) {
  // The depth is counted down by the destructor, so each way out of this function restores it, the
  // refusals just below included.
  struct Nest {
    int& depth;
    ~Nest() { --depth; }
  } nest{++m->BlockDepth};
  if (m->BlockDepth > kMaxCodeBlockDepth) return CodeDamaged(m, "ПРОГРАММА"_ru), kRunFailed;
  // The room left on the machine stack is tested at every eighth level only: 8, 16, 24 and so on.
  if ((m->BlockDepth & 7) == 0 && !StackRoomLeft()) return NoStackRoom(m), kRunFailed;
  m->Pointer = start;
  // Each statement leaves the pointer at the next one, so the block ends when it reaches end.
  // Another status leaves at once, and placing the pointer is then up to the enclosing construct.
  while (m->Pointer < end) {
    uint8_t s = ExecStatement(m);
    if (s != kRunNext) return s;
  }
  return kRunNext;
}

uint8_t ExecStatement(TCodeModule* m) {
  // Tested before each statement is read, so an abort also gets out of a loop whose body has
  // statements.
  if (gLangAbort) return kRunStop;
  uint8_t op;
  if (!Take(m, op)) return CodeDamaged(m, "ПРОГРАММА"_ru), kRunFailed;
  if (m->Positions) {
    const uint8_t* p = m->TakeCode(kPositionSize);
    if (!p) return CodeDamaged(m, "ПРОГРАММА"_ru), kRunFailed;
    m->PosFunction = int16_t(p[0] | p[1] << 8);
    m->PosLine = int16_t(p[2] | p[3] << 8);
    m->PosColumn = p[4];
  }
  switch (op) {
    case kOpEmpty: return kRunNext;
    case kOpCall: return ExecCallStatement(m);
    case kOpAssign: return ExecAssign(m);
    case kOpIf: return ExecIf(m);
    case kOpLoop: return ExecLoop(m);
    case kOpEnd: return kRunEnd;
    // This opcode gives the break status, which a surrounding loop can absorb; kOpStopAll below
    // also marks the shared run state, when there is one, and gives the stop status.
    case kOpStop: return kRunBreak;
    case kOpStopAll:
      if (m->RunState) m->RunState->stop = 1;
      return kRunStop;
    case kOpCreate: return ExecObjectInit(m);
    case kOpIncDec: return ExecIncDec(m);
    case kOpContinue: return kRunContinue;
    case kOpChoice: return ExecSelect(m);
    default: return m->ExecExtOpcode(op);
  }
}
