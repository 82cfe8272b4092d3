/*
 * Moves the chart with its balances, or the operations with their entries, between the database
 * tables and dBASE files. An export checks the user's right, walks the table, fills one reused
 * file record at a time and lets TDbfTarget decide which file is written and whether it is put in
 * place. An import works in two phases: the file is read and checked into memory and closed, and
 * only then does a TExchangeLoad write the rows, with End deciding whether they stay. The layouts,
 * the writing helpers and the reading code share their field names and widths, so a change to one
 * has to be carried to the others.
 */
#include "accounting/exchange/DbfExchange.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "accounting/OstCache.h"
#include "accounting/TTableCacheGuard.h"
#include "accounting/Turnovers.h"
#include "accounting/exchange/ShpFiles.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/Users.h"

namespace {

constexpr uint16_t kCmdImport = 194;
constexpr uint16_t kCmdExport = 195;
constexpr int kDbfNameWidth = 200;
constexpr int kDbfCommentWidth = 250;
constexpr int kDbfLineWidth = 50;
constexpr uint16_t kWaitStopButton = 0x8000;

// Takes a length-prefixed text: byte 0 holds the length and the characters follow. Null gives an
// empty string. A text of 230 characters cut with n = 200 gets the length byte 200 and the first
// 200 characters.
PStr CutText(const unsigned char* text, int n) {
  PStr out;
  int len = text ? std::min<int>(text[0], n) : 0;
  out.b[0] = static_cast<unsigned char>(len);
  if (len) memcpy(out.b + 1, text + 1, len);
  return out;
}

PStr FileText(const std::string& name) { return PStr(name); }

// The failure of a load at a record (1-based): nothing was changed.
void ShowBadRecord(const std::string& file, int32_t record) {
  PStr text;
  FormatPStr2(PStr(trw::UiText(14978)), FileText(file), PStr(std::to_string(record)), text);
  ShowErrorBox(nullptr, text.View());
}

void ShowNotOurFile(const std::string& file) {
  PStr text;
  FormatPStr1(PStr(trw::UiText(14351)), FileText(file), text);
  ShowErrorBox(nullptr, text.View());
}

// The engine knows a dBASE file by its extension: the new file is "~name.DBF" beside the target.
std::string WorkName(const std::string& target) {
  // Only the name after the last separator gets the "~", so the work file stays in the target's
  // folder: "C:\out\ops.dbf" gives "C:\out\~ops.DBF". A name without a folder is prefixed from its
  // first character.
  size_t slash = target.find_last_of("\\/:");
  size_t at = slash == std::string::npos ? 0 : slash + 1;
  return ReplaceExt(target.substr(0, at) + "~" + target.substr(at), "DBF");
}

// A new file is written under a temporary name and put in place when whole;
// appending writes into the file itself.
class TDbfTarget {
 public:
  TDbfTarget(const std::string& fileName, bool append)
      : target_(ExpandPath(fileName)), append_(append), work_(append ? target_ : WorkName(target_)) {
    // Removes a work file left under the same name before the table object creates its own.
    if (!append_) DeleteFileA(work_.c_str());
  }
  ~TDbfTarget() {
    // Covers every way out without a successful Finish: a table that does not open, a failed
    // record or a stopped export. When appending, work_ is the user's own file and must not be
    // deleted.
    if (!append_ && !done_) DeleteFileA(work_.c_str());
  }
  const std::string& Work() const { return work_; }
  uint8_t Type() const { return append_ ? kDbfAppend : kDbfRecreate; }
  // Call after the table object is gone, so that the file is closed.
  bool Finish(bool written) {
    // When appending there is nothing to move, because the records went straight into the target;
    // the answer is simply whether the writing succeeded.
    if (append_ || !written) return written;
    done_ = PutFileInPlace(target_, work_, true);
    return done_;
  }

