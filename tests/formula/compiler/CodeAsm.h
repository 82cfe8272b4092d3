#pragma once
// Byte code written by hand, for what the compiler does not write yet (formula
// functions with their parameter transfers) and for damaged code: nodes,
// references, statements and a code container built in memory.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/TTypedValue.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"

namespace casm {

struct Code {
  std::vector<uint8_t> b;
  Code() = default;
  Code(std::initializer_list<int> bytes) {
    for (int x : bytes) b.push_back(uint8_t(x));
  }
  Code& U8(int v) { return b.push_back(uint8_t(v)), *this; }
  Code& U16(int v) { return U8(v & 0xff).U8((v >> 8) & 0xff); }
  Code& U32(uint32_t v) { return U16(int(v & 0xffff)).U16(int(v >> 16)); }
  Code& Add(const Code& c) { return b.insert(b.end(), c.b.begin(), c.b.end()), *this; }
  uint32_t Size() const { return uint32_t(b.size()); }
};
inline Code operator+(Code a, const Code& c) { return a.Add(c); }

inline Code Ref(int cls, uint32_t n) { return Code{cls}.U32(n); }
inline Code Num(long double x) {
  Code c{kNodeSingle, kTypeNumber, kOperandConst, 0, kTypeNumber};
  uint8_t bytes[16] = {};
  memcpy(bytes, &x, 10);
  for (int i = 0; i < 10; ++i) c.U8(bytes[i]);
  return c;
}
inline Code Str(const std::string& utf8) {
  std::string s = trw::Utf8ToAnsi(utf8);
  Code c{kNodeSingle, kTypeString, kOperandConst, 0, kTypeString};
  c.U8(int(s.size()));
  for (char ch : s) c.U8(uint8_t(ch));
  return c;
}
// A local (0) or common (1) variable as an expression.
inline Code Var(uint32_t n, int type = 0, int cls = kRefLocal) {
  return Code{kNodeSingle, type, kOperandVar} + Ref(cls, n);
}
inline Code Bin(int op, int type, const Code& l, const Code& r) {
  return Code{kNodeBinary, type, kOperandNode, op, kOperandNode} + l + r;
}
inline Code Record(int kind, int index, int type, int count) {
  return Code{kind}.U16(index).U8(type).U16(count);
}
// A call of formula function index as an expression, then its arguments.
inline Code CallF(int index, int type, std::vector<Code> args) {
  Code c = Code{kNodeSingle, type, kOperandCall} + Record(kCallFormulaFunc, index, type, int(args.size()));
  for (const Code& a : args) c.Add(a);
  return c;
}
inline Code ByVal(int type, const Code& node) { return Code{kArgByValue, type} + node; }
inline Code ByRef(int type, const Code& ref) { return Code{kArgByRef, type} + ref; }

// Statements (no positions).
inline Code Assign(const Code& node, const Code& ref) { return Code{kOpAssign, 0, 0} + node + ref; }
inline Code CallStmt(int index, std::vector<Code> args) {
  Code c = Code{kOpCall} + Record(kCallFormulaFunc, index, 0, int(args.size()));
  for (const Code& a : args) c.Add(a);
  return c;
}
inline Code TakeParam(uint32_t local) { return Code{kOpParam, 0, 0} + Ref(kRefLocal, local); }
inline Code GiveParam(uint32_t local, bool byRef) {
  return byRef ? Code{kOpParam, kParamCopyBack, 0} + Ref(kRefLocal, local) : Code{kOpParam, 2, 0};
}
inline Code SetResult(const Code& node) { return Code{kOpSetResult} + node; }
inline Code If(const Code& cond, const Code& then, const Code& otherwise) {
  uint32_t c = cond.Size(), t = then.Size(), e = otherwise.Size();
  return Code{kOpIf, e ? 1 : 0}.U32(c).U32(c + t).U32(c + t + e) + cond + then + otherwise;
}
// ДЛЯ (counter = first, last) with a step of 1 and no caption.
inline Code For(const Code& counter, const Code& first, const Code& last, const Code& body) {
  return Code{kOpLoop, kLoopFor}.U32(body.Size()) + first + counter + last + Num(1) + Code{0} + body;
}
inline Code End() { return Code{kOpEnd}; }

// A function: the parameters taken in order, the body, then the epilogue
// that empties the stack and hands back the by-reference parameters.
struct Function {
  std::string name;
  uint8_t result = 0;
  std::vector<uint8_t> locals;  // types; the parameters first
  std::vector<bool> byRef;      // per parameter
  Code body;
  bool quiet = false;
};

inline TFunctionCode* Build(const Function& f) {
  Code code;
  for (size_t i = 0; i < f.byRef.size(); ++i) code.Add(TakeParam(uint32_t(i)));
  code.Add(f.body);
  uint32_t exit = code.Size();
  code.U8(kOpExitPoint);
  for (size_t i = 0; i < f.byRef.size(); ++i) code.Add(GiveParam(uint32_t(i), f.byRef[i]));
  code.U8(kOpEnd);
  TFunctionCode* fn = TFunctionCode::Create(int32_t(code.Size()), int32_t(f.locals.size()), 0);
  memcpy(fn->Code, code.b.data(), code.Size());
  fn->ExitOffset = int32_t(exit);
  fn->ResultType = f.result;
  fn->NamesFlag = 1;
  fn->HiddenFlag = f.quiet;
  SetHeapPStr(fn->Name, PStr(trw::Utf8ToAnsi(f.name)));
  for (size_t i = 0; i < f.locals.size(); ++i) fn->Vars[i].type = f.locals[i];
  return fn;
}

// A container with the main code, its locals (types) and the functions.
inline TCodeFile* Container(const Code& main, const std::vector<uint8_t>& locals,
                            const std::vector<Function>& functions) {
  TCodeFile* file = NewObj<TCodeFile>();
  file->NamesFlag = 1;
  file->Program = file->CreateProgram(int32_t(main.Size()), int32_t(4 * locals.size()), 0, 0, 0);
  memcpy(file->Program->Code, main.b.data(), main.Size());
  for (size_t i = 0; i < locals.size(); ++i) {
    std::string name(1, char('A' + i));
    file->Program->Locals->Add(CreateCodeVariable(PStr(name), locals[i]));
  }
  for (const Function& f : functions) file->Functions.Insert(Build(f));
  SetCodeVersion(file, PStr(std::string(kCodeVersion)));
  return file;
}

}  // namespace casm
