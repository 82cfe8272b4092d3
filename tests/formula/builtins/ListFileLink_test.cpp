// Lists and file objects as a program meets them, neither standing in for the
// other: a list written through a file object reads back whole, also after
// tests that put stand-ins in their place have run.
#include <windows.h>

#include "EngineFixture.h"

namespace {

class ListFileLinkTest : public EngineFixture {
 protected:
  std::string path;
  void SetUp() override {
    EngineFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path = std::string(temp) + "listfile" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  void TearDown() override {
    Drop();  // the programs' file objects close their files
    DeleteFileA(path.c_str());
    EngineFixture::TearDown();
  }
};

TEST_F(ListFileLinkTest, AListSavedThroughAFileReadsBack) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    std::string file = trw::AnsiToUtf8(path);
    ASSERT_EQ(Run(e, "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"первая\")\nЛ.ДОБАВИТЬ(\"\")\nЛ.ДОБАВИТЬ(\"третья\")\n"
                     "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nФ.НОВАЯ(\"" + file + "\")\nЛ.ЗАПИСАТЬ(Ф)\nФ.ЗАКРЫТЬ\n"
                     "Ф.ОТКРЫТЬ(\"" + file + "\")\nСОЗДАТЬ(М, ТИП_СПИСОК)\nМ.СЧИТАТЬ(Ф)\nФ.ЗАКРЫТЬ\n"
                     "Н = М.ВСЕГО\nП = М.СТРОКА(1)\nВ = М.СТРОКА(2)\nТ = М.СТРОКА(3)\nР = М = Л\n"
                     // The file object's own list methods, the other way round.
                     "Ф.ОТКРЫТЬ(\"" + file + "\")\nСОЗДАТЬ(К, ТИП_СПИСОК)\nФ.СЧИТАТЬ_ПАРАМ(\"ALL;WRAP\", К)\n"
                     "Ф.ЗАКРЫТЬ\nК1 = К.СТРОКА(1)\nК3 = К.СТРОКА(3)"),
              "");
    EXPECT_EQ(Var("Н"), "3");
    EXPECT_EQ(Var("П"), "\"первая\"");
    EXPECT_EQ(Var("В"), "\"\"");
    EXPECT_EQ(Var("Т"), "\"третья\"");
    EXPECT_EQ(Var("Р"), "ДА");
    EXPECT_EQ(Var("К1"), "\"первая\"");
    EXPECT_EQ(Var("К3"), "\"третья\"");
  }
}

}  // namespace
