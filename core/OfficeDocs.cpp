/*
 * Turns collected names, values and tables into the flat pointer-and-count records that the Oexp
 * functions take, and runs the template filling or chart export. A substitution set gathers text
 * cells, and its tables can become chart data of series by categories. Without a chart template,
 * the set's named values also act as a chart specification, read under English or Russian keys
 * into an export description. The flat records own nothing: they point into the set, the chart
 * tables and the description, so these must stay alive and unchanged until the Oexp call returns.
 */
#include "core/OfficeDocs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/AppFonts.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"

// Strings and requisites both go out as text. A type without its own case gives kOexpOther, so a
// new type code is accepted here without an error.
int32_t OexpKindOfType(uint8_t type) {
  switch (type) {
    case kTypeNumber: return kOexpNumber;
    case kTypeString:
    case kTypeRequisite: return kOexpText;
    case kTypeDate: return kOexpDate;
    case kTypeLogical: return kOexpLogical;
    case kTypeTime: return kOexpTime;
  }
  return kOexpOther;
}

//--- TChartDataTable

TChartDataTable::TChartDataTable(int32_t series, int32_t categories)
    : series_(std::max(series, 0)), categories_(std::max(categories, 0)) {
  // The counts were clamped to 0 in the initializer list, so a negative argument can't turn into a
  // huge size_t here. Names start as null and values as 0.0, which is what a consumer sees for
  // anything never set.
  seriesNames_.assign(size_t(series_), nullptr);
  categoryNames_.assign(size_t(categories_), nullptr);
  values_.assign(size_t(series_) * size_t(categories_), 0.0);
}

void TChartDataTable::SetSeriesName(int32_t i, std::string_view name) {
  if (i >= 0 && i < series_) seriesNames_[size_t(i)] = texts_.Add(name);
}

void TChartDataTable::SetCategoryName(int32_t i, std::string_view name) {
  if (i >= 0 && i < categories_) categoryNames_[size_t(i)] = texts_.Add(name);
}

void TChartDataTable::SetValue(int32_t s, int32_t c, double value) {
  // The values of one category lie side by side, and the series index runs fastest. With 3 series,
  // series 1 of category 2 goes to 1 + 2 * 3 = 7. Indexes out of range are ignored.
  if (s >= 0 && s < series_ && c >= 0 && c < categories_) values_[size_t(s) + size_t(c) * size_t(series_)] = value;
}

// Lends pointers to this table's own arrays without copying them, so the table must outlive the
// record. An empty dimension gives a null pointer with its zero count.
void TChartDataTable::Flatten(OexpChartData& out) {
  out.SeriesCount = series_;
  out.CategoryCount = categories_;
  out.SeriesNames = series_ ? seriesNames_.data() : nullptr;
  out.CategoryNames = categories_ ? categoryNames_.data() : nullptr;
  out.Values = values_.empty() ? nullptr : values_.data();
}

//--- TChartExportDesc

TChartExportDesc::TChartExportDesc() {
  OexpInit(title_);
  OexpInit(record_);
}

// A number outside 0..6 becomes type 0, the same fallback that ChartType uses for an unknown word.
void TChartExportDesc::SetType(int32_t type) { record_.Type = type >= 0 && type <= 6 ? type : 0; }

void TChartExportDesc::SetTitle(std::string_view text) { title_.Text = texts_.AddOrNil(text); }

// Returns the zero-based position in fonts_, and the other parts of the description refer to a
// font by this number. Equal fonts are not merged, and the order must not change once an index has
// been given out.
int32_t TChartExportDesc::AddFont(const LOGFONTA& lf) {
  OexpFont f;
  OexpFontFromLogFont(lf, texts_, f);
  fonts_.push_back(f);
  return int32_t(fonts_.size()) - 1;
}

// Creates the axes up to the requested one, so asking for axis 2 first also makes axes 0 and 1
// with initial settings. The pointer is good only until axes_ grows again. A negative axis gives
// null.
TChartExportDesc::Axis* TChartExportDesc::AxisAt(int axis) {
  if (axis < 0) return nullptr;
  while (int(axes_.size()) <= axis) {
    Axis a;
    OexpInit(a.title);
    axes_.push_back(a);
  }
  return &axes_[size_t(axis)];
}

