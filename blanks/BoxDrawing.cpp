// The frames of a DOS text blank's box drawing.
#include "blanks/BoxDrawing.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace {
// The arms of the characters 179 to 218 of code page 866.
constexpr std::array<uint8_t, 40> kClasses = {
    68, 69,  70,  137, 129, 66, 138, 136, 130, 10,   // 179..188
    9,  6,   65,  20,  21,  81, 84,  17,  85,  100,  // 189..198
    152, 40, 160, 42,  162, 168, 34, 170, 38,  25,   // 199..208
    98, 145, 24,  36,  96,  144, 153, 102, 5,  80,   // 209..218
};
// Characters beyond this column are ignored by the scan.
constexpr size_t kMaxLine = 255;
// A wildcard for searches only: segments themselves carry style 1 or 2.
constexpr uint8_t kAnyStyle = 3;

bool StyleMatches(uint8_t style, uint8_t wanted) { return wanted == kAnyStyle || style == wanted; }

// The wait cursor while the text is analysed; shown once however deep the steps nest.
class TWaitCursorShown {
 public:
  // Only the outermost object saves the old cursor, and only its destructor restores it. Analyse,
  // called from BoxFramesOfText, just raises and lowers the count.
  TWaitCursorShown() {
    if (depth_++ == 0) saved_ = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  }
  ~TWaitCursorShown() {
    if (--depth_ == 0) SetCursor(saved_);
  }
  TWaitCursorShown(const TWaitCursorShown&) = delete;
  TWaitCursorShown& operator=(const TWaitCursorShown&) = delete;

 private:
  // Shared by all objects of the class and changed without a lock, so the nesting count holds for
  // one thread.
  static inline int depth_ = 0;
  static inline HCURSOR saved_ = nullptr;
};
// One direction through a cell whose middle is at m along it: back and ahead
// are the style's arms that way, across tells an arm of the other direction.
// open is the segment running into the cell, and out of it afterwards.
template <class Add>
void StepCell(uint8_t a, uint8_t back, uint8_t ahead, bool across, int32_t m, THLine*& open, Add add) {
  // A cell spans m - 1 to m + 1, so neighbours meet at even positions. For a corner, a dash and a
  // corner in columns 0 to 2, the first opens 1..2, the dash extends it to 4 and the last ends it
  // at 5. Where an arm crosses, the segment ends at m and a new one starts there, which gives the
  // rectangle search its corner points.
  THLine* before = open;
  if ((a & back) && (a & ahead) && !across) {  // passes through
    if (!open) open = add(m - 1, m + 1);
    else open->SetEnd(m + 1);
  } else {
    if ((a & back) && (across || !(a & ahead))) {  // ends here
      if (!open) add(m - 1, m);
      else open->SetEnd(m);
    }
    if ((a & ahead) && (across || !(a & back))) open = add(m, m + 1);  // starts here
  }
  // The segment reached this cell but finds no arm to meet it, so it ends at the cell's near edge.
  if (!(a & back) && before) before->SetEnd(m - 1);
  if (!(a & ahead)) open = nullptr;
}
}  // namespace

// Answers 0, no arms, for any character outside the table's range.
uint8_t BoxCharClass(uint8_t c) { return c >= 179 && c <= 218 ? kClasses[size_t(c - 179)] : 0; }

//--- lists

template <class T>
void TObjectList<T>::Pack() {
  // Closes the gaps left by emptied slots and so shifts the indexes after them; index ranges kept
  // from before are invalid afterwards.
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}
// The template's member is defined in this source file, so the instances other code links to have
// to be made here.
template class TObjectList<THLine>;
template class TObjectList<TRectangle>;

// Orders by the fixed coordinate and then by the start, which puts segments that continue one
// another side by side. Crawl and MergeRuns rely on that.
void THLineList::SortLines() {
  std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
    if (!a || !b) return bool(a) && !b;  // empty slots last
    return a->Fixed != b->Fixed ? a->Fixed < b->Fixed : a->Start < b->Start;
  });
  // An empty slot rules out the binary search, because its comparison reads each slot it visits
  // without testing for null.
  sorted_ = std::find(items_.begin(), items_.end(), nullptr) == items_.end();
}

