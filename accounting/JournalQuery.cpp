// The journal's filter as SQL conditions, the journal-number bounds and the
// journal's SELECT.
#include "accounting/JournalQuery.h"

#include <cstring>

#include <memory>

#include "accounting/HozOp.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/TFilterTable.h"

using trw::UiText;

namespace {

constexpr uint16_t kTextBadPattern = 16045;  // "Недопустимый шаблон %s"
constexpr uint16_t kTextBadDate = 14638;     // "Некорректная дата"
// This text comes from the program's own texts, not from the code, and is appended after the WHERE
// clause. It must therefore stay a clause that SQL allows in that place and name only columns that
// both SELECT forms return.
constexpr uint16_t kSqlJournalOrder = 16704;

// The only names a condition writes: anything else is refused, so no caller
// can turn a name into SQL of its own.
bool IsKnownName(const char* alias, const char* field) {
  // The comparison is exact and case-sensitive, so a condition on a further column is refused
  // until its name is added here. FieldText puts names into the SQL unescaped and relies on this
  // list.
  static const char* const kFields[] = {"MCOMMENT", "DOCUMENT", "WORK_PLACE", "MDATE", "NUMINDATE",
                                        "FROZEN",   "DEBIT",    "CREDIT",     "MSUM"};
  if (!alias || !field || (strcmp(alias, "h") != 0 && strcmp(alias, "p") != 0)) return false;
  for (const char* name : kFields)
    if (strcmp(name, field) == 0) return true;
  return false;
}

// Doubling the inner quotes keeps the value inside its literal: a'b becomes 'a''b'.
std::string Quoted(std::string_view value) {
  std::string doubled;
  DoubleSingleQuotes(value, doubled);
  return "'" + doubled + "'";
}

// A filter pattern as a LIKE operand: "*" any run, everything else itself.
std::string LikeOperand(std::string_view element) {
  // The LIKE wildcards and the escape character itself get a backslash, so they match literally.
  // For example, 50%* becomes '50\%%' with the ESCAPE clause behind it: a literal percent sign,
  // then any run.
  std::string out;
  for (char c : element) {
    if (c == '*') {
      out += '%';
      continue;
    }
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return Quoted(out) + " ESCAPE '\\'";
}

std::string DateText(int32_t day) {
  PStr text;
  GetDbDateOrder(static_cast<DayNum>(day), text);
  return Quoted(text.View());
}

std::string NumberText(long double x) {
  PStr text;
  FormatNumberPlain(text, x);
  return std::string(text.View());
}

// Call this before each term. The first term of an inverted filter opens NOT ( and later ones are
// joined with AND inside it; the bracket stays open until JournalFilterToSqlOf sees c.inverted and
// closes it. Without any term nothing is opened.
void Conjunction(TJournalCondition& c) {
  if (!c.text.empty()) {
    c.text += " AND ";
  } else if (c.invert) {
    c.text += "NOT (";
    c.inverted = true;
  }
}

void ShowBadPattern(std::string_view element) {
  PStr out;
  FormatPStr1(PStr(UiText(kTextBadPattern)), PStr(element), out);
  ShowErrorBox(nullptr, out.View());
}

// An empty string is refused, so a work place made only of blanks ends in the error message and
// not in a comparison without an operand.
bool IsDigits(std::string_view s, bool allowStar) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c >= '0' && c <= '9') && !(allowStar && c == '*')) return false;
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One element: the operator and the operand, or false (message shown).
bool ElementComparison(std::string_view element, TJournalCondKind kind, bool upper, std::string& op,
                       std::string& operand, bool& pattern) {
  pattern = false;
  switch (kind) {
    case jcText: {
      PStr value(element);
      // The operand is raised to upper case here and the column by UPPER in FieldText. The two
      // must go together, or a filter that ignores case would miss rows.
      if (upper) PStrUpper(value, value);
      pattern = element.find('*') != std::string_view::npos;
      op = pattern ? " LIKE " : "=";
      operand = pattern ? LikeOperand(value.View()) : Quoted(value.View());
      return true;
    }
    case jcWorkPlace: {
      // Work places are numbers: anything else would be SQL of its own.
      std::string_view place = TrimBlanks(element);
      pattern = place.find('*') != std::string_view::npos;
      int32_t number = 0;
      if (!IsDigits(place, pattern) || (!pattern && !PStrToLongInt(PStr(place), number))) {
        ShowBadPattern(element);
        return false;
      }
      op = pattern ? " LIKE " : "=";
      // Without a star the number is written back from its converted value, so 007 compares as 7,
      // unquoted. With a star the digits stay text, and the caller casts the column to match.
      operand = pattern ? LikeOperand(place) : std::to_string(number);
      return true;
    }
    case jcDate: {
      pattern = element.find('*') != std::string_view::npos;
      // A date with a star is not checked as a date: it goes into the LIKE text as typed, escaped
      // and quoted. Only a full date can bring up the bad date message.
      if (pattern) {
        op = " LIKE ";
        operand = LikeOperand(element);
        return true;
      }
      DayNum day = TextToDayNum(PStr(element));
      if (day == kNoDate) {
        ShowErrorBox(nullptr, UiText(kTextBadDate));
        return false;
      }
      op = "=";
      operand = DateText(day);
      return true;
    }
    default:
      return false;
  }
}

