// Substitutions flattened into the template record and chart descriptions
// read from the chart keys, as the office-export library receives them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/AppFonts.h"
#include "core/OfficeDocs.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"

namespace {

// Makes a null pointer visible as "(nil)" and so distinct from an empty text; building a
// std::string from null is undefined.
std::string S(const char* p) { return p ? p : "(nil)"; }

TEST(OfficeTexts, CarriageReturnsBecomeLineFeedsAndEmptyStaysAText) {
  TOexpTexts texts;
  // Each carriage return is replaced by itself, so the pair \r\n turns into two line feeds.
  EXPECT_STREQ(texts.Add("a\r\nb\rc"), "a\n\nb\nc");
  const char* empty = texts.Add("");
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  // The variant for optional fields: an empty text becomes null, where Add returns a valid empty
  // string.
  EXPECT_EQ(texts.AddOrNil(""), nullptr);
}

// Values come out sorted by the bytes of their names, not in the order added: "B" is 0x42, "b" is
// 0x62, and Cyrillic letters in code page 1251 lie above both. Adding a name again replaces both
// its value and its kind.
TEST(Substitutions, ValuesByteOrderReplacedInPlaceAndKinds) {
  TSubstitutionSet set;
  set.AddValue("СУММА"_ru, "1", kTypeNumber);
  set.AddValue("b", "x", kTypeString);
  set.AddValue("B", "d", kTypeDate);
  set.AddValue("СУММА"_ru, "2", kTypeLogical);
  OexpTemplateRecord r;
  set.Flatten(r);
  ASSERT_EQ(r.ValueCount, 3);
  EXPECT_EQ(S(r.Values[0].Name), "B");
  EXPECT_EQ(r.Values[0].Kind, kOexpDate);
  EXPECT_EQ(S(r.Values[1].Name), "b");
  EXPECT_EQ(r.Values[1].Kind, kOexpText);
  EXPECT_EQ(S(r.Values[2].Name), "СУММА"_ru);
  EXPECT_EQ(S(r.Values[2].Value), "2");
  EXPECT_EQ(r.Values[2].Kind, kOexpLogical);
  EXPECT_EQ(r.TableCount, 0);
  EXPECT_EQ(r.Tables, nullptr);
}

TEST(Substitutions, TableRowsColumnsByFirstUseAndEmptyRows) {
  TSubstitutionSet set;
  // Writing to row 5 first makes rows 0 to 4 exist as empty ones, hence the row count of 6.
  set.AddTableCell("T", "Сумма"_ru, 5, "7", kTypeNumber);
  set.AddTableCell("T", "Дата"_ru, 5, "01.01.2026", kTypeDate);
  set.AddTableCell("T", "Сумма"_ru, 5, "8", kTypeNumber);  // replaces the cell
  set.AddTableCell("T", "Сумма"_ru, -1, "9", kTypeNumber);  // nothing
  set.AddTableCell("Empty", "c", -1, "", kTypeString);  // a column, no row
  OexpTemplateRecord r;
  set.Flatten(r);
  ASSERT_EQ(r.TableCount, 2);
  EXPECT_EQ(S(r.Tables[0].Name), "Empty");
  // A column that was named without any row is not passed on.
  EXPECT_EQ(r.Tables[0].ColumnCount, 0);
  EXPECT_EQ(r.Tables[0].Rows, nullptr);
  const OexpTableEntry& t = r.Tables[1];
  ASSERT_EQ(t.ColumnCount, 2);
  EXPECT_EQ(S(t.ColumnNames[0]), "Сумма"_ru);
  EXPECT_EQ(S(t.ColumnNames[1]), "Дата"_ru);
  ASSERT_EQ(t.RowCount, 6);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.Rows[i].CellCount, 0);
    EXPECT_EQ(t.Rows[i].Cells, nullptr);
  }
  ASSERT_EQ(t.Rows[5].CellCount, 2);
  // Cells carry the index of their column, and columns are numbered by first use, so the replaced
  // sum keeps index 0.
  EXPECT_EQ(t.Rows[5].Cells[0].Column, 0);
  EXPECT_EQ(S(t.Rows[5].Cells[0].Value), "8");
  EXPECT_EQ(t.Rows[5].Cells[1].Column, 1);
  EXPECT_EQ(t.Rows[5].Cells[1].Kind, kOexpDate);
}

