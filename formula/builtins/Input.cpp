// The built-ins through which a running program talks to the user: a yes/no
// question, a message, one value of a type or a choice from a list, and the
// input of the program's own form fields. The value dialog itself belongs to
// the window layer (InputValue.h); boxes go through the modal seam.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/InputValue.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Gathers the arguments of the input statements and runs their boxes, dialogs and form input. Each
// statement has an interpreting routine that evaluates source text, a compiling routine that
// writes code, and a loading routine that reads this code back in the same order; the first and
// the last fill the same record, which a run routine then consumes. A change to what is written
// therefore needs the same change in the loader. Texts, value arguments and field lists are owned
// through the record until the run routine takes them over. Value and text dialogs are reached
// through gDialogs, and an unset hook counts as a failed dialog.
TInputDialogs gDialogs;

constexpr uint16_t kStoppedByUser = 14666;  // "Расчет остановлен пользователем"
constexpr uint16_t kNoDialog = 22155;       // "Ошибка создания диалогового окна"
constexpr DayNum kEmptyInputDate = 29219;   // 1 January 1980
constexpr uint16_t kAskYes = 0x103, kAskNo = 0x303, kMessageKind = 0x100;

// A type number becomes one bit of a set, so membership is a single AND: type 3 gives 8.
constexpr TTypeSet Bit(uint8_t t) { return TTypeSet(1) << t; }
// Source text accepts four value types, while compiled code accepts a time as well.
constexpr TTypeSet kDirectValueTypes = Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate) | Bit(kTypeLogical);
constexpr TTypeSet kCodeValueTypes = kDirectValueTypes | Bit(kTypeTime);
// A logical value is absent because RunValueInput answers it with the question box before it looks
// at this set.
constexpr TTypeSet kDialogTypes = Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate) | Bit(kTypeTime);

// Values of these three types are all read as length-prefixed strings here, and the value input
// turns the latter two into kTypeString.
bool IsText(uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; }

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

void RunErrorText(TModuleBase* module, uint16_t n) {
  PStr text;
  PStrFromResId(n, text);
  ReportRunError(module, text);
}

//--- Text arguments: a string or a list joined into one heap text (CStrAlloc;
// nil for an empty list) that the run routine frees.

bool EvalText(M* m, char*& out) { return EvalTextOrListArg(m, out, ""); }
bool CompileText(C* c, B* b) { return CompileTextOrListArg(c, b); }
bool LoadText(TModuleBase* module, char*& out) { return LoadTextOrListArg(module, out, ""); }

// Stands in for an omitted logical argument, so the loader finds a value in the code whether or
// not the program gave one.
bool EmitTrue(C* c, B* b) {
  uint8_t yes = 1;
  return EmitConstant(c, b, &yes, kTypeLogical);
}

bool LoadLogical(TModuleBase* module, uint8_t& value) { return LoadValue(module, &value, 1, kTypeLogical); }

//--- ВОПРОС (text [, default answer]) and СООБЩЕНИЕ (text)

struct QuestionArgs {
  // Heap text owned by the record from a successful read until RunQuestion takes it; it may be
  // nil.
  char* text;
  uint8_t defaultYes;
};

// A routine that fails after the text was read frees it: no run follows.
bool DropText(char*& text) {
  CStrDispose(text);
  text = nullptr;
  return false;
}

bool InterpretQuestion(TModuleBase* context, void* args) {
  auto* r = static_cast<QuestionArgs*>(args);
  M* m = TextModule(context);
  // Yes is the default answer when the second argument is left out.
  r->defaultYes = 1;
  if (!m || !ExpectChar(m, '(') || !EvalText(m, r->text)) return false;
  if (TryChar(m, ',')) {
    bool yes = true;
    // The text is already allocated at this point, so a failure has to release it before the
    // statement is abandoned.
    if (!EvalCondition(m, yes)) return DropText(r->text);
    r->defaultYes = yes;
  }
  return ExpectChar(m, ')') || DropText(r->text);
}

bool CompileQuestion(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileText(c, b)) return false;
  bool given = TryChar(c, ',');
  return (given ? CompileExprOfType(c, b, kTypeLogical) : EmitTrue(c, b)) && ExpectChar(c, ')');
}

