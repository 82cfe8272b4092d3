/*
 * Checks heap-held strings and the helpers around them: the text object's editing, word search and
 * stored form, words inside zero-terminated texts, short strings with a length byte, integers of a
 * given byte count, and reference-counted byte blocks. Results that come back as raw heap text go
 * through one helper that copies and disposes them, while text objects sit in a unique_ptr. Stored
 * forms are compared byte for byte through an in-memory stream, which must be sought back to 0
 * before it is read. The last test needs a real multiline edit window.
 */
#include "core/TCStrObj.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TByteBlock.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/VectorStream.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Obj = std::unique_ptr<TCStrObj>;

// Takes over the heap text, so it must not be used after the call. A null result becomes "<nil>",
// which keeps it apart from an empty text.
std::string Take(char* heapText) {
  std::string s = heapText ? heapText : "<nil>";
  CStrDispose(heapText);
  return s;
}

TEST(TCStrObj, EditingAndTrimming) {
  Obj empty(TCStrObj::Create(nullptr));
  EXPECT_STREQ(empty->Text, "");
  EXPECT_EQ(empty->Length, 0);

  // With insert false the text overwrites and may run past the end: "XY" at 5 replaces f and adds
  // one character. A position beyond the end appends, a negative one changes nothing.
  struct Case {
    int32_t pos;
    const char* text;
    bool insert;
    const char* expected;
  } inserts[] = {
      {2, "XY", false, "abXYef"}, {2, "XY", true, "abXYcdef"}, {10, "XY", true, "abcdefXY"},
      {5, "XY", false, "abcdeXY"}, {-1, "XY", true, "abcdef"},
  };
  for (const auto& c : inserts) {
    Obj o(TCStrObj::Create("abcdef"));
    o->InsertText(c.pos, c.text, c.insert);
    EXPECT_STREQ(o->Text, c.expected);
    EXPECT_EQ(o->Length, static_cast<int32_t>(std::strlen(c.expected)));
  }

  Obj o(TCStrObj::Create("abcde"));
  // Positions count from 0 and a length that is too long is cut: from 3 only "de" is left. A
  // negative position gives null.
  EXPECT_EQ(Take(o->SubText(3, 10)), "de");
  EXPECT_EQ(Take(o->SubText(-1, 1)), "<nil>");
  // Only the first 2 characters of "XYZ" go in, at position 1.
  o->InsertPart(1, 2, true, "XYZ");
  EXPECT_STREQ(o->Text, "aXYbcde");
  o->DeleteText(1, 100);
  EXPECT_STREQ(o->Text, "a");
  // A position past the end gives the address of the terminating zero, here Text + 1.
  EXPECT_EQ(o->PtrAt(50), o->Text + 1);

  Obj padded(TCStrObj::Create("ab  "));
  Obj trimmed(padded->TrimRightNew());
  EXPECT_STREQ(trimmed->Text, "ab");
  // Null means there was nothing to trim, so a caller has to go on using the original object.
  EXPECT_EQ(trimmed->TrimRightNew(), nullptr);
}

