#pragma once
// VAztecBarCode.dll: Aztec code pictures for the blank language's barcode
// built-in, which loads the library for each call and finds the entry by name.
#include <cstdint>

#ifdef VAZTEC_BUILD
#define VAZTEC_API extern "C" __declspec(dllexport)
#else
#define VAZTEC_API extern "C"
#endif

// Writes the Aztec symbol of text (code page 1251; a text with letters beyond
// ASCII carries the ECI of that code page, so readers give the letters back)
// to the file named by fileName as a black-and-white BMP picture, each module
// a square of moduleSize pixels, with a margin of two modules.
// 0 written; 1 the text is empty; 2 moduleSize is not 1 to 50; 3 the text is
// too long for the largest symbol; 4 the file could not be written; -2 it
// ran out of memory.
VAZTEC_API int32_t __stdcall CreateAztecBarCodeFiles(const char* text, const char* fileName, int32_t moduleSize);
