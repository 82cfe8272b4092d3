// Record edit locks and table write locks: the engine's (their holder named by
// its error context) or, in server mode, the lock and counter server's.
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/TDbTable.h"

using trw::GuardDb;

namespace {

void CutTo(PStr& text, int maximum) {
  if (maximum >= 0 && text.Len() > maximum) text.b[0] = static_cast<unsigned char>(maximum);
}

bool ServerLockCall(TDbTable* table, int32_t id, int mode, PStr& holder) {
  const TTableServices& s = GetTableServices();
  if (!s.ServerLock) return false;
  std::string name;
  if (!GetTableName(table, name)) return false;
  return s.ServerLock(PStr(name), id, mode, holder);
}

}  // namespace

bool LockRecord(TDbTable* table, TDbRecord* record, PStr& holder, int maximum) {
  holder = PStr();
  if (table->Flags & tfServerMode) {
    PStr name;
    if (ServerLockCall(table, record->Id, 0, name)) {
      record->EditLock = true;
      return true;
    }
    holder = name;
    CutTo(holder, maximum);
    return false;
  }
  if (!LocateRecord(table, record)) return false;
  uint16_t code = GuardDb([&] { return DbeGetRecord(table->Cursors[0], true, nullptr, nullptr); },
                          uint16_t(kDbErrException));
  if (code == 0 || code == kDbeErrAlreadyLocked) {
    record->EditLock = true;
    return true;
  }
  if (code == kDbeErrLocked || code == kDbeErrFileBusy || code == kDbeErrFileLocked) {
    AskRetryLocked(&holder);
    CutTo(holder, maximum);
    return false;
  }
  if (code != kDbErrException) CheckTableResult(table, code);
  return false;
}

// The server's record locks live as long as the workstation's connection: after
// a reconnect (a server restart, a dropped network, a timed-out read) the lock
// is gone and another workstation may have stored the record meanwhile.
bool ServerLockKept(TDbTable* table, TDbRecord* record) {
  if (!(table->Flags & tfServerMode) || !record || !record->EditLock) return true;
  const TTableServices& s = GetTableServices();
  if (!s.ServerLockHeld) return true;  // no server services wired: no server lock to lose
  std::string name;
  if (!GetTableName(table, name)) return false;
  int held = s.ServerLockHeld(PStr(name), record->Id);
  if (held == 0)
    ShowErrorBox(nullptr, "Связь с сервером прерывалась, и блокировка записи снята: запись могла быть изменена "
                          "на другом рабочем месте. Изменения не сохранены. Откройте запись заново."_ru);
  else if (held != 1)
    ShowErrorBox(nullptr, "Сервер не подтвердил блокировку записи. Изменения не сохранены."_ru);
  return held == 1;
}

bool UnlockRecord(TDbTable* table, TDbRecord* record) {
  if (table->Flags & tfServerMode) {
    record->EditLock = false;
    PStr unused;
    return ServerLockCall(table, record->Id, 1, unused);
  }
  if (!record->EditLock) return true;
  if (!LocateRecord(table, record)) return false;
  uint16_t code = GuardDb([&] { return DbeRelRecordLock(table->Cursors[0], false); }, uint16_t(kDbErrException));
  if (code == 0 || code == kDbeErrNotLocked) {
    record->EditLock = false;
    return true;
  }
  if (code != kDbErrException) CheckTableResult(table, code);
  return false;
}

bool TDbRecord::Lock(PStr& holder, int maximum) {
  if (EditLock) return true;
  if (!Owner) return false;
  return LockRecord(Owner, this, holder, maximum);
}

bool TDbRecord::Unlock() {
  if (!EditLock) return true;
  if (!Owner) return false;
  return UnlockRecord(Owner, this);
}

