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
#include <string>

class TPlScetTable;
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
