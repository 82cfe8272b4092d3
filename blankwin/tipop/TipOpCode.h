#pragma once
// The modules made for a typical operation: its text interpreted (kind 1),
// its text compiled (kind 2) or its compiled code run (kind 3). A definition
// with a code name is compiled into the code folder; its input fields and
// labels go beside the code into a "VFX" file, which the compiled run reads
// in place of the text.
#include <cstdint>
#include <string>

class TModuleBase;
class TTipOpDef;
class TTipOpGraphHost;

enum : int { kTipOpInterpreted = 1, kTipOpCompiler = 2, kTipOpCode = 3 };

// Nil on failure (a code file that cannot be loaded is shown to the user).
TModuleBase* LoadTipOpCode(int kind, TTipOpDef* def);

// The code file of the definition (its CodeName becomes that name) and the
// input-field file beside it.
std::string TipOpCodeFile(TTipOpDef* def);
std::string TipOpFieldsFile(const std::string& codeFile);

// True when the definition must be compiled; undecided when the check cannot tell.
bool CheckTipOpCode(TTipOpDef* def, bool undecided);
// Compiles when the code is missing or stale; false only when that compile failed.
bool EnsureTipOpCode(TTipOpDef* def);
bool CompileTipOp(TTipOpDef* def, uint32_t flags);
// An interpreted definition passes; otherwise compiled as the editors compile.
bool CompileTipOpForEditor(TTipOpDef* def);
// 0 compiled, 1 failed, 2 up to date (only with check), 3 interpreted.
int CompileTipOpIfNeeded(TTipOpDef* def, bool check, uint32_t flags);

bool SaveTipOpFields(TTipOpGraphHost* host, const std::string& fileName);
bool LoadTipOpFields(TTipOpGraphHost* host, const std::string& fileName, bool fromDos);

// Batch compilation of typical operations ("Компиляция всех типовых операций").
void InstallTipOpBatch();
