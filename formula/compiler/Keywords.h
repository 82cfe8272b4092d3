#pragma once
// The words of the language itself, by their language library text numbers:
// operators, statement brackets, declarations and type names. The built-ins'
// names are the registry's. The syntax file of the editors is generated from
// this list (cmake/SyntaxFile.cmake reads it), so keep one number per line.
#include <cstdint>

constexpr uint16_t kLanguageKeywords[] = {
    17044,  // НЕ
    17045,  // И
    17046,  // ИЛИ
    17072,  // ВЫЧИСЛИТЬ
    17073,  // КОНЕЦ
    17074,  // ОПЕРАЦИЯ
    17075,  // ЕСЛИ
    17076,  // КОНЕЦ_ЕСЛИ
    17077,  // ИНАЧЕ
    17078,  // ТО
    17083,  // ЦИКЛ
    17084,  // ПОКА
    17085,  // ДЛЯ
    17086,  // СЧЕТА
    17087,  // КОНЕЦ_ЦИКЛА
    17125,  // ФУНКЦИЯ
    17126,  // КОНЕЦ_ФУНКЦИИ
    17127,  // ИСПОЛЬЗОВАТЬ
    17129,  // ПЕРЕМ
    17130,  // ТИП_СТРОКА
    17131,  // ТИП_ЧИСЛО
    17132,  // ТИП_ДАТА
    17133,  // ТИП_ВРЕМЯ
    17134,  // ТИП_ЛОГИКА
    17135,  // СОЗДАТЬ
    17138,  // ТИП_ОПЕРАЦИЯ
    17139,  // ТИП_ПРОВОДКА
    17140,  // ТИП_СЧЕТ
    17141,  // ТИП_БД
    17142,  // ТИП_ФИЛЬТР
    17143,  // ТИП_ФАЙЛ
    10294,  // ТИП_ГРАФИК
    23500,  // ТИП_SQL
    22198,  // ТИП_СПИСОК
    22236,  // ТИП_ШРИФТ
    17293,  // ТИП_ФИЛЬТР_ПС
    17314,  // ТИП_COM
    17148,  // СТОП_ВСЕ
    17309,  // ВЫБОР
    17310,  // КОНЕЦ_ВЫБОРА
    17320,  // КОНСТ
    17321,  // ИНДЕКС
    17426,  // ДИАЛОГ
};
