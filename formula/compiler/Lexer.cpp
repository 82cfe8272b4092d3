/*
 * Reads formula text through a single shared cursor: a copy of the current line, its number and a
 * position. The readers first let SkipBlanks cross blanks and comments, which may load further
 * lines of the module, then test the characters in place and advance over what they accept.
 * Literals and composite names are built on these small steps, the latter calling back into the
 * interpreter through gNameHooks. Keyword texts come from a cache tied to the bound language
 * library. The loop flags kept at the end are saved and restored together with the cursor, so one
 * text can be read in the middle of another.
 */
#include "formula/compiler/Lexer.h"

#include <cstring>
#include <unordered_map>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/TextReader.h"

namespace {

// The one reader. The position is 16 bits: after the last character of a line of
// 255 it stands at 256. The line number is 32 bits: a text may be longer than
// 65535 lines, and a 16-bit number would end its reading there without a word.
struct TReader {
  PStr line;
  int32_t lineNo = 0;
  uint16_t pos = 1;
} gReader;

TCompositeNameHooks gNameHooks;
uint32_t gReports = 0;  // reports made by the reader, so a primitive makes one at most

// Character classes, one table lookup each.
enum : uint8_t { kBlank = 1, kStart = 2, kDigit = 4 };
// The classes are separate bits, so IsIdentChar tests two of them with one mask. The loops count
// in int because a uint8_t could never pass 0xFF and the third loop would not end.
constexpr auto kClasses = [] {
  struct Table {
    uint8_t c[256] = {};
  } t;
  t.c[0] = t.c[9] = t.c[32] = kBlank;
  t.c[uint8_t('?')] = t.c[uint8_t('_')] = kStart;
  for (int i = 'A'; i <= 'Z'; ++i) t.c[i] = kStart;
  for (int i = 'a'; i <= 'z'; ++i) t.c[i] = kStart;
  for (int i = 0xC0; i <= 0xFF; ++i) t.c[i] = kStart;
  for (int i = '0'; i <= '9'; ++i) t.c[i] = kDigit;
  return t;
}();

inline bool IsDigit(uint8_t c) { return kClasses.c[c] & kDigit; }

bool IsMultiLine(TFormulaModule* m) { return m && m->MultiLine; }

// Error positions are taken from the module: line and column of the reader.
inline void SyncPosition(TFormulaModule* m) {
  if (m) {
    m->ReaderLine = gReader.lineNo;
    m->ReaderColumn = gReader.pos;
  }
}

// The count goes up with each report made here, which lets ExpectChar and ReadSimpleIdent tell a
// plain mismatch from an error already reported during skipping.
void Report(TFormulaModule* m, uint16_t textNumber) {
  ++gReports;
  SyncPosition(m);
  PStr text;
  PStrFromResId(textNumber, text);
  ReportSyntaxError(m, text);
}

// A "/*" at pos opens a comment when the scan of the line before it ends outside
// any string and block comment, and no "//" came before it outside both.
bool IsCommentStart(uint16_t pos) {
  const unsigned char* s = gReader.line.b;
  int len = s[0];
  bool inString = false, inBlock = false;
  int i = 1;
  while (i < pos) {
    uint8_t c = s[i];
    // Guards the look at s[i + 1]: bytes beyond the length may be left over from an earlier,
    // longer line.
    bool pairNext = i < len;
    if (inBlock) {
      if (c == '*' && pairNext && s[i + 1] == '/') {
        inBlock = false;
        i += 2;
        continue;
      }
    } else if (c == '"') {
      inString = !inString;
    } else if (!inString && c == '/' && pairNext) {
      if (s[i + 1] == '/') return false;
      if (s[i + 1] == '*') {
        inBlock = true;
        i += 2;
        continue;
      }
    }
    ++i;
  }
  return !inString && !inBlock;
}

// Keyword texts by number, loaded once from the language library. Every
// operand of an expression asks for a few keywords, so a small table by number
// stands before the map (whose entries never move). The texts are the bound
// library's: binding it (the start-up may read texts before) drops them, and
// the generation counts the drops, so that whatever remembers what the
// keywords matched can tell it is stale.
struct TKeywordCache {
  std::unordered_map<uint16_t, PStr> texts;
  struct {
    uint16_t n = 0;
    const unsigned char* text = nullptr;
  } recent[64];
  HMODULE library = nullptr;
  uint32_t generation = 0;
  // Must run before any cached text is used. The first call with a bound library also counts as a
  // change, so the generation then goes from 0 to 1.
  void Follow() {
    if (library == LangLibHandle()) return;
    Clear();
    library = LangLibHandle();
    ++generation;
  }
  const unsigned char* Get(uint16_t n) {
    Follow();
    // Numbers 64 apart share a slot: 17129 and 17321 both fall in slot 41. The stored number tells
    // them apart, and the one displaced is found again in the map.
    auto& slot = recent[n & 63];
    if (slot.text && slot.n == n) return slot.text;
    auto it = texts.find(n);
    if (it == texts.end()) {
      PStr text;
      PStrFromResId(n, text);
      it = texts.emplace(n, text).first;
    }
    slot = {n, it->second.b};
    return slot.text;
  }
  void Clear() {
    texts.clear();
    // The slots point into the map's entries, so they have to be emptied with it or they would
    // dangle.
    for (auto& slot : recent) slot = {};
  }
} gKeywords;

}  // namespace

