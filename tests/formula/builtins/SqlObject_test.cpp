// The SQL and table object of programs and the database built-ins, run as
// whole programs through both engines (compiled code and the direct
// interpreter) on a database folder of the test's own; another workstation is
// the engine's helper program holding a lock from a process of its own.
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/DbEngineCalls.h"
#include "database/OtherSession.h"
#include "database/Users.h"
#include "dbengine/DbEngine.h"
#include "dbengine/MdxBytes.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/Registry.h"
#include "formula/builtins/SqlObject.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RuntimeFixture.h"

namespace {

// What one run of a program leaves for the checks. A default outcome means failure: ran stays
// false when the text does not compile or no program object is made. The tests read vars with
// operator[], so a variable the program never set compares as empty text and shows up as a
// mismatch.
struct Outcome {
  bool ran = false;
  std::map<std::string, std::string> vars;  // UTF-8 name -> value as a program writes it
  std::string messages;                     // " | " between messages
};

// Each test gets a fresh folder, a started engine and registered built-ins, so programs can name
// tables without a path. RunCompiled and RunDirect each turn one text into an Outcome; Both runs
// the two in turn and compares the variables by name.
class SqlObjectTest : public RuntimeFixture {
 protected:
  std::string dir;

  // The order matters: the data folder is set before the engine and the built-ins start, and the
  // program's own connection must be up before a test begins, or each SQL statement would be
  // refused. The two Install calls come last, before a program is run.
  void SetUp() override {
    RuntimeFixture::SetUp();
    dir = trwtest::FreshTempFolder("sqlobj" + trwtest::Pid());
    FolderSettings().dataDir = dir;
    BindLangLibrary();
    ASSERT_TRUE(StartDbEngine());
    DbeSetLockRetry(300);
    ASSERT_TRUE(InitBuiltins());
    ASSERT_TRUE(IsProgramDbActive());
    InstallTextReader();
    InstallDirectInterpreter();
  }
  // Undone in reverse: the built-ins go while the engine still runs, and the folder is removed
  // only after the engine has closed, since Windows does not delete files that are held open.
  void TearDown() override {
    DoneBuiltins();
    CloseDbEngine();
    FreeFolderSettings();
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }

  static std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
  // The cast to uint8_t keeps letters above 127 from reaching toupper as negative numbers, for
  // which its behaviour is undefined.
  static std::string Upper(std::string s) {
    for (char& c : s) c = char(toupper(uint8_t(c)));
    return s;
  }
  static std::string U(std::string_view ansi) { return trw::AnsiToUtf8(std::string(ansi)); }
  // Messages are joined in list order, so a check on the first message compares only the start of
  // this text.
  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += (i ? " | " : "") + U(list->At(i)->Text);
    return out;
  }
  // Objects such as tables and lists have no value to compare and are left out. The others are
  // kept as program literals, which is why expected strings carry their own quotes: a name reads
  // as "Шкаф" with the quote marks, a logical value as ДА.
  static void Take(TTypedValue* v, Outcome& o) {
    if (v->IsObject()) return;
    PStr n, text;
    v->GetName(n);
    v->ToText(text);
    o.vars[U(n.View())] = U(text.View());
  }

  // The UTF-8 lines compiled and run as compiled code.
  Outcome RunCompiled(const std::string& text) {
    // The message list is shared by all runs of a test, so it is emptied first and the outcome
    // holds this run's messages only. The closing КОНЕЦ is added here, so test texts do without
    // it.
    Outcome o;
    list->Clear();
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) c->AddLine(PStr(A(line)));
    c->AddLine(PStr(A("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    if (!CompileFormula(c)) {
      delete c;
      // The prefix tells a text that did not compile from one that failed while running; a test
      // expecting a run-time message at the start of the text then fails on it.
      o.messages = "compile: " + Messages();
      return o;
    }
    // The compiled code passes to the program. The compiler's pointer is cleared before the
    // compiler is deleted, so that deleting it cannot take away the code that is about to run.
    TFormulaProgram* p = TFormulaProgram::Create(nullptr, c->Code);
    c->Code = nullptr;
    delete c;
    if (!p) return o;
    p->NoWait = 1;
    o.ran = RunModule(p);
    // Variables are collected even after a failed run, so a test can see how far the program got.
    // They belong to the program and must be read before it is deleted. Either segment may be
    // null, and a local variable replaces a common one of the same name in the map.
    for (TVarSegment* s : {p->CommonVars, p->LocalVars})
      for (int32_t i = 0; s && i < s->Count(); ++i) Take(static_cast<TTypedValue*>(s->At(i)), o);
    o.messages = Messages();
    delete p;
    return o;
  }

  // The same lines run straight from the text.
  Outcome RunDirect(const std::string& text) {
    // There is no compile step here, so a mistake in the text surfaces as a failed run without the
    // "compile: " prefix. The module keeps its variables in a single list, Locals, which is read
    // before the module is deleted.
    Outcome o;
    list->Clear();
    TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) m->AddLine(PStr(A(line)));
    m->AddLine(PStr(A("КОНЕЦ")));
    o.ran = RunModule(m);
    for (int32_t i = 0; i < m->Locals->Count; ++i) Take(static_cast<TTypedValue*>(m->Locals->At(i)), o);
    o.messages = Messages();
    delete m;
    return o;
  }

  // Runs the text in both engines and checks the variables after each run.
  void Both(const std::string& text, const std::map<std::string, std::string>& expected) {
    // The compiled run goes first and its files stay in the folder for the direct one, so a text
    // must give the same values when run twice. Creating GOODS again starts an empty table: the
    // count is 3 in both runs, not 6. Variables absent from the expected map are not checked.
    for (int engine = 0; engine < 2; ++engine) {
      SCOPED_TRACE(engine ? "direct interpreter" : "compiled code");
      Outcome o = engine ? RunDirect(text) : RunCompiled(text);
      EXPECT_TRUE(o.ran) << o.messages;
      for (auto& [name, value] : expected) EXPECT_EQ(o.vars[name], value) << name << " | " << o.messages;
    }
  }
};

