// ВЫБОР, the choice of a string of a list in a window, and БЛАНК, the opening
// of a blank by its file name. Both windows belong to the window layer
// (ListChoice.h).
#include "formula/builtins/ListChoice.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/CodePage.h"
#include "core/MessageBox.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/TableArgs.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Both pointers are null until SetBlankWindows copies a record in, so the run routines test a
// pointer before they call through it.
TBlankWindows gWindows;

constexpr uint16_t kNoDialog = 22155;     // "Ошибка создания диалогового окна"
constexpr uint16_t kBlankNotFound = 14849;  // "Не найден бланк"
constexpr int kMaxOptions = 255;

// Byte 0 holds the length and the characters follow it, so the copy is at most 255 bytes and needs
// no terminator.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::string Upper(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(static_cast<unsigned char>(c)));
  return s;
}

//--- ВЫБОР (list [, title [, text [, number [, number [, four logicals]]]]] [, [handlers]] ; options)

// The positional arguments after the list, in order; a presence bit each in code.
enum Positional { kTitle, kText, kFirstNumber, kSecondNumber, kLogical1, kLogical2, kLogical3, kLogical4, kPositionals };

// The interpreter, the compiler and the loader all take a position's type from here, so the three
// agree on it: positions 0 and 1 are strings, 2 and 3 numbers, 4 to 7 logicals.
uint8_t PositionalType(int i) {
  return i <= kText ? kTypeString : i <= kSecondNumber ? kTypeNumber : kTypeLogical;
}

// A handler of a list event: its kind (0: a letter no event has) and the
// library function that handles it.
struct Handler {
  uint8_t kind;
  PStr library, function;
};

// Option numbers: 0 a named value ("@name"), 1 сообщение, 2 справка,
// 3 кол_строк, 4 нач_действие, 5 меню, 6 кнопки; 7 the list of named values ("@@").
struct Option {
  uint8_t number;
  PStr name;
  unsigned char value[256];
  // For options of a fixed type the interpreter copies the type in itself; for named values the
  // evaluation reports it. Loading from code gets it from LoadAny.
  uint8_t type;
};
constexpr uint8_t kOptionNamed = 0, kOptionMessage = 1, kOptionHelp = 2, kOptionRows = 3, kOptionStart = 4,
                  kOptionMenu = 5, kOptionButtons = 6, kOptionNamedList = 7;
const char* const kOptionWords[] = {"", "СООБЩЕНИЕ", "СПРАВКА", "КОЛ_СТРОК", "НАЧ_ДЕЙСТВИЕ", "МЕНЮ", "КНОПКИ"};
// Indexed by option number. The 0 for a named value means that its type is not fixed and comes
// from the expression.
constexpr uint8_t kOptionTypes[] = {0, kTypeString, kTypeString, kTypeNumber, kTypeString, kTypeList, kTypeList};

struct ChoiceArgs {
  struct Data {
    TListObject* list = nullptr;
    unsigned char positional[kPositionals][256] = {};
    uint16_t present = 0;
    std::vector<Handler> handlers;
    std::vector<Option> options;
  };
  // Written only as the last step of a successful InterpretChoice or LoadChoice. Until then a
  // unique_ptr holds the data, so an early failure frees it and leaves this field untouched.
  Data* d;  // the run routine frees it
};

// Only the first letter of the word counts, in either case. Its place in the letter string plus
// one is the kind: Д at 0 gives 1 and М at 6 gives 7. К at 7 is the exception and gives 13, not 8.
// An empty word or another letter gives 0.
uint8_t HandlerKind(const PStr& word) {
  if (word.Len() == 0) return 0;
  std::string upper = Upper(std::string(word.View().substr(0, 1)));
  std::string letters = "ДИУНПАМК"_ru;
  size_t at = letters.find(upper[0]);
  if (at == std::string::npos) return 0;
  return at == 7 ? 13 : uint8_t(at + 1);
}

