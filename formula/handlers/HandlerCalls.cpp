#include "formula/handlers/HandlerCalls.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/TTypedValue.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

constexpr uint16_t kTextCannotRunLine = 14852, kTextTypeMismatch = 14632;

std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

std::string ResultName() { return "__ОТВЕТ"_ru; }

// The value as the language writes it in a program; false for a type that has no written form.
bool ValueLiteral(uint8_t type, const void* value, std::string& out) {
  PStr text;
  switch (type) {
    case kTypeString: case kTypeDefinition: case kTypeRequisite:
      BlankStringLiteral(static_cast<const unsigned char*>(value), text);
      break;
    case kTypeNumber: case kTypeDate: case kTypeLogical:
      TypedValueToText(value, type, text);
      break;
    case kTypeTime: {
      // A time has no literal: it is written as the call that makes it.
      TimeSecs t = 0;
      std::memcpy(&t, value, sizeof t);
      if (t < 0 || t / 3600 > 255) return false;
      out = "ВРЕМЯ("_ru + std::to_string(t / 3600) + ", " + std::to_string(t / 60 % 60) + ", " + std::to_string(t % 60) + ")";
      return true;
    }
    default:
      return false;
  }
  out = std::string(text.View());
  return !out.empty();
}

TTypedValue* FindProgramVariable(TFormulaProgram* program, const std::string& name) {
  std::string wanted = trw::Upper(name);
  for (TVarSegment* s : {program->LocalVars, program->CommonVars})
    for (int32_t i = 0; s && i < s->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(s->At(i));
      PStr n;
      v->GetName(n);
      if (trw::Upper(std::string(n.View())) == wanted) return v;
    }
  return nullptr;
}

struct ProgramDeleter {
  void operator()(TFormulaProgram* p) const { delete p; }
};
using ProgramPtr = std::unique_ptr<TFormulaProgram, ProgramDeleter>;

// The bracket around every call: the reader is the program's one reader, so a
// call compiled while a formula text is being read must give it back as it was.
class THandlerCall {
 public:
  THandlerCall() { SaveLexerState(reader_); }
  ~THandlerCall() {
    // A stop statement inside a handler ends the handler only.
    gLangAbort = false;
    RestoreLexerState(reader_);
  }
  THandlerCall(const THandlerCall&) = delete;
  THandlerCall& operator=(const THandlerCall&) = delete;

 private:
  TLexerState reader_;
};

// The one routine every handler call and code line goes through: the lines are
// compiled as a program and run for the owner under the name. Compile and run
// errors are shown once, by the compiler's and the run's own boundary; a
// failure nothing reported (the program could not be made) is shown as the
// line that could not run. Nil when it was not compiled.
ProgramPtr RunProgramLines(TUiObject* owner, const std::string& name, const std::vector<std::string>& lines,
                           uint8_t runFlags, bool& ran) {
  ran = false;
  auto cannotRun = [&] {
    ShowErrorBox(owner, trw::UiText(kTextCannotRunLine) + " " + (lines.empty() ? std::string() : lines.back()));
    return nullptr;
  };
  TFormulaCompiler* c = TFormulaCompiler::Create(owner, TFormulaCompiler::kMain);
  if (!c) return cannotRun();
  PStr moduleName{std::string_view(name)};
  SetModuleName(c, moduleName);
  for (const std::string& l : lines) c->AddLine(PStr(std::string_view(l)));
  c->AddLine(PStr("КОНЕЦ"_ru));
  SetWholeTextIsFormula(c, true);
  bool compiled = CompileFormula(c);
  if (!compiled) {
    ShowRunErrors(c);
    delete c;
    return nullptr;
  }
  ProgramPtr program(TFormulaProgram::Create(owner, c->Code));
  c->Code = nullptr;
  delete c;
  if (!program) return cannotRun();
  SetModuleName(program.get(), moduleName);
  program->NoWait = (runFlags & 1) ? 1 : 0;
  ran = RunModule(program.get());
  return program;
}

bool Usable(TModuleBase* module) {
  if (!module) return false;
  uint8_t engine = module->GetEngine();
  return engine == 1 || engine == 3;
}

// A module that runs compiled code calls the blank's compiled call where there
// is one: it reaches the module's own functions and the caller's object.
bool RunsCallCode(const THandlerRef& h) { return h.Module->GetEngine() == 3 && h.CallCode; }

std::string CallName(const THandlerRef& h) {
  std::string name = Str(h.Name);
  return name.empty() ? Str(h.Function) : name;
}

// The call with the value in the named variable: `variable = value`, then the
// handler's answer; the variable read back when the answer is true.
bool CallWithValue(const THandlerRef& h, const std::string& variable, uint8_t type, void* value, bool& answer,
                   TFormulaObject* object) {
  answer = false;
  // A handler runs in a program of its own: the caller's objects are not there to call.
  if (!Usable(h.Module) || object) return false;
  std::string literal;
  if (!ValueLiteral(type, value, literal)) return false;
  THandlerCall bracket;
  std::vector<std::string> lines = {variable + " = " + literal,
                                    ResultName() + " = " + HandlerCallText(h.Library, h.Function) + "(" + variable + ")"};
  bool ran = false;
  ProgramPtr program = RunProgramLines(GetOwnerWindow(h.Module), CallName(h), lines, 0, ran);
  if (!program || !ran) return false;
  TTypedValue* result = FindProgramVariable(program.get(), ResultName());
  if (!result || result->Kind != kTypeLogical) {
    ShowErrorBox(GetOwnerWindow(h.Module), trw::UiText(kTextTypeMismatch) + " " + CallName(h));
    return false;
  }
  answer = result->Data[0] != 0;
  if (!answer) return true;
  TTypedValue* back = FindProgramVariable(program.get(), variable);
  unsigned char data[256] = {};
  uint8_t got = 0;
  if (!back || !back->GetValue(data, got) || !HandlerValueFits(type, back->Kind)) {
    answer = false;
    return false;
  }
  std::memcpy(value, data, sizeof data);
  return true;
}

}  // namespace

