// The database editor built-ins БД_ВЫБОР and БД_РЕДАКТОР: their arguments read
// from formula text, compiled and loaded back; the run that opens the window
// over the table; the calls of the program's handlers from the window; and
// SQL_ТЕК_РЕД_КЛОН, a clone of the table of the window whose handler runs.
#include "formula/builtins/DbEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/PStr.h"
#include "core/TByteBlock.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ColumnSets.h"
#include "formula/builtins/DbObject.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/SqlObject.h"
#include "formula/builtins/TableArgs.h"
#include "core/TStrItem.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeHost.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Graphs.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/ValueTexts.h"
#include "database/DbfTable.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;
using trw::UiText;

// Empty until SetDbEditWindow is called. RunDbEdit tests it before the call, because calling an
// empty std::function throws.
TDbEditWindow gWindow;
// The pointers are borrowed. CallProgram pushes one just before a program function is called and
// pops it right after, so a window description has to outlive the handler call it is passed to.
std::vector<TDbEditWindowParams*> gRunning;  // windows whose handler runs, innermost last

// The map is built on the first call, so a table kind can be registered from another file's
// start-up code without depending on the order in which globals are initialised.
std::map<uint8_t, TDbEditTableKind>& TableKinds() {
  static std::map<uint8_t, TDbEditTableKind> kinds;
  return kinds;
}

constexpr TTypeSet Bit(uint8_t t) { return TTypeSet(1) << t; }
// The two named forms take 0 and 255, outside the 1 to 13 of kOptionWords. A call holds at most
// 255 options because their count is stored in one byte of the compiled code.
constexpr uint8_t kOptionNamed = 0, kOptionNamedList = 255, kMaxOptions = 255;
constexpr uint8_t kAnyType = 0;

// Values of these three types are all read through Str, as a length byte followed by the
// characters.
bool IsText(uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; }
// Reads a length-prefixed string: the bytes 2, 'A', 'B' give "AB". A length of 0 gives an empty
// string.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Cuts the text at 255 characters, the most one length byte can describe. What lies beyond is
// dropped without an error.
PStr P(const std::string& s) { return PStr(std::string_view(s).substr(0, 255)); }
// Goes through P, so the result is also cut at 255 characters. Names are compared in this form
// throughout, which is what makes them case-insensitive.
std::string Upper(const std::string& s) {
  PStr u;
  PStrUpper(P(s).b, u);
  return Str(u.b);
}

void RunErrorNo(TModuleBase* module, uint16_t n) { RunError(module, UiText(n).c_str()); }
void RunErrorWith(TModuleBase* module, uint16_t n, const std::string& a, const std::string& b = {}) {
  PStr text;
  FormatPStr2(P(UiText(n)).b, P(a).b, P(b).b, text);
  ReportRunError(module, text);
}
void SyntaxNo(TModuleBase* module, uint16_t n) { ReportSyntaxError(module, P(UiText(n)).b); }

// A type error of a direct or a compiled reading (syntax) or of loaded code (run time).
void PossibleType(TModuleBase* module, TTypeSet set, bool running) {
  if (running) PossibleTypeRunError(module, set);
  else ReportPossibleType(module, set);
}

// The value buffer holds the bytes of a TTypedValue pointer, copied out with memcpy because the
// buffer need not be aligned for one. The cast down is unchecked, so the caller first makes sure
// the type is kTypeDb or kTypeSql. The result can be null.
TFormulaObject* ObjectOf(const unsigned char* v) {
  TTypedValue* p = nullptr;
  std::memcpy(&p, v, sizeof p);
  return static_cast<TFormulaObject*>(p);
}

//--- Option words

struct TOptionWord {
  // This number goes into the compiled code and selects the case in ApplyOptions, so renumbering
  // an option would change the meaning of code already compiled.
  uint8_t Number;
  // Number of the interface text that holds the word as programs write it.
  uint16_t Text;
  uint8_t Type;
};
constexpr TOptionWord kOptionWords[] = {
    {1, 17510, kTypeString},  {2, 17511, kTypeString},  {3, 17530, kTypeLogical}, {4, 17531, kTypeNumber},
    {5, 17554, kTypeString},  {6, 17558, kTypeLogical}, {7, 17559, kTypeString},  {8, 17564, kTypeNumber},
    {9, 17565, kTypeNumber},  {10, 17566, kTypeNumber}, {11, 17576, kTypeLogical}, {12, 17582, kTypeList},
    {13, 17584, kTypeList},
};

// Turns the form of an option into its number and the type its value must have. "@@" has no word,
// so word is not looked at. "@" accepts a name of the program's own, with kAnyType telling the
// caller to take a value of whatever type. Otherwise the word must equal a text of kOptionWords
// exactly; an unknown word is a syntax error.
bool ParseDbEditOption(TModuleBase* module, const PStr& word, uint8_t& type, uint8_t& number, bool doubleAt,
                       bool at) {
  if (doubleAt) {
    number = kOptionNamedList;
    type = kTypeList;
    return true;
  }
  if (at) {
    number = kOptionNamed;
    type = kAnyType;
    return true;
  }
  for (const TOptionWord& w : kOptionWords)
    if (Str(word.b) == UiText(w.Text)) {
      number = w.Number;
      type = w.Type;
      return true;
    }
  ReportSyntaxError(module, P(Str(word.b) + " " + UiText(15331)).b);
  return false;
}

// One option of the call into the argument record, filed as the table
// windows' arguments are: lists are copied now, the named ones expanded.
bool FileOption(TModuleBase* module, TDbEditArgs& a, uint8_t number, const std::string& name,
                const unsigned char* v, uint8_t t) {
  TTableArgList args;
  int8_t code = number == kOptionNamedList ? kTableArgNamedList : int8_t(number);
  if (!AddTableArg(module, &args, code, P(name).b, v, t)) return false;
  // One option can come back as several entries, since a "@@" list is expanded into named values.
  // Each entry becomes a TDbEditOption of its own.
  for (int32_t i = 0; i < args.Count; ++i) {
    auto* arg = static_cast<TTableArg*>(args.At(i));
    TDbEditOption o;
    o.Number = uint8_t(arg->Code);
    if (arg->Name) o.Name = Str(arg->Name);
    // The three text types are stored as one, so later steps need to test for kTypeString alone.
    o.Type = IsText(arg->Type) ? uint8_t(kTypeString) : arg->Type;
    std::memcpy(o.Value, arg->Value, sizeof o.Value);
    // The list pointer is tested in the loop condition, so an entry without a list adds no texts.
    // An item without text is kept as an empty string, which leaves the items after it at their
    // positions.
    for (int32_t j = 0; arg->List && j < arg->List->Count; ++j) {
      auto* item = static_cast<TStrItem*>(arg->List->At(j));
      o.Texts.push_back(item->Text ? Str(item->Text) : std::string());
    }
    a.Options.push_back(std::move(o));
  }
  return true;
}

//--- Handlers and columns

// Compiled handler calls: the parameter's type, then the function's number.
std::vector<uint8_t> CallCode(uint8_t paramType, const B* b) {
  // The type byte in front is what the loading code copies into ParamType. CallProgram hands over
  // the rest, from the second byte on, as the function reference.
  std::vector<uint8_t> code = {paramType};
  code.insert(code.end(), b->Data(), b->Data() + b->Size());
  return code;
}

// A column of every field of a table: as wide as its values or its caption
// with a margin, at most 70 characters.
int32_t AllFieldsWidth(int32_t length, const std::string& caption) {
  // With a field length of 4 and a caption of 10 characters this gives max(4, 12) = 12. A length
  // of 200 gives 70.
  return std::min<int32_t>(70, std::max<int32_t>(length, int32_t(caption.size()) + 2));
}

// The name is put in capitals here for columns of the call and for columns of the table alike, so
// CompleteColumns can match them with a plain comparison. The caption starts as the name and stays
// so unless the call gives one.
TDbEditColumn MakeColumn(const std::string& name, uint32_t flags) {
  TDbEditColumn col;
  col.Name = Upper(name);
  col.Caption = col.Name;
  col.Flags = flags;
  return col;
}

// The display width given: negative hides the column.
bool SetWidth(TModuleBase* module, TDbEditColumn& col, long double w) {
  // A width of 0 is accepted and left as 0, which CompleteColumns reads as "not given" and
  // replaces by a computed width. Hiding a column also stores 0, but the flag drops it before that
  // step.
  if (w < 0) {
    col.Flags |= kDbColHidden;
    col.Width = 0;
    return true;
  }
  uint8_t byte = 0;
  if (!CheckByteValue(module, byte, w)) return false;
  col.Width = byte;
  return true;
}

