/*
 * Translates formula text into executable code in one pass, without a syntax tree. The driver
 * reads statement after statement, each parser writes its code into scratch buffers, and a
 * finished piece is appended to the buffer of whatever encloses it. Expressions go down from
 * CompileOr to CompilePrimary and come back up as operands carrying their code, static type and
 * depth. The reading position is state shared with the lexer, so each parser starts where the one
 * before it stopped. A failure is passed up as false, mostly after a message at the place where it
 * arose. FinishCompiledCode then joins the initial values of globals and the formula's code into
 * one program, which SaveCompiledCode has written to a file.
 */
#include "formula/compiler/Compiler.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/Libraries.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/ObjectNames.h"

//--- The compiler object

TFormulaCompiler::~TFormulaCompiler() {
  // A compiler with a parent borrows these three from the root (see InitShared), so freeing them
  // here would pull them from under the whole compile.
  if (!ParentCompiler) {
    delete Code;
    delete Libraries;
    delete Overridden;
  }
  delete Symbols;
  // The scope is destroyed after this body and must not keep a pointer to the freed table.
  Scope.Table = nullptr;
  for (TCompileBuffer* b : spare_) delete b;
}

// Only the main role creates the code file, the library list and the list of overridden names. The
// program made here has a code size of 0: it is a placeholder that lets the checks of
// Code->Program in CompileFormula and FinishCompiledCode pass until the real one replaces it.
bool TFormulaCompiler::Init(TUiObject* owner, uint8_t role) {
  InstallTextReader();
  if (!Setup(owner, PStr("COMPILER"), 3, nullptr)) return false;
  Role = role;
  Symbols = new (std::nothrow) TSymbolTable;
  if (!Symbols) return false;
  if (role == kMain) {
    Code = NewObj<TCodeFile>();
    Libraries = new (std::nothrow) TLibraryList;
    Overridden = new (std::nothrow) std::vector<std::string>;
    if (!Code || !Libraries || !Overridden ||
        !(Code->Program = Code->CreateProgram(0, 8191, 8191, 8191, 8191)))
      return false;
  }
  Scope.Table = Symbols;
  Scope.Module = this;
  // The counters are reached through pointers so that InitShared can turn them to the root's. A
  // compiler without a parent counts in its own fields.
  Scope.CommonCount = &commonCount_;
  Scope.CommonIndexCount = &commonIndexCount_;
  Scope.FunctionCount = &functionCount_;
  return FillPredefinedSymbols(Symbols);
}

TFormulaCompiler* TFormulaCompiler::Create(TUiObject* owner, uint8_t role) {
  TFormulaCompiler* c = NewObj<TFormulaCompiler>();
  // Init may stop half way, so the partly built object is deleted; with a failed allocation c is
  // null and the delete does nothing.
  if (!c || !c->Init(owner, role)) {
    PStr text;
    PStrFromResId(22033, text);
    ReportFatalNoModule(text);
    delete c;
    return nullptr;
  }
  return c;
}

bool TFormulaCompiler::InitShared(TFormulaCompiler* parent, uint8_t role) {
  if (!Init(parent->Owner, role)) return false;
  ParentCompiler = parent;
  // Everything shared comes from the root and not from the direct parent, so a compiler nested
  // several levels deep works on the same code file, libraries and options as the first one.
  TFormulaCompiler* root = parent->Root();
  Code = root->Code;
  Libraries = root->Libraries;
  Overridden = root->Overridden;
  Flags = root->Flags;
  Options = root->Options;
  StackBlockSize = root->StackBlockSize;
  Progress = root->Progress;
  // Globals, common index variables and functions are numbered across the whole compile, so these
  // counters are the root's. The counts of local variables stay with this compiler, as its locals
  // are its own.
  Scope.CommonCount = &root->commonCount_;
  Scope.CommonIndexCount = &root->commonIndexCount_;
  Scope.FunctionCount = &root->functionCount_;
  // Built-ins a library overrides are not seen under their names any more.
  for (const std::string& name : *Overridden) {
    TSymbolEntry* e;
    int32_t at;
    // Only an entry that is still a built-in function is taken out. If the name already stands for
    // something else in this table, it stays.
    if (FindSymbol(Symbols, PStr(name), e, at) && e->Kind == kIdBuiltinFunc) Symbols->AtFree(at);
  }
  return true;
}

void TFormulaCompiler::GetPosition(TErrorMessage& message) {
  TFormulaModule::GetPosition(message);
  if (message.Line > 0) message.Line += LineBase;
}

// A result of false means that the compile has to end. The stop is noted in this compiler and in
// the root, and from then on the method answers false without asking the window again. Without a
// progress window there is nobody to ask, and the compile goes on.
bool TFormulaCompiler::ShowProgress(const unsigned char* status, int32_t total, int32_t current) {
  if (Stopped) return false;
  if (!Progress) return true;
  PStr file;
  PStrFromHeap(SourceName, file);
  if (!Progress->Update(file, status, total, current)) Root()->Stopped = Stopped = true;
  return !Stopped;
}

bool TFormulaCompiler::ShowProgressText(uint16_t status, int32_t total, int32_t current) {
  PStr text;
  if (status) PStrFromResId(status, text);
  return ShowProgress(text, total, current);
}

namespace {
TCompileProgressMaker gProgressMaker = nullptr;
}

void SetCompileProgressMaker(TCompileProgressMaker maker) { gProgressMaker = maker; }

TCompileProgress* OpenCompileProgress(bool shown, bool waitAtEnd) {
  // The result is null when no maker was set, which ShowProgress and CloseCompileProgress both
  // accept. Waiting at the end is asked for only together with a shown window.
  return gProgressMaker ? gProgressMaker(shown, shown && waitAtEnd) : nullptr;
}

void CloseCompileProgress(TCompileProgress*& progress) {
  if (!progress) return;
  // Finish comes before the delete because it needs the living object. The caller's pointer is
  // cleared, so a second close does nothing.
  progress->Finish();
  delete progress;
  progress = nullptr;
}

TCompileBuffer* TFormulaCompiler::TakeBuffer() {
  // The buffer given back last is reused first. Spares were emptied by GiveBuffer, so what the
  // caller gets holds no bytes, though its capacity may already be large.
  if (!spare_.empty()) {
    TCompileBuffer* b = spare_.back();
    spare_.pop_back();
    return b;
  }
  TCompileBuffer* b = nullptr;
  // The high half of the options is the starting size: 0x0400 there asks for 1024 bytes, and a
  // value below 256 is raised to 256. On failure b stays null, with the error already reported, so
  // callers need only return false.
  NewCompileBuffer(int32_t(Options >> 16), b);
  return b;
}

void TFormulaCompiler::GiveBuffer(TCompileBuffer* b) {
  // Buf's destructor also comes here when its TakeBuffer failed, hence the null test.
  if (!b) return;
  b->Clear();
  spare_.push_back(b);
}

// With Markers at 0 CompileFormulaSection compiles from the first line on. With 1 it skips lines
// until one starts with the opening keyword.
void SetWholeTextIsFormula(TFormulaCompiler* c, bool on) { c->Markers = on ? 0 : 1; }