bool IsLexBlank(uint8_t c) { return kClasses.c[c] & kBlank; }
bool IsIdentStart(uint8_t c) { return kClasses.c[c] & kStart; }
bool IsIdentChar(uint8_t c) { return kClasses.c[c] & (kStart | kDigit); }

void SetReaderText(const unsigned char* text, int32_t lineNo) {
  // Copies the length byte and the used characters only; what follows them in the buffer is stale,
  // hence the length checks throughout the readers.
  if (text) memcpy(gReader.line.b, text, text[0] + 1);
  else gReader.line.b[0] = 0;
  gReader.lineNo = lineNo;
  gReader.pos = 1;
}

bool ReaderFetchLine(TFormulaModule* m, int32_t n) {
  if (!m || !m->Text || n < 1 || n > m->Text->Count) return false;
  // Lines count from 1 and items from 0. A null item reads as an empty line, so the line numbering
  // is kept.
  TStrItem* item = m->Text->ItemAt(n - 1);
  SetReaderText(item ? item->Text : nullptr, n);
  return true;
}

// Points at the shared buffer, so the content changes as soon as another line is loaded.
const unsigned char* ReaderLine() { return gReader.line.b; }
int32_t ReaderLineNo() { return gReader.lineNo; }
uint16_t ReaderPos() { return gReader.pos; }
void SetReaderPos(uint16_t pos) { gReader.pos = pos; }
uint8_t ReaderPeek() {
  return gReader.pos <= gReader.line.b[0] ? gReader.line.b[gReader.pos] : 0;
}

// The outer loop goes line by line, the inner one character by character. inComment lives outside
// both, so a block comment can span lines. The buffer's address stays the same when a line is
// fetched, but its length changes and is read again on each round.
bool SkipBlanks(TFormulaModule* m, bool endAllowed, bool& atEnd) {
  atEnd = false;
  bool inComment = false;
  const unsigned char* s = gReader.line.b;
  for (;;) {
    int len = s[0];
    uint16_t pos = gReader.pos;
    while (pos <= len) {
      uint8_t c = s[pos];
      if (inComment) {
        if (c == '*' && pos < len && s[pos + 1] == '/') {
          inComment = false;
          pos += 2;
          continue;
        }
        // A comment still open at character 255 is reported instead of being carried to the next
        // line. One that closes with characters 254 and 255 is fine, as the pair is taken at 254.
        if (pos == 255) {
          gReader.pos = pos;
          Report(m, 22313);
          return false;
        }
        ++pos;
        continue;
      }
      if (kClasses.c[c] & kBlank) {
        ++pos;
        continue;
      }
      if (c == '/' && pos < len) {
        if (s[pos + 1] == '/') {
          pos = len + 1;
          break;
        }
        // When IsCommentStart says no, the slash is not skipped and becomes the character the
        // caller sees.
        if (s[pos + 1] == '*' && IsCommentStart(pos)) {
          inComment = true;
          pos += 2;
          continue;
        }
      }
      // The module learns the position here too, so an error raised by the caller points at the
      // character found.
      gReader.pos = pos;
      SyncPosition(m);
      return true;
    }
    // The position now stands past the line. A multi-line module with lines left goes on to the
    // next one; everything below is the true end of the input.
    gReader.pos = pos;
    if (IsMultiLine(m) && gReader.lineNo < m->LineCount()) {
      if (!ReaderFetchLine(m, gReader.lineNo + 1)) return false;
      continue;
    }
    atEnd = true;
    // An unclosed comment is an error even where the end is allowed, so this test comes before
    // endAllowed.
    if (inComment) {
      Report(m, 22303);
      return false;
    }
    if (endAllowed) return true;
    // In single-line mode the answer is false without a report; the caller decides whether the end
    // matters.
    if (IsMultiLine(m)) {
      gReader.pos = 1;
      Report(m, 14635);
    }
    return false;
  }
}

