#pragma once
// Helpers shared inside the window framework.
#include <windows.h>
#include <cstddef>

namespace trw {
// True when [p, p + size) is committed, readable memory of this process: an
// optional object pointer is trusted only then.
bool IsUsableMemory(const void* p, size_t size);
// Keyboard, mouse, non-client mouse and timer messages: what the pumps of long
// operations drop.
bool IsInputMessage(UINT m);
}  // namespace trw
