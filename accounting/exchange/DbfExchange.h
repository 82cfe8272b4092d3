#pragma once
// The chart of accounts with its initial balances, or the operations with
// their entries, as dBASE files other programs open: one record per account,
// or one record per entry with the operation's fields repeated on each.
//
// A load reads and checks the whole file before it changes anything, then
// stores everything in one transaction: a file that cannot be read, a record
// the database refuses or a missing right leaves the data as it was, and the
// failure is shown. A new file is written under a temporary name and put in
// place only when whole; the old one stays as "BAK".
#include <string>

#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "database/DbfTable.h"

class TScetDbfTable : public TDbfTable {
 public:
  using TDbfTable::TDbfTable;
  TDbfField* DbfLayout() override;
};

class THozOpDbfTable : public TDbfTable {
 public:
  using TDbfTable::TDbfTable;
  THozOpTable* Ops = nullptr;  // gives the document width
  TDbfField* DbfLayout() override;
};

TDbfField* ScetDbfLayout();
// COMMENT_1 and COMMENT_2 only in the layout of a file opened for appending.
TDbfField* HozOpDbfLayout(THozOpTable* ops, bool withCommentLines);

// Saving needs the export right and loading the import right of the
// logged-in user; a missing one is shown and answers false.
bool CheckExchangeRight(bool load);

// append: the records go after those of an existing file (made when missing);
// otherwise a new file takes the place of the old one.
bool ExportScetDbf(const std::string& fileName, TPlScetTable* chart, TPlOstTable* balances, bool append);
// replace: the chart, the balances and the journal (HozOpDb) are emptied in
// the same transaction as the load.
bool ImportScetDbf(const std::string& fileName, TPlScetTable* chart, TPlOstTable* balances, bool replace = false);
// viewOnly: the operations of the journal's current view.
bool ExportHozOpDbf(const std::string& fileName, TPlScetTable* chart, THozOpTable* ops, bool append, bool viewOnly);
// replace: the journal is emptied in the same transaction as the load.
bool ImportHozOpDbf(const std::string& fileName, TPlScetTable* chart, THozOpTable* ops, bool replace = false);
