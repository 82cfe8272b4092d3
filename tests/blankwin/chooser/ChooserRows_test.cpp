// The blank chooser's rows of a level in both layouts (sections entered by
// path, blanks without a section, order of sections and blanks), the user
// action's arguments with quotes in the texts, and the mode and kind the
// exchange-file statements take from their arguments.
#include <gtest/gtest.h>

#include "blankwin/acctbuiltins/AcctBuiltins.h"
#include "blankwin/chooser/ChooserRows.h"
#include "core/Text1251.h"

namespace {

TBlankList Blanks(std::initializer_list<std::pair<const char*, const char*>> titleAndPart) {
  TBlankList list;
  int n = 0;
  for (const auto& [title, part] : titleAndPart) {
    auto item = std::make_unique<TBlankListItem>();
    item->Header.Title = title;
    item->Header.Part = part;
    item->Title = title;
    item->Name = "B" + std::to_string(++n) + ".BLW";
    item->Folder = "C:\\BLANKS\\";
    list.push_back(std::move(item));
  }
  return list;
}

// "S:name" for a section row, the title for a blank row, in row order.
std::vector<std::string> Texts(const std::vector<TChooserRow>& rows) {
  std::vector<std::string> out;
  for (const TChooserRow& r : rows) out.push_back(r.Kind == 2 ? "S:" + r.Name : r.Text());
  return out;
}

TEST(ChooserRows, LevelsOfBothLayouts) {
  TBlankList list = Blanks({{"one", "A"}, {"two", "A:B"}, {"three", "A:B:C"}, {"loose", ""}, {"other", "AB"}});
  struct TCase {
    bool multi;
    std::string path;
    std::vector<std::string> rows;
  } cases[] = {
      // Multi-level: each level its own blanks and one row per next section.
      {true, "", {"S:A", "S:AB", "loose"}},
      {true, "A", {"S:B", "one"}},  // "AB" is not inside "A"
      {true, "A:B", {"S:C", "two"}},
      {true, "A:B:C", {"three"}},
      {true, "Z", {}},
      // One level: the first level words at the top, every blank below a section in it.
      {false, "", {"S:A", "S:AB", "loose"}},
      {false, "A", {"one", "three", "two"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE((c.multi ? "multi " : "one ") + c.path);
    EXPECT_EQ(Texts(ChooserLevelRows(list, c.path, c.multi)), c.rows);
  }
  // A section row knows its full path; entering cuts it one level deeper.
  std::vector<TChooserRow> top = ChooserLevelRows(list, "A", true);
  EXPECT_EQ(top[0].Path, "A:B");
  EXPECT_EQ(SectionPrefix("A:B:C", 2), "A:B");
}

TEST(ChooserRows, OrderIsByTextWithSectionsBeforeBlanksOfTheSameText) {
  TBlankList list = Blanks({{"b", "X"}, {"X", ""}, {"a", "X"}, {"B", ""}, {"Y", "Y:1"}});
  EXPECT_EQ(Texts(ChooserLevelRows(list, "", true)), (std::vector<std::string>{"B", "S:X", "X", "S:Y"}));
  EXPECT_EQ(Texts(ChooserLevelRows(list, "X", true)), (std::vector<std::string>{"a", "b"}));
}

TEST(ChooserRows, PathsInsideArePrefixesEndingAtALevel) {
  struct TCase {
    const char* inside;
    const char* path;
    bool result;
  } cases[] = {{"A:B", "A", true}, {"A", "A", true}, {"AB", "A", false}, {"", "", true},
               {"A", "", true},    {"A", "A:B", false}};
  for (const TCase& c : cases) EXPECT_EQ(SectionInside(c.inside, c.path), c.result) << c.inside << " in " << c.path;
  EXPECT_EQ(SectionDepth(""), 0);
  EXPECT_EQ(SectionDepth("A:B:C"), 3);
}

TEST(ChooserRows, ActionArgumentsKeepQuotesAsText) {
  TBlankList list = Blanks({{"Счёт \"Ромашка\")+УДАЛИТЬ_ФАЙЛ(\"x"_ru, "Отдел \"1\""_ru}});
  std::vector<TChooserRow> rows = ChooserLevelRows(list, "Отдел \"1\""_ru, true);
  ASSERT_EQ(rows.size(), 1u);
  // Every quote of a text doubled: each of the three stays one literal.
  EXPECT_EQ(ChooserActionArgs(rows[0]),
            std::string("(\"B1.BLW\",\"Отдел \"\"1\"\"\",\"Счёт \"\"Ромашка\"\")+УДАЛИТЬ_ФАЙЛ(\"\"x\")"_ru));
  // A section gives its path in the middle and two empty texts.
  std::vector<TChooserRow> top = ChooserLevelRows(list, "", true);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(ChooserActionArgs(top[0]), std::string("(\"\",\"Отдел \"\"1\"\"\",\"\")"_ru));
}

TEST(ExchangeFileStatements, ModeAndKindFromTheArguments) {
  struct TCase {
    const char* file;
    bool flagGiven, flag;
    int mode, kind;
    const char* out;
  } cases[] = {
      {"data.shp", false, false, 2, 0, "data.shp"},  {"R.rek", false, false, 2, 2, "R.rek"},
      {"R.ReK", false, false, 2, 2, "R.ReK"},        {"d.opr", false, false, 2, 3, "d.opr"},
      {"R.rek", true, true, 0, 1, "R.DBF"},          {"ops.shp", true, false, 1, 1, "ops.DBF"},
      {"noext", false, false, 2, 0, "noext"},
  };
  for (const TCase& c : cases) {
    TShpRequest r = ShpRequest(c.file, c.flagGiven, c.flag);
    EXPECT_EQ(r.Mode, c.mode) << c.file;
    EXPECT_EQ(r.Kind, c.kind) << c.file;
    EXPECT_EQ(r.File, c.out) << c.file;
  }
}

}  // namespace