void TChartExportDesc::SetAxisTitle(int axis, std::string_view text) {
  if (Axis* a = AxisAt(axis)) a->title.Text = texts_.AddOrNil(text);
}
void TChartExportDesc::SetAxisTitleFont(int axis, const LOGFONTA& font) {
  // Checked before AddFont, so that a rejected axis leaves no unused font in the list. It also
  // guarantees that AxisAt below doesn't return null.
  if (axis < 0) return;
  int32_t i = AddFont(font);
  AxisAt(axis)->title.Font = i;
}
void TChartExportDesc::AddAxisFlags(int axis, int32_t flags) {
  if (Axis* a = AxisAt(axis)) a->flags |= flags;
}
void TChartExportDesc::SetAxisFont(int axis, const LOGFONTA& font) {
  if (axis < 0) return;
  int32_t i = AddFont(font);
  AxisAt(axis)->font = i;
}

// Builds the final record over this object's own members: the title, fonts, axes and data are
// pointed to, not copied. Call it after the last setter and keep the description alive while the
// record is in use. A title without text goes out as null, even when a font was set for it.
void TChartExportDesc::Finish(OexpChartRecord& out) {
  out = record_;
  out.FontCount = int32_t(fonts_.size());
  out.Fonts = fonts_.empty() ? nullptr : fonts_.data();
  out.Title = title_.Text ? &title_ : nullptr;
  // Cleared first, so a repeated call rebuilds the axes instead of appending them again.
  flatAxes_.clear();
  for (Axis& a : axes_) flatAxes_.push_back(OexpChartAxis{a.title.Text ? &a.title : nullptr, a.flags, a.font});
  out.AxisCount = int32_t(flatAxes_.size());
  out.Axes = flatAxes_.empty() ? nullptr : flatAxes_.data();
  out.Data = nullptr;
  if (data_) {
    data_->Flatten(flatData_);
    out.Data = &flatData_;
  }
}

//--- TSubstitutionSet

int32_t TSubstitutionSet::Table::ColumnIndex(const std::string& name, bool add) {
  // The columns are kept sorted by name for the binary search, while each stored index records the
  // order of first appearance. Adding "B" and then "A" gives the sequence A:1, B:0. Inserting at
  // the found place keeps the sorting, and the indexes already used in cells don't change.
  auto at = std::lower_bound(columns.begin(), columns.end(), name,
                             [](const auto& c, const std::string& n) { return c.first < n; });
  if (at != columns.end() && at->first == name) return at->second;
  if (!add) return -1;
  int32_t index = int32_t(columns.size());
  columns.insert(at, {name, index});
  return index;
}

void TSubstitutionSet::AddValue(std::string_view name, std::string_view value, uint8_t type) {
  values_[std::string(name)] = Cell{std::string(value), OexpKindOfType(type)};
}

void TSubstitutionSet::AddTableCell(std::string_view table, std::string_view column, int32_t row,
                                    std::string_view value, uint8_t type) {
  Table& t = tables_[std::string(table)];
  int32_t index = t.ColumnIndex(std::string(column), true);
  // A negative row still registers the column above but stores no cell, so a caller can declare
  // columns in the wanted order before there are data.
  if (row < 0) return;
  // Skipped rows are created empty: writing row 4 of a new table makes rows 0 to 4.
  if (size_t(row) >= t.rows.size()) t.rows.resize(size_t(row) + 1);
  t.rows[size_t(row)][index] = Cell{std::string(value), OexpKindOfType(type)};
}

