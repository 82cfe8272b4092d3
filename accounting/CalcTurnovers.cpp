// The turnover walk. Three ways lead to the same figures:
// - the walk over entries: PROVOD alone in its index order, when no
//   operation record is needed;
// - set-based: two grouped SQL queries over PROVOD, where nothing but the
//   figures is wanted (kept to check the walk against; at 700,000 entries the
//   walk takes less time than SQLite's grouping);
// - the walk over operations: the journal or its view with the entries of
//   each operation, for visitors, checks and restricted users;
// - the walk over one account's entries, read through the account indexes,
//   for a visitor of one account (and its sub-accounts) over the whole journal:
//   the figures of that account alone, its entries met as the walk over
//   operations meets them.
// A walk that is stopped, ends early or meets operations out of order fails
// and leaves no turnover cache. Every way counts an entry only while its
// operation's row is there: an entry left without one is in no journal.
#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "accounting/AccountEntries.h"
#include "accounting/AcctTexts.h"
#include "accounting/EntryWalk.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/TTableCacheGuard.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/PendingWarnings.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/ProgramSettings.h"
#include "database/TCodeTable.h"
#include "database/Users.h"

TTurnoverPath TurnoverPathOverride = TTurnoverPath::Auto;

namespace {

void AppendCut(std::string& text, std::string_view more, size_t maximum = 255) {
  text.append(more.substr(0, maximum > text.size() ? maximum - text.size() : 0));
}

// The opening balance (opening) or the turnover of one side of an account.
bool AddToAccount(const unsigned char* code, Kopecks sum, double qty, bool credit, bool opening) {
  TTurnoverRec r;
  if (!GetTurnoverRecord(code, r, 0)) r = TTurnoverRec{};
  if (opening) {
    r.OpenSum += credit ? -sum : sum;
    r.OpenQty += credit ? -qty : qty;
  } else if (credit) {
    r.CreditSum += sum;
    r.CreditQty += qty;
  } else {
    r.DebitSum += sum;
    r.DebitQty += qty;
  }
  return PutTurnoverRecord(code, r);
}

// Reads a table in its main order on a cursor of its own.
class TTableReader {
 public:
  TTableReader(TDbTable* table, uint16_t readMode) : table_(table), mode_(readMode) {
    DbeCursor* main = GetMainCursor(table);
    if (main && CheckTableResult(table, trw::GuardDb([&] { return DbeCloneCursor(main, true, true, &cursor_); },
                                                     uint16_t(kDbErrException))))
      ok_ = CheckTableResult(table, trw::GuardDb([&] { return DbeSetToBegin(cursor_); }, uint16_t(kDbErrException)));
  }
  ~TTableReader() { CloseCursor(cursor_); }
  TTableReader(const TTableReader&) = delete;
  TTableReader& operator=(const TTableReader&) = delete;
  bool Ok() const { return ok_; }
  TDbRecord* Next() { return ok_ ? ReadCursorRecord(table_, cursor_, 2, mode_, 0) : nullptr; }

 private:
  TDbTable* table_;
  uint16_t mode_;
  DbeCursor* cursor_ = nullptr;
  bool ok_ = false;
};

class TTurnoverWalk {
 public:
  DayNum From, To;
  bool Compute;
  TTurnoverVisitor* Visitor;
  bool HasCallback = false, PairRestrict = false, PairsOn = false;
  TPairTurnoverSink* Pairs;
  bool CheckNegative = false, CheckEntries = false;
  std::unique_ptr<TScetCodeList> Warned;
  // The stop position as a place in the journal: date, number in date, entry.
  bool HasStop = false, StopOpFound = false;
  DayNum StopDate = kNoDate;
  uint16_t StopNumInDate = 0;
  int32_t StopIndex = 0;
  bool Fast = false;
  bool Scoped = false;  // one account's entries only: the figures of that account
  // Accounts an account's walk looks up one by one; more, and the chart is read whole.
  static constexpr long kFewAccounts = 32;

  // The entry at hand.
  int32_t CurOper = -1, Counter = 0, Position = 0, EntryIndex = 0, EntryCounter = 0;
  DayNum Date = kNoDate;
  uint16_t NumInDate = 0;
  THozOpRec* Op = nullptr;                // the operation of the entry, when at hand
  std::unique_ptr<THozOpRec> FetchedOp;   // read by its number in the walk over entries
  TScetRec *DebitAcc = nullptr, *CreditAcc = nullptr;  // the entry's, from Accounts
  // Every account met, found once: the chart stays as it is during the walk.
  std::unordered_map<std::string, std::unique_ptr<TScetRec>> Accounts;
  bool StopReached = false;
  trw::TDbWaitWindow* Wait = nullptr;

