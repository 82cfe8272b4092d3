/*
 * Checks account codes whose parts are split by slashes: cutting a code to an ancestor, testing
 * whether it lies under a root or mask, and ordering two codes. Each test runs a table of cases
 * through the functions and names the failing codes in its message.
 */
#include "core/AcctCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Level n keeps the first n + 1 parts: "01/2/15" gives "01" at 0 and "01/2" at 1. Asking for the
// last level or beyond gives the whole code.
TEST(AcctCode, LevelsAndAncestors) {
  struct Case {
    const char* code;
    int levels;
    const char* parent0;
    const char* parent1;
  } cases[] = {
      {"01/2/15", 2, "01", "01/2"},
      {"01", 0, "01", "01"},
      {"", 0, "", ""},
      {"60/a/", 2, "60", "60/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AcctCodeLevelCount(PStr(c.code)), c.levels) << c.code;
    PStr p;
    AcctCodeParent(PStr(c.code), 0, p);
    EXPECT_EQ(std::string(p.View()), c.parent0) << c.code;
    AcctCodeParent(PStr(c.code), 1, p);
    EXPECT_EQ(std::string(p.View()), c.parent1) << c.code;
    AcctCodeParent(PStr(c.code), c.levels, p);
    EXPECT_EQ(std::string(p.View()), c.code);
  }
  // A part without slashes is still cut, here from 60 characters to 50.
  PStr longCode(std::string(60, '1'));
  PStr p;
  AcctCodeParent(longCode, 0, p);
  EXPECT_EQ(p.Len(), 50);
}

// A root must end at a part boundary, so "01" does not cover "010".
TEST(AcctCode, SubtreeAndMasks) {
  struct Case {
    const char *code, *root;
    bool matches, inMask;
  } cases[] = {
      {"01", "01", true, true},        {"01/2/15", "01", true, true},
      {"01/2/15", "01/2", true, true}, {"010", "01", false, false},
      {"01", "01/2", false, false},    {"01/2", " 01 ", false, true},
      {"01", "", false, false},        {"60", "6", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AcctCodeMatches(PStr(c.code), PStr(c.root)), c.matches) << c.code << " " << c.root;
    EXPECT_EQ(AcctCodeInMask(PStr(c.code), PStr(c.root)), c.inMask) << c.code << " " << c.root;
  }
}

TEST(AcctCode, OrderOfAccountCodes) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"2", "10", -1},     {"10", "A1", -1},    {"01", "1", 1},      {"02", "01", 1},
      {"60", "60/1", -1},  {"6", "60/1", -1},   {"60/1", "61", -1},  {"A", "B", -1},
      {"60/1", "60/1", 0}, {"60/1/5", "60/2", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareScetCodes(PStr(c.a), PStr(c.b)), c.order) << c.a << " " << c.b;
    // Swapping the arguments must flip the sign.
    EXPECT_EQ(CompareScetCodes(PStr(c.b), PStr(c.a)), -c.order) << c.b << " " << c.a;
  }
}

}  // namespace
