// Library functions of the direct interpreter. Loading a library only indexes
// it: one entry per function block, remembering where the block lies. A call
// reads the function's lines into a module of its own, binds the arguments
// from the caller's text, runs the body and copies the by-reference
// parameters back. Libraries are found and read as the compiler finds and
// reads them (Libraries.h), so both engines take the same files.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/InterpInternal.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/Libraries.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/ObjectNames.h"
#include "formula/runtime/RunItems.h"

namespace {

using M = TFormulaModule;
using Buffer = unsigned char[256];

enum : uint16_t {
  kKwVar = 17129, kKwConst = 17320, kKwFunction = 17125, kKwEndFunction = 17126,
  kKwOperation = 17074, kKwDialog = 17426, kKwEnd = 17073,
  kTextBadArguments = 22036,  // "Неверно заданы параметры функции"
};

const PStr& QuickWord() {
  static const PStr word("БЫСТР"_ru);
  return word;
}

void Syntax(M* m, const PStr& text) {
  SyncReaderPosition(m);
  ReportSyntaxError(m, text);
}

// One library function: where its block lies in the library file and, for a
// quick function, its lines kept after the first call.
class TLibFunction : public TMethodEntry {
 public:
  uint16_t Flags = 0;       // bit 0 quick, bit 1 the file is in the Windows code page
  int32_t HeaderLine = 0;   // 1-based lines of the library file
  int32_t EndLine = 0;
  TStrCollection* Kept = nullptr;
  std::string ReadFile;     // the source, or the closed form read instead

  enum : uint16_t { kQuick = 1, kAnsi = 2 };
  ~TLibFunction() override { delete Kept; }
  bool Call(TModuleBase* module) override;
  bool LoadText(M* fm);
  void ReleaseText(M* fm);
};

struct TLibParam {
  PStr name;
  uint8_t type = 0;
  bool byRef = false;
  TTypedValue* ref = nullptr;  // the caller's variable or field of a by-reference argument
};

std::string CallText(M* fm, TFormulaObject* object, const unsigned char* name,
                     const std::vector<TLibParam>& params);

// A call's own module: error positions count from the library file's first
// line, and an error inside names the chain of calls that led to it.
class TLibFunctionModule : public TFormulaModule {
 public:
  int32_t LineBase = 0;
  int32_t CallLine = 0, CallColumn = 0;  // the caller's reader at the call
  const std::vector<TLibParam>* Params = nullptr;
  TObjList CallObjects{5, 5};  // not owned: the open-object list frees them

