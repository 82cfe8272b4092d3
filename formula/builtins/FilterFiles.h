#pragma once
// Filter files: the members of a filter object as text lines "name=value" in
// code page 866, written as the language's value texts and read back as
// literals only, and the argument of the filters' reading method.
#include <string>

class TFormulaObject;

// Writes every member in list order; "Ошибка записи фильтра" on failure.
bool WriteFilterObjectFile(TFormulaObject* object, const std::string& fileName);
// Clears the object and reads the file into it; a missing file is false
// without a message, a bad line "Ошибка чтения фильтра".
bool ReadFilterObjectFile(TFormulaObject* object, const std::string& fileName);

// The record of the reading method: no parentheses followed, or a file name.
struct TFilterNameArgs {
  unsigned char noArgument;
  unsigned char name[256];
};

namespace builtins {
bool RegisterFilterNameGroup();  // group 20
}
