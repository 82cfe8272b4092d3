#pragma once
// The frames of a DOS text blank, drawn there with the box-drawing characters
// of code page 866: the text is analysed into horizontal lines, vertical lines
// and closed rectangles, each single or double, and each becomes a frame of
// the blank.
//
// Coordinates are doubled, so that a line can start and end at the edge or in
// the middle of a character cell: the cell in column c, row r (from 0) has its
// middle at (2c + 1, 2r + 1), its left edge at 2c and its right edge at 2c + 2.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The arms of a box-drawing character, a single and a double bit per direction.
enum : uint8_t {
  kArmLeft1 = 1, kArmLeft2 = 2, kArmUp1 = 4, kArmUp2 = 8,
  kArmRight1 = 16, kArmRight2 = 32, kArmDown1 = 64, kArmDown2 = 128,
};
// The arms of a code page 866 character; 0 for every character but 179 to 218.
uint8_t BoxCharClass(uint8_t c);

// A segment: along the line from Start to End on the fixed coordinate (a
// horizontal line runs along x on row y, a vertical one along y in column x).
// Style 1 single, 2 double.
class THLine {
 public:
  int32_t Start = 0, Fixed = 0, End = 0, Fixed2 = 0;
  uint8_t Style = 1;
  THLine(int32_t start, int32_t fixed, int32_t end, uint8_t style)
      : Start(start), Fixed(fixed), End(end), Fixed2(fixed), Style(style) {}
  virtual ~THLine() = default;
  void SetEnd(int32_t end) { End = end; }
};
class TVLine : public THLine {
 public:
  using THLine::THLine;
};

// A closed rectangle and the index ranges (first, last) of the segments of its
// edges in the sorted line lists.
struct TRectangle {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  uint8_t Style = 1;
  int32_t LeftEdge[2]{}, TopEdge[2]{}, RightEdge[2]{}, BottomEdge[2]{};
};

// A list that owns its objects: removing one frees it and leaves an empty slot
// until the list is packed.
template <class T>
class TObjectList {
 public:
  int32_t Count() const { return int32_t(items_.size()); }
  T* At(int32_t i) const { return i >= 0 && i < Count() ? items_[size_t(i)].get() : nullptr; }
  T* Add(std::unique_ptr<T> item) {
    sorted_ = false;
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  void Remove(int32_t i) {
    if (i >= 0 && i < Count()) items_[size_t(i)].reset(), sorted_ = false;
  }
  void Pack();
  void Clear() { items_.clear(); }

 protected:
  std::vector<std::unique_ptr<T>> items_;
  bool sorted_ = false;  // in the order of SortLines, no empty slots
};

// Segments of one direction, kept in the order of SortLines for the chain walks.
class THLineList : public TObjectList<THLine> {
 public:
  // By the fixed coordinate, then by the start; equal keys keep their order.
  void SortLines();
  // The segment on the fixed coordinate that starts at start with the style (3:
  // any): at position only, or with a negative position the first such in the
  // list. Found: start becomes its end and position moves past it.
  bool Crawl(int32_t fixed, int32_t& start, int32_t& position, uint8_t style) const;
  // Follows the chain of touching segments from start; first is its first
  // segment's index (-1: none), last where it reached the target end. True
  // only when it reached the target exactly; a target of -1 follows the whole
  // chain (last: its last segment) and answers whether there is one.
  bool IsConnected(int32_t fixed, int32_t start, int32_t target, int32_t& first, int32_t& last, uint8_t style) const;
  // Each segment of the style takes over the segments that continue it.
  void MergeRuns(uint8_t style);
  void CopyFrom(const THLineList& other);
};
class TVLineList : public THLineList {};
class TRectList : public TObjectList<TRectangle> {};

// A frame in text cells, columns and rows from 1; line width 1 single, 2 double.
struct TBoxFrame {
  int32_t Column = 0, Row = 0, Width = 0, Height = 0, LineWidth = 1;
  bool operator==(const TBoxFrame&) const = default;
};

class TGraph {
 public:
  THLineList HLines;
  TVLineList VLines;
  TRectList Rects;

  // Scans the lines (code page 866; up to 255 characters each are read) for
  // single, then double lines. The lines must outlive the analysis.
  void Scan(const std::vector<std::string>& lines);
  // Rectangles, kept only when they make fewer objects than plain lines, and
  // the segments joined into runs.
  void Analyse();
  // What the analysis found, as frames of the blank.
  std::vector<TBoxFrame> Frames() const;

 private:
  void ScanStyle(uint8_t style);
  void FindRectangles();
  bool RectangleAt(int32_t x, int32_t y, TRectangle& rect) const;
  void SortAndMerge();
  int32_t ObjectCount() const { return HLines.Count() + VLines.Count() + Rects.Count(); }

  const std::vector<std::string>* lines_ = nullptr;
  uint8_t left_ = 0, up_ = 0, right_ = 0, down_ = 0;  // the arms of the style scanned
};

// The frames drawn in a DOS text blank's lines.
std::vector<TBoxFrame> BoxFramesOfText(const std::vector<std::string>& dosLines);

//--- frames drawn again in characters, for the text of a filled blank
// How the characters of the frames are drawn: not at all (blanks), with the
// box drawing of code page 866, or with "-", "=", "|" and "+".
enum : int { kFrameCharsNone = 0, kFrameCharsBox = 1, kFrameCharsPlain = 2 };
// Draws into the line (code page 866, columns from 1; widened as needed) the
// frames that cross the row. border: the line of borders that goes before the
// row, where frames begin and end. A frame's line width 1 draws single lines,
// 2 and 3 double ones.
void DrawFramesIntoLine(std::string& line, const std::vector<TBoxFrame>& frames, int32_t row, bool border,
                        int mode);
// The character of the cell with arms up, left, down and right (0 none, 1
// single, 2 double) in the mode.
uint8_t FrameCharOf(int up, int left, int down, int right, int mode);