// Alias and field must already have passed IsKnownName or be literals of this code. Cast takes
// precedence over upper, but AddListCondition never asks for both, since upper is for text and
// cast for the other kinds.
std::string FieldText(const char* alias, const char* field, bool upper, bool cast) {
  std::string name = std::string(alias) + ".\"" + field + "\"";
  if (cast) return "CAST(" + name + " AS CHARACTER(10))";
  if (upper) return "UPPER(" + name + ")";
  return name;
}

// The condition of a list of ";"-separated elements (kinds 0 to 2).
bool AddListCondition(const unsigned char* value, const char* alias, const char* field, TJournalCondition& c,
                      const char* second, TJournalCondKind kind) {
  static const CharSet kSemicolon = MakeCharSet(";");
  int count = PStrWordCount(value, kSemicolon);
  if (count == 0) {
    // A list without any element matches nothing.
    c.text += "1=0";
    return true;
  }
  // The brackets are needed because AND binds tighter than OR. For DEBIT, the list 50*;51 gives
  // (p."DEBIT" LIKE '50%' ESCAPE '\' OR p."DEBIT"='51').
  if (count > 1) c.text += "(";
  bool upper = kind == jcText && c.upper;
  for (int i = 1; i <= count; ++i) {
    PStr element;
    int position = 0;
    PStrWordAt(i, value, kSemicolon, element, position);
    std::string op, operand;
    bool pattern = false;
    // A refused element leaves c.text half written, perhaps with an open bracket, so after false
    // the whole condition has to be dropped.
    if (!ElementComparison(element.View(), kind, upper, op, operand, pattern)) return false;
    // LIKE works on character data, so number and date columns are cast for a pattern. Plain
    // equality keeps the column as it is.
    bool cast = pattern && kind != jcText;
    std::string first = FieldText(alias, field, upper, cast) + op + operand;
    if (i > 1) c.text += " OR ";
    if (second)
      c.text += "(" + first + " OR " + FieldText(alias, second, upper, cast) + op + operand + ")";
    else
      c.text += first;
  }
  if (count > 1) c.text += ")";
  return true;
}

// A bound of one value, written by us (amounts, dates, numbers).
std::string BoundComparison(TJournalCondKind kind, int64_t value) {
  switch (kind) {
    // Amounts arrive as whole hundredths and the column holds units: 12345 is compared as 123.45.
    case jcSumFrom: return ">=" + NumberText(static_cast<long double>(value) * 0.01L);
    case jcSumTo: return "<=" + NumberText(static_cast<long double>(value) * 0.01L);
    case jcDateFrom: return ">=" + DateText(static_cast<int32_t>(value));
    case jcDateTo: return "<=" + DateText(static_cast<int32_t>(value));
    case jcDateEqual: return "=" + DateText(static_cast<int32_t>(value));
    case jcNumFrom: return ">=" + std::to_string(value);
    case jcNumTo: return "<=" + std::to_string(value);
    default: return std::string();
  }
}

void AddBound(const char* field, TJournalCondKind kind, int64_t value, TJournalCondition& c) {
  c.text += FieldText("h", field, false, false) + BoundComparison(kind, value);
}