  static TLibFunctionModule* Create(M* caller, TLibFunction* f) {
    PStr name;
    GetModuleName(caller, name);
    auto* fm = NewObj<TLibFunctionModule>();
    if (fm && !fm->Setup(caller->Owner, name, 2, caller)) FreeObjNil(fm);
    if (fm) {
      fm->LineBase = f->HeaderLine - 1;
      fm->CallLine = ReaderLineNo();
      fm->CallColumn = ReaderPos();
    }
    return fm;
  }
  // Names defined over the call's own variables must not outlive them.
  ~TLibFunctionModule() override { DropCallObjects(this, CallObjects); }
  void GetPosition(TErrorMessage& message) override {
    TFormulaModule::GetPosition(message);
    message.Line += LineBase;
  }
  bool HasCallStack() override { return true; }
  TObjList* GetCallStack() override { return CollectCallStack(this); }
  void AddCallObject(TPropItem* item) override {
    if (item) CallObjects.Insert(item);
  }
  // An interpreter module counts one level less than a compiled frame; the
  // two blanks more give both engines' stacks the same indentation.
  TErrorMessage* CallStackEntry() override {
    if (!CurrentFunction || !Params) return nullptr;
    std::string text(size_t(2 * ModuleDepth(this) + 2), ' ');
    text += CallText(this, CurrentObject, CurrentFunction->Name, *Params);
    TErrorMessage* e = TErrorMessage::Create(text.c_str(), kMsgCallStack);
    if (e && Parent) {
      int32_t line = Parent->ReaderLine, column = Parent->ReaderColumn;
      Parent->ReaderLine = CallLine;
      Parent->ReaderColumn = CallColumn;
      Parent->GetPosition(*e);
      Parent->ReaderLine = line;
      Parent->ReaderColumn = column;
    }
    return e;
  }
};

void AddMoreNumber(TMethodEntry* e, int32_t number) {
  if (e->HasLibraryNumber(number)) return;
  if (!e->MoreNumbers) e->MoreNumbers = new (std::nothrow) TItemList(2, 2);
  if (e->MoreNumbers) e->MoreNumbers->Insert(reinterpret_cast<void*>(static_cast<intptr_t>(number)));
}

// The header after ФУНКЦИЯ up to the name.
struct THeader {
  bool quick = false;
  uint8_t objectType = 0, resultType = 0;
  PStr name;
};
bool ParseHeaderName(M* m, THeader& h) {
  h.quick = TryWord(m, QuickWord());
  ParseObjectTypeName(m, h.objectType);
  if (ParseValueTypeName(m, h.resultType) && !ExpectChar(m, ':')) return false;
  return ParseSimpleIdent(m, h.name, 31);
}

// "(" groups ")" after the name; nothing when no parenthesis follows.
bool ParseParams(M* m, std::vector<TLibParam>& params) {
  if (!TryChar(m, '(')) return true;
  while (!TryChar(m, ')')) {
    bool byRef = TryKeyword(m, kKwVar);
    uint8_t type = 0;
    if (!ParseValueTypeName(m, type) && !ParseObjectTypeName(m, type)) {
      Syntax(m, PStr("Ожидалось название типа"_ru));
      return false;
    }
    if (!ExpectChar(m, ':')) return false;
    do {
      TLibParam p;
      if (!ParseSimpleIdent(m, p.name, 31)) return false;
      p.type = type;
      p.byRef = byRef;
      params.push_back(p);
    } while (TryChar(m, ','));
    if (!TryChar(m, ';') && !TextAhead(m, ")")) {
      ExpectChar(m, ')');
      return false;
    }
  }
  return true;
}

//--- Loading

// The load of one library file; errors are reported on a module of the
// library's name whose source is the file, at the library's line.
class TLibLoader {
 public:
  M* m;            // the module whose lists receive the library
  M* lm = nullptr; // the reporting and reading module
  std::string file, read;
  uint32_t options = 0;
  int32_t number = -1;
  bool nested = false;

  bool Fail(const PStr& text) {
    Syntax(lm, text);
    gLangAbort = true;
    return false;
  }

  bool Function(std::unique_ptr<TLibFunction>& open, int32_t line) {
    if (open) return Fail(PStr("Нет конца предыдущей функции"_ru));
    THeader h;
    if (!ParseHeaderName(lm, h)) {
      gLangAbort = true;
      return false;
    }
    uint32_t mask = h.objectType ? ObjectTypeMask(h.objectType) : 0;
    TMethodEntry* existing;
    int32_t at;
    if (FindFunctionEntry(m->ObjectMethods, h.name, mask, existing, at))
      return Fail(PStr("Повторяющееся название функции"_ru));
    // A plain function may take the place of a built-in that allows it.
    const TBuiltinEntry* builtin = mask ? nullptr : FindBuiltinFunc(h.name);
    if (builtin && (builtin->Flags & kBuiltinHideable) && m->RedefinedNames &&
        !m->RedefinedNames->Search(h.name.b, at)) {
      HeapPStr hidden = NewHeapPStr(h.name);
      if (!hidden || !m->RedefinedNames->AtInsert(at, hidden)) DisposeHeapPStr(hidden);
    }
    open.reset(NewObj<TLibFunction>());
    if (!open) return false;
    SetHeapPStr(open->Name, h.name);
    open->Kind = h.resultType;
    open->TypeMask = mask;
    open->Number = number;
    open->HeaderLine = line;
    open->ReadFile = read;
    open->Flags = uint16_t((h.quick ? TLibFunction::kQuick : 0) | ((options & kFileAnsi) ? TLibFunction::kAnsi : 0));
    return true;
  }

  bool EndFunction(std::unique_ptr<TLibFunction>& open, int32_t line, int32_t parent) {
    if (!open) return Fail(PStr("Ожидалось описание функции"_ru));
    open->EndLine = line;
    if (nested) AddMoreNumber(open.get(), parent);
    if (!m->ObjectMethods->Insert(open.get())) return false;
    open.release();
    return true;
  }