bool SkipToToken(TFormulaModule* m) {
  bool atEnd;
  return SkipBlanks(m, false, atEnd);
}

bool SkipBlanksOrEnd(TFormulaModule* m, bool& atEnd) { return SkipBlanks(m, true, atEnd); }

bool TryChar(TFormulaModule* m, char c) {
  // After a successful skip the position is within the line, so it can be indexed directly. On a
  // mismatch the skipped blanks stay skipped. The cast matters for bytes above 127, where char may
  // be negative.
  if (!SkipToToken(m) || gReader.line.b[gReader.pos] != uint8_t(c)) return false;
  ++gReader.pos;
  return true;
}

bool ExpectChar(TFormulaModule* m, char c) {
  uint32_t reports = gReports;
  if (TryChar(m, c)) return true;
  // Skipping may have reported the end of the text or an open comment; a second message for the
  // same place is held back.
  if (gReports != reports) return false;
  SyncPosition(m);
  ReportExpectedChar(m, c);
  return false;
}

namespace {
bool AheadAt(const unsigned char* text, int n) {
  const unsigned char* s = gReader.line.b;
  // The whole text must fit in the current line: at position 5, three characters need a length of
  // at least 7. Without this, stale bytes after the line could match.
  return n > 0 && gReader.pos + n - 1 <= s[0] && memcmp(s + gReader.pos, text, n) == 0;
}
}  // namespace

bool TextAhead(TFormulaModule* m, const char* text) {
  return SkipToToken(m) && AheadAt(reinterpret_cast<const unsigned char*>(text), strlen(text));
}

// Unlike TryWord this sets no condition on what follows, so "ab" is also taken from the front of
// "abc".
bool TryText(TFormulaModule* m, const char* text) {
  if (!TextAhead(m, text)) return false;
  gReader.pos += strlen(text);
  return true;
}

bool TryWord(TFormulaModule* m, const unsigned char* word) {
  int n = word ? word[0] : 0;
  // A null or empty word fails before any skipping, so the reader does not move.
  if (n == 0 || !SkipToToken(m) || !AheadAt(word + 1, n)) return false;
  // The word may end the line. Otherwise, for the word IF, "IF1" is refused and "IF?" accepted
  // with the "?" left unread.
  uint16_t after = gReader.pos + n;
  if (after <= gReader.line.b[0]) {
    uint8_t c = gReader.line.b[after];
    // "?" may follow a word; the other identifier characters may not.
    if (c != '?' && IsIdentChar(c)) return false;
  }
  gReader.pos = after;
  return true;
}

bool TryKeyword(TFormulaModule* m, uint16_t textNumber) {
  return TryWord(m, gKeywords.Get(textNumber));
}

uint32_t ReaderReportCount() { return gReports; }

uint32_t KeywordGeneration() {
  // Follows the library first, so a new binding shows even if no keyword has been asked for since.
  gKeywords.Follow();
  return gKeywords.generation;
}

