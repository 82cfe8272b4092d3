// СОЗДАТЬ_ДШК in both engines: the library's answer comes back as the result
// (its picture written, its refusals passed through), the number is rounded
// halves to even on the way; without the library or its entry the answer is
// -1, and -2 when the library breaks down inside the call.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "formula/builtins/AztecCode.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int32_t BmpWidth(const std::string& bmp) {
  int32_t w = 0;
  if (bmp.size() > 22) memcpy(&w, bmp.data() + 18, 4);
  return w;
}

}  // namespace

class AztecCodeTest : public LangRunFixture {
 protected:
  std::string folder = trwtest::FreshTempFolder("aztec_builtin_" + trwtest::Pid());
  void TearDown() override {
    builtins::SetAztecLibraryName(nullptr);
    trwtest::RemoveTree(folder);
    LangRunFixture::TearDown();
  }
  // The result of СОЗДАТЬ_ДШК(text, folder\file, number) as the program sees it.
  std::string Call(const std::string& text, const std::string& file, const std::string& number, bool compile) {
    std::string path = folder + "\\" + file;
    EXPECT_TRUE(Run("Р = СОЗДАТЬ_ДШК(\"" + text + "\", \"" + path + "\", " + number + ")", compile)) << AllMessages();
    return Var("Р");
  }
};

TEST_F(AztecCodeTest, TheLibrarysAnswerIsTheResult) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    struct {
      const char* text;
      const char* number;
      const char* file;
      const char* answer;
    } cases[] = {
        {"Счёт № 5", "2", "two.bmp", "0"},
        {"Счёт № 5", "2.5", "half.bmp", "0"},  // halves to even: 2
        {"Счёт № 5", "3.5", "four.bmp", "0"},  // 4
        {"", "3", "empty.bmp", "1"},           // the library's own refusals
        {"x", "0", "zero.bmp", "2"},
    };
    for (auto& c : cases) EXPECT_EQ(Call(c.text, c.file, c.number, compile), c.answer) << c.file;
    const std::string two = ReadFile(folder + "\\two.bmp");
    ASSERT_EQ(two.substr(0, 2), "BM");
    EXPECT_EQ(ReadFile(folder + "\\half.bmp"), two);
    EXPECT_EQ(BmpWidth(ReadFile(folder + "\\four.bmp")), 2 * BmpWidth(two));
    EXPECT_EQ(GetFileAttributesA((folder + "\\empty.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(AztecCodeTest, WithoutTheLibraryOrItsEntryMinusOneAndABreakdownMinusTwo) {
  struct {
    const char* library;
    const char* answer;
  } cases[] = {
      {"no-such-VAztecBarCode.dll", "-1"},
      {"trw8evp.dll", "-1"},      // a library without the entry
      {"outsidecall.dll", "-2"},  // its entry writes through a null pointer
  };
  for (auto& c : cases) {
    builtins::SetAztecLibraryName(c.library);
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.library) + (compile ? " compiled" : " direct"));
      EXPECT_EQ(Call("ABC", "absent.bmp", "3", compile), c.answer);
      EXPECT_EQ(AllMessages(), "");
      EXPECT_EQ(GetFileAttributesA((folder + "\\absent.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
}
