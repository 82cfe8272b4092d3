/*
 * Turns the declared input and output graphs of a formula into pieces of code kept by name in the
 * InputGraphs and OutputGraphs lists of the compiled code. The text of a graph is handed to the
 * shared reader, compiled into a borrowed buffer and copied from there into a list entry. An input
 * graph may also name a handler function, whose signature is checked before its number is appended
 * to the code. The first error is reported at the reader's position and ends the work on that
 * graph with false.
 */
#include "formula/compiler/Graphs.h"

#include "core/TByteBlock.h"
#include "core/UiText.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/Libraries.h"
#include "formula/runtime/ErrorReport.h"

using C = TFormulaCompiler;

namespace {

PStr Text(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return t;
}

// The reader's position is copied to the compiler first, so that the report points at where
// reading stopped.
void Syntax(C* c, const PStr& text) {
  c->ReaderLine = ReaderLineNo();
  c->ReaderColumn = ReaderPos();
  ReportSyntaxError(c, text);
}

void Quoted(PStr& t, const unsigned char* name) {
  PStr shown;
  DisplayName(name, shown);
  AppendChars(t, " \"");
  AppendChars(t, shown.View());
  AppendChars(t, "\"");
}

// "name: text", with %s replaced by what.
void NamedText(C* c, const unsigned char* name, uint16_t text, std::string_view what = {}) {
  PStr shown;
  DisplayName(name, shown);
  std::string t(Text(text).View());
  size_t p = t.find("%s");
  if (p != std::string::npos) t.replace(p, 2, what);
  PStr out(shown.View());
  AppendChars(out, ": ");
  AppendChars(out, t);
  Syntax(c, out);
}

std::string TypeKeyword(uint8_t type) {
  static const struct {
    uint8_t type;
    uint16_t text;
  } kWords[] = {{kTypeString, 17130}, {kTypeNumber, 17131}, {kTypeDate, 17132}, {kTypeTime, 17133},
                {kTypeLogical, 17134}, {8, 17138}, {10, 17139}, {9, 17140}, {11, 17141},
                {12, 17142}, {13, 17143}, {14, 10294}, {16, 23500}, {17, 22198}, {18, 22236},
                {19, 17293}, {20, 17314}};
  for (auto& w : kWords)
    if (w.type == type) return std::string(Text(w.text).View());
  return {};
}

// The text on the reader's line 0, single-line, for a graph.
void ReadFrom(C* c, const std::string& text) {
  c->MultiLine = 0;
  SetReaderText(PStr(text), 0);
}

// The list owns the graph once Insert succeeds; until then it is deleted here. The block is
// shared, and ReleaseShared gives up only this function's hold on it. The index is asked of the
// list afterwards, not assumed to be the last.
bool AddGraph(TNamedValueList& list, const unsigned char* name, uint8_t type, uint16_t flags,
              TCompileBuffer* code, int32_t* index) {
  TByteBlock* block = TByteBlock::Create(code->Data(), code->Size());
  TGraphCode* g = block ? TGraphCode::Create(name, type, flags, block) : nullptr;
  ReleaseShared(block);
  if (!g || !list.Insert(g)) {
    delete g;
    return false;
  }
  if (index) *index = list.IndexOf(g);
  return true;
}

// A formula function (or method of objectType) of the library, marked used.
TFunctionDecl* FindHandler(C* c, const unsigned char* libName, const unsigned char* name, uint8_t objectType) {
  // The library has to be attached before the search, or its functions might not be among the
  // symbols yet.
  if (libName && libName[0] && !AttachLibrary(c, libName, kAttachGraph)) return nullptr;
  TSymbolEntry* e;
  int32_t at;
  if (!FindSymbol(c->Root()->Symbols, name, e, at) && !FindSymbol(c->Symbols, name, e, at)) {
    PStr t = Text(22044);
    Quoted(t, name);
    Syntax(c, t);
    return nullptr;
  }
  uint8_t wanted = objectType ? kIdFormulaMethod : kIdFormulaFunc;
  // The entry's kind is checked before Decl is cast, as other kinds of symbol are not known to
  // carry a TFunctionDecl. Below, a set f means a method of the wrong object type, and only then
  // is the wanted type named in the message.
  auto* f = e->Kind == wanted ? static_cast<TFunctionDecl*>(e->Decl) : nullptr;
  if (!f || (objectType && f->ObjectType != objectType)) {
    PStr t = Text(22040);
    Quoted(t, name);
    AppendChars(t, " ");
    AppendChars(t, Text(22041).View());
    AppendChars(t, " ");
    AppendChars(t, Text(objectType ? 22339 : 22042).View());
    if (f) {
      AppendChars(t, " ");
      AppendChars(t, TypeKeyword(objectType));
    }
    Syntax(c, t);
    return nullptr;
  }
  return f;
}

bool WriteFunctionNumber(C* c, TCompileBuffer* b, TFunctionDecl* f) {
  // Marking comes before Number is read because it works with the function count and may settle
  // the number.
  MarkFunctionUsed(f, *c->Scope.FunctionCount);
  return b->AppendU16(uint16_t(f->Number));
}

}  // namespace

