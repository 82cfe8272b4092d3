/*
 * Checks the byte-by-byte conversion between the DOS code page 866 and the Windows code page 1251,
 * and the literals that are turned into 1251 bytes. The DOS to Windows direction is compared with
 * what Windows answers, while the folding of characters that 866 lacks is checked against a fixed
 * table. The conversion obeys a global switch, which a test must turn back on.
 */
#include "core/CodePage.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "core/PStr.h"
#include "core/Text1251.h"

namespace {

// What Windows itself makes of one 866 character in 1251; 0 when it has no form.
int SystemDosToWin(int c) {
  char in = static_cast<char>(c);
  wchar_t w;
  if (MultiByteToWideChar(866, 0, &in, 1, &w, 1) != 1) return 0;
  char out;
  // Windows puts a default character where 1251 has no match; this flag tells that apart from a
  // real answer.
  BOOL lost = FALSE;
  if (WideCharToMultiByte(1251, 0, &w, 1, &out, 1, nullptr, &lost) != 1 || lost) return 0;
  return static_cast<unsigned char>(out);
}

TEST(CodePage, DosToWinAgreesWithWindowsWhereBothHaveTheCharacter) {
  int unknown = 0;
  for (int c = 0; c < 256; ++c) {
    int ours = CharDosToWin(c);
    // '?' marks a character without a counterpart, except at its own code, where it is the right
    // result.
    if (ours == '?' && c != '?') {
      ++unknown;
      continue;
    }
    EXPECT_EQ(ours, SystemDosToWin(c)) << "866 code " << c;
    EXPECT_EQ(CharWinToDos(ours), c) << "866 code " << c << " does not come back";
  }
  EXPECT_EQ(unknown, 48 + 2);  // box drawing 176..223, then 251 and 254
  EXPECT_EQ(CharDosToWin(251), '?');
  EXPECT_EQ(CharDosToWin(254), '?');
}

TEST(CodePage, WinToDosFoldsWhat866Lacks) {
  struct Case {
    int win, dos;
  } cases[] = {
      {130, '"'}, {132, '"'}, {139, '"'}, {145, '"'}, {148, '"'}, {155, '"'}, {171, '"'},
      {187, '"'}, {133, '.'}, {149, 249}, {150, '-'}, {151, '-'}, {173, '-'}, {152, 152},
      {163, 'J'}, {166, '|'}, {178, 'I'}, {179, 'i'}, {188, 'j'}, {189, 'S'}, {190, 's'},
      {'A', 'A'}, {0xC0, 0x80}, {0xEF, 0xAF}, {0xF0, 0xE0}, {0xFF, 0xEF},
  };
  for (const auto& c : cases) EXPECT_EQ(CharWinToDos(c.win), c.dos) << c.win;
  const int question[] = {128, 129, 131, 134, 135, 136, 137, 138, 140, 141, 142, 143, 144,
                          153, 154, 156, 157, 158, 159, 165, 167, 169, 172, 174, 177,
                          180, 181, 182};
  for (int c : question) EXPECT_EQ(CharWinToDos(c), '?') << c;
}

TEST(CodePage, SwitchOffLeavesTextsAlone) {
  PStr s("Привет"_ru);
  PStrWinToDos(s);
  // The first letter is 0xCF in 1251 and 0x8F in 866.
  EXPECT_EQ(s.b[1], 0x8F);
  PStrDosToWin(s);
  EXPECT_EQ(s, PStr("Привет"_ru));
  DosConvSwitch = false;
  PStrWinToDos(s);
  EXPECT_EQ(CharWinToDos(0xC0), 0xC0);
  // Turned on again before the text is checked, so later conversions are not affected.
  DosConvSwitch = true;
  EXPECT_EQ(s, PStr("Привет"_ru));
  PStrDosToWinMax(s, false);
  EXPECT_EQ(s, PStr("Привет"_ru));
}

// In the expected bytes "\xB9" and "1" are separate strings, since a hex escape would otherwise
// swallow the digit.
TEST(Text1251, LiteralsBecome1251Bytes) {
  struct Case {
    const char* lit;
    const char* bytes;
  } cases[] = {
      {"Подтвердите"_ru, "\xCF\xEE\xE4\xF2\xE2\xE5\xF0\xE4\xE8\xF2\xE5"},
      {"Ёё №1 «—»"_ru, "\xA8\xB8 \xB9" "1 \xAB\x97\xBB"},
      {"plain"_ru, "plain"},
      {""_ru, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.lit, c.bytes);
  // Two letters of one byte each and the terminator, settled at compile time.
  static_assert(sizeof(trw::kCp1251Literal<"Да">.text) == 3);
}

}  // namespace
