#pragma once
// Heap blocks that never raise: allocation gives false or nil when memory runs out,
// and the helpers that free take the variable and clear it. Blocks come from the C
// heap, so a block from here may be freed by any of them.
#include <cstddef>
#include <cstdint>

bool TryAllocMem(void*& variable, size_t size, bool zero);  // false and nil for size 0
bool AllocZeroed(void*& variable, size_t size);
void* AllocRaw(size_t size);
void FreeMemNil(void*& variable, size_t size);
void FreeMemNil2(void*& variable, size_t size);

// Short-string buffers of 256 bytes.
bool AllocStrBuf(void*& variable);  // zero-filled
bool AllocStrBufRaw(void*& variable);
void FreeStrBuf(void*& variable);
void FreeStrBuf2(void*& variable);

// True when the pointer is not nil and a byte at it can be read, written or executed.
bool IsUsablePointer(const void* p);

uint16_t PtrDistance(const void* p, const void* q);  // q - p in bytes, 16-bit
void ClearTriple(void* record);  // three consecutive 32-bit fields := 0
