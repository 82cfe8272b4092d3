// The change journal: its table, the start marker, and the identifiers handed
// out under the journal's write lock.
#include "database/TEventNetTable.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>

#include "core/Guid.h"
#include "core/MessageBox.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/DbErrors.h"
#include "database/LockServer.h"
#include "database/NetSettings.h"

using trw::GuardDb;
using trw::UiText;

TEventNetTable* EventNetDb = nullptr;

namespace {

constexpr const char* kJournalName = "EVENTNET";
constexpr DWORD kInProgressWait = 20000;  // ms before the user is asked about a blocking event
constexpr DWORD kLockWait = 20000;        // ms of attempts at the journal's lock before asking
constexpr DWORD kFirstBackOff = 1;        // ms, the longest first pause between two tries of the lock
constexpr DWORD kLongestBackOff = 4;      // ms, the longest pause however long the wait
constexpr uint32_t kTrimAbove = 1000;
constexpr int32_t kKeepLast = 500;

std::vector<TDbTable*> gSequenceTables;

bool IsJournalName(const unsigned char* name) {
  return name && name[0] == 8 && CStrLICompare(reinterpret_cast<const char*>(name + 1), kJournalName, 8) == 0;
}

std::string Named(uint16_t pattern, const char* name) {
  PStr out;
  FormatPStr1(PStr(UiText(pattern)), PStr(name), out);
  return std::string(out.View());
}

bool DeadlinePassed(DWORD start, DWORD span) { return GetTickCount() - start >= span; }

void PauseBetweenLooks() {
  trw::UiWaitWithMessages(static_cast<DWORD>(std::max<int32_t>(NetSettings.LockWaitTime, 1)));
}

// Pauses between tries of the journal's lock. A holder keeps it only for one
// increment, a few milliseconds: a fixed pause of LockWaitTime left it idle
// most of the time while the waiters slept. Each pause is random, so that the
// waiters of several workstations do not try in step; the longest one doubles
// after each refusal up to a bound.
class TBackOff {
 public:
  TBackOff() : random_(std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount()) {}
  void Pause() {
    trw::UiWaitWithMessages(std::uniform_int_distribution<DWORD>(1, longest_)(random_));
    longest_ = std::min(longest_ * 2, kLongestBackOff);
  }

 private:
  std::minstd_rand random_;
  DWORD longest_ = kFirstBackOff;
};

// The journal's write lock, tried after short random pauses; after a while
// without success the user decides whether to go on waiting.
class TJournalLock {
 public:
  explicit TJournalLock(TEventNetTable* journal) : journal_(journal) {}
  ~TJournalLock() { Release(); }
  TJournalLock(const TJournalLock&) = delete;
  TJournalLock& operator=(const TJournalLock&) = delete;

  bool Take() {
    DbeCursor* cursor = journal_->Cursors[0];
    if (!cursor) return false;
    DWORD start = GetTickCount();
    TBackOff backOff;
    for (;;) {
      // Nobody is named to the user here: the holder is not looked up at every try.
      uint16_t code = GuardDb([&] { return DbeAcqTableLock(cursor, false); }, uint16_t(kDbErrException));
      if (code == 0) {
        held_ = true;
        return true;
      }
      // Held already by this session: the outer holder releases it.
      if (code == kDbeErrAlreadyLocked) return true;
      if (code != kDbeErrLocked && code != kDbeErrFileBusy && code != kDbeErrFileLocked) {
        if (code != kDbErrException) CheckTableResult(journal_, code);
        return false;
      }
      if (DeadlinePassed(start, kLockWait)) {
        if (!AskDbQuestion(UiText(16058), kMbConfirm)) return false;
        start = GetTickCount();
        continue;
      }
      backOff.Pause();
    }
  }

  // The release commits what was written under the lock: its result is theirs.
  bool Release() {
    if (!held_) return true;
    held_ = false;
    uint16_t code = GuardDb([&] { return DbeRelTableLock(journal_->Cursors[0]); }, uint16_t(kDbErrException));
    if (code == 0 || code == kDbeErrNotLocked) return true;
    if (code != kDbErrException) CheckTableResult(journal_, code);
    return false;
  }