// "[" word ":" "(" library "," function ")" ... "]"; the "[" is read.
template <class Reader>
bool ParseHandlers(Reader* r, std::vector<Handler>& out) {
  // The body runs before the test, so empty brackets are a syntax error and at least one handler
  // must stand between them.
  do {
    PStr word;
    Handler h{};
    if (!ParseSimpleIdent(r, word, 31) || !ExpectChar(r, ':') || !ExpectChar(r, '(') ||
        !ParseSimpleIdent(r, h.library, 31) || !ExpectChar(r, ',') || !ParseSimpleIdent(r, h.function, 31) ||
        !ExpectChar(r, ')'))
      return false;
    h.kind = HandlerKind(word);
    // A handler with an unknown letter must still be well formed, but it is dropped without an
    // error, so kind 0 reaches neither the code nor the window.
    if (h.kind) out.push_back(h);
  } while (TryChar(r, ','));
  return ExpectChar(r, ']');
}

// The word or "@name" or "@@" before "="; false after the syntax error.
template <class Reader>
bool ParseOptionName(Reader* r, Option& o) {
  // The second "@" is tried before a name is read, because "@@" carries no name of its own and
  // goes straight on to "=".
  if (TryChar(r, '@')) {
    if (TryChar(r, '@')) {
      o.number = kOptionNamedList;
      return ExpectChar(r, '=');
    }
    o.number = kOptionNamed;
    return ParseSimpleIdent(r, o.name, 31) && ExpectChar(r, '=');
  }
  PStr word;
  if (!ParseSimpleIdent(r, word, 31)) return false;
  std::string upper = Upper(std::string(word.View()));
  // Starts at 1 because entry 0 is the empty word of named values. The whole word must match,
  // without regard to case; the table is UTF-8 and is converted to 1251 for the comparison.
  for (uint8_t i = 1; i < 7; ++i)
    if (upper == trw::Utf8ToAnsi(kOptionWords[i])) {
      o.number = i;
      return ExpectChar(r, '=');
    }
  PStr text(std::string(word.View()) + " - неизвестный дополнительный параметр."_ru);
  ReportSyntaxError(r, text.b);
  return false;
}

// A result of 0 tells the callers to accept an expression of any type and to take the type from
// its evaluation.
uint8_t OptionType(uint8_t number) {
  return number == kOptionNamedList ? kTypeList : number < 7 ? kOptionTypes[number] : 0;
}

bool InterpretChoice(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  auto d = std::make_unique<ChoiceArgs::Data>();
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeList)) return false;
  d->list = ListOfValue(v);
  bool handlers = false;
  // The loop ends at the first missing comma or at "[", so arguments can be left out only from the
  // end. The comma before "[" has been consumed by then.
  for (int i = 0; i < kPositionals && !handlers && TryChar(m, ','); ++i) {
    if (TryChar(m, '[')) {
      handlers = true;
      if (!ParseHandlers(m, d->handlers)) return false;
      break;
    }
    if (!EvalArgOfType(m, d->positional[i], PositionalType(i))) return false;
    d->present |= uint16_t(1u << i);
  }
  // Reached with a comma still to read only after all eight positional arguments: the loop stopped
  // on its count, not on a missing comma. A handler list may still follow here.
  if (!handlers && TryChar(m, ',')) {
    if (!ExpectChar(m, '[') || !ParseHandlers(m, d->handlers)) return false;
  }
  while (TryChar(m, ';')) {
    Option o{};
    if (!ParseOptionName(m, o)) return false;
    uint8_t want = OptionType(o.number);
    if (want ? !EvalArgOfType(m, o.value, want) : !EvalArg(m, o.value, o.type)) return false;
    if (want) o.type = want;
    d->options.push_back(o);
  }
  if (!ExpectChar(m, ')')) return false;
  // Ownership passes to the argument record; RunListChoice takes it back from there.
  static_cast<ChoiceArgs*>(args)->d = d.release();
  return true;
}