// One step along a run. A negative position searches for the first segment; otherwise only the
// slot at position is tried. With 1..5 and 5..9 in slots 0 and 1, starting at 1 gives start 5 and
// position 1, then start 9 and position 2.
bool THLineList::Crawl(int32_t fixed, int32_t& start, int32_t& position, uint8_t style) const {
  auto fits = [&](const THLine* l) { return l && l->Fixed == fixed && l->Start == start && StyleMatches(l->Style, style); };
  int32_t i = position;
  if (i >= 0) {
    if (!fits(At(i))) return false;
  } else {
    // Sorted, the first candidate is found by halves: a big drawing has thousands.
    if (sorted_)
      i = int32_t(std::lower_bound(items_.begin(), items_.end(), std::pair(fixed, start),
                                   [](const auto& l, const std::pair<int32_t, int32_t>& key) {
                                     return std::pair(l->Fixed, l->Start) < key;
                                   }) -
                  items_.begin());
    else
      i = 0;
    // Segments with the same key can differ in style, so the scan moves on past the first of them.
    // In a sorted list it gives up once the key changes.
    for (; i < Count() && !fits(At(i)); ++i)
      if (sorted_ && (At(i)->Fixed != fixed || At(i)->Start != start)) return false;
    if (i == Count()) return false;
  }
  start = At(i)->End;
  position = i + 1;
  return true;
}

bool THLineList::IsConnected(int32_t fixed, int32_t start, int32_t target, int32_t& first, int32_t& last,
                             uint8_t style) const {
  first = last = -1;
  int32_t position = -1;
  while (Crawl(fixed, start, position, style)) {
    if (first < 0) first = position - 1;
    last = position - 1;
    if (target >= 0 && start == target) return true;
  }
  return target < 0 && first >= 0;
}

// Needs a sorted list, since the inner loop stops at the first neighbour that does not continue
// the run. The segments 1..5 and 5..9 become 1..9 in the first slot, and Pack then drops the
// emptied one.
void THLineList::MergeRuns(uint8_t style) {
  for (int32_t i = 0; i < Count(); ++i) {
    THLine* run = At(i);
    if (!run || run->Style != style) continue;
    for (int32_t j = i + 1; j < Count(); ++j) {
      THLine* next = At(j);
      if (!next || next->Fixed != run->Fixed || next->Start != run->End || !StyleMatches(next->Style, style)) break;
      run->SetEnd(next->End);
      Remove(j);
    }
  }
  Pack();
}

// Copies the segments themselves, so changing one list leaves the other alone. Empty slots are
// copied as well and the indexes stay the same.
void THLineList::CopyFrom(const THLineList& other) {
  items_.clear();
  items_.reserve(other.items_.size());
  for (const auto& l : other.items_) items_.push_back(l ? std::make_unique<THLine>(*l) : nullptr);
  sorted_ = other.sorted_;
}

//--- scanning

void TGraph::Scan(const std::vector<std::string>& lines) {
  TWaitCursorShown wait;
  // Only the address is kept, so the lines must outlive any later use of the graph that reads
  // them.
  lines_ = &lines;
  ScanStyle(1);
  ScanStyle(2);
}

// One pass for one style: only that style's arms make segments, but an arm of either style across
// the direction splits them.
void TGraph::ScanStyle(uint8_t style) {
  if (!lines_) return;
  left_ = style == 1 ? kArmLeft1 : kArmLeft2;
  up_ = style == 1 ? kArmUp1 : kArmUp2;
  right_ = style == 1 ? kArmRight1 : kArmRight2;
  down_ = style == 1 ? kArmDown1 : kArmDown2;
  const uint8_t L = left_, U = up_, R = right_, D = down_;
  // The comparison for the down arms relies on no other arm having a value of kArmDown1 or more.
  auto upDown = [](uint8_t a) { return (a & (kArmUp1 | kArmUp2)) || a >= kArmDown1; };
  auto leftRight = [](uint8_t a) { return (a & (kArmLeft1 | kArmLeft2)) || (a & (kArmRight1 | kArmRight2)); };

  std::array<THLine*, kMaxLine + 1> openDown{};  // the vertical segment open from the rows above, per column
  size_t before = 0;                             // the length of the line before
  for (size_t r = 0; r < lines_->size(); ++r) {
    std::string_view text = std::string_view((*lines_)[r]).substr(0, kMaxLine);
    // Middles lie on odd coordinates and cell borders on even ones: row 2, counted from 0, has its
    // middle at 5.
    const int32_t q = int32_t(2 * r + 1);
    THLine* open = nullptr;  // the horizontal segment open from the cells to the left
    for (size_t c = 0; c < text.size(); ++c) {
      const int32_t p = int32_t(2 * c + 1);
      const uint8_t a = BoxCharClass(uint8_t(text[c]));
      if (!a && !open && !openDown[c]) continue;  // plain text: nothing starts, runs or ends here
      // The lists own the segments through pointers, so an open segment stays where it is while
      // its list grows.
      auto addH = [&](int32_t from, int32_t to) { return HLines.Add(std::make_unique<THLine>(from, q, to, style)); };
      auto addV = [&](int32_t from, int32_t to) { return VLines.Add(std::make_unique<TVLine>(from, p, to, style)); };
      // The same step serves both directions: here with left and right as the way along, next with
      // up and down and the row's middle.
      StepCell(a, L, R, upDown(a), p, open, addH);
      StepCell(a, U, D, leftRight(a), q, openDown[c], addV);
    }
    // Columns the line does not reach end what was open in them.
    for (size_t c = text.size(); c <= before && c < openDown.size(); ++c) openDown[c] = nullptr;
    // A column can be open only if the line before reached it, so the clearing loop need not look
    // further than this length.
    before = text.size();
  }
}