  TTurnoverWalk(DayNum from, DayNum to, uint16_t mode, TTurnoverVisitor* visitor, const TStopPosition* stop,
                TPairTurnoverSink* pairs)
      : From(from), To(to), Compute(mode & kCalcCompute), Visitor(visitor), Pairs(pairs) {
    HasCallback = visitor && visitor->Callback;
    PairRestrict = visitor && visitor->Mask.Len() && visitor->CorrMask.Len();
    PairsOn = Compute && (mode & kCalcPairs) && pairs && !PairRestrict;
    if (stop) SetStop(*stop);
  }

  bool InRange(DayNum date) const { return (Compute && !PairRestrict) || date >= From; }

  bool Reached() const {
    if (Date >= To) return true;
    if (!HasStop) return false;
    if (Date != StopDate) return Date > StopDate;
    if (!StopOpFound) return false;
    if (NumInDate != StopNumInDate) return NumInDate > StopNumInDate;
    return EntryIndex >= StopIndex;
  }

  // The walk goes on when it answers false.
  bool ProcessEntry(TProvRec* e) {
    if (Fast) {
      if (e->OperNumb != CurOper) {
        if (CurOper != -1) ++Counter;
        FetchedOp.reset();
        Op = nullptr;
        CurOper = e->OperNumb;
      }
      Position = Counter;
      Date = e->Date;
      NumInDate = e->NumInDate;
      EntryIndex = e->NumInHoz;
    }
    if (Reached()) {
      StopReached = true;
      return true;
    }
    bool stop = HandleEntry(e);
    if (!stop && Fast) stop = !Wait->Step(++EntryCounter);
    DebitAcc = CreditAcc = nullptr;
    ++EntryIndex;
    return stop;
  }

  bool HandleEntry(TProvRec* e) {
    if (Fast && !InRange(Date)) return false;
    if (e->Flags & kProvSwitchedOff) return false;
    Kopecks sum = Compute ? e->Sum : 0;
    double qty = Compute ? e->Qty : 0;
    // A walk over one account's entries would leave its correspondents half counted.
    bool debitOn = !Scoped || AcctCodeInMask(e->Debit, Visitor->Mask);
    bool creditOn = !Scoped || AcctCodeInMask(e->Credit, Visitor->Mask);
    if (Date < From)
      return (debitOn && !AddToAccount(e->Debit, sum, qty, false, true)) ||
             (creditOn && !AddToAccount(e->Credit, sum, qty, true, true));
    uint16_t side = 0;
    if (HasCallback && Visitor->Mask.Len() == 0) {
      side = 3;  // a visitor without an account sees every entry
    } else if (HasCallback || PairRestrict) {
      if (AcctCodeInMask(e->Credit, Visitor->Mask)) side |= 2;
      if (AcctCodeInMask(e->Debit, Visitor->Mask)) side |= 1;
    }
    if (PairRestrict) {
      const unsigned char* corr = Visitor->CorrMask;
      bool pass = side == 1   ? AcctCodeInMask(e->Credit, corr)
                  : side == 2 ? AcctCodeInMask(e->Debit, corr)
                  : side == 3 ? AcctCodeInMask(e->Debit, corr) || AcctCodeInMask(e->Credit, corr)
                              : false;
      if (!pass) return false;
    }
    if (Compute) {
      if ((debitOn && !AddToAccount(e->Debit, sum, qty, false, false)) ||
          (creditOn && !AddToAccount(e->Credit, sum, qty, true, false)))
        return true;
      if (PairsOn && Pairs->KeepsKopecks() && !Pairs->AddPair(e->Debit, e->Credit, sum, qty)) PairsOn = false;
    }
    if (HasCallback && side) {
      if (!EnsureAccounts(e) || !EnsureOperation()) return true;
      // The visitor sees the entry's own amount in every mode: account reports
      // visit without computing.
      TVisitRecord visit{Op, DebitAcc, CreditAcc, e->Sum, e->Qty, Counter, Position, side};
      if (!Visitor->Callback(Visitor->Context, visit)) return true;
    }
    if (Compute && CheckNegative && !PairRestrict) {
      if (!EnsureAccounts(e) || !EnsureOperation()) return true;
      CheckNegativeBalance(DebitAcc);
      CheckNegativeBalance(CreditAcc);
    }
    if (Compute && CheckEntries) {
      if (!EnsureAccounts(e) || !EnsureOperation()) return true;
      CheckBalanceOffBalanceEntry();
    }
    return false;
  }

