// The integrity check and its repairs. Collections read whole tables once
// (the chart and the operations into memory, the entries by one walk), so the
// check of a long journal costs little more than reading it. Repairs write
// through the tables' own write paths inside one transaction each.
#include "accounting/Integrity.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "accounting/AcctTransaction.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TTextFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TEventNetTable.h"
#include "database/TReadFields.h"
#include "database/Users.h"

using trw::UiText;

namespace {

// Characters an account code may not hold. The slash is not among them, since it parts the levels
// of a code.
constexpr char kBadChars[] = "\"'*\\|";
// Given to the wait windows whose Step result a walk obeys: a false Step ends that walk early.
constexpr uint16_t kWaitWithStop = 0x8000;
// Set through SetAskReplaceChar. While it is null, a renamed code that is already taken is settled
// without a question: the bad account is deleted and its entries go to the existing one.
TAskReplaceChar gAskReplaceChar = nullptr;
// Counts the writes of repairs: lists collected since the last one still hold.
int gRepairWrites = 0;

// Views a length-prefixed text: byte 0 holds the length and the characters start at byte 1.
// Nothing is copied, so the view must not outlive the bytes it points to.
std::string_view V(const unsigned char* text) { return {reinterpret_cast<const char*>(text + 1), text[0]}; }

// A text of the string table with one number or one or two texts in it.
std::string WithNumber(uint16_t id, long value) {
  // The pattern itself is the printf format, so the text under this id must take exactly one long.
  // A result over 511 characters is cut.
  std::string pattern = UiText(id);
  char out[512];
  std::snprintf(out, sizeof out, pattern.c_str(), value);
  return out;
}
std::string WithTexts(uint16_t id, const std::string& a, const std::string& b = std::string()) {
  // Both texts are handed over each time; a pattern with a single place for a text ignores the
  // second, which is why b may be left out.
  std::string pattern = UiText(id);
  char out[512];
  std::snprintf(out, sizeof out, pattern.c_str(), a.c_str(), b.c_str());
  return out;
}

std::string DateText(DayNum day) {
  PStr text;
  DayNumToText(day, text);
  return std::string(text.View());
}

void Report(TIntegrityReport* report, std::string_view text) {
  // The report is optional for the repair of duplicate keys, so a null one drops the line.
  if (report) report->Line(text);
}

//--- The chart in memory

// Codes are found by their characters, without a copy: an entry walk looks up
// two codes of every entry.
struct TCodeHash {
  using is_transparent = void;
  // Has to give a string and a view of the same characters the same hash, which the standard
  // grants for these two types. Together with equal_to<> this lets find() take a view without
  // building a string.
  size_t operator()(std::string_view code) const { return std::hash<std::string_view>()(code); }
};

struct TChartMap {
  std::unordered_map<std::string, uint16_t, TCodeHash, std::equal_to<>> flags;  // by code; hidden accounts are left out
  bool Has(std::string_view code) const { return flags.find(code) != flags.end(); }
  // The account's flags; nil when the chart lacks it.
  const uint16_t* Find(std::string_view code) const {
    // The pointer leads into the map, so it holds only as long as that element stays in it. The
    // walk of the entries loads the map first and then leaves it alone.
    auto it = flags.find(code);
    return it == flags.end() ? nullptr : &it->second;
  }
};

bool LoadChart(TPlScetTable* chart, TChartMap& map) {
  map.flags.clear();
  int32_t result = ForEachRecord(chart, [&](TDbRecord* r) {
    auto* a = static_cast<TScetRec*>(r);
    if (CanAccessScet(a->Code, 0)) map.flags[std::string(a->Code.View())] = a->Flags;
    return false;
  });
  // The callback never asks to stop, so a result other than -1 means the walk did not reach the
  // end, and a half-read chart would make good entries look wrong.
  return result == -1;
}

//--- The operations in memory: number -> date, number in date, place in the journal

struct TOpPlace {
  DayNum Date;
  uint16_t NumInDate;
  int32_t Position;
};

// Reads the operations' number, date and number in date, sorts them by the last two, and keeps
// each one's rank as its place. Rows (5 Jan, 2), (3 Jan, 1), (5 Jan, 1) get the places 2, 0 and 1.
// Places count from 0; the report adds 1.
bool LoadOperations(THozOpTable* ops, std::unordered_map<int32_t, TOpPlace>& out) {
  out.clear();
  std::string name;
  if (!GetTableName(ops, name)) return false;
  struct Row {
    DayNum date;
    uint16_t num;
    int32_t id;
  };
  std::vector<Row> rows;
  // The table's own rows, only these three fields converted: no copy of an answer.
  std::string sql = "SELECT * FROM " + name;
  uint16_t id = FieldNumber(ops, "OPER_NUMB"), date = FieldNumber(ops, "MDATE"), place = FieldNumber(ops, "NUMINDATE");
  DbeCursor* cursor = nullptr;
  // A field number of 0 stands for a column that was not found. It is tested before the cursor is
  // opened, so this way out leaves nothing to close.
  if (!id || !date || !place || !OpenLiveCursor(ops, sql, cursor) || !cursor) return false;
  bool ok = false;
  {
    // Lives in its own block so that the limit on the fields is lifted before the cursor it was
    // set on is closed.
    TReadFields fields(ops, {"OPER_NUMB", "MDATE", "NUMINDATE"}, cursor);
    ok = ReadCursorRows(cursor, [&](DbeCursor* c, const uint8_t* b) {
      Row row{};
      int32_t num = 0;
      // A row counts only when its three fields all convert. One unreadable field gives up the
      // load, because an operation left out would shift the places of those after it.
      bool good = GetCursorIntField(c, id, b, row.id) && GetCursorDateField(c, date, b, row.date) &&
                  GetCursorIntField(c, place, b, num);
      row.num = static_cast<uint16_t>(num);
      if (good) rows.push_back(row);
      return good;
    });
  }
  CloseCursor(cursor);
  if (!ok) return false;
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.date != b.date ? a.date < b.date : a.num < b.num; });
  out.reserve(rows.size());
  // emplace keeps the first row of a repeated number, the earliest in journal order. In the whole
  // check such repeats are renumbered by check 1 before this map is needed.
  for (size_t i = 0; i < rows.size(); ++i)
    out.emplace(rows[i].id, TOpPlace{rows[i].date, rows[i].num, static_cast<int32_t>(i)});
  return true;
}

//--- Shown failures of a repair

void SayRepairFailed() { ShowErrorBox(nullptr, "Исправление не выполнено: таблицы оставлены без изменений"_ru); }

}  // namespace

//--- The report

bool TIntegrityReport::Create(const std::string& folder) {
  // Lets one object be used again: the earlier file is closed and freed before its pointer is
  // overwritten.
  Close();
  std::string base = folder;
  // A folder without a closing separator gets one, so "C:\base" gives "C:\base\fix.log". An empty
  // folder stays empty, which leaves a bare file name.
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  if (!UniqueNumberedName(base + "fix.log", &name_)) return false;
  file_ = TTextFile::Create(name_, 0x3C00, false);
  return file_ != nullptr;
}

bool TIntegrityReport::Line(std::string_view text) {
  if (!file_) return false;
  // The writer wants a text ended by a zero, which a view does not promise, hence the copy.
  return file_->WriteLineCStr(std::string(text).c_str());
}

void TIntegrityReport::Close() {
  // The report owns the file. Clearing the pointer makes a second Close harmless and turns later
  // Line calls into a plain false.
  if (!file_) return;
  file_->Close();
  delete file_;
  file_ = nullptr;
}

//--- Check 1

int32_t LargestKey(TDbTable* table) {
  // An empty table, a failed read and a largest key of zero or less all give 1. The caller adds
  // one before using the result, so the first new key is 2 at the lowest.
  int32_t value = 0;
  if (!ReadMaxKeyValue(table, value) || value <= 0) return 1;
  return value;
}

