#pragma once
// Names of the value types and the recurring errors of the blank language with
// their fixed wording; every report goes through the module's error reporting,
// which adds the position.
#include <cstdint>

#include <string_view>

#include "core/PStr.h"

class TModuleBase;

// A type set: bit N for type N.
using TTypeSet = uint32_t;

void TypeName(uint8_t type, PStr& text);
void TypePairText(uint8_t a, uint8_t b, PStr& text);  // "a и b"
void TypeSetText(TTypeSet set, PStr& text);           // "число, дата"
void TypeMismatchText(uint8_t a, uint8_t b, PStr& text);

// Syntax errors (level 2).
void ReportExpected(TModuleBase* module, const unsigned char* text);  // Ожидалось "text"
void ReportExpectedChar(TModuleBase* module, char c);
void ReportPossibleType(TModuleBase* module, TTypeSet set);
void ReportTypeMismatch(TModuleBase* module);
void ReportConditionExpected(TModuleBase* module);
void ReportMissingEndLoop(TModuleBase* module, int32_t line);
void ReportMissingEndIf(TModuleBase* module, int32_t line);
void ReportExpectedLoopKind(TModuleBase* module);
// Nesting of constructs and expressions beyond the limit (kMaxNesting).
void ReportTooDeep(TModuleBase* module);
// Run-time errors (level 4).
void ReportNoDbField(TModuleBase* module, const unsigned char* field);
void ReportCannotGoToRecord(TModuleBase* module, int32_t record);

// Appends text number n, or characters, cut at 255.
void AppendText(PStr& text, uint16_t n);
void AppendChars(PStr& text, std::string_view chars);
