// The chooser's rows of one level, and the user action's line.
#include "blankwin/chooser/ChooserRows.h"

#include <algorithm>
#include <cstring>

#include "blankwin/AppHooks.h"

namespace {
// Texts compare as the zero-terminated texts they are: byte by byte, case kept.
int CompareTexts(const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()); }

// Two rows of the same kind and text are equal here, so the stable sort leaves them in the list's
// order.
bool RowBefore(const TChooserRow& a, const TChooserRow& b) {
  int c = CompareTexts(a.Text(), b.Text());
  if (c != 0) return c < 0;
  return a.Kind == 2 && b.Kind == 1;
}
}  // namespace

// Empty words are kept: "A::B" gives "A", "" and "B", and "A:" gives "A" and "".
std::vector<std::string> SectionLevels(const std::string& path) {
  std::vector<std::string> levels;
  if (path.empty()) return levels;
  for (size_t from = 0;;) {
    size_t colon = path.find(':', from);
    levels.push_back(path.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    if (colon == std::string::npos) return levels;
    from = colon + 1;
  }
}

int SectionDepth(const std::string& path) { return int(SectionLevels(path).size()); }

// For "A:B:C" and 2 this is "A:B"; an n beyond the depth gives the whole path, zero or less an
// empty one.
std::string SectionPrefix(const std::string& path, int n) {
  std::vector<std::string> levels = SectionLevels(path);
  std::string out;
  for (int i = 0; i < n && size_t(i) < levels.size(); ++i) out += (i ? ":" : "") + levels[size_t(i)];
  return out;
}

// The character after the prefix decides: "A:B" lies inside "A", "AB" does not. Case counts.
bool SectionInside(const std::string& inside, const std::string& path) {
  if (path.empty()) return true;
  if (inside.compare(0, path.size(), path) != 0) return false;
  return inside.size() == path.size() || inside[path.size()] == ':';
}

std::vector<TChooserRow> ChooserLevelRows(const TBlankList& blanks, const std::string& path, bool multiLevel) {
  std::vector<TChooserRow> rows;
  const int depth = SectionDepth(path);
  // Comparing the level word alone is enough to avoid duplicates, since the sections of one call
  // share the path above it. At "A", blanks in "A:B" and "A:B:C" give one row "B" with the path
  // "A:B".
  auto addSection = [&](const std::string& blankPath, int levels) {
    std::string full = SectionPrefix(blankPath, levels);
    std::vector<std::string> words = SectionLevels(blankPath);
    std::string name = size_t(levels) <= words.size() && levels > 0 ? words[size_t(levels - 1)] : std::string();
    for (const TChooserRow& r : rows)
      if (r.Kind == 2 && r.Name == name) return;
    rows.push_back(TChooserRow{2, nullptr, name, full});
  };
  for (const auto& item : blanks) {
    std::string part = item->Header.GetPartTitle();
    if (!SectionInside(part, path)) continue;
    int levels = SectionDepth(part);
    auto blankRow = [&] { rows.push_back(TChooserRow{1, std::make_shared<TBlankListItem>(*item), {}, part}); };
    // A part inside path has at least its depth, so when the depths differ a word at depth + 1
    // exists.
    if (multiLevel) {
      if (levels == depth) blankRow();
      else addSection(part, depth + 1);
    } else if (depth > 0 || levels == 0) {
      // One level: a blank without a section stays at the top as itself.
      blankRow();
    } else {
      addSection(part, 1);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), RowBefore);
  return rows;
}

// Blank is set only in blank rows, so a section row passes empty texts for file and title, and the
// path stays the second argument.
std::string ChooserActionArgs(const TChooserRow& row) {
  const bool blank = row.Kind == 1;
  return "(" + AppHookTextArg(blank ? row.Blank->Name : std::string()) + "," + AppHookTextArg(row.Path) +
         "," + AppHookTextArg(blank ? row.Blank->Title : std::string()) + ")";
}
