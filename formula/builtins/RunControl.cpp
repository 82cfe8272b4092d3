// The built-ins that look into the running program (does a variable, function,
// requisite or definition exist, a variable's type, the current graph), that
// evaluate a text or a list of lines with the program's defined names, that add
// requisites and definitions, read and write the edited record's fields, and
// that control the run (stop, status line, sound, index variables).
//
// An evaluated text runs in a module of its own, but inside the caller's run:
// it counts one call of the caller's nesting depth and a stop inside it stops
// the caller, so a program that evaluates itself ends at the depth limit.
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "accounting/Rekv.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// One bit for each type number, the form that ReportPossibleType and ExpectedTypesError take to
// name the acceptable types in their message.
constexpr TTypeSet kTextOrList = (1u << kTypeString) | (1u << kTypeList);

// The argument block of group 26. InterpretExpr or LoadExpr fills it and RunExpression reads it,
// so both readers must leave the same state behind for the same source text.
struct ExprArgs {
  unsigned char value[256];  // a string, or the list's reference
  uint8_t type;
  // Neither reader writes this when the variable is left out, so the block has to arrive zeroed
  // for RunExpression to see nil.
  TTypedValue* target;  // nil when not given
};
struct FieldWriteArgs {
  unsigned char name[256], value[256];
  uint8_t type;
};
// The members stand in another order than the arguments in a program, which are code, name, value.
// The readers go by member and not by position, so keep to the member names when changing either
// side.
struct AddArgs {
  unsigned char code[256], value[256];
  uint8_t type;
  unsigned char name[256];
};

const unsigned char* Str(const void* v) { return static_cast<const unsigned char*>(v); }

// For an object type the value buffer holds a pointer in its first bytes. It is copied out with
// memcpy because a byte array promises no alignment for a pointer.
TTypedValue* ObjectOf(const unsigned char* v) {
  TTypedValue* o = nullptr;
  std::memcpy(&o, v, sizeof o);
  return o;
}

// A variable of the interpreter not held by the module's lists (a requisite
// or definition read for the access) is the reader's to free.
bool HeldByModule(M* m, TTypedValue* item) {
  // Either list may be nil, which counts as not holding the item. Callers delete what this answers
  // false for, so a variable owned elsewhere must not be passed on to that delete.
  return (m->Locals && m->Locals->IndexOf(item) >= 0) || (m->Commons && m->Commons->IndexOf(item) >= 0);
}

//--- СУЩ_ПЕРЕМ, СУЩ_ФУНК (name): the answer is settled while reading

bool InterpretVarExists(TModuleBase* context, void* args) {
  // Takes the argument as a name and not as an expression. The outcome of FindVariable is itself
  // the answer, so an unknown variable gives false and reading goes on to the closing bracket.
  M* m = TextModule(context);
  PStr name;
  bool known = false;
  if (!m || !ExpectChar(m, '(') || !ParseCompositeName(m, name, 31, known)) return false;
  TTypedValue* item = nullptr;
  bool common = false;
  int32_t at = 0;
  SetLogical(args, FindVariable(m, name, item, common, at));
  return ExpectChar(m, ')');
}
bool CompileVarExists(C* c, B* b) {
  return ExpectChar(c, '(') && CompileVarExistsArg(c, b) && ExpectChar(c, ')');
}
// Compiled code settles the question when the argument is loaded, so the answer can differ between
// two runs of the same line. LoadVarExists fails only the reading; the answer comes back in its
// second argument.
bool LoadVarExistsArg(TModuleBase* context, void* args) {
  bool exists = false;
  if (!LoadVarExists(context, exists)) return false;
  SetLogical(args, exists);
  return true;
}