namespace {

using C = TFormulaCompiler;

// A scratch buffer that goes back to the compiler's spares.
struct Buf {
  C* c;
  TCompileBuffer* b;
  explicit Buf(C* owner) : c(owner), b(owner->TakeBuffer()) {}
  // Gives back whichever buffer is held at this moment. Binary, Unary and others swap b between
  // two Buf objects to pass code on without copying, and each buffer still returns to the spares
  // exactly once.
  ~Buf() { c->GiveBuffer(b); }
  // A copy would return the same buffer twice, and two later users would then write into one
  // block.
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  bool ok() const { return b != nullptr; }
};

// An operand as the levels hand it up: its body, kind and static type, and
// the depth of its code: how many expression nodes the executor evaluates one
// within the other (in calls of its own) to get its value.
struct Operand {
  Buf buf;
  // With kOperandNode the bytes in buf already begin with a node head. With any other kind they
  // are a bare body, and AppendAsNode has to write the head from type and kind first.
  uint8_t kind = 0;
  // Zero means that the type is not known while compiling; TypesCompatible lets it pass beside any
  // other.
  uint8_t type = 0;
  int32_t depth = 0;
  explicit Operand(C* c) : buf(c) {}
};
// The depth of an operand written as a whole node (AppendAsNode).
int32_t NodeDepth(const Operand& o) { return o.kind == kOperandNode ? o.depth : o.depth + 1; }

// Messages carry the reading position at which they arise.
void Here(C* c) {
  c->ReaderLine = ReaderLineNo();
  c->ReaderColumn = ReaderPos();
}

void Syntax(C* c, const PStr& text) {
  Here(c);
  ReportSyntaxError(c, text);
}

// The end of an operand just read, before any look for what follows it.
void OperandEnds(C* c) {
  c->OperandEndLine = ReaderLineNo();
  c->OperandEndColumn = ReaderPos();
}
// Here, or at the end of the statement's last operand when the reader has
// since gone on to a later line only looking for an operator.
void AfterOperand(C* c) {
  Here(c);
  if (c->OperandEndLine >= c->StatementLine && c->OperandEndLine > 0 && c->OperandEndLine < c->ReaderLine) {
    c->ReaderLine = c->OperandEndLine;
    c->ReaderColumn = c->OperandEndColumn;
  }
}

struct Msg {
  // The message is put together in one short string. Methods that add a text, a name or a quoted
  // name set a blank before it unless the message is still empty; raw and pair bring their own
  // punctuation.
  PStr t;
  Msg& text(uint16_t n) {
    if (t[0]) AppendChars(t, " ");
    AppendText(t, n);
    return *this;
  }
  Msg& raw(std::string_view s) {
    AppendChars(t, s);
    return *this;
  }
  Msg& name(const unsigned char* n) {
    if (t[0]) AppendChars(t, " ");
    AppendChars(t, std::string_view(reinterpret_cast<const char*>(n + 1), n[0]));
    return *this;
  }
  Msg& quoted(const unsigned char* n) {
    if (t[0]) AppendChars(t, " ");
    AppendChars(t, "\"");
    AppendChars(t, std::string_view(reinterpret_cast<const char*>(n + 1), n[0]));
    AppendChars(t, "\"");
    return *this;
  }
  Msg& type(uint8_t ty) {
    PStr n;
    TypeName(ty, n);
    return name(n);
  }
  Msg& pair(uint8_t a, uint8_t b) {
    PStr n;
    TypePairText(a, b, n);
    AppendChars(t, ": ");
    // Cut at 255 characters, the most that the length byte of a short string can count.
    PStrAppendMax(t, 255, n);
    return *this;
  }
};

// Errors about the types of operands already read.
void Mismatch(C* c, uint8_t a, uint8_t b) {
  AfterOperand(c);
  ReportSyntaxError(c, Msg().text(22046).pair(a, b).t);
}
void BadOperation(C* c, uint8_t type) {
  AfterOperand(c);
  ReportSyntaxError(c, Msg().text(22049).type(type).t);
}
// "Идентификатор X не является <what>"; with quotes or without.
void NotA(C* c, const unsigned char* name, bool quote, uint16_t what) {
  Msg m;
  m.text(22040);
  quote ? m.quoted(name) : m.name(name);
  Syntax(c, m.text(22041).text(what).t);
}
void Unknown(C* c, const unsigned char* name) { Syntax(c, Msg().text(22044).quoted(name).t); }

bool IsObjectType(uint8_t t) { return t >= kTypeFirstObject && t <= kTypeLastObject; }
// The range test needs the kinds from kIdLocal to kIdCommonIndex to stand next to each other. A
// kind inserted between them would count as a variable here and in the other range tests on kinds.
bool IsVariableKind(uint8_t k) { return (k >= kIdLocal && k <= kIdCommonIndex) || k == kIdRequisite || k == kIdDefinition; }

// A function's or library's compiler sees the globals, constants and formula
// functions of the whole compile, which live in the main compiler's table.
bool SharedKind(uint8_t k) {
  return k == kIdCommon || k == kIdCommonIndex || k == kIdFormulaMethod || k == kIdFormulaFunc ||
         k == kIdConstant;
}

// Any entry of the name: a member after "." is looked up so.
TSymbolEntry* LookupAny(C* c, const unsigned char* name, int32_t* at = nullptr) {
  TSymbolEntry* e = nullptr;
  int32_t i = 0;
  bool found = FindSymbol(c->Symbols, name, e, i);
  // The position is that of this compiler's own table, even when the root's entry is returned
  // below, because a new variable is inserted into the own table.
  if (at) *at = i;
  C* root = c->Root();
  TSymbolEntry* shared;
  int32_t j;
  // A shared entry of the root wins over an own entry of the same name. Other entries of the root,
  // such as the main formula's local variables, are passed over, so a function cannot reach them
  // by name.
  if (root != c && FindSymbol(root->Symbols, name, shared, j) && SharedKind(shared->Kind)) return shared;
  return found ? e : nullptr;
}

// A name on its own. Outside a method a built-in method has no object to be
// called on, so its name is free for a variable (a blank's field "ВСЕГО"),
// kept among the shadows, as the interpreter reads such a name.
TSymbolEntry* Lookup(C* c, const unsigned char* name, int32_t* at = nullptr) {
  TSymbolEntry* e = LookupAny(c, name, at);
  if (!e || e->Kind != kIdBuiltinMethod || IsObjectType(c->CurrentObjectType())) return e;
  // The table's place for this name is taken by the built-in method, so -1 is handed out instead
  // of an index a new entry could be inserted at.
  if (at) *at = -1;
  TSymbolEntry* shadow;
  int32_t i;
  return FindSymbol(c->Scope.Shadows.get(), name, shadow, i) ? shadow : nullptr;
}

// The static type that the name has as an operand. A requisite counts as a string whatever its
// declaration says, an index variable as a whole has no type, and an entry without a declaration
// gives 0.
uint8_t ValueTypeOf(TSymbolEntry* e) {
  switch (e->Kind) {
    case kIdRequisite: return kTypeString;
    case kIdDefinition: return kTypeNone;
    case kIdIndex: case kIdCommonIndex: return kTypeNone;
    default: return e->Decl ? e->Decl->Kind : 0;
  }
}

// Operand body wrapped as a complete node unless it already is one.
bool AppendAsNode(TCompileBuffer* out, const Operand& o) {
  if (o.kind != kOperandNode && !WriteNodeHead(*out, o.type, o.kind)) return false;
  return o.buf.b->AppendTo(out);
}

bool CodeFits(C* c, const Operand& o);

// Joins two operands into left. The head states the kinds of both sides, so the two bodies follow
// it without heads of their own. The node is built in a scratch buffer, because the head must
// stand before bytes that already exist, and is then swapped into left.
bool Binary(C* c, Operand& left, uint8_t op, Operand& right, uint8_t type) {
  Buf node(c);
  if (!node.ok() || !WriteBinaryHead(*node.b, type, left.kind, op, right.kind) ||
      !left.buf.b->AppendTo(node.b) || !right.buf.b->AppendTo(node.b))
    return false;
  std::swap(left.buf.b, node.b);
  left.kind = kOperandNode;
  left.type = type;
  // The deeper side decides: operands of depth 0 and 2 make a node of depth 3.
  left.depth = 1 + std::max(left.depth, right.depth);
  return CodeFits(c, left);
}

// Wraps the operand in a call record for a unary operation. Unlike Binary it writes the operand as
// a complete node, and the result is a bare call body that still needs a head when it is appended
// somewhere.
bool Unary(C* c, Operand& o, uint16_t op, uint8_t type) {
  Buf call(c);
  if (!call.ok() || !WriteCallRecord(*call.b, kCallUnary, op, type, 0) || !AppendAsNode(call.b, o))
    return false;
  std::swap(o.buf.b, call.b);
  // Must come before kind is changed, since NodeDepth reads the operand's old kind to decide
  // whether a node head adds a level.
  o.depth = NodeDepth(o);
  o.kind = kOperandCall;
  o.type = type;
  return CodeFits(c, o);
}

//--- Names

enum : uint8_t { kFormLibrary = 0, kFormPlain = 1, kFormIndex = 2, kFormMember = 3 };

// Positions count from 1, with the line's length in byte 0. Past the end the answer is 0, which
// equals no character the callers compare with, so looking one character ahead needs no check of
// its own.
uint8_t CharAt(uint16_t pos) {
  const unsigned char* line = ReaderLine();
  return pos <= line[0] ? line[pos] : 0;
}

// An unknown name ending in digits whose part before them is an index variable
// (or, asked, is to be one) is read as that variable's element: a "!" goes
// into the current line before the digits and the reader stands on it.
bool RecogniseIndexName(C* c, PStr& name) {
  // Applies only with the option on, to a name that has no entry and has no index mark after it
  // already.
  if (!(c->Options & kOptAutoIndex) || ReaderPeek() == '!' || ReaderPeek() == '[' || Lookup(c, name))
    return false;
  const unsigned char* line = ReaderLine();
  uint16_t end = ReaderPos(), at = end;
  while (at > 1 && line[at - 1] >= '0' && line[at - 1] <= '9') --at;
  // For X12 the reader stands behind the 2 and at goes back to the 1. The name is refused if no
  // digits end it, if no letter stands before them, or if the line already holds 255 characters,
  // which leaves no room for the "!".
  if (at == end || at == 1 || !IsIdentStart(line[at - 1]) || line[0] >= 255) return false;
  uint16_t start = at;
  while (start > 1 && IsIdentChar(line[start - 1])) --start;
  // Cut to 31 characters, the same limit under which index variables are declared elsewhere.
  PStr prefix(std::string_view(reinterpret_cast<const char*>(line + start), std::min(at - start, 31)));
  TSymbolEntry* e = Lookup(c, prefix);
  // A prefix that names something other than an index variable settles the matter without a
  // question.
  if (e && e->Kind != kIdIndex && e->Kind != kIdCommonIndex) return false;
  if (!e) {
    std::string key(prefix.View());
    auto& declined = c->Root()->DeclinedPrefixes;
    // A refused prefix is kept in the root for the whole compile, so the user is asked once per
    // prefix and not for each element. The list is kept sorted by the insertion below.
    if (std::find(declined.begin(), declined.end(), key) != declined.end()) return false;
    PStr question;
    PStrFromResId(22194, question);
    std::string text(question.View());
    for (std::string_view part : {name.View(), prefix.View()}) {
      // The first "%s" receives the full name, the next one the prefix.
      size_t p = text.find("%s");
      if (p != std::string::npos) text.replace(p, 2, part);
    }
    if (!AskYesNo(c->Owner, text, 3)) {
      declined.insert(std::lower_bound(declined.begin(), declined.end(), key), key);
      return false;
    }
  }
  PStr changed;
  // Copies the line with one character more. For "X12=1", with at 2, one character is kept, "!"
  // goes to position 2 and the four characters "12=1" follow, which makes "X!12=1" of length 6.
  changed.b[0] = uint8_t(line[0] + 1);
  memcpy(changed.b + 1, line + 1, at - 1);
  changed.b[at] = '!';
  memcpy(changed.b + at + 1, line + at, line[0] - at + 1);
  SetReaderText(changed, ReaderLineNo());
  // The reader now stands on the new "!", so the caller sees an ordinary index form, and name is
  // cut to the prefix to match.
  SetReaderPos(at);
  name = prefix;
  return true;
}

// Reads a name and sorts it by what follows. An index mark is left unread for CompileIndexCode,
// while a member is taken together with its dot. In the library form member receives the library's
// name. With simple set, reading stops after the name, so that in A!B!C the part B does not take
// the next "!" as its own index.
bool ReadCompilerName(C* c, PStr& name, int max, uint8_t& form, PStr& member, bool simple) {
  name = PStr();
  member = PStr();
  if (!SkipToToken(c)) return false;
  uint8_t ch = ReaderPeek();
  if (ch == '[' && !simple) {
    // A library-qualified name: its library is attached first.
    TryChar(c, '[');
    unsigned char lib[256] = {};
    uint8_t saved = c->ConstantMode;
    // While this is set, CompileBuiltinCall refuses functions that are not marked as constant, as
    // the library has to be known during the compile. The old value is put back because this can
    // happen inside another constant expression.
    c->ConstantMode = 1;
    bool ok = EvalArgOfType(c, lib, kTypeString);
    c->ConstantMode = saved;
    if (!ok || !ExpectChar(c, ']') || !AttachLibrary(c, lib, kAttachPrefix) || !ExpectChar(c, '.') ||
        !ParseSimpleIdent(c, name, max))
      return false;
    PStrFromHeap(lib, member);
    form = kFormLibrary;
    return true;
  }
  if (!IsIdentStart(ch)) {
    Syntax(c, Msg().text(22047).t);
    return false;
  }
  if (!ParseSimpleIdent(c, name, max)) return false;
  form = kFormPlain;
  if (simple) return true;
  if (RecogniseIndexName(c, name)) form = kFormIndex;
  uint8_t next = ReaderPeek();
  if (next == '!' || next == '[') {
    form = kFormIndex;
  } else if (next == '.' && IsIdentStart(CharAt(uint16_t(ReaderPos() + 1)))) {
    // A dot counts as a member mark only with the start of a name directly behind it; otherwise it
    // stays unread.
    SetReaderPos(uint16_t(ReaderPos() + 1));
    if (!ParseSimpleIdent(c, member, 255)) return false;
    form = kFormMember;
  }
  return true;
}

//--- Expressions

bool CompileOr(C* c, Operand& out, uint8_t expected);
bool CompileUnary(C* c, Operand& out, uint8_t expected);
bool CompilePrimary(C* c, Operand& out, uint8_t expected, bool simple);
bool ConstantOperand(Operand& out, uint8_t type, const void* value);

bool IndexTypeAllowed(uint8_t t) {
  // These are the types an index value may have. Type 0 is let through because it is not known
  // until the run.
  return t == 0 || t == kTypeNumber || t == kTypeString || t == kTypeDefinition || t == kTypeRequisite;
}

bool BadIndexType(C* c, uint8_t t) {
  Syntax(c, Msg().text(22062).raw(": ").type(t).t);
  return false;
}

// After an index variable's name: "!" parts or "[" expression "]".
bool CompileIndexCode(C* c, TCompileBuffer* b) {
  // Writes one of two layouts: a byte 1 and a complete node for the bracket form, or a byte 0, a
  // count and then kind and body of each part. A!1!2 gives 0, 2 and two constants.
  if (TryChar(c, '[')) {
    Operand e(c);
    if (!b->AppendByte(1) || !CompileOr(c, e, 0)) return false;
    if (!IndexTypeAllowed(e.type)) return BadIndexType(c, e.type);
    return AppendAsNode(b, e) && ExpectChar(c, ']');
  }
  if (!ExpectChar(c, '!') || !b->AppendByte(0)) return false;
  // The place of the count is kept as an offset, since the block may move when the parts make the
  // buffer grow. The count is filled in after the last part.
  int32_t countAt = b->Size();
  if (!b->AppendByte(0)) return false;
  int count = 0;
  do {
    Operand part(c);
    if (!CompilePrimary(c, part, 0, true)) return false;
    if (!IndexTypeAllowed(part.type)) return BadIndexType(c, part.type);
    // A part is stored with its kind alone, so a complete node does not fit here, and the count
    // has to fit in its byte.
    if (part.kind == kOperandNode || ++count > 255) {
      Syntax(c, Msg().text(22062).t);
      return false;
    }
    if (!b->AppendByte(part.kind) || !part.buf.b->AppendTo(b)) return false;
  } while (TryChar(c, '!'));
  b->Data()[countAt] = uint8_t(count);
  return true;
}

// A reference by name: no variable number exists, so the number field holds all ones and the name
// follows.
bool WriteNamed(TCompileBuffer* b, uint8_t refClass, const unsigned char* name) {
  return WriteVarRef(*b, refClass, 0xFFFFFFFFu) && b->AppendPStr(name);
}

}  // namespace

// For index variables this goes on to read the index from the text, so the reader must stand on
// "!" or "[" when it is called. The other kinds take nothing from the text.
bool EmitVarRef(C* c, TCompileBuffer* b, TSymbolEntry* e) {
  auto* v = static_cast<TVariableDecl*>(e->Decl);
  switch (e->Kind) {
    case kIdLocal: return WriteVarRef(*b, kRefLocal, uint32_t(v->Number));
    case kIdCommon: return WriteVarRef(*b, kRefCommon, uint32_t(v->Number));
    case kIdIndex:
      return WriteVarRef(*b, kRefIndexElem, uint32_t(v->Number)) && CompileIndexCode(c, b);
    case kIdCommonIndex:
      return WriteVarRef(*b, kRefCommonIndexElem, uint32_t(v->Number)) && CompileIndexCode(c, b);
    case kIdRequisite: return WriteNamed(b, kRefRequisite, e->Name());
    case kIdDefinition: return WriteNamed(b, kRefDefinition, e->Name());
    default: return false;
  }
}

bool EmitConstant(C* c, TCompileBuffer* b, const void* value, uint8_t type) {
  return WriteNodeHead(*b, type, kOperandConst) && WriteConstant(*b, type, value);
}

// Type 0 goes with everything, and strings, definitions and requisites go with one another. A
// string beside a date is refused, and so is a number beside a date.
bool TypesCompatible(uint8_t a, uint8_t b) {
  auto textual = [](uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; };
  return a == 0 || b == 0 || a == b || (textual(a) && textual(b));
}