// The second argument of a field handler: "П" runs it at the start of editing,
// "З" makes it the only way to change the value, "О" leaves it unattached.
bool HandlerMode(TModuleBase* module, const unsigned char* v, uint8_t t, TDbEditColumn& col, bool& attach,
                 bool running) {
  if (t == kTypeLogical) {
    // A false value changes nothing, the same as leaving the second argument out.
    if (v[0]) col.Flags |= kDbColHandlerAtStart;
    return true;
  }
  if (!IsText(t)) {
    PossibleType(module, Bit(kTypeString) | Bit(kTypeLogical), running);
    return false;
  }
  // The letters may stand in either case, in any order and together: "ПЗ" sets both flags. Other
  // letters are ignored. "О" leaves flags set by the other letters as they are and clears attach
  // alone.
  std::string s = Upper(Str(v));
  if (s.find("\xCF") != std::string::npos) col.Flags |= kDbColHandlerAtStart;  // П
  if (s.find("\xC7") != std::string::npos) col.Flags |= kDbColHandlerOnly;     // З
  if (s.find("\xCE") != std::string::npos) attach = false;                     // О
  return true;
}

// The columns of a named set; named handlers by name (case-insensitive).
using TNamedCalls = std::map<std::string, TDbEditCall>;

// Appends the set's columns to those of the call, translating the set's flags into column flags
// and joining handlers by name. It runs when the arguments are evaluated or loaded, so compiled
// code follows the set as it stands at that moment.
bool ExpandColumnSet(TModuleBase* module, TDbEditArgs& a, const std::string& setName, const TNamedCalls& named) {
  TItemList* set = FindColumnSet(P(setName).b, false);
  if (!set) {
    RunErrorWith(module, 22331, setName);
    return false;
  }
  for (int32_t i = 0; TColumnSetColumn* sc = SetColumnAt(set, i); ++i) {
    PStr field;
    PStrFromHeap(sc->FieldName, field);
    uint32_t flags = 0;
    if (sc->Flags & kSetColHidden) flags |= kDbColHidden;
    if (sc->Flags & kSetColNewOnly) flags |= kDbColNewOnly;
    if (sc->Flags & kSetColHandlerOnEdit) flags |= kDbColHandlerAtStart;
    if (sc->Flags & kSetColHandlerOnly) flags |= kDbColHandlerOnly;
    TDbEditColumn col = MakeColumn(Str(field.b), flags);
    if (sc->Caption) col.Caption = Str(sc->Caption);
    col.Width = sc->Width;
    if (sc->Flags & kSetColSearch) {
      // SearchColumn counts from 1 and 0 means none, so a nonzero value here is a second search
      // column, which is an error.
      if (a.SearchColumn) {
        RunErrorNo(module, 22222);
        return false;
      }
      // Taken before the column is appended, so the size plus one is its own position: with two
      // columns already there it becomes 3.
      a.SearchColumn = int32_t(a.Columns.size() + 1);
    }
    // When the call passes no named handlers, the handler names in the set are ignored. Once it
    // passes one, each handler name of the set has to be among those given. The lookup comes
    // before the test of kSetColUnattached, so that also holds for unattached columns.
    if (sc->HandlerName && !named.empty()) {
      auto it = named.find(Upper(Str(sc->HandlerName)));
      if (it == named.end()) {
        RunErrorWith(module, 22333, Str(sc->HandlerName), Str(field.b));
        return false;
      }
      if (!(sc->Flags & kSetColUnattached)) {
        col.HasHandler = true;
        col.Handler = it->second;
      }
    }
    a.Columns.push_back(std::move(col));
  }
  return true;
}

bool AddNamedCall(TModuleBase* module, TNamedCalls& named, const std::string& name, TDbEditCall call) {
  // The key is in capitals, so two names that differ only in case are duplicates. emplace then
  // leaves the first entry in place and returns false as its second member.
  if (!named.emplace(Upper(name), std::move(call)).second) {
    RunErrorWith(module, 22332, name);
    return false;
  }
  return true;
}

// Permission value i (0..3) of БД_РЕДАКТОР.
void SetPermission(TDbEditArgs& a, int i, bool value) {
  // The index is not checked here. The direct form stops at four values and the loading code skips
  // those from the fifth on. A false value has to clear its bit, because the editor starts with
  // nonzero default permissions.
  static const uint16_t kBits[] = {kDbEditMayEdit, kDbEditMayAdd, kDbEditMayDelete, kDbEditEnterRunsHandler};
  if (value) a.Permissions |= kBits[i];
  else a.Permissions &= uint16_t(~kBits[i]);
}

void SetStartRow(TDbEditArgs& a, long double x) {
  // Programs count rows from 1 and the window from 0, so 5 is stored as 4. A value that is not
  // whole or does not fit leaves the default row without an error. The 64-bit step lets n - 1 be
  // compared before it is narrowed.
  int64_t n = 0;
  if (WholeNumber(x, n) && n - 1 >= INT32_MIN && n - 1 <= INT32_MAX) a.StartRow = int32_t(n - 1);
}

// The group's record: the arguments, which the run routine takes over.
struct TDbEditRecord {
  // An owning raw pointer inside a plain memory record. It is filled by release() once the
  // arguments were read in full, and RunDbSelect wraps it in a unique_ptr again and clears the
  // field.
  TDbEditArgs* a;
};

//--- The direct form

bool EvalText(M* m, std::string& out) {
  // 256 bytes hold the length byte and the longest string, 255 characters.
  unsigned char v[256] = {};
  if (!EvalArgOfType(m, v, kTypeString)) return false;
  out = Str(v);
  return true;
}

// "(" library "," function [ "(" type ")" ] ")" of a field or named handler.
bool EvalHandlerNames(M* m, TDbEditCall& call, bool typed) {
  // Leaves the bracket that closes the call unread. EvalColumnList may still find "," and a mode
  // in front of it, so the callers expect ")" themselves. Without a written type the parameter is
  // a string.
  call.ParamType = kTypeString;
  if (!ExpectChar(m, '(') || !EvalText(m, call.Library) || !ExpectChar(m, ',') || !EvalText(m, call.Function))
    return false;
  // Handlers of the whole window pass false, so no type can be written for them; EvalHandlers sets
  // it from the handler's kind.
  if (typed && TryChar(m, '(')) {
    uint8_t t = 0;
    if (!ParseValueTypeName(m, t) || !(t == kTypeNumber || t == kTypeString || t == kTypeDate)) {
      ReportPossibleType(m, Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate));
      return false;
    }
    call.ParamType = t;
    if (!ExpectChar(m, ')')) return false;
  }
  return true;
}

// Reads columns written as [*][%] name [: caption [: width]], followed in the editor by an
// optional handler in brackets, with or without ":" before it. It stops at the first column that
// no "," follows and leaves "]" to EvalColumns.
bool EvalColumnList(M* m, TDbEditArgs& a) {
  do {
    uint32_t flags = 0;
    bool search = false;
    if (TryChar(m, '*')) {
      if (a.SearchColumn) {
        SyntaxNo(m, 22222);
        return false;
      }
      search = true;
    }
    if (TryChar(m, '%')) flags |= kDbColNewOnly;
    std::string name;
    if (!EvalText(m, name)) return false;
    TDbEditColumn col = MakeColumn(name, flags);
    // This variable remembers a ":" that was read but not yet used. In the editor, a ":" with "("
    // behind it starts the handler, so in NAME:("LIB","FN") the caption and width are skipped and
    // the same colon leads to the handler branch below.
    bool colon = TryChar(m, ':');
    if (colon && !(a.Editor && TextAhead(m, "("))) {
      if (!EvalText(m, col.Caption)) return false;
      colon = TryChar(m, ':');
      if (colon && !(a.Editor && TextAhead(m, "("))) {
        unsigned char w[10] = {};
        if (!EvalNumberArg(m, w) || !SetWidth(m, col, Num(w))) return false;
        colon = TryChar(m, ':');
      }
    }
    if (a.Editor && (colon || TextAhead(m, "("))) {
      bool attach = true;
      if (!EvalHandlerNames(m, col.Handler, true)) return false;
      if (TryChar(m, ',')) {
        unsigned char v[256] = {};
        uint8_t t = 0;
        if (!EvalArg(m, v, t) || !HandlerMode(m, v, t, col, attach, false)) return false;
      }
      if (!ExpectChar(m, ')')) return false;
      // With mode "О" the names stay in col.Handler but the column counts as having no handler, so
      // CallDbEditFieldHandler returns without a call.
      col.HasHandler = attach;
    } else if (colon) {
      // In the selection window a ":" left over after the width has nothing to introduce, so it
      // ends in a syntax error.
      ReportExpectedChar(m, '(');
      return false;
    }
    if (search) a.SearchColumn = int32_t(a.Columns.size() + 1);
    a.Columns.push_back(std::move(col));
  } while (TryChar(m, ','));
  return true;
}

