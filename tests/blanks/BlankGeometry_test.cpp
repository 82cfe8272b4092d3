// The geometry rules of the placed objects on tables of cases: masking a page
// line, stepping out, meeting rectangles and block membership, for the plain
// object, the frame and the page break.
#include <gtest/gtest.h>

#include <string>

#include "BlankFixture.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "core/UiText.h"

namespace {
std::string Masked(TBlankObject& o, const std::string& text, int32_t row) {
  unsigned char line[256] = {};
  line[0] = uint8_t(text.size());
  memcpy(line + 1, text.data(), text.size());
  o.MaskLine(line, row, '#');
  return std::string(reinterpret_cast<char*>(line + 1), line[0]);
}
}  // namespace

TEST(BlankGeometry, MaskingALine) {
  TBlankObject plain(nullptr, 4, 2, 5, 3);  // columns 4..8, rows 2..4
  TFrameObject frame(nullptr, 2, 2, 4, 3);  // edges at columns 2 and 5
  TFrameObject thin(nullptr, 3, 1, 1, 2);
  struct Case {
    TBlankObject* o;
    std::string text;
    int32_t row;
    std::string expected;
  } cases[] = {
      {&plain, "abcde", 3, "abc##"},           // only up to the line's length
      {&plain, "abcdefghij", 5, "abcdefghij"},  // a row outside
      {&plain, "abcdefghij", -1, "abc#####ij"}, // any row
      {&frame, "abcdefg", 3, "a#cd#fg"},        // inside rows: the edges only
      {&frame, "abcdefg", 2, "a#cd#fg"},
      {&frame, "abcdefg", -1, "a####fg"},
      {&frame, "abcdefg", 5, "abcdefg"},
      {&thin, "abcd", 2, "ab#d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Masked(*c.o, c.text, c.row), c.expected) << c.text << " " << c.row;
  // Column 255 and beyond are never written.
  TBlankObject wide(nullptr, 250, 1, 10, 1);
  unsigned char line[256];
  memset(line, 'a', sizeof line);
  line[0] = 255;
  wide.MaskLine(line, 1, '#');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(line + 250), 6), "#####a");
}

TEST(BlankGeometry, SteppingOut) {
  TBlankObject plain(nullptr, 4, 2, 5, 3);
  TFrameObject frame(nullptr, 4, 2, 5, 3);  // edge columns 4 and 8, rows 2..4
  struct Case {
    TBlankObject* o;
    int32_t col, row;
    int direction;
    int32_t col2, row2;
  } cases[] = {
      {&plain, 6, 3, 0, 6, 1}, {&plain, 6, 3, 1, 6, 5}, {&plain, 6, 3, 2, 9, 3}, {&plain, 6, 3, 3, 3, 3},
      {&frame, 4, 3, 0, 4, 1}, {&frame, 6, 3, 0, 6, 3},  // up only from an edge column
      {&frame, 8, 3, 1, 8, 5}, {&frame, 6, 3, 1, 6, 3},
      {&frame, 4, 3, 2, 5, 3}, {&frame, 8, 3, 2, 9, 3},  // right: into the frame, out of it
      {&frame, 6, 2, 2, 7, 3 - 1},                       // on the first row: one step
      {&frame, 4, 3, 3, 3, 3}, {&frame, 8, 3, 3, 7, 3}, {&frame, 6, 4, 3, 5, 4},
  };
  for (const Case& c : cases) {
    int32_t col = c.col, row = c.row;
    c.o->StepOut(col, row, c.direction);
    EXPECT_EQ(std::tuple(col, row), std::tuple(c.col2, c.row2))
        << c.o->TypeCode << " " << c.col << "," << c.row << " dir " << c.direction;
  }
}

TEST(BlankGeometry, MeetingRectanglesAndCells) {
  TPageBreakObject pb(nullptr, 7);
  TBlankObject plain(nullptr, 4, 2, 5, 3);
  TFrameObject frame(nullptr, 4, 2, 5, 3);
  EXPECT_TRUE(pb.IntersectsRect(1, 7, 10, 7));  // no rows high counts as one
  EXPECT_FALSE(pb.IntersectsRect(1, 8, 10, 9));
  EXPECT_TRUE(plain.IntersectsRect(8, 4, 20, 20));
  EXPECT_FALSE(plain.IntersectsRect(9, 1, 20, 20));
  EXPECT_TRUE(plain.OriginInRect(4, 2, 4, 2));
  EXPECT_FALSE(plain.OriginInRect(5, 1, 9, 9));
  EXPECT_TRUE(plain.ContainsPoint(6, 3, nullptr));
  EXPECT_TRUE(frame.ContainsPoint(4, 3, nullptr));
  EXPECT_TRUE(frame.ContainsPoint(8, 4, nullptr));
  EXPECT_FALSE(frame.ContainsPoint(6, 3, nullptr));  // the inside is text
  RECT r{0, 0, 100, 100};
  EXPECT_FALSE(frame.ContainsPoint(5, 5, &r));
  EXPECT_TRUE(plain.ContainsPoint(100, 100, &r));
}