namespace {

bool FuncArgsError(C* c) {
  Syntax(c, Msg().text(22036).t);
  return false;
}

// The arguments of a formula function or method, one per parameter.
bool CompileFuncArgs(C* c, TCompileBuffer* b, TFunctionDecl* f) {
  int n = f->Params.Count;
  // Without parameters there are no parentheses either; "()" is refused here
  // rather than later as a statement that starts with "(".
  if (n == 0) return !TryChar(c, '(') || FuncArgsError(c);
  if (!TryChar(c, '(')) return FuncArgsError(c);
  for (int i = 0; i < n; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    if (i > 0 && !TryChar(c, ',')) return FuncArgsError(c);
    // Each argument is led by two bytes, how it is passed and the parameter's type. A by-reference
    // argument is read as a variable and not as an expression; mark 2 selects the warning for a
    // loop counter handed to a function.
    uint8_t head[2] = {p->ByRef ? kArgByRef : kArgByValue, p->Kind};
    if (!b->Append(head, 2)) return false;
    bool ok = p->ByRef ? CompileVarRef(c, b, p->Kind, 2) : CompileExprOfType(c, b, p->Kind);
    if (!ok) return FuncArgsError(c);
  }
  if (!TryChar(c, ')')) return FuncArgsError(c);
  return true;
}

bool CompileFormulaFuncCall(C* c, TCompileBuffer* b, TSymbolEntry* e, uint8_t& type) {
  auto* f = static_cast<TFunctionDecl*>(e->Decl);
  // The function is noted as used before its number is written into the record, with the counter
  // that the whole compile shares.
  MarkFunctionUsed(f, *c->Scope.FunctionCount);
  type = f->Kind;
  return WriteCallRecord(*b, kCallFormulaFunc, uint16_t(f->Number), type, uint16_t(f->Params.Count)) &&
         CompileFuncArgs(c, b, f);
}

// A method called on an object variable (entry) or, without one, on the current object.
bool CompileMethodCall(C* c, TCompileBuffer* b, TSymbolEntry* object, TSymbolEntry* method,
                       uint8_t& type) {
  // The object's reference is built aside because the call record goes in front of it, and the
  // record cannot be written before the method is checked against the object's type.
  Buf ref(c);
  uint8_t objectType;
  if (!object) {
    objectType = c->CurrentObjectType();
    if (!IsObjectType(objectType)) {
      Syntax(c, Msg().text(22045).t);
      return false;
    }
    if (!WriteVarRef(*ref.b, kRefOwnObject, 0xFFFFFFFFu)) return false;
  } else if (object->Kind == kIdLocal || object->Kind == kIdCommon) {
    objectType = ValueTypeOf(object);
    if (!EmitVarRef(c, ref.b, object)) return false;
  } else {
    Syntax(c, Msg().text(22037).raw(" (").name(object->Name()).raw(")").t);
    return false;
  }
  uint32_t mask;
  uint16_t number;
  TFunctionDecl* f = nullptr;
  if (method->Kind == kIdBuiltinMethod) {
    auto* m = static_cast<TBuiltinMethodDecl*>(method->Decl);
    // A built-in method may belong to several object types, all in its mask. A formula method
    // belongs to one, which is turned into a mask so that the test below serves both.
    mask = m->TypeMask;
    number = m->Method;
    type = m->Kind;
  } else {
    f = static_cast<TFunctionDecl*>(method->Decl);
    MarkFunctionUsed(f, *c->Scope.FunctionCount);
    mask = ObjectTypeMask(f->ObjectType);
    number = uint16_t(f->Number);
    type = f->Kind;
  }
  if (!(mask & ObjectTypeMask(objectType))) {
    Syntax(c, Msg().text(22038).type(objectType).text(22039).name(method->Name()).t);
    return false;
  }
  if (!f) {
    if (!WriteCallRecord(*b, kCallBuiltinMethod, number, type, 0) || !ref.b->AppendTo(b)) return false;
    // The member table is by the method's place in the type, not its number.
    const TArgGroup* g = GetTypeMember(objectType, MethodPosition(objectType, number));
    // A member without a group or without a compile routine takes no arguments, and the call is
    // then complete as written.
    return !g || !g->Compile || g->Compile(c, b);
  }
  return WriteCallRecord(*b, kCallFormulaMethod, number, type, uint16_t(f->Params.Count)) &&
         ref.b->AppendTo(b) && CompileFuncArgs(c, b, f);
}

// A field of the current object is written by name alone. For another object the object's own
// reference stands between the head and the field's name.
bool EmitFieldRef(C* c, TCompileBuffer* b, TSymbolEntry* object, const unsigned char* field) {
  if (!object) return WriteNamed(b, kRefOwnField, field);
  return WriteVarRef(*b, kRefObjectField, 0xFFFFFFFFu) && EmitVarRef(c, b, object) &&
         b->AppendPStr(field);
}

// The object of an "object.member" name: a variable of an object type.
bool CheckObjectVariable(C* c, TSymbolEntry* object, const unsigned char* name, bool prefixMessage) {
  // Checks from the general to the special: the name must be known, then a variable, then of an
  // object type. An untyped variable fails the last test, as its object type must be known here to
  // choose methods.
  if (!object) {
    Unknown(c, name);
    return false;
  }
  if (!IsVariableKind(object->Kind)) {
    if (prefixMessage) NotA(c, name, false, 22043);
    else Syntax(c, Msg().text(22037).t);
    return false;
  }
  if (!IsObjectType(ValueTypeOf(object))) {
    Syntax(c, Msg().text(22045).t);
    return false;
  }
  return true;
}

// The written form of the name is judged first and the kind of its entry after that. Each branch
// sets the operand's kind and type and writes a body without a node head.
bool CompileIdentOperand(C* c, Operand& out, bool simple) {
  PStr name, member;
  uint8_t form;
  if (!ReadCompilerName(c, name, 255, form, member, simple)) return false;
  TCompileBuffer* b = out.buf.b;
  if (form == kFormLibrary) {
    TSymbolEntry* f = Lookup(c, name);
    if (!f || f->Kind != kIdFormulaFunc) {
      NotA(c, name, false, 22042);
      return false;
    }
    out.kind = kOperandCall;
    return CompileFormulaFuncCall(c, b, f, out.type);
  }
  TSymbolEntry* e = Lookup(c, name);
  if (form == kFormMember) {
    if (!CheckObjectVariable(c, e, name, true)) return false;
    // LookupAny is used because Lookup would hide a built-in method outside an object's method,
    // yet after a dot there is an object to call it on.
    TSymbolEntry* m = LookupAny(c, member);
    if (m && (m->Kind == kIdBuiltinMethod || m->Kind == kIdFormulaMethod)) {
      out.kind = kOperandCall;
      return CompileMethodCall(c, b, e, m, out.type);
    }
    if (m && m->Kind != kIdObjectField) {
      NotA(c, member, false, 22050);
      return false;
    }
    // A member that is not a known method is taken for a field. Its type stays 0, so type checks
    // let it pass.
    out.kind = kOperandVar;
    out.type = 0;
    return EmitFieldRef(c, b, e, member);
  }
  if (!e) {
    Unknown(c, name);
    return false;
  }
  // A built-in function followed by an index mark is not an index variable; it goes on to the
  // switch below and is compiled as a call.
  if (form == kFormIndex && e->Kind != kIdBuiltinFunc) {
    if (e->Kind != kIdIndex && e->Kind != kIdCommonIndex) {
      NotA(c, name, false, 22043);
      return false;
    }
    out.kind = kOperandVar;
    out.type = 0;
    return EmitVarRef(c, b, e);
  }
  switch (e->Kind) {
    case kIdBuiltinFunc: {
      auto* d = static_cast<TBuiltinFuncDecl*>(e->Decl);
      // The declaration may come without its table entry, which is then looked up by name.
      const TBuiltinEntry* entry = d->Entry ? d->Entry : FindBuiltinFunc(name);
      if (!entry) {
        Unknown(c, name);
        return false;
      }
      out.kind = kOperandCall;
      return CompileBuiltinCall(c, b, entry, out.type);
    }
    case kIdLocal: case kIdCommon: case kIdRequisite: case kIdDefinition:
      out.kind = kOperandVar;
      out.type = ValueTypeOf(e);
      return EmitVarRef(c, b, e);
    case kIdIndex: case kIdCommonIndex:
      Syntax(c, Msg().text(22065).t);
      return false;
    case kIdObjectField:
      out.kind = kOperandVar;
      out.type = 0;
      return EmitFieldRef(c, b, nullptr, name);
    case kIdBuiltinMethod: case kIdFormulaMethod:
      out.kind = kOperandCall;
      return CompileMethodCall(c, b, nullptr, e, out.type);
    case kIdFormulaFunc:
      out.kind = kOperandCall;
      return CompileFormulaFuncCall(c, b, e, out.type);
    case kIdConstant: {
      // A named constant leaves no trace of its name: its value is written into the code as if it
      // stood there as a literal.
      auto* k = static_cast<TConstantDecl*>(e->Decl);
      return ConstantOperand(out, k->Kind, k->Value);
    }
    default:
      Unknown(c, name);
      return false;
  }
}

bool ConstantOperand(Operand& out, uint8_t type, const void* value) {
  out.kind = kOperandConst;
  out.type = type;
  return WriteConstant(*out.buf.b, type, value);
}

bool CompilePrimary(C* c, Operand& out, uint8_t expected, bool simple) {
  if (!SkipToToken(c)) return false;
  unsigned char value[16] = {};
  uint8_t type = 0;
  bool begun = false;
  if (ParseNumDateTimeLiteral(c, value, type, begun)) return ConstantOperand(out, type, value);
  // The text began like a number, date or time but is not a valid one. It is refused here, before
  // it can be tried as a string or a name.
  if (begun) {
    PStr set;
    TypeSetText((1u << kTypeNumber) | (1u << kTypeDate) | (1u << kTypeTime), set);
    Msg m;
    m.text(22100).raw(" ");
    PStrAppendMax(m.t, 255, set);
    Syntax(c, m.t);
    return false;
  }
  PStr text;
  bool error = false;
  if (ParseStringLiteral(c, text, type, error)) return ConstantOperand(out, kTypeString, text);
  if (error) {
    Syntax(c, Msg().text(22061).t);
    return false;
  }
  return CompileIdentOperand(c, out, simple);
}

// Nesting is bounded so that no text can exhaust the stack, here or where it
// runs: the text's levels as the direct interpreter counts them, and the
// depth of the code of every expression together with the constructs around it.
void TooDeep(C* c) {
  Here(c);
  ReportTooDeep(c);
}
struct Nesting {
  C* c;
  bool ok;
  explicit Nesting(C* owner) : c(owner), ok(++c->ExprNesting + c->BlockNesting <= kMaxNesting && StackRoomLeft()) {
    if (!ok) TooDeep(c);
  }
  // The counter went up even when the limit was hit, so it comes down in either case.
  ~Nesting() { --c->ExprNesting; }
};
// A construct (ЕСЛИ, ЦИКЛ, ВЫБОР), its header among its levels.
struct ConstructNesting {
  C* c;
  bool ok;
  explicit ConstructNesting(C* owner)
      : c(owner), ok(++c->BlockNesting + c->ExprNesting <= kMaxNesting && StackRoomLeft()) {
    if (ok) return;
    Here(c);
    ReportTooDeep(c);
  }
  ~ConstructNesting() { --c->BlockNesting; }
};
// Checked once the operands are read: reported where the last one ended.
bool CodeFits(C* c, const Operand& o) {
  // The depth of this code and the constructs open around it share one limit, since the executor
  // nests in both at once.
  if (NodeDepth(o) + c->BlockNesting <= kMaxNesting) return true;
  AfterOperand(c);
  ReportTooDeep(c);
  return false;
}

// Reads an operand with its signs, percent and power. A sign takes all that its recursive call
// reads, so -2^2 is -(2^2). The right side of "^" is read by the same method, so 2^3^2 is 2^(3^2),
// and 2^-1 needs no parentheses.
bool CompileUnary(C* c, Operand& out, uint8_t expected) {
  Nesting nesting(c);
  if (!nesting.ok || !SkipToToken(c)) return false;
  if (TryChar(c, '(')) {
    Operand inner(c);
    // The expected type is not passed into the parentheses, where a comparison of other types may
    // stand. The check at the end of this method judges the finished result.
    if (!CompileOr(c, inner, 0) || !ExpectChar(c, ')')) return false;
    out.kind = kOperandNode;
    out.type = inner.type;
    out.depth = NodeDepth(inner);
    if (!AppendAsNode(out.buf.b, inner)) return false;
    OperandEnds(c);
  } else if (ReaderPeek() == '+' && CharAt(uint16_t(ReaderPos() + 1)) != '+') {
    // A leading plus adds no code. A doubled sign is not taken as two signs, because "++" and "--"
    // are the marks of the increment statement.
    TryChar(c, '+');
    if (!CompileUnary(c, out, expected)) return false;
  } else if (ReaderPeek() == '-' && CharAt(uint16_t(ReaderPos() + 1)) != '-') {
    TryChar(c, '-');
    if (!CompileUnary(c, out, expected)) return false;
    if (!TypesCompatible(out.type, kTypeNumber)) {
      Mismatch(c, out.type, kTypeNumber);
      return false;
    }
    if (!Unary(c, out, kUnaryNegate, kTypeNumber)) return false;
  } else {
    // The code of the arguments and indexes read with the operand.
    int32_t outer = c->ArgFrames;
    // Counting starts afresh, so that the depth covers only the arguments read with this operand;
    // the outer count is put back afterwards. CompileExprExpecting raises the count: for a call
    // with the argument 1+2 it becomes 1, and that is this operand's depth.
    c->ArgFrames = 0;
    bool ok = CompilePrimary(c, out, expected, false);
    out.depth = c->ArgFrames;
    c->ArgFrames = outer;
    if (!ok || !CodeFits(c, out)) return false;
    OperandEnds(c);
  }
  if (TryChar(c, '%')) {
    OperandEnds(c);
    // The percent sign only follows a number.
    if (!TypesCompatible(out.type, kTypeNumber)) {
      Mismatch(c, out.type, kTypeNumber);
      return false;
    }
    // The percent is applied before "^" is looked for, so 5%^2 squares the percentage.
    if (!Unary(c, out, kUnaryPercent, kTypeNumber)) return false;
  }
  // After an operand that cannot be a number "^" is left unread, and the caller then finds a
  // character it does not expect.
  if (TypesCompatible(out.type, kTypeNumber) && TryChar(c, '^')) {
    Operand right(c);
    if (!CompileUnary(c, right, kTypeNumber)) return false;
    if (!TypesCompatible(right.type, kTypeNumber)) {
      Mismatch(c, right.type, kTypeNumber);
      return false;
    }
    if (!Binary(c, out, kOpPow, right, kTypeNumber)) return false;
  }
  // A string context refuses a number, date or time, and the reverse.
  uint8_t t = out.type;
  bool checked = expected == kTypeNumber || expected == kTypeString || expected == kTypeDate ||
                 expected == kTypeDefinition || expected == kTypeRequisite || expected == kTypeTime;
  // Only the line between strings and the rest is drawn here, so that the message comes at the
  // operand itself. Where a number is expected a string fails at once, while a date passes and is
  // judged by the caller. Logical values, objects and type 0 are passed over.
  if (checked && t != kTypeLogical && !IsObjectType(t) && t != 0 &&
      ((expected == kTypeString) != (t == kTypeString))) {
    BadOperation(c, expected);
    return false;
  }
  return true;
}

bool CompileProduct(C* c, Operand& out, uint8_t expected) {
  if (!CompileUnary(c, out, expected)) return false;
  // Each result becomes the left side of the next step, so 8/4/2 is (8/4)/2.
  for (;;) {
    uint8_t op;
    if (TryChar(c, '*')) op = kOpMul;
    else if (TryChar(c, '/')) op = kOpDiv;
    else return true;
    if (!TypesCompatible(out.type, kTypeNumber)) {
      Mismatch(c, out.type, kTypeNumber);
      return false;
    }
    Operand right(c);
    if (!CompileUnary(c, right, out.type) || !Binary(c, out, op, right, kTypeNumber)) return false;
  }
}

bool CompileSum(C* c, Operand& out, uint8_t expected) {
  if (!CompileProduct(c, out, expected)) return false;
  for (;;) {
    // A single-line text (a graph, a library's initial value) may end here.
    bool atEnd = false;
    if (!SkipBlanks(c, true, atEnd)) return false;
    if (atEnd) return true;
    uint8_t ch = ReaderPeek(), after = CharAt(uint16_t(ReaderPos() + 1));
    // A doubled sign ends the sum, so in a++ the "++" stays unread.
    if ((ch != '+' && ch != '-') || after == ch) return true;
    SetReaderPos(uint16_t(ReaderPos() + 1));
    uint8_t op = ch == '+' ? kOpPlus : kOpMinus;
    uint8_t l = out.type;
    if (IsObjectType(l) || (op == kOpMinus && l == kTypeString)) {
      BadOperation(c, l);
      return false;
    }
    Operand right(c);
    // The left type is what the right side is expected to have, so a number after a string and "+"
    // is already refused in CompileUnary.
    if (!CompileProduct(c, right, l)) return false;
    uint8_t r = right.type, type = kTypeNumber;
    // A time meets only a time.
    auto bothTimes = [&] {
      // Equality is asked here and not TypesCompatible, so an operand of unknown type beside a
      // time is refused as well.
      if (l != r) Mismatch(c, l, r);
      type = kTypeTime;
      return l == r;
    };
    // A string on the left, or an unknown left side with a string on the right, makes a string. A
    // date plus a number stays a date, and two dates cannot be added.
    if (op == kOpPlus) {
      if (l == kTypeString || (l == 0 && r == kTypeString)) {
        type = kTypeString;
      } else if (l == kTypeDate && r == kTypeDate) {
        BadOperation(c, kTypeDate);
        return false;
      } else if (l == kTypeDate || r == kTypeDate) {
        type = kTypeDate;
      } else if (l == kTypeTime || r == kTypeTime) {
        if (!bothTimes()) return false;
      } else {
        type = kTypeNumber;
      }
    } else if (l == kTypeDate) {
      // The distance between two dates is a number; a date less anything else is still a date.
      type = r == kTypeDate ? kTypeNumber : kTypeDate;
    } else if (r != kTypeNumber && (l == kTypeTime || r == kTypeTime)) {
      if (!bothTimes()) return false;
    } else {
      type = kTypeNumber;
    }
    if (!Binary(c, out, op, right, type)) return false;
  }
}

bool CompileComparison(C* c, Operand& out, uint8_t expected) {
  if (TryKeyword(c, 17044)) {  // НЕ
    // The recursion below does not pass through CompileUnary, so a long chain of negations has to
    // be counted here.
    Nesting nesting(c);
    if (!nesting.ok) return false;
    Operand operand(c);
    // The whole comparison that follows is read, so a negation before a = b denies the comparison
    // and not a alone.
    if (!CompileComparison(c, operand, 0)) return false;
    if (!TypesCompatible(operand.type, kTypeLogical)) {
      AfterOperand(c);
      ReportConditionExpected(c);
      return false;
    }
    // Moves the code over by exchanging buffers. The other fields must follow it, because Unary
    // reads kind and depth to wrap the operand correctly.
    std::swap(out.buf.b, operand.buf.b);
    out.kind = operand.kind;
    out.type = operand.type;
    out.depth = operand.depth;
    return Unary(c, out, kUnaryNot, kTypeLogical);
  }
  if (!CompileSum(c, out, expected)) return false;
  // The two-character signs stand first. If ">" were tried before ">=", it would match and leave
  // the "=" behind.
  static const struct {
    const char* text;
    uint8_t op;
  } kOps[] = {{"<>", kOpNe}, {">=", kOpGe}, {"<=", kOpLe}, {"=", kOpEq}, {">", kOpGt}, {"<", kOpLt}};
  uint8_t op = 0;
  for (const auto& o : kOps)
    if (TryText(c, o.text)) {
      op = o.op;
      break;
    }
  // Zero means that no sign was found, so none of the operator codes may be 0.
  if (!op) return true;
  // Objects can be compared for being equal or not, but they have no order.
  if (IsObjectType(out.type) && op != kOpEq && op != kOpNe) {
    BadOperation(c, out.type);
    return false;
  }
  // The right side is checked against the left here, with the pair of types named.
  Nesting nesting(c);
  if (!nesting.ok) return false;
  Operand right(c);
  // The right side is again a whole comparison, so a = b = c is read as a = (b = c), and a is then
  // checked against a logical value.
  if (!CompileComparison(c, right, 0)) return false;
  if (!TypesCompatible(out.type, right.type)) {
    Mismatch(c, out.type, right.type);
    return false;
  }
  return Binary(c, out, op, right, kTypeLogical);
}

// The loop shared by both logical operators, with the next tighter level passed in as inner.
// Because CompileOr hands in CompileAnd, "a or b and c" groups as a or (b and c). The keyword is
// looked for only while the left side can be logical; otherwise it is left to the caller.
bool CompileLogic(C* c, Operand& out, uint8_t expected, uint16_t keyword, uint8_t op,
                  bool (*inner)(C*, Operand&, uint8_t)) {
  if (!inner(c, out, expected)) return false;
  while (TypesCompatible(out.type, kTypeLogical) && TryKeyword(c, keyword)) {
    Operand right(c);
    if (!inner(c, right, kTypeLogical)) return false;
    if (!TypesCompatible(right.type, kTypeLogical)) {
      AfterOperand(c);
      ReportConditionExpected(c);
      return false;
    }
    if (!Binary(c, out, op, right, kTypeLogical)) return false;
  }
  return true;
}

bool CompileAnd(C* c, Operand& out, uint8_t expected) {
  return CompileLogic(c, out, expected, 17045, kOpAnd, CompileComparison);
}

bool CompileOr(C* c, Operand& out, uint8_t expected) {
  if (!out.buf.ok()) return false;
  return CompileLogic(c, out, expected, 17046, kOpOr, CompileAnd);
}

bool CompileExprExpecting(C* c, TCompileBuffer* b, uint8_t expected, uint8_t& type) {
  // The expression is built apart and reaches b only as a finished node, so a failed one adds
  // nothing to b.
  Operand o(c);
  if (!CompileOr(c, o, expected)) return false;
  type = o.type;
  // Tells the operand around this expression how deep its arguments go. The largest value counts,
  // since arguments are evaluated one after another.
  c->ArgFrames = std::max(c->ArgFrames, NodeDepth(o));
  return AppendAsNode(b, o);
}

}  // namespace