// Rebuilds the flat arrays from the maps, and each call replaces the arrays behind an earlier
// record. Names and texts are pointers into the set's strings, so the set must not be changed
// while the record is in use.
void TSubstitutionSet::Flatten(OexpTemplateRecord& out) {
  out = OexpTemplateRecord{};
  flatValues_.clear();
  flatTables_.clear();
  flatColumns_.clear();
  flatRows_.clear();
  flatCells_.clear();
  for (const auto& [name, cell] : values_) flatValues_.push_back({name.c_str(), cell.value.c_str(), cell.kind});
  // Every array is sized before pointers into it are taken.
  size_t cellArrays = 0;
  for (const auto& [name, t] : tables_) cellArrays += t.rows.size();
  flatColumns_.reserve(tables_.size());
  flatRows_.reserve(tables_.size());
  flatCells_.reserve(cellArrays);
  for (const auto& [name, t] : tables_) {
    OexpTableEntry e{name.c_str(), 0, nullptr, 0, nullptr};
    // A table lacking columns or rows is still listed by name, with zero counts and null arrays.
    if (!t.columns.empty() && !t.rows.empty()) {
      std::vector<const char*>& names = flatColumns_.emplace_back(t.columns.size(), nullptr);
      // Walks the columns in name order but places each name at its stored index, so the array
      // matches the column numbers kept in the cells.
      for (const auto& [column, index] : t.columns) names[size_t(index)] = column.c_str();
      std::vector<OexpRowEntry>& rows = flatRows_.emplace_back(t.rows.size(), OexpRowEntry{0, nullptr});
      for (size_t r = 0; r < t.rows.size(); ++r) {
        // An empty row keeps its zero count and null pointer, so row numbers stay aligned with the
        // source table.
        if (t.rows[r].empty()) continue;
        std::vector<OexpCellEntry>& cells = flatCells_.emplace_back();
        for (const auto& [index, cell] : t.rows[r]) cells.push_back({index, cell.value.c_str(), cell.kind});
        rows[r] = OexpRowEntry{int32_t(cells.size()), cells.data()};
      }
      e.ColumnCount = int32_t(names.size());
      e.ColumnNames = names.data();
      e.RowCount = int32_t(rows.size());
      e.Rows = rows.data();
    }
    flatTables_.push_back(e);
  }
  out.ValueCount = int32_t(flatValues_.size());
  out.Values = flatValues_.empty() ? nullptr : flatValues_.data();
  out.TableCount = int32_t(flatTables_.size());
  out.Tables = flatTables_.empty() ? nullptr : flatTables_.data();
}

//--- Charts from substitutions

namespace {

// A decimal number text, all of it.
bool ReadDecimal(const std::string& text, double& x) {
  // Blanks are dropped everywhere and a comma becomes a point, so "1 234,5" is read as 1234.5.
  // Leftover characters, as in "12abc", or an overflow to infinity give false. Since x may be
  // overwritten even then, use it only after true.
  std::string t;
  for (char c : text)
    if (c != ' ') t += c == ',' ? '.' : c;
  if (t.empty()) return false;
  char* end = nullptr;
  x = strtod(t.c_str(), &end);
  return *end == 0 && std::isfinite(x);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(static_cast<unsigned char>(c)));
  return s;
}

struct TWord {
  const char* first;
  const char* second;
};
const TWord kWords[] = {
    {"TYPE", "ТИП"_ru}, {"3D", "3D"}, {"STACKED", "С_НАКОПЛЕНИЕМ"_ru}, {"LINES", "ЛИНИИ"_ru},
    {"MARKERS", "ТОЧКИ"_ru}, {"LEGEND", "ЛЕГЕНДА"_ru}, {"DATA", "ДАННЫЕ"_ru}, {"TITLE", "ЗАГОЛОВОК"_ru},
    {"AXIS", "ОСЬ"_ru}, {"FONT", "ШРИФТ"_ru}, {"TEXT", "ТЕКСТ"_ru}, {"VALUE", "ЗНАЧЕНИЕ"_ru},
    {"PERCENT", "ПРОЦЕНТ"_ru}, {"X", "X"}, {"Y", "Y"}, {"Z", "Z"}, {"GRID", "СЕТКА"_ru},
    {"SECONDARY", "ДОПОЛНИТЕЛЬНАЯ"_ru}, {"default", "по_умолчанию"_ru}, {"facename", "название"_ru},
    {"size", "размер"_ru}, {"bold", "жирный"_ru}, {"italic", "наклонный"_ru},
    {"underline", "подчеркнутый"_ru}, {"strikeout", "зачеркнутый"_ru}, {"charset", "кодировка"_ru},
};

// Translates a dotted key word by word and keeps words that aren't in the table. "AXIS.X.TITLE"
// becomes "ОСЬ.X.ЗАГОЛОВОК". The comparison is exact, so the keys asked for in this code must use
// the letter case of kWords.
std::string Translated(const std::string& key) {
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t dot = key.find('.', from);
    std::string word = key.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
    for (const TWord& w : kWords)
      if (word == w.first) {
        word = w.second;
        break;
      }
    out += word;
    if (dot == std::string::npos) return out;
    out += '.';
    from = dot + 1;
  }
}

