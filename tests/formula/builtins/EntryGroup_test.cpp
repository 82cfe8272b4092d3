// Statements that make entries and run typical operations: ПРОВОДКАГР gives
// one entry for every account without sub-accounts that its "*" code matches,
// in the compiled code and in the direct interpreter alike; ТИП_ОПЕР.
#include "AccountLangFixture.h"
#include "formula/builtins/HozOpObjects.h"

namespace {

class EntryGroupTest : public AccountLangTest {
 protected:
  // What ЗАП_ОПЕР handed over to be stored, as "debit credit sum".
  static inline std::vector<std::string> stored;

  void SetUp() override {
    AccountLangTest::SetUp();
    AddAll({"41"}, 1 | sfGroup);
    AddAll({"41/1", "41/2", "42", "70"});
    saved = ProgramHozOpHooks();
    TProgramHozOpHooks hooks = saved;
    hooks.Store = [](TUiObject*, THozOpRec* op, bool) {
      for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i) {
        TProvRec* e = op->Entries->Entry(i);
        stored.push_back(std::string(e->Debit.View()) + " " + std::string(e->Credit.View()) + " " +
                         std::to_string(e->Sum));
      }
      return true;
    };
    SetProgramHozOpHooks(hooks);
  }
  void TearDown() override {
    SetProgramHozOpHooks(saved);
    AccountLangTest::TearDown();
  }
  TProgramHozOpHooks saved;
};

TEST_F(EntryGroupTest, EveryMatchingAccountGetsItsEntry) {
  struct {
    const char* statement;
    std::vector<std::string> entries;
  } cases[] = {
      // The group account 41 itself and 42 are no match of "41*".
      {"ПРОВОДКАГР(\"41*\", \"60\", 100, 05.03.2026)", {"41/1 60 10000", "41/2 60 10000"}},
      // Without "*" in the debit the credit's code is the mask.
      {"ПРОВОДКАГР(\"60\", \"4*\", 2.5, 05.03.2026)", {"60 41/1 250", "60 41/2 250", "60 42 250"}},
      {"ПРОВОДКАГР(\"9*\", \"60\", 1, 05.03.2026)", {}},
  };
  for (const auto& c : cases) {
    for (bool compiledRun : {true, false}) {
      SCOPED_TRACE(std::string(c.statement) + (compiledRun ? " compiled" : " direct"));
      std::string program = std::string(c.statement) + "\nЗАП_ОПЕР !\n";
      stored.clear();
      ASSERT_TRUE(compiledRun ? RunCompiled(program) : RunDirect(program)) << Messages();
      EXPECT_EQ(stored, c.entries);
    }
  }
}

}  // namespace

namespace {

// ТИП_ОПЕР hands the name to the typical operations; one that cannot run
// fails the statement, naming it.
TEST_F(EntryGroupTest, ATypicalOperationRunsByNameOrFailsNamingIt) {
  static std::string asked;
  asked.clear();
  const std::string program = "ТИП_ОПЕР(\"Файл:Оплата\")\n";
  EXPECT_FALSE(RunCompiled(program));
  EXPECT_NE(Messages().find("Невозможно выполнить типовую операцию \"Файл:Оплата\""), std::string::npos)
      << Messages();
  TProgramHozOpHooks hooks = ProgramHozOpHooks();
  hooks.RunTipOp = [](TUiObject*, const unsigned char* name, int) {
    asked = trw::AnsiToUtf8(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    return true;
  };
  SetProgramHozOpHooks(hooks);
  EXPECT_TRUE(RunDirect(program)) << Messages();
  EXPECT_EQ(asked, "Файл:Оплата");
}

}  // namespace
