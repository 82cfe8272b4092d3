// The blank language's speed beside Lua 5.4: a numeric loop of 10,000,000
// steps, Fibonacci of 27 by recursive calls of a library function, and a text
// of 100,000 pieces (a list of pieces here, a table joined by table.concat in
// Lua). Each program runs compiled, then by the direct interpreter; Lua
// (Debian's lua5.4, a native program Wine starts) runs the same programs in
// the same run. Prints figures; asserts nothing.
//
//   lang_bench [--size N]   (N: the loop's steps, 10,000,000; the other two scale with it)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "bench/NativeRun.h"
#include "core/CodePage.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

using bench::Now;

// Filled through the error window hook that main installs. Each run clears it first, so Fail
// prints only the messages of the run that failed.
TErrorList gMessages;

// Ends the process on the spot, so callers go on without a failure path of their own. Message
// texts are held in code page 1251 and turned into UTF-8 for printing.
[[noreturn]] void Fail(const char* what) {
  std::printf("lang_bench: %s failed\n", what);
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  std::exit(1);
}

// Splits at line feeds and keeps empty lines: "a\nb" gives "a" and "b", while "a\n" gives "a" and
// an empty line, because the loop still runs when the position equals the size.
std::vector<std::string> Lines(const std::string& utf8) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    out.push_back(trw::Utf8ToAnsi(utf8.substr(at, end - at)));
    at = end + 1;
  }
  // The closing word is added here, so the program texts in main are written without it.
  out.push_back(trw::Utf8ToAnsi("КОНЕЦ"));
  return out;
}

// Looks the variable up by exact name, comparing in UTF-8 because the callers' literals are UTF-8.
// A null segment or an unknown name gives "?"; a found value stays in code page 1251.
std::string ValueOf(TVarSegment* s, const char* variable) {
  for (int32_t i = 0; s && i < s->Count(); ++i) {
    auto* v = static_cast<TTypedValue*>(s->At(i));
    PStr n, t;
    v->GetName(n);
    if (trw::AnsiToUtf8(std::string(n.View())) != variable) continue;
    v->ToText(t);
    return std::string(t.View());
  }
  return "?";
}

// Compiled and run; the value of one variable as text; seconds of the run alone.
std::string RunCompiled(const std::string& utf8, const char* variable, double& seconds) {
  gMessages.Clear();
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  for (const std::string& l : Lines(utf8)) c->AddLine(PStr(l));
  SetWholeTextIsFormula(c, true);
  if (!CompileFormula(c)) Fail("compile");
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  // The program now runs from this code, so the compiler lets go of it before being deleted.
  c->Code = nullptr;
  delete c;
  program->NoWait = 1;
  // Compilation is already over here, so only execution is timed.
  double start = Now();
  bool ok = RunModule(program);
  seconds = Now() - start;
  if (!ok) Fail("compiled run");
  // The value is copied out as a string before the program that holds the variables is deleted.
  std::string value = ValueOf(program->LocalVars, variable);
  delete program;
  return value;
}

// Run by the direct interpreter from the text.
std::string RunDirect(const std::string& utf8, const char* variable, double& seconds) {
  gMessages.Clear();
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("BENCH"), 0, nullptr);
  for (const std::string& l : Lines(utf8)) m->AddLine(PStr(l));
  m->NoWait = 1;
  // Adding the lines is left out of the time; whatever RunModule does with the text is counted.
  double start = Now();
  bool ok = RunModule(m);
  seconds = Now() - start;
  if (!ok) Fail("direct run");
  std::string value = "?";
  int32_t at;
  // The lookup takes the name in the module's own code page, so here the literal is converted, not
  // the stored names.
  PStr name(trw::Utf8ToAnsi(variable));
  if (m->Locals->FindByName(name, at)) {
    PStr t;
    static_cast<TTypedValue*>(m->Locals->At(at))->ToText(t);
    value = std::string(t.View());
  }
  delete m;
  return value;
}

// Lua's seconds for each program, as its script writes them to a file; empty
// when lua5.4 cannot be started.
std::vector<double> RunLua(const std::string& script) {
  std::vector<double> out;
  if (GetFileAttributesA("Z:\\usr\\bin\\lua5.4") == INVALID_FILE_ATTRIBUTES) return out;
  // Under Wine drive Z: is the Unix root: the files go to /tmp, where the
  // native interpreter finds them by their Unix names.
  std::string tag = "trwlangbench" + std::to_string(GetCurrentProcessId());
  // The process id in both names keeps simultaneous runs apart. The same two files are named again
  // below by their Unix paths for Lua.
  std::string file = "Z:\\tmp\\" + tag + ".lua", answer = "Z:\\tmp\\" + tag + ".out";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return out;
  std::fwrite(script.data(), 1, script.size(), f);
  std::fclose(f);
  std::string text = bench::RunNative("Z:\\usr\\bin\\lua5.4 /tmp/" + tag + ".lua /tmp/" + tag + ".out", answer, "END");
  size_t at = 0;
  while (!text.empty() && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // A line such as "T 0.125" gives 0.125, and the closing END line is passed over. The order of
    // the lines is the only link between a time and its program.
    if (line.rfind("T ", 0) == 0) out.push_back(std::atof(line.c_str() + 2));
    at = end + 1;
  }
  DeleteFileA(file.c_str());
  return out;
}

