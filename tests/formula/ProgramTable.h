#pragma once
// Small programs of the blank language with the value one variable holds at
// their end, written as a program writes it (TypedValueToText). Both engines
// run the same table: the direct interpreter from the text, the executor from
// the compiled code. Texts are UTF-8, lines separated by "\n"; the harness adds
// the closing КОНЕЦ.
namespace progtable {

struct TProgramCase {
  const char* what;
  const char* text;
  const char* variable;
  const char* expected;
};

inline const TProgramCase kPrograms[] = {
    {"assignment and precedence", "А = 2 + 3 * 4 - 6 / 2", "А", "11"},
    {"parentheses and unary minus", "А = -(2 + 3) * 2", "А", "-10"},
    {"power and percent", "А = 2 ^ 10 + 50%", "А", "1024.5"},
    {"strings join", "С = \"аб\" + \"вг\"\nС = С + \"!\"", "С", "\"абвг!\""},
    {"increment and decrement", "Н = 5\nН++\nН++\nН--", "Н", "6"},
    {"date arithmetic", "Д = 28.02.2024 + 1", "Д", "29.02.2024"},
    {"days between dates", "Н = 01.03.2024 - 01.02.2024", "Н", "29"},
    {"date increment", "Д = 31.12.2023\nД++", "Д", "01.01.2024"},
    {"condition true", "Н = 1\nЕСЛИ Н = 1 ТО\n  Р = \"да\"\nИНАЧЕ\n  Р = \"нет\"\nКОНЕЦ_ЕСЛИ", "Р", "\"да\""},
    {"condition false", "Н = 2\nР = \"\"\nЕСЛИ Н = 1 ТО Р = \"да\" ИНАЧЕ Р = \"нет\" КОНЕЦ_ЕСЛИ", "Р", "\"нет\""},
    {"condition without else", "Р = 0\nЕСЛИ 1 > 2 ТО Р = 1 КОНЕЦ_ЕСЛИ", "Р", "0"},
    {"nested conditions", "Р = 0\nЕСЛИ 1 < 2 ТО\n ЕСЛИ 2 < 1 ТО Р = 1 ИНАЧЕ Р = 2 КОНЕЦ_ЕСЛИ\n Р = Р * 10\nКОНЕЦ_ЕСЛИ", "Р", "20"},
    {"logical operators", "Р = 0\nЕСЛИ 1 < 2 И НЕ 3 < 2 ИЛИ 1 = 0 ТО Р = 1 КОНЕЦ_ЕСЛИ", "Р", "1"},
    {"while loop", "Н = 0\nС = 0\nЦИКЛ ПОКА (Н < 10)\n  Н++\n  С = С + Н\nКОНЕЦ_ЦИКЛА", "С", "55"},
    {"while loop never entered", "С = 7\nЦИКЛ ПОКА (1 > 2) С = 0 КОНЕЦ_ЦИКЛА", "С", "7"},
    {"for loop", "С = 0\nЦИКЛ ДЛЯ (Ш = 1, 10)\n  С = С + Ш\nКОНЕЦ_ЦИКЛА", "С", "55"},
    {"for loop with step", "С = 0\nЦИКЛ ДЛЯ (Ш = 1, 10, 3) С = С + Ш КОНЕЦ_ЦИКЛА", "С", "22"},
    {"for loop counting down", "С = \"\"\nЦИКЛ ДЛЯ (Ш = 3, 1, -1) С = С + \"*\" КОНЕЦ_ЦИКЛА", "С", "\"***\""},
    {"for loop start past end", "С = 0\nЦИКЛ ДЛЯ (Ш = 5, 1) С = С + 1 КОНЕЦ_ЦИКЛА", "С", "0"},
    {"for loop over dates", "Н = 0\nЦИКЛ ДЛЯ (Д = 27.02.2024, 02.03.2024) Н++ КОНЕЦ_ЦИКЛА", "Н", "5"},
    {"the loop value is not the variable", "Н = 0\nЦИКЛ ДЛЯ (Ш = 1, 3) Ш = 100\nН++ КОНЕЦ_ЦИКЛА", "Н", "3"},
    {"break ends the loop", "Н = 0\nЦИКЛ ПОКА (1 = 1)\n  Н++\n  ЕСЛИ Н = 4 ТО СТОП КОНЕЦ_ЕСЛИ\nКОНЕЦ_ЦИКЛА\nН = Н * 10", "Н", "40"},
    {"continue skips the rest", "С = 0\nЦИКЛ ДЛЯ (Ш = 1, 6)\n  ЕСЛИ Ш > 3 ТО ПРОДОЛЖИТЬ КОНЕЦ_ЕСЛИ\n  С = С + Ш\nКОНЕЦ_ЦИКЛА", "С", "6"},
    {"break ends the inner loop only", "Н = 0\nЦИКЛ ДЛЯ (Ш = 1, 3)\n  ЦИКЛ ДЛЯ (К = 1, 10)\n    ЕСЛИ К > 2 ТО СТОП КОНЕЦ_ЕСЛИ\n    Н++\n  КОНЕЦ_ЦИКЛА\nКОНЕЦ_ЦИКЛА", "Н", "6"},
    {"break outside loops ends the run", "Н = 1\nСТОП\nН = 2", "Н", "1"},
    {"keywords inside texts and names are skipped", "ИНАЧЕЕСЛИ = 0\nЕСЛИ 1 > 2 ТО С = \"КОНЕЦ_ЕСЛИ\" ИНАЧЕЕСЛИ = 5 ИНАЧЕ С = \"ок\" КОНЕЦ_ЕСЛИ", "С", "\"ок\""},
    {"comments are skipped", "Н = 1 // Н = 2\n/* Н = 3 */ Н = Н + 1", "Н", "2"},
    {"a statement spans lines", "Н = 1 +\n  2 +\n  3", "Н", "6"},
    {"logical values", "Л = 1 < 2", "Л", "ДА"},
    {"number loops inside loops",
     "С = 0\nЦИКЛ ДЛЯ (Ш = 1, 5)\n  К = Ш\n  ЦИКЛ ПОКА (К > 0)\n    К = К - 2\n    С++\n  КОНЕЦ_ЦИКЛА\n"
     "  ЕСЛИ К < 0 ТО С = С + 10 ИНАЧЕ С-- КОНЕЦ_ЕСЛИ\nКОНЕЦ_ЦИКЛА",
     "С", "37"},
    {"halves doubled back to wholes", "Х = 0.25\nС = 0\nЦИКЛ ДЛЯ (Ш = 1, 4) Х = Х * 2 С = С + Х КОНЕЦ_ЦИКЛА", "С", "7.5"},
};

// A library the programs below use; the harness writes it as the source
// library TABLE.TRL in the library folder.
inline const char* const kLibraryName = "TABLE";
inline const char* const kLibrary[] = {
    "ПЕРЕМ Г = 0",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Пять()",
    "  Пять = 5",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ Шаг",
    "  Г = Г + 1",
    "КОНЕЦ_ФУНКЦИИ",
    "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X)",
    "  Удв = X * 2",
    "КОНЕЦ_ФУНКЦИИ",
};

// Programs over that library (the harness puts ИСПОЛЬЗОВАТЬ("TABLE") first).
// An expected value that begins with "!" is the first message of a program
// that both engines refuse. A function without parameters is called without
// parentheses, whether it was declared with "()" or without.
inline const TProgramCase kLibraryPrograms[] = {
    {"function without parameters", "Р = Пять + 1", "Р", "6"},
    {"procedure without parameters", "Шаг\nШаг\nР = Г", "Р", "2"},
    {"function with a parameter", "Р = Удв(Пять)", "Р", "10"},
    {"function with empty parentheses", "Р = Пять()", "Р", "!Неверно заданы параметры функции"},
    {"procedure with empty parentheses", "Шаг()", "Р", "!Неверно заданы параметры функции"},
    {"library function with empty parentheses", "Р = [\"TABLE\"].Пять()", "Р", "!Неверно заданы параметры функции"},
};

}  // namespace progtable
