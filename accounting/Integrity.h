#pragma once
// The integrity check of the accounting tables: duplicate identifiers, account
// codes with bad characters or without their parent, entries on missing or
// group accounts, and entries out of step with their operation. Every finding
// and every repair goes to a report file (fix0.log, fix1.log ... in the
// database folder). Each repair is one transaction of the database: a failure
// leaves the tables as they were, and the run says so. Nothing read is
// trusted: a row that does not decode ends the walk as a failed collection.
//
// The check's dialog and the repair dialogs live above this layer: they are
// reached through TIntegrityView, and the question for another replacement
// character through the hook below.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dates.h"
#include "core/PStr.h"

class TDbTable;
class THozOpTable;
class TPlOstTable;
class TPlScetTable;
class TProvRec;
class TTextFile;

constexpr uint16_t kCountInterrupted = 0xFFFF;

//--- The report
class TIntegrityReport {
 public:
  ~TIntegrityReport() { Close(); }
  // A new file of the first free name fixN.log in the folder.
  bool Create(const std::string& folder);
  // A failure of the file is answered false; the run goes on.
  bool Line(std::string_view text);
  void Close();
  const std::string& Name() const { return name_; }

 private:
  TTextFile* file_ = nullptr;
  std::string name_;
};

//--- Check 1: duplicate unique identifiers
struct TDupCounters {
  uint16_t Fixed = 0, Remaining = 0;
};
// Every record after the first that holds a key another one holds gets a new
// key after the largest; the counters count the renumbered and the left ones.
bool RenumberDuplicateIds(TDbTable* table, TIntegrityReport* report, TDupCounters& counters);
// 1 when the largest key cannot be read or the table is empty.
int32_t LargestKey(TDbTable* table);

//--- Checks 2 and 3: account codes
constexpr uint8_t kItemChosen = 0x01, kItemRepaired = 0x02;
constexpr uint8_t kItemDebit = 0x04, kItemCredit = 0x08;

struct TCodeErrorItem {
  PStr Code;
  int32_t ScetId = -1;
  int32_t OstId = -1;
  uint8_t Flags = 0;
};

// Kind 0 accounts without their parent, 1 bad characters, 2 blanks at the end of a level.
struct TScetErrorLists {
  int Kind = 0;
  std::vector<TCodeErrorItem> Shown;  // counted, reported and shown
  std::vector<TCodeErrorItem> Bad;    // every account with a bad character (kind 1)
};

// The characters that break the system's SQL texts: " ' * \ |
bool HasNoBadChars(const unsigned char* code, int* slashes = nullptr);
std::string BadCharsOf(const unsigned char* code);
void ReplaceBadChars(const unsigned char* code, char replacement, const unsigned char* otherCode, int filterLength,
                     PStr& out);
bool CollectScetErrors(TPlScetTable* chart, TPlOstTable* balances, int kind, TScetErrorLists& lists);
// Renews the group marks of the chart: a group loses its side bits, a leaf
// spreads its side to its parents. False when a rewrite failed or the user stopped.
bool UpdateGroupAccountMarks(TPlScetTable* chart);
// Start level 0 creates the account and its missing ancestors, 1 only the ancestors.
bool EnsureScetWithParents(TPlScetTable* chart, const unsigned char* code, int startLevel);

// Repair actions of the dialogs.
enum class TFixAction { Repair, Delete, Create, Replace };

// The repair of the chosen rows (all of them when rows equals the shown list's
// length) as one transaction; the list is collected again afterwards. The
// answer is the number of errors left, kCountInterrupted when the new collection failed.
uint16_t RepairScetRows(TPlScetTable* chart, TPlOstTable* balances, THozOpTable* ops, TScetErrorLists& lists,
                        const std::vector<int>& rows, TFixAction action, char replacement,
                        const unsigned char* otherCode, bool* failed = nullptr);

//--- Checks 4 to 6: entries
struct TProvErrorItem {
  PStr Debit, Credit;
  int32_t ProvId = -1;
  uint8_t Flags = 0;
};

struct TProvErrorGroup {
  DayNum Date = kNoDate;
  uint16_t NumInDate = 0;
  int32_t OperNumb = -1;  // -1: no such operation
  int32_t Count = 0;
  int32_t First = 0;      // index of its first entry in the entry list
  uint8_t Flags = 0;
  DayNum OpDate = kNoDate;   // the operation's date when it exists
  int32_t OpPosition = -1;   // its place in the journal, from 0
};

// Kind 0 missing accounts, 1 group accounts, 3 entries out of step with their operation.
struct TProvErrorLists {
  int Kind = 0;
  std::vector<TProvErrorItem> Entries;
  std::vector<TProvErrorGroup> Groups;
};

bool CollectProvErrors(THozOpTable* ops, TProvErrorLists& lists, int kind);
// groupAction 0 repairs the chosen entries with action; 5 new operation, 6
// align with the operation, 7 delete repair the chosen groups.
bool FixProvErrors(TPlScetTable* chart, THozOpTable* ops, int groupAction, TFixAction action,
                   const unsigned char* oldCode, const unsigned char* newCode, TProvErrorLists& lists);
// The repair of the dialogs: the chosen rows (entries or groups), then a new collection.
uint16_t RepairProvRows(TPlScetTable* chart, THozOpTable* ops, TProvErrorLists& lists, const std::vector<int>& rows,
                        int groupAction, TFixAction action, const unsigned char* oldCode,
                        const unsigned char* newCode, bool* failed = nullptr);
uint16_t ProvRowCount(const TProvErrorLists& lists);
// A listed entry read again by its key; nil when it is gone (another
// workstation deleted it since the check). The caller owns it. Without
// fresh the cursors are trusted as the last collection or repair left them.
TProvRec* ReadErrorEntry(THozOpTable* ops, int32_t id, bool fresh = true);

//--- The whole check
class TIntegrityView {
 public:
  virtual ~TIntegrityView() = default;
  virtual void SetState(int check, const std::string& text) = 0;  // checks 1 to 6; empty clears
  virtual bool Stopped() = 0;
  // The repair dialogs: the number of errors left, kCountInterrupted when interrupted.
  virtual uint16_t RepairScet(TScetErrorLists& lists) = 0;
  virtual uint16_t RepairProv(TProvErrorLists& lists) = 0;
};

// The question for another replacement character when the renamed code exists:
// true with a new character.
using TAskReplaceChar = bool (*)(const unsigned char* code, const unsigned char* existing, char& replacement);
void SetAskReplaceChar(TAskReplaceChar ask);

// Runs the six checks on the program's tables; false when the report or the
// locks could not be had. The report's full name goes to reportName.
bool RunIntegrityChecks(TIntegrityView& view, bool backup, std::string* reportName = nullptr);
// The check's names and state texts.
std::string IntegrityCheckName(int check);