// Finds the keys that occur more than once, then gives each extra record a key above the largest
// one. With key 7 on three records and 40 as the largest, one record keeps 7 and the others get 41
// and 42, so Fixed grows by 2. A true result means the search worked; whether each rewrite did is
// told by the counters.
bool RenumberDuplicateIds(TDbTable* table, TIntegrityReport* report, TDupCounters& counters) {
  std::string name;
  if (!table || !GetTableName(table, name)) return false;
  std::string key = table->KeyFieldName;
  // A table without a key field can hold no duplicate keys, so it passes.
  if (key.empty()) return true;
  // The duplicated keys first: rows are not changed under the answer.
  std::vector<std::pair<int32_t, int32_t>> duplicated;
  std::string sql = "SELECT " + key + ", COUNT(" + key + ") FROM " + name + " GROUP BY " + key + " HAVING COUNT(*) > 1";
  if (!ForEachAnswerRow(table, sql, [&](DbeCursor* c, const uint8_t* b) {
        int32_t value = 0, count = 0;
        if (!GetCursorIntField(c, 1, b, value) || !GetCursorIntField(c, 2, b, count)) return false;
        duplicated.push_back({value, count});
        return true;
      }))
    return false;
  if (duplicated.empty()) return true;
  // Raised before the first write, so that lists collected earlier count as stale even when a
  // rewrite fails halfway.
  ++gRepairWrites;
  int32_t next = LargestKey(table);
  for (auto [value, count] : duplicated) {
    Report(report, "- " + name + " ID=" + std::to_string(value) + " x " + std::to_string(count));
    std::string rows = "SELECT * FROM " + name + " WHERE " + key + "=" + std::to_string(value);
    // Each rewrite is its own transaction: a failed one leaves that record's key as it was.
    DbeCursor* cursor = nullptr;
    if (!OpenSqlCursor(table, rows.c_str(), cursor) || !cursor) {
      // One of the records may rightly keep the key, so of count records only count - 1 are still
      // to be repaired.
      counters.Remaining = static_cast<uint16_t>(counters.Remaining + count - 1);
      continue;
    }
    // The rows are read before any is rewritten: nothing changes under the answer.
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint8_t> buffer;
    bool ok = AllocRecordBuffer(cursor, buffer);
    while (ok) {
      // An exception from the database becomes an ordinary error code here. The end of the rows
      // leaves the loop quietly, other codes pass through CheckDbResult, and rows not reached are
      // counted as remaining below.
      uint16_t rc = trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), nullptr); },
                                 uint16_t(kDbErrException));
      if (rc == kDbeErrEof || !CheckDbResult(rc)) break;
      buffers.push_back(buffer);
    }
    for (size_t i = 1; i < buffers.size(); ++i) {  // the first keeps its key
      // The number is used up even if the rewrite fails, so the next record does not try the same
      // key again.
      ++next;
      TAcctTransaction change({table});
      bool done = change.Began() && table->RenumberKeys(cursor, buffers[i].data(), next, value);
      // End receives the outcome so far and its own answer decides: a rewrite whose transaction
      // could not be completed counts as remaining.
      done = change.End(done);
      if (done) {
        ++counters.Fixed;
      } else {
        ++counters.Remaining;
      }
      Report(report, "   " + std::to_string(value) + " -> " + std::to_string(next) + " " + (done ? "OK" : "ERROR"));
    }
    int seen = static_cast<int>(buffers.size());
    // Counts the records the cursor did not deliver. With 5 expected and 3 read, one kept its key,
    // two were tried above, and 2 are added here. With none read, max() still allows for the one
    // that may keep its key, so 4 are added.
    if (seen < count) counters.Remaining = static_cast<uint16_t>(counters.Remaining + (count - std::max(seen, 1)));
    CloseCursor(cursor);
  }
  // The table's own cursors were opened before the keys changed and have to be read anew.
  RereadCursors(table);
  return true;
}

//--- Account codes

bool HasNoBadChars(const unsigned char* code, int* slashes) {
  // Through slashes the caller learns the level of the first bad character, counted from 0:
  // "60/1*2/3" gives false and 1. A code without bad characters gives true and its total of
  // slashes.
  int n = 0;
  for (char ch : V(code)) {
    if (std::string_view(kBadChars).find(ch) != std::string_view::npos) {
      if (slashes) *slashes = n;
      return false;
    }
    if (ch == '/') ++n;
  }
  if (slashes) *slashes = n;
  return true;
}

std::string BadCharsOf(const unsigned char* code) {
  // Keeps the order and the repeats: "6*0|*" gives "*|*".
  std::string out;
  for (char ch : V(code))
    if (std::string_view(kBadChars).find(ch) != std::string_view::npos) out += ch;
  return out;
}

void ReplaceBadChars(const unsigned char* code, char replacement, const unsigned char* otherCode, int filterLength,
                     PStr& out) {
  std::string result;
  if (otherCode && otherCode[0]) {
    std::string_view c = V(code);
    // The length is held to that of the code, because substr throws when it starts beyond the end.
    result = std::string(V(otherCode)) + std::string(c.substr(std::min<size_t>(filterLength, c.size())));
  } else {
    for (char ch : V(code))
      result += std::string_view(kBadChars).find(ch) != std::string_view::npos ? replacement : ch;
  }
  // Another code can be longer than the part it replaces, so the result may outgrow a code's limit
  // and is cut to it.
  if (result.size() > kAcctCodeMax) result.resize(kAcctCodeMax);
  out = PStr(result);
}

namespace {

// A code trimmed of the blanks at the end of each level.
std::string TrimmedLevels(std::string_view code) {
  // Only blanks before a slash or at the very end go: "60 /1 a " becomes "60/1 a". Blanks at the
  // start of a level or inside it stay.
  std::string out, level;
  for (char ch : code) {
    if (ch == '/') {
      while (!level.empty() && level.back() == ' ') level.pop_back();
      out += level + "/";
      level.clear();
    } else {
      level += ch;
    }
  }
  while (!level.empty() && level.back() == ' ') level.pop_back();
  return out + level;
}

std::string ParentOf(std::string_view code) {
  // "60/1/2" gives "60/1", and a code of the first level gives an empty text. The loops that climb
  // the levels end on that empty text.
  size_t slash = code.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(code.substr(0, slash));
}

// Whether a code is the filter or lies under it.
bool UnderFilter(std::string_view code, std::string_view filter) {
  // An empty filter takes every code. Otherwise a slash must follow the filter, so "60/1" lies
  // under "60" while "601" does not.
  if (filter.empty() || code == filter) return true;
  return code.size() > filter.size() && code.substr(0, filter.size()) == filter && code[filter.size()] == '/';
}

}  // namespace

