#pragma once
// The computation of the account reports (journal-order, statement, general
// ledger, material report, chess sheet): from a report definition, the sorted
// columns, the sorted rows and the cells of turnovers and balances, in two
// walks of the turnover computation over the period. Balances are the
// computation's balance records, so a report and a sheet never disagree.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "accounting/ZofForm.h"
#include "core/Numbers.h"

class TScetRec;
struct TVisitRecord;

// Column kinds: opening debit and credit (chess with balances), debit from one
// correspondent, total debit, credit to one correspondent, total credit,
// balance debit and credit.
enum ReportColumnKind : uint8_t { rcOpenDebit, rcOpenCredit, rcDebitFrom, rcDebitTotal, rcCreditTo, rcCreditTotal,
                                  rcBalanceDebit, rcBalanceCredit };
// Row kinds: opening of one account, head of an account among several, one
// operation, one account (chess), one calendar period, total of an account
// among several, the grand total (always last).
enum ReportRowKind : uint8_t { rrOpening, rrHead, rrOperation, rrAccount, rrPeriod, rrAccountTotal, rrGrandTotal };

struct TScetReportColumn {
  std::string Code;
  uint8_t Kind = 0;
  int32_t Slot = 0;  // the column's place in the cell store, fixed when it is made
};

struct TScetReportRow {
  DayNum From = 0, To = 0;  // To inclusive
  std::string Code;
  int32_t CellRow = 0;      // the row's place in the cell store, fixed when it is made
  int32_t Position = 0;     // the operation's place in the journal's view
  std::string Document;
  uint8_t Kind = 0;
  std::string Unit;
  bool Qty = false;
  bool Used = false;
};

struct TScetReportCell {
  Kopecks Sum = 0;
  double Qty = 0;
};

class TScetReport {
 public:
  TScetReportDef Def;
  std::vector<TScetReportColumn> Columns;
  std::vector<TScetReportRow> Rows;
  bool QtyMode = false, FilterWasOn = false, OperationRows = false, ByRows = false, Several = false,
       SumOnly = false;
  uint16_t SideMask = 0;
  std::unique_ptr<TScetRec> Account;  // of a single-account report
  int32_t NameWidth = 0;              // the widest operation comment (characters)

  explicit TScetReport(const TScetReportDef& def);
  ~TScetReport();
  // The whole computation; false leaves no rows (a message has said why when
  // there was more to say than that the user stopped it).
  bool Build();
  TScetReportCell Cell(int32_t column, int32_t cellRow) const;
  // The smallest and the largest amount of each column over the rows, a
  // cell without figures counting as zero.
  std::vector<std::pair<Kopecks, Kopecks>> SumRanges() const;
  // Whether an account belongs to the report and under which row code.
  bool Belongs(TScetRec* account, std::string& code) const;

 private:
  std::unordered_map<uint64_t, TScetReportCell> cells_;  // by column slot and cell row
  // The rows an entry is looked for in, by code: indexes in Rows of period or
  // account rows, or in opRows_ of operation rows (made during the walk).
  std::unordered_map<std::string, std::vector<int32_t>> rowsByCode_;
  std::vector<TScetReportRow> opRows_;
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> groupRows_;  // head and total of a code
  std::unordered_map<std::string, std::unique_ptr<TScetRec>> accounts_;
  // Looked up for every entry: the slots of the columns made, by kind and
  // code; each account's row code (empty when it is not the report's); each
  // correspondent's code at the correspondents' level.
  std::unordered_map<std::string, int32_t> slots_;
  std::unordered_map<std::string, std::pair<bool, std::string>> belongs_;
  std::unordered_map<std::string, std::string> corrCodes_;
  int32_t nextCellRow_ = 0, nextSlot_ = 0, totalCell_ = 0;

  void Clear();
  bool MakeRows();
  void MakeAccountRows(const std::string& code);
  void MakeColumns();
  void AddColumn(const std::string& code, uint8_t kind);
  int32_t FindColumn(const std::string& code, uint8_t kind) const;  // its slot, -1 when none
  void InsertRow(TScetReportRow row);
  void SetRowUnit(TScetReportRow& row, TScetRec* account);
  // One walk: the operation rows and the correspondent columns an entry
  // needs, then its amounts and the running balance.
  bool VisitEntry(const TVisitRecord& v);
  void Side(const TVisitRecord& v, bool debit);
  TScetReportRow* MatchRow(const TVisitRecord& v, const unsigned char* code);
  void AddToCell(int32_t slot, int32_t cellRow, Kopecks sum, double qty);
  void PutCell(int32_t slot, int32_t cellRow, Kopecks sum, double qty);
  TScetReportCell CellAt(int32_t slot, int32_t cellRow) const;
  TScetRec* RowAccount(const std::string& code);
  bool BelongsAs(TScetRec* account, const std::string*& code);
  const std::string& CorrCode(TScetRec* corr);
  bool FillBalances();
  void RemoveEmptyRows();
  void CarryBalances();
  static bool Visit(void* context, const TVisitRecord& visit);
};

// Period boundaries of a detail: 0 operation, 1 day, 2 five days, 3 week,
// 4 decade, 5 month, 6 quarter, 7 year (NextPeriodStart's kinds).
int ReportPeriodKind(int detail);
