/*
 * Checks identifiers in both directions between the 16-byte structure and a text of 32 lower-case
 * hex digits, and the making of new ones. The last test replaces the system's source through
 * trw::SetUuidCreate to force failures. That source is shared by the whole program, so the test
 * has to put the default back before it ends.
 */
#include "core/Guid.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

const MUUID kSample{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const char kSampleText[] = "0123456789abcdef0123456789abcdef";

bool IsZero(const MUUID& id) {
  static const MUUID zero{};
  return std::memcmp(&id, &zero, sizeof id) == 0;
}

TEST(Guid, TextFormBothWays) {
  PStr text;
  GuidToText(kSample, text);
  EXPECT_EQ(std::string(text.View()), kSampleText);

  MUUID back{};
  EXPECT_TRUE(GuidFromText(PStr(kSampleText), back));
  EXPECT_EQ(std::memcmp(&back, &kSample, 16), 0);

  struct Case {
    // In turn: capital letters, 31 digits, 33 digits, and a last character that is no hex digit.
    const char* text;
  } bad[] = {{"0123456789ABCDEF0123456789ABCDEF"},
             {"0123456789abcdef0123456789abcde"},
             {"0123456789abcdef0123456789abcdef0"},
             {"0123456789abcdef0123456789abcdeg"}};
  for (const auto& c : bad) EXPECT_FALSE(GuidFromText(PStr(c.text), back)) << c.text;

  MUUID partial{};
  EXPECT_FALSE(GuidFromText(PStr("01234567zzabcdef0123456789abcdef"), partial));
  // The first eight digits were converted before the "zz" was met.
  EXPECT_EQ(partial.Data1, 0x01234567u);  // fields read before the fault stay
  EXPECT_EQ(partial.Data2, 0);

  EXPECT_EQ(HexDigitValue('f'), 15);
  EXPECT_EQ(HexDigitValue('F'), -1);
  // Positions count from 1, so 2 is the "7"; with no second digit the answer is -1.
  EXPECT_EQ(HexByteAt(PStr("x7f"), 2), 0x7f);
  EXPECT_EQ(HexByteAt(PStr("x7"), 2), -1);
  MUUID copy;
  CopyGuid(kSample, copy);
  EXPECT_EQ(std::memcmp(&copy, &kSample, 16), 0);
}

TEST(Guid, NewIdentifiersAreNeverAllZero) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    PStr text;
    ASSERT_TRUE(NewGuidText(text));
    EXPECT_NE(std::string(text.View()), std::string(32, '0'));
    seen.insert(std::string(text.View()));
  }
  EXPECT_EQ(seen.size(), 20u);
  MUUID* heap = NewGuidHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_FALSE(IsZero(*heap));
  // The caller owns the block and must release it with free, not delete.
  std::free(heap);
}

TEST(Guid, NoIdentifierIsAFailureNotZeros) {
  struct Case {
    trw::UuidCreateFn source;
  } cases[] = {
      {[](GUID*) -> long { return 1717; }},  // the run time refuses
      {[](GUID* g) -> long {
        *g = GUID{};
        return 0;
      }},  // "succeeds" with zeros
  };
  for (const auto& c : cases) {
    trw::SetUuidCreate(c.source);
    MUUID id;
    EXPECT_FALSE(NewGuid(id));
    EXPECT_TRUE(IsZero(id));
    EXPECT_EQ(NewGuidHeap(), nullptr);
    PStr text;
    EXPECT_FALSE(NewGuidText(text));
  }
  // Null selects the default source again.
  trw::SetUuidCreate(nullptr);
  MUUID id;
  EXPECT_TRUE(NewGuid(id));
}

}  // namespace