// Lists the accounts with one kind of error: 0 for a missing parent, 1 for bad characters, 2 for
// blanks at the end of a level. The chart is read whole before a code is judged, because a parent
// may come later in the walk than its child. The lists are emptied first and filled last, so a
// failed or stopped walk leaves them empty.
bool CollectScetErrors(TPlScetTable* chart, TPlOstTable* balances, int kind, TScetErrorLists& lists) {
  lists.Kind = kind;
  lists.Shown.clear();
  lists.Bad.clear();
  if (!chart || !GetMainCursor(chart)) return false;
  // Balance keys by code, read once.
  std::unordered_map<std::string, int32_t> ostKeys;
  // Balances are optional. Without them each item gets -1 as its balance key, which the repairs
  // take as "no balance to touch".
  if (balances && GetMainCursor(balances)) {
    if (ForEachRecord(balances, [&](TDbRecord* r) {
          auto* o = static_cast<TOstRec*>(r);
          ostKeys.emplace(std::string(o->Code.View()), o->Id);
          return false;
        }) == -2)
      return false;
  }
  std::set<std::string> codes;
  struct Row {
    std::string code;
    int32_t id;
  };
  std::vector<Row> rows;
  // Repairs collect again straight after writing, so the cursors must not show the rows as they
  // were before.
  RereadCursors(chart);
  trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(chart)), 14018, kWaitWithStop);
  int32_t done = 0;
  bool stopped = false;
  int32_t result = ForEachRecord(chart, [&](TDbRecord* r) {
    // Sets the flag and ends the walk in one step. Only the flag tells a stop by the user from a
    // walk that ended by itself.
    if (!wait.Step(++done)) return stopped = true;
    auto* a = static_cast<TScetRec*>(r);
    rows.push_back({std::string(a->Code.View()), a->Id});
    codes.insert(rows.back().code);
    return false;
  });
  if (result == -2 || stopped) return false;
  auto item = [&](const Row& row) {
    TCodeErrorItem i;
    i.Code = PStr(row.code);
    i.ScetId = row.id;
    auto o = ostKeys.find(row.code);
    i.OstId = o == ostKeys.end() ? -1 : o->second;
    return i;
  };
  for (const Row& row : rows) {
    PStr code(row.code);
    switch (kind) {
      case 0:
        // Only the direct parent is looked for. "60/1/2" is listed when "60/1" is missing, even if
        // "60" is there.
        if (ScetCodeLevels(code) > 0 && !codes.count(ParentOf(row.code))) lists.Shown.push_back(item(row));
        break;
      case 1: {
        int level = 0;
        // After this, level is the level of the first bad character. Ancestors from that level
        // down contain it too, while those above it do not.
        if (HasNoBadChars(code, &level)) break;
        lists.Bad.push_back(item(row));
        // An ancestor holding the bad character already is repaired with it.
        bool covered = false;
        for (int l = level; l < ScetCodeLevels(code) && !covered; ++l) {
          PStr at;
          ScetCodeAtLevel(code, l, at);
          covered = codes.count(std::string(at.View())) > 0;
        }
        if (!covered) lists.Shown.push_back(item(row));
        break;
      }
      case 2:
        if (TrimmedLevels(row.code) != row.code) lists.Shown.push_back(item(row));
        break;
    }
  }
  return true;
}

// Works out anew which accounts are groups, which means that some other code lies under them, and
// writes only the accounts whose flags change. All work is done on copies; the table is written
// after the walk, in one transaction.
bool UpdateGroupAccountMarks(TPlScetTable* chart) {
  if (!chart) return false;
  RereadCursors(chart);
  std::vector<std::unique_ptr<TScetRec>> accounts;
  std::set<std::string> parents;
  trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(chart)), 18073, kWaitWithStop);
  int32_t done = 0;
  bool stopped = false;
  int32_t result = ForEachRecord(chart, [&](TDbRecord* r) {
    if (!wait.Step(++done)) return stopped = true;
    auto* a = static_cast<TScetRec*>(r);
    std::string code(a->Code.View());
    // Marks all ancestors and not just the nearest, so "60/1/2" makes "60" a group even when
    // "60/1" is missing from the chart.
    for (std::string p = ParentOf(code); !p.empty(); p = ParentOf(p)) parents.insert(p);
    accounts.emplace_back(static_cast<TScetRec*>(a->Clone()));
    return false;
  });
  if (result == -2 || stopped) return false;
  std::map<std::string, TScetRec*> byCode;
  for (auto& a : accounts)
    if (a) byCode[std::string(a->Code.View())] = a.get();
  std::set<TScetRec*> changed;
  for (auto& a : accounts) {
    // A copy that could not be made ends the repair here, while nothing has been written yet.
    if (!a) return false;
    bool group = parents.count(std::string(a->Code.View())) > 0;
    if (group == ((a->Flags & sfGroup) != 0)) continue;
    a->Flags &= ~sfGroup;
    if (group) {
      // An account that turns into a group loses its own side bits along with gaining the mark.
      a->Flags = static_cast<uint16_t>((a->Flags | sfGroup) & ~sfSideMask);
    } else {
      // Its side goes up to parents that lack a side bit it has.
      uint16_t side = a->Flags & sfSideMask;
      // Climbs until a parent is missing from the chart or already has both side bits. An account
      // without a side passes nothing up.
      for (std::string p = ParentOf(std::string(a->Code.View())); side && !p.empty(); p = ParentOf(p)) {
        auto parent = byCode.find(p);
        if (parent == byCode.end() || (parent->second->Flags & sfSideMask) == sfSideMask) break;
        parent->second->Flags |= side;
        // A set, so a parent reached from several children is written once, with all the bits
        // gathered by then.
        changed.insert(parent->second);
      }
    }
    changed.insert(a.get());
  }
  // Leaves the write counter alone when the marks are right already. Check 5 depends on this: it
  // calls here first and can then still use the list collected during check 4.
  if (changed.empty()) return true;
  ++gRepairWrites;
  // Declared before the transaction and so destroyed after it: the chart stays quiet until the
  // transaction is over.
  TQuietChart quiet;
  TAcctTransaction change({chart});
  bool ok = change.Began();
  for (TScetRec* a : changed) {
    if (!ok) break;
    ok = chart->Update(a);
  }
  return change.End(ok);
}

// Creates missing accounts from the bottom up and stops at the first one that exists. A startLevel
// of 0 begins with the code itself, 1 with its parent. For "60/1/2" with 1 and only "60" in the
// chart, "60/1" is inserted, then "60" is found and the work ends.
bool EnsureScetWithParents(TPlScetTable* chart, const unsigned char* code, int startLevel) {
  PStr current;
  CopyScetCode(code, current);
  TQuietChart quiet;
  for (;;) {
    int levels = ScetCodeLevels(current);
    // A code of the first level has no parent, and without this test a level of -1 would be asked
    // for.
    if (startLevel == 1 && levels == 0) return true;
    PStr at;
    ScetCodeAtLevel(current, levels - startLevel, at);
    std::unique_ptr<TCodeItem> existing(FindCodeItem(chart, at));
    if (existing) return true;
    std::unique_ptr<TScetRec> account(NewScetRec(at, 23, PStr("")));
    if (!account || chart->Insert(account.get()) != 0) return false;
    // From the second round on the search starts at the parent of the account just inserted.
    current = at;
    startLevel = 1;
  }
}

//--- Repairs of account codes

