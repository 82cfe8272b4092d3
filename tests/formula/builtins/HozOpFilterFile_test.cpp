// The journal filter's files, through the filter object as a program's are:
// where a name lies, what a file keeps of a filter, and what a refused file
// leaves.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "BuiltinFixture.h"
#include "accounting/THozOpFilter.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/ProgramFolders.h"
#include "formula/builtins/FilterObject.h"

namespace {

class HozOpFilterFileTest : public BuiltinFixture {
 protected:
  std::string folder;
  void SetUp() override {
    BuiltinFixture::SetUp();
    folder = std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\fltdir";
    MakeDir(folder);
    FolderSettings().filtersDir = folder;
  }
  void TearDown() override {
    FolderSettings().filtersDir = "FILTERS";
    BuiltinFixture::TearDown();
  }
  // A text as the files keep it: code page 866.
  static std::string Dos(const std::string& utf8) {
    std::string text = trw::Utf8ToAnsi(utf8);
    for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));
    return text;
  }
  static std::string Text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(HozOpFilterFileTest, NamesLieInTheFiltersFolderWithTheirExtension) {
  const std::string dir = AddBackslash(GetFiltersDir());
  struct {
    const char* name;
    std::string full, rel;
  } cases[] = {{"", dir + "*.FLT", "*.FLT"},
               {"kassa", dir + "kassa.FLT", "KASSA.FLT"},
               {"sub\\a.txt", dir + "sub\\a.txt", "SUB\\A.TXT"},
               {"C:\\other\\b", "C:\\other\\b.FLT", "C:\\OTHER\\B.FLT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilterFileName(std::string_view(c.name)), c.full);
    EXPECT_EQ(FilterFileNameRel(c.name), c.rel);
  }
}

TEST_F(HozOpFilterFileTest, AFilterComesBackFromItsFileWithItsOwnSwitch) {
  THozOpFilter f;
  f.DateFrom = EncodeDayNum(1, 2, 2026);
  f.DateTo = EncodeDayNum(31, 3, 2026);
  f.DatePattern = PStr("*.03.2026");
  f.ContentPattern = PStr("Касса*;*банк"_ru);
  f.DocumentPattern = PStr("ПКО*"_ru);
  f.DebitPattern = PStr("50*");
  f.CreditPattern = PStr("60;62");
  f.WorkPlacePattern = PStr("1*");
  f.CorrPattern = PStr("51*");
  f.NumberFrom = 3;
  f.NumberTo = 40;
  f.SumFrom = 1050;
  f.SumTo = 99999999;
  f.Flags = hfEnabled | hfReports | hfInvert | hfDateRange;  // case distinguished
  f.EntryState = 4;
  ASSERT_TRUE(SaveFilterFile("round", f));

  // Lines in the byte order of the names, in code page 866, the switch left out.
  std::string text = Text(FilterFileName(std::string_view("round")));
  std::string expected = "дата=\"*.03.2026\"\r\nдата1=01.02.2026\r\nдата2=31.03.2026\r\nдебет=\"50*\"\r\n";
  std::string dos = Dos(expected);
  EXPECT_EQ(text.substr(0, dos.size()), dos);
  EXPECT_EQ(text.find(Dos("включ")), std::string::npos);

  THozOpFilter back;
  back.Flags = 0;  // switched off: the file does not switch it on
  ASSERT_TRUE(LoadFilterFile("round", back));
  EXPECT_EQ(back.Flags, f.Flags & ~hfEnabled);
  for (auto field : {&THozOpFilter::DatePattern, &THozOpFilter::ContentPattern, &THozOpFilter::DocumentPattern,
                     &THozOpFilter::DebitPattern, &THozOpFilter::CreditPattern, &THozOpFilter::WorkPlacePattern,
                     &THozOpFilter::CorrPattern})
    EXPECT_EQ(std::string((back.*field).View()), std::string((f.*field).View()));
  EXPECT_EQ(back.DateFrom, f.DateFrom);
  EXPECT_EQ(back.DateTo, f.DateTo);
  EXPECT_EQ(back.NumberFrom, 3);
  EXPECT_EQ(back.NumberTo, 40);
  EXPECT_EQ(back.SumFrom, 1050);
  EXPECT_EQ(back.SumTo, 99999999);
  EXPECT_EQ(back.EntryState, 4);

  // A refused file (a logical value of 2) leaves the filter as it was.
  std::ofstream(FilterFileName(std::string_view("bad")), std::ios::binary) << "content\r\nsomething=1\r\n"
                                                                           << Dos("исключать=2\r\n");
  THozOpFilter kept = back;
  list->Clear();
  EXPECT_FALSE(LoadFilterFile("bad", kept));
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(kept.NumberTo, 40);
  EXPECT_EQ(kept.Flags, back.Flags);
  std::remove(FilterFileName(std::string_view("round")).c_str());
  std::remove(FilterFileName(std::string_view("bad")).c_str());
}

}  // namespace