int32_t LastHandlerTempNumber() { return LastHandlerVariableNumber(); }

bool CallLibFunction(const THandlerRef& handler, uint8_t type, void* value, bool& answer, TFormulaObject* object) {
  answer = false;
  if (!Usable(handler.Module)) return false;
  if (RunsCallCode(handler)) {
    THandlerCall bracket;
    const bool ran = CallCodeFunctionWithValue(handler.Module, handler.CallCode, object, answer, type, value);
    if (!ran) {
      answer = false;
      ShowRunErrors(handler.Module);
    }
    return ran;
  }
  return CallWithValue(handler, NextHandlerVariable(), type, value, answer, object);
}

bool CallLibFunctionOnVar(const THandlerRef& handler, const unsigned char* variable, uint8_t type, void* value,
                          bool& answer) {
  answer = false;
  std::string name = Str(variable);
  if (name.empty() || name.size() > 31) return false;
  return CallWithValue(handler, name, type, value, answer, nullptr);
}

bool CallLibFunction3(const THandlerRef& handler, const unsigned char* text1, const unsigned char* text2,
                      uint8_t runFlags, const unsigned char* text3) {
  if (!Usable(handler.Module)) return false;
  if (RunsCallCode(handler)) {
    THandlerCall bracket;
    auto* m = static_cast<TFormulaModule*>(handler.Module);  // engine 3: a compiled module
    const uint8_t noWait = m->NoWait;
    m->NoWait |= (runFlags & 1);
    const bool ran = CallCodeFunction3(m, handler.CallCode, text1, text2, text3);
    m->NoWait = noWait;
    if (!ran) ShowRunErrors(m);
    return ran;
  }
  // No library or no function is no call at all.
  if (!handler.Library || !handler.Library[0] || !handler.Function || !handler.Function[0]) return false;
  THandlerCall bracket;
  std::string args;
  for (const unsigned char* t : {text1, text2, text3}) {
    PStr literal;
    BlankStringLiteral(t ? t : PStr().b, literal);
    if (!args.empty()) args += ", ";
    args += std::string(literal.View());
  }
  bool ran = false;
  RunProgramLines(GetOwnerWindow(handler.Module), Str(text1).empty() ? CallName(handler) : Str(text1),
                  {HandlerCallText(handler.Library, handler.Function) + "(" + args + ")"}, runFlags, ran);
  return ran;
}

bool CallEventHandler(TUiObject* owner, const THandlerRef& column, TFormulaObject* object, uint8_t type, void* value,
                      uint8_t requiredObjectType) {
  if (requiredObjectType && (!object || object->Kind != requiredObjectType)) return false;
  if (!Usable(column.Module)) return false;
  TUiObject* previous = SetOwnerWindow(column.Module, owner);
  bool answer = false;
  bool ran = CallLibFunction(column, type, value, answer, object);
  SetOwnerWindow(column.Module, previous);
  return ran && answer;
}

bool AskEventHandler(TUiObject* owner, const THandlerRef& column) {
  unsigned char empty[256] = {};
  return CallEventHandler(owner, column, nullptr, kTypeString, empty, 0);
}

bool CallFieldHandler(TUiObject* owner, const THandlerRef& field, uint8_t type, bool& answer, void* value) {
  answer = false;
  if (!Usable(field.Module)) return false;
  TUiObject* previous = SetOwnerWindow(field.Module, owner);
  bool ran = CallLibFunction(field, type, value, answer, nullptr);
  SetOwnerWindow(field.Module, previous);
  return ran;
}

bool RunCodeLine(TUiObject* owner, const std::string& line, uint8_t runFlags) {
  if (line.empty()) return false;
  THandlerCall bracket;
  bool ran = false;
  RunProgramLines(owner, line, {line}, runFlags, ran);
  return ran;
}

bool EvalCodeLine(TUiObject* owner, const std::string& line, void* value, uint8_t& type) {
  std::memset(value, 0, 256);
  if (line.empty()) return false;
  THandlerCall bracket;
  bool ran = false;
  ProgramPtr program = RunProgramLines(owner, line, {ResultName() + " = " + line}, 0, ran);
  if (!program || !ran) return false;
  TTypedValue* result = FindProgramVariable(program.get(), ResultName());
  uint8_t got = result ? result->Kind : 0;
  if (!result || (type && got != type)) {
    PStr wanted, given;
    TypeNameOf(type, wanted);
    TypeNameOf(got, given);
    ShowErrorBox(owner, trw::UiText(kTextTypeMismatch) + " " + std::string(wanted.View()) + " " + std::string(given.View()));
    return false;
  }
  uint8_t asked = 0;
  unsigned char data[256] = {};
  if (!result->GetValue(data, asked)) return false;
  std::memcpy(value, data, sizeof data);
  type = got;
  return true;
}