namespace {

struct TScetFix {
  // The tables a repair of codes works on, borrowed from the caller. The steps below test the
  // balances and the operations for null; the chart is required.
  TPlScetTable* chart;
  TPlOstTable* balances;
  THozOpTable* ops;
};

bool DeleteScetItem(const TScetFix& f, const TCodeErrorItem& item) {
  std::unique_ptr<TDbRecord> account(f.chart->FindByKey(item.ScetId, 0));
  // A missing account is a failure, since the list said it was there. A balance that is no longer
  // found counts as done.
  if (!account || !f.chart->Delete(account.get(), false)) return false;
  if (item.OstId == -1 || !f.balances) return true;
  std::unique_ptr<TDbRecord> balance(f.balances->FindByKey(item.OstId, 0));
  return !balance || f.balances->Delete(balance.get(), false);
}

bool RenameScetItem(const TScetFix& f, const TCodeErrorItem& item, const PStr& code) {
  // Found by record key and not by code, since the code is what changes.
  std::unique_ptr<TDbRecord> row(f.chart->FindByKey(item.ScetId, 0));
  auto* account = dynamic_cast<TScetRec*>(row.get());
  if (!account) return false;
  account->Code = code;
  if (!SaveRecord(f.chart, account)) return false;
  if (item.OstId == -1 || !f.balances) return true;
  std::unique_ptr<TDbRecord> ostRow(f.balances->FindByKey(item.OstId, 0));
  auto* balance = dynamic_cast<TOstRec*>(ostRow.get());
  if (!balance) return true;
  // Balances are matched to accounts by code, so the balance has to take the new code together
  // with its account.
  balance->Code = code;
  return SaveRecord(f.balances, balance);
}

// Walks the entries and gives every changed one its new codes, or deletes
// those with bad characters under the filter.
bool RenameBadCharsInEntries(THozOpTable* ops, std::string_view filter, const unsigned char* otherCode, bool del,
                             char replacement) {
  if (!ops || !ops->Provs) return true;
  // Changes are gathered as copies and written after the walk, so the walk does not run over rows
  // that are being changed. A long list therefore costs memory for each entry concerned.
  std::vector<std::unique_ptr<TProvRec>> changed, deleted;
  RereadCursors(ops->Provs);
  trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(ops->Provs)), 18074, kWaitWithStop);
  int32_t done = 0;
  bool stopped = false;
  int32_t result = ForEachRecord(ops->Provs, [&](TDbRecord* r) {
    if (!wait.Step(++done)) return stopped = true;
    auto* e = static_cast<TProvRec*>(r);
    bool debitIn = UnderFilter(e->Debit.View(), filter), creditIn = UnderFilter(e->Credit.View(), filter);
    if (del && (debitIn || creditIn) && (!HasNoBadChars(e->Debit) || !HasNoBadChars(e->Credit))) {
      deleted.emplace_back(CloneProvRec(e));
      return false;
    }
    if (del) return false;
    std::unique_ptr<TProvRec> copy(CloneProvRec(e));
    bool any = false;
    for (auto [code, in] : {std::pair{&copy->Debit, debitIn}, std::pair{&copy->Credit, creditIn}}) {
      // A side outside the filter keeps its code. A side under it without bad characters is
      // renamed only when another code was given, because then the common beginning changes for
      // the whole branch.
      if (!in || HasNoBadChars(*code)) {
        if (!(in && otherCode && otherCode[0])) continue;
      }
      PStr renamed;
      ReplaceBadChars(*code, replacement, otherCode, static_cast<int>(filter.size()), renamed);
      // A code that comes out the same needs no write, so its entry joins the list only if the
      // other side changes.
      if (renamed == *code) continue;
      *code = renamed;
      any = true;
    }
    if (any) changed.push_back(std::move(copy));
    return false;
  });
  // No entry has been written at this point, but accounts may have been. The false result makes
  // the caller end its transaction as failed.
  if (result == -2 || stopped) return false;
  bool ok = true;
  for (size_t i = 0; ok && i < changed.size(); ++i) ok = UpdateRecord(ops->Provs, changed[i].get());
  for (size_t i = 0; ok && i < deleted.size(); ++i) ok = DeleteRecordChecked(ops->Provs, deleted[i].get());
  return ok;
}

bool TrimCodesInEntries(THozOpTable* ops) {
  if (!ops || !ops->Provs) return true;
  std::vector<std::unique_ptr<TProvRec>> changed;
  RereadCursors(ops->Provs);
  // Takes the whole journal, with neither a filter nor a wait window, so the user cannot stop this
  // walk.
  int32_t result = ForEachRecord(ops->Provs, [&](TDbRecord* r) {
    auto* e = static_cast<TProvRec*>(r);
    std::string debit = TrimmedLevels(e->Debit.View()), credit = TrimmedLevels(e->Credit.View());
    if (debit == e->Debit.View() && credit == e->Credit.View()) return false;
    std::unique_ptr<TProvRec> copy(CloneProvRec(e));
    copy->Debit = PStr(debit);
    copy->Credit = PStr(credit);
    changed.push_back(std::move(copy));
    return false;
  });
  bool ok = result != -2;
  for (size_t i = 0; ok && i < changed.size(); ++i) ok = UpdateRecord(ops->Provs, changed[i].get());
  return ok;
}

bool FixScetErrors(const TScetFix& f, bool del, std::string_view filter, const unsigned char* otherCode,
                   char replacement, TScetErrorLists& lists) {
  // Bad holds every account with a bad character, Shown only the topmost of each branch. A repair
  // of kind 1 has to reach the lower accounts as well, so it works on Bad.
  std::vector<TCodeErrorItem>& list = lists.Kind == 1 ? lists.Bad : lists.Shown;
  switch (lists.Kind) {
    case 1: {
      for (TCodeErrorItem& item : list) {
        // The mark keeps an account from being handled twice, above all when a nested call below
        // has already dealt with it.
        if ((item.Flags & kItemRepaired) || !UnderFilter(item.Code.View(), filter)) continue;
        if (del) {
          if (!DeleteScetItem(f, item)) return false;
        } else {
          PStr code;
          ReplaceBadChars(item.Code, replacement, otherCode, static_cast<int>(filter.size()), code);
          std::unique_ptr<TCodeItem> existing(FindCodeItem(f.chart, code));
          if (existing) {
            char other = replacement;
            // The user is asked only when no other code was given and a question was set. Choosing
            // the same character again counts as no answer, since it would lead to the same taken
            // code.
            bool asked = !(otherCode && otherCode[0]) && gAskReplaceChar &&
                         gAskReplaceChar(item.Code, existing->Code, other) && other != replacement;
            if (asked) {
              // Repeats the repair for this account's branch alone, with the new character. The
              // nested call goes over the same vector but only sets marks in it, so the reference
              // held by this loop stays good.
              if (!FixScetErrors(f, false, item.Code.View(), nullptr, other, lists)) return false;
              continue;
            }
            // Its entries move to the existing account below.
            if (!DeleteScetItem(f, item)) return false;
          } else if (!RenameScetItem(f, item, code)) {
            return false;
          }
        }
        item.Flags |= kItemRepaired;
      }
      // Entries follow once all accounts are done, in one walk for the whole filter. Entries of
      // branches settled by a nested call already have their new codes.
      return RenameBadCharsInEntries(f.ops, filter, otherCode, del, replacement);
    }
    case 0:
      for (TCodeErrorItem& item : list) {
        // For missing parents the filter names one account exactly, not a branch. An empty filter
        // takes the whole list.
        if (!filter.empty() && item.Code.View() != filter) continue;
        if (del) {
          std::unique_ptr<TCodeItem> account(FindCodeItem(f.chart, item.Code));
          // Two listed accounts may lead to the same code, so one that is already gone is not a
          // failure.
          if (account && !f.chart->Delete(account.get(), false)) return false;
          if (f.balances && !DeleteOst(f.balances, item.Code)) return false;
        } else if (!EnsureScetWithParents(f.chart, item.Code, 1)) {
          return false;
        }
      }
      return true;
    case 2:
      for (TCodeErrorItem& item : list) {
        PStr trimmed(TrimmedLevels(item.Code.View()));
        std::unique_ptr<TCodeItem> existing(FindCodeItem(f.chart, trimmed));
        // A rename onto a code already in the chart would leave two accounts with the same code,
        // so it is done only when the trimmed code is free.
        if (!existing && !RenameScetItem(f, item, trimmed)) return false;
      }
      return TrimCodesInEntries(f.ops);
  }
  return false;
}

// Picks the cheapest way through the chosen rows. One row is repaired with its code as the filter,
// and only here does another code count. All rows together go in a single call with an empty
// filter, which reads the journal once. A partial choice goes row by row, and for bad characters
// each row costs its own walk of the entries.
bool RunScetFix(const TScetFix& f, TScetErrorLists& lists, const std::vector<int>& rows, TFixAction action,
                char replacement, const unsigned char* otherCode) {
  bool del = action == TFixAction::Delete;
  std::vector<TCodeErrorItem>& shown = lists.Shown;
  if (rows.empty()) return true;
  PStr rowCode = shown[rows.front()].Code;
  bool hasOther = otherCode && otherCode[0] && !del;
  if (!del && hasOther && rowCode.Len() < otherCode[0]) return true;  // a longer other code changes nothing
  if (rows.size() == 1) return FixScetErrors(f, del, rowCode.View(), hasOther ? otherCode : nullptr, replacement, lists);
  if (rows.size() == shown.size()) return FixScetErrors(f, del, {}, nullptr, replacement, lists);
  for (int row : rows) {
    if (!FixScetErrors(f, del, shown[row].Code.View(), nullptr, replacement, lists)) return false;
    shown[row].Flags |= kItemRepaired;
  }
  return true;
}

}  // namespace

