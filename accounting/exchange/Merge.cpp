// Merging the chart of accounts and the operations of another database.
#include "accounting/exchange/Merge.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "accounting/AcctTexts.h"
#include "core/AcctCode.h"
#include "accounting/AppNotices.h"
#include "accounting/ChartMaint.h"
#include "accounting/HozOp.h"
#include "accounting/LockDate.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Turnovers.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "core/Dates.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/SmallHelpers.h"
#include "core/UiText.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/Users.h"

// The mode last used, offered again by AskMergeMode. MergeFromFolder reads it as follows: 2 skips
// operations of equal content, 3 and 4 compare identifiers, with 4 also overwriting the ones
// found, and the remaining mode adds everything.
uint8_t MergeMode = 2;

namespace {

std::string Str(const unsigned char* p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// Only the first "%s" is filled; a text without one is returned unchanged.
std::string FillCount(uint16_t textId, int32_t n) {
  std::string text = trw::UiText(textId);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, std::to_string(n));
  return text;
}

// What makes two operations equal: date, document, work place, comment and,
// entry by entry, debit, credit and sum.
std::string ContentKey(THozOpRec* op) {
  // The separators keep neighbouring fields from running together: debit "1" with credit "23" must
  // not equal debit "12" with credit "3". The order of the entries counts, while quantities and
  // entry flags do not, so operations differing only in those are equal here.
  PStr doc;
  GetDocumentText(op, doc);
  std::string key = std::to_string(op->Date) + '\x01' + Str(doc) + '\x01' + std::to_string(op->WorkPlace) + '\x01' +
                    Str(op->Content);
  int32_t n = op->Entries ? op->Entries->Count : 0;
  key += '\x01' + std::to_string(n);
  for (int32_t i = 0; i < n; ++i) {
    TProvRec* e = op->Entries->Entry(i);
    if (e) key += '\x02' + Str(e->Debit) + '\x01' + Str(e->Credit) + '\x01' + std::to_string(e->Sum);
  }
  return key;
}

std::string UuidKey(THozOpRec* op) {
  PStr text;
  GetHozOpUuidText(op, text);
  return Str(text);
}

// Yes, No or Cancel over a warning.
int AskConflict(const std::string& text) { return ShowMessageBox(nullptr, text, kMbWarning | kMbYesNoCancel); }

// The folder's identity on its volume; false when it cannot be opened.
bool FolderIdentity(const std::string& folder, BY_HANDLE_FILE_INFORMATION& info) {
  // Windows opens a directory this way only with FILE_FLAG_BACKUP_SEMANTICS. Access 0 is enough to
  // query its identity, and the full sharing flags keep the call from failing while others use the
  // folder.
  HANDLE h = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

// The operations a merge could not store, told together at its end.
class TRefused {
 public:
  // position: the operation's place in the other journal, from 1.
  void Add(int32_t position, THozOpRec* op, THozOpRec* replaced) {
    // Counting goes on after the list is full: 25 refusals show the total 25, the first 20 lines
    // and "...".
    ++count_;
    if (count_ > kShown) return;
    PStr date;
    DayNumToText(op->Date, date);
    std::string line = trw::UiText(14446);
    // Each pass fills the first "%s" still left, so the position goes into the first and the date
    // into the second.
    for (const std::string& part : {std::to_string(position), Str(date)})
      if (size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, part);
    line += ": " + Reason(op, replaced);
    lines_ += "\n" + line;
  }
  void Show() const {
    if (!count_) return;
    std::string text = "Не добавлено хозяйственных операций: "_ru + std::to_string(count_) + lines_;
    if (count_ > kShown) text += "\n...";
    ShowWarningBox(nullptr, text);
  }

 private:
  // Says why, in the terms of the rules the journal's writes keep.
  static std::string Reason(THozOpRec* op, THozOpRec* replaced) {
    // The rules are tested again after the refusal, for both the incoming operation and the one it
    // would replace, because either may be out of reach. The work place is tested first, so it is
    // the one named when both rules are broken; if neither applies, the general text is used.
    for (THozOpRec* o : {op, replaced})
      if (o && !CanAccessWorkPlace(o->WorkPlace, 1))
        return "нет доступа к рабочему месту "_ru + std::to_string(o->WorkPlace);
    for (THozOpRec* o : {op, replaced})
      if (o && IsBeforeLockDate(o->Date)) return "дата раньше даты блокировки"_ru;
    return "не удалось записать"_ru;
  }
  static constexpr int32_t kShown = 20;
  int32_t count_ = 0;
  std::string lines_;
};

}  // namespace

bool SameDatabaseFolder(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  // Compares the volume and the file index instead of the path text, so two spellings of one
  // folder are equal. A folder that cannot be opened counts as different.
  if (!FolderIdentity(a, x) || !FolderIdentity(b, y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

uint8_t AskMergeMode() {
  const TExchangeHooks& hooks = GetExchangeHooks();
  if (!hooks.AskMergeMode) return 0;
  uint8_t mode = hooks.AskMergeMode(MergeMode);
  // An answer outside 1 to 4 is taken as a cancel and leaves the remembered mode as it was.
  if (mode >= 1 && mode <= 4) MergeMode = mode;
  else mode = 0;
  return mode;
}

//--- Copies

THozOpRec* CopyHozOp(THozOpRec* op) {
  // Copies the content only. The identifier, the number within the date and the record state are
  // left out, and the callers set them as their case needs. The result belongs to the caller; null
  // means that the source was null or the copy could not be completed.
  if (!op) return nullptr;
  std::unique_ptr<THozOpRec> copy(NewHozOpRec(op->Date));
  if (!copy) return nullptr;
  SetHeapPStr(copy->Content, op->Content);
  PStr doc;
  GetDocumentText(op, doc);
  SetDocumentText(copy.get(), doc);
  copy->WorkPlace = op->WorkPlace;
  copy->OpFlags = op->OpFlags;
  int32_t n = op->Entries ? op->Entries->Count : 0;
  for (int32_t i = 0; i < n; ++i) {
    TProvRec* e = op->Entries->Entry(i);
    TProvRec* c = e ? NewProvRec() : nullptr;
    if (!c) return nullptr;
    c->Debit = e->Debit;
    c->Credit = e->Credit;
    c->Sum = e->Sum;
    c->Qty = e->Qty;
    c->Flags = e->Flags;
    // An entry the list did not accept belongs to nobody, so it is deleted here; the accepted ones
    // go with the copy.
    if (!copy->Entries->Insert(c)) {
      delete c;
      return nullptr;
    }
  }
  return copy.release();
}

TScetRec* CopyScetRec(TScetRec* account) {
  if (!account) return nullptr;
  std::unique_ptr<TScetRec> copy(NewScetRec(account->Code, account->Flags, account->Name));
  if (!copy) return nullptr;
  copy->Unit = account->Unit;
  copy->PriceKind = account->PriceKind;
  copy->FixedPrice = account->FixedPrice;
  return copy.release();
}

namespace {

// The answer is in values, which are zero when there is no balance table or no record for the
// account. That is no failure, so the result is true in each case.
bool OtherBalance(TPlOstTable* otherOst, TScetRec* account, TOstValues& values) {
  values = TOstValues();
  std::unique_ptr<TOstRec> balance(otherOst ? FindOst(otherOst, account->Code) : nullptr);
  if (balance) {
    values.Sum = GetOstRecSum(balance.get());
    values.Qty = GetOstRecQty(balance.get());
  }
  return true;
}

}  // namespace

//--- The chart

bool MergeScets(TPlScetTable* own, TPlScetTable* other, TPlOstTable* otherOst, const std::string& otherFolder) {
  // Walks the other chart. An account missing here is added with its balance, and one that exists
  // is compared by side and then by quantity keeping, with a question for each difference. Nothing
  // is rolled back on a cancel, so what was stored before it stays.
  if (!own || !other) return false;
  int32_t added = 0;
  bool ok = true;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(other)), 14457, 0);
    int32_t done = 0;
    ForEachRecord(other, [&](TDbRecord* r) {
      auto* theirs = static_cast<TScetRec*>(r);
      std::unique_ptr<TScetRec> mine(static_cast<TScetRec*>(FindCodeItem(own, theirs->Code)));
      if (!mine) {
        std::unique_ptr<TScetRec> copy(CopyScetRec(theirs));
        TOstValues values;
        OtherBalance(otherOst, theirs, values);
        // A true answer from the callback stops the walk, and "!(ok = false)" both records the
        // failure and yields that true. The same form is used for each failing exit of the merge
        // callbacks.
        if (!copy || own->Insert(copy.get()) != 0) return !(ok = false);
        // The account is read back after the insert, so that the balance is put on the stored
        // record and not on the copy.
        std::unique_ptr<TScetRec> stored(static_cast<TScetRec*>(FindCodeItem(own, copy->Code)));
        if (!stored || !PutScetOst(stored.get(), values, false)) return !(ok = false);
        ++added;
      } else {
        PStr codeName, side, otherSide;
        GetCodeNameText(mine.get(), codeName);
        uint16_t mySide = mine->Flags & sfSideMask, theirSide = theirs->Flags & sfSideMask;
        if (mySide != theirSide) {
          ScetSideName(mine.get(), side);
          ScetSideName(theirs, otherSide);
          std::string text = trw::UiText(14372) + " " + Str(codeName) + "\r\x03" + trw::UiText(14450) + " " +
                             Str(side) + ",\r\x03" + trw::UiText(14451) + " " + otherFolder + " - " +
                             trw::UiText(14452) + " " + Str(otherSide) + ".\r\x03" + trw::UiText(14453) + " " +
                             Str(otherSide) + " ?";
          int answer = AskConflict(text);
          // A cancel, or a box that could not be shown (0), ends the merge of the chart with
          // false, and MergeFromFolder then leaves the operations alone.
          if (answer == IDCANCEL || answer == 0) return !(ok = false);
          if (answer == IDYES) {
            // Only the side bits are replaced; the other flags of the own account stay.
            mine->Flags = static_cast<uint16_t>((mine->Flags & ~sfSideMask) | theirSide);
            // Side 3 has both side bits set. Only a one-sided account passes its side down to its
            // sub-accounts.
            if (theirSide != 3) SetSubScetSide(mine->Code, theirSide);
            if (!SaveRecord(own, mine.get())) return !(ok = false);
          } else if (mySide != 3) {
            // Answering No keeps the own side but still sets it on the sub-accounts, which may
            // include ones that came from the other database with a different side.
            SetSubScetSide(mine->Code, mySide);
          }
        }
        if ((mine->Flags & sfQuantity) != (theirs->Flags & sfQuantity)) {
          PStr kind, otherKind;
          ScetKindName(mine.get(), kind);
          ScetKindName(theirs, otherKind);
          std::string text = trw::UiText(14454) + " " + Str(codeName) + "\r" + trw::UiText(14455) + " " + Str(kind) +
                             ", " + trw::UiText(14451) + " " + otherFolder + " - " + Str(otherKind) + ".\r\x03" +
                             trw::UiText(14456) + " " + Str(otherKind) + " ?";
          int answer = AskConflict(text);
          if (answer == IDCANCEL || answer == 0) return !(ok = false);
          if (answer == IDYES) {
            // Taking over the kind also takes the other database's balance, because sum and
            // quantity belong together. Unit and price are copied only when the account begins to
            // keep quantities; otherwise clearing the flag is enough.
            TOstValues values;
            OtherBalance(otherOst, theirs, values);
            if (theirs->Flags & sfQuantity) {
              mine->Flags |= sfQuantity;
              mine->Unit = theirs->Unit;
              mine->PriceKind = theirs->PriceKind;
              mine->FixedPrice = theirs->FixedPrice;
            } else {
              mine->Flags &= static_cast<uint16_t>(~sfQuantity);
            }
            if (!SaveRecord(own, mine.get()) || !PutScetOst(mine.get(), values, false)) return !(ok = false);
          }
        }
      }
      wait.Step(++done);
      return false;
    });
  }
  if (added > 0) ShowInfoBox(nullptr, FillCount(14460, added));
  return ok;
}

//--- The operations

bool MergeHozOpsByContent(THozOpTable* own, THozOpTable* other, uint8_t mode) {
  if (!own || !other) return false;
  // Equal operations are looked for among those the journal held before the
  // merge: two equal operations of the other database both arrive, or neither.
  std::set<std::string> present;
  // Only mode 2 needs the keys; otherwise present stays empty and every operation is added.
  if (mode == 2) {
    RereadCursors(own);
    // The walk answers -2 on a read error. Going on with an incomplete set would add operations
    // that are already there, so the merge ends before it writes anything.
    if (ForEachRecord(own, [&](TDbRecord* r) {
          present.insert(ContentKey(static_cast<THozOpRec*>(r)));
          return false;
        }) == -2)
      return false;
  }
  int32_t added = 0;
  bool ok = true;
  // An operation the journal refuses (work place, lock date) is listed, and
  // the others still come: a merge never ends silently halfway.
  TRefused refused;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(other)), 14458, 0);
    int32_t done = 0;
    int32_t walk = ForEachRecord(other, [&](TDbRecord* r) {
      auto* theirs = static_cast<THozOpRec*>(r);
      if (mode != 2 || !present.count(ContentKey(theirs))) {
        std::unique_ptr<THozOpRec> copy(CopyHozOp(theirs));
        if (!copy) return !(ok = false);
        // The copy gets an identifier of its own even when the source had one, since the
        // comparison was by content and the journal may already hold that identifier.
        AssignHozOpUuid(copy.get());
        if (AppendHozOp(own, copy.get()) == 0) ++added;
        else refused.Add(done + 1, copy.get(), nullptr);
      }
      wait.Step(++done);
      return false;
    });
    if (walk == -2) ok = false;
  }
  if (added > 0) ShowInfoBox(nullptr, FillCount(14461, added));
  refused.Show();
  return ok;
}

