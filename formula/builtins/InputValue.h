#pragma once
// What the input built-ins of a program (ВВЕСТИ_ЗНАЧЕНИЕ, ВВОД_ЗНАЧЕНИЯ) ask
// of the window layer: the value input dialog. The argument record is filled
// by the built-in's argument group and the dialog exchanges its value buffer;
// the window layer installs the dialog at start-up. Without it the built-in
// reports that the dialog cannot be made.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"

class TModuleBase;
class TUiObject;

// The value type that marks the list form (a choice among texts).
constexpr uint8_t kInputChoiceForm = 17;
constexpr long double kInputNoMinimum = -1.1e4932L, kInputNoMaximum = 1.1e4932L;
constexpr long double kInputDefaultLength = 250;

struct TInputValueArgs {
  PStr Prompt;
  // The initial value (the default choice number in the list form); the
  // entered one afterwards: the list form leaves the chosen item's 16-bit
  // index there (0xFFFF for none).
  unsigned char Value[256] = {};
  uint8_t Type = 0;                   // value type; kInputChoiceForm for the list form
  std::vector<std::string> Choices;   // 1251, the list form's items
  long double LengthLimit = kInputDefaultLength;
  long double Minimum = kInputNoMinimum, Maximum = kInputNoMaximum;
  uint8_t EmptyOnCancel = 0;          // 1 for ВВОД_ЗНАЧЕНИЯ
};

// ВВОД_ТЕКСТА: a long text in an editor under a label.
struct TInputTextArgs {
  std::string Title, Label;  // 1251; an empty title: the module's
  std::string Text;          // the text shown; after OK the edited text
  bool ReadOnly = false;
  int32_t Width = 50, Height = 15;  // characters and lines
  int32_t MaxLength = 0;            // 0: no limit
};

// The outcome of the dialog.
enum class TInputOutcome { Ok, Cancel, Failed };

struct TInputDialogs {
  // The value dialog for the module (owner, caption and help come from it);
  // Failed when the dialog or one of its controls cannot be made.
  TInputOutcome (*RunValue)(TModuleBase* module, TInputValueArgs& args) = nullptr;
  // The text editor dialog; Cancel when it ended otherwise than with OK.
  TInputOutcome (*RunText)(TModuleBase* module, TInputTextArgs& args) = nullptr;
};
void SetInputDialogs(const TInputDialogs& dialogs);
const TInputDialogs& InputDialogs();
