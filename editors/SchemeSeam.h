#pragma once
// What the line drawing asks of the highlighting scheme: the category of a word,
// the look of a category and whether a scheme highlights at all. The scheme and
// its word list are kept elsewhere; these three calls are all that passes.
#include <windows.h>

#include <cstdint>
#include <string_view>

class TSyntaxScheme;

// The look of one category: colours, font styles and whether the system's
// window text and window colours stand in for the entry's own.
struct THighlightEntry {
  COLORREF Fore = 0, Back = 0;
  uint8_t Bold = 0, Italic = 0, Underline = 0;
  uint8_t WindowText = 1;  // the window text colour instead of Fore
  uint8_t WindowBack = 1;  // the window colour instead of Back
};

// The category's look before the user changes it.
void DefaultHighlightEntry(int category, THighlightEntry& entry);
// The category of a word: 3 for a number, else the word list's.
uint8_t WordCategory(std::string_view word);
// The entry of a category from the scheme, nil meaning the program-wide one.
void GetHighlightEntry(int category, const TSyntaxScheme* scheme, THighlightEntry& entry);
// Whether the scheme (nil: the program-wide one) has its highlighting switched on.
bool SchemeHighlights(const TSyntaxScheme* scheme);
