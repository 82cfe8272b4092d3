// Programs read the chart, the initial balances and the balances and
// turnovers of a generated journal; every figure must be the turnover
// computation's own. Both engines run the same programs.
#include <random>

#include "AccountLangFixture.h"
#include "accounting/PairTurnovers.h"
#include "formula/builtins/AccountLang.h"

namespace {

// Takes day, month, year, the order in which the programs write a date: D(1, 3, 2026) is
// 01.03.2026 in their text.
DayNum D(int d, int m, int y) { return EncodeDayNum(d, m, y); }

class AccountBuiltinsTest : public AccountLangTest {
 protected:
  // Gives the accounts the properties the tests ask about. The low bits of the flags are the side:
  // 1 for 50 and 41 reads as active, 2 for 60 as passive, 3 as both. FixedPrice is in whole units,
  // not kopecks, so 100 is read back as 100.
  void SetUp() override {
    AccountLangTest::SetUp();
    SetFlags("60", 2);
    SetFlags("62", 3);
    AddAll({"10/2", "41"}, 1);
    TScetRec* fixed = NewScetRec(PStr("10/1"), 1 | sfQuantity, PStr("name 10/1"));
    fixed->PriceKind = 1;
    fixed->FixedPrice = 100;
    fixed->Unit = PStr("kg");
    ASSERT_EQ(PlScetDb->Insert(fixed), 0);
    delete fixed;
    SetFlags("10", 3 | sfCollapsed | sfAnalytic);
    SetFlags("41", 1 | sfQuantity);
    // Sums are in kopecks: 100000 with quantity 4 makes an opening balance of 1000 and a price of
    // 1000 / 4 = 250, which later tests expect.
    Ost("41", 100000, 4);
    Ost("50", 12345, 0);
    Ost("60", -50000, 0);
    // The same bounds as `from` and `to` in the turnover test, so calls without dates can be
    // compared with GetScetTotals over them.
    SetReportPeriod(D(1, 1, 2026), D(1, 4, 2026));
  }
  // Replaces all flags except sfGroup, which is kept from the stored record so that an account
  // with subaccounts stays a group. A failed ASSERT leaves only this helper; the calling test goes
  // on.
  void SetFlags(const char* code, uint16_t flags) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a) << code;
    a->Flags = (a->Flags & sfGroup) | flags;
    ASSERT_TRUE(PlScetDb->Update(a.get()));
  }
  void Ost(const char* code, Kopecks sum, double qty) {
    std::unique_ptr<TScetRec> a(FindScet(PStr(code)));
    ASSERT_TRUE(a && PutScetOst(a.get(), TOstValues{sum, qty}, false)) << code;
  }
  // A journal from a seed: entries between the leaf accounts, some before
  // and after the period, some switched off.
  void GenerateJournal(unsigned seed) {
    // The standard fixes the output of mt19937, and the plain remainders below add nothing that
    // depends on the library, so a seed gives the same journal everywhere. Adding or reordering a
    // draw changes every entry after it.
    std::mt19937 rng(seed);
    const char* leaves[] = {"50", "51", "60", "62", "10/1", "10/2"};
    for (int op = 0; op < 40; ++op) {
      // 0 to 139 days after 01.12.2025, that is up to 19.04.2026, so dates fall on both sides of
      // the report period.
      DayNum date = DayNum(D(1, 12, 2025) + rng() % 140);
      hozoptest::TEntry e[3];
      size_t n = 0;
      for (unsigned k = 1 + rng() % 3; k > 0; --k) {
        const char* debit = leaves[rng() % 6];
        const char* credit = leaves[rng() % 6];
        // A pair of equal accounts uses up its turn, so an operation may end with fewer entries
        // than drawn, or with none, and is then not stored.
        if (debit == credit) continue;
        bool qty = std::string(debit) == "10/1" || std::string(credit) == "10/1";
        // The amount is 1 to 100000 kopecks, about one entry in nine gets the flag 1, and entries
        // that touch 10/1 carry a quantity from 0 to 4.9.
        e[n++] = {debit, credit, Kopecks(1 + rng() % 100000), uint8_t(rng() % 9 == 0 ? 1 : 0),
                  qty ? double(rng() % 50) / 10 : 0};
      }
      if (n == 0) continue;
      // The entries go in as a braced list, whose length is fixed in the source, hence one call
      // for each possible count.
      auto made = n == 1 ? MakeOp(date, {e[0]}) : n == 2 ? MakeOp(date, {e[0], e[1]}) : MakeOp(date, {e[0], e[1], e[2]});
      ASSERT_EQ(HozOpDb->Insert(made.get()), 0);
    }
  }
  // A program and what each of its variables must hold.
  struct TCheck {
    std::string expr, expected;
  };
  // Builds one program with a line "V0 = ...", "V1 = ..." for each check and runs it in both
  // engines before comparing, so one refused expression fails the whole set. The expressions are
  // evaluated twice over the same database; one that changes it, such as a successful delete,
  // would answer differently the second time and does not belong here.
  void RunBothAndCheck(const std::vector<TCheck>& checks) {
    std::string text;
    for (size_t i = 0; i < checks.size(); ++i) text += "V" + std::to_string(i) + " = " + checks[i].expr + "\n";
    ASSERT_TRUE(RunDirect(text)) << Messages();
    ASSERT_TRUE(RunCompiled(text)) << Messages();
    for (size_t i = 0; i < checks.size(); ++i) {
      std::string v = "V" + std::to_string(i);
      EXPECT_EQ(DirectVar(v), checks[i].expected) << "direct " << checks[i].expr;
      EXPECT_EQ(CompiledVar(v), checks[i].expected) << "compiled " << checks[i].expr;
    }
  }
};