// The records go in with KOD 1, 3, 2, out of order, so that a sort has something to move. The
// first has no date or flag. The table stays open in Т, and the tests append their own statements
// to this text.
const char* kGoods =
    "Т = SQL_СОЗДАТЬ(\"GOODS\", [\"KOD\":ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:20, \"PRICE\":ТИП_ЧИСЛО:10;2, "
    "\"D\":ТИП_ДАТА, \"FLAG\":ТИП_ЛОГИКА])\n"
    "Т.ЗАП_ПОЛЕ(\"KOD\", 1)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стол\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 10.5)\nТ.ДОБАВИТЬ\n"
    "Т.ЗАП_ПОЛЕ(\"KOD\", 3)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Шкаф\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 30.25)\n"
    "Т.ЗАП_ПОЛЕ(\"D\", 01.02.2024)\nТ.ЗАП_ПОЛЕ(\"FLAG\", ДА)\nТ.ДОБАВИТЬ\n"
    // The buffer stays loaded after ДОБАВИТЬ: this record repeats the date and flag.
    "Т.ЗАП_ПОЛЕ(\"KOD\", 2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стул\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 4)\nТ.ДОБАВИТЬ\n";

// В_НАЧАЛО stands before the first record and В_КОНЕЦ after the last, so the next step lands on a
// real one. The prices add up as 10.5 + 4 + 30.25 = 44.75. After the sort record 2 becomes
// Табурет, record 1 is deleted and packed away, leaving Табурет, Шкаф. Hence all three searches
// give 2: "NAME!" finds the first name that is not Табурет, and "NAME*" takes a pattern and must
// match together with the price.
TEST_F(SqlObjectTest, ProgramCreatesFillsSortsReadsAndPacksATable) {
  Both(std::string(kGoods) +
           "Н = Т.ВСЕГО\n"
           "Т.СОРТИРОВКА(\"KOD\")\n"
           "С = 0\nИ = \"\"\n"
           "Т.В_НАЧАЛО\n"
           "ЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)\n  С = С + Т.ПОЛЕ(\"PRICE\")\n  И = И + Т.ПОЛЕ(\"NAME\") + \";\"\nКОНЕЦ_ЦИКЛА\n"
           "Т.ПЕРЕЙТИ(3)\nД = Т.ПОЛЕ(\"D\")\nЛ = Т.ПОЛЕ(\"FLAG\")\n"
           "Т.ПЕРЕЙТИ(1)\nДП = Т.ПОЛЕ(\"D\")\n"
           "Т.ПЕРЕЙТИ(2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Табурет\")\nТ.ЗАМЕНИТЬ\n"
           "Т.ПЕРЕЙТИ(1)\nТ.УДАЛИТЬ\nТ.УПАКОВАТЬ\n"
           "Н2 = Т.ВСЕГО\nТ.ПЕРЕЙТИ(1)\nП = Т.ПОЛЕ(\"NAME\")\n"
           "Т.В_КОНЕЦ\nТ.ПРЕДЫДУЩАЯ\nПС = Т.ПОЛЕ(\"NAME\")\n"
           "Ф = Т.ФАЙЛ\nК = Т.КОЛ_ПОЛЕЙ\nИП = Т.НАЗВ_ПОЛЯ(2)\nТП = Т.ТИП_ПОЛЯ(\"PRICE\")\n"
           "ДЛ = Т.ДЛИНА_ПОЛЯ(\"NAME\")\nЗН = Т.ЗНАКИ_ПОЛЯ(\"PRICE\")\nИЗ = Т.ИЗМЕНЕНА\nВР = Т.ВРЕМЕННАЯ\n"
           "НП = Т.НАЙТИ_ПОЗ(\"NAME\", \"Шкаф\")\nНП2 = Т.НАЙТИ_ПОЗ(\"NAME!\", \"Табурет\")\n"
           "НП3 = Т.НАЙТИ_ПОЗ(\"NAME*\", \"Шк*\", \"PRICE\", 30.25)\n",
       {{"Н", "3"},
        {"С", "44.75"},
        {"И", "\"Стол;Стул;Шкаф;\""},
        {"Д", "01.02.2024"},
        {"Л", "ДА"},
        {"ДП", "01.01.1980"},  // an empty date field reads as 1 January 1980
        {"Н2", "2"},
        {"П", "\"Табурет\""},
        {"ПС", "\"Шкаф\""},
        {"Ф", "\"" + Upper(dir) + "\\GOODS.DBF\""},
        {"К", "5"},
        {"ИП", "\"NAME\""},
        {"ТП", "\"Ч\""},
        {"ДЛ", "20"},
        {"ЗН", "2"},
        {"ИЗ", "ДА"},
        {"ВР", "НЕТ"},
        {"НП", "2"},
        {"НП2", "2"},
        {"НП3", "2"}});
}