// Works like InterpretVarExists but looks among the functions. The found position and entry are
// not needed, only whether there is one.
bool InterpretFuncExists(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  PStr name;
  bool known = false;
  if (!m || !ExpectChar(m, '(') || !ParseCompositeName(m, name, 31, known)) return false;
  int32_t at = 0;
  TMethodEntry* entry = nullptr;
  SetLogical(args, FindFunction(m, name, at, entry));
  return ExpectChar(m, ')');
}
// The answer is fixed at compile time and written into the code as one byte. LoadFuncExists only
// hands that byte back, so a function that becomes known later does not change it.
bool CompileFuncExists(C* c, B* b) {
  bool flag = false;
  return ExpectChar(c, '(') && IsFormulaFunctionName(c, flag) && b->AppendByte(flag) && ExpectChar(c, ')');
}
bool LoadFuncExists(TModuleBase* context, void* args) {
  const uint8_t* p = TakeCode(context, 1);
  if (!p) return false;
  SetLogical(args, *p != 0);
  return true;
}

//--- ВЫРАЖЕНИЕ (text or list [, variable])

bool InterpretExpr(TModuleBase* context, void* args) {
  // The first argument is evaluated before its type is known, so the check for text or list comes
  // after EvalArg and reports the two possible types.
  auto* r = static_cast<ExprArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArg(m, r->value, r->type)) return false;
  if (r->type != kTypeString && r->type != kTypeList) {
    ReportPossibleType(m, kTextOrList);
    return false;
  }
  // After a comma a variable is required, and a nil reference ends the reading. Without a comma
  // the target stays as it was in the block.
  if (TryChar(m, ',') && !(r->target = ParseVariableRef(m, true))) return false;
  return ExpectChar(m, ')');
}
// Writes the text or list, then one byte, then the variable reference only if that byte is 1. A
// call with one argument therefore ends in 0, and LoadExpr must read exactly this sequence.
bool CompileExpr_(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileTextOrListArg(c, b)) return false;
  bool target = TryChar(c, ',');
  if (!b->AppendByte(target) || (target && !CompileVarRef(c, b, 0, 1))) return false;
  return ExpectChar(c, ')');
}
bool LoadExpr(TModuleBase* context, void* args) {
  auto* r = static_cast<ExprArgs*>(args);
  if (!LoadAny(context, r->value, r->type)) return false;
  // The value's type is known for certain only now, so it is checked here as well, before
  // RunExpression treats the buffer as a string or an object pointer.
  if (r->type != kTypeString && r->type != kTypeList) {
    ExpectedTypesError(context, kTextOrList);
    return false;
  }
  const uint8_t* target = TakeCode(context, 1);
  if (!target) return false;
  // A zero byte means that no reference follows. Taking one anyway would eat the code of whatever
  // comes next.
  return !*target || (r->target = TakeVarRef(context, 0)) != nullptr;
}

//--- ТИП_ПЕРЕМ (variable)

bool InterpretVarType(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  TTypedValue* item = ParseVariableRef(m, false);
  *static_cast<uint8_t*>(args) = item ? item->Kind : 0;
  // The type has to be copied out before this, because an item read only for the access is freed
  // here. One held by the module's lists must survive.
  if (item && !HeldByModule(m, item)) delete item;
  return ExpectChar(m, ')');
}
bool CompileVarType(C* c, B* b) { return ExpectChar(c, '(') && CompileVarRef(c, b, 0, 0) && ExpectChar(c, ')'); }
// Unlike the interpreter's reader, this one fails when the reference gives no variable, although
// the 0 is stored first.
bool LoadVarType(TModuleBase* context, void* args) {
  TTypedValue* item = TakeVarRef(context, 0);
  *static_cast<uint8_t*>(args) = item ? item->Kind : 0;
  return item != nullptr;
}

//--- УСТ_РЕД_ПОЛЕ (name, value); ДОБАВИТЬ_РЕКВИЗИТ, ДОБАВИТЬ_ОПРЕДЕЛЕНИЕ (code, name, value)

