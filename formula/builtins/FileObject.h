#pragma once
// The file object of the blank language (ТИП_ФАЙЛ): one text file a program
// keeps open between statements and reads or writes by lines, in code page 866,
// 1251 or UTF-8. Also the encoding names, the option words of the
// parameterised read and write, and what the file object needs of a list.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "formula/runtime/FormulaObject.h"

class TTextFile;
class TModuleBase;

// Encoding codes: 1 DOS 866, 2 Windows 1251, 3 UTF-8 with the byte-order mark,
// 4 UTF-8 without it; 0 not an encoding.
enum : uint8_t { kFileEncNone = 0, kFileEncDos = 1, kFileEncWin = 2, kFileEncUtf8 = 3, kFileEncUtf8NoBom = 4 };
uint8_t FileEncodingCode(const unsigned char* name);

// The option words of СЧИТАТЬ_ПАРАМ and ЗАПИСАТЬ_ПАРАМ ("EOL;PART;DELIM:,").
struct TFileOptions {
  bool eol = false, part = false, all = false, csv = false, wrap = false, noEol = false;
  std::string delim;  // ";" with CSV
};
TFileOptions ParseFileOptions(const unsigned char* text);

// Open modes of ОТКРЫТЬ, НОВАЯ and ДОБАВИТЬ.
enum : int { kFileRead = 0, kFileCreate = 1, kFileAppend = 2 };

// The file name and encoding that the opening methods and built-ins take.
struct TFileOpenArgs {
  unsigned char name[256];
  uint8_t encoding;
};

class TFileObject : public TFormulaObject {
 public:
  TTextFile* File = nullptr;  // owned; nil while no file is open
  uint8_t Encoding = 0;
  bool LossReported = false;  // a character 866 cannot hold was reported for this file

  explicit TFileObject(uint8_t type) : TFormulaObject(type) {}
  ~TFileObject() override;

  bool Close() override;
  bool ClearFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool SameType(TFormulaObject* other) override;
  bool Equals(const TFormulaObject* other) const override;

  // Closes what is open and opens the file in the mode; false after the error.
  bool Open(TModuleBase* module, const TFileOpenArgs& args, int mode);

 private:
  bool NeedFile(TModuleBase* module);
  bool WriteText(TModuleBase* module, const char* text, bool withEnd);
  bool TryOpen(TModuleBase* module, const void* args, TTypedValue* result);
  bool ReadParam(TModuleBase* module, const void* args);
};

// What the file object asks of a list variable (type 17); the list type
// installs its routines. Texts are zero-terminated 1251; joined texts are
// CStrAlloc blocks the caller frees, nil for an empty join.
struct TFileListOps {
  bool (*AssignText)(TTypedValue* list, const char* text) = nullptr;  // pieces of 255
  bool (*SplitLines)(TTypedValue* list, const char* text, bool keepEnds) = nullptr;
  bool (*SplitCsv)(TTypedValue* list, const char* line, char separator) = nullptr;
  char* (*JoinText)(TTypedValue* list, const char* delimiter) = nullptr;
  char* (*JoinCsv)(TTypedValue* list, char separator) = nullptr;
};
void SetFileListOps(const TFileListOps& ops);
// The list takes the lines of the text as its items; false after the error.
bool ReplaceListLines(TModuleBase* module, TTypedValue* list, const char* text);
// The list takes the texts (each without a line end) as its items, none when there is none.
bool ReplaceListTexts(TModuleBase* module, TTypedValue* list, const std::vector<std::string>& texts);

namespace builtins {
bool RegisterFileObject();  // the object type and argument groups 21, 50, 157-159
}
