// The text builder's growth and hand-over, the short-string copies and the
// dialog state values.
#include <gtest/gtest.h>

#include <string>

#include "formula/runtime/DialogState.h"
#include "formula/runtime/TextBuilder.h"

namespace {

// Takes over the text and frees it after copying. A null pointer becomes "(nil)", which keeps it
// apart from an empty text.
std::string Take(char* text) {
  std::string s = text ? text : "(nil)";
  CStrDispose(text);
  return s;
}

TEST(TextBuilder, GrowsByDoublingFrom32) {
  TTextBuilder b;
  // Nothing appended: no memory, and the hand-over is a one-byte empty text.
  b.AddStr(PStr(""));
  b.AddStr(nullptr);
  b.AddText(nullptr);
  b.AddText("");
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_STREQ(b.Text(), "");
  EXPECT_EQ(Take(b.Detach()), "");
  // The capacity must also hold the terminating zero: 31 + 1 fits in 32, but 32 + 1 needs 64. The
  // last step needs 264 + 1 = 265, so 128 doubles past 256 to 512.
  struct Step {
    int add;
    int length, capacity;
  } steps[] = {{31, 31, 32}, {1, 32, 64}, {31, 63, 64}, {1, 64, 128}, {200, 264, 512}};
  for (const Step& s : steps) {
    b.Append(std::string(size_t(s.add), 'x').data(), s.add);
    EXPECT_EQ(b.Length(), s.length);
    EXPECT_EQ(b.Capacity(), s.capacity);
    EXPECT_EQ(std::string(b.Text()), std::string(size_t(s.length), 'x'));
  }
  // After the hand-over the builder starts again from nothing.
  EXPECT_EQ(Take(b.Detach()).size(), 264u);
  EXPECT_EQ(b.Capacity(), 0);
  EXPECT_EQ(b.Length(), 0);
  b.AddText("ab");
  EXPECT_EQ(b.Capacity(), 32);
  b.Clear();
  EXPECT_STREQ(b.Text(), "");
}

TEST(TextBuilder, PiecesAndCharactersOnce) {
  TTextBuilder b;
  b.AddCharOnce('\n');  // an empty builder takes it
  b.AddCharOnce('\n');
  b.AddStr(PStr("ab"));
  b.AddText("cd");
  // Only the last character counts: after "cd" a line break is accepted again, and the next one is
  // dropped.
  b.AddCharOnce('\n');
  b.AddCharOnce('\n');
  EXPECT_EQ(Take(b.Detach()), "\nabcd\n");
}

TEST(TextBuilder, ShortStringCopies) {
  EXPECT_EQ(Take(NewPCharFromStr(PStr("abc"))), "abc");
  EXPECT_EQ(Take(NewPCharFromStr(PStr(""))), "");
  EXPECT_EQ(Take(NewPCharFromStrOrNil(PStr(""))), "(nil)");
  // 255 characters is the longest short string, so this checks that nothing is cut at the limit.
  std::string full(255, 'z');
  EXPECT_EQ(Take(NewPCharFromStrOrNil(PStr(full))), full);
}

TEST(DialogState, StoresTheFourValues) {
  EXPECT_EQ(SetDialogResult(7), 7);
  EXPECT_EQ(GetDialogResult(), 7);
  // The function returns a reference, so the value is set by assigning to the call.
  LastEditOnChoice() = 1;
  EXPECT_EQ(GetLastEditOnChoice(), 1);
  SetDbEditSetting(PStr("w=10"));
  PStr text;
  PStrFromHeap(GetDbEditSetting(), text);
  EXPECT_EQ(std::string(text.View()), "w=10");
  // An empty setting is kept as a null pointer, not as an empty heap string.
  SetDbEditSetting(PStr(""));
  EXPECT_EQ(GetDbEditSetting(), nullptr);
  SetLastEditColumn(PStr("A"));
  FreeDialogStateTexts();
  EXPECT_EQ(GetLastEditColumn(), nullptr);
  // These values outlive the test, so the numbers go back to zero for whatever runs next.
  SetDialogResult(0);
  LastEditOnChoice() = 0;
}

}  // namespace
