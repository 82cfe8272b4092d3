// The built-ins that give an operation read from the journal, an account read
// from the chart and an operation filter, in the compiled code and in the
// direct interpreter alike: a missing one says why once, then the built-in
// fails and leaves no object behind.
#include <cstdlib>
#include <fstream>

#include "AccountLangFixture.h"
#include "accounting/THozOpFilter.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "formula/builtins/FilterObject.h"
#include "formula/runtime/FormulaObject.h"

namespace {

class ObjectReadsTest : public AccountLangTest {
 protected:
  THozOpFilter journalFilter;
  THozOpFilter* savedFilter = nullptr;

  void SetUp() override {
    AccountLangTest::SetUp();
    Append(Day(2), {{"50", "60", 10000}}, "first");
    Append(Day(3), {{"51", "62", 2500}, {"10", "60", 700}}, "second");
    std::string folder = std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\objreads";
    MakeDir(folder);
    FolderSettings().filtersDir = folder;
    THozOpFilter kept;
    kept.DebitPattern = PStr("50*");
    ASSERT_TRUE(SaveFilterFile("kept", kept));
    // A logical member takes 1 or 0 only.
    std::string bad = A("разл_регистр=2\r\n");
    for (char& ch : bad) ch = char(CharWinToDos(uint8_t(ch)));
    std::ofstream(FilterFileName(std::string_view("bad")), std::ios::binary) << bad;
    journalFilter.CreditPattern = PStr("62");
    savedFilter = HozOpFilter;
    HozOpFilter = &journalFilter;
  }
  void TearDown() override {
    HozOpFilter = savedFilter;
    for (const char* name : {"kept", "bad"}) DeleteFileA(FilterFileName(std::string_view(name)).c_str());
    FolderSettings().filtersDir = "FILTERS";
    AccountLangTest::TearDown();
  }
  bool Run(const std::string& text, bool compiledRun) { return compiledRun ? RunCompiled(text) : RunDirect(text); }
  std::string Var(const std::string& name, bool compiledRun) {
    return compiledRun ? CompiledVar(name) : DirectVar(name);
  }
  size_t TempObjects(bool compiledRun) {
    TModuleBase* m = compiledRun ? static_cast<TModuleBase*>(compiled) : direct;
    return m && m->TempObjects ? size_t(m->TempObjects->Count) : 0;
  }
};

TEST_F(ObjectReadsTest, ProgramsReadAnOperationAnAccountAndAFilter) {
  struct {
    const char* program;
    const char* var;
    const char* value;
  } cases[] = {
      {"О = ОПЕР_СЧИТАТЬ(2)\nР = О.название\nК = О.КОЛ_ПРОВ", "Р", "\"second\""},
      {"О = ОПЕР_СЧИТАТЬ(2)\nК = О.КОЛ_ПРОВ", "К", "2"},
      {"О = ОПЕР_СЧИТАТЬ(1.4)\nР = О.название", "Р", "\"first\""},
      // A second read replaces the entries; a copy keeps its own.
      {"О = ОПЕР_СЧИТАТЬ(2)\nО = ОПЕР_СЧИТАТЬ(1)\nК = О.КОЛ_ПРОВ", "К", "1"},
      {"О = ОПЕР_СЧИТАТЬ(2)\nБ = О\nО = ОПЕР_СЧИТАТЬ(1)\nК = Б.КОЛ_ПРОВ", "К", "2"},
      {"С = СЧЕТ_СЧИТАТЬ(\"51\")\nР = С.название", "Р", "\"name 51\""},
      {"Ф = ФИЛЬТР(\"kept\")\nР = Ф.дебет", "Р", "\"50*\""},
      // Without a file the filter is the journal's.
      {"Ф = ФИЛЬТР\nР = Ф.кредит", "Р", "\"62\""},
      // Objects no variable takes are gone after their statement.
      {"Б = ОПЕР_СЧИТАТЬ(2) = ОПЕР_СЧИТАТЬ(1)", "Б", "НЕТ"},
      {"Б = СЧЕТ_СЧИТАТЬ(\"51\") = СЧЕТ_СЧИТАТЬ(\"51\")", "Б", "ДА"},
      {"Б = ФИЛЬТР(\"kept\") = ФИЛЬТР", "Б", "НЕТ"},
  };
  for (const auto& c : cases) {
    for (bool compiledRun : {true, false}) {
      SCOPED_TRACE(std::string(c.program) + (compiledRun ? " compiled" : " direct"));
      ASSERT_TRUE(Run(c.program, compiledRun)) << Messages();
      EXPECT_EQ(Messages(), "");
      EXPECT_EQ(Var(c.var, compiledRun), c.value);
      EXPECT_EQ(TempObjects(compiledRun), 0u);
    }
  }
}

TEST_F(ObjectReadsTest, AMissingOneSaysWhyOnceAndFailsTheBuiltin) {
  struct {
    const char* program;
    const char* objectError;
    const char* builtin;
  } cases[] = {
      {"О = ОПЕР_СЧИТАТЬ(3)", "Ошибочный номер хозяйственной операции", "ОПЕР_СЧИТАТЬ"},
      {"О = ОПЕР_СЧИТАТЬ(0)", "Ошибочный номер хозяйственной операции", "ОПЕР_СЧИТАТЬ"},
      {"С = СЧЕТ_СЧИТАТЬ(\"99\")", "В плане счетов не найден счет \"99\"", "СЧЕТ_СЧИТАТЬ"},
      {"Ф = ФИЛЬТР(\"bad\")", "Ошибка чтения фильтра", "ФИЛЬТР"},
      // A filter file that is not there is no fault of the file: the built-in alone says so.
      {"Ф = ФИЛЬТР(\"absent\")", nullptr, "ФИЛЬТР"},
  };
  for (const auto& c : cases) {
    for (bool compiledRun : {true, false}) {
      SCOPED_TRACE(std::string(c.program) + (compiledRun ? " compiled" : " direct"));
      EXPECT_FALSE(Run(c.program, compiledRun));
      std::string messages = Messages();
      std::string registry = std::string("Ошибка при выполнении встроенной функции ") + c.builtin;
      EXPECT_EQ(TempObjects(compiledRun), 0u);
      if (!c.objectError) {
        EXPECT_EQ(messages.rfind(registry, 0), 0u) << messages;
        continue;
      }
      size_t object = messages.find(c.objectError);
      ASSERT_NE(object, std::string::npos) << messages;
      EXPECT_EQ(messages.find(c.objectError, object + 1), std::string::npos) << messages;
      EXPECT_NE(messages.find(registry, object), std::string::npos) << messages;
    }
  }
}

}  // namespace
