// Texts read line by line: every kind of line end, the end of the text, and a
// stream that fails part way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextLines.h"
#include "core/VectorStream.h"

namespace {
struct TRead {
  std::vector<std::string> lines;
  bool lastFlagged = false;  // the last line came with the end flag, and only it
};

TRead ReadAll(TDataStream& s) {
  TRead r;
  std::string line;
  bool last = false, earlyLast = false;
  while (ReadTextLine(s, line, last)) {
    earlyLast = earlyLast || (!r.lines.empty() && r.lastFlagged);
    r.lines.push_back(line);
    r.lastFlagged = last;
    if (last) break;
  }
  EXPECT_FALSE(earlyLast);
  return r;
}

VectorStream StreamOf(const std::string& bytes) { return VectorStream(std::vector<unsigned char>(bytes.begin(), bytes.end())); }
}  // namespace

TEST(TextLines, EveryKindOfLineEnd) {
  const std::string longLine(300, 'x'), edge(255, 'y');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR is two ends: only CR LF is one
      {"a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"a\nb\n", {"a", "b"}},  // a final line end adds no empty line
      {"a", {"a"}},
      {"\n", {""}},
      {"\n\na", {"", "", "a"}},
      {"", {}},
      {"a\tb\r\n", {"a\tb"}},  // tabs are the line adder's
      {std::string("a\0b\nc", 5), {"a"}},  // a zero byte ends the text
      {std::string("a\n\0b", 4), {"a"}},
      {longLine + "\r\n" + edge + "\r\nz", {longLine, edge, "z"}},
  };
  for (const auto& c : cases) {
    const std::string& bytes = c.bytes;
    VectorStream s = StreamOf(bytes);
    TRead r = ReadAll(s);
    EXPECT_EQ(r.lines, c.lines) << testing::PrintToString(bytes);
    EXPECT_EQ(r.lastFlagged, !c.lines.empty()) << testing::PrintToString(bytes);
    std::string line;
    bool last = false;
    EXPECT_FALSE(ReadTextLine(s, line, last)) << "read past the end: " << testing::PrintToString(bytes);

    // The same text in memory: the same lines.
    std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\0')));
    std::vector<std::string> cut;
    std::string_view piece;
    for (size_t at = 0; CutTextLine(text, at, piece);) cut.emplace_back(piece);
    EXPECT_EQ(cut, c.lines) << testing::PrintToString(bytes);
  }
}

// A stream that fails part way: what was read is the last line, the error cleared.
TEST(TextLines, FailingStream) {
  class TBroken : public VectorStream {
   public:
    using VectorStream::VectorStream;
    int32_t GetSize() override { return VectorStream::GetSize() + 10; }
  } s(std::vector<unsigned char>{'a', '\n', 'b', 'c'});
  std::string line;
  bool last = true;
  ASSERT_TRUE(ReadTextLine(s, line, last));
  EXPECT_EQ(line, "a");
  EXPECT_FALSE(last);
  ASSERT_TRUE(ReadTextLine(s, line, last));
  EXPECT_EQ(line, "bc");
  EXPECT_TRUE(last);
  EXPECT_EQ(s.Status, 0);
}

TEST(TextLines, TabsGoToTheNextStop) {
  const struct {
    std::string in, out;
  } cases[] = {{"\t", std::string(8, ' ')}, {"abc\t", "abc" + std::string(5, ' ')},
               {"abcdefgh\tx", "abcdefgh" + std::string(8, ' ') + "x"}, {"a\t\tb", "a" + std::string(15, ' ') + "b"}};
  for (const auto& c : cases) {
    std::string s = c.in;
    ExpandTabs(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}
