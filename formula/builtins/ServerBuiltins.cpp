// The built-ins that reach the lock and counter server or the database-server
// client library: ЗАПРОС_СЕРВЕРА, ИС_СЧЕТЧИК, ИС_УСТ_БЛОК and ИС_СНЯТЬ_БЛОК.
// Each may begin with "[folder [, user]]," naming the database and the user;
// what is not named is taken from the change journal's connection.
#include <cstring>
#include <string>

#include "core/PStr.h"
#include "core/Text1251.h"
#include "database/ClnServer.h"
#include "database/DbEngineCalls.h"
#include "database/LockServer.h"
#include "database/TEventNetTable.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// An empty string stands for "not given" in both members: the interpreter and the loader set the
// length bytes to 0 before reading, and FillServerDefaults later puts the journal's folder or user
// in place of an empty one.
struct ServerPrefix {
  unsigned char folder[256], user[256];
};

// Group 61.
struct QueryArgs {
  ServerPrefix prefix;
  char* text;  // heap (CStrDispose); nil for an empty list
  unsigned char file[256];
  uint8_t driver;  // 0 DBASE, 1 PARADOX, 2 by the file's extension
};
// Group 94.
struct CounterArgs {
  ServerPrefix prefix;
  unsigned char table[256];
  char* text;  // heap; nil when not given
};
// Groups 95 and 96.
struct LockArgs {
  ServerPrefix prefix;
  unsigned char table[256];
  int32_t id;
  TTypedValue* flag;    // logical
  TTypedValue* holder;  // string; group 95 only, nil when not given
};

constexpr uint8_t kDriverByExtension = 2;

// Byte 0 holds the length and the text starts at byte 1, so no closing zero is needed.
std::string Str(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

//--- The prefix: "[" folder ["," user] "]" ","; in code a byte 1 or 0 for the
// bracket, then the folder and a byte 1 or 0 for the user before its expression.
bool InterpretPrefix(M* m, ServerPrefix& p) {
  // Both lengths are cleared first, so a call without "[" succeeds with two empty strings. Once
  // the bracket is open, the folder, the "]" and the "," behind it are required.
  p.folder[0] = p.user[0] = 0;
  if (!TryChar(m, '[')) return true;
  if (!EvalArgOfType(m, p.folder, kTypeString)) return false;
  if (TryChar(m, ',') && !EvalArgOfType(m, p.user, kTypeString)) return false;
  return ExpectChar(m, ']') && ExpectChar(m, ',');
}

// What is written here must match LoadPrefix byte for byte. A call without a prefix gives the
// single byte 0; ["A", "B"], gives 1, the code of "A", 1, the code of "B"; ["A"], gives 1, the
// code of "A", 0.
bool CompilePrefix(C* c, B* b) {
  if (!TryChar(c, '[')) return b->AppendByte(0);
  if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) return false;
  if (TryChar(c, ',')) {
    if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) return false;
  } else if (!b->AppendByte(0)) {
    return false;
  }
  return ExpectChar(c, ']') && ExpectChar(c, ',');
}

bool TakeByte(TModuleBase* context, uint8_t& byte) {
  const uint8_t* p = TakeCode(context, 1);
  if (!p) return false;
  byte = *p;
  return true;
}

bool LoadPrefix(TModuleBase* context, ServerPrefix& p) {
  p.folder[0] = p.user[0] = 0;
  uint8_t given = 0;
  if (!TakeByte(context, given)) return false;
  if (!given) return true;
  // The same variable is used twice: first for the bracket's byte, and from here on for the user's
  // byte.
  if (!LoadValue(context, p.folder, 256, kTypeString) || !TakeByte(context, given)) return false;
  return !given || LoadValue(context, p.user, 256, kTypeString);
}

//--- Group 61: prefix, text (string or list), file [, DBASE | PARADOX]
bool InterpretDriver(M* m, uint8_t& driver) {
  // CompileQuery calls this too. The driver is a fixed word and not an expression, so it is known
  // while compiling and goes into the code as one byte.
  driver = kDriverByExtension;
  if (!TryChar(m, ',')) return true;
  if (TryKeyword(m, 23501)) driver = dkDbase;
  else if (TryKeyword(m, 23502)) driver = dkParadox;
  else {
    ReportExpected(m, PStr("DBASE").b);
    return false;
  }
  return true;
}

bool InterpretQuery(TModuleBase* context, void* args) {
  auto& a = *static_cast<QueryArgs*>(args);
  M* m = TextModule(context);
  // Set to nil before anything can fail, so a call that stops before the text is read leaves no
  // stray pointer in the record.
  a.text = nullptr;
  if (!m || !ExpectChar(m, '(') || !InterpretPrefix(m, a.prefix) || !EvalTextOrListArg(context, a.text, " "))
    return false;
  if (!ExpectChar(m, ',') || !EvalArgOfType(m, a.file, kTypeString) || !InterpretDriver(m, a.driver) ||
      !ExpectChar(m, ')')) {
    // The text is already on the heap here. After a good read RunServerQuery frees it through
    // TextOwner; when a later argument fails, it is freed here and the pointer cleared.
    CStrDispose(a.text);
    a.text = nullptr;
    return false;
  }
  return true;
}

