// Signature groups: the three argument routines of a group read its arguments
// by the letters of one signature, so a built-in of plain values needs no
// routines of its own.
#include "bridges/BuiltinArgs.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Text1251.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace bridges {

namespace {

constexpr TTypeSet kTextOrList = (1u << kTypeString) | (1u << kTypeList);

// firstOptional is a letter position. Its default, kMaxArgs, lies past the last slot, so a
// signature without "[" has no optional part.
struct TSignature {
  std::string letters;  // without the "["
  int firstOptional = kMaxArgs;
  std::vector<const char*> since;  // by optional argument
};
// Indexed by group number. The routines of a group carry no pointer to their signature and find it
// here by G, so the entry must be filled before they run.
TSignature gSignatures[kArgGroupSlots];

// The groups read by signature: each needs routines of its own number.
using kSignatureGroups = std::integer_sequence<int, 80, 85, 90, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 108,
                                                109, 110, 111, 112, 113, 115, 116, 117, 118, 119, 120, 121, 123, 124,
                                                128, 129, 130, 131, 132, 134, 135, 136, 139, 143, 152, 153, 154, 160,
                                                161, 163>;

// These types share one layout, a length byte and then the characters, which Str relies on when it
// copies them.
bool IsText(uint8_t t) { return t == kTypeString || t == kTypeDefinition || t == kTypeRequisite; }

uint8_t VarType(char letter) {
  return letter == 'S' ? kTypeString : letter == 'N' ? kTypeNumber : letter == 'D' ? kTypeDate : 0;
}

bool TextOrListType(uint8_t t) { return IsText(t) || t == kTypeList; }

//--- The direct interpreter

bool InterpretArg(TFormulaModule* m, char letter, TArgRecord& a, int i) {
  // Each letter must leave in the record what LoadArg leaves for it, since the run routine reads
  // the same record from either engine. Variable letters fill vars and do not touch types.
  unsigned char* v = a.values[i];
  switch (letter) {
    case 's': a.types[i] = kTypeString; return EvalArgOfType(m, v, kTypeString);
    case 'n': a.types[i] = kTypeNumber; return EvalNumberArg(m, v);
    case 'l': a.types[i] = kTypeList; return EvalArgOfType(m, v, kTypeList);
    case 'd': {
      a.types[i] = kTypeDate;
      uint16_t day = 0;
      if (!EvalDateArg(m, day)) return false;
      memcpy(v, &day, 2);
      return true;
    }
    case 'a': return EvalArg(m, v, a.types[i]);
    case 't':
      // The type is known only after evaluation, so the check for text or list comes second.
      if (!EvalArg(m, v, a.types[i])) return false;
      if (TextOrListType(a.types[i])) return true;
      ReportPossibleType(m, kTextOrList);
      return false;
    default: return (a.vars[i] = ParseVariableRef(m, true)) != nullptr;
  }
}

template <int G>
bool Interpret(TModuleBase* context, void* args) {
  const TSignature& s = gSignatures[G];
  auto& a = *static_cast<TArgRecord*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  for (int i = 0; i < int(s.letters.size()); ++i) {
    if (i >= s.firstOptional) {
      // No comma means the remaining arguments are absent. For "s[nn" the input (x, 1) ends with
      // count 2, so Given(2) is false and Number(2) is 0.
      if (!TryChar(m, ',')) break;
    } else if (i > 0 && !ExpectChar(m, ',')) {
      return false;
    }
    if (!InterpretArg(m, s.letters[size_t(i)], a, i)) return false;
    // Raised only after the value is complete, so Given does not cover an argument whose reading
    // failed.
    a.count = uint8_t(i + 1);
  }
  return ExpectChar(m, ')');
}

//--- The compiler

bool CompileArg(TFormulaCompiler* c, TCompileBuffer* b, char letter) {
  uint8_t t = 0;
  switch (letter) {
    case 's': return builtins::CompileTextExpr(c, b);
    case 'n': return CompileExprOfType(c, b, kTypeNumber);
    case 'l': return CompileExprOfType(c, b, kTypeList);
    case 'd': return CompileExprOfType(c, b, kTypeDate);
    // The type found here is dropped, because LoadAny delivers it again at run time.
    case 'a': return CompileExpr(c, b, t);
    case 't': return CompileTextOrListArg(c, b);
    default: return CompileVarRef(c, b, VarType(letter), 1);
  }
}

template <int G>
bool Compile(TFormulaCompiler* c, TCompileBuffer* b) {
  const TSignature& s = gSignatures[G];
  if (!ExpectChar(c, '(')) return false;
  for (int i = 0; i < int(s.letters.size()); ++i) {
    if (i >= s.firstOptional) {
      bool given = TryChar(c, ',');
      // The presence byte precedes the argument's code. For "s[nn" with one number given the code
      // is the string, 1, the number, 0; after a 0 nothing is written for later arguments.
      if (!b->AppendByte(given ? 1 : 0)) return false;
      if (!given) break;
    } else if (i > 0 && !ExpectChar(c, ',')) {
      return false;
    }
    if (!CompileArg(c, b, s.letters[size_t(i)])) return false;
  }
  return ExpectChar(c, ')');
}

//--- Compiled code

bool LoadArg(TModuleBase* context, char letter, TArgRecord& a, int i) {
  unsigned char* v = a.values[i];
  switch (letter) {
    case 's': a.types[i] = kTypeString; return builtins::LoadValue(context, v, 256, kTypeString);
    case 'n': a.types[i] = kTypeNumber; return builtins::LoadValue(context, v, 10, kTypeNumber);
    case 'l': a.types[i] = kTypeList; return builtins::LoadValue(context, v, 256, kTypeList);
    case 'd': a.types[i] = kTypeDate; return builtins::LoadValue(context, v, 2, kTypeDate);
    case 'a': return builtins::LoadAny(context, v, a.types[i]);
    case 't':
      if (!builtins::LoadAny(context, v, a.types[i])) return false;
      if (TextOrListType(a.types[i])) return true;
      builtins::ExpectedTypesError(context, kTextOrList);
      return false;
    default: return (a.vars[i] = TakeVarRef(context, VarType(letter))) != nullptr;
  }
}

// Must walk the letters exactly as Compile does: one read too many or too few would shift
// everything taken from the code afterwards.
template <int G>
bool Load(TModuleBase* context, void* args) {
  const TSignature& s = gSignatures[G];
  auto& a = *static_cast<TArgRecord*>(args);
  for (int i = 0; i < int(s.letters.size()); ++i) {
    if (i >= s.firstOptional) {
      const char* since = s.since.size() > size_t(i - s.firstOptional) ? s.since[size_t(i - s.firstOptional)] : nullptr;
      if (since) {
        PStr version;
        GetCodeVersion(context, version);
        // Older code has no presence byte, so the loop ends before TakeCode. The comparison goes
        // character by character, so version strings must sort correctly as text.
        if (version.View() < std::string_view(since)) break;
      }
      const uint8_t* given = TakeCode(context, 1);
      if (!given) return false;
      if (!*given) break;
    }
    if (!LoadArg(context, s.letters[size_t(i)], a, i)) return false;
    a.count = uint8_t(i + 1);
  }
  return true;
}

template <int G>
bool RegisterAt() {
  return RegisterArgGroup(G, Interpret<G>, Compile<G>, Load<G>, sizeof(TArgRecord));
}

// Turns a run-time group number into a template argument. The fold stops at the matching G; a
// number outside the sequence matches nothing and gives false.
template <int... G>
bool RegisterFrom(int number, std::integer_sequence<int, G...>) {
  bool ok = false;
  ((number == G ? (ok = RegisterAt<G>(), true) : false) || ...);
  return ok;
}

}  // namespace