  bool EnsureAccounts(TProvRec* e) {
    for (auto [code, account] : {std::pair{&e->Debit, &DebitAcc}, std::pair{&e->Credit, &CreditAcc}}) {
      if (*account) continue;
      std::unique_ptr<TScetRec>& found = Accounts[std::string(code->View())];
      if (!found) found.reset(FindScet(*code));
      *account = found.get();
      if (!*account) {
        ShowScetNotFound(nullptr, *code);
        ShowReportAccessWarning();
        return false;
      }
    }
    return true;
  }

  bool EnsureOperation() {
    if (Op) return true;
    if (HozOpDb) FetchedOp.reset(dynamic_cast<THozOpRec*>(HozOpDb->FindByKey(CurOper, 0)));
    Op = FetchedOp.get();
    if (!Op) ShowReportAccessWarning();
    return Op != nullptr;
  }

  void OperationText(std::string& text) {
    text += " \"";
    PStr content;
    PStrFromHeap(Op->Content, content);
    AppendCut(text, content.View());
    AppendCut(text, "\"");
  }

  void CheckNegativeBalance(TScetRec* account) {
    if (!Warned) return;
    uint16_t side = GetScetSide(account);
    if (side != 1 && side != 2) return;
    TTurnoverRec r;
    if (!GetTurnoverRecord(account->Code, r, 0)) return;
    int sign = side == 1 ? 1 : -1;
    if (sign * r.OpenSum >= 0 && sign * (r.OpenSum + r.DebitSum - r.CreditSum) >= 0) return;
    int32_t index;
    if (Warned->Find(account, index) || !Warned->AddCode(account->Code)) return;
    std::string first = "(-) ";
    AppendCut(first, trw::UiText(14210));
    AppendCut(first, " ");
    PStr name;
    GetCodeNameText(account, name);
    AppendCut(first, name.View());
    AddPendingWarning(PStr(first));
    std::string second = trw::UiText(14211);
    AppendCut(second, " " + std::to_string(Position + 1));
    OperationText(second);
    AddPendingWarning(PStr(second));
  }

  void CheckBalanceOffBalanceEntry() {
    bool debitOff = GetScetSide(DebitAcc) == 0, creditOff = GetScetSide(CreditAcc) == 0;
    if (debitOff == creditOff) return;
    auto sideText = [](TScetRec* account) {
      PStr side;
      ScetSideName(account, side);
      std::string text = std::string(side.View()) + " " + trw::UiText(14212) + " " + std::string(account->Code.View());
      return text.substr(0, 127);
    };
    std::string text = trw::UiText(14213);
    AppendCut(text, " " + sideText(DebitAcc));
    AppendCut(text, " " + trw::UiText(14214));
    AppendCut(text, " " + sideText(CreditAcc));
    AppendCut(text, "\r" + trw::UiText(14215));
    AppendCut(text, " " + std::to_string(Position + 1));
    OperationText(text);
    AddPendingWarning(PStr(text));
  }

  // Places the stop at the stop operation's own place in the journal, so a
  // stop index at the end of it never lets later operations of its date in.
  void SetStop(const TStopPosition& stop) {
    HasStop = true;
    StopDate = stop.Date;
    StopIndex = stop.EntryIndex;
    if (!HozOpDb) return;
    std::unique_ptr<THozOpRec> op(dynamic_cast<THozOpRec*>(HozOpDb->FindByKey(stop.Operation, kReadNoEntries)));
    if (!op) return;
    StopOpFound = true;
    StopDate = op->Date;
    StopNumInDate = op->NumInDate;
  }

