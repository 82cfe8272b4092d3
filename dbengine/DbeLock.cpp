// Locks between sessions: byte ranges on the lock file of the folder that
// holds the table, so every session that opens a table, whatever its database
// folder and whatever path it names it by, meets the same locks.
//
// TRWLOCK.LCK layout (data part, read and written field by field):
//   OFFSET          SIZE  DESCRIPTION
//      0              8   "TRWLOCK1"
//      64 + s*64     56   user name of slot s, zero-terminated
//      120 + s*64     8   process stamp of slot s (computer, process, start)
//   32768 + s*24     24   queue entry of slot s: gate offset, ticket, beat
//                         (three little-endian 64-bit numbers; gate 0: none)
// Lock bytes lie far beyond the data, where no read or write ever goes:
//   kLiveBase + s         held exclusively by the session in slot s while it lives
//   gate(key)             the lock itself, shared or exclusive
//   gate(key) + 1         pending byte: held for an instant by whoever tries the
//                         gate exclusively (a take, an upgrade, a probe)
//   gate(key) + 2 + s     marker held by slot s while it holds the gate; a
//                         conflict probes the markers to name the holder.
//
// Invariants:
//  1. The gate is only ever tried exclusively under the pending byte. An
//     upgrade lets go of its shared gate for the try, but while it holds the
//     pending byte nobody can take the gate exclusively, so the shared gate
//     always comes back; an upgrade never loses the lock it had.
//  2. The pending byte is never held across a wait, so waiting for it is safe.
//  3. Probes of markers are shared and last an instant; a slot takes its own
//     marker waiting, so a probe never makes it miss its marker.
//  4. Going back from exclusive to shared takes the shared gate over our own
//     exclusive one first and then drops the exclusive one (the system drops
//     the exclusive lock of a range locked both ways first), so the gate is held
//     throughout.
// The system drops every byte-range lock of a process when it ends, crashed or not.
//
// Turns: a session that keeps trying for a table's write lock (refused twice
// within kPollWindowMs) writes a queue entry with a ticket one above those of
// the live waiters of that gate, and beats it at every try. A fresh exclusive
// try yields while a live session with a smaller ticket waits, so a writer
// that comes later, or happens to try at the right instant, cannot take the
// lock over and over from one that waits. An entry whose beat has not moved
// for kStaleMs (its session gave up waiting) and one of a dead slot count as none.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dbengine/DbeInternal.h"

