/*
 * Drives raw buffer helpers, intrusive reference counting and password scrambling through their
 * public calls. The tests share no objects, but the scrambling test switches the global
 * DosConvSwitch off for one call and has to turn it on again. Probe counts destructor runs, which
 * lets the release test tell a dropped reference from a destroyed object.
 */
#include "core/MemBlocks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/CodePage.h"
#include "core/ScramblePassword.h"
#include "core/TSharedObj.h"
#include "core/Text1251.h"

namespace {

TEST(MemBlocks, AllocationAndPointers) {
  // Starts non-null, so the nullptr check below proves that the failed call wrote to p.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_FALSE(TryAllocMem(p, 0, true));
  EXPECT_EQ(p, nullptr);
  ASSERT_TRUE(AllocStrBuf(p));
  EXPECT_EQ(static_cast<unsigned char*>(p)[255], 0);
  EXPECT_TRUE(IsUsablePointer(p));
  FreeStrBuf(p);
  EXPECT_EQ(p, nullptr);
  // p is already null here: freeing null with a non-zero size has to be harmless.
  FreeMemNil(p, 10);
  EXPECT_FALSE(IsUsablePointer(nullptr));
  EXPECT_FALSE(IsUsablePointer(reinterpret_cast<void*>(16)));

  char buf[40];
  EXPECT_EQ(PtrDistance(buf, buf + 33), 33);
  uint32_t triple[4] = {1, 2, 3, 4};
  ClearTriple(triple);
  EXPECT_EQ(triple[0] + triple[1] + triple[2], 0u);
  EXPECT_EQ(triple[3], 4u);
}

struct Probe : TSharedObj {
  int* destroyed;
  explicit Probe(int* d) : destroyed(d) {}
  ~Probe() override { ++*destroyed; }
};

TEST(TSharedObj, LastReleaseDestroys) {
  int destroyed = 0;
  Probe* p = new Probe(&destroyed);
  // After this extra reference two releases are needed: the first leaves p set, the second
  // destroys the object and nulls p.
  EXPECT_EQ(SharedAddRefNil(p), p);
  EXPECT_EQ(SharedAddRefNil<Probe>(nullptr), nullptr);
  ReleaseShared(p);
  EXPECT_EQ(destroyed, 0);
  EXPECT_NE(p, nullptr);
  ReleaseShared(p);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(p, nullptr);
  ReleaseShared(p);

  alignas(Probe) unsigned char storage[sizeof(Probe)];
  // Built in stack storage, so SharedReleaseDestroy may run the destructor but must not free the
  // memory.
  auto* own = new (storage) Probe(&destroyed);
  SharedAddRef(own);
  EXPECT_FALSE(SharedReleaseDestroy(own));  // still held elsewhere
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(SharedReleaseDestroy(own));
  EXPECT_EQ(destroyed, 2);
}

TEST(ScramblePassword, StableWithoutZeroBytesOrTrailingBlanks) {
  std::set<std::string> forms;
  const char* passwords[] = {"secret", "пароль"_ru, "a", "", "  ", "abcdefghij", "\x01\x01"};
  for (const char* pw : passwords) {
    PStr a(pw), b(pw);
    ScramblePassword(a, 10);
    ScramblePassword(b, 10);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Len(), PStr(pw).Len());
    for (int i = 1; i <= a.Len(); ++i) EXPECT_NE(a.b[i], 0) << pw;
    if (a.Len()) {
      EXPECT_NE(a.b[a.Len()], ' ') << pw;
    }
    forms.insert(std::string(a.View()));
  }
  // As many forms as passwords means no two collide, not even the empty one and the two blanks.
  EXPECT_EQ(forms.size(), std::size(passwords));

  // The stored form is of the 866 text while the conversion is on.
  PStr on("пароль"_ru), off("пароль"_ru);
  ScramblePassword(on, 15);
  DosConvSwitch = false;
  ScramblePassword(off, 15);
  DosConvSwitch = true;
  EXPECT_NE(on, off);

  // Only the first length characters take part.
  PStr x("abcdef"), y("abcdef");
  // Length 3 leaves "def" as it was; length 4 also changes the outcome.
  ScramblePassword(x, 3);
  EXPECT_EQ(std::string(x.View().substr(3)), "def");
  ScramblePassword(y, 4);
  EXPECT_NE(x, y);
}

}  // namespace