bool EvalColumnSet(M* m, TDbEditArgs& a) {
  std::string setName;
  if (!ExpectChar(m, '(') || !EvalText(m, setName) || !ExpectChar(m, ')')) return false;
  TNamedCalls named;
  // The named handlers are collected first, because ExpandColumnSet needs the complete map when it
  // goes through the columns of the set.
  while (a.Editor && TryChar(m, ',')) {
    std::string name;
    TDbEditCall call;
    if (!EvalText(m, name) || !ExpectChar(m, ':') || !EvalHandlerNames(m, call, true) || !ExpectChar(m, ')') ||
        !AddNamedCall(m, named, name, std::move(call)))
      return false;
  }
  return ExpandColumnSet(m, a, setName, named);
}

// After "[": the columns up to "]".
bool EvalColumns(M* m, TDbEditArgs& a) {
  bool ok = TryWord(m, P(UiText(17529)).b) ? EvalColumnSet(m, a) : EvalColumnList(m, a);
  return ok && ExpectChar(m, ']');
}

// After "[": handler words up to "]".
bool EvalHandlers(M* m, TDbEditArgs& a) {
  do {
    PStr word;
    TDbEditHandler h;
    if (!ParseSimpleIdent(m, word, 255) || !ExpectChar(m, ':') || !EvalHandlerNames(m, h.Call, false) ||
        !ExpectChar(m, ')'))
      return false;
    // An empty word gives 0, which DbEditHandlerKind answers with "unknown" instead of a character
    // past the end being read.
    unsigned char letter = word.b[0] ? trw::Upper1251(word.b[1]) : 0;
    h.Kind = DbEditHandlerKind(letter);
    // The first letter alone decides the kind. A word with an unknown letter is still parsed in
    // full and then dropped. In a do-while loop, continue goes to the condition, so the "," after
    // it is read as usual.
    if (!h.Kind) continue;
    // This handler receives a logical value where the others receive a string. CompileHandlers
    // makes the same choice, and the two must agree for a program to behave alike in both forms.
    if (h.Kind == kDbhSelectAll) h.Call.ParamType = kTypeLogical;
    h.Name = "_Handler_" + std::string(1, char(letter));
    a.Handlers.push_back(std::move(h));
  } while (TryChar(m, ','));
  return ExpectChar(m, ']');
}

bool EvalOptions(M* m, TDbEditArgs& a) {
  while (TryChar(m, ';')) {
    // "@@" has to be tried first: a try for "@" would match its first character and leave the
    // second one in front of the name.
    bool doubleAt = TryText(m, "@@"), at = !doubleAt && TryChar(m, '@');
    PStr word;
    if (!doubleAt && !ParseSimpleIdent(m, word, 255)) return false;
    uint8_t type = 0, number = 0;
    if (!ParseDbEditOption(m, word, type, number, doubleAt, at) || !ExpectChar(m, '=')) return false;
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (type == kAnyType || type == kTypeList) {
      if (!EvalArg(m, v, t)) return false;
      if (type == kTypeList && t != kTypeList) {
        ReportPossibleType(m, Bit(kTypeList));
        return false;
      }
    } else {
      if (!EvalArgOfType(m, v, type)) return false;
      t = type;
    }
    if (!FileOption(m, a, number, Str(word.b), v, t)) return false;
  }
  return true;
}

// The first argument when it is a simple name of a table variable.
bool TryTableName(M* m, TDbEditArgs& a, bool& found) {
  // Tries the argument as a name and puts the text position back if it is no table. A true result
  // with found unset means "go on and read it as an expression"; false means that an error was
  // reported.
  found = false;
  TLexerState saved;
  SaveLexerState(saved);
  PStr name;
  unsigned char v[256] = {};
  uint8_t t = 0;
  // Errors are silenced during the trial, since a title such as a string constant is valid here
  // though it is no name. They are switched back on before the null check below, whose message
  // must get through.
  TQuietErrors outer = SaveQuietErrors();
  BeginQuietErrors();
  bool named = ReadSimpleIdent(m, name, 255) && EvalNameRef(m, name.b, v, false, t);
  RestoreQuietErrors(outer);
  if (named && (t == kTypeDb || t == kTypeSql)) {
    found = true;
    a.Table = ObjectOf(v);
    if (!a.Table) {
      RunError(m, (UiText(22150) + " \"" + Str(name.b) + "\"").c_str());
      return false;
    }
    return true;
  }
  RestoreLexerState(saved);
  return true;
}

// After the table or the title: 3 the positional arguments end, 0 the columns
// follow, 1 a value follows.
template <class R>
int AfterPositional(R* r) {
  // The "," and the "[" are consumed when they are found, so the caller goes on right behind them.
  // The template serves the direct reader and the compiler alike.
  return !TryChar(r, ',') ? 3 : TryChar(r, '[') ? 0 : 1;
}

bool InterpretDbEdit(TModuleBase* context, void* record, bool editor) {
  M* m = TextModule(context);
  if (!m) return false;
  // A unique_ptr owns the arguments until the end, so an early return on a syntax error frees
  // them.
  auto a = std::make_unique<TDbEditArgs>();
  InitDbEditArgs(*a, editor);
  // The whole bracket may be missing; the record then carries just the defaults of InitDbEditArgs.
  if (TryChar(m, '(')) {
    // Where the positional arguments go on: 0 the columns, 1 the value of step 5,
    // 2 the value already read, 3 the handlers and options.
    int next = 3;
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (TryChar(m, '[')) {
      next = 0;
    } else {
      bool table = false;
      if (!TryTableName(m, *a, table)) return false;
      // For (T, 5), where T is a table variable, this gives 1. The 5 is then read as a possible
      // title, turns out to be a number and sets next to 2, so it is used below without being
      // evaluated again and becomes row index 4.
      next = table ? AfterPositional(m) : 1;
      // The title, after the table or in its place.
      if (next == 1) {
        if (!EvalArg(m, v, t)) return false;
        next = 2;
        if (IsText(t)) {
          a->Title = Str(v);
          next = AfterPositional(m);
        }
      }
    }
    if (next == 0) {
      if (!EvalColumns(m, *a)) return false;
      next = TryChar(m, ',') ? 1 : 3;
    }
    bool handlerComma = false;  // a "," was read that only "[" of the handlers may follow
    if (next == 1 && !EvalArg(m, v, t = 0)) return false;
    if (next == 1 || next == 2) {
      // Counts the permissions given. A start row does not count, so (T, 3, false, true) clears
      // kDbEditMayEdit and sets kDbEditMayAdd. A logical first value is itself permission 0.
      int values = 0;
      if (t == kTypeNumber) {
        SetStartRow(*a, Num(v));
      } else if (t == kTypeLogical && editor) {
        SetPermission(*a, values++, v[0] != 0);
      } else {
        ReportPossibleType(m, Bit(kTypeNumber) | Bit(kTypeLogical));
        return false;
      }
      while (editor && TryChar(m, ',')) {
        // The "," is already consumed when the permissions turn out to be over, so the flag
        // carries that fact to the step that expects the handlers.
        if (values == 4 || TextAhead(m, "[")) {
          handlerComma = true;
          break;
        }
        bool value = false;
        if (!EvalCondition(m, value)) return false;
        SetPermission(*a, values++, value);
      }
    }
    if (editor && (handlerComma || TryChar(m, ','))) {
      if (!ExpectChar(m, '[') || !EvalHandlers(m, *a)) return false;
    }
    if (!EvalOptions(m, *a) || !ExpectChar(m, ')')) return false;
  }
  static_cast<TDbEditRecord*>(record)->a = a.release();
  return true;
}

bool InterpretSelect(TModuleBase* context, void* record) { return InterpretDbEdit(context, record, false); }
bool InterpretEditor(TModuleBase* context, void* record) { return InterpretDbEdit(context, record, true); }

//--- The compiled form