// A lone star counts as no condition. Hence a star in an account pattern does not force the join
// with the entries, and no LIKE is written that would drop rows with a NULL field.
bool SetsCondition(const PStr& pattern) { return pattern.Len() > 0 && pattern.View() != "*"; }

// True also when there was nothing to add; false means only that the condition could not be built.
bool AddTextIfAny(const PStr& pattern, const char* alias, const char* field, TJournalCondition& c,
                  const char* second, TJournalCondKind kind) {
  return !SetsCondition(pattern) || AddFilterCondition(pattern, alias, field, c, second, kind);
}

}  // namespace

// Each character is a value of its own: "HN" gives IN ('H','N'). The name is checked before
// Conjunction, so a refused call leaves the condition untouched.
bool AddInCondition(const char* characters, const char* alias, const char* field, TJournalCondition& c) {
  if (!IsKnownName(alias, field) || !characters) return false;
  Conjunction(c);
  c.text += FieldText(alias, field, false, false) + " IN (";
  for (const char* ch = characters; *ch; ++ch) {
    if (ch != characters) c.text += ",";
    c.text += Quoted(std::string_view(ch, 1));
  }
  c.text += ")";
  return true;
}

bool AddFilterCondition(const unsigned char* value, const char* alias, const char* field, TJournalCondition& c,
                        const char* second, TJournalCondKind kind) {
  if (!IsKnownName(alias, field) || (second && !IsKnownName(alias, second))) return false;
  Conjunction(c);
  // This relies on the order of the enumeration: the list kinds come first, up to jcDate, and the
  // bounds follow. The bounds ignore the second field.
  if (kind <= jcDate) return AddListCondition(value, alias, field, c, second, kind);
  // Bounds carry their value in the text as a number.
  int64_t number = 0;
  // The first byte is the length. Twenty characters are enough for any 64-bit number with its
  // sign, and the check of end below refuses trailing characters.
  if (!value || value[0] == 0 || value[0] > 20) return false;
  std::string digits(reinterpret_cast<const char*>(value + 1), value[0]);
  char* end = nullptr;
  number = strtoll(digits.c_str(), &end, 10);
  if (!end || *end) return false;
  c.text += FieldText(alias, field, false, false) + BoundComparison(kind, number);
  return true;
}

// Turns the number range and the date range into one span of days, from..to, plus up to two edge
// days that belong to it only in part. True means that some bound applies; false means either no
// bound or a failed read, which b.failed tells apart.
bool JournalBoundsOf(const THozOpFilter& f, int32_t count, const TJournalEdgeReader& readEdge, TJournalBounds& b) {
  b = TJournalBounds();
  bool applies = false;
  bool none = false;  // the number range holds no operation
  auto edge = [&](int32_t number, DayNum& date, int32_t& numInDate) {
    if (number < 1 || number > count) {
      none = true;
      return false;
    }
    // The filter counts operations from 1, the reader takes positions from 0.
    if (!readEdge || !readEdge(number - 1, date, numInDate)) {
      b.failed = true;
      return false;
    }
    return true;
  };
  // A range starting at 1 or ending at or beyond the last operation limits nothing, so its edge is
  // not read.
  if (f.NumberFrom != kHozNumNoFrom && f.NumberFrom > 1) b.firstEdge = edge(f.NumberFrom, b.firstDate, b.firstNum);
  if (f.NumberTo != kHozNumNoTo && f.NumberTo < count) b.lastEdge = edge(f.NumberTo, b.lastDate, b.lastNum);
  if (b.failed) return false;
  if (none) {
    b.firstEdge = b.lastEdge = false;
    // A start after the last possible day is the sign for an empty result; JournalFilterToSqlOf
    // writes it as 1=0.
    b.from = kLastDayNum + 1;
    return true;
  }
  if (f.DateRangeOn()) {
    b.from = f.DateFrom == kNoDate ? 0 : f.DateFrom;
    b.to = f.DateTo == kNoDate ? kLastDayNum : f.DateTo;
    applies = f.DateFrom != kNoDate || f.DateTo != kNoDate;
    // The two ranges do not meet, so the span is made empty. With DateTo on day 100 and the first
    // numbered operation on day 120, from becomes 101 and to stays 100. The edges are dropped too,
    // as they would let their own days back in.
    if ((b.lastEdge && b.lastDate < b.from) || (b.firstEdge && b.firstDate > b.to)) {
      b.firstEdge = b.lastEdge = false;
      b.from = b.to + 1;
    }
  }
  if (b.lastEdge) {
    // If the date range ends before the edge's day, the edge no longer matters. On an equal day it
    // stays, because only part of that day is in the number range.
    if (b.to < b.lastDate) b.lastEdge = false;
    else b.to = b.lastDate - 1;
    applies = true;
  }
  if (b.firstEdge) {
    if (b.firstDate < b.from) b.firstEdge = false;
    else b.from = b.firstDate + 1;
    applies = true;
  }
  return applies;
}

