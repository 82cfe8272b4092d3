#pragma once
// Finding a text in the editors' lines: one line at a time, as the find and
// replace dialogs of the universal editor search. Case is folded by the
// language's 1251 rule (Upper1251), never by the C library's locale.
#include <cstdint>
#include <string>

// Characters that are no word delimiters of the editors (codes 0, 10, 13, 32-35,
// 38-47, 58-64, 91-94, 96 and 123-126 are).
bool IsEditorWordChar(uint8_t c);

// The word of the line at the text column (1-based) or just before it; empty when none.
std::string EditorWordAt(const char* text, int32_t length, int32_t column);

// One search's text and options, prepared once for all the lines it visits.
class TLineSearch {
 public:
  TLineSearch(const char* find, bool wholeWord, bool matchCase, bool down);
  int32_t Length() const { return length_; }
  // Searches the line's first 255 characters. startCol 0: the whole line;
  // otherwise the start line with the find position there (1-based): down
  // looks from it on, up before it, skipping a match that ends right at it
  // (the one just selected) unless justSelected is off.
  // position gets the match's 1-based column.
  bool Search(const char* text, int32_t length, int32_t startCol, int32_t& position, bool justSelected = true) const;
  // Whether the text equals the find text as this search compares.
  bool Same(const char* text, int32_t length) const;

 private:
  bool MatchAt(const unsigned char* folded, const char* line, int32_t n, int32_t at) const;
  int32_t Last(const unsigned char* folded, const char* line, int32_t n, int32_t limit) const;
  unsigned char find_[256] = {};
  int32_t length_ = 0;
  bool whole_, exact_, down_;
};
