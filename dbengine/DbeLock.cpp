// Locks between sessions: byte ranges on the folder's lock file.
//
// TRWLOCK.LCK layout (data part, read and written field by field):
//   OFFSET          SIZE  DESCRIPTION
//      0              8   "TRWLOCK1"
//      64 + s*64     64   user name of slot s, zero-terminated
// Lock bytes lie far beyond the data, where no read or write ever goes:
//   kLiveBase + s         held exclusively by the session in slot s while it lives
//   gate(key)             the lock itself, shared or exclusive
//   gate(key) + 1 + s     marker held by slot s while it holds the gate; a
//                         conflict probes the markers to name the holder.
// The system drops every byte-range lock of a process when it ends, crashed or not.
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
constexpr uint64_t kKeySpan = kSlots + 1;

bool LockRange(HANDLE h, uint64_t offset, bool exclusive) {
  OVERLAPPED ov = {};
  ov.Offset = (DWORD)offset;
  ov.OffsetHigh = (DWORD)(offset >> 32);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(h, flags, 0, 1, 0, &ov) != FALSE;
}

void UnlockRange(HANDLE h, uint64_t offset) {
  OVERLAPPED ov = {};
  ov.Offset = (DWORD)offset;
  ov.OffsetHigh = (DWORD)(offset >> 32);
  UnlockFileEx(h, 0, 1, 0, &ov);
}

uint64_t Fnv64(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

std::map<std::string, std::weak_ptr<FolderLocks>>& Registry() {
  static std::map<std::string, std::weak_ptr<FolderLocks>> m;
  return m;
}
}  // namespace

std::shared_ptr<FolderLocks> FolderLocks::For(const std::string& folder) {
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
      snprintf(name, sizeof name, "%s", S().userName.c_str());
      DWORD done = 0;
      OVERLAPPED ov = {};
      WriteFile(locks->file_, header, sizeof header, &done, &ov);
      ov = {};
      ov.Offset = (DWORD)(kNameBase + locks->slot_ * kNameSize);
      WriteFile(locks->file_, name, sizeof name, &done, &ov);
    }
  }
  reg[key] = locks;
  return locks;
}

FolderLocks::~FolderLocks() {
  if (file_ != INVALID_HANDLE_VALUE) {
    for (auto& [key, h] : held_) {
      uint64_t gate = GateOffset(key);
      UnlockRange(file_, gate + 1 + slot_);
      UnlockRange(file_, gate);
    }
    UnlockRange(file_, kLiveBase + slot_);
    CloseHandle(file_);
  }
}

uint64_t FolderLocks::GateOffset(const std::string& key) const {
  return kKeyBase + (Fnv64(Upper(key)) % (1ull << 32)) * kKeySpan;
}

std::string FolderLocks::HolderOf(uint64_t gate) {
  for (int s = 0; s < kSlots; s++) {
    if (s == slot_) continue;
    if (LockRange(file_, gate + 1 + s, true)) {
      UnlockRange(file_, gate + 1 + s);
      continue;
    }
    char name[kNameSize] = {};
    DWORD done = 0;
    OVERLAPPED ov = {};
    ov.Offset = (DWORD)(kNameBase + s * kNameSize);
    ReadFile(file_, name, sizeof name - 1, &done, &ov);
    return name;
  }
  return {};
}

bool FolderLocks::Acquire(const std::string& key, LockMode mode, std::string* holder) {
  if (holder) holder->clear();
  if (file_ == INVALID_HANDLE_VALUE) return true;  // a read-only folder has no one to lock out
  auto it = held_.find(key);
  if (it != held_.end()) {
    if (it->second.mode == LockMode::Exclusive || mode == LockMode::Shared) {
      it->second.count++;
      return true;
    }
    // Shared to exclusive: give up ours first, take it back on refusal.
    uint64_t gate = GateOffset(key);
    UnlockRange(file_, gate);
    if (LockRange(file_, gate, true)) {
      it->second.mode = LockMode::Exclusive;
      it->second.count++;
      return true;
    }
    if (holder) *holder = HolderOf(gate);
    LockRange(file_, gate, false);
    return false;
  }
  uint64_t gate = GateOffset(key);
  if (!LockRange(file_, gate, mode == LockMode::Exclusive)) {
    if (holder) *holder = HolderOf(gate);
    return false;
  }
  LockRange(file_, gate + 1 + slot_, true);
  held_[key] = Held{mode, 1};
  return true;
}

void FolderLocks::Release(const std::string& key) {
  auto it = held_.find(key);
  if (it == held_.end()) return;
  if (--it->second.count > 0) return;
  uint64_t gate = GateOffset(key);
  UnlockRange(file_, gate + 1 + slot_);
  UnlockRange(file_, gate);
  held_.erase(it);
}

bool FolderLocks::HeldByOther(const std::string& key, std::string* holder) {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  uint64_t gate = GateOffset(key);
  auto it = held_.find(key);
  if (it != held_.end()) {
    // Our own shared hold hides others' shared holds: ask the markers.
    std::string name = HolderOf(gate);
    if (holder) *holder = name;
    return !name.empty();
  }
  if (LockRange(file_, gate, true)) {
    UnlockRange(file_, gate);
    return false;
  }
  if (holder) *holder = HolderOf(gate);
  return true;
}

std::string TableLockKey(const char* kind, const std::string& fileName, int64_t row) {
  return std::string(kind) + "|" + fileName + "|" + std::to_string(row);
}

std::string TableFile::LockKey(const char* kind, int64_t row) const { return TableLockKey(kind, fileName, row); }

}  // namespace trw::dbe