bool CompileExpr(C* c, TCompileBuffer* b, uint8_t& type) { return CompileExprExpecting(c, b, 0, type); }

bool CompileExprOfType(C* c, TCompileBuffer* b, uint8_t expected) {
  uint8_t type;
  if (!CompileExprExpecting(c, b, expected, type)) return false;
  // The expected type passed down catches only strings against the rest. This check on the
  // finished type catches the others, for example a date where a number is wanted.
  if (!TypesCompatible(type, expected)) {
    Mismatch(c, type, expected);
    return false;
  }
  return true;
}

bool CompileArgList(C* c, TCompileBuffer* b) {
  // No parentheses and empty parentheses both mean no arguments. The nodes are written one after
  // another without a count.
  if (!TryChar(c, '(')) return true;
  if (TryChar(c, ')')) return true;
  do {
    uint8_t type;
    if (!CompileExpr(c, b, type)) return false;
  } while (TryChar(c, ','));
  return ExpectChar(c, ')');
}

//--- Calls of built-ins

bool CompileBuiltinCall(C* c, TCompileBuffer* b, const TBuiltinEntry* e, uint8_t& type) {
  // In constant mode the value has to be found during the compile, which only functions with
  // kBuiltinConst allow.
  if (c->ConstantMode && !(e->Flags & kBuiltinConst)) {
    PStr text;
    ConstantCallText(e, text);
    Syntax(c, text);
    return false;
  }
  // The arguments are compiled aside because the call record before them holds the result type,
  // and for functions without a fixed type that is known only once the arguments are read.
  Buf args(c);
  if (!args.ok()) return false;
  // Cleared so that a type left by an earlier call is not taken for the result of this one.
  c->LastResultType = 0;
  if (e->Group && (!e->Group->Compile || !e->Group->Compile(c, args.b))) {
    if (!e->Group->Compile) Syntax(c, Msg().text(22036).t);
    return false;
  }
  type = e->ResultType ? e->ResultType : c->TakeLastResultType();
  return WriteCallRecord(*b, kCallBuiltinFunc, e->Number, type, 0) && args.b->AppendTo(b);
}

// The position written is the start of the statement last begun in CompileStatement. Statements
// inside a construct overwrite it, so a construct has to write its own header before it compiles
// its body.
bool EmitStatementHeader(C* c, TCompileBuffer* b, uint8_t opcode) {
  TSourcePos pos;
  pos.source = c->SourceNumber;
  pos.line = int16_t(c->StatementLine + c->LineBase);
  pos.column = c->StatementColumn;
  return WriteStatementHead(*b, opcode, c->Positions(), pos);
}

