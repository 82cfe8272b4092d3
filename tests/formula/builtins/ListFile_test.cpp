// Lists and file objects together, as the program starts them: a list saved
// through a file object and read back, and CSV lines of a file object read into
// a list, in 866 where a lost link would leave the list empty.
#include <string>

#include "LangRunFixture.h"
#include "formula/builtins/BuiltinsInternal.h"

namespace {

// Other tests put stand-ins in the link; this one runs with the real one.
class ListFileTest : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    builtins::LinkListsAndFiles();
  }
};

TEST_F(ListFileTest, ListsSaveToAndLoadFromFileObjects) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "listfile" + std::to_string(GetCurrentProcessId()) + ".txt";
  std::string file = trw::AnsiToUtf8(path);
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    std::string program =
        "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"Иванов\")\nЛ.ДОБАВИТЬ(\"Пётр\")\n"
        "Ф.НОВАЯ(\"" + file + "\", \"866\")\n"
        "Л.ЗАПИСАТЬ(Ф)\n"
        "Ф.ЗАПИСАТЬ_ПАРАМ(\"csv\", Л)\n"
        "Ф.ЗАКРЫТЬ\n"
        "Ф.ОТКРЫТЬ(\"" + file + "\", \"866\")\n"
        "СОЗДАТЬ(М, ТИП_СПИСОК)\n"
        "М.СЧИТАТЬ(Ф)\n"
        "Н = М.ВСЕГО\n"
        "Ф.ЗАКРЫТЬ\n"
        "Ф.ОТКРЫТЬ(\"" + file + "\", \"866\")\n"
        "С1 = Ф.СЧИТАТЬ\nС2 = Ф.СЧИТАТЬ\n"
        "Ф.СЧИТАТЬ_ПАРАМ(\"CSV\", К)\n"
        "Ф.ЗАКРЫТЬ\n"
        "Р = К.СТРОКА(2)";
    ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}, {"К", kTypeList}})) << AllMessages();
    EXPECT_EQ(AllMessages(), "");
    EXPECT_EQ(Var("Н"), "3");
    EXPECT_EQ(Var("С2"), "\"Пётр\"");
    EXPECT_EQ(Var("Р"), "\"Пётр\"");
  }
  DeleteFileA(path.c_str());
}

}  // namespace