// Of the prices 10.5, 30.25 and 4 two exceed 5, and the descending order puts Шкаф first. A search
// that finds nothing answers НЕТ without failing the program, so the key is looked up again before
// fields are read. SUMMA has two decimals, so 1234.565 comes back as 1234.57.
TEST_F(SqlObjectTest, ProgramQueriesOpensAltersAndSearchesTables) {
  Both(std::string(kGoods) +
           "Т.ЗАКРЫТЬ\n"
           "З = SQL_ЗАПРОС(\"SELECT NAME, PRICE FROM GOODS.DBF WHERE PRICE > 5 ORDER BY PRICE DESC\")\n"
           "ЗН = З.ВСЕГО\nЗ.СЛЕДУЮЩАЯ\nЗ1 = З.ПОЛЕ(\"NAME\")\nЗВ = З.ВРЕМЕННАЯ\n"
           "З.ЗАПИСАТЬ(\"TOP.DB\")\n"
           "О = SQL_ОТКРЫТЬ(\"TOP.DB\")\nОН = О.ВСЕГО\nО.ЗАКРЫТЬ\n"
           "Л = SQL_ОТКРЫТЬ(\"GOODS.DBF\", DBASE)\nЛН = Л.ВСЕГО\n"
           "П = SQL_СОЗДАТЬ(\"PERSON.DB\", [\"ID\"!:ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:30])\n"
           "П.ЗАП_ПОЛЕ(\"ID\", 7)\nП.ЗАП_ПОЛЕ(\"NAME\", \"Иванов\")\nП.ДОБАВИТЬ\n"
           "П.ЗАП_ПОЛЕ(\"ID\", 9)\nП.ЗАП_ПОЛЕ(\"NAME\", \"Петров\")\nП.ДОБАВИТЬ\n"
           "П.ДОБ_ПОЛЕ(\"AGE\", ТИП_ЧИСЛО, 5)\nП.ДОБ_ПОЛЕ(\"SUMMA\", ТИП_ДРОБНОЕ, 12, 2)\n"
           "ПК = П.КОЛ_ПОЛЕЙ\n"
           "НШ = П.НАЙТИ(\"ID\", 9)\nПИ = П.ПОЛЕ(\"NAME\")\nП.ЗАП_ПОЛЕ(\"AGE\", 41)\nП.ЗАП_ПОЛЕ(\"SUMMA\", 1234.565)\n"
           "П.ЗАМЕНИТЬ\n"
           "НН = П.НАЙТИ(\"ID\", 8)\n"
           "НШ2 = П.НАЙТИ(\"ID\", 9)\nВЗ = П.ПОЛЕ(\"AGE\")\nСМ = П.ПОЛЕ(\"SUMMA\")\n"
           "Р = SQL_КЛОНИРОВАТЬ(П)\nРН = Р.ВСЕГО\n"
           "Е = ЕСТЬ_BDE\n",
       {{"ЗН", "2"},
        {"З1", "\"Шкаф\""},
        {"ЗВ", "ДА"},
        {"ОН", "2"},
        {"ЛН", "3"},
        {"ПК", "4"},
        {"НШ", "ДА"},
        {"ПИ", "\"Петров\""},
        {"НН", "НЕТ"},
        {"НШ2", "ДА"},
        {"ВЗ", "41"},
        {"СМ", "1234.57"},
        {"РН", "2"},
        {"Е", "ДА"}});
}