 private:
  TEventNetTable* journal_;
  bool held_ = false;
};

std::unique_ptr<TEventNetRec> ReadLastEvent(TEventNetTable* journal) {
  return std::unique_ptr<TEventNetRec>(static_cast<TEventNetRec*>(GetLastRecord(journal)));
}

bool InsertEvent(TEventNetTable* journal, int32_t id, const unsigned char* tableName) {
  TEventNetRec event;
  event.InitFields();
  event.Id = id;
  CStrLCopy(event.USNAME, journal->NetUser, 15);
  event.USTABLE = PStr(std::string_view(reinterpret_cast<const char*>(tableName + 1), tableName[0]).substr(0, 15));
  event.USRESULT = 0;
  event.USSESSION = journal->SessionId;
  return journal->Insert(&event) == 0;
}

// The marker, with the journal's lock held by the caller.
int32_t WriteMarkerLocked(TEventNetTable* journal) {
  int32_t largest = MaxKeyValue(journal);
  for (TDbTable* table : gSequenceTables)
    if (table && table->Cursors[0]) largest = std::max(largest, MaxKeyValue(table));
  if (largest == INT32_MAX) return 0;
  int32_t next = std::max(largest, 0) + 1;
  RereadCursors(journal);
  std::unique_ptr<TEventNetRec> last = ReadLastEvent(journal);
  if (last && (last->Id >= next - 1 || last->InProgress())) return next;
  InsertEvent(journal, next, PStr(kJournalName));
  return next;
}

// The marker above largest and every stored identifier, with the journal's
// lock held by the caller; false when a number could not be read or the
// marker not written.
bool WriteMarkerAboveLocked(TEventNetTable* journal, int32_t largest) {
  std::vector<TDbTable*> tables{journal};
  for (TDbTable* table : gSequenceTables)
    if (table && table->Cursors[0]) tables.push_back(table);
  for (TDbTable* table : tables) {
    int32_t value = 0;
    if (!ReadMaxKeyValue(table, value)) return false;
    largest = std::max(largest, value);
  }
  if (largest == INT32_MAX) return false;
  RereadCursors(journal);
  std::unique_ptr<TEventNetRec> last = ReadLastEvent(journal);
  if (last && last->Id >= largest) return true;
  return InsertEvent(journal, std::max(largest, 0) + 1, PStr(kJournalName));
}

// Whether the journal, whose last identifier is last, may hold more than n
// events: its identifiers are distinct, so no more than from its first to
// last. The first is one read at the start of the key; counting every event
// at every identifier cost more than the rest of the turn under the lock.
bool MayHoldMoreThan(TEventNetTable* journal, int32_t last, uint32_t n) {
  std::unique_ptr<TDbRecord> first(GetFirstRecord(journal));
  return !first || int64_t(last) - first->Id >= int64_t(n);
}

bool ExecJournalSql(TEventNetTable* journal, const std::string& sql) {
  return CheckTableResult(journal, ExecSqlOnEngine(journal, sql.c_str()));
}

bool AskAboutHolder(uint16_t pattern, const TEventNetRec& event) {
  return AskDbQuestion(Named(pattern, event.USNAME), kMbConfirm);
}

}  // namespace

//--- The journal's records

bool TEventNetRec::Read(TDbTable* table, TRecordContext* context) {
  if (!InitFromCursor(table, context)) return false;
  if (!context) return true;
  PStr name;
  GetStrField(table, *context, "USNAME", name);
  CopyPStrToCStr(USNAME, sizeof USNAME, name);
  GetStrField(table, *context, "USTABLE", USTABLE);
  GetIntField(table, *context, "USRESULT", USRESULT);
  if (FieldNumber(table, "USSESSION")) GetIntField(table, *context, "USSESSION", USSESSION);
  return true;
}

bool TEventNetRec::PutFields(TDbTable* table, TRecordContext& context) {
  PStr name(USNAME);
  return TDbRecord::PutFields(table, context) && PutStrField(table, context, "USNAME", name) &&
         PutStrField(table, context, "USTABLE", USTABLE) && PutIntField(table, context, "USRESULT", USRESULT) &&
         PutIntField(table, context, "USSESSION", USSESSION);
}

//--- The journal's table

TEventNetTable::TEventNetTable(DbeDatabase* db, uint16_t flags) : TDbTable(db, PStr(kJournalName), flags) {
  KeyCursorNumber = 0;
}