bool CompileBuiltinStatement(C* c, TCompileBuffer* b, const TBuiltinEntry* e) {
  // A statement has no result type to wait for, so the record goes straight into b with type 0 and
  // the arguments follow it.
  if (!EmitStatementHeader(c, b, kOpCall) || !WriteCallRecord(*b, kCallBuiltinStmt, e->Number, 0, 0))
    return false;
  if (!e->Group) return true;
  if (!e->Group->Compile) {
    Syntax(c, Msg().text(22036).t);
    return false;
  }
  return e->Group->Compile(c, b);
}

//--- Statements

namespace {

// These are entry numbers in the table of built-in statements, on which CompileStatementHere
// switches. They must agree with that table.
enum : uint16_t {
  kStmtIf = 1, kStmtLoop = 2, kStmtStop = 7, kStmtUse = 10, kStmtExit = 11, kStmtCreate = 27,
  kStmtStopAll = 30, kStmtContinue = 52, kStmtChoice = 53,
};

void WarnLoopCounterChange(C* c, TSymbolEntry* e, uint8_t mark) {
  // The range test comes before the cast: only entries of these kinds have a variable declaration
  // behind them. Mark 0 asks for no warning.
  if (!mark || !e || e->Kind < kIdLocal || e->Kind > kIdCommonIndex) return;
  if (!static_cast<TVariableDecl*>(e->Decl)->LoopCounter) return;
  const unsigned char* name = e->Name();
  std::string_view plain(reinterpret_cast<const char*>(name + 1), name[0]);
  ReportCompilerWarning(c, Msg().text(mark == 1 ? 22059 : 22060).raw(" (").raw(plain).raw(")").t);
}

void ConstructFailed(C* c, uint16_t keyword) { Syntax(c, Msg().text(22035).text(keyword).t); }

// A new variable waits outside the table until its statement compiled.
struct PendingVar {
  C* c;
  TSymbolEntry* entry = nullptr;
  int32_t at = 0;
  uint8_t kind = kIdLocal;
  explicit PendingVar(C* owner) : c(owner) {}
  // Makes the entry but leaves it out of the table and remembers the place for it. In X = X + 1
  // with X unknown, the X on the right is therefore still unknown and is reported, instead of
  // reading a variable that has no value.
  bool Make(const unsigned char* name, uint8_t k, int32_t index) {
    kind = k;
    at = index;
    return DeclareLocalVariable(c->Scope, name, entry, false, 0, k);
  }
  bool Enter() {
    if (!entry) return true;
    // From here the table holds the entry, so the pointer is cleared and the destructor leaves it
    // alone. If the insertion fails, the entry is dropped first.
    bool ok = InsertScopeSymbol(c->Scope, at, entry);
    if (!ok) Drop();
    entry = nullptr;
    return ok;
  }
  void Drop() {
    if (!entry) return;
    delete entry;
    entry = nullptr;
    // Takes back the count that the declaration raised, so a failed statement uses up no variable
    // number.
    --(kind == kIdLocal ? c->Scope.LocalCount : c->Scope.IndexCount);
  }
  ~PendingVar() { Drop(); }
};

bool CompileCreate(C* c, TCompileBuffer* b) {
  PStr name, member;
  uint8_t form = 0, type = 0;
  PendingVar pending(c);
  // The steps are chained through ok, so that whichever of them fails, the closing message of the
  // construct is still added at the end.
  bool ok = ExpectChar(c, '(');
  if (ok) {
    ok = ReadCompilerName(c, name, 31, form, member, false);
    if (ok && form != kFormPlain) {
      Here(c);
      ReportExpected(c, Msg().text(22057).t);
      ok = false;
    }
  }
  ok = ok && ExpectChar(c, ',');
  if (ok && !ParseObjectTypeName(c, type)) {
    Syntax(c, Msg().text(14845).t);
    ok = false;
  }
  ok = ok && ExpectChar(c, ')');
  TSymbolEntry* e = nullptr;
  if (ok) {
    int32_t at;
    e = Lookup(c, name, &at);
    if (!e) {
      ok = pending.Make(name, kIdLocal, at);
      if (ok) {
        e = pending.entry;
        // The new variable has its object type from the start, so later methods and members can be
        // checked against it.
        e->Decl->Kind = type;
      }
    } else if (e->Kind != kIdLocal && e->Kind != kIdCommon) {
      NotA(c, name, true, 22056);
      ok = false;
    } else if (ValueTypeOf(e) != type) {
      // The types must be the same here. TypesCompatible is not asked, so a known variable whose
      // type is still 0 is refused too.
      Mismatch(c, ValueTypeOf(e), type);
      ok = false;
    }
  }
  ok = ok && EmitStatementHeader(c, b, kOpCreate) && EmitVarRef(c, b, e) && pending.Enter();
  if (!ok) ConstructFailed(c, 17135);
  return ok;
}

bool CompileIncrement(C* c, TCompileBuffer* b, uint8_t direction, TSymbolEntry* e, bool isNew,
                      uint8_t type, TCompileBuffer* ref) {
  // A variable that this very statement would create has no value to change yet.
  if (isNew || !e || e->Kind < kIdLocal || e->Kind > kIdObjectField) {
    Syntax(c, Msg().text(22069).t);
    return false;
  }
  if (type != 0 && type != kTypeNumber && type != kTypeDate) {
    Here(c);
    ReportPossibleType(c, (1u << kTypeNumber) | (1u << kTypeDate));
    return false;
  }
  // The direction byte is 0 for "++" and 1 for "--", and the reference to the variable follows it.
  return EmitStatementHeader(c, b, kOpIncDec) && b->AppendByte(direction) && ref->AppendTo(b);
}

// Everything that begins with a name and is no built-in ends up here. Calls are compiled and
// returned early. For the rest the target's reference goes into ref first, and what follows in the
// text decides between an increment and an assignment.
bool CompileAssignOrCall(C* c, TCompileBuffer* b) {
  PStr name, member;
  uint8_t form;
  if (!ReadCompilerName(c, name, 31, form, member, false)) return false;
  if (form == kFormLibrary) {
    TSymbolEntry* f = Lookup(c, name);
    if (!f || f->Kind != kIdFormulaFunc) {
      NotA(c, name, true, 22042);
      return false;
    }
    uint8_t type;
    Buf call(c);
    // The call is compiled before the header is written, so b stays untouched if the call is
    // refused.
    return call.ok() && CompileFormulaFuncCall(c, call.b, f, type) && EmitStatementHeader(c, b, kOpCall) &&
           call.b->AppendTo(b);
  }
  int32_t at;
  TSymbolEntry* e = Lookup(c, name, &at);
  PendingVar pending(c);
  Buf ref(c);
  if (!ref.ok()) return false;
  uint8_t selector = 0, targetType = 0;
  TSymbolEntry* target = e;  // the entry whose type an assignment may set
  if (form == kFormPlain) {
    if (!e) {
      // For a new local variable selector stays at its initial 0.
      if (!pending.Make(name, kIdLocal, at)) return false;
      target = pending.entry;
    } else {
      switch (e->Kind) {
        case kIdBuiltinStmt: case kIdBuiltinFunc:
          Here(c);
          ReportDuplicateIdentHere(c, name, e);
          return false;
        case kIdLocal: selector = kTargetLocal; break;
        case kIdCommon: selector = kTargetCommon; break;
        case kIdRequisite: selector = kTargetRequisite; break;
        case kIdDefinition: selector = kTargetDefinition; break;
        case kIdIndex: case kIdCommonIndex:
          Syntax(c, Msg().text(22065).t);
          return false;
        case kIdObjectField: selector = kTargetOwnField; break;
        case kIdBuiltinMethod: case kIdFormulaMethod: case kIdFormulaFunc: {
          // The compiler may take the statement as an assignment to the name and write it itself.
          // If it does not, the statement is compiled as a call.
          if (c->AssignToName(b, e)) return true;
          uint8_t type;
          Buf call(c);
          bool ok = e->Kind == kIdFormulaFunc ? CompileFormulaFuncCall(c, call.b, e, type)
                                              : CompileMethodCall(c, call.b, nullptr, e, type);
          return ok && EmitStatementHeader(c, b, kOpCall) && call.b->AppendTo(b);
        }
        case kIdConstant:
          Syntax(c, Msg().text(22301).quoted(name).t);
          return false;
        default:
          Unknown(c, name);
          return false;
      }
    }
    targetType = selector == kTargetOwnField ? 0 : ValueTypeOf(target);
    if (selector == kTargetOwnField) {
      if (!EmitFieldRef(c, ref.b, nullptr, name)) return false;
    } else if (!EmitVarRef(c, ref.b, target)) {
      return false;
    }
  } else if (form == kFormIndex) {
    if (!e) {
      // An unknown name with an index declares a new index variable, just as a plain unknown name
      // declares a local one.
      if (!pending.Make(name, kIdIndex, at)) return false;
      target = pending.entry;
    } else if (e->Kind != kIdIndex && e->Kind != kIdCommonIndex) {
      NotA(c, name, true, 22043);
      return false;
    }
    // One selector serves both local and common index variables; the reference written by
    // EmitVarRef tells them apart.
    selector = kTargetIndexElem;
    if (!EmitVarRef(c, ref.b, target)) return false;
  } else {
    if (!e) {
      Unknown(c, name);
      return false;
    }
    if (!IsVariableKind(e->Kind)) {
      Syntax(c, Msg().text(22037).t);
      return false;
    }
    uint8_t objectType = ValueTypeOf(e);
    if (!IsObjectType(objectType)) {
      Msg m;
      m.text(22045).raw("\r(").quoted(name);
      Syntax(c, m.raw(" ->").type(objectType).raw(")").t);
      return false;
    }
    TSymbolEntry* m = LookupAny(c, member);
    if (m && (m->Kind == kIdBuiltinMethod || m->Kind == kIdFormulaMethod)) {
      uint8_t type;
      Buf call(c);
      return CompileMethodCall(c, call.b, e, m, type) && EmitStatementHeader(c, b, kOpCall) &&
             call.b->AppendTo(b);
    }
    if (m && m->Kind != kIdObjectField && m->Kind != kIdRequisite && m->Kind != kIdDefinition) {
      NotA(c, member, true, 22050);
      return false;
    }
    selector = kTargetObjectField;
    // Without a target entry neither the counter warning nor the setting of a type below touches
    // the object's variable, which is not what is being assigned.
    target = nullptr;
    if (!EmitFieldRef(c, ref.b, e, member)) return false;
  }
  WarnLoopCounterChange(c, target, 1);
  // "--" is only looked at here and taken two lines further on, where it sets the direction.
  if (TryText(c, "++") || TextAhead(c, "--")) {
    uint8_t direction = 0;
    if (TryText(c, "--")) direction = 1;
    uint8_t type = form == kFormIndex ? 0 : targetType;
    // For a field the entry handed on is that of the object's variable. The type passed is 0, so
    // the test for a number or date lets it through.
    bool known = form == kFormMember || (e && e->Kind >= kIdLocal && e->Kind <= kIdObjectField);
    return CompileIncrement(c, b, direction, known ? (e ? e : target) : nullptr, pending.entry != nullptr,
                            type, ref.b);
  }
  if (!TryChar(c, '=')) {
    Here(c);
    ReportExpected(c, PStr("="));
    return false;
  }
  Buf value(c);
  uint8_t valueType;
  if (!value.ok() || !CompileExpr(c, value.b, valueType)) return false;
  if (selector != kTargetIndexElem && !TypesCompatible(targetType, valueType)) {
    Mismatch(c, targetType, valueType);
    return false;
  }
  // The first value assigned to an untyped variable fixes its type, and later statements are
  // checked against that. After X = "a" the statement X = 1 is a mismatch.
  if (target && targetType == 0 && selector <= kTargetCommon && target->Decl)
    target->Decl->Kind = valueType;
  // The code holds the target selector and the type of the value, then the value, then the
  // reference. A new variable enters the table last, when nothing of the statement can fail any
  // more.
  uint8_t head[2] = {selector, valueType};
  return EmitStatementHeader(c, b, kOpAssign) && b->Append(head, 2) && value.b->AppendTo(b) &&
         ref.b->AppendTo(b) && pending.Enter();
}

// The word at the reading position, nothing taken.
bool PeekWord(C* c, PStr& word) {
  word = PStr();
  if (!IsIdentStart(ReaderPeek())) return false;
  uint16_t pos = ReaderPos();
  bool ok = ParseSimpleIdent(c, word, 255);
  // The position is put back whether or not the word could be read.
  SetReaderPos(pos);
  return ok;
}

//--- Control constructs

enum : uint16_t {
  kKwIf = 17075, kKwThen = 17078, kKwElse = 17077, kKwEndIf = 17076, kKwLoop = 17083,
  kKwWhile = 17084, kKwFor = 17085, kKwIndex = 17321, kKwAccounts = 17086, kKwEndLoop = 17087,
  kKwChoice = 17309, kKwEndChoice = 17310, kKwFormulaEnd = 17073,
};

// Whether the keyword stands next; taken only when take is set.
bool KeywordNext(C* c, uint16_t keyword, bool take) {
  uint16_t pos = ReaderPos();
  if (!TryKeyword(c, keyword)) return false;
  if (!take) SetReaderPos(pos);
  return true;
}

bool EmitEmptySection(C* c, TCompileBuffer* b, uint16_t keyword) {
  // The section gets one statement without effect, so that it is never zero bytes long.
  ReportCompilerWarning(c, Msg().text(22055).text(keyword).t);
  return EmitStatementHeader(c, b, kOpEmpty);
}

// Statements into b until one of the stop keywords stands next (not taken);
// which tells the one found. The end of the formula before it is an error.
bool CompileStatementsUntil(C* c, TCompileBuffer* b, std::initializer_list<uint16_t> stops,
                            bool stopAtCase, uint16_t& which, int32_t startLine, uint16_t construct) {
  for (;;) {
    if (!SkipToToken(c)) return false;
    // The stop words are tested before a statement is tried, since CompileStatement would refuse
    // the closing ones as misplaced. They stay unread, and the caller takes the one it was told
    // about.
    for (uint16_t k : stops)
      if (KeywordNext(c, k, false)) {
        which = k;
        return true;
      }
    if (stopAtCase && ReaderPeek() == '#') {
      which = '#';
      return true;
    }
    if (KeywordNext(c, kKwFormulaEnd, false)) {
      Here(c);
      construct == kKwLoop ? ReportMissingEndLoop(c, startLine) : ReportMissingEndIf(c, startLine);
      return false;
    }
    int32_t line = ReaderLineNo();
    uint16_t pos = ReaderPos();
    if (!CompileStatement(c, b)) return false;
    // A statement that succeeded without moving the reader would be read again for ever, so it is
    // reported as an error.
    if (ReaderLineNo() == line && ReaderPos() == pos) {
      Syntax(c, Msg().text(22047).t);
      return false;
    }
  }
}

// A section of statements; an empty one gets an empty statement and a warning.
bool CompileSection(C* c, TCompileBuffer* b, std::initializer_list<uint16_t> stops, bool stopAtCase,
                    uint16_t& which, int32_t startLine, uint16_t construct, uint16_t emptyKeyword) {
  // Emptiness is judged by the code and not by the text: a section holding just ";" writes nothing
  // and is treated as empty too.
  int32_t before = b->Size();
  if (!CompileStatementsUntil(c, b, stops, stopAtCase, which, startLine, construct)) return false;
  return b->Size() != before || EmitEmptySection(c, b, emptyKeyword);
}

// Condition and both branches are gathered in body, because the header before them holds their
// offsets. With 20 bytes of condition, 30 in the first branch and 10 in the second, thenStart is
// 20, elseStart 50 and the whole 60.
bool CompileIfConstruct(C* c, TCompileBuffer* out) {
  ConstructNesting nesting(c);
  if (!nesting.ok) return false;
  int32_t startLine = c->StatementLine;
  Buf body(c);
  uint16_t which = 0;
  bool ok = body.ok() && CompileExprOfType(c, body.b, kTypeLogical);
  uint32_t thenStart = ok ? uint32_t(body.b->Size()) : 0, elseStart = 0;
  ok = ok && EmitStatementHeader(c, out, kOpIf);
  if (ok && !TryKeyword(c, kKwThen)) {
    Here(c);
    ReportExpected(c, Msg().text(kKwThen).t);
    ok = false;
  }
  ok = ok && CompileSection(c, body.b, {kKwElse, kKwEndIf}, false, which, startLine, kKwIf, kKwIf);
  bool hasElse = ok && which == kKwElse;
  if (hasElse) {
    // CompileSection left the word unread, so it is taken before the second branch is compiled.
    KeywordNext(c, kKwElse, true);
    elseStart = uint32_t(body.b->Size());
    ok = CompileSection(c, body.b, {kKwEndIf}, false, which, startLine, kKwIf, kKwIf);
  }
  ok = ok && KeywordNext(c, kKwEndIf, true) &&
       WriteBranchHeader(*out, hasElse, thenStart, elseStart, uint32_t(body.b->Size())) &&
       body.b->AppendTo(out);
  if (!ok) ConstructFailed(c, kKwIf);
  return ok;
}

// The body up to КОНЕЦ_ЦИКЛА, which is taken.
bool CompileLoopBody(C* c, TCompileBuffer* b, int32_t startLine) {
  uint16_t which;
  return CompileSection(c, b, {kKwEndLoop}, false, which, startLine, kKwLoop, kKwLoop) &&
         KeywordNext(c, kKwEndLoop, true);
}

// The body with the loop's variables marked as counters, then the header and the buffer.
bool FinishLoop(C* c, TCompileBuffer* out, TCompileBuffer* body, uint8_t loopType, int32_t lengthFrom,
                std::initializer_list<TSymbolEntry*> counters, int32_t startLine) {
  // The marks stand only while the body is compiled, so WarnLoopCounterChange speaks up just for
  // changes inside the loop. They are removed before ok is looked at, so a failed body leaves none
  // behind.
  for (TSymbolEntry* e : counters) MarkLoopCounter(e, true);
  bool ok = CompileLoopBody(c, body, startLine);
  for (TSymbolEntry* e : counters) MarkLoopCounter(e, false);
  // The length counts from lengthFrom. A while loop passes 0, so 15 bytes of condition and 60 of
  // statements give 75; the other loops pass the size after their opening parts, so only the
  // statements count.
  return ok && WriteLoopHeader(*out, loopType, uint32_t(body->Size() - lengthFrom)) && body->AppendTo(out);
}

bool IsCounterType(uint8_t t) { return t == kTypeNone || t == kTypeNumber || t == kTypeDate; }

bool CompileWhileLoop(C* c, TCompileBuffer* out, TCompileBuffer* body, int32_t startLine) {
  return ExpectChar(c, '(') && CompileExprOfType(c, body, kTypeLogical) && ExpectChar(c, ')') &&
         FinishLoop(c, out, body, kLoopWhile, 0, {}, startLine);
}

bool CompileForLoop(C* c, TCompileBuffer* out, TCompileBuffer* body, int32_t startLine) {
  // The text names the counter first, but in the code the start value comes before it, so its
  // reference waits in a buffer. The step and the loop's text wait as well, because the third
  // argument shows only by its type which of the two it is.
  Buf counter(c), third(c), text(c);
  TSymbolEntry* e = nullptr;
  if (!counter.ok() || !third.ok() || !text.ok() || !ExpectChar(c, '(') ||
      !CompileVarTarget(c, counter.b, 0, 1, e))
    return false;
  const TTypeSet numberOrDate = (1u << kTypeNumber) | (1u << kTypeDate);
  uint8_t counterType = e ? ValueTypeOf(e) : 0;
  if (!IsCounterType(counterType)) {
    Here(c);
    ReportPossibleType(c, numberOrDate);
    return false;
  }
  uint8_t type = 0;
  if (!ExpectChar(c, '=') || !CompileExpr(c, body, type)) return false;
  if (!IsCounterType(type)) {
    Here(c);
    ReportPossibleType(c, numberOrDate);
    return false;
  }
  if (counterType == 0) {
    // An untyped counter takes the type of the start value, so that the body is already checked
    // against it.
    if (e && e->Decl && (e->Kind == kIdLocal || e->Kind == kIdCommon)) e->Decl->Kind = type;
  } else if (!TypesCompatible(counterType, type)) {
    Mismatch(c, counterType, type);
    return false;
  }
  // The end value must fit the type of the start value, so a loop does not run from a date to a
  // string.
  if (!counter.b->AppendTo(body) || !ExpectChar(c, ',') || !CompileExprOfType(c, body, type)) return false;
  bool hasStep = false, hasText = false;
  if (TryChar(c, ',')) {
    uint8_t thirdType = 0;
    if (!CompileExpr(c, third.b, thirdType)) return false;
    // A number here is the step, and a text may still follow it. A string or an untyped value is
    // the text itself, and the step is then missing.
    if (thirdType == kTypeNumber) {
      hasStep = true;
      if (TryChar(c, ',')) {
        if (!CompileExprOfType(c, text.b, kTypeString)) return false;
        hasText = true;
      }
    } else if (thirdType == kTypeNone || thirdType == kTypeString) {
      std::swap(third.b, text.b);
      hasText = true;
    } else {
      PStr set;
      TypeSetText((1u << kTypeNumber) | (1u << kTypeString), set);
      Msg m;
      m.text(22086);
      Syntax(c, m.name(set).t);
      return false;
    }
  }
  long double one = 1;  // ten bytes of extended precision, as number constants are kept
  // A missing step is written as the constant 1, so the code has the same layout with and without
  // it.
  bool ok = hasStep ? third.b->AppendTo(body) : EmitConstant(c, body, &one, kTypeNumber);
  ok = ok && body->AppendByte(hasText ? 1 : 0) && (!hasText || text.b->AppendTo(body)) && ExpectChar(c, ')');
  return ok && FinishLoop(c, out, body, kLoopFor, body->Size(), {e}, startLine);
}

bool CompileIndexLoop(C* c, TCompileBuffer* out, TCompileBuffer* body, int32_t startLine) {
  TSymbolEntry *loopVar = nullptr, *nameVar = nullptr;
  if (!ExpectChar(c, '(') || !CompileVarTarget(c, body, 0, 1, loopVar)) return false;
  // Taken before the body is compiled, where an assignment could still give the variable a type.
  uint8_t loopType = loopVar && ValueTypeOf(loopVar) == 0 ? kLoopIndexUntyped : kLoopIndex;
  PStr name;
  if (!ExpectChar(c, '=') || !SkipToToken(c) || !ParseSimpleIdent(c, name, 255)) return false;
  TSymbolEntry* index = Lookup(c, name);
  if (!index || (index->Kind != kIdIndex && index->Kind != kIdCommonIndex)) {
    NotA(c, name, false, 22043);
    return false;
  }
  // The index variable is written as a byte, 2 for a local and 3 for a common one, and its number
  // in four bytes.
  if (!body->AppendByte(index->Kind == kIdIndex ? 2 : 3) ||
      !body->AppendU32(uint32_t(static_cast<TVariableDecl*>(index->Decl)->Number)))
    return false;
  bool bracket = false;
  if (TryChar(c, '[')) bracket = true;
  else if (!ExpectChar(c, '!')) return false;
  // What stands in the place of the index is a string variable to be filled by the loop, so it is
  // read as a target and not with CompileIndexCode. It is marked as a counter like the loop
  // variable.
  if (!CompileVarTarget(c, body, kTypeString, 1, nameVar) || (bracket && !ExpectChar(c, ']'))) return false;
  bool filter = TryChar(c, ',');
  // The flag byte is written with or without a filter, so a reader of the code knows whether a
  // string expression follows.
  if (!body->AppendByte(filter ? 1 : 0) || (filter && !CompileExprOfType(c, body, kTypeString)) ||
      !ExpectChar(c, ')'))
    return false;
  return FinishLoop(c, out, body, loopType, body->Size(), {loopVar, nameVar}, startLine);
}

bool CompileAccountLoop(C* c, TCompileBuffer* out, TCompileBuffer* body, int32_t startLine) {
  TSymbolEntry* e = nullptr;
  // The string variable's reference comes first and the string expression after it. Both precede
  // the statements, which is why the length is counted from the size reached here.
  if (!ExpectChar(c, '(') || !CompileVarTarget(c, body, kTypeString, 1, e) || !ExpectChar(c, '=') ||
      !CompileExprOfType(c, body, kTypeString) || !ExpectChar(c, ')'))
    return false;
  return FinishLoop(c, out, body, kLoopAccounts, body->Size(), {e}, startLine);
}

bool CompileLoopConstruct(C* c, TCompileBuffer* out) {
  ConstructNesting nesting(c);
  if (!nesting.ok) return false;
  int32_t startLine = c->StatementLine;
  Buf body(c);
  if (!body.ok() || !EmitStatementHeader(c, out, kOpLoop) || !SkipToToken(c)) return false;
  struct Kind {
    uint16_t keyword;
    bool (*compile)(C*, TCompileBuffer*, TCompileBuffer*, int32_t);
  };
  // Each routine reads its own parentheses, fills body with the opening parts and ends in
  // FinishLoop, which writes the loop header and the body to out.
  static const Kind kinds[] = {{kKwWhile, CompileWhileLoop}, {kKwFor, CompileForLoop},
                               {kKwIndex, CompileIndexLoop}, {kKwAccounts, CompileAccountLoop}};
  for (const Kind& k : kinds) {
    if (!TryKeyword(c, k.keyword)) continue;
    bool ok = k.compile(c, out, body.b, startLine);
    if (!ok) Syntax(c, Msg().text(22035).text(kKwLoop).text(k.keyword).t);
    return ok;
  }
  return false;
}

struct CaseEntry {
  // Start and end are offsets in the shared buffer of all branches. The values compared are kept
  // apart in exprs, because in the code the table of cases stands before the branches.
  uint32_t start = 0, end = 0, values = 0;
  Buf exprs;
  explicit CaseEntry(C* c) : exprs(c) {}
};

bool CompileChoiceCases(C* c, TCompileBuffer* out, int32_t startLine) {
  uint8_t selector = 0;
  // The selecting expression goes straight to out, and its type is what each case value is checked
  // against later.
  if (!EmitStatementHeader(c, out, kOpChoice) || !ExpectChar(c, '(') || !CompileExpr(c, out, selector) ||
      !ExpectChar(c, ')'))
    return false;
  Buf body(c);
  std::vector<std::unique_ptr<CaseEntry>> cases;
  uint32_t defaultStart = 0, end = 0;
  bool hasDefault = false;
  uint16_t which = 0;
  for (;;) {
    if (!body.ok() || !SkipToToken(c)) return false;
    uint32_t offset = uint32_t(body.b->Size());
    if (KeywordNext(c, kKwEndChoice, true)) {
      end = offset;
      break;
    }
    // The default branch must be the last one: its section stops only at the end of the construct,
    // so a further case after it is an error.
    if (KeywordNext(c, kKwElse, true)) {
      hasDefault = true;
      defaultStart = offset;
      if (!CompileSection(c, body.b, {kKwEndChoice}, false, which, startLine, kKwChoice, kKwElse)) return false;
      KeywordNext(c, kKwEndChoice, true);
      end = uint32_t(body.b->Size());
      break;
    }
    if (!TryChar(c, '#')) {
      Here(c);
      ReportExpected(c, Msg().text(kKwEndChoice).t);
      return false;
    }
    cases.push_back(std::make_unique<CaseEntry>(c));
    CaseEntry& ce = *cases.back();
    ce.start = offset;
    if (!ce.exprs.ok()) return false;
    do {
      if (!CompileExprOfType(c, ce.exprs.b, selector)) return false;
      // One case may list several values before its colon; they share a single branch.
      ++ce.values;
    } while (TryChar(c, ','));
    if (!ExpectChar(c, ':') ||
        !CompileSection(c, body.b, {kKwElse, kKwEndChoice}, true, which, startLine, kKwChoice, kKwChoice))
      return false;
    ce.end = uint32_t(body.b->Size());
  }
  // Without a default branch the default offset equals the end. Two cases of 30 and 20 bytes lie
  // at 0 to 30 and 30 to 50, and defaultStart and end are both 50; a default branch of 10 bytes
  // would move the end to 60.
  if (!hasDefault) defaultStart = end;
  Buf table(c);
  if (!table.ok()) return false;
  for (auto& ce : cases)
    if (!WriteCaseEntry(*table.b, ce->start, ce->end, uint16_t(ce->values)) || !ce->exprs.b->AppendTo(table.b))
      return false;
  // The header can only be written now, as it holds the size of the table and the offsets. The
  // table and then the branches follow it.
  return WriteChoiceHeader(*out, uint32_t(table.b->Size()), defaultStart, end, uint16_t(cases.size())) &&
         table.b->AppendTo(out) && body.b->AppendTo(out);
}

bool CompileChoiceConstruct(C* c, TCompileBuffer* out) {
  ConstructNesting nesting(c);
  if (!nesting.ok) return false;
  bool ok = CompileChoiceCases(c, out, c->StatementLine);
  if (!ok) ConstructFailed(c, kKwChoice);
  return ok;
}

// Words that cannot begin a statement, among them the closing words of the three constructs.
// CompileStatementsUntil recognises the ones it waits for beforehand, so one that gets as far as a
// statement is out of place.
const uint16_t kForbiddenKeywords[] = {17076, 17087, 17126, 17125, 17129, 17320, 17310};

}  // namespace