 private:
  // Members are initialized in the order of declaration, and work_ is computed from target_ and
  // append_, so it has to stay below them.
  std::string target_;
  bool append_;
  std::string work_;
  bool done_ = false;
};

// Called after the load has ended, whether it was stored or not, so that neither the cursors nor
// the cached figures keep what was seen during the transaction. Either table may be null.
void AfterLoad(TDbTable* a, TDbTable* b) {
  if (a) RereadCursors(a);
  if (b) RereadCursors(b);
  DropFiguresAfterWrite();
}

//--- The chart

struct TChartRow {
  std::unique_ptr<TScetRec> account;
  TOstValues balance;
  bool hasBalance = false;
};

// Sets every field for each account, because the caller passes the same record object again and
// again. The chain stops at the first field that cannot be set, which fails the whole export. An
// account without a balance record is written with the default values.
bool FillScetRecord(TDbfRec* rec, TScetRec* account, TPlOstTable* balances) {
  TOstValues values;
  if (std::unique_ptr<TOstRec> ost{FindOst(balances, account->Code)}) {
    values.Sum = ost->Sum;
    values.Qty = ost->Qty;
  }
  bool qty = (account->Flags & sfQuantity) != 0;
  double sum = values.Sum / 100.0;
  double value = qty ? values.Qty : 0;
  // The unit price comes from the balance: 1250000 kopecks is 12500.00, and with a quantity of 50
  // that gives 250. A zero quantity would divide by zero, so it gives 0 and leaves the fixed price
  // to step in below.
  double price = qty && value != 0 ? sum / value : 0;
  if (price == 0 && HasFixedPrice(account)) price = GetFixedPrice(account);
  return SetDbfText(rec, "COD", account->Code) && SetDbfText(rec, "NAME", CutText(account->Name, kDbfNameWidth)) &&
         SetDbfLogical(rec, "IN_ACTIV", account->Flags & 0x01) && SetDbfLogical(rec, "IN_PASSIV", account->Flags & 0x02) &&
         SetDbfLogical(rec, "VALUE_FLAG", qty) && SetDbfLogical(rec, "ISFIXCENA", account->PriceKind == 1) &&
         SetDbfNumber(rec, "INIT_SUM", sum) && SetDbfText(rec, "ITEM_NAME", account->Unit) &&
         SetDbfNumber(rec, "PRICE", price) && SetDbfNumber(rec, "VALUE", value) &&
         SetDbfLogical(rec, "ANALYT", (account->Flags & sfAnalytic) != 0);
}

// One chart record as an account and its balance; false for a code the chart cannot hold.
bool ReadScetRecord(TDbfRec* rec, TChartRow& row) {
  PStr code, name, unit;
  GetDbfText(rec, "COD", code);
  // Normalized before the check, so that the code is judged and stored in the same form.
  NormalizeScetCode(code);
  if (!IsValidScetCode(code)) return false;
  row.account.reset(NewScetRec(code, 0, PStr()));
  if (!row.account) return false;
  TScetRec* a = row.account.get();
  // Only the code is required. A name, flag or unit that cannot be read leaves the new account as
  // NewScetRec made it, so files with fewer columns still load.
  if (GetDbfText(rec, "NAME", name)) a->Name = CutText(name, kDbfNameWidth);
  bool flag = false;
  if (GetDbfLogical(rec, "IN_ACTIV", flag) && flag) a->Flags |= 0x01;
  if (GetDbfLogical(rec, "IN_PASSIV", flag) && flag) a->Flags |= 0x02;
  if (GetDbfLogical(rec, "VALUE_FLAG", flag) && flag) a->Flags |= sfQuantity;
  if (GetDbfLogical(rec, "ISFIXCENA", flag) && flag) a->PriceKind = 1;
  double sum = 0, value = 0, price = 0;
  GetDbfNumber(rec, "INIT_SUM", sum);
  GetDbfNumber(rec, "VALUE", value);
  // NaN compares false with any limit, so finiteness needs its own test. The bound keeps the
  // conversion in range: 1e15 becomes 1e17 kopecks, below the 64-bit limit of about 9.2e18.
  if (!std::isfinite(sum) || !std::isfinite(value) || std::fabs(sum) > 1e15) return false;
  row.balance.Sum = MoneyToKopecks(sum);
  row.balance.Qty = value;
  // Decided on the converted kopecks, not on the number in the file. An account with neither sum
  // nor quantity gets no balance record.
  row.hasBalance = row.balance.Sum != 0 || value != 0;
  // The price is derived from the balance first, because the PRICE column holds only two decimals:
  // 100.00 for 3 units is written there as 33.33. PRICE is used when the balance yields 0, as it
  // does when nothing is in stock. This needs the ISFIXCENA flag and the balance read above.
  if (a->PriceKind == 1) {
    a->FixedPrice = PriceFromSum(value, row.balance.Sum);
    if (a->FixedPrice == 0 && GetDbfNumber(rec, "PRICE", price) && std::isfinite(price)) a->FixedPrice = price;
  }
  // The 3 is the width of ITEM_NAME in ScetDbfLayout.
  if (GetDbfText(rec, "ITEM_NAME", unit)) a->Unit = CutText(unit, 3);
  if (GetDbfLogical(rec, "ANALYT", flag) && flag) a->Flags |= sfAnalytic;
  return true;
}

//--- Operations

bool FillOpFields(TDbfRec* rec, THozOpRec* op, int32_t number) {
  PStr document, uuid;
  GetDocumentText(op, document);
  GetHozOpUuidText(op, uuid);
  return SetDbfNumber(rec, "OPER_NUMB", number) && SetDbfNumber(rec, "WORK_PLACE", op->WorkPlace) &&
         SetDbfDate(rec, "DATE", op->Date) && SetDbfText(rec, "DOCUMENT", document) &&
         SetDbfText(rec, "COMMENT", CutText(op->Content, kDbfCommentWidth)) && SetDbfText(rec, "UUID", uuid);
}

// The operation's own fields are set once, and the loop then replaces only the entry fields before
// each append. This relies on rec keeping its values after it is appended. An operation with three
// entries gives three records with the same number and date, which is how the import groups them
// again.
bool WriteOpRecords(THozOpDbfTable* table, TDbfRec* rec, THozOpRec* op, int32_t number) {
  if (!FillOpFields(rec, op, number)) return false;
  // An operation without entries still gets one record, with empty accounts and zero amounts. The
  // import takes exactly that combination as an operation with no entry.
  if (!op->Entries || op->Entries->Count == 0) {
    return SetDbfText(rec, "DEBIT", nullptr) && SetDbfText(rec, "CREDIT", nullptr) && SetDbfNumber(rec, "SUM", 0) &&
           SetDbfNumber(rec, "VALUE", 0) && SetDbfLogical(rec, "FROZEN", AllProvSwitchedOff(op)) &&
           AppendDbfRecord(table, rec);
  }
  for (int32_t i = 0; i < op->Entries->Count; ++i) {
    TProvRec* p = op->Entries->Entry(i);
    if (!(SetDbfText(rec, "DEBIT", CutText(p->Debit, kProvCodeMax)) &&
          SetDbfText(rec, "CREDIT", CutText(p->Credit, kProvCodeMax)) && SetDbfNumber(rec, "SUM", p->Sum / 100.0) &&
          SetDbfNumber(rec, "VALUE", p->Qty) && SetDbfLogical(rec, "FROZEN", (p->Flags & kProvSwitchedOff) != 0) &&
          AppendDbfRecord(table, rec)))
      return false;
  }
  return true;
}

// The stored code of an account the chart holds; the code as written otherwise.
void ResolveCode(const PStr& written, PStr& code, bool& known, bool& qty) {
  // An empty code is not looked up and counts as unknown. An unknown code is passed on as written,
  // so that the journal's write can refuse it and name it.
  std::unique_ptr<TScetRec> account(written.Len() ? FindScet(written) : nullptr);
  known = account != nullptr;
  qty = account && (account->Flags & sfQuantity);
  code = account ? CutText(account->Code, kProvCodeMax) : written;
}

bool ValidDate(DayNum date) { return date != kNoDate && date <= 65378; }

// Empties the journal inside a load; only a user who sees all of it may.
bool EmptyJournal(THozOpTable* ops) {
  // The DELETE below has no condition, so it would also remove operations that a restricted user
  // cannot see.
  if (IsWorkPlaceRestricted() || IsJournalRestricted()) {
    ShowErrorBox(nullptr, trw::UiText(11000));
    return false;
  }
  // Entries go before the operations they belong to. A missing entry table ends the attempt before
  // anything is deleted, since it comes first in the list. The statements run inside the caller's
  // transaction, so a failure halfway is undone by its End.
  for (TDbTable* t : {static_cast<TDbTable*>(ops->Provs), static_cast<TDbTable*>(ops)}) {
    std::string name;
    if (!t || !GetTableName(t, name)) return false;
    const std::string sql = "DELETE FROM " + name;
    if (!ExecTableSql(t, sql.c_str(), kNoRecordId)) return false;
    RereadCursors(t);
  }
  SetSwitchedOffOps(ops, false);
  return true;
}

}  // namespace

