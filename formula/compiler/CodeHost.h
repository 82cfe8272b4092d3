#pragma once
// What blank windows, hooks and bridges call on a compiled program besides a
// run: single expressions of output items and compiled handlers on a value.
// The module is the program (or a module of its calls); nothing here runs
// on any other module.
#include <cstdint>

class TModuleBase;
class TByteBlock;
class TFormulaObject;

// The expression in code on a temporary module; type 0 when it fails.
bool EvalCodeFragment(TModuleBase* module, const uint8_t* code, uint32_t size, uint8_t& type, void* value);
// The same without messages; true only when no error arose meanwhile.
bool EvalCodeFragmentQuiet(TModuleBase* module, const uint8_t* code, uint32_t size, uint8_t& type,
                           void* value);
// A handler's code: its parameter's reference and the index of a logical
// function of one by-reference parameter. The parameter takes value; when the
// function answers true, value takes back what the parameter holds at its end.
bool RunCodeHandler(TModuleBase* module, TByteBlock* handler, TFormulaObject* object, bool& answer,
                    void* value, uint8_t valueType);
// The same for a block of only a function index, over a value of its own.
bool CallCodeFunctionWithValue(TModuleBase* module, TByteBlock* function, TFormulaObject* object, bool& answer,
                               uint8_t valueType, void* value);
// A field's handler on the field's current value. By host: the field of the
// module's input-field host gives its type and the value its control shows;
// otherwise the blank's field of that name gives both. valueType becomes the
// type of the value in value. When the handler answers true and the value came
// from the blank, the value it ends with is written back to the field. True
// when the handler ran and any write-back succeeded.
bool CallFieldHandler(TModuleBase* module, const unsigned char* field, TByteBlock* handler, bool& answer,
                      bool byHost, uint8_t& valueType, void* value);
// The call of a handler that the program's compilation kept under the name
// (a blank's event under "_M:" and the event's name); nil when there is none.
TByteBlock* CompiledHandlerCall(TModuleBase* module, const unsigned char* name);
// The function the handler code names, with three texts as its arguments.
bool CallCodeFunction3(TModuleBase* module, TByteBlock* handler, const unsigned char* a, const unsigned char* b,
                       const unsigned char* c);