bool CompileQuery(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompilePrefix(c, b) || !CompileTextOrListArg(c, b) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString))
    return false;
  uint8_t driver = kDriverByExtension;
  if (!InterpretDriver(c, driver)) return false;
  return b->AppendByte(driver) && ExpectChar(c, ')');
}

bool LoadQuery(TModuleBase* context, void* args) {
  auto& a = *static_cast<QueryArgs*>(args);
  a.text = nullptr;
  if (!LoadPrefix(context, a.prefix) || !LoadTextOrListArg(context, a.text, " ")) return false;
  // The driver byte comes after the file's code, in the order CompileQuery wrote them. A failure
  // at this point has to free the text just loaded.
  if (!LoadValue(context, a.file, 256, kTypeString) || !TakeByte(context, a.driver)) {
    CStrDispose(a.text);
    a.text = nullptr;
    return false;
  }
  return true;
}

//--- Group 94: prefix, table [, text]
bool InterpretCounter(TModuleBase* context, void* args) {
  auto& a = *static_cast<CounterArgs*>(args);
  M* m = TextModule(context);
  a.text = nullptr;
  if (!m || !ExpectChar(m, '(') || !InterpretPrefix(m, a.prefix) || !EvalArgOfType(m, a.table, kTypeString))
    return false;
  if (TryChar(m, ',') && !EvalTextOrListArg(context, a.text, " ")) return false;
  if (ExpectChar(m, ')')) return true;
  CStrDispose(a.text);
  a.text = nullptr;
  return false;
}

bool CompileCounter(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompilePrefix(c, b) || !CompileExprOfType(c, b, kTypeString)) return false;
  // The byte 1 or 0 tells LoadCounter whether the code of a text follows, since the comma itself
  // does not reach the code.
  if (TryChar(c, ',')) {
    if (!b->AppendByte(1) || !CompileTextOrListArg(c, b)) return false;
  } else if (!b->AppendByte(0)) {
    return false;
  }
  return ExpectChar(c, ')');
}

bool LoadCounter(TModuleBase* context, void* args) {
  auto& a = *static_cast<CounterArgs*>(args);
  a.text = nullptr;
  uint8_t given = 0;
  if (!LoadPrefix(context, a.prefix) || !LoadValue(context, a.table, 256, kTypeString) || !TakeByte(context, given))
    return false;
  return !given || LoadTextOrListArg(context, a.text, " ");
}

//--- Groups 95 and 96: prefix, table, id, logical variable [, string variable (95)]
template <bool Holder>
bool InterpretLock(TModuleBase* context, void* args) {
  // Holder is true for group 95 and false for 96. Both fill the same record, and without Holder
  // the holder pointer stays nil, which the run routine reads as "not given".
  auto& a = *static_cast<LockArgs*>(args);
  M* m = TextModule(context);
  unsigned char id[10] = {};
  a.flag = a.holder = nullptr;
  if (!m || !ExpectChar(m, '(') || !InterpretPrefix(m, a.prefix) || !EvalArgOfType(m, a.table, kTypeString) ||
      !ExpectChar(m, ',') || !EvalNumberArg(m, id) || !ExpectChar(m, ','))
    return false;
  // The id is evaluated into the 10-byte number form of the language and then brought to the
  // 32-bit whole number the server calls take.
  a.id = WholeNumber32(Num(id));
  if (!(a.flag = ParseVariableRef(m, true))) return false;
  if (Holder && TryChar(m, ',') && !(a.holder = ParseVariableRef(m, true))) return false;
  return ExpectChar(m, ')');
}

template <bool Holder>
bool CompileLock(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompilePrefix(c, b) || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeNumber) || !ExpectChar(c, ',') || !CompileVarRef(c, b, kTypeLogical, 1))
    return false;
  // Group 96 writes no byte for the holder at all, and LoadLock<false> returns before looking for
  // one. The two conditions must stay in step, or the code behind the call would be read from the
  // wrong place.
  if (Holder) {
    if (TryChar(c, ',')) {
      if (!b->AppendByte(1) || !CompileVarRef(c, b, kTypeString, 1)) return false;
    } else if (!b->AppendByte(0)) {
      return false;
    }
  }
  return ExpectChar(c, ')');
}

template <bool Holder>
bool LoadLock(TModuleBase* context, void* args) {
  auto& a = *static_cast<LockArgs*>(args);
  long double id = 0;
  a.flag = a.holder = nullptr;
  if (!LoadPrefix(context, a.prefix) || !LoadValue(context, a.table, 256, kTypeString) || !LoadNumber(context, id))
    return false;
  a.id = WholeNumber32(id);
  if (!(a.flag = TakeVarRef(context, kTypeLogical))) return false;
  if (!Holder) return true;
  uint8_t given = 0;
  if (!TakeByte(context, given)) return false;
  return !given || (a.holder = TakeVarRef(context, kTypeString)) != nullptr;
}