  // false: the walk failed.
  bool WalkEntries() {
    TProvTable* provs = HozOpDb->Provs;
    std::vector<int32_t> ops;
    if (!ReadOperationIds(ops)) return false;
    int32_t result = ForEachRecord(provs, [&](TDbRecord* r) {
      auto* e = static_cast<TProvRec*>(r);
      if (!std::binary_search(ops.begin(), ops.end(), e->OperNumb)) return false;
      return ProcessEntry(e);
    });
    return result == -1 || (result >= 0 && StopReached);
  }

  // The identifiers of every stored operation, in order.
  static bool ReadOperationIds(std::vector<int32_t>& ids) {
    std::string table;
    if (!GetTableName(HozOpDb, table)) return false;
    std::string sql = "SELECT OPER_NUMB FROM " + table;
    DbeCursor* cursor = nullptr;
    if (!OpenSqlCursor(HozOpDb, sql.c_str(), cursor)) return false;
    std::vector<uint8_t> buffer;
    std::vector<DbeFieldDesc> descs;
    bool ok = LoadCursorLayout(cursor, buffer, descs) && descs.size() == 1;
    while (ok) {
      uint16_t rc = trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), nullptr); },
                                 uint16_t(kDbErrException));
      if (rc == kDbeErrEof) break;
      int32_t id = 0;
      ok = CheckDbResult(rc) && GetCursorIntField(cursor, 1, buffer.data(), id);
      if (ok) ids.push_back(id);
    }
    CloseCursor(cursor);
    std::sort(ids.begin(), ids.end());
    return ok;
  }

  // The walk over the entries of the visitor's account. With a callback the
  // entries are met operation by operation in the journal's order, as the
  // walk over operations meets them (an entry out of step with its
  // operation's date and number is in none of them); without one they count
  // as the walk over entries counts them. false: the walk failed.
  bool WalkAccount() {
    std::vector<std::unique_ptr<TProvRec>> entries;
    if (!ReadAccountEntries(HozOpDb->Provs, Visitor->Mask, To, entries)) return false;
    // Without figures to open the period with, the entries before it are not met.
    if (!Compute || PairRestrict)
      entries.erase(std::remove_if(entries.begin(), entries.end(), [&](const auto& e) { return e->Date < From; }),
                    entries.end());
    std::vector<int32_t> ids;
    for (const auto& e : entries) ids.push_back(e->OperNumb);
    if (!HasCallback) {
      std::vector<int32_t> stored;
      if (!ReadStoredOperationIds(HozOpDb, ids, stored)) return false;
      for (const auto& e : entries) {
        if (!std::binary_search(stored.begin(), stored.end(), e->OperNumb)) continue;
        CurOper = e->OperNumb;
        Date = e->Date;
        NumInDate = e->NumInDate;
        if (HandleEntry(e.get()) || !Wait->Step(++EntryCounter)) return false;
      }
      return true;
    }
    std::vector<std::string> codes;
    for (const auto& e : entries)
      for (const PStr* code : {&e->Debit, &e->Credit}) codes.emplace_back(code->View());
    std::sort(codes.begin(), codes.end());
    bool many = std::unique(codes.begin(), codes.end()) - codes.begin() > kFewAccounts;
    TTableCacheGuard chart(many, false);
    // The entries before the period only open it: their operations' keys
    // say whether they are in step, and the keys give the journal's order.
    auto inPeriod =
        std::stable_partition(entries.begin(), entries.end(), [&](const auto& e) { return e->Date < From; });
    std::vector<TOperationKey> keys;
    if (!ReadOperationKeys(HozOpDb, std::vector<int32_t>(ids.begin(), ids.begin() + (inPeriod - entries.begin())),
                           keys))
      return false;
    std::vector<TProvRec*> opening;
    for (auto e = entries.begin(); e != inPeriod; ++e) {
      auto at = std::lower_bound(keys.begin(), keys.end(), (*e)->OperNumb,
                                 [](const TOperationKey& k, int32_t id) { return k.Id < id; });
      if (at != keys.end() && at->Id == (*e)->OperNumb && at->Date == (*e)->Date && at->NumInDate == (*e)->NumInDate)
        opening.push_back(e->get());
    }
    std::stable_sort(opening.begin(), opening.end(), [](const TProvRec* a, const TProvRec* b) {
      return std::tie(a->Date, a->NumInDate, a->OperNumb) < std::tie(b->Date, b->NumInDate, b->OperNumb);
    });
    for (TProvRec* e : opening) {
      CurOper = e->OperNumb;
      Date = e->Date;
      NumInDate = e->NumInDate;
      if (HandleEntry(e) || !Wait->Step(++EntryCounter)) return false;
    }
    entries.erase(entries.begin(), inPeriod);
    ids.clear();
    for (const auto& e : entries) ids.push_back(e->OperNumb);
    std::vector<TPlacedOperation> ops;
    if (!ReadPlacedOperations(HozOpDb, ids, ops)) return false;
    std::vector<std::pair<int32_t, size_t>> byId;  // operation, index in ops
    for (size_t i = 0; i < ops.size(); ++i) byId.emplace_back(ops[i].Operation->Id, i);
    std::sort(byId.begin(), byId.end());
    std::vector<std::pair<size_t, TProvRec*>> met;  // operation's index in ops, entry
    for (const auto& e : entries) {
      auto at = std::lower_bound(byId.begin(), byId.end(), std::pair<int32_t, size_t>(e->OperNumb, 0));
      if (at == byId.end() || at->first != e->OperNumb) continue;
      const THozOpRec* op = ops[at->second].Operation.get();
      if (op->Date == e->Date && op->NumInDate == e->NumInDate) met.emplace_back(at->second, e.get());
    }
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto [index, e] : met) {
      TPlacedOperation& placed = ops[index];
      Op = placed.Operation.get();
      CurOper = Op->Id;
      Date = Op->Date;
      NumInDate = Op->NumInDate;
      Counter = Position = placed.Position;
      if (HandleEntry(e) || !Wait->Step(++EntryCounter)) return false;
      DebitAcc = CreditAcc = nullptr;
    }
    Op = nullptr;
    return true;
  }

  // One operation of the walk over operations; false: the walk failed.
  bool WalkOperation(THozOpRec* op, int32_t position, bool& end) {
    Op = op;
    CurOper = op->Id;
    Date = op->Date;
    NumInDate = op->NumInDate;
    Position = position;
    EntryIndex = 0;
    if (Reached()) {
      StopReached = end = true;
      return true;
    }
    if (InRange(Date) && op->Entries)
      for (int32_t i = 0; i < op->Entries->Count; ++i) {
        EntryIndex = i;
        if (ProcessEntry(op->Entries->Entry(i))) {
          end = true;
          return StopReached;
        }
      }
    Op = nullptr;
    return Wait->Step(++Counter);
  }

  bool WalkOperations(bool restricted, int32_t count) {
    bool end = false;
    if (restricted) {
      for (int32_t n = 0; n < count && !end; ++n) {
        int32_t position;
        std::unique_ptr<TDbRecord> op(ReadRecordAt(HozOpDb, n, position, 0));
        if (!op) return false;
        if (!WalkOperation(static_cast<THozOpRec*>(op.get()), n, end)) return false;
      }
      return true;
    }
    TTableReader ops(HozOpDb, kReadNoEntries);
    TEntryWalk groups(HozOpDb->Provs);
    if (!ops.Ok() || !groups.Ok()) return false;
    std::unique_ptr<THozOpRec> op(static_cast<THozOpRec*>(ops.Next()));
    while (op && !end) {
      // More operations than counted, or one earlier than the one before: the
      // journal moved under the walk, and its figures would be wrong.
      if (Counter >= count) {
        ShowReportAccessWarning();
        return false;
      }
      if (!groups.Fill(op.get())) return false;
      DayNum date = op->Date;
      if (!WalkOperation(op.get(), Counter, end)) return false;
      if (end) break;
      op.reset(static_cast<THozOpRec*>(ops.Next()));
      if (op && op->Date < date) {
        ShowReportAccessWarning();
        return false;
      }
    }
    return true;
  }
};

