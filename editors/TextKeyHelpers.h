#pragma once
// Small routines the text editors, the blank editor and the field editors of a
// filled blank share: a search inside one line with whole-word and backward
// options, the key codes that start typing, and the editor data of an empty
// page that a new blank file begins with.
#include <windows.h>

#include <cstdint>
#include <string>

class TDataStream;

// Characters that end a word for the whole-word search; "$", "%", "_", digits
// and letters belong to words.
bool IsWordSeparator(unsigned char c);
// 1-based position of the pattern in the text, 0 when none. Backward gives the
// last occurrence. Without case the 1251 upper case of both is compared.
int32_t FindInLine(const std::string& pattern, const std::string& text, bool forward, bool wholeWord,
                   bool caseSensitive);
void ReversePStr(std::string& text);
// Keys that type a character: digits, letters, the keypad, punctuation and
// national keys; the space bar only when it counts.
bool IsInputKey(WPARAM key, bool spaceCounts);
bool IsDigitKey(WPARAM key);
// An empty page: the editor-data signature, one line of one blank, no objects.
void WriteEmptyEditorData(TDataStream& stream);
