// The line search of the editors' find and replace.
#include "editors/EditorFind.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/Text1251.h"
#include "editors/TextReferences.h"

namespace {
// Longest stretch of a line, and longest find text, that takes part in a search; the folding
// buffer in Search has exactly this size.
constexpr int32_t kMaxLine = 255;

// Built at compile time, so folding a character is one table read; index it with an unsigned char,
// since Cyrillic letters have codes above 127.
constexpr std::array<unsigned char, 256> kUpper = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) t[size_t(c)] = trw::Upper1251(static_cast<unsigned char>(c));
  return t;
}();

// The line's searched part, folded when case does not count.
const unsigned char* Prepared(const char* text, int32_t n, bool exact, unsigned char* buffer) {
  if (exact) return reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < n; ++i) buffer[i] = kUpper[static_cast<unsigned char>(text[i])];
  return buffer;
}
}  // namespace

// Besides letters and digits, the codes left as word characters include $ (36), % (37), the
// underscore (95) and everything from 127 up.
bool IsEditorWordChar(uint8_t c) {
  bool delimiter = c == 0 || c == 10 || c == 13 || (c >= 32 && c <= 35) || (c >= 38 && c <= 47) ||
                   (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
  return !delimiter;
}

std::string EditorWordAt(const char* text, int32_t length, int32_t column) {
  static const CharSet delimiters = [] {
    CharSet d;
    for (int c = 0; c < 256; ++c) d[size_t(c)] = !IsEditorWordChar(uint8_t(c));
    return d;
  }();
  std::string word;
  // The 1-based column becomes a 0-based index: column 5 gives 4, and column 0 is held at 0. Null
  // or empty text skips the call and returns an empty word.
  if (text && length > 0) WordAt(std::max(column - 1, 0), std::string_view(text, size_t(length)), delimiters, word);
  return word;
}

TLineSearch::TLineSearch(const char* find, bool wholeWord, bool matchCase, bool down)
    : whole_(wholeWord), exact_(matchCase), down_(down) {
  // Longer find texts are cut to 255 characters, which keeps the loop inside find_.
  length_ = find ? int32_t(strnlen(find, kMaxLine)) : 0;
  for (int32_t i = 0; i < length_; ++i) {
    auto c = static_cast<unsigned char>(find[i]);
    find_[i] = exact_ ? c : kUpper[c];
  }
}

// The caller must ensure that at + length_ does not pass n, because memcmp reads that far.
// Neighbours are tested in the unfolded line, and a line edge counts as a word boundary.
bool TLineSearch::MatchAt(const unsigned char* folded, const char* line, int32_t n, int32_t at) const {
  if (std::memcmp(folded + at, find_, size_t(length_)) != 0) return false;
  if (!whole_) return true;
  int32_t after = at + length_;
  return !(at > 0 && IsEditorWordChar(uint8_t(line[at - 1]))) && !(after < n && IsEditorWordChar(uint8_t(line[after])));
}

// The last match that ends at or before the limit; -1 when none.
int32_t TLineSearch::Last(const unsigned char* folded, const char* line, int32_t n, int32_t limit) const {
  // With limit 10 and a find text of 3, the first try is at 7; a limit shorter than the text skips
  // the loop.
  for (int32_t at = limit - length_; at >= 0; --at)
    if (folded[at] == find_[0] && MatchAt(folded, line, n, at)) return at;
  return -1;
}

bool TLineSearch::Search(const char* text, int32_t length, int32_t startCol, int32_t& position, bool justSelected) const {
  int32_t n = std::min(length, kMaxLine);
  // An empty find text matches nothing, and Last may therefore read find_[0] freely.
  if (length_ == 0 || n < length_) return false;
  unsigned char buffer[kMaxLine];
  const unsigned char* s = Prepared(text, n, exact_, buffer);
  if (down_) {
    const unsigned char* end = s + n;
    // A candidate refused by the whole-word test moves the start by one character only, so an
    // overlapping match is still found.
    for (const unsigned char* from = s + std::max(startCol - 1, 0); from + length_ <= end; ++from) {
      from = std::search(from, end, find_, find_ + length_);
      if (from == end) return false;
      if (MatchAt(s, text, n, int32_t(from - s))) {
        position = int32_t(from - s) + 1;
        return true;
      }
    }
    return false;
  }
  // Find "abc" upwards in "abcabc" from column 7: the limit is 6 and Last gives 3. That match ends
  // at the limit, so with justSelected a second pass with limit 3 gives 0, hence position 1.
  int32_t limit = startCol > 0 ? std::min(startCol - 1, n) : n;
  int32_t at = Last(s, text, n, limit);
  // The match just selected ends at the find position: the previous one is wanted.
  if (justSelected && startCol > 0 && at >= 0 && at + length_ == limit) at = Last(s, text, n, at);
  if (at < 0) return false;
  position = at + 1;
  return true;
}

// Whole-word and direction settings play no part here; only length and characters under the case
// option count.
bool TLineSearch::Same(const char* text, int32_t length) const {
  if (length != length_) return false;
  for (int32_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((exact_ ? c : kUpper[c]) != find_[i]) return false;
  }
  return true;
}