// The folder and the user of a call: as given, else those of the change
// journal's connection; false without a journal (no database open).
bool FillServerDefaults(const ServerPrefix& p, std::string& folder, std::string& user) {
  // Folder and user are filled separately: a call that names just the folder keeps it and takes
  // the user from the journal's connection.
  if (!EventNetDb) return false;
  folder = Str(p.folder);
  user = Str(p.user);
  if (folder.empty()) {
    PStr path;
    GetDbFolder(EventNetDb->Db, path);
    folder = std::string(path.View());
  }
  if (user.empty()) user = EventNetDb->NetUser;
  return true;
}

// The variable is set through a full-size value buffer, the form in which AssignVariable receives
// values here.
bool AssignLogical(TModuleBase* context, TTypedValue* variable, bool flag) {
  unsigned char v[256] = {};
  SetLogical(v, flag);
  return AssignVariable(TextModule(context), variable, v, kTypeLogical);
}

// Frees the heap text of a record when the run routine is done with it.
struct TextOwner {
  // A reference to the record's own pointer, not a copy: the destructor frees the text and clears
  // the record as well, so the record does not keep a pointer to freed memory.
  char*& text;
  ~TextOwner() {
    CStrDispose(text);
    text = nullptr;
  }
};

}  // namespace

namespace builtins {

bool RunServerQuery(TModuleBase*, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<QueryArgs*>(args);
  TextOwner owner{a.text};
  SetLogical(result, false);
  // An empty list has no text to run. The answer stays false, but the routine itself succeeds and
  // the program goes on; the one failing return below is for a missing journal.
  if (!a.text) return true;
  std::string folder, user;
  if (!FillServerDefaults(a.prefix, folder, user)) return false;
  std::string file = Str(a.file);
  uint8_t driver = a.driver;
  if (driver == kDriverByExtension) {
    // The last of these four characters must be the dot. "OUT.db" gives "DB" and so Paradox; in
    // "C:\A.B\OUT" the last one found is the backslash, so there is no extension and dBASE is
    // taken.
    size_t dot = file.find_last_of(".\\/:");
    PStr ext, upper;
    if (dot != std::string::npos && file[dot] == '.') ext = PStr(std::string_view(file).substr(dot + 1));
    PStrUpper(ext, upper);
    driver = upper.View() == "DB" ? dkParadox : dkDbase;
  }
  SetLogical(result, ServerSaveResult(folder.c_str(), user.c_str(), a.text, file.c_str(), driver));
  return true;
}

bool RunServerCounter(TModuleBase*, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<CounterArgs*>(args);
  TextOwner owner{a.text};
  SetNum(result, 0);
  std::string folder, user;
  if (!FillServerDefaults(a.prefix, folder, user)) return false;
  int32_t value = 0;
  std::string table = Str(a.table);
  // A failed call and a value that is not positive both leave the 0 set above, so the program sees
  // 0 for "no number".
  if (ClnGetAutoIncEx(folder.c_str(), user.c_str(), table.c_str(), a.text, value) && value > 0) SetNum(result, value);
  return true;
}

bool RunServerLock(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<LockArgs*>(args);
  std::string folder, user;
  if (!FillServerDefaults(a.prefix, folder, user)) return false;
  bool granted = false;
  PStr holder;
  std::string table = Str(a.table);
  bool called = ClnLockEx(folder.c_str(), user.c_str(), table.c_str(), a.id, granted, holder);
  // Two answers are kept apart: the result says whether the call to the server went through, the
  // flag variable whether the lock was granted. After a failed call the program's variables keep
  // their old values.
  SetLogical(result, called);
  if (!called) return true;
  if (!AssignLogical(context, a.flag, granted)) return false;
  // The holder's name is of use just when the lock was refused, so a granted lock leaves the
  // string variable alone.
  return granted || !a.holder || AssignVariable(TextModule(context), a.holder, holder.b, kTypeString);
}

// Works as RunServerLock does, with the released state in the flag variable and no holder to
// report.
bool RunServerUnlock(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<LockArgs*>(args);
  std::string folder, user;
  if (!FillServerDefaults(a.prefix, folder, user)) return false;
  bool released = false;
  std::string table = Str(a.table);
  bool called = ClnUnlockEx(folder.c_str(), user.c_str(), table.c_str(), a.id, released);
  SetLogical(result, called);
  return !called || AssignLogical(context, a.flag, released);
}

bool RegisterServerGroups() {
  // Each group is given as its reader from program text, its compiler and its loader from code,
  // with the size of the record they fill. The loader must read exactly what the compiler writes.
  return RegisterArgGroup(61, InterpretQuery, CompileQuery, LoadQuery, sizeof(QueryArgs)) &&
         RegisterArgGroup(94, InterpretCounter, CompileCounter, LoadCounter, sizeof(CounterArgs)) &&
         RegisterArgGroup(95, InterpretLock<true>, CompileLock<true>, LoadLock<true>, sizeof(LockArgs)) &&
         RegisterArgGroup(96, InterpretLock<false>, CompileLock<false>, LoadLock<false>, sizeof(LockArgs));
}

}  // namespace builtins