  // Lines one at a time: the keyword first on the line tells what it is.
  bool ReadLines(TLibReader* reader, int32_t parent) {
    std::unique_ptr<TLibFunction> open;
    bool inOperation = false;
    PStr line;
    for (int32_t n = 1; !reader->AtEnd(); ++n) {
      if (!reader->ReadLine(line)) return Fail(PStr("Ошибка чтения библиотеки"_ru));
      SetReaderText(line, n);
      lm->MultiLine = 0;
      bool atEnd = false;
      if (!SkipBlanksOrEnd(lm, atEnd) || atEnd) continue;
      bool ok = true;
      if (!inOperation && TryKeyword(lm, kKwFunction)) {
        ok = Function(open, n);
      } else if (!inOperation && TryKeyword(lm, kKwEndFunction)) {
        ok = EndFunction(open, n, parent);
      } else if (open) {
        continue;  // the function's body
      } else if (!inOperation && TryKeyword(lm, kKwVar)) {
        if (!DeclareLibraryVar(lm, n)) ok = Fail(PStr("Ошибочное определение общей переменной"_ru));
      } else if (!inOperation && TryWord(lm, UseLibWord())) {
        TLexerState saved;
        SaveLexerState(saved);
        ok = UseLibrariesDirect(lm, true, number);
        RestoreLexerState(saved);
        if (!ok) gLangAbort = true;
      } else if (!inOperation && (TryKeyword(lm, kKwOperation) || TryKeyword(lm, kKwDialog))) {
        if (options & kFileNoOperations) ok = Fail(PStr("В библиотеке запрещено определение типовых операций."_ru));
        inOperation = true;
      } else if (TryKeyword(lm, kKwEnd)) {
        if (!inOperation) {
          PStr t;
          PStrFromResId(kKwOperation, t);
          ok = Fail(PStr(std::string("Ожидалось \""_ru) + std::string(t.View()) + "\""));
        }
        inOperation = false;
      } else if (!inOperation && TryKeyword(lm, kKwConst)) {
        ok = Fail(PStr("Ключевое слово КОНСТ не поддерживается интерпретатором"_ru));
      }
      if (!ok) return false;
    }
    if (open) {
      return Fail(PStr("Неожиданный конец функции"_ru));
    }
    return true;
  }
};

}  // namespace

// A ПЕРЕМ line of a library: [type ":"] name, then "!" or "[]" for an index
// variable, or "=" and the initial value.
bool DeclareLibraryVar(M* m, int32_t line) {
  if (!m || !m->Commons) return false;
  uint8_t type = 0;
  bool typed = ParseValueTypeName(m, type) || ParseObjectTypeName(m, type);
  if (typed && !ExpectChar(m, ':')) return false;
  PStr name;
  if (!ParseSimpleIdent(m, name, 31)) return false;
  Buffer value = {};
  bool given = false;
  if (!typed) {
    if (TryChar(m, '!') || (TryChar(m, '[') && ExpectChar(m, ']'))) {
      int32_t at;
      if (!m->IndexVarNames || m->IndexVarNames->Search(name, at)) return m->IndexVarNames != nullptr;
      auto* item = TStrItem::Create(name);
      return item && m->IndexVarNames->AtInsert(at, item);
    }
    if (!ExpectChar(m, '=')) return false;
    uint8_t saved = m->MultiLine;
    m->MultiLine = 0;
    bool ok = EvalArg(m, value, type);
    m->MultiLine = saved;
    FreeTempObjects(m);
    if (!ok || type == 0) return false;
    given = true;
  }
  (void)line;  // the reader already stands at the library's line
  int32_t at;
  if (m->Commons->FindByName(name, at)) {
    auto* existing = static_cast<TTypedValue*>(m->Commons->At(at));
    return !given || AssignVariable(m, existing, value, type);
  }
  TTypedValue* made = CreateVariable(m, name, nullptr, type);
  if (!made) return false;
  if (!m->Commons->Insert(made)) {
    delete made;
    return false;
  }
  return !given || AssignVariable(m, made, value, type);
}