// Repairs the chosen rows in one transaction and then collects the same kind afresh, whether the
// repair worked or not. The caller gets the new number of errors, or kCountInterrupted when they
// could not be collected. Row numbers from before the call no longer fit the lists.
uint16_t RepairScetRows(TPlScetTable* chart, TPlOstTable* balances, THozOpTable* ops, TScetErrorLists& lists,
                        const std::vector<int>& rows, TFixAction action, char replacement,
                        const unsigned char* otherCode, bool* failed) {
  TScetFix f{chart, balances, ops};
  for (auto& item : lists.Shown) item.Flags &= ~kItemChosen;
  std::vector<int> chosen;
  // Rows outside the list are dropped without an error. The list may have become shorter since the
  // rows were chosen.
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(lists.Shown.size())) {
      lists.Shown[row].Flags |= kItemChosen;
      chosen.push_back(row);
    }
  bool ok;
  // Counted before the outcome is known, so even a failed repair makes the collected lists stale.
  ++gRepairWrites;
  {
    TQuietChart quiet;
    TAcctTransaction change({chart, balances, ops, ops ? ops->Provs : nullptr});
    ok = change.Began() && RunScetFix(f, lists, chosen, action, replacement, otherCode);
    ok = change.End(ok);
  }
  if (!ok) SayRepairFailed();
  if (failed) *failed = !ok;
  int kind = lists.Kind;
  if (!CollectScetErrors(chart, balances, kind, lists)) return kCountInterrupted;
  return static_cast<uint16_t>(lists.Shown.size());
}

//--- Entries

namespace {

// One kind's list, filled entry by entry during a walk of the entries.
struct TProvCollector {
  // 0: an account is missing from the chart; 1: an account is a group; 3: entries are out of step
  // with their operation. The chart and the operations are held by reference and must outlive the
  // collector.
  int kind;
  TProvErrorLists& lists;
  const TChartMap& chart;
  const std::unordered_map<int32_t, TOpPlace>& operations;
  // The current run of kind 3.
  bool inRun = false, runListed = false;
  // Kept apart from run.OperNumb, which becomes -1 when the operation is missing. Compared with
  // that, each further entry would open a run of its own.
  int32_t runNumb = 0;
  TProvErrorGroup run;

  void Begin() {
    lists.Kind = kind;
    lists.Entries.clear();
    lists.Groups.clear();
  }
  // Copies codes and key out of the entry, which belongs to the walk and is not kept.
  void Listed(TProvRec* e, uint8_t flags) {
    TProvErrorItem item;
    item.Debit = e->Debit;
    item.Credit = e->Credit;
    item.ProvId = e->Id;
    item.Flags = flags;
    lists.Entries.push_back(item);
  }
  // Called at each change of run and once more after the walk; without that last call the final
  // run would be lost.
  void CloseRun() {
    if (inRun && runListed) lists.Groups.push_back(run);
  }
  // debit, credit: the chart's flags of the entry's accounts (nil: missing),
  // looked up once for every kind.
  void Add(TProvRec* e, const uint16_t* debit, const uint16_t* credit) {
    if (kind == 0 || kind == 1) {
      bool hasDebit = debit != nullptr, hasCredit = credit != nullptr;
      if (kind == 0) {
        // The flags tell which side is at fault, so both are set when neither account is in the
        // chart.
        if (!hasDebit || !hasCredit) Listed(e, (hasDebit ? 0 : kItemDebit) | (hasCredit ? 0 : kItemCredit));
      } else if (hasDebit && hasCredit) {
        bool d = *debit & sfGroup, c = *credit & sfGroup;
        if (d || c) Listed(e, (d ? kItemDebit : 0) | (c ? kItemCredit : 0));
      }
      return;
    }
    // A run is a stretch of neighbouring entries with the same date, operation and number in date.
    // Whether it is listed is settled at its first entry and holds for the rest.
    if (!inRun || e->Date != run.Date || e->OperNumb != runNumb || e->NumInDate != run.NumInDate) {
      CloseRun();
      inRun = true;
      runNumb = e->OperNumb;
      run = TProvErrorGroup{};
      run.Date = e->Date;
      run.NumInDate = e->NumInDate;
      run.OperNumb = e->OperNumb;
      // The run's entries will lie in lists.Entries from this index on, Count of them. This works
      // because only one collector fills the list, and only while the run is open.
      run.First = static_cast<int32_t>(lists.Entries.size());
      auto op = operations.find(e->OperNumb);
      if (op == operations.end()) {
        // -1 marks entries whose operation does not exist. Such a run is always listed, and there
        // is no date or place to show for it.
        run.OperNumb = -1;
        runListed = true;
      } else {
        run.OpDate = op->second.Date;
        run.OpPosition = op->second.Position;
        // If operation 12 is number 3 of its day and its entries say number 4 of the same day, the
        // run is listed, just as with a different date.
        runListed = op->second.Date != e->Date || op->second.NumInDate != e->NumInDate;
      }
    }
    if (runListed) {
      Listed(e, 0);
      ++run.Count;
    }
  }
};

// Fills the lists of the kinds (0, 1, 3) in one walk of the entries.
bool CollectProvKinds(THozOpTable* ops, const std::vector<std::pair<int, TProvErrorLists*>>& kinds) {
  for (auto [kind, lists] : kinds) {
    lists->Kind = kind;
    lists->Entries.clear();
    lists->Groups.clear();
  }
  if (!ops || !ops->Provs || !GetMainCursor(ops->Provs)) return false;
  bool needChart = false, needOps = false;
  // Kind 3 needs the operations, the others need the chart. Only what is asked for is loaded.
  for (auto [kind, lists] : kinds) (kind == 3 ? needOps : needChart) = true;
  TChartMap chart;
  std::unordered_map<int32_t, TOpPlace> operations;
  if (needOps && !LoadOperations(ops, operations)) return false;
  if (needChart && !(PlScetDb && LoadChart(PlScetDb, chart))) return false;
  std::vector<TProvCollector> collectors;
  for (auto [kind, lists] : kinds) collectors.push_back(TProvCollector{kind, *lists, chart, operations});
  for (TProvCollector& c : collectors) c.Begin();
  RereadCursors(ops->Provs);
  trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(ops->Provs)), 18075, kWaitWithStop);
  int32_t done = 0;
  bool stopped = false;
  // The collectors read these fields only (and the identifier).
  TReadFields fields(ops->Provs, {"DEBIT", "CREDIT", "MDATE", "OPER_NUMB", "NUMINDATE"});
  int32_t result = ForEachRecord(ops->Provs, [&](TDbRecord* r) {
    // The window is asked once in 256 entries to keep the walk fast, so a stop takes effect up to
    // 255 entries late.
    if ((++done & 0xFF) == 0 && !wait.Step(done)) return stopped = true;
    auto* e = static_cast<TProvRec*>(r);
    const uint16_t* debit = needChart ? chart.Find(e->Debit.View()) : nullptr;
    const uint16_t* credit = needChart ? chart.Find(e->Credit.View()) : nullptr;
    for (TProvCollector& c : collectors) c.Add(e, debit, credit);
    return false;
  });
  // The lists may be partly filled here, so on false the caller must not use them.
  if (result == -2 || stopped) return false;
  for (TProvCollector& c : collectors) c.CloseRun();
  return true;
}

}  // namespace