// Code: the list, a 16-bit presence word and the positional arguments given;
// the handlers (a count byte, then each kind byte, the 32-bit length of what
// follows and the library and function names); the options (a count byte,
// then each its number byte, for 0 the name, and the value).
bool CompileChoice(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeList)) return false;
  // The presence word comes before the arguments it describes, so a zero is written now and
  // overwritten later. The place is kept as an offset because the buffer may move as it grows.
  int32_t presentAt = b->Size();
  if (!b->AppendU16(0)) return false;
  uint16_t present = 0;
  std::vector<Handler> handlers;
  bool inHandlers = false;
  for (int i = 0; i < kPositionals && TryChar(c, ','); ++i) {
    if (TryChar(c, '[')) {
      inHandlers = true;
      if (!ParseHandlers(c, handlers)) return false;
      break;
    }
    if (!CompileExprOfType(c, b, PositionalType(i))) return false;
    // The bits fill up from the lowest: title, text and first number given make 1 + 2 + 4 = 7.
    present |= uint16_t(1u << i);
  }
  // All eight bits set, 255, is the case in which the loop ended on its count with the comma
  // unread.
  if (!inHandlers && present == (1u << kPositionals) - 1 && TryChar(c, ',')) {
    if (!ExpectChar(c, '[') || !ParseHandlers(c, handlers)) return false;
  }
  // Fills in the word reserved before the arguments. It must have the two bytes that LoadChoice
  // takes at this place.
  std::memcpy(b->Data() + presentAt, &present, 2);
  if (handlers.size() > 255 || !b->AppendByte(uint8_t(handlers.size()))) return false;
  for (const Handler& h : handlers) {
    // The length covers both names and their two length bytes: names of 2 and 3 characters give 2
    // + 3 + 2 = 7.
    if (!b->AppendByte(h.kind) || !b->AppendU32(uint32_t(h.library.Len() + h.function.Len() + 2)) ||
        !b->AppendPStr(h.library.b) || !b->AppendPStr(h.function.b))
      return false;
  }
  // The count byte precedes the options in the code but is known only after the last one is
  // parsed, so they are compiled into a buffer of their own and appended after the count.
  std::unique_ptr<B> options(B::Create(256));
  if (!options) return false;
  int count = 0;
  while (TryChar(c, ';')) {
    Option o{};
    if (!ParseOptionName(c, o)) return false;
    // The count is stored in one byte, so the 256th option is refused before anything of it is
    // written.
    if (++count > kMaxOptions) {
      ReportFatalError(c, PStr("Слишком много переменных"_ru).b);
      return false;
    }
    if (!options->AppendByte(o.number) || (o.number == kOptionNamed && !options->AppendPStr(o.name.b))) return false;
    uint8_t want = OptionType(o.number);
    if (want) {
      if (!CompileExprOfType(c, options.get(), want)) return false;
    } else {
      uint8_t t = 0;
      if (!CompileExpr(c, options.get(), t)) return false;
      // Named values may have a type below 8 or be a list; for other types the message names those
      // that are possible.
      if (t >= 8 && t != kTypeList) {
        ReportPossibleType(c, (1u << kTypeNumber) | (1u << kTypeString) | (1u << kTypeDate) | (1u << kTypeLogical) |
                                  (1u << kTypeTime) | (1u << kTypeList));
        return false;
      }
    }
  }
  if (!b->AppendByte(uint8_t(count)) || !options->AppendTo(b)) return false;
  // The result is the number of the chosen string, as RunListChoice stores it.
  c->LastResultType = kTypeNumber;
  return ExpectChar(c, ')');
}

// Reads the parts in the very order in which CompileChoice writes them; a change to one needs the
// same change in the other. Any part that cannot be read ends the load and frees what was
// gathered.
bool LoadChoice(TModuleBase* context, void* args) {
  auto d = std::make_unique<ChoiceArgs::Data>();
  unsigned char v[256] = {};
  if (!LoadValue(context, v, 256, kTypeList)) return false;
  d->list = ListOfValue(v);
  const uint8_t* present = TakeCode(context, 2);
  if (!present) return false;
  // Copied bytewise, since the word follows code of varying length and need not be aligned.
  std::memcpy(&d->present, present, 2);
  for (int i = 0; i < kPositionals; ++i)
    if ((d->present & (1u << i)) && !LoadValue(context, d->positional[i], 256, PositionalType(i))) return false;
  const uint8_t* count = TakeCode(context, 1);
  if (!count) return false;
  for (uint8_t i = 0, n = *count; i < n; ++i) {
    Handler h{};
    const uint8_t* kind = TakeCode(context, 1);
    // The four length bytes are stepped over without being used; the two strings carry their own
    // lengths.
    if (!kind || !TakeCode(context, 4) || !ReadCodeString(context, h.library) || !ReadCodeString(context, h.function))
      return false;
    h.kind = *kind;
    d->handlers.push_back(h);
  }
  if (!(count = TakeCode(context, 1))) return false;
  for (uint8_t i = 0, n = *count; i < n; ++i) {
    Option o{};
    const uint8_t* number = TakeCode(context, 1);
    if (!number) return false;
    o.number = *number;
    if (o.number == kOptionNamed && !ReadCodeString(context, o.name)) return false;
    if (!LoadAny(context, o.value, o.type)) return false;
    d->options.push_back(o);
  }
  static_cast<ChoiceArgs*>(args)->d = d.release();
  return true;
}

