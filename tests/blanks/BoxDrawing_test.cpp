// The box drawings of DOS text blanks and the frames they give.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "blanks/BoxDrawing.h"

namespace {
// The drawing as typed here, in code page 866 as a DOS blank holds it.
std::vector<std::string> Dos(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& line : utf8) {
    std::wstring wide(line.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, line.data(), int(line.size()), wide.data(), int(wide.size()))));
    std::string dos(wide.size(), '\0');
    dos.resize(size_t(WideCharToMultiByte(866, 0, wide.data(), int(wide.size()), dos.data(), int(dos.size()), nullptr,
                                          nullptr)));
    out.push_back(dos);
  }
  return out;
}

std::vector<TBoxFrame> Sorted(std::vector<TBoxFrame> f) {
  auto key = [](const TBoxFrame& b) { return std::tie(b.Row, b.Column, b.Width, b.Height, b.LineWidth); };
  std::sort(f.begin(), f.end(), [&](const TBoxFrame& a, const TBoxFrame& b) { return key(a) < key(b); });
  return f;
}

std::string Text(const std::vector<TBoxFrame>& frames) {
  std::string s;
  for (const TBoxFrame& f : frames)
    s += "{" + std::to_string(f.Column) + "," + std::to_string(f.Row) + "," + std::to_string(f.Width) + "," +
         std::to_string(f.Height) + "," + std::to_string(f.LineWidth) + "} ";
  return s;
}
}  // namespace

TEST(BoxDrawing, CharacterClasses) {
  EXPECT_EQ(BoxCharClass(196), kArmLeft1 | kArmRight1);  // ─
  EXPECT_EQ(BoxCharClass(186), kArmUp2 | kArmDown2);     // ║
  EXPECT_EQ(BoxCharClass(216), kArmLeft2 | kArmUp1 | kArmRight2 | kArmDown1);  // ╪
  for (int c : {0, int('-'), int('|'), int('+'), 178, 219, 255}) EXPECT_EQ(BoxCharClass(uint8_t(c)), 0) << c;
  // The code page gives the characters drawn in the cases below.
  EXPECT_EQ(Dos({"┌─┐│└┘═║╬"})[0], "\xDA\xC4\xBF\xB3\xC0\xD9\xCD\xBA\xCE");
}

// Frames: column, row, width, height (cells, from 1) and line width.
TEST(BoxDrawing, DrawingsGiveFrames) {
  const struct {
    const char* what;
    std::vector<std::string> text;
    std::vector<TBoxFrame> frames;
  } cases[] = {
      {"single box", {"", "", "   ┌───┐", "   │   │", "   │   │", "   └───┘"}, {{4, 3, 5, 3, 1}}},
      {"double box", {"", "", "   ╔═══╗", "   ║   ║", "   ║   ║", "   ╚═══╝"}, {{4, 3, 5, 3, 2}}},
      // Double top and bottom, single sides: a single frame while the single length is half
      // the double, the double lines kept over it; otherwise lines only.
      {"mixed box, single", {"╒═══╕", "│   │", "╘═══╛"}, {{1, 1, 5, 2, 1}, {1, 1, 5, 0, 2}, {1, 3, 5, 0, 2}}},
      {"mixed box, none", {"╒═════╕", "│     │", "╘═════╛"},
       {{1, 1, 7, 0, 2}, {1, 1, 1, 2, 1}, {7, 1, 1, 2, 1}, {1, 3, 7, 0, 2}}},
      {"plain run", {"   ─────"}, {{4, 1, 6, 0, 1}}},
      {"shared side", {"┌──┬──┐", "│  │  │", "└──┴──┘"}, {{1, 1, 4, 2, 1}, {4, 1, 4, 2, 1}}},
      {"rules only", {"────", "", "════"}, {{1, 1, 5, 0, 1}, {1, 3, 5, 0, 2}}},
      {"crossing", {"  │", "──┼──", "  │"}, {{3, 1, 1, 3, 1}, {1, 2, 6, 0, 1}}},
      {"double crossing", {" ║", "═╬═", " ║"}, {{2, 1, 1, 3, 2}, {1, 2, 4, 0, 2}}},
      {"single across double", {" │", "═╪═", " │"}, {{2, 1, 1, 3, 1}, {1, 2, 4, 0, 2}}},
      {"open end", {"│", "├──", "│"}, {{1, 1, 1, 3, 1}, {1, 2, 3, 0, 1}}},
      {"box open at a corner", {"┌──", "│ │", "└─┘"}, {{1, 1, 3, 0, 1}, {1, 1, 1, 2, 1}, {3, 2, 1, 2, 1}, {1, 3, 3, 0, 1}}},
      {"not drawing", {"+--+", "|  |", "+--+"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<TBoxFrame> got = Sorted(BoxFramesOfText(Dos(c.text))), want = Sorted(c.frames);
    EXPECT_EQ(got, want) << c.what << ": got " << Text(got) << " want " << Text(want);
  }
}

// The chain walks over a sorted list: touching segments, any style or one.
TEST(BoxDrawing, ChainsOfSegments) {
  THLineList list;
  list.Add(std::make_unique<THLine>(5, 3, 9, 1));
  list.Add(std::make_unique<THLine>(1, 3, 5, 2));
  list.Add(std::make_unique<THLine>(1, 1, 4, 1));
  list.SortLines();
  ASSERT_EQ(list.At(0)->Fixed, 1);
  EXPECT_EQ(list.At(1)->Start, 1);
  int32_t first = 0, last = 0;
  EXPECT_TRUE(list.IsConnected(3, 1, 9, first, last, 3));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  EXPECT_FALSE(list.IsConnected(3, 1, 9, first, last, 2));  // the double part only
  EXPECT_EQ(last, 1);
  EXPECT_FALSE(list.IsConnected(3, 1, 7, first, last, 3));  // no end there
  EXPECT_TRUE(list.IsConnected(3, 1, -1, first, last, 3));
  EXPECT_EQ(last, 2);
  EXPECT_FALSE(list.IsConnected(2, 1, -1, first, last, 3));
  EXPECT_EQ(first, -1);
  // Runs join only within a style.
  list.MergeRuns(2);
  EXPECT_EQ(list.Count(), 3);
  list.Add(std::make_unique<THLine>(9, 3, 12, 1));
  list.MergeRuns(1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(2)->End, 12);
}