bool InterpretFieldWrite(TModuleBase* context, void* args) {
  auto* r = static_cast<FieldWriteArgs*>(args);
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, r->name, kTypeString) && ExpectChar(m, ',') &&
         EvalArg(m, r->value, r->type) && ExpectChar(m, ')');
}
bool CompileStringThenAny(C* c, B* b) {
  uint8_t t = 0;
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExpr(c, b, t) && ExpectChar(c, ')');
}
// Takes the two values in the order CompileStringThenAny wrote them. The size 256 is a length byte
// and up to 255 characters.
bool LoadFieldWrite(TModuleBase* context, void* args) {
  auto* r = static_cast<FieldWriteArgs*>(args);
  return LoadValue(context, r->name, 256, kTypeString) && LoadAny(context, r->value, r->type);
}

bool InterpretAdd(TModuleBase* context, void* args) {
  auto* r = static_cast<AddArgs*>(args);
  M* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, r->code, kTypeString) && ExpectChar(m, ',') &&
         EvalArgOfType(m, r->name, kTypeString) && ExpectChar(m, ',') && EvalArg(m, r->value, r->type) &&
         ExpectChar(m, ')');
}
bool CompileAdd(C* c, B* b) {
  uint8_t t = 0;
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') && CompileExpr(c, b, t) &&
         ExpectChar(c, ')');
}
// The order is that of the code written by CompileAdd: code, name, value. Loading by the order of
// the struct's members would put the value into the name.
bool LoadAdd(TModuleBase* context, void* args) {
  auto* r = static_cast<AddArgs*>(args);
  return LoadValue(context, r->code, 256, kTypeString) && LoadValue(context, r->name, 256, kTypeString) &&
         LoadAny(context, r->value, r->type);
}

//--- ОПРЕДЕЛИТЬ (name) or (name, variable, ...): the names are defined as they are read

// The defined value is the program's variable, never freed with the name.
constexpr uint16_t kDefineValue = 1, kDefineLibrary = 2, kDefineNotOwned = 4;

// Shared by both engines. The identifier check is a service that may not be installed; then the
// name goes in unchecked. A library name does not pass through here, as it need not be an
// identifier.
bool DefineVariable(TModuleBase* context, const unsigned char* name, TTypedValue* item) {
  const TInterpreterServices& s = InterpreterServices();
  if (s.IsValidIdentifier && !s.IsValidIdentifier(context, name)) return false;
  return DefineName(context, name, kDefineValue | kDefineNotOwned, item);
}

bool InterpretDefine(TModuleBase* context, void*) {
  M* m = TextModule(context);
  unsigned char name[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, name, kTypeString)) return false;
  // With no comma after the first string there is no variable to bind, so the string names a
  // library to be made known to evaluated texts.
  if (!TryChar(m, ',')) return DefineName(m, name, kDefineLibrary, nullptr) && ExpectChar(m, ')');
  do {
    TTypedValue* item = ParseVariableRef(m, true);
    if (!item) return false;
    // The defined name keeps a pointer to the variable, so the variable must outlive this
    // statement. An item that belongs only to the reader would be freed while the name still
    // pointed to it.
    if (!HeldByModule(m, item)) {
      delete item;  // a requisite or definition read for the access: no variable to hand over
      ReportTypeMismatch(m);
      return false;
    }
    if (!DefineVariable(m, name, item)) return false;
  } while (TryChar(m, ',') && EvalArgOfType(m, name, kTypeString) && ExpectChar(m, ','));
  return ExpectChar(m, ')');
}

