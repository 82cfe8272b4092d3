// A filter over the journal of operations (250,000 by default): a condition
// on an operation's date, sum and content, as the language evaluates it for
// each operation, beside the same condition as an SQL WHERE over the same
// table in the same run. The language side walks the table, sets the three
// variables of each operation and evaluates the condition with the direct
// interpreter's expression evaluation; the walk converts only the three fields
// it reads. The records alone (every field converted), the walk reading the
// fields, and the condition evaluated on its own are timed too.
// The counts of both sides must agree. Prints figures; asserts nothing.
//
//   filterexpr_bench [--size N]   (N operations, 250000)
//   filterexpr_bench --only-condition   (the condition on its own, 4,000,000
//                                        times, nothing else: for profiling)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchLayer.h"
#include "bench/JournalLayer.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "dbengine/DbeReadFields.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

using bench::Now;

TErrorList gMessages;
DbeDatabase* gDb = nullptr;

[[noreturn]] void Fail(const char* what) {
  std::printf("filterexpr_bench: %s failed\n", what);
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  std::exit(1);
}

// The condition, both ways.
const char* const kCondition = "Д >= 01.03.2012 И Д <= 31.12.2020 И С > 500 И ПОЗ(\"7\", Т) > 0";
const char* const kWhere = "MDATE BETWEEN '01.03.2012' AND '31.12.2020' AND ALLSUM > 500 AND MCOMMENT LIKE '%7%'";

struct TOpFields {
  DayNum date = 0;
  Kopecks sum = 0;
  PStr text;
};

// Every row of HOZOP in table order with the three fields read, the cursor
// converting only those (only the records, every field converted, with
// fields false); visit(fields).
template <class Visit>
void WalkOperations(Visit&& visit, bool fields = true) {
  DbeCursor* c = nullptr;
  if (DbeOpenTable(gDb, "HOZOP", DbeOpenArgs(), &c) != 0) Fail("open HOZOP");
  if (fields && DbeSetReadFields(c, {FieldNumber(HozOpDb, "MDATE"), FieldNumber(HozOpDb, "ALLSUM"),
                                     FieldNumber(HozOpDb, "MCOMMENT")}) != 0)
    Fail("read fields");
  std::vector<uint8_t> buf;
  if (!AllocRecordBuffer(c, buf)) Fail("record buffer");
  TRecordContext context;
  context.buffer = buf.data();
  context.cursor = c;
  TOpFields f;
  DbeSetToBegin(c);
  while (DbeGetNextRecord(c, false, buf.data(), nullptr) == 0) {
    if (!fields) {
      visit(f);
      continue;
    }
    GetDateField(HozOpDb, context, "MDATE", f.date);
    GetMoneyField(HozOpDb, context, "ALLSUM", f.sum);
    GetStrField(HozOpDb, context, "MCOMMENT", f.text);
    visit(f);
  }
  DbeCloseCursor(c);
}

// The three values put into the language's variables.
struct TVars {
  TTypedValue *date = nullptr, *sum = nullptr, *text = nullptr;
  void Set(const TOpFields& f) {
    unsigned char v[256] = {};
    std::memcpy(v, &f.date, 2);
    date->Assign(v, kTypeDate);
    long double x = (long double)f.sum / 100;
    std::memcpy(v, &x, 10);
    sum->Assign(v, kTypeNumber);
    text->Assign(f.text.b, kTypeString);
  }
};

bool IsTrue(const unsigned char* value, uint8_t type) { return type == kTypeLogical && value[0] != 0; }

void Line(const char* what, double seconds, long count) {
  std::printf("  %-58s %8.3f s  (%ld operations pass)\n", what, seconds, count);
}

}  // namespace