// The first index is 0 for sums and 1 for quantities. The order of the columns must match the
// arrays in Figure: opening, turnover and closing, each debit then credit.
const char* const kKinds[2][6] = {{"ОСДН", "ОСКН", "ОБД", "ОБК", "ОСД", "ОСК"},
                                   {"ОСДН_К", "ОСКН_К", "ОБД_К", "ОБК_К", "ОСД_К", "ОСК_К"}};

// Sums are turned from kopecks into amounts, as the programs see them; quantities are passed on as
// they are. `kind` must be 0 to 5.
long double Figure(const TBalanceRec& b, int kind, bool qty) {
  const Kopecks sums[6] = {b.OpenDebit, b.OpenCredit, b.Debit, b.Credit, b.CloseDebit, b.CloseCredit};
  const double qtys[6] = {b.OpenDebitQty, b.OpenCreditQty, b.DebitQty, b.CreditQty, b.CloseDebitQty, b.CloseCreditQty};
  return qty ? (long double)qtys[kind] : KopecksToAmount(sums[kind]);
}

// The expected values come from GetScetTotals and GetScetResult rather than from constants, so the
// test holds for any journal. The accounts include the group 10 besides its leaves, and 01, which
// the generated entries never use.
TEST_F(AccountBuiltinsTest, BalancesAndTurnoversAreTheTurnoverComputationsOwn) {
  for (unsigned seed : {1u, 7u}) {
    SCOPED_TRACE(seed);
    ResetTurnoverCaches(true);
    FreeTotalsCaches();
    GenerateJournal(seed);  // the second journal adds to the first
    // The entries were inserted straight into the table, so figures computed before them must be
    // dropped.
    ResetTurnoverCaches(true);
    const DayNum from = D(1, 1, 2026), to = D(1, 4, 2026), mid = D(1, 3, 2026), feb = D(1, 2, 2026);
    std::vector<TCheck> checks;
    for (const char* code : {"50", "51", "60", "62", "10", "10/1", "10/2", "01"}) {
      TBalanceRec b;
      ASSERT_TRUE(GetScetTotals(PStr(code), from, to, &b));
      // For example q = 1, k = 2 and code 10/1 make ОБД_К("10/1"), compared with DebitQty.
      for (int q = 0; q < 2; ++q)
        for (int k = 0; k < 6; ++k)
          checks.push_back({std::string(kKinds[q][k]) + "(\"" + code + "\")", NumberText(Figure(b, k, q))});
    }
    // Dates: one is the end of the period, two its start and end.
    TBalanceRec b;
    ASSERT_TRUE(GetScetTotals(PStr("50"), from, mid, &b));
    checks.push_back({"ОБД(\"50\", 01.03.2026)", NumberText(Figure(b, 2, false))});
    checks.push_back({"ОСД(\"50\", 01.03.2026)", NumberText(Figure(b, 4, false))});
    ASSERT_TRUE(GetScetTotals(PStr("62"), feb, mid, &b));
    checks.push_back({"ОБК(\"62\", 01.02.2026, 01.03.2026)", NumberText(Figure(b, 3, false))});
    // Pairs: ОБК asks for the pair the other way round.
    TPairTurnover p;
    ASSERT_TRUE(GetScetResult(PStr("50"), PStr("62"), from, to, p));
    checks.push_back({"ОБД(\"50\", \"62\")", NumberText(KopecksToAmount(p.Sum))});
    ASSERT_TRUE(GetScetResult(PStr("62"), PStr("50"), from, to, p));
    checks.push_back({"ОБК(\"50\", \"62\")", NumberText(KopecksToAmount(p.Sum))});
    ASSERT_TRUE(GetScetResult(PStr("10/1"), PStr("62"), feb, mid, p));
    checks.push_back({"ОБД_К(\"10/1\", \"62\", 01.02.2026, 01.03.2026)", NumberText(p.Qty)});
    // Accounts the chart does not hold give 0 without a message.
    checks.push_back({"ОСД(\"99\")", "0"});
    checks.push_back({"ОБД(\"50\", \"99\")", "0"});
    // A built-in accepts empty parentheses here, and without an account the answer is 0 too.
    checks.push_back({"ОСДН()", "0"});
    RunBothAndCheck(checks);
    // RunCompiled clears the list when it starts, so this looks at the messages of the compiled
    // run.
    EXPECT_EQ(Messages(), "");
  }
}

