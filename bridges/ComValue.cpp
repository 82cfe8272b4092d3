// ТИП_COM: a variable of the blank language that holds one automation object.
// СОЗДАТЬ_ЭКЗЕМПЛЯР creates it, ВЫЗВАТЬ calls a method, СЧИТАТЬ and ЗАПИСАТЬ
// read and write properties, СУЩ tells whether there is one, ЗАКРЫТЬ
// releases it. Creation and calls only record their errors (a program tests
// the answer), except byte ranges; property errors stop the program.
#include "bridges/ComValue.h"

#include <cstring>
#include <memory>
#include <string>

#include "bridges/ComSession.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/FormulaObject.h"

using namespace builtins;

namespace {

constexpr uint16_t kKwVar = 17129;  // ПЕРЕМ
constexpr uint32_t kCallMask = kComByteRange, kPropertyMask = 15;

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct TCreateArgs {
  unsigned char typeLib[256], iface[256], cls[256], options[256];
};
struct TCallArgs {
  unsigned char name[256];
  TComArgList* args;  // owned by the run
  TTypedValue* result;
};
struct TNameArgs {
  unsigned char name[256];
};
struct TPutArgs {
  unsigned char name[256];
  unsigned char value[256];
  uint8_t type;
};

//--- Group 81: four strings
bool InterpretCreate(TModuleBase* context, void* args) {
  auto& r = *static_cast<TCreateArgs*>(args);
  TFormulaModule* m = TextModule(context);
  unsigned char* f[4] = {r.typeLib, r.iface, r.cls, r.options};
  if (!m || !ExpectChar(m, '(')) return false;
  for (int i = 0; i < 4; ++i)
    if ((i && !ExpectChar(m, ',')) || !EvalArgOfType(m, f[i], kTypeString)) return false;
  return ExpectChar(m, ')');
}
bool CompileCreate(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(')) return false;
  for (int i = 0; i < 4; ++i)
    if ((i && !ExpectChar(c, ',')) || !CompileExprOfType(c, b, kTypeString)) return false;
  return ExpectChar(c, ')');
}
bool LoadCreate(TModuleBase* context, void* args) {
  auto& r = *static_cast<TCreateArgs*>(args);
  unsigned char* f[4] = {r.typeLib, r.iface, r.cls, r.options};
  for (unsigned char* p : f)
    if (!LoadValue(context, p, 256, kTypeString)) return false;
  return true;
}

//--- Group 82: name ["(" arguments ")"] ["," result variable]
bool InterpretCall(TModuleBase* context, void* args) {
  auto& r = *static_cast<TCallArgs*>(args);
  TFormulaModule* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r.name, kTypeString)) return false;
  auto list = std::make_unique<TComArgList>();
  if (TryChar(m, '(')) {
    do {
      if (TryKeyword(m, kKwVar)) {
        TTypedValue* v = ParseVariableRef(m, true);
        if (!v) return false;
        list->push_back(TComArg::Variable(v));
      } else {
        alignas(16) unsigned char value[256] = {};
        uint8_t type = 0;
        if (!EvalArg(m, value, type)) return false;
        list->push_back(TComArg::Value(value, type));
      }
    } while (TryChar(m, ','));
    if (!ExpectChar(m, ')')) return false;
  }
  if (TryChar(m, ',') && !(r.result = ParseVariableRef(m, true))) return false;
  if (!ExpectChar(m, ')')) return false;
  r.args = list.release();
  return true;
}
bool CompileCall(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  // The arguments are counted first: the count goes before them.
  std::unique_ptr<TCompileBuffer> list(TCompileBuffer::Create(64));
  if (!list) return false;
  uint16_t count = 0;
  if (TryChar(c, '(')) {
    do {
      uint8_t t = 0;
      bool byRef = TryKeyword(c, kKwVar);
      if (!list->AppendByte(byRef) || !(byRef ? CompileVarRef(c, list.get(), 0, 2) : CompileExpr(c, list.get(), t)))
        return false;
      ++count;
    } while (TryChar(c, ','));
    if (!ExpectChar(c, ')')) return false;
  }
  if (!b->AppendU16(count) || !list->AppendTo(b)) return false;
  bool result = TryChar(c, ',');
  if (!b->AppendByte(result) || (result && !CompileVarRef(c, b, 0, 1))) return false;
  return ExpectChar(c, ')');
}
bool LoadCall(TModuleBase* context, void* args) {
  auto& r = *static_cast<TCallArgs*>(args);
  if (!LoadValue(context, r.name, 256, kTypeString)) return false;
  const uint8_t* n = TakeCode(context, 2);
  if (!n) return false;
  uint16_t count;
  memcpy(&count, n, 2);
  auto list = std::make_unique<TComArgList>();
  list->reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* byRef = TakeCode(context, 1);
    if (!byRef) return false;
    if (*byRef) {
      TTypedValue* v = TakeVarRef(context, 0);
      if (!v) return false;
      list->push_back(TComArg::Variable(v));
    } else {
      alignas(16) unsigned char value[256] = {};
      uint8_t type = 0;
      if (!LoadAny(context, value, type)) return false;
      list->push_back(TComArg::Value(value, type));
    }
  }
  const uint8_t* result = TakeCode(context, 1);
  if (!result || (*result && !(r.result = TakeVarRef(context, 0)))) return false;
  r.args = list.release();
  return true;
}