bool LoadLibraryDirect(M* m, const std::string& sourceFile, bool nested, int32_t parent) {
  if (!m || !m->ObjectMethods || !m->Libraries) return false;
  PStr given(sourceFile);
  std::string file;
  TLexerState saved;
  SaveLexerState(saved);
  bool ok = ResolveLibraryName(m, given, file);
  uint32_t options = ok ? GetLibraryFlags(file) : 0;
  if (ok && nested && (options & kFileNoUseLib)) {
    PStr use = UseLibWord();
    Syntax(m, JoinWithBlanks({"Запрещено использование библиотеки"_ru, file, "в конструкции"_ru,
                    std::string(use.View()) + "."}));
  }
  int32_t number = -1;
  bool isNew = false;
  ok = ok && AddPath(m->Libraries, PStr(file), number, isNew);
  if (ok && isNew) {
    if (options & kFileNoInterpreter) {
      Syntax(m, JoinWithBlanks({"Запрещено использование библиотеки"_ru, file, "в интерпретаторе."_ru}));
      ok = false;
    }
    std::string read = ok ? LibraryFileToRead(file, false) : std::string();
    std::unique_ptr<TLibReader> reader(ok ? OpenLibraryReader(read, !(options & kFileAnsi)) : nullptr);
    if (ok && !reader) {
      PStr t;
      PStrFromResId(14738, t);
      AppendChars(t, file);
      ReportFatalError(m, t);
      ok = false;
    }
    if (ok) {
      TLibLoader loader;
      loader.m = m;
      loader.file = file;
      loader.read = read;
      loader.options = options;
      loader.number = number;
      loader.nested = nested;
      PStr libName(file);
      loader.lm = M::Create(m->Owner, libName, 2, m);
      if (loader.lm) {
        SetSourceName(loader.lm, PStr(read));
        ok = loader.ReadLines(reader.get(), parent);
        delete loader.lm;
      } else {
        ok = false;
      }
    }
    if (!ok) gLangAbort = true;
  }
  RestoreLexerState(saved);
  if (!ok) return false;
  if (!nested) return AddLibraryEntries(m, number);
  if (isNew) return true;
  // Known already: its functions are now also the parent library's.
  for (int32_t i = 0; i < m->ObjectMethods->Count; ++i) {
    TMethodEntry* e = m->ObjectMethods->EntryAt(i);
    if (e->Number >= 0 && e->HasLibraryNumber(number)) AddMoreNumber(e, parent);
  }
  return true;
}

bool UseLibrariesDirect(M* m, bool nested, int32_t parent) {
  if (!ExpectChar(m, '(')) return false;
  do {
    Buffer name = {};
    if (!EvalArgOfType(m, name, kTypeString)) return false;
    if (!LoadLibraryDirect(m, GetLibSourceName(name), nested, parent)) return false;
  } while (TryChar(m, ','));
  return ExpectChar(m, ')');
}

bool UseStatementDirect(TModuleBase* base, void*, void*, uint8_t*) {
  M* m = dynamic_cast<M*>(base);
  return m && UseLibrariesDirect(m, false, -1);
}

bool ExitStatementDirect(TModuleBase* base, void*, void*, uint8_t*) {
  M* m = dynamic_cast<M*>(base);
  if (!m) return false;
  if (m->Kind != 2 || !m->CurrentFunction) {
    Syntax(m, PStr("Выход возможен только из функции"_ru));
    return false;
  }
  m->ExitFlag = 1;  // every statement and loop of the body stops at it
  return true;
}

//--- Calls

