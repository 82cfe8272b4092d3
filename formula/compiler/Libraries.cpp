/*
 * Reads formula libraries in two stages. Attaching a library parses its lines with a separate
 * compiler that declares into the main compiler's tables and notes for a function only where its
 * body begins; once functions are marked as used, their bodies are compiled one by one into the
 * root's code container. The root's library list links the stages: it holds each library's source
 * number, options and the lines already read, so a body is taken from the text its declaration
 * came from. Both stages load their text into the program-wide reader, so each saves that reader's
 * state first and restores it at the end. Function bodies must be compiled in the order of their
 * numbers.
 */
#include "formula/compiler/Libraries.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/FileUtils.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/TTextFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/ObjectNames.h"

using C = TFormulaCompiler;

// The comparison is exact, so the key must be built by LibraryKey from the full TRL name. The
// result points into Items and holds only until another library is attached, since growing the
// vector may move its elements.
const TLibraryRef* TLibraryList::Find(std::string_view key) const {
  for (const TLibraryRef& r : Items)
    if (r.Key == key) return &r;
  return nullptr;
}

namespace {

// These numbers serve twice: TryKeyword matches the word in a text, and Text gives the same word
// for a message.
enum : uint16_t {
  kKwVar = 17129, kKwConst = 17320, kKwFunction = 17125, kKwEndFunction = 17126,
  kKwOperation = 17074, kKwDialog = 17426, kKwFormulaEnd = 17073, kKwUse = 17127,
};

PStr Text(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return t;
}

PStr Join(std::initializer_list<std::string_view> parts) { return JoinWithBlanks(parts); }

// The reader's position is copied into the module first, so that the message points to where
// reading stands now.
void Syntax(TFormulaModule* c, const PStr& text) {
  c->ReaderLine = ReaderLineNo();
  c->ReaderColumn = ReaderPos();
  ReportSyntaxError(c, text);
}

class TSourceLibReader : public TLibReader {
 public:
  std::unique_ptr<TTextFile> file;
  bool AtEnd() override { return !file || file->GetPos() >= file->GetSize(); }
  bool ReadLine(PStr& line) override { return file && file->ReadLine(line, 255); }
};

// ReadClosedLibrary fills the whole list before the reader is handed out. The reader owns the
// items and frees them in its destructor.
class TClosedLibReader : public TLibReader {
 public:
  TItemList lines{64, 64};
  int32_t next = 0;
  ~TClosedLibReader() override { lines.FreeAll(); }
  bool AtEnd() override { return next >= lines.Count; }
  bool ReadLine(PStr& line) override {
    if (AtEnd()) return false;
    auto* item = static_cast<TStrItem*>(lines.At(next++));
    PStrFromHeap(item ? item->Text : nullptr, line);
    return true;
  }
};

// Hands out lines kept since the declarations were read. The shared pointer keeps them alive
// independently of the library list, and it must be set before the first call. As next counts from
// 0, line n of the library is at index n - 1.
class TKeptLibReader : public TLibReader {
 public:
  std::shared_ptr<const std::vector<std::string>> lines;
  size_t next = 0;
  bool AtEnd() override { return next >= lines->size(); }
  bool ReadLine(PStr& line) override {
    if (AtEnd()) return false;
    line = PStr((*lines)[next++]);
    return true;
  }
};

std::string UpperExt(std::string_view name) {
  PStr ext(FileExtPart(name)), upper;
  PStrUpper(ext, upper);
  return std::string(upper.View());
}

// A library's key in the attached list: its TRL name without the extension.
std::string LibraryKey(const std::string& file) {
  size_t dot = file.rfind('.'), slash = file.find_last_of("\\/:");
  // A dot counts only behind the last folder separator. In "C:\A.B\LIB" the dot is at 4 and the
  // slash at 6, so the whole name is the key, while "LIB.TRL" gives "LIB".
  bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasExt ? file.substr(0, dot) : file;
}

// The library compiler's own name for messages: the name as the program gave it.
std::string AsGiven(const unsigned char* name) {
  // Byte 0 of the name is its length and the text starts at byte 1.
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

PStr JoinWithBlanks(std::initializer_list<std::string_view> parts) {
  PStr t;
  for (std::string_view p : parts) {
    if (p.empty()) continue;
    // The length byte is still 0 before the first non-empty part, so no blank leads the text: "a",
    // "", "b" give "a b".
    if (t[0]) AppendChars(t, " ");
    AppendChars(t, p);
  }
  return t;
}

const PStr& UseLibWord() {
  static const PStr word("ИСПОЛЬЗОВАТЬ_БИБЛ"_ru);
  return word;
}

uint32_t GetLibraryFlags(std::string_view file) { return GetFileOptionsWord(kOptionsLibrary, file); }

// The result is not proof that the file exists: when neither form is there, the second choice is
// returned, and LoadLibraryDeclarations has to test it.
std::string LibraryFileToRead(const std::string& trl, bool closedFirst) {
  std::string kcl = ReplaceExt(trl, "KCL");
  return closedFirst ? (FileExistsFF(kcl) ? kcl : trl) : (FileExistsFF(trl) ? trl : kcl);
}

// The caller owns the reader returned. For a closed library convert has no effect.
TLibReader* OpenLibraryReader(std::string_view fileName, bool convert) {
  if (UpperExt(fileName) == "KCL") {
    auto r = std::make_unique<TClosedLibReader>();
    if (!ReadClosedLibrary(fileName, &r->lines)) return nullptr;
    return r.release();
  }
  auto r = std::make_unique<TSourceLibReader>();
  DWORD error = 0;
  r->file.reset(TTextFile::CreateEx(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, false, &error, convert));
  // Ownership is released only when the file was opened; otherwise the unique_ptr destroys the
  // reader on return.
  return r->file ? r.release() : nullptr;
}

// The name is expanded by GetLibSourceName before the folder test, so the test sees the resulting
// file name. file is filled in on refusal too, as the message quotes it.
bool ResolveLibraryName(TFormulaModule* c, const unsigned char* name, std::string& file) {
  file = GetLibSourceName(name);
  // A program names libraries of the library folder only.
  if (PathInsideFolder(file, GetLibraryFolder())) return true;
  Syntax(c, Join({Text(22318).View(), file, "(файл вне папки библиотек)"_ru}));
  return false;
}

// libName is the resolved TRL name that declarations carry in LibName, not the name as a program
// wrote it; otherwise the key would not match.
int16_t FindLibrarySource(C* c, const unsigned char* libName) {
  if (!libName || !libName[0]) return kSourceOwnText;
  std::string file(reinterpret_cast<const char*>(libName + 1), libName[0]);
  const TLibraryRef* r = c->Root()->Libraries->Find(LibraryKey(file));
  return r ? r->Source : -1;
}

// A library already in the list is not read again. Since LoadLibraryDeclarations enters it there
// before parsing, two libraries that use each other do not load in an endless circle: the second
// request for the first one is answered from the list.
bool AttachLibrary(C* c, const unsigned char* name, uint32_t mode) {
  std::string file;
  if (!ResolveLibraryName(c, name, file)) return false;
  const TLibraryRef* r = c->Root()->Libraries->Find(LibraryKey(file));
  if (!r) return LoadLibraryDeclarations(c, name, mode);
  if ((mode & kAttachUseLib) && (r->Options & kFileNoUseLib)) {
    PStr t = Join({Text(22318).View(), r->File, Text(22321).View(), UseLibWord().View()});
    AppendChars(t, ".");
    Syntax(c, t);
    return false;
  }
  return true;
}

namespace {

// A library's declarations, read by a compiler of its own that shares the main one's.
class TLibraryCompiler : public TFormulaCompiler {
 public:
  ~TLibraryCompiler() override {
    // What it declared stays in the main table, which now frees it.
    for (int32_t i = 0; i < Scope.Lent.Count; ++i) {
      auto* e = static_cast<TSymbolEntry*>(Scope.Lent.At(i));
      int32_t at = Symbols->IndexOf(e);
      if (at >= 0) Symbols->AtDelete(at);
      e->Owner = Root()->Symbols;
    }
    // The entries must outlive this compiler, so the list is emptied without freeing them. They
    // have been taken out of its own symbol table above for the same reason.
    Scope.Lent.DeleteAll();
  }
};

// Reads "ИСПОЛЬЗОВАТЬ_БИБЛ"'s word if it stands next.
bool TryUseLibWord(C* c) { return TryWord(c, UseLibWord()); }

// Accepts three forms: a type name, ':' and a name; a name with '!' or '[]' for an index variable;
// or a name, '=' and an expression. In the last form the expression decides the type, and its
// compiled code is stored with the variable as its initial value.
bool DeclareLibVariable(C* lc) {
  uint16_t line = uint16_t(ReaderLineNo());
  uint8_t type = 0;
  PStr name;
  if (ParseValueTypeName(lc, type) || ParseObjectTypeName(lc, type)) {
    return ExpectChar(lc, ':') && ParseSimpleIdent(lc, name, 31) &&
           DeclareLibGlobalVariable(lc->Scope, name, type, nullptr, 0, line);
  }
  if (!ParseSimpleIdent(lc, name, 31)) return false;
  if (TryChar(lc, '!') || (TryChar(lc, '[') && ExpectChar(lc, ']')))
    return DeclareLibGlobalIndexVariable(lc->Scope, name, line);
  if (!ExpectChar(lc, '=')) return false;
  TCompileBuffer* code = lc->TakeBuffer();
  // With MultiLine off the expression has to end on its own line; the declarations around it are
  // read with it on.
  lc->MultiLine = 0;
  bool ok = code && CompileExpr(lc, code, type);
  lc->MultiLine = 1;
  ok = ok && DeclareLibGlobalVariable(lc->Scope, name, type, code->Data(), code->Size(), line);
  // The buffer goes back whether or not the expression compiled, so the declaration has to be made
  // from it before this point.
  lc->GiveBuffer(code);
  return ok;
}

bool DeclareLibConstantText(C* lc) {
  uint16_t line = uint16_t(ReaderLineNo());
  PStr name;
  if (!ParseSimpleIdent(lc, name, 31) || !ExpectChar(lc, '=')) return false;
  // Room for the longest string value: a length byte and 255 characters.
  unsigned char value[256] = {};
  uint8_t type = 0;
  lc->MultiLine = 0;
  // The value is worked out now, during compilation, with ConstantMode on. Both switches are put
  // back before ok is looked at, so a failed expression does not leave them changed for the next
  // declaration.
  lc->ConstantMode = 1;
  bool ok = EvalArg(lc, value, type);
  lc->ConstantMode = 0;
  lc->MultiLine = 1;
  return ok && DeclareLibConstant(lc->Scope, name, type, value, line);
}

// Lines up to the one that begins with the keyword; true at the end of the text
// too. refused: keywords that may not begin a line before it, with their messages.
bool SkipLinesUntil(C* lc, uint16_t end, std::initializer_list<std::pair<uint16_t, uint16_t>> refused) {
  // The search starts on the line after the current one; whatever remains of the current line is
  // passed over.
  for (int32_t n = ReaderLineNo() + 1; n <= lc->LineCount(); ++n) {
    ReaderFetchLine(lc, n);
    // Keeps the blank and keyword tests within line n; otherwise a blank line would let the reader
    // run on into the following one.
    lc->MultiLine = 0;
    bool atEnd = false;
    bool blank = !SkipBlanksOrEnd(lc, atEnd) || atEnd;
    bool found = !blank && TryKeyword(lc, end);
    uint16_t message = 0;
    if (!blank && !found)
      for (auto [keyword, text] : refused) {
        uint16_t pos = ReaderPos();
        if (TryKeyword(lc, keyword)) {
          // Back to the start of the refused word, so that the message points at it and not behind
          // it.
          SetReaderPos(pos);
          message = text;
          break;
        }
      }
    lc->MultiLine = 1;
    if (message) {
      Syntax(lc, Text(message));
      return false;
    }
    // The reader stays just behind the closing keyword, and the caller goes on from there.
    if (found) return true;
  }
  // The text ended first: the reading ends there.
  ReaderFetchLine(lc, lc->LineCount());
  // One past the last character, so the next search for a token finds the end of the text.
  SetReaderPos(uint16_t(ReaderLine()[0] + 1));
  return true;
}

// Parses only the header: an optional leading word, an optional object type (which makes it a
// method), an optional result type with ':', the name and the parameters. It then records where
// the body begins and skips to the closing keyword, so errors inside the body show up only when
// the function is compiled.
bool DeclareLibFunction(C* lc, uint32_t options) {
  uint16_t line = uint16_t(ReaderLineNo());
  TryWord(lc, PStr("БЫСТР"_ru));
  uint8_t objectType = 0, resultType = 0;
  ParseObjectTypeName(lc, objectType);
  if (ParseValueTypeName(lc, resultType) && !ExpectChar(lc, ':')) return false;
  PStr name;
  if (!ParseSimpleIdent(lc, name, 31)) return false;
  TSymbolEntry* existing;
  int32_t at;
  if (FindSymbol(lc->Symbols, name, existing, at)) {
    // A name already taken is accepted only if it belongs to a built-in whose entry is marked
    // hideable and the new function is not a method. Any other clash is reported as a duplicate.
    auto* d = existing->Kind == kIdBuiltinFunc ? static_cast<TBuiltinFuncDecl*>(existing->Decl) : nullptr;
    if (!d || objectType || !d->Entry || !(d->Entry->Flags & kBuiltinHideable)) {
      lc->ReaderLine = ReaderLineNo();
      lc->ReaderColumn = ReaderPos();
      ReportDuplicateIdentHere(lc, name, existing);
      return false;
    }
    // A plain function may take the place of a built-in that allows it.
    lc->Overridden->push_back(std::string(name.View()));
    lc->Symbols->AtFree(at);
    C* root = lc->Root();
    // The main compiler has a table of its own with another entry for the built-in. It is looked
    // up anew because its position there may differ, and it has to go too, or lookups in the root
    // would still find the built-in.
    if (FindSymbol(root->Symbols, name, existing, at) && existing->Kind == kIdBuiltinFunc)
      root->Symbols->AtFree(at);
  }
  // Until a symbol entry is created for it, the declaration belongs to this method alone, so each
  // parse failure in the parameter list deletes it.
  auto* f = NewObj<TFunctionDecl>();
  if (!f) return false;
  SetHeapPStr(f->Name, name);
  f->Kind = resultType;
  SetHeapPStr(f->LibName, lc->Scope.LibName);
  f->Line = line;
  f->ObjectType = objectType;
  f->LibFlags = options;
  if (TryChar(lc, '(')) {
    // Each turn reads one group: an optional by-reference keyword, a type, ':' and names separated
    // by commas. Groups are separated by ';', so "type: a, b; type: c" adds three parameters in
    // that order.
    while (!TryChar(lc, ')')) {
      bool byRef = TryKeyword(lc, kKwVar);
      uint8_t type;
      if (!ParseValueTypeName(lc, type) && !ParseObjectTypeName(lc, type)) {
        Syntax(lc, Text(14735));
        delete f;
        return false;
      }
      if (!ExpectChar(lc, ':')) {
        delete f;
        return false;
      }
      do {
        PStr param;
        if (!ParseSimpleIdent(lc, param, 31) || !AddFunctionParameter(f, param, type, byRef)) {
          delete f;
          return false;
        }
      } while (TryChar(lc, ','));
      // The ')' is only looked at here and is consumed by the loop condition.
      if (!TryChar(lc, ';') && !TextAhead(lc, ")")) {
        ReportExpectedChar(lc, ')');
        delete f;
        return false;
      }
    }
  }
  f->BodyLineOffset = uint16_t(ReaderLineNo() - line);
  f->BodyColumn = uint8_t(std::min<int>(ReaderPos(), 255));
  TSymbolEntry* e = TSymbolEntry::Create(f, objectType ? kIdFormulaMethod : kIdFormulaFunc);
  if (!e || !EnterLibDeclaration(lc->Scope, e)) return false;
  return SkipLinesUntil(lc, kKwEndFunction, {{kKwConst, 22300}, {kKwVar, 22052}, {kKwFunction, 22053}});
}

// The declarations of a library's lines, from line 1.
bool ReadDeclarations(C* lc, uint32_t mode, uint32_t options) {
  // Each turn of the loop handles one declaration, one skipped section or the rest of one stray
  // line. A library without lines counts as read successfully.
  lc->MultiLine = 1;
  if (!ReaderFetchLine(lc, 1)) return true;
  for (;;) {
    bool atEnd = false;
    if (!SkipBlanksOrEnd(lc, atEnd)) return false;
    if (atEnd) return true;
    bool ok;
    if (TryKeyword(lc, kKwVar)) {
      ok = DeclareLibVariable(lc);
    } else if (TryKeyword(lc, kKwConst)) {
      ok = DeclareLibConstantText(lc);
    } else if (TryKeyword(lc, kKwFunction)) {
      ok = DeclareLibFunction(lc, options);
    } else if (TryUseLibWord(lc)) {
      // Reading ends here with success, and declarations behind the list of used libraries are not
      // entered.
      if (mode & kAttachStopAtUseLib) return true;
      ok = CompileUseLibraries(lc, true);
    } else if (TryKeyword(lc, kKwOperation) || TryKeyword(lc, kKwDialog)) {
      // Sections of this kind declare nothing for the attaching program: they are either refused
      // by the library's option or skipped whole up to their closing keyword.
      if (options & kFileNoOperations) {
        Syntax(lc, Text(22322));
        return false;
      }
      ok = SkipLinesUntil(lc, kKwFormulaEnd, {});
    } else {
      // Stray text.
      bool strict = (lc->Flags & kFlagStrayError) || (options & kFileStrayError);
      // The compiler's own kFlagStrayError overrules everything and makes stray text an error.
      // Without it, text is an error only if the library asks for that and neither its warning
      // option nor kAttachSkipStray is set. The warning option gives a warning unless the mode
      // skips stray text, and with no option set the text is passed over silently.
      if (!(lc->Flags & kFlagStrayError) && ((mode & kAttachSkipStray) || (options & kFileStrayWarning) ||
                                             !(options & kFileStrayError))) {
        if ((options & kFileStrayWarning) && !(mode & kAttachSkipStray)) {
          const unsigned char* line = ReaderLine();
          PStr t = Text(22317);
          // The rest of the line from the reader's column on: with length 20 and position 5 these
          // are 20 - 5 + 1 = 16 characters.
          AppendChars(t, std::string_view(reinterpret_cast<const char*>(line + ReaderPos()),
                                          line[0] - ReaderPos() + 1));
          lc->ReaderLine = ReaderLineNo();
          lc->ReaderColumn = ReaderPos();
          ReportWarning(lc, t);
        }
        strict = false;
      }
      if (strict) {
        PStr t = Join({Text(14633).View(), Text(kKwFunction).View()});
        AppendChars(t, ",");
        Syntax(lc, Join({t.View(), Text(kKwVar).View(), "или"_ru, Text(kKwConst).View()}));
        return false;
      }
      // Moving past the end of the line is what lets the loop advance; the same text would
      // otherwise be met again.
      SetReaderPos(uint16_t(ReaderLine()[0] + 1));
      continue;
    }
    if (!ok) return false;
  }
}

}  // namespace

// Checks the folder, the library's options and the file before anything is changed, then enters
// the library in the root's list and parses it with a temporary compiler. A failure after that is
// reported against the compiler that asked for the library, once its reader state is back.
bool LoadLibraryDeclarations(C* c, const unsigned char* name, uint32_t mode) {
  std::string trl;
  if (!ResolveLibraryName(c, name, trl)) return false;
  uint32_t options = GetLibraryFlags(trl);
  if (options & kFileNoCompiler) {
    Syntax(c, Join({Text(22318).View(), trl, Text(22319).View()}));
    return false;
  }
  std::string file = LibraryFileToRead(trl, c->Flags & kFlagPreferClosed);
  if (!FileExistsFF(file)) {
    PStr t = Text(14738);
    AppendChars(t, AsGiven(name));
    ReportFatalError(c, t);
    return false;
  }
  // Success without reading: the library is not entered in the list either, so FindLibrarySource
  // gives -1 for it.
  if ((mode & kAttachUseLib) && (c->Flags & kFlagUseLibUnread)) return true;

  TLexerState saved;
  // This load may have been started from the middle of another library's text, whose line and
  // position must be there again afterwards.
  SaveLexerState(saved);
  C* root = c->Root();
  TLibraryRef ref;
  ref.File = trl;
  ref.Key = LibraryKey(trl);
  ref.Source = int16_t(root->NextSource()++);
  ref.Options = options;
  // Entered before the text is read, so that a library which names this one again finds it here.
  root->Libraries->Items.push_back(ref);

  bool ok = false;
  auto* lc = NewObj<TLibraryCompiler>();
  if (lc && lc->InitShared(c, C::kLibrary)) {
    PStr fileName(trl);
    SetHeapPStr(lc->Scope.LibName, fileName);
    SetHeapPStr(lc->SourceName, PStr(file));
    // Links the temporary compiler's scope to the main one, which keeps the declarations after
    // this compiler is deleted.
    lc->Scope.Main = &root->Scope;
    std::unique_ptr<TLibReader> reader(OpenLibraryReader(file, !(options & kFileAnsi)));
    ok = reader != nullptr;
    auto lines = std::make_shared<std::vector<std::string>>();
    PStr line;
    // All lines are stored before parsing starts, because the parser fetches them by number. A
    // second copy is kept for compiling the functions later.
    while (ok && !reader->AtEnd()) {
      ok = reader->ReadLine(line) && lc->AddLine(line);
      lines->emplace_back(line.View());
    }
    // The list holds a copy of ref, so the entry itself is looked up and filled. Lines are kept
    // only if the whole text could be read.
    if (ok)
      for (TLibraryRef& r : root->Libraries->Items)
        if (r.Key == ref.Key) {
          r.ReadFrom = file;
          r.Lines = std::move(lines);
          break;
        }
    ok = ok && ReadDeclarations(lc, mode, options);
  }
  delete lc;
  RestoreLexerState(saved);
  if (!ok) {
    PStr t = Text(22051);
    AppendChars(t, " ");
    AppendChars(t, AsGiven(name));
    ReportFatalError(c, t);
  }
  return ok;
}

// Handles both the program's list and a library's own list, which sourceFlag selects. After the
// first failure ok suppresses all further parsing, and a closing message names the keyword of the
// list.
bool CompileUseLibraries(C* c, bool sourceFlag) {
  bool ok = ExpectChar(c, '(');
  do {
    unsigned char name[256] = {};
    uint8_t saved = c->ConstantMode;
    // Library names are evaluated during compilation, so they must be constant. The former mode is
    // put back after each name, as the caller may have had it on already.
    c->ConstantMode = 1;
    ok = ok && EvalArgOfType(c, name, kTypeString);
    c->ConstantMode = saved;
    ok = ok && AttachLibrary(c, name, sourceFlag ? uint32_t(kAttachUseLib) : 0u);
  } while (ok && TryChar(c, ','));
  ok = ok && ExpectChar(c, ')');
  if (!ok) Syntax(c, Join({Text(22035).View(), sourceFlag ? UseLibWord().View() : Text(kKwUse).View()}));
  return ok;
}

//--- Library functions

namespace {

// One formula function's text, compiled with the main compiler's code and counters.
class TFunctionCompiler : public TFormulaCompiler {
 public:
  // An assignment to the function's own name sets its result. The entry is matched by its
  // declaration, not by its spelling, and the expression must have the declared result type.
  bool AssignToName(TCompileBuffer* code, TSymbolEntry* entry) override {
    if (!Function || entry->Decl != Function) return false;
    if (!ExpectChar(this, '=')) return true;  // reported; the statement fails by the count
    return EmitStatementHeader(this, code, kOpSetResult) && CompileExprOfType(this, code, Function->Kind);
  }
  uint8_t CurrentObjectType() override { return Function ? Function->ObjectType : 0; }
};

void FunctionDisplayName(TFunctionDecl* f, PStr& out) { DisplayName(f->Name, out); }

// Lines of the function from its body (columns before it blanked) to КОНЕЦ_ФУНКЦИИ.
bool LoadFunctionText(C* fc, TFunctionDecl* f, const std::string& file, const TLibraryRef* ref) {
  int32_t first = f->Line + f->BodyLineOffset;
  int32_t n = 1;  // the number of the line the reader hands next
  std::unique_ptr<TLibReader> reader;
  if (ref && ref->Lines && ref->ReadFrom == file) {
    auto kept = std::make_unique<TKeptLibReader>();
    kept->lines = ref->Lines;
    n = std::max(first, 1);
    kept->next = size_t(n - 1);
    reader = std::move(kept);
  } else {
    reader.reset(OpenLibraryReader(file, !((ref ? ref->Options : 0) & kFileAnsi)));
  }
  if (!reader) {
    PStr lib;
    PStrFromHeap(f->LibName, lib);
    PStr t = Text(14738);
    AppendChars(t, lib.View());
    ReportFatalError(fc, t);
    return false;
  }
  PStr line;
  for (; !reader->AtEnd(); ++n) {
    if (!reader->ReadLine(line)) return false;
    if (n < first) continue;
    // The header's part of the line becomes blanks instead of being cut off, so columns in
    // messages still match the library. With BodyColumn 12, columns 1 to 11 are blanked.
    if (n == first)
      for (int i = 1; i < f->BodyColumn && i <= line[0]; ++i) line.b[i] = ' ';
    if (!fc->AddLine(line)) return false;
    if (n > first) {
      // The line has already been added, so the closing keyword is part of the text;
      // CompileLibFunctionBody needs it there to end its loop.
      SetReaderText(line, n);
      fc->MultiLine = 0;
      bool atEnd = false;
      bool end = SkipBlanksOrEnd(fc, atEnd) && !atEnd && TryKeyword(fc, kKwEndFunction);
      if (end) break;
    }
  }
  fc->LineBase = first - 1;
  return true;
}

// Emits the function in a fixed order: a statement for each parameter, the body, the exit point,
// the copying back of by-reference parameters and the end. The parameters have to be declared
// before any other local, since the code refers to them by the numbers 0, 1, 2 and so on.
bool CompileLibFunctionBody(C* fc, TFunctionDecl* f, TCompileBuffer* code, int32_t& exitOffset) {
  PStr display;
  FunctionDisplayName(f, display);
  PStr status = Text(22119);
  AppendChars(status, " ");
  AppendChars(status, display.View());
  if (!fc->ShowProgress(status, 0, 0)) return false;
  // Parameters are the first local variables; a method sees its object's fields.
  for (int32_t i = 0; i < f->Params.Count; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    TSymbolEntry* e;
    int32_t at;
    if (FindSymbol(fc->Root()->Symbols, p->Name, e, at) &&
        (e->Kind == kIdCommon || e->Kind == kIdCommonIndex || e->Kind == kIdFormulaFunc ||
         e->Kind == kIdFormulaMethod || e->Kind == kIdConstant)) {
      ReportDuplicateIdent(fc, p->Name, f->LibName, e);
      return false;
    }
    // Finds a clash within the function too, such as two parameters of the same name. The position
    // a failed search leaves in at is then used for the insertion, so the table must not change in
    // between.
    if (FindSymbol(fc->Symbols, p->Name, e, at)) {
      ReportDuplicateIdent(fc, p->Name, f->LibName, e);
      return false;
    }
    if (!DeclareLocalVariable(fc->Scope, p->Name, e, true, at, kIdLocal)) return false;
    e->Decl->Kind = p->Kind;
  }
  if (f->ObjectType) {
    // A temporary object, created only to learn the names and types of its fields; it is destroyed
    // at the end of this block.
    std::unique_ptr<TFormulaObject> object(CreateFormulaObject(PStr("_"), f->ObjectType));
    for (int32_t i = 0; object && object->Members && i < object->Members->Count; ++i) {
      auto* field = static_cast<TTypedValue*>(object->Members->At(i));
      TSymbolEntry* e;
      int32_t at;
      // A name already in the table is left alone, so a parameter hides a field of the same name.
      if (FindSymbol(fc->Symbols, field->Name, e, at)) continue;
      auto* d = NewObj<TDeclaration>();
      if (!d) return false;
      SetHeapPStr(d->Name, field->Name);
      d->Kind = field->Kind;
      e = TSymbolEntry::Create(d, kIdObjectField);
      if (!e || !AddSymbol(fc->Symbols, e)) return false;
    }
  }
  for (int32_t i = 0; i < f->Params.Count; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    uint8_t head[2] = {uint8_t(p->ByRef ? kParamByRef : 0), p->Kind};
    fc->StatementLine = 1;
    fc->StatementColumn = 1;
    if (!EmitStatementHeader(fc, code, kOpParam) || !code->Append(head, 2) ||
        !WriteVarRef(*code, kRefLocal, uint32_t(i)))
      return false;
  }
  status = Text(22120);
  AppendChars(status, " ");
  AppendChars(status, display.View());
  fc->MultiLine = 1;
  if (!ReaderFetchLine(fc, 1)) return false;
  // Each statement is built in a buffer of its own and appended to the function's code only once
  // it has compiled.
  TCompileBuffer* statement = fc->TakeBuffer();
  bool ok = statement != nullptr;
  while (ok) {
    if (!SkipToToken(fc)) {
      ok = false;
      break;
    }
    if (TryKeyword(fc, kKwEndFunction)) break;
    int32_t line = ReaderLineNo();
    uint16_t pos = ReaderPos();
    if (!fc->ShowProgress(status, fc->LineCount(), line) || !CompileStatement(fc, statement)) {
      ok = false;
      break;
    }
    // A statement that succeeds without consuming any text would be met again forever, so it is
    // reported as an error.
    if (ReaderLineNo() == line && ReaderPos() == pos) {
      Syntax(fc, Text(22047));
      ok = false;
      break;
    }
    ok = statement->AppendTo(code);
    statement->Clear();
  }
  fc->GiveBuffer(statement);
  if (!ok) return false;
  fc->StatementLine = ReaderLineNo();
  fc->StatementColumn = uint8_t(std::min<int>(ReaderPos(), 255));
  // Taken before the header is written, so the offset is that of the exit point statement itself.
  exitOffset = code->Size();
  if (!EmitStatementHeader(fc, code, kOpExitPoint)) return false;
  status = Text(22121);
  AppendChars(status, " ");
  AppendChars(status, display.View());
  if (!fc->ShowProgress(status, 0, 0)) return false;
  // These statements stand behind the exit point, so execution that continues from exitOffset
  // still copies the by-reference values back.
  for (int32_t i = 0; i < f->Params.Count; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    if (!p->ByRef) continue;
    uint8_t head[2] = {kParamCopyBack, p->Kind};
    if (!EmitStatementHeader(fc, code, kOpParam) || !code->Append(head, 2) ||
        !WriteVarRef(*code, kRefLocal, uint32_t(i)))
      return false;
  }
  return EmitStatementHeader(fc, code, kOpEnd);
}

// The function's locals and index variables with their types and names, by number.
bool FillFunctionCode(C* fc, TFunctionDecl* f, TCompileBuffer* code, int32_t exitOffset, C* root) {
  std::vector<TSymbolEntry*> locals = ScopeVariables(fc->Scope, kIdLocal);
  std::vector<TSymbolEntry*> indexVars = ScopeVariables(fc->Scope, kIdIndex);
  TFunctionCode* fn = TFunctionCode::Create(code->Size(), int32_t(locals.size()), int32_t(indexVars.size()));
  if (!fn) return false;
  // The code is copied, so the caller can give its buffer back afterwards.
  memcpy(fn->Code, code->Data(), size_t(code->Size()));
  fn->ExitOffset = exitOffset;
  bool hidden = IsHiddenName(f->Name);
  // Names of locals are stored only if the code container wants names and the function's own name
  // is not hidden.
  bool names = root->Code->NamesFlag && !hidden;
  fn->NamesFlag = names ? 1 : 0;
  fn->HiddenFlag = hidden ? 1 : 0;
  fn->ResultType = f->Kind;
  fn->MethodType = f->ObjectType;
  SetHeapPStr(fn->Name, f->Name);
  PStr lib;
  PStrFromHeap(f->LibName, lib);
  fn->SourceIndex = FindLibrarySource(root, lib);
  for (size_t i = 0; i < locals.size(); ++i) {
    // Code refers to a local by its number, so the number must equal the index in Vars; a gap or
    // another order makes the function fail.
    if (static_cast<TVariableDecl*>(locals[i]->Decl)->Number != int32_t(i)) {
      delete fn;
      return false;
    }
    fn->Vars[i].type = locals[i]->Decl->Kind;
    if (names) SetHeapPStr(fn->Vars[i].name, locals[i]->Name());
  }
  for (size_t i = 0; i < indexVars.size(); ++i)
    SetHeapPStr(fn->IndexVarNames[i], indexVars[i]->Name());
  // Functions are compiled in the order of their numbers, which are call numbers.
  if (root->Code->Functions.Count != f->Number || !root->Code->Functions.Insert(fn)) {
    delete fn;
    return false;
  }
  return true;
}

}  // namespace

// Compiles one function with a temporary compiler that shares the root's tables. Only complete
// success sets Compiled, which keeps later passes from taking the function again.
bool CompileLibFunction(C* c, TFunctionDecl* f) {
  C* root = c->Root();
  TLexerState saved;
  SaveLexerState(saved);
  PStr lib;
  PStrFromHeap(f->LibName, lib);
  std::string file(lib.View());
  const TLibraryRef* ref = root->Libraries->Find(LibraryKey(file));
  // The text is read from the form the declarations came from.
  file = ref && !ref->ReadFrom.empty() ? ref->ReadFrom : LibraryFileToRead(file, root->Flags & kFlagPreferClosed);

  bool ok = false;
  auto* fc = NewObj<TFunctionCompiler>();
  TCompileBuffer* code = nullptr;
  if (fc && fc->InitShared(root, C::kFunction)) {
    fc->Function = f;
    fc->SourceNumber = ref ? ref->Source : -1;
    SetHeapPStr(fc->SourceName, PStr(file));
    PStr display;
    FunctionDisplayName(f, display);
    SetHeapPStr(fc->ModuleName, display);
    int32_t exitOffset = 0;
    code = fc->TakeBuffer();
    ok = code && LoadFunctionText(fc, f, file, ref) && CompileLibFunctionBody(fc, f, code, exitOffset) &&
         FillFunctionCode(fc, f, code, exitOffset, root);
    if (ok) f->Compiled = 1;
    fc->GiveBuffer(code);
  }
  bool stopped = root->Stopped;
  // A compile that was stopped ends without this message.
  if (!ok && !stopped) {
    PStr display;
    FunctionDisplayName(f, display);
    PStr t = Text(22054);
    AppendChars(t, " ");
    AppendChars(t, display.View());
    ReportFatalError(fc ? static_cast<TModuleBase*>(fc) : root, t);
  }
  // Comes after the report, which may still use this compiler for its source and position.
  delete fc;
  RestoreLexerState(saved);
  return ok;
}

// Compiling a body can mark further functions as used, so the table is searched again after each
// pass. Every pass either marks all its functions compiled or ends the whole run with false, so
// none is taken twice.
bool CompileUsedLibFunctions(C* c) {
  C* root = c->Root();
  for (;;) {
    std::vector<TFunctionDecl*> pending;
    for (int32_t i = 0; i < root->Symbols->Count; ++i) {
      TSymbolEntry* e = root->Symbols->EntryAt(i);
      if (e->Kind != kIdFormulaFunc && e->Kind != kIdFormulaMethod) continue;
      auto* f = static_cast<TFunctionDecl*>(e->Decl);
      if (f->Used && !f->Compiled) pending.push_back(f);
    }
    if (pending.empty()) return true;
    // FillFunctionCode accepts a function only if its number equals the count already stored, so
    // pending numbers 2, 0, 1 must be compiled as 0, 1, 2.
    std::sort(pending.begin(), pending.end(), [](auto* a, auto* b) { return a->Number < b->Number; });
    for (TFunctionDecl* f : pending)
      if (!CompileLibFunction(root, f)) return false;
  }
}
