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
      {14935, "Неверный формат EXE-файла"}, {12023, "Не найден файл"},
      {12024, "Не найдена папка"}, {12026, "Закрыт доступ к"}, {12028, "Ошибка чтения"},
      {12029, "Диск"}, {12030, "переполнен"}, {12041, "Системная ошибка"},
      {12049, "Повторить попытку"}, {12032, "Дисковод"}, {12033, "не готов"}, {12057, "Файл"}, {12058, "поврежден"},
      {12066, "Слишком большое выделение\nПопробуйте по частям"},
  };
  for (const auto& t : kTexts)
    if (t.id == id) return Utf8ToAnsi(t.text);
  return {};
}

}  // namespace trw