// A string constant the compiler evaluates (library and function names).
bool CompileConstText(C* c, std::string& out) {
  std::unique_ptr<B> b(B::Create(64));
  if (!b || !CompileExprOfType(c, b.get(), kTypeString)) return false;
  const uint8_t* d = b->Data();
  int32_t n = b->Size();
  // {single, type, constant}{0, type} and the short string
  if (n >= 6 && d[0] == 1 && d[2] == 1 && d[3] == 0 && IsText(d[4]) && d[5] + 6 == n) {
    out.assign(reinterpret_cast<const char*>(d + 6), d[5]);
    return true;
  }
  ReportExpected(c, P(UiText(14621)).b);
  return false;
}

// "(" library "," function [ "(" type ")" ] and the compiled call into code.
bool CompileHandlerNames(C* c, std::vector<uint8_t>& code, bool typed, uint8_t objectType, uint8_t paramType) {
  // The counterpart of EvalHandlerNames: it too leaves the closing ")" to its caller. objectType
  // is 0 for an ordinary function and the table's type for a method. A type written in the call
  // replaces paramType.
  std::string lib, fn;
  if (!ExpectChar(c, '(') || !CompileConstText(c, lib) || !ExpectChar(c, ',') || !CompileConstText(c, fn))
    return false;
  if (typed && TryChar(c, '(')) {
    uint8_t t = 0;
    if (!ParseValueTypeName(c, t) || !(t == kTypeNumber || t == kTypeString || t == kTypeDate)) {
      ReportPossibleType(c, Bit(kTypeNumber) | Bit(kTypeString) | Bit(kTypeDate));
      return false;
    }
    paramType = t;
    if (!ExpectChar(c, ')')) return false;
  }
  std::unique_ptr<B> call(B::Create(8));
  if (!call || !CompileCheckFunctionRef(c, call.get(), P(lib).b, objectType, paramType, P(fn).b)) return false;
  code = CallCode(paramType, call.get());
  return true;
}

// Writes a 32-bit length and then the bytes, the form TakeCall reads back.
bool AppendCall(B* b, const std::vector<uint8_t>& code) {
  return b->AppendU32(uint32_t(code.size())) && b->Append(code.data(), int32_t(code.size()));
}

bool CompileText(C* c, B* b) { return CompileTextExpr(c, b); }

// Writes, per column, a byte for "%", the name, the caption, the width and, in the editor, the
// handler. LoadColumn reads them in exactly this order, so the two have to change together. The
// marker bytes differ in sense: 1 means absent before caption, width and handler, but present for
// "%" and the handler's mode.
bool CompileColumnList(C* c, B* b, bool editor, uint16_t& count, int32_t& search) {
  do {
    if (TryChar(c, '*')) {
      if (search) {
        SyntaxNo(c, 22222);
        return false;
      }
      search = count + 1;
    }
    if (!b->AppendByte(TryChar(c, '%') ? 1 : 0) || !CompileText(c, b)) return false;
    bool colon = TryChar(c, ':');
    bool caption = colon && !(editor && TextAhead(c, "("));
    if (!b->AppendByte(caption ? 0 : 1) || (caption && !CompileText(c, b))) return false;
    if (caption) colon = TryChar(c, ':');
    bool width = colon && !(editor && TextAhead(c, "("));
    if (!b->AppendByte(width ? 0 : 1) || (width && !CompileExprOfType(c, b, kTypeNumber))) return false;
    if (width) colon = TryChar(c, ':');
    if (editor) {
      bool handler = colon || TextAhead(c, "(");
      if (!b->AppendByte(handler ? 0 : 1)) return false;
      if (handler) {
        std::vector<uint8_t> code;
        if (!CompileHandlerNames(c, code, true, 0, kTypeString)) return false;
        bool mode = TryChar(c, ',');
        if (!b->AppendByte(mode ? 1 : 0)) return false;
        if (mode) {
          uint8_t t = 0;
          if (!CompileExpr(c, b, t)) return false;
          // A type of 0 passes here; HandlerMode tests the type the value really has when the code
          // is loaded.
          if (t && !IsText(t) && t != kTypeLogical) {
            ReportPossibleType(c, Bit(kTypeString) | Bit(kTypeLogical));
            return false;
          }
        }
        // The call is held in code and appended after the mode, although it comes first in the
        // text, because LoadColumn reads the mode before the call.
        if (!ExpectChar(c, ')') || !AppendCall(b, code)) return false;
      }
    } else if (colon) {
      ReportExpectedChar(c, '(');
      return false;
    }
    ++count;
  } while (TryChar(c, ','));
  return true;
}

// Here count is the number of named handlers, not of columns. The columns and the search column
// come from the set itself, which ExpandColumnSet looks up when the code is loaded.
bool CompileColumnSet(C* c, B* b, bool editor, uint16_t& count) {
  if (!ExpectChar(c, '(') || !CompileText(c, b) || !ExpectChar(c, ')')) return false;
  while (editor && TryChar(c, ',')) {
    std::vector<uint8_t> code;
    if (!CompileText(c, b) || !ExpectChar(c, ':') || !CompileHandlerNames(c, code, true, 0, kTypeString) ||
        !ExpectChar(c, ')') || !AppendCall(b, code))
      return false;
    ++count;
  }
  return true;
}

bool CompileHandlers(C* c, B* b, uint8_t objectType, uint8_t& count) {
  do {
    PStr word;
    if (!ParseSimpleIdent(c, word, 255) || !ExpectChar(c, ':')) return false;
    uint8_t kind = DbEditHandlerKind(word.b[0] ? trw::Upper1251(word.b[1]) : 0);
    // From kDbhFilter on the handler is compiled as a method of the table's type.
    // CallDbEditHandler uses the same bound to decide whether to pass the object, so both must
    // agree.
    bool method = kind >= kDbhFilter;
    std::vector<uint8_t> code;
    if (!CompileHandlerNames(c, code, false, method ? objectType : 0, kind == kDbhSelectAll ? kTypeLogical : kTypeString) ||
        !ExpectChar(c, ')'))
      return false;
    // The function was compiled and its names checked, but an unknown kind adds no bytes and is
    // not counted, so the count stays equal to the entries written.
    if (!kind) continue;
    if (count == 255) {
      ReportFatalError(c, P(UiText(14745)).b);
      return false;
    }
    if (!b->AppendByte(kind) || !AppendCall(b, code)) return false;
    ++count;
  } while (TryChar(c, ','));
  return ExpectChar(c, ']');
}

// Writes the option's number, then the name for the "@" form alone, then the value. The order is
// the one LoadDbEdit reads.
bool CompileOptions(C* c, B* b, uint8_t& count) {
  while (TryChar(c, ';')) {
    bool doubleAt = TryText(c, "@@"), at = !doubleAt && TryChar(c, '@');
    PStr word;
    if (!doubleAt && !ParseSimpleIdent(c, word, 255)) return false;
    uint8_t type = 0, number = 0;
    if (!ParseDbEditOption(c, word, type, number, doubleAt, at) || !ExpectChar(c, '=')) return false;
    if (count == kMaxOptions) {
      ReportFatalError(c, P(UiText(14745)).b);
      return false;
    }
    if (!b->AppendByte(number) || (number == kOptionNamed && !b->AppendPStr(word.b))) return false;
    if (type == kAnyType) {
      uint8_t t = 0;
      if (!CompileExpr(c, b, t)) return false;
    } else if (!CompileExprOfType(c, b, type)) {
      return false;
    }
    ++count;
  }
  return true;
}