bool CollectProvErrors(THozOpTable* ops, TProvErrorLists& lists, int kind) {
  return CollectProvKinds(ops, {{kind, &lists}});
}

uint16_t ProvRowCount(const TProvErrorLists& lists) {
  // Kind 3 is shown by groups and the others by entries, so the rows of the list are counted
  // accordingly.
  return static_cast<uint16_t>(lists.Kind == 3 ? lists.Groups.size() : lists.Entries.size());
}

// Reads the whole entry by its key; the caller owns the result. Null means the tables are missing,
// the record is gone or it is not an entry.
TProvRec* ReadErrorEntry(THozOpTable* ops, int32_t id, bool fresh) {
  if (!ops || !ops->Provs) return nullptr;
  if (fresh) RereadCursors(ops->Provs);
  std::unique_ptr<TDbRecord> row(ops->Provs->FindByKey(id, 0));
  auto* entry = dynamic_cast<TProvRec*>(row.get());
  // Ownership passes to the caller only when the cast worked; otherwise row frees the record.
  if (entry) row.release();
  return entry;
}

namespace {

bool FixEntry(TPlScetTable* chart, THozOpTable* ops, TFixAction action, std::string_view oldCode,
              const unsigned char* newCode, const TProvErrorItem& item) {
  // Judged by the codes kept in the list, so an entry that does not concern the old code is passed
  // over without being read. Deleting takes no notice of the old code.
  if (action != TFixAction::Delete && !oldCode.empty() && item.Debit.View() != oldCode &&
      item.Credit.View() != oldCode)
    return true;
  std::unique_ptr<TProvRec> entry(ReadErrorEntry(ops, item.ProvId));
  if (!entry) return false;
  switch (action) {
    case TFixAction::Delete:
      return DeleteRecordChecked(ops->Provs, entry.get());
    case TFixAction::Replace: {
      // The write layer's rule for an entry's account holds for the new code too.
      std::string why;
      if (!newCode || !CheckEntryAccount(newCode, why)) {
        if (!why.empty()) ShowErrorBox(nullptr, why);
        return false;
      }
      PStr from(oldCode);
      // An entry in which nothing had to be renamed is a success and is not written.
      return !RenameScetInEntry(entry.get(), from, newCode, true) || UpdateRecord(ops->Provs, entry.get());
    }
    case TFixAction::Create:
    default:
      // Without an old code the accounts of both sides are created, with one only the side that
      // has it. The 0 starts the search at the account itself, and its missing parents follow.
      if (oldCode.empty() || entry->Credit.View() == oldCode)
        if (!EnsureScetWithParents(chart, entry->Credit, 0)) return false;
      if (oldCode.empty() || entry->Debit.View() == oldCode)
        if (!EnsureScetWithParents(chart, entry->Debit, 0)) return false;
      return true;
  }
}

bool FixGroup(THozOpTable* ops, int groupAction, const TProvErrorGroup& group, TProvErrorLists& lists) {
  // Action 6 copies date and number from the operation, so a group without one has nothing to take
  // and is left as it is.
  if (groupAction == 6 && group.OperNumb == -1) return true;
  std::vector<std::unique_ptr<TProvRec>> entries;
  // All entries are read before the first write, so one that has disappeared stops the repair of
  // this group before it changes anything.
  for (int32_t i = group.First; i < group.First + group.Count && i < static_cast<int32_t>(lists.Entries.size()); ++i) {
    entries.emplace_back(ReadErrorEntry(ops, lists.Entries[i].ProvId));
    if (!entries.back()) return false;
  }
  switch (groupAction) {
    case 6: {
      // The qualified name calls the base class's search even if the operations' table overrides
      // it.
      std::unique_ptr<TDbRecord> row(ops->TDbTable::FindByKey(group.OperNumb, 0));
      auto* op = dynamic_cast<THozOpRec*>(row.get());
      if (!op) return false;
      // The group's own entries are left out when the highest number is sought. If the operation's
      // other entries have 0, 1 and 4, the group gets 5 and up; if there are none, last stays -1
      // and the numbers start at 0.
      std::set<int32_t> own;
      for (auto& e : entries) own.insert(e->Id);
      int last = -1;
      if (op->Entries)
        for (int32_t k = 0; k < op->Entries->Count; ++k) {
          TProvRec* e = op->Entries->Entry(k);
          if (e && !own.count(e->Id)) last = std::max<int>(last, e->NumInHoz);
        }
      bool ok = true;
      for (auto& e : entries) {
        e->Date = op->Date;
        e->NumInDate = op->NumInDate;
        e->NumInHoz = static_cast<uint16_t>(++last);
        // The update stands before && so that each entry is tried, while a single failure still
        // turns the result false.
        ok = UpdateRecord(ops->Provs, e.get()) && ok;
      }
      return ok;
    }
    // Gathers the entries under a new operation with today's date. Each is deleted and put in
    // again as a copy without a key, so it is stored as a new record along with the operation.
    case 5: {
      std::unique_ptr<THozOpRec> op(NewHozOpRec(TodayDayNum()));
      if (!op) return false;
      SetHeapPStr(op->Content, PStr(UiText(18071)));
      AssignHozOpUuid(op.get());
      for (auto& e : entries) {
        if (!DeleteRecordChecked(ops->Provs, e.get())) return false;
        TProvRec* copy = CloneProvRec(e.get());
        if (!copy) return false;
        copy->Id = kNoRecordId;
        op->Entries->Insert(copy);
      }
      return ops->Insert(op.get()) == 0;
    }
    // Any action number without a case of its own ends up here and deletes the entries, so a new
    // action needs its case above.
    case 7:
    default: {
      bool ok = true;
      for (auto& e : entries) ok = DeleteRecordChecked(ops->Provs, e.get()) && ok;
      return ok;
    }
  }
}

}  // namespace

// Repairs only what is marked kItemChosen: the entries when groupAction is 0, the groups
// otherwise. It ends at the first failure with earlier repairs already written, so it must run
// inside a transaction that can take them back.
bool FixProvErrors(TPlScetTable* chart, THozOpTable* ops, int groupAction, TFixAction action,
                   const unsigned char* oldCode, const unsigned char* newCode, TProvErrorLists& lists) {
  std::string_view from = oldCode ? V(oldCode) : std::string_view();
  if (groupAction == 0) {
    for (const TProvErrorItem& item : lists.Entries)
      if ((item.Flags & kItemChosen) && !FixEntry(chart, ops, action, from, newCode, item)) return false;
    return true;
  }
  for (const TProvErrorGroup& group : lists.Groups)
    if ((group.Flags & kItemChosen) && !FixGroup(ops, groupAction, group, lists)) return false;
  return true;
}

namespace {

// Runs one repair of entries as one transaction; false shown to the user.
bool FixProvInTransaction(TPlScetTable* chart, THozOpTable* ops, int groupAction, TFixAction action,
                          const unsigned char* oldCode, const unsigned char* newCode, TProvErrorLists& lists) {
  bool ok;
  ++gRepairWrites;
  {
    TQuietChart quiet;
    TAcctTransaction change({ops, ops->Provs, chart});
    // Opened inside the transaction and ended before it. The result of write.End goes into
    // change.End, so a failure there also fails the transaction.
    THozOpWrite write(ops);
    ok = change.Began() && write.Began() && FixProvErrors(chart, ops, groupAction, action, oldCode, newCode, lists);
    ok = write.End(ok);
    ok = change.End(ok);
  }
  return ok;
}

}  // namespace