bool MergeHozOpsByUuid(THozOpTable* own, THozOpTable* other, bool overwrite) {
  if (!own || !other) return false;
  // The identifiers the journal held before the merge, with their operations.
  std::map<std::string, int32_t> present;
  RereadCursors(own);
  if (ForEachRecord(own, [&](TDbRecord* r) {
        std::string key = UuidKey(static_cast<THozOpRec*>(r));
        // Operations without an identifier are left out, since an empty key would make all of them
        // look like one.
        if (!key.empty()) present[key] = r->Id;
        return false;
      }) == -2)
    return false;
  int32_t added = 0;
  bool ok = true;
  TRefused refused;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(other)), 14458, 0);
    int32_t done = 0;
    int32_t walk = ForEachRecord(other, [&](TDbRecord* r) {
      auto* theirs = static_cast<THozOpRec*>(r);
      std::string key = UuidKey(theirs);
      // An operation without an identifier is treated as not found, so it is added with a fresh
      // one, and merging again adds it again.
      auto found = key.empty() ? present.end() : present.find(key);
      if (found != present.end()) {
        // Without overwrite an operation already present is passed over, and the journal's own
        // version stays.
        if (overwrite) {
          // The qualified name calls the base class's read directly, past an override in the
          // journal class. The old entries are not needed, because the copy brings its own.
          std::unique_ptr<TDbRecord> stored(own->TDbTable::FindByKey(found->second, kReadNoEntries));
          auto* mine = dynamic_cast<THozOpRec*>(stored.get());
          std::unique_ptr<THozOpRec> copy(CopyHozOp(theirs));
          if (!mine || !copy) return !(ok = false);
          SetHozOpUuid(copy.get(), *GetHozOpUuid(theirs));
          // Gives the copy the state of the stored record, so that Update replaces that record
          // instead of seeing an unrelated one. The number within the date is kept from the own
          // journal as well.
          CopyRecordState(copy.get(), mine);
          copy->NumInDate = mine->NumInDate;
          // Overwritten operations count in the same total as added ones. The stored operation
          // goes along with a refusal, because its work place or date may be the cause.
          if (own->Update(copy.get())) ++added;
          else refused.Add(done + 1, copy.get(), mine);
        }
      } else {
        std::unique_ptr<THozOpRec> copy(CopyHozOp(theirs));
        if (!copy) return !(ok = false);
        if (key.empty()) AssignHozOpUuid(copy.get());
        else SetHozOpUuid(copy.get(), *GetHozOpUuid(theirs));
        if (AppendHozOp(own, copy.get()) == 0) ++added;
        else refused.Add(done + 1, copy.get(), nullptr);
      }
      wait.Step(++done);
      return false;
    });
    if (walk == -2) ok = false;
  }
  if (added > 0) ShowInfoBox(nullptr, FillCount(14461, added));
  refused.Show();
  return ok;
}

