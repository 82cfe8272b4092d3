#pragma once
// ЭЛЕКТРОННАЯ_ТАБЛИЦА, the spreadsheet statement of the blank language.
#include <cstdint>

class TModuleBase;

// Puts the statement's argument routines and its run routine in place of the
// registry's "not available" ones; call before InitBuiltins.
void InstallSpreadsheetStatement();
bool RunSpreadsheetStatement(TModuleBase* context, void* args, void* result, uint8_t* type);
