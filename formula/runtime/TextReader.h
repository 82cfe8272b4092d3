#pragma once
// The formula-text reader as the run time reads with it: the compiler's lexer
// fills these operations in (SetTextReader); this layer never scans text
// itself. Each operation works at the module's reading position and moves past
// what it took.
#include "core/PStr.h"

class TFormulaModule;

struct TTextReader {
  // The word, when the text continues with it and then a non-letter.
  bool (*TryWord)(TFormulaModule* module, const unsigned char* word) = nullptr;
  // The character, when it comes next.
  bool (*TryChar)(TFormulaModule* module, char c) = nullptr;
  // The character must come next; otherwise the syntax error "Ожидалось" with
  // the character is reported.
  bool (*ExpectChar)(TFormulaModule* module, char c) = nullptr;
  // A simple identifier of at most max characters; false, with nothing
  // reported and nothing taken, when none is there.
  bool (*ReadSimpleIdent)(TFormulaModule* module, PStr& name, int max) = nullptr;
  // The same, reporting the lexer's own syntax error when none is there.
  bool (*ParseSimpleIdent)(TFormulaModule* module, PStr& name, int max) = nullptr;
};
void SetTextReader(const TTextReader& reader);
const TTextReader& TextReader();
