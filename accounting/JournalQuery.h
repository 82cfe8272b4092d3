#pragma once
// The journal's filter as SQL: the conditions of the user's filter of
// operations over HOZOP (alias h) and PROVOD (alias p), the journal numbers of
// the filter turned into bounds on date and number in date, and the SELECT
// text of the filtered journal. Texts typed by the user never become SQL
// text of their own: values are quoted with their quotes doubled, patterns go
// to LIKE with "%", "_" and "\" escaped, work places must be numbers, and
// only the field names of a fixed list are written.
#include <cstdint>
#include <functional>
#include <string>

#include "accounting/THozOpFilter.h"

class TDbTable;
class TFilterTable;
class THozOpTable;

// Kinds of condition: how the value is read and compared.
enum TJournalCondKind : uint16_t {
  jcText = 0,       // content, document, account masks
  jcWorkPlace = 1,  // work-place list
  jcDate = 2,       // date list
  jcSumFrom = 3,
  jcSumTo = 4,
  jcDateFrom = 5,
  jcDateTo = 6,
  jcDateEqual = 7,
  jcNumFrom = 8,  // number in date
  jcNumTo = 9,
};

// The condition text being built and the filter's rules for it.
struct TJournalCondition {
  std::string text;
  bool invert = false;      // the first condition opens "NOT ("
  bool upper = false;       // texts compared in upper case
  bool inverted = false;    // the inversion is open
};

// The journal numbers and the date range as date bounds with at most two edge
// operations: the first and the last operation of the number range, each
// included with the operations of its date on its side of it.
struct TJournalBounds {
  int32_t from = 0;
  int32_t to = kLastDayNum;
  bool firstEdge = false;
  bool lastEdge = false;
  DayNum firstDate = 0;
  DayNum lastDate = 0;
  int32_t firstNum = 0;
  int32_t lastNum = 0;
  bool failed = false;  // an edge operation could not be read
};

// The operation at a 0-based position of the whole journal: its date and number in date.
using TJournalEdgeReader = std::function<bool(int32_t position, DayNum& date, int32_t& numInDate)>;

// The conjunction, then alias."field" IN ('c', ...) for each character.
bool AddInCondition(const char* characters, const char* alias, const char* field, TJournalCondition& condition);
// The conjunction, then the condition of the kind; false (message shown) for a
// value that cannot be used.
bool AddFilterCondition(const unsigned char* value, const char* alias, const char* field,
                        TJournalCondition& condition, const char* secondField, TJournalCondKind kind);

// True when a bound applies; false also when an edge could not be read (failed
// set). count: the operations in the journal. A number range that holds no
// operation gives bounds that nothing meets.
bool JournalBoundsOf(const THozOpFilter& filter, int32_t count, const TJournalEdgeReader& readEdge,
                     TJournalBounds& bounds);
// False when the filter is missing or off or a condition fails; true with slow
// set (and no condition) when the filter cannot be put into SQL.
bool JournalFilterToSqlOf(const THozOpFilter* filter, int32_t count, const TJournalEdgeReader& readEdge,
                          std::string& condition, bool& needsEntries, bool& slow);
// On the program's journal: the edges are read from the whole table.
bool JournalBounds(THozOpTable* table, TJournalBounds& bounds);
bool JournalFilterToSql(THozOpTable* table, std::string& condition, bool& needsEntries, bool& slow);
// The filter table's query of the journal (HozOpFilter on the table's view).
bool BuildJournalQuery(THozOpTable* table, std::string& text, bool& slow);

// The SELECT of the journal over the two tables (HOZOP as h, PROVOD as p).
bool BuildJournalQueryOf(const THozOpFilter* filter, TFilterTable* operations, TDbTable* entries,
                         const TJournalEdgeReader& readEdge, std::string& text, bool& slow);
