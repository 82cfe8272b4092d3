#pragma once
// A benchmark's figures mean nothing when its work failed: each check of the
// work goes through Expect, and main returns Outcome(), non-zero after any
// failure, so that bench.sh reports the run as failed.
#include <cstdio>
#include <cstdlib>

namespace bench {

inline int& FailureCount() {
  static int count = 0;
  return count;
}

// ok, printed as a failure of what when false.
inline bool Expect(bool ok, const char* what) {
  if (!ok) {
    ++FailureCount();
    std::printf("  FAILED: %s\n", what);
    std::fflush(stdout);
  }
  return ok;
}

// A check whose failure leaves nothing to measure: the run ends at once.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    std::exit(1);
  }
}

inline int Outcome() { return FailureCount() ? 1 : 0; }

}  // namespace bench