//--- Group 83: name; group 84: name and a value of any type
bool InterpretName(TModuleBase* context, void* args) {
  TFormulaModule* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, static_cast<TNameArgs*>(args)->name, kTypeString) &&
         ExpectChar(m, ')');
}
bool CompileName(TFormulaCompiler* c, TCompileBuffer* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}
bool LoadName(TModuleBase* context, void* args) {
  return LoadValue(context, static_cast<TNameArgs*>(args)->name, 256, kTypeString);
}
bool InterpretPut(TModuleBase* context, void* args) {
  auto& r = *static_cast<TPutArgs*>(args);
  TFormulaModule* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, r.name, kTypeString) && ExpectChar(m, ',') &&
         EvalArg(m, r.value, r.type) && ExpectChar(m, ')');
}
bool CompilePut(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t t = 0;
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') && CompileExpr(c, b, t) &&
         ExpectChar(c, ')');
}
bool LoadPut(TModuleBase* context, void* args) {
  auto& r = *static_cast<TPutArgs*>(args);
  return LoadValue(context, r.name, 256, kTypeString) && LoadAny(context, r.value, r.type);
}

class TComValue : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  ~TComValue() override { Free(); }
  bool ClearFields() override {
    Free();
    return TFormulaObject::ClearFields();
  }
  bool Close() override {
    Free();
    return true;
  }
  int MethodIndex(int32_t number) override {
    switch (number) {
      case 52: return 1;
      case 53: return 2;
      case 1: return 3;
      case 2: return 4;
      case 10: return 5;
      case 15: return 6;
      default: return 0;
    }
  }
  // Assigning a COM value moves its object: the source is left empty.
  bool SameType(TFormulaObject* other) override {
    auto* from = dynamic_cast<TComValue*>(other);
    if (!from) return false;
    if (from != this) {
      Free();
      session_ = from->session_;
      from->session_ = nullptr;
    }
    return true;
  }
  bool CopyFrom(TFormulaObject* other) override { return !other || SameType(other); }
  bool Equals(const TFormulaObject* other) const override { return other == this; }
  bool CallMethod(TModuleBase* m, void* args, TTypedValue* result, int position) override;

 private:
  void Free() {
    delete session_;
    session_ = nullptr;
  }
  bool NeedObject(TModuleBase* m) {
    if (session_) return session_->CheckCreated(m);
    ReportRunError(m, PStr(ComText(22276)).b);
    return false;
  }
  TComSession* session_ = nullptr;
};

// Wide, to spare a conversion on every call.
std::wstring CurrentFolder() {
  wchar_t buf[256];
  DWORD n = GetCurrentDirectoryW(255, buf);
  return n && n < 256 ? std::wstring(buf, n) : std::wstring();
}

bool TComValue::CallMethod(TModuleBase* m, void* args, TTypedValue* result, int position) {
  uint32_t flags = 0;
  switch (position) {
    case 1: {  // СОЗДАТЬ_ЭКЗЕМПЛЯР
      const auto& r = *static_cast<TCreateArgs*>(args);
      Free();
      session_ = new TComSession;
      bool ok = session_->CreateObject(m, Text(r.cls), Text(r.iface), Text(r.typeLib), Text(r.options), kCallMask, flags);
      return !(flags & kComByteRange) && SetResultLogical(result, ok);
    }
    case 2: {  // ВЫЗВАТЬ
      auto& r = *static_cast<TCallArgs*>(args);
      std::unique_ptr<TComArgList> list(r.args);
      r.args = nullptr;
      if (!NeedObject(m)) return false;
      const std::wstring folder = CurrentFolder();
      bool ok = session_->CallMethod(m, Text(r.name), flags, kCallMask, r.result, list.get());
      // A server that moves the current folder does not move the program's.
      if (!folder.empty() && CurrentFolder() != folder) SetCurrentDirectoryW(folder.c_str());
      return !(flags & kComByteRange) && SetResultLogical(result, ok);
    }
    case 3: {  // СЧИТАТЬ
      if (!NeedObject(m)) return false;
      if (result) result->SetType(kTypeNone);
      return session_->GetProperty(m, Text(static_cast<TNameArgs*>(args)->name), flags, kPropertyMask, result);
    }
    case 4: {  // ЗАПИСАТЬ
      const auto& r = *static_cast<TPutArgs*>(args);
      if (!NeedObject(m)) return false;
      return session_->PutProperty(m, Text(r.name), flags, kPropertyMask, r.type, r.value);
    }
    case 5:  // СУЩ
      return SetResultLogical(result, session_ && session_->HasObject());
    case 6:  // ЗАКРЫТЬ
      Free();
      return true;
  }
  return false;
}

TFormulaObject* MakeComValue(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TComValue>(name, type);
}

}  // namespace

void RegisterComValueType() { RegisterObjectType(kTypeCom, MakeComValue); }

bool RegisterComValueGroups() {
  return RegisterArgGroup(81, InterpretCreate, CompileCreate, LoadCreate, sizeof(TCreateArgs)) &&
         RegisterArgGroup(82, InterpretCall, CompileCall, LoadCall, sizeof(TCallArgs)) &&
         RegisterArgGroup(83, InterpretName, CompileName, LoadName, sizeof(TNameArgs)) &&
         RegisterArgGroup(84, InterpretPut, CompilePut, LoadPut, sizeof(TPutArgs));
}