//--- analysis

void TGraph::SortAndMerge() {
  // Both lists are sorted first because merging joins only neighbouring slots.
  HLines.SortLines();
  VLines.SortLines();
  for (uint8_t style : {1, 2}) {
    HLines.MergeRuns(style);
    VLines.MergeRuns(style);
  }
}

// Tries two results, merged plain lines and rectangles with the lines left over, and keeps the one
// with fewer objects. A simple box is four lines but one rectangle.
void TGraph::Analyse() {
  TWaitCursorShown wait;
  if (!lines_) return;
  // The plain lines and the rectangles both start from the segments as scanned.
  TVLineList scannedV;
  THLineList scannedH;
  // Copied before the merge, because merging removes the inner junctions at which rectangles may
  // have their corners.
  scannedH.CopyFrom(HLines);
  scannedV.CopyFrom(VLines);
  // Without segments in both directions there can be no rectangle, and the lists stay as scanned.
  if (HLines.Count() && VLines.Count()) SortAndMerge();
  const int32_t plain = ObjectCount();
  // The merged lines are set aside for the comparison at the end, and the scanned segments take
  // their place.
  THLineList plainH = std::move(HLines);
  TVLineList plainV = std::move(VLines);
  HLines = std::move(scannedH);
  VLines = std::move(scannedV);
  if (HLines.Count() && VLines.Count()) {
    HLines.SortLines();
    VLines.SortLines();
    FindRectangles();
    for (uint8_t style : {1, 2}) {
      HLines.MergeRuns(style);
      VLines.MergeRuns(style);
    }
  }
  // Rectangles are kept only when they make no more objects than plain lines.
  if (ObjectCount() > plain) {
    // Falls back to the lines set aside. On a tie the rectangles stay.
    Rects.Clear();
    HLines = std::move(plainH);
    VLines = std::move(plainV);
  }
}

// Looks for a rectangle with its upper left corner at x, y. Both lists must be sorted and without
// empty slots, since the segments are read directly.
bool TGraph::RectangleAt(int32_t x, int32_t y, TRectangle& rect) const {
  int32_t t1, t2, l1, l2;
  if (!HLines.IsConnected(y, x, -1, t1, t2, kAnyStyle)) return false;
  if (!VLines.IsConnected(x, y, -1, l1, l2, kAnyStyle) || t2 < t1) return false;
  // Goes through the possible right ends along the top and, for each, the lower ends along the
  // left side, nearest first. The first pair whose bottom and right sides also close is used.
  for (int32_t i = t1; i <= t2; ++i) {
    const int32_t xr = HLines.At(i)->End;
    for (int32_t j = l1; j <= l2; ++j) {
      const int32_t yb = VLines.At(j)->End;
      int32_t b1, b2, r1, r2;
      if (!HLines.IsConnected(yb, x, xr, b1, b2, kAnyStyle) || !VLines.IsConnected(xr, y, yb, r1, r2, kAnyStyle))
        continue;
      int32_t single = 0, dbl = 0;
      auto add = [&](const THLineList& list, int32_t from, int32_t to) {
        for (int32_t k = from; k <= to; ++k) {
          const THLine* l = list.At(k);
          (l->Style == 1 ? single : dbl) += l->End - l->Start;
        }
      };
      add(VLines, l1, j);
      add(HLines, t1, i);
      add(VLines, r1, r2);
      add(HLines, b1, b2);
      // A mostly double outline with some single parts is refused, and no larger rectangle is
      // tried from this corner. Single 4 against double 10 fails, as 8 is less than 10; single 5
      // passes and the rectangle counts as single.
      if (single != 0 && 2 * single < dbl) return false;
      // The edges are kept as slot ranges, which hold only until the lists are sorted or packed
      // again.
      rect = TRectangle{x, y, xr, yb, uint8_t(single == 0 ? 2 : 1), {l1, j}, {t1, i}, {r1, r2}, {b1, b2}};
      return true;
    }
  }
  return false;
}