//--- The whole merge

namespace {

template <class T>
T* OpenOther(DbeDatabase* db) {
  // The other database is a source only, so its tables are opened read-only.
  return trw::ConstructObj<T>([](T&) { return true; }, db, uint16_t(tfReadOnly));
}

std::string OwnFolder() {
  PStr folder;
  if (PlScetDb && PlScetDb->Db) GetDbFolder(PlScetDb->Db, folder);
  return Str(folder);
}

}  // namespace

bool MergeFromFolder(int kind, const std::string& folder, bool exclusive, uint8_t mode) {
  // Kind 1 merges the operations as well and needs the journal; other kinds merge only the chart
  // with its balances.
  if (!PlScetDb || !PlOstDb || (kind == 1 && !HozOpDb)) return false;
  // The open database itself, under any of its names, is never merged into itself.
  if (folder.empty() || SameDatabaseFolder(folder, OwnFolder())) return false;
  DbeDatabase* otherDb = nullptr;
  // From here on the handle is open, so each way out has to close it.
  if (!OpenDbHandle(otherDb, PStr(folder), exclusive)) return false;
  InvalidateTurnoverCaches();
  std::unique_ptr<THozOpTable> ops;
  if (kind == 1) {
    // Mode 0 asks the user; a mode given by the caller is taken without a question and remembered
    // for the next one.
    if (mode == 0) mode = AskMergeMode();
    else MergeMode = mode;
    if (mode == 0) {
      CloseDbHandle(otherDb);
      return false;
    }
    ops.reset(OpenOther<THozOpTable>(otherDb));
  }
  std::unique_ptr<TPlScetTable> chart(OpenOther<TPlScetTable>(otherDb));
  std::unique_ptr<TPlOstTable> ost(OpenOther<TPlOstTable>(otherDb));
  // An object alone is not enough: without a main cursor the table could not be read.
  bool opened = chart && GetMainCursor(chart.get()) && ost && GetMainCursor(ost.get()) &&
                (kind != 1 || (ops && GetMainCursor(ops.get())));
  bool ok = false;
  if (opened) {
    TAcctNoticeBatch notices;  // each record is a write of its own: the windows recompute once
    // The chart comes first, because the entries of the operations stand on accounts that may
    // arrive with it. If it fails or is cancelled, no operation is merged.
    ok = MergeScets(PlScetDb, chart.get(), ost.get(), folder);
    if (ok && kind == 1) {
      if (mode == 3) ok = MergeHozOpsByUuid(HozOpDb, ops.get(), false);
      else if (mode == 4) ok = MergeHozOpsByUuid(HozOpDb, ops.get(), true);
      else ok = MergeHozOpsByContent(HozOpDb, ops.get(), mode);
    }
    // Needed for a merge of the chart alone too: a new sub-account can turn an account that
    // already has entries into a group. A null journal is turned away by the function itself.
    if (ok) ReviewProvScets(HozOpDb, PlScetDb);
  }
  // The tables use the other database's handle, so they have to go before it is closed.
  ops.reset();
  chart.reset();
  ost.reset();
  CloseDbHandle(otherDb);
  return opened && ok;
}