// Stores the signature, then registers the group's three routines. "ss[n" becomes the letters
// "ssn" with firstOptional 2. The record is indexed by letter position, so a signature must not
// exceed kMaxArgs letters.
bool RegisterSignatureGroup(int number, const char* signature, const char* const* sinceVersion) {
  if (number <= 0 || number >= kArgGroupSlots) return false;
  TSignature& s = gSignatures[number];
  // Letters are appended below, so without this reset a second registration would extend the
  // first.
  s = TSignature{};
  for (const char* p = signature; *p; ++p) {
    if (*p == '[') s.firstOptional = int(s.letters.size());
    else s.letters += *p;
  }
  // Only the addresses are kept, so the version strings must stay alive, and sinceVersion needs
  // one entry for each optional letter.
  for (int k = 0; sinceVersion && k < int(s.letters.size()) - s.firstOptional; ++k) s.since.push_back(sinceVersion[k]);
  return RegisterFrom(number, kSignatureGroups{});
}

//--- The record

PStr TArgRecord::Str(int i) const {
  PStr s;
  // The first byte is the length, so a text of 3 characters copies 4 bytes. A value that is not
  // text leaves the result empty.
  if (Given(i) && IsText(types[i])) memcpy(s.b, values[i], size_t(values[i][0]) + 1);
  return s;
}
std::string TArgRecord::Text(int i) const { return std::string(Str(i).View()); }
// Does not look at types, so the position must hold a number; an absent argument counts as 0.
long double TArgRecord::Number(int i) const { return Given(i) ? builtins::Num(values[i]) : 0; }
int32_t TArgRecord::Int(int i) const { return builtins::WholeNumber32(Number(i)); }
TListObject* TArgRecord::List(int i) const {
  return Given(i) && types[i] == kTypeList ? ListOfValue(values[i]) : nullptr;
}
std::string TArgRecord::TextOrList(int i, const char* separator) const {
  if (!Given(i)) return {};
  if (IsText(types[i])) return Text(i);
  TListObject* list = List(i);
  if (!list) return {};
  // The joined text is freed with CStrDispose on leaving the function, after the copy has been
  // made.
  std::unique_ptr<char, decltype(&CStrDispose)> joined(list->JoinTextOrEmpty(separator), &CStrDispose);
  return joined ? std::string(joined.get()) : std::string();
}

