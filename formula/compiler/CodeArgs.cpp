// Argument reading from running compiled code: what the load routines of the
// built-ins call. Each routine works on the code module behind the module it
// is given; on any other module it reads nothing and fails.
#include "formula/compiler/CodeArgs.h"

#include <cstring>
#include <string>

#include "core/EnvLib.h"
#include "core/Text1251.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Diagnostics.h"

namespace {

// Reports on the module it was given before returning null, so the routines that call it only pass
// the failure on. GetCodeVersion and FindCachedValue use AsCodeModule directly and stay silent on
// a foreign module.
TCodeModule* Code(TModuleBase* module) {
  TCodeModule* m = AsCodeModule(module);
  if (!m) ReportError(module, "Сбой кода в конструкции ПРОГРАММА"_ru, kMsgRunError);
  return m;
}

// The value of the next expression, whatever its type.
bool EvalInto(TCodeModule* m, void* value, uint8_t& type) {
  // Only the value's own bytes leave the buffer: the head is enough to clear.
  alignas(16) uint8_t v[kValueBufferSize];
  memset(v, 0, kValueHeadSize);
  type = 0;
  uint8_t t = 0;
  if (!EvalCodeExpr(m, v, t)) return false;
  // The size comes from the data: a string of 3 characters takes 4 bytes with its length byte, a
  // number takes 10. Zero means there is nothing to copy for this type; value is then left
  // untouched and type stays 0.
  uint32_t size = ValueDataSize(t, v);
  if (size == 0) {
    PStr word;
    TypeName(t, word);
    CodeError(m, "Несоответствие типов: "_ru + std::string(word.View()));
    return false;
  }
  memcpy(value, v, size);
  type = t;
  return true;
}

// Turns an expression result into an element name. A number is looked up by its text; a string is
// copied together with its length byte, hence the + 1. Other types, such as a date, are reported
// as a mismatch.
bool KeyOfValue(TCodeModule* m, const uint8_t* v, uint8_t type, PStr& key) {
  if (type == kTypeNumber) {
    TypedValueToText(v, type, key);
    return true;
  }
  if (IsStringKind(type)) {
    memcpy(key.b, v, size_t(v[0]) + 1);
    return true;
  }
  CodeMismatch(m, kTypeString, type);
  return false;
}

}  // namespace

const uint8_t* TakeCode(TModuleBase* module, uint32_t n) {
  TCodeModule* m = Code(module);
  if (!m) return nullptr;
  const uint8_t* p = m->TakeCode(n);
  if (!p) CodeDamaged(m, "ПРОГРАММА"_ru);
  return p;
}

TTypedValue* TakeVarRef(TModuleBase* module, uint8_t createType) {
  TCodeModule* m = Code(module);
  return m ? TakeCodeVarRef(m, createType) : nullptr;
}

TTypedValue* ReadVarRefTyped(TModuleBase* module, uint8_t createType, uint8_t& refClass) {
  refClass = 0;
  TCodeModule* m = Code(module);
  return m ? TakeCodeVarRef(m, createType, &refClass) : nullptr;
}

bool ReadCodeString(TModuleBase* module, PStr& text) {
  text = PStr();
  TCodeModule* m = Code(module);
  return m && ReadCodeText(m, text);
}

bool EvalCodeArg(TModuleBase* module, void* value, uint8_t& type) {
  type = 0;
  TCodeModule* m = Code(module);
  return m && EvalInto(m, value, type);
}

// The type is compared after EvalInto has copied the result, so value may be overwritten even when
// this returns false. The buffer must therefore hold whatever type the expression yields, not just
// the one asked for.
bool EvalCodeArgOfType(TModuleBase* module, void* value, uint8_t type) {
  TCodeModule* m = Code(module);
  uint8_t t = 0;
  if (!m || !EvalInto(m, value, t)) return false;
  if (t != type) {
    CodeMismatch(m, type, t);
    return false;
  }
  return true;
}

void GetCodeVersion(TModuleBase* module, PStr& version) {
  version = PStr();
  TCodeModule* m = AsCodeModule(module);
  if (m && m->Container) PStrFromHeap(m->Container->Version, version);
  // An empty first byte covers three cases at once: no code module, no container, or a container
  // with an empty version text.
  if (!version.b[0]) version = PStr(std::string(kCodeVersion));
}

TTypedValue* FindCachedValue(TModuleBase* module, const unsigned char* name) {
  TCodeModule* m = AsCodeModule(module);
  int32_t i;
  if (!m || !m->ValueCache || !m->ValueCache->FindByName(name, i)) return nullptr;
  return static_cast<TTypedValue*>(m->ValueCache->At(i));
}