void MergeFromDatabase(int kind) {
  const TExchangeHooks& hooks = GetExchangeHooks();
  std::string folder = OwnFolder();
  bool exclusive = false;
  // The dialog starts from the own folder. If the user leaves it unchanged, MergeFromFolder
  // refuses the merge.
  if (!hooks.AskDatabaseFolder || !hooks.AskDatabaseFolder(folder, exclusive)) return;
  MergeFromFolder(kind, folder, exclusive, 0);
}

//--- The review of entries on unknown and group accounts

namespace {

// The stored chart.
class TStoredReviewChart : public TReviewChart {
 public:
  explicit TStoredReviewChart(TPlScetTable* chart) : chart_(chart) {}
  bool Find(const PStr& code, bool& group) override {
    std::unique_ptr<TScetRec> account(code.Len() ? static_cast<TScetRec*>(FindCodeItem(chart_, code)) : nullptr);
    if (!account) return false;
    // Either sign is enough: the mark on the record or sub-accounts actually found. The two can
    // disagree, and an entry must not stand on the account in either case.
    group = account->HasChildren() || HasSubCodes(chart_, code);
    return true;
  }
  void ForEachBelow(const PStr& code, const std::function<bool(const PStr&)>& fn) override {
    SelectCodeItems(chart_, code, [&](TCodeItem* item) { return fn(item->Code); }, false);
  }