void TGraph::FindRectangles() {
  // One corner per segment of the shorter list.
  bool byHorizontal = HLines.Count() < VLines.Count();
  // A rectangle has both a horizontal and a vertical segment starting at its upper left corner, so
  // either list leads to it and the shorter one saves searches.
  const THLineList& corners = byHorizontal ? static_cast<const THLineList&>(HLines) : VLines;
  for (int32_t i = 0; i < corners.Count(); ++i) {
    const THLine* l = corners.At(i);
    TRectangle rect;
    // Start runs along a segment and Fixed across it, so x and y swap roles between the two lists.
    int32_t x = byHorizontal ? l->Start : l->Fixed, y = byHorizontal ? l->Fixed : l->Start;
    if (RectangleAt(x, y, rect)) Rects.Add(std::make_unique<TRectangle>(rect));
  }
  // The edges go where a rectangle of their style took them.
  for (int32_t i = 0; i < Rects.Count(); ++i) {
    const TRectangle* r = Rects.At(i);
    // Runs after all rectangles are found, because neighbours may share an edge; the second one
    // then meets an empty slot. Segments of another style stay behind as lines.
    auto remove = [&](THLineList& list, const int32_t (&range)[2]) {
      for (int32_t k = range[0]; k <= range[1]; ++k)
        if (const THLine* l = list.At(k); l && l->Style == r->Style) list.Remove(k);
    };
    remove(VLines, r->LeftEdge);
    remove(HLines, r->TopEdge);
    remove(VLines, r->RightEdge);
    remove(HLines, r->BottomEdge);
  }
  // Packed only now, when no rectangle's slot range is needed any more.
  HLines.Pack();
  VLines.Pack();
}

// Halves the doubled coordinates into character cells counted from 1. A box from 1,1 to 5,3
// becomes column 1, row 1, width 3, height 1. Horizontal lines get height 0 and vertical ones
// width 1, the forms DrawFramesIntoLine draws as lines.
std::vector<TBoxFrame> TGraph::Frames() const {
  std::vector<TBoxFrame> frames;
  for (int32_t i = 0; i < HLines.Count(); ++i)
    if (const THLine* l = HLines.At(i))
      frames.push_back({l->Start / 2 + 1, l->Fixed / 2 + 1, std::max((l->End - l->Start) / 2 + 1, 1), 0, l->Style});
  for (int32_t i = 0; i < VLines.Count(); ++i)
    if (const THLine* l = VLines.At(i))
      frames.push_back({l->Fixed / 2 + 1, l->Start / 2 + 1, 1, std::max((l->End - l->Start + 1) / 2, 0), l->Style});
  for (int32_t i = 0; i < Rects.Count(); ++i)
    if (const TRectangle* r = Rects.At(i))
      frames.push_back({r->Left / 2 + 1, r->Top / 2 + 1, std::max((r->Right - r->Left) / 2 + 1, 1),
                        std::max((r->Bottom - r->Top) / 2, 0), r->Style});
  return frames;
}

// The graph lives only for this call, so the lines it points to are sure to outlast it.
std::vector<TBoxFrame> BoxFramesOfText(const std::vector<std::string>& dosLines) {
  TWaitCursorShown wait;
  TGraph graph;
  graph.Scan(dosLines);
  graph.Analyse();
  return graph.Frames();
}

//--- frames drawn again in characters