// Marks the chosen rows, repairs them in one transaction and collects the same kind again. As with
// the accounts, the result is the new number of rows or kCountInterrupted, and the old row numbers
// no longer hold.
uint16_t RepairProvRows(TPlScetTable* chart, THozOpTable* ops, TProvErrorLists& lists, const std::vector<int>& rows,
                        int groupAction, TFixAction action, const unsigned char* oldCode,
                        const unsigned char* newCode, bool* failed) {
  for (auto& e : lists.Entries) e.Flags &= ~kItemChosen;
  for (auto& g : lists.Groups) g.Flags &= ~kItemChosen;
  for (int row : rows) {
    if (lists.Kind == 3) {
      if (row >= 0 && row < static_cast<int>(lists.Groups.size())) lists.Groups[row].Flags |= kItemChosen;
    } else if (row >= 0 && row < static_cast<int>(lists.Entries.size())) {
      lists.Entries[row].Flags |= kItemChosen;
    }
  }
  // Codes belong to Replace alone. Left in place, an old code would narrow Create to the entries
  // and sides that have it.
  if (action != TFixAction::Replace) oldCode = newCode = nullptr;
  bool ok = FixProvInTransaction(chart, ops, lists.Kind == 3 ? groupAction : 0, action, oldCode, newCode, lists);
  if (!ok) SayRepairFailed();
  if (failed) *failed = !ok;
  int kind = lists.Kind;
  if (!CollectProvErrors(ops, lists, kind)) return kCountInterrupted;
  return ProvRowCount(lists);
}

//--- The whole check

void SetAskReplaceChar(TAskReplaceChar ask) { gAskReplaceChar = ask; }

std::string IntegrityCheckName(int check) {
  static const uint16_t kNames[] = {18115, 18054, 18055, 18056, 18057, 18058};
  // Checks are numbered from 1, hence the shift; a number outside 1 to 6 gives an empty name.
  return check >= 1 && check <= 6 ? UiText(kNames[check - 1]) : std::string();
}

namespace {

bool BackupTable(TDbTable* table) {
  std::string file = TableFilePath(table), backup;
  if (file.empty() || !UniqueNumberedName(file, &backup)) return false;
  const char* driver = table->DriverKind == dkDbase ? "DBASE" : "PARADOX";
  // The table is closed for the copy and opened again whether the copy worked or not. A missing
  // file or backup name returns earlier, with the table still open.
  table->Close();
  bool ok = CopyTableForUpgrade(table->Db, file, driver, backup);
  table->Open(false);
  return ok;
}

std::string TimeText() {
  PStr text;
  FormatTimePicture(PStr("hh:mm:ss"), NowSeconds(), text);
  return std::string(text.View());
}

struct TRun {
  TIntegrityView& view;
  TIntegrityReport report;
  // Any value but 0 makes the main loop skip the checks that follow, and that includes
  // kCountInterrupted.
  uint16_t lastRemaining = 0;  // of the last check run
  uint16_t lastFound = 0;
  uint16_t total = 0;
  bool interrupted = false;
  // Kinds 1 and 3, collected in check 4's walk: valid while no repair wrote since.
  TProvErrorLists groupAccounts, outOfStep;
  // Value of gRepairWrites when the lists were collected. The counter never falls below 0, so -1
  // matches nothing.
  int collectedAt = -1;
  // Moves the list out, so each can be taken once. If a repair has written since the walk, the
  // answer is false and the caller has to walk the entries itself.
  bool Take(TProvErrorLists& from, TProvErrorLists& to) {
    if (collectedAt != gRepairWrites) return false;
    to = std::move(from);
    return true;
  }

  void Line(std::string_view text) { report.Line(text); }
  void State(int check, uint16_t id) { view.SetState(check, UiText(id)); }
  void Remaining(int check, uint16_t count, uint16_t repairedLine) {
    lastRemaining = count;
    if (count == 0) {
      State(check, 18060);
      Line(UiText(repairedLine));
      return;
    }
    view.SetState(check, WithNumber(18061, count));
    Line(WithNumber(18061, count));
    // The special count for an interrupted collection also marks the whole run as interrupted,
    // which changes the closing summary.
    if (count == kCountInterrupted) {
      State(check, 18062);
      interrupted = true;
    }
  }
  // The count a check found: none gives its state (and line); true when there are errors to list.
  bool Found(int check, size_t count, uint16_t noneLine, uint16_t foundLine) {
    // With nothing found lastRemaining becomes 0, which lets the next check run. A noneLine of 0
    // leaves the report without a line.
    lastFound = static_cast<uint16_t>(count);
    if (count == 0) {
      State(check, 18063);
      if (noneLine) Line(UiText(noneLine));
      lastRemaining = 0;
      return false;
    }
    total = static_cast<uint16_t>(total + count);
    Line(WithNumber(foundLine, static_cast<long>(count)));
    return true;
  }
  void Failed(int check) {
    State(check, 18062);
    // Not 0, so the checks after a failed one are skipped.
    lastRemaining = kCountInterrupted;
    interrupted = true;
  }
};

void ReportCodes(TRun& run, const std::vector<TCodeErrorItem>& list) {
  for (const TCodeErrorItem& item : list) run.Line(item.Code.View());
}

std::string Cut128(std::string text) {
  if (text.size() > 128) text.resize(128);
  return text;
}

void ReportEntries(TRun& run, const std::vector<TProvErrorItem>& list, size_t from, size_t count) {
  for (size_t i = from; i < from + count && i < list.size(); ++i)
    run.Line(Cut128(WithTexts(18110, std::string(list[i].Debit.View()), std::string(list[i].Credit.View()))));
}

void ReportEntryGroups(TRun& run, const TProvErrorLists& lists) {
  for (const TProvErrorGroup& g : lists.Groups) {
    if (g.OperNumb != -1)
      run.Line(Cut128(WithTexts(18111, std::to_string(g.OpPosition + 1), DateText(g.OpDate))));
    else
      run.Line(Cut128(UiText(18112)));
    ReportEntries(run, lists.Entries, g.First, g.Count);
  }
}

// Checks 2 and 3.
void RunScetCheck(TRun& run, int check) {
  TScetErrorLists lists;
  run.State(check, 18059);
  bool ok = true;
  if (check == 2) {
    // Blanks at the ends of the levels go without asking.
    TScetErrorLists blanks;
    // Blanks are trimmed before bad characters are looked for, so the list shown to the user holds
    // the codes as they stand after trimming.
    ok = CollectScetErrors(PlScetDb, PlOstDb, 2, blanks);
    if (ok && !blanks.Shown.empty()) {
      ++gRepairWrites;
      TQuietChart quiet;
      TAcctTransaction change({PlScetDb, PlOstDb, HozOpDb, HozOpDb->Provs});
      ok = change.Began() && FixScetErrors({PlScetDb, PlOstDb, HozOpDb}, false, {}, nullptr, ' ', blanks);
      ok = change.End(ok);
      if (!ok) SayRepairFailed();
    }
    run.Line(UiText(18080));
    ok = ok && CollectScetErrors(PlScetDb, PlOstDb, 1, lists);
  } else {
    run.Line(UiText(18084));
    // The group marks are brought up to date before the missing parents are collected; if that
    // fails, the check counts as failed.
    ok = UpdateGroupAccountMarks(PlScetDb) && CollectScetErrors(PlScetDb, PlOstDb, 0, lists);
  }
  if (!ok) return run.Failed(check);
  if (!run.Found(check, lists.Shown.size(), check == 2 ? 18083 : 18087, check == 2 ? 18081 : 18085)) return;
  ReportCodes(run, lists.Shown);
  run.Remaining(check, run.view.RepairScet(lists), check == 2 ? 18082 : 18086);
}

// Checks 4 and 5.
void RunProvCheck(TRun& run, int check) {
  TProvErrorLists lists;
  run.State(check, 18059);
  run.Line(UiText(check == 4 ? 18088 : 18092));
  bool ok;
  if (check == 4) {
    // One walk collects what checks 5 and 6 would look for as well.
    ok = CollectProvKinds(HozOpDb, {{0, &lists}, {1, &run.groupAccounts}, {3, &run.outOfStep}});
    // Remembers the state of the write counter at which the two spare lists are true. A repair
    // made in this check raises the counter and so discards them.
    run.collectedAt = ok ? gRepairWrites : -1;
  } else {
    // The marks come first because the list of entries on group accounts depends on them. If they
    // had to be changed, the counter has moved, Take refuses, and the entries are walked again.
    ok = UpdateGroupAccountMarks(PlScetDb) &&
         (run.Take(run.groupAccounts, lists) || CollectProvErrors(HozOpDb, lists, 1));
  }
  if (!ok) return run.Failed(check);
  if (!run.Found(check, lists.Entries.size(), check == 4 ? 18091 : 18094, check == 4 ? 18089 : 18093)) return;
  ReportEntries(run, lists.Entries, 0, lists.Entries.size());
  run.Remaining(check, run.view.RepairProv(lists), 18090);
}

// Check 6 in its two passes.
void RunGroupCheck(TRun& run) {
  constexpr int check = 6;
  run.State(check, 18059);
  run.Line(UiText(18095));
  TProvErrorLists lists;
  // A failure here is not reported yet: the second pass collects again and reports it then.
  if (run.Take(run.outOfStep, lists) || CollectProvErrors(HozOpDb, lists, 3)) {
    if (lists.Groups.empty()) {
      run.State(check, 18063);
      run.Line(UiText(18098));
      run.lastRemaining = 0;
      return;
    }
    int sameDate = 0;
    for (TProvErrorGroup& g : lists.Groups) {
      g.Flags &= ~kItemChosen;
      // Entries dated like their operation differ from it only in the number in date, so they are
      // put right without asking. Other dates and missing operations wait for the user.
      if (g.OperNumb != -1 && g.OpDate == g.Date) {
        g.Flags |= kItemChosen;
        ++sameDate;
      }
    }
    if (sameDate > 0) {
      run.Line(WithNumber(18096, sameDate));
      TProvErrorLists same = lists;
      // Only the groups are thinned out, in a copy. The entries stay whole, because each group's
      // First is an index into them, and the repair below uses the untouched lists.
      same.Groups.erase(std::remove_if(same.Groups.begin(), same.Groups.end(),
                                       [](const TProvErrorGroup& g) { return !(g.Flags & kItemChosen); }),
                        same.Groups.end());
      ReportEntryGroups(run, same);
      run.Line(UiText(18097));
      // Action 6 takes date and number from the operation. If it fails, these groups are still out
      // of step and appear again in the second pass.
      if (!FixProvInTransaction(PlScetDb, HozOpDb, 6, TFixAction::Replace, nullptr, nullptr, lists))
        SayRepairFailed();
    } else {
      run.Line(UiText(18098));
    }
  }
  run.Line(UiText(18099));
  if (!CollectProvErrors(HozOpDb, lists, 3)) return run.Failed(check);
  if (!run.Found(check, lists.Groups.size(), 0, 18100)) return;
  ReportEntryGroups(run, lists);
  run.Remaining(check, run.view.RepairProv(lists), 18090);
  UpdateGroupAccountMarks(PlScetDb);
}

}  // namespace

