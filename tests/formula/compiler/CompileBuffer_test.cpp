// The compile buffer's growth and the bytes of the code layout's writers.
#include <gtest/gtest.h>

#include <string>

#include "core/TTypedValue.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/CompileBuffer.h"

namespace {
// The length is passed on with the pointer, so zero bytes inside the code stay in the string.
std::string Bytes(const TCompileBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}
}  // namespace

TEST(CompileBufferTest, GrowsByAtLeast256AndKeepsItsMemory) {
  // Each of these sizes is raised to the minimum of 256, while 1024 below is kept as given.
  for (int32_t initial : {0, 100, 255}) {
    TCompileBuffer* b = nullptr;
    ASSERT_TRUE(NewCompileBuffer(initial, b));
    EXPECT_EQ(b->Capacity(), 256) << initial;
    delete b;
  }
  TCompileBuffer* b = nullptr;
  ASSERT_TRUE(NewCompileBuffer(1024, b));
  EXPECT_EQ(b->Capacity(), 1024);
  delete b;

  std::string block(1000, 'x');
  // The 256 bytes fill the buffer exactly, so one byte more forces growth by the minimum step: 256
  // + 256 = 512.
  b = TCompileBuffer::Create(256);
  ASSERT_TRUE(b->Append(block.data(), 256));
  ASSERT_TRUE(b->AppendByte(1));
  EXPECT_EQ(b->Capacity(), 512);
  delete b;
  b = TCompileBuffer::Create(256);
  ASSERT_TRUE(b->Append(block.data(), 256));
  ASSERT_TRUE(b->Append(block.data(), 1000));
  // An append larger than the step grows by its own length: 256 + 1000 = 1256, with no spare room.
  EXPECT_EQ(b->Capacity(), 1256);
  EXPECT_EQ(b->Size(), 1256);
  EXPECT_TRUE(b->Append(nullptr, 0));
  EXPECT_EQ(b->Size(), 1256);

  // The address is taken before Clear so that the later comparison shows the same block being
  // refilled.
  uint8_t* block1 = b->Data();
  b->Clear();
  EXPECT_EQ(b->Size(), 0);
  EXPECT_EQ(b->Data()[0], 0);  // emptied bytes are zero again
  ASSERT_TRUE(b->Append("abc", 3));
  EXPECT_EQ(b->Data(), block1);
  EXPECT_EQ(b->End(), block1 + 3);

  TCompileBuffer* target = TCompileBuffer::Create(4);
  // The "<" already in the target shows that AppendTo adds after existing bytes.
  ASSERT_TRUE(target->Append("<", 1));
  ASSERT_TRUE(b->AppendTo(target));
  EXPECT_EQ(Bytes(*target), "<abc");
  delete target;
  delete b;
}

TEST(CodeLayoutTest, BytesOfTheWriters) {
  TCompileBuffer* b = TCompileBuffer::Create(0);
  // The negation of x: call record 00 01 00 01 00 00, then the node head of x.
  ASSERT_TRUE(WriteCallRecord(*b, kCallUnary, kUnaryNegate, kTypeNumber, 0));
  ASSERT_TRUE(WriteNodeHead(*b, kTypeNumber, kOperandVar));
  ASSERT_TRUE(WriteVarRef(*b, kRefCommon, 0x01020304));
  // The literal needs its length, 6 + 3 + 5 = 14, because it starts with a zero byte. The number
  // 0x01020304 is stored low byte first, after the reference kind 01.
  EXPECT_EQ(Bytes(*b), std::string("\x00\x01\x00\x01\x00\x00" "\x01\x01\x02" "\x01\x04\x03\x02\x01", 14));
  b->Clear();
  // A string constant of length 0 is {0, 2} and one length byte 0.
  ASSERT_TRUE(WriteConstant(*b, kTypeString, PStr("")));
  EXPECT_EQ(Bytes(*b), std::string("\x00\x02\x00", 3));
  b->Clear();
  unsigned char number[10];
  trw::ExtendedToBytes(1.0L, number);
  ASSERT_TRUE(WriteConstant(*b, kTypeNumber, number));
  // Two head bytes and the 10 bytes of the extended real.
  EXPECT_EQ(b->Size(), 12);
  b->Clear();
  // A statement carries its 5 position bytes only with positions on.
  TSourcePos pos{kSourceOwnText, 12, 3};
  ASSERT_TRUE(WriteStatementHead(*b, kOpEnd, false, pos));
  ASSERT_TRUE(WriteStatementHead(*b, kOpEmpty, true, pos));
  EXPECT_EQ(Bytes(*b), std::string("\x07" "\x00\xFE\xFF\x0C\x00\x03", 7));
  b->Clear();
  ASSERT_TRUE(WriteBranchHeader(*b, false, 5, 0, 9));
  EXPECT_EQ(b->Size(), kBranchHeaderSize);
  ASSERT_TRUE(WriteLoopHeader(*b, kLoopFor, 7));
  ASSERT_TRUE(WriteChoiceHeader(*b, 10, 3, 3, 1));
  ASSERT_TRUE(WriteCaseEntry(*b, 0, 3, 1));
  EXPECT_EQ(b->Size(), kBranchHeaderSize + kLoopHeaderSize + kChoiceHeaderSize + kCaseEntrySize);
  ASSERT_TRUE(WriteBinaryHead(*b, kTypeLogical, kOperandVar, kOpLe, kOperandConst));
  // Only the tail is compared, since the headers are still in front: binary node, logical type,
  // variable on the left, operator 0B, constant on the right.
  EXPECT_EQ(Bytes(*b).substr(b->Size() - 5), std::string("\x02\x04\x02\x0B\x01", 5));
  delete b;
}
