#pragma once
// The entries of one account, with its sub-accounts, found through PROVOD's
// lookup indexes on DEBIT and CREDIT (each with MDATE) rather than by a walk
// over the whole journal: a group reads the range of its sub-accounts' codes.
// Entries come in PROVOD's main order, as the walks meet them.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Dates.h"
#include "core/PStr.h"

class THozOpRec;
class THozOpTable;
class TProvRec;
class TProvTable;

// Made at the opening of a writable journal when the file lacks them (once,
// over every entry); a table that cannot have them now is read all the same,
// only without their help.
void KeepAccountIndexes(TProvTable* provs);

// The entries whose debit or credit falls under mask (AcctCodeInMask) dated
// before to.
bool ReadAccountEntries(TProvTable* provs, const unsigned char* mask, DayNum to,
                        std::vector<std::unique_ptr<TProvRec>>& entries);

// The stored operations of these identifiers in the journal's order (read
// without their entries), each with its place in the whole journal.
struct TPlacedOperation {
  std::unique_ptr<THozOpRec> Operation;
  int32_t Position = 0;
};
bool ReadPlacedOperations(THozOpTable* ops, std::vector<int32_t> ids, std::vector<TPlacedOperation>& placed);
// Which of these identifiers have their operation's row (sorted, unique).
bool ReadStoredOperationIds(THozOpTable* ops, std::vector<int32_t> ids, std::vector<int32_t>& stored);
// The same with each operation's date and number in its date, which decide
// its place: the journal's order is date, number in date, identifier.
struct TOperationKey {
  int32_t Id = 0;
  DayNum Date = kNoDate;
  uint16_t NumInDate = 0;
};
bool ReadOperationKeys(THozOpTable* ops, std::vector<int32_t> ids, std::vector<TOperationKey>& keys);

// The account whose entries alone the turnover cache was computed over (the
// walk over one account's entries), for the cache's period: the cache is not
// valid, but right for that account and its sub-accounts. Empty otherwise;
// emptied with the cache.
extern PStr TurnoverCacheScope;
// Whether one more account of the period may be computed on its own, counted
// since the figures were last dropped whole.
bool TakeScopedRead(DayNum from, DayNum to);