bool CompileDbEdit(C* c, B* b, bool editor) {
  // The parts are compiled into separate buffers, because the flags and counts that stand before
  // them in the code are known only after the text was read.
  std::unique_ptr<B> table(B::Create(32)), title(B::Create(32)), row(B::Create(32)), columns(B::Create(64)),
      logicals(B::Create(16)), handlers(B::Create(32)), options(B::Create(32));
  if (!table || !title || !row || !columns || !logicals || !handlers || !options) return false;
  bool hasTable = false, hasTitle = false, hasRow = false, setForm = false;
  uint16_t count = 0;
  uint8_t nLogical = 0, nHandlers = 0, nOptions = 0;
  int32_t search = 0;
  // Handlers that are methods are checked against this type. It stays kTypeDb when no table is
  // given or its type is not exactly kTypeSql.
  uint8_t objectType = kTypeDb;
  if (TryChar(c, '(')) {
    int next = 3;
    uint8_t t = 0;
    std::unique_ptr<B> first(B::Create(32));
    if (!first) return false;
    if (TryChar(c, '[')) {
      next = 0;
    } else {
      if (!CompileExpr(c, first.get(), t)) return false;
      next = 2;
      if (t == 0 || TypesCompatible(t, kTypeDb) || TypesCompatible(t, kTypeSql)) {
        hasTable = true;
        if (t == kTypeSql) objectType = kTypeSql;
        if (!first->AppendTo(table.get())) return false;
        next = AfterPositional(c);
        if (next == 1) {
          // The old buffer already holds the code of the table expression, so the next value needs
          // a fresh one.
          first.reset(B::Create(32));
          if (!first || !CompileExpr(c, first.get(), t = 0)) return false;
          next = 2;
        }
      }
      if (next == 2 && IsText(t)) {
        hasTitle = true;
        if (!first->AppendTo(title.get())) return false;
        next = AfterPositional(c);
      }
    }
    if (next == 0) {
      setForm = TryWord(c, P(UiText(17529)).b);
      if (!(setForm ? CompileColumnSet(c, columns.get(), editor, count)
                    : CompileColumnList(c, columns.get(), editor, count, search)) ||
          !ExpectChar(c, ']'))
        return false;
      next = TryChar(c, ',') ? 1 : 3;
    }
    bool handlerComma = false;
    if (next == 1) {
      first.reset(B::Create(32));
      if (!first || !CompileExpr(c, first.get(), t = 0)) return false;
    }
    if (next == 1 || next == 2) {
      if (t == kTypeNumber) {
        hasRow = true;
        if (!first->AppendTo(row.get())) return false;
      } else if (t == kTypeLogical && editor) {
        if (!first->AppendTo(logicals.get())) return false;
        ++nLogical;
      } else {
        ReportPossibleType(c, Bit(kTypeNumber) | Bit(kTypeLogical));
        return false;
      }
      while (editor && TryChar(c, ',')) {
        if (nLogical == 4 || TextAhead(c, "[")) {
          handlerComma = true;
          break;
        }
        if (!CompileExprOfType(c, logicals.get(), kTypeLogical)) return false;
        ++nLogical;
      }
    }
    if (editor && (handlerComma || TryChar(c, ','))) {
      if (!ExpectChar(c, '[') || !CompileHandlers(c, handlers.get(), objectType, nHandlers)) return false;
    }
    if (!CompileOptions(c, options.get(), nOptions) || !ExpectChar(c, ')')) return false;
  }
  // Fixes the layout of the compiled call: table, title, row, columns, permissions, search column,
  // handlers, options, the permissions and handlers for the editor alone. LoadDbEdit reads it in
  // this order. Table, title and row start with 1 when absent, so a call without brackets still
  // writes its flags and zero counts.
  bool ok = b->AppendByte(hasTable ? 0 : 1) && table->AppendTo(b) && b->AppendByte(hasTitle ? 0 : 1) &&
            title->AppendTo(b) && b->AppendByte(hasRow ? 0 : 1) && row->AppendTo(b) &&
            b->AppendByte(setForm ? 1 : 0) && b->AppendU16(count) && columns->AppendTo(b);
  if (ok && editor) ok = b->AppendByte(nLogical) && logicals->AppendTo(b);
  ok = ok && b->AppendByte(search ? 1 : 0) && (!search || b->AppendU16(uint16_t(search)));
  if (ok && editor) ok = b->AppendByte(nHandlers) && handlers->AppendTo(b);
  ok = ok && b->AppendByte(nOptions) && options->AppendTo(b);
  // Must agree with RunDbEdit, which returns the chosen row as a number.
  c->LastResultType = kTypeNumber;
  return ok;
}

bool CompileSelect(C* c, B* b) { return CompileDbEdit(c, b, false); }
bool CompileEditor(C* c, B* b) { return CompileDbEdit(c, b, true); }

//--- Loading compiled arguments

bool TakeByte(TModuleBase* module, uint8_t& v) {
  const uint8_t* p = TakeCode(module, 1);
  if (p) v = *p;
  return p != nullptr;
}
bool TakeU16(TModuleBase* module, uint16_t& v) {
  const uint8_t* p = TakeCode(module, 2);
  // The low byte comes first: 0x34, 0x12 gives 0x1234.
  if (p) v = uint16_t(p[0] | p[1] << 8);
  return p != nullptr;
}
bool TakeCall(TModuleBase* module, std::vector<uint8_t>& code) {
  const uint8_t* p = TakeCode(module, 4);
  if (!p) return false;
  // The last byte is widened before the shift; as an int, a value from 128 up would be shifted
  // into the sign bit.
  uint32_t n = uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
  const uint8_t* d = n ? TakeCode(module, n) : nullptr;
  if (n && !d) return false;
  // With a length of 0 both pointers are null and the code ends up empty. The callers therefore
  // test empty() before they take the first byte as the parameter's type.
  code.assign(d, d + n);
  return true;
}
bool LoadText(TModuleBase* module, std::string& out) {
  unsigned char v[256] = {};
  uint8_t t = 0;
  if (!LoadAny(module, v, t)) return false;
  if (!IsText(t)) {
    PossibleType(module, Bit(kTypeString), true);
    return false;
  }
  out = Str(v);
  return true;
}

// The two switches say which bytes the code contains: the "%" byte is there from 1.002 on and the
// handler's mode from 1.004. For older code they are not read and the zero defaults stand; reading
// them anyway would shift everything that follows.
bool LoadColumn(TModuleBase* module, TDbEditArgs& a, bool since1002, bool since1004) {
  uint8_t percent = 0, noCaption = 1, noWidth = 1;
  std::string name;
  if ((since1002 && !TakeByte(module, percent)) || !LoadText(module, name)) return false;
  TDbEditColumn col = MakeColumn(name, percent ? kDbColNewOnly : 0);
  if (!TakeByte(module, noCaption) || (!noCaption && !LoadText(module, col.Caption))) return false;
  if (!TakeByte(module, noWidth)) return false;
  if (!noWidth) {
    long double w = 0;
    if (!LoadNumber(module, w) || !SetWidth(module, col, w)) return false;
  }
  if (a.Editor) {
    uint8_t noHandler = 1, mode = 0;
    if (!TakeByte(module, noHandler)) return false;
    if (!noHandler) {
      bool attach = true;
      if (since1004 && !TakeByte(module, mode)) return false;
      if (mode) {
        unsigned char v[256] = {};
        uint8_t t = 0;
        if (!LoadAny(module, v, t) || !HandlerMode(module, v, t, col, attach, true)) return false;
      }
      if (!TakeCall(module, col.Handler.Code)) return false;
      if (!col.Handler.Code.empty()) col.Handler.ParamType = col.Handler.Code[0];
      col.HasHandler = attach;
    }
  }
  a.Columns.push_back(std::move(col));
  return true;
}

