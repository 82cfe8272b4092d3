// СБРОС_ПОДСТ, ДОБ_ПОДСТ, ДОБ_ТАБЛ_ПОДСТ, ЭКСПОРТ_ФОРМЫ, ЭКСПОРТ_ГРАФИКА: a
// program collects substitutions in its run's set, then fills an office
// template or exports a chart from them through the office-export library.
#include <string>

#include "core/FileUtils.h"
#include "core/OfficeDocs.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"
#include "winframe/TUiObject.h"

using namespace builtins;

namespace {

// The first byte is the length, so the text needs no terminator and may contain zero bytes.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A value argument: its bytes and type as read.
struct TValueArg {
  // Room for the longest string: a length byte and 255 characters.
  unsigned char value[256];
  uint8_t type;
};

// Filled from source text by InterpretAddValue or from compiled code by LoadAddValue; RunAddSubst
// works the same after either.
struct TAddValueArgs {
  unsigned char name[256];
  TValueArg value;
};

struct TAddCellArgs {
  unsigned char table[256];
  unsigned char column[256];
  // Kept as the program wrote it, counted from 1; RunAddTableSubst turns it into an index.
  int32_t row;
  TValueArg value;
};

struct TExportArgs {
  unsigned char app[256];
  unsigned char templ[256];
  unsigned char result[256];
};

//--- Reading the arguments: strings, then the value of any type.

bool InterpretStrings(TFormulaModule* m, unsigned char* const* fields, int n, bool more) {
  // A null module is turned away here, so callers can pass on what TextModule gives them. The
  // closing bracket is left to the caller, and more also takes the comma before the next argument.
  if (!m || !ExpectChar(m, '(')) return false;
  for (int i = 0; i < n; ++i)
    if ((i && !ExpectChar(m, ',')) || !EvalArgOfType(m, fields[i], kTypeString)) return false;
  return !more || ExpectChar(m, ',');
}

// Accepts the same punctuation as InterpretStrings and compiles the strings in source order, the
// order in which LoadStrings reads them back.
bool CompileStrings(TFormulaCompiler* c, TCompileBuffer* b, int n, bool more) {
  if (!ExpectChar(c, '(')) return false;
  for (int i = 0; i < n; ++i)
    if ((i && !ExpectChar(c, ',')) || !CompileExprOfType(c, b, kTypeString)) return false;
  return !more || ExpectChar(c, ',');
}

// Each field must have room for 256 bytes, the size passed to LoadValue.
bool LoadStrings(TModuleBase* context, unsigned char* const* fields, int n) {
  for (int i = 0; i < n; ++i)
    if (!LoadValue(context, fields[i], 256, kTypeString)) return false;
  return true;
}

bool InterpretAddValue(TModuleBase* context, void* args) {
  auto& r = *static_cast<TAddValueArgs*>(args);
  TFormulaModule* m = TextModule(context);
  unsigned char* f[1] = {r.name};
  return InterpretStrings(m, f, 1, true) && EvalArg(m, r.value.value, r.value.type) && ExpectChar(m, ')');
}
// A value of any type is accepted, so t needs no check here; LoadAny supplies the type again at
// run time.
bool CompileAddValue(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t t;
  return CompileStrings(c, b, 1, true) && CompileExpr(c, b, t) && ExpectChar(c, ')');
}
bool LoadAddValue(TModuleBase* context, void* args) {
  auto& r = *static_cast<TAddValueArgs*>(args);
  unsigned char* f[1] = {r.name};
  return LoadStrings(context, f, 1) && LoadAny(context, r.value.value, r.value.type);
}

bool InterpretAddCell(TModuleBase* context, void* args) {
  auto& r = *static_cast<TAddCellArgs*>(args);
  TFormulaModule* m = TextModule(context);
  unsigned char* f[2] = {r.table, r.column};
  unsigned char n[10] = {};
  if (!InterpretStrings(m, f, 2, true) || !EvalNumberArg(m, n) || !ExpectChar(m, ',')) return false;
  // The row is converted before the value is read, so both ways of filling the struct leave the
  // same whole number in it.
  r.row = WholeNumber32(Num(n));
  return EvalArg(m, r.value.value, r.value.type) && ExpectChar(m, ')');
}
bool CompileAddCell(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t t;
  return CompileStrings(c, b, 2, true) && CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ',') &&
         CompileExpr(c, b, t) && ExpectChar(c, ')');
}
// Reads table, column, row and value in the order CompileAddCell emits them; changing one without
// the other would take one argument's code for another's.
bool LoadAddCell(TModuleBase* context, void* args) {
  auto& r = *static_cast<TAddCellArgs*>(args);
  unsigned char* f[2] = {r.table, r.column};
  long double x = 0;
  if (!LoadStrings(context, f, 2) || !LoadNumber(context, x)) return false;
  r.row = WholeNumber32(x);
  return LoadAny(context, r.value.value, r.value.type);
}

bool InterpretExport(TModuleBase* context, void* args) {
  auto& r = *static_cast<TExportArgs*>(args);
  unsigned char* f[3] = {r.app, r.templ, r.result};
  TFormulaModule* m = TextModule(context);
  return InterpretStrings(m, f, 3, false) && ExpectChar(m, ')');
}
bool CompileExport(TFormulaCompiler* c, TCompileBuffer* b) { return CompileStrings(c, b, 3, false) && ExpectChar(c, ')'); }
bool LoadExport(TModuleBase* context, void* args) {
  auto& r = *static_cast<TExportArgs*>(args);
  unsigned char* f[3] = {r.app, r.templ, r.result};
  return LoadStrings(context, f, 3);
}

