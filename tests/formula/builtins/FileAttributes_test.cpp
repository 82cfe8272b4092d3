// A file's attributes read by programs both ways into a list: the lines the
// option asks for, the whole set without one, and an empty list for a file
// that is not there; a folder's listing fills a list the same way.
#include <windows.h>

#include <fstream>

#include "LangRunFixture.h"
#include "core/EnvLib.h"

namespace {

class FileAttributesTest : public LangRunFixture {
 protected:
  std::string file;  // 1251

  void SetUp() override {
    LangRunFixture::SetUp();
    LoadEnvLibrary();  // the environment library reads the attributes
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    file = std::string(temp) + "trwattr" + std::to_string(GetCurrentProcessId()) + ".txt";
    std::ofstream(file, std::ios::binary) << "12345";
  }
  void TearDown() override {
    DeleteFileA(file.c_str());
    LangRunFixture::TearDown();
  }
};

TEST_F(FileAttributesTest, AttributesAndListingsFillTheListWithExactlyTheirItems) {
  std::string path = "\"" + trw::AnsiToUtf8(file) + "\"", missing = "\"" + trw::AnsiToUtf8(file) + ".нет\"";
  size_t slash = file.find_last_of('\\');
  std::string folder = "\"" + trw::AnsiToUtf8(file.substr(0, slash)) + "\"";
  std::string name = "\"" + trw::AnsiToUtf8(file.substr(slash + 1)) + "\"";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    std::string program =
        "Л.ДОБАВИТЬ(\"прежнее\")\n"
        "Р1 = ФАЙЛ_АТРИБУТЫ(" + path + ", Л, \"size, attr\")\n"
        "Н1 = Л.ВСЕГО\nС1 = Л.СТРОКА(1)\nС2 = ПОДСТР(Л.СТРОКА(2), 1, 5)\n"
        "Р2 = ФАЙЛ_АТРИБУТЫ(" + path + ", Л)\n"
        "Н2 = Л.ВСЕГО\n"
        "Р3 = ФАЙЛ_АТРИБУТЫ(" + missing + ", Л, \"SIZE\")\n"
        "Н3 = Л.ВСЕГО\n"
        // A folder's listing fills the list the same way.
        "Р4 = СОДЕРЖАНИЕ_ДИР(" + folder + ", " + name + ", Л)\nН4 = Л.ВСЕГО\n"
        "Р5 = СОДЕРЖАНИЕ_ДИР(" + folder + ", \"*.нет_таких\", Л)\nН5 = Л.ВСЕГО";
    ASSERT_TRUE(Run(program, compile, {{"Л", kTypeList}})) << AllMessages();
    EXPECT_EQ(AllMessages(), "");
    const char* expected[][2] = {{"Р1", "ДА"},  {"Н1", "2"}, {"С1", "\"SIZE=5\""}, {"С2", "\"ATTR=\""},
                                 {"Р2", "ДА"},  {"Н2", "5"}, {"Р3", "НЕТ"},        {"Н3", "0"},
                                 {"Р4", "ДА"},  {"Н4", "1"}, {"Р5", "НЕТ"},        {"Н5", "0"}};
    for (auto& e : expected) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
  }
  // The list must be a list.
  EXPECT_FALSE(Run("С = \"\"\nР = ФАЙЛ_АТРИБУТЫ(\"" + trw::AnsiToUtf8(file) + "\", С)", true));
}

}  // namespace
