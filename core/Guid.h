#pragma once
// Unique identifiers of business operations (16 bytes in the layout of a Windows GUID)
// and their text form: 32 lower-case hexadecimal characters, each of the three
// integer fields most significant byte first, then the 8 bytes in order.
// An identifier that is stored is never all zeros: making one either succeeds or
// says that it failed.
#include <windows.h>

#include <cstdint>

#include "core/PStr.h"

struct MUUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
static_assert(sizeof(MUUID) == 16);

// Finds UuidCreate in rpcrt4.dll, loading the library when it is not loaded yet.
bool BindUuidCreate();
// False, and 16 zero bytes, when no identifier can be made.
bool NewGuid(MUUID& id);
MUUID* NewGuidHeap();  // nil when out of memory or no identifier can be made
bool NewGuidText(PStr& result);
void GuidToText(const MUUID& id, PStr& result);
bool GuidFromText(const unsigned char* text, MUUID& id);
int HexDigitValue(char c);  // lower-case digits only; -1 otherwise
int HexByteAt(const unsigned char* text, int position);
void CopyGuid(const MUUID& source, MUUID& destination);

namespace trw {
// Replaces the system's UuidCreate (nil: back to the system's); lets tests see the
// failure path that a machine without the RPC run time would take.
using UuidCreateFn = long(WINAPI*)(GUID*);
void SetUuidCreate(UuidCreateFn fn);
}  // namespace trw
