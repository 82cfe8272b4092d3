#pragma once
// Language values and OLE variants both ways, the names of variant types in
// messages, and the one rule by which an error of the COM bridge stops the
// program or is only recorded: each operation carries error flags, its caller
// an error mask; a flag in the mask is fatal.
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

class TModuleBase;
class TTypedValue;

// Error flag bits.
enum : uint32_t { kComGeneral = 1, kComCallFailed = 2, kComMember = 4, kComByteRange = 8 };

// A declared type as read from type information: the variant type and the
// number of pointer levels stripped to reach it.
struct TComTypeRec {
  uint16_t vt = VT_EMPTY;
  uint32_t levels = 0;
};

const char* VariantTypeName(uint16_t vt);  // "???" for a number not in the list
uint16_t VariantTypeOfValueType(uint8_t type);

// Raised as a run-time error when mask and flags meet; else the module's
// last_error, the debug pane and error.log.
void ReportComError(TModuleBase* m, const std::string& text1251, uint32_t mask, uint32_t flags);
// The language library's text of that number.
std::string ComText(uint16_t id);
// False (after the report) for a failure code.
bool CheckComResult(TModuleBase* m, HRESULT hr, uint32_t mask, uint32_t& flags);
// The message of a failure code without "Ошибка COM: ".
std::string ComResultText(HRESULT hr);

bool ValueToVariant(TModuleBase* m, uint16_t declared, const void* value, uint32_t& flags, uint32_t mask,
                    VARIANT& out, uint8_t valueType);
// type: on entry 3 or 7 asks for a date or a time; on return the value's type.
bool VariantToValue(TModuleBase* m, const VARIANT& v, void* value256, uint32_t& flags, uint32_t mask,
                    uint8_t& type);
bool ConvertVariantToValue(TModuleBase* m, uint16_t declared, const VARIANT& v, void* value256,
                           uint32_t& flags, uint32_t mask, uint8_t& type);
bool StoreVariantInVariable(TModuleBase* m, const TComTypeRec& declared, const VARIANT& v, uint32_t& flags,
                            uint32_t mask, TTypedValue* variable);

// Day 0 (1 January 1900) is OLE date 2.0.
uint16_t OleDateToDayNum(double d);
int32_t OleDateToTimeSecs(double d);
double DayNumToOleDate(uint16_t day);
double TimeSecsToOleDate(int32_t secs);

// ANSI texts and wide texts: a short string gives at most 256 wide
// characters, a wide text at most 254 characters.
std::wstring PStrToWideText(const unsigned char* text);
std::string WideTextToPStr(const wchar_t* text);