TEST(ChartKeys, WithoutValuesABarChartWithNineFontsAndThreeAxes) {
  // Fills AppFonts, from which the chart takes its default faces; the last check compares against
  // that table.
  SetDefaultAppFonts();
  TSubstitutionSet set;
  set.AddTableCell("T", "name", 0, "I", kTypeString);
  TChartExportDesc d;
  ApplyChartSpec(set, d);
  OexpChartRecord r;
  d.Finish(r);
  EXPECT_EQ(r.Type, kChartBar);
  EXPECT_EQ(r.Flags, kChartLines | kChartLegend | kChartMarkers);
  EXPECT_EQ(r.FontCount, 9);
  EXPECT_EQ(r.LegendFont, 0);
  EXPECT_EQ(r.DataFont, 1);
  EXPECT_EQ(r.Title, nullptr);  // a title font without a title text is not passed
  ASSERT_EQ(r.AxisCount, 3);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(r.Axes[a].Title, nullptr);
    // The axis title fonts sit at 4, 6 and 8 of the nine entries, and the index is given even
    // though no axis has a title.
    EXPECT_EQ(r.Axes[a].Font, 4 + 2 * a);
  }
  EXPECT_EQ(S(r.Fonts[0].FaceName), S(AppFonts[kFontChartLeg].lfFaceName));
}

// ApplyChartSpec is not called, so the bar type, flags and fonts of the test above must come from
// that call and not from the description itself. A font index of -1 means no font.
TEST(ChartKeys, NoSetKeepsEveryDefault) {
  TChartExportDesc d;
  OexpChartRecord r;
  d.Finish(r);
  EXPECT_EQ(r.Type, 0);
  EXPECT_EQ(r.Flags, 0);
  EXPECT_EQ(r.FontCount, 0);
  EXPECT_EQ(r.AxisCount, 0);
  EXPECT_EQ(r.LegendFont, -1);
  EXPECT_EQ(r.Data, nullptr);
}

TEST(ChartKeys, TranslatedKeysLogicalWordsAndDefaultFont) {
  SetDefaultAppFonts();
  TSubstitutionSet set;
  // Keys work in Russian or in English, but one key may not mix the two. This word clears the
  // legend flag, which is why kChartLegend is missing below.
  set.AddValue("ЛЕГЕНДА"_ru, "нет"_ru, kTypeString);
  set.AddValue("ТИП"_ru, "кольцевая"_ru, kTypeString);
  set.AddValue("ОСЬ.Y.ЗАГОЛОВОК"_ru, "Рубли"_ru, kTypeString);
  set.AddValue("ОСЬ.Y.TITLE"_ru, "mixed", kTypeString);  // neither form: ignored
  set.AddValue("MARKERS", "maybe", kTypeString);  // no logical word: the flag stays
  set.AddValue("TITLE", "T", kTypeString);
  set.AddValue("TITLE.FONT.default", "YES", kTypeString);
  set.AddValue("LEGEND.FONT.size", "12", kTypeString);
  set.AddValue("LEGEND.FONT.bold", "on", kTypeString);
  TChartExportDesc d;
  ApplyChartSpec(set, d);
  OexpChartRecord r;
  d.Finish(r);
  EXPECT_EQ(r.Type, kChartDonut);
  EXPECT_EQ(r.Flags, kChartLines | kChartMarkers);
  ASSERT_NE(r.Title, nullptr);
  EXPECT_EQ(S(r.Title->Text), "T");
  // Asking for the default font passes -1 instead of an entry in the font list.
  EXPECT_EQ(r.Title->Font, -1);
  ASSERT_NE(r.Axes[1].Title, nullptr);
  EXPECT_EQ(S(r.Axes[1].Title->Text), "Рубли"_ru);
  EXPECT_EQ(r.Fonts[r.LegendFont].Size, 12);
  EXPECT_EQ(r.Fonts[r.LegendFont].Bold, 1);
}

// The first column names the categories and each further column is a series, so four columns give
// three series.
TEST(ChartKeys, DataFromTheFirstTableReadsOnlyCellsWithinTheRowsCount) {
  TSubstitutionSet set;
  set.AddTableCell("A", "Квартал"_ru, 0, "I", kTypeString);
  set.AddTableCell("A", "x", 0, "1.5", kTypeNumber);
  set.AddTableCell("A", "y", 0, "abc", kTypeString);  // no number: 0
  set.AddTableCell("A", "z", 1, "2", kTypeNumber);    // a row of columns 0 and 3 only
  set.AddTableCell("A", "Квартал"_ru, 1, "II", kTypeString);
  // Tables are kept ordered by name, so begin() is the first by name; here there is just one.
  std::unique_ptr<TChartDataTable> data = ChartDataFromTable(set.Tables().begin()->second);
  OexpChartData d;
  data->Flatten(d);
  ASSERT_EQ(d.SeriesCount, 3);
  ASSERT_EQ(d.CategoryCount, 2);
  EXPECT_EQ(S(d.SeriesNames[0]), "x");
  EXPECT_EQ(S(d.CategoryNames[1]), "II");
  EXPECT_EQ(d.Values[0], 1.5);
  EXPECT_EQ(d.Values[1], 0.0);
  // Row II has two cells: only column 1 is read, the value of column 3 is not.
  EXPECT_EQ(d.Values[3 + 2], 0.0);
}

}  // namespace
