// The DDE server's names: range items parsed and written, the link's bytes.
#include <gtest/gtest.h>

#include "shell/DdeServer.h"

TEST(DdeServer, RangeItemsParseToZeroBasedRectangles) {
  TDdeServer server(nullptr, nullptr);
  const struct {
    const char* item;
    bool ok;
    RECT r;
  } cases[] = {
      {"r2c1:r3c2", true, {0, 1, 1, 2}},
      {"r3c2:r2c1", true, {0, 1, 0, 1}},  // the second corner above: the first becomes it
      {"R2C1:R3C2", true, {0, 1, 1, 2}},  // as the server reads it, upper-cased
      {"r2c1", false, {}},                // one corner alone is refused
      {"r0c1:r2c2", false, {}},
      {"x", false, {}},
  };
  for (const auto& c : cases) {
    RECT r{};
    EXPECT_EQ(server.ParseRange(c.item, r), c.ok) << c.item;
    if (c.ok) EXPECT_TRUE(EqualRect(&r, &c.r)) << c.item;
  }
  EXPECT_EQ(RangeItemName(RECT{0, 1, 1, 2}), "r2c1:r3c2");
  EXPECT_EQ(RangeItemName(RECT{0, 1, 0, 1}), "r2c1") << "a single cell names one corner";
}

TEST(DdeServer, ALinkIsTheServiceTopicAndItemEachEndedByAZero) {
  EXPECT_EQ(DdeLinkBytes("T", "r1c1"), std::string("TRW\0T\0r1c1\0\0", 12));
  EXPECT_EQ(DdeLinkBytes(std::string(300, 'x'), "r1c1").size(), 255u);
}

TEST(DdeServer, TopicsAreAddedOnceAndListedWithSystemFirst) {
  TDdeServer server(nullptr, nullptr);
  ASSERT_NE(server.Instance, 0u);
  EXPECT_NE(server.AddTopic("CALC"), nullptr);
  EXPECT_EQ(server.AddTopic("calc"), nullptr) << "names compare without case";
  EXPECT_EQ(server.TopicList(), "SYSTEM,CALC");
  server.RemoveTopic(server.FindTopic("CALC"));
  EXPECT_EQ(server.TopicList(), "SYSTEM");
}
