// The account object read and written by programs, and the chart filter: its
// matching rule on a table of accounts, its object's members and its files.
#include <cstdio>

#include "AccountLangFixture.h"
#include "core/FileUtils.h"
#include "formula/builtins/PlScetFilter.h"
#include "formula/runtime/FormulaObject.h"

namespace {

// The tests drive the account object and the chart filter from compiled programs and through
// direct C++ calls. SetUp puts account 41 with a balance into the chart, so programs can read it
// and the filter's range cases have amounts to test. Results come back through CompiledVar,
// through records fetched with FindScet, or from the filter itself. The program-wide filter and
// its on/off switch are state shared by the tests, so the filter is reset before and after each
// one, and SetUp also switches it off.
class AccountObjectsTest : public AccountLangTest {
 protected:
  void SetUp() override {
    AccountLangTest::SetUp();
    // The flags value 1 together with sfQuantity makes an active account that keeps quantities;
    // the filter table below uses the same flags for its goods account.
    TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("Товары"_ru));
    goods->Unit = PStr("kg");
    goods->PriceKind = 1;
    // The price is in whole units, while the filter's price bounds are in hundredths: 15 here
    // corresponds to 1500 there.
    goods->FixedPrice = 15;
    ASSERT_EQ(PlScetDb->Insert(goods), 0);
    // The sum is in hundredths, so 100000 means 1000.00, and the quantity is 4. The filter's sum
    // and quantity cases depend on these two numbers.
    ASSERT_TRUE(PutScetOst(goods, TOstValues{100000, 4}, false));
    // Insert and PutScetOst leave the record with the caller, which has to delete it.
    delete goods;
    ResetPlScetFilter(GetPlScetFilter());
    SetPlScetFilterOn(false);
  }
  void TearDown() override {
    ResetPlScetFilter(GetPlScetFilter());
    AccountLangTest::TearDown();
  }
};

// Reading 41 fills the object, and changing the code before the write makes the same object
// describe 41/7. Members the program doesn't touch, such as the fixed price, travel to the new
// account, while 41 stays in the chart.
TEST_F(AccountObjectsTest, AnAccountIsReadChangedAndWrittenUnderANewCode) {
  ASSERT_TRUE(RunCompiled("СОЗДАТЬ(С, ТИП_СЧЕТ)\n"
                          "С.СЧИТАТЬ(\"41\")\n"
                          "Н = С.название\nК = С.ост_кол\nЦ = С.фикс_цена\nФ = С.исп_фц\nУ = С.УРОВ\nП = С.СУБСЧ\n"
                          "С.код = \"41/7\"\n"
                          "С.единицы = \"штук\"\n"
                          "С.ост_кол = 2.0000004\n"
                          "С.ост_сум = 30.005\n"
                          "С.ЗАПИСАТЬ\n"
                          "Е = С.СУЩ"))
      << Messages();
  EXPECT_EQ(CompiledVar("Н"), "\"Товары\"");
  EXPECT_EQ(CompiledVar("К"), "4");
  EXPECT_EQ(CompiledVar("Ц"), "15");
  EXPECT_EQ(CompiledVar("Ф"), "ДА");
  // The level counts the parts of the code: "41" has one part.
  EXPECT_EQ(CompiledVar("У"), "1");
  // This was asked before the write, when 41 had no subaccount yet; old->HasChildren() below shows
  // the change that the write makes.
  EXPECT_EQ(CompiledVar("П"), "НЕТ");
  // The object's code is "41/7" by now, so the answer is about the account just written.
  EXPECT_EQ(CompiledVar("Е"), "ДА");
  // FindScet hands over a record that the caller must free, hence the unique_ptr.
  std::unique_ptr<TScetRec> written(FindScet(PStr("41/7")));
  ASSERT_TRUE(written);
  // The unit field keeps three characters, so "штук" is cut to "шту".
  EXPECT_EQ(std::string(written->Unit.View()), "шту"_ru);
  EXPECT_TRUE(HasFixedPrice(written.get()));
  // The new code has a balance of its own; the old one keeps its own.
  EXPECT_EQ(GetOstQty(written.get()), 2);
  // 30.005 is 3000.5 hundredths and is stored as 3000, just as the quantity 2.0000004 above is
  // stored as 2.
  EXPECT_EQ(GetOstSum(written.get()), 3000);
  std::unique_ptr<TScetRec> old(FindScet(PStr("41")));
  ASSERT_TRUE(old);
  // Writing 41/7 also marks its parent 41 as having subaccounts.
  EXPECT_TRUE(old->HasChildren());
}