//--- Layouts

TDbfField* ScetDbfLayout() {
  // NewDbfField takes the list built so far as its last argument and puts the new field in front,
  // so the calls run from the last column to the first: COD, made last, heads the record.
  TDbfField* f = NewDbfField("ANALYT", kDbfLogical, 1, 0);
  f = NewDbfField("VALUE", kDbfNumber, 15, 3, f);
  f = NewDbfField("PRICE", kDbfNumber, 15, 2, f);
  f = NewDbfField("ITEM_NAME", kDbfChar, 3, 0, f);
  f = NewDbfField("INIT_SUM", kDbfNumber, 15, 2, f);
  f = NewDbfField("ISFIXCENA", kDbfLogical, 1, 0, f);
  f = NewDbfField("VALUE_FLAG", kDbfLogical, 1, 0, f);
  f = NewDbfField("IN_PASSIV", kDbfLogical, 1, 0, f);
  f = NewDbfField("IN_ACTIV", kDbfLogical, 1, 0, f);
  f = NewDbfField("NAME", kDbfChar, kDbfNameWidth, 0, f);
  return NewDbfField("COD", kDbfChar, kProvCodeMax, 0, f);
}

// Built back to front like the chart's layout, so OPER_NUMB is the first column.
TDbfField* HozOpDbfLayout(THozOpTable* ops, bool withCommentLines) {
  TDbfField* f = NewDbfField("FROZEN", kDbfLogical, 1, 0);
  f = NewDbfField("VALUE", kDbfNumber, 15, 3, f);
  f = NewDbfField("SUM", kDbfNumber, 15, 2, f);
  f = NewDbfField("CREDIT", kDbfChar, kProvCodeMax, 0, f);
  f = NewDbfField("DEBIT", kDbfChar, kProvCodeMax, 0, f);
  f = NewDbfField("UUID", kDbfChar, 32, 0, f);
  if (withCommentLines) {
    f = NewDbfField("COMMENT_2", kDbfChar, kDbfLineWidth, 0, f);
    f = NewDbfField("COMMENT_1", kDbfChar, kDbfLineWidth, 0, f);
  }
  f = NewDbfField("COMMENT", kDbfChar, kDbfCommentWidth, 0, f);
  // The document column follows the journal's own width, with a default when there is no table. A
  // dBASE character field holds at most 254 characters, and the cap also keeps the cast to a byte
  // from wrapping.
  uint16_t docWidth = ops ? GetDocNumLen(ops) : kDocHeadMax;
  f = NewDbfField("DOCUMENT", kDbfChar, static_cast<uint8_t>(std::min<int>(docWidth, 254)), 0, f);
  f = NewDbfField("DATE", kDbfDate, 8, 0, f);
  f = NewDbfField("WORK_PLACE", kDbfNumber, 3, 0, f);
  return NewDbfField("OPER_NUMB", kDbfNumber, 6, 0, f);
}

