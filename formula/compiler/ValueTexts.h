#pragma once
// Small services many parts of the language share: the display text of a field
// value and the checks, with their run-time errors, that built-ins apply to bytes,
// colours, workplace numbers and rounding positions.
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;

// Value data as TTypedValue lays it out (string kinds as a short string). A width of
// 255 means none.
void FormatValue(const void* value, uint8_t type, int width, int decimals, PStr& text);

bool CheckByteValue(TModuleBase* module, uint8_t& byte, long double number);
// "R,G,B" with each part a whole number 0-255: R + 256 G + 65536 B.
bool ParseColorText(TModuleBase* module, const unsigned char* text, uint32_t& colour);
// Called after a workplace number outside 1 to 255 was found: reports the range.
void CheckWorkplaceRange(TModuleBase* module);
// A number from -9 to 9.
bool CheckRoundingRange(TModuleBase* module, const void* value, uint8_t type);
// Characters below 32 become blanks; a text of 255 characters loses its last one.
void ControlsToBlanks(const unsigned char* text, PStr& result);
