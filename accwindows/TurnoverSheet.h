#pragma once
// The turnover sheet and the balance sheet: one account tree table in two
// modes. They are account trees as the chart is (levels, multi-level mode,
// search by code, Ctrl+digit levels), so they stand on the chart's tree grid.
// Every figure is the account's balance record from the totals cache (the
// turnover computation's one roll-up); the sheet only picks the amounts its
// columns show and sums the accounts of its level into the total row.
#include <cstdint>
#include <vector>

#include "accounting/BalanceRecord.h"
#include "accwindows/PlScetWindow.h"
#include "core/Dates.h"
#include "core/PStr.h"
#include "tables/TTableFrame.h"

class TScetRec;

constexpr uint16_t kTurnoverSheetKind = 82;
constexpr uint16_t kBalanceSheetKind = 83;

// The sheets open with the tree windows' record: Mode 0 turnover, 1 balances.
using TSheetViewParams = TScetViewParams;

// One account of a sheet with what its cells show.
class TObVedRow : public TScetTreeRow {
 public:
  TBalanceRec Totals;
  uint16_t Flags = 0;  // the account's MFLAGS
  uint16_t Side = 3;
  PStr Unit;
  bool Qty = false;    // the row shows quantities
  int Depth = 0;       // below the current level (multi-level mode)
};

class TObVedGrid : public TScetTreeGrid {
 public:
  TSheetViewParams Params;
  bool Filtered = false;
  DayNum PeriodStart = 0, PeriodEnd = 0;
  uint16_t ParentSide = 3;
  bool ParentKeepsQty = false;
  PStr ParentUnit;
  bool ShowNames = false, FullNames = false, SumOnly = false, ShowUnused = false, ShowQty = false;
  bool ShowOffBalance = false;
  bool Expanded = false;   // unit, quantity, price and sum in columns of their own
  TBalanceRec Totals;
  Kopecks MaxSum = 0, MinSum = 0;
  // Pixels.
  int32_t MoneyWidth = 0, QtyWidth = 0, PriceWidth = 0, UnitWidth = 0;
  int32_t OpenHeadWidth = 0, CloseHeadWidth = 0, TurnHeadWidth = 0;
  std::vector<int> Kinds;  // visible column kinds of the layout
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
  int32_t GetCellNumbers(int32_t column, int32_t row, long double values[2]) override;
  TScetTreeRow* NewTreeRow() override { return new TObVedRow; }
  int AcceptRow(TScetRec* account, TScetTreeRow* row) override;
  // The report for the current account.
  void EditOrAdd(bool add) override;
  bool ShowsNames() override { return ShowNames; }
  bool ShowsQuantities() override { return false; }
  void GetDdeReportParts(TDdeReportParts& parts) override;

  // The data rows (the total row follows them).
  int32_t DataRowCount() const { return RowList && !Failed ? RowList->Count : 0; }
  // A data row; nil for the total row and outside the rows.
  TObVedRow* SheetRow(int32_t row);
  // A column's kind in the layout: compact 0-13, expanded 0-20.
  int ColumnKind(int32_t column) const;
  bool IsNumericKind(int kind) const { return Expanded ? kind >= 3 : kind >= 2; }

 private:
  void MakeColumns();
  void HeaderCells(TTaggedStrNode*& chain);
  int32_t KindWidth(int kind) const;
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
