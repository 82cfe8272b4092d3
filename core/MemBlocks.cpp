// Heap blocks and pointer checks.
#include "core/MemBlocks.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

// A size of 0 never reaches the heap: the variable becomes nil and the answer is false, so false
// alone does not prove that memory ran out. The old value is overwritten unfreed; a block the
// variable still owns must be released first.
bool TryAllocMem(void*& variable, size_t size, bool zero) {
  variable = size ? (zero ? std::calloc(1, size) : std::malloc(size)) : nullptr;
  return variable != nullptr;
}

bool AllocZeroed(void*& variable, size_t size) { return TryAllocMem(variable, size, true); }

void* AllocRaw(size_t size) {
  void* p;
  TryAllocMem(p, size, false);
  return p;
}

// The size is not used: the C heap knows its blocks. A second call finds nil and does nothing.
void FreeMemNil(void*& variable, size_t) {
  std::free(variable);
  variable = nullptr;
}
void FreeMemNil2(void*& variable, size_t size) { FreeMemNil(variable, size); }

bool AllocStrBuf(void*& variable) { return TryAllocMem(variable, 256, true); }
bool AllocStrBufRaw(void*& variable) { return TryAllocMem(variable, 256, false); }
void FreeStrBuf(void*& variable) { FreeMemNil(variable, 256); }
void FreeStrBuf2(void*& variable) { FreeStrBuf(variable); }

bool IsUsablePointer(const void* p) {
  if (!p) return false;
  // The probes are the platform's own; a stale pointer must not crash the caller.
  return !IsBadReadPtr(p, 1) || !IsBadWritePtr(const_cast<void*>(p), 1) ||
         !IsBadCodePtr(reinterpret_cast<FARPROC>(const_cast<void*>(p)));
}

// Only the low 16 bits survive: q 70000 bytes after p gives 4464.
uint16_t PtrDistance(const void* p, const void* q) {
  return static_cast<uint16_t>(static_cast<const char*>(q) - static_cast<const char*>(p));
}

void ClearTriple(void* record) { std::memset(record, 0, 12); }
