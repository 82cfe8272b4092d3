// A program of the blank language reads a table through the SQL object and
// sums a column, against the engine's own cursor walk over the same table in
// the same run. The program runs as compiled code, once over the table opened
// by name (SQL_ОТКРЫТЬ) and once over the answer of a query (SQL_ЗАПРОС).
// Each side runs three times, alternating; the best processor time counts.
// Prints the times, the sums (which must agree) and the ratios program / engine.
//   sqlobject_bench [rows]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "dbengine/DbEngine.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "bench/BenchCheck.h"

namespace {

// The thread's processor time: other programs on a shared machine do not stretch it.
double CpuNow() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  auto value = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; };
  return value(kernel) + value(user);
}
double WallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }
// Both clocks; the best of the runs is kept for each.
struct Time {
  double wall = 1e9, cpu = 1e9;
  void Keep(const Time& t) {
    wall = std::min(wall, t.wall);
    cpu = std::min(cpu, t.cpu);
  }
};
struct Start {
  double wall = WallNow(), cpu = CpuNow();
};
Time Seconds(const Start& since) { return {WallNow() - since.wall, CpuNow() - since.cpu}; }

// BENCH.DB: ID (key), NAME, SUM (a real); SUM of row i is i % 1000 + 0.5.
void MakeTable(DbeDatabase* db, int rows) {
  DbeTableDesc d;
  d.name = "BENCH.DB";
  DbeFieldDesc id, name, sum;
  snprintf(id.name, sizeof id.name, "ID");
  id.type = kFldInt32;
  snprintf(name.name, sizeof name.name, "NAME");
  name.type = kFldZString;
  name.units1 = 30;
  snprintf(sum.name, sizeof sum.name, "SUM");
  sum.type = kFldFloat;
  d.fields = {id, name, sum};
  DbeIndexDesc px;
  snprintf(px.name, sizeof px.name, "BENCH.PX");
  px.primary = px.unique = true;
  px.fieldCount = 1;
  px.fields[0] = 1;
  d.indexes = {px};
  bench::Require(DbeCreateTable(db, true, d) == kDbeOk, "create");
  DbeCursor* c = nullptr;
  DbeOpenArgs a;
  bench::Require(DbeOpenTable(db, "BENCH.DB", a, &c) == kDbeOk, "open");
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);
  bench::Require(DbeAcqTableLock(c) == kDbeOk && DbeBeginTransaction(db) == kDbeOk, "lock");
  DbeBulk* bulk = nullptr;
  bench::Require(DbeBeginBulk(c, &bulk) == kDbeOk, "bulk");
  for (int i = 1; i <= rows; i++) {
    DbeInitRecord(c, buf.data());
    int32_t v = i;
    double s = i % 1000 + 0.5;
    char text[32];
    snprintf(text, sizeof text, "Row %d", i);
    DbePutField(c, 1, buf.data(), &v);
    DbePutField(c, 2, buf.data(), text);
    DbePutField(c, 3, buf.data(), &s);
    int64_t rowid = 0;
    bench::Require(DbeBulkInsert(bulk, buf.data(), &rowid) == kDbeOk, "insert");
  }
  bench::Require(DbeEndBulk(bulk) == kDbeOk && DbeEndTransaction(db, true) == kDbeOk && DbeRelTableLock(c) == kDbeOk, "commit");
  DbeCloseCursor(c);
}

// In the table's own order, or (keyed) in the order of its key as the program's
// SQL_ОТКРЫТЬ reads a keyed table.
Time EngineWalk(DbeDatabase* db, bool keyed, double& total) {
  Start start;
  DbeCursor* c = nullptr;
  DbeOpenArgs a;
  if (keyed) a.indexName = "BENCH.PX";
  bench::Require(DbeOpenTable(db, "BENCH.DB", a, &c) == kDbeOk, "open");
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);
  total = 0;
  while (DbeGetNextRecord(c, false, buf.data(), nullptr) == kDbeOk) {
    double s = 0;
    bool blank = false;
    DbeGetField(c, 3, buf.data(), &s, sizeof s, &blank);
    total += s;
  }
  DbeCloseCursor(c);
  return Seconds(start);
}

