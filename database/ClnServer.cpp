// The database-server client library and the server services through it.
#include "database/ClnServer.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/LockServer.h"
#include "database/TDbTable.h"
#include "outside/mels2cln/mels2cln.h"

namespace {

// The entries as outside/mels2cln declares them.
struct TClnLibrary {
  // The mark of a loaded library: non-null lets ClnCall go through, so it may stay set only once
  // every slot below is bound.
  HMODULE module = nullptr;
  decltype(&ms2_Init) Init = nullptr;
  decltype(&ms2_Done) Done = nullptr;
  decltype(&ms2_LastError) LastError = nullptr;
  decltype(&ms2_ExecSQL) ExecSQL = nullptr;
  decltype(&ms2_GetAutoInc) GetAutoInc = nullptr;
  decltype(&ms2_CalcAutoInc) CalcAutoInc = nullptr;
  decltype(&ms2_SaveResult) SaveResult = nullptr;
  decltype(&ms2_Lock) Lock = nullptr;
};

TClnLibrary gCln;
std::string gClnName = "mels2cln.dll";

constexpr int kErrorSize = 1024;
constexpr int kHolderSize = 255;

// The slot's type comes from the entry's own declaration, so only the name has to be matched by
// hand.
template <class F>
bool Bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gCln.module, name)));
  return slot != nullptr;
}

void Unload() {
  if (gCln.module) FreeLibrary(gCln.module);
  // Clears the slots along with the module, so no pointer into the freed library stays behind.
  gCln = TClnLibrary();
}

// -1 missing and server use to be switched off; 0 missing, kept on; 1 loaded.
int LoadClnLibrary(bool quiet) {
  gCln.module = LoadLibrarySilent(gClnName);
  if (gCln.module) return 1;
  if (quiet) return -1;
  PStr text;
  FormatPStr1(PStr("Клиентская часть Мелор-Сервера 2.0 не установлена (библиотека %s).\r\r"
                   "Выключить использование Мелор-Сервера?"_ru),
              PStr(gClnName), text);
  return AskDbQuestion(text.View(), 3) ? -1 : 0;
}

// One client call: made only with the library there, with the main window off meanwhile.
template <class Call>
int ClnCall(Call&& call) {
  // 0 is also the clients' failure answer, so callers see a missing library as a failed call, and
  // CheckClnResult shows no box for it.
  if (!gCln.module) return 0;
  trw::TMainWindowOff off;
  return call();
}

const char* DriverWord(uint8_t driverKind) { return driverKind == dkDbase ? "DBASE" : "PARADOX"; }

}  // namespace

// Takes effect at the next BindClnLibrary; a library already loaded stays in use.
void trw::SetClnLibraryName(std::string_view name) { gClnName = name; }

int BindClnLibrary(const char* address, int port, bool quiet) {
  // Drops an earlier library first, so the slots never mix entries of two modules.
  Unload();
  int loaded = LoadClnLibrary(quiet);
  if (loaded != 1) return loaded;
  // One missing entry discards the whole library, which is why later calls test only the module.
  if (!(Bind(gCln.Init, "ms2_Init") && Bind(gCln.Done, "ms2_Done") && Bind(gCln.LastError, "ms2_LastError") &&
        Bind(gCln.ExecSQL, "ms2_ExecSQL") && Bind(gCln.GetAutoInc, "ms2_GetAutoInc") &&
        Bind(gCln.CalcAutoInc, "ms2_CalcAutoInc") && Bind(gCln.SaveResult, "ms2_SaveResult") &&
        Bind(gCln.Lock, "ms2_Lock"))) {
    Unload();
    return 0;
  }
  // A null address becomes the empty host. 16 characters are enough for a dotted IPv4 address,
  // which has at most 15.
  std::string host = std::string(address ? address : "").substr(0, 16);
  // A client that could not start serves nothing: its calls would all fail.
  if (!CheckClnResult(ClnCall([&] { return gCln.Init(host.c_str(), port); }))) {
    // Unloading waits until CheckClnResult has fetched the error text, which comes from the
    // library itself.
    Unload();
    return 0;
  }
  return 1;
}

void FreeClnLibrary() {
  if (!gCln.module) return;
  // A failure is shown to the user but does not stop the unloading.
  CheckClnResult(ClnCall([] { return gCln.Done(); }));
  Unload();
}

bool IsClnLoaded() { return gCln.module != nullptr; }

// Hands the result back unchanged, so it can be wrapped round any client call; 0 is failure and
// brings up the library's error text. Without a module there is no LastError to ask, and the 0
// passes silently.
int CheckClnResult(int result) {
  if (result != 0 || !gCln.module) return result;
  char text[kErrorSize + 1] = {};
  if (gCln.LastError(text, kErrorSize)) {
    text[kErrorSize] = 0;
    PStr shown;
    FormatPStr1(PStr("Мелор-Сервер 2.0:\r%s"_ru), PStr(text), shown);
    ShowErrorBox(nullptr, shown.View());
  }
  return result;
}

