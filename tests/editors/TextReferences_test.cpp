// What the text under the cursor refers to, and the lines the editors' line
// list takes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Text1251.h"
#include "editors/EditorObjects.h"
#include "editors/SyntaxScheme.h"
#include "editors/TextReferences.h"

// Checks how a position in a line is turned into a word, a quoted text, a reference or a place in
// a file, and how lines enter a TLineList. Positions count from 0 and stand between characters, so
// a word is also found from its right end. The functions answer through output arguments, and the
// tests check these on failure too. Only the reference test needs the syntax file, loaded before
// its cases and freed after them.
TEST(TextReferences, WordsAndQuotedTexts) {
  const CharSet& sep = StandardWordSeparators();
  const struct {
    std::string text;
    int32_t position;
    // The two expectations differ only in "a  b" at 2, between the blanks: no word touches the
    // position, but WordBefore goes back over the blank to "a".
    std::string at, before;
  } words[] = {
      {"one two", 0, "one", "one"}, {"one two", 3, "one", "one"}, {"one two", 4, "two", "two"},
      {"one two", 7, "two", "two"}, {"a  b", 2, "", "a"},         {"x$y_z", 1, "x", "x"},
      {"x$y_z", 3, "y_z", "y_z"},   {"", 0, "", ""},              {"  a", 1, "", ""},
      {"аЁб"_ru, 0, "а"_ru, "а"_ru}, {"аЁб"_ru, 3, "б"_ru, "б"_ru},  // Ё separates words
  };
  for (const auto& w : words) {
    std::string word;
    // The returned flag must agree with the word: true exactly when one was found.
    EXPECT_EQ(WordAt(w.position, w.text, sep, word), !w.at.empty()) << w.text << " @" << w.position;
    EXPECT_EQ(word, w.at) << w.text << " @" << w.position;
    WordBefore(w.position, w.text, sep, word);
    EXPECT_EQ(word, w.before) << w.text << " @" << w.position;
  }

  const struct {
    std::string text;
    int32_t position;
    std::string quoted;
  } quotes[] = {
      {"x = \"a\"\"b\" + 1", 6, "a\"b"},  // a doubled quote is one
      {"x = \"abc", 6, "abc"},            // unclosed: to the line's end
      {"\"a\" x \"b\"", 4, ""},           // between two quoted texts
      {"\"a\" x \"b\"", 7, "b"},
      {"a 'b \"c\" d' e", 6, "c"},        // the shorter
      {"a 'b \"c\" d' e", 3, "b \"c\" d"},
      {"it's \"x\"", 7, "x"},
  };
  for (const auto& q : quotes) EXPECT_EQ(QuotedAt(q.position, q.text), q.quoted) << q.text << " @" << q.position;

  std::string file, name;
  EXPECT_TRUE(QuotedOrWordAt(7, "open \"a.txt\" now", file, name));
  EXPECT_EQ(file, "a.txt");
  // The variable still holds "a.txt" from the call above, so the empty text expected next shows
  // that the call clears it.
  EXPECT_TRUE(QuotedOrWordAt(14, "open \"a.txt\" now", file, name));
  EXPECT_EQ(file, "");
  EXPECT_EQ(name, "now");
}