namespace trw::dbe {

namespace {
constexpr int kSlots = 256;
constexpr uint64_t kNameBase = 64;
constexpr uint64_t kNameSize = 64;
constexpr uint64_t kLiveBase = 1ull << 40;
constexpr uint64_t kKeyBase = 1ull << 41;
constexpr uint64_t kKeySpan = kSlots + 2;
constexpr int kRelockTries = 3;
constexpr uint64_t kQueueBase = 32768;
constexpr uint64_t kPollWindowMs = 2000;
constexpr uint64_t kStaleMs = 2000;

// One lock byte; `wait` blocks until it is free instead of failing at once.
bool LockRange(HANDLE h, uint64_t offset, bool exclusive, bool wait = false) {
  if (TakeLockFault()) return false;
  OVERLAPPED ov = At(offset);
  DWORD flags = (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY) | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(h, flags, 0, 1, 0, &ov) != FALSE;
}

void UnlockRange(HANDLE h, uint64_t offset) {
  OVERLAPPED ov = At(offset);
  UnlockFileEx(h, 0, 1, 0, &ov);
}

uint64_t Fnv64(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

// Tells the sessions of this process from others' in the lock file, also
// those of a second copy of the engine in the process (a library's), and
// never mistakes another computer's process of the same number for ours.
uint64_t ProcessStamp() {
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD n = sizeof computer;
  GetComputerNameA(computer, &n);
  FILETIME created{}, ended{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  char key[128];
  snprintf(key, sizeof key, "%s|%lu|%lu|%lu", computer, GetCurrentProcessId(), created.dwHighDateTime,
           created.dwLowDateTime);
  return Fnv64(key);
}

std::map<std::string, std::weak_ptr<FolderLocks>>& Registry() {
  static std::map<std::string, std::weak_ptr<FolderLocks>> m;
  return m;
}
}  // namespace

std::shared_ptr<FolderLocks> FolderLocks::For(const std::string& folderIn) {
  // One registry per lock file, however the folder is spelled.
  std::string folder = folderIn;
  char full[MAX_PATH * 2], longer[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
  if (n > 0 && n < sizeof full) {
    DWORD m = GetLongPathNameA(full, longer, sizeof longer);
    folder = m > 0 && m < sizeof longer ? longer : full;
  }
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  std::string key = Upper(folder);
  auto& reg = Registry();
  if (auto found = reg[key].lock()) return found;
  auto locks = std::shared_ptr<FolderLocks>(new FolderLocks());
  locks->folder_ = folder;
  std::string path = folder + "TRWLOCK.LCK";
  locks->file_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (locks->file_ != INVALID_HANDLE_VALUE) {
    for (int s = 0; s < kSlots; s++) {
      if (LockRange(locks->file_, kLiveBase + s, true)) {
        locks->slot_ = s;
        break;
      }
    }
    if (locks->slot_ < 0) {
      CloseHandle(locks->file_);
      locks->file_ = INVALID_HANDLE_VALUE;
    } else {
      char header[8] = {'T', 'R', 'W', 'L', 'O', 'C', 'K', '1'};
      char name[kNameSize] = {};
      snprintf(name, kNameSize - 8, "%s", S().userName.c_str());
      uint64_t stamp = ProcessStamp();
      memcpy(name + kNameSize - 8, &stamp, 8);
      DWORD done = 0;
      OVERLAPPED ov = {};
      WriteFile(locks->file_, header, sizeof header, &done, &ov);
      ov = At(kNameBase + locks->slot_ * kNameSize);
      WriteFile(locks->file_, name, sizeof name, &done, &ov);
      locks->WriteEntry({});  // a crashed session's entry in this slot

    }
  }
  reg[key] = locks;
  return locks;
}

FolderLocks::~FolderLocks() {
  if (file_ != INVALID_HANDLE_VALUE) {
    if (mine_.gate) WriteEntry({});
    for (auto& [key, h] : held_) {
      UnlockRange(file_, MarkerOffset(key, slot_));
      UnlockRange(file_, GateOffset(key));
    }
    UnlockRange(file_, kLiveBase + slot_);
    CloseHandle(file_);
  }
}

uint64_t FolderLocks::GateOffset(const std::string& key) {
  return kKeyBase + (Fnv64(Upper(key)) % (1ull << 32)) * kKeySpan;
}

uint64_t FolderLocks::MarkerOffset(const std::string& key, int slot) { return GateOffset(key) + 2 + slot; }

// A conflict is answered with every try of a lock that a writer keeps
// trying: only the slots that have a name are probed (a session writes its
// name before it takes any lock), not all of them, one call each.
std::string FolderLocks::HolderOf(const std::string& key) {
  std::vector<char> names(kSlots * kNameSize, 0);
  DWORD done = 0;
  OVERLAPPED ov = At(kNameBase);
  ReadFile(file_, names.data(), (DWORD)names.size(), &done, &ov);
  uint64_t gate = GateOffset(key);
  for (int s = 0; s < kSlots && (s + 1) * kNameSize <= done; s++) {
    const char* name = names.data() + s * kNameSize;
    if (s == slot_ || !name[0]) continue;
    // Shared and for an instant: the slot itself waits for its marker (invariant 3).
    if (LockRange(file_, gate + 2 + s, false)) {
      UnlockRange(file_, gate + 2 + s);
      continue;
    }
    return std::string(name, strnlen(name, kNameSize - 1));
  }
  return {};
}

//--- Turns

void FolderLocks::WriteEntry(const QueueEntry& e) {
  uint64_t data[3] = {e.gate, e.ticket, e.beat};
  DWORD done = 0;
  OVERLAPPED ov = At(kQueueBase + (uint64_t)slot_ * sizeof data);
  WriteFile(file_, data, sizeof data, &done, &ov);
}

std::vector<FolderLocks::QueueEntry> FolderLocks::ReadQueue() {
  std::vector<uint64_t> data(kSlots * 3, 0);
  DWORD done = 0;
  OVERLAPPED ov = At(kQueueBase);
  ReadFile(file_, data.data(), (DWORD)(data.size() * sizeof(uint64_t)), &done, &ov);
  std::vector<QueueEntry> out(kSlots);
  for (int s = 0; s < kSlots && (s + 1) * 3 * sizeof(uint64_t) <= done; s++) out[s] = {data[s * 3], data[s * 3 + 1], data[s * 3 + 2]};
  return out;
}

// A slot's session lives while it holds its live byte. The probe goes past the
// fault seam: it is no try of a lock the caller asked for.
bool FolderLocks::SlotAlive(int slot) {
  OVERLAPPED ov = At(kLiveBase + slot);
  if (!LockFileEx(file_, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) return true;
  UnlockRange(file_, kLiveBase + slot);
  return false;
}

std::vector<DbeFolderUser> FolderLocks::Users() {
  std::vector<DbeFolderUser> out;
  if (file_ == INVALID_HANDLE_VALUE) return out;
  std::vector<char> names(kSlots * kNameSize, 0);
  DWORD done = 0;
  OVERLAPPED ov = At(kNameBase);
  ReadFile(file_, names.data(), (DWORD)names.size(), &done, &ov);
  uint64_t mine = ProcessStamp();
  for (int s = 0; s < kSlots && (s + 1) * kNameSize <= done; s++) {
    // Our own slot is never probed: a probe over our own live byte would drop it.
    if (s != slot_ && !SlotAlive(s)) continue;
    const char* rec = names.data() + s * kNameSize;
    uint64_t stamp = 0;
    memcpy(&stamp, rec + kNameSize - 8, 8);
    out.push_back({s, std::string(rec, strnlen(rec, kNameSize - 8)), s == slot_ || stamp == mine});
  }
  return out;
}

bool FolderLocks::OthersAhead(uint64_t gate) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  std::vector<QueueEntry> queue = ReadQueue();
  uint64_t now = GetTickCount64();
  bool ahead = false;
  for (int s = 0; s < kSlots; s++) {
    const QueueEntry& e = queue[s];
    if (s == slot_ || e.gate != gate) continue;
    Seen& seen = seen_[s];
    // A beat that moved since our last look was written by a live session:
    // the probe of its slot, a call of the system at every try, is spared.
    bool moved = seen.since != 0 && seen.beat != e.beat;
    if (seen.since == 0 || seen.beat != e.beat) seen = {e.beat, now};
    if (now - seen.since > kStaleMs || (!moved && !SlotAlive(s))) continue;
    bool before = mine_.gate != gate || e.ticket < mine_.ticket || (e.ticket == mine_.ticket && s < slot_);
    if (before) ahead = true;
  }
  return ahead;
}

void FolderLocks::JoinQueue(uint64_t gate) {
  // Tickets are drawn under the gate's pending byte: two sessions never draw at once.
  if (!LockRange(file_, gate + 1, true, true)) return;
  uint64_t top = 0;
  std::vector<QueueEntry> queue = ReadQueue();
  uint64_t now = GetTickCount64();
  for (int s = 0; s < kSlots; s++) {
    const QueueEntry& e = queue[s];
    if (s == slot_ || e.gate != gate) continue;
    auto seen = seen_.find(s);
    bool stale = seen != seen_.end() && seen->second.beat == e.beat && now - seen->second.since > kStaleMs;
    if (!stale && SlotAlive(s)) top = std::max(top, e.ticket);
  }
  mine_ = {gate, top + 1, mine_.beat + 1};
  WriteEntry(mine_);
  UnlockRange(file_, gate + 1);
}

void FolderLocks::Refused(uint64_t gate) {
  uint64_t now = GetTickCount64();
  if (mine_.gate == gate) {
    mine_.beat++;
    WriteEntry(mine_);
  } else {
    auto last = refused_.find(gate);
    if (last != refused_.end() && now - last->second < kPollWindowMs) JoinQueue(gate);
  }
  refused_[gate] = now;
}

bool FolderLocks::TryExclusive(uint64_t gate, bool keep) {
  if (!LockRange(file_, gate + 1, true, true)) return false;
  bool got = LockRange(file_, gate, true);
  if (got && !keep) UnlockRange(file_, gate);
  UnlockRange(file_, gate + 1);
  return got;
}

FolderLocks::Upgraded FolderLocks::Upgrade(uint64_t gate) {
  if (!LockRange(file_, gate + 1, true, true)) return Upgraded::Refused;
  UnlockRange(file_, gate);
  bool got = LockRange(file_, gate, true);
  bool back = got;
  for (int i = 0; !back && i < kRelockTries; i++) back = LockRange(file_, gate, false);
  UnlockRange(file_, gate + 1);
  return got ? Upgraded::Got : back ? Upgraded::Refused : Upgraded::Lost;
}

bool FolderLocks::Acquire(const std::string& key, LockMode mode, std::string* holder) {
  if (holder) holder->clear();
  if (file_ == INVALID_HANDLE_VALUE) return true;  // a read-only folder has no one to lock out
  bool exclusive = mode == LockMode::Exclusive;
  uint64_t gate = GateOffset(key);
  auto it = held_.find(key);
  if (it != held_.end()) {
    Held& h = it->second;
    if (exclusive && !h.gateExclusive) {
      Upgraded up = Upgrade(gate);
      if (up == Upgraded::Lost) {
        // Only a failing system refuses our own shared gate back: then we hold
        // nothing, and the books must say so.
        UnlockRange(file_, MarkerOffset(key, slot_));
        held_.erase(it);
        return false;
      }
      if (up == Upgraded::Refused) {
        if (holder) *holder = HolderOf(key);
        return false;
      }
      h.gateExclusive = true;
    }
    (exclusive ? h.exclusive : h.shared)++;
    return true;
  }
  // Turns are kept for table write locks, which writers wait for in a loop.
  bool turns = exclusive && key.compare(0, 2, "W|") == 0;
  bool got = exclusive ? !(turns && OthersAhead(gate)) && TryExclusive(gate, true) : LockRange(file_, gate, false);
  if (!got) {
    if (turns) Refused(gate);
    if (holder) *holder = HolderOf(key);
    return false;
  }
  if (turns) {
    refused_.erase(gate);
    if (mine_.gate == gate) {
      mine_.gate = 0;
      WriteEntry({});
    }
  }
  // Probes hold the marker only for an instant: wait for it (invariant 3).
  if (!LockRange(file_, MarkerOffset(key, slot_), true, true)) {
    UnlockRange(file_, gate);
    return false;
  }
  Held h;
  h.gateExclusive = exclusive;
  (exclusive ? h.exclusive : h.shared) = 1;
  held_[key] = h;
  return true;
}

void FolderLocks::Release(const std::string& key, LockMode mode) {
  auto it = held_.find(key);
  if (it == held_.end()) return;
  Held& h = it->second;
  int& count = mode == LockMode::Exclusive ? h.exclusive : h.shared;
  if (count > 0) count--;
  uint64_t gate = GateOffset(key);
  if (h.exclusive + h.shared == 0) {
    UnlockRange(file_, MarkerOffset(key, slot_));
    UnlockRange(file_, gate);
    held_.erase(it);
    return;
  }
  // Back to shared when the last exclusive holder goes (invariant 4); when the
  // system refuses, the gate stays exclusive and the next release tries again.
  if (h.exclusive == 0 && h.gateExclusive && LockRange(file_, gate, false)) {
    UnlockRange(file_, gate);
    h.gateExclusive = false;
  }
}

bool FolderLocks::HeldByOther(const std::string& key, std::string* holder) {
  if (holder) holder->clear();
  if (file_ == INVALID_HANDLE_VALUE) return false;
  if (held_.count(key)) {
    // Our own hold hides others' shared holds: ask the markers.
    std::string name = HolderOf(key);
    if (holder) *holder = name;
    return !name.empty();
  }
  if (TryExclusive(GateOffset(key), false)) return false;
  std::string name = HolderOf(key);
  if (holder) *holder = name;
  return true;
}

}  // namespace trw::dbe

DbeResult DbeFolderUsers(const char* folder, std::vector<DbeFolderUser>* out) {
  if (!folder || !out) return trw::dbe::Fail(kDbeErrInvalidParam);
  auto locks = trw::dbe::FolderLocks::For(folder);
  if (!locks->usable()) return trw::dbe::Fail(kDbeErrFileAccess, {}, folder);
  *out = locks->Users();
  return kDbeOk;
}

namespace trw::dbe {

std::string TableLockKey(const char* kind, const std::string& fileName, int64_t row) {
  return std::string(kind) + "|" + fileName + "|" + std::to_string(row);
}

std::string TableFile::LockKey(const char* kind, int64_t row) const { return TableLockKey(kind, fileName, row); }

}  // namespace trw::dbe
