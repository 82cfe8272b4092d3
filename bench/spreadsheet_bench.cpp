// A compiled program writes 10,000 numbers with УСТ_ЗНАЧ_ЯЧЕЙКИ (100 rows of
// 100 cells, the current cell moving right after each) and saves the
// workbook, beside the same cells written and saved by calling the office-export
// library's entries from C++ in the same run. Prints figures; the goal is
// within 1.5 times the direct calls.
//
//   spreadsheet_bench [--size N]   (N: the cells, 10,000; rows of 100)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchCheck.h"
#include "bench/BenchLayer.h"
#include "bridges/SpreadsheetStatement.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "outside/docbrg/docbrg.h"

namespace {

using bench::Now;

// The hook installed in main hands out this list for both values of its arguments. RunProgram
// empties it before compiling and prints what has gathered after the run.
TErrorList gMessages;

// Holds both workbooks for all three runs. The process id in its name keeps two benches running at
// once apart.
std::string gFolder;

// The program's seconds, its run alone.
double RunProgram(const std::string& utf8) {
  gMessages.Clear();
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  size_t at = 0;
  // With <= rather than <, an empty text or one ending in a newline still adds a last, empty line.
  // For "A\nB" (size 3) at goes 0, 2, 4 and two lines are added.
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    c->AddLine(PStr(trw::Utf8ToAnsi(utf8.substr(at, end - at))));
    at = end + 1;
  }
  c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
  SetWholeTextIsFormula(c, true);
  bench::Require(CompileFormula(c), "compiling the program");
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  // The program now works from this code, so the pointer is cleared before the compiler is deleted
  // and the deletion cannot reach it.
  c->Code = nullptr;
  delete c;
  program->NoWait = 1;
  // Compiling stays outside the span; saving and closing the document are statements of the
  // program and fall inside it.
  double start = Now();
  bool ok = RunModule(program);
  double seconds = Now() - start;
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  bench::Expect(ok, "the program's run");
  delete program;  // its resources close the document and free the library
  return seconds;
}

// F is the caller's word for the entry's signature and calling convention; nothing checks it
// against the library. A name the library does not export comes back as null.
template <class F>
F Entry(HMODULE lib, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

// The same cells through the entries from C++: the library loaded, a document
// made, the numbers written, saved and freed.
double RunDirect(int cells, const std::string& file) {
  // The clock starts before the library is loaded, so loading and freeing it count as well.
  double start = Now();
  HMODULE lib = LoadLibraryA("docbrg.dll");
  bench::Require(lib != nullptr, "docbrg.dll");
  auto alloc = Entry<uint32_t(DOCBRG_CALL*)()>(lib, "oexp_SsAllocA");
  auto create = Entry<int(DOCBRG_CALL*)(uint32_t, const char*, const char*, const char*)>(lib, "oexp_SsCreateDocA");
  auto move = Entry<int(DOCBRG_CALL*)(uint32_t, int, int)>(lib, "oexp_SsSetCurCellByXY");
  auto set = Entry<int(DOCBRG_CALL*)(uint32_t, int, const void*, int)>(lib, "oexp_SsSetCurCellContentA");
  auto save = Entry<int(DOCBRG_CALL*)(uint32_t, const char*, const char*)>(lib, "oexp_SsSaveDocA");
  auto close = Entry<void(DOCBRG_CALL*)(uint32_t)>(lib, "oexp_SsCloseDoc");
  auto dealloc = Entry<void(DOCBRG_CALL*)(uint32_t)>(lib, "oexp_SsDealloc");
  uint32_t doc = alloc();
  bench::Expect(create(doc, "EXCEL", file.c_str(), "Bench") == 0, "creating the document");
  for (int i = 0; i < cells; ++i) {
    // Columns and rows count from 0 here and from 1 in the program. Cell i = 250 lies in row 2 and
    // holds 250.5; the program reaches it with Р = 3, К = 51: 2 * 100 + 51 - 0.5.
    if (i % 100 == 0) move(doc, 0, i / 100);
    double x = i + 0.5;
    set(doc, 2, &x, 1);
  }
  bench::Expect(save(doc, file.c_str(), "") == 0, "saving the document");
  close(doc);
  dealloc(doc);
  FreeLibrary(lib);
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int cells = bench::SizeArg(argc, argv, 10000, 100);
  BindLangLibrary();
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  InstallSpreadsheetStatement();
  bench::Require(InitBuiltins(), "the built-ins");

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  gFolder = std::string(temp) + "trwssbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(gFolder.c_str(), nullptr);
  const std::string ours = gFolder + "\\program.xlsx", theirs = gFolder + "\\direct.xlsx";
  // The row count is rounded up: 10,000 cells give 10,099 / 100 = 100 rows.
  const std::string program =
      "ЭЛЕКТРОННАЯ_ТАБЛИЦА(НОВЫЙ_ИДЕНТ, Ид)\n"
      "ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОЗДАТЬ_ДОК, Ок, Ид, \"EXCEL\", \"" + trw::AnsiToUtf8(ours) + "\", \"Bench\")\n"
      "ЦИКЛ ДЛЯ (Р = 1, " + std::to_string((cells + 99) / 100) + ")\n"
      "  ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ТЕК_ПОЗ, Ок, Ид, 1, Р)\n"
      "  ЦИКЛ ДЛЯ (К = 1, 100)\n"
      "    ЭЛЕКТРОННАЯ_ТАБЛИЦА(УСТ_ЗНАЧ_ЯЧЕЙКИ, Ок, Ид, \"F\", (Р - 1) * 100 + К - 0.5, ДА)\n"
      "  КОНЕЦ_ЦИКЛА\n"
      "КОНЕЦ_ЦИКЛА\n"
      "ЭЛЕКТРОННАЯ_ТАБЛИЦА(СОХРАНИТЬ_ДОК, Ок, Ид, \"" + trw::AnsiToUtf8(ours) + "\", \"\")\n"
      "ЭЛЕКТРОННАЯ_ТАБЛИЦА(ЗАКРЫТЬ_ДОК, Ид)";

  std::printf("spreadsheet_bench: %d numbers written cell by cell and saved as .xlsx\n", cells);
  std::vector<double> ratios;
  // The two sides alternate and overwrite their own files, so each ratio compares neighbours in
  // time.
  for (int run = 0; run < 3; ++run) {
    double direct = RunDirect(cells, theirs);
    double language = RunProgram(program);
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
    // A missing file on either side fails the check too. Only sizes are compared, not contents.
    bench::Expect(GetFileAttributesExA(ours.c_str(), GetFileExInfoStandard, &a) &&
                      GetFileAttributesExA(theirs.c_str(), GetFileExInfoStandard, &b) && a.nFileSizeLow == b.nFileSizeLow,
                  "the program's workbook is the size of the direct one");
    std::printf("  run %d: program %.3f s, direct entries %.3f s, program/direct %.2f (goal 1.5)\n", run + 1, language,
                direct, language / direct);
  }
  // RemoveDirectoryA takes only an empty folder, so the files go first.
  DeleteFileA(ours.c_str());
  DeleteFileA(theirs.c_str());
  RemoveDirectoryA(gFolder.c_str());
  // The ratio is only printed beside its goal and is not among the checks made here.
  return bench::Outcome();
}