void TryRecordLocks(TDbTable* table, const std::vector<TDbRecord*>& records, std::vector<bool>& taken,
                    std::vector<PStr>& holders, int maximum) {
  taken.assign(records.size(), false);
  holders.assign(records.size(), PStr());
  DbeCursor* keyCursor = table->Cursors[table->KeyCursorNumber < 3 ? table->KeyCursorNumber : 0];
  DbeCursor* clone = nullptr;
  std::vector<uint8_t> buffer;
  bool own = !(table->Flags & tfServerMode) && keyCursor && table->KeyFieldNumber &&
             GuardDb([&] { return DbeCloneCursor(keyCursor, false, false, &clone); }, uint16_t(kDbErrException)) == 0 &&
             AllocRecordBuffer(clone, buffer);
  // The set's searches share one read of the table file: one file lock of
  // SQLite for the set, not two for every record. No other workstation
  // commits a change of the table while it is held, so a record read again
  // under its edit lock is as stored now. Inside a transaction of the caller
  // its reads are that transaction's already.
  bool reading = own && GuardDb([&] { return DbeBeginTransaction(table->Db); }, uint16_t(kDbErrException)) == 0;
  auto endRead = [&] {
    if (reading) GuardDb([&] { return DbeEndTransaction(table->Db, true); }, uint16_t(kDbErrException));
    reading = false;
  };
  for (size_t i = 0; i < records.size(); ++i) {
    TDbRecord* record = records[i];
    if (!record || record->Id < 0) continue;
    if (!own) {
      // The server's locks, or a table without a key cursor: one by one.
      if (record->EditLock) {
        taken[i] = true;
      } else if (LockRecord(table, record, holders[i], maximum)) {
        taken[i] = true;
        UnlockRecord(table, record);
      }
      continue;
    }
    DbeInitRecord(clone, buffer.data());
    if (!PutCursorIntField(clone, table->KeyFieldNumber, buffer.data(), record->Id)) continue;
    uint16_t code = GuardDb([&] { return DbeSetToKey(clone, DbeSearch::Eq, 0, 0, buffer.data()); },
                            uint16_t(kDbErrException));
    if (code != 0) continue;  // gone
    code = GuardDb([&] { return DbeGetNextRecord(clone, true, nullptr, nullptr); }, uint16_t(kDbErrException));
    if (code == 0 || code == kDbeErrAlreadyLocked) {
      taken[i] = true;
    } else if (code == kDbeErrLocked || code == kDbeErrFileBusy || code == kDbeErrFileLocked) {
      AskRetryLocked(&holders[i]);
      CutTo(holders[i], maximum);
    } else if (code != kDbeErrEof && code != kDbErrException) {
      endRead();  // no box while other workstations' commits wait for the read
      CheckTableResult(table, code);
    }
  }
  endRead();
  if (clone) {
    // Only the clone's own locks: one this session held before stays held.
    GuardDb([&] { return DbeRelRecordLock(clone, true); }, uint16_t(kDbErrException));
    CloseCursor(clone);
  }
}

bool LockRecordOrReport(TDbRecord* record, TUiObject* owner, int mode) {
  if (!record) return false;
  PStr holder;
  if (record->Lock(holder, 63)) return true;
  if (mode == 0) ReportLockedEdit(owner, holder);
  if (mode == 1) ReportLockedDelete(owner, holder);
  return false;
}

bool LockTable(TDbTable* table, bool silent) {
  if (table->Flags & tfServerMode) return true;
  for (;;) {
    uint16_t code = GuardDb([&] { return DbeAcqTableLock(table->Cursors[0]); }, uint16_t(kDbErrException));
    if (code == kDbErrException) return false;
    if (code == kDbeErrLocked || code == kDbeErrFileBusy) {
      if (!silent && AskRetryLocked(nullptr)) continue;
      return false;
    }
    return CheckTableResult(table, code);
  }
}

bool TDbTable::UnlockTable() {
  if (Flags & tfServerMode) return true;
  uint16_t code = GuardDb([&] { return DbeRelTableLock(Cursors[0]); }, uint16_t(kDbErrException));
  if (code == kDbErrException) return false;
  return code == kDbeErrNotLocked || CheckTableResult(this, code);
}
