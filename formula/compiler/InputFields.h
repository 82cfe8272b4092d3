#pragma once
// Input fields marked in plain text (the dialog of a typical operation, the page
// of an old text blank): a marker character and the field's name, with its
// parameters and size. The dialog also carries graph declarations and numbered
// texts at its top and gives its remaining text as static texts.
#include <cstdint>
#include <string>
#include <vector>

#include "formula/runtime/RunItems.h"

class TFormulaModule;

struct TStaticText {
  int32_t Column = 0, Line = 0;
  std::string Text;
};

// What the parser reads and changes; the dialog or document supplies it.
class TInputFieldHost {
 public:
  virtual ~TInputFieldHost() { Fields.FreeAll(); }
  virtual int Kind() = 0;  // 1 the dialog of a typical operation, else a text blank
  virtual int32_t LineCount() = 0;
  virtual std::string Line(int32_t n) = 0;  // 1-based
  virtual void ReplaceLine(int32_t n, const std::string& text) = 0;
  // A text blank: blanks the marker's characters in its page.
  virtual void BlankText(int32_t n, int32_t column, int32_t count) {}
  TFormulaModule* Module = nullptr;  // where errors are reported
  TFieldDescList Fields;
  std::vector<TStaticText> Statics;  // dialog only
  uint16_t DeclFlags = 0;            // 2 all graphs local, 4 all common
};

// Flags of field descriptions.
enum : uint16_t {
  kFieldTableChoiceReq = 1, kFieldCaption = 2, kFieldChecked = 4, kFieldLocal = 8, kFieldCommon = 0x10,
  kFieldAccountP = 0x20, kFieldTextC = 0x40,
};

// Whether two fields of one name are refused: the report flag "Проверка повторяемости
// граф" that the configuration file and the settings page set.
void SetRepeatedFieldCheck(bool on);
bool RepeatedFieldCheckOn();
bool ParseInputFieldSection(TInputFieldHost* host);
// Number fields marked "#", "$" or "@" in a text blank; the caller frees the list.
bool ParseOutputFieldSection(TInputFieldHost* host, TFieldDescList*& list);