namespace {
bool CompileStatementHere(C* c, TCompileBuffer* b);
}

bool CompileStatement(C* c, TCompileBuffer* b) {
  if (!SkipToToken(c)) return false;
  c->StatementLine = ReaderLineNo();
  c->StatementColumn = uint8_t(ReaderPos());
  // Forgets the last operand of the statement before, so that AfterOperand cannot place a message
  // there.
  c->OperandEndLine = 0;
  // The reader answers "not here" also after reporting an error (the end of
  // the text); such a statement has failed whatever its parser concluded.
  uint32_t reports = ReaderReportCount();
  bool ok = CompileStatementHere(c, b);
  return ok && ReaderReportCount() == reports;
}

namespace {

bool CompileStatementHere(C* c, TCompileBuffer* b) {
  Here(c);
  // A lone semicolon is a statement that writes no code.
  if (TryChar(c, ';')) return true;
  PStr word;
  if (PeekWord(c, word)) {
    // The words of built-in statements are looked up before the symbol table, so they win over a
    // variable of the same name.
    if (const TBuiltinEntry* s = FindBuiltinStmt(word)) {
      SetReaderPos(uint16_t(ReaderPos() + word[0]));
      switch (s->Number) {
        case kStmtStop: return EmitStatementHeader(c, b, kOpStop);
        case kStmtStopAll: return EmitStatementHeader(c, b, kOpStopAll);
        case kStmtContinue: return EmitStatementHeader(c, b, kOpContinue);
        case kStmtExit:
          // This statement leaves a function, so it is refused in a compiler of any other role.
          if (c->Role != TFormulaCompiler::kFunction) {
            Syntax(c, Msg().text(14739).t);
            return false;
          }
          return EmitStatementHeader(c, b, kOpExit);
        case kStmtCreate: return CompileCreate(c, b);
        case kStmtIf: return CompileIfConstruct(c, b);
        case kStmtLoop: return CompileLoopConstruct(c, b);
        case kStmtChoice: return CompileChoiceConstruct(c, b);
        case kStmtUse: return CompileUseLibraries(c, false);
        default: return CompileBuiltinStatement(c, b, s);
      }
    }
    for (uint16_t k : kForbiddenKeywords) {
      uint16_t pos = ReaderPos();
      if (TryKeyword(c, k)) {
        SetReaderPos(pos);
        Syntax(c, Msg().text(22070).text(k).t);
        return false;
      }
    }
    TSymbolEntry* e = Lookup(c, word);
    const TBuiltinEntry* f = nullptr;
    if (e && e->Kind == kIdBuiltinFunc) {
      auto* d = static_cast<TBuiltinFuncDecl*>(e->Decl);
      f = d->Entry ? d->Entry : FindBuiltinFunc(word);
    }
    uint16_t after = uint16_t(ReaderPos() + word[0]);
    // A built-in function may stand alone as a statement. An index mark or a dot directly behind
    // the word means it is used as a name, and CompileAssignOrCall then judges it.
    if (f && CharAt(after) != '!' && CharAt(after) != '[' && CharAt(after) != '.') {
      SetReaderPos(after);
      uint8_t type;
      return EmitStatementHeader(c, b, kOpCall) && CompileBuiltinCall(c, b, f, type);
    }
  }
  return CompileAssignOrCall(c, b);
}

}  // namespace