TEST_F(AccountObjectsTest, ReadingAMissingAccountFails) {
  // An empty code is treated like an unknown one: the run fails and the message quotes the code as
  // given.
  for (const char* code : {"", "99"}) {
    EXPECT_FALSE(RunCompiled(std::string("СОЗДАТЬ(С, ТИП_СЧЕТ)\nС.СЧИТАТЬ(\"") + code + "\")")) << code;
    EXPECT_NE(Messages().find("В плане счетов не найден счет \"" + std::string(code) + "\""), std::string::npos)
        << Messages();
  }
  // Asking whether codes exist and where they stand needs no reading.
  ASSERT_TRUE(RunCompiled("СОЗДАТЬ(С, ТИП_СЧЕТ)\nС.код = \" 41 \"\nЕ = С.СУЩ\nС.код = \"1/2/3\"\nУ = С.УРОВ\nП = С.СУБСЧ"))
      << Messages();
  // Spaces around the code don't matter: " 41 " finds account 41.
  EXPECT_EQ(CompiledVar("Е"), "ДА");
  // The level comes from the code alone, so "1/2/3" gives 3 although there is no such account.
  EXPECT_EQ(CompiledVar("У"), "3");
  EXPECT_EQ(CompiledVar("П"), "НЕТ");
}

// An account as the filter sees it.
struct TAccountCase {
  const char* code;
  const char* name;
  uint16_t flags;
  uint8_t priceKind;
  double price;
  const char* unit;
};