// The texts of a list option.
std::vector<std::string> ListTexts(const unsigned char* value) {
  // A value without a list object yields no texts rather than an error.
  std::vector<std::string> texts;
  TListObject* list = ListOfValue(value);
  for (int32_t i = 0; list && i < list->Count(); ++i) {
    PStr s;
    list->StringAt(i, s);
    texts.emplace_back(s.View());
  }
  return texts;
}

// The options in order; named values go through the table commands' filing
// so that lists after "@" and "@@" expand as there. False when it failed.
bool ApplyOptions(TModuleBase* context, const std::vector<Option>& options, TListChoiceArgs& a) {
  // These flags make the first occurrence of the option count even when its value is empty; later
  // ones are ignored. The row count has no flag, so there the last one holds.
  bool message = false, help = false, menu = false, buttons = false;
  TTableArgList named;
  for (const Option& o : options) {
    switch (o.number) {
      case kOptionNamed:
      case kOptionNamedList:
        if (!AddTableArg(context, &named, o.number == kOptionNamed ? kTableArgNamed : kTableArgNamedList, o.name.b,
                         o.value, o.type))
          return false;
        break;
      case kOptionMessage: if (!message) message = true, a.Message = Text(o.value); break;
      case kOptionHelp: if (!help) help = true, a.Help = Text(o.value); break;
      // Kept within 5 to 50 whatever the program asks for: 3 becomes 5 and 80 becomes 50.
      case kOptionRows: a.Rows = std::max(5, std::min(50, WholeNumber32(Num(o.value)))); break;
      case kOptionStart: ModeWordFlag(PStr(Upper(Text(o.value))).b, a.Options); break;
      case kOptionMenu: if (!menu) menu = true, a.UserMenu = ListTexts(o.value); break;
      case kOptionButtons: if (!buttons) buttons = true, a.UserButtons = ListTexts(o.value); break;
    }
  }
  // Runs after all options are filed, so names written singly and names expanded from a list meet
  // in one sequence, and their order decides between duplicates.
  for (int32_t i = 0; i < named.Count; ++i) {
    TTypedValue* v = static_cast<TTableArg*>(named.At(i))->AsTypedValue();
    if (!v) continue;
    // Made only for the first value found, so the pointer stays null when there are no named
    // values.
    if (!a.NamedValues) a.NamedValues = std::make_shared<TNamedValueList>(5, 5);
    PStr name;
    v->GetName(name);
    int32_t at = 0;
    // The value belongs to this loop until Insert accepts it, so a duplicate or a refused one is
    // deleted here.
    if (a.NamedValues->FindByName(name.b, at) || !a.NamedValues->Insert(v)) delete v;  // the first of a name counts
  }
  return true;
}

//--- БЛАНК (file [, logical])

struct BlankArgs {
  unsigned char file[256];
  uint8_t recalculate;
};

bool InterpretBlank(TModuleBase* context, void* args) {
  auto& r = *static_cast<BlankArgs*>(args);
  M* m = TextModule(context);
  // Set before parsing, so that a call without the second argument asks for no recalculation.
  r.recalculate = 0;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r.file, kTypeString)) return false;
  bool value = false;
  if (TryChar(m, ',') && !EvalCondition(m, value)) return false;
  r.recalculate = value;
  return ExpectChar(m, ')');
}

bool CompileBlank(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  uint8_t no = 0;
  // An omitted logical is compiled as the constant 0, so the code holds two values in either case
  // and LoadBlank needs no presence mark.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeLogical) : EmitConstant(c, b, &no, kTypeLogical);
  return ok && ExpectChar(c, ')');
}

bool LoadBlank(TModuleBase* context, void* args) {
  auto& r = *static_cast<BlankArgs*>(args);
  return LoadValue(context, r.file, 256, kTypeString) && LoadValue(context, &r.recalculate, 1, kTypeLogical);
}

}  // namespace

// With several handlers of one kind the first is returned, and null when there is none. The
// pointer leads into Handlers and is valid only while that vector is unchanged.
const TListChoiceHandler* TListChoiceArgs::FindHandler(uint8_t kind) const {
  for (const TListChoiceHandler& h : Handlers)
    if (h.Kind == kind) return &h;
  return nullptr;
}