bool TEventNetTable::InitFields() {
  std::string user;
  uint16_t code = GuardDb([&] { return DbeGetNetUserName(&user); }, uint16_t(kDbErrException));
  if (code != 0) {
    if (code != kDbErrException) CheckDbResult(code);
    return false;
  }
  CStrLCopy(NetUser, user.c_str(), 15);
  // Random, so that two sessions of one user name never take each other's events.
  MUUID guid{};
  NewGuid(guid);
  uint32_t mark = guid.Data1 ^ (uint32_t(guid.Data2) << 16 | guid.Data3) ^ GetCurrentProcessId() ^ GetTickCount();
  for (int i = 0; i < 8; i += 4)
    mark ^= uint32_t(guid.Data4[i]) | uint32_t(guid.Data4[i + 1]) << 8 | uint32_t(guid.Data4[i + 2]) << 16 |
            uint32_t(guid.Data4[i + 3]) << 24;
  SessionId = static_cast<int32_t>(mark & 0x7FFFFFFF);
  if (SessionId == 0) SessionId = 1;
  return TDbTable::InitFields();
}

TDbRecord* TEventNetTable::NewRecordFromCursor(TRecordContext* context) {
  auto* event = new TEventNetRec;
  if (!event->InitFields() || !event->Read(this, context)) {
    delete event;
    return nullptr;
  }
  return event;
}

TFieldDef* TEventNetTable::FieldDefs() {
  TFieldDef* d = AddFieldDef("USSESSION", kFldInt32, 0, nullptr);
  d = AddFieldDef("USRESULT", kFldInt32, 0, d);
  d = AddFieldDef("USNAME", kFldZString, 15, d);
  d = AddFieldDef("USTABLE", kFldZString, 15, d);
  return AddFieldDef("USID", kFldInt32, 0, d, kFieldKey);
}

bool TEventNetTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) {
  if (i != 0) return false;
  field = 1;
  unique = true;
  return true;
}

//--- Identifiers

void SetSequenceTables(const std::vector<TDbTable*>& tables) { gSequenceTables = tables; }

int32_t WriteEventMarker(TEventNetTable* journal) {
  if (!journal || IsCursorReadOnly(journal)) return 0;
  // Under the lock: two workstations starting at once write one marker.
  TJournalLock lock(journal);
  if (!lock.Take()) return 0;
  int32_t next = WriteMarkerLocked(journal);
  return lock.Release() ? next : 0;
}

int32_t PostEventAndWait(const unsigned char* tableName, bool wait) {
  if (IsJournalName(tableName)) return kNoRecordId;
  TEventNetTable* journal = EventNetDb;
  if (!tableName || !journal || !journal->Cursors[0]) return kNoIdAvailable;
  int retries = 0;
  // The first round goes straight to the lock, which reads the last event
  // anyway: a look before it would be one more read of the journal, and
  // readers hold off the holder's commit. Only an event found in progress
  // makes the next rounds wait for it outside the lock.
  bool lookFirst = false;
  for (;;) {
    DWORD start = GetTickCount();
    bool restart = false;
    // Wait until no change of another workstation is in progress.
    while (lookFirst) {
      RereadCursors(journal);
      std::unique_ptr<TEventNetRec> last = ReadLastEvent(journal);
      if (!last) {
        WriteEventMarker(journal);
        last = ReadLastEvent(journal);
      }
      if (!wait || !last || !last->InProgress()) break;
      // A leftover of this very session blocks nobody but itself.
      if (last->USSESSION == journal->SessionId) RemoveLockEvents(journal->SessionId);
      if (DeadlinePassed(start, kInProgressWait)) {
        if (!AskAboutHolder(16056, *last)) return kNoIdAvailable;
        ++retries;
        if (retries >= 2 && AskAboutHolder(16057, *last)) RemoveLockEvents(0);
        restart = true;
        break;
      }
      PauseBetweenLooks();
    }
    if (restart) continue;

    TJournalLock lock(journal);
    if (!lock.Take()) return kNoIdAvailable;
    RereadCursors(journal);
    std::unique_ptr<TEventNetRec> last = ReadLastEvent(journal);
    if (!last) {
      WriteMarkerLocked(journal);
      last = ReadLastEvent(journal);
      // The marker could not be written (reported): waiting would not help.
      if (!last) return kNoIdAvailable;
    }
    if (wait && last->InProgress()) {
      lookFirst = true;
      continue;  // the lock goes with this round
    }
    if (last->Id == INT32_MAX) return kNoIdAvailable;
    int32_t id = std::max(last->Id, 0) + 1;
    if (MayHoldMoreThan(journal, last->Id, kTrimAbove) && GetRecordCount(journal) > kTrimAbove)
      TrimEventJournal(journal, id - kKeepLast);
    bool inserted = InsertEvent(journal, id, tableName);
    bool committed = lock.Release();
    return inserted && committed ? id : kNoIdAvailable;
  }
}

