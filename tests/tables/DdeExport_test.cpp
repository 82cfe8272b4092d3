// The DDE export's addressing and texts: column letters, the workbook name,
// and a cell's text as the spreadsheet takes it.
#include <gtest/gtest.h>

#include "core/Text1251.h"
#include "tables/DdeCells.h"
#include "tables/DdeExport.h"

TEST(DdeExport, ColumnLettersAndWorkbookNames) {
  const struct {
    int n;
    const char* letters;
  } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}};
  for (const auto& c : cases) EXPECT_EQ(ColumnLetters(c.n), c.letters) << c.n;
  EXPECT_EQ(PStrBeforeDot("Книга.xls"_ru), "Книга"_ru);
  EXPECT_EQ(PStrBeforeDot("a.b.c"), "a");
  EXPECT_EQ(PStrBeforeDot("TRW"), "TRW");
}

TEST(DdeExport, ATextCellBecomesATextFormulaWithItsQuotesDoubled) {
  EXPECT_EQ(DdeCellText("12", 0, true), "=\"12\"");
  EXPECT_EQ(DdeCellText("ООО \"Рога\""_ru, 0, true), "=\"ООО \"\"Рога\"\"\""_ru);
  EXPECT_EQ(DdeCellText("two\rlines", 0, false), "two lines");
  EXPECT_EQ(DdeCellText("12", 0, false), "12") << "the server sends texts as they are";
}