// The engines differ here on purpose of the test, so they are checked one by one. The interpreter
// takes "" as an account that is not found and gives 0; compiled code drops it and gives the whole
// debit turnover, 2500 kopecks = 25.
TEST_F(AccountBuiltinsTest, AnEmptySecondAccountIsNoneOnlyInCompiledCode) {
  Append(D(10, 2, 2026), {{"50", "62", 2500}});
  ResetTurnoverCaches(true);
  const std::string text = "V = ОБД(\"50\", \"\")";
  ASSERT_TRUE(RunDirect(text)) << Messages();
  EXPECT_EQ(DirectVar("V"), "0");
  ASSERT_TRUE(RunCompiled(text)) << Messages();
  EXPECT_EQ(CompiledVar("V"), "25");
}

// Prices come three ways: 10/1 has the fixed 100, 41 has 1000 / 4 = 250, and 50, with neither
// quantity nor fixed price, gives 1. Account 10/2 is not analytic itself; with the second argument
// 1 it answers ДА, while its group 10 carries the flag.
TEST_F(AccountBuiltinsTest, TheChartAndTheInitialBalancesAreRead) {
  RunBothAndCheck({
      {"НАЗВ(\"50\")", "\"name 50\""},
      {"ЕДИН(\"10/1\")", "\"kg\""},
      {"СЧЕТ_СУЩ(\" 50 \")", "ДА"},
      {"СЧЕТ_СУЩ(\"99\")", "НЕТ"},
      {"ЕСТЬ_СУБСЧ(\"10\")", "ДА"},
      {"ЕСТЬ_СУБСЧ(\"50\")", "НЕТ"},
      {"СЧЕТ_АКТ(\"50\")", "ДА"},
      {"СЧЕТ_ПАС(\"50\")", "НЕТ"},
      {"СЧЕТ_ПАС(\"60\")", "ДА"},
      {"СЧЕТ_КОЛ(\"10/1\")", "ДА"},
      {"СЧЕТ_ФИКСЦ(\"10/1\")", "ДА"},
      {"СЧЕТ_ФИКСЦ(\"41\")", "НЕТ"},
      {"УРОВЕНЬ(\"01\")", "1"},
      {"УРОВЕНЬ(\"10/1/2\")", "3"},
      {"ПОДСЧ(\"01/02/03\", 2)", "\"02\""},
      {"ПОДСЧ(\"01/02\", 5)", "\"\""},
      {"ЦЕНА(\"50\")", "1"},
      {"ЦЕНА(\"10/1\")", "100"},
      {"ЦЕНА(\"41\")", "250"},
      {"ИСХ_ОСТ(\"41\")", "1000"},
      {"ИСХ_ОСТ(\"60\")", "-500"},
      {"ИСХ_ОСТ_К(\"41\")", "4"},
      {"ИСХ_ОСТ_ЦЕНА(\"41\")", "250"},
      {"ИСХ_ОСТ_ЦЕНА(\"10/1\")", "100"},
      {"ИСХ_ОСТ_ЦЕНА(\"50\")", "1"},
      {"СЧЕТ_АНАЛИТ(\"10/2\")", "НЕТ"},
      {"СЧЕТ_АНАЛИТ(\"10/2\", 1)", "ДА"},
      {"СЧЕТ_АНАЛИТ(\"10\", 0)", "ДА"},
  });
  // A price from a zero closing quantity is 0.
  Append(D(10, 1, 2026), {{"62", "41", 100000, 0, 4}});
  ResetTurnoverCaches(true);
  // The entry takes 1000 and 4 units out of 41, all it opened with, so the closing quantity is 4 -
  // 4 = 0. On 05.01.2026 the entry does not count yet, and the price is still 250.
  RunBothAndCheck({{"ЦЕНА(\"41\")", "0"}, {"ЦЕНА(\"41\", 05.01.2026)", "250"}});
}

