#pragma once
// A new journal from a date: a new database in another folder that receives
// the whole chart with each account's balance at the start of the date as its
// initial balance, every operation dated on or after the date with its
// entries, and all requisites and definitions. The copy is one transaction of
// the new database: it is there whole or not at all, so a copy that fails or
// is killed part way leaves the new folder's tables as they were, and the
// program on its old database.
#include <cstdint>
#include <string>

#include "core/Dates.h"

struct DbeDatabase;

// The date the dialog last chose in this run; kNoDate until then.
extern DayNum NewJournalDate;

// Copies the program's data into the tables of the handle (made when missing).
// keepKeys: records keep their identifiers (the balances always get new
// ones). False, with the tables of the handle unchanged, on any failure; why
// holds the write layer's reason when it gave one.
bool CopyToNewJournal(DbeDatabase* newDb, DayNum date, bool keepKeys, std::string* why = nullptr);