//--- Running

// The text of a value and the type it is stored with: a list joined with
// nothing between its items goes in as text; false for an unusable list.
bool ValueText(const TValueArg& v, std::string& text, uint8_t& type) {
  // The list branch appends to text, so it must come in empty. A list of "a", "b" and "c" gives
  // "abc" with type kTypeString, and an empty list gives an empty text.
  type = v.type;
  if (v.type == kTypeList) {
    TListObject* list = ListOfValue(v.value);
    if (!list) return false;
    for (int32_t i = 0; i < list->Count(); ++i) {
      PStr item;
      list->StringAt(i, item);
      text += item.View();
    }
    type = kTypeString;
    return true;
  }
  if (v.type == kTypeString) {
    text = Text(v.value);
    return true;
  }
  // Values of other types become text too, but type keeps their own type, so the set learns what
  // the text was made from.
  PStr t;
  TypedValueToText(v.value, v.type, t);
  text = t.View();
  return true;
}

// The run's set, made on first use; nil without run-time resources.
TSubstitutionSet* SubstSet(TModuleBase* context, bool make) {
  TModuleResources* res = GetModuleResources(context);
  if (!res) return nullptr;
  // An object of another class makes the cast give null and so counts as no set.
  auto* set = dynamic_cast<TSubstitutionSet*>(res->GetSubstLists());
  // The exports pass make as false: a run that has added nothing hands them null, and no set is
  // created on the way.
  if (!set && make) {
    set = new TSubstitutionSet;
    res->SetSubstLists(set);
  }
  return set;
}

// Null when there is no live dialog parent; the export is then called without an owner window.
HWND OwnerOf(TModuleBase* context) {
  TUiObject* owner = GetLiveDialogParent(context);
  return owner ? owner->Window : nullptr;
}

std::string Expanded(const unsigned char* name) {
  std::string s = Text(name);
  // An empty name is passed on empty instead of going through ExpandPath.
  return s.empty() ? s : ExpandPath(s);
}

}  // namespace

// Groups 93 and 122 share their handlers because both take three strings. The size given must be
// that of the struct the handlers cast args to, and registration stops at the first group refused.
bool builtins::RegisterOfficeGroups() {
  return RegisterArgGroup(91, InterpretAddValue, CompileAddValue, LoadAddValue, sizeof(TAddValueArgs)) &&
         RegisterArgGroup(92, InterpretAddCell, CompileAddCell, LoadAddCell, sizeof(TAddCellArgs)) &&
         RegisterArgGroup(93, InterpretExport, CompileExport, LoadExport, sizeof(TExportArgs)) &&
         RegisterArgGroup(122, InterpretExport, CompileExport, LoadExport, sizeof(TExportArgs));
}

// Clearing the stored set is enough, since SubstSet makes a new one at the next addition.
bool builtins::RunResetSubst(TModuleBase* context, void*, void*, uint8_t*) {
  TModuleResources* res = GetModuleResources(context);
  if (!res) return false;
  res->SetSubstLists(nullptr);
  return true;
}

bool builtins::RunAddSubst(TModuleBase* context, void* args, void*, uint8_t*) {
  const auto& r = *static_cast<TAddValueArgs*>(args);
  // The set is made before the value is looked at, so a first call with an unusable list fails but
  // leaves an empty set in the resources.
  TSubstitutionSet* set = SubstSet(context, true);
  std::string text;
  uint8_t type;
  if (!set || !ValueText(r.value, text, type)) return false;
  set->AddValue(Text(r.name), text, type);
  return true;
}

// Works as RunAddSubst does, but files the text under a table, a column and a row: row 1 of the
// program is stored as row 0.
bool builtins::RunAddTableSubst(TModuleBase* context, void* args, void*, uint8_t*) {
  const auto& r = *static_cast<TAddCellArgs*>(args);
  TSubstitutionSet* set = SubstSet(context, true);
  std::string text;
  uint8_t type;
  if (!set || !ValueText(r.value, text, type)) return false;
  // Rows count from 1 in the language.
  set->AddTableCell(Text(r.table), Text(r.column), r.row - 1, text, type);
  return true;
}

bool builtins::RunExportForm(TModuleBase* context, void* args, void* result, uint8_t*) {
  const auto& r = *static_cast<TExportArgs*>(args);
  int rc = FillTemplateFromSet(SubstSet(context, false), OwnerOf(context), Text(r.app), ExpandPath(Text(r.templ)),
                               Expanded(r.result));
  // A failed export is not a run error: the program goes on and finds false in the result, while a
  // code of 0 gives true.
  SetLogical(result, rc == 0);
  return true;
}

bool builtins::RunExportChart(TModuleBase* context, void* args, void* result, uint8_t*) {
  const auto& r = *static_cast<TExportArgs*>(args);
  // Unlike in RunExportForm, an empty template name stays empty here, as an empty result name does
  // in both.
  int rc = ExportChartFromSet(SubstSet(context, false), OwnerOf(context), Text(r.app), Expanded(r.templ),
                              Expanded(r.result));
  SetLogical(result, rc == 0);
  return true;
}
