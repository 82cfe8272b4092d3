// Requisites and definitions files: written and read back in code page 866
// and in the Windows code page, the older version without mode words, the
// question before a filled table is replaced, and a damaged file that changes
// nothing.
#include "accounting/RekvFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "accounting/ConfigFile.h"
#include "accounting/Rekv.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "accounting/RekvFixture.h"

namespace {

// The first byte of a heap string is its length and the text follows. A null pointer gives an
// empty text, so a missing field and an empty one compare equal in Rows.
std::string S(HeapPStr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); }

class RekvFilesTest : public dbtest::RekvTablesTest {
 protected:
  void SetUp() override {
    RekvTablesTest::SetUp();
    file = dir + "\\TEST.REK";
  }
  void TearDown() override {
    // The option is kept in the system settings, outside the test object, so it is switched off
    // again for the tests that follow.
    SysIniWriteBool("Options", "RekOprANSI", false);
    RekvTablesTest::TearDown();
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> out;
    // The cursors are reread first, so that the list shows what the table holds now. The callback
    // returns false to go on to the next record.
    RereadCursors(RekvDb);
    ForEachRecord(RekvDb, [&](TDbRecord* r) {
      auto* rec = static_cast<TRekvRec*>(r);
      out.push_back(S(rec->Name) + "=" + S(rec->Value) + ";" + S(rec->Comment));
      return false;
    });
    return out;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string file;
};

TEST_F(RekvFilesTest, WrittenAndReadBackIn866AndInTheWindowsCodePage) {
  ASSERT_TRUE(PutRekv(PStr("ИНН"_ru), PStr("7701234567"), PStr("налоговый номер"_ru)));
  ASSERT_TRUE(PutRekv(PStr("ORG"), PStr("ООО Ромашка"_ru), PStr("")));
  const std::vector<std::string> stored = Rows();
  for (bool ansi : {false, true}) {
    SCOPED_TRACE(ansi ? "ANSI" : "866");
    SysIniWriteBool("Options", "RekOprANSI", ansi);
    ASSERT_TRUE(WriteRekvFile(file));
    std::string bytes = Bytes(file);
    PStr header;
    ProgramFileHeader(7, "Реквизиты"_ru, header);
    ASSERT_EQ(bytes.substr(1, header.Len()), std::string(header.View()));
    // The file opens with a length byte and the header text, so the mode word starts at 1 plus the
    // header length: 0 means the Windows code page and 1 means 866.
    size_t at = 1 + header.Len();
    EXPECT_EQ(uint8_t(bytes[at]), ansi ? 0 : 1) << "the mode word";
    EXPECT_EQ(bytes.find("Ромашка"_ru) != std::string::npos, ansi) << "texts in 1251 only in ANSI mode";
    // The extra row makes the table differ from the file. Without it, a read that did nothing
    // would still pass the comparison.
    ASSERT_TRUE(PutRekv(PStr("EXTRA"), PStr("x"), PStr("")));
    TModalRecorder boxes;
    boxes.Push(IDYES);
    ASSERT_TRUE(ReadRekvFile(file, false));
    ASSERT_EQ(boxes.Shown().size(), 1u) << "a filled table is replaced after the question";
    EXPECT_EQ(Rows(), stored);
  }
}

TEST_F(RekvFilesTest, AnOlderVersionWithoutModeWordsIsReadIn866) {
  PStr header;
  ProgramFileHeader(4, "Реквизиты"_ru, header);
  std::string data(1, char(header.Len()));
  data += std::string(header.View());
  // The count is two bytes, low byte first, and stands directly behind the header, where newer
  // files have the mode word.
  data += std::string("\x01\x00", 2);  // one record
  std::string name = "ИНН"_ru, value = "Ромашка"_ru;
  auto dos = [](std::string text) {
    // Both code pages use one byte per character, so the length bytes written below are the same
    // before and after conversion.
    for (char& c : text) c = char(CharWinToDos(uint8_t(c)));
    return text;
  };
  for (const std::string& t : {dos(name), dos(value)}) data += char(t.size()) + t;
  // This is the kind byte; the comment comes after it as a length byte and three characters.
  data += char(6);
  data += char(3) + dos("тел"_ru);
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // read.
  std::ofstream(file, std::ios::binary) << data;
  TModalRecorder boxes;
  ASSERT_TRUE(ReadRekvFile(file, true));
  EXPECT_TRUE(boxes.Shown().empty()) << "silent";
  EXPECT_EQ(Rows(), (std::vector<std::string>{name + "=" + value + ";" + "тел"_ru}));
}

// A file cut short, or one whose question is answered No, leaves the table as it was.
TEST_F(RekvFilesTest, ADamagedFileOrNoLeavesTheTableAsItWas) {
  ASSERT_TRUE(PutRekv(PStr("A"), PStr("1"), PStr("")));
  ASSERT_TRUE(PutRekv(PStr("B"), PStr("2"), PStr("")));
  ASSERT_TRUE(WriteRekvFile(file));
  // Row C is stored after the file was written, so a replacement would show as its loss.
  ASSERT_TRUE(PutRekv(PStr("C"), PStr("3"), PStr("")));
  const std::vector<std::string> before = Rows();
  {
    TModalRecorder boxes;
    boxes.Push(IDNO);
    EXPECT_FALSE(ReadRekvFile(file, false));
    EXPECT_EQ(Rows(), before);
  }
  std::string bytes = Bytes(file);
  // Only the last three bytes are missing, so the record of A is still whole. The table must stay
  // unchanged even though part of the file can be read.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
  TModalRecorder boxes;
  EXPECT_FALSE(ReadRekvFile(file, true));
  EXPECT_EQ(Rows(), before);
}

}  // namespace