// Each case copies the unrestricted filter, changes only the members it names and matches one
// account. Range ends are inclusive: the sum 100000 of account 41 passes with an upper end of
// 100000 and fails with 99999.
TEST_F(AccountObjectsTest, TheFilterPassesAccountsByItsRule) {
  TPlScetFilter none;
  // The record is built in memory and never inserted. Its balance is found by its code, so goods,
  // with code 41, gets the one from SetUp, and cash, with code 50, counts as zero.
  auto account = [](const TAccountCase& c) {
    std::unique_ptr<TScetRec> a(NewScetRec(PStr(c.code), c.flags, PStr(c.name)));
    a->PriceKind = c.priceKind;
    a->FixedPrice = c.price;
    a->Unit = PStr(c.unit);
    return a;
  };
  // A group passes a code pattern it doesn't match unless LastLevel is set, which the first cases
  // show with "5*" against code 10.
  const TAccountCase group{"10", "Материалы"_ru, 3 | sfGroup, 0, 0, ""};
  const TAccountCase cash{"50", "Касса"_ru, 1, 0, 0, ""};
  const TAccountCase goods{"41", "Товары"_ru, 1 | sfQuantity, 1, 15, "kg"};
  // It differs from goods in code and price: 25 is 2500 hundredths, above the upper end of 2000,
  // while 15 gives 1500 and passes.
  const TAccountCase dear{"43", "Товары"_ru, 1 | sfQuantity, 1, 25, "kg"};
  // The lower-case name lets the pattern "РАСЧ*" fail with case and match without it.
  const TAccountCase analytic{"76/1", "расчеты"_ru, 3 | sfAnalytic | sfCollapsed, 0, 0, ""};
  struct {
    const char* what;
    void (*set)(TPlScetFilter&);
    TAccountCase account;
    bool passes;
  } cases[] = {
      {"reset filter", [](TPlScetFilter&) {}, cash, true},
      {"group passes the code when not last level", [](TPlScetFilter& f) { f.Code = PStr("5*"); }, group, true},
      {"group tested at last level", [](TPlScetFilter& f) { f.Code = PStr("5*"), f.LastLevel = 1; }, group, false},
      {"code pattern", [](TPlScetFilter& f) { f.Code = PStr("5*"); }, cash, true},
      {"code alternatives", [](TPlScetFilter& f) { f.Code = PStr("60;4*"); }, goods, true},
      {"code pattern rejects", [](TPlScetFilter& f) { f.Code = PStr("6*"); }, cash, false},
      {"name with case", [](TPlScetFilter& f) { f.Name = PStr("РАСЧ*"_ru); }, analytic, false},
      {"name ignoring case", [](TPlScetFilter& f) { f.Name = PStr("РАСЧ*"_ru), f.IgnoreCase = 1; }, analytic, true},
      {"units only for quantities", [](TPlScetFilter& f) { f.Units = PStr("шт"_ru); }, cash, true},
      {"units of a quantity account", [](TPlScetFilter& f) { f.Units = PStr("шт"_ru); }, goods, false},
      {"active must be", [](TPlScetFilter& f) { f.Choice[kPsActive] = 1; }, cash, true},
      {"active must not be", [](TPlScetFilter& f) { f.Choice[kPsActive] = 2; }, cash, false},
      {"passive must be", [](TPlScetFilter& f) { f.Choice[kPsPassive] = 1; }, cash, false},
      {"analytics", [](TPlScetFilter& f) { f.Choice[kPsAnalytic] = 1; }, analytic, true},
      {"collapsed must not be", [](TPlScetFilter& f) { f.Choice[kPsCollapsed] = 2; }, analytic, false},
      {"quantities", [](TPlScetFilter& f) { f.Choice[kPsQuantity] = 1; }, goods, true},
      {"fixed price must not be", [](TPlScetFilter& f) { f.Choice[kPsFixedPrice] = 2; }, goods, false},
      {"an unknown choice fails", [](TPlScetFilter& f) { f.Choice[kPsActive] = 3; }, cash, false},
      {"price in range", [](TPlScetFilter& f) { f.PriceLow = 1000, f.PriceHigh = 2000; }, goods, true},
      {"price out of range", [](TPlScetFilter& f) { f.PriceLow = 1000, f.PriceHigh = 2000; }, dear, false},
      {"price range skips unpriced", [](TPlScetFilter& f) { f.PriceLow = 1000, f.PriceHigh = 2000; }, cash, true},
      {"price open below", [](TPlScetFilter& f) { f.PriceHigh = 2000; }, dear, false},
      {"sum range", [](TPlScetFilter& f) { f.SumLow = 0, f.SumHigh = 100000; }, goods, true},
      {"sum range rejects", [](TPlScetFilter& f) { f.SumLow = 0, f.SumHigh = 99999; }, goods, false},
      {"no balance is zero", [](TPlScetFilter& f) { f.SumLow = 0, f.SumHigh = 10; }, cash, true},
      {"quantity range", [](TPlScetFilter& f) { f.QtyLow = 5, f.QtyHigh = 9; }, goods, false},
      {"quantity range skips sums", [](TPlScetFilter& f) { f.QtyLow = 5, f.QtyHigh = 9; }, cash, true},
      {"an inverted range is no range", [](TPlScetFilter& f) { f.SumLow = 10, f.SumHigh = 0; }, goods, true},
  };
  for (auto& c : cases) {
    TPlScetFilter f = none;
    c.set(f);
    EXPECT_EQ(PlScetFilterMatches(f, account(c.account).get()), c.passes) << c.what;
  }
  // The program-wide filter acts only while it is on.
  GetPlScetFilter().Code = PStr("6*");
  // Code 50 doesn't match "6*", yet the account passes because the switch is still off.
  EXPECT_TRUE(PlScetFilterPasses(account(cash).get()));
  SetPlScetFilterOn(true);
  EXPECT_FALSE(PlScetFilterPasses(account(cash).get()));
  // This fixture's TearDown only resets the filter, so the switch is put back here.
  SetPlScetFilterOn(false);
}