TDbfField* TScetDbfTable::DbfLayout() { return ScetDbfLayout(); }
TDbfField* THozOpDbfTable::DbfLayout() { return HozOpDbfLayout(Ops, Type == kDbfAppend); }

bool CheckExchangeRight(bool load) {
  // Both are needed: the permission for this command and the maintenance right.
  if (IsCommandAllowed(load ? kCmdImport : kCmdExport) && HasUserRight(urMaintenance)) return true;
  ShowErrorBox(nullptr, trw::UiText(14979));
  return false;
}

//--- The chart

bool ExportScetDbf(const std::string& fileName, TPlScetTable* chart, TPlOstTable* balances, bool append) {
  if (!CheckExchangeRight(false) || !chart || !balances) return false;
  TDbfTarget target(fileName, append);
  bool written = false;
  {
    // The block ends the table's life before Finish, which can move the file only once it is
    // closed. On an early return the table also goes first, being declared after target, so the
    // work file is closed before target's destructor deletes it.
    std::unique_ptr<TScetDbfTable> table(
        NewDbfTable<TScetDbfTable>(chart->Db, PStr(target.Work()), target.Type()));
    if (!table || !EnsureDbfOpen(table.get())) return false;
    std::unique_ptr<TDbfRec> rec(NewDbfRecord());
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(chart)), 14347, 0);
    int32_t done = 0;
    bool failed = false;
    int32_t walk = ForEachRecord(chart, [&](TDbRecord* r) {
      auto* account = static_cast<TScetRec*>(r);
      failed = !FillScetRecord(rec.get(), account, balances) || !AppendDbfRecord(table.get(), rec.get());
      wait.Step(++done);
      return failed;
    });
    // ForEachRecord answers -1 when it ran to the end, so a walk that broke off on a read error
    // does not pass for a whole file.
    written = !failed && walk == -1;
  }
  return target.Finish(written);
}