TEST_F(AccountBuiltinsTest, AccountArgumentsResolveTheModulesAccountPart) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
  m->AccountPart = PStr("2");
  struct {
    const char* code;
    const char* expanded;
  } cases[] = {{"6*", "62"}, {"*", "2"}, {"50   ", "50"}, {"6**", "62*"}};
  // A star stands for the module's account part, here "2". Only the first one is replaced, so
  // "6**" becomes "62*", and trailing spaces are cut.
  for (auto& c : cases) {
    PStr out;
    ExpandScetCode(m, PStr(c.code), out);
    EXPECT_EQ(std::string(out.View()), c.expanded) << c.code;
  }
  std::unique_ptr<TScetRec> a(ResolveScetArg(m, PStr("6*"), true));
  ASSERT_TRUE(a);
  EXPECT_EQ(std::string(a->Code.View()), "62");
  delete m;
}

TEST_F(AccountBuiltinsTest, StrictArgumentsReportAMissingAccount) {
  struct {
    std::string text;
    const char* first;
  } cases[] = {
      {"V = НАЗВ(\"99\")", "В плане счетов не найден счет \"99\""},
      {"V = ОБД(\"50\", 5)", "Ожидалось выражение одного из типов: строка, дата"},
      {"V = ВЫБОР_СЧЕТА(\"" + std::string(51, '1') + "\")", "Слишком длинная маска счета"},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(RunDirect(c.text)) << c.text;
    // Only the beginning is compared, since Messages() joins the whole list and more text may
    // follow.
    EXPECT_EQ(Messages().substr(0, strlen(c.first)), c.first) << c.text;
  }
  // The compiler refuses the wrong type already.
  EXPECT_FALSE(RunCompiled("V = ОБД(\"50\", 5)"));
  EXPECT_NE(Messages().find("Ожидалось выражение одного из типов: строка, дата"), std::string::npos) << Messages();
}

