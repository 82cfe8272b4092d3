/*
 * Checks the counted strings and the zero-terminated helpers, mostly by tables of inputs with the
 * outputs they must give. A PStr holds at most 255 characters, counted from 1, so many cases push
 * a result past that length and expect it cut, not failed. Most string functions write their
 * answer into a PStr the caller passes last or near the end. Cyrillic samples pass through the _ru
 * suffix, which gives the 1251 bytes that the functions work on. The code page test flips a shared
 * switch and puts it back, since later tests read it too.
 */
#include "core/PStr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CodePage.h"
#include "core/Text1251.h"

namespace {

std::string S(const PStr& p) { return std::string(p.View()); }

TEST(PStr, MaskListMatching) {
  // The answer tells how the text matched: 2 by an alternative without a star that equals it, 1 by
  // one with a star, 0 by none. So "b" gives 2 against "a;b" but 1 against "a;*b". A mask without
  // a star must cover the whole text, which is why "abc" against "ab" gives 0.
  struct Case {
    const char* text;
    const char* masks;
    int expected;
  } cases[] = {
      {"abc", "abc", 2},   {"xabc", "abc", 0}, {"abcd", "a*d", 1},
      {"abxab", "*ab", 0},  // only the first occurrence of the last part is tried
      {"anything", "*", 1}, {"b", "a;b", 2},   {"b", "a;*b", 1},
      {"abc", "a*", 1},     {"abc", "*b*", 1}, {"abc", "*x*", 0},
      {"", "a", 0},         {"abc", "abcd", 0}, {"abc", "ab", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchMaskList(PStr(c.text), PStr(c.masks)), c.expected)
        << c.text << " / " << c.masks;
  // The last argument turns case folding on, Ё included; the same pair fails without it.
  EXPECT_TRUE(TextMatchesMasks(PStr("Ёлка.TXT"_ru), PStr("ёлка*.txt"_ru), true));
  EXPECT_FALSE(TextMatchesMasks(PStr("Ёлка.TXT"_ru), PStr("ёлка*.txt"_ru), false));
  EXPECT_TRUE(IsMaskList(PStr("a;b")));
  EXPECT_FALSE(IsMaskList(PStr("ab")));
  EXPECT_TRUE(IsStarOnly(PStr("*")));
  EXPECT_FALSE(IsStarOnly(PStr("**")));
  // A null mask counts as one that lets anything through.
  EXPECT_TRUE(IsAnyMask(nullptr));
}

TEST(PStr, CaseFoldsCyrillicButCStrFoldsLatinOnly) {
  PStr up;
  PStrUpper(PStr("ёлка abc"_ru), up);
  EXPECT_EQ(up, PStr("ЁЛКА ABC"_ru));
  PStr low;
  PStrLower(up, low);
  EXPECT_EQ(low, PStr("ёлка abc"_ru));

  // The CStr functions leave Cyrillic letters alone: ё stays ё while abc becomes ABC, and ё and Ё
  // compare as different.
  char c[16];
  CStrCopy(c, "ёлка abc"_ru);
  EXPECT_STREQ(CStrUpper(c), "ёлка ABC"_ru);
  EXPECT_EQ(CStrICompare("abc", "ABC"), 0);
  EXPECT_NE(CStrICompare("ё"_ru, "Ё"_ru), 0);
  EXPECT_EQ(CStrLICompare("abcX", "ABCy", 3), 0);

  // Every byte maps to itself except the letters.
  for (int ch = 0; ch < 256; ++ch) {
    // The letters of 1251 outside ASCII tested here are 0xC0 to 0xFF, plus Ё at 0xA8 and ё at
    // 0xB8, which lie apart from the rest.
    bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch >= 0xC0 ||
                  ch == 0xA8 || ch == 0xB8;
    if (letter) {
      // Going up and then down must end where going down alone does, so no letter gets a capital
      // that belongs to another pair.
      EXPECT_EQ(CharLower1251(CharUpper1251(ch)), CharLower1251(ch));
    } else {
      EXPECT_EQ(CharUpper1251(ch), ch);
      EXPECT_EQ(CharLower1251(ch), ch);
    }
  }
}

TEST(PStr, Comparison) {
  struct Case {
    const char *a, *b;
    int expected;
  } cases[] = {
      {"abc", "abc", 0}, {"ab", "abc", -1}, {"abd", "abc", 1}, {"", "", 0},
      {"я"_ru, "z", 1},  // unsigned bytes: 0xFF > 'z'
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PStrCompare(PStr(c.a), PStr(c.b)), c.expected) << c.a << " " << c.b;
    // Swapping the arguments must flip the sign, which catches a comparison that treats the
    // shorter string specially on one side.
    EXPECT_EQ(PStrCompare(PStr(c.b), PStr(c.a)), -c.expected);
  }
  EXPECT_EQ(PStrCompareUpper(PStr("Ёж"_ru), PStr("ёЖ"_ru)), 0);
  // Paths compare without regard to case, and / equals \.
  EXPECT_EQ(ComparePaths(PStr("c:/Dir/f.txt"), PStr("C:\\DIR\\F.TXT")), 0);
  EXPECT_EQ(PStrCompare(nullptr, PStr("")), 0);
  EXPECT_EQ(MemCompare("\x01\xFF", "\x01\x02", 2), 1);
  EXPECT_EQ(CompareInt(-5, 3), -1);
  // "Below" comes back from CompareWord as 255, a -1 held in a byte, unlike the -1 of CompareInt.
  // A caller that tests for less than zero would miss it.
  EXPECT_EQ(CompareWord(1, 2), 255);
  EXPECT_EQ(CompareWord(0xFFFF, 2), 1);
}

TEST(PStr, PaddingTrimmingAndCenter) {
  PStr r;
  PadLeft(PStr("7"), '0', 3, r);
  EXPECT_EQ(S(r), "007");
  // Three fill characters go around "ab"; the odd one goes to the right, so one stands before and
  // two after.
  PadCenter(PStr("ab"), '*', 5, r);
  EXPECT_EQ(S(r), "*ab**");
  PadRight(PStr("ab"), '.', 4, r);
  EXPECT_EQ(S(r), "ab..");
  // Padding never shortens: a text already wider than the width comes back whole, whereas
  // CenterToWidth below cuts "abcdef" to "abcd".
  PadRightSpaces(PStr("abcdef"), 3, r);
  EXPECT_EQ(S(r), "abcdef");
  CenterToWidth(PStr("abcdef"), 4, r);
  EXPECT_EQ(S(r), "abcd");
  CenterToWidth(PStr("a"), 4, r);
  EXPECT_EQ(S(r), " a  ");
  // The width is held to 255: 254 blanks, then the x in the last place, b[255].
  PadLeftSpaces(PStr("x"), 300, r);
  EXPECT_EQ(r.Len(), 255);
  EXPECT_EQ(r.b[255], 'x');

  PStr full;
  PStrOfChar('z', 255, full);
  PadCenter(full, '*', 255, r);
  EXPECT_EQ(r, full);

  // Trimming takes blanks and leaves the tab, which therefore shields nothing but itself.
  PStr t(" \tab  ");
  PStrTrimLeft(t, r);
  EXPECT_EQ(S(r), "\tab  ");
  PStrTrimRight(t, r);
  EXPECT_EQ(S(r), " \tab");
  PStrTrim(t, t);  // in place
  EXPECT_EQ(S(t), "\tab");
  PStrTrim(PStr("   "), r);
  EXPECT_EQ(r.Len(), 0);
}

TEST(PStr, WordsCountsAndMarkers) {
  CharSet blanks = MakeCharSet(" ");
  PStr word;
  int pos = -1;
  // Positions count from 1 and a run of blanks is one gap: in "a  b c" the third word starts at 6.
  PStrWordAt(3, PStr("a  b c"), blanks, word, pos);
  EXPECT_EQ(S(word), "c");
  EXPECT_EQ(pos, 6);
  PStrWordAt(4, PStr("a  b c"), blanks, word, pos);
  EXPECT_EQ(word.Len(), 0);
  // Separators next to each other make no empty words, so ",," adds nothing to the count of 3.
  EXPECT_EQ(PStrWordCount(PStr(" a, b,,c "), MakeCharSet(" ,")), 3);

  PStr r;
  // The first tilde becomes the ampersand and the later ones vanish, leaving one hotkey mark.
  HotkeyTildeToAmp(PStr("~Ф~айл~"_ru), r);
  EXPECT_EQ(r, PStr("&Файл"_ru));
  StripHotkeyMarks(PStr("&a~b&"), r);
  EXPECT_EQ(S(r), "ab");
  EXPECT_EQ(PStrShownLength(PStr("~Open")), 4);
  EXPECT_EQ(PStrCountChar(PStr("a.b.c"), '.'), 2);
  CrToSpace(PStr("a\rb\n"), r);
  EXPECT_EQ(S(r), "a b\n");
  EXPECT_EQ(PStrFindFrom(PStr("ab"), PStr("abxab"), 2), 4);
  // An empty pattern is reported as not found, 0, rather than as a match at the start.
  EXPECT_EQ(PStrFindFrom(PStr(""), PStr("abc"), 1), 0);

  // 0xF3 has bits 0 and 1 set but not bit 2, so the mask 3 passes and 7 fails. Clearing 0x30
  // leaves 0xC3.
  uint16_t v = 0x00F3;
  EXPECT_TRUE(HasAllBits(v, 0x0003));
  EXPECT_FALSE(HasAllBits(v, 0x0007));
  ClearBits(v, 0x0030);
  EXPECT_EQ(v, 0x00C3);
}

TEST(PStr, LineEnds) {
  struct Case {
    const char *in, *normalized, *crOnly;
  } cases[] = {
      {"a\nb", "a\r\nb", "a\nb"},     {"a\rb", "a\r\nb", "a\rb"},
      {"\r\n", "\r\n", "\r"},         {"\nx", "\nx", "\nx"},
      {"a\n\nb", "a\r\n\r\nb", "a\n\nb"}, {"a\r", "a\r\n", "a\r"},
  };
  // A lone \r or \n grows to the pair, except a \n in first place, which stays as it is. CrLfToCr
  // shortens whole pairs and leaves a lone \n alone.
  for (const auto& c : cases) {
    PStr r;
    NormalizeLineEnds(PStr(c.in), r);
    EXPECT_EQ(S(r), c.normalized);
    CrLfToCr(PStr(c.in), r);
    EXPECT_EQ(S(r), c.crOnly);
  }
  // Written out in full, 200 line feeds would need 399 characters, so the result stops at 255.
  PStr longText;
  PStrOfChar('\n', 200, longText);
  PStr r;
  NormalizeLineEnds(longText, r);
  EXPECT_EQ(r.Len(), 255);
}

TEST(PStr, SplittingAndWrapping) {
  struct SplitCase {
    const char* text;
    int width;
    const char *head, *rest;
  } splits[] = {
      {"short", 10, "short", ""},
      {"hello world", 7, "hello", "world"},
      {"abcdefgh", 3, "abc", "defgh"},
      {"abc defgh", 3, "abc", "defgh"},  // the blank at width + 1 counts
  };
  // The cut falls on a blank where one is in reach, and that blank belongs to neither part. A word
  // longer than the width is cut hard: "abcdefgh" at 3 gives "abc" and "defgh".
  for (const auto& c : splits) {
    PStr head, rest;
    SplitAtWidth(PStr(c.text), c.width, head, rest);
    EXPECT_EQ(S(head), c.head) << c.text;
    EXPECT_EQ(S(rest), c.rest) << c.text;
  }

  PStr r;
  int lines = 0;
  WrapToWidth(PStr("one two three"), 5, lines, r);
  EXPECT_EQ(S(r), "one\rtwo\rthree");
  EXPECT_EQ(lines, 3);
  // An existing \r starts a new line, so the width is counted afresh for "cdefgh", which then
  // breaks after four characters.
  WrapToWidth(PStr("ab\rcdefgh"), 4, lines, r);
  EXPECT_EQ(S(r), "ab\rcdef\rgh");
  WrapToWidth(PStr("abc"), 0, lines, r);  // a zero width must still end
  EXPECT_EQ(S(r), "a\rb\rc");
}

TEST(PStr, FitWordsToWidth) {
  struct Case {
    const char* text;
    int width;
    bool justify;
    const char *head, *rest;
  } cases[] = {
      {"aa bb cc", 6, false, "aa bb", "cc"},
      {"aa  bb", 10, false, "aa bb", ""},
      {"aa bb cc", 7, true, "aa   bb", "cc"},
      {"a b c dd", 7, true, "a  b  c", "dd"},
      {"abcdefgh ij", 4, false, "abcd", "efgh ij"},
      {"  ab cd", 6, false, "  ab", "cd"},
      {"~ab cd", 6, false, "~ab cd", ""},  // markers do not count
  };
  // Justifying widens the gaps until the head fills the width: "aa bb" is 5 wide, so at 7 its one
  // gap gets two more blanks, while "a b c" gets one more in both gaps. Without it, double blanks
  // between words shrink to one, but leading blanks stay.
  for (const auto& c : cases) {
    PStr head, rest;
    FitWordsToWidth(PStr(c.text), head, rest, c.justify, c.width);
    EXPECT_EQ(S(head), c.head) << c.text;
    EXPECT_EQ(S(rest), c.rest) << c.text;
  }
}

TEST(PStr, ReplaceAll) {
  PStr t("abcabc");
  // A replacement equal to the pattern is refused and the text left alone; a rescan would find it
  // again without end. With case folding on, "AB" for "ab" counts as equal too.
  EXPECT_FALSE(ReplaceAll(t, 255, PStr("ab"), false, PStr("ab")));
  EXPECT_EQ(S(t), "abcabc");
  EXPECT_FALSE(ReplaceAll(t, 255, PStr("ab"), true, PStr("AB")));
  EXPECT_FALSE(ReplaceAll(t, 255, PStr(""), false, PStr("x")));

  EXPECT_TRUE(ReplaceAll(t, 255, PStr("B"), true, PStr("-")));
  EXPECT_EQ(S(t), "a-ca-c");  // upper-case search, the text keeps its case

  // Rescans from the start: the joined "ab" is found again.
  PStr j("aabb");
  EXPECT_TRUE(ReplaceAll(j, 255, PStr("ab"), false, PStr("")));
  EXPECT_EQ(S(j), "");

  // A replacement that holds the pattern goes on after the inserted text.
  PStr g("x.x");
  EXPECT_TRUE(ReplaceAll(g, 255, PStr("x"), false, PStr("xx")));
  EXPECT_EQ(S(g), "xx.xx");
  PStr h("Ab");
  EXPECT_TRUE(ReplaceAll(h, 255, PStr("a"), true, PStr("[A]")));
  EXPECT_EQ(S(h), "[A]b");

  PStr m("aaaa");
  // The limit applies to the result: four times "bb" would be eight characters, and three are
  // kept.
  EXPECT_TRUE(ReplaceAll(m, 3, PStr("a"), false, PStr("bb")));
  EXPECT_EQ(S(m), "bbb");
}

TEST(PStr, FormatSubstitutesOnlyItsOwnFields) {
  PStr r;
  // Inserted text is not scanned again, so percent signs in a file name stay plain characters.
  FormatPStr1(PStr("File %s not found"), PStr("%d%n"), r);
  EXPECT_EQ(S(r), "File %d%n not found");
  // A null argument fills its field with nothing, %d is copied as it stands, and %% gives one
  // percent sign.
  FormatPStr3(PStr("%s-%s-%s %d 100%%"), PStr("a"), nullptr, PStr("c"), r);
  EXPECT_EQ(S(r), "a--c %d 100%");
  FormatPStr2(PStr("%s %s %s"), PStr("1"), PStr("2"), r);
  EXPECT_EQ(S(r), "1 2 ");
  PStr big;
  PStrOfChar('x', 200, big);
  FormatPStr2(PStr("%s%s"), big, big, r);
  EXPECT_EQ(r.Len(), 255);
  PStr appended("abc");
  PStrAppendMax(appended, 5, PStr("defg"));
  EXPECT_EQ(S(appended), "abcde");
}

TEST(PStr, HeapAndZeroTerminatedForms) {
  // An empty text still gets a block, holding a zero length byte, so it differs from a null
  // pointer.
  HeapPStr h = NewHeapPStr(PStr(""));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[0], 0);
  PStr r("junk");
  PStrFromHeap(h, r);
  EXPECT_EQ(r.Len(), 0);
  PStr n("junk");
  PStrFromHeap(nullptr, n);
  EXPECT_EQ(n.Len(), 0);
  SetHeapPStr(h, PStr("abc"));
  // Assigning a string to itself must keep its text; freeing the old block before copying would
  // lose it.
  SetHeapPStr(h, h);  // its own block
  PStrFromHeap2(h, r);
  EXPECT_EQ(S(r), "abc");
  DisposeHeapPStr(h);
  EXPECT_EQ(h, nullptr);
  // Disposing sets the pointer to null, so a second call has nothing to free.
  DisposeHeapPStr(h);

