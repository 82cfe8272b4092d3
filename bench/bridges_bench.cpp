// Two figures of the general built-ins, each beside the same work done from
// C++ in the same run:
//  - a compiled program builds an XML document of N elements, each with an
//    attribute, and saves it, beside the same XML session calls from C++;
//  - a compiled program sends M HTTP_ЗАПРОС to a small server in this process
//    with the answers going into a value list, beside envHttpRequest from C++.
// Prints figures; asserts nothing.
//
//   bridges_bench [--size N]   (N: the elements, 100,000; the requests are N / 100)
#include <windows.h>

#include "tests/outside/TinyHttpServer.h"

#include <cstdio>
#include <string>

#include "bench/BenchLayer.h"
#include "bridges/Bridges.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/UiText.h"
#include "core/XmlSession.h"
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

TErrorList gMessages;

[[noreturn]] void Fail(const char* what) {
  std::printf("bridges_bench: %s failed\n", what);
  for (int i = 0; i < gMessages.Count(); ++i) std::printf("  message: %s\n", trw::AnsiToUtf8(gMessages.At(i)->Text).c_str());
  std::exit(1);
}

// The seconds of a compiled run of the UTF-8 text.
double RunProgram(const std::string& text) {
  gMessages.Clear();
  TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    c->AddLine(PStr(trw::Utf8ToAnsi(text.substr(at, end - at))));
    at = end + 1;
  }
  c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
  SetWholeTextIsFormula(c, true);
  if (!CompileFormula(c)) Fail("compile");
  TFormulaProgram* program = TFormulaProgram::Create(nullptr, c->Code);
  c->Code = nullptr;
  delete c;
  program->NoWait = 1;
  double start = Now();
  bool ok = RunModule(program);
  double seconds = Now() - start;
  if (!ok) Fail("compiled run");
  delete program;  // its resources close the XML session
  return seconds;
}

std::string TempFile(const char* name) {
  char t[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, t);
  return std::string(t) + name;
}

double XmlProgram(int elements, const std::string& file) {
  return RunProgram("К = XML_СОЗДАТЬ_ФАЙЛ(\"" + trw::AnsiToUtf8(file) + "\", \"\", \"r\")\n"
                    "ЦИКЛ ДЛЯ (Ш = 1, " + std::to_string(elements) + ")\n"
                    "  XML_ДОБАВИТЬ_УЗЕЛ(К, \"e\")\n  XML_ЗАП_АТРИБУТ(К, \"n\", Ш)\n  П = XML_ПЕРЕЙТИ(К, ВВЕРХ)\n"
                    "КОНЕЦ_ЦИКЛА\nС = XML_СОХРАНИТЬ_ФАЙЛ(К)\nXML_ЗАКРЫТЬ_ФАЙЛ(К)");
}

double XmlNative(int elements, const std::string& file) {
  double start = Now();
  TXmlSession* s = TXmlSession::Create();
  if (!s) Fail("XML session");
  PStr cursor;
  bool flag = false;
  if (s->CreateFile(PStr(file), PStr(), PStr("r"), PStr(), cursor)) Fail("CreateFile");
  for (int i = 1; i <= elements; ++i) {
    if (s->InsertNode(cursor, PStr("e"), -1) || s->PutAttr(cursor, PStr("n"), std::to_string(i).c_str()) ||
        s->Move(cursor, 2, PStr(), -1, flag))
      Fail("an element from C++");
  }
  if (s->SaveFile(cursor, PStr(), PStr(), flag) || !flag) Fail("SaveFile");
  s->CloseFile(cursor);
  delete s;
  return Now() - start;
}

double HttpProgram(int requests, const std::string& url) {
  return RunProgram("ЦИКЛ ДЛЯ (Ш = 1, " + std::to_string(requests) + ")\n  Р = HTTP_ЗАПРОС(\"" + url +
                    "\", \"\", \"$ответ\")\nКОНЕЦ_ЦИКЛА");
}

double HttpNative(int requests, const std::string& url) {
  std::string answer;
  auto put = [](void* context, const char*, const char* text) -> int {
    *static_cast<std::string*>(context) = text;
    return 1;
  };
  double start = Now();
  for (int i = 0; i < requests; ++i) {
    PStr error;
    if (!EnvHttpRequest(url.c_str(), PStr(), PStr("$ответ"), put, nullptr, nullptr, &answer, error, nullptr, 301, 302))
      Fail("envHttpRequest from C++");
  }
  return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int elements = bench::SizeArg(argc, argv, 100000, 100);
  const int requests = elements / 100;
  BindLangLibrary();
  TErrorWindowHooks hooks;
  hooks.Find = [](bool, bool) { return &gMessages; };
  SetErrorWindowHooks(hooks);
  InstallBridges();
  if (!InitBuiltins()) Fail("built-ins");
  InstallTextReader();
  InstallDirectInterpreter();
  if (!LoadEnvLibrary()) Fail("the environment library");
  TinyHttpServer server;
  std::string file = TempFile("bridges_bench.xml"), url = server.Url("/hello");

  std::printf("bridges_bench: an XML document of %d elements with attributes; %d HTTP requests\n", elements, requests);
  for (int run = 0; run < 3; ++run) {
    double program = XmlProgram(elements, file), native = XmlNative(elements, file);
    std::printf("  XML   compiled program %7.3f s   C++ session %7.3f s   ratio %.2f (goal 2)\n", program, native,
                native > 0 ? program / native : 0.0);
    double httpProgram = HttpProgram(requests, url), httpNative = HttpNative(requests, url);
    std::printf("  HTTP  compiled program %7.3f s   C++ envHttpRequest %7.3f s   ratio %.2f (goal 1.2)\n", httpProgram,
                httpNative, httpNative > 0 ? httpProgram / httpNative : 0.0);
  }
  DeleteFileA(file.c_str());
  DoneBuiltins();
  return 0;
}