class TKeys {
 public:
  explicit TKeys(const TSubstitutionSet& set) : set_(set) {}
  const std::string* Find(const std::string& key) const {
    auto it = set_.Values().find(key);
    // The English key wins when both spellings are present.
    if (it == set_.Values().end()) it = set_.Values().find(Translated(key));
    return it == set_.Values().end() ? nullptr : &it->second.value;
  }
  // 1 true, 0 false, -1 absent or no logical word.
  int Logical(const std::string& key) const {
    const std::string* v = Find(key);
    if (!v) return -1;
    std::string u = Upper(*v);
    if (u == "YES" || u == "ON" || u == "TRUE" || u == "ДА"_ru) return 1;
    if (u == "NO" || u == "OFF" || u == "FALSE" || u == "НЕТ"_ru) return 0;
    return -1;
  }
  bool Number(const std::string& key, double& x) const {
    const std::string* v = Find(key);
    return v && ReadDecimal(*v, x);
  }
  // The font group of the key from a copy of the default; false: the library's own.
  bool Font(const std::string& key, int slot, LOGFONTA& lf) const {
    lf = AppFonts[slot];
    // The caller then adds no font to the description. Otherwise each absent or unreadable
    // attribute keeps its value from the AppFonts slot.
    if (Logical(key + ".default") == 1) return false;
    if (const std::string* face = Find(key + ".facename")) {
      // Zeroing the whole field and copying at most 31 characters leaves the terminating zero in
      // place for a long face name.
      memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
      strncpy(lf.lfFaceName, face->c_str(), 31);
    }
    double x;
    // Points are converted to pixels at 96 per inch, and the negative sign asks Windows for
    // character height rather than cell height. Size 12 gives -16.
    if (Number(key + ".size", x)) lf.lfHeight = LONG(-std::lround(x * 96.0 / 72.0));
    int b = Logical(key + ".bold");
    if (b >= 0) lf.lfWeight = b ? 700 : 400;
    if ((b = Logical(key + ".italic")) >= 0) lf.lfItalic = BYTE(b);
    if ((b = Logical(key + ".underline")) >= 0) lf.lfUnderline = BYTE(b);
    if ((b = Logical(key + ".strikeout")) >= 0) lf.lfStrikeOut = BYTE(b);
    if (Number(key + ".charset", x)) lf.lfCharSet = BYTE(std::lround(x));
    return true;
  }

 private:
  const TSubstitutionSet& set_;
};

int32_t ChartType(const std::string& value) {
  // The position in this list is the type number passed to SetType, so the order must be kept.
  // Either language matches in any letter case, and an unknown word gives 0, the bar chart.
  static const char* const names[7][2] = {{"BAR", "ГИСТОГРАММА"_ru}, {"PIE", "КРУГОВАЯ"_ru}, {"XY", "ГРАФИК"_ru},
                                          {"AREA", "ОБЛАСТИ"_ru},    {"DONUT", "КОЛЬЦЕВАЯ"_ru}, {"LINE", "ЛИНИИ"_ru},
                                          {"NET", "ЛЕПЕСТКОВАЯ"_ru}};
  std::string u = Upper(value);
  for (int i = 0; i < 7; ++i)
    if (u == names[i][0] || u == names[i][1]) return i;
  return 0;
}

}  // namespace

