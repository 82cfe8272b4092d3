#include "core/ExitCleanup.h"

#include <gtest/gtest.h>

#include "core/TSharedObj.h"

namespace {

// Counts its closings and tells when it is destroyed.
struct Closable : TSharedObj {
  int closed = 0;
  bool* destroyed;
  explicit Closable(bool* d) : destroyed(d) {}
  ~Closable() override { *destroyed = true; }
  void Close() override { ++closed; }
};

TEST(ExitCleanup, ClosesWhatIsStillListedOnceAndKeepsReferencesBalanced) {
  bool goneA = false, goneB = false;
  auto* a = new Closable(&goneA);
  auto* b = new Closable(&goneB);
  ExitCleanupAdd(a);
  ExitCleanupAdd(b);
  EXPECT_EQ(a->RefCount, 2);
  ExitCleanupRemove(b);  // b closed itself: never closed again
  ExitCleanupRemove(b);  // no longer listed: nothing happens
  EXPECT_EQ(b->RefCount, 1);

  ExitCleanupRun();
  EXPECT_EQ(a->closed, 1);
  EXPECT_EQ(b->closed, 0);
  EXPECT_EQ(a->RefCount, 1);
  EXPECT_FALSE(goneA);
  ExitCleanupRun();  // no list any more
  EXPECT_EQ(a->closed, 1);

  // The list's reference alone keeps an object alive until the run ends.
  bool goneC = false;
  auto* c = new Closable(&goneC);
  ExitCleanupAdd(c);
  ReleaseShared(c);
  EXPECT_FALSE(goneC);
  ExitCleanupRun();
  EXPECT_TRUE(goneC);

  ReleaseShared(a);
  ReleaseShared(b);
  EXPECT_TRUE(goneA && goneB);
}

}  // namespace