namespace {

bool TLibFunction::LoadText(M* fm) {
  PStr file;
  PStrFromHeap(GetPathByNumber(fm->Libraries, Number), file);
  const std::string& read = ReadFile;
  SetSourceName(fm, PStr(read));
  if (Kept) {
    delete fm->Text;
    fm->Text = Kept;  // lent; ReleaseText takes it back
    return true;
  }
  std::unique_ptr<TLibReader> reader(OpenLibraryReader(read, !(Flags & kAnsi)));
  if (!reader) {
    PStr t;
    PStrFromResId(14738, t);
    AppendChars(t, file.View());
    ReportFatalError(fm, t);
    return false;
  }
  PStr line;
  for (int32_t n = 1; n <= EndLine && !reader->AtEnd(); ++n) {
    if (!reader->ReadLine(line)) return false;
    if (n >= HeaderLine && !fm->AddLine(line)) return false;
  }
  return fm->LineCount() == EndLine - HeaderLine + 1;
}

void TLibFunction::ReleaseText(M* fm) {
  if (!fm || !fm->Text) return;
  if (fm->Text == Kept || (Flags & kQuick)) {
    if (!Kept) Kept = fm->Text;
    fm->Text = nullptr;
  }
}

// The caller's text: "(" the arguments ")", each stored into the function
// module's variable of the parameter's name.
bool BindArguments(M* caller, M* fm, std::vector<TLibParam>& params) {
  if (params.empty()) {
    // A function without parameters is called without parentheses, as compiled code calls it.
    if (!TryChar(caller, '(')) return true;
    PStr text;
    PStrFromResId(kTextBadArguments, text);
    Syntax(caller, text);
    return false;
  }
  if (!ExpectChar(caller, '(')) return false;
  for (size_t i = 0; i < params.size(); ++i) {
    TLibParam& p = params[i];
    if (i > 0 && !ExpectChar(caller, ',')) return false;
    Buffer value = {};
    uint8_t type = p.type;
    if (p.byRef) {
      bool isNew = false;
      if (!SkipToToken(caller) || !IsIdentStart(ReaderPeek()) ||
          !(p.ref = ParseVariableRefEx(caller, true, isNew))) {
        Syntax(caller, PStr("Ожидалось имя переменной"_ru));
        return false;
      }
      uint8_t t = 0;
      if (isNew) {
        p.ref->SetType(p.type);
        t = p.type;
      } else if (p.ref->Kind == kTypeDefinition) {
        if (!EvalDefinition(caller, p.ref, value, t)) return false;
      } else if (!p.ref->GetValue(value, t)) {
        return false;
      }
      type = t;
    } else if (!EvalArgOfType(caller, value, type)) {
      return false;
    }
    TTypedValue* v = TTypedValue::Create(p.name, p.type);
    if (!v || !fm->Locals->Insert(v)) {
      delete v;
      return false;
    }
    if (!AssignVariable(fm, v, value, type)) return false;
  }
  return ExpectChar(caller, ')');
}

// A requisite or definition read for a by-reference argument belongs to the call.
void DropArgumentRefs(M* caller, std::vector<TLibParam>& params) {
  for (TLibParam& p : params) {
    TTypedValue* r = p.ref;
    p.ref = nullptr;
    if (!r || !(r->Kind == kTypeDefinition || r->Kind == kTypeRequisite)) continue;
    bool listed = (caller->Locals && caller->Locals->IndexOf(r) >= 0) ||
                  (caller->Commons && caller->Commons->IndexOf(r) >= 0);
    if (!listed) delete r;
  }
}

// By-reference parameters' final values go back to the caller's variables.
bool WriteBack(M* caller, M* fm, std::vector<TLibParam>& params) {
  for (TLibParam& p : params) {
    if (!p.byRef || !p.ref) continue;
    int32_t at;
    if (!fm->Locals->FindByName(p.name, at)) return false;
    Buffer value = {};
    uint8_t type = 0;
    if (!static_cast<TTypedValue*>(fm->Locals->At(at))->GetValue(value, type)) return false;
    TTypedValue* r = p.ref;
    p.ref = nullptr;  // AssignVariable frees a requisite or definition made for it
    if (!AssignVariable(caller, r, value, type)) return false;
  }
  return true;
}

// The header once more, now from the function's own text, and its parameters.
bool ReadCallHeader(TLibFunction* f, M* fm, TFormulaObject* object, std::vector<TLibParam>& params) {
  fm->MultiLine = 1;
  if (!ReaderFetchLine(fm, 1) || !TryKeyword(fm, kKwFunction)) return false;
  THeader h;
  if (!ParseHeaderName(fm, h)) return false;
  uint32_t mask = h.objectType ? ObjectTypeMask(h.objectType) : 0;
  bool quick = (f->Flags & TLibFunction::kQuick) != 0;
  if (h.quick != quick || mask != f->TypeMask || h.resultType != f->Kind || PStrCompare(h.name, f->Name) != 0)
    return false;
  if (mask && !object) return false;
  if (!mask && object) return false;
  return ParseParams(fm, params);
}

// The object's fields are the method's variables while it runs; they stay the object's.
void LendFields(M* fm, TFormulaObject* object, bool lend) {
  if (!object || !object->Members) return;
  for (int32_t i = 0; i < object->Members->Count; ++i) {
    void* field = object->Members->At(i);
    if (lend) {
      fm->Locals->Insert(field);
    } else {
      int32_t at = fm->Locals->IndexOf(field);
      if (at >= 0) fm->Locals->AtDelete(at);
    }
  }
}

// The call as the function trace shows it: object "." name "(" values ")".
std::string CallText(M* fm, TFormulaObject* object, const unsigned char* name,
                     const std::vector<TLibParam>& params) {
  std::string text;
  if (object) {
    PStr o;
    PStrFromHeap(object->Name, o);
    text = (o[0] ? std::string(o.View()) : std::string("***")) + ".";
  }
  PStr n;
  PStrFromHeap(name, n);
  text += std::string(n.View());
  if (params.empty()) return text;
  text += "(";
  for (size_t i = 0; i < params.size(); ++i) {
    Buffer value = {};
    uint8_t type = 0;
    int32_t at;
    PStr shown;
    if (fm->Locals->FindByName(params[i].name, at) &&
        static_cast<TTypedValue*>(fm->Locals->At(at))->GetValue(value, type))
      TypedValueToText(value, type, shown);
    text += (i ? ", " : "") + std::string(shown.View());
  }
  return text + ")";
}

struct TCallTrace {
  bool on = false;
  std::string file, text;
  int indent = 0;
  std::chrono::steady_clock::time_point start;
};

void TraceCallStart(M* fm, TFormulaObject* object, TMethodEntry* f, const std::vector<TLibParam>& params,
                    TCallTrace& t) {
  PStr name;
  PStrFromHeap(f->Name, name);
  if (!IsFunctionTraceOn() || IsTraceExcluded(name.View())) return;
  t.on = true;
  PStr file;
  GetSourceName(fm, file);
  t.file = std::string(file.View());
  t.text = CallText(fm, object, f->Name, params);
  t.indent = TraceIndent() ? 2 * ModuleDepth(fm) : 0;
  t.start = std::chrono::steady_clock::now();
  TraceCallLine(t.file, t.text, t.indent, -1);
}

void TraceCallFinish(TMethodEntry* f, const TCallTrace& t) {
  if (!t.on) return;
  bool value = TraceRetVal() && f->Kind != kTypeNone;
  if (!value && !TraceDuration()) return;
  std::string line = t.text;
  if (value) {
    PStr text;
    f->ToText(text);
    line += " -> " + std::string(text.View());
  }
  double seconds = TraceDuration()
                       ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t.start).count()
                       : -1;
  TraceCallLine(t.file, line, t.indent, seconds);
}

}  // namespace