// Wrong uses are run-time errors of the program with the system's words.
TEST_F(SqlObjectTest, WrongUsesAreReported) {
  // An empty message means that only the failure itself is checked. In the repeated key case the
  // second ДОБАВИТЬ sends the buffer that is still loaded, so key 1 arrives twice.
  struct Case {
    const char* text;
    const char* message;  // the first message
  } cases[] = {
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nТ.ЗАКРЫТЬ\nБ = Т.СЛЕДУЮЩАЯ", "Нет открытой базы данных"},
      {"Т = SQL_СОЗДАТЬ(\"K2.DB\", [\"A\"!:ТИП_ЦЕЛОЕ])\nТ.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ДОБАВИТЬ\nТ.ДОБАВИТЬ",
       "Повторяющееся значение ключевого поля в базе K2.DB"},
      {"Т = SQL_ОТКРЫТЬ(\"NOSUCH.DBF\")", ""},
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nТ.ЗАП_ПОЛЕ(\"B\", 1)", "В базе данных нет поля \"B\""},
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nТ.ЗАП_ПОЛЕ(\"A\", \"текст\")", "Несоответствие типов"},
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nТ.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ЗАМЕНИТЬ", "Невозможно записать в базу"},
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nН = Т.НАЗВ_ПОЛЯ(2)", "Неверный номер поля"},
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A\":ТИП_ЧИСЛО:5])\nН = Т.НАЙТИ_ПОЗ()", ""},
      {"Т = SQL_ЗАПРОС(\"   \")", "Empty SQL"},
      // Names from the program never become SQL of their own in the system's texts.
      {"Т = SQL_СОЗДАТЬ(\"X\", [\"A INTEGER, B\":ТИП_ЧИСЛО:5])", ""},
      {"Т = SQL_СОЗДАТЬ(\"X.DB\", [\"A\"!:ТИП_ЦЕЛОЕ])\nТ.ДОБ_ПОЛЕ(\"A\", ТИП_ЦЕЛОЕ)", "В базе данных уже имеется поле \"A\""},
      {"Т = SQL_СОЗДАТЬ(\"X.DB\", [\"A\"!:ТИП_ЦЕЛОЕ])\nТ.ДОБ_ПОЛЕ(\"B CHAR(5), C\", ТИП_СТРОКА, 5)", ""},
  };
  for (const Case& c : cases) {
    for (int engine = 0; engine < 2; ++engine) {
      Outcome o = engine ? RunDirect(c.text) : RunCompiled(c.text);
      SCOPED_TRACE(std::string(c.text) + (engine ? " (direct)" : " (compiled)"));
      EXPECT_FALSE(o.ran) << o.messages;
      if (*c.message) {
        // Only the beginning is compared, because further messages may follow the first in the
        // joined text.
        EXPECT_EQ(o.messages.substr(0, strlen(c.message)), c.message) << o.messages;
      }
    }
  }
  // A program-named field that is not a plain name made no table.
  EXPECT_EQ(GetFileAttributesA((dir + "\\X.DBF").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The texts are checked directly first, then through a table whose key is made of two fields.
// There (1, x) and (1, y) are different keys and both are accepted. The third record, with A = 0,
// is added last but read first, because a Paradox table is walked in key order.
TEST_F(SqlObjectTest, TheSystemsSqlTextsAreThoseOfTheFieldLists) {
  using T = TSqlObject;
  // The last argument chooses the kind of number: 0x80000 gives DECIMAL, 0x40000 INTEGER, 0x20000
  // AUTOINC, and 0 NUMERIC. Decimals passed as 255 are written as 0 in DECIMAL(10,0), while
  // INTEGER, AUTOINC and BOOLEAN show no size at all.
  EXPECT_EQ(T::FieldTypeText(kTypeNumber, 10, 255, 0x80000), "DECIMAL(10,0)");
  EXPECT_EQ(T::FieldTypeText(kTypeNumber, 8, 2, 0), "NUMERIC(8,2)");
  EXPECT_EQ(T::FieldTypeText(kTypeNumber, 255, 255, 0x40000), "INTEGER");
  EXPECT_EQ(T::FieldTypeText(kTypeNumber, 255, 255, 0x20000), "AUTOINC");
  EXPECT_EQ(T::FieldTypeText(kTypeString, 30, 255, 0), "CHAR(30)");
  EXPECT_EQ(T::FieldTypeText(kTypeLogical, 255, 255, 0), "BOOLEAN");
  // Paradox: key fields make the key; a table without marks is keyed by its first field.
  Both("Т = SQL_СОЗДАТЬ(\"K.DB\", [\"A\"!:ТИП_ЦЕЛОЕ, \"B\"!:ТИП_СТРОКА:10, \"C\":ТИП_ЧИСЛО:8;2])\n"
       "Т.ЗАП_ПОЛЕ(\"A\", 1)\nТ.ЗАП_ПОЛЕ(\"B\", \"x\")\nТ.ДОБАВИТЬ\nТ.ЗАП_ПОЛЕ(\"B\", \"y\")\nТ.ДОБАВИТЬ\n"
       "Т.ЗАП_ПОЛЕ(\"A\", 0)\nТ.ДОБАВИТЬ\nТ.В_НАЧАЛО\nТ.СЛЕДУЮЩАЯ\nН = Т.ПОЛЕ(\"A\")\nВС = Т.ВСЕГО\n",
       {{"Н", "0"}, {"ВС", "3"}});
}

// T2 is added when the table already holds rows, so its value in them is empty and reads as
// 00:00:00, still with the type of a time.
TEST_F(SqlObjectTest, TimeFieldsAreKeptWhereTheTableKindHasThem) {
  Both("Т = SQL_СОЗДАТЬ(\"CLOCK.DB\", [\"N\"!:ТИП_ЦЕЛОЕ, \"T\":ТИП_ВРЕМЯ])\n"
       "Т.ЗАП_ПОЛЕ(\"N\", 1)\nТ.ЗАП_ПОЛЕ(\"T\", 12:30:15)\nТ.ДОБАВИТЬ\n"
       "Т.ЗАП_ПОЛЕ(\"N\", 2)\nТ.ЗАП_ПОЛЕ(\"T\", 23:59:59)\nТ.ДОБАВИТЬ\n"
       "Т.ДОБ_ПОЛЕ(\"T2\", ТИП_ВРЕМЯ)\n"
       "Т.ПЕРЕЙТИ(1)\nВ1 = Т.ПОЛЕ(\"T\")\nП1 = Т.ПОЛЕ(\"T2\")\nТП = Т.ТИП_ПОЛЯ(\"T2\")\n"
       "З = SQL_ЗАПРОС(\"SELECT T FROM CLOCK.DB WHERE N = 2\")\nЗ.СЛЕДУЮЩАЯ\nВ2 = З.ПОЛЕ(\"T\")\n",
       {{"В1", "12:30:15"}, {"П1", "00:00:00"}, {"ТП", "\"В\""}, {"В2", "23:59:59"}});
  // A dBASE file has no kind of field for a time of day: the table is refused, not made without it.
  for (int engine = 0; engine < 2; ++engine) {
    // A name without an extension makes a dBASE file, so this does not meet the CLOCK.DB left by
    // the programs above, and the check below looks for CLOCK.DBF.
    const char* text = "Т = SQL_СОЗДАТЬ(\"CLOCK\", [\"T\":ТИП_ВРЕМЯ])";
    Outcome o = engine ? RunDirect(text) : RunCompiled(text);
    EXPECT_FALSE(o.ran) << o.messages;
    EXPECT_NE(o.messages, "");
  }
  EXPECT_EQ(GetFileAttributesA((dir + "\\CLOCK.DBF").c_str()), INVALID_FILE_ATTRIBUTES);
}

// GOODS has five fields before and after, one added and one dropped, and QTY ends up fifth.
// Without a sort record 2 is still Шкаф, the second inserted, and its date must survive the
// rebuild. The new number field reads 0 until it is written. In PERSON the search by ID after the
// drop shows that the key still works.
TEST_F(SqlObjectTest, FieldsAreAddedToAndDroppedFromBothKindsOfTable) {
  Both(std::string(kGoods) +
           "Т.ДОБ_ПОЛЕ(\"QTY\", ТИП_ЧИСЛО, 6)\nТ.УДАЛ_ПОЛЕ(\"PRICE\")\n"
           "К = Т.КОЛ_ПОЛЕЙ\nИП = Т.НАЗВ_ПОЛЯ(5)\nТ.ПЕРЕЙТИ(2)\nН = Т.ПОЛЕ(\"NAME\")\nД = Т.ПОЛЕ(\"D\")\nQ = Т.ПОЛЕ(\"QTY\")\n"
           "Т.ЗАП_ПОЛЕ(\"QTY\", 5)\nТ.ЗАМЕНИТЬ\nТ.ПЕРЕЙТИ(2)\nQ2 = Т.ПОЛЕ(\"QTY\")\nВС = Т.ВСЕГО\n"
           "П = SQL_СОЗДАТЬ(\"PERSON.DB\", [\"ID\"!:ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:30, \"AGE\":ТИП_ЧИСЛО:3])\n"
           "П.ЗАП_ПОЛЕ(\"ID\", 7)\nП.ЗАП_ПОЛЕ(\"NAME\", \"Иванов\")\nП.ЗАП_ПОЛЕ(\"AGE\", 40)\nП.ДОБАВИТЬ\n"
           "П.УДАЛ_ПОЛЕ(\"NAME\")\nПК = П.КОЛ_ПОЛЕЙ\nНШ = П.НАЙТИ(\"ID\", 7)\nВЗ = П.ПОЛЕ(\"AGE\")\n",
       {{"К", "5"}, {"ИП", "\"QTY\""}, {"Н", "\"Шкаф\""}, {"Д", "01.02.2024"}, {"Q", "0"}, {"Q2", "5"}, {"ВС", "3"},
        {"ПК", "2"}, {"НШ", "ДА"}, {"ВЗ", "40"}});
  // The key stays whole: its field is not dropped.
  for (int engine = 0; engine < 2; ++engine) {
    // PERSON.DB is the file left by the direct run just above, so this part depends on Both having
    // finished.
    const char* text = "П = SQL_ОТКРЫТЬ(\"PERSON.DB\")\nП.УДАЛ_ПОЛЕ(\"ID\")";
    Outcome o = engine ? RunDirect(text) : RunCompiled(text);
    EXPECT_FALSE(o.ran) << o.messages;
  }
}

// The database windows take a record as the object's field list and store it back.
TEST_F(SqlObjectTest, FieldListsReadAndWriteWholeRecords) {
  // The program only prepares the file. From here the table object is driven directly, with a null
  // module in place of a running program.
  ASSERT_TRUE(RunCompiled(kGoods).ran);
  TSqlObject table(kTypeSql);
  ASSERT_TRUE(table.OpenFile(nullptr, "GOODS.DBF")) << Messages();
  // A field that is not in the list gives "(none)", so a wrong name fails the comparison instead
  // of reading a bad position.
  auto text = [](TNamedValueList* list, const char* name) {
    int32_t at;
    PStr out;
    if (!list->FindByName(PStr(name).b, at)) return std::string("(none)");
    static_cast<TTypedValue*>(list->At(at))->ToText(out);
    return U(out.View());
  };
  ASSERT_TRUE(table.GoToRecord(nullptr, 2));
  // The caller owns the list that FieldList makes, hence the unique_ptr. Passing false takes the
  // values of the current record; record 2 in order of insertion has KOD 3.
  std::unique_ptr<TNamedValueList> record(table.FieldList(nullptr, false));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Count, 5);
  EXPECT_EQ(text(record.get(), "KOD"), "3");
  EXPECT_EQ(text(record.get(), "NAME"), "\"Шкаф\"");
  EXPECT_EQ(text(record.get(), "PRICE"), "30.25");
  EXPECT_EQ(text(record.get(), "D"), "01.02.2024");
  EXPECT_EQ(text(record.get(), "FLAG"), "ДА");

  // Passing true gives the values of a new record whatever the current one holds: zero, empty text
  // and НЕТ, but today's day for a date, not an empty date.
  std::unique_ptr<TNamedValueList> fresh(table.FieldList(nullptr, true));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(text(fresh.get(), "KOD"), "0");
  EXPECT_EQ(text(fresh.get(), "NAME"), "\"\"");
  EXPECT_EQ(text(fresh.get(), "FLAG"), "НЕТ");
  int32_t at;
  ASSERT_TRUE(fresh->FindByName(PStr("D").b, at));
  DayNum day = 0;
  uint8_t type = kTypeDate;
  ASSERT_TRUE(static_cast<TTypedValue*>(fresh->At(at))->GetValue(&day, type));
  EXPECT_EQ(day, TodayDayNum());

  // A changed value goes back into the record.
  ASSERT_TRUE(record->FindByName(PStr("NAME").b, at));
  PStr name(A("Комод"));
  ASSERT_TRUE(static_cast<TTypedValue*>(record->At(at))->Assign(name.b, kTypeString));
  // Writing back takes two steps: PutFieldList loads the values into the record buffer, and
  // UpdateRecord stores the buffer in the table. Going to record 2 again rereads it, so the check
  // sees the stored name and not the list that was changed.
  ASSERT_TRUE(table.PutFieldList(nullptr, record.get()));
  ASSERT_TRUE(table.UpdateRecord(nullptr));
  ASSERT_TRUE(table.GoToRecord(nullptr, 2));
  record.reset(table.FieldList(nullptr, false));
  EXPECT_EQ(text(record.get(), "NAME"), "\"Комод\"");

  // A value of another type or a name the table lacks stops the write.
  unsigned char number[10] = {};
  // NAME exists but holds text while the value is a number; NOPE is not a field at all. Inside the
  // loop the local list hides the fixture's message list.
  for (const char* bad : {"NAME", "NOPE"}) {
    SCOPED_TRACE(bad);
    TNamedValueList list(2, 2);
    TTypedValue* v = TTypedValue::Create(PStr(bad).b, kTypeNumber);
    ASSERT_TRUE(v->Assign(number, kTypeNumber));
    list.Insert(v);
    EXPECT_FALSE(table.PutFieldList(nullptr, &list));
  }
  table.CloseTable(nullptr);
}

// Another workstation's locks: a program's write waits for them and is then
// refused with a message naming the holder; nothing of the other's is overwritten.
TEST_F(SqlObjectTest, AnotherWorkstationsLockStopsTheProgramsWrite) {
  // These two rows are the state that must survive the whole test; the last read compares against
  // them.
  Outcome made = RunCompiled(
      "Т = SQL_СОЗДАТЬ(\"T.DB\", [\"ID\"!:ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:30])\n"
      "Т.ЗАП_ПОЛЕ(\"ID\", 1)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"один\")\nТ.ДОБАВИТЬ\n"
      "Т.ЗАП_ПОЛЕ(\"ID\", 2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"два\")\nТ.ДОБАВИТЬ\n");
  ASSERT_TRUE(made.ran) << made.messages;
  const std::string change =
      "Т = SQL_ОТКРЫТЬ(\"T.DB\")\nН = Т.НАЙТИ(\"ID\", 2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"чужое\")\nТ.ЗАМЕНИТЬ\n";
  const std::string add = "Т = SQL_ОТКРЫТЬ(\"T.DB\")\nТ.ЗАП_ПОЛЕ(\"ID\", 5)\nТ.ДОБАВИТЬ\n";
  const std::string read = "Т = SQL_ОТКРЫТЬ(\"T.DB\")\nН = Т.НАЙТИ(\"ID\", 2)\nИМ = Т.ПОЛЕ(\"NAME\")\nВС = Т.ВСЕГО\n";
  {
    // The session lives as long as its block, so one workstation's hold does not reach into the
    // next part. WaitReady has to come before the programs run: the helper is a separate process,
    // and a write made before it holds record 2 would succeed.
    OtherSession alice(dir, "alice", "T.DB", 2);
    ASSERT_TRUE(alice.WaitReady());
    for (int engine = 0; engine < 2; ++engine) {
      Outcome o = engine ? RunDirect(change) : RunCompiled(change);
      EXPECT_FALSE(o.ran);
      EXPECT_NE(o.messages.find("alice"), std::string::npos) << o.messages;
    }
  }
  {
    // With -1 in place of a record number the session stands in the way of adding a record, where
    // the one before it stopped a change of record 2.
    OtherSession bob(dir, "bob", "T.DB", -1);
    ASSERT_TRUE(bob.WaitReady());
    for (int engine = 0; engine < 2; ++engine) {
      Outcome o = engine ? RunDirect(add) : RunCompiled(add);
      EXPECT_FALSE(o.ran);
      EXPECT_NE(o.messages.find("bob"), std::string::npos) << o.messages;
    }
    // A sort or pack rewrites the file: refused while another has it open.
    Outcome o = RunCompiled("Т = SQL_ОТКРЫТЬ(\"T.DB\")\nТ.УПАКОВАТЬ\n");
    EXPECT_FALSE(o.ran) << o.messages;
  }
  {
    // A dBASE table another workstation has open is not rewritten by a sort.
    Outcome made = RunCompiled(kGoods);
    ASSERT_TRUE(made.ran) << made.messages;
    OtherSession carol(dir, "carol", std::string("openplain \"") + dir + "\" carol GOODS.DBF");
    ASSERT_TRUE(carol.WaitReady());
    Outcome o = RunCompiled("Т = SQL_ОТКРЫТЬ(\"GOODS.DBF\")\nТ.СОРТИРОВКА(\"KOD\")\n");
    EXPECT_FALSE(o.ran);
    EXPECT_NE(o.messages.find("Сортировка базы не произведена"), std::string::npos) << o.messages;
    Outcome order = RunCompiled("Т = SQL_ОТКРЫТЬ(\"GOODS.DBF\")\nТ.ПЕРЕЙТИ(1)\nК = Т.ПОЛЕ(\"KOD\")\n");
    EXPECT_EQ(order.vars["К"], "1");
    // Record 2 is the telling one: a sort by KOD would leave 1 in the first record but put 2 here
    // in place of 3.
    Outcome second = RunCompiled("Т = SQL_ОТКРЫТЬ(\"GOODS.DBF\")\nТ.ПЕРЕЙТИ(2)\nК = Т.ПОЛЕ(\"KOD\")\n");
    EXPECT_EQ(second.vars["К"], "3");  // as inserted: 1, 3, 2
  }
  // Read after the sessions have ended: the name is not "чужое" and there is no third row with ID
  // 5, so no refused write was applied later.
  Outcome after = RunCompiled(read);
  ASSERT_TRUE(after.ran) << after.messages;
  EXPECT_EQ(after.vars["ИМ"], "\"два\"");
  EXPECT_EQ(after.vars["ВС"], "2");
}

TEST_F(SqlObjectTest, DatabaseBuiltins) {
  // The expected text is built from the engine's own date settings: with order 1 and a dot as
  // separator, 5 March 2024 is written "05.03.2024". A section that does not exist gives empty
  // text, not a failure.
  DbeDateFormat f;
  DbeGetDateFormat(&f);
  Both("Д = SQL_ДАТА(05.03.2024)\nС = НАСТРОЙКА_BDE(\"NO SUCH SECTION\", \"X\")\nЕ = ЕСТЬ_СЕРВЕР\n",
       {{"Д", f.order == 1 ? "\"05" + std::string(1, f.separator) + "03" + std::string(1, f.separator) + "2024\""
                           : std::string("?")},
        {"С", "\"\""},
        {"Е", "НЕТ"}});
  // Without the connection every SQL use is refused.
  CloseProgramDb();
  // ЕСТЬ_BDE only answers НЕТ, and the next statement is the one that fails. The value of Е is
  // therefore read from a run that did not succeed.
  Outcome o = RunCompiled("Е = ЕСТЬ_BDE\nТ = SQL_ОТКРЫТЬ(\"T.DB\")\n");
  EXPECT_FALSE(o.ran);
  EXPECT_EQ(o.vars["Е"], "НЕТ");
  // With a single message find returns npos and substr takes the whole text, so this works for one
  // message or several.
  EXPECT_EQ(o.messages.substr(0, o.messages.find(" | ")), "Использование SQL отключено");
}

// Binary mode keeps line ends as they are, so two copies can be compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the engine opens it.
void PutFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// NAMEUP orders by capitals, so Иванов and иванов have equal keys and follow in record order, and
// ПЕТРОВ finds петров with NUM 3. The beginning ПЕТ is not a match. NUMDESC walks 5, 3, 2, 1: the
// first record has 5, and the one after сидоров (2) is Иванов (1).
TEST_F(SqlObjectTest, ProgramWalksAndSearchesADbaseTableByTheTagsOfItsIndexFile) {
  Outcome made = RunCompiled(
      "Т = SQL_СОЗДАТЬ(\"T\", [\"NAME\":ТИП_СТРОКА:10, \"NUM\":ТИП_ЧИСЛО:5])\n"
      "Т.ЗАП_ПОЛЕ(\"NAME\", \"петров\")\nТ.ЗАП_ПОЛЕ(\"NUM\", 3)\nТ.ДОБАВИТЬ\n"
      "Т.ЗАП_ПОЛЕ(\"NAME\", \"Иванов\")\nТ.ЗАП_ПОЛЕ(\"NUM\", 1)\nТ.ДОБАВИТЬ\n"
      "Т.ЗАП_ПОЛЕ(\"NAME\", \"сидоров\")\nТ.ЗАП_ПОЛЕ(\"NUM\", 2)\nТ.ДОБАВИТЬ\n"
      "Т.ЗАП_ПОЛЕ(\"NAME\", \"иванов\")\nТ.ЗАП_ПОЛЕ(\"NUM\", 5)\nТ.ДОБАВИТЬ\n");
  ASSERT_TRUE(made.ran) << made.messages;
  std::string file = dir + "\\T.DBF";
  std::string dbf = FileBytes(file);
  // Guards the write to byte 28 below: a file that was missing or cut short would give too few
  // bytes.
  ASSERT_GT(dbf.size(), 32u);
  dbf[28] = 1;  // the table claims its production index
  PutFileBytes(file, dbf);
  // The index file is built for the four records just stored. Each tag carries its name, key
  // expression, key type, key length and flags; NUMDESC, with 0x08, is the one that runs
  // downwards. SOUND is there only to be refused.
  PutFileBytes(dir + "\\T.MDX", dbetest::MdxBytes({{"NAMEUP", "UPPER(NAME)", 'C', 10, 0},
                                                    {"NUMDESC", "NUM", 'N', 12, 0x08},
                                                    {"SOUND", "SOUNDEX(NAME)", 'C', 4, 0}}));
  Both("Т = SQL_ОТКРЫТЬ(\"T.DBF\", DBASE, \"NAMEUP\")\n"
       "И = \"\"\nЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)\n  И = И + Т.ПОЛЕ(\"NAME\") + \";\"\nКОНЕЦ_ЦИКЛА\n"
       "НП = Т.НАЙТИ(\"NAME\", \"ПЕТРОВ\")\nЧП = Т.ПОЛЕ(\"NUM\")\nНН = Т.НАЙТИ(\"NAME\", \"ПЕТ\")\n"
       "Т.ПЕРЕКЛЮЧИТЬ_ИНДЕКС(\"NUMDESC\")\nТ.В_НАЧАЛО\nТ.СЛЕДУЮЩАЯ\nПЧ = Т.ПОЛЕ(\"NUM\")\n"
       "НЧ = Т.НАЙТИ(\"NUM\", 2)\nИЧ = Т.ПОЛЕ(\"NAME\")\nТ.СЛЕДУЮЩАЯ\nСЛ = Т.ПОЛЕ(\"NAME\")\n",
       {{"И", "\"Иванов;иванов;петров;сидоров;\""},
        {"НП", "ДА"},
        {"ЧП", "3"},
        {"НН", "НЕТ"},
        {"ПЧ", "5"},
        {"НЧ", "ДА"},
        {"ИЧ", "\"сидоров\""},
        {"СЛ", "\"Иванов\""}});
  // A tag whose key the engine does not know, and a write the index file would miss, are refused.
  struct {
    // The message is looked for anywhere in the text, not just at its start, since the first case
    // expects only the key expression to be named.
    const char* program;
    const char* message;
  } refused[] = {
      {"Т = SQL_ОТКРЫТЬ(\"T.DBF\", DBASE, \"SOUND\")\n", "SOUNDEX(NAME)"},
      {"Т = SQL_ОТКРЫТЬ(\"T.DBF\")\nТ.ПЕРЕКЛЮЧИТЬ_ИНДЕКС(\"NOSUCH\")\n", "Индекс не найден"},
      {"Т = SQL_ОТКРЫТЬ(\"T.DBF\")\nТ.ЗАП_ПОЛЕ(\"NUM\", 9)\nТ.ДОБАВИТЬ\n", "База данных открыта только для чтения"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.program);
    Outcome o = RunCompiled(r.program);
    EXPECT_FALSE(o.ran);
    EXPECT_NE(o.messages.find(r.message), std::string::npos) << o.messages;
  }
  // The comparison is with the bytes written above, including the changed byte 28, so even the
  // refused addition left the table exactly as it was.
  EXPECT_EQ(FileBytes(file), dbf);
}

// The condition PRICE > 5 leaves Стол and Шкаф. Columns are numbered as the query names them, so
// field 1 is PRICE although ID comes first in the table. After ЗАПИСАТЬ the object still has its
// two rows and two fields.
TEST_F(SqlObjectTest, AQueryOfChosenColumnsReadsTheTableLiveAndKeepsItsAnswer) {
  Both("Т = SQL_СОЗДАТЬ(\"P.DB\", [\"ID\"!:ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:10, \"PRICE\":ТИП_ЧИСЛО:10;2])\n"
       "Т.ЗАП_ПОЛЕ(\"ID\", 1)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стол\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 10.5)\nТ.ДОБАВИТЬ\n"
       "Т.ЗАП_ПОЛЕ(\"ID\", 2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стул\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 4)\nТ.ДОБАВИТЬ\n"
       "Т.ЗАП_ПОЛЕ(\"ID\", 3)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Шкаф\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 30.25)\nТ.ДОБАВИТЬ\n"
       "Т.ЗАКРЫТЬ\n"
       "З = SQL_ЗАПРОС(\"SELECT PRICE, NAME FROM P.DB WHERE PRICE > 5\")\n"
       "ЗН = З.ВСЕГО\nЗКОЛ = З.КОЛ_ПОЛЕЙ\nЗИМЯ = З.НАЗВ_ПОЛЯ(1)\nЗВ = З.ВРЕМЕННАЯ\nИМЕНА = \"\"\n"
       "ЦИКЛ ПОКА (З.СЛЕДУЮЩАЯ)\n  ИМЕНА = ИМЕНА + З.ПОЛЕ(\"NAME\") + \";\"\nКОНЕЦ_ЦИКЛА\n"
       "З.ЗАПИСАТЬ(\"KEPT.DB\")\nКВСЕГО = З.ВСЕГО\nККОЛ = З.КОЛ_ПОЛЕЙ\n",
       {{"ЗН", "2"}, {"ЗКОЛ", "2"}, {"ЗИМЯ", "\"PRICE\""}, {"ЗВ", "ДА"}, {"ИМЕНА", "\"Стол;Шкаф;\""}, {"КВСЕГО", "2"}, {"ККОЛ", "2"}});
  // The answer shows the table, it is not the table: a change through it is refused.
  Outcome o = RunCompiled("З = SQL_ЗАПРОС(\"SELECT NAME FROM P.DB\")\nЗ.СЛЕДУЮЩАЯ\nЗ.ЗАП_ПОЛЕ(\"NAME\", \"Другое\")\nЗ.ЗАМЕНИТЬ\n");
  EXPECT_FALSE(o.ran);
  // The failed run alone does not show which statement was refused, so the table itself is read
  // again to see that the name did not change.
  Outcome after = RunCompiled("Т = SQL_ОТКРЫТЬ(\"P.DB\")\nТ.ПЕРЕЙТИ(1)\nИМ = Т.ПОЛЕ(\"NAME\")\n");
  EXPECT_EQ(after.vars["ИМ"], "\"Стол\"") << after.messages;
}

}  // namespace

