#include "core/UiText.h"

#include "core/CodePage.h"

namespace trw {

// Until the language library's loader is bound here, the texts core itself shows.
std::string UiText(uint16_t id) {
  static const struct {
    uint16_t id;
    const char* text;
  } kTexts[] = {
      {12000, "Внимание !"}, {12001, "Ошибка"}, {12002, "Информация"}, {12003, "Подтвердите"},
      {12004, "Вы уверены"}, {14710, "Не найден файл"}, {14934, "Недостаточно ресурсов"},
      {14935, "Неверный формат EXE-файла"},
  };
  for (const auto& t : kTexts)
    if (t.id == id) return Utf8ToAnsi(t.text);
  return {};
}

}  // namespace trw
