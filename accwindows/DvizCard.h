#pragma once
// The cash movement card of one account over a period: a row per entry of the
// journal on the account, with its operation's number, date and document,
// content, the correspondent account, the debit and credit turnover and, when
// no correspondent limits the card, the balance after the entry; an opening
// row and a total row. Operations are changed, added and deleted from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/BalanceRecord.h"
#include "core/Dates.h"
#include "core/PStr.h"
#include "tables/TDdeTableGrid.h"
#include "tables/TTableFrame.h"

class TScetRec;

struct TDvizParams {
  std::string Code, CorrCode;
  DayNum PeriodStart = 0, PeriodEnd = 0;  // the period ends the day before PeriodEnd
  bool OwnFilter = false, NoAutoRecalc = false;
};

struct TDvizRow {
  int32_t OperationId = -1;
  int32_t Position = 0;  // the operation's place in the journal, from 0
  std::string CorrCode, SecondCode;
  bool SameOperation = false;
  Kopecks Debit = 0, Credit = 0;
  Kopecks BalanceDebit = 0, BalanceCredit = 0;
  double DebitQty = 0, CreditQty = 0;  // kept with ShowQty only
  double BalanceDebitQty = 0, BalanceCreditQty = 0;
};

constexpr uint16_t kDvizWindowKind = 84;

class TDvizGrid : public TDdeTableGrid {
 public:
  TDvizParams Params;
  std::unique_ptr<TScetRec> Account;
  bool IsGroup = false, ShowBalance = false, Filtered = false, CanAdd = false, CanDelete = false;
  bool ShowQty = false;  // the account keeps quantities and the reports are not sums only
  PStr Unit;
  int ShowContents = 1;  // the names setting: 0 no content column, 1 the rest of the width, 2 as wide as the longest
  uint16_t AccountSide = 0;
  std::vector<TDvizRow> Rows;
  TBalanceRec Totals;

  TDvizGrid(TUiObject* parent, const TDvizParams& params);
  ~TDvizGrid() override;
  void Destruct() override;

  bool GetSettingsSection(PStr& section) override;
  bool OpenData() override;
  int32_t RowCount() override { return int32_t(Rows.size()) + 2; }
  TTaggedStrNode* GetRowCells(int32_t row) override;
  int32_t GetHeaderLineCount() override { return ShowQty ? 3 : 2; }
  int32_t GetFixedColumnCount() override { return 2; }
  int32_t GetColumnKind(int32_t column) override;
  uint16_t GetRowLayout() override { return 769; }
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  void GetReportTitle(PStr& text) override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  // The entry row of a grid row; nil for the opening and total rows.
  const TDvizRow* EntryRow(int32_t row) const;
  // The operation a row edits in place: only an operation's first row; -1 for none.
  int32_t OperationToEdit(int32_t row) const;
  // The content column's index; -1 when the names setting hides it.
  int32_t ContentColumn() const { return ShowContents ? 2 : -1; }
  int32_t FirstMoneyColumn() const { return 2 + (ShowContents ? 1 : 0) + (IsGroup ? 2 : 1); }
  // Dragged out of a cell: the name of a correspondent account, elsewhere the
  // first line of the row's operation content.
  std::string DragText(int32_t column, int32_t row) override;
  // inPlace: Enter, typed in the row when the settings allow it.
  void EditOperation(bool inPlace = false);
  void AddOperation();
  void DeleteOperations();

  // Adds the entry the turnover walk hands over (its callback).
  bool TakeEntry(const struct TVisitRecord& visit);

 private:
  Kopecks runningDebit_ = 0, runningCredit_ = 0;
  double runningDebitQty_ = 0, runningCreditQty_ = 0;
  // The walk lets messages through: a refresh asked meanwhile runs after it.
  bool loading_ = false, refreshAsked_ = false;
  int32_t lastPosition_ = -1;
  int32_t corrWidth_ = 8, contentWidth_ = 20;
  bool Load();
  bool BalanceSideDebit() const;
  bool BalanceSideCredit() const;
  // A value group: with ShowQty the quantity cell, then the sum cell.
  void AddValues(TTaggedStrNode*& chain, Kopecks sum, double qty, uint32_t extra);
  bool EditInRow();
  void RunOperationDialog(int32_t id);
};

class TDvizFrame : public TTableFrame {
 public:
  TDvizFrame(const std::string& caption, const TDvizParams& params);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TDvizGrid* Card() const { return static_cast<TDvizGrid*>(Grid); }

 private:
  TDvizParams params_;
};

// The card for code (empty: for corrCode without a limit), limited to the
// correspondent corrCode; titleCorr adds "в разрезе" with that account. Nil
// when the card cannot be shown.
TDvizFrame* OpenDviz(const std::string& code, const std::string& titleCorr, const std::string& corrCode, DayNum start,
                     DayNum end, bool ownFilter, bool noAutoRecalc);
// Lets the report windows open the card.
void InstallDvizOpener();
// The main menu's command: asks for the account (the last one of this run
// first) and opens its card for the reporting period.
void ShowDvizCommand(TUiObject* owner);