TEST(BlankGeometry, BlockMembership) {
  TBlankObject one(nullptr, 4, 3, 3, 1);    // columns 4..6 on row 3
  TBlankObject tall(nullptr, 4, 2, 3, 4);   // rows 2..5
  TFrameObject frame(nullptr, 2, 2, 10, 5); // columns 2..11, rows 2..6
  struct Case {
    TBlankObject* o;
    RECT block;  // first column, first row, end column, last row
    bool touch, column, expected;
  } cases[] = {
      // column blocks
      {&one, {4, 3, 7, 3}, false, true, true},
      {&one, {4, 3, 6, 3}, false, true, false},
      {&one, {5, 1, 6, 9}, true, true, true},
      {&one, {7, 1, 9, 9}, true, true, false},
      // stream blocks
      {&one, {1, 2, 1, 4}, false, false, true},
      {&one, {5, 3, 9, 4}, false, false, false},  // starts after the object's first cell
      {&one, {1, 3, 9, 3}, true, false, false},   // one row never touches a one-row object there
      {&tall, {5, 3, 6, 3}, true, false, true},   // one row strictly inside a taller object
      {&tall, {1, 1, 5, 2}, true, false, true},
      {&tall, {1, 6, 5, 7}, true, false, false},  // after its last row
      // a frame: text selected inside it leaves it alone
      {&frame, {4, 3, 8, 5}, true, true, false},
      {&frame, {1, 3, 8, 5}, true, true, true},   // over the left edge
      {&frame, {4, 3, 8, 3}, true, false, false}, // a stream block on one row inside
      {&frame, {4, 3, 8, 4}, true, false, true},  // two rows run through the edge columns
      {&frame, {2, 2, 12, 6}, false, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.o->InBlock(&c.block, c.touch, c.column), c.expected)
        << c.o->TypeCode << " {" << c.block.left << "," << c.block.top << "," << c.block.right << ","
        << c.block.bottom << "} touch " << c.touch << " column " << c.column;
  EXPECT_FALSE(one.InBlock(nullptr, true, true));
}

TEST(BlankGeometry, OptionsDialogsChangeWhatTheyMayThroughTheirSeams) {
  static TObjectOptionsData seen;
  gObjectOptionsDialog = [](TUniEditor*, TObjectOptionsData& d) {
    seen = d;
    d = {uint16_t(1 | 4), 9, 8, 0, 0};
    return true;
  };
  TBlankObject o(nullptr, 3, 4, 5, 2);
  o.AutoShift = 0;
  RECT r{};
  ASSERT_TRUE(o.EditOptions(r));
  EXPECT_EQ(std::tuple(seen.Options, seen.X, seen.Y, seen.Width, seen.Height), std::tuple(2, 3, 4, 5, 2));
  EXPECT_EQ(std::tuple(o.CursorStop, o.AutoSize, o.AutoShift), std::tuple(1, 0, 4));
  EXPECT_EQ(std::tuple(o.X, o.Y, o.Width, o.Height), std::tuple(3, 4, 5, 2));  // the caller applies the rect
  EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(9, 8, 1, 1));  // raised to the minimum
  gObjectOptionsDialog = [](TUniEditor*, TObjectOptionsData&) { return false; };
  EXPECT_FALSE(o.EditOptions(r));
  gObjectOptionsDialog = nullptr;

  gFrameOptionsDialog = [](TUniEditor*, TFrameOptionsData& d) {
    d.Options = 2;
    d.LineWidth = 3;
    return true;
  };
  TFrameObject f(nullptr, 2, 3, 6, 4);
  ASSERT_TRUE(f.EditOptions(r));
  EXPECT_EQ(std::tuple(f.GetLineWidth(), f.CursorStop, f.AutoSize), std::tuple(3, 0, 2));
  EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(2, 3, 6, 4));
  gFrameOptionsDialog = nullptr;

  gImageOptionsDialog = [](TUniEditor*, TImageOptionsData& d) {
    d.File = "new.bmp";
    d.Options = 8 | 1;
    d.Rotation = 2;
    return true;
  };
  TImageObject i(nullptr, 1, 1);
  ASSERT_TRUE(i.EditOptions(r));
  EXPECT_STREQ(i.StoredFile->Text, "new.bmp");
  EXPECT_STREQ(i.ShownFile->Text, "new.bmp");
  EXPECT_EQ(std::tuple(i.Framed, i.Centered, i.PrintOnly, i.Stretched, i.Rotation), std::tuple(1, 0, 0, 1, 2));
  gImageOptionsDialog = nullptr;
}

TEST(BlankGeometry, APageBreakStaysAtColumnOneAndNamesItself) {
  BindLangLibrary();
  TPageBreakObject pb(nullptr, 4);
  pb.MoveTo(7, 9);
  EXPECT_EQ(std::tuple(pb.X, pb.Y), std::tuple(1, 9));
  EXPECT_FALSE(pb.CanSizeX());
  EXPECT_EQ(std::tuple(pb.MinWidth(), pb.MaxWidth(), pb.MinHeight(), pb.MaxHeight()), std::tuple(250, 250, 0, 0));
  EXPECT_FALSE(pb.OccupiesCells());
  TFrameObject frame(nullptr, 3, 4, 5, 2);
  std::string name;
  frame.GetKindName(name);
  EXPECT_EQ(name, std::string("Рамка"_ru) + "   (3,4) - (7,6) ");
  TImageObject image(nullptr, 1, 1);
  image.ShownFile->Assign("C:\\pics\\logo.bmp");
  image.GetKindName(name);
  EXPECT_EQ(name, std::string("Рисунок - logo.bmp"_ru));
}