TEST_F(AccountBuiltinsTest, AccountsAreAddedAndDeleted) {
  ASSERT_TRUE(RunCompiled("ДОБАВИТЬ_СЧЕТ(\"43\", \"Товар\", 100, 5)\n"
                          "ДОБАВИТЬ_СЧЕТ(\"44\", \"Х\", \"акт; ан\")\n"
                          "ДОБАВИТЬ_СЧЕТ(\"46\", \"Х\", \"А/П\", 0, \"штук\", 3, 2.5)"))
      << Messages();
  std::unique_ptr<TScetRec> a(FindScet(PStr("43")));
  ASSERT_TRUE(a);
  // Account 43 was given no side, which makes it two-sided (3), and its quantity 5 switches on
  // sfQuantity. The sum 100 is stored as 10000 kopecks.
  EXPECT_EQ(a->Flags & (sfSideMask | sfQuantity), 3 | sfQuantity);
  EXPECT_EQ(GetOstSum(a.get()), 10000);
  EXPECT_EQ(GetOstQty(a.get()), 5);
  a.reset(FindScet(PStr("44")));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Flags & (sfSideMask | sfAnalytic | sfQuantity), 1 | sfAnalytic);
  a.reset(FindScet(PStr("46")));
  ASSERT_TRUE(a);
  EXPECT_TRUE(HasFixedPrice(a.get()));
  // The unit is cut to three characters: "штук" is stored as "шту".
  EXPECT_EQ(std::string(a->Unit.View()), "шту"_ru);
  // 3 * 2.5 = 7.50, that is 750 kopecks.
  EXPECT_EQ(GetOstSum(a.get()), 750);
  // A side that is none of the words is refused.
  EXPECT_FALSE(RunDirect("ДОБАВИТЬ_СЧЕТ(\"45\", \"Х\", \"Вбок\")"));
  EXPECT_EQ(Messages().find("Возможные значения: "), 0u) << Messages();
  EXPECT_FALSE(ScetExists(PStr("45")));

  // Deleting: a group stays; a leaf goes; with a target its entries and
  // balance follow the target.
  int32_t op = Append(D(10, 2, 2026), {{"51", "62", 700}});
  Ost("51", 300, 0);
  // The refused delete changes nothing, so both engines can be asked. The successful ones below
  // run in one engine only, as the accounts are gone afterwards.
  RunBothAndCheck({{"УДАЛ_СЧЕТ(\"10\", НЕТ)", "НЕТ"}});
  ASSERT_TRUE(RunDirect("V = УДАЛ_СЧЕТ(\"44\", НЕТ)\nW = УДАЛ_СЧЕТ(\"51\", НЕТ, \"50\")")) << Messages();
  EXPECT_EQ(DirectVar("V"), "ДА");
  EXPECT_EQ(DirectVar("W"), "ДА");
  EXPECT_FALSE(ScetExists(PStr("44")));
  EXPECT_FALSE(ScetExists(PStr("51")));
  auto moved = Read(op);
  ASSERT_TRUE(moved);
  EXPECT_EQ(std::string(moved->Entries->Entry(0)->Debit.View()), "50");
  std::unique_ptr<TScetRec> target(FindScet(PStr("50")));
  // 12345 is what SetUp gave account 50; the 300 of account 51 is not added.
  EXPECT_EQ(GetOstSum(target.get()), 12345);  // top-level accounts hand no balance on
  // A quiet delete never leaves entries on a deleted account.
  ASSERT_TRUE(RunDirect("V = УДАЛ_СЧЕТ!(\"62\", НЕТ)")) << Messages();
  EXPECT_EQ(DirectVar("V"), "НЕТ");
  EXPECT_TRUE(ScetExists(PStr("62")));
}

}  // namespace