bool ImportScetDbf(const std::string& fileName, TPlScetTable* chart, TPlOstTable* balances, bool replace) {
  if (!CheckExchangeRight(true) || !chart || !balances) return false;
  const std::string name = ExpandPath(fileName);
  std::vector<TChartRow> rows;
  {
    std::unique_ptr<TDbfTable> table(NewDbfTable<TDbfTable>(chart->Db, PStr(name), kDbfReadOnly));
    if (!table || !EnsureDbfOpen(table.get())) return false;
    uint8_t type = 0;
    // A character field COD is what marks the file as a chart; the other columns are not checked
    // here.
    if (!FindDbfField(table.get(), PStr("COD"), type) || type != kDbfChar) {
      ShowNotOurFile(name);
      return false;
    }
    int32_t count = GetDbfRecordCount(table.get());
    trw::TDbWaitWindow wait(count, 14346, 0);
    TDbfRec* rec = nullptr;
    while (ReadNextDbfRecord(table.get(), rec)) {
      // Each read hands over a new record, freed at the end of the pass, also on the early
      // returns.
      std::unique_ptr<TDbfRec> owned(rec);
      TChartRow row;
      if (!ReadScetRecord(rec, row)) {
        // DbfPosition counts from 0, the message from 1.
        ShowBadRecord(name, rec->DbfPosition + 1);
        return false;
      }
      rows.push_back(std::move(row));
      wait.Step(static_cast<int32_t>(rows.size()));
    }
    // The read loop ends the same way at the end of the file and on a read error, so the number of
    // rows tells them apart: 40 rows out of 50 reports record 41.
    if (static_cast<int32_t>(rows.size()) != count) {
      ShowBadRecord(name, static_cast<int32_t>(rows.size()) + 1);
      return false;
    }
  }
  // Asked only after the whole file was read and found good, and before the transaction begins.
  if (replace && !AskReplaceNow()) return false;
  TExchangeLoad load(chart, replace ? HozOpDb : nullptr);
  bool ok = load.Began() && (!replace || load.EmptyTables());
  int32_t at = 0;
  // The counter is raised after a failed row too, before the condition stops the loop. If rows[4]
  // fails, at ends as 5, which is the record's number in the file.
  for (; ok && at < static_cast<int32_t>(rows.size()); ++at) {
    TChartRow& row = rows[at];
    // The account goes in before its balance, which is stored for that account.
    ok = WriteScetOverExisting(chart, nullptr, row.account.get(), false) &&
         (!row.hasBalance || PutOstValues(balances, row.account.get(), row.balance, false));
  }
  bool stored = load.End(ok);
  AfterLoad(chart, balances);
  // With at still 0 the load failed before its first row, so there is no record to name.
  if (!stored && at > 0) ShowBadRecord(name, at);
  return stored;
}

//--- Operations