// Prepares the run (report, copies, locks), then makes the six checks in order and writes a
// summary. False means the checks did not start; true means they were gone through, even if errors
// remain or the user stopped them.
bool RunIntegrityChecks(TIntegrityView& view, bool backup, std::string* reportName) {
  if (!PlScetDb || !PlOstDb || !HozOpDb || !HozOpDb->Provs) return false;
  TRun run{view};
  PStr folder;
  GetDbFolder(HozOpDb->Db, folder);
  for (int i = 1; i <= 6; ++i) view.SetState(i, std::string());
  if (!run.report.Create(std::string(folder.View()))) {
    ShowInfoBox(nullptr, UiText(18105));
    return false;
  }
  if (reportName) *reportName = run.report.Name();
  run.Line(WithTexts(18078, DateText(TodayDayNum()), TimeText()));
  if (backup) {
    bool ok = true;
    {
      trw::TDbWaitWindow wait(1, 18108, 0x2001);
      // All four tables are tried even after a failure. The copies are made before the locks,
      // because BackupTable closes and reopens each table.
      for (TDbTable* t : {static_cast<TDbTable*>(HozOpDb->Provs), static_cast<TDbTable*>(HozOpDb),
                          static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb)})
        ok = BackupTable(t) && ok;
    }
    // Without its copies no repair may run: a repair never goes without a way back.
    if (!ok) {
      run.Line("Резервная копия не создана: проверка остановлена"_ru);
      ShowErrorBox(nullptr, "Резервная копия таблиц не создана. Проверка остановлена."_ru);
      return false;
    }
    run.Line(UiText(18079));
  }
  std::vector<TDbTable*> locked;
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                      static_cast<TDbTable*>(HozOpDb)}) {
    // All or nothing: if one table cannot be locked, those already locked are released and no
    // check runs.
    if (!LockTable(t, false)) {
      for (TDbTable* l : locked) l->UnlockTable();
      ShowInfoBox(nullptr, UiText(18072));
      return false;
    }
    locked.push_back(t);
  }
  if (EventNetDb) EventNetDb->ClearNoAsk();

  // Check 1.
  TDupCounters dup;
  run.State(1, 18059);
  run.Line(UiText(18107));
  {
    std::pair<TDbTable*, uint16_t> tables[] = {{HozOpDb, 18069}, {HozOpDb->Provs, 18070}, {PlScetDb, 18106},
                                               {PlOstDb, 18106}};
    for (auto [table, title] : tables) {
      trw::TDbWaitWindow wait(1, title, 0x2001);
      RenumberDuplicateIds(table, &run.report, dup);
    }
  }
  if (dup.Fixed + dup.Remaining == 0) {
    run.State(1, 18063);
    run.Line(UiText(18083));
  } else {
    if (dup.Fixed > 0) {
      run.Line(WithNumber(18116, dup.Fixed));
      run.State(1, 18060);
    }
    if (dup.Remaining > 0) {
      view.SetState(1, WithNumber(18061, dup.Remaining));
      run.Line(WithNumber(18061, dup.Remaining));
    }
  }
  run.Line("");
  if (EventNetDb) EventNetDb->ClearNoAsk();
  run.lastRemaining = dup.Remaining;
  run.lastFound = static_cast<uint16_t>(dup.Fixed + dup.Remaining);
  // Later checks and repairs find records by their keys, so they do not start while some keys are
  // still shared.
  if (dup.Remaining > 0) {
    ShowErrorBox(nullptr, UiText(18107) + ":\r" + WithNumber(18061, dup.Remaining));
  } else {
    if (dup.Fixed > 0) ShowInfoBox(nullptr, UiText(18107) + ":\r" + WithNumber(18116, dup.Fixed));
    for (int check = 2; check <= 6 && !view.Stopped(); ++check) {
      // A skipped check leaves lastRemaining as it is, so one check with errors left holds back
      // all those after it: if check 3 leaves 2, checks 4, 5 and 6 only get the skipped state.
      if (run.lastRemaining != 0) {
        run.State(check, 18064);
        continue;
      }
      if (check <= 3) RunScetCheck(run, check);
      else if (check <= 5) RunProvCheck(run, check);
      else RunGroupCheck(run);
    }
  }
  run.Line("");
  std::string summary;
  // A stop or an interruption is told first, since the number of remaining errors says little
  // about a run that did not finish.
  if (view.Stopped() || run.interrupted)
    summary = WithNumber(18102, run.lastFound);
  else if (run.lastRemaining != 0)
    summary = WithNumber(18101, run.lastRemaining);
  else
    summary = UiText(18103);
  run.Line(summary);
  ShowInfoBox(nullptr, summary + "\r\n\r\n" + UiText(18104) + run.report.Name());
  run.Line(WithTexts(18109, DateText(TodayDayNum()), TimeText()));
  run.report.Close();
  for (TDbTable* l : locked) l->UnlockTable();
  return true;
}