// Compiles and runs the program; its variable С is the sum.
Time ProgramRun(const std::string& utf8, double& total) {
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  size_t at = 0;
  while (at < utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    c->AddLine(PStr(trw::Utf8ToAnsi(utf8.substr(at, end - at))));
    at = end + 1;
  }
  c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
  SetWholeTextIsFormula(c, true);
  bench::Require(CompileFormula(c), "compile");
  TFormulaProgram* p = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  delete c;
  bench::Require(p != nullptr, "program");
  p->NoWait = 1;
  Start start;
  bench::Require(RunModule(p), "run");
  Time seconds = Seconds(start);
  total = 0;
  for (int32_t i = 0; p->LocalVars && i < p->LocalVars->Count(); ++i) {
    auto* v = static_cast<TTypedValue*>(p->LocalVars->At(i));
    PStr n;
    v->GetName(n);
    if (trw::AnsiToUtf8(std::string(n.View())) == "С") total = double(v->NumberValue());
  }
  delete p;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = argc > 1 ? atoi(argv[1]) : 250000;
  char tmp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, tmp);
  std::string dir = std::string(tmp) + "sqlobject_bench";
  CreateDirectoryA(dir.c_str(), nullptr);
  FolderSettings().dataDir = dir;
  BindLangLibrary();
  TErrorList messages;
  static TErrorList* sMessages = &messages;
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return sMessages; };
  SetErrorWindowHooks(hooks);
  bench::Require(StartDbEngine(), "engine");
  bench::Require(InitBuiltins(), "built-ins");
  DbeDatabase* db = nullptr;
  bench::Require(DbeOpenDatabase(false, &db) == kDbeOk && DbeSetDirectory(db, dir.c_str()) == kDbeOk, "database");
  MakeTable(db, rows);

  const std::string open =
      "Т = SQL_ОТКРЫТЬ(\"BENCH.DB\")\nС = 0\nЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)\n  С = С + Т.ПОЛЕ(\"SUM\")\nКОНЕЦ_ЦИКЛА";
  // Both answers are live: they read the table itself, the second showing
  // only the chosen columns.
  auto query = [](const char* select) {
    return std::string("Т = SQL_ЗАПРОС(\"") + select + "\")\nС = 0\n" +
           "ЦИКЛ ПОКА (Т.СЛЕДУЮЩАЯ)\n  С = С + Т.ПОЛЕ(\"SUM\")\nКОНЕЦ_ЦИКЛА";
  };
  const std::string live = query("SELECT * FROM BENCH.DB WHERE ID > 0");
  const std::string chosen = query("SELECT ID, SUM FROM BENCH.DB WHERE ID > 0");
  Time engine, keyed, byOpen, byLive, byCopy;
  double sumEngine = 0, sumKeyed = 0, sumOpen = 0, sumLive = 0, sumCopy = 0;
  for (int run = 0; run < 3; run++) {
    engine.Keep(EngineWalk(db, false, sumEngine));
    keyed.Keep(EngineWalk(db, true, sumKeyed));
    byOpen.Keep(ProgramRun(open, sumOpen));
    byLive.Keep(ProgramRun(live, sumLive));
    byCopy.Keep(ProgramRun(chosen, sumCopy));
  }
  printf("rows %d; seconds by the clock and of processor time, ratio program / engine\n", rows);
  auto line = [](const char* what, const Time& t, double sum, const Time* base) {
    printf("%-32s %7.3f %7.3f  sum %.1f", what, t.wall, t.cpu, sum);
    if (base) printf("  ratio %.2f %.2f", t.wall / base->wall, t.cpu / base->cpu);
    printf("\n");
  };
  line("engine cursor walk", engine, sumEngine, nullptr);
  line("engine cursor walk by key", keyed, sumKeyed, nullptr);
  line("program SQL_ОТКРЫТЬ (by key)", byOpen, sumOpen, &keyed);
  line("program SQL_ЗАПРОС SELECT *", byLive, sumLive, &engine);
  line("program SQL_ЗАПРОС columns", byCopy, sumCopy, &engine);
  bool agree = sumOpen == sumEngine && sumKeyed == sumEngine && sumLive == sumEngine && sumCopy == sumEngine;
  if (!agree) printf("the sums differ\n");
  DbeCloseDatabase(db);
  DoneBuiltins();
  CloseDbEngine();
  return agree ? 0 : 1;
}
