// The dBASE table object of programs and the DBF statements, run as whole
// programs through both engines on a data folder of the test's own. The files
// are checked byte by byte where another program would read them: the code
// page mark of the header and the Cyrillic of the records.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "core/ProgramFolders.h"
#include "database/DbEngineCalls.h"
#include "database/DbfTable.h"
#include "database/ProgramSettings.h"
#include "dbengine/DbEngine.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/ProgramDb.h"

namespace {

class DbObjectTest : public LangRunFixture {
 protected:
  std::string dir;

  void SetUp() override {
    dir = trwtest::FreshTempFolder("dbobj" + trwtest::Pid());
    FolderSettings().dataDir = dir;
    ASSERT_TRUE(StartDbEngine());
    LangRunFixture::SetUp();
    ASSERT_TRUE(IsProgramDbActive());
  }
  void TearDown() override {
    LangRunFixture::TearDown();
    CloseDbEngine();
    FreeFolderSettings();
    trwtest::RemoveTree(dir);
  }

  static std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(uint8_t(c)));
    return s;
  }

 public:
  std::string File(const std::string& name) { return dir + "\\" + name; }

 protected:
  std::string Bytes(const std::string& name) {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return GetFileAttributesA(File(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

  // Runs the program in both engines (the files made anew before each) and
  // checks the variables after each run.
  void Both(const std::string& text, const std::vector<std::pair<std::string, std::string>>& expected,
            void (*prepare)(DbObjectTest&) = nullptr) {
    for (bool compile : {true, false}) {
      SCOPED_TRACE(compile ? "compiled code" : "direct interpreter");
      if (prepare) prepare(*this);
      EXPECT_TRUE(Run(text, compile)) << AllMessages();
      for (auto& [name, value] : expected) EXPECT_EQ(Var(name), value) << name << AllMessages();
    }
  }
};

// The object writes, reads, rewrites, deletes and sorts; the Cyrillic stays
// exact and the file says it holds code page 866.
TEST_F(DbObjectTest, ProgramWritesReadsRewritesDeletesAndSortsRecords) {
  Both("Т = БД_СОЗДАТЬ(\"GOODS\")\n"
       "Т.ЗАП_ПОЛЕ(\"NAME\", \"Ёлка №1 ёж\", 20)\n"
       "Т.ЗАП_ПОЛЕ(\"PRICE\", 12.5, 10, 2)\n"
       "Т.ЗАП_ПОЛЕ(\"D\", 01.02.2024)\n"
       "Т.ЗАП_ПОЛЕ(\"OK\", ДА)\n"
       "Т.ЗАПИСАТЬ\n"
       "ТЗ = Т.ТЕКУЩАЯ\n"
       // The record stays filled: the next one repeats the date and the switch.
       "Т.ЗАП_ПОЛЕ(\"NAME\", \"Стул\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 4)\nТ.ЗАПИСАТЬ\n"
       // Closing appends a record filled but not written.
       "Т.ЗАП_ПОЛЕ(\"NAME\", \"Шкаф\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 30.25)\nТ.ЗАКРЫТЬ\n"
       "Т.ОТКРЫТЬ(\"GOODS\")\n"
       "Т0 = Т.ТЕКУЩАЯ\n"
       "П1 = Т.ПОЛЕ(\"NAME\")\n"  // the first record, read without СЧИТАТЬ
       "Т1 = Т.ТЕКУЩАЯ\n"
       "Т.СЧИТАТЬ\nЦ2 = Т.ПОЛЕ(\"price\")\nД2 = Т.ПОЛЕ(\"D\")\nЛ2 = Т.ПОЛЕ(\"OK\")\n"
       "Т.ЗАП_ПОЛЕ(\"NAME\", \"Табурет\")\nТ.ЗАМЕНИТЬ\n"
       "Н = Т.ВСЕГО\n"
       "Т.ПЕРЕЙТИ(2)\nТ.СЧИТАТЬ\nП2 = Т.ПОЛЕ(\"NAME\")\n"
       "Т.СОРТИРОВКА(\"PRICE\")\n"
       "С = \"\"\nЦИКЛ ДЛЯ (И = 1, Т.ВСЕГО)\n  Т.СЧИТАТЬ\n  С = С + Т.ПОЛЕ(\"NAME\") + \";\"\nКОНЕЦ_ЦИКЛА\n"
       "Т.УДАЛИТЬ(1)\n"
       "Н2 = Т.ВСЕГО\nП3 = Т.ПОЛЕ(\"NAME\")\n"
       "Ф = Т.ФАЙЛ\nИЗ = Т.ИЗМЕНЕНА\n"
       "Т.ЗАКРЫТЬ\nИЗ2 = Т.ИЗМЕНЕНА\nФ2 = Т.ФАЙЛ\nН3 = Т.ВСЕГО\n",
       {{"ТЗ", "1"},
        {"Т0", "1"},
        {"П1", "\"Ёлка №1 ёж\""},
        {"Т1", "2"},
        {"Ц2", "4"},
        {"Д2", "01.02.2024"},
        {"Л2", "ДА"},
        {"Н", "3"},
        {"П2", "\"Табурет\""},
        {"С", "\"Табурет;Ёлка №1 ёж;Шкаф;\""},
        {"Н2", "2"},
        {"П3", "\"Ёлка №1 ёж\""},
        {"Ф", "\"" + Upper(dir) + "\\GOODS.DBF\""},
        {"ИЗ", "ДА"},
        {"ИЗ2", "НЕТ"},
        {"Ф2", "\"\""},
        {"Н3", "0"}});
  std::string b = Bytes("GOODS.DBF");
  ASSERT_GT(b.size(), 32u);
  EXPECT_EQ(uint8_t(b[29]), 0x65);  // code page 866
  // "Ёлка №1 ёж" in 866.
  EXPECT_NE(b.find("\xF0\xAB\xAA\xA0 \xFC" "1 \xF1\xA6"), std::string::npos);
  EXPECT_FALSE(Exists("__DELDBF.DBF"));
}

// The statements work on the module's current table; the functions read it.
TEST_F(DbObjectTest, StatementsWorkOnTheModulesCurrentTable) {
  Both("В0 = БД_ВСЕГО\n"
       "БД_СОЗДАТЬ(\"LOG\")\n"
       "БД_ПОЛЕ(\"TEXT\", \"Проверка ёЁ\", 30)\nБД_ПОЛЕ(\"N\", 2)\nБД_ЗАПИСАТЬ\n"
       "БД_ПОЛЕ(\"TEXT\", \"Вторая\")\nБД_ПОЛЕ(\"N\", 1)\nБД_ЗАПИСАТЬ\n"
       "БД_ПОЛЕ(\"TEXT\", \"Третья\")\nБД_ПОЛЕ(\"N\", 3)\nБД_ЗАПИСАТЬ\n"
       "В = БД_ВСЕГО\n"
       // A second opening closes the first file and reopens the same object.
       "БД_ОТКРЫТЬ(\"LOG\")\n"
       "БД_ПЕРЕЙТИ(2)\nБД_СЧИТАТЬ\nТ2 = БД_ПОЛЕ(\"TEXT\")\nН = БД_ТЕКУЩАЯ\n"
       "БД_ПОЛЕ(\"TEXT\", \"Замена\")\nБД_ЗАМЕНИТЬ\n"
       "БД_СОРТ(\"N\")\n"
       "БД_СЧИТАТЬ\nТ1 = БД_ПОЛЕ(\"TEXT\")\nБД_СЧИТАТЬ\nТ3 = БД_ПОЛЕ(\"TEXT\")\n"
       "БД_ЗАКРЫТЬ\nВ2 = БД_ВСЕГО\n",
       {{"В0", "0"},
        {"В", "3"},
        {"Т2", "\"Вторая\""},
        {"Н", "3"},
        {"Т1", "\"Замена\""},
        {"Т3", "\"Проверка ёЁ\""},
        {"В2", "0"}});
}

// A file in code page 1251 made by another program reads exactly and takes
// new records in its own code page.
TEST_F(DbObjectTest, AFileIn1251ReadsAndTakesRecordsExactly) {
  auto make = [](DbObjectTest& t) {
    // One C field NAME of 12: the header, the field, the end mark, one record.
    std::string h(32, '\0');
    h[0] = 3;
    h[1] = 124, h[2] = 1, h[3] = 1;
    h[4] = 1;
    h[8] = 65, h[10] = 13;
    h[29] = char(0xC9);
    std::string f(32, '\0');
    memcpy(f.data(), "NAME", 4);
    f[11] = 'C', f[16] = 12;
    std::string rec = std::string(" ") + "\xCF\xF0\xE8\xE2\xE5\xF2 \xB8\xA8\xB9  ";  // "Привет ёЁ№" in 1251
    std::ofstream(t.File("WIN.DBF"), std::ios::binary) << h << f << '\r' << rec << '\x1A';
  };
  Both("Т = БД_ОТКРЫТЬ(\"WIN.DBF\")\nП = Т.ПОЛЕ(\"NAME\")\n"
       "Т.ЗАП_ПОЛЕ(\"NAME\", \"Мир «ёЁ»\")\nТ.ЗАПИСАТЬ\nН = Т.ВСЕГО\n"
       "Т.ПЕРЕЙТИ(2)\nТ.СЧИТАТЬ\nП2 = Т.ПОЛЕ(\"NAME\")\n",
       {{"П", "\"Привет ёЁ№\""}, {"Н", "2"}, {"П2", "\"Мир «ёЁ»\""}}, make);
  std::string b = Bytes("WIN.DBF");
  EXPECT_EQ(uint8_t(b[29]), 0xC9);
  EXPECT_NE(b.find("\xCC\xE8\xF0 \xAB\xB8\xA8\xBB"), std::string::npos);  // "Мир «ёЁ»" in 1251
}

// Wrong uses are the program's run-time errors in the system's words, and
// leave the file as it was.
TEST_F(DbObjectTest, WrongUsesAreReported) {
  const std::string goods = "Т = БД_СОЗДАТЬ(\"G\")\nТ.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ЗАПИСАТЬ\n";
  struct Case {
    std::string text;
    const char* first;  // the first message
  } cases[] = {
      {"БД_ЗАПИСАТЬ", "Ошибка при выполнении встроенной функции БД_ЗАПИСАТЬ"},
      {"С = БД_ПОЛЕ(\"A\")", "Нет открытой базы данных"},
      {goods + "Т.УДАЛИТЬ(0)", "Невозможно перейти к записи N 0"},
      {goods + "Т.УДАЛИТЬ(2)", "Невозможно перейти к записи N 2"},
      {goods + "Т.ПЕРЕЙТИ(5)", "Невозможно перейти к записи N 5"},
      {goods + "Т.ЗАП_ПОЛЕ(\"A\", \"текст\")", "Несоответствие типов"},
      {goods + "Т.ЗАП_ПОЛЕ(\"B\", 1, 300)", "Ожидалось значение в диапазоне от 0 до 255"},
      {goods + "С = Т.ПОЛЕ(\"B\")", "В базе данных нет поля \"B\""},
      {goods + "Т.ОТКРЫТЬ(\"G\")\nТ.СЧИТАТЬ\nТ.СЧИТАТЬ", "Невозможно считать запись"},
      // The file is open: a field it lacks would never reach it.
      {goods + "Т.ОТКРЫТЬ(\"G\")\nТ.ЗАП_ПОЛЕ(\"B\", 1)", "В базе данных нет поля \"B\""},
      {"Т = БД_СОЗДАТЬ(\"E\")\nТ.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ЗАКРЫТЬ\nТ.ОТКРЫТЬ(\"E\")\nТ.УДАЛИТЬ(1)\nС = Т.ПОЛЕ(\"A\")",
       "В базе данных нет записей"},
      {"Т = БД_ОТКРЫТЬ(\"G\")\nТ.ЗАП_ПОЛЕ(\"A\", 01.01.2024, 3)", ""},
  };
  for (const Case& c : cases) {
    for (bool compile : {true, false}) {
      SCOPED_TRACE(c.text + (compile ? " (compiled)" : " (direct)"));
      DeleteFileA(File("G.DBF").c_str());
      EXPECT_FALSE(Run(c.text, compile));
      if (*c.first) EXPECT_EQ(AllMessages().substr(0, strlen(c.first)), c.first) << AllMessages();
    }
  }
  EXPECT_FALSE(Exists("__DELDBF.DBF"));
}

// Without the switch that lets programs write dBASE files nothing is made or written.
TEST_F(DbObjectTest, WritingIsOffWithTheSettingsSwitch) {
  SetSettingsWord(ReportingBlock, kReportFlagsByte, SettingsWord(ReportingBlock, kReportFlagsByte) & ~kDbfWriteFlag);
  Both("Т = БД_СОЗДАТЬ(\"OFF\")\nТ.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ЗАПИСАТЬ\nБД_СОЗДАТЬ\nБД_ПОЛЕ(\"A\", 1)\nБД_ЗАПИСАТЬ\n"
       "Н = Т.ВСЕГО\n",
       {{"Н", "0"}});
  SetSettingsWord(ReportingBlock, kReportFlagsByte, SettingsWord(ReportingBlock, kReportFlagsByte) | kDbfWriteFlag);
  EXPECT_FALSE(Exists("OFF.DBF"));
  EXPECT_FALSE(Exists("PROG.DBF"));
}

// Without a file name the table is the program's own name with DBF.
TEST_F(DbObjectTest, WithoutANameTheFileIsTheProgramsOwn) {
  sourceName = "C:\\BLANKS\\PROG.TXT";
  Both("БД_СОЗДАТЬ\nБД_ПОЛЕ(\"A\", \"я\")\nБД_ЗАПИСАТЬ\nБД_ЗАКРЫТЬ\nТ = БД_ОТКРЫТЬ\nС = Т.ПОЛЕ(\"A\")\n",
       {{"С", "\"я\""}});
  EXPECT_TRUE(Exists("PROG.DBF"));
}

}  // namespace

namespace {

// What a list window asks of the object: the fields, the records as texts,
// and records changed and added from texts.
TEST_F(DbObjectTest, WindowsReadAndWriteRecordsAsTexts) {
  ASSERT_TRUE(Run("Т = БД_СОЗДАТЬ(\"W\")\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Щи\", 10)\nТ.ЗАП_ПОЛЕ(\"SUM\", 1.5, 8, 2)\n"
                  "Т.ЗАП_ПОЛЕ(\"D\", 02.03.2024)\nТ.ЗАП_ПОЛЕ(\"OK\", ДА)\nТ.ЗАКРЫТЬ\n",
                  true))
      << AllMessages();
  std::unique_ptr<TDbObject> made(TFormulaObject::Create<TDbObject>(PStr("W").b, kTypeDb));
  ASSERT_TRUE(made);
  TDbObject& o = *made;
  ASSERT_TRUE(o.OpenFile(module, PStr("W").b, false));
  ASSERT_EQ(o.FieldCount(), 4);
  EXPECT_STREQ(o.Field(2)->Name, "SUM");
  EXPECT_EQ(o.Field(2)->Decimals, 2);
  EXPECT_EQ(o.Field(5), nullptr);
  EXPECT_EQ(o.RecordCount(), 1);
  ASSERT_TRUE(o.GoToRecord(module, 1));
  EXPECT_EQ(U(PStr(o.FieldText(1)).b), "Щи");
  EXPECT_EQ(o.FieldText(2), "1.5");
  EXPECT_EQ(o.FieldText(3), "02.03.2024");
  EXPECT_EQ(U(PStr(o.FieldText(4)).b), "ДА");
  EXPECT_FALSE(o.SetFieldText(2, "много"));
  EXPECT_FALSE(o.SetFieldText(3, "31.02.2024"));
  ASSERT_TRUE(o.SetFieldText(1, A("Борщ")));
  ASSERT_TRUE(o.RewriteCurrent(module));
  ASSERT_TRUE(o.NewRecord(module));
  ASSERT_TRUE(o.SetFieldText(1, A("Каша")) && o.SetFieldText(2, "7") && o.SetFieldText(4, A("НЕТ")));
  ASSERT_TRUE(o.AppendCurrent(module));
  EXPECT_TRUE(o.IsChanged());
  EXPECT_EQ(o.RecordCount(), 2);
  EXPECT_FALSE(o.GoToRecord(module, 3));
  ASSERT_TRUE(o.GoToRecord(module, 1));
  EXPECT_EQ(U(PStr(o.FieldText(1)).b), "Борщ");
  ASSERT_TRUE(o.GoToRecord(module, 2));
  EXPECT_EQ(U(PStr(o.FieldText(1)).b) + o.FieldText(2), "Каша7");
  EXPECT_EQ(U(PStr(o.FieldText(4)).b), "НЕТ");
  ASSERT_TRUE(o.DeleteRecord(module, 1));
  EXPECT_EQ(o.RecordCount(), 1);
}

}  // namespace
