// The shared table of programs run by both engines over the started registry:
// the direct interpreter from the text and the executor from the compiled
// code give the same values, and refuse the same programs with the same first
// message.
#include "LibraryFolderFixture.h"
#include "formula/ProgramTable.h"

namespace {

class ProgramTableTest : public LibraryFolderFixture {
 protected:
  const char* FolderStem() const override { return "trwprogtable"; }

  void Check(const progtable::TProgramCase& c, const std::string& text) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (compile ? " (compiled)" : " (direct)"));
      bool ran = Run(text, compile);
      std::string expected = c.expected;
      if (expected[0] == '!') {
        EXPECT_FALSE(ran);
        ASSERT_GT(list->Count(), 0);
        EXPECT_EQ(trw::AnsiToUtf8(list->At(0)->Text), expected.substr(1)) << AllMessages();
        continue;
      }
      EXPECT_TRUE(ran) << AllMessages();
      EXPECT_EQ(Var(c.variable), expected);
    }
  }
};

TEST_F(ProgramTableTest, BothEnginesGiveTheTablesValues) {
  for (const progtable::TProgramCase& c : progtable::kPrograms) Check(c, c.text);
}

TEST_F(ProgramTableTest, BothEnginesCallLibraryFunctionsAlike) {
  std::vector<std::string> lines(std::begin(progtable::kLibrary), std::end(progtable::kLibrary));
  WriteLib(std::string(progtable::kLibraryName) + ".TRL", lines);
  for (const progtable::TProgramCase& c : progtable::kLibraryPrograms)
    Check(c, "ИСПОЛЬЗОВАТЬ(\"" + std::string(progtable::kLibraryName) + "\")\n" + c.text);
}

}  // namespace