// A number of an SQL answer's field as a double.
bool AnswerNumber(DbeCursor* cursor, uint16_t field, const std::vector<DbeFieldDesc>& descs, const uint8_t* buffer,
                  double& value) {
  value = 0;
  bool blank = false;
  uint16_t type = descs[field - 1].type;
  if (type == kFldFloat) {
    return trw::GuardDb([&] { return DbeGetField(cursor, field, buffer, &value, sizeof value, &blank); },
                        uint16_t(kDbErrException)) == 0;
  }
  int32_t whole = 0;
  if (!GetCursorIntField(cursor, field, buffer, whole)) return false;
  value = whole;
  return true;
}

// The figures of one side of every account, set-based: the opening part
// (before from) and the period part, switched-off entries left out.
bool SumSide(const char* column, DayNum from, DayNum to, bool credit) {
  std::string table;
  if (!GetTableName(HozOpDb->Provs, table)) return false;
  PStr fromText, toText;
  GetDbDateOrder(from, fromText);
  GetDbDateOrder(to, toText);
  std::string f = "'" + std::string(fromText.View()) + "'", t = "'" + std::string(toText.View()) + "'";
  std::string ops;
  if (!GetTableName(HozOpDb, ops)) return false;
  std::string sql = std::string("SELECT p.\"") + column + "\",SUM(CASE WHEN p.\"MDATE\"<" + f +
                    " THEN p.\"MSUM\" ELSE 0 END),SUM(CASE WHEN p.\"MDATE\"<" + f +
                    " THEN p.\"MVALUE\" ELSE 0 END),SUM(CASE WHEN p.\"MDATE\">=" + f +
                    " THEN p.\"MSUM\" ELSE 0 END),SUM(CASE WHEN p.\"MDATE\">=" + f +
                    " THEN p.\"MVALUE\" ELSE 0 END) FROM " + table + " p WHERE p.\"MDATE\"<" + t +
                    " AND (p.\"PROVFLAGS\" IS NULL OR p.\"PROVFLAGS\"%2=0) AND p.\"OPER_NUMB\" IN (SELECT h.\"OPER_NUMB\" FROM " +
                    ops + " h) GROUP BY p.\"" + column + "\"";
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(HozOpDb->Provs, sql.c_str(), cursor)) return false;
  std::vector<uint8_t> buffer;
  std::vector<DbeFieldDesc> descs;
  bool ok = LoadCursorLayout(cursor, buffer, descs) && descs.size() == 5;
  while (ok) {
    DbeRecProps props;
    uint16_t rc =
        trw::GuardDb([&] { return DbeGetNextRecord(cursor, false, buffer.data(), &props); }, uint16_t(kDbErrException));
    if (rc == kDbeErrEof) break;
    if (!CheckDbResult(rc)) {
      ok = false;
      break;
    }
    char code[kAcctCodeMax + 2] = {};
    bool blank = false;
    if (!CheckDbResult(trw::GuardDb([&] { return DbeGetField(cursor, 1, buffer.data(), code, sizeof code, &blank); },
                                    uint16_t(kDbErrException)))) {
      ok = false;
      break;
    }
    double v[4];
    for (uint16_t i = 0; i < 4 && ok; ++i) ok = AnswerNumber(cursor, i + 2, descs, buffer.data(), v[i]);
    if (!ok) break;
    PStr key(code);
    TTurnoverRec r;
    if (!GetTurnoverRecord(key, r, 0)) r = TTurnoverRec{};
    Kopecks open = MoneyToKopecks(v[0]), period = MoneyToKopecks(v[2]);
    r.OpenSum += credit ? -open : open;
    r.OpenQty += credit ? -v[1] : v[1];
    (credit ? r.CreditSum : r.DebitSum) += period;
    (credit ? r.CreditQty : r.DebitQty) += v[3];
    ok = PutTurnoverRecord(key, r);
  }
  CloseCursor(cursor);
  return ok;
}

}  // namespace