// Reads just the name and the character after it: "!" or "[" makes it an index variable, so A[1]
// needs A to be a common index, and a plain common A is an error. DeclMode 2 declares a common
// variable, 1 does not, and other values follow kOptInputsCommon. When nothing is to be declared
// the name is still checked, and resolving it is left to CompileVarRef.
bool DeclareGraphVariable(C* c, const TGraphDecl& g) {
  ReadFrom(c, g.Text);
  PStr name;
  bool atEnd = false;
  if (!SkipBlanksOrEnd(c, atEnd) || atEnd || !ReadSimpleIdent(c, name, 255)) {
    Syntax(c, Text(22227));
    return false;
  }
  bool index = ReaderPeek() == '!' || ReaderPeek() == '[';
  if (!index && ReaderPeek() == '.') {
    Syntax(c, Text(22227));
    return false;
  }
  bool global = g.DeclMode == 2 || (g.DeclMode != 1 && (c->Options & kOptInputsCommon));
  if (!global) return true;
  TSymbolEntry* e;
  int32_t at;
  if (!FindSymbol(c->Symbols, name, e, at))
    return index ? DeclareGlobalIndexVariable(c->Scope, name) : DeclareGlobalVariable(c->Scope, name, g.Type);
  if (e->Kind != (index ? kIdCommonIndex : kIdCommon)) {
    Syntax(c, Text(22227));
    return false;
  }
  return true;
}

// Kinds 1 and 3 store a variable reference, followed for kind 1 with Handler 2 by the number of
// the check function. Kind 4 stores a procedure number, or empty code without a handler. Kind 5
// attaches a library and adds no graph; other kinds succeed without doing anything. Each step runs
// only while ok holds, so the buffer is given back on every path.
bool CompileInputGraph(C* c, const TGraphDecl& g) {
  SetHeapPStr(c->GraphName, g.Name);
  TCompileBuffer* code = c->TakeBuffer();
  bool ok = code != nullptr;
  switch (g.Kind) {
    case 1: case 3:
      ok = ok && DeclareGraphVariable(c, g);
      // DeclareGraphVariable has moved the reader past the name, so the text is set again from its
      // start.
      if (ok) ReadFrom(c, g.Text);
      ok = ok && CompileVarRef(c, code, g.Type, 1);
      if (ok && g.Kind == 1 && g.Handler == 2)
        ok = CompileCheckFunctionRef(c, code, g.LibName, 0, g.Type, g.FuncName);
      ok = ok && AddGraph(c->Code->InputGraphs, g.Name, g.Type, 0, code, nullptr);
      break;
    case 4:
      if (ok && g.Handler == 2) ok = CompileProcedureRef(c, code, g.LibName, g.FuncName);
      ok = ok && AddGraph(c->Code->InputGraphs, g.Name, g.Type, 0, code, nullptr);
      break;
    case 5:
      ok = ok && AttachLibrary(c, g.LibName[0] ? static_cast<const unsigned char*>(g.LibName) : PStr(g.Text),
                               kAttachGraph);
      break;
    default:
      break;
  }
  c->GiveBuffer(code);
  return ok;
}

