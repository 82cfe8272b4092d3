// Text files: line ends, whole-text and counted reads, 866 conversion, UTF-8
// with and without the byte-order mark.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TempFolder.h"
#include "core/CodePage.h"
#include "core/TTextFile.h"
#include "core/Text1251.h"

namespace {

class TextFileTest : public testing::Test {
 protected:
  // The switch is global and one test turns it off, so it is put back for the tests that follow.
  void TearDown() override { DosConvSwitch = true; }
  TTempFolder dir;
  std::string name = dir / "text.txt";
};

// Testing for the end before each read keeps a final line end from adding an empty line, and still
// takes a last line that has none.
std::vector<std::string> ReadLines(TTextFile* f) {
  std::vector<std::string> lines;
  PStr line;
  while (!StreamAtEnd(*f) && f->ReadLine(line)) lines.emplace_back(line.View());
  return lines;
}

TEST_F(TextFileTest, EveryUsualLineEndSplitsLines) {
  // Character 26 never shows up in a line: after d it ends the text, and right after CR it goes
  // with the line end, so B is the next line. Lines longer than 255 characters are cut and the
  // rest up to the line end is dropped: 300 q's give 255, then w.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\rb\r\nc\nd\x1a", {"a", "b", "c", "d"}},
      {"A\r\x1a" "B", {"A", "B"}},
      {"x\r\n\r\ny\r", {"x", "", "y"}},
      {"\n\n", {"", ""}},
      {std::string(4095, 'x') + "\r\nz", {std::string(255, 'x'), "z"}},  // CR LF across buffers
      {std::string(300, 'q') + "\rw", {std::string(255, 'q'), "w"}},
  };
  for (const Case& c : cases) {
    WriteWholeFile(name, c.bytes);
    TTextFile* f = TTextFile::Create(name, fmRead, false);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadLines(f), c.lines) << c.bytes.substr(0, 20);
    delete f;
  }
}

TEST_F(TextFileTest, WholeTextAndCountedReads) {
  WriteWholeFile(name, "abcdef\r\n\r\nrest\x1atail");
  TTextFile* f = TTextFile::Create(name, fmRead, false);
  // Counting does not move the position, as the reads below still start at a. With true the CR LF
  // is included: 6 + 2 = 8.
  EXPECT_EQ(f->CountLine(false), 6);
  EXPECT_EQ(f->CountLine(true), 8);
  char* text = nullptr;
  // The limit leaves the rest of the line, def, for the next read.
  ASSERT_TRUE(f->ReadLineCStrMax(text, false, 3));
  EXPECT_STREQ(text, "abc");
  CStrDispose(text);
  ASSERT_TRUE(f->ReadLineCStrMax(text, true, 100));
  EXPECT_STREQ(text, "def\r\n");
  CStrDispose(text);
  ASSERT_TRUE(f->ReadLineCStr(text));
  EXPECT_EQ(text, nullptr);  // an empty line
  // ReadAll stops at character 26 and steps over it: 8 + 2 + 4 + 1 = 15, so a second call gives
  // the tail.
  ASSERT_TRUE(f->ReadAll(text));
  EXPECT_STREQ(text, "rest");
  CStrDispose(text);
  EXPECT_EQ(f->GetPos(), 15);  // after the 26
  ASSERT_TRUE(f->ReadAll(text));
  EXPECT_STREQ(text, "tail");
  CStrDispose(text);
  delete f;
}

TEST_F(TextFileTest, DosFilesAreStoredIn866) {
  for (bool on : {true, false}) {
    DosConvSwitch = on;
    TTextFile* f = TTextFile::Create(name, fmCreate, true);
    PStr line("Счет №1"_ru);
    EXPECT_TRUE(f->WriteLine(line));
    char text[16];
    // WriteCStr gets a writable buffer here, so a conversion done in place would show in the
    // comparison below.
    std::strcpy(text, "Дебет"_ru);
    EXPECT_TRUE(f->WriteCStr(text, false));
    EXPECT_EQ(std::string_view(text), "Дебет"_ru) << "the caller's text is never converted";
    EXPECT_TRUE(f->Close());
    delete f;
    std::string expect = on ? "\x91\xe7\xa5\xe2 \xfc" "1\r\n\x84\xa5\xa1\xa5\xe2"
                            : std::string("Счет №1"_ru) + "\r\n" + "Дебет"_ru;
    EXPECT_EQ(ReadWholeFile(name), expect) << on;
    // Read with the same switch setting as it was written, so the 1251 text comes back either way.
    f = TTextFile::Create(name, fmRead, true);
    EXPECT_EQ(ReadLines(f), (std::vector<std::string>{"Счет №1"_ru, "Дебет"_ru}));
    delete f;
  }
}

TEST_F(TextFileTest, Utf8WithAndWithoutTheMark) {
  TUtf8TextFile* f = TUtf8TextFile::Create(name, fmCreate, false);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->WriteLine(PStr("Привет, мир"_ru)));
  // The count is in characters of the 1251 text: 2 of the 3 are written, which makes four bytes in
  // UTF-8.
  EXPECT_TRUE(f->WriteUtf8("Да!"_ru, 2, true));
  EXPECT_TRUE(f->Close());
  delete f;
  std::string bytes = ReadWholeFile(name);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(bytes.substr(3), "Привет, мир\r\nДа\r\n");

  struct Case {
    std::string bytes;
    const char* first;
  } cases[] = {
      {"\xEF\xBB\xBFПривет\r\n", "Привет"},
      {"Привет\r\n", "Привет"},
      {"ab", "ab"},  // shorter than a mark
  };
  for (const Case& c : cases) {
    WriteWholeFile(name, c.bytes);
    TUtf8TextFile* r = TUtf8TextFile::Create(name, fmRead, false);
    PStr line;
    ASSERT_TRUE(r->ReadLine(line));
    EXPECT_EQ(line.View(), trw::Utf8ToAnsi(c.first));
    delete r;
  }

  // With true as the last argument the file is created without the mark.
  f = TUtf8TextFile::Create(name, fmCreate, true);
  f->WriteLineCStr("x");
  f->Close();
  delete f;
  EXPECT_EQ(ReadWholeFile(name), "x\r\n");
}

TEST_F(TextFileTest, Utf8CountedReadsKeepWholeCharacters) {
  WriteWholeFile(name, "Привет\r\nok");
  TUtf8TextFile* f = TUtf8TextFile::Create(name, fmRead, true);
  char* text = nullptr;
  // The limit counts characters, not bytes: three Cyrillic letters take six bytes in UTF-8, and a
  // cut after three bytes would split the second letter.
  ASSERT_TRUE(f->ReadLineCStrMax(text, false, 3));
  EXPECT_STREQ(text, "При"_ru);
  CStrDispose(text);
  ASSERT_TRUE(f->ReadLineCStrMax(text, false, 3));
  EXPECT_STREQ(text, "вет"_ru);
  CStrDispose(text);
  ASSERT_TRUE(f->ReadLineCStr(text));  // the rest fitted: its line end went with it
  EXPECT_STREQ(text, "ok");
  CStrDispose(text);
  delete f;
}

}  // namespace