// A program's write past the accounting objects into the program's own tables
// keeps their rules: the users table needs the user-list right, a row of the
// operations the user may not change stays as it is, SQL that may touch any
// row is refused to a user with limits; reads stay open.
TEST_F(SqlObjectTest, WritesToTheProgramsOwnTablesKeepTheirRules) {
  // This test needs a users table and a logged-in user, which the fixture does not set up. It
  // opens its own handle on the same folder and fills the global UserDb, and has to undo both at
  // its end.
  SetDatabaseDescFile(dir + "\\TRW.DCF");
  DbeDatabase* db = nullptr;
  ASSERT_TRUE(OpenDbHandle(db, PStr(dir), false));
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, db, uint16_t(tfCursorMode | tfQuietCreate));
  ASSERT_TRUE(UserDb && GetMainCursor(UserDb));
  PStr admin(trw::UiText(18503));
  ASSERT_EQ(CheckLogin(admin, "").result, TLoginResult::Accepted);
  TUserRec clerk;
  clerk.Init(PStr(A("Кассир")));
  // The clerk belongs to work place 2 only. The operations row made below has work place 3, so it
  // is one the clerk may not change.
  clerk.WorkPlace = 2;
  clerk.WorkPlaces2 = PStr("2");
  ASSERT_TRUE(SetUserPassword(clerk, ""));
  ASSERT_TRUE(StoreUser(UserDb, clerk));
  // The Administrator makes an operations table with a row of work place 3.
  Outcome made = RunCompiled(
      "Т = SQL_СОЗДАТЬ(\"HOZOP.DB\", [\"OPER_NUMB\":ТИП_ЦЕЛОЕ, \"WORK_PLACE\":ТИП_ЦЕЛОЕ, \"MDATE\":ТИП_ДАТА])\n"
      "Т.ЗАП_ПОЛЕ(\"OPER_NUMB\", 1)\nТ.ЗАП_ПОЛЕ(\"WORK_PLACE\", 3)\nТ.ЗАП_ПОЛЕ(\"MDATE\", 01.02.2024)\nТ.ДОБАВИТЬ\n"
      "Т.ЗАКРЫТЬ");
  ASSERT_TRUE(made.ran) << made.messages;

  // From here the programs run as the clerk. The operations table had to be made before this,
  // while the Administrator was the current user.
  UserDb->SetCurrentUser(FindUser(UserDb, clerk.Name));
  // In the change of HOZOP the new work place is 2, which the clerk has, yet the refusal names 3:
  // the row is judged by what is stored, not by what is being written. An UPDATE without a row
  // condition is refused for the table as a whole. Adding a row of work place 2 and counting the
  // users are allowed.
  struct Case {
    const char* program;
    const char* refusal;  // empty: the write is done
  } cases[] = {
      {"Т = SQL_ЗАПРОС(\"UPDATE USRTABL SET USERFLAGS = 255\")", "Закрыт доступ к \"Список пользователей\""},
      {"Т = SQL_ЗАПРОС(\"DELETE FROM \"\"USRTABL.DB\"\"\")", "Закрыт доступ к \"Список пользователей\""},
      {"Т = SQL_ОТКРЫТЬ(\"USRTABL.DB\")\nТ.ПЕРЕЙТИ(1)\nТ.ЗАП_ПОЛЕ(\"USERFLAGS\", 255)\nТ.ЗАМЕНИТЬ",
       "Закрыт доступ к \"Список пользователей\""},
      {"Т = SQL_СОЗДАТЬ(\"USRTABL.DB\", [\"USRNAME\":ТИП_СТРОКА:15])", "Закрыт доступ к \"Список пользователей\""},
      {"Т = SQL_ОТКРЫТЬ(\"HOZOP.DB\")\nТ.ПЕРЕЙТИ(1)\nТ.ЗАП_ПОЛЕ(\"WORK_PLACE\", 2)\nТ.ЗАМЕНИТЬ", "Закрыт доступ к Рабочее место 3"},
      {"Т = SQL_ОТКРЫТЬ(\"HOZOP.DB\")\nТ.ПЕРЕЙТИ(1)\nТ.УДАЛИТЬ", "Закрыт доступ к Рабочее место 3"},
      {"Т = SQL_ЗАПРОС(\"UPDATE HOZOP SET WORK_PLACE = 2\")", "Закрыт доступ к HOZOP"},
      {"Т = SQL_ОТКРЫТЬ(\"HOZOP.DB\")\nТ.ЗАП_ПОЛЕ(\"OPER_NUMB\", 2)\nТ.ЗАП_ПОЛЕ(\"WORK_PLACE\", 2)\nТ.ДОБАВИТЬ", ""},
      {"Т = SQL_ОТКРЫТЬ(\"USRTABL.DB\")\nН = Т.ВСЕГО", ""},
  };
  for (const Case& c : cases) {
    Outcome o = RunCompiled(c.program);
    if (*c.refusal) {
      EXPECT_FALSE(o.ran) << c.program;
      EXPECT_NE(o.messages.find(c.refusal), std::string::npos) << c.program << " | " << o.messages;
    } else {
      EXPECT_TRUE(o.ran) << c.program << " | " << o.messages;
    }
  }
  // Nothing refused was written: the clerk has no rights, the row keeps its work place.
  std::unique_ptr<TUserRec> stored(FindUser(UserDb, clerk.Name));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Rights, 0u);
  // The condition on OPER_NUMB is needed because the permitted case has added a second row, with
  // work place 2.
  Outcome read = RunCompiled("Т = SQL_ЗАПРОС(\"SELECT WORK_PLACE FROM HOZOP WHERE OPER_NUMB = 1\")\nТ.ПЕРЕЙТИ(1)\nР = Т.ПОЛЕ(\"WORK_PLACE\")");
  EXPECT_EQ(read.vars["Р"], "3") << read.messages;

  // With the user-list right the users table is written.
  ASSERT_EQ(CheckLogin(admin, "").result, TLoginResult::Accepted);
  Outcome granted = RunCompiled("Т = SQL_ЗАПРОС(\"UPDATE USRTABL SET FULLNAME = 'Касса' WHERE USRCOD = 2\")");
  EXPECT_TRUE(granted.ran) << granted.messages;

  // The users table was opened over db, so it goes first. The global is cleared because other
  // tests in the process expect no user table, and the handle is closed before TearDown stops the
  // engine.
  delete UserDb;
  UserDb = nullptr;
  CloseDbHandle(db);
  SetDatabaseDescFile("");
}
