/*
 * Reads numbered texts from the language library's string table and builds on that single read:
 * std::string copies and the two language tests, which compare one probe text with a known word.
 * The module handle is the shared state, so it is bound before the first read. WithInkRoom stands
 * apart and works on any text given to it.
 */
#include "core/UiText.h"

#include "core/StringTable.h"
#include "core/Text1251.h"
#include "langlib/TRWN8ALG.h"

HMODULE trw::gLangLib = nullptr;

namespace {

constexpr uint16_t kEditionProbe = 14372;
constexpr const char* kRussianProbe = "Счет"_ru;
// What the second language edition's library holds at the probe text; no such
// library is built yet, so the test answers false with the Russian one.
constexpr const char* kSecondLanguageProbe = "Rakhunok";

bool ProbeIs(const char* word) {
  PStr text;
  PStrFromResId(kEditionProbe, text);
  return text.View() == word;
}

}  // namespace

void BindLangLibrary() { trw::gLangLib = GetModuleHandleA("TRWN8ALG.DLL"); }

uint16_t MakeLangId(uint16_t primary, uint16_t sub) {
  // The factor 1024 puts sub above the ten bits of primary: 9 and 1 give 1033.
  return static_cast<uint16_t>(primary + sub * 1024);
}

void PStrFromResId(uint16_t n, PStr& result) {
  UINT codePage = GETRESCODEPAGE();
  result.b[0] = 0;
  result.b[0] = static_cast<unsigned char>(
      trw::LoadStringEntry(trw::gLangLib, n, codePage, result.Chars(), 255));
}

bool LangLibNotRussian() { return !ProbeIs(kRussianProbe); }

bool IsSecondLanguageLib() { return ProbeIs(kSecondLanguageProbe); }

std::string trw::UiText(uint16_t n) {
  PStr text;
  PStrFromResId(n, text);
  return std::string(text.View());
}

std::string trw::WithInkRoom(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    // Testing the last character written keeps a CR LF pair or a blank line from getting a second
    // space.
    if ((c == '\n' || c == '\r') && !out.empty() && out.back() != '\n' && out.back() != '\r' && out.back() != '\xA0')
      out += '\xA0';
    out += c;
  }
  if (!out.empty() && out.back() != '\n' && out.back() != '\r' && out.back() != '\xA0') out += '\xA0';
  return out;
}
