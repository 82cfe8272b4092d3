#pragma once
// Handlers: functions of blank-language libraries named by library and
// function, which blanks, list windows, typical operations and the program's
// event hooks call. Every call is one short program, `["library"].function(...)`
// compiled and run on a module of its own for the caller's window, so a
// handler reaches its library the same way whichever engine runs the caller,
// and a stop statement inside it ends only the handler. The caller's value is
// handed over in a temporary variable and taken back only when the handler
// answers true.
#include <cstdint>
#include <string>

#include "core/PStr.h"

class TUiObject;
class TModuleBase;
class TFormulaObject;
class TByteBlock;

// What a caller names for one handler: the name (event, column, parameter) is
// the one errors inside the call are reported under.
struct THandlerRef {
  const unsigned char* Name = nullptr;
  const unsigned char* Library = nullptr;
  const unsigned char* Function = nullptr;
  TModuleBase* Module = nullptr;     // runs the call; its owner window owns the handler's windows
  // The blank's compiled call (a function index of the module's code): used
  // when the module runs compiled code; otherwise the call is compiled from
  // library and function.
  TByteBlock* CallCode = nullptr;
};

// The value buffer (256 bytes, the language's layout) goes in as the handler's
// argument; answer: what the handler answered. True when the call ran; the
// value is taken back only when the answer is true and its type fits (an
// expected string takes definitions and requisites too). Without compiled call
// code the handler runs in a program of its own, where the caller's objects
// are not: a call on an object then does not run.
bool CallLibFunction(const THandlerRef& handler, uint8_t type, void* value, bool& answer,
                     TFormulaObject* object = nullptr);
// The same with the value in a variable of the caller's name (a field's function).
bool CallLibFunctionOnVar(const THandlerRef& handler, const unsigned char* variable, uint8_t type, void* value,
                          bool& answer);
// Three texts as arguments; the function's result is dropped. runFlags: 1 the
// call comes from a timer and shows no wait window.
bool CallLibFunction3(const THandlerRef& handler, const unsigned char* text1, const unsigned char* text2,
                      uint8_t runFlags, const unsigned char* text3);
// A list column's handler for the owner window: true only when it ran and
// answered true. A required object type (0: none) the object must have.
bool CallEventHandler(TUiObject* owner, const THandlerRef& column, TFormulaObject* object, uint8_t type, void* value,
                      uint8_t requiredObjectType);
bool AskEventHandler(TUiObject* owner, const THandlerRef& column);
bool CallFieldHandler(TUiObject* owner, const THandlerRef& field, uint8_t type, bool& answer, void* value);

// One line of the blank language run for the owner window (the hooks and the
// user-defined actions). runFlags as above. The errors of a line that fails
// are shown once.
bool RunCodeLine(TUiObject* owner, const std::string& line, uint8_t runFlags = 0);
// The line as an expression of the given type (0 any); the value in value
// (256 bytes). A value of another type is reported as a type mismatch.
bool EvalCodeLine(TUiObject* owner, const std::string& line, void* value, uint8_t& type);

// The number the last call's temporary variable carried (program-wide, never reset).
int32_t LastHandlerTempNumber();