 private:
  TPlScetTable* chart_;
};

// An account without sub-accounts: the only place an entry may stand.
bool IsLeafScet(TReviewChart& chart, const PStr& code) {
  bool group = false;
  return code.Len() && chart.Find(code, group) && !group;
}

// The first account without sub-accounts below the code, or below its
// nearest level the chart holds; empty when there is none.
PStr OfferedTarget(TReviewChart& chart, const PStr& code) {
  PStr level = code;
  // Climbs one level per pass. For an unknown "10/1/5" it looks below "10/1/5", then "10/1", then
  // "10", and returns the first leaf found. A level that exists but has no leaf below it is left
  // as well. A code with no "/" left ends the search.
  for (;;) {
    PStr found;
    bool group = false;
    if (level.Len() && chart.Find(level, group)) {
      chart.ForEachBelow(level, [&](const PStr& below) {
        if (!IsLeafScet(chart, below)) return false;
        found = below;
        return true;
      });
      if (found.Len()) return found;
    }
    std::string text(level.View());
    size_t cut = text.rfind('/');
    if (cut == std::string::npos) return PStr();
    level = PStr(text.substr(0, cut));
  }
}

std::string FillCode(uint16_t textId, const PStr& code) {
  std::string text = trw::UiText(textId);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, Str(code));
  return text;
}

}  // namespace