static bool CalcTurnoversBySql(DayNum from, DayNum to) {
  return SumSide("DEBIT", from, to, false) && SumSide("CREDIT", from, to, true);
}

bool CalcTurnovers(DayNum from, DayNum to, uint16_t mode, TTurnoverVisitor* visitor, const TStopPosition* stop,
                   TPairTurnoverSink* pairs) {
  if (!HozOpDb || !HozOpDb->Provs) return false;
  TTurnoverWalk walk(from, to, mode, visitor, stop, pairs);
  std::string title;
  if (walk.Compute) {
    ResetTurnoverCaches(false);
    TKeyedRecordDict* dict = NewKeyedRecordDict(sizeof(TTurnoverRec));
    if (!dict) return false;
    TurnoverCache = new (std::nothrow) TTurnoverCache;
    if (!TurnoverCache) {
      delete dict;
      return false;
    }
    TurnoverCache->Dict = dict;
    title = trw::UiText(14216);
  } else {
    title = trw::UiText(14217);
  }
  title = title.substr(0, 79);
  if (visitor && visitor->Mask.Len())
    title = (title + " " + trw::UiText(14218) + " " + std::string(visitor->Mask.View())).substr(0, 79);
  uint16_t settings = SettingsWord(ReportingBlock, kReportFlagsByte);
  walk.CheckNegative = walk.Compute && (settings & kSettingsCheckBalances);
  walk.CheckEntries = walk.Compute && (settings & kSettingsCheckEntries);
  if (walk.CheckNegative) walk.Warned.reset(NewScetCodeList());

  bool whole = mode & kCalcWholeJournal;
  bool restricted = !whole && IsJournalRestricted();
  walk.Fast = !restricted && !walk.HasCallback && !walk.CheckNegative && !walk.CheckEntries;
  walk.Scoped = TurnoverPathOverride == TTurnoverPath::Auto && visitor && visitor->Mask.Len() && !restricted &&
                !whole && !stop && !walk.PairsOn && !walk.CheckNegative && !walk.CheckEntries;
  bool bySql = false;
  switch (TurnoverPathOverride) {
    case TTurnoverPath::Auto:
    case TTurnoverPath::EntryWalk: break;
    case TTurnoverPath::OperationWalk: walk.Fast = false; break;
    case TTurnoverPath::Sql: bySql = walk.Fast && walk.Compute && !stop && !walk.PairsOn && !walk.PairRestrict; break;
  }
  int32_t count = walk.Scoped  ? 0
                  : restricted ? GetViewCount(HozOpDb)
                  : walk.Fast ? int32_t(GetRecordCount(HozOpDb->Provs))
                              : int32_t(GetRecordCount(HozOpDb));
  bool ok;
  {
    // One account's entries look up a few accounts and balances: the walk
    // over them reads the chart whole only when they meet many correspondents.
    TTableCacheGuard guard(!walk.Scoped, !walk.Scoped);
    trw::TDbWaitWindow wait(bySql ? 0 : count, PStr(title), 32769);
    walk.Wait = &wait;
    if (walk.Scoped)
      ok = walk.WalkAccount();
    else if (bySql)
      ok = CalcTurnoversBySql(from, to);
    else if (walk.Fast)
      ok = walk.WalkEntries();
    else
      ok = walk.WalkOperations(restricted, count);
  }
  if (!ok) {
    InvalidateTurnoverCaches();
  } else if (walk.Compute && !walk.PairRestrict && !stop && !whole) {
    TurnoverCache->From = from;
    TurnoverCache->To = to;
    TurnoverCache->Valid = !walk.Scoped;
    if (walk.Scoped) PStrTrim(visitor->Mask, TurnoverCacheScope);
  }
  ShowWarningDialog(nullptr);
  return ok;
}

