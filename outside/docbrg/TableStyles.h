#pragma once
// The distinct looks of a table's cells, shared by the spreadsheet writers:
// each cell's font, colours, alignment, borders and number format reduced to
// one style number.
#include <map>
#include <tuple>
#include <vector>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

struct CellLook {
  int32_t Font = -1;  // index into the record's fonts, -1 the default
  uint32_t TextColour = 0;
  int64_t Background = -1;  // -1 none
  int32_t HAlign = -1, VAlign = -1, Rotation = 0;
  int32_t Border[4] = {-1, -1, -1, -1};
  int32_t Kind = kOexpText;  // of the value written
  int Decimals = 0;
  bool Bold = false;  // the title's own emphasis
  auto Key() const {
    return std::tie(Font, TextColour, Background, HAlign, VAlign, Rotation, Border[0], Border[1], Border[2],
                    Border[3], Kind, Decimals, Bold);
  }
  bool operator<(const CellLook& o) const { return Key() < o.Key(); }
  bool operator==(const CellLook& o) const { return Key() == o.Key(); }
};

class LookTable {
 public:
  // The style of a cell in a column: cells down a column mostly look alike,
  // so the column's last look is tried before the table.
  int InternInColumn(const CellLook& look, size_t column) {
    if (column >= last_.size()) last_.resize(column + 1, {CellLook{}, -1});
    auto& [seen, index] = last_[column];
    if (index < 0 || !(seen == look)) seen = look, index = Intern(look);
    return index;
  }
  int Intern(const CellLook& look) {
    auto [it, added] = index_.emplace(look, int(looks_.size()));
    if (added) looks_.push_back(look);
    return it->second;
  }
  const std::vector<CellLook>& Looks() const { return looks_; }

 private:
  std::map<CellLook, int> index_;
  std::vector<std::pair<CellLook, int>> last_;
  std::vector<CellLook> looks_;
};

// The look of a cell of the record (its value already read).
inline CellLook LookOf(const OexpTableRecord& t, const OexpCell& c, const Value& v) {
  CellLook k;
  const OexpCellStyle* d = t.DefaultStyle;
  k.Font = c.Font >= 0 && c.Font < t.FontCount ? c.Font : d && d->Font >= 0 && d->Font < t.FontCount ? d->Font : -1;
  k.TextColour = c.TextColour;
  // Black (the record's default) and white paper are no fill.
  k.Background = c.Background == 0 || (c.Background & 0xFFFFFF) == 0xFFFFFF ? -1 : int64_t(c.Background & 0xFFFFFF);
  k.HAlign = c.HAlign;
  k.VAlign = c.VAlign;
  k.Rotation = c.Rotation;
  for (int i = 0; i < 4; ++i) k.Border[i] = c.Border[i] >= 0 && c.Border[i] < t.BorderCount ? c.Border[i] : -1;
  k.Kind = v.Kind;
  k.Decimals = v.Decimals;
  return k;
}

// Rows of the document above the table: the title and a free row.
inline int TitleRows(const OexpTableRecord& t) { return t.Title && *t.Title ? 2 : 0; }

}  // namespace docbrg