bool ParseSimpleIdent(TFormulaModule* m, PStr& name, int max) {
  name.b[0] = 0;
  if (!SkipToToken(m)) return false;
  const unsigned char* s = gReader.line.b;
  uint16_t pos = gReader.pos;
  if (!IsIdentStart(s[pos])) {
    Report(m, 22048);
    return false;
  }
  int len = s[0], n = 0;
  // The length is a single byte, so a larger max could not be stored.
  if (max > 255) max = 255;
  while (pos <= len && IsIdentChar(s[pos])) {
    if (n < max) name.b[++n] = s[pos];
    ++pos;
  }
  name.b[0] = uint8_t(n);
  gReader.pos = pos;
  return true;
}

bool ReadSimpleIdent(TFormulaModule* m, PStr& name, int max) {
  name.b[0] = 0;
  // The whole reader is copied, line included, because skipping can load later lines and the
  // position alone would not lead back.
  TReader saved = gReader;
  bool atEnd = false;
  uint32_t reports = gReports;
  if (SkipBlanksOrEnd(m, atEnd) && !atEnd && IsIdentStart(ReaderPeek()))
    return ParseSimpleIdent(m, name, max);
  if (gReports == reports) gReader = saved;  // a damaged comment stays reported where it is
  return false;
}

void InstallTextReader() {
  TTextReader reader;
  reader.TryWord = TryWord;
  reader.TryKeyword = TryKeyword;
  reader.TryChar = TryChar;
  reader.ExpectChar = ExpectChar;
  reader.ReadSimpleIdent = ReadSimpleIdent;
  reader.ParseSimpleIdent = ParseSimpleIdent;
  SetTextReader(reader);
}

bool ParseStringLiteral(TFormulaModule* m, PStr& text, uint8_t& type, bool& error) {
  error = false;
  text.b[0] = 0;
  if (!TryChar(m, '"')) return false;
  const unsigned char* s = gReader.line.b;
  int len = s[0], n = 0;
  uint16_t pos = gReader.pos;
  for (;;) {
    // The length byte of text is still 0 here, so an unterminated string yields an empty text
    // although characters were copied.
    if (pos > len) {
      gReader.pos = pos;
      error = true;
      Report(m, 14641);
      return false;
    }
    uint8_t c = s[pos++];
    // A quote followed by another gives one quote and reading goes on; a single one ends the
    // string. Thus "a""b" becomes a"b, with the position after the last quote.
    if (c == '"') {
      if (pos <= len && s[pos] == '"') ++pos;
      else break;
    }
    if (n < 255) text.b[++n] = c;
  }
  text.b[0] = uint8_t(n);
  gReader.pos = pos;
  type = kTypeString;
  return true;
}

namespace {
// The readings without a colon: a number, a date in the system's form, a date by
// the picture dd.mm.yy.
bool ReadNumberOrDate(const PStr& text, void* value, uint8_t& type) {
  long double x = 0;
  // The number is tried first, so a text that could be read both ways is a number; the dates get
  // only what PStrToFloat refuses.
  if (PStrToFloat(text, x)) {
    trw::ExtendedToBytes(x, static_cast<unsigned char*>(value));
    type = kTypeNumber;
    return true;
  }
  DayNum d = TextToDayNum(text);
  if (d == kNoDate) d = ParseDatePicture(PStr("dd.mm.yy"), text);
  if (d == kNoDate) return false;
  memcpy(value, &d, sizeof d);
  type = kTypeDate;
  return true;
}

bool ReadTime(const PStr& text, void* value, uint8_t& type) {
  TimeSecs t = ParseTimeText(text);
  if (t == kNoTime) return false;
  memcpy(value, &t, sizeof t);
  type = kTypeTime;
  return true;
}
}  // namespace

