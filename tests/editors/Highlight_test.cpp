// The colouring of lines: program texts as the language's reader reads them,
// other texts by their words and characters; and what the painted editor shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorFixture.h"
#include "core/Text1251.h"
#include "editors/HighlightText.h"

namespace {
// One letter per character: the category as a hex digit, "s" for a string.
std::string Cats(const std::string& text, uint16_t flags, bool& inComment) {
  uint8_t cats[255];
  TextCategories(text.data(), int(text.size()), flags, inComment, cats);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) out += cats[i] & kCatString ? 's' : "0123456789A"[cats[i]];
  return out;
}
std::string Cats(const std::string& text, uint16_t flags) {
  bool inComment = false;
  return Cats(text, flags, inComment);
}
}  // namespace

TEST(Highlight, CategoriesOfALine) {
  struct Case {
    std::string text;
    uint16_t flags;
    std::string cats;
  } cases[] = {
      // The program editors: letters 5, signs 6, numbers 3, a comment to the end.
      {"x = 1 // word", kHighlightProgram, "5060304444444"},
      // The blank editor: no words, no comments, digits 7, Cyrillic plain.
      {"x = 1 // word", kHighlightBlank, "5060706605555"},
      {"Ж=1"_ru, kHighlightBlank, "067"},
      // A string is one piece: the "//" in it begins nothing.
      {"s = \"a//b\" // c", kHighlightProgram, "5060ssssss04444"},
      // Numbers, dates and times as the reader takes them.
      {"12.5 31.12.2024 12:30:00", kHighlightProgram, "333303333333333033333333"},
      // A word after a comment is comment.
      {"a /* b */ c // 12", kHighlightProgram, "50444444445044444"},
      {"a /* b */ c // 12", kHighlightBlank, "50660506605066077"},
      {"Итог = 0"_ru, kHighlightProgram, "00000603"},
      // No highlighting flags in the word bits: words are not looked up but letters still are.
      {"ab", kHighlightLatin, "55"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cats(c.text, c.flags), c.cats) << c.text << " " << c.flags;
}

TEST(Highlight, ABlockCommentRunsOverLines) {
  const char* lines[] = {"a = 1 /* open", "still inside", "end */ b = 2", "c"};
  const char* expected[] = {"5060304444444", "444444444444", "444444050603", "5"};
  bool inComment = false;
  bool after[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Cats(lines[i], kHighlightProgram, inComment), expected[i]) << lines[i];
    EXPECT_EQ(inComment, after[i]) << lines[i];
  }
}

namespace {
// Whether a pixel of the colour stands in the cells [c0, c1] of a line on the screen.
bool ColourInCells(EditorHost& h, int32_t line, int32_t c0, int32_t c1, COLORREF colour) {
  int32_t x0 = c0, y0 = line, x1 = c1 + 1, y1 = line;
  h.e->TextToClient(x0, y0);
  h.e->TextToClient(x1, y1);
  HDC dc = GetDC(h.e->Window);
  bool found = false;
  for (int y = y0; y < y0 + h.e->CellHeight() && !found; ++y)
    for (int x = x0; x < x1 && !found; ++x) found = GetPixel(dc, x, y) == colour;
  ReleaseDC(h.e->Window, dc);
  return found;
}
}  // namespace

TEST(Highlight, TheEditorPaintsALibraryAsTheReaderReadsIt) {
  EditorHost h(SampleLibrary(), [](TUniEditor* e) {
    e->TextOnly = 1;
    e->HighlightFlags = kHighlightProgram;
  });
  InvalidateRect(h.e->Window, nullptr, TRUE);
  h.Settle();
  h.Shot("editor_library");
  const COLORREF green = RGB(0, 128, 0), red = RGB(255, 0, 0);
  // Line 3: the address in quotes is no comment; the comment after it is one.
  std::string line3 = h.Line(3);
  int32_t quote = int32_t(line3.find('"')) + 1, close = int32_t(line3.rfind('"')) + 1;
  int32_t comment = int32_t(line3.find("//", size_t(close))) + 1;
  EXPECT_FALSE(ColourInCells(h, 3, quote, close, green));
  EXPECT_TRUE(ColourInCells(h, 3, comment, comment + 5, green));
  // Lines 4 to 6: one block comment, and the statement after it on line 6 is not.
  EXPECT_TRUE(ColourInCells(h, 4, 3, 10, green));
  EXPECT_TRUE(ColourInCells(h, 5, 6, 12, green));
  std::string line6 = h.Line(6);
  int32_t end = int32_t(line6.find("*/")) + 2;
  EXPECT_TRUE(ColourInCells(h, 6, 6, end, green));
  EXPECT_FALSE(ColourInCells(h, 6, end + 1, int32_t(line6.size()), green));
  EXPECT_TRUE(ColourInCells(h, 6, int32_t(line6.size()) - 2, int32_t(line6.size()), red));  // 100
  // Typing "*/" away on line 6 makes the comment run on; putting it back ends it again.
  h.Goto(end + 1, 6);
  h.Keys({VK_BACK});
  h.Keys({VK_BACK});
  EXPECT_TRUE(ColourInCells(h, 7, 3, 8, green));
  h.Type("*/");
  EXPECT_FALSE(ColourInCells(h, 7, 3, 8, green));
}

TEST(Highlight, ReadOnlyTextStandsOnGrey) {
  EditorHost h("текст"_ru, [](TUniEditor* e) {
    e->TextOnly = 1;
    e->ReadOnly = 1;
    e->HighlightFlags = kHighlightProgram;
  });
  InvalidateRect(h.e->Window, nullptr, TRUE);
  h.Settle();
  h.Shot("editor_read_only");
  RECT r;
  GetClientRect(h.e->Window, &r);
  HDC dc = GetDC(h.e->Window);
  for (POINT p : {POINT{r.right - 30, r.bottom - 10}, POINT{r.right / 2, r.bottom / 2}, POINT{r.right - 5, 3}})
    EXPECT_EQ(GetPixel(dc, p.x, p.y), RGB(220, 220, 220)) << p.x << "," << p.y;
  ReleaseDC(h.e->Window, dc);
}

TEST(Highlight, DrawingOnTheGridGivesEveryCharacterOneCell) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_FALSE(DrawCellText(dc, 0, 0, 0, "abc", 8));
  EXPECT_FALSE(DrawCellText(dc, 0, 0, 3, nullptr, 8));
  EXPECT_TRUE(DrawCellText(dc, 0, 0, -1, "abc", 8));
  DeleteDC(dc);
  THighlightEntry e;
  DefaultHighlightEntry(4, e);
  EXPECT_EQ(e.Fore, RGB(0, 128, 0));
  EXPECT_TRUE(e.Italic);
  EXPECT_FALSE(e.WindowText);
  EXPECT_TRUE(e.WindowBack);
  DefaultHighlightEntry(6, e);
  EXPECT_TRUE(e.WindowText);
}