TEST(TCStrObj, WordBoundaries) {
  Obj o(TCStrObj::Create("ab  cd ef"));
  CharSet blanks = MakeCharSet(" ");
  // Words start at 0, 4 and 7 and the length is 9. Forward finds the next word's start, or the
  // length after the last word; backward finds the nearest start before pos, so 6 gives 4 and 4
  // gives 0. Positions outside 0..9 give 0.
  struct Case {
    int32_t pos;
    bool back;
    int32_t expected;
  } cases[] = {{0, false, 4}, {1, false, 4}, {4, false, 7}, {7, false, 9}, {9, false, 9},
               {9, true, 7},  {6, true, 4},  {4, true, 0},  {0, true, 0},  {10, false, 0},
               {-1, true, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(o->WordBoundary(c.pos, c.back, blanks), c.expected) << c.pos << " " << c.back;
}

TEST(TCStrObj, StoredForm) {
  Obj o(TCStrObj::Create("abc"));
  VectorStream s;
  o->WriteTo(s);
  // A 16-bit length, low byte first, then the characters and a terminating zero that the length
  // leaves out.
  EXPECT_EQ(s.data, (Bytes{3, 0, 'a', 'b', 'c', 0}));
  s.Seek(0);
  Obj back(TCStrObj::Load(s));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Text, "abc");

  // The length bytes make 0x8000, which is negative as a signed 16-bit number.
  VectorStream negative(Bytes{0x00, 0x80, 0});
  EXPECT_EQ(TCStrObj::Load(negative), nullptr);
  // The length promises 3 characters but one follows; the failed read must leave the old text in
  // place.
  VectorStream cut(Bytes{3, 0, 'x'});
  EXPECT_FALSE(back->ReadFrom(cut));
  EXPECT_STREQ(back->Text, "abc");

  // 40000 does not fit a signed 16-bit length. The write has to fail before the length goes out,
  // or half a record would stay in the stream.
  std::string big(40000, 'q');
  Obj huge(TCStrObj::Create(big.c_str()));
  VectorStream refused;
  huge->WriteTo(refused);
  EXPECT_EQ(refused.Status, stWriteError);
  EXPECT_TRUE(refused.data.empty());
}

TEST(HeapTexts, WordsOverZeroTerminatedTexts) {
  CharSet blanks = MakeCharSet(" ");
  const char* text = "  a bb  c ";
  // A run of blanks separates once, and blanks at either end add no word. Words are numbered from
  // 1 below.
  EXPECT_EQ(CStrWordCount(text, blanks), 3);
  EXPECT_EQ(CStrWordCount(nullptr, blanks), 0);
  EXPECT_EQ(Take(CStrWordAt(2, text, blanks)), "bb");
  EXPECT_EQ(Take(CStrWordAt(4, text, blanks)), "<nil>");
  EXPECT_EQ(Take(CStrReplaceWord(2, text, blanks, "XYZ")), "  a XYZ  c ");
  EXPECT_EQ(Take(CStrReplaceWord(2, text, blanks, nullptr)), "<nil>");
}

TEST(HeapTexts, ShortStringHelpers) {
  PStr s("abc");
  // b[0] is the length, so b[4] is the byte just after "abc". Filling it shows that the conversion
  // sets the terminating zero itself.
  s.b[4] = 'z';
  EXPECT_STREQ(PStrAsCStr(s), "abc");
  EXPECT_EQ(Take(PStrHeapCopyC(PStr("hey"))), "hey");

  PStr up;
  PStrUpperCopy(PStr("ёжz"_ru), up);
  EXPECT_EQ(up, PStr("ёЖZ"_ru));  // this older rule leaves ё
  PStr longText;
  PStrOfChar('a', 100, longText);
  PStrUpperCopy(longText, up);
  EXPECT_EQ(up.Len(), 100);

  PStr lines("a\rb\rc");
  PStrReplaceAll(lines, PStr("\r"), PStr(" "), true);
  EXPECT_EQ(lines, PStr("a b c"));
  PStr mixed("Abc aBC");
  PStrReplaceAll(mixed, PStr("bc"), PStr("-"), false);
  EXPECT_EQ(mixed, PStr("A- a-"));  // found ignoring case, the text keeps its case
  PStr grow("aa");
  PStrReplaceAll(grow, PStr("a"), PStr("aa"), true);  // ends although "aa" holds "a"
  EXPECT_EQ(grow, PStr("aaaa"));
}

TEST(HeapTexts, IntegersOfNBytes) {
  VectorStream s;
  // Writes the low 3 bytes, lowest first, so 0x11 is dropped; a count of 0 writes nothing.
  StreamWriteIntN(s, 3, 0x11223344);
  StreamWriteIntN(s, 0, 5);
  EXPECT_EQ(s.data, (Bytes{0x44, 0x33, 0x22}));
  s.Seek(0);
  // Starts with all bits set, so the check also shows that the byte not read from the stream is
  // cleared.
  int32_t v = -1;
  StreamReadIntN(s, 3, v);
  EXPECT_EQ(v, 0x223344);
}

TEST(TByteBlock, SharedByReference) {
  const char bytes[] = "xyz";
  TByteBlock* block = TByteBlock::Create(bytes, 3);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->Data()), block->Length()), "xyz");
  TByteBlock* holder = nullptr;
  AssignByteBlock(holder, block);
  EXPECT_EQ(block->RefCount, 2);
  AssignByteBlock(holder, block);  // already held: nothing changes
  EXPECT_EQ(block->RefCount, 2);
  // Gives up the creator's reference; holder still has one, so the block lives on until holder is
  // assigned null.
  ReleaseShared(block);
  EXPECT_NE(block, nullptr);  // not the last reference
  block = nullptr;
  AssignByteBlock(holder, nullptr);
  EXPECT_EQ(holder, nullptr);
}

TEST(UpdateMaxLineLen, CountsEscapeBytesOfTheEditorLine) {
  HWND edit = CreateWindowA("EDIT", "", ES_MULTILINE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                            nullptr);
  ASSERT_NE(edit, nullptr);
  // The literal is split because a hex escape would otherwise take the following c, d or e as
  // further digits.
  SetWindowTextA(edit, "first\r\nab\xFF" "cd\xFF" "e");
  Obj four(TCStrObj::Create("abcd"));
  int32_t maximum = 3;
  UpdateMaxLineLen(*four, maximum, edit, 1);
  EXPECT_EQ(maximum, 5);  // a, b, escape, c, d
  UpdateMaxLineLen(*four, maximum, nullptr, 1);
  EXPECT_EQ(maximum, 5);
  DestroyWindow(edit);
}

}  // namespace