namespace {

bool HoldsScope(const unsigned char* code, DayNum from, DayNum to) {
  return TurnoverCache && !TurnoverCache->Valid && TurnoverCacheScope.Len() && TurnoverCache->From == from &&
         TurnoverCache->To == to && AcctCodeInMask(code, TurnoverCacheScope);
}

bool ComputeFor(const unsigned char* code, DayNum from, DayNum to) {
  if (IsTurnoverCacheValid(from, to) || (code && code[0] && HoldsScope(code, from, to))) return true;
  if (code && code[0] && TakeScopedRead(from, to)) {
    TTurnoverVisitor visitor;
    PStrTrim(code, visitor.Mask);
    if (!CalcTurnovers(from, to, kCalcCompute, &visitor, nullptr, nullptr)) return false;
    // A journal the user sees only part of is walked whole.
    if (IsTurnoverCacheValid(from, to) || HoldsScope(code, from, to)) return true;
  }
  return CalcTurnovers(from, to, kCalcCompute, nullptr, nullptr, nullptr);
}

}  // namespace

bool GetScetTotals(const unsigned char* code, DayNum from, DayNum to, TBalanceRec* record) {
  if (record) *record = TBalanceRec{};
  // Only one account's totals asked for: that account's entries are enough.
  if (!ComputeFor(record ? code : nullptr, from, to)) return false;
  if (!record) return true;
  if (!code || !code[0]) return CollectScetTotals(nullptr, *record, 0);
  // An account that is unknown or hidden from the user has no totals (zeros),
  // never those of all accounts.
  std::unique_ptr<TScetRec> account(FindScet(code));
  if (!account) return true;
  return CollectScetTotals(account.get(), *record, 0);
}