bool TLibFunction::Call(TModuleBase* base) {
  TFormulaObject* object = Bound;
  Bound = nullptr;
  M* caller = dynamic_cast<M*>(base);
  if (!caller || gLangAbort) return false;
  std::unique_ptr<TLibFunctionModule> fm(TLibFunctionModule::Create(caller, this));
  if (!fm) return false;
  fm->CurrentFunction = this;
  fm->NoWait = caller->NoWait;
  fm->LongWait = caller->LongWait;
  fm->Running = 1;
  PStr doc;
  GetDocName(caller, doc);
  SetDocName(fm.get(), doc);
  AddLibraryEntries(fm.get(), Number);
  for (int32_t i = 0; MoreNumbers && i < MoreNumbers->Count; ++i)
    AddLibraryEntries(fm.get(), static_cast<int32_t>(reinterpret_cast<intptr_t>(MoreNumbers->Items[i])));
  if (TypeMask) AddObjectMethodsOfMask(fm.get(), TypeMask);

  std::vector<TLibParam> params;
  fm->Params = &params;
  fm->CurrentObject = object;
  TLexerState callerState;
  SaveLexerState(callerState);
  bool ok = LoadText(fm.get());
  uint32_t reports = ErrorReportCount();
  if (ok && !ReadCallHeader(this, fm.get(), object, params)) {
    // The text changed since the library was indexed, or the call does not fit it.
    if (ErrorReportCount() == reports) {
      PStr name;
      PStrFromHeap(Name, name);
      Syntax(fm.get(), JoinWithBlanks({"Неверный заголовок функции"_ru, name.View()}));
    }
    ok = false;
  }
  int32_t bodyLine = ReaderLineNo();
  uint16_t bodyColumn = ReaderPos();
  RestoreLexerState(callerState);
  if (ok) {
    LendFields(fm.get(), object, true);
    unsigned char empty[256] = {};
    if (Kind) Assign(empty, Kind);  // a fresh result for every call
    ok = BindArguments(caller, fm.get(), params);
  }
  if (ok) {
    TCallTrace trace;
    TraceCallStart(fm.get(), object, this, params, trace);
    TLexerState afterArgs;
    SaveLexerState(afterArgs);
    ok = RunFunctionDirect(fm.get(), bodyLine, bodyColumn, object);
    RestoreLexerState(afterArgs);
    if (ok && !gLangAbort) ok = WriteBack(caller, fm.get(), params);
    TraceCallFinish(this, trace);
  }
  DropArgumentRefs(caller, params);
  LendFields(fm.get(), object, false);
  ReleaseText(fm.get());
  fm->CurrentFunction = nullptr;
  return ok;
}
