#pragma once
// Calls into outside libraries (a program's own DLL, the legal reference link):
// a fault inside the library ends the call, not the program.
#include <type_traits>

// Runs call(data); false when an exception left the outside code unhandled
// (an access violation, an illegal instruction, a division by zero, a foreign
// C++ exception ...). Our own C++ exceptions pass through unchanged. The stack
// of the faulting code is abandoned: whatever it held (locks, memory) is lost
// with the library, which the caller frees afterwards.
bool CallOutside(void (*call)(void* data), void* data);

template <class F>
bool CallOutside(F&& body) {
  using Body = std::remove_reference_t<F>;
  return CallOutside([](void* p) { (*static_cast<Body*>(p))(); }, static_cast<void*>(&body));
}
