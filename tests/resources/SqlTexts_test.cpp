// The program's own SQL texts answer from its own module (the nil module).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/StringTable.h"

namespace {

std::string Own(int number) {
  char buffer[256];
  return std::string(buffer, trw::LoadStringEntry(nullptr, static_cast<uint16_t>(number), 1251,
                                                  buffer, 255));
}

TEST(SqlTexts, OwnTableHoldsTheSqlTexts) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {11700, "SELECT %s FROM %s"},
      {11713, "SELECT %s FROM %s GROUP BY %s HAVING COUNT(%s) > 1"},
      {16704, "ORDER BY h.MDATE,h.NUMINDATE"},
      {16720, "SELECT * FROM %s p WHERE \"A\"||p.DEBIT=%sA%s%s OR \"A\"||p.CREDIT=%sA%s%s"},
      {16750, "SELECT * FROM %s s,%s o  WHERE ((o.\"OSTSUM\"!=0) OR (o.\"OSTKOL\"!=0)) AND "
               "(s.MCOD=o.MCOD)"},
      {12000, ""},  // user-interface texts live in the language library only
  };
  for (const auto& c : cases) EXPECT_EQ(Own(c.number), c.text) << c.number;
}

}  // namespace
