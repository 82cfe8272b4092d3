#pragma once
// What the load routines of the built-ins use to read their arguments from
// running compiled code. Every read goes through the module's code pointer and
// is bounded by its code; a failed read has reported its error.
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;
class TTypedValue;
class TIndexVar;

// The next n bytes at the code pointer, which moves past them; nil past the end.
const uint8_t* TakeCode(TModuleBase* module, uint32_t n);
// The variable named by the reference at the code pointer; createType makes a
// missing index element of that type (0: not made, reported).
TTypedValue* TakeVarRef(TModuleBase* module, uint8_t createType);
TTypedValue* ReadVarRefTyped(TModuleBase* module, uint8_t createType, uint8_t& refClass);
// The length-prefixed string at the code pointer (from DOS when the container is).
bool ReadCodeString(TModuleBase* module, PStr& text);
// The next expression into value (a short string for the text kinds, else the
// kind's data size); type 0 when it fails.
bool EvalCodeArg(TModuleBase* module, void* value, uint8_t& type);
// The same, the type must be exactly the given one.
bool EvalCodeArgOfType(TModuleBase* module, void* value, uint8_t type);
// The container's version text: a load routine reads a field a later version
// added only when this is not below that version.
void GetCodeVersion(TModuleBase* module, PStr& version);
// The cached definition or requisite value of that name, or nil.
TTypedValue* FindCachedValue(TModuleBase* module, const unsigned char* name);
bool CallBuiltinFromCode(TModuleBase* module, int number, void* value, uint8_t* type);
bool CallStatementFromCode(TModuleBase* module, int number);

// Index variables.
TIndexVar* TakeIndexVarRef(TModuleBase* module);
bool ClearIndexVar(TModuleBase* module);
bool DeleteIndexElements(TModuleBase* module, bool byMask);
bool IndexVarCount(TModuleBase* module, int32_t& count);
char* IndexVarDump(TModuleBase* module);  // heap, nil when there is no list
bool LoadVarExists(TModuleBase* module, bool& exists);
