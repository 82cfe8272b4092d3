#pragma once
// The program database connection: the one engine database handle through
// which programs of the blank language reach tables and SQL, pointed at the
// data folder, and the reports of engine results for the program objects.
#include <cstdint>

#include "dbengine/DbEngine.h"

class TModuleBase;

// Opened on a program's first use after the built-ins start, closed before they are freed.
bool OpenProgramDb();
// From the start of the built-ins: the connection opens on a program's first use.
void ArmProgramDb();
void CloseProgramDb();
// Points the open handle at the data folder again (the folder changed).
void RepointProgramDb();
void ReopenProgramDb();
bool IsProgramDbActive();
// Nil while the connection is not usable.
DbeDatabase* ProgramDbHandle();
// Typographic quotes stay as they are while this is set.
bool ProgramDbQuoteOff();

// An exception left an engine call: "the system is unstable" at level 4 on the
// module, or in a box without one.
void ReportEngineException(TModuleBase* module);
// True for 0; otherwise the engine's text of the code, with " (name)" when a
// name is given, reported like an exception, and false.
bool CheckDbConnResult(TModuleBase* module, DbeResult code, const char* name);
inline bool CheckDbConnResultNoName(TModuleBase* module, DbeResult code) {
  return CheckDbConnResult(module, code, nullptr);
}

namespace builtins {
bool RegisterProgramDbGroups();
}  // namespace builtins