// Ф is written to a file and applied to the program-wide filter. Г then reads the file and must
// equal Ф; its second СЧИТАТЬ, without a name, takes the applied filter instead. The two readings
// differ where applying has normalized a member.
TEST_F(AccountObjectsTest, TheFilterObjectAppliesItsMembersAndKeepsThemInFiles) {
  std::string file = PlScetFilterFileName(std::string(getenv("TEMP") ? getenv("TEMP") : ".") + "\\acctflt");
  EXPECT_EQ(file.substr(file.size() - 4), ".FPS");
  ASSERT_TRUE(RunCompiled("СОЗДАТЬ(Ф, ТИП_ФИЛЬТР_ПС)\n"
                          "Ф.код = \"4*\"\nФ.акт = \"+\"\nФ.пас = \"нет\"\nФ.кол = \"-\"\n"
                          "Ф.ост1 = 0\nФ.ост2 = 100\nФ.цена1 = 10.5\nФ.посл_уровень = ДА\nФ.разл_регистр = ДА\n"
                          "Ф.ЗАПИСАТЬ(\"" + trw::AnsiToUtf8(file) + "\")\n"
                          "Ф.ПРИМЕНИТЬ\n"
                          "СОЗДАТЬ(Г, ТИП_ФИЛЬТР_ПС)\n"
                          "Г.СЧИТАТЬ(\"" + trw::AnsiToUtf8(file) + "\")\n"
                          "Р = Г = Ф\nА = Г.акт\nП = Г.пас\nО = Г.ост2\nЦ = Г.цена2\n"
                          "Г.СЧИТАТЬ\nТ = Г.цена1\nП2 = Г.пас"))
      << Messages();
  const TPlScetFilter& f = GetPlScetFilter();
  EXPECT_EQ(std::string(f.Code.View()), "4*");
  EXPECT_EQ(f.Choice[kPsActive], 1);
  EXPECT_EQ(f.Choice[kPsPassive], 0);  // any text but "+" and "-" is "any"
  EXPECT_EQ(f.Choice[kPsQuantity], 2);
  EXPECT_EQ(f.SumLow, 0);
  // Sums and prices are scaled to hundredths on applying: 100 becomes 10000, and 10.5 becomes
  // 1050.
  EXPECT_EQ(f.SumHigh, 10000);
  EXPECT_EQ(f.PriceLow, 1050);
  EXPECT_EQ(f.PriceHigh, kFilterHighNone);  // a 0 that would turn the range round is its open end
  EXPECT_EQ(f.QtyLow, kFilterLowNone);  // both 0: no range
  EXPECT_EQ(f.LastLevel, 1);
  EXPECT_EQ(f.IgnoreCase, 1);
  // ПРИМЕНИТЬ sets the filter's members but doesn't switch it on.
  EXPECT_FALSE(IsPlScetFilterOn());
  EXPECT_EQ(CompiledVar("Р"), "ДА");
  EXPECT_EQ(CompiledVar("А"), "\"+\"");
  EXPECT_EQ(CompiledVar("П"), "\"нет\"");  // the member keeps its text
  EXPECT_EQ(CompiledVar("П2"), "\"*\"");   // the filter took it as "any"
  EXPECT_EQ(CompiledVar("О"), "100");
  // The object keeps the plain 0; only the applied filter turns it into the open end.
  EXPECT_EQ(CompiledVar("Ц"), "0");
  EXPECT_EQ(CompiledVar("Т"), "10.5");  // read from the applied filter

  // The same file through the filter routines; a bad line fails the load.
  TPlScetFilter loaded;
  ASSERT_TRUE(LoadPlScetFilterFile(file, loaded));
  EXPECT_EQ(loaded.SumHigh, 10000);
  EXPECT_EQ(loaded.LastLevel, 1);
  // Binary append keeps the earlier lines and writes the line ends exactly as given.
  FILE* out = fopen(file.c_str(), "ab");
  ASSERT_TRUE(out);
  fputs(trw::Utf8ToAnsi("нет_такого=1\r\n").c_str(), out);
  fclose(out);
  // A line with an unknown name is skipped and the load still succeeds.
  EXPECT_TRUE(LoadPlScetFilterFile(file, loaded));
  out = fopen(file.c_str(), "ab");
  fputs("\xAF\xAE\xE1\xAB_\xE3\xE0\xAE\xA2\xA5\xAD\xEC=2\r\n", out);  // посл_уровень in 866
  fclose(out);
  // Clearing the list makes sure that the message checked below comes from the failing load.
  list->Clear();
  EXPECT_FALSE(LoadPlScetFilterFile(file, loaded));
  EXPECT_EQ(Messages(), "Ошибка чтения фильтра");
  remove(file.c_str());
  EXPECT_FALSE(LoadPlScetFilterFile(file, loaded));
}

}  // namespace
