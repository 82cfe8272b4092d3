#pragma once
// The account report window: the journal-order, its statement, the general
// ledger, the material report and the chess sheet, one table over the
// computation of the report's definition, rebuilt at every refresh.
#include <cstdint>
#include <memory>
#include <vector>

#include "accounting/ScetReport.h"
#include "tables/TTableFrame.h"
#include "tables/TDdeTableGrid.h"

constexpr uint16_t kScetReportWindowKind = 84;

class TScetReportGrid : public TDdeTableGrid {
 public:
  TScetReportDef Def;
  std::unique_ptr<TScetReport> Report;  // nil after a failed build
  bool Built = false;                   // a build was tried
  int32_t SumWidth = 12, DateWidth = 10, AccountWidth = 6, NumberWidth = 6, NameWidth = 20;
  std::vector<int32_t> ColumnWidths;  // of the data columns, in characters

  TScetReportGrid(TUiObject* parent, const TScetReportDef& def);
  void Destruct() override;

  TTaggedStrNode* GetCellText(int32_t column, int32_t row) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  void GetReportTitle(PStr& text) override;
  int32_t ColumnCount() override;
  int32_t RowCount() override;
  int32_t GetColumnKind(int32_t column) override;
  int32_t GetFixedColumnCount() override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  bool OpenData() override;
  int32_t GetHeaderLineCount() override;
  uint16_t GetRowLayout() override { return 769; }
  int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]) override;
  bool CaptionChanged(const PStr& text) override;
  void GetDdeReportParts(TDdeReportParts& parts) override;

  // What a grid column shows: -1 number, -2 date, -3 account, -4 name, else
  // the data column's index.
  int32_t MapColumn(int32_t column) const;
  bool HasNameColumn() const;
};

class TScetReportFrame : public TTableFrame {
 public:
  TScetReportDef Def;
  explicit TScetReportFrame(const TScetReportDef& def, const char* caption);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TScetReportGrid* ReportGrid() const { return static_cast<TScetReportGrid*>(Grid); }
};

// Opens the report window of a definition as an MDI child; nil when it
// cannot be made.
TScetReportFrame* CreateScetReportWindow(const TScetReportDef& def);
