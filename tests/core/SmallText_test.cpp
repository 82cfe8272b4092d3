// The small text helpers shared by the whole program and its outside libraries.
#include "core/SmallText.h"

#include <gtest/gtest.h>

#include "core/Text1251.h"

namespace {

// Tests run in code page 1251, the program's: Cyrillic letters of every
// language 1251 serves get their capitals; a letter whose capital 1251 lacks
// (µ) and signs stay as they are.
TEST(SmallText, UpperOf1251Texts) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"", ""},
      {"abc xyz 09_", "ABC XYZ 09_"},
      {"ёлка щука ъ"_ru, "ЁЛКА ЩУКА Ъ"_ru},
      {"ґ і ї є ў ѓ ђ љ џ"_ru, "Ґ І Ї Є Ў Ѓ Ђ Љ Џ"_ru},
      {"№ « » — µ §"_ru, "№ « » — µ §"_ru},
  };
  for (const Case& k : cases) EXPECT_EQ(trw::Upper(k.in), k.out) << k.in;
}

}  // namespace