bool LoadQuestion(TModuleBase* context, void* args) {
  auto* r = static_cast<QuestionArgs*>(args);
  // If LoadText fails, the rest is skipped; if only the logical value fails, DropText frees the
  // text and supplies the false result.
  return LoadText(context, r->text) && (LoadLogical(context, r->defaultYes) || DropText(r->text));
}

bool InterpretMessage(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  // The record is nothing but this one pointer, so the reference writes straight into it.
  char*& text = *static_cast<char**>(args);
  return m && ExpectChar(m, '(') && EvalText(m, text) && (ExpectChar(m, ')') || DropText(text));
}

bool CompileMessage(C* c, B* b) { return ExpectChar(c, '(') && CompileText(c, b) && ExpectChar(c, ')'); }

bool LoadMessage(TModuleBase* context, void* args) { return LoadText(context, *static_cast<char**>(args)); }

// The question box of ВОПРОС and of a logical ВВЕСТИ_ЗНАЧЕНИЕ.
bool Ask(TModuleBase* module, std::string text, bool defaultYes) {
  // The prompt is cut to 255 characters for the box.
  if (text.size() > 255) text.resize(255);
  return AskYesNo(GetLiveDialogParent(module), text, defaultYes ? kAskYes : kAskNo);
}

//--- ВВЕСТИ_ЗНАЧЕНИЕ and ВВОД_ЗНАЧЕНИЯ (prompt [, value or [list] [, more]])

// The record holds the arguments, which own a list: the run routine frees them.
struct ValueArgs {
  TInputValueArgs* a;
};

// Gives a choice item as display text: strings are taken as they are, other types go through the
// value-to-text conversion.
std::string ItemText(const unsigned char* v, uint8_t t) {
  if (IsText(t)) return Text(v);
  PStr text;
  TypedValueToText(v, t, text);
  return Text(text.b);
}

// Reads the prompt and then one of three forms: nothing more, a bracketed list with an optional
// starting choice, or a value with limits that depend on its type. The arguments stay in a
// unique_ptr until the closing bracket is accepted, so an early return frees them and leaves the
// record untouched.
bool InterpretValue(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  auto a = std::make_unique<TInputValueArgs>();
  if (!EvalArgOfType(m, a->Value, kTypeString)) return false;
  a->Prompt = PStr(std::string_view(reinterpret_cast<const char*>(a->Value + 1), a->Value[0]));
  // Value served as the buffer for the prompt. Clearing it makes the starting value an empty
  // string when no second argument follows.
  std::memset(a->Value, 0, sizeof a->Value);
  a->Type = kTypeString;
  if (TryChar(m, ',')) {
    if (TryChar(m, '[')) {
      do {
        unsigned char v[256] = {};
        uint8_t t = 0;
        if (!EvalArg(m, v, t)) return false;
        a->Choices.push_back(ItemText(v, t));
      } while (TryChar(m, ','));
      if (!ExpectChar(m, ']')) return false;
      // The first item is preselected unless a number follows the list.
      SetNum(a->Value, 1);
      if (TryChar(m, ',') && !EvalNumberArg(m, a->Value)) return false;
      a->Type = kInputChoiceForm;
    } else {
      uint8_t t = 0;
      if (!EvalArg(m, a->Value, t)) return false;
      a->Type = t;
      if (t == kTypeNumber) {
        // One number is a maximum above 0, two are a minimum and a maximum: "10" gives 0 to 10,
        // and "5, 10" gives 5 to 10. With none, the limits that TInputValueArgs starts with
        // remain.
        unsigned char first[10] = {}, second[10] = {};
        if (TryChar(m, ',')) {
          if (!EvalNumberArg(m, first)) return false;
          a->Minimum = 0;
          a->Maximum = Num(first);
          if (TryChar(m, ',')) {
            if (!EvalNumberArg(m, second)) return false;
            a->Minimum = Num(first);
            a->Maximum = Num(second);
          }
        }
      } else if (IsText(t)) {
        // Definitions and requisites are handled as plain strings from here on, so the dialog gets
        // a single text type and the length limit applies to them too.
        a->Type = kTypeString;
        unsigned char limit[10] = {};
        if (TryChar(m, ',')) {
          if (!EvalNumberArg(m, limit)) return false;
          a->LengthLimit = Num(limit);
        }
      } else if (t != kTypeDate && t != kTypeLogical) {
        ReportPossibleType(m, kDirectValueTypes);
        return false;
      }
    }
  }
  if (!ExpectChar(m, ')')) return false;
  // Ownership passes to the record only now that nothing further can fail.
  static_cast<ValueArgs*>(args)->a = a.release();
  return true;
}

