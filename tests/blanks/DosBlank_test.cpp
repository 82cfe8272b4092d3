// DOS text blanks made into Windows blanks, and frames drawn again in characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "CodePageText.h"
#include "blanks/DosBlank.h"
#include "blanks/TFieldObject.h"
#include "core/CodePage.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"

namespace {
std::string Dos(const std::string& utf8) { return trwtest::Recode(utf8, CP_UTF8, 866); }
std::string Win(const std::string& utf8) { return trwtest::Recode(utf8, CP_UTF8, 1251); }
std::string Utf8Of866(const std::string& dos) { return trwtest::Recode(dos, 866, CP_UTF8); }

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

// A single and a double box with a field in each, a page break and a formula
// section: frames and fields stand where the drawing put them, and the
// drawing's characters leave the text.
TEST(DosBlank, FramesFieldsPageBreaksAndFormulasStandWhereTheDrawingPutThem) {
  BindLangLibrary();
  std::vector<std::string> dos;
  for (const char* l : {"Счет", "┌────────────┐  ╔══════╗", "│Сум &А&&&&  │  ║#Б### ║", "└────────────┘  ╚══════╝",
                        "\f", "Итог", "ВЫЧИСЛИТЬ", "Б = А * 2", "КОНЕЦ"})
    dos.push_back(Dos(l));
  TDosBlank blank = ConvertDosBlank(dos);

  std::vector<TBoxFrame> frames{{1, 2, 14, 2, 1}, {17, 2, 8, 2, 2}};
  EXPECT_EQ(blank.Frames, frames);
  EXPECT_EQ(blank.PageBreaks, std::vector<int32_t>{5});
  EXPECT_EQ(blank.Formula, std::vector<std::string>{Win("Б = А * 2")});

  ASSERT_EQ(blank.Fields.size(), 2u);
  const TDosBlankField& in = blank.Fields[0];
  EXPECT_EQ(in.Name, Win("А"));
  EXPECT_FALSE(in.Output);
  EXPECT_EQ(std::vector<int32_t>({in.Column, in.Row, in.Width, in.Height}), std::vector<int32_t>({6, 3, 6, 1}));
  EXPECT_EQ(in.InputType, kInputNumber);
  const TDosBlankField& out = blank.Fields[1];
  EXPECT_EQ(out.Name, Win("Б"));
  EXPECT_TRUE(out.Output);
  EXPECT_EQ(std::vector<int32_t>({out.Column, out.Row, out.Width, out.Height}), std::vector<int32_t>({18, 3, 5, 1}));

  // Top and bottom rows lose their box characters; the sides and the fields'
  // places leave the text, which the window lays out around the objects again.
  std::vector<std::string> lines;
  for (const std::string& l : blank.Lines) lines.push_back(TrimRight(l));
  EXPECT_EQ(lines, (std::vector<std::string>{Win("Счет"), "", Win("Сум"), "", Win("Итог")}));
  EXPECT_EQ(blank.Lines[2], Win("Сум") + std::string(6, ' '));
}

// Every character outside the drawing and the field marks goes back to its
// own DOS byte; a form feed before a letter is text.
TEST(DosBlank, TextOutsideTheDrawingIsConvertedExactly) {
  BindLangLibrary();
  std::string all;
  for (int c = 32; c < 256; ++c)
    if (!std::strchr("&#$@*~\\^%{}", c) && !(c >= 176 && c <= 223)) all += char(c);
  TDosBlank blank = ConvertDosBlank({all, "\fA"});
  ASSERT_EQ(blank.Lines.size(), 2u);
  EXPECT_TRUE(blank.PageBreaks.empty());
  EXPECT_EQ(blank.Lines[1], "\fA");
  std::string back;
  for (char ch : blank.Lines[0]) back += char(EditorWinToDos(uint8_t(ch)));
  EXPECT_EQ(back, all);
  EXPECT_EQ(blank.Lines[0].substr(blank.Lines[0].size() - 32, 3), Win("рст"));
}

TEST(FramesInCharacters, BordersSidesAndModes) {
  struct Case {
    const char* what;
    TBoxFrame frame;
    int32_t row;
    bool border;
    int mode;
    const char* line;
  } cases[] = {
      {"top border", {1, 1, 5, 3, 1}, 1, true, kFrameCharsBox, "┌───┐"},
      {"sides", {1, 1, 5, 3, 1}, 2, false, kFrameCharsBox, "│   │"},
      {"bottom border", {1, 1, 5, 3, 1}, 4, true, kFrameCharsBox, "└───┘"},
      {"border inside", {1, 1, 5, 3, 1}, 2, true, kFrameCharsBox, "│   │"},
      {"double", {1, 1, 5, 3, 2}, 1, true, kFrameCharsBox, "╔═══╗"},
      {"line width 3 is double", {1, 1, 5, 3, 3}, 4, true, kFrameCharsBox, "╚═══╝"},
      {"horizontal line", {2, 1, 4, 0, 1}, 1, true, kFrameCharsBox, " ────"},
      {"vertical line", {3, 1, 1, 2, 2}, 1, false, kFrameCharsBox, "  ║"},
      {"replacement", {1, 1, 5, 3, 1}, 1, true, kFrameCharsPlain, "+---+"},
      {"replacement sides", {1, 1, 5, 3, 2}, 2, false, kFrameCharsPlain, "|   |"},
      {"none", {1, 1, 5, 3, 1}, 2, false, kFrameCharsNone, "     "},
      {"row outside", {1, 1, 5, 3, 1}, 4, false, kFrameCharsBox, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    DrawFramesIntoLine(line, {c.frame}, c.row, c.border, c.mode);
    std::string shown = c.mode == kFrameCharsBox ? Utf8Of866(line) : line;
    EXPECT_EQ(shown, c.line) << c.what;
  }
  // Crossing frames join: a box's side meeting another's border gives a tee or a cross.
  std::string line(5, ' ');
  DrawFramesIntoLine(line, {{1, 1, 5, 3, 1}, {3, 2, 3, 0, 1}}, 2, true, kFrameCharsBox);
  EXPECT_EQ(Utf8Of866(line), "│ ──┤");
  EXPECT_EQ(FrameCharOf(2, 2, 2, 2, kFrameCharsBox), 206);  // the table's last entry, ╬
  EXPECT_EQ(FrameCharOf(1, 1, 1, 1, kFrameCharsPlain), '+');
}
