#pragma once
// СОЗДАТЬ_ДШК: Aztec barcode files through the outside library
// "VAztecBarCode.dll", loaded for each call.
#include <cstdint>

class TModuleBase;

namespace builtins {

bool RunCreateAztecCode(TModuleBase* context, void* args, void* result, uint8_t* type);
bool RegisterAztecCodeGroup();  // group 79: text, text, number

// Tests name a library that is not there; nil restores the real one.
void SetAztecLibraryName(const char* fileName);

}  // namespace builtins
