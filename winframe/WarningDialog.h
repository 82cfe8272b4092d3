#pragma once
// The warning dialog: texts that a long operation collected, shown together in
// one read-only text box under the caption "Внимание !".
#include <string>
#include <vector>

class TUiObject;

// The text box's contents and size: the texts with CR LF line ends, separated
// by CR LF; texts stop being taken once 8192 bytes are counted.
struct TWarningText {
  std::string text;
  int lines = 0;        // text lines taken
  int widest = 20;      // characters of the widest line, at least 20
};
TWarningText BuildWarningText(const std::vector<std::string>& texts);

// Runs the dialog modally (through the modal seam); nothing for no texts.
void RunWarningDialog(TUiObject* owner, const std::vector<std::string>& texts);
