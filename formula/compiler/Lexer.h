#pragma once
// The formula-text reader: one program-wide cursor over the current line of
// blank-language text. There are no tokens: readers ask small questions (is the
// next character this one? read a simple identifier) and each first skips
// blanks and comments. Every reader of the language goes through it: the
// compiler, the direct interpreter and the built-ins' argument parsers.
//
// A module (TFormulaModule) supplies the lines; with its MultiLine switch on,
// reading past the end of a line fetches the next one, otherwise the end of
// the line ends the input. Without a module the reader works on the line set
// by SetReaderText, in single-line mode. Whoever reads another text in the
// middle of a compile or run brackets it with SaveLexerState/RestoreLexerState.
//
// Texts are code page 1251; keywords and identifiers are compared byte by byte.
// Each primitive reports at most one syntax error through the module and
// answers false; none restores the position after a failure.
#include <cstdint>

#include "core/PStr.h"

class TFormulaModule;

//--- Character classes
// Blank: NUL, TAB, space. Identifier start: "?", A-Z, "_", a-z, 0xC0-0xFF
// (Ё and ё are not letters here). Identifier character: a start or a digit.
bool IsLexBlank(uint8_t c);
bool IsIdentStart(uint8_t c);
bool IsIdentChar(uint8_t c);

//--- The reader's state
// Puts a text (cut to 255 characters) in the reader as line `lineNo`, at position 1.
void SetReaderText(const unsigned char* text, int32_t lineNo = 1);
// Loads line n of the module (1-based) as the current line, position 1; false when
// the module has no such line.
bool ReaderFetchLine(TFormulaModule* module, int32_t n);
const unsigned char* ReaderLine();  // the current line as a short string
int32_t ReaderLineNo();  // 32 bits: a text may be longer than 65535 lines
uint16_t ReaderPos();               // 1-based; past the length: the line is read
void SetReaderPos(uint16_t pos);
// The character at the position, 0 when the line is read (no blank skipping).
uint8_t ReaderPeek();

//--- Skipping
// Blanks and comments. True when a character stands at the position. At the end of
// the input: true with endAllowed; otherwise false, reporting "Неожиданный конец
// формульного раздела" in multi-line mode. atEnd tells that the input ended.
bool SkipBlanks(TFormulaModule* module, bool endAllowed, bool& atEnd);
bool SkipToToken(TFormulaModule* module);
bool SkipBlanksOrEnd(TFormulaModule* module, bool& atEnd);

//--- Tests and consuming
bool TryChar(TFormulaModule* module, char c);
bool ExpectChar(TFormulaModule* module, char c);  // reports Ожидалось "c"
bool TextAhead(TFormulaModule* module, const char* text);  // nothing consumed
bool TryText(TFormulaModule* module, const char* text);
// The text as a whole word: not followed by a digit, Latin letter, "_" or 0xC0-0xFF.
bool TryWord(TFormulaModule* module, const unsigned char* word);
bool TryKeyword(TFormulaModule* module, uint16_t textNumber);  // a language library text

//--- Literals and names
// An identifier; characters beyond max are consumed and dropped. Reports
// "Ожидался простой идентификатор" when none starts here.
bool ParseSimpleIdent(TFormulaModule* module, PStr& name, int max);
// A double-quoted string on one line ("" stands for "). False with error clear when
// no quote stands here; false with error set after reporting an unterminated string.
bool ParseStringLiteral(TFormulaModule* module, PStr& text, uint8_t& type, bool& error);
// A number (type 1, 10 bytes), date (type 3, DayNum) or time (type 7, seconds) into
// value (at least 10 bytes); text gets the characters read.
bool ParseNumDateTimeText(TFormulaModule* module, void* value, uint8_t& type, PStr& text,
                          bool timeAllowed);
// The same with time allowed; begun tells whether any character was taken.
bool ParseNumDateTimeLiteral(TFormulaModule* module, void* value, uint8_t& type, bool& begun);

// A name of the direct interpreter: [library]. prefix, identifier characters, "!"
// parts and one "[...]" part. The parts' values and the library loading come from
// the interpreter through these hooks; without them such names are refused.
struct TCompositeNameHooks {
  // Reads a primary value (after "!") or a whole expression (inside brackets) into a
  // 256-byte buffer; false after reporting.
  bool (*EvalPrimary)(TFormulaModule* module, void* value, uint8_t& type) = nullptr;
  bool (*EvalExpression)(TFormulaModule* module, void* value, uint8_t& type) = nullptr;
  // Loads the library named by a [library]. prefix into the running interpreter.
  bool (*LoadLib)(TFormulaModule* module, const unsigned char* name) = nullptr;
  // Whether the plain part of a name stands in the module's list of known names.
  bool (*IsKnownName)(TFormulaModule* module, const unsigned char* name) = nullptr;
};
void SetCompositeNameHooks(const TCompositeNameHooks& hooks);
bool ParseCompositeName(TFormulaModule* module, PStr& name, int max, bool& known);
// ParseCompositeName without a module over a text (at most 31 characters); the
// reader's state is restored afterwards.
bool ParseNameText(const unsigned char* text, PStr& name);

// Errors the reader has reported so far: a primitive that answers false after
// reporting one (the end of the input, say) tells its caller only through this.
uint32_t ReaderReportCount();
// Fills the run time's text reader (formula/runtime/TextReader.h) with this
// reader's operations; the start-up calls it once.
void InstallTextReader();
// A simple identifier, or false with nothing reported and the reader where it was.
bool ReadSimpleIdent(TFormulaModule* module, PStr& name, int max);

// The keyword texts are cached from the bound language library; binding
// another one drops them. The generation counts the drops, so that whatever
// remembers what the keywords matched can tell it is stale.
uint32_t KeywordGeneration();
