/*
 * Checks the byte layouts that the stream functions read and write, and how they behave when data
 * is short, too long or damaged. Each test fills an in-memory stream or starts from given bytes,
 * then compares the data, the position and the status. A failed read stays in the status until
 * Reset, so the order of the reads matters. The DOS text forms also depend on a global switch,
 * which its test sets back.
 */
#include "core/TDataStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/VectorStream.h"

namespace {

using Bytes = std::vector<unsigned char>;

TEST(TDataStream, StoredTextForms) {
  VectorStream s;
  StreamWritePStr(s, PStr("ab"));
  StreamWritePStr(s, nullptr);
  StreamWriteCStr(s, "xyz");
  StreamWriteCStr(s, nullptr);
  StreamWriteU32(s, 0x01020304);
  // A short string has a length byte, a zero-terminated text a 16-bit length and no stored zero.
  // Null is written as length 0 in either form, and the number goes low byte first.
  EXPECT_EQ(s.data, (Bytes{2, 'a', 'b', 0, 3, 0, 'x', 'y', 'z', 0, 0, 4, 3, 2, 1}));

  s.Seek(0);
  PStr p;
  EXPECT_TRUE(StreamReadPStr(s, p, 255));
  EXPECT_EQ(p, PStr("ab"));
  EXPECT_EQ(StreamReadPStrNew(s), nullptr);  // the empty string reads as nil
  char* c = StreamReadCStrNew(s);
  EXPECT_STREQ(c, "xyz");
  CStrDispose(c);
  EXPECT_EQ(StreamReadCStrNew(s), nullptr);
  EXPECT_EQ(StreamReadU32(s), 0x01020304u);
  EXPECT_TRUE(StreamAtEnd(s));
  EXPECT_EQ(s.Status, 0);
}

TEST(TDataStream, OverlongShortStringIsReportedCorrupt) {
  VectorStream s(Bytes{11, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'});
  // Room for the length byte and the 10 characters allowed; the stored length of 11 is one too
  // many.
  unsigned char buf[11];
  EXPECT_FALSE(StreamReadPStr(s, buf, 10));
  EXPECT_EQ(s.corruptReports, 1);
  EXPECT_EQ(s.GetPos(), 1);  // the characters were not read
}

TEST(TDataStream, ReadPastEndIsStickyAndGivesZeros) {
  VectorStream s(Bytes{1, 2});
  unsigned char buf[4] = {9, 9, 9, 9};
  // Two bytes were there, yet the whole buffer is cleared and the position stays at 0, as the read
  // after Reset shows.
  EXPECT_FALSE(StreamReadOk(s, buf, 4));
  EXPECT_EQ(s.Status, stReadError);
  EXPECT_EQ(buf[0] + buf[1] + buf[2] + buf[3], 0);
  EXPECT_FALSE(StreamReadOk(s, buf, 1));  // still failing
  s.Reset();
  EXPECT_TRUE(StreamReadOk(s, buf, 1));
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(StreamReadCStrNew(s), nullptr);  // length word cut short
}

TEST(TDataStream, WordRecordsFitTheReadersBuffer) {
  // The leading word is the record's full size, itself included. A short record is padded with
  // zeros: 6 means 4 data bytes. A longer one is cut to the buffer, its size word becomes 10, and
  // the stream still moves on to 14, the start of the next record.
  struct Case {
    Bytes stored;
    Bytes expected;  // the 10-byte buffer after the read
    int32_t posAfter;
  } cases[] = {
      {{6, 0, 1, 2, 3, 4, 0xEE}, {6, 0, 1, 2, 3, 4, 0, 0, 0, 0}, 6},
      {{14, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xEE},
       {10, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 14},
  };
  for (const auto& c : cases) {
    VectorStream s(c.stored);
    Bytes buf(10, 0xAA);
    EXPECT_TRUE(StreamReadWordRec(s, buf.data(), 10));
    EXPECT_EQ(buf, c.expected);
    EXPECT_EQ(s.GetPos(), c.posAfter);
  }
  VectorStream empty;
  Bytes buf(4, 0xAA);
  EXPECT_FALSE(StreamReadWordRec(empty, buf.data(), 4));
  EXPECT_EQ(buf, Bytes(4, 0));
}

TEST(TDataStream, CopyingMovesPieces) {
  Bytes data(2500);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  VectorStream src(data), dst;
  dst.CopyFrom(src, 2500);
  EXPECT_EQ(dst.writeSizes, (std::vector<uint16_t>{1024, 1024, 452}));
  EXPECT_EQ(dst.data, data);

  VectorStream src2(Bytes(5000, 1)), dst2;
  // After 4096 bytes only 904 are left, so the second piece cannot be filled, and none of it is
  // written.
  StreamCopyTo(src2, dst2, 9000);  // the source runs out on the second piece
  EXPECT_EQ(dst2.writeSizes, (std::vector<uint16_t>{4096}));
}

TEST(TDataStream, DosFormsConvertOnlyWithTheSwitch) {
  VectorStream s;
  EXPECT_TRUE(StreamWritePStrDos(s, PStr("Яа"_ru)));
  // Я is 0xDF in code page 1251 and 0x9F in 866; а goes from 0xE0 to 0xA0.
  EXPECT_EQ(s.data, (Bytes{2, 0x9F, 0xA0}));
  s.Seek(0);
  PStr p;
  EXPECT_TRUE(StreamReadPStrOpt(s, p, 255, true));
  EXPECT_EQ(p, PStr("Яа"_ru));

  // The switch is global, so it is set back right after the read, before the check and any later
  // test.
  DosConvSwitch = false;
  s.Seek(0);
  EXPECT_TRUE(StreamReadPStrDos(s, p, 255));
  DosConvSwitch = true;
  EXPECT_EQ(p.b[1], 0x9F);
}

}  // namespace
