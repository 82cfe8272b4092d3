#pragma once
// Jumps to the definition of a function or variable in a library: the library
// is read as the compiler reads it, the current place is remembered, and the
// library editor opens at the definition's line.
#include <windows.h>

#include <string>

// fallback: a definition not found in the library is searched for in all the
// libraries (the output panes' find in files). Otherwise, and when no search
// can start, a warning names what was not found.
void GoToFunctionDefinition(HWND owner, const std::string& library, const std::string& function, bool fallback);
void GoToVariableDefinition(HWND owner, const std::string& library, const std::string& variable, bool fallback);

// The request of blank objects and events to show a function's definition.
class TDefinitionJump {
 public:
  std::string Library, Name;  // short strings: at most 255 characters each
  static TDefinitionJump* Create(const std::string& library, const std::string& name);
  // Opens the library editor at the function, or at the library's start when
  // the function is not in it; warns when the library is missing.
  void Execute();
};