// The value type's place is written once the value is compiled.
bool CompileValueArgs(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  // The prompt is followed by a type byte whose value is not yet known, so its offset is kept and
  // the byte is patched later.
  int32_t typeAt = b->Size();
  if (!b->AppendByte(0)) return false;
  uint8_t type = kTypeString;
  bool more = TryChar(c, ',');
  if (more && TryChar(c, '[')) {
    // The items are compiled into a separate buffer because their count must come before them in
    // the code and is known only after the last one.
    std::unique_ptr<B> items(B::Create(256));
    if (!items) return false;
    uint16_t count = 0;
    do {
      uint8_t t = 0;
      if (!CompileExpr(c, items.get(), t)) return false;
      ++count;
    } while (TryChar(c, ','));
    if (!ExpectChar(c, ']') || !b->AppendU16(count) || !items->AppendTo(b)) return false;
    bool given = TryChar(c, ',');
    // An omitted starting choice is written as 1, so the loader reads a number after the items in
    // either case.
    if (!(given ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, 1))) return false;
    b->Data()[typeAt] = kInputChoiceForm;
    // A choice yields the number of the item, whatever types the items have.
    c->LastResultType = kTypeNumber;
    return ExpectChar(c, ')');
  }
  if (more) {
    if (!CompileExpr(c, b, type)) return false;
  } else {
    // A prompt on its own compiles to an empty string value, which then takes the string case
    // below with its default length.
    unsigned char empty[256] = {};
    if (!EmitConstant(c, b, empty, kTypeString)) return false;
  }
  if (IsText(type)) type = kTypeString;
  switch (type) {
    case kTypeNumber: {
      bool first = TryChar(c, ',');
      bool second = false;
      // Written: one number is the maximum over 0, two are minimum and maximum.
      std::unique_ptr<B> firstCode(B::Create(64));
      if (!firstCode) return false;
      if (first) {
        if (!CompileExprOfType(c, firstCode.get(), kTypeNumber)) return false;
        second = TryChar(c, ',');
      }
      if (!first) {
        if (!EmitNumber(c, b, kInputNoMinimum) || !EmitNumber(c, b, kInputNoMaximum)) return false;
      } else if (!second) {
        if (!EmitNumber(c, b, 0) || !firstCode->AppendTo(b)) return false;
      } else if (!firstCode->AppendTo(b) || !CompileExprOfType(c, b, kTypeNumber)) {
        return false;
      }
      break;
    }
    case kTypeString:
      if (!(TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, kInputDefaultLength)))
        return false;
      break;
    case kTypeDate:
    case kTypeLogical:
    case kTypeTime:
      break;
    case 0:  // known only when the code runs
      break;
    default:
      ReportPossibleType(c, kCodeValueTypes);
      return false;
  }
  // Patched last, because the type comes out of compiling the value that follows this byte.
  b->Data()[typeAt] = type;
  c->LastResultType = type;
  return ExpectChar(c, ')');
}

