/*
 * Lets programs focus, read and write named fields of a view or a dialog without knowing the
 * windows themselves. The windows supply their functions as hooks in one shared table, whose view
 * half and dialog half are set separately. Arguments arrive either from the module's text or from
 * compiled code, and both ways fill the same structures, which the run routines then use. Each run
 * first asks whether the module has a view and otherwise turns to the dialog. A hook that is not
 * set is skipped and the statement still succeeds.
 */
#include "formula/builtins/FieldAccess.h"

#include <cstring>

#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

namespace {

// Shared by all modules. Hooks that were not registered must be null, since every use tests the
// pointer before calling it.
TFieldAccessHooks gHooks;

// СЧИТАТЬ_ГРАФУ (name [, number]); an omitted number is 0.
struct TReadArgs {
  unsigned char name[256];
  unsigned char number[10];
};
// ЗАП_ГРАФУ (value, name [, number]).
struct TWriteArgs {
  unsigned char value[256];
  uint8_t type;
  unsigned char name[256];
  unsigned char number[10];
};

bool InterpretNameNumber(TFormulaModule* m, unsigned char* name, unsigned char* number) {
  if (!EvalArgOfType(m, name, kTypeString)) return false;
  // Set before the comma is looked for, so an omitted number reads as 0.
  builtins::SetNum(number, 0);
  if (TryChar(m, ',') && !EvalNumberArg(m, number)) return false;
  return ExpectChar(m, ')');
}

// In code a presence byte (1: the number follows) comes before the number.
bool CompileNameNumber(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!CompileExprOfType(c, b, kTypeString)) return false;
  // The byte must be written in both cases, because LoadNameNumber takes one each time.
  bool ok = TryChar(c, ',') ? b->AppendByte(1) && CompileExprOfType(c, b, kTypeNumber) : b->AppendByte(0);
  return ok && ExpectChar(c, ')');
}

bool LoadNameNumber(TModuleBase* m, unsigned char* name, unsigned char* number) {
  builtins::SetNum(number, 0);
  if (!builtins::LoadValue(m, name, 256, kTypeString)) return false;
  const uint8_t* given = TakeCode(m, 1);
  // With a presence byte of 0 nothing more is read and the 0 set above stays.
  return given && (!*given || builtins::LoadValue(m, number, 10, kTypeNumber));
}

bool InterpretRead(TModuleBase* context, void* args) {
  auto* r = static_cast<TReadArgs*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  return m && ExpectChar(m, '(') && InterpretNameNumber(m, r->name, r->number);
}
bool CompileRead(TFormulaCompiler* c, TCompileBuffer* b) { return ExpectChar(c, '(') && CompileNameNumber(c, b); }
bool LoadRead(TModuleBase* m, void* args) {
  auto* r = static_cast<TReadArgs*>(args);
  return LoadNameNumber(m, r->name, r->number);
}

bool InterpretWrite(TModuleBase* context, void* args) {
  auto* r = static_cast<TWriteArgs*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  return m && ExpectChar(m, '(') && EvalArg(m, r->value, r->type) && ExpectChar(m, ',') &&
         InterpretNameNumber(m, r->name, r->number);
}
// The type found here is not written to the code; LoadWrite gets it from the loaded value.
bool CompileWrite(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t type = 0;
  return ExpectChar(c, '(') && CompileExpr(c, b, type) && ExpectChar(c, ',') && CompileNameNumber(c, b);
}
bool LoadWrite(TModuleBase* m, void* args) {
  auto* r = static_cast<TWriteArgs*>(args);
  return builtins::LoadAny(m, r->value, r->type) && LoadNameNumber(m, r->name, r->number);
}

// Until a view hook is registered every module counts as having no view, and its fields are looked
// for in a dialog.
bool InView(TModuleBase* m) { return gHooks.HasView && gHooks.HasView(m); }

int32_t Number(const unsigned char* number) { return builtins::WholeNumber32(builtins::Num(number)); }

}  // namespace

// Copies only the view members, so the dialog hooks survive and the two registrations can come in
// either order.
void SetViewFieldHooks(const TFieldAccessHooks& h) {
  gHooks.HasView = h.HasView;
  gHooks.FocusView = h.FocusView;
  gHooks.ReadView = h.ReadView;
  gHooks.WriteView = h.WriteView;
}

// The counterpart for dialogs: the view members of the argument are ignored.
void SetDialogFieldHooks(const TFieldAccessHooks& h) {
  gHooks.FocusDialog = h.FocusDialog;
  gHooks.DialogText = h.DialogText;
  gHooks.DialogEnabled = h.DialogEnabled;
  gHooks.SetDialogText = h.SetDialogText;
  gHooks.SetDialogEnabled = h.SetDialogEnabled;
}

const TFieldAccessHooks& FieldAccessHooks() { return gHooks; }

namespace builtins {

bool RegisterFieldAccessGroups() {
  return RegisterArgGroup(126, InterpretRead, CompileRead, LoadRead, sizeof(TReadArgs)) &&
         RegisterArgGroup(127, InterpretWrite, CompileWrite, LoadWrite, sizeof(TWriteArgs));
}

// The statement always succeeds, also when no field of that name is there.
bool RunFocusField(TModuleBase* context, void* args, void*, uint8_t*) {
  auto* name = static_cast<const unsigned char*>(args);
  if (InView(context)) {
    if (gHooks.FocusView) gHooks.FocusView(context, name);
  } else if (gHooks.FocusDialog) {
    gHooks.FocusDialog(context, name);
  }
  return true;
}

// Empty when no field of that name is there.
bool RunReadField(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<TReadArgs*>(args);
  int32_t number = Number(r->number);
  PStr text;
  if (InView(context)) {
    // The number counts from 1 in the language and from 0 in the hook: 3 becomes 2, and an omitted
    // number arrives as -1. The text is cleared on failure in case the hook has already put
    // something in it.
    if (gHooks.ReadView && !gHooks.ReadView(context, r->name, number - 1, text)) text = PStr();
  } else {
    // In a dialog the number only selects what is read: -1 asks for the enabled state, any other
    // value for the text.
    auto read = number == -1 ? gHooks.DialogEnabled : gHooks.DialogText;
    if (read && !read(context, r->name, text)) text = PStr();
  }
  SetText(result, text);
  return true;
}

bool RunWriteField(TModuleBase* context, void* args, void*, uint8_t*) {
  auto* r = static_cast<TWriteArgs*>(args);
  int32_t number = Number(r->number);
  // Every text kind of the compiled code reaches the windows as a plain text.
  if (IsStringKind(r->type)) r->type = kTypeString;
  if (InView(context)) {
    if (gHooks.WriteView) gHooks.WriteView(context, r->name, number - 1, r->value, r->type);
    return true;
  }
  // As in reading, -1 sets the enabled state and any other number sets the text. The hook's own
  // result does not affect the statement.
  auto write = number == -1 ? gHooks.SetDialogEnabled : gHooks.SetDialogText;
  if (write) write(context, r->name, r->value, r->type);
  return true;
}

}  // namespace builtins