bool CompileVarRef(C* c, TCompileBuffer* b, uint8_t expected, uint8_t mark) {
  TSymbolEntry* e;
  return CompileVarTarget(c, b, expected, mark, e);
}

bool CompileVarTarget(C* c, TCompileBuffer* b, uint8_t expected, uint8_t mark, TSymbolEntry*& entry) {
  // Stays null when the target is an object's field, which has no entry, so a caller that wants to
  // look at the variable has to test for null.
  entry = nullptr;
  PStr name, member;
  uint8_t form;
  if (!ReadCompilerName(c, name, 255, form, member, false)) return false;
  int32_t at;
  TSymbolEntry* e = Lookup(c, name, &at);
  if (form == kFormPlain) {
    if (!e) {
      // With neither a type nor a mark from the caller an unknown name is an error. Otherwise the
      // variable is entered in the table at once, unlike in an assignment, where it waits for the
      // value.
      if (expected == 0 && mark == 0) {
        Unknown(c, name);
        return false;
      }
      // A variable first met as a built-in's receiving argument is declared here.
      if (!DeclareLocalVariable(c->Scope, name, e, true, at, kIdLocal)) return false;
      // The type is the one the caller expects. The counting loop passes 0 and sets the type later
      // from its start value.
      e->Decl->Kind = expected;
    }
    if (e->Kind != kIdLocal && e->Kind != kIdCommon && e->Kind != kIdRequisite &&
        e->Kind != kIdDefinition) {
      Syntax(c, Msg().text(22040).quoted(name).text(22041).text(22056).text(22043).t);
      return false;
    }
    if (!TypesCompatible(expected, ValueTypeOf(e))) {
      Mismatch(c, expected, ValueTypeOf(e));
      return false;
    }
  } else if (form == kFormIndex) {
    if (!e) {
      if (!DeclareLocalVariable(c->Scope, name, e, true, at, kIdIndex)) return false;
    } else if (e->Kind != kIdIndex && e->Kind != kIdCommonIndex) {
      NotA(c, name, true, 22043);
      return false;
    }
  } else if (form == kFormMember) {
    if (!e) {
      Unknown(c, name);
      return false;
    }
    if (!IsVariableKind(e->Kind)) {
      Syntax(c, Msg().text(22037).t);
      return false;
    }
    if (!IsObjectType(ValueTypeOf(e))) {
      Syntax(c, Msg().text(22045).t);
      return false;
    }
    TSymbolEntry* m = LookupAny(c, member);
    if (m && m->Kind != kIdObjectField) {
      NotA(c, member, true, 22058);
      return false;
    }
    return EmitFieldRef(c, b, e, member);
  } else {
    NotA(c, name, true, 22042);
    return false;
  }
  entry = e;
  if (!EmitVarRef(c, b, e)) return false;
  WarnLoopCounterChange(c, e, mark);
  return true;
}

void ReportCompilerWarning(C* c, const unsigned char* text) {
  // Warnings need the option switched on and the flag against them not set.
  if ((c->Options & kOptWarnings) && !(c->Flags & kFlagNoWarnings)) {
    Here(c);
    ReportWarning(c, text);
  }
}

//--- The driver

bool CompileFormulaSection(C* c, TCompileBuffer* main) {
  int32_t total = c->LineCount();
  // Without markers the total shown is one line less than the text has.
  int32_t shownTotal = c->Markers ? total : total - 1;
  Buf statement(c);
  bool ok = statement.ok() && main;
  c->Stopped = false;
  c->MultiLine = 1;
  int32_t line = 1;
  PStr status;
  PStrFromResId(22114, status);
  while (ok && line <= total) {
    if (!ReaderFetchLine(c, line)) break;
    if (c->Markers) {
      // The marker stands at the start of its own line.
      c->MultiLine = 0;
      bool marker = TryKeyword(c, 17072);
      c->MultiLine = 1;
      if (!marker) {
        // Lines outside the marked sections are passed over unread.
        ++line;
        continue;
      }
    }
    for (;;) {
      if (!SkipToToken(c)) {
        ok = false;
        break;
      }
      if (TryKeyword(c, 17073)) {  // КОНЕЦ: the rest of its line is not read
        // The outer loop goes on with the next line, so one text may hold several sections, all
        // compiled into the same main.
        line = ReaderLineNo() + 1;
        break;
      }
      int32_t startLine = ReaderLineNo();
      uint16_t startPos = ReaderPos();
      // A stop asked for in the progress window ends the compile here, quietly.
      if (!c->ShowProgress(status, shownTotal, startLine)) {
        ok = false;
        break;
      }
      if (!CompileStatement(c, statement.b)) {
        ok = false;
        break;
      }
      if (ReaderLineNo() == startLine && ReaderPos() == startPos) {
        Syntax(c, Msg().text(22047).t);
        ok = false;
        break;
      }
      ok = statement.b->AppendTo(main);
      // The same buffer serves the next statement and keeps the size it has grown to.
      statement.b->Clear();
      if (!ok) break;
    }
  }
  c->LinesReached = total;
  if (ok) {
    SetReaderPos(1);
    // The closing statement has no text of its own, so it is placed at column 1 of the last line.
    c->StatementLine = c->ReaderLine = total;
    c->StatementColumn = 1;
    c->ReaderColumn = 1;
    ok = EmitStatementHeader(c, main, kOpEnd);
  }
  // Library functions are compiled after the formula, when it is known which of them it uses. A
  // batch compile does so only if it is allowed to.
  if (ok && c->Code) {
    ok = c->ShowProgressText(22118, shownTotal, total) &&
         (!(c->Flags & kFlagBatch) || c->CompileLibFunctionsAllowed());
    if (ok && !CompileUsedLibFunctions(c)) {
      if (!(c->Flags & kFlagBatch) && !c->Stopped) ReportFatalError(c, Msg().text(22064).t);
      ok = false;
    }
    ok = ok && c->ShowProgressText(22117, shownTotal, total);
  }
  c->LinesReached = total;
  // A stop by the user and a batch compile end without this closing message.
  if (!ok && !(c->Flags & kFlagBatch) && !c->Stopped) {
    PStr text;
    PStrFromResId(22034, text);
    ReportFatalError(c, text);
  }
  return ok;
}