// Works in up to two steps: the server either gives the next id or sets recompute, and then
// CalcAutoInc works it out from tableList and overwrites id. A null tableList makes the second
// step impossible and the answer false. An id of 0 or less also counts as failure, so use id only
// on true.
bool ClnGetAutoIncEx(const char* folder, const char* user, const char* product, const char* tableList, int32_t& id) {
  id = 0;
  uint8_t recompute = 0;
  if (!CheckClnResult(ClnCall([&] { return gCln.GetAutoInc(folder, user, product, &recompute, &id); })))
    return false;
  if (recompute) {
    if (!tableList) return false;
    if (!CheckClnResult(ClnCall([&] { return gCln.CalcAutoInc(folder, user, product, tableList, &id); })))
      return false;
  }
  return id > 0;
}

int32_t ClnGetAutoInc() {
  std::string folder, user;
  int32_t id = 0;
  if (!trw::ServerRequestNames(folder, user) ||
      !ClnGetAutoIncEx(folder.c_str(), user.c_str(), kClnProduct, kClnTableList, id))
    return kNoIdAvailable;
  return id;
}

// Turns the client's convention round: here 0 is success, and -1 covers null SQL, missing request
// names and a failed call.
int32_t ClnExecSql(const unsigned char*, int32_t, const char* sql) {
  std::string folder, user;
  if (!sql || !trw::ServerRequestNames(folder, user)) return -1;
  return CheckClnResult(ClnCall([&] { return gCln.ExecSQL(folder.c_str(), user.c_str(), sql); })) ? 0 : -1;
}

// Gives two separate answers: the return value tells whether the call worked, granted whether the
// lock was obtained. holder is written only when a working call refuses the lock.
bool ClnLockEx(const char* folder, const char* user, const char* table, int32_t id, bool& granted, PStr& holder) {
  granted = false;
  uint8_t yes = 0;
  char name[kHolderSize + 1] = {};
  bool called = CheckClnResult(ClnCall([&] { return gCln.Lock(folder, user, 0, table, id, &yes, name, kHolderSize); }));
  granted = called && yes;
  if (called && !yes) holder = PStr(name);
  return called;
}

bool ClnUnlockEx(const char* folder, const char* user, const char* table, int32_t id, bool& released) {
  uint8_t yes = 0;
  // Action 1 releases, where 0 above locks; no holder is asked for.
  bool called = CheckClnResult(ClnCall([&] { return gCln.Lock(folder, user, 1, table, id, &yes, nullptr, 0); }));
  released = called && yes;
  return called;
}

bool ClnLockRecord(PStr& tableAndHolder, int32_t id, int mode) {
  std::string table(tableAndHolder.View());
  tableAndHolder = PStr("???");
  std::string folder, user;
  if (!trw::ServerRequestNames(folder, user)) return false;
  uint8_t granted = 0;
  char name[kHolderSize + 1] = {};
  // Only mode 0 can be refused in favour of a holder; the other modes pass no buffer and size 0.
  char* holder = mode == 0 ? name : nullptr;
  int size = mode == 0 ? kHolderSize : 0;
  bool called = CheckClnResult(ClnCall([&] {
    return gCln.Lock(folder.c_str(), user.c_str(), mode, table.c_str(), id, &granted, holder, size);
  }));
  if (!called) return false;
  if (mode == 0 && !granted) tableAndHolder = PStr(name);
  return granted != 0;
}

// Three answers, from action 2, which asks without locking: 1 held, 0 not held, -1 unknown because
// the names or the call failed. A plain truth test would take -1 for held.
int ClnLockHeld(const std::string& table, int32_t id) {
  std::string folder, user;
  if (!trw::ServerRequestNames(folder, user)) return -1;
  uint8_t held = 0;
  bool called = CheckClnResult(ClnCall([&] {
    return gCln.Lock(folder.c_str(), user.c_str(), 2, table.c_str(), id, &held, nullptr, 0);
  }));
  return !called ? -1 : held ? 1 : 0;
}

bool ClnSaveResultEx(const char* folder, const char* user, const char* text, const char* tableFile,
                     uint8_t driverKind) {
  return CheckClnResult(ClnCall([&] {
           // A null tableFile goes out as the empty text, and a driver kind other than dkDbase as
           // PARADOX.
           return gCln.SaveResult(folder, user, text, tableFile ? tableFile : "", DriverWord(driverKind));
         })) != 0;
}

bool ClnSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                   uint8_t driverKind) {
  return ClnSaveResultEx(folder, user, text, tableFile, driverKind);
}
