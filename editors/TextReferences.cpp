// What the text under the cursor refers to.
#include "editors/TextReferences.h"

#include <algorithm>
#include <charconv>

#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "editors/HighlightText.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"

namespace {
// Works out what a caret column in one line of text refers to: a word, a quoted part, a library
// function, a typical operation, or a file with a pair of numbers. Words and quotes are found by
// scanning characters, while the call forms are read with the compiler's own lexer. That lexer is
// shared by the whole program, so TLineReading borrows it and puts its state back when it goes out
// of scope. FindReferenceAt tries the call forms anywhere in the line first and falls back to the
// word at the caret.
constexpr uint16_t kKwTipOp = 17270;  // ТИП_ОПЕР

//--- words and quotes

bool InWord(std::string_view text, size_t i, const CharSet& separators) {
  // An index past the end counts as outside a word, so the scanning loops need no bound of their
  // own. The cast matters: letters from 128 up would be negative indexes where char is signed.
  return i < text.size() && !separators[uint8_t(text[i])];
}

// The quoted part of one quote character around the position, marked from the
// line's start; an unclosed part runs to the line's end.
bool QuotedBy(char quote, int32_t position, std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size();) {
    if (text[i] != quote) {
      ++i;
      continue;
    }
    size_t open = i++;
    std::string inner;
    for (; i < text.size(); ++i) {
      if (text[i] != quote) {
        inner += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == quote) {
        // A doubled quote adds one quote character and both are stepped over, so it doesn't close
        // the part.
        inner += quote;
        ++i;
      } else {
        break;
      }
    }
    // Here i is the closing quote, or the text's length when the part is unclosed. In a "b" c the
    // quotes are at 2 and 4, so carets 3 and 4 are inside, while 2 and 5 are not.
    if (position > int32_t(open) && position <= int32_t(i)) {
      out = inner;
      return true;
    }
    // Steps over the closing quote, which would otherwise be taken as the opening of the next
    // part.
    ++i;
  }
  return false;
}

//--- the reader of the language over one line

// The line in the program-wide reader, which is put back as it was, with
// errors kept quiet: a line being typed is no program to report on.
class TLineReading {
 public:
  // The reader gets at most 255 characters. The callers search the whole line, so From must refuse
  // an index beyond that.
  explicit TLineReading(std::string_view line) : line_(std::string_view(line).substr(0, 255)) {
    SaveLexerState(saved_);
    // The quiet state is saved before it is changed, so that nested use returns to the outer
    // state.
    quiet_ = SaveQuietErrors();
    BeginQuietErrors();
  }
  ~TLineReading() {
    RestoreQuietErrors(quiet_);
    RestoreLexerState(saved_);
  }
  TLineReading(const TLineReading&) = delete;
  TLineReading& operator=(const TLineReading&) = delete;

  // Reading from the index (from 0); false when it lies beyond what the reader holds.
  bool From(size_t index) {
    if (index >= size_t(line_.Len())) return false;
    // The text is loaded anew on each call, so one form can be tried after another has failed
    // halfway. Reader positions count from 1, hence index 0 becomes 1.
    SetReaderText(line_);
    SetReaderPos(uint16_t(index + 1));
    return true;
  }
  static bool Char(char c) { return TryChar(nullptr, c); }
  static bool String(std::string& out) {
    PStr text;
    uint8_t type = 0;
    bool error = false;
    if (!ParseStringLiteral(nullptr, text, type, error)) return false;
    out = std::string(text.View());
    return true;
  }
  static bool Ident(std::string& out) {
    PStr name;
    if (!ReadSimpleIdent(nullptr, name, 255)) return false;
    out = std::string(name.View());
    return true;
  }

 private:
  PStr line_;
  TLexerState saved_;
  TQuietErrors quiet_{};
};

std::string LibraryFile(const std::string& library) { return AddDefaultExt(library, "TRL"); }

