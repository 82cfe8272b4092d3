// СОЗДАТЬ_ДШК(text, text, number): the two texts and the whole number go to
// the library's entry as they are; its answer is the result, -1 without the
// library or its entry and -2 when the call broke down inside it.
#include "formula/builtins/AztecCode.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/OutsideCall.h"
#include "core/PStr.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"

using namespace builtins;

namespace {

// Runs the bar code call from its argument record to its numeric answer. Interpret fills the
// record from formula text; for compiled code, Compile emits the three values and Load reads them
// back in the same order. The run routine passes the record to CallLibrary and stores the answer.
// A failed library call is no run-time error: the routine still returns true, and the program has
// to look at the number.
const char* const kLibraryName = "VAztecBarCode.dll";
const char* gLibraryName = kLibraryName;

struct TAztecArgs {
  unsigned char text1[256], text2[256];
  unsigned char number[10];
};
// Byte arrays need no padding, so 256 + 256 + 10 gives 522.
static_assert(sizeof(TAztecArgs) == 522);

bool Interpret(TModuleBase* context, void* args) {
  auto& a = *static_cast<TAztecArgs*>(args);
  TFormulaModule* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, a.text1, kTypeString) && ExpectChar(m, ',') &&
         EvalArgOfType(m, a.text2, kTypeString) && ExpectChar(m, ',') && EvalNumberArg(m, a.number) &&
         ExpectChar(m, ')');
}

bool Compile(TFormulaCompiler* c, TCompileBuffer* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') && CompileExprOfType(c, b, kTypeNumber) &&
         ExpectChar(c, ')');
}

bool Load(TModuleBase* context, void* args) {
  auto& a = *static_cast<TAztecArgs*>(args);
  return LoadValue(context, a.text1, 256, kTypeString) && LoadValue(context, a.text2, 256, kTypeString) &&
         LoadValue(context, a.number, 10, kTypeNumber);
}

int32_t CallLibrary(const TAztecArgs& a) {
  using TEntry = int32_t(__stdcall*)(const char*, const char*, int32_t);
  // A text has at most 255 characters after its length byte, so 256 bytes also hold the closing
  // zero.
  char text1[256], text2[256];
  PStrToCStr(text1, a.text1);
  PStrToCStr(text2, a.text2);
  const int32_t number = WholeNumber32(Num(a.number));
  // From here to FPModeRestore there must be no early return, or the program would go on in the
  // outside floating-point mode.
  FPModeOutside();
  // Stays -1 unless the library loads and the entry is found.
  int32_t answer = -1;
  if (HMODULE library = LoadLibrarySilent(gLibraryName)) {
    if (auto entry = reinterpret_cast<TEntry>(
            reinterpret_cast<void*>(GetProcAddress(library, "CreateAztecBarCodeFiles")))) {
      if (!CallOutside([&] { answer = entry(text1, text2, number); })) answer = -2;
    }
    // Balances the load on each path, also when the entry is missing or the call broke down.
    FreeLibrary(library);
  }
  FPModeRestore();
  return answer;
}

}  // namespace

bool builtins::RunCreateAztecCode(TModuleBase*, void* args, void* result, uint8_t*) {
  SetNum(result, CallLibrary(*static_cast<TAztecArgs*>(args)));
  return true;
}

bool builtins::RegisterAztecCodeGroup() {
  return RegisterArgGroup(79, Interpret, Compile, Load, sizeof(TAztecArgs));
}

// Only the pointer is kept, so the string must outlive the calls that use it.
void builtins::SetAztecLibraryName(const char* fileName) { gLibraryName = fileName ? fileName : kLibraryName; }