namespace {
// Indexed by up * 27 + left * 9 + down * 3 + right, each 0 none, 1 single, 2 double.
constexpr char kPlainChars[] = " -+|++|++--=++++++===++++++|++|++|++++++++++++++++++++|++|++|++++++++++++++++++++";
constexpr std::array<uint8_t, 81> kBoxChars = {
    32,  196, 205, 179, 218, 213, 186, 214, 201, 196, 196, 205, 191, 194, 194, 183, 210, 201, 205, 205, 205,
    184, 194, 209, 187, 187, 203, 179, 192, 212, 179, 195, 198, 186, 195, 201, 217, 193, 193, 180, 197, 197,
    180, 197, 201, 190, 193, 207, 181, 197, 216, 187, 187, 203, 186, 211, 200, 186, 195, 200, 186, 199, 204,
    189, 208, 200, 180, 197, 200, 182, 215, 204, 188, 188, 202, 188, 188, 202, 185, 185, 206};
// Four arms with three states make 81 entries, plus the closing zero. FrameCharOf checks its index
// against the other table only, so the two must have the same length.
static_assert(sizeof kPlainChars == 82);

// Arm bits of a column: the single form in the low half, the double one in the high.
enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
constexpr int32_t kLastFrameColumn = 254;

// A double arm wins when frames of both styles put an arm in the same place.
int ArmOf(uint8_t bits, uint8_t arm) { return (bits & (arm << 4)) ? 2 : (bits & arm) ? 1 : 0; }
}  // namespace

uint8_t FrameCharOf(int up, int left, int down, int right, int mode) {
  // Single arms down and right give 0 + 0 + 3 + 1 = 4. An index outside the table yields a space.
  size_t i = size_t(up * 27 + left * 9 + down * 3 + right);
  if (mode == kFrameCharsNone || i >= kBoxChars.size()) return ' ';
  return mode == kFrameCharsBox ? kBoxChars[i] : uint8_t(kPlainChars[i]);
}

// Draws the part of all frames that falls on one row. The arms are gathered over all frames before
// a character is chosen, so frames that touch or cross share a junction instead of overwriting
// each other.
void DrawFramesIntoLine(std::string& line, const std::vector<TBoxFrame>& frames, int32_t row, bool border,
                        int mode) {
  std::array<uint8_t, kLastFrameColumn + 1> bits{};
  bool any = false;
  auto put = [&](int32_t column, uint8_t arms, int style) {
    if (column < 1 || column > kLastFrameColumn) return;
    // Double arms go to the high half, so both styles can meet in one column.
    bits[size_t(column)] |= uint8_t(style == 2 ? arms << 4 : arms);
    any = true;
  };
  for (const TBoxFrame& f : frames) {
    const int style = f.LineWidth >= 2 ? 2 : 1;
    const int32_t left = f.Column, right = f.Column + f.Width - 1;
    if (row >= f.Row && row <= f.Row + f.Height - 1) {
      // The sides cover Height rows from Row on. On the top border row they only run downwards;
      // the bottom border lies at Row + Height, outside this range.
      uint8_t arms = border && row == f.Row ? kDown : kUp | kDown;
      put(left, arms, style);
      put(right, arms, style);
    }
    // The rest draws horizontal edges, which appear only on a border row that is this frame's top
    // or bottom.
    if (!border || (row != f.Row && row != f.Row + f.Height)) continue;
    for (int32_t c = left + 1; c <= right - 1; ++c) put(c, kLeft | kRight, style);
    const uint8_t vertical = row == f.Row ? kDown : kUp;
    // A frame of height 0 is a horizontal line, so its ends get only the arm pointing inwards.
    if (f.Height == 0) {
      put(left, kRight, style);
      put(right, kLeft, style);
    } else if (f.Width < 2) {
      // A frame narrower than two columns is a vertical line and gets no horizontal arms.
      put(left, vertical, style);
    } else {
      put(left, vertical | kRight, style);
      put(right, vertical | kLeft, style);
    }
  }
  if (!any) return;
  for (int32_t c = 1; c <= kLastFrameColumn; ++c) {
    uint8_t b = bits[size_t(c)];
    if (!b) continue;
    // Pads a short line with spaces up to the column: an arm in column 10 makes a line of 4
    // characters 10 long. Columns without arms keep their text.
    if (line.size() < size_t(c)) line.resize(size_t(c), ' ');
    line[size_t(c - 1)] = char(FrameCharOf(ArmOf(b, kUp), ArmOf(b, kLeft), ArmOf(b, kDown), ArmOf(b, kRight), mode));
  }
}
