#pragma once
// The module of the blank language a window runs or compiles its program with,
// made by kind: 1 the direct interpreter, 2 the compiler, 3 the compiled code
// of the document's code file.
#include <cstdint>
#include <string>
#include <string_view>

#include "formula/runtime/CodeNames.h"

class TUiObject;
class TModuleBase;
class TFormulaModule;

enum : int { kModuleInterpreter = 1, kModuleCompiler = 2, kModuleCode = 3 };

// The editor windows hand their text to a module through this; until one is
// installed no text can be taken.
using TEditorTextSource = bool (*)(TUiObject* editor, TFormulaModule* module);
void SetEditorTextSource(TEditorTextSource source);
bool TakeEditorText(TUiObject* editor, TFormulaModule* module);

// Nil after failure; only a code file that cannot be loaded is shown to the user.
TModuleBase* CreateModuleByKind(int kind, TUiObject* owner, const unsigned char* moduleName,
                                std::string_view fileName);
// Frees the module (compiled code with its code file); the variable becomes nil.
void FreeModuleByKind(TModuleBase*& module);