// Reads what CompileValueArgs wrote: the prompt, the type byte, and then the items or the value
// with its limits. As in InterpretValue, the record receives the arguments only when the whole
// reading has succeeded.
bool LoadValueArgs(TModuleBase* context, void* args) {
  auto a = std::make_unique<TInputValueArgs>();
  unsigned char prompt[256] = {};
  if (!LoadValue(context, prompt, 256, kTypeString)) return false;
  a->Prompt = PStr(std::string_view(reinterpret_cast<const char*>(prompt + 1), prompt[0]));
  const uint8_t* typeByte = TakeCode(context, 1);
  if (!typeByte) return false;
  uint8_t type = *typeByte;
  PStr version;
  GetCodeVersion(context, version);
  // Type 0 has two meanings: in code of version "1.000" it marks the choice form, in other
  // versions a value whose type is known only when the code runs.
  if (type == kInputChoiceForm || (type == 0 && version.View() == "1.000")) {
    const uint8_t* countBytes = TakeCode(context, 2);
    if (!countBytes) return false;
    // The count is stored low byte first: bytes 3 and 1 give 259.
    uint16_t count = uint16_t(countBytes[0] | countBytes[1] << 8);
    for (uint16_t i = 0; i < count; ++i) {
      unsigned char v[256] = {};
      uint8_t t = 0;
      if (!LoadAny(context, v, t)) return false;
      a->Choices.push_back(ItemText(v, t));
    }
    long double choice = 1;
    if (!LoadNumber(context, choice)) return false;
    SetNum(a->Value, choice);
    a->Type = kInputChoiceForm;
  } else if (type == 0) {
    uint8_t t = 0;
    // No limits are read in this branch, since the compiler writes none for a type it does not
    // know.
    if (!LoadAny(context, a->Value, t)) return false;
    a->Type = IsText(t) ? uint8_t(kTypeString) : t;
  } else {
    if (!LoadValue(context, a->Value, 256, type)) return false;
    a->Type = type;
    switch (type) {
      case kTypeNumber:
        // The minimum comes first; the compiler writes both numbers even when the program gave one
        // or none.
        if (!LoadNumber(context, a->Minimum) || !LoadNumber(context, a->Maximum)) return false;
        break;
      case kTypeString:
        if (!LoadNumber(context, a->LengthLimit)) return false;
        break;
      case kTypeDate:
      case kTypeLogical:
      case kTypeTime:
        break;
      default:
        PossibleTypeRunError(context, kCodeValueTypes);
        return false;
    }
  }
  static_cast<ValueArgs*>(args)->a = a.release();
  return true;
}

// ВВОД_ЗНАЧЕНИЯ: the same arguments; a cancel gives the empty value.
bool InterpretValueOrEmpty(TModuleBase* context, void* args) {
  if (!InterpretValue(context, args)) return false;
  // The flag can be set only after success, because that is when the record gets its pointer.
  static_cast<ValueArgs*>(args)->a->EmptyOnCancel = 1;
  return true;
}

bool LoadValueOrEmpty(TModuleBase* context, void* args) {
  if (!LoadValueArgs(context, args)) return false;
  static_cast<ValueArgs*>(args)->a->EmptyOnCancel = 1;
  return true;
}

// The empty value of a type that a cancelled ВВОД_ЗНАЧЕНИЯ gives.
void EmptyValue(void* result, uint8_t type) {
  // The result buffer must have room for 256 bytes. Zero bytes serve as the empty string and the
  // empty value of the other types; a date gets its two-byte day number instead.
  std::memset(result, 0, 256);
  if (type == kTypeDate) std::memcpy(result, &kEmptyInputDate, 2);
}

// A logical value goes to the question box, everything else to the dialog hook. OK returns the
// entered value and a cancel the empty value, both with true; false is kept for a wrong type or a
// dialog that failed.
bool RunValueInput(TModuleBase* context, TInputValueArgs& a, void* result, uint8_t* type) {
  if (a.Type == kTypeLogical) {
    bool yes = Ask(context, Text(a.Prompt.b), a.Value[0] != 0);
    SetLogical(result, yes);
    SetDialogResult(yes);
    if (type) *type = kTypeLogical;
    return true;
  }
  bool choice = a.Type == kInputChoiceForm;
  if (!choice && !(kDialogTypes & Bit(a.Type))) {
    ExpectedTypesError(context, kDialogTypes);
    return false;
  }
  if (choice) {
    // Counted from 1: 0 selects nothing, a number beyond the list its last item.
    uint16_t n = uint16_t(WholeNumber32(Num(a.Value)));
    if (n > a.Choices.size()) n = uint16_t(a.Choices.size());
    uint16_t index = uint16_t(n - 1);
    // The dialog takes the choice as a two-byte index at the start of Value, so the number stored
    // there is replaced before the call.
    std::memset(a.Value, 0, sizeof a.Value);
    std::memcpy(a.Value, &index, 2);
  }
  TInputOutcome outcome = gDialogs.RunValue ? gDialogs.RunValue(context, a) : TInputOutcome::Failed;
  if (outcome == TInputOutcome::Failed) {
    RunErrorText(context, kNoDialog);
    return false;
  }
  // Recorded only after the failure check, so a dialog that could not be shown leaves the earlier
  // result alone.
  SetDialogResult(outcome == TInputOutcome::Ok);
  uint8_t resultType = choice ? uint8_t(kTypeNumber) : a.Type;
  if (type) *type = resultType;
  if (outcome == TInputOutcome::Ok) {
    if (choice) {
      uint16_t index = 0;
      std::memcpy(&index, a.Value, 2);
      std::memset(result, 0, 256);
      // Turns the index back into a number counted from 1. The cast matters for no selection:
      // 65535 + 1 wraps to 0 instead of giving 65536.
      SetNum(result, uint16_t(index + 1));
    } else {
      std::memcpy(result, a.Value, 256);
    }
    return true;
  }
  EmptyValue(result, resultType);
  // Without EmptyOnCancel a cancel tells the user that the calculation was stopped and sets the
  // stop flag. The statement itself still returns true, as this is not a run-time error.
  if (!a.EmptyOnCancel) {
    ShowInfoBox(GetLiveDialogParent(context), trw::UiText(kStoppedByUser));
    if (TRunState* state = GetRunState(context)) state->stop = 1;
  }
  return true;
}

