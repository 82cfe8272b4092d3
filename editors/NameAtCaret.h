#pragma once
// The names the editors' name commands act on (open the file named at the
// caret, show it in Explorer, go to the function or variable named there):
// found in the caret's line, checked, and carried out. The advanced editor and
// the library editor both answer these commands through here.
#include <cstdint>
#include <string>

// Leading and trailing slashes and backslashes off; "<name>" gives name.
void TrimFileName(std::string& name);
// A variable: the unquoted identifier at the column (library empty: the
// document itself). Functions are found by FindReferenceAt (TextReferences.h).
bool VariableRefAt(int32_t column, const std::string& line, std::string& library, std::string& variable);
// The line (1-based) declaring the library variable in the text of file; 0 when none.
int32_t FindVariableInLibrary(const std::string& file, const std::string& variable);

// Name commands: 1016 open the named file, 1019 go to the function, 1023 show
// the named file in Explorer, 1027 go to the variable.
bool IsNameCommand(unsigned id);
// The caret line's text, the caret column in it (0-based) and the document's file.
struct TCaretText {
  std::string Line;
  int32_t Column = 0;
  std::string Document;
  // A file reference the document's kind reads in the line (a log's
  // "file": (line,column)); 1016 opens it there before any quoted name.
  bool Referenced = false;
  std::string ReferenceFile;
  int32_t ReferenceLine = 0, ReferenceColumn = 0;
};
// Enabled or not; item gets the menu text with the name when enabled.
bool NameCommandState(unsigned id, const TCaretText& at, std::string& item);
void RunNameCommand(unsigned id, const TCaretText& at);