bool TLoadReviewChart::Find(const PStr& code, bool& group) {
  // Access is checked before either chart, so a hidden account looks the same as a missing one.
  if (!code.Len() || !CanAccessScet(code, 0)) return false;
  const std::string text(code.View());
  auto it = file_.find(text);
  bool found = it != file_.end();
  group = found && it->second;
  bool storedGroup = false;
  // The stored chart counts only when the load keeps it. An account is a group if either chart
  // says so.
  if (keeps_ && stored_) {
    TStoredReviewChart stored(stored_);
    if (stored.Find(code, storedGroup)) found = true;
    group = group || storedGroup;
  }
  // A file's sub-account makes a group of a leaf of either chart.
  auto below = file_.lower_bound(text + "/");
  if (below != file_.end() && below->first.compare(0, text.size() + 1, text + "/") == 0) group = true;
  return found;
}

void TLoadReviewChart::ForEachBelow(const PStr& code, const std::function<bool(const PStr&)>& fn) {
  const std::string prefix = std::string(code.View()) + "/";
  // The codes of both sources are collected first, since each comes in an order of its own; seen
  // drops an account that both hold. The sort then gives chart order, so "the first account below"
  // is the same whichever source it came from.
  std::vector<PStr> codes;
  std::set<std::string> seen;
  for (auto it = file_.lower_bound(prefix); it != file_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
       ++it)
    if (seen.insert(it->first).second) codes.push_back(PStr(it->first));
  if (keeps_ && stored_)
    TStoredReviewChart(stored_).ForEachBelow(code, [&](const PStr& c) {
      if (seen.insert(std::string(c.View())).second) codes.push_back(c);
      return false;
    });
  std::sort(codes.begin(), codes.end(), [](const PStr& a, const PStr& b) { return CompareScetCodes(a, b) < 0; });
  for (const PStr& c : codes)
    if (fn(c)) return;
}

void TReviewList::Note(const PStr& code, int32_t position) {
  PStr cut = code;
  // Cut to the length that entries keep, so that longer spellings of one code make a single
  // question. The first position wins: a code met in operations 3 and 9 is reported with 3.
  if (cut.Len() > kProvCodeMax) cut.b[0] = kProvCodeMax;
  if (seen_.insert(Str(cut)).second) codes_.push_back({cut, position});
}

std::vector<TReviewedScet> TReviewList::Pick(TReviewChart& chart) const {
  std::vector<TReviewedScet> review;
  for (const auto& [code, position] : codes_) {
    bool group = false;
    bool known = chart.Find(code, group);
    // Accounts without sub-accounts are in order and dropped. What remains is either unknown or,
    // with known set, a group.
    if (known && !group) continue;
    review.push_back({code, position, known});
  }
  return review;
}

