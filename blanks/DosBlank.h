#pragma once
// A DOS text blank made into a Windows blank: its page breaks, its frames
// drawn with box characters, its formula sections and its marked input and
// output fields become objects and parts of the blank; the text left over is
// the page, in the Windows code page.
#include <cstdint>
#include <string>
#include <vector>

#include "blanks/BoxDrawing.h"

class TUniEditor;

struct TDosBlankField {
  int32_t Column = 0, Row = 0, Width = 0, Height = 0;
  std::string Name;
  bool Output = false;
  uint8_t InputType = 0;  // kInputString ... of a field object
  int16_t Decimals = -1;
};

struct TDosBlank {
  std::vector<std::string> Lines;  // the page, code page 1251
  std::vector<TBoxFrame> Frames;
  std::vector<int32_t> PageBreaks;  // rows from 1
  std::vector<std::string> Formula;
  std::vector<TDosBlankField> Fields;
};

// The blank of the DOS blank's lines (code page 866). Field markings the
// language cannot read leave those fields out; what is wrong with them goes
// to the error reports of the blank language.
TDosBlank ConvertDosBlank(std::vector<std::string> dosLines);
// Replaces the editor's page and objects by the blank's; the formula lines go
// to formula.
void PutDosBlank(TUniEditor& editor, const TDosBlank& blank, std::vector<std::string>& formula);
