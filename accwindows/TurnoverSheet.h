#pragma once
// The turnover sheet and the balance sheet: one account tree table in two
// modes. Every figure is the account's balance record from the totals cache
// (the turnover computation's one roll-up); the sheet only picks the amounts
// its columns show and sums the accounts of its level into the total row.
#include <cstdint>
#include <memory>
#include <vector>

#include "accounting/BalanceRecord.h"
#include "core/Dates.h"
#include "core/PStr.h"
#include "tables/TTableFrame.h"
#include "tables/TTableGrid.h"

class TScetRec;

constexpr uint16_t kTurnoverSheetKind = 82;
constexpr uint16_t kBalanceSheetKind = 83;

// What opens a turnover or balance sheet.
struct TSheetViewParams {
  PStr Code;              // the level shown: its parent account, empty for the top
  bool TopLevel = true;
  PStr Title;
  uint8_t Mode = 0;       // 0 turnover sheet, 1 balance sheet
  bool ShowOffBalance = false;
  PStr CorrCode;          // the account "в разрезе" of which the sheet is made
  bool OwnFilter = false;
  bool NoAutoRecalc = false;
};

class TObVedGrid : public TTableGrid {
 public:
  struct TRow {
    std::unique_ptr<TScetRec> Account;
    TBalanceRec Totals;
    bool Qty = false;   // the row shows quantities
    int Depth = 0;      // below the current level (multi-level mode)
  };

  TSheetViewParams Params;
  PStr ParentCode;        // the level shown now
  bool Filtered = false;
  DayNum PeriodStart = 0, PeriodEnd = 0;
  uint16_t ParentSide = 3;
  bool ParentKeepsQty = false;
  PStr ParentUnit;
  bool ShowNames = false, FullNames = false, SumOnly = false, ShowUnused = false, ShowQty = false;
  bool ShowOffBalance = false;
  int MaxDepth = 0;       // multi-level: levels shown below the current one
  TBalanceRec Totals;
  Kopecks MaxSum = 0, MinSum = 0;
  int32_t MoneyWidth = 10, QtyWidth = 10, CodeWidth = 6, NameWidth = 20;
  std::vector<TRow> Rows_;
  std::vector<int> Kinds;  // visible column kinds (compact layout)
  bool Failed = false;     // the last computation failed or was stopped

  TObVedGrid(TUiObject* parent, const TSheetViewParams& params);
  void Destruct() override;

  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  void GetReportTitle(PStr& text) override;
  int32_t ColumnCount() override { return int32_t(Kinds.size()); }
  int32_t RowCount() override;
  int32_t GetColumnKind(int32_t column) override;
  int32_t GetFixedColumnCount() override { return 1; }
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  bool OpenData() override;
  int32_t GetHeaderLineCount() override { return ShowQty ? 3 : 2; }
  uint16_t GetRowLayout() override { return 513; }
  bool IsLevelRow(int32_t row) override;
  TGridLevelPosition* SaveLevelState() override;
  bool OpenLevel(int32_t row) override;
  int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]) override;

  // Keep (1), skip (0) or stop (2) an account of the level.
  int AcceptRow(TScetRec* account, TRow& row);
  // The account of a data row, nil for the total row and outside the rows.
  TScetRec* RowAccount(int32_t row) const;
  // The report for the current account (Enter on an account that opens no level).
  void ReportForCurrent();

 private:
  void Load(const unsigned char* parent, int depth, bool& stop);
  void HeaderCells(TTaggedStrNode*& chain);
};

class TObVedFrame : public TTableFrame {
 public:
  TSheetViewParams Params;
  explicit TObVedFrame(const TSheetViewParams& params);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TObVedGrid* Sheet() const { return static_cast<TObVedGrid*>(Grid); }
};

// Opens the sheet of the level whose parent is code (empty: the top level); an
// open window of the same kind is brought forward unless allowSecond. Nil when
// no database is open.
TObVedFrame* OpenObVedEx(const unsigned char* code, const unsigned char* corrCode, bool topLevel, bool allowSecond,
                         bool showOffBalance, bool ownFilter, bool noAutoRecalc);
TObVedFrame* OpenOstVedEx(const unsigned char* code, const unsigned char* corrCode, bool topLevel, bool allowSecond,
                          bool showOffBalance, bool ownFilter, bool noAutoRecalc);
// The menu's commands.
TObVedFrame* OpenObVed(const unsigned char* code, bool topLevel);
TObVedFrame* OpenOstVed(const unsigned char* code, bool topLevel);