bool ParseNumDateTimeText(TFormulaModule* m, void* value, uint8_t& type, PStr& text,
                          bool timeAllowed) {
  text.b[0] = 0;
  // Set only by a successful reading, so the type stays 0 on failure.
  type = 0;
  if (!SkipToToken(m)) return false;
  const unsigned char* s = gReader.line.b;
  int len = s[0];
  uint16_t pos = gReader.pos, start = pos;
  bool digits = false, exponent = false;
  int colons = 0;
  // Gathers the longest run that could be a literal and leaves judging it to the conversions. A
  // sign is taken only right after the exponent letter: "1E+5" is taken whole, while "12+3" stops
  // after "12".
  while (pos <= len) {
    uint8_t c = s[pos];
    if (IsDigit(c) || c == '.') {
      digits = true;
    } else if ((c == 'E' || c == 'e') && digits && !exponent) {
      exponent = true;
    } else if ((c == '+' || c == '-') && pos > start && (s[pos - 1] == 'E' || s[pos - 1] == 'e') &&
               exponent) {
    } else if (c == ':' && timeAllowed && colons < 2) {
      ++colons;
    } else {
      break;
    }
    ++pos;
  }
  int n = pos - start;
  if (n == 0) return false;
  memcpy(text.b + 1, s + start, n);
  text.b[0] = uint8_t(n);
  // The position moves before the conversion, so a run that turns out to be invalid is consumed as
  // well and stays in text.
  gReader.pos = pos;
  if (colons == 1 && s[pos - 1] == ':') {
    // "12:" is the number 12 and a colon that belongs to what follows.
    --gReader.pos;
    --text.b[0];
    colons = 0;
  }
  // With a colon left in the text only a time is possible, so "12:30" goes straight to ReadTime.
  if (colons == 0 && ReadNumberOrDate(text, value, type)) return true;
  return ReadTime(text, value, type);
}

bool ParseNumDateTimeLiteral(TFormulaModule* m, void* value, uint8_t& type, bool& begun) {
  PStr text;
  bool ok = ParseNumDateTimeText(m, value, type, text, true);
  // Separates a malformed literal, where characters were taken, from no literal at all.
  begun = text.Len() > 0;
  return ok;
}

void SetCompositeNameHooks(const TCompositeNameHooks& hooks) { gNameHooks = hooks; }

namespace {
// Appends the text of a "!" or "[...]" part's value: a number as the language
// writes it, a string as it is; other types are refused.
bool AppendPartValue(TFormulaModule* m, PStr& name, int max, bool primary) {
  auto eval = primary ? gNameHooks.EvalPrimary : gNameHooks.EvalExpression;
  if (!eval) {
    Report(m, 22048);
    return false;
  }
  unsigned char value[256] = {};
  uint8_t type = 0;
  if (!eval(m, value, type)) return false;
  PStr text;
  if (type == kTypeNumber) {
    TypedValueToText(value, type, text);
  } else if (type == kTypeString) {
    memcpy(text.b, value, value[0] + 1);
  } else {
    SyncPosition(m);
    ReportPossibleType(m, (1u << kTypeNumber) | (1u << kTypeString));
    return false;
  }
  // What exceeds the room is dropped without an error: with max 31 and 28 characters in the name,
  // a text of 5 adds 3.
  int room = max - name.Len();
  int n = text.Len() < room ? text.Len() : room;
  if (n > 0) {
    memcpy(name.b + 1 + name.Len(), text.b + 1, n);
    name.b[0] += n;
  }
  return true;
}
}  // namespace