bool LoadDbEdit(TModuleBase* context, void* record, bool editor) {
  auto a = std::make_unique<TDbEditArgs>();
  InitDbEditArgs(*a, editor);
  PStr version;
  GetCodeVersion(context, version);
  // Versions are compared as text, which gives the right order while they have equally many
  // digits: "1.002" comes before "1.015", but "1.10" would come after it.
  auto since = [&](const char* v) { return version.View() >= std::string_view(v); };
  uint8_t noTable = 1, noTitle = 1, noRow = 1, setForm = 0;
  uint16_t count = 0;
  if (!TakeByte(context, noTable)) return false;
  if (!noTable) {
    unsigned char v[256] = {};
    uint8_t t = 0;
    if (!LoadAny(context, v, t)) return false;
    if (t == kTypeDb || t == kTypeSql) a->Table = ObjectOf(v);
  }
  if (!TakeByte(context, noTitle) || (!noTitle && !LoadText(context, a->Title))) return false;
  if (!TakeByte(context, noRow)) return false;
  if (!noRow) {
    long double x = 0;
    if (!LoadNumber(context, x)) return false;
    SetStartRow(*a, x);
  }
  // Older code has no form byte, so setForm stays 0 and the count is that of written-out columns.
  if ((since("1.015") && !TakeByte(context, setForm)) || !TakeU16(context, count)) return false;
  if (setForm) {
    std::string setName;
    if (!LoadText(context, setName)) return false;
    TNamedCalls named;
    for (uint16_t i = 0; i < count; ++i) {
      std::string name;
      TDbEditCall call;
      if (!LoadText(context, name) || !TakeCall(context, call.Code)) return false;
      if (!call.Code.empty()) call.ParamType = call.Code[0];
      if (!AddNamedCall(context, named, name, std::move(call))) return false;
    }
    if (!ExpandColumnSet(context, *a, setName, named)) return false;
  } else {
    for (uint16_t i = 0; i < count; ++i)
      if (!LoadColumn(context, *a, since("1.002"), since("1.004"))) return false;
  }
  if (editor) {
    uint8_t n = 0;
    if (!TakeByte(context, n)) return false;
    for (uint8_t i = 0; i < n; ++i) {
      uint8_t value = 0;
      if (!LoadValue(context, &value, 1, kTypeLogical)) return false;
      // Values from the fifth on are read so that the position in the code moves past them, and
      // then ignored.
      if (i < 4) SetPermission(*a, i, value != 0);
    }
  }
  if (since("1.003")) {
    uint8_t given = 0;
    uint16_t column = 0;
    if (!TakeByte(context, given) || (given && !TakeU16(context, column))) return false;
    if (given) a->SearchColumn = column;
  }
  if (editor && since("1.005")) {
    uint8_t n = 0;
    if (!TakeByte(context, n)) return false;
    for (uint8_t i = 0; i < n; ++i) {
      TDbEditHandler h;
      if (!TakeByte(context, h.Kind) || !TakeCall(context, h.Call.Code)) return false;
      if (!h.Call.Code.empty()) h.Call.ParamType = h.Call.Code[0];
      h.Name = "_Handler_" + std::to_string(h.Kind);
      // The entry is read completely before its kind is tested, so one outside 1 to 13 is skipped
      // without losing the place in the code.
      if (h.Kind >= 1 && h.Kind <= 13) a->Handlers.push_back(std::move(h));
    }
  }
  if (since("1.013")) {
    uint8_t n = 0;
    if (!TakeByte(context, n)) return false;
    for (uint8_t i = 0; i < n; ++i) {
      uint8_t number = 0;
      PStr name;
      unsigned char v[256] = {};
      uint8_t t = 0;
      if (!TakeByte(context, number) || (number == kOptionNamed && !ReadCodeString(context, name)) ||
          !LoadAny(context, v, t) || !FileOption(context, *a, number, Str(name.b), v, t))
        return false;
    }
  }
  static_cast<TDbEditRecord*>(record)->a = a.release();
  return true;
}

bool LoadSelect(TModuleBase* context, void* record) { return LoadDbEdit(context, record, false); }
bool LoadEditor(TModuleBase* context, void* record) { return LoadDbEdit(context, record, true); }

//--- The run

TFormulaObject* ModuleTable(TModuleBase* module) {
  // Starts at the module itself and climbs to its parents, so the nearest program table wins. The
  // result is null when none is found or the table is not a TFormulaObject.
  for (TModuleBase* m = module; m; m = m->GetParent())
    if (m->Resources && m->Resources->GetProgramTable())
      return dynamic_cast<TFormulaObject*>(m->Resources->GetProgramTable());
  return nullptr;
}

int32_t Clamp(long double x, int32_t low, int32_t high) {
  int32_t n = WholeNumber32(x);
  return n < low ? low : n > high ? high : n;
}

// Applies the options in order; named values go into the window description's list.
void ApplyOptions(TDbEditArgs& a, TDbEditWindowParams& params, bool& readOnlyTemp, std::string& startColumn) {
  // For the texts and lists (1, 2, 7, 12, 13) the first occurrence counts; for the sizes (4, 8, 9,
  // 10) the last usable one does. The flags of 3, 5 and 6 add up over repeats.
  bool seen[14] = {};
  for (const TDbEditOption& o : a.Options) {
    bool first = o.Number < 14 && !seen[o.Number];
    if (o.Number < 14) seen[o.Number] = true;
    switch (o.Number) {
      case kOptionNamed: {
        if (!params.NamedValues) params.NamedValues = std::make_unique<TNamedValueList>(5, 5);
        PStr name = P(o.Name);
        int32_t at = 0;
        if (params.NamedValues->FindByName(name.b, at)) break;  // the first of a name counts
        TTypedValue* v = TTypedValue::Create(name.b, o.Type);
        // A value put into the list is left to it. One whose Assign fails is deleted here, and
        // deleting a null pointer does nothing.
        if (v && v->Assign(o.Value, o.Type)) params.NamedValues->Insert(v);
        else delete v;
        break;
      }
      case 1: if (first) params.Message = Str(o.Value); break;
      case 2: if (first) params.HelpText = Str(o.Value); break;
      case 3: if (o.Value[0]) params.Options |= kDbWinToggleEnter; break;
      // A value outside the range is moved to its nearest end: 3 gives 5 rows and 80 gives 50.
      case 4: params.Rows = Clamp(Num(o.Value), 5, 50); break;
      case 5: {
        std::string word = Upper(Str(o.Value));
        if (word == "ADD") params.Options |= kDbWinStartAdd;
        else if (word == "EDIT") params.Options |= kDbWinStartEdit;
        else if (word == "DELETE") params.Options |= kDbWinStartDelete;
        break;
      }
      case 6: if (o.Value[0]) params.Options |= kDbWinCellCursor; break;
      case 7: if (first) startColumn = Str(o.Value); break;
      case 8: params.Sizes.FieldRows = Clamp(Num(o.Value), 1, 50); break;
      case 9: case 10: {
        int32_t w = WholeNumber32(Num(o.Value));
        // Unlike the row counts, a width outside 1 to 255 is ignored, so 300 leaves the earlier
        // width in place.
        if (w >= 1 && w <= 255) (o.Number == 9 ? params.Sizes.NameWidth : params.Sizes.ValueWidth) = w;
        break;
      }
      case 11: readOnlyTemp = true; break;
      case 12: if (first) params.UserMenu = o.Texts; break;
      case 13: if (first) params.UserButtons = o.Texts; break;
      default: break;
    }
  }
  a.Options.clear();
}

// The columns of the call completed from the table's fields, hidden ones
// dropped; all the table's fields when none are left.
bool CompleteColumns(TModuleBase* module, TDbEditArgs& a, const std::vector<TDbEditColumn>& fields,
                     std::vector<TDbEditColumn>& out) {
  for (TDbEditColumn& col : a.Columns) {
    // Dropped before the lookup, so a hidden column that names no field of the table raises no
    // error.
    if (col.Flags & kDbColHidden) continue;
    auto f = std::find_if(fields.begin(), fields.end(), [&](const TDbEditColumn& x) { return x.Name == col.Name; });
    if (f == fields.end()) {
      ReportNoDbField(module, P(col.Name).b);
      return false;
    }
    col.Type = f->Type;
    col.Length = f->Length;
    col.Decimals = f->Decimals;
    col.Field = f->Field;
    col.Flags |= f->Flags;
    // With a length of 8 and a caption of 3 characters this gives max(8, 5) = 8. The 70-character
    // limit of AllFieldsWidth is not applied here.
    if (col.Width == 0) col.Width = std::max<int32_t>(col.Length, int32_t(col.Caption.size()) + 2);
    // Moves the column out, so a.Columns must not be used for names or captions afterwards.
    out.push_back(std::move(col));
  }
  if (out.empty()) out = fields;
  return true;
}

