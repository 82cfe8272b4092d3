// Memory block streams: growth by granularity, status rules, agreement with a model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/TMemBlockStream.h"

namespace {

TEST(MemBlockStream, GrowsByItsGranularityAndFreesAtZero) {
  TMemBlockStream* s = TMemBlockStream::Create(0, 4096);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Block, nullptr);
  s->Write("x", 1);
  EXPECT_EQ(s->AllocSize, 4096);
  EXPECT_EQ(s->GetSize(), 1);
  std::string big(5000, 'b');
  s->Write(big.data(), 5000);
  // 1 + 5000 = 5001 bytes, rounded up to two steps of 4096.
  EXPECT_EQ(s->AllocSize, 8192);
  // Truncate cuts at the current position, so the Seek has to come first.
  s->Seek(100);
  s->Truncate();
  EXPECT_EQ(s->AllocSize, 4096);
  EXPECT_EQ(s->GetSize(), 100);
  EXPECT_TRUE(s->Resize(0));
  EXPECT_EQ(s->Block, nullptr);
  delete s;

  // The first argument reserves memory but does not count as data: the size is still 0.
  s = TMemBlockStream::Create(10, 32768);
  EXPECT_EQ(s->AllocSize, 32768);
  EXPECT_EQ(s->GetSize(), 0);
  delete s;
}

TEST(MemBlockStream, FailuresSetTheStatusOnce) {
  TMemBlockStream* s = TMemBlockStream::Create(0, 16);
  s->Write("abcdef", 6);
  s->Seek(7);  // beyond the data
  EXPECT_EQ(s->Status, stSeekError);
  EXPECT_EQ(s->Position, 6);
  // While a failure stands, GetPos and GetSize answer -1, though the Position field can still be
  // read; Reset ends that state.
  EXPECT_EQ(s->GetPos(), -1);
  EXPECT_EQ(s->GetSize(), -1);
  s->Reset();

  s->Seek(4);
  char buf[4];
  // Filled with q so that the zeros below prove a short read clears the whole buffer, even the
  // part for the two bytes that were there.
  std::memset(buf, 'q', 4);
  s->Read(buf, 4);  // only 2 are there
  EXPECT_EQ(s->Status, stReadError);
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
  s->Write("zz", 2);  // nothing happens after a failure
  s->Reset();
  EXPECT_EQ(s->GetSize(), 6);
  delete s;
}

TEST(MemBlockStream, TypedValuesRoundTripAcrossBlocks) {
  TMemBlockStream* s = TMemBlockStream::Create(0, 128);
  std::string model;
  // Lengths run from 0 to 199, so empty strings are covered and the longer ones exceed a 128-byte
  // step.
  for (int i = 0; i < 500; ++i) {
    PStr text(std::string(i % 200, char('a' + i % 26)));
    StreamWritePStr(*s, text);
  }
  ASSERT_EQ(s->Status, 0);
  s->Seek(0);
  for (int i = 0; i < 500; ++i) {
    PStr text;
    ASSERT_TRUE(StreamReadPStr(*s, text, 255));
    ASSERT_EQ(text.View(), std::string(i % 200, char('a' + i % 26))) << i;
  }
  EXPECT_TRUE(StreamAtEnd(*s));
  delete s;
}

}  // namespace