void ApplyChartSpec(const TSubstitutionSet& set, TChartExportDesc& d) {
  TKeys k(set);
  if (const std::string* t = k.Find("TYPE")) d.SetType(ChartType(*t));
  if (k.Logical("3D") == 1) d.AddFlags(kChart3D);
  if (k.Logical("STACKED") == 1) d.AddFlags(kChartStacked);
  // Lines, markers and the legend are on unless switched off: an absent or unclear value counts as
  // yes. The options compared with 1 need an explicit yes.
  if (k.Logical("LINES") != 0) d.AddFlags(kChartLines);
  if (k.Logical("MARKERS") != 0) d.AddFlags(kChartMarkers);
  if (k.Logical("LEGEND") != 0) d.AddFlags(kChartLegend);
  LOGFONTA lf;
  if (k.Font("LEGEND.FONT", kFontChartLeg, lf)) d.SetLegendFont(lf);
  if (k.Logical("DATA.TEXT") == 1) d.AddFlags(kChartDataText);
  if (k.Logical("DATA.VALUE") == 1) d.AddFlags(kChartDataValues);
  if (k.Logical("DATA.PERCENT") == 1) d.AddFlags(kChartDataPercent);
  if (k.Font("DATA.FONT", kFontChartXY, lf)) d.SetDataFont(lf);
  if (const std::string* t = k.Find("TITLE")) d.SetTitle(*t);
  if (k.Font("TITLE.FONT", kFontChartHdr, lf)) d.SetTitleFont(lf);
  static const char* const axes[3] = {"AXIS.X", "AXIS.Y", "AXIS.Z"};
  for (int a = 0; a < 3; ++a) {
    std::string key = axes[a];
    if (k.Logical(key + ".GRID") == 1) d.AddAxisFlags(a, 1);
    if (k.Logical(key + ".GRID.SECONDARY") == 1) d.AddAxisFlags(a, 2);
    if (const std::string* t = k.Find(key + ".TITLE")) d.SetAxisTitle(a, *t);
    if (k.Font(key + ".TITLE.FONT", kFontChartXY, lf)) d.SetAxisTitleFont(a, lf);
    if (k.Font(key + ".FONT", kFontChartXY, lf)) d.SetAxisFont(a, lf);
  }
}

std::unique_ptr<TChartDataTable> ChartDataFromTable(const TSubstitutionSet::Table& t) {
  const int32_t columns = int32_t(t.columns.size()), rows = int32_t(t.rows.size());
  // Column 0 holds the category names, so the remaining columns become series and column 1 is
  // series 0. A table without columns asks for -1 series, which the constructor turns into 0.
  auto data = std::make_unique<TChartDataTable>(columns - 1, rows);
  for (const auto& [name, index] : t.columns)
    if (index >= 1) data->SetSeriesName(index - 1, name);
  for (int32_t i = 0; i < rows; ++i) {
    const auto& row = t.rows[size_t(i)];
    if (row.empty()) continue;
    auto first = row.find(0);
    if (first != row.end()) data->SetCategoryName(i, first->second.value);
    for (int32_t k = 1; k < int32_t(row.size()); ++k) {
      auto cell = row.find(k);
      double x;
      // A text that isn't wholly a number leaves the value at its initial 0.0.
      if (cell != row.end() && ReadDecimal(cell->second.value, x)) data->SetValue(k - 1, i, x);
    }
  }
  return data;
}

int FillTemplateFromSet(TSubstitutionSet* set, HWND owner, const std::string& app, const std::string& templatePath,
                        const std::string& resultPath) {
  // A null set still passes a valid, empty record.
  OexpTemplateRecord record{};
  if (set) set->Flatten(record);
  return OexpFillTemplate(app.c_str(), templatePath.c_str(), owner, &record, resultPath.c_str());
}

int ExportChartFromSet(TSubstitutionSet* set, HWND owner, const std::string& app, const std::string& templatePath,
                       const std::string& resultPath) {
  if (!templatePath.empty()) {
    std::vector<std::unique_ptr<TChartDataTable>> tables;
    std::vector<OexpChartData> data;
    std::vector<OexpChartTemplateEntry> entries;
    if (set) {
      // The entries keep addresses of elements of data, so the vector must not reallocate while it
      // is filled. The tables vector keeps the chart tables alive, because the flattened records
      // point into them.
      data.reserve(set->Tables().size());
      for (const auto& [name, t] : set->Tables()) {
        tables.push_back(ChartDataFromTable(t));
        tables.back()->Flatten(data.emplace_back());
        entries.push_back({name.c_str(), &data.back()});
      }
    }
    OexpChartTemplateRecord record{int32_t(entries.size()), entries.empty() ? nullptr : entries.data()};
    return OexpFillChartTemplate(app.c_str(), templatePath.c_str(), owner, &record, resultPath.c_str());
  }
  TChartExportDesc desc;
  if (set) {
    ApplyChartSpec(*set, desc);
    // Without a template only the first table in the set's order is charted. A null set exports a
    // description with its initial settings and no data.
    if (!set->Tables().empty()) desc.SetData(ChartDataFromTable(set->Tables().begin()->second));
  }
  OexpChartRecord record;
  desc.Finish(record);
  return OexpExportChart(app.c_str(), owner, &record, resultPath.c_str());
}
