// The search inside a line and the key classes the editors share.
#include <gtest/gtest.h>

#include "core/TMemBlockStream.h"
#include "core/Text1251.h"
#include "editors/TextKeyHelpers.h"

// Checks plain functions against tables of expected results, with no editor window. FindInLine
// answers a column counted from 1, and 0 when nothing fits, so an empty or too long pattern also
// gives 0. The key checks ask IsInputKey twice, with and without its second argument, and the last
// test compares the bytes written to a memory stream.
TEST(TextKeyHelpers, FindInLineForwardBackwardWholeWordAndCase) {
  struct TCase {
    const char* pattern;
    const char* text;
    bool forward, whole, exact;
    int32_t at;
  } cases[] = {
      {"ab", "ab_ab ab", true, true, false, 7},   // "_" belongs to words
      {"ab", "abab", true, true, false, 0},
      {"ab", "abab", true, false, false, 1},
      {"a", "a_a", false, false, false, 3},
      {"ab", "ab ab", false, true, false, 4},
      {"ab", "x,ab;", true, true, false, 3},      // punctuation ends a word
      {"ab", "$ab", true, true, false, 0},        // "$" does not
      {"AB", "xab", true, false, false, 2},       // case ignored
      {"AB", "xab", true, false, true, 0},
      {"", "abc", true, false, false, 0},
      {"abcd", "abc", true, false, false, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(FindInLine(c.pattern, c.text, c.forward, c.whole, c.exact), c.at)
        << c.pattern << " in " << c.text << (c.forward ? " forward" : " backward");
  // Cyrillic letters are upper-cased in 1251 and are word characters.
  EXPECT_EQ(FindInLine("сумма"_ru, "Итог СУММА"_ru, true, true, false), 6);
  // The letter before the match belongs to the same word, so a whole-word search finds nothing
  // here.
  EXPECT_EQ(FindInLine("сумма"_ru, "ИтогСУММА"_ru, true, true, false), 0);
}

TEST(TextKeyHelpers, InputAndDigitKeys) {
  struct TCase {
    // The two input answers differ only for the space bar; every other row gives the same one for
    // both.
    WPARAM key;
    bool input, inputWithSpace, digit;
  } cases[] = {
      {'0', true, true, true},         {'Z', true, true, false},      {VK_NUMPAD5, true, true, true},
      {VK_ADD, true, true, false},     {VK_F1, false, false, false},  {VK_RETURN, false, false, false},
      {VK_SPACE, false, true, false},  {VK_OEM_1, true, true, false}, {223, true, true, false},
      {VK_LEFT, false, false, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(IsInputKey(c.key, false), c.input) << c.key;
    EXPECT_EQ(IsInputKey(c.key, true), c.inputWithSpace) << c.key;
    EXPECT_EQ(IsDigitKey(c.key), c.digit) << c.key;
  }
}

TEST(TextKeyHelpers, EmptyEditorDataIsOneBlankLineAndNoObjects) {
  std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(0, 256));
  WriteEmptyEditorData(*s);
  std::string sig = " ТР(w) : Данные универсального редактора "_ru;
  // A length byte, the text, then eight fixed bytes. The explicit 8 is needed because the literal
  // holds zero bytes and would otherwise end at the first one.
  std::string expected = std::string(1, char(sig.size())) + sig + std::string("\x01\x00\x01\x00 \x00\x00\x00", 8);
  std::string bytes(size_t(s->GetSize()), '\0');
  // Reading has to start from the first byte, not from where the writing stopped.
  s->Seek(0);
  s->Read(bytes.data(), uint16_t(bytes.size()));
  EXPECT_EQ(bytes, expected);
}
