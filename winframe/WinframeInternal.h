#pragma once
// Helpers shared inside the window framework.
#include <cstddef>

namespace trw {
// True when [p, p + size) is committed, readable memory of this process: an
// optional object pointer is trusted only then.
bool IsUsableMemory(const void* p, size_t size);
}  // namespace trw
