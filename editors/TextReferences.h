#pragma once
// What the text under the cursor refers to: words, quoted texts, references to
// a function of a source library or to a typical operation, and a file named
// with a position (as the logs write them). The editors' name commands and the
// blank windows ask these; positions are caret columns from 0 (the caret
// stands before the character of that index).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

// Every character but the digits, the Latin letters, "_" and 192 to 255 of
// code page 1251 (so "Ё" and "ё" separate words).
const CharSet& StandardWordSeparators();

// The word the caret touches: the one it stands in or before, else the one
// just before it. False and an empty word when there is none.
bool WordAt(int32_t position, std::string_view text, const CharSet& separators, std::string& word);
// The same with the word's bounds [first, end).
bool WordBoundsAt(int32_t position, std::string_view text, const CharSet& separators, size_t& first, size_t& end);
// The last word that starts at or before the position; false when none.
bool WordBefore(int32_t position, std::string_view text, const CharSet& separators, std::string& word);

// The quoted text around the position without its quotes, a doubled quote
// read as one; the double-quoted one, or the single-quoted one when that is
// shorter or the only one. Empty outside quotes.
std::string QuotedAt(int32_t position, std::string_view text);

// A reference in the line: a library function (`*~name("lib", "f(...)")`,
// `*#...`, `["lib"].f`, `:("lib", "f")`; file lib.TRL), a typical operation
// (ТИП_ОПЕР("name <file>"); file.TOP, or *.TOP without a file), or a plain
// name at the position that is no word of the language (file empty).
bool FindReferenceAt(int32_t position, std::string_view line, std::string& file, std::string& name);
// The quoted text at the position in file, else the word there in name.
bool QuotedOrWordAt(int32_t position, std::string_view line, std::string& file, std::string& name);
// A quoted file name at the position followed by ": (first, second)"; true
// only when both are numbers.
bool FindFilePositionAt(int32_t position, std::string_view line, std::string& file, int32_t& first,
                        int32_t& second);