bool RunDbEdit(TModuleBase* context, TDbEditArgs& a, void* result, uint8_t* type) {
  // The result is set first, so a run that fails later still leaves a valid number, 0.
  SetNum(result, 0);
  if (type) *type = kTypeNumber;
  TFormulaObject* object = a.Table ? a.Table : ModuleTable(context);
  auto kind = object ? TableKinds().find(object->Kind) : TableKinds().end();
  // Open comes before Make and Columns for a reason: it tests the object's class with
  // dynamic_cast, while the other two cast without a test. An unsuitable object is stopped here.
  if (kind == TableKinds().end() || !kind->second.Open || !kind->second.Open(context, object)) {
    RunErrorNo(context, 14661);
    return false;
  }
  const TDbEditTableKind& k = kind->second;
  // Lives until this function returns; params.Table borrows it for as long as the window is shown.
  std::unique_ptr<TDbEditTable> table = k.Make(context, object);
  if (!table) {
    RunErrorNo(context, 14661);
    return false;
  }
  if (IsTraceOn()) {
    std::string name = a.Editor ? "\xC1\xC4_\xD0\xC5\xC4\xC0\xCA\xD2\xCE\xD0" : "\xC1\xC4_\xC2\xDB\xC1\xCE\xD0";
    TraceSql(context, name + ": \"" + table->FileName() + "\"");
  }
  std::vector<TDbEditColumn> fields = k.Columns(object);
  if (fields.empty()) {
    RunErrorNo(context, 14746);
    return false;
  }
  TDbEditWindowParams params;
  params.Module = context;
  params.Object = object;
  params.ObjectType = object->Kind;
  params.Table = table.get();
  params.Editor = a.Editor;
  params.Title = a.Title;
  params.HelpContext = a.HelpContext;
  params.SearchColumn = a.SearchColumn;
  if (!CompleteColumns(context, a, fields, params.Columns)) return false;
  params.Handlers = std::move(a.Handlers);
  params.Options = a.Permissions & (kDbEditMayEdit | kDbEditMayAdd | kDbEditMayDelete | kDbEditEnterRunsHandler);
  bool readOnlyTemp = false;
  std::string startColumn;
  ApplyOptions(a, params, readOnlyTemp, startColumn);
  if (readOnlyTemp && k.IsTemporary && k.IsTemporary(object)) params.Options &= ~uint32_t(0x0F);
  // Decided after ApplyOptions has added its flags but before the handlers add theirs. Moved below
  // the next four lines, a filter or sort handler alone would turn a window for choosing into one
  // with an OK button.
  params.Buttons = params.Options ? kDbBtnOk | kDbBtnCancel : kDbBtnChoose | kDbBtnCancel;
  if (params.FindHandler(kDbhSelectAll)) params.Options |= kDbWinSelectAll;
  if (params.FindHandler(kDbhFilter)) params.Options |= kDbWinFilter;
  if (params.FindHandler(kDbhSort)) params.Options |= kDbWinSort;
  if (params.FindHandler(kDbhSettings)) params.Options |= kDbWinSettings;
  if (!startColumn.empty()) {
    std::string wanted = Upper(startColumn);
    // The position counts from 1 among the columns left after hidden ones were dropped. A name not
    // found there leaves StartColumn at its default.
    for (size_t i = 0; i < params.Columns.size(); ++i)
      if (params.Columns[i].Name == wanted) {
        params.StartColumn = int32_t(i + 1);
        break;
      }
  }
  // Both are emptied before the window opens, so that a value from an earlier window is not taken
  // for one of this window.
  SetLastEditColumn(PStr().b);
  SetDbEditSetting(PStr().b);
  params.Row = a.StartRow;
  TDbEditOutcome outcome = TDbEditOutcome::Failed;
  if (gWindow) outcome = gWindow(params);
  // Runs for each outcome, including a failed window and a missing window layer, so the table's
  // current record is dropped in those cases too.
  if (k.AfterWindow) k.AfterWindow(object);
  if (!gWindow) {
    // Without the window layer (a program run on its own) the call is as cancelled.
    ReportWarning(context, P(UiText(22151)).b);
    SetDialogResult(0);
    return true;
  }
  if (outcome == TDbEditOutcome::Failed) {
    RunErrorNo(context, 22151);
    return false;
  }
  bool ok = outcome == TDbEditOutcome::Ok;
  SetDialogResult(ok ? 1 : 0);
  // Row counts from 0 and the result from 1: row 4 returns 5. 0 stands for a cancelled window and
  // for a negative row, so it can't be mistaken for the first row.
  SetNum(result, ok && params.Row >= 0 ? params.Row + 1 : 0);
  return true;
}

//--- The ТИП_SQL table

class TSqlEditTable : public TDbEditTable {
 public:
  // Gives the window one interface over a TSqlObject. Module and object are borrowed and have to
  // live longer than this adapter.
  TSqlEditTable(TModuleBase* module, TSqlObject* object) : m_(module), o_(object) {}
  bool RowCount(int32_t& count) override {
    uint32_t n = 0;
    if (!o_->RecordCount(m_, n)) return false;
    // The record count is unsigned; without the limit a count above INT32_MAX would not fit the
    // window's signed row number.
    count = int32_t(std::min<uint32_t>(n, INT32_MAX));
    return true;
  }
  // The window counts rows from 0 and the object counts records from 1, so row 0 is record 1.
  bool GoToRow(int32_t row) override { return o_->GoToRecord(m_, row + 1); }
  bool GetField(int32_t n, uint8_t& type, unsigned char* value) override {
    return o_->GetFieldValue(m_, n, type, value);
  }
  bool BeginNew() override { return o_->NewRecord(m_); }
  bool PutField(int32_t n, uint8_t type, const void* value) override {
    // SetFieldValue gets no module, so the error is reported here.
    if (o_->SetFieldValue(n, type, value)) return true;
    ReportTypeMismatch(m_);
    return false;
  }
  bool Insert() override { return Changed(o_->InsertRecord(m_)); }
  bool Update() override { return Changed(o_->UpdateRecord(m_)); }
  bool Delete() override { return Changed(o_->DeleteRecord(m_)); }
  std::string FileName() override { return o_->TableNameText(); }

 private:
  // Marks the object as changed after a successful insert, update or delete and passes the result
  // on.
  bool Changed(bool ok) {
    if (ok) o_->SetChanged();
    return ok;
  }
  TModuleBase* m_;
  TSqlObject* o_;
};

TDbEditTableKind SqlTableKind() {
  TDbEditTableKind k;
  k.Open = [](TModuleBase* m, TFormulaObject* o) {
    // A null here means the object is not a TSqlObject. The other functions of this kind rely on
    // that test and use static_cast.
    auto* s = dynamic_cast<TSqlObject*>(o);
    return s && s->RequireOpenTable(m);
  };
  k.Make = [](TModuleBase* m, TFormulaObject* o) -> std::unique_ptr<TDbEditTable> {
    return std::make_unique<TSqlEditTable>(m, static_cast<TSqlObject*>(o));
  };
  k.Columns = [](TFormulaObject* o) {
    auto* s = static_cast<TSqlObject*>(o);
    std::vector<TDbEditColumn> cols;
    for (int n = 1; n <= s->FieldCount(); ++n) {
      TDbEditColumn c = MakeColumn(s->FieldName(n), 0);
      c.Type = s->FieldLangType(n);
      // A negative size counts as 0; converted directly to an unsigned 16-bit value, -1 would
      // become 65535.
      c.Length = uint16_t(std::max<int16_t>(s->FieldDesc(n)->units1, 0));
      c.Decimals = uint8_t(std::max<int16_t>(s->FieldDesc(n)->units2, 0));
      c.Width = AllFieldsWidth(s->FieldDisplayWidth(n), c.Caption);
      c.Field = n;
      cols.push_back(std::move(c));
    }
    return cols;
  };
  k.IsTemporary = [](TFormulaObject* o) { return static_cast<TSqlObject*>(o)->IsTemporary(); };
  k.AfterWindow = [](TFormulaObject* o) { static_cast<TSqlObject*>(o)->ClearRecordBuffer(); };
  return k;
}

//--- The ТИП_БД table

class TDbfEditTable : public TDbEditTable {
 public:
  TDbfEditTable(TModuleBase* module, TDbObject* object) : m_(module), o_(object) {}
  bool RowCount(int32_t& count) override {
    count = o_->RecordCount();
    return true;
  }
  bool GoToRow(int32_t row) override { return o_->GoToRecord(m_, row + 1); }
  bool GetField(int32_t n, uint8_t& type, unsigned char* value) override {
    const TDbfField* f = o_->Field(n);
    TDbfRec* rec = o_->CurrentRecord();
    // Without a current record there is nothing to read, so GoToRow or BeginNew has to come first.
    if (!f || !rec) return false;
    type = f->Type;
    // Clears the full 256 bytes whatever the field's type, so the caller's buffer has to be at
    // least that long.
    std::memset(value, 0, 256);
    return GetDbfFieldValue(rec, PStr(f->Name).b, value, f->Type);
  }
  bool BeginNew() override { return o_->NewRecord(m_); }
  bool PutField(int32_t n, uint8_t type, const void* value) override {
    const TDbfField* f = o_->Field(n);
    TDbfRec* rec = o_->CurrentRecord();
    // The types must be identical, as no conversion is made. A missing field or record ends in the
    // same error message as a wrong type.
    if (f && rec && type == f->Type && SetDbfFieldValue(rec, PStr(f->Name).b, value, type)) return true;
    ReportTypeMismatch(m_);
    return false;
  }
  bool Insert() override { return o_->AppendCurrent(m_); }
  bool Update() override { return o_->RewriteCurrent(m_); }
  bool Delete() override {
    TDbfRec* rec = o_->CurrentRecord();
    // DbfPosition counts from 0 and DeleteRecord from 1, so position 0 is deleted as record 1.
    return rec && o_->DeleteRecord(m_, rec->DbfPosition + 1);
  }
  std::string FileName() override { return o_->FileName(); }