void SetBlankWindows(const TBlankWindows& windows) { gWindows = windows; }
const TBlankWindows& BlankWindows() { return gWindows; }

// A blank file always has the extension BLW.
std::string BlankFileName(const std::string& file) {
  size_t dot = file.find_last_of('.');
  size_t slash = file.find_last_of("\\/:");
  // A dot counts as the start of an extension only after the last separator: "form.txt" gives
  // "form.BLW", while "C:\my.dir\form" keeps its directory whole and gives "C:\my.dir\form.BLW".
  std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? file.substr(0, dot) : file;
  return base + ".BLW";
}

bool builtins::RegisterChoiceGroups() {
  // The record sizes given here must be those of the structures to which the group's routines cast
  // their argument pointer.
  return RegisterArgGroup(58, InterpretChoice, CompileChoice, LoadChoice, sizeof(ChoiceArgs)) &&
         RegisterArgGroup(68, InterpretBlank, CompileBlank, LoadBlank, sizeof(BlankArgs));
}

namespace builtins {

bool RunListChoice(TModuleBase* context, void* args, void* result, uint8_t*) {
  // Takes the data over and clears the record's pointer, so it is freed on every return below and
  // cannot be freed a second time through the record.
  std::unique_ptr<ChoiceArgs::Data> d(static_cast<ChoiceArgs*>(args)->d);
  static_cast<ChoiceArgs*>(args)->d = nullptr;
  if (!d) return false;
  if (!d->list) {
    ExpectedTypesError(context, 1u << kTypeList);
    return false;
  }
  TListChoiceArgs a;
  for (int32_t i = 0; i < d->list->Count(); ++i) {
    PStr s;
    d->list->StringAt(i, s);
    a.Items.emplace_back(s.View());
  }
  auto given = [&](int i) { return (d->present & (1u << i)) != 0; };
  a.Title = given(kTitle) ? Text(d->positional[kTitle]) : "Выбор из списка"_ru;
  if (given(kText)) a.Text = Text(d->positional[kText]);
  if (given(kFirstNumber) && !CheckByteValue(context, a.FirstNumber, Num(d->positional[kFirstNumber]))) return false;
  // The program counts positions from 1 and the window from 0: a given 3 selects item 2. Without
  // the argument the first item is selected.
  a.Position = given(kSecondNumber) ? WholeNumber32(Num(d->positional[kSecondNumber])) - 1 : 0;
  // The logicals are added to the default bits: a true third logical sets bit 2, value 4. An
  // omitted one leaves its bit clear.
  for (int i = kLogical1; i <= kLogical4; ++i)
    if (given(i) && d->positional[i][0]) a.Options |= 1u << (i - kLogical1);
  a.List = d->list;
  for (const Handler& h : d->handlers)
    a.Handlers.push_back({h.kind, std::string(h.library.View()), std::string(h.function.View())});
  if (!ApplyOptions(context, d->options, a)) return false;
  // A false return means that there is no window and ends the call with an error. Cancelling is a
  // success that leaves -1 here.
  int32_t chosen = -1;
  if (!gWindows.RunListChoice || !gWindows.RunListChoice(context, a, chosen)) {
    PStr text;
    PStrFromResId(kNoDialog, text);
    ReportRunError(context, text);
    return false;
  }
  SetDialogResult(chosen >= 0);
  // Back to counting from 1: position 2 gives 3, and the -1 of a cancelled choice gives 0.
  SetNum(result, chosen + 1);
  return true;
}

bool RunOpenBlank(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& r = *static_cast<BlankArgs*>(args);
  std::string file = BlankFileName(Text(r.file));
  TLexerState saved;
  // The opener may use the lexer itself, so the state is put back before anything else happens,
  // whether or not the blank was opened.
  SaveLexerState(saved);
  bool opened = gWindows.OpenBlankFile && gWindows.OpenBlankFile(context, file, r.recalculate != 0);
  RestoreLexerState(saved);
  // The message shows the name with BLW in place, which may differ from the one the program gave.
  // The call then fails as well.
  if (!opened) ShowErrorBox(GetLiveDialogParent(context), trw::UiText(kBlankNotFound) + " \"" + file + "\"");
  return opened;
}

}  // namespace builtins
