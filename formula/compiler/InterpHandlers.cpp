// Handlers called on a module that interprets its text directly: the call is
// an expression of the module, so the handler sees the module's libraries,
// objects and variables as the program's own statements do.
#include <cstring>
#include <string>

#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/InterpInternal.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

namespace {

int32_t gHandlerVariables = 0;

std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

// A name read with nothing after it: the reader must not take a "." or "!"
// of whatever text it held as a member of the name.
bool AccessAlone(TModuleBase* module, const std::string& name, void* value, bool write, uint8_t& type) {
  TLexerState saved;
  SaveLexerState(saved);
  PStr empty;
  SetReaderText(empty.b, 1);
  PStr n{std::string_view(name)};
  bool ok = EvalNameRef(module, n.b, value, write, type);
  RestoreLexerState(saved);
  return ok;
}

}  // namespace

std::string HandlerCallText(const unsigned char* library, const unsigned char* function, const unsigned char* object) {
  std::string text = "[\"";
  for (char ch : Str(library)) {
    text += ch;
    if (ch == '"') text += '"';
  }
  text += "\"].";
  if (object && object[0]) text += Str(object) + ".";
  return text + Str(function);
}

std::string NextHandlerVariable() { return "__TmpVar" + std::to_string(++gHandlerVariables); }

int32_t LastHandlerVariableNumber() { return gHandlerVariables; }

bool HandlerValueFits(uint8_t expected, uint8_t got) {
  if (expected == kTypeString) return got == kTypeString || got == kTypeDefinition || got == kTypeRequisite;
  return got == expected;
}

bool CallLibFunctionDirect(TModuleBase* module, uint8_t type, void* value, bool& answer, TFormulaObject* object,
                           const unsigned char* function, const unsigned char* library) {
  answer = false;
  auto* m = dynamic_cast<TFormulaModule*>(module);
  if (!m || !function || !function[0]) return false;
  // The program is running: its libraries stay as its statements loaded them.
  // Whatever the next run of the program needs is put back afterwards, and
  // the call's variable goes with the call: a window calls handlers for every
  // edit.
  struct TCallScope {
    TFormulaModule* m;
    uint8_t preparation;
    PStr name;
    ~TCallScope() {
      m->NeedsPreparation = preparation;
      int32_t at;
      if (m->Locals && m->Locals->FindByName(name.b, at)) m->Locals->AtFree(at);
    }
  };
  const std::string variable = NextHandlerVariable();
  TCallScope scope{m, m->NeedsPreparation, PStr(variable)};
  m->NeedsPreparation = 0;
  uint8_t t = type;
  if (!AccessAlone(m, variable, value, true, t)) return false;
  PStr objectName;
  if (object) object->GetName(objectName);
  const std::string text = HandlerCallText(library, function, object ? objectName.b : nullptr) + "(" + variable + ")";
  unsigned char result[256] = {};
  uint8_t resultType = kTypeLogical;
  // The text names this call's variable: no other call evaluates it again.
  if (!EvalExprTextOnce(m, text.c_str(), result, resultType)) return false;
  if (!result[0]) return true;
  unsigned char back[256] = {};
  uint8_t got = 0;
  if (!AccessAlone(m, variable, back, false, got) || !HandlerValueFits(type, got)) return false;
  std::memcpy(value, back, sizeof back);
  answer = true;
  return true;
}
