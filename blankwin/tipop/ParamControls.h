#pragma once
// The control that edits one described input (a typical operation's field, a
// parameter of a program's input dialog), made from a fixed set of kinds:
// text, account, number, date, check box, text whose button runs a library
// function, text chosen from a dBASE file, push button, time.
#include <cstdint>
#include <string>

#include "winframe/TUiInputLine.h"

class TUiDialog;
class TUiObject;
class TFieldDesc;

// 0 text, 1 account, 2 number, 3 date, 4 check box, 5 function, 6 dBASE
// choice, 7 push button, 8 time.
enum : uint8_t {
  kParamText = 0, kParamAccount, kParamNumber, kParamDate, kParamCheck, kParamFunction, kParamDbfChoice,
  kParamButton, kParamTime,
};

// Nil for an unknown kind or when the control cannot be made; oneBased false
// takes the column and row one less.
TUiObject* CreateParamControl(TUiDialog* dialog, TFieldDesc* field, bool oneBased);
// Command ids of parameter buttons, 21100 to 22100 and round again.
uint16_t NextParamButtonId();

// Picture and caption of a button text: "*[^]file*caption", "|" breaks lines.
struct TParamButtonText {
  std::string Picture;  // empty: no picture
  bool Above = false;
  std::string Caption;  // with "\r\n" for "|"
  int Lines = 1, Width = 0;  // in characters: the longest line plus 4
};
TParamButtonText ParseParamButtonText(const std::string& text);

// The text field whose button runs the field's library function on its text.
class TFuncInputLine : public TUiInputLine {
 public:
  TFieldDesc* Field = nullptr;
  using TUiInputLine::TUiInputLine;
  bool ButtonPressed(PStr& text) override;
};