bool ExportHozOpDbf(const std::string& fileName, TPlScetTable* chart, THozOpTable* ops, bool append, bool viewOnly) {
  if (!CheckExchangeRight(false) || !ops) return false;
  TDbfTarget target(fileName, append);
  bool written = false;
  {
    // Ops has to be set while the object is being constructed, because DbfLayout asks it for the
    // document width when the new file is laid out.
    std::unique_ptr<THozOpDbfTable> table(trw::ConstructObj<THozOpDbfTable>(
        [&](THozOpDbfTable& t) {
          t.Ops = ops;
          return true;
        },
        ops->Db, PStr(target.Work()), target.Type()));
    if (!table || !EnsureDbfOpen(table.get())) return false;
    std::unique_ptr<TDbfRec> rec(NewDbfRecord());
    int32_t total = viewOnly ? GetViewCount(ops) : static_cast<int32_t>(GetRecordCount(ops));
    trw::TDbWaitWindow wait(total, 14347, kWaitStopButton);
    int32_t number = 0;
    bool failed = false;
    auto one = [&](THozOpRec* op) {
      failed = !WriteOpRecords(table.get(), rec.get(), op, ++number);
      // A press of the stop button counts as a failure, so a half-written new file is dropped
      // instead of replacing the old one.
      if (!wait.Step(number)) failed = true;
      return failed;
    };
    if (viewOnly) {
      for (int32_t i = 0; i < total && !failed; ++i) {
        std::unique_ptr<TDbRecord> r(GetRecordAt(ops, i, 0));
        // The cast turns both a record that could not be read and one of another type into null,
        // and either ends the export as failed.
        auto* op = dynamic_cast<THozOpRec*>(r.get());
        if (!op) failed = true;
        else one(op);
      }
      written = !failed;
    } else {
      int32_t walk = ForEachRecord(ops, [&](TDbRecord* r) { return one(static_cast<THozOpRec*>(r)); });
      written = !failed && walk == -1;
    }
  }
  return target.Finish(written);
}

