#pragma once
// Texts of the program: short strings (PStr: length byte + up to 255 characters in
// code page 1251), zero-terminated texts (CStr, char*) for Windows and outside
// libraries, and heap copies of short strings (HeapPStr, exactly L + 1 bytes).
// Inputs are taken as `const unsigned char*` (a PStr, a HeapPStr or nil) and results
// go to a caller's PStr, so every helper can write its result over its own input.
// Positions are 1-based; 0 means not found. Results are cut at 255 characters.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct PStr {
  unsigned char b[256];  // b[0] = length, b[1..length] = characters

  PStr() { b[0] = 0; }
  // Cut at 255 characters.
  explicit PStr(std::string_view s);

  operator unsigned char*() { return b; }
  operator const unsigned char*() const { return b; }
  int Len() const { return b[0]; }
  char* Chars() { return reinterpret_cast<char*>(b + 1); }
  const char* Chars() const { return reinterpret_cast<const char*>(b + 1); }
  std::string_view View() const { return {Chars(), b[0]}; }
  bool operator==(const PStr& o) const { return View() == o.View(); }
};

// Heap copy of a short string, L + 1 bytes; nil reads as the empty text.
using HeapPStr = unsigned char*;

// 256-bit set of separator characters for the word helpers.
using CharSet = std::bitset<256>;
CharSet MakeCharSet(std::string_view chars);

//--- Zero-terminated texts
size_t CStrLen(const char* text);
char* CStrEnd(char* text);
void* CStrMove(void* dest, const void* source, size_t count);
char* CStrCopy(char* dest, const char* source);
char* CStrLCopy(char* dest, const char* source, size_t maximum);
char* CStrCat(char* dest, const char* source);
char* CStrLCat(char* dest, const char* source, size_t maximum);
int CStrComp(const char* a, const char* b);
int CStrICompare(const char* a, const char* b);  // folds a-z only
int CStrLICompare(const char* a, const char* b, size_t n);
char* CStrScan(char* text, char c);
char* CStrUpper(char* text);  // a-z only
char* CStrAlloc(size_t size);
char* CStrNew(const char* text);
void CStrDispose(char* text);

//--- Conversions
char* PStrToCStr(char* buffer, const unsigned char* text);  // buffer of >= 256 bytes
void CStrToPStr(const char* text, PStr& result);
char* CopyPStrToCStr(char* buffer, size_t maximum, const unsigned char* text);
void CStrDosToWin(char* text);
void CStrWinToDos(char* text);
void PStrDosToWinIf(bool flag, unsigned char* text, int size);
void PStrWinToDosIf(bool flag, unsigned char* text, int size);

//--- Heap short strings
HeapPStr NewHeapPStr(const unsigned char* text);
void SetHeapPStr(HeapPStr& variable, const unsigned char* text);
void PStrFromHeap(const unsigned char* heap, PStr& result);
void PStrFromHeap2(const unsigned char* heap, PStr& result);
void DisposeHeapPStr(HeapPStr& variable);

//--- Comparison
int PStrCompare(const unsigned char* a, const unsigned char* b);  // -1, 0, 1
int PStrCompareUpper(const unsigned char* a, const unsigned char* b);
int ComparePaths(const unsigned char* a, const unsigned char* b);
int MemCompare(const void* a, const void* b, uint16_t length);
int CompareInt(int32_t a, int32_t b);
int CompareInt2(int32_t a, int32_t b);
uint8_t CompareWord(uint16_t a, uint16_t b);  // 255 stands for -1
uint8_t CompareWord2(uint16_t a, uint16_t b);

//--- Case, trimming, padding
uint8_t CharUpper1251(uint8_t c);
uint8_t CharLower1251(uint8_t c);
void PStrUpper(const unsigned char* text, PStr& result);
void PStrLower(const unsigned char* text, PStr& result);
void PStrTrimLeft(const unsigned char* text, PStr& result);
void PStrTrimRight(const unsigned char* text, PStr& result);
void PStrTrim(const unsigned char* text, PStr& result);
void PStrOfChar(char c, int n, PStr& result);
void PadRight(const unsigned char* text, char c, int width, PStr& result);
void PadRightSpaces(const unsigned char* text, int width, PStr& result);
void PadLeft(const unsigned char* text, char c, int width, PStr& result);
void PadLeftSpaces(const unsigned char* text, int width, PStr& result);
void PadCenter(const unsigned char* text, char c, int width, PStr& result);
void CenterToWidth(const unsigned char* text, int width, PStr& result);