// Writes one of two forms, told apart by the first byte. A lone name gives 1 and the name. Two
// pairs give 0, the 16-bit count 2, then name, reference, name, reference. LoadDefine reads both.
bool CompileDefine(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  int32_t singleAt = b->Size();
  if (!b->AppendByte(1)) return false;
  // Whether a count must stand before the first name is known only after that name has been read.
  // The name is therefore compiled into a buffer of its own and appended once the next character
  // has decided the form.
  std::unique_ptr<B> names(B::Create(256));
  if (!names || !CompileExprOfType(c, names.get(), kTypeString)) return false;
  if (!TryChar(c, ',')) return names->AppendTo(b) && ExpectChar(c, ')');
  // Both places to be filled in later are kept as offsets and not as pointers, so they stay right
  // if the buffer moves while it grows.
  b->Data()[singleAt] = 0;
  int32_t countAt = b->Size();
  uint16_t count = 0;
  if (!b->AppendU16(0) || !names->AppendTo(b)) return false;
  for (;;) {
    // The count is 16 bits wide. After 65535 pairs the next one wraps it to 0, and compiling stops
    // there instead of storing a count that is too small.
    if (!CompileVarRef(c, b, 0, 2) || ++count == 0) return false;
    if (!TryChar(c, ',')) break;
    if (!CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',')) return false;
  }
  std::memcpy(b->Data() + countAt, &count, 2);
  return ExpectChar(c, ')');
}

// Defines each name as soon as its pair is read, since the one name buffer is used again for the
// next pair. If a later pair fails, the names before it stay defined.
bool LoadDefine(TModuleBase* context, void*) {
  const uint8_t* single = TakeCode(context, 1);
  if (!single) return false;
  unsigned char name[256] = {};
  if (*single) return LoadValue(context, name, 256, kTypeString) && DefineName(context, name, kDefineLibrary, nullptr);
  const uint8_t* p = TakeCode(context, 2);
  if (!p) return false;
  uint16_t count;
  std::memcpy(&count, p, 2);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t refClass = 0;
    if (!LoadValue(context, name, 256, kTypeString)) return false;
    TTypedValue* item = ReadVarRefTyped(context, 0, refClass);
    if (!item || !DefineVariable(context, name, item)) return false;
  }
  return true;
}

//--- СБРОС (index variable, ...): compiled programs only

void ResetNotInInterpreter(TModuleBase* context, bool syntax) {
  const char* text = "В режиме интерпретатора оператор СБРОС не поддерживается"_ru;
  if (syntax) ReportSyntaxError(context, PStr(text));
  else RunError(context, text);
}
bool InterpretReset(TModuleBase* context, void*) {
  ResetNotInInterpreter(context, true);
  return false;
}
// Leaves room for a 16-bit count, writes one prefix per index variable and fills the count in at
// the end. For three variables the code is 3 followed by three prefixes, which LoadReset walks.
bool CompileReset(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  int32_t countAt = b->Size();
  uint16_t count = 0;
  if (!b->AppendU16(0)) return false;
  do {
    if (!CompileIndexVarPrefix(c, b) || ++count == 0) return false;
  } while (TryChar(c, ','));
  std::memcpy(b->Data() + countAt, &count, 2);
  return ExpectChar(c, ')');
}
// The index variables are cleared here, as the code is read.
bool LoadReset(TModuleBase* context, void*) {
  // Only engine 3 has index variables to clear, so the check must come before any code is taken.
  if (context->GetEngine() != 3) {
    ResetNotInInterpreter(context, false);
    return false;
  }
  const uint8_t* p = TakeCode(context, 2);
  if (!p) return false;
  uint16_t count;
  std::memcpy(&count, p, 2);
  for (uint16_t i = 0; i < count; ++i)
    if (!ClearIndexVar(context)) return false;
  return true;
}

//--- The temporary module of ВЫРАЖЕНИЕ

void ReportInitFailure(TModuleBase* context) { RunError(context, "Ошибка инициализации интерпретатора выражения"_ru); }

// Files, tables and queries are handed over, not copied: their open handle moves.
bool MovedNotCopied(uint8_t type) { return type == kTypeDb || type == kTypeFile || type == kTypeSql; }

// A value into a variable of the module's engine, not rounded (no assignment
// statement stores it).
bool StoreInto(TModuleBase* module, TTypedValue* target, void* value, uint8_t type) {
  // The two engines store variables differently, and the module given decides which way is used.
  // It must be the module that the target belongs to, not the one the value came from.
  if (AsCodeModule(module)) return StoreCodeVariable(target, value, type);
  return AssignVariable(TextModule(module), target, value, type);
}

