// The shared search, key and empty-page helpers of the editors.
#include "editors/TextKeyHelpers.h"

#include <algorithm>

#include "core/TDataStream.h"
#include "core/Text1251.h"

// Searches a line of 1251 text in either direction, classifies key codes and writes the data of an
// empty page. Both search directions run through one forward scan, which applies this separator
// test to whole-word matches. Bytes from 127 up, tab, $, % and _ count as word characters, so
// Cyrillic words stay unbroken.
bool IsWordSeparator(unsigned char c) {
  return c == 0 || c == 10 || c == 13 || (c >= 32 && c <= 35) || (c >= 38 && c <= 47) || (c >= 58 && c <= 64) ||
         (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

namespace {
std::string Upper1251Text(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(uint8_t(c)));
  return s;
}

// Forward search; 1-based position or 0.
int32_t FindForward(const std::string& pattern, const std::string& text, bool wholeWord) {
  if (pattern.empty()) return 0;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(pattern, from);
    if (at == std::string::npos) return 0;
    size_t end = at + pattern.size();
    bool before = at == 0 || IsWordSeparator(uint8_t(text[at - 1]));
    bool after = end >= text.size() || IsWordSeparator(uint8_t(text[end]));
    if (!wholeWord || (before && after)) return int32_t(at + 1);
    // Advances by one, not by the pattern length, so overlapping matches count: "a a" in "xa a a"
    // fails at 2 and is found at 4.
    from = at + 1;
  }
}
}  // namespace

void ReversePStr(std::string& text) { std::reverse(text.begin(), text.end()); }

int32_t FindInLine(const std::string& pattern, const std::string& text, bool forward, bool wholeWord,
                   bool caseSensitive) {
  std::string p = caseSensitive ? pattern : Upper1251Text(pattern);
  std::string t = caseSensitive ? text : Upper1251Text(text);
  if (forward) return FindForward(p, t, wholeWord);
  ReversePStr(p);
  ReversePStr(t);
  int32_t b = FindForward(p, t, wholeWord);
  // Maps the reversed position back to a 1-based start: "ab" in "abcab" gives b = 1, so 5 - 2 - 1
  // + 2 = 4, the last occurrence.
  return b ? int32_t(t.size()) - int32_t(p.size()) - b + 2 : 0;
}

bool IsInputKey(WPARAM key, bool spaceCounts) {
  return (key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 96 && key <= 111) ||
         (key >= 186 && key <= 223) || (spaceCounts && key == 32);
}

bool IsDigitKey(WPARAM key) { return (key >= 48 && key <= 57) || (key >= 96 && key <= 105); }

void WriteEmptyEditorData(TDataStream& s) {
  const std::string sig = " ТР(w) : Данные универсального редактора "_ru;
  // The length prefix is one byte, so the signature must not exceed 255 bytes.
  StreamWriteU8(s, uint8_t(sig.size()));
  s.Write(sig.data(), uint16_t(sig.size()));
  StreamWriteU16(s, 1);
  StreamWriteU16(s, 1);  // the one line: a single blank
  StreamWriteU8(s, ' ');
  StreamWriteU8(s, 0);
  StreamWriteU16(s, 0);
}