bool ParseCompositeName(TFormulaModule* m, PStr& name, int max, bool& known) {
  name.b[0] = 0;
  known = false;
  if (max > 255) max = 255;
  if (!SkipToToken(m)) return false;
  if (ReaderPeek() == '[') {
    ++gReader.pos;
    // Both hooks are checked before anything is evaluated, since the prefix needs a string value
    // and then a library to load.
    if (!gNameHooks.EvalExpression || !gNameHooks.LoadLib) {
      Report(m, 22048);
      return false;
    }
    unsigned char value[256] = {};
    uint8_t type = 0;
    if (!gNameHooks.EvalExpression(m, value, type)) return false;
    if (type != kTypeString) {
      SyncPosition(m);
      ReportPossibleType(m, 1u << kTypeString);
      return false;
    }
    if (!ExpectChar(m, ']') || !ExpectChar(m, '.')) return false;
    // The library is loaded while the name is still being read, so it stays loaded even if no
    // valid name follows.
    if (!gNameHooks.LoadLib(m, value)) return false;
    if (!SkipToToken(m)) return false;
  }
  if (!IsIdentStart(ReaderPeek())) return false;
  bool parts = false;
  PStr plain;
  // No blanks are skipped between the characters and a part, so "AB [1]" ends the name at AB. A
  // run of "!" parts or one bracketed part ends the name too. For A[1+2] the name becomes A3,
  // while plain keeps A.
  for (;;) {
    uint8_t c = ReaderPeek();
    if (c && IsIdentChar(c)) {
      if (name.Len() < max) name.b[++name.b[0]] = c;
      ++gReader.pos;
      continue;
    }
    if (c == '!') {
      if (!parts) plain = name;
      parts = true;
      ++gReader.pos;
      if (!AppendPartValue(m, name, max, true)) return false;
      while (ReaderPeek() == '!') {
        ++gReader.pos;
        if (!AppendPartValue(m, name, max, true)) return false;
      }
      break;
    }
    if (c == '[') {
      if (!parts) plain = name;
      parts = true;
      ++gReader.pos;
      if (!AppendPartValue(m, name, max, false) || !ExpectChar(m, ']')) return false;
      break;
    }
    break;
  }
  // Asked about the plain part and only for names that have parts; a simple name leaves known
  // false.
  if (parts && m && gNameHooks.IsKnownName) known = gNameHooks.IsKnownName(m, plain);
  return name.Len() > 0;
}

bool ParseNameText(const unsigned char* text, PStr& name) {
  TLexerState saved;
  SaveLexerState(saved);
  PStr line;
  // Cut to 31 characters, the same limit as for the name. A null text leaves the line empty, and
  // the parse then fails.
  if (text) {
    int n = text[0] < 31 ? text[0] : 31;
    memcpy(line.b + 1, text + 1, n);
    line.b[0] = uint8_t(n);
  }
  SetReaderText(line);
  bool known;
  // Without a module the reader stays on this one line and IsKnownName is not asked; the
  // evaluation hooks are called with a null module.
  bool ok = ParseCompositeName(nullptr, name, 31, known);
  RestoreLexerState(saved);
  return ok;
}

//--- Saved states and loop flags

namespace {
uint8_t gDefaultStop = 0, gDefaultNext = 0;
// Both pointers start at the default bytes. LoopStopFlag and LoopNextFlag return them by
// reference, so a caller can aim them at flags of its own.
uint8_t* gStopFlag = &gDefaultStop;
uint8_t* gNextFlag = &gDefaultNext;
}  // namespace

void SaveLexerState(TLexerState& state) {
  memcpy(state.Line.b, gReader.line.b, size_t(gReader.line.b[0]) + 1);
  state.LineNo = gReader.lineNo;
  state.Pos = gReader.pos;
  // The default bytes are saved by value, the flags in use by pointer only. Nothing is cleared, so
  // the nested reading starts with the same flags, and a flag pointed to must still exist when the
  // state is restored.
  state.DefaultStop = gDefaultStop;
  state.StopFlag = gStopFlag;
  state.DefaultNext = gDefaultNext;
  state.NextFlag = gNextFlag;
}

void RestoreLexerState(TLexerState& state) {
  SetReaderText(state.Line.b, state.LineNo);
  // Must follow SetReaderText, which puts the position back to 1.
  gReader.pos = state.Pos;
  gDefaultStop = state.DefaultStop;
  gStopFlag = state.StopFlag;
  gDefaultNext = state.DefaultNext;
  gNextFlag = state.NextFlag;
}

uint8_t*& LoopStopFlag() { return gStopFlag; }
uint8_t*& LoopNextFlag() { return gNextFlag; }
uint8_t* DefaultLoopStopFlag() { return &gDefaultStop; }
uint8_t* DefaultLoopNextFlag() { return &gDefaultNext; }
// A null pointer counts as no request.
bool LoopBreakRequested() { return gStopFlag && *gStopFlag; }
bool LoopContinueRequested() { return gNextFlag && *gNextFlag; }
