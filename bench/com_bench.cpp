// A compiled program of the blank language calling a two-argument method of
// the in-process test automation server 100,000 times through a ТИП_COM value,
// beside the same IDispatch::Invoke calls made from C++ in the same run.
// Prints figures; asserts nothing.
//
//   com_bench [--size N]   (N: the calls, 100,000)
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchLayer.h"
#include "bridges/Bridges.h"
#include "core/CodePage.h"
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

// Filled through the hook set in main and emptied at the start of each RunProgram, so Fail prints
// only the messages of the run that failed.
TErrorList gMessages;

// Ends the process at once without releasing anything, so callers need no path for going on after
// a failure.
[[noreturn]] void Fail(const char* what) {
  std::printf("com_bench: %s failed\n", what);
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  std::exit(1);
}

// The test server beside the program registers itself in the prefix.
void RegisterServer() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dll(path);
  // The + 1 keeps the separator; a path without one would give npos + 1 = 0 and leave the bare
  // file name.
  dll = dll.substr(0, dll.find_last_of("\\/") + 1) + "trwcomtest.dll";
  HMODULE m = LoadLibraryA(dll.c_str());
  // A library that did not load gives a null pointer here, so both a missing file and a missing
  // export end in the same message below.
  auto reg = m ? reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(m, "DllRegisterServer")))
               : nullptr;
  if (!reg || FAILED(reg())) Fail("registering trwcomtest.dll (build the target trwcomtest)");
}

// Times only RunModule; splitting the text, compiling and reading the result stay outside the
// clock. The sum is left untouched if the program has no variable С.
double RunProgram(int calls, std::string& sum) {
  gMessages.Clear();
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  const std::string text = "СОЗДАТЬ(К, ТИП_COM)\nК.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Trw.TestServer\", \"\")\nС = 0\n"
                           "ЦИКЛ ДЛЯ (Ш = 1, " + std::to_string(calls) + ")\n  К.ВЫЗВАТЬ(\"Add\"(Ш, 1), Р)\n  С = С + Р\n"
                           "КОНЕЦ_ЦИКЛА\nКОНЕЦ";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line has no newline: end becomes the size, and at then passes it and ends the loop.
    if (end == std::string::npos) end = text.size();
    c->AddLine(PStr(trw::Utf8ToAnsi(text.substr(at, end - at))));
    at = end + 1;
  }
  SetWholeTextIsFormula(c, true);
  if (!CompileFormula(c)) Fail("compile");
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  // The program now holds the code, so the compiler lets go of it before it is deleted.
  c->Code = nullptr;
  delete c;
  program->NoWait = 1;
  double start = Now();
  bool ok = RunModule(program);
  double seconds = Now() - start;
  if (!ok) Fail("compiled run");
  // The variables belong to the program, so the sum has to be read before the program is deleted.
  for (int32_t i = 0; program->LocalVars && i < program->LocalVars->Count(); ++i) {
    auto* v = static_cast<TTypedValue*>(program->LocalVars->At(i));
    PStr n, t;
    v->GetName(n);
    // Names are kept in the ANSI code page while the literal here is UTF-8, so without the
    // conversion the Cyrillic name would not match.
    if (trw::AnsiToUtf8(std::string(n.View())) != "С") continue;
    v->ToText(t);
    sum = std::string(t.View());
  }
  delete program;
  return seconds;
}

// Creating the object and looking up the method's id happen once, before the clock starts, so the
// loop measures Invoke with its argument setup and cleanup.
double RunNative(int calls, long long& sum) {
  CLSID clsid;
  IDispatch* d = nullptr;
  if (FAILED(CLSIDFromProgID(L"Trw.TestServer", &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&d))))
    Fail("creating the server from C++");
  LPOLESTR name = const_cast<LPOLESTR>(L"Add");
  DISPID id;
  if (FAILED(d->GetIDsOfNames(IID_NULL, &name, 1, 0x400, &id))) Fail("GetIDsOfNames");
  // Needs 64 bits: if Add returns the sum of its arguments, 100,000 calls total 5,000,150,000.
  sum = 0;
  double start = Now();
  for (int i = 1; i <= calls; ++i) {
    VARIANT args[2], result;
    args[1].vt = VT_I4;  // the first parameter last
    args[1].lVal = i;
    args[0].vt = VT_I4;
    args[0].lVal = 1;
    VariantInit(&result);
    // Two positional arguments and no named ones. They are plain VT_I4 values that own nothing, so
    // only the result is cleared after the call.
    DISPPARAMS p = {args, nullptr, 2, 0};
    if (FAILED(d->Invoke(id, IID_NULL, 0x400, DISPATCH_METHOD, &p, &result, nullptr, nullptr))) Fail("Invoke");
    sum += result.lVal;
    VariantClear(&result);
  }
  double seconds = Now() - start;
  d->Release();
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = bench::SizeArg(argc, argv, 100000, 100);
  BindLangLibrary();
  TErrorWindowHooks hooks;
  // Whichever window the run-time asks for, it gets the same list, so compile and run messages
  // both end up where Fail looks.
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  InstallBridges();
  if (!InitBuiltins()) Fail("built-ins");
  InstallTextReader();
  InstallDirectInterpreter();
  // COM must be started on this thread before RunNative calls CoCreateInstance.
  CoInitialize(nullptr);
  RegisterServer();

  std::printf("com_bench: %d calls of a two-argument method of the in-process test server\n", calls);
  for (int run = 0; run < 3; ++run) {
    std::string sum;
    long long native = 0;
    double language = RunProgram(calls, sum);
    double cpp = RunNative(calls, native);
    // The two sums are printed side by side, not compared: both loops pass the same arguments, so
    // a difference means that the sides did not do the same work.
    std::printf("  compiled program %7.3f s (sum %s)   C++ Invoke %7.3f s (sum %lld)   ratio %.2f (goal 3)\n", language,
                sum.c_str(), cpp, native, cpp > 0 ? language / cpp : 0.0);
  }
  CoUninitialize();
  DoneBuiltins();
  return 0;
}
