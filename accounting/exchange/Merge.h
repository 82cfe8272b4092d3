#pragma once
// Merging the chart of accounts, and optionally the operations, of another
// database folder into the open database. Nothing is replaced: missing
// accounts are added, accounts that differ in side or kind are reconciled by
// asking, operations are added all, or only those not yet present (by content
// or by unique identifier, optionally overwriting the present ones). The other
// database is only read. Whether an operation is present is judged against the
// journal as it was before the merge, and a database is never merged with
// itself (the same folder, however it is named).
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/PStr.h"

class TPlScetTable;
class TProvRec;
class TPlOstTable;
class THozOpTable;
class THozOpRec;
class TScetRec;

// 1 every operation; 2 only those without an equal operation on their date;
// 3 only those whose identifier is not present; 4 as 3 and overwrite the
// present operation of the same identifier. Kept for the run, initially 2.
extern uint8_t MergeMode;

// kind 0 the chart alone, 1 chart and operations; the folder is asked for.
void MergeFromDatabase(int kind);
// The same with a given folder (tests, the blank language); mode 0 asks.
// True when the merge ran to its end.
bool MergeFromFolder(int kind, const std::string& folder, bool exclusive, uint8_t mode);
// True when the two folders are the same folder of the file system.
bool SameDatabaseFolder(const std::string& a, const std::string& b);

// The mode (1 to 4), kept as MergeMode; 0 when cancelled.
uint8_t AskMergeMode();

bool MergeScets(TPlScetTable* own, TPlScetTable* other, TPlOstTable* otherOst, const std::string& otherFolder);
bool MergeHozOpsByContent(THozOpTable* own, THozOpTable* other, uint8_t mode);
bool MergeHozOpsByUuid(THozOpTable* own, THozOpTable* other, bool overwrite);

// A new operation with the same date, comment, document, work place, flags and
// copies of the entries; no identifier. Nil when a copy cannot be made.
THozOpRec* CopyHozOp(THozOpRec* op);
// A new account with the same code, flags, name, unit, price kind and fixed
// price (MergeScets stores the other database's balance for it).
TScetRec* CopyScetRec(TScetRec* account);

// The review of entries whose account is unknown or has sub-accounts.
void ReviewProvScets(THozOpTable* ops, TPlScetTable* chart);

// The chart the review asks about: the stored one, or the one a load leaves.
class TReviewChart {
 public:
  virtual ~TReviewChart() = default;
  // False when the chart holds no such account; group: it has sub-accounts.
  virtual bool Find(const PStr& code, bool& group) = 0;
  // The accounts below code in the chart's order, until fn answers true.
  virtual void ForEachBelow(const PStr& code, const std::function<bool(const PStr&)>& fn) = 0;
};

// The chart an exchange load leaves: the file's accounts, and the stored ones
// when the load keeps them.
class TLoadReviewChart : public TReviewChart {
 public:
  TLoadReviewChart(TPlScetTable* stored, bool keepsStored) : stored_(stored), keeps_(keepsStored) {}
  void Add(const PStr& code, bool group) { file_[std::string(code.View())] = group; }
  bool Find(const PStr& code, bool& group) override;
  void ForEachBelow(const PStr& code, const std::function<bool(const PStr&)>& fn) override;

 private:
  TPlScetTable* stored_;
  bool keeps_;
  std::map<std::string, bool> file_;
};

// The accounts of entries, each once, in the order the operations first use them.
struct TReviewedScet {
  PStr code;
  int32_t position;  // the first operation that uses it, from 1
  bool known;
};
class TReviewList {
 public:
  void Note(const PStr& code, int32_t position);
  // Those the chart lacks or holds with sub-accounts: the ones to review.
  std::vector<TReviewedScet> Pick(TReviewChart& chart) const;

 private:
  std::set<std::string> seen_;
  std::vector<std::pair<PStr, int32_t>> codes_;
};

// Asks, once per reviewed account, which account without sub-accounts takes
// its entries; moves gets each answer (old code, new code). False when the
// user ended the review, or when a group has no account below it to take its
// entries (said once: the load that asks is then refused). Asks while
// nothing of a load holds the database.
using TReviewMoves = std::vector<std::pair<PStr, PStr>>;
bool AskReviewMoves(TReviewChart& chart, const std::vector<TReviewedScet>& review, TReviewMoves& moves,
                    bool load);
// The entry's accounts after the moves.
void ApplyReviewMoves(const TReviewMoves& moves, TProvRec* entry);
