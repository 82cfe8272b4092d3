#include "accounting/AcctTransaction.h"

#include <algorithm>

#include "accounting/AppNotices.h"
#include "accounting/Turnovers.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TEventNetTable.h"

namespace {

// The outermost write under way; one of another database is kept beneath it.
TAcctTransaction* gCurrent = nullptr;
// The windows hear of every stored write through the notices: one rule for all writers.
std::vector<TAcctWriteRule> gRules{PostAcctWriteNotices};

DbeDatabase* DbOf(const std::vector<TDbTable*>& tables) {
  for (TDbTable* t : tables)
    if (t) return t->Db;
  return nullptr;
}

std::vector<TDbTable*> Present(const std::vector<TDbTable*>& tables) {
  std::vector<TDbTable*> out;
  for (TDbTable* t : tables)
    if (t && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  return out;
}

}  // namespace

void AddAcctWriteRule(TAcctWriteRule rule) {
  if (rule && std::find(gRules.begin(), gRules.end(), rule) == gRules.end()) gRules.push_back(rule);
}

void RemoveAcctWriteRule(TAcctWriteRule rule) { gRules.erase(std::remove(gRules.begin(), gRules.end(), rule), gRules.end()); }

TAcctTransaction::TAcctTransaction(std::initializer_list<TDbTable*> tables) : tables_(Present(tables)) { Start(); }

TAcctTransaction::TAcctTransaction(const std::vector<TDbTable*>& tables) : tables_(Present(tables)) { Start(); }

TAcctTransaction* TAcctTransaction::Current(TDbTable* table) {
  for (TAcctTransaction* w = gCurrent; w && table; w = w->previous_)
    if (DbOf(w->tables_) == table->Db) return w;
  return nullptr;
}

void TAcctTransaction::Start() {
  if (tables_.empty()) return;
  TDbTable* first = tables_.front();
  // A write inside another of the same database joins it: the outer one ends it.
  if (TAcctTransaction* outer = Current(first)) {
    outer_ = outer;
    for (TDbTable* t : tables_) outer->Join(t);
    began_ = outer->began_;
    return;
  }
  if (!HoldEventJournal()) return;
  held_ = true;
  uint16_t code = trw::GuardDb([&] { return DbeBeginTransaction(first->Db); }, uint16_t(kDbErrException));
  // The engine refuses a second begin: a transaction opened below this layer takes the writes in.
  if (code != kDbeErrInvalidParam) {
    if (!CheckTableResult(first, code)) {
      ReleaseEventJournal();
      held_ = false;
      return;
    }
    own_ = true;
  }
  began_ = true;
  previous_ = gCurrent;
  gCurrent = this;
  // With the lock and counter server too: its statements one by one could
  // leave half a change, so the change is written here, as on a shared folder.
  if (own_)
    for (TDbTable* t : tables_) SetLocalWrites(t, true);
}

void TAcctTransaction::Join(TDbTable* table) {
  if (std::find(tables_.begin(), tables_.end(), table) != tables_.end()) return;
  tables_.push_back(table);
  if (own_) SetLocalWrites(table, true);
}

void TAcctTransaction::SetLocalWrites(TDbTable* table, bool on) { table->LocalWrites = on && IsServerMode(table); }

TAcctTransaction::~TAcctTransaction() {
  if (!ended_) End(false);
}

bool TAcctTransaction::TakeOwnIdentifiers(const std::vector<TDbTable*>& tables) {
  if (outer_) return outer_->TakeOwnIdentifiers(tables);
  if (!began_ || !own_ || !ownIds_.empty()) return false;
  for (TDbTable* t : tables)
    if (!t || IsServerMode(t) || GetDriverKind(t) != dkParadox || t->OwnIdMode || t->CallerIds) return false;
  // Above every stored row and every identifier the journal handed out: read
  // now, while no other workstation can add either.
  int32_t largest = 0;
  if (EventNetDb && EventNetDb->Cursors[0] && !ReadMaxKeyValue(EventNetDb, largest)) return false;
  for (TDbTable* t : tables) {
    int32_t stored = 0;
    if (!ReadMaxKeyValue(t, stored)) return false;
    largest = std::max(largest, stored);
  }
  // One counter for all: the tables share the journal's one sequence.
  ownCounter_ = largest;
  for (TDbTable* t : tables) {
    Join(t);
    SetOwnIdModes({t}, true);
    ownIds_.push_back(t);
    t->SharedOwnCounter = &ownCounter_;
  }
  return true;
}

// The marker goes in with the rows: the journal goes on above them.
void TAcctTransaction::EndOwnIdentifiers(bool& ok) {
  if (ownIds_.empty()) return;
  for (TDbTable* t : ownIds_) {
    t->SharedOwnCounter = nullptr;
    t->OwnCounter = ownCounter_;
  }
  if (ok) ok = MarkEventJournalAbove(EventNetDb, ownCounter_);
}

bool TAcctTransaction::End(bool success) {
  if (ended_) return false;
  ended_ = true;
  if (outer_) {
    // What the part wrote may be read again before the whole ends.
    DropFiguresAfterWrite();
    return began_ && success;
  }
  if (!began_) return false;
  bool ok = success;
  EndOwnIdentifiers(ok);
  if (own_) {
    for (TDbTable* t : tables_) SetLocalWrites(t, false);
    TDbTable* first = tables_.front();
    uint16_t code = trw::GuardDb([&] { return DbeEndTransaction(first->Db, ok); }, uint16_t(kDbErrException));
    if (ok) ok = CheckTableResult(first, code);
  }
  // The modes go back once the rows are committed or gone.
  if (!ownIds_.empty()) SetOwnIdModes(ownIds_, false);
  if (own_)
    for (TDbTable* t : tables_) RereadCursors(t);
  if (gCurrent == this) gCurrent = previous_;
  if (held_) {
    held_ = false;
    ok = ReleaseEventJournal() && ok;
  }
  RunAcctWriteRules(tables_, ok);
  return ok;
}

void RunAcctWriteRules(const std::vector<TDbTable*>& tables, bool stored) {
  // The figures computed before the write go first.
  DropFiguresAfterWrite();
  TAcctWriteEnd done{tables, stored};
  for (TAcctWriteRule rule : std::vector<TAcctWriteRule>(gRules)) rule(done);
}

int InsertAsAcct(TDbTable* table, TDbRecord* record, int (*insert)(TDbTable*, TDbRecord*)) {
  int32_t id = record ? record->Id : kNoRecordId;
  TAcctTransaction write({table});
  int result = write.Began() ? insert(table, record) : 1;
  if (!write.End(result == 0) && result == 0) result = 1;
  if (result != 0 && record) record->Id = id;
  return result;
}
