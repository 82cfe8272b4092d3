#pragma once
// Text on the editors' fixed character grid: every character takes one cell,
// whatever the font, optionally coloured by the categories of the scheme.
//
// Highlight flags (the editor's):
//   0x0010  Latin letters category 5      0x0020  punctuation category 6
//   0x0040  digits category 7             0x0100  a program text: comments,
//   0x0207  words looked up in the list           strings and literals as the
//   none of 0x0377: drawn plain                   language's reader reads them
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "editors/SyntaxScheme.h"

constexpr uint16_t kHighlightLatin = 0x0010;
constexpr uint16_t kHighlightPunct = 0x0020;
constexpr uint16_t kHighlightDigits = 0x0040;
constexpr uint16_t kHighlightComments = 0x0100;
constexpr uint16_t kHighlightWords = 0x0207;
constexpr uint16_t kHighlightAny = 0x0377;
constexpr uint16_t kHighlightProgram = 0x0377;  // plain, library and formula editors
constexpr uint16_t kHighlightBlank = 0x0070;    // the blank editor

constexpr uint8_t kCatPlain = 0, kCatNumber = 3, kCatComment = 4;
// Not a category of the scheme: a string literal, drawn as category 0 but
// never split into letters and signs.
constexpr uint8_t kCatString = 0x80;

// Letters on the grid; with fill, that rectangle is laid in the background colour first.
bool DrawCellText(HDC dc, int x, int y, int count, const char* text, int cellWidth, const RECT* fill = nullptr);
HFONT SelectHighlight(HDC dc, int cellWidth, int category, const TSyntaxScheme* scheme, const LOGFONTA& font,
                      HFONT baseFont);
bool RestoreHighlightFont(HDC dc, HFONT baseFont, HFONT previous);
uint8_t CharCategory(uint8_t c, uint8_t next, uint16_t flags);
bool DrawHighlightedRun(HDC dc, int x, int y, int category, const LOGFONTA& font, HFONT baseFont,
                        const TSyntaxScheme* scheme, uint16_t flags, int count, const char* text, int cellWidth);
bool DrawHighlightedText(HDC dc, int x, int y, const LOGFONTA& font, HFONT baseFont, const TSyntaxScheme* scheme,
                         uint16_t flags, int count, const char* text, int cellWidth);

// The category of each of the first count characters (count at most 255) of a
// piece. Program texts (flag 0x0100) are read by the language's reader: inComment
// says whether the piece starts inside a block comment and on return whether it
// ends inside one. Other texts follow the word and character rules above.
void TextCategories(const char* text, int count, uint16_t flags, bool& inComment, uint8_t* categories);
// Pieces of a program line as the language's reader takes them: comments,
// strings (quotes included), number, date and time literals, words, and any
// other run (a single sign, or digits that make no literal). Blanks outside
// comments are no piece. Positions are 0-based, [from, to).
enum : int { kPieceComment = 1, kPieceString, kPieceNumber, kPieceWord, kPieceOther };
using TPieceSink = void (*)(void* context, int kind, int from, int to);
// n at most 255; inComment as for TextCategories.
void ScanProgramLine(const unsigned char* text, int n, bool& inComment, TPieceSink sink, void* context);
// A word's category in a program text: the word list's, else 2 for the
// language's own functions and statements.
struct PStr;
uint8_t ProgramWordCategory(std::string_view word);
uint8_t ProgramWordCategory(const PStr& word);
// Draws count characters by the categories given, one run per category.
void DrawCategories(HDC dc, int x, int y, const LOGFONTA& font, HFONT baseFont, const TSyntaxScheme* scheme,
                    int count, const char* text, const uint8_t* categories, int cellWidth);
// Whether the flags and the scheme colour anything at all.
bool HighlightsWith(uint16_t flags, const TSyntaxScheme* scheme);