TEST(TextReferences, ReferencesUnderTheCursor) {
  const char* bin = getenv("TRW_BIN");
  // The pointer is tested first, because a std::string must not be built from null. The cases with
  // words of the language depend on this file.
  ASSERT_TRUE(bin && ReadSyntaxFile(std::string(bin) + "\\TRW.SNX"));
  const struct {
    std::string line;
    // Every position listed for a line must give the same answer.
    std::vector<int32_t> positions;
    bool found;
    // A library named without an extension gets ".TRL", while "m.kcl" keeps its own. An empty file
    // with found set means the document itself.
    std::string file, name;
  } cases[] = {
      // The bracket form: the same reference wherever the cursor stands.
      {"x = [\"lib\"].f(1)", {0, 4, 12, 15}, true, "lib.TRL", "f"},
      {"y = [\"m.kcl\"].obj.g", {2}, true, "m.kcl", "g"},
      {"*~Calc(\"money\", \"Sum(a, b)\")", {3}, true, "money.TRL", "Sum"},
      {"v = 1 *#A.B(\"m.lib\", \"g\")", {0}, true, "m.lib", "g"},
      {"z = :(\"lib\", \"h\")", {1}, true, "lib.TRL", "h"},
      {"a = :(\"l1\", \"f1\") + [\"l2\"].g", {0}, true, "l2.TRL", "g"},  // the later form
      {"ТИП_ОПЕР(\"Продажа <sale>\")"_ru, {2}, true, "sale.TOP", "Продажа"_ru},
      {"ТИП_ОПЕР(\"  Продажа  \")"_ru, {2}, true, "*.TOP", "Продажа"_ru},
      // A plain name: the document itself.
      {"x = Sum(a)", {4, 7}, true, "", "Sum"},
      {"z = :(\"lib\", \"h(1)\")", {0}, true, "", "z"},  // no plain identifier: no library form
      // Nothing: quoted, a number, a word or built-in of the language.
      {"x = \"Sum\"", {6}, false, "", ""},
      {"x = 12", {5}, false, "", ""},
      {"ЕСЛИ x ТО"_ru, {2}, false, "", ""},
      {"СООБЩЕНИЕ(\"a\")"_ru, {2}, false, "", ""},
  };
  for (const auto& c : cases)
    for (int32_t p : c.positions) {
      // Neither "?" is ever expected, so a search that finds nothing must still empty both texts.
      std::string file = "?", name = "?";
      EXPECT_EQ(FindReferenceAt(p, c.line, file, name), c.found) << c.line << " @" << p;
      EXPECT_EQ(file, c.file) << c.line << " @" << p;
      EXPECT_EQ(name, c.name) << c.line << " @" << p;
    }
  FreeSyntaxScheme();
}

TEST(TextReferences, FilePositions) {
  const struct {
    std::string line;
    int32_t position;
    // False does not always leave the file empty: with the cursor inside the quotes the name is
    // given even when no valid pair of numbers follows.
    bool found;
    std::string file;
    int32_t first, second;
  } cases[] = {
      {"error in \"C:\\S\\P.SRC\": (12,3) bad", 12, true, "C:\\S\\P.SRC", 12, 3},
      {"\"F.TRL\": ( 7 , 40 )", 2, true, "F.TRL", 7, 40},
      {"\"F.TRL\": (7, x)", 2, false, "F.TRL", 0, 0},
      {"\"F.TRL\" here", 2, false, "F.TRL", 0, 0},
      {"error in \"C:\\S\\P.SRC\": (12,3) bad", 2, false, "", 0, 0},
  };
  for (const auto& c : cases) {
    std::string file;
    int32_t first = 0, second = 0;
    EXPECT_EQ(FindFilePositionAt(c.position, c.line, file, first, second), c.found) << c.line;
    EXPECT_EQ(file, c.file) << c.line;
    // The numbers are compared only for a position that was found.
    if (c.found) {
      EXPECT_EQ(std::make_pair(first, second), std::make_pair(c.first, c.second)) << c.line;
    }
  }
}

TEST(TextReferences, LinesAddedToALineList) {
  TLineList list;
  ASSERT_TRUE(AddTextLine("b", list, -1, false));
  ASSERT_TRUE(AddTextLine("a\tz", list, 0, true));     // at the index, the tab expanded
  ASSERT_TRUE(AddTextLine("c\t", list, 99, false));    // beyond the list: at its end, the tab kept
  std::string longLine(300, 'x');
  ASSERT_TRUE(AddTextLine(longLine, list, -1, true));  // a long line is kept whole
  ASSERT_EQ(list.Count, 4);
  // Tab stops are eight columns apart: "a" fills column 1, seven blanks fill 2 to 8, and "z" lands
  // in column 9.
  EXPECT_STREQ(list.Line(1)->Text, ("a" + std::string(7, ' ') + "z").c_str());
  EXPECT_STREQ(list.Line(2)->Text, "b");
  EXPECT_STREQ(list.Line(3)->Text, "c\t");
  EXPECT_EQ(list.Line(4)->Length, 300);
  EXPECT_EQ(list.MaxLen, 300);
}
