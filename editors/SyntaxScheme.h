#pragma once
// The editors' syntax highlighting: the program-wide word list read from the
// syntax file (each known word's category) and the colours and font styles of
// the eleven categories, kept in section "Highlight" of "TRW.INI".
//
// Categories: 0 other text, 1 KEYWORDS, 2 FUNCTIONS, 3 numbers, 4-7 set by the
// line drawing (comments, strings, ...), 8 FIELD, 9 SLANG, 10 MACRO and the
// names of requisites and definitions.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kSyntaxCategories = 11;
constexpr uint8_t kMacroCategory = 10;

struct THighlightEntry {
  COLORREF Fore = 0;       // foreground
  COLORREF Back = 0;       // background
  uint8_t Bold = 0;
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t WindowText = 1;  // the window text colour instead of Fore
  uint8_t WindowBack = 1;  // the window colour instead of Back
};

// The category's look before the user changes it.
void DefaultHighlightEntry(int category, THighlightEntry& entry);

class TSyntaxScheme {
 public:
  THighlightEntry Entries[kSyntaxCategories];
  uint8_t UseHighlight = 1;

  TSyntaxScheme();  // the defaults
  TSyntaxScheme(const TSyntaxScheme& source) = default;
  TSyntaxScheme& operator=(const TSyntaxScheme&) = default;
};

// The scheme of every editor that has none of its own; nil before start-up.
extern TSyntaxScheme* SyntaxScheme;

// Makes the program-wide scheme (colours from "TRW.INI") and reads the word
// list from the syntax file; false when the file is missing (no word list:
// every word is 0, numbers still 3).
bool LoadSyntaxScheme();
void FreeSyntaxScheme();
// The program-wide scheme becomes a copy of scheme (the settings page's accept).
void ReplaceSyntaxScheme(const TSyntaxScheme& scheme);

// The syntax file's name from the settings, found in the current folder and
// then the program's; empty when it is in neither.
std::string SyntaxFileName();
// The word list from a syntax file (replacing the list); false when it cannot be opened.
bool ReadSyntaxFile(const std::string& fileName);

void LoadHighlightColours(TSyntaxScheme& scheme);
void SaveHighlightColours(const TSyntaxScheme& scheme);
// An entry in its stored form, and back; false (entry untouched) when the text is malformed.
std::string FormatHighlightEntry(const THighlightEntry& entry);
bool ParseHighlightEntry(std::string_view text, THighlightEntry& entry);

// 3 for a word of digits with at most one point (the empty word too), else LookupWord.
uint8_t WordCategory(std::string_view word);
// The word's category in the list (exact, case-sensitive); 0 when unknown or no list.
uint8_t LookupWord(std::string_view word);
// Counts the changes of the word list, so that what is built from it can tell it is stale.
uint32_t SyntaxWordsGeneration();
// Every word of the list with its category, in the list's order.
void ForEachSyntaxWord(void (*visit)(std::string_view word, uint8_t category, void* context), void* context);
// From scheme, else from the program-wide scheme, else the default.
void GetHighlightEntry(int category, const TSyntaxScheme* scheme, THighlightEntry& entry);

// The names of every requisite, then every definition, as category 10 (a
// name already in the list keeps its category); removal drops category 10.
void AddMacroWords();
void RemoveMacroWords();
// Both, then the editors repaint (command 50666 to every window).
void RefreshMacroWords();
