// The guard every expat parse of ours runs under. The expat the project pins
// is an old one, so the limits later expat versions have are set here: the
// memory one parse may take (expat's allocator has no context, so the budget
// of the parse running on a thread is a thread-local), and the hash salt
// (given here, so expat never loads a system library by bare name for it).
// Header-only: each outside library compiles its own copy of expat.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "expat.h"

namespace xmlguard {

constexpr size_t kMemoryFloor = 64u << 20;  // bytes a parse may always take
constexpr size_t kMemoryPerInputByte = 16;  // and this much more per input byte

struct Budget {
  size_t used = 0, limit = 0;
  bool exceeded = false;
};
inline thread_local Budget* gBudget = nullptr;

inline void* BudgetMalloc(size_t size) {
  Budget* b = gBudget;
  if (b && (size > b->limit || b->used + size > b->limit)) {
    b->exceeded = true;
    return nullptr;
  }
  auto* p = static_cast<size_t*>(malloc(size + sizeof(size_t) * 2));
  if (!p) return nullptr;
  p[0] = size;
  if (b) b->used += size;
  return p + 2;
}
inline void BudgetFree(void* ptr) {
  if (!ptr) return;
  size_t* p = static_cast<size_t*>(ptr) - 2;
  if (gBudget) gBudget->used -= std::min(gBudget->used, p[0]);
  free(p);
}
inline void* BudgetRealloc(void* ptr, size_t size) {
  if (!ptr) return BudgetMalloc(size);
  size_t old = (static_cast<size_t*>(ptr) - 2)[0];
  void* fresh = BudgetMalloc(size);
  if (!fresh) return nullptr;
  memcpy(fresh, ptr, std::min(old, size));
  BudgetFree(ptr);
  return fresh;
}
inline const XML_Memory_Handling_Suite kMemory = {BudgetMalloc, BudgetRealloc, BudgetFree};

inline unsigned long RandomSalt() {
  unsigned long salt = 0;
  while (salt == 0)
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&salt), sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
      salt = GetTickCount() | 1;
  return salt;
}

// One parse: the budget for an input of the given size is set while it lives,
// the parser made under it and freed with it. Parser() is nil when expat had
// no memory.
class TGuardedParse {
 public:
  TGuardedParse(size_t inputBytes, const char* encoding) : outer_(gBudget) {
    budget_.limit = kMemoryFloor + inputBytes * kMemoryPerInputByte;
    gBudget = &budget_;
    parser_ = XML_ParserCreate_MM(encoding, &kMemory, nullptr);
    if (parser_) XML_SetHashSalt(parser_, RandomSalt());
  }
  ~TGuardedParse() {
    if (parser_) XML_ParserFree(parser_);
    gBudget = outer_;
  }
  TGuardedParse(const TGuardedParse&) = delete;
  TGuardedParse& operator=(const TGuardedParse&) = delete;

  XML_Parser Parser() const { return parser_; }
  size_t Limit() const { return budget_.limit; }
  bool Exceeded() const { return budget_.exceeded; }

 private:
  Budget budget_;
  Budget* outer_;
  XML_Parser parser_ = nullptr;
};

}  // namespace xmlguard
