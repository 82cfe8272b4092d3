#pragma once
// What the interpreter's files share among themselves.
#include <cstdint>

class TModuleBase;
class TFormulaModule;
class TTypedValue;
struct TPlainNames;

// Error positions are the reader's.
void SyncReaderPosition(TFormulaModule* module);
bool EvalDefinition(TModuleBase* module, TTypedValue* item, void* value, uint8_t& type);
// The name reader of expressions: 1 found, 0 unknown, -1 failed after a report.
int ReadNameForExpression(TFormulaModule* module, const unsigned char* name, void* value, uint8_t& type);
// A name that AccessVariable reads straight from a local or common variable of
// the module (no graph argument, object, definition or requisite); nil otherwise.
TTypedValue* PlainVariable(TFormulaModule* module, const unsigned char* name);
// The lists PlainVariable and the hidden built-ins rest on.
void PlainNames(TFormulaModule* module, TPlainNames& names);
// EvalExprText for a text that is never evaluated again (a handler's call
// names a variable of its own): no plan is followed, noted or kept for it.
bool EvalExprTextOnce(TModuleBase* module, const char* text, void* value, uint8_t& type);
