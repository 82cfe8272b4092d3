#pragma once
// Changes of the chart of accounts that reach into the journal: whether an
// account is used by entries, renaming an account's code in every entry,
// moving an initial balance to another account, and recalculating the
// entries of an account with a fixed price.
//
// Codes reach SQL only as quoted literals (quotes doubled), so any stored code
// is matched literally. "With sub-accounts" means the account itself and every
// account below it, on the SQL path and on the walk alike. Changes of entries
// run as one write of the journal: all of them are stored or none, and none is
// made when an affected operation lies before the lock date or belongs to a
// work place the user may not use.
#include <cstdint>
#include <string>

#include "core/Numbers.h"
#include "core/PStr.h"

class THozOpTable;
class TPlScetTable;
class TPlOstTable;
class TProvRec;
class TScetRec;

// Whether an entry's code is the account's (or, with sub-accounts, below it).
bool ProvCodeFalls(const unsigned char* entryCode, const unsigned char* code, bool withSub);
// The same test as an SQL condition on the column (for example "p.DEBIT").
std::string ProvCodeCondition(const char* column, const unsigned char* code, bool withSub);

// True when some entry stands on the account (with sub-accounts: or below it).
bool FindProvByScet(TPlScetTable* chart, THozOpTable* ops, const unsigned char* code, bool withSub);
// The walk over every entry behind it.
bool FindProvByScetScan(THozOpTable* ops, const unsigned char* code, bool withSub);

// Gives the debit and the credit code of one entry the new code in place of
// the old one (the rest of a sub-account's code kept, cut to 50); true when
// either changed.
bool RenameScetInEntry(TProvRec* entry, const unsigned char* oldCode, const unsigned char* newCode,
                       bool withSub = true);
// Rewrites every entry from the old code to the new one under the table lock of
// the journal; equal codes succeed at once.
bool RenameScetInProv(THozOpTable* ops, const unsigned char* oldCode, const unsigned char* newCode, bool withSub);
// The same by a walk over every entry in place of the statements.
bool RenameScetInProvScan(THozOpTable* ops, const unsigned char* oldCode, const unsigned char* newCode,
                          bool withSub);

// Adds the source account's initial balance to the target's (add: mode 1,
// otherwise replaces it) and deletes the source's, both or neither; true also
// when the source has none.
bool TransferOst(TScetRec* source, TScetRec* target, TPlOstTable* balances, int mode);

// What the entries of an account hold, for the price-change questions.
struct TProvExam {
  bool Any = false;         // the account has entries
  bool ZeroQty = false;     // some entry has a zero quantity
  bool ZeroSum = false;     // some entry has a zero sum
};
bool ExamineProvOfScet(THozOpTable* ops, const unsigned char* code, TProvExam& exam);

// For an account with a fixed price: true when no entry of it stands against
// an account with another fixed price (those are shown as warnings); the three
// outputs tell whether some entry has a sum without quantity, a quantity
// without sum, or a price other than the fixed one.
bool CheckProvPricesOfScet(TPlScetTable* chart, THozOpTable* ops, TScetRec* account, bool& sumOnly, bool& qtyOnly,
                           bool& priceDiffers);

// For an account with a fixed price: mode 1 new quantities from the sums, any
// other mode new sums (rounded to kopecks) from the quantities; the operations'
// totals follow. True on success.
bool RecalcProvAtPrice(THozOpTable* ops, TScetRec* account, int mode);
// The same, finding the entries by a walk in place of a query.
bool RecalcProvAtPriceScan(THozOpTable* ops, TScetRec* account, int mode);
// Removes every entry on the account (not its sub-accounts) from its operation,
// all of them or none; removed tells how many. True also when there are none.
bool DeleteProvOfScet(THozOpTable* ops, const unsigned char* code, int32_t& removed);
// One entry at the price; true when it changed.
bool RecalcProvAmount(TProvRec* entry, int mode, double price);