namespace {

// The variables of one kind in the order of their numbers, into a segment.
bool HandVariables(C* c, uint8_t kind, TVarSegment* segment) {
  TItemList entries(64, 64);
  for (TSymbolEntry* e : ScopeVariables(c->Scope, kind)) entries.Insert(e);
  bool ok = HandVariablesToSegment(&entries, segment);
  // The list only borrows entries that belong to the scope, so it is emptied before it is
  // destroyed, whether or not they were handed over.
  entries.DeleteAll();
  return ok;
}

// One assignment per global declared with a value, in the order of their numbers.
bool EmitGlobalInits(C* c, TCompileBuffer* out) {
  std::vector<TGlobalVariableDecl*> inits;
  for (int32_t i = 0; i < c->Symbols->Count; ++i) {
    TSymbolEntry* e = c->Symbols->EntryAt(i);
    auto* d = e->Kind == kIdCommon ? static_cast<TGlobalVariableDecl*>(e->Decl) : nullptr;
    if (d && d->HasInit) inits.push_back(d);
  }
  // The walk above goes in the order of the symbol table, so the declarations have to be put in
  // the order of their numbers.
  std::sort(inits.begin(), inits.end(),
            [](TGlobalVariableDecl* a, TGlobalVariableDecl* b) { return a->Number < b->Number; });
  int16_t ownSource = c->SourceNumber;
  bool ok = true;
  for (TGlobalVariableDecl* d : inits) {
    PStr lib;
    PStrFromHeap(d->LibName, lib);
    // Each initial assignment carries the source and line of its declaration, which may lie in a
    // library, so that an error at run time points there. The compiler's own source number is put
    // back after the loop, also when it broke off.
    c->SourceNumber = FindLibrarySource(c, lib);
    c->StatementLine = d->Line;
    c->StatementColumn = 1;
    uint8_t head[2] = {kTargetCommon, d->Kind};
    ok = EmitStatementHeader(c, out, kOpAssign) && out->Append(head, 2) &&
         out->Append(d->InitCode, d->InitLength) && WriteVarRef(*out, kRefCommon, uint32_t(d->Number));
    if (!ok) break;
  }
  c->SourceNumber = ownSource;
  return ok;
}

}  // namespace

bool FinishCompiledCode(C* c, TCompileBuffer*& main) {
  // Takes the buffer over and clears the caller's pointer. It is freed on return whatever happens,
  // so the caller must not give it back to the spares.
  std::unique_ptr<TCompileBuffer> owned(main);
  main = nullptr;
  if (!owned || !c->Code || !c->Code->Program) return false;
  if (!CompileUsedLibFunctions(c)) {
    if (!(c->Flags & kFlagBatch) && !c->Stopped) ReportFatalError(c, Msg().text(22064).t);
    return false;
  }
  Buf init(c);
  if (!init.ok() || !EmitGlobalInits(c, init.b)) return false;
  // The initial assignments go in front of the formula. With 40 bytes of them and 200 of formula
  // the program has 240, and InitLength is 40, where the formula begins.
  int32_t size = init.b->Size() + owned->Size();
  TCodeProgram* p = c->Code->CreateProgram(size, 8191, 8191, 8191, 8191);
  if (!p) return false;
  memcpy(p->Code, init.b->Data(), size_t(init.b->Size()));
  memcpy(p->Code + init.b->Size(), owned->Data(), size_t(owned->Size()));
  p->InitLength = init.b->Size();
  // The old program is deleted only now, so a failure further up leaves the code file with a whole
  // one.
  delete c->Code->Program;
  c->Code->Program = p;
  // The container tells its readers how its code is laid out, also in memory.
  c->Code->PositionsFlag = (c->Options & kOptPositions) ? 1 : 0;
  c->Code->NamesFlag = (c->Options & kOptNames) ? 1 : 0;
  // Each kind of variable goes into its own segment of the new program. This has to wait until the
  // library functions are compiled, as they may still add to the shared kinds.
  bool ok = HandVariables(c, kIdLocal, p->Locals) && HandVariables(c, kIdIndex, p->IndexVars) &&
            HandVariables(c, kIdCommon, p->Commons) && HandVariables(c, kIdCommonIndex, p->CommonIndexVars);
  if (!ok && !(c->Flags & kFlagBatch)) ReportFatalError(c, Msg().text(22034).t);
  return ok;
}

bool CompileFormula(C* c) {
  if (!c->Code || !c->Code->Program) return false;
  TCompileBuffer* main = c->TakeBuffer();
  if (!main) return false;
  if (!CompileFormulaSection(c, main)) {
    // After a failure here the buffer is still ours and returns to the spares. After the call
    // below it is not.
    c->GiveBuffer(main);
    return false;
  }
  return FinishCompiledCode(c, main);
}

// Declares the names of the blank, compiles the text and then declares names a second time without
// the library before the program is built. Where DeclareBlankSymbols is set, it takes the place of
// the standard routines both times.
bool TFormulaCompiler::CompileAll(bool& cancelled, int32_t& line) {
  cancelled = Stopped = false;
  // No line has been reached yet, so the first progress call gets -1 for both its numbers.
  line = -1;
  auto declare = [this](bool withLibrary) {
    if (DeclareBlankSymbols) return DeclareBlankSymbols(this, withLibrary);
    return withLibrary ? EnumBlankSymbolsWithLibrary(this) : EnumBlankSymbolsOnly(this);
  };
  bool ok = ShowProgressText(22122, line, line) && declare(true);
  TCompileBuffer* main = ok ? TakeBuffer() : nullptr;
  ok = main && CompileFormulaSection(this, main);
  line = LinesReached;
  ok = ok && ShowProgressText(22123, line, line) && declare(false);
  if (ok) {
    // FinishCompiledCode takes the buffer over, so only the other branch gives it back.
    ok = FinishCompiledCode(this, main);
  } else if (main) {
    GiveBuffer(main);
  }
  // Lets the caller tell a stop by the user from an error, as both return false.
  cancelled = Stopped;
  return ok;
}

bool TFormulaCompiler::SaveCode(std::string_view name, uint32_t kindFlags) {
  if (!Code) return false;
  // The libraries in the order of their source numbers, each at its number.
  Code->Sources.FreeAll();
  std::vector<const TLibraryRef*> refs;
  for (const TLibraryRef& r : Libraries->Items) refs.push_back(&r);
  std::sort(refs.begin(), refs.end(), [](auto* a, auto* b) { return a->Source < b->Source; });
  for (const TLibraryRef* r : refs) {
    TStrItem* item = TStrItem::Create(PStr(r->File));
    // An item's place in the list has to be its source number, because the statements refer to it
    // by that number. With the sources 0, 1 and 3 the third item lands at 2, and the save fails.
    if (!item || !Code->Sources.Insert(item) || Code->Sources.Count - 1 != r->Source) {
      delete item;
      return false;
    }
  }
  if (!SaveCodeFile(Code, name, kindFlags)) return false;
  if (Flags & kFlagUsedFiles) WriteUsedFilesList(this, name);
  return true;
}

std::string TFormulaCompiler::CodeFileName() {
  PStr source;
  PStrFromHeap(SourceName, source);
  return GetCodeFileName(source.View());
}

bool SaveCompiledCode(C* c, std::string_view fileName, uint32_t kindFlags) {
  if (!c->Code) return false;
  // The block size is at least 512, also when none was set.
  c->Code->StackBlockSize = std::max<int32_t>(c->StackBlockSize, 512);
  TLexerState saved;
  // The reader's state is shared, and the caller may be in the middle of another text. It is put
  // back at the end after success and failure alike.
  SaveLexerState(saved);
  TCompileProgress* progress = c->Progress;
  // A window that was already there belongs to whoever opened it, so only one opened here is
  // closed below.
  bool ownProgress = !progress;
  if (ownProgress)
    c->Progress = progress = OpenCompileProgress(c->Flags & kFlagShowProgress, c->Flags & kFlagWaitAtEnd);
  bool cancelled = false;
  int32_t line = 0;
  bool ok = c->CompileAll(cancelled, line);
  if (ok) {
    c->ShowProgressText(22124, line, line);
    if (!c->SaveCode(fileName, kindFlags)) {
      ReportFatalError(c, Msg().text(22138).raw(" ").raw(fileName).t);
      ok = false;
    } else {
      c->ShowProgressText(22125, line, line);
    }
  }
  // After a stop by the user no failure status is shown.
  if (!ok && !cancelled && progress) {
    PStr status;
    PStrFromResId(22126, status);
    progress->Update(PStr(), status, -1, -1);
  }
  if (ownProgress) {
    // Cleared first, so that the compiler does not keep a pointer to the window deleted in the
    // next line.
    c->Progress = nullptr;
    CloseCompileProgress(progress);
  }
  RestoreLexerState(saved);
  return ok;
}

bool TFormulaCompiler::Run() { return SaveCompiledCode(this, CodeFileName(), CodeKind); }

//--- Helpers of the built-ins' compile routines

bool CompileIndexVarPrefix(C* c, TCompileBuffer* b) {
  PStr name;
  if (!ParseSimpleIdent(c, name, 31)) return false;
  TSymbolEntry* e = Lookup(c, name);
  if (!e || (e->Kind != kIdIndex && e->Kind != kIdCommonIndex)) {
    NotA(c, name, false, 22043);
    return false;
  }
  auto* v = static_cast<TVariableDecl*>(e->Decl);
  // Writes only the head of the reference. Unlike EmitVarRef it reads no index, so the calling
  // routine has to supply that part itself.
  return WriteVarRef(*b, e->Kind == kIdIndex ? kRefIndexElem : kRefCommonIndexElem, uint32_t(v->Number));
}

// ИНДЕКС(ПЕРЕМ, name): a name not known yet becomes an index variable.
bool DeclareIndexVariableArg(C* c) {
  PStr name;
  if (!ParseSimpleIdent(c, name, 31)) return false;
  int32_t at;
  TSymbolEntry* e = Lookup(c, name, &at);
  // A name that is known in any way is refused, even one that already is an index variable.
  if (e) {
    ReportDuplicateIdentHere(c, name, e);
    return false;
  }
  return DeclareLocalVariable(c->Scope, name, e, true, at, kIdIndex);
}

// Writes a byte for the form, 1 with an index, and then a byte that tells whether the variable is
// known. For a known index variable the reference follows, so that the element itself can be
// looked for at run time.
bool CompileVarExistsArg(C* c, TCompileBuffer* b) {
  PStr name, member;
  uint8_t form;
  if (!ReadCompilerName(c, name, 31, form, member, false)) return false;
  if (form != kFormPlain && form != kFormIndex) return false;
  if (!b->AppendByte(form == kFormIndex)) return false;
  TSymbolEntry* e = Lookup(c, name);
  if (!e) {
    // An unknown name is a valid answer here and not an error, and it does not declare a variable.
    if (form == kFormPlain) return b->AppendByte(0);
    // The index part is read and dropped.
    Buf scratch(c);
    return scratch.ok() && CompileIndexCode(c, scratch.b) && b->AppendByte(0);
  }
  if (form == kFormPlain && (e->Kind == kIdLocal || e->Kind == kIdCommon)) return b->AppendByte(1);
  if (form == kFormIndex && (e->Kind == kIdIndex || e->Kind == kIdCommonIndex))
    return b->AppendByte(1) && EmitVarRef(c, b, e);
  Syntax(c, Msg().text(22040).text(22041).raw(" локальной, общей или"_ru).text(22043).t);
  return false;
}

// The result says whether a name could be read, and flag holds the answer. An unknown name gives
// false in flag without a message.
bool IsFormulaFunctionName(C* c, bool& flag) {
  flag = false;
  PStr name, member;
  uint8_t form;
  if (!ReadCompilerName(c, name, 31, form, member, false)) return false;
  TSymbolEntry* e = Lookup(c, name);
  flag = e && (e->Kind == kIdFormulaFunc || e->Kind == kIdFormulaMethod);
  return true;
}
