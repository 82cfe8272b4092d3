#pragma once
// The dialog "Настройка компилятора": the option bits of a compiler settings
// record, the program-wide one (source programs and libraries) or a blank's
// own copy. The editors open it with their command 1009.
#include <cstdint>

#include "formula/compiler/CompilerOptions.h"

class TUiObject;

constexpr uint16_t kCmCompilerOptions = 1009;

// Runs the dialog on the record; true on OK. Only the option bits it shows
// change, in memory: its debug-information box stands for bits 0 and 1
// together; the other bits and the sizes stay. Cancel leaves the record alone.
bool ShowCompilerOptions(TUiObject* owner, TCompilerSettings& record);
// The dialog on the program-wide record, which the configuration file keeps.
bool ShowProgramCompilerOptions(TUiObject* owner);