// The output condition is assigned only at the end, so a failure on the way leaves it empty. False
// also stands for a missing or disabled filter, while an enabled filter that sets nothing gives
// true with an empty condition.
bool JournalFilterToSqlOf(const THozOpFilter* f, int32_t count, const TJournalEdgeReader& readEdge,
                          std::string& condition, bool& needsEntries, bool& slow) {
  slow = false;
  needsEntries = false;
  condition.clear();
  if (!f || !f->IsEnabled()) return false;
  needsEntries = SetsCondition(f->DebitPattern) || SetsCondition(f->CreditPattern) || SetsCondition(f->CorrPattern) ||
                 f->SumFrom != kHozSumNoFrom || f->SumTo != kHozSumNoTo;
  TJournalCondition c;
  c.invert = (f->Flags & hfInvert) != 0;
  c.upper = (f->Flags & hfIgnoreCase) != 0;
  // NOT over joined rows would test single entries, not operations: one with debits 51 and 60
  // would still pass NOT debit 51 through its second entry. The answer is true with an empty
  // condition, so callers must look at slow before using it.
  if (needsEntries && c.invert) {
    slow = true;
    return true;
  }
  if (!AddTextIfAny(f->ContentPattern, "h", "MCOMMENT", c, nullptr, jcText) ||
      !AddTextIfAny(f->DocumentPattern, "h", "DOCUMENT", c, nullptr, jcText) ||
      !AddTextIfAny(f->WorkPlacePattern, "h", "WORK_PLACE", c, nullptr, jcWorkPlace) ||
      !AddTextIfAny(f->DatePattern, "h", "MDATE", c, nullptr, jcDate))
    return false;
  TJournalBounds b;
  if (JournalBoundsOf(*f, count, readEdge, b)) {
    if (b.from != 0) {
      Conjunction(c);
      // Number 0 is taken as the lowest of a day, so the whole day belongs to the range and a
      // plain date bound is enough. The last edge has no such shortcut, since the highest number
      // of its day is not known here.
      if (b.firstEdge && b.firstNum == 0) {
        b.from = b.firstDate;
        b.firstEdge = false;
      }
      if (b.firstEdge) c.text += "(";
      // A bound after the last day: only the edge's own date remains.
      if (b.from > kLastDayNum) c.text += "1=0";
      else AddBound("MDATE", jcDateFrom, b.from, c);
      if (b.firstEdge) {
        c.text += " OR (";
        AddBound("MDATE", jcDateEqual, b.firstDate, c);
        c.text += " AND ";
        AddBound("NUMINDATE", jcNumFrom, b.firstNum, c);
        c.text += "))";
      }
    }
    if (b.to < kLastDayNum) {
      Conjunction(c);
      if (b.lastEdge) c.text += "(";
      // A bound before the first day: only the edge's own date remains.
      if (b.to < 0) c.text += "1=0";
      else AddBound("MDATE", jcDateTo, b.to, c);
      if (b.lastEdge) {
        c.text += " OR (";
        AddBound("MDATE", jcDateEqual, b.lastDate, c);
        c.text += " AND ";
        AddBound("NUMINDATE", jcNumTo, b.lastNum, c);
        c.text += "))";
      }
    }
  } else if (b.failed) {
    return false;
  }
  // These terms all test the same joined row, so one single entry must meet the account patterns
  // and the amounts together. The CorrPattern is met by either side of the entry.
  if (needsEntries) {
    if (!AddTextIfAny(f->DebitPattern, "p", "DEBIT", c, nullptr, jcText) ||
        !AddTextIfAny(f->CreditPattern, "p", "CREDIT", c, nullptr, jcText) ||
        !AddTextIfAny(f->CorrPattern, "p", "DEBIT", c, "CREDIT", jcText))
      return false;
    if (f->SumFrom != kHozSumNoFrom) {
      Conjunction(c);
      c.text += FieldText("p", "MSUM", false, false) + BoundComparison(jcSumFrom, f->SumFrom);
    }
    if (f->SumTo != kHozSumNoTo) {
      Conjunction(c);
      c.text += FieldText("p", "MSUM", false, false) + BoundComparison(jcSumTo, f->SumTo);
    }
  }
  static const char* const kStates[] = {nullptr, "N", "HN", "H", "HA", "A"};
  // State 0 and values outside 1 to 5 add no condition, and the range test also keeps the null at
  // index 0 from being used.
  if (f->EntryState >= 1 && f->EntryState <= 5 && !AddInCondition(kStates[f->EntryState], "h", "FROZEN", c))
    return false;
  // Closed only after the last term, so that the inversion covers the whole conjunction.
  if (c.inverted) c.text += ")";
  condition = c.text;
  return true;
}