 private:
  TModuleBase* m_;
  TDbObject* o_;
};

TDbEditTableKind DbfTableKind() {
  TDbEditTableKind k;
  // Programs show only the tables they may write.
  k.Open = [](TModuleBase*, TFormulaObject* o) {
    auto* d = dynamic_cast<TDbObject*>(o);
    return d && d->CanWrite();
  };
  k.Make = [](TModuleBase* m, TFormulaObject* o) -> std::unique_ptr<TDbEditTable> {
    return std::make_unique<TDbfEditTable>(m, static_cast<TDbObject*>(o));
  };
  k.Columns = [](TFormulaObject* o) {
    auto* d = static_cast<TDbObject*>(o);
    std::vector<TDbEditColumn> cols;
    for (int n = 1; n <= d->FieldCount(); ++n) {
      const TDbfField* f = d->Field(n);
      TDbEditColumn c = MakeColumn(f->Name, 0);
      c.Type = f->Type;
      c.Length = f->Width;
      c.Decimals = f->Decimals;
      c.Width = AllFieldsWidth(f->Width, c.Caption);
      c.Field = n;
      cols.push_back(std::move(c));
    }
    return cols;
  };
  // With this answer option 11 has no effect on these tables.
  k.IsTemporary = [](TFormulaObject*) { return false; };
  k.AfterWindow = [](TFormulaObject* o) {
    if (TDbfTable* t = static_cast<TDbObject*>(o)->Table()) t->DropCurrent();
  };
  return k;
}

//--- Handler calls

bool CallProgram(TDbEditWindowParams& params, const TDbEditCall& call, TFormulaObject* object, void* value,
                 bool& answer) {
  answer = false;
  // Read from the text, the call is the library's name and the function's;
  // from code, the compiled call.
  const bool direct = call.Code.empty();
  // The parameter's type and at least two bytes of function reference are needed; shorter code
  // fails without a call.
  if (!direct && call.Code.size() < 3) return false;
  TByteBlock* fn = direct ? nullptr : TByteBlock::Create(call.Code.data() + 1, uint16_t(call.Code.size() - 1));
  if (!direct && !fn) return false;
  // The call's named values and the window are put in place for the time of the handler and
  // removed in reverse order. RunSqlEditorClone finds its window through gRunning, and nested
  // windows stay in order because the pushes and pops are paired.
  if (params.NamedValues) PushEditRecord(params.NamedValues.get());
  gRunning.push_back(&params);
  bool ok = direct ? CallLibFunctionDirect(params.Module, call.ParamType, value, answer, object, P(call.Function).b,
                                           P(call.Library).b)
                   : CallCodeFunctionWithValue(params.Module, fn, object, answer, call.Code[0], value);
  gRunning.pop_back();
  if (params.NamedValues) PopEditRecord();
  if (fn) {
    // The block was created for this one call, so its reference is given up here, through a
    // pointer of the base type. fn must not be used afterwards.
    TSharedObj* shared = fn;
    ReleaseShared(shared);
  }
  return ok;
}

}  // namespace

//--- Shared definitions

uint8_t DbEditHandlerKind(unsigned char letter) {
  // Д И У Н П А М В Ж Ф С Й К in 1251
  static const unsigned char kLetters[] = {0xC4, 0xC8, 0xD3, 0xCD, 0xCF, 0xC0, 0xCC,
                                           0xC2, 0xC6, 0xD4, 0xD1, 0xC9, 0xCA};
  // The kind is the letter's position plus one: 0xC4 gives 1 and 0xCA gives 13. These numbers are
  // stored in compiled code, so the letters must keep their order, and a new one at the end would
  // also need the limit of 13 in LoadDbEdit raised.
  for (uint8_t i = 0; i < sizeof kLetters; ++i)
    if (kLetters[i] == letter) return uint8_t(i + 1);
  return 0;
}

// Resets the whole record before setting the defaults, so it has to run before arguments are read
// into it.
void InitDbEditArgs(TDbEditArgs& a, bool editor) {
  a = TDbEditArgs{};
  a.Editor = editor;
  a.Title = UiText(editor ? 14839 : 14729);
  a.HelpContext = editor ? 2022 : 1152;
  a.Permissions = editor ? 0x17 : 0;
}

TDbEditWindowParams::TDbEditWindowParams() = default;
TDbEditWindowParams::~TDbEditWindowParams() = default;

// Returns the first handler of a kind, so a repeated one has no effect. The pointer is valid as
// long as the Handlers vector is not changed.
const TDbEditHandler* TDbEditWindowParams::FindHandler(uint8_t kind) const {
  for (const TDbEditHandler& h : Handlers)
    if (h.Kind == kind) return &h;
  return nullptr;
}

void SetDbEditWindow(TDbEditWindow window) { gWindow = std::move(window); }

void RegisterDbEditTableKind(uint8_t objectType, TDbEditTableKind kind) {
  TableKinds()[objectType] = std::move(kind);
}

// Does not call Open, as RunDbEdit does, so the caller answers for the object being of the right
// class and ready for use. The result is null for a null object or an unregistered type.
std::unique_ptr<TDbEditTable> NewDbEditTable(TModuleBase* module, TFormulaObject* object) {
  auto k = object ? TableKinds().find(object->Kind) : TableKinds().end();
  return k != TableKinds().end() && k->second.Make ? k->second.Make(module, object) : nullptr;
}

std::vector<TDbEditColumn> DbEditTableColumns(TFormulaObject* object) {
  auto k = object ? TableKinds().find(object->Kind) : TableKinds().end();
  return k != TableKinds().end() && k->second.Columns ? k->second.Columns(object) : std::vector<TDbEditColumn>{};
}

TDbEditWindowParams* RunningDbEditWindow() { return gRunning.empty() ? nullptr : gRunning.back(); }

bool CallDbEditHandler(TDbEditWindowParams& params, uint8_t kind, void* value256, bool& answer) {
  // A missing handler counts as consent: answer is true and the call succeeds. If there is one,
  // CallProgram first sets answer to false and the program decides. The return value tells whether
  // the call itself worked, so both have to be checked.
  answer = true;
  const TDbEditHandler* h = params.FindHandler(kind);
  if (!h) return true;
  // Filter, sort, settings and user commands are methods of the table object.
  return CallProgram(params, h->Call, kind >= kDbhFilter ? params.Object : nullptr, value256, answer);
}

bool CallDbEditFieldHandler(TDbEditWindowParams& params, const TDbEditColumn& column, void* value256, bool& answer) {
  answer = true;
  if (!column.HasHandler) return true;
  return CallProgram(params, column.Handler, nullptr, value256, answer);
}

namespace builtins {

bool RunDbSelect(TModuleBase* context, void* args, void* result, uint8_t* type) {
  // Takes the arguments over and clears the record, so they are freed on every way out, and a
  // second run on the same record returns false.
  std::unique_ptr<TDbEditArgs> a(static_cast<TDbEditRecord*>(args)->a);
  static_cast<TDbEditRecord*>(args)->a = nullptr;
  return a && RunDbEdit(context, *a, result, type);
}

bool RunSqlEditorClone(TModuleBase* context, void*, void* result, uint8_t* type) {
  TDbEditWindowParams* params = RunningDbEditWindow();
  // The source is null when no handler is running, when the innermost window shows another kind of
  // table, or when the cast fails. All three end in the same error.
  auto* source = params && params->ObjectType == kTypeSql ? dynamic_cast<TSqlObject*>(params->Object) : nullptr;
  if (!source) {
    RunErrorNo(context, 15373);
    return false;
  }
  TSqlObject* clone = CreateSqlObjectClone(context, source);
  if (!clone) return false;
  // Converted to the base pointer before its bytes are copied, because ObjectOf reads such a value
  // back as a TTypedValue pointer. Copying the bytes of the derived pointer would be wrong
  // wherever the two addresses differ.
  TTypedValue* ref = clone;
  std::memcpy(result, &ref, sizeof ref);
  if (type) *type = kTypeSql;
  return true;
}

bool RegisterDbEditGroups() {
  RegisterDbEditTableKind(kTypeSql, SqlTableKind());
  RegisterDbEditTableKind(kTypeDb, DbfTableKind());
  return RegisterArgGroup(28, InterpretSelect, CompileSelect, LoadSelect, sizeof(TDbEditRecord)) &&
         RegisterArgGroup(29, InterpretEditor, CompileEditor, LoadEditor, sizeof(TDbEditRecord));
}

}  // namespace builtins