//--- ВВЕСТИ [(names [, logical])] and СТОП_ВВЕСТИ [(logical)]

TFieldDesc* FindFormField(TGraphHost* host, const unsigned char* name) {
  return host ? host->FindField(name) : nullptr;
}

struct FieldArgs {
  std::vector<TFieldDesc*>* named;  // nil: no names were given
  // Set when the logical argument is false: the input then covers the fields that were not named.
  uint8_t invert;
};

// The names of a string, split at "," and trimmed.
std::vector<PStr> SplitNames(const unsigned char* text) {
  std::vector<PStr> names;
  std::string s = Text(text);
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t a = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
    names.push_back(PStr(a == std::string::npos ? std::string() : part.substr(a, e - a + 1)));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
}

// Finds all the names or hands over nothing: the list stays local until the last one is found, so
// a failure leaves no allocation behind. Without a form host, the first name is already reported
// as unknown.
bool NameFields(TModuleBase* module, const std::vector<PStr>& names, FieldArgs& r, bool syntax) {
  TGraphHost* host = FindFormHost(module);
  auto list = std::make_unique<std::vector<TFieldDesc*>>();
  for (const PStr& name : names) {
    TFieldDesc* f = FindFormField(host, name.b);
    if (!f) {
      ReportUnknownField(module, name.b, syntax);
      return false;
    }
    list->push_back(f);
  }
  r.named = list.release();
  return true;
}

bool InterpretFields(TModuleBase* context, void* args) {
  auto* r = static_cast<FieldArgs*>(args);
  M* m = TextModule(context);
  if (!m) return false;
  if (!TryChar(m, '(')) return true;
  std::vector<PStr> names;
  if (TryChar(m, '[')) {
    do {
      PStr name;
      if (!ParseSimpleIdent(m, name, 31)) return false;
      names.push_back(name);
    } while (TryChar(m, ','));
    if (!ExpectChar(m, ']')) return false;
  } else {
    unsigned char v[256] = {};
    if (!EvalArgOfType(m, v, kTypeString)) return false;
    names = SplitNames(v);
  }
  bool value = true;
  if (TryChar(m, ',') && !EvalCondition(m, value)) return false;
  // The names are looked up last, after the closing bracket, so no later step can fail while the
  // record owns the list.
  if (!ExpectChar(m, ')') || !NameFields(m, names, *r, true)) return false;
  r->invert = !value;
  return true;
}

// Code: a form byte (1 a string of names, 0 the bracket form or none), the
// names (a count and the code strings, the last name first) or the string,
// then the logical value.
bool CompileFields(C* c, B* b) {
  // A bare statement still writes the full layout: form 0, a count of 0 and a true value.
  if (!TryChar(c, '(')) return b->AppendByte(0) && b->AppendU16(0) && EmitTrue(c, b);
  if (TryChar(c, '[')) {
    std::vector<PStr> names;
    do {
      PStr name;
      if (!ParseSimpleIdent(c, name, 31)) return false;
      names.push_back(name);
    } while (TryChar(c, ','));
    if (!ExpectChar(c, ']')) return false;
    // The compiled form's fields are known only to a form compiled with its program.
    if (TGraphHost* host = FindFormHost(c))
      for (const PStr& name : names)
        if (!FindFormField(host, name.b)) {
          ReportUnknownField(c, name.b, true);
          return false;
        }
    if (!b->AppendByte(0) || !b->AppendU16(uint16_t(names.size()))) return false;
    // The names A, B, C are written as C, B, A; LoadFields puts each one at the front and so
    // restores the program's order.
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      if (!b->AppendPStr(it->b)) return false;
  } else if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) {
    return false;
  }
  bool given = TryChar(c, ',');
  return (given ? CompileExprOfType(c, b, kTypeLogical) : EmitTrue(c, b)) && ExpectChar(c, ')');
}