// True does not mean that a graph was added: a kind other than 2 passes with index still -1, once
// its text is found not to be blank.
bool CompileOutputGraph(C* c, const TGraphDecl& g, int32_t& index) {
  index = -1;
  SetHeapPStr(c->GraphName, g.Name);
  if (g.Text.find_first_not_of(" \t") == std::string::npos) {
    Syntax(c, Text(22226));
    return false;
  }
  if (g.Kind != 2) return true;
  ReadFrom(c, g.Text);
  TCompileBuffer* code = c->TakeBuffer();
  uint8_t type = 0;
  bool ok = code && CompileExpr(c, code, type);
  ok = ok && AddGraph(c->Code->OutputGraphs, g.Name, type,
                      IsConstantIndexElement(code->Data(), code->Size()) ? 1 : 0, code, &index);
  c->GiveBuffer(code);
  return ok;
}

bool IsConstantIndexElement(const uint8_t* code, int32_t size) {
  // {1, type, 2}, the reference {2 or 3, number}, then the index code.
  if (size < 10 || code[0] != kNodeSingle || code[2] != kOperandVar ||
      (code[3] != kRefIndexElem && code[3] != kRefCommonIndexElem))
    return false;
  // The reference takes bytes 3 to 7, its kind and a four-byte number. The size check above leaves
  // at least two bytes of index code, so index[0] and index[1] can be read.
  const uint8_t* index = code + 8;
  int32_t left = size - 8;
  // The whole rest is one constant whose value starts at `at`, its type before it.
  auto constantFills = [&](int32_t at) {
    // Without this test the type or length byte could lie past the end. A negative size means a
    // length byte leads the value: for a two-character string in the "!" form, at is 5 and n is 1
    // + 2 = 3, so left must be 8. Further bytes mean more than one constant.
    if (left <= at) return false;
    int n = ConstantValueSize(index[at - 1]);
    if (n < 0) n = 1 + index[at];
    return at + n == left;
  };
  if (index[0] == 0)  // "!" parts: one part, a constant {1}{0, type} value
    return left >= 5 && index[1] == 1 && index[2] == kOperandConst && index[3] == 0 && constantFills(5);
  // "[...]": one constant node {1, type, 1}{0, type} value
  return index[0] == 1 && left >= 6 && index[1] == kNodeSingle && index[3] == kOperandConst &&
         index[4] == 0 && constantFills(6);
}

// The handler must return a logical value and take one parameter, by reference and of the graph's
// type. All checks come before WriteFunctionNumber, so a refused function is neither marked used
// nor written.
bool CompileCheckFunctionRef(C* c, TCompileBuffer* b, const unsigned char* libName, uint8_t objectType,
                             uint8_t valueType, const unsigned char* funcName) {
  TFunctionDecl* f = FindHandler(c, libName, funcName, objectType);
  if (!f) return false;
  if (f->Kind != kTypeLogical) {
    NamedText(c, funcName, 22066);
    return false;
  }
  if (f->Params.Count != 1) {
    NamedText(c, funcName, 22067);
    return false;
  }
  auto* p = static_cast<TParameterDecl*>(f->Params.At(0));
  if (!p->ByRef || p->Kind != valueType) {
    NamedText(c, funcName, 22068, TypeKeyword(valueType));
    return false;
  }
  return WriteFunctionNumber(c, b, f);
}

bool CompileProcedureRef(C* c, TCompileBuffer* b, const unsigned char* libName, const unsigned char* funcName) {
  TFunctionDecl* f = FindHandler(c, libName, funcName, 0);
  if (!f) return false;
  // Kind is the type of the result, and 0 stands for none; a function that returns a value is
  // refused.
  if (f->Kind != 0) {
    NamedText(c, funcName, 22305);
    return false;
  }
  if (f->Params.Count != 3) {
    NamedText(c, funcName, 22306, "3");
    return false;
  }
  for (int32_t i = 0; i < 3; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    if (p->ByRef || p->Kind != kTypeString) {
      NamedText(c, funcName, 22340, TypeKeyword(kTypeString));
      return false;
    }
  }
  return WriteFunctionNumber(c, b, f);
}
