#pragma once
// The language library TRWN8ALG: the code page of its string table, the about
// box, amounts, currency words and dates in Russian words, the program's date
// picture and separator. Every export is stdcall and keeps no state; texts are
// zero-terminated code page 1251 in the caller's buffer (256 bytes suffice for
// the word texts).
#include <windows.h>
#include <cstdint>

#ifdef TRWN8ALG_BUILD
#define TRWN8ALG_API extern "C"
#else
#define TRWN8ALG_API extern "C" __declspec(dllimport)
#endif

TRWN8ALG_API uint32_t __stdcall GETRESCODEPAGE();
TRWN8ALG_API void __stdcall ABOUTMSG(HWND owner);
TRWN8ALG_API char* __stdcall DOUBLETOTEXT(double amount, char* buffer);
TRWN8ALG_API char* __stdcall CURRENCYTOTEXT(double amount, char* buffer);
TRWN8ALG_API char* __stdcall CURRENCYDECTOTEXT(double hundredths, char* buffer);
// Day, month and year are 16-bit values; a month outside 1-12 gives the empty text.
TRWN8ALG_API char* __stdcall DATETOTEXT(uint32_t day, uint32_t month, uint32_t year,
                                        uint32_t zeroPad, char* buffer);
// Writes at most maximum + 1 bytes.
TRWN8ALG_API char* __stdcall GETDATEPICTURE(char* buffer, uint32_t maximum);
TRWN8ALG_API char __stdcall GETDATESEPARATOR();