//--- Results and variables

void SetStringResult(void* result, std::string_view text) { builtins::SetText(result, PStr(text)); }
void SetNumberResult(void* result, long double x) { builtins::SetNum(result, x); }
void SetLogicalResult(void* result, bool b) { builtins::SetLogical(result, b); }

// Compiled and interpreted modules assign through different routines, so the module's kind is
// tested first. A null variable gives false with no error reported here.
bool StoreValue(TModuleBase* module, TTypedValue* var, const void* value, uint8_t type) {
  if (!var) return false;
  if (AsCodeModule(module)) return StoreCodeVariable(var, value, type);
  TFormulaModule* m = builtins::TextModule(module);
  return m && AssignVariable(m, var, const_cast<void*>(value), type);
}
bool StoreNumber(TModuleBase* module, TTypedValue* var, long double x) {
  unsigned char v[16] = {};
  builtins::SetNum(v, x);
  return StoreValue(module, var, v, kTypeNumber);
}
bool StoreString(TModuleBase* module, TTypedValue* var, std::string_view text) {
  PStr s(text);
  return StoreValue(module, var, s.b, kTypeString);
}
bool StoreDate(TModuleBase* module, TTypedValue* var, uint16_t day) {
  unsigned char v[16] = {};
  memcpy(v, &day, 2);
  return StoreValue(module, var, v, kTypeDate);
}

std::string Trim(std::string_view text) {
  // Only the space character counts as a blank; tabs and line ends stay.
  size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) return {};
  size_t to = text.find_last_not_of(' ');
  return std::string(text.substr(from, to - from + 1));
}

std::string Lower1251(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    // Adding 32 maps both ranges, 0x41 to 0x61 and 0xC0 to 0xE0. The capital at 0xA8 lies outside
    // them and has its own pair.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) ch = char(c + 32);
    else if (c == 0xA8) ch = char(0xB8);
  }
  return out;
}

std::vector<std::string> CommaWords(std::string_view text) {
  std::vector<std::string> words;
  size_t at = 0;
  // The bound includes text.size() so that the end of the text closes the last piece. Empty pieces
  // are dropped but a piece of blanks is kept as an empty string: "a,, ,b" gives "a", "", "b".
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view word = text.substr(at, comma - at);
    if (!word.empty()) words.push_back(Trim(word));
    at = comma + 1;
  }
  return words;
}

}  // namespace bridges

namespace bridges {

void NoteQuietError(TModuleBase* module, const std::string& text) {
  if (text.empty()) return;
  // Without a module there is no last_error to set, but the pane and the log still get the text.
  if (module) SetModuleLastError(module, PStr(text).b);
  DebugToPane(module, text.c_str());
  if (IsErrorLogOn()) WriteErrorLog(text);
}

}  // namespace bridges

namespace bridges {

// Only the first row carries registerGroups, so the family's groups are handed over once, and not
// at all when count is 0.
void AddLateRows(const TRunRow* rows, int count, bool (*registerGroups)()) {
  for (int i = 0; i < count; ++i)
    AddLateBuiltin(TLateBuiltin{rows[i].statement, rows[i].number, rows[i].run, i == 0 ? registerGroups : nullptr});
}

}  // namespace bridges