namespace {

// What the windows of the built-ins were asked, and what they answer.
struct TAsked {
  // The first three fields are written by the SelectScet hook, and options stays -1 until it is
  // called. The last two are answers a test sets before it runs a program; an empty editedName
  // means the dialog was cancelled.
  std::string caption, code;
  int options = -1;
  int deleteChoice = 0;
  std::string editedName;
};
// Global because the hooks are lambdas without captures; SetUp resets it so that no answer passes
// to the next test.
TAsked gAsked;

class AccountWindowsTest : public AccountBuiltinsTest {
 protected:
  void SetUp() override {
    AccountBuiltinsTest::SetUp();
    gAsked = TAsked();
    TAccountDialogHooks hooks;
    hooks.SelectScet = [](TUiObject*, const PStr& caption, PStr& code, int options) {
      gAsked.caption = U(caption);
      // The code must be noted before it is overwritten with the answer below.
      gAsked.code = U(code);
      gAsked.options = options;
      code = PStr("62");
      return true;
    };
    hooks.AskDeleteChoice = [](TUiObject*, const unsigned char*) { return gAsked.deleteChoice; };
    hooks.EditScet = [](TUiObject*, TScetRec* account, TOstRec*) {
      if (gAsked.editedName.empty()) return false;
      account->Name = PStr(A(gAsked.editedName));
      return true;
    };
    SetAccountDialogHooks(hooks);
  }
  void TearDown() override {
    SetAccountDialogHooks({});
    AccountBuiltinsTest::TearDown();
  }
};

// The mask "6*" reaches the window unexpanded, and ДА arrives as option 1. What gAsked holds is
// from the compiled run, the last to ask.
TEST_F(AccountWindowsTest, TheAccountChoiceIsAskedWithItsCaptionAndCode) {
  RunBothAndCheck({{"ВЫБОР_СЧЕТА", "\"62\""}});
  EXPECT_EQ(gAsked.caption, "Выберите счет");
  EXPECT_EQ(gAsked.code, "");
  EXPECT_EQ(gAsked.options, 0);
  RunBothAndCheck({{"ВЫБОР_СЧЕТА(\"6*\", ДА, \"Счет кредита\")", "\"62\""}});
  EXPECT_EQ(gAsked.caption, "Счет кредита");
  EXPECT_EQ(gAsked.code, "6*");
  EXPECT_EQ(gAsked.options, 1);
}

TEST_F(AccountWindowsTest, AnAccountWithoutNameIsCompletedInTheDialogOrTheRunStops) {
  ASSERT_TRUE(RunDirect("ДОБАВИТЬ_СЧЕТ(\"47\")\nV = 1")) << Messages();
  // Cancelling ends the run without an error: RunDirect still returns true, but the next line was
  // not reached and V does not exist.
  EXPECT_EQ(DirectVar("V"), "(none)");
  EXPECT_FALSE(ScetExists(PStr("47")));
  gAsked.editedName = "Новый";
  ASSERT_TRUE(RunCompiled("ДОБАВИТЬ_СЧЕТ(\"47\")\nV = НАЗВ(\"47\")")) << Messages();
  EXPECT_EQ(CompiledVar("V"), "\"Новый\"");
}

TEST_F(AccountWindowsTest, TheAccountObjectIsEditedAndStored) {
  gAsked.editedName = "Изменен";
  ASSERT_TRUE(RunCompiled("СОЗДАТЬ(С, ТИП_СЧЕТ)\nС.СЧИТАТЬ(\"10/1\")\nС.исп_фц = НЕТ\nР = С.РЕДАКТИРОВАТЬ\nН = С.название"))
      << Messages();
  EXPECT_EQ(CompiledVar("Р"), "ДА");
  EXPECT_EQ(CompiledVar("Н"), "\"Изменен\"");
  std::unique_ptr<TScetRec> a(FindScet(PStr("10/1")));
  ASSERT_TRUE(a);
  EXPECT_EQ(U(a->Name), "Изменен");
  EXPECT_TRUE(HasFixedPrice(a.get()));  // false never clears the fixed price
}

TEST_F(AccountWindowsTest, EntriesOfADeletedAccountAreDeletedWhenTheUserSaysSo) {
  int32_t op = Append(D(10, 2, 2026), {{"51", "62", 700}, {"50", "62", 300}});
  gAsked.deleteChoice = 0;
  ASSERT_TRUE(RunDirect("V = УДАЛ_СЧЕТ(\"51\", НЕТ)")) << Messages();
  EXPECT_EQ(DirectVar("V"), "НЕТ");
  EXPECT_TRUE(ScetExists(PStr("51")));
  gAsked.deleteChoice = 2;
  // Choice 2 leads to one more question, answered here with Yes. The recorder must exist before
  // the run that asks.
  TModalRecorder yes({IDYES});
  ASSERT_TRUE(RunDirect("V = УДАЛ_СЧЕТ(\"51\", НЕТ)")) << Messages();
  EXPECT_EQ(DirectVar("V"), "ДА");
  EXPECT_FALSE(ScetExists(PStr("51")));
  ASSERT_EQ(yes.Shown().size(), 1u);
  EXPECT_NE(yes.Last().text.find("Будут удалены все проводки со счетом"_ru), std::string::npos);
  auto left = Read(op);
  ASSERT_TRUE(left);
  // Only the entry with account 51 goes; the operation itself stays with its other entry.
  ASSERT_EQ(left->Entries->Count, 1);
  EXPECT_EQ(std::string(left->Entries->Entry(0)->Debit.View()), "50");
}

}  // namespace
