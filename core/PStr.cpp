// Short strings, zero-terminated texts and the text helpers of the whole program.
#include "core/PStr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/CodePage.h"
#include "core/CoreInternal.h"
#include "core/Text1251.h"

using trw::PView;
using trw::SetPStr;

namespace {

constexpr unsigned char kCr = 0x0D, kLf = 0x0A;

// Collects a result on the stack, dropping what passes its maximum.
struct Builder {
  // A short string holds at most 255 characters, its length being one byte; n never passes max.
  char buf[255];
  int n = 0;
  int max;
  explicit Builder(int maximum = 255) : max(std::clamp(maximum, 0, 255)) {}
  void Add(char c) {
    if (n < max) buf[n++] = c;
  }
  void Add(std::string_view s) {
    for (char c : s) Add(c);
  }
  std::string_view View() const { return {buf, static_cast<size_t>(n)}; }
  // Since the text was gathered in buf, result may be the same string the input was read from.
  void To(PStr& result) const { SetPStr(result, View()); }
};

// Only a to z change; Cyrillic and other bytes above 0x7F pass through.
char FoldLatin(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Works in place, one byte for one; a null text or a cleared DosConvSwitch leaves everything as it
// is.
template <class Conv>
void ConvertCStr(char* text, Conv conv) {
  if (!text || !DosConvSwitch) return;
  for (; *text; ++text) *text = static_cast<char>(conv(static_cast<uint8_t>(*text)));
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// 1-based position of sub in s at or after start; 0 when absent or either is empty.
int FindFrom(std::string_view sub, std::string_view s, int start) {
  if (sub.empty() || s.empty()) return 0;
  // A start below 1 counts as 1, while one past the end finds nothing.
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > s.size()) return 0;
  size_t p = s.find(sub, start - 1);
  // The offset from find counts from 0: "b" in "abcb" gives 2 from start 1 and 4 from start 3.
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// The text with each character passed through fold (nil: unchanged).
void FoldInto(std::string_view s, uint8_t (*fold)(uint8_t), PStr& result) {
  Builder b;
  for (char c : s) b.Add(fold ? static_cast<char>(fold(static_cast<uint8_t>(c))) : c);
  b.To(result);
}

void UpperInto(std::string_view s, PStr& result) { FoldInto(s, CharUpper1251, result); }

bool IsBreak(char c) { return c == '\n' || c == '\r' || c == ' '; }

// Puts offset copies of c in front and fills up to width behind. A text already as long as width
// is copied whole, not cut, so a caller's negative offset is not used.
void Pad(std::string_view s, char c, int width, int offset, PStr& result) {
  width = std::min(width, 255);
  if (static_cast<int>(s.size()) >= width) {
    SetPStr(result, s);
    return;
  }
  Builder b;
  for (int i = 0; i < offset; ++i) b.Add(c);
  b.Add(s);
  while (b.n < width) b.Add(c);
  b.To(result);
}

}  // namespace

namespace trw {

// The move allows s to lie inside result itself, which in-place trimming and cutting rely on.
// Whatever passes the maximum is dropped silently.
void SetPStr(PStr& result, std::string_view s, int maximum) {
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(std::clamp(maximum, 0, 255)));
  std::memmove(result.b + 1, s.data(), n);
  result.b[0] = static_cast<unsigned char>(n);
}

// Searches in a folded copy but edits the real text, so the rest keeps its case; folding maps byte
// to byte, so a position in the copy holds for the text. Returns the number of rounds, and an
// empty find gives 0.
int ReplaceEach(PStr& text, std::string_view find, std::string_view replacement,
                uint8_t (*fold)(uint8_t)) {
  if (find.empty()) return 0;
  PStr f, r;
  FoldInto(find, fold, f);
  FoldInto(replacement, fold, r);
  // A replacement containing the sought text would be found again inside itself, so the search
  // then goes on behind it. Otherwise it starts over at 1 and also catches matches the joining
  // creates: two spaces to one turns four spaces into one in three rounds.
  const bool goOnAfter = r.View().find(f.View()) != std::string_view::npos;
  int count = 0;
  int from = 1;
  for (;;) {
    PStr cmp;
    // Folded anew in each round, because the last replacement changed the text and its positions.
    FoldInto(text.View(), fold, cmp);
    int p = FindFrom(f.View(), cmp.View(), goOnAfter ? from : 1);
    if (p == 0) break;
    PStr before = text;
    Builder b;
    b.Add(text.View().substr(0, p - 1));
    b.Add(replacement);
    b.Add(text.View().substr(p - 1 + find.size()));
    b.To(text);
    ++count;
    from = p + static_cast<int>(replacement.size());
    // A round whose result was cut back to the same text would repeat for ever.
    if (text == before) break;
  }
  return count;
}

}  // namespace trw

PStr::PStr(std::string_view s) { SetPStr(*this, s); }

CharSet MakeCharSet(std::string_view chars) {
  CharSet set;
  // Without the unsigned cast a byte above 0x7F could become a huge index.
  for (char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

//--- Zero-terminated texts

size_t CStrLen(const char* text) { return std::strlen(text); }
char* CStrEnd(char* text) { return text + std::strlen(text); }
void* CStrMove(void* dest, const void* source, size_t count) {
  return std::memmove(dest, source, count);
}
char* CStrCopy(char* dest, const char* source) { return std::strcpy(dest, source); }

// The maximum leaves out the terminator, so dest needs room for maximum + 1 bytes.
char* CStrLCopy(char* dest, const char* source, size_t maximum) {
  size_t n = 0;
  while (n < maximum && source[n]) ++n;
  std::memmove(dest, source, n);
  dest[n] = 0;
  return dest;
}

char* CStrCat(char* dest, const char* source) { return std::strcat(dest, source); }

char* CStrLCat(char* dest, const char* source, size_t maximum) {
  size_t len = std::strlen(dest);
  // Here the maximum is the length of the whole result: "abc" with "xyz" and 5 gives "abcxy" in
  // six bytes. A dest already that long stays unchanged.
  if (len < maximum) CStrLCopy(dest + len, source, maximum - len);
  return dest;
}

int CStrComp(const char* a, const char* b) { return std::strcmp(a, b); }

int CStrLICompare(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes above 0x7F sort after the Latin letters.
    unsigned char x = FoldLatin(a[i]), y = FoldLatin(b[i]);
    if (x != y) return x < y ? -1 : 1;
    // Both texts end here, as x equals y; this also bounds CStrICompare, which passes no real
    // limit.
    if (!x) break;
  }
  return 0;
}

int CStrICompare(const char* a, const char* b) { return CStrLICompare(a, b, SIZE_MAX); }

char* CStrScan(char* text, char c) { return std::strchr(text, c); }

char* CStrUpper(char* text) {
  for (char* p = text; *p; ++p) *p = FoldLatin(*p);
  return text;
}

// The block size sits in the four bytes in front of the text.
char* CStrAlloc(size_t size) {
  // The pointer returned lies four bytes into the block, so it must go back through CStrDispose,
  // not straight to free.
  auto* block = static_cast<unsigned char*>(std::malloc(size + 4));
  if (!block) return nullptr;
  // The stored size includes its own four bytes: a request for 10 stores 14.
  uint32_t s = static_cast<uint32_t>(size + 4);
  std::memcpy(block, &s, 4);
  // The text starts out empty; a request for 0 bytes has no room even for the terminator.
  if (size) block[4] = 0;
  return reinterpret_cast<char*>(block + 4);
}

char* CStrNew(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char* copy = CStrAlloc(n + 1);
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void CStrDispose(char* text) {
  // Steps back over the size field to the address malloc gave.
  if (text) std::free(text - 4);
}

//--- Conversions

char* PStrToCStr(char* buffer, const unsigned char* text) {
  // The buffer needs the length plus one, up to 256 bytes.
  auto s = PView(text);
  std::memmove(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
  return buffer;
}

void CStrToPStr(const char* text, PStr& result) {
  // Reads at most 255 bytes, so a longer text is cut and its end is not looked for.
  SetPStr(result, text ? std::string_view(text, strnlen(text, 255)) : std::string_view());
}

// The maximum does not count the terminator: the buffer needs maximum + 1 bytes.
char* CopyPStrToCStr(char* buffer, size_t maximum, const unsigned char* text) {
  auto s = PView(text).substr(0, maximum);
  std::memmove(buffer, s.data(), s.size());
  buffer[s.size()] = 0;
  return buffer;
}

void CStrDosToWin(char* text) { ConvertCStr(text, CharDosToWin); }
void CStrWinToDos(char* text) { ConvertCStr(text, CharWinToDos); }

void PStrDosToWinIf(bool flag, unsigned char* text, int) {
  if (flag) PStrDosToWin(text);
}
void PStrWinToDosIf(bool flag, unsigned char* text, int) {
  if (flag) PStrWinToDos(text);
}

//--- Heap short strings

HeapPStr NewHeapPStr(const unsigned char* text) {
  // The block fits the string exactly, so a longer one cannot be written into it in place;
  // SetHeapPStr resizes it.
  auto s = PView(text);
  auto* block = static_cast<unsigned char*>(std::malloc(s.size() + 1));
  if (!block) return nullptr;
  block[0] = static_cast<unsigned char>(s.size());
  std::memcpy(block + 1, s.data(), s.size());
  return block;
}

void SetHeapPStr(HeapPStr& variable, const unsigned char* text) {
  // Taken as integers because the two pointers may belong to different blocks; the range tested
  // runs from the length byte to the last character.
  auto own = reinterpret_cast<uintptr_t>(variable), at = reinterpret_cast<uintptr_t>(text);
  if (!variable || (at >= own && at <= own + variable[0])) {
    // The copy is made first: text may be the variable's own block.
    HeapPStr copy = NewHeapPStr(text);
    DisposeHeapPStr(variable);
    variable = copy;
    return;
  }
  // A variable set for every record keeps its block where the heap can resize it in place.
  auto s = PView(text);
  auto* block = static_cast<unsigned char*>(std::realloc(variable, s.size() + 1));
  // A failed realloc leaves the old block allocated, so it is freed here and the variable ends up
  // null rather than keeping the old text.
  if (!block) {
    DisposeHeapPStr(variable);
    return;
  }
  block[0] = static_cast<unsigned char>(s.size());
  std::memcpy(block + 1, s.data(), s.size());
  variable = block;
}

void PStrFromHeap(const unsigned char* heap, PStr& result) { SetPStr(result, PView(heap)); }
void PStrFromHeap2(const unsigned char* heap, PStr& result) { PStrFromHeap(heap, result); }

void DisposeHeapPStr(HeapPStr& variable) {
  std::free(variable);
  // Cleared so that a second call only frees null, which does nothing.
  variable = nullptr;
}

//--- Comparison

int PStrCompare(const unsigned char* a, const unsigned char* b) {
  // Bytes compare as unsigned, and of two strings where one begins the other, the shorter comes
  // first.
  return Sign(PView(a).compare(PView(b)));
}

int PStrCompareUpper(const unsigned char* a, const unsigned char* b) {
  PStr x, y;
  PStrUpper(a, x);
  PStrUpper(b, y);
  return PStrCompare(x, y);
}

// Case and the kind of slash do not count: "a/b" equals "A\B". Only the local copies are changed.
int ComparePaths(const unsigned char* a, const unsigned char* b) {
  PStr x, y;
  PStrUpper(a, x);
  PStrUpper(b, y);
  ReplaceChar('/', '\\', x);
  ReplaceChar('/', '\\', y);
  return PStrCompare(x, y);
}

int MemCompare(const void* a, const void* b, uint16_t length) {
  return Sign(std::memcmp(a, b, length));
}

int CompareInt(int32_t a, int32_t b) { return a > b ? 1 : a < b ? -1 : 0; }
int CompareInt2(int32_t a, int32_t b) { return CompareInt(a, b); }
// The result is an unsigned byte, so "less" is 255, the bit pattern of -1.
uint8_t CompareWord(uint16_t a, uint16_t b) { return a > b ? 1 : a < b ? 255 : 0; }
uint8_t CompareWord2(uint16_t a, uint16_t b) { return CompareWord(a, b); }

//--- Case, trimming, padding

uint8_t CharUpper1251(uint8_t c) { return trw::Upper1251(c); }

uint8_t CharLower1251(uint8_t c) {
  // In code page 1251 the capitals 0xC0 to 0xDF lie 32 below their small letters; the pair 0xA8
  // and 0xB8 lies outside that run and is handled apart.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) return c + 32;
  return c == 0xA8 ? 0xB8 : c;
}

void PStrUpper(const unsigned char* text, PStr& result) { UpperInto(PView(text), result); }

void PStrLower(const unsigned char* text, PStr& result) {
  Builder b;
  for (char c : PView(text)) b.Add(static_cast<char>(CharLower1251(static_cast<uint8_t>(c))));
  b.To(result);
}

void PStrTrimLeft(const unsigned char* text, PStr& result) {
  auto s = PView(text);
  // Only spaces are trimmed, not tabs or line ends; a text of nothing but spaces becomes empty.
  size_t p = s.find_first_not_of(' ');
  SetPStr(result, p == std::string_view::npos ? std::string_view() : s.substr(p));
}

void PStrTrimRight(const unsigned char* text, PStr& result) {
  auto s = PView(text);
  size_t p = s.find_last_not_of(' ');
  SetPStr(result, p == std::string_view::npos ? std::string_view() : s.substr(0, p + 1));
}

void PStrTrim(const unsigned char* text, PStr& result) {
  PStrTrimRight(text, result);
  // Trims the intermediate result onto itself, which the overlapping move in SetPStr permits.
  PStrTrimLeft(result, result);
}

void PStrOfChar(char c, int n, PStr& result) {
  n = std::clamp(n, 0, 255);
  std::memset(result.b + 1, c, n);
  result.b[0] = static_cast<unsigned char>(n);
}

void PadRight(const unsigned char* text, char c, int width, PStr& result) {
  Pad(PView(text), c, width, 0, result);
}
void PadRightSpaces(const unsigned char* text, int width, PStr& result) {
  PadRight(text, ' ', width, result);
}

void PadLeft(const unsigned char* text, char c, int width, PStr& result) {
  int len = static_cast<int>(PView(text).size());
  // The whole shortfall goes in front; width is capped as in Pad so that both reckon with the same
  // number.
  Pad(PView(text), c, width, std::min(width, 255) - len, result);
}
void PadLeftSpaces(const unsigned char* text, int width, PStr& result) {
  PadLeft(text, ' ', width, result);
}

void PadCenter(const unsigned char* text, char c, int width, PStr& result) {
  int len = static_cast<int>(PView(text).size());
  // An odd remainder goes to the right: 3 characters in width 8 get 2 in front and 3 behind.
  Pad(PView(text), c, width, (std::min(width, 255) - len) / 2, result);
}

void CenterToWidth(const unsigned char* text, int width, PStr& result) {
  // Cut first, since PadCenter alone would let a longer text through at full length.
  SetPStr(result, PView(text), std::max(width, 0));
  PadCenter(result, ' ', width, result);
}

//--- Counting and searching

int PStrCountChar(const unsigned char* text, char c) {
  auto s = PView(text);
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

int PStrShownLength(const unsigned char* text) {
  // Tildes are hotkey marks and take no room on screen: "~File" counts 4. Each tilde is left out,
  // not just the first.
  return static_cast<int>(PView(text).size()) - PStrCountChar(text, '~');
}

int PStrFindFrom(const unsigned char* sub, const unsigned char* text, int start) {
  return FindFrom(PView(sub), PView(text), start);
}

void ReplaceChar(char from, char to, unsigned char* text) {
  if (!text) return;
  for (int i = 1; i <= text[0]; ++i)
    if (text[i] == static_cast<unsigned char>(from)) text[i] = static_cast<unsigned char>(to);
}

void CrToSpace(const unsigned char* text, PStr& result) {
  SetPStr(result, PView(text));
  ReplaceChar('\r', ' ', result);
}

// True for an empty mask, whatever the value.
bool HasAllBits(uint16_t value, uint16_t mask) { return (value & mask) == mask; }
void ClearBits(uint16_t& variable, uint16_t mask) { variable &= static_cast<uint16_t>(~mask); }

//--- Words

namespace {
// Finds word n (from 1) of s: its start and end offsets; false when s has fewer words.
bool FindWord(std::string_view s, const CharSet& separators, int n, size_t& start,
              size_t& end) {
  // A run of separators yields no empty words: with a comma as separator, word 2 of ",a,,b" has
  // start 4 and end 5. An n below 1 matches nothing, as count is at least 1 when compared.
  int count = 0;
  for (size_t i = 0; i < s.size();) {
    if (separators.test(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    end = i;
    while (end < s.size() && !separators.test(static_cast<unsigned char>(s[end]))) ++end;
    if (++count == n) {
      start = i;
      return true;
    }
    i = end;
  }
  return false;
}

// Asks for word 1, 2, 3 and so on until one is missing; each request scans from the beginning
// again.
int CountWords(std::string_view s, const CharSet& separators) {
  int count = 0;
  size_t start, end;
  while (FindWord(s, separators, count + 1, start, end)) ++count;
  return count;
}

// The copy comes from CStrAlloc, so its owner releases it with CStrDispose.
char* HeapCopy(std::string_view s) {
  char* copy = CStrAlloc(s.size() + 1);
  if (copy) {
    std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = 0;
  }
  return copy;
}
}  // namespace

void PStrWordAt(int n, const unsigned char* text, const CharSet& separators, PStr& word,
                int& position) {
  auto s = PView(text);
  size_t start, end;
  if (!FindWord(s, separators, n, start, end)) {
    // Positions count from 1, which leaves 0 free to mean that there is no such word.
    position = 0;
    word.b[0] = 0;
    return;
  }
  position = static_cast<int>(start) + 1;
  SetPStr(word, s.substr(start, end - start));
}

int PStrWordCount(const unsigned char* text, const CharSet& separators) {
  return CountWords(PView(text), separators);
}

int CStrWordCount(const char* text, const CharSet& separators) {
  return text ? CountWords(text, separators) : 0;
}

// Null means no text, no such word or no memory; otherwise the caller owns the copy and releases
// it with CStrDispose.
char* CStrWordAt(int n, const char* text, const CharSet& separators) {
  size_t start, end;
  if (!text || !FindWord(text, separators, n, start, end)) return nullptr;
  return HeapCopy(std::string_view(text).substr(start, end - start));
}

char* CStrReplaceWord(int n, const char* text, const CharSet& separators,
                      const char* replacement) {
  size_t start, end;
  if (!text || !replacement || !FindWord(text, separators, n, start, end)) return nullptr;
  std::string_view s(text);
  size_t r = std::strlen(replacement);
  // Old length less the word, plus the replacement and the terminator: "a bb c" with word 2 set to
  // "xyz" takes 6 - 2 + 3 + 1 = 8 bytes.
  char* out = CStrAlloc(s.size() - (end - start) + r + 1);
  if (!out) return nullptr;
  std::memcpy(out, text, start);
  std::memcpy(out + start, replacement, r);
  // Brings the tail together with its terminator; the separators around the word stay as they
  // were.
  std::strcpy(out + start + r, text + end);
  return out;
}

//--- Short strings as zero-terminated texts

void PStrTerminate(PStr& text) { text.b[std::min(text.Len(), 254) + 1] = 0; }

// The result points into text itself and lives only as long. A string of 255 characters has its
// last one overwritten by the terminator, while the length byte stays 255.
char* PStrAsCStr(PStr& text) {
  PStrTerminate(text);
  return text.Chars();
}

char* PStrHeapCopyC(const unsigned char* text) { return HeapCopy(PView(text)); }

uint8_t CharUpperWin(uint8_t c) {
  // From 0xE0 up each letter lies 32 above its capital; 0xB8 is not in that run and stays
  // unchanged.
  return (c >= 'a' && c <= 'z') || c >= 0xE0 ? static_cast<uint8_t>(c - 32) : c;
}

void PStrUpperCopy(const unsigned char* source, PStr& destination) {
  SetPStr(destination, PView(source));
  for (int i = 1; i <= destination.Len(); ++i) destination.b[i] = CharUpperWin(destination.b[i]);
}

void PStrReplaceAll(PStr& text, const unsigned char* pattern, const unsigned char* replacement,
                    bool exact) {
  trw::ReplaceEach(text, PView(pattern), PView(replacement), exact ? nullptr : CharUpperWin);
}

//--- Hotkey markers, line ends, wrapping

void HotkeyTildeToAmp(const unsigned char* text, PStr& result) {
  Builder b;
  // The first tilde becomes the ampersand and later ones are dropped, so at most one mark is
  // added.
  bool first = true;
  for (char c : PView(text)) {
    if (c != '~') b.Add(c);
    else if (first) b.Add('&'), first = false;
  }
  b.To(result);
}

void StripHotkeyMarks(const unsigned char* text, PStr& result) {
  Builder b;
  for (char c : PView(text))
    if (c != '&' && c != '~') b.Add(c);
  b.To(result);
}

void NormalizeLineEnds(const unsigned char* text, PStr& result) {
  auto s = PView(text);
  Builder b;
  for (size_t i = 0; i < s.size(); ++i) {
    // Looks one character ahead, so a pair that is already complete is left alone: "a", LF, "b",
    // CR, "c" comes out with CR LF in both places. The added characters can push the end of a long
    // text past 255, where it is dropped.
    bool nextIsLf = i + 1 < s.size() && s[i + 1] == kLf;
    b.Add(s[i]);
    if (s[i] != kCr && nextIsLf) b.Add(kCr);
    if (s[i] == kCr && !nextIsLf) b.Add(kLf);
  }
  b.To(result);
}

void CrLfToCr(const unsigned char* text, PStr& result) {
  auto s = PView(text);
  Builder b;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == kLf && i > 0 && s[i - 1] == kCr)) b.Add(s[i]);
  b.To(result);
}

void SplitAtWidth(const unsigned char* text, int width, PStr& head, PStr& rest) {
  PStr src;
  // Works on a copy because head or rest may be the source itself, as in WrapToWidth.
  SetPStr(src, PView(text));
  auto s = src.View();
  int len = static_cast<int>(s.size());
  if (len <= width || width >= 255) {
    head = src;
    rest.b[0] = 0;
    return;
  }
  int w = std::max(width, 0);
  // Starts one past the width, since a break there still leaves a head of exactly w characters.
  // "ab cde" at width 4 goes back to the space at 3 and gives "ab" and "cde"; the break character
  // belongs to neither.
  for (int p = std::min(w + 1, len); p >= 1; --p) {
    if (IsBreak(s[p - 1])) {
      SetPStr(head, s.substr(0, p - 1));
      SetPStr(rest, s.substr(p));
      return;
    }
  }
  // No break within reach, so the word itself is cut and no character is lost.
  SetPStr(head, s.substr(0, w));
  SetPStr(rest, s.substr(w));
}

void WrapToWidth(const unsigned char* text, int width, int& lines, PStr& result) {
  width = std::max(width, 1);  // a zero width would never shorten the remainder
  PStr rest, line;
  SetPStr(rest, PView(text));
  Builder b;
  lines = 1;
  // Takes one line off per round: "aaa bbb ccc" at width 5 becomes three lines, "aaa", "bbb" and
  // "ccc", joined by CRs.
  while (rest.Len() > width) {
    auto s = rest.View();
    // A CR already within the width ends the line there, ahead of any later space.
    size_t cr = s.substr(0, width).find('\r');
    if (cr != std::string_view::npos) {
      SetPStr(line, s.substr(0, cr));
      SetPStr(rest, s.substr(cr + 1));
    } else {
      SplitAtWidth(rest, width, line, rest);
    }
    b.Add(line.View());
    b.Add('\r');
    ++lines;
  }
  b.Add(rest.View());
  b.To(result);
}

void FitWordsToWidth(const unsigned char* text, PStr& head, PStr& rest, bool justify,
                     int width) {
  PStr src;
  SetPStr(src, PView(text));
  auto s = src.View();
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) {
    // Nothing but spaces, or empty: it all goes to head, and no word is left to carry over.
    SetPStr(head, s);
    rest.b[0] = 0;
    return;
  }
  size_t end = std::min(s.find(' ', i), s.size());
  PStr h;
  SetPStr(h, s.substr(0, end));
  // Even the first word, with its leading spaces, is too wide, so it is cut at the width instead
  // of moving on whole.
  if (PStrShownLength(h) > width) {
    int w = std::clamp(width, 0, 255);
    SetPStr(head, s.substr(0, w));
    SetPStr(rest, s.substr(std::min<size_t>(w, s.size())));
    return;
  }
  rest.b[0] = 0;
  // 255 characters hold at most 128 words parted by spaces, so the array suffices; entry 0 stays
  // unset because no gap precedes the first word.
  size_t wordStarts[128];
  int words = 1;
  for (i = end; (i = s.find_first_not_of(' ', i)) != std::string_view::npos; i = end) {
    end = std::min(s.find(' ', i), s.size());
    PStr w;
    SetPStr(w, s.substr(i, end - i));
    // The joining space explains the "or equal": at width 10, "one two" and "three" make 12 and
    // "three" goes to rest; a sum of exactly 10 would come to 11 with the space.
    if (PStrShownLength(h) + PStrShownLength(w) >= width) {
      SetPStr(rest, s.substr(i));
      break;
    }
    if (words < 128) wordStarts[words] = h.Len() + 1;
    ++words;
    Builder b;
    b.Add(h.View());
    b.Add(' ');
    b.Add(w.View());
    b.To(h);
  }
  // Stretches only a line that has a successor and at least one gap; the last line keeps its
  // single spaces.
  if (justify && rest.Len() > 0 && words > 1) {
    int last = std::min(words, 128) - 1;
    // Adds one space per gap, from the last gap to the first, and repeats until the width is
    // reached: "one two" at width 10 ends with four spaces between the words. The length test ends
    // the loop when the width is beyond what a short string can hold.
    while (PStrShownLength(h) < width && h.Len() < 255) {
      for (int k = last; k >= 1 && PStrShownLength(h) < width && h.Len() < 255; --k) {
        Builder b;
        b.Add(h.View().substr(0, wordStarts[k]));
        b.Add(' ');
        b.Add(h.View().substr(wordStarts[k]));
        b.To(h);
        // The word behind the widened gap and those after it have moved one to the right.
        for (int j = k; j <= last; ++j) ++wordStarts[j];
      }
    }
  }
  head = h;
}

//--- Replacement and patterns

bool ReplaceAll(PStr& text, int maximum, const unsigned char* find, bool ignoreCase,
                const unsigned char* replacement) {
  uint8_t (*fold)(uint8_t) = ignoreCase ? CharUpper1251 : nullptr;
  PStr f, r;
  FoldInto(PView(find), fold, f);
  FoldInto(PView(replacement), fold, r);
  // Equal after folding means nothing to do, so with case ignored "abc" is not replaced by "ABC".
  if (f == r) return false;
  int n = trw::ReplaceEach(text, PView(find), PView(replacement), fold);
  // The maximum applies only to the finished text; the rounds before it work with the full 255.
  SetPStr(text, text.View(), maximum);
  return n > 0;
}

void PStrAppendMax(PStr& text, int maximum, const unsigned char* tail) {
  // The limit covers the whole result, so a text already longer than maximum is itself cut.
  Builder b(maximum);
  b.Add(text.View());
  b.Add(PView(tail));
  b.To(text);
}

static void FormatArgs(const unsigned char* pattern, const unsigned char* const* args, int count,
                       PStr& result) {
  auto p = PView(pattern);
  Builder b;
  int next = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    // Only "%s" and "%%" are special; a "%" before another character or at the very end is copied
    // as it is.
    if (p[i] == '%' && i + 1 < p.size() && (p[i + 1] == 's' || p[i + 1] == '%')) {
      // Arguments are taken in order and not scanned for marks themselves; a "%s" beyond the last
      // argument yields nothing.
      if (p[++i] == '%') b.Add('%');
      else if (next < count) b.Add(PView(args[next++]));
    } else {
      b.Add(p[i]);
    }
  }
  b.To(result);
}

void FormatPStr1(const unsigned char* pattern, const unsigned char* a, PStr& result) {
  const unsigned char* args[] = {a};
  FormatArgs(pattern, args, 1, result);
}

void FormatPStr2(const unsigned char* pattern, const unsigned char* a, const unsigned char* b,
                 PStr& result) {
  const unsigned char* args[] = {a, b};
  FormatArgs(pattern, args, 2, result);
}

void FormatPStr3(const unsigned char* pattern, const unsigned char* a, const unsigned char* b,
                 const unsigned char* c, PStr& result) {
  const unsigned char* args[] = {a, b, c};
  FormatArgs(pattern, args, 3, result);
}

//--- Mask lists

bool IsMaskList(const unsigned char* text) {
  return PView(text).find_first_of("*;") != std::string_view::npos;
}

bool IsStarOnly(const unsigned char* text) { return PView(text) == "*"; }

// A filter that was not set, stored as null, lets everything through just as "*" does.
bool IsAnyMask(const unsigned char* heap) { return !heap || IsStarOnly(heap); }

// One mask; the first occurrence of each part decides (no backtracking), as the
// stored filters were written against.
static int MatchMask(std::string_view text, std::string_view mask) {
  const bool hasStar = mask.find('*') != std::string_view::npos;
  // The code tells how the text matched: 2 for a mask without a star, 1 for one with a star, 0 for
  // no match. An empty mask has no part that could fail and gives 2.
  const int result = hasStar ? 1 : 2;
  int s = 1;
  for (size_t i = 0; i < mask.size();) {
    if (mask[i] == '*') {
      ++i;
      continue;
    }
    size_t end = std::min(mask.find('*', i), mask.size());
    auto part = mask.substr(i, end - i);
    int p = FindFrom(part, text, s);
    if (p == 0) return 0;
    // No star in front, so the first part has to open the text.
    if (i == 0 && p != 1) return 0;
    // No star behind, so the last part has to close the text. As only the first occurrence is
    // tried, "*ab" does not match "abab": the part is found at 1 and ends at 2, not 4.
    if (end == mask.size() && p - 1 + part.size() != text.size()) return 0;
    // The next part is sought behind this one, so parts cannot share characters.
    s = p + static_cast<int>(part.size());
    i = end;
  }
  return result;
}

int MatchMaskList(const unsigned char* text, const unsigned char* masks) {
  auto t = PView(text);
  auto list = PView(masks);
  for (size_t start = 0;;) {
    size_t end = std::min(list.find(';', start), list.size());
    // The first mask that matches decides the code, so the order in the list matters: "abc" gives
    // 1 for "a*;abc" and 2 for "abc;a*".
    if (int r = MatchMask(t, list.substr(start, end - start))) return r;
    if (end >= list.size()) return 0;
    start = end + 1;
  }
}

bool TextMatchesMasks(const unsigned char* text, const unsigned char* masks, bool ignoreCase) {
  if (!ignoreCase) return MatchMaskList(text, masks) != 0;
  // Both sides are raised in copies, leaving the stored masks untouched; the stars and semicolons
  // are not letters and keep their meaning.
  PStr t, m;
  PStrUpper(text, t);
  PStrUpper(masks, m);
  return MatchMaskList(t, m) != 0;
}