// Writes the library that the recursive program names in its first line. Binary mode keeps the
// explicit CR LF pairs as they are.
void WriteLibrary(const std::string& folder) {
  std::string text;
  for (const char* l : {"ФУНКЦИЯ БЫСТР ТИП_ЧИСЛО: Фиб(ТИП_ЧИСЛО: Н)", "  ЕСЛИ Н < 2 ТО", "    Фиб = Н",
                        "  ИНАЧЕ", "    Фиб = Фиб(Н - 1) + Фиб(Н - 2)", "  КОНЕЦ_ЕСЛИ", "КОНЕЦ_ФУНКЦИИ"})
    text += trw::Utf8ToAnsi(l) + "\r\n";
  for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));  // libraries are 866 by default
  FILE* f = std::fopen((folder + "\\BENCHFIB.TRL").c_str(), "wb");
  if (!f) Fail("library file");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void Row(const char* what, double language, double direct, double lua) {
  std::printf("  %-34s compiled %8.3f s   direct %8.3f s (x%.1f)", what, language, direct,
              language > 0 ? direct / language : 0.0);
  if (lua > 0) std::printf("   Lua %7.3f s   compiled/Lua %.2f (goal 2)\n", lua, language / lua);
  else std::printf("   Lua -\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = bench::SizeArg(argc, argv, 10000000, 1000);
  // Recursion grows steeply: Fibonacci of 27 takes 635,621 calls, of 20 only 21,891. Hence two
  // fixed depths and not a proportion of the steps.
  const int fib = steps >= 10000000 ? 27 : 20;
  const int pieces = steps / 100;
  BindLangLibrary();
  TErrorWindowHooks hooks;
  // Both flags are ignored: every request for an error list gets the one that Fail prints.
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  if (!InitBuiltins()) Fail("built-ins");
  InstallTextReader();
  InstallDirectInterpreter();

  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "trwlangbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  // Set before any program runs, so that the library can be found by its bare name.
  FolderSettings().projectDir = folder;
  WriteLibrary(folder);

  // At 10,000,000 steps the sum is 50,000,005,000,000: too large for 32 bits, yet still exact in a
  // double.
  const std::string loop = "С = 0\nЦИКЛ ДЛЯ (И = 1, " + std::to_string(steps) + ")\n  С = С + И\nКОНЕЦ_ЦИКЛА";
  const std::string calls = "ИСПОЛЬЗОВАТЬ(\"BENCHFIB\")\nР = Фиб(" + std::to_string(fib) + ")";
  // The value compared afterwards is the number of pieces in the list, not their text.
  const std::string text = "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЦИКЛ ДЛЯ (И = 1, " + std::to_string(pieces) +
                           ")\n  Л.ДОБАВИТЬ(\"кусок\")\nКОНЕЦ_ЦИКЛА\nН = Л.ВСЕГО";
  // Each part writes its own T line, in the order of the cases below. os.clock measures processor
  // time, and starting Lua is not counted.
  const std::string lua =
      "local out = assert(io.open(arg[1], 'w'))\n"
      "local t = os.clock()\nlocal s = 0\nfor i = 1, " + std::to_string(steps) +
      " do s = s + i end\nout:write('T ' .. (os.clock() - t) .. '\\n')\n"
      "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
      "t = os.clock()\nlocal r = fib(" + std::to_string(fib) + ")\nout:write('T ' .. (os.clock() - t) .. '\\n')\n"
      "t = os.clock()\nlocal p = {}\nfor i = 1, " + std::to_string(pieces) +
      " do p[#p + 1] = 'kusok' end\nlocal whole = table.concat(p)\nout:write('T ' .. (os.clock() - t) .. '\\n')\n"
      "out:write('END\\n')\nout:close()\n";

  std::printf("lang_bench: loop of %d steps, Fibonacci of %d, a text of %d pieces\n", steps, fib, pieces);
  std::vector<double> luaTimes = RunLua(lua);
  // An incomplete set of times is dropped whole, since a missing line would shift the others onto
  // the wrong programs. Zeros make Row print dashes.
  if (luaTimes.size() != 3) {
    std::printf("  lua5.4 is missing (Debian package lua5.4): Lua figures left out\n");
    luaTimes.assign(3, 0);
  }
  // The program member is a reference, so the strings above must outlive this array.
  struct Case {
    const char* what;
    const std::string& program;
    const char* variable;
  } cases[] = {{"numeric loop", loop, "С"}, {"recursive calls (Fibonacci)", calls, "Р"}, {"text of pieces", text, "Н"}};
  for (int i = 0; i < 3; ++i) {
    double compiled = 0, direct = 0;
    std::string a = RunCompiled(cases[i].program, cases[i].variable, compiled);
    std::string b = RunDirect(cases[i].program, cases[i].variable, direct);
    if (a != b) std::printf("  results differ: compiled %s, direct %s\n", a.c_str(), b.c_str());
    // A mismatch is recorded for the exit code, but the remaining cases still run.
    bench::Expect(a == b, "the same result compiled and by the direct interpreter");
    Row(cases[i].what, compiled, direct, luaTimes[i]);
  }
  // The file goes first, because RemoveDirectoryA removes only an empty folder.
  DeleteFileA((folder + "\\BENCHFIB.TRL").c_str());
  RemoveDirectoryA(folder.c_str());
  DoneBuiltins();
  return bench::Outcome();
}