// Fills moves as the answers come and returns false as soon as one is refused or impossible, with
// the earlier answers still in moves. A load can therefore give up, while the review of the stored
// journal may use what it has.
bool AskReviewMoves(TReviewChart& chart, const std::vector<TReviewedScet>& review, TReviewMoves& moves, bool load) {
  const TExchangeHooks& hooks = GetExchangeHooks();
  // One question per account covers all its entries.
  for (const TReviewedScet& item : review) {
    if (!item.known) {
      std::string text = FillCode(16041, item.code);
      if (size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(item.position));
      if (!AskYesNo(nullptr, text, 1)) return false;
    }
    // The hook takes both codes by reference, so it gets a copy; the move is recorded under
    // item.code whatever the dialog does with source.
    PStr source = item.code;
    PStr target = OfferedTarget(chart, item.code);
    // A group with no account below it to take its entries (a damaged file
    // marks a leaf as a group): asking would only bring the question back.
    if (item.known && !target.Len()) {
      std::string text = "Счет "_ru + Str(item.code) +
                         " отмечен как счет с субсчетами, но субсчетов, на которые можно перенести его проводки, "
                         "в плане счетов нет."_ru;
      if (load) text += " Файл не загружен."_ru;
      ShowErrorBox(nullptr, text);
      return false;
    }
    BeepOk();
    // Repeats until the answer is a leaf. After an unknown code the offer is computed afresh; a
    // group stays in the field, so the user can complete it to one of its sub-accounts.
    for (;;) {
      if (!hooks.AskMoveTarget || !hooks.AskMoveTarget(source, target)) return false;
      if (IsLeafScet(chart, target)) break;
      bool group = false;
      bool known = target.Len() && chart.Find(target, group);
      ShowErrorBox(nullptr, known ? FillCode(14254, target) : FillCode(14306, target));
      if (!known) target = OfferedTarget(chart, item.code);
    }
    moves.push_back({item.code, target});
  }
  return true;
}

void ApplyReviewMoves(const TReviewMoves& moves, TProvRec* entry) {
  if (!entry) return;
  for (PStr* side : {&entry->Debit, &entry->Credit}) {
    PStr code = *side;
    // The same cut as in TReviewList::Note, without which a longer code would not match its move.
    if (code.Len() > kProvCodeMax) code.b[0] = kProvCodeMax;
    // Compares with the code as it was and stops at the first match, so a side is moved at most
    // once.
    for (const auto& [from, to] : moves)
      if (code == from) {
        *side = to;
        break;
      }
  }
}

void ReviewProvScets(THozOpTable* ops, TPlScetTable* chart) {
  if (!ops || !chart) return;
  TStoredReviewChart stored(chart);
  TReviewList list;
  {
    trw::TDbWaitWindow wait(static_cast<int32_t>(GetRecordCount(ops)), 14217, 0);
    int32_t position = 0;
    bool stopped = false;
    // The merge has just written to this table, so the cursors are refreshed before the walk.
    RereadCursors(ops);
    ForEachRecord(ops, [&](TDbRecord* r) {
      auto* op = static_cast<THozOpRec*>(r);
      ++position;
      int32_t n = op->Entries ? op->Entries->Count : 0;
      for (int32_t i = 0; i < n; ++i) {
        TProvRec* e = op->Entries->Entry(i);
        list.Note(e->Debit, position);
        list.Note(e->Credit, position);
      }
      stopped = !wait.Step(position);
      return stopped;
    });
    // After a stop the list covers only part of the journal, so no question is asked and nothing
    // is moved.
    if (stopped) return;
  }
  // The accounts answered before the user ended the review are moved all the same.
  TReviewMoves moves;
  AskReviewMoves(stored, list.Pick(stored), moves, false);
  // The order of the moves does not matter: each source is unknown or a group, while each target
  // was accepted as a leaf of the same chart, so no target is the source of another move. The
  // first failed renaming ends the rest, and those before it stay.
  for (const auto& [from, to] : moves)
    if (!RenameScetInProv(ops, from, to, false)) return;
}
