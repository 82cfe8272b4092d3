#pragma once
// The formula-text reader over a whole module, token by token as the parsers
// read: identifiers, numbers (dates and times too), strings, two-character
// comparisons and single characters. Shared by the benchmarks that time it.
#include <cstdint>

#include "core/PStr.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

namespace bench {

// From the module's first line to its end (or a literal the reader refuses);
// answers the tokens read. ReaderLineNo() tells where it stopped.
inline long ReadAllTokens(TFormulaModule* module) {
  ReaderFetchLine(module, 1);
  long tokens = 0;
  for (;;) {
    bool atEnd = false;
    if (!SkipBlanksOrEnd(module, atEnd) || atEnd) break;
    uint8_t c = ReaderPeek();
    if (IsIdentStart(c)) {
      PStr name;
      ParseSimpleIdent(module, name, 31);
    } else if ((c >= '0' && c <= '9') || c == '.') {
      unsigned char value[16];
      uint8_t type;
      bool begun;
      if (!ParseNumDateTimeLiteral(module, value, type, begun)) break;
    } else if (c == '"') {
      PStr text;
      uint8_t type;
      bool error;
      if (!ParseStringLiteral(module, text, type, error)) break;
    } else if (!TryText(module, "<>") && !TryText(module, ">=") && !TryText(module, "<=")) {
      TryChar(module, char(c));
    }
    ++tokens;
  }
  return tokens;
}

}  // namespace bench