bool LoadFields(TModuleBase* context, void* args) {
  auto* r = static_cast<FieldArgs*>(args);
  PStr version;
  GetCodeVersion(context, version);
  uint8_t form = 0;
  // Code older than "1.005" has no form byte and is read as the bracket form. The versions are
  // compared as text, which works while their digits line up.
  if (version.View() >= "1.005") {
    const uint8_t* f = TakeCode(context, 1);
    if (!f) return false;
    form = *f;
  }
  std::vector<PStr> names;
  if (form == 1) {
    unsigned char v[256] = {};
    if (!LoadValue(context, v, 256, kTypeString)) return false;
    names = SplitNames(v);
  } else {
    const uint8_t* countBytes = TakeCode(context, 2);
    if (!countBytes) return false;
    uint16_t count = uint16_t(countBytes[0] | countBytes[1] << 8);
    for (uint16_t i = 0; i < count; ++i) {
      PStr name;
      if (!ReadCodeString(context, name)) return false;
      names.insert(names.begin(), name);
    }
  }
  // The logical value is read even when no names were given, since the compiler writes it in that
  // case too.
  uint8_t value = 1;
  if (!LoadLogical(context, value)) return false;
  // A name string counts as given even when it is empty; a bracket form with no names leaves the
  // record without a list.
  bool any = form == 1 || !names.empty();
  if (any && !NameFields(context, names, *r, false)) return false;
  r->invert = !value;
  return true;
}

struct StopArgs {
  uint8_t value;
};

bool InterpretStop(TModuleBase* context, void* args) {
  auto* r = static_cast<StopArgs*>(args);
  M* m = TextModule(context);
  r->value = 1;
  // The brackets are optional: without them the statement is complete and its value stays true.
  if (!m || !TryChar(m, '(')) return m != nullptr;
  bool value = true;
  if (!EvalCondition(m, value) || !ExpectChar(m, ')')) return false;
  r->value = value;
  return true;
}

// The leading byte tells LoadStop whether a logical value follows. Unlike the field statement, an
// omitted argument is not written as a constant.
bool CompileStop(C* c, B* b) {
  if (!TryChar(c, '(')) return b->AppendByte(0);
  return b->AppendByte(1) && CompileExprOfType(c, b, kTypeLogical) && ExpectChar(c, ')');
}

bool LoadStop(TModuleBase* context, void* args) {
  auto* r = static_cast<StopArgs*>(args);
  r->value = 1;
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  return !*given || LoadLogical(context, r->value);
}

//--- ВВОД_ТЕКСТА (list [, label [, title [, options [, height [, width [, maximal length]]]]]])

struct TextArgs {
  // The program's own list: the run routine reads it and may write the edited text back, but does
  // not free it.
  TListObject* list;
  unsigned char label[256], title[256], options[256];
  int32_t height, width, maxLength;
};

constexpr int32_t kTextWidth = 50, kTextHeight = 15;
// The presence byte of compiled code: the parts after the list.
enum : uint8_t { kHasLabel = 0x01, kHasTitle = 0x02, kHasOptions = 0x04, kHasHeight = 0x08, kHasWidth = 0x10,
                 kHasMaxLength = 0x20 };
// In argument order, shared by all three routines below; reordering it would change the meaning of
// source text and of compiled code alike.
constexpr uint8_t kTextParts[] = {kHasLabel, kHasTitle, kHasOptions, kHasHeight, kHasWidth, kHasMaxLength};

// Clears the whole record first, so omitted strings are empty and an omitted maximal length is 0.
void TextDefaults(TextArgs& r) {
  r = TextArgs{};
  r.height = kTextHeight;
  r.width = kTextWidth;
}

// Relies on the bit values: the three string parts lie below kHasHeight and the three numbers from
// it upwards.
bool IsNumberPart(uint8_t part) { return part >= kHasHeight; }

unsigned char* TextPart(TextArgs& r, uint8_t part) {
  return part == kHasLabel ? r.label : part == kHasTitle ? r.title : r.options;
}