// "*" mark name ( "library" , "function" ), at the last mark of the line.
bool MarkedCall(TLineReading& r, std::string_view line, const char* mark, std::string& file, std::string& name) {
  // The caret plays no part here. *~calc("lib", "f(x)") gives file lib.TRL and name f, and the
  // closing bracket of the call is not required.
  size_t at = line.rfind(mark);
  if (at == std::string_view::npos || !r.From(at)) return false;
  std::string part, library, function;
  if (!r.Char('*') || !r.Char(mark[1]) || !r.Ident(part)) return false;
  while (r.Char('.'))  // a composite name
    if (!r.Ident(part)) return false;
  if (!r.Char('(') || !r.String(library) || !r.Char(',') || !r.String(function)) return false;
  file = LibraryFile(library);
  name = function.substr(0, function.find('('));
  return true;
}

// ТИП_ОПЕР ( "name <file>" ), at the keyword's last place in the line.
bool TipOpCall(TLineReading& r, std::string_view line, std::string& file, std::string& name) {
  PStr word;
  PStrFromResId(kKwTipOp, word);
  // An empty keyword would be found by rfind at the line's end, so it is treated as absent.
  size_t at = word.Len() ? line.rfind(word.View()) : std::string_view::npos;
  std::string text;
  if (at == std::string_view::npos || !r.From(at) || !TryKeyword(nullptr, kKwTipOp) || !r.Char('(') ||
      !r.String(text) || !r.Char(')'))
    return false;
  size_t open = text.find('<'), close = open == std::string::npos ? open : text.find('>', open);
  if (close == std::string::npos) {
    file = "*.TOP";
    name = trw::Trim(text);
    return true;
  }
  file = AddDefaultExt(trw::Trim(std::string_view(text).substr(open + 1, close - open - 1)), "TOP");
  // What stands before and after the brackets is joined: "cut <ops>" has them at 4 and 8 and gives
  // file ops.TOP and name cut.
  name = trw::Trim(text.substr(0, open) + text.substr(close + 1));
  return true;
}

// [ "library" ] . name [ . name ] at the index.
bool BracketCall(TLineReading& r, size_t at, std::string& file, std::string& name) {
  std::string library;
  if (!r.From(at) || !r.Char('[') || !r.String(library) || !r.Char(']') || !r.Char('.') || !r.Ident(name))
    return false;
  std::string second;
  // The last name wins: ["lib"].obj.run gives run. If no identifier follows the second dot, the
  // first name stays.
  if (r.Char('.') && r.Ident(second)) name = second;
  file = LibraryFile(library);
  return true;
}

// : ( "library" , "name" ) at the index, the name a plain identifier.
bool ColonCall(TLineReading& r, size_t at, std::string& file, std::string& name) {
  std::string library, function;
  if (!r.From(at) || !r.Char(':') || !r.Char('(') || !r.String(library) || !r.Char(',') || !r.String(function))
    return false;
  // The empty test must come first because function[0] is read next. "f(x)" is refused here,
  // whereas MarkedCall cuts it at the bracket.
  if (function.empty() || !IsIdentStart(uint8_t(function[0])) ||
      !std::all_of(function.begin(), function.end(), [](char c) { return IsIdentChar(uint8_t(c)); }))
    return false;
  file = LibraryFile(library);
  name = function;
  return true;
}

// The two library forms; when both stand in the line, the later one.
bool LibraryCall(TLineReading& r, std::string_view line, std::string& file, std::string& name) {
  size_t bracket = line.rfind('['), colon = line.rfind(':');
  std::string f1, n1, f2, n2;
  // Each form writes to its own pair of strings, so a failed reading can't leave half a result in
  // the answer.
  bool b = bracket != std::string_view::npos && BracketCall(r, bracket, f1, n1);
  bool c = colon != std::string_view::npos && ColonCall(r, colon, f2, n2);
  if (!b && !c) return false;
  bool bracketWins = b && (!c || bracket > colon);
  file = bracketWins ? f1 : f2;
  name = bracketWins ? n1 : n2;
  return true;
}

bool ParseInt(std::string_view text, int32_t& value) {
  std::string t = trw::Trim(text);
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole trimmed text must be a number in range: "12" passes, "12a" and an empty text fail.
  // After "12a" the value already holds 12, so it is meaningful only when the answer is true.
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}
}  // namespace

const CharSet& StandardWordSeparators() {
  static const CharSet separators = [] {
    CharSet s;
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 192;
      s[size_t(c)] = !letter;
    }
    return s;
  }();
  return separators;
}

