#pragma once
// Source programs (SRC): compiled to code of kind 4 and run on their own,
// without a blank. A program run by name is compiled first when its code is
// missing or out of date; copies starting together compile it once.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

class TUiObject;
class TFormulaModule;

// Lines of the file (866 converted unless its options say Windows), trailing
// blanks cut, a line of one zero character skipped, and КОНЕЦ appended.
bool LoadSourceText(TFormulaModule* module, std::string_view sourceFile);
bool CompileSource(TUiObject* owner, std::string_view sourceFile, const unsigned char* moduleName,
                   uint32_t flags, bool fromFile);
bool RunSourceCode(TUiObject* owner, std::string_view codeFile, std::string_view sourceFile,
                   const unsigned char* moduleName);
bool RunProgramByName(TUiObject* owner, std::string_view name, const unsigned char* moduleName);
bool CompileAndRunSource(TUiObject* owner, std::string_view name, const unsigned char* moduleName,
                         bool fromFile);
bool CompileSourceFromEditor(TUiObject* owner, std::string_view name, const unsigned char* moduleName,
                             bool fromFile, bool waitAtEnd);
// 0 compiled, 1 failed, 2 up to date (with minimal, only compiled when needed).
int CompileSourceForBatch(TUiObject* owner, std::string_view sourcePath, const unsigned char* moduleName,
                          uint32_t flags, bool minimal, bool fromFile);
// Every function of the library compiles: each on its own, the first failure ends it.
bool CheckLibrary(TUiObject* owner, const unsigned char* libraryName);
// The compile flags that development mode adds; set by the batch settings.
void SetDevelopFlags(uint32_t flags);