TIndexVar* TakeIndexVarRef(TModuleBase* module) {
  TCodeModule* m = Code(module);
  return m ? TakeCodeIndexVar(m, "операции с индексной переменной"_ru) : nullptr;
}

bool ClearIndexVar(TModuleBase* module) {
  TIndexVar* v = TakeIndexVarRef(module);
  if (!v) return false;
  v->Elements->FreeAll();
  return true;
}

bool DeleteIndexElements(TModuleBase* module, bool byMask) {
  // The variable reference stands before the key or mask expression in the code, so it has to be
  // taken first.
  TIndexVar* v = TakeIndexVarRef(module);
  if (!v) return false;
  TCodeModule* m = AsCodeModule(module);
  alignas(16) uint8_t value[kValueBufferSize] = {};
  uint8_t t = 0;
  if (!EvalCodeExpr(m, value, t)) return false;
  if (!byMask) {
    PStr key;
    if (!KeyOfValue(m, value, t, key)) return false;
    int32_t i;
    // A key that is not in the list is no error: the routine still returns true.
    if (v->Elements->FindByName(key, i)) v->Elements->AtFree(i);
    return true;
  }
  if (!IsStringKind(t)) {
    CodeMismatch(m, kTypeString, t);
    return false;
  }
  // Runs from the end because AtFree shortens the list: after element 2 is removed, old element 3
  // sits at index 2, and a forward loop would step over it.
  for (int32_t i = v->Elements->Count - 1; i >= 0; --i) {
    PStr name;
    PStrFromHeap(static_cast<TNamedItem*>(v->Elements->At(i))->Name, name);
    if (EnvWildcardMatch(value, name)) v->Elements->AtFree(i);
  }
  return true;
}

bool IndexVarCount(TModuleBase* module, int32_t& count) {
  count = 0;
  TIndexVar* v = TakeIndexVarRef(module);
  if (!v) return false;
  count = v->Elements->Count;
  return true;
}

char* IndexVarDump(TModuleBase* module) {
  TIndexVar* v = TakeIndexVarRef(module);
  if (!v || !v->Elements) return nullptr;
  std::string text = "КОЛ_ЭЛЕМ: "_ru + std::to_string(v->Elements->Count) + "\r";
  for (int32_t i = 0; i < v->Elements->Count; ++i) {
    auto* e = static_cast<TTypedValue*>(v->Elements->At(i));
    PStr key, value;
    PStrFromHeap(e->Name, key);
    if (e->Kind == kTypeNone) value = PStr("-");
    else if (IsStringKind(e->Kind)) PStrFromHeap(e->StringValue(), value);
    else if (e->IsObject()) e->DescribeText(value);
    else TypedValueToText(e->Data, e->Kind, value);
    text += std::string(key.View()) + " -> " + std::string(value.View()) + "\n";
  }
  return CStrNew(text.c_str());
}

bool LoadVarExists(TModuleBase* module, bool& exists) {
  exists = false;
  TCodeModule* m = Code(module);
  if (!m) return false;
  // The first byte 0 means the answer is already in the second byte. Otherwise a zero second byte
  // means "does not exist", and a nonzero one announces an index element: a class byte (2 local, 3
  // common), a 4-byte index and a key.
  const uint8_t* p = m->TakeCode(2);
  if (!p) return CodeDamaged(m, "ПРОГРАММА"_ru);
  if (p[0] == 0) {
    exists = p[1] != 0;
    return true;
  }
  if (p[1] == 0) return true;
  const uint8_t* r = m->TakeCode(5);
  if (!r || (r[0] != 2 && r[0] != 3)) return CodeDamaged(m, "проверки существования переменной"_ru);
  uint32_t index;
  memcpy(&index, r + 1, 4);
  TVarSegment* s = r[0] == 2 ? m->LocalIndexVars : m->CommonIndexVars;
  TNamedItem* v = s ? s->At(int32_t(index)) : nullptr;
  PStr key;
  // The key is read even when v is null, so that the code pointer ends up behind it and the next
  // read starts in the right place.
  if (!ReadCodeKey(m, key)) return false;
  int32_t i;
  // The kind is tested before the cast, since the segment slot may hold something other than an
  // index variable.
  exists = v && v->Kind == kTypeIndexVar22 && static_cast<TIndexVar*>(v)->Elements->FindByName(key, i);
  return true;
}
