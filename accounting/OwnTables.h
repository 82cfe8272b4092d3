#pragma once
// The program's own tables written past the accounting objects: a program's
// SQL text or table object can name the users, operations, entries, chart or
// balances table of the open database directly. Such a write keeps the rules
// of the write layer: the users table needs the user-list right; a row of the
// other tables must be one the user may change, as stored and as written
// (work place and lock date of an operation, the accounts of an entry, the
// account of the chart or of a balance). Reads stay open.
#include <string>

#include "core/Dates.h"

enum class TOwnTable { None, Users, Operations, Entries, Chart, Balances };

// Which own table a table file is (a full path or a name in folder); None for
// every table outside the open database's folder and for the others there.
TOwnTable OwnTableOf(const std::string& name, const std::string& folder);

// What the rules read of a row; fields the table lacks stay as they are.
struct TOwnRow {
  DayNum Date = kNoDate;    // MDATE of an operation
  int WorkPlace = -1;       // WORK_PLACE of an operation
  std::string Debit, Credit;  // DEBIT, CREDIT of an entry
  std::string Code;         // MCOD of the chart and the balances
};
// The names of the fields the rules read.
bool IsOwnRowField(TOwnTable table, const std::string& upperName);
void SetOwnRowField(TOwnRow& row, const std::string& upperName, const std::string& text, DayNum date, int number);

// Whether a row may be written: stored is the row as it stands (nil for an
// insert), fresh the row to be written (nil for a deletion). why tells the
// user the right or rule that refuses it.
bool MayWriteOwnRow(TOwnTable table, const TOwnRow* stored, const TOwnRow* fresh, std::string& why);
// Whether an SQL statement, which may touch any row, may write the table: only
// when every row would pass (the user may use every work place and account,
// and no lock date stands), or the users table with the user-list right;
// name is the table as the statement names it, for the refusal.
bool MayWriteOwnTableBySql(TOwnTable table, const std::string& name, std::string& why);
