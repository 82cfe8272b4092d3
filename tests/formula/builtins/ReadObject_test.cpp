// The built-ins that give a new file object: a file made, added to and read
// back through the objects they give, both ways; a missing file fails the
// statement and leaves no object behind.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "LangRunFixture.h"
#include "core/ModalSeam.h"

namespace {

class ReadObjectTest : public LangRunFixture {
 protected:
  std::string file;  // 1251

  void SetUp() override {
    LangRunFixture::SetUp();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    file = std::string(temp) + "trwreadobj" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  void TearDown() override {
    SetModalScript({});
    delete program;  // closes what the programs left open
    program = nullptr;
    module->Locals->FreeAll();
    DeleteFileA(file.c_str());
    LangRunFixture::TearDown();
  }
  std::string Bytes() {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(ReadObjectTest, FileBuiltinsGiveOpenFiles) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    DeleteFileA(file.c_str());
    std::string path = trw::AnsiToUtf8(file);
    std::string text =
        "Ф = ФАЙЛ_СОЗДАТЬ(\"" + path + "\", \"win\")\n"
        "Ф.ЗАПИСАТЬ(\"первая\")\n"
        "Ф.ЗАКРЫТЬ\n"
        "Ф = ФАЙЛ_ДОБАВИТЬ(\"" + path + "\", \"win\")\n"
        "Ф.ЗАПИСАТЬ(\"вторая\")\n"
        "Ф.ЗАКРЫТЬ\n"
        "Ф = ФАЙЛ_ОТКРЫТЬ(\"" + path + "\", \"win\")\n"
        "А = Ф.СЧИТАТЬ\n"
        "Б = Ф.СЧИТАТЬ\n"
        "К = Ф.КОНЕЦ_ФАЙЛА\n"
        "Ф.ЗАКРЫТЬ";
    ASSERT_TRUE(Run(text, compile, {{"Ф", kTypeFile}})) << AllMessages();
    EXPECT_EQ(AllMessages(), "");
    EXPECT_EQ(Bytes(), A("первая\r\nвторая\r\n"));
    EXPECT_EQ(Var("А"), "\"первая\"");
    EXPECT_EQ(Var("Б"), "\"вторая\"");
    EXPECT_EQ(Var("К"), "ДА");
  }
}

TEST_F(ReadObjectTest, MissingFileFailsAndLeavesNoObject) {
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });  // the question after a failed run
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    DeleteFileA(file.c_str());
    std::string text = "Ф = ФАЙЛ_ОТКРЫТЬ(\"" + trw::AnsiToUtf8(file) + "\", \"win\")";
    EXPECT_FALSE(Run(text, compile, {{"Ф", kTypeFile}}));
    EXPECT_NE(AllMessages(), "");
    TModuleBase* m = compile ? static_cast<TModuleBase*>(program) : module;
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(!m->TempObjects || m->TempObjects->Count == 0);
  }
}

}  // namespace
