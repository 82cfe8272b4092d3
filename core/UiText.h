#pragma once
// User-interface texts by number: every message, caption, menu text and keyword
// comes from the string table of the language library TRWN8ALG.
#include <windows.h>
#include <cstdint>
#include <string>

#include "core/PStr.h"

// Start-up step, before any text is loaded: keeps the module of the language
// library, which the program imports by name and so is loaded already.
void BindLangLibrary();
namespace trw {
extern HMODULE gLangLib;  // set by BindLangLibrary only
}  // namespace trw
// The kept module; nil before BindLangLibrary (texts then come from the
// program's own string table). Inline: the keyword cache checks it on every
// lookup.
inline HMODULE LangLibHandle() { return trw::gLangLib; }
uint16_t MakeLangId(uint16_t primary, uint16_t sub);

// Text n into result; the empty text for 0, 0xFFFF and numbers the table lacks.
// Texts longer than 255 bytes are cut.
void PStrFromResId(uint16_t n, PStr& result);

// Which language the installed library speaks, by its text 14372.
bool LangLibNotRussian();
bool IsSecondLanguageLib();

namespace trw {
// Text n as a std::string, for messages built from several texts.
std::string UiText(uint16_t n);
}  // namespace trw

namespace trw {
// A text the system draws in a place it sizes by the letters' advance widths
// (a box's lines, the menu bar's captions): hinted letters draw past them and
// the end was cut. A no-break space after each line gives that ink room
// without a visible mark.
std::string WithInkRoom(const std::string& text);
}  // namespace trw