int32_t& NumberPart(TextArgs& r, uint8_t part) {
  return part == kHasHeight ? r.height : part == kHasWidth ? r.width : r.maxLength;
}

bool InterpretTextArgs(TModuleBase* context, void* args) {
  auto& r = *static_cast<TextArgs*>(args);
  TextDefaults(r);
  M* m = TextModule(context);
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeList)) return false;
  r.list = ListOfValue(v);
  for (uint8_t part : kTextParts) {
    // Arguments are positional, so the first missing comma ends them; to give a height, a program
    // must also give the label, title and options.
    if (!TryChar(m, ',')) break;
    if (IsNumberPart(part)) {
      unsigned char n[10] = {};
      if (!EvalNumberArg(m, n)) return false;
      NumberPart(r, part) = WholeNumber32(Num(n));
    } else if (!EvalArgOfType(m, TextPart(r, part), kTypeString)) {
      return false;
    }
  }
  return ExpectChar(m, ')');
}

bool CompileTextArgs(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeList)) return false;
  int32_t presentAt = b->Size();
  if (!b->AppendByte(0)) return false;
  uint8_t present = 0;
  for (uint8_t part : kTextParts) {
    if (!TryChar(c, ',')) break;
    if (!CompileExprOfType(c, b, IsNumberPart(part) ? kTypeNumber : kTypeString)) return false;
    // Each part given adds its bit: a label and a title alone leave 0x03, and the byte reserved
    // after the list is patched with that.
    present |= part;
  }
  b->Data()[presentAt] = present;
  return ExpectChar(c, ')');
}

bool LoadTextArgs(TModuleBase* context, void* args) {
  auto& r = *static_cast<TextArgs*>(args);
  TextDefaults(r);
  unsigned char v[256] = {};
  if (!LoadValue(context, v, 256, kTypeList)) return false;
  r.list = ListOfValue(v);
  const uint8_t* present = TakeCode(context, 1);
  if (!present) return false;
  for (uint8_t part : kTextParts) {
    // A part whose bit is clear has no bytes in the code and keeps its default.
    if (!(*present & part)) continue;
    if (IsNumberPart(part)) {
      long double n = 0;
      if (!LoadNumber(context, n)) return false;
      NumberPart(r, part) = WholeNumber32(n);
    } else if (!LoadValue(context, TextPart(r, part), 256, kTypeString)) {
      return false;
    }
  }
  return true;
}

bool HasOption(const unsigned char* options, char letter) {
  for (char c : Text(options))
    if (c == letter || c == letter - 'A' + 'a') return true;
  return false;
}

}  // namespace

void SetInputDialogs(const TInputDialogs& dialogs) { gDialogs = dialogs; }
const TInputDialogs& InputDialogs() { return gDialogs; }

bool builtins::RegisterInputGroups() {
  // Groups 18 and 73 share one compiler, so their code is identical; they differ only in the flag
  // that decides what a cancel does. The record sizes must match what the routines cast args to,
  // and registration ends at the first group refused.
  return RegisterArgGroup(17, InterpretQuestion, CompileQuestion, LoadQuestion, sizeof(QuestionArgs)) &&
         RegisterArgGroup(18, InterpretValue, CompileValueArgs, LoadValueArgs, sizeof(ValueArgs)) &&
         RegisterArgGroup(73, InterpretValueOrEmpty, CompileValueArgs, LoadValueOrEmpty, sizeof(ValueArgs)) &&
         RegisterArgGroup(155, InterpretTextArgs, CompileTextArgs, LoadTextArgs, sizeof(TextArgs)) &&
         RegisterArgGroup(151, InterpretMessage, CompileMessage, LoadMessage, sizeof(char*)) &&
         RegisterArgGroup(38, InterpretFields, CompileFields, LoadFields, sizeof(FieldArgs)) &&
         RegisterArgGroup(107, InterpretStop, CompileStop, LoadStop, sizeof(StopArgs)) && RegisterChoiceGroups();
}

