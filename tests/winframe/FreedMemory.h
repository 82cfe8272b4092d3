#pragma once
// A debug heap for the window tests. While a TFreedMemoryWatch lives, memory
// given back with delete is filled with a pattern and kept instead of freed;
// Written() counts the kept blocks that were written to after they were freed.
// A call through a freed object's vtable faults at the pattern at once.
#include <cstddef>

class TFreedMemoryWatch {
 public:
  TFreedMemoryWatch();
  ~TFreedMemoryWatch();  // gives the kept blocks back
  TFreedMemoryWatch(const TFreedMemoryWatch&) = delete;
  TFreedMemoryWatch& operator=(const TFreedMemoryWatch&) = delete;

  size_t Kept() const;     // blocks freed while watching
  size_t Written() const;  // of those, blocks whose pattern was overwritten
};