// Used in both directions, into the temporary module by HandOver and back by TakeBack. Both
// variables must be of the same kind, because only the target's kind is looked at before the
// source is cast.
bool CopyInto(TModuleBase* to, TTypedValue* target, TTypedValue* source) {
  if (target->IsObject() && MovedNotCopied(target->Kind))
    return static_cast<TFormulaObject*>(target)->SameType(static_cast<TFormulaObject*>(source));
  unsigned char v[256] = {};
  uint8_t type = 0;
  return source->GetValue(v, type) && StoreInto(to, target, v, type);
}

// Neither pointer is owned here. The pairs are good only as long as the temporary module lives, so
// TakeBack has to run before that module is destroyed.
struct HandedName {
  TTypedValue* program;  // the caller's variable
  TTypedValue* local;    // the temporary module's
};

// Gives the temporary module a local variable for each defined value, with the same name and kind,
// and loads the defined libraries into it. The text can then use the names as if they were its own
// variables.
bool HandOver(TModuleBase* context, M* temp, std::vector<HandedName>& handed) {
  TSortedStrList* names = GetDefinedNames(context);
  if (!names) return false;
  for (int32_t i = 0; i < names->Count; ++i) {
    auto* item = static_cast<TPropItem*>(names->At(i));
    PStr name;
    PStrFromHeap(item->Text, name);
    // An entry without the value bit is a library. It adds no pair to the list, since there is
    // nothing to copy back from it.
    if (!(item->Flags & kDefineValue)) {
      const TInterpreterServices& s = InterpreterServices();
      if (!s.LoadLibraryDirect || !s.LoadLibraryDirect(temp, GetLibSourceName(name))) return false;
      continue;
    }
    auto* program = static_cast<TTypedValue*>(item->Value);
    TTypedValue* local = program->IsObject() ? CreateFormulaObject(name, program->Kind)
                                             : TTypedValue::Create(name, program->Kind);
    // Once inserted, the variable belongs to the module's list. Only one that was not taken is
    // deleted here, and deleting nil after a failed creation does nothing.
    if (!local || !temp->Locals->Insert(local)) {
      delete local;
      return false;
    }
    if (!CopyInto(temp, local, program)) return false;
    handed.push_back({program, local});
  }
  return true;
}

// Carries changes made by the evaluated text back into the caller's variables, and returns moved
// files, tables and queries. One variable that fails to copy does not keep the rest from being
// copied.
void TakeBack(TModuleBase* context, const std::vector<HandedName>& handed) {
  for (const HandedName& h : handed) CopyInto(context, h.program, h.local);
}

// Trimmed lines of the list, then КОНЕЦ.
bool AddListLines(M* temp, TListObject* list) {
  // A missing or empty list counts as a failed evaluation, so the built-in answers false without
  // running a program of nothing but its end line.
  if (!list || list->Count() == 0) return false;
  for (int32_t i = 0; i < list->Count(); ++i) {
    PStr line, trimmed;
    list->StringAt(i, line);
    PStrTrim(line, trimmed);
    if (!temp->AddLine(trimmed)) return false;
  }
  PStr end;
  PStrFromResId(17073, end);
  return temp->AddLine(end);
}

// A text is one expression and yields a value. A list is run as the lines of a program and yields
// none, so the type stays 0 and the caller's target variable is left alone.
bool EvaluateIn(TModuleBase* context, M* temp, ExprArgs* r, unsigned char* value, uint8_t& type) {
  type = 0;
  if (r->type == kTypeString) {
    PStr text;
    PStrTrim(r->value, text);
    if (text.Len() == 0) return false;
    char c[256];
    PStrToCStr(c, text);
    return EvalExprText(temp, c, value, type);
  }
  // An object that is not a list comes out of the cast as nil, which AddListLines refuses.
  return AddListLines(temp, dynamic_cast<TListObject*>(ObjectOf(r->value))) && RunFormulaDirect(temp);
}

}  // namespace

