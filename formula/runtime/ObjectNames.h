#pragma once
// Names of the object base read from formula text: type keywords, a member
// after "." and the statement СОЗДАТЬ.
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;
class TFormulaModule;
class TFormulaObject;
class TTypedValue;

// The keyword with that user-interface text number comes next: it is taken.
// Only formula modules read text.
bool TryKeyword(TModuleBase* module, uint16_t textNumber);
// ТИП_ОПЕРАЦИЯ ... ТИП_COM; 0 and false when none is there.
bool ParseObjectTypeName(TFormulaModule* module, uint8_t& type);
// ТИП_СТРОКА, ТИП_ЧИСЛО, ТИП_ДАТА, ТИП_ВРЕМЯ, ТИП_ЛОГИКА; 0 and false when none.
bool ParseValueTypeName(TFormulaModule* module, uint8_t& type);
// After "." behind an object: its member field, or a method of its type bound
// to it (isMethod). Syntax errors are reported.
bool ParseMemberAccess(TFormulaModule* module, TFormulaObject* object, TTypedValue*& member,
                       bool& isMethod);
// An object named by a variable and a member name: whether the name is a method
// of the object's type (the found entry is bound to the object).
bool ParseObjectMember(TFormulaModule* module, const unsigned char* objectName,
                       const unsigned char* memberName, bool& isMethod, TTypedValue*& member);
// СОЗДАТЬ(name, type keyword): makes the object, or clears the one of that name.
bool CreateNamedObject(TFormulaModule* module);