bool WordBoundsAt(int32_t position, std::string_view text, const CharSet& separators, size_t& first, size_t& end) {
  if (position < 0) return false;
  size_t at = std::min(size_t(position), text.size());
  // A caret just behind a word still touches it: in "ab cd" position 2 is the space, so the search
  // steps back to 1 and gives bounds 0 and 2.
  if (!InWord(text, at, separators)) {
    if (at == 0 || !InWord(text, at - 1, separators)) return false;
    --at;
  }
  first = end = at;
  while (first > 0 && InWord(text, first - 1, separators)) --first;
  while (InWord(text, end, separators)) ++end;
  return true;
}

bool WordAt(int32_t position, std::string_view text, const CharSet& separators, std::string& word) {
  size_t first = 0, end = 0;
  bool found = WordBoundsAt(position, text, separators, first, end);
  word = found ? std::string(text.substr(first, end - first)) : std::string();
  return found;
}

bool WordBefore(int32_t position, std::string_view text, const CharSet& separators, std::string& word) {
  word.clear();
  size_t first = std::string_view::npos;
  // Each word start up to the position overwrites the previous one: in "ab cd" position 2 gives ab
  // and position 3 gives cd. The word is then taken whole, even where it runs past the position.
  for (size_t i = 0; position >= 0 && i < text.size() && i <= size_t(position); ++i)
    if (InWord(text, i, separators) && (i == 0 || !InWord(text, i - 1, separators))) first = i;
  if (first == std::string_view::npos) return false;
  size_t end = first;
  while (InWord(text, end, separators)) ++end;
  word = std::string(text.substr(first, end - first));
  return true;
}

std::string QuotedAt(int32_t position, std::string_view text) {
  std::string dq, sq;
  QuotedBy('"', position, text, dq);
  QuotedBy('\'', position, text, sq);
  // The shorter part is the inner one when quotes are nested, and equal lengths go to the single
  // quotes. An empty quoted part can't be told from none.
  return dq.empty() || (!sq.empty() && dq.size() >= sq.size()) ? sq : dq;
}

bool FindReferenceAt(int32_t position, std::string_view line, std::string& file, std::string& name) {
  file.clear();
  name.clear();
  {
    // The block ends the borrowing of the lexer before the plain word is examined.
    TLineReading r(line);
    if (MarkedCall(r, line, "*~", file, name) || MarkedCall(r, line, "*#", file, name) ||
        TipOpCall(r, line, file, name) || LibraryCall(r, line, file, name))
      return true;
  }
  file.clear();
  name.clear();
  if (!QuotedAt(position, line).empty()) return false;
  std::string word;
  // The order matters: word[0] is read only after WordAt has found a word, which then has at least
  // one character.
  if (!WordAt(position, line, StandardWordSeparators(), word) || !IsIdentStart(uint8_t(word[0])) ||
      ProgramWordCategory(word) != 0)
    return false;
  name = word;
  return true;
}

bool QuotedOrWordAt(int32_t position, std::string_view line, std::string& file, std::string& name) {
  name.clear();
  file = QuotedAt(position, line);
  if (!file.empty()) return true;
  return WordAt(position, line, StandardWordSeparators(), name);
}

bool FindFilePositionAt(int32_t position, std::string_view line, std::string& file, int32_t& first,
                        int32_t& second) {
  file = QuotedAt(position, line);
  if (file.empty() || position < 0) return false;
  size_t open = line.find(": (", std::min(size_t(position), line.size()));
  if (open == std::string_view::npos) return false;
  // Skips the three characters just found. In "a.src": (12, 5) with the caret in the name, the
  // find stops at 7, the numbers start at 10, and the comma at 12 and bracket at 15 delimit 12 and
  // 5.
  open += 3;
  size_t close = line.find(')', open), comma = line.find(',', open);
  if (close == std::string_view::npos || comma == std::string_view::npos || comma > close) return false;
  // When the second number is bad, first has already been written, so callers must go by the
  // answer.
  return ParseInt(line.substr(open, comma - open), first) && ParseInt(line.substr(comma + 1, close - comma - 1), second);
}
