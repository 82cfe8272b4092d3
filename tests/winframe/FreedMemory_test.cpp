// The test executable's own operator new and delete: a size header in front of
// every block, so that a block freed while a watch is on can be filled and kept.
#include "FreedMemory.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr size_t kHeader = 16;  // keeps the blocks 16-byte aligned
constexpr unsigned char kPattern = 0xFD;

struct Kept {
  unsigned char* block;
  size_t size;
};
Kept* gKept = nullptr;  // malloc'd, so that keeping a block allocates nothing through new
size_t gKeptCount = 0, gKeptCapacity = 0;
int gWatches = 0;

void* Allocate(size_t size) {
  auto block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void Release(void* p) noexcept {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  size_t size;
  memcpy(&size, block, sizeof size);
  if (gWatches > 0) {
    if (gKeptCount == gKeptCapacity) {
      size_t capacity = gKeptCapacity ? 2 * gKeptCapacity : 1024;
      auto grown = static_cast<Kept*>(std::realloc(gKept, capacity * sizeof(Kept)));
      if (grown) {
        gKept = grown;
        gKeptCapacity = capacity;
      }
    }
    if (gKeptCount < gKeptCapacity) {
      memset(block + kHeader, kPattern, size);
      gKept[gKeptCount++] = {block, size};
      return;
    }
  }
  std::free(block);
}

bool Intact(const Kept& k) {
  for (size_t i = 0; i < k.size; ++i)
    if (k.block[kHeader + i] != kPattern) return false;
  return true;
}
}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

TFreedMemoryWatch::TFreedMemoryWatch() { ++gWatches; }

TFreedMemoryWatch::~TFreedMemoryWatch() {
  if (--gWatches > 0) return;
  for (size_t i = 0; i < gKeptCount; ++i) std::free(gKept[i].block);
  gKeptCount = 0;
}

size_t TFreedMemoryWatch::Kept() const { return gKeptCount; }

size_t TFreedMemoryWatch::Written() const {
  size_t n = 0;
  for (size_t i = 0; i < gKeptCount; ++i) n += !Intact(gKept[i]);
  return n;
}

TEST(FreedMemory, AWriteAfterDeleteIsCounted) {
  TFreedMemoryWatch watch;
  int* volatile untouched = new int[4]{1, 2, 3, 4};  // volatile: the compiler may not drop the pair
  int* volatile written = new int[4]{1, 2, 3, 4};
  delete[] untouched;
  delete[] written;
  EXPECT_EQ(untouched[0], int(0xFDFDFDFD));
  written[2] = 7;  // what the watch is for
  EXPECT_EQ(watch.Kept(), 2u);
  EXPECT_EQ(watch.Written(), 1u);
}
