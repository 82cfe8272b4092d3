// Texts by number come from the language library's table, whatever their range.
#include <gtest/gtest.h>

#include "core/Text1251.h"
#include "core/UiText.h"

namespace {

TEST(UiText, TextsFromEveryRangeOfTheTable) {
  struct Case {
    uint16_t number;
    const char* text;
  } cases[] = {
      {7036, "SYSTEM"},
      {10001, "trUniEditorIcon"},
      {11007, "Ошибка инициализации"_ru},
      {12000, "Внимание !"_ru},
      {12099, "января"_ru},
      {13044, "Альбом"_ru},
      {13200, "Вырез"_ru},
      {14372, "Счет"_ru},
      {15408, "Ресурсы"_ru},
      {16018, "Параметры базы данных"_ru},
      {17042, "ДА"_ru},
      {18500, "Рабочее место"_ru},
      {18521, "Исключить выбранные счета"_ru},
      {22188, "Папка \"%s\" не найдена. Создать"_ru},
      {23500, "ТИП_SQL"_ru},
      {0, ""},
      {0xFFFF, ""},
      {12111, ""},  // an empty entry of an existing block
      {1, ""},      // a block the table lacks
  };
  for (const auto& c : cases) {
    PStr text("junk");
    PStrFromResId(c.number, text);
    EXPECT_EQ(text.View(), c.text) << c.number;
    EXPECT_EQ(trw::UiText(c.number), c.text) << c.number;
  }
}

TEST(UiText, TheInstalledLibraryIsTheRussianOne) {
  EXPECT_NE(LangLibHandle(), nullptr);
  EXPECT_FALSE(LangLibNotRussian());
  EXPECT_FALSE(IsSecondLanguageLib());
  EXPECT_EQ(MakeLangId(0, 1), 0x0400);
}

}  // namespace