bool ImportHozOpDbf(const std::string& fileName, TPlScetTable* chart, THozOpTable* ops, bool replace) {
  if (!CheckExchangeRight(true) || !chart || !ops) return false;
  const std::string name = ExpandPath(fileName);
  std::vector<std::unique_ptr<THozOpRec>> read;
  std::vector<int32_t> firstRecords;  // of each operation, for the report
  {
    std::unique_ptr<TDbfTable> table(NewDbfTable<TDbfTable>(ops->Db, PStr(name), kDbfReadOnly));
    if (!table || !EnsureDbfOpen(table.get())) return false;
    uint8_t type = 0;
    if (!FindDbfField(table.get(), PStr("DATE"), type) || type != kDbfDate) {
      ShowNotOurFile(name);
      return false;
    }
    bool hasNumber = FindDbfField(table.get(), PStr("OPER_NUMB"), type);
    int32_t count = GetDbfRecordCount(table.get());
    trw::TDbWaitWindow wait(count, 14346, kWaitStopButton);
    THozOpRec* op = nullptr;
    double lastNumber = 0;
    int32_t records = 0;
    firstRecords.clear();
    TDbfRec* rec = nullptr;
    while (ReadNextDbfRecord(table.get(), rec)) {
      std::unique_ptr<TDbfRec> owned(rec);
      ++records;
      // Without an OPER_NUMB column every record gets a number of its own, so each becomes a
      // separate operation with at most one entry.
      double number = lastNumber + 1;
      if (hasNumber) {
        GetDbfNumber(rec, "OPER_NUMB", number);
        number = std::round(number);
      }
      DayNum date = kNoDate;
      GetDbfDate(rec, "DATE", date);
      if (!ValidDate(date) || !std::isfinite(number)) {
        ShowBadRecord(name, records);
        return false;
      }
      // A change of number or date starts a new operation. Numbers 1, 1, 2 on one date give two
      // operations, with two records and one. Only neighbouring records are joined: a number that
      // returns later in the file opens another operation.
      if (!op || number != lastNumber || date != op->Date) {
        read.emplace_back(NewHozOpRec(date));
        firstRecords.push_back(records);
        op = read.back().get();
        if (!op) return false;
        double workPlace = 0;
        // A work place outside 1 to 255 does not fit the byte and leaves the value of the new
        // record.
        if (GetDbfNumber(rec, "WORK_PLACE", workPlace) && workPlace >= 1 && workPlace <= 255)
          op->WorkPlace = static_cast<uint8_t>(std::lround(workPlace));
      }
      lastNumber = number;
      PStr text;
      // The operation's fields are repeated on its records, so the first record that has a
      // document or a comment supplies it and later ones do not overwrite it.
      if (HasNoDocument(op) && GetDbfText(rec, "DOCUMENT", text)) SetDocumentText(op, text);
      if ((!op->Content || op->Content[0] == 0) && GetDbfText(rec, "COMMENT", text) && text.Len())
        SetHeapPStr(op->Content, text);
      PStr l0, l1, l2;
      HozOpCommentLine(op, 0, l0);
      HozOpCommentLine(op, 1, l1);
      HozOpCommentLine(op, 2, l2);
      PStr c1, c2;
      // The two-column comment is only a fallback for when COMMENT gave no text. COMMENT_2 is
      // joined as a second line, and only when COMMENT_1 is filled.
      if (!l0.Len() && !l1.Len() && !l2.Len() && GetDbfText(rec, "COMMENT_1", c1) && c1.Len()) {
        std::string comment(c1.View());
        if (GetDbfText(rec, "COMMENT_2", c2) && c2.Len()) comment += "\r\n" + std::string(c2.View());
        SetHeapPStr(op->Content, PStr(comment));
      }
      if (!op->Uuid && GetDbfText(rec, "UUID", text)) {
        // An identifier that cannot be taken over is replaced by a fresh one at once; an operation
        // without any gets its own after the loop.
        if (!SetHozOpUuidText(op, text)) AssignHozOpUuid(op);
      }
      PStr debit, credit;
      double sum = 0, value = 0;
      bool frozen = false;
      GetDbfText(rec, "DEBIT", debit);
      GetDbfText(rec, "CREDIT", credit);
      GetDbfNumber(rec, "SUM", sum);
      GetDbfNumber(rec, "VALUE", value);
      GetDbfLogical(rec, "FROZEN", frozen);
      if (!std::isfinite(sum) || !std::isfinite(value) || std::fabs(sum) > 1e15) {
        ShowBadRecord(name, records);
        return false;
      }
      debit = CutText(debit, kProvCodeMax);
      credit = CutText(credit, kProvCodeMax);
      if (debit.Len() || credit.Len() || sum != 0 || value != 0) {
        TProvRec* p = NewProvRec();
        if (!p) return false;
        bool knownD = false, knownC = false, qtyD = false, qtyC = false;
        ResolveCode(debit, p->Debit, knownD, qtyD);
        ResolveCode(credit, p->Credit, knownC, qtyC);
        // The quantity is dropped only when both accounts are known and neither keeps quantities.
        // With one side unknown it is kept, since the chart cannot say that it is meaningless.
        p->Qty = (!knownD || !knownC || qtyD || qtyC) ? value : 0;
        p->Sum = MoneyToKopecks(sum);
        if (frozen) p->Flags |= kProvSwitchedOff;
        op->Entries->Insert(p);
      }
      // Stopping here is harmless to the data: nothing has been written yet.
      if (!wait.Step(records)) return false;
    }
    if (records != count) {
      ShowBadRecord(name, records + 1);
      return false;
    }
  }
  // The journal keeps every operation's identifier unique: one without gets a fresh one.
  for (auto& op : read) {
    PStr id;
    GetHozOpUuidText(op.get(), id);
    if (!id.Len() && !AssignHozOpUuid(op.get())) return false;
  }
  if (replace && !AskReplaceNow()) return false;
  TExchangeLoad load(chart, ops);
  bool ok = load.Began() && (!replace || EmptyJournal(ops));
  int32_t at = 0;
  {
    // Every entry's accounts are checked against the chart: from a copy in memory.
    TTableCacheGuard held(true, false);
    for (; ok && at < static_cast<int32_t>(read.size()); ++at) ok = AppendHozOp(ops, read[at].get()) == 0;
  }
  // An entry on an account the chart lacks or on a group is refused by the
  // write itself; its reason names the account.
  const std::string refusal = ok ? std::string() : HozOpWriteRefusal();
  bool stored = load.End(ok);
  AfterLoad(ops, ops->Provs);
  if (!stored && !refusal.empty()) ShowErrorBox(nullptr, refusal);
  else if (!stored && at > 0)
    ShowBadRecord(name, at <= static_cast<int32_t>(firstRecords.size()) ? firstRecords[at - 1] : 1);
  return stored;
}