namespace builtins {

bool RunQuestion(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto* r = static_cast<QuestionArgs*>(args);
  std::unique_ptr<char, decltype(&CStrDispose)> text(r->text, &CStrDispose);
  // The local owner frees the text on return; clearing the record keeps the same pointer from
  // being released a second time.
  r->text = nullptr;
  SetLogical(result, Ask(context, text ? text.get() : "", r->defaultYes != 0));
  return true;
}

bool RunMessage(TModuleBase* context, void* args, void*, uint8_t*) {
  char*& text = *static_cast<char**>(args);
  std::unique_ptr<char, decltype(&CStrDispose)> owned(text, &CStrDispose);
  text = nullptr;
  // An empty list leaves a nil text, and the box is then shown with an empty string in its place.
  char empty[1] = "";
  ShowMessageBoxZ(GetLiveDialogParent(context), owned ? owned.get() : empty, kMessageKind);
  return true;
}

bool RunInputValue(TModuleBase* context, void* args, void* result, uint8_t* type) {
  std::unique_ptr<TInputValueArgs> a(static_cast<ValueArgs*>(args)->a);
  // Ownership moves out of the record before the dialog runs, so the arguments are freed once on
  // each way out.
  static_cast<ValueArgs*>(args)->a = nullptr;
  return a && RunValueInput(context, *a, result, type);
}

bool RunInputText(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto& r = *static_cast<TextArgs*>(args);
  if (!r.list) {
    ExpectedTypesError(context, Bit(kTypeList));
    return false;
  }
  TInputTextArgs a;
  a.Label = Text(r.label);
  a.Title = Text(r.title);
  a.ReadOnly = HasOption(r.options, 'R');
  // With the letter L the items are joined by line breaks and the edited text is assigned back
  // with the same flag; without it they are joined with nothing between them.
  bool lines = HasOption(r.options, 'L');
  a.Width = r.width;
  a.Height = r.height;
  a.MaxLength = r.maxLength;
  char* text = lines ? r.list->JoinAll("\r\n") : r.list->JoinText("");
  // The joined text may be null, in which case the dialog starts empty.
  if (text) a.Text = text;
  CStrDispose(text);
  TInputOutcome outcome = gDialogs.RunText ? gDialogs.RunText(context, a) : TInputOutcome::Failed;
  if (outcome == TInputOutcome::Failed) {
    RunErrorText(context, kNoDialog);
    return false;
  }
  bool ok = outcome == TInputOutcome::Ok;
  SetLogical(result, ok);
  SetDialogResult(ok);
  // The list changes only after OK in an editable dialog; a cancel or the option R leaves its
  // items as they were.
  if (ok && !a.ReadOnly) r.list->AssignTextEx(a.Text.c_str(), lines);
  return true;
}

bool RunInputFields(TModuleBase* context, void* args, void*, uint8_t*) {
  auto* r = static_cast<FieldArgs*>(args);
  std::unique_ptr<std::vector<TFieldDesc*>> named(r->named);
  r->named = nullptr;
  TGraphHost* host = FindFormHost(context);
  // With no form to fill in, the statement succeeds and does nothing.
  if (!host) return true;
  std::vector<TFieldDesc*> fields;
  if (named) {
    if (!r->invert) {
      fields = *named;
    } else if (host->Fields) {
      // Walks the form's own field list, so the remaining fields keep the form's order. Of fields
      // A, B and C with B named, A and C are collected.
      for (int32_t i = 0; i < host->Fields->Count; ++i) {
        TFieldDesc* f = host->Fields->ItemAt(i);
        bool isNamed = false;
        for (TFieldDesc* n : *named) isNamed = isNamed || n == f;
        if (!isNamed) fields.push_back(f);
      }
    }
  }
  // No list, or one that ends up empty, means every field.
  TLexerState saved;
  // The lexer state is put back after the form input, so the program continues from the place
  // where the statement left it.
  SaveLexerState(saved);
  TRunState* state = GetRunState(context);
  if (state) state->inputShown = 1;
  bool confirmed = host->RunInput(fields.empty() ? nullptr : &fields);
  // Written in both cases: a confirmed input clears a stop flag that was set earlier, and an
  // unconfirmed one sets it.
  if (state) state->stop = confirmed ? 0 : 1;
  RestoreLexerState(saved);
  return true;
}

bool RunStopInput(TModuleBase* context, void* args, void*, uint8_t*) {
  // Passes the logical argument on to the form; outside a form the statement does nothing and
  // still succeeds.
  if (TGraphHost* host = FindFormHost(context)) host->StopInput(static_cast<StopArgs*>(args)->value != 0);
  return true;
}

}  // namespace builtins
