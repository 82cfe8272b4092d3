// Numbers compare as doubles in both engines: results that differ from a
// literal only in the extended real's last bits are equal to it, in
// comparisons, conditions and loops alike.
#include "EngineFixture.h"

namespace {

class NumberCompareTest : public EngineFixture {};

TEST_F(NumberCompareTest, ResultsEqualTheirLiterals) {
  CheckPrograms({
      {"a product", "Б = 1.1 * 3 = 3.3", "Б", "ДА"},
      {"a power", "Б = 3 ^ 2 = 9", "Б", "ДА"},
      {"a difference", "Б = 100.1 - 100 = 0.1", "Б", "ДА"},
      {"a sum of tenths", "Б = 0.1 + 0.2 = 0.3", "Б", "ДА"},
      {"a hundred additions",
       "С = 0\nЦИКЛ ДЛЯ (И = 1, 100) С = С + 0.01 КОНЕЦ_ЦИКЛА\nБ = С = 1", "Б", "ДА"},
      {"variables", "А = 1.1\nВ = А * 3\nГ = 3.3\nБ = В = Г", "Б", "ДА"},
      {"not different", "Б = 1.1 * 3 <> 3.3", "Б", "НЕТ"},
      {"not greater", "Б = 1.1 * 3 > 3.3", "Б", "НЕТ"},
      {"not less", "А = 3.3\nБ = А < 1.1 * 3", "Б", "НЕТ"},
      {"greater or equal", "Б = 1.1 * 3 >= 3.3 И 1.1 * 3 <= 3.3", "Б", "ДА"},
      {"a difference a double keeps", "Б = 1 + 0.000000000001 > 1", "Б", "ДА"},
      {"a condition", "ЕСЛИ 1.1 * 3 = 3.3 ТО Р = 1 ИНАЧЕ Р = 2 КОНЕЦ_ЕСЛИ", "Р", "1"},
      {"a loop that counts to its end",
       "С = 0\nН = 0\nЦИКЛ ПОКА (С <> 1 И Н < 20)\nС = С + 0.1\nН++\nКОНЕЦ_ЦИКЛА", "Н", "10"},
  });
}

}  // namespace
