// SQLite's memory: blocks of a few sizes, kept for reuse when freed. The
// heap under Wine searches its free blocks one by one, and a program that has
// run a while holds many of them; every row written opens and closes its
// cursors and builds its records, each an allocation that would search them.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {
namespace {

// Up to 1 KB in steps of 64 bytes; then eight sizes to each doubling up to 64 KB.
constexpr size_t kSmallStep = 64;
constexpr size_t kSmallMax = 1024;
constexpr size_t kLargeMax = 65536;
constexpr int kClasses = 16 + 6 * 8;
// Freed blocks kept for reuse, all sizes together; the rest go back to the heap.
constexpr size_t kKeepBytes = size_t(16) << 20;

// Before every block; 16 bytes keep the block as aligned as the heap's own.
struct alignas(16) Header {
  uint64_t size;  // what the block holds
  int32_t kind;   // its size class, -1 when it has none
};
static_assert(sizeof(Header) == 16);

struct FreeBlock {
  FreeBlock* next;
};

HANDLE gHeap = nullptr;
// The lists are held for a few instructions, and one thread at a time uses
// a database: a system lock would cost more than the lists it guards.
std::atomic<bool> gLocked{false};

void Lock() {
  while (gLocked.exchange(true, std::memory_order_acquire))
    while (gLocked.load(std::memory_order_relaxed)) SwitchToThread();
}
void Unlock() { gLocked.store(false, std::memory_order_release); }
FreeBlock* gFree[kClasses] = {};
size_t gKept = 0;
// What SQLite holds: a work limit stops a statement that grows it too far.
std::atomic<int64_t> gInUse{0};

// The class of a request and the size its blocks hold; -1 beyond the largest.
int ClassOf(size_t n, size_t* size) {
  if (n <= kSmallMax) {
    size_t k = n ? (n + kSmallStep - 1) / kSmallStep : 1;
    *size = k * kSmallStep;
    return (int)k - 1;
  }
  if (n > kLargeMax) {
    *size = (n + 15) & ~size_t(15);
    return -1;
  }
  int e = 63 - __builtin_clzll(n - 1);  // 2^e < n <= 2^(e+1), e in 10..15
  size_t step = size_t(1) << (e - 3);
  size_t k = (n + step - 1) / step;  // 9..16
  *size = k * step;
  return kSmallMax / kSmallStep + (e - 10) * 8 + (int)(k - 9);
}

Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<uint8_t*>(p) - sizeof(Header)); }

void* Malloc(int n) {
  if (n <= 0) return nullptr;
  size_t size;
  int kind = ClassOf((size_t)n, &size);
  if (kind >= 0) {
    Lock();
    FreeBlock* b = gFree[kind];
    if (b) {
      gFree[kind] = b->next;
      gKept -= size;
    }
    Unlock();
    if (b) {
      gInUse.fetch_add((int64_t)size, std::memory_order_relaxed);
      return b;
    }
  }
  auto* h = static_cast<Header*>(HeapAlloc(gHeap, 0, sizeof(Header) + size));
  if (!h) return nullptr;
  h->size = size;
  h->kind = kind;
  gInUse.fetch_add((int64_t)size, std::memory_order_relaxed);
  return h + 1;
}

void Free(void* p) {
  if (!p) return;
  Header* h = HeaderOf(p);
  gInUse.fetch_sub((int64_t)h->size, std::memory_order_relaxed);
  if (h->kind >= 0) {
    Lock();
    bool keep = gKept + h->size <= kKeepBytes;
    if (keep) {
      auto* b = static_cast<FreeBlock*>(p);
      b->next = gFree[h->kind];
      gFree[h->kind] = b;
      gKept += h->size;
    }
    Unlock();
    if (keep) return;
  }
  HeapFree(gHeap, 0, h);
}

int Size(void* p) { return p ? (int)HeaderOf(p)->size : 0; }

void* Realloc(void* p, int n) {
  if (!p) return Malloc(n);
  size_t want;
  ClassOf((size_t)(n > 0 ? n : 1), &want);
  size_t have = HeaderOf(p)->size;
  if (want == have) return p;
  void* q = Malloc(n);
  if (!q) return nullptr;
  memcpy(q, p, have < (size_t)n ? have : (size_t)n);
  Free(p);
  return q;
}

int Roundup(int n) {
  size_t size;
  ClassOf((size_t)(n > 0 ? n : 1), &size);
  return (int)size;
}

int Init(void*) {
  if (!gHeap) gHeap = HeapCreate(0, 0, 0);
  return gHeap ? SQLITE_OK : SQLITE_NOMEM;
}

void Shutdown(void*) {}

}  // namespace

int64_t EngineMemoryInUse() { return gInUse.load(std::memory_order_relaxed); }

void UseEngineMemory() {
  static const sqlite3_mem_methods methods = {Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
  // Refused once SQLite runs: its own memory then stays.
  sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
}

}  // namespace trw::dbe