int main(int argc, char** argv) {
  int operations = bench::SizeArg(argc, argv, 250000, 1000);
  bool onlyCondition = false;
  for (int i = 1; i < argc; ++i) onlyCondition |= strcmp(argv[i], "--only-condition") == 0;
  if (onlyCondition) operations = 1000;
  BindLangLibrary();
  bench::LayerFolder folder("trwfilter");
  if (!folder.ok) Fail("database folder");
  gDb = folder.db;
  if (!bench::OpenJournalTables(folder.db)) Fail("tables");
  double start = Now();
  if (!bench::FillJournal(folder.db, operations)) Fail("journal");
  std::printf("filterexpr_bench: %d operations (made in %.1f s)\n  condition: %s\n", operations, Now() - start,
              kCondition);
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  if (!InitBuiltins()) Fail("built-ins");
  // The names of the condition are found as the program finds them.
  InstallTextReader();
  InstallDirectInterpreter();

  // Each side best of three: the machine is shared.
  auto best = [](auto&& once) {
    double fastest = 1e30;
    for (int i = 0; i < 3; ++i) {
      double from = Now();
      once();
      fastest = std::min(fastest, Now() - from);
    }
    return fastest;
  };

  // 1. SQL: the rows that pass, through the engine.
  std::string sql = std::string("SELECT OPER_NUMB FROM HOZOP WHERE ") + kWhere;
  long bySql = 0;
  double sqlSeconds = onlyCondition ? 0 : best([&] {
    DbeCursor* rows = nullptr;
    if (DbeSqlExecDirect(folder.db, sql.c_str(), &rows) != 0 || !rows) Fail("SQL");
    std::vector<uint8_t> buf;
    if (!AllocRecordBuffer(rows, buf)) Fail("SQL buffer");
    bySql = 0;
    while (DbeGetNextRecord(rows, false, buf.data(), nullptr) == 0) ++bySql;
    DbeCloseCursor(rows);
  });

  // 2. The walk alone: the records, then every operation's three fields read.
  long records = 0;
  double recordSeconds = onlyCondition ? 0 : best([&] {
    records = 0;
    WalkOperations([&](const TOpFields&) { ++records; }, false);
  });
  long walked = 0;
  double walkSeconds = onlyCondition ? 0 : best([&] {
    walked = 0;
    WalkOperations([&](const TOpFields&) { ++walked; });
  });

  // 3. The direct interpreter's expression evaluation per operation.
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("FILTER"), 0, nullptr);
  m->NoWait = 1;
  TVars direct;
  for (auto [name, type, slot] : {std::tuple{"Д", kTypeDate, &direct.date}, std::tuple{"С", kTypeNumber, &direct.sum},
                                  std::tuple{"Т", kTypeString, &direct.text}}) {
    *slot = TTypedValue::Create(PStr(trw::Utf8ToAnsi(name)), type);
    m->Locals->Insert(*slot);
  }
  std::string condition = trw::Utf8ToAnsi(kCondition);
  long byInterp = 0;
  double interpSeconds = onlyCondition ? 0 : best([&] {
    byInterp = 0;
    WalkOperations([&](const TOpFields& f) {
      direct.Set(f);
      unsigned char value[256] = {};
      uint8_t type = 0;
      if (!EvalExprText(m, condition.c_str(), value, type)) Fail("expression");
      byInterp += IsTrue(value, type);
    });
  });
  // 4. The condition alone, on one operation's values, as often.
  int alone = onlyCondition ? 4000000 : operations;
  double aloneSeconds = best([&] {
    TOpFields f;
    f.date = 40000;
    f.sum = 70000;
    f.text = PStr("7");
    direct.Set(f);
    for (int i = 0; i < alone; ++i) {
      unsigned char value[256] = {};
      uint8_t type = 0;
      if (!EvalExprText(m, condition.c_str(), value, type)) Fail("expression");
    }
  });
  delete m;
  if (onlyCondition) {
    std::printf("  the condition on its own: %.3f us\n", aloneSeconds * 1e6 / alone);
    DoneBuiltins();
    bench::CloseJournalTables();
    return 0;
  }

  std::printf("  %-58s %8.3f s  (%ld operations pass)\n", "SQL WHERE through the engine", sqlSeconds, bySql);
  std::printf("  %-58s %8.3f s  (%ld operations)\n", "walk: the records alone, every field converted", recordSeconds, records);
  std::printf("  %-58s %8.3f s  (%ld operations)\n", "walk: date, sum and content read, only they converted", walkSeconds,
              walked);
  Line("direct interpreter: walk + the condition per operation", interpSeconds, byInterp);
  std::printf("  ratio direct interpreter / SQL %.2f (goal 3); the condition %.2f us per operation in the walk,\n"
              "  %.2f us evaluated on its own\n",
              sqlSeconds > 0 ? interpSeconds / sqlSeconds : 0.0,
              walked ? (interpSeconds - walkSeconds) * 1e6 / walked : 0.0, aloneSeconds * 1e6 / operations);
  bench::Expect(byInterp == bySql && records == operations && walked == operations,
                "SQL and the interpreter pass the same operations of the whole journal");
  if (byInterp != bySql) std::printf("  COUNTS DIFFER: SQL %ld, interpreter %ld\n", bySql, byInterp);
  DoneBuiltins();
  bench::CloseJournalTables();
  return bench::Outcome();
}
