// ПРОВОДКАГР reads its arguments again for every account it visits, so an
// argument that names the "*" account is worth that account's figure; a
// reading that fails for one account reports where, and the program goes on
// from where the statement ends. Both engines run the same programs.
#include "AccountLangFixture.h"
#include "formula/builtins/HozOpObjects.h"

namespace {

class EntryGroupRereadTest : public AccountLangTest {
 protected:
  void SetUp() override {
    AccountLangTest::SetUp();
    AddAll({"41", "43"}, 1 | sfGroup);
    AddAll({"41/1", "41/2", "41/3", "43/1", "43/2"});
    Ost("41/1", 1000);
    Ost("41/2", 2500);
    Ost("41/3", 300);
    saved = ProgramHozOpHooks();
    TProgramHozOpHooks hooks = saved;
    hooks.Store = [](TUiObject*, THozOpRec* op, bool) { return HozOpDb->Insert(op) == 0; };
    SetProgramHozOpHooks(hooks);
  }
  void TearDown() override {
    SetProgramHozOpHooks(saved);
    AccountLangTest::TearDown();
  }
  void Ost(const char* code, Kopecks sum) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a && PutScetOst(a.get(), TOstValues{sum, 0}, false)) << code;
  }
  bool Run(const std::string& program, bool compiledRun) {
    before = ProvRows().size();
    return compiledRun ? RunCompiled(program) : RunDirect(program);
  }
  // The entries the last run stored, as "debit credit sum".
  std::vector<std::string> Stored() {
    std::vector<std::string> out;
    std::vector<hozoptest::TProvRow> rows = ProvRows();
    for (size_t i = before; i < rows.size(); ++i)
      out.push_back(rows[i].debit + " " + rows[i].credit + " " + std::to_string(rows[i].sum));
    return out;
  }
  // The first message that holds the text, as "line,column"; "none" without one.
  std::string PlaceOf(const std::string& utf8) {
    for (int i = 0; i < list->Count(); ++i) {
      const TErrorMessage* e = list->At(i);
      if (trw::AnsiToUtf8(e->Text).find(utf8) != std::string::npos)
        return std::to_string(e->Line) + "," + std::to_string(e->Column);
    }
    return "none";
  }
  TProgramHozOpHooks saved;
  size_t before = 0;
};

// The group account 41 has no balance of its own: arguments read once, for
// the mask, would give every entry the sum 0, and no entry at all. What
// follows the statement, on its last line or in its loop, runs as written.
TEST_F(EntryGroupRereadTest, TheSumIsReadAgainForEveryAccount) {
  struct {
    const char* program;
    std::vector<std::string> entries;
  } cases[] = {
      {"ПРОВОДКАГР(\"41*\", \"60\",\n"
       "  ИСХ_ОСТ(\"41*\") * 2, 05.03.2026) Н = 7\n"
       "ЗАП_ОПЕР !\n",
       {"41/1 60 2000", "41/2 60 5000", "41/3 60 600"}},
      {"Н = 0\n"
       "ЦИКЛ ДЛЯ (Ш = 1, 2) ПРОВОДКАГР(\"41*\", \"60\", ИСХ_ОСТ(\"41*\") * Ш, 05.03.2026) Н = Н + 3.5\n"
       "КОНЕЦ_ЦИКЛА\n"
       "ЗАП_ОПЕР !\n",
       {"41/1 60 1000", "41/2 60 2500", "41/3 60 300", "41/1 60 2000", "41/2 60 5000", "41/3 60 600"}},
  };
  for (const auto& c : cases) {
    for (bool compiledRun : {true, false}) {
      SCOPED_TRACE(std::string(c.program) + (compiledRun ? " compiled" : " direct"));
      ASSERT_TRUE(Run(c.program, compiledRun)) << Messages();
      EXPECT_EQ(Stored(), c.entries);
      EXPECT_EQ(compiledRun ? CompiledVar("Н") : DirectVar("Н"), "7");
    }
  }
}

// 43/3 is missing: the third account's reading fails, the statement fails
// and nothing is stored. The interpreter puts the error where the same
// argument's first reading would have put it.
TEST_F(EntryGroupRereadTest, AFailedReadingAgainStopsTheStatementAtItsPlace) {
  const std::string program =
      "ПРОВОДКАГР(\"41*\", \"60\",\n"
      "  ИСХ_ОСТ(\"43*\"), 05.03.2026)\n"
      "ЗАП_ОПЕР !\n";
  for (bool compiledRun : {true, false}) {
    SCOPED_TRACE(compiledRun ? "compiled" : "direct");
    EXPECT_FALSE(Run(program, compiledRun));
    EXPECT_NE(Messages().find("В плане счетов не найден счет \"43/3\""), std::string::npos) << Messages();
    EXPECT_TRUE(Stored().empty());
  }
  std::string reread = PlaceOf("\"43/3\"");
  // The same text whose first reading fails: the chart has no 44.
  std::string program44 = program;
  program44.replace(program44.find("43*"), 3, "44*");
  EXPECT_FALSE(Run(program44, false));
  std::string first = PlaceOf("\"44\"");
  EXPECT_EQ(first.substr(0, 2), "2,") << Messages();
  EXPECT_EQ(reread, first);
}

}  // namespace
