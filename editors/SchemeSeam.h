#pragma once
// What the line drawing asks of the highlighting scheme: the category of a word,
// the look of a category and whether a scheme highlights at all. The scheme and
// its word list are kept elsewhere; these three calls are all that passes.
#include <windows.h>

#include <cstdint>

class TSyntaxScheme;

// The look of one category: colours, font styles and whether the system's
// window text and window colours stand in for the entry's own.
struct THighlightEntry {
  COLORREF Fore = 0, Back = 0;
  uint8_t Bold = 0, Italic = 0, Underline = 0;
  uint8_t UseWindowText = 1, UseWindowColour = 1;
};

// The category of a word (a short string): 3 for a number, else the word list's.
uint8_t WordCategory(const unsigned char* word);
// The entry of a category from the scheme, nil meaning the program-wide one.
void GetHighlightEntry(int category, const TSyntaxScheme* scheme, THighlightEntry& entry);
// Whether the scheme (nil: the program-wide one) has its highlighting switched on.
bool SchemeHighlights(const TSyntaxScheme* scheme);