  char* c = CStrNew("hello");
  uint32_t size;
  std::memcpy(&size, c - 4, 4);
  EXPECT_EQ(size, 10u);  // 6 bytes of text + the 4-byte size itself
  char buf[300];
  PStr p;
  CStrToPStr(c, p);
  EXPECT_EQ(S(p), "hello");
  // The limit counts characters without the closing zero: 3 gives "hel" and needs four bytes.
  EXPECT_STREQ(CopyPStrToCStr(buf, 3, p), "hel");
  EXPECT_STREQ(PStrToCStr(buf, p), "hello");
  CStrDispose(c);
  CStrDispose(nullptr);
  EXPECT_EQ(CStrNew(nullptr), nullptr);

  std::string longText(300, 'q');
  CStrToPStr(longText.c_str(), p);
  EXPECT_EQ(p.Len(), 255);

  char lc[8] = "ab";
  // Here the limit is the length of the whole result, not of the added part: "ab" takes two more
  // characters to reach 4.
  CStrLCat(lc, "cdefgh", 4);
  EXPECT_STREQ(lc, "abcd");
  EXPECT_STREQ(CStrLCopy(buf, "abcdef", 2), "ab");
  EXPECT_EQ(CStrScan(lc, 'c'), lc + 2);
  EXPECT_EQ(CStrScan(lc, 'z'), nullptr);
  EXPECT_EQ(CStrEnd(lc), lc + 4);
}

TEST(PStr, CStrCodePageConversionFollowsTheSwitch) {
  char t[8];
  CStrCopy(t, "Ая"_ru);
  CStrWinToDos(t);
  EXPECT_STREQ(t, "\x80\xEF");
  CStrDosToWin(t);
  EXPECT_STREQ(t, "Ая"_ru);
  // With the switch off, the conversion leaves the text as it was. The switch goes back on before
  // the check, so that a failure cannot affect later tests.
  DosConvSwitch = false;
  CStrWinToDos(t);
  DosConvSwitch = true;
  EXPECT_STREQ(t, "Ая"_ru);
  CStrDosToWin(nullptr);
}

}  // namespace