bool MarkEventJournalAbove(TEventNetTable* journal, int32_t largest) {
  if (!journal || !journal->Cursors[0] || IsCursorReadOnly(journal)) return true;
  TJournalLock lock(journal);
  if (!lock.Take()) return false;
  bool ok = WriteMarkerAboveLocked(journal, largest);
  return lock.Release() && ok;
}

bool SetEventResult(const unsigned char* tableName, int32_t id, uint16_t code) {
  if (IsJournalName(tableName)) return true;
  TEventNetTable* journal = EventNetDb;
  std::string name;
  if (!journal || !GetTableName(journal, name)) return false;
  std::string sql = "UPDATE " + name + " SET USRESULT=" + std::to_string(code) + " WHERE USID=" + std::to_string(id);
  TJournalLock lock(journal);
  if (!lock.Take()) return false;
  bool ok = ExecJournalSql(journal, sql);
  return lock.Release() && ok;
}

namespace {
std::unique_ptr<TJournalLock> gHeld;
int gHolds = 0;
}  // namespace

bool HoldEventJournal() {
  TEventNetTable* journal = EventNetDb;
  if (!journal || !journal->Cursors[0] || IsCursorReadOnly(journal)) return true;
  if (gHolds == 0) {
    auto lock = std::make_unique<TJournalLock>(journal);
    if (!lock->Take()) return false;
    gHeld = std::move(lock);
  }
  ++gHolds;
  return true;
}

bool ReleaseEventJournal() {
  if (gHolds == 0) return true;
  if (--gHolds > 0) return true;
  bool ok = !gHeld || gHeld->Release();
  gHeld.reset();
  return ok;
}

bool TrimEventJournal(TEventNetTable* journal, int32_t lowestKept) {
  std::string name;
  if (!journal || !GetTableName(journal, name)) return false;
  return ExecJournalSql(journal, "DELETE FROM " + name + " WHERE USID < " + std::to_string(lowestKept));
}

bool RemoveLockEvents(int32_t session) {
  TEventNetTable* journal = EventNetDb;
  std::string name;
  bool ok = false;
  if (journal && GetTableName(journal, name)) {
    std::string sql = "DELETE FROM " + name + " WHERE ((USRESULT=-1) OR (USRESULT=-2))";
    if (session != 0) sql += " AND (USSESSION=" + std::to_string(session) + ")";
    TJournalLock lock(journal);
    if (lock.Take()) {
      ok = ExecJournalSql(journal, sql);
      ok = lock.Release() && ok;
    }
  }
  ShowInfoBox(nullptr, UiText(ok ? 16054 : 16055));
  return ok;
}

//--- The table layer's services

TTableServices NetTableServices() {
  TTableServices s;
  s.PostEventAndWait = PostEventAndWait;
  s.SetEventResult = SetEventResult;
  s.ServerGetAutoInc = ServerGetAutoInc;
  s.ServerExecSql = ServerExecSql;
  s.ServerLock = [](const unsigned char* tableName, int32_t id, int mode, PStr& holder) {
    holder = PStr();
    if (tableName) memcpy(holder.b, tableName, tableName[0] + 1u);
    return ServerLock(holder, id, mode);
  };
  s.ServerLockHeld = [](const unsigned char* tableName, int32_t id) {
    return ServerLockHeld(tableName ? std::string(reinterpret_cast<const char*>(tableName + 1), tableName[0])
                                    : std::string(),
                          id);
  };
  s.MarkEventJournal = [](int32_t largest) { return MarkEventJournalAbove(EventNetDb, largest); };
  return s;
}