bool BuildJournalQueryOf(const THozOpFilter* filter, TFilterTable* operations, TDbTable* entries,
                         const TJournalEdgeReader& readEdge, std::string& text, bool& slow) {
  std::string condition;
  bool needsEntries = false;
  int32_t count = operations ? static_cast<int32_t>(GetRecordCount(operations)) : 0;
  if (!operations || !JournalFilterToSqlOf(filter, count, readEdge, condition, needsEntries, slow)) return false;
  std::string opsName, entriesName;
  // The entries table is required only when a condition needs it. In that case the join yields a
  // row for each matching entry, and DISTINCT brings these back to one per operation.
  if (!GetTableName(operations, opsName) || (needsEntries && (!entries || !GetTableName(entries, entriesName))))
    return false;
  if (needsEntries)
    text = "SELECT DISTINCT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM " + opsName +
           " h JOIN " + entriesName + " p ON h.OPER_NUMB=p.OPER_NUMB";
  else
    text = "SELECT h.\"MDATE\",h.NUMINDATE,h.OPER_NUMB,h.MCOMMENT,h.WORK_PLACE FROM " + opsName + " h";
  if (!condition.empty()) text += " WHERE " + condition;
  // The engine keeps no order of its own in an answer: the journal's order is asked for always.
  text += " " + FormatOwnText(kSqlJournalOrder);
  return true;
}

//--- On the program's journal

namespace {

// The reader keeps the bare table pointer, so it must not outlive the table. The entries are not
// read, since only the date and the number within it are needed. A record that is missing or of
// another type answers false, which becomes b.failed.
TJournalEdgeReader EdgeReader(THozOpTable* table) {
  return [table](int32_t position, DayNum& date, int32_t& numInDate) {
    std::unique_ptr<TDbRecord> record(ReadViewRecord(table, position, kReadNoEntries));
    auto* op = dynamic_cast<THozOpRec*>(record.get());
    if (!op) return false;
    date = op->Date;
    numInDate = op->NumInDate;
    return true;
  };
}

}  // namespace

bool JournalBounds(THozOpTable* table, TJournalBounds& bounds) {
  if (!table || !HozOpFilter) return false;
  return JournalBoundsOf(*HozOpFilter, static_cast<int32_t>(GetRecordCount(table)), EdgeReader(table), bounds);
}

bool JournalFilterToSql(THozOpTable* table, std::string& condition, bool& needsEntries, bool& slow) {
  // The outputs are cleared here as well because a null table returns before JournalFilterToSqlOf
  // could do it. A null filter is left to that function.
  condition.clear();
  needsEntries = slow = false;
  if (!table) return false;
  return JournalFilterToSqlOf(HozOpFilter, static_cast<int32_t>(GetRecordCount(table)), EdgeReader(table), condition,
                              needsEntries, slow);
}

bool BuildJournalQuery(THozOpTable* table, std::string& text, bool& slow) {
  return table && BuildJournalQueryOf(HozOpFilter, table, table->Provs, EdgeReader(table), text, slow);
}
