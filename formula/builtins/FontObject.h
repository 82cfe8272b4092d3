#pragma once
// The font object of the blank language (ТИП_ШРИФТ): a font description a
// program fills member by member for the built-ins that place fields and
// buttons or measure text.
#include <windows.h>

#include <cstdint>

class TModuleBase;
class TTypedValue;

// The program's default font description, whose face and character set fill
// what the object leaves open: the user-interface font.
const LOGFONTA& DefaultLogFont();

// The Windows font of the object and its size in points; false after a run-time
// error of the module.
bool FontObjectToLogFont(TModuleBase* module, TTypedValue* font, LOGFONTA& logFont, uint8_t& size);

namespace builtins {
bool RegisterFontObject();
}