//--- Counting and searching
int PStrCountChar(const unsigned char* text, char c);
int PStrShownLength(const unsigned char* text);
int PStrFindFrom(const unsigned char* sub, const unsigned char* text, int start);
void ReplaceChar(char from, char to, unsigned char* text);
void CrToSpace(const unsigned char* text, PStr& result);
bool HasAllBits(uint16_t value, uint16_t mask);
void ClearBits(uint16_t& variable, uint16_t mask);

//--- Words
int PStrWordCount(const unsigned char* text, const CharSet& separators);
void PStrWordAt(int n, const unsigned char* text, const CharSet& separators, PStr& word,
                int& position);

// Zero-terminated words (new texts come from CStrAlloc; free them with CStrDispose).
int CStrWordCount(const char* text, const CharSet& separators);  // 0 for nil
char* CStrWordAt(int n, const char* text, const CharSet& separators);
// The text with word n replaced, separators kept; nil without text, replacement or word.
char* CStrReplaceWord(int n, const char* text, const CharSet& separators,
                      const char* replacement);

//--- Short strings as zero-terminated texts
void PStrTerminate(PStr& text);  // a zero after min(length, 254) characters
char* PStrAsCStr(PStr& text);
char* PStrHeapCopyC(const unsigned char* text);  // CStrAlloc copy
// Upper case that leaves ё alone (the older rule; CharUpper1251 folds it).
uint8_t CharUpperWin(uint8_t c);
void PStrUpperCopy(const unsigned char* source, PStr& destination);
// Every occurrence of pattern replaced (cut at 255). Without exact the pattern is found
// in upper case (CharUpperWin) and the text keeps its own case. A replacement that
// holds the pattern is not searched again.
void PStrReplaceAll(PStr& text, const unsigned char* pattern, const unsigned char* replacement,
                    bool exact);

//--- Hotkey markers, line ends, wrapping
void HotkeyTildeToAmp(const unsigned char* text, PStr& result);
void StripHotkeyMarks(const unsigned char* text, PStr& result);
void NormalizeLineEnds(const unsigned char* text, PStr& result);
void CrLfToCr(const unsigned char* text, PStr& result);
void SplitAtWidth(const unsigned char* text, int width, PStr& head, PStr& rest);
void WrapToWidth(const unsigned char* text, int width, int& lines, PStr& result);
void FitWordsToWidth(const unsigned char* text, PStr& head, PStr& rest, bool justify, int width);

//--- Replacement and patterns
bool ReplaceAll(PStr& text, int maximum, const unsigned char* find, bool ignoreCase,
                const unsigned char* replacement);
void PStrAppendMax(PStr& text, int maximum, const unsigned char* tail);
// Each "%s" takes the next argument ("%%" gives "%"); nothing else in the pattern is
// interpreted, since patterns come from the replaceable language library.
void FormatPStr1(const unsigned char* pattern, const unsigned char* a, PStr& result);
void FormatPStr2(const unsigned char* pattern, const unsigned char* a, const unsigned char* b,
                 PStr& result);
void FormatPStr3(const unsigned char* pattern, const unsigned char* a, const unsigned char* b,
                 const unsigned char* c, PStr& result);

//--- Mask lists ("*" any run, ";" separates masks)
bool IsMaskList(const unsigned char* text);
bool IsStarOnly(const unsigned char* text);
bool IsAnyMask(const unsigned char* heap);
int MatchMaskList(const unsigned char* text, const unsigned char* masks);  // 0, 1 or 2
bool TextMatchesMasks(const unsigned char* text, const unsigned char* masks, bool ignoreCase);
