#pragma once
// What a program or a report hands the office-export library besides tables:
// substitutions for templates (named values and named tables of values) and
// chart descriptions, each flattened into the library's records on demand.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/OfficeExport.h"
#include "core/TBaseObj.h"

// Value kind of a language value type (number 3, text and requisite 1, date
// 5, logical 4, time 6, any other 0).
int32_t OexpKindOfType(uint8_t type);

// The numbers and names of a chart: series across, categories down.
class TChartDataTable {
 public:
  TChartDataTable(int32_t series, int32_t categories);
  void SetSeriesName(int32_t index, std::string_view name);
  void SetCategoryName(int32_t index, std::string_view name);
  void SetValue(int32_t series, int32_t category, double value);
  void Flatten(OexpChartData& out);
  int32_t Series() const { return series_; }
  int32_t Categories() const { return categories_; }

 private:
  int32_t series_, categories_;
  TOexpTexts texts_;
  std::vector<const char*> seriesNames_, categoryNames_;
  std::vector<double> values_;
};

class TChartExportDesc {
 public:
  TChartExportDesc();
  void SetType(int32_t type);
  void AddFlags(int32_t flags) { record_.Flags |= flags; }
  void SetTitle(std::string_view text);
  void SetTitleFont(const LOGFONTA& font) { title_.Font = AddFont(font); }
  void SetLegendFont(const LOGFONTA& font) { record_.LegendFont = AddFont(font); }
  void SetDataFont(const LOGFONTA& font) { record_.DataFont = AddFont(font); }
  int32_t AddFont(const LOGFONTA& font);  // its index; equal fonts are not merged
  // Axis 0 X, 1 Y, 2 Z; a negative axis is ignored, a new one made with those before it.
  void SetAxisTitle(int axis, std::string_view text);
  void SetAxisTitleFont(int axis, const LOGFONTA& font);
  void AddAxisFlags(int axis, int32_t flags);
  void SetAxisFont(int axis, const LOGFONTA& font);
  void SetData(std::unique_ptr<TChartDataTable> data) { data_ = std::move(data); }
  // The record of the chart; it points into this description.
  void Finish(OexpChartRecord& out);

 private:
  struct Axis {
    OexpChartTitle title;
    int32_t flags = 0, font = -1;
  };
  Axis* AxisAt(int axis);
  TOexpTexts texts_;
  std::vector<OexpFont> fonts_;
  std::vector<Axis> axes_;
  std::vector<OexpChartAxis> flatAxes_;
  std::unique_ptr<TChartDataTable> data_;
  OexpChartData flatData_{};
  OexpChartTitle title_{};
  OexpChartRecord record_{};
};

// The substitutions of one running program, ordered by name byte by byte.
class TSubstitutionSet : public TBaseObj {
 public:
  struct Cell {
    std::string value;
    int32_t kind;
  };
  struct Table {
    std::vector<std::pair<std::string, int32_t>> columns;  // by name: name, index
    std::vector<std::map<int32_t, Cell>> rows;
    int32_t ColumnIndex(const std::string& name, bool add);
  };
  // Adds the value, or replaces the one of that name.
  void AddValue(std::string_view name, std::string_view value, uint8_t type);
  // The row counts from 0; a negative row does nothing.
  void AddTableCell(std::string_view table, std::string_view column, int32_t row, std::string_view value,
                    uint8_t type);
  const std::map<std::string, Cell>& Values() const { return values_; }
  const std::map<std::string, Table>& Tables() const { return tables_; }
  // The template record; it points into the set, which must outlive the call.
  void Flatten(OexpTemplateRecord& out);

 private:
  std::map<std::string, Cell> values_;
  std::map<std::string, Table> tables_;
  // the flattened arrays
  std::vector<OexpValueEntry> flatValues_;
  std::vector<OexpTableEntry> flatTables_;
  std::vector<std::vector<const char*>> flatColumns_;
  std::vector<std::vector<OexpRowEntry>> flatRows_;
  std::vector<std::vector<OexpCellEntry>> flatCells_;
};

// The chart data of a table substitution: column 0 names the categories,
// column k >= 1 names series k - 1 and gives its values.
std::unique_ptr<TChartDataTable> ChartDataFromTable(const TSubstitutionSet::Table& table);
// The chart keys of the value substitutions applied to a description.
void ApplyChartSpec(const TSubstitutionSet& set, TChartExportDesc& desc);

// The library's result (0 done); the set may be nil.
int FillTemplateFromSet(TSubstitutionSet* set, HWND owner, const std::string& app, const std::string& templatePath,
                        const std::string& resultPath);
int ExportChartFromSet(TSubstitutionSet* set, HWND owner, const std::string& app, const std::string& templatePath,
                       const std::string& resultPath);
