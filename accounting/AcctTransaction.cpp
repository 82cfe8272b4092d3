#include "accounting/AcctTransaction.h"

#include "accounting/HozOp.h"
#include "accounting/Turnovers.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TEventNetTable.h"

TAcctTransaction::TAcctTransaction(std::initializer_list<TDbTable*> tables) : tables_(tables) {
  TDbTable* first = tables_.empty() ? nullptr : tables_.front();
  if (!first) return;
  if (!HoldEventJournal()) return;
  held_ = true;
  uint16_t code = trw::GuardDb([&] { return DbeBeginTransaction(first->Db); }, uint16_t(kDbErrException));
  // The engine refuses a second begin: the writes join the transaction already open.
  if (code == kDbeErrInvalidParam) {
    began_ = true;
    return;
  }
  if (!CheckTableResult(first, code)) {
    ReleaseEventJournal();
    held_ = false;
    return;
  }
  began_ = own_ = true;
  if (HozOpDb && HozOpDb->Db == first->Db && !HozOpDb->OuterTransaction) {
    HozOpDb->OuterTransaction = true;
    opsJoined_ = true;
  }
  // With the lock and counter server too: its statements one by one could
  // leave half a change, so the change is written here, as on a shared folder.
  SetLocalWrites(true);
}

TAcctTransaction::~TAcctTransaction() { End(false); }

bool TAcctTransaction::End(bool success) {
  bool ok = began_ && success;
  if (!began_) return false;
  began_ = false;
  if (own_) SetLocalWrites(false);
  if (opsJoined_) {
    HozOpDb->OuterTransaction = false;
    opsJoined_ = false;
  }
  if (own_) {
    own_ = false;
    TDbTable* first = tables_.front();
    uint16_t code = trw::GuardDb([&] { return DbeEndTransaction(first->Db, ok); }, uint16_t(kDbErrException));
    if (ok) ok = CheckTableResult(first, code);
    for (TDbTable* t : tables_)
      if (t) RereadCursors(t);
  }
  if (held_) {
    held_ = false;
    ok = ReleaseEventJournal() && ok;
  }
  DropFiguresAfterWrite();
  return ok;
}

// The journal's operations and entries written meanwhile are part of it too.
void TAcctTransaction::SetLocalWrites(bool on) {
  std::vector<TDbTable*> all = tables_;
  if (opsJoined_) {
    all.push_back(HozOpDb);
    all.push_back(HozOpDb->Provs);
  }
  for (TDbTable* t : all)
    if (t) t->LocalWrites = on && IsServerMode(t);
}