// The size given with each group is that of the block its readers fill and its run routine takes.
// Groups 46 and 71 ignore theirs. Registration stops at the first group that fails.
bool builtins::RegisterRunControlGroups() {
  return RegisterArgGroup(24, InterpretVarExists, CompileVarExists, LoadVarExistsArg, 1) &&
         RegisterArgGroup(25, InterpretFuncExists, CompileFuncExists, LoadFuncExists, 1) &&
         RegisterArgGroup(26, InterpretExpr, CompileExpr_, LoadExpr, sizeof(ExprArgs)) &&
         RegisterArgGroup(46, InterpretDefine, CompileDefine, LoadDefine, 1) &&
         RegisterArgGroup(66, InterpretAdd, CompileAdd, LoadAdd, sizeof(AddArgs)) &&
         RegisterArgGroup(70, InterpretVarType, CompileVarType, LoadVarType, 1) &&
         RegisterArgGroup(71, InterpretReset, CompileReset, LoadReset, 1) &&
         RegisterArgGroup(74, InterpretFieldWrite, CompileStringThenAny, LoadFieldWrite, sizeof(FieldWriteArgs));
}

//--- Run routines

namespace builtins {

// For built-ins whose answer was settled while the arguments were read: the block is one byte, and
// any value but 0 means true.
bool RunAnswer(TModuleBase*, void* args, void* result, uint8_t*) {
  SetLogical(result, *static_cast<uint8_t*>(args) != 0);
  return true;
}

// Tells two kinds of failure apart. If the temporary module cannot be set up, the routine fails
// and the caller's run with it. If the text itself is wrong, the routine succeeds and the answer
// is false.
bool RunExpression(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<ExprArgs*>(args);
  SetLogical(result, false);
  if (!context || !GetDefinedNames(context) || !context->RunState) {
    ReportInitFailure(context);
    return false;
  }
  // Creating the module may change the global abort flag, so the caller's value is put back
  // whatever came of the creation.
  bool abort = gLangAbort;
  M* temp = M::Create(GetDialogParent(context), PStr("ВЫРАЖЕНИЕ"_ru), 0, nullptr);
  gLangAbort = abort;
  if (!temp) {
    ReportInitFailure(context);
    return false;
  }
  std::unique_ptr<M> owner(temp);
  // Its run must neither clear the caller's messages nor end the quiet span.
  temp->KeepMessages = 1;
  std::vector<HandedName> handed;
  if (!HandOver(context, temp, handed)) {
    ReportInitFailure(context);
    return false;
  }
  // Every return between here and LeaveCall would leave the caller's depth one too high, so keep
  // that stretch free of them.
  if (!EnterCall(context)) return false;
  // One level deeper than the caller, on the caller's count.
  temp->RunState->callDepth = context->RunState->callDepth;
  unsigned char value[256] = {};
  uint8_t type = 0;
  // The caller goes on reading its own line, in its own loops, after this.
  TLexerState reader;
  // Reader and quiet state are saved in this order and restored in reverse around the evaluation,
  // which uses both for itself.
  SaveLexerState(reader);
  TQuietErrors outer = SaveQuietErrors();
  BeginQuietErrors();
  bool ok = EvaluateIn(context, temp, r, value, type);
  // An error kept quiet does not have to show in the return value, so the mark is asked too. This
  // must happen before the outer quiet state is restored, as the mark belongs to this span.
  ok = ok && !QuietErrorMark();
  RestoreQuietErrors(outer);
  RestoreLexerState(reader);
  LeaveCall(context);
  if (temp->RunState->stop) context->RunState->stop = 1;
  // Done after a failed evaluation as well, and before the result is stored. If the target is
  // itself a defined variable, the result thus wins over the copied-back value.
  TakeBack(context, handed);
  if (ok && type && r->target && !StoreInto(context, r->target, value, type)) return false;
  SetLogical(result, ok);
  return true;
}

// Kind 0 asks for a requisite and 1 for a definition. In engine 3 a cached value of the right kind
// settles it; one of the other kind does not, and the lookup goes on.
bool RunRekvExists(TModuleBase* context, void* args, void* result, int kind) {
  const unsigned char* name = Str(args);
  if (context && context->GetEngine() == 3) {
    TTypedValue* cached = FindCachedValue(context, name);
    if (cached && cached->Kind == (kind == 0 ? kTypeRequisite : kTypeDefinition)) {
      SetLogical(result, true);
      return true;
    }
  }
  TTypedValue* found = nullptr;
  bool exists = FindRekvOpr(name, kind, found);
  // The lookup hands over the found item, which is of no use beyond the answer and is freed here.
  // With nothing found it is nil.
  delete found;
  SetLogical(result, exists);
  return true;
}
bool RunRequisiteExists(TModuleBase* c, void* a, void* r, uint8_t*) { return RunRekvExists(c, a, r, 0); }
bool RunDefinitionExists(TModuleBase* c, void* a, void* r, uint8_t*) { return RunRekvExists(c, a, r, 1); }

// The five plain types have words of their own in the resources. Other type numbers, the 0 of an
// unresolved reference among them, go to TypeNameOf.
bool RunVarType(TModuleBase*, void* args, void* result, uint8_t*) {
  uint8_t type = *static_cast<uint8_t*>(args);
  PStr word;
  switch (type) {
    case kTypeNumber: PStrFromResId(23529, word); break;
    case kTypeString: PStrFromResId(23528, word); break;
    case kTypeDate: PStrFromResId(23531, word); break;
    case kTypeLogical: PStrFromResId(23530, word); break;
    case kTypeTime: PStrFromResId(23532, word); break;
    default: TypeNameOf(type, word); break;
  }
  SetText(result, word);
  return true;
}

static void EditorParamError(TModuleBase* context, const unsigned char* name) {
  PStr text("Недопустимый фиксированный параметр редактора:"_ru);
  AppendChars(text, " ");
  PStrAppendMax(text, 255, name);
  ReportRunError(context, text);
}

// The value goes straight into the result and its type is passed out beside it, since a field's
// type is known only once it is read. A caller may pass nil for the type.
bool RunEditField(TModuleBase* context, void* args, void* result, uint8_t* type) {
  const unsigned char* name = Str(args);
  uint8_t t = 0;
  if (ReadEditValue(name, result, t)) {
    if (type) *type = t;
    return true;
  }
  // The same name space holds window parameters and record fields, so a failed read asks which of
  // them the name belongs to and words the error to match.
  if (IsWindowAttrName(name)) EditorParamError(context, name);
  else ReportNoDbField(context, name);
  return false;
}

bool RunSetEditField(TModuleBase* context, void* args, void*, uint8_t*) {
  auto* r = static_cast<FieldWriteArgs*>(args);
  if (WriteEditValue(r->name, r->value, r->type)) return true;
  if (IsWindowAttrName(r->name)) EditorParamError(context, r->name);
  else ReportNoDbField(context, r->name);
  return false;
}

// Climbs from the module through its parents to the first graph name that is not empty. If neither
// a module nor its parent has one but the grandparent does, that one is given; with none at all
// the result is empty.
bool RunGraphName(TModuleBase* context, void*, void* result, uint8_t*) {
  PStr name;
  for (TModuleBase* m = context; m && name.Len() == 0; m = m->GetParent()) PStrFromHeap(m->GraphName, name);
  SetText(result, name);
  return true;
}

// Only raises the flag. When this happens inside an evaluated text, RunExpression copies the flag
// from the temporary module to the caller, so the stop reaches outward level by level.
bool RunStopAll(TModuleBase* context, void*, void*, uint8_t*) {
  if (context && context->RunState) context->RunState->stop = 1;
  return true;
}

bool RunRebuildMenus(TModuleBase*, void*, void*, uint8_t*) {
  RebuildMainMenus();
  return true;
}

// Nothing is left to do at this point: InterpretDefine and LoadDefine entered the names while
// reading them, and LoadReset has cleared its variables.
bool RunDefine(TModuleBase*, void*, void*, uint8_t*) { return true; }
bool RunReset(TModuleBase*, void*, void*, uint8_t*) { return true; }

bool RunStatusText(TModuleBase* context, void* args, void*, uint8_t*) {
  SetStatusText(context, Str(args));
  return true;
}

bool RunSound(TModuleBase*, void* args, void*, uint8_t*) {
  using PlaySoundA_t = BOOL(WINAPI*)(LPCSTR, UINT);
  // Loaded at the first call and kept until the program ends, because the sound goes on playing
  // after this routine has returned.
  static HMODULE winmm = LoadLibraryA("winmm.dll");
  auto play = winmm ? reinterpret_cast<PlaySoundA_t>(reinterpret_cast<void*>(GetProcAddress(winmm, "sndPlaySoundA")))
                    : nullptr;
  char file[256];
  PStrToCStr(file, Str(args));
  // A missing library or function means silence and not an error, and the result of playing is not
  // looked at. A program is never stopped by a sound.
  if (play) play(file, 0x0002 /*SND_NODEFAULT*/ | 0x0001 /*SND_ASYNC*/);
  return true;
}

// The value is stored first; only then are the change announced, the module's cached text renewed
// and the trace written. A refused value thus leaves all three untouched.
static bool AddRekvOrOpr(TModuleBase* context, AddArgs* r, bool definition) {
  if (r->code[0] == 0) {
    RunError(context, definition ? "Пустой код определения"_ru : "Пустой код реквизита"_ru);
    return false;
  }
  PStr text;
  bool ok;
  if (definition) {
    // A definition takes any plain value, but not an empty type or an object, which has no text
    // form to be kept. A requisite takes strings only.
    if (r->type == kTypeNone || (r->type >= kTypeFirstObject && r->type <= kTypeLastObject)) {
      RunError(context, "Недопустимый тип значения определения"_ru);
      return false;
    }
    ok = PutOpr(r->code, r->name, r->value, r->type);
    TypedValueToText(r->value, r->type, text);
  } else {
    if (!IsStringKind(r->type)) {
      ExpectedTypesError(context, 1u << kTypeString);
      return false;
    }
    // PutRekv wants the value before the name, while PutOpr wants the name first. Both are byte
    // strings here, so a swap would compile without complaint.
    ok = PutRekv(r->code, r->value, r->name);
    PStrFromHeap(r->value, text);
  }
  if (!ok) return false;
  definition ? NotifyOprChanged() : NotifyRekvChanged();
  // Without this the running module could go on answering from a text cached before the change.
  context->SetCachedText(r->code, definition ? kTypeDefinition : kTypeRequisite, text);
  // The trace shows the code only and dots for the rest. A requisite with the code АБВ is traced
  // as ДОБАВИТЬ_РЕКВИЗИТ("АБВ",...).
  if (TraceAddRM()) {
    std::string line = definition ? "ДОБАВИТЬ_ОПРЕДЕЛЕНИЕ"_ru : "ДОБАВИТЬ_РЕКВИЗИТ"_ru;
    line += "(\"" + std::string(reinterpret_cast<const char*>(r->code + 1), r->code[0]) + "\",...)";
    TraceIndented(context, line);
  }
  return true;
}

bool RunAddRequisite(TModuleBase* c, void* a, void*, uint8_t*) { return AddRekvOrOpr(c, static_cast<AddArgs*>(a), false); }
bool RunAddDefinition(TModuleBase* c, void* a, void*, uint8_t*) { return AddRekvOrOpr(c, static_cast<AddArgs*>(a), true); }

}  // namespace builtins

namespace builtins {
// СОЗДАТЬ of the direct interpreter; compiled code has its own opcode.
bool RunCreate(TModuleBase* context, void*, void*, uint8_t*) {
  TFormulaModule* m = TextModule(context);
  return m && CreateNamedObject(m);
}
}  // namespace builtins
