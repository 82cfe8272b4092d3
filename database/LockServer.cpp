// The lock and counter server's client over the socket library.
#include "database/LockServer.h"

#include <climits>
#include <cstring>

#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "database/ClnServer.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/NetSettings.h"
#include "database/TEventNetTable.h"
#include "outside/trsock/trsock.h"

namespace {

// The entries as outside/trsock declares them.
struct TSockLibrary {
  // A null module marks the library as not bound: SockRequest then refuses to run and
  // FreeSockLibrary does nothing. The pointers below are valid only while the module is loaded, so
  // the whole structure is reset together with it.
  HMODULE module = nullptr;
  decltype(&TrSocketInit) Init = nullptr;
  decltype(&TrSocketExit) Exit = nullptr;
  decltype(&TrSocketConnect) Connect = nullptr;
  decltype(&TrSocketDisConnect) DisConnect = nullptr;
  decltype(&TrSocketRead) Read = nullptr;
  decltype(&TrSocketWrite) Write = nullptr;
  decltype(&TrSocketLastError) LastError = nullptr;  // optional: why no connection was made
};

TSockLibrary gSock;
std::string gSockName = "trsock.dll";

constexpr int32_t kSockWait = 180;  // the library's own
// One wait before each repeated connection, in milliseconds; the retry loop in SockRequest indexes
// this array and must stay within its length. A server that never answers costs 21 seconds of
// waiting on top of the four attempts.
constexpr DWORD kRetryWaits[3] = {3000, 6000, 12000};
// Longest holder name SockLock takes from a "LOCK#" reply; the rest is cut.
constexpr size_t kHolderLength = 80;

template <class F>
bool Bind(F& slot, const char* name) {
  // The slot is written even when the entry is missing, so an optional entry can be bound without
  // looking at the result and tested for null before its call.
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gSock.module, name)));
  return slot != nullptr;
}

// An identifier the table layer can store.
bool IsIdentifier(int64_t value) { return value > 0 && value <= INT32_MAX; }

// Strips the end only. The result points into the reply, so it must be used before the buffer
// takes another exchange.
std::string_view Trimmed(const char* reply) {
  std::string_view text(reply);
  while (!text.empty() && strchr(" \r\n\t", text.back())) text.remove_suffix(1);
  return text;
}

// Every kind other than dkDbase is announced as Paradox.
const char* DriverWord(uint8_t driverKind) { return driverKind == dkDbase ? "DBASE" : "PARADOX"; }

// One request to the configured server; false when it was not formed or not answered.
bool Exchange(std::string_view word, std::initializer_list<std::string_view> fields, TSockBuffer& buffer) {
  // The same buffer carries the request out and the reply back. A request that was refused never
  // reaches the network, because the second call runs only after the first succeeds.
  return BuildSockRequest(word, fields, buffer) &&
         SockRequest(buffer, NetSettings.ServerIP.c_str(), NetSettings.ServerPort);
}

}  // namespace

namespace trw {

// Takes effect at the next BindSockLibrary; a library already bound stays in use.
void SetSockLibraryName(std::string_view name) { gSockName = name; }

// "-15" followed by a line end gives -15, while "", "-", "+5" and "12a" are refused. The value is
// written only on success, so the caller's variable keeps its content otherwise.
bool ReplyNumber(const char* reply, int64_t& value) {
  std::string_view text = Trimmed(reply);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // Ten digits at most keep the sum below far from overflowing 64 bits. The result may still
  // exceed 32 bits, so callers that narrow it check the range themselves.
  if (text.empty() || text.size() > 10) return false;
  int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  value = negative ? -number : number;
  return true;
}

bool ServerRequestNames(std::string& folder, std::string& user) {
  // Without the open network table there is neither folder nor user, and the requests that need
  // them fail before anything is sent.
  if (!EventNetDb) return false;
  PStr path;
  GetDbFolder(EventNetDb->Db, path);
  folder = std::string(path.View());
  user = EventNetDb->NetUser;
  return true;
}

}  // namespace trw

//--- The socket library

HMODULE LoadSockLibrary() {
  HMODULE module = LoadLibrarySilent(gSockName);
  if (!module) {
    PStr text;
    FormatPStr1(PStr("Не найдена библиотека %s."_ru), PStr(gSockName), text);
    ShowErrorBox(nullptr, text.View());
  }
  return module;
}

int BindSockLibrary() {
  // Binding again first shuts down the earlier library; otherwise its handle would be overwritten
  // and never freed.
  FreeSockLibrary();
  gSock.module = LoadSockLibrary();
  if (!gSock.module) return -1;
  if (!(Bind(gSock.Init, "TrSocketInit") && Bind(gSock.Exit, "TrSocketExit") &&
        Bind(gSock.Connect, "TrSocketConnect") && Bind(gSock.DisConnect, "TrSocketDisConnect") &&
        Bind(gSock.Read, "TrSocketRead") && Bind(gSock.Write, "TrSocketWrite"))) {
    FreeLibrary(gSock.module);
    // Clears the entries that were already found, since they point into the module just unloaded.
    gSock = TSockLibrary();
    return -1;
  }
  // The result is ignored on purpose: without this entry SockRequest shows its message with no
  // reason added.
  Bind(gSock.LastError, "TrSocketLastError");
  return gSock.Init();
}

int FreeSockLibrary() {
  if (!gSock.module) return -1;
  // The library's own shutdown must run while its code is still loaded, so it comes before
  // FreeLibrary.
  int result = gSock.Exit();
  FreeLibrary(gSock.module);
  gSock = TSockLibrary();
  return result;
}

//--- One exchange

bool BuildSockRequest(std::string_view word, std::initializer_list<std::string_view> fields, TSockBuffer& buffer) {
  std::string request(word);
  // The explicit length 2 is needed because the second character searched for is a zero, at which
  // a plain C string would end.
  bool clean = request.find_first_of(std::string_view("\x02\0", 2)) == std::string::npos;
  for (std::string_view field : fields) {
    // The separator or a zero inside a field would shift every field after it.
    if (field.find_first_of(std::string_view("\x02\0", 2)) != std::string_view::npos) clean = false;
    // The mark goes before each field, so an empty field still keeps its place. LOCK with the
    // fields A, an empty one and 7 becomes LOCK, mark, A, mark, mark, 7.
    request += kSockFieldMark;
    request += field;
  }
  if (!clean) {
    ShowErrorBox(nullptr, "Запрос к серверу не отправлен: значение содержит недопустимый символ."_ru);
    return false;
  }
  // Cut, a statement or a number would change another record.
  if (request.size() > kSockRequestLimit) {
    ShowErrorBox(nullptr, "Запрос к серверу длиннее " + std::to_string(kSockRequestLimit) +
                              " байт и не отправлен."_ru);
    return false;
  }
  // The zero fill also ends the request: SockRequest finds its length with strlen, and the limit
  // of 1023 bytes leaves room in the 1025 of the buffer.
  memset(buffer.text, 0, sizeof buffer.text);
  memcpy(buffer.text, request.data(), request.size());
  return true;
}

// Every call makes its own connection and closes it again. On success the buffer holds the reply
// in place of the request.
bool SockRequest(TSockBuffer& buffer, const char* address, int port) {
  if (!gSock.module) return false;
  // Lives until the function returns, so it spans the retries, their waits and the exchange
  // itself.
  trw::TMainWindowOff off;
  int result = gSock.Connect(address, port);
  for (int retry = 0; result == -1 && retry < 3; ++retry) {
    gSock.DisConnect();
    MessageBeep(0xFFFFFFFF);
    trw::UiWaitWithMessages(kRetryWaits[retry]);
    result = gSock.Connect(address, port);
  }
  if (result == -1) {
    // The library's reason names the server: one that failed to prove the
    // shared secret is told apart from one that is down.
    std::string text = "Ошибка соединения с сервером."_ru;
    // One byte longer than the size handed to the library, so the zero fill ends the text even
    // when all of it is used.
    char reason[kSockReplySize + 1] = {};
    if (gSock.LastError && gSock.LastError(reason, kSockReplySize) > 0) text += "\r" + std::string(reason);
    ShowInfoBox(nullptr, text);
  } else {
    result = gSock.Write(buffer.text, static_cast<int32_t>(strlen(buffer.text)), kSockWait);
    if (result != -1) {
      // Without clearing, a short reply would keep the tail of the request: "OK" read over "LOCK"
      // would come out as "OKCK" and no longer match.
      memset(buffer.text, 0, sizeof buffer.text);
      result = gSock.Read(buffer.text, kSockReplySize, kSockWait);
    }
  }
  buffer.text[kSockReplySize] = 0;
  gSock.DisConnect();
  // Anything but -1 counts as success, so the reply may be empty; callers refuse it because it is
  // neither a number nor "OK".
  return result != -1;
}

//--- The five requests

int32_t SockGetAutoInc() {
  std::string folder, user;
  if (!trw::ServerRequestNames(folder, user)) return kNoIdAvailable;
  TSockBuffer buffer;
  if (!Exchange("GETAUTOINC", {folder, user}, buffer)) return kNoIdAvailable;
  int64_t id = 0;
  // A reply of 0, a negative number or plain text falls through to the rebuild below; 41 is
  // returned at once. A failed exchange has already left, so the rebuild is asked for only when
  // the server did answer.
  if (trw::ReplyNumber(buffer.text, id) && IsIdentifier(id)) return static_cast<int32_t>(id);
  // No counter yet: the server builds it from the tables' largest keys.
  if (!Exchange("CALCAUTOINC", {folder, user, kSockTableList}, buffer)) return kNoIdAvailable;
  if (trw::ReplyNumber(buffer.text, id) && IsIdentifier(id)) return static_cast<int32_t>(id);
  return kNoIdAvailable;
}

// A reply such as 9999999999 passes ReplyNumber but does not fit the result; it gives -1 instead
// of being cut to another code.
int32_t SockExecSql(const char* sql) {
  std::string folder, user;
  TSockBuffer buffer;
  int64_t code = 0;
  if (!sql || !trw::ServerRequestNames(folder, user) || !Exchange("EXECSQL", {folder, user, sql}, buffer) ||
      !trw::ReplyNumber(buffer.text, code) || code < INT32_MIN || code > INT32_MAX)
    return -1;
  return static_cast<int32_t>(code);
}

bool SockLock(PStr& tableAndHolder, int32_t id, int mode) {
  // The parameter is both input and output: the table name must be copied before the next line
  // replaces it with the unknown holder.
  std::string table(tableAndHolder.View());
  tableAndHolder = PStr("???");
  std::string folder, user;
  if (!trw::ServerRequestNames(folder, user)) return false;
  TSockBuffer buffer;
  std::string number = std::to_string(id);
  // A release says which record it gives back, after the protocol's identifier 0.
  bool sent = mode == 1 ? Exchange("LOCK", {folder, user, table, "0", number}, buffer)
                        : Exchange("LOCK", {folder, user, table, number}, buffer);
  if (!sent) return false;
  std::string_view reply = Trimmed(buffer.text);
  if (reply == "OK") return true;
  if (reply.substr(0, 5) == "LOCK#") tableAndHolder = PStr(reply.substr(5, kHolderLength));
  return false;
}

// Any answer other than "OK" counts as not held; only a request that got no answer gives -1, so
// callers must not treat the result as a plain boolean.
int SockLockHeld(const std::string& table, int32_t id) {
  std::string folder, user;
  TSockBuffer buffer;
  if (!trw::ServerRequestNames(folder, user) || !Exchange("LOCKED", {folder, user, table, std::to_string(id)}, buffer))
    return -1;
  return Trimmed(buffer.text) == "OK" ? 1 : 0;
}

bool SockSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                    uint8_t driverKind) {
  TSockBuffer buffer;
  // A null argument becomes an empty field, since a string_view cannot be built from a null
  // pointer and the fields after it must keep their places.
  std::string_view f = folder ? folder : "", u = user ? user : "", t = text ? text : "";
  // Without a table file the request ends after three fields; the driver word is sent only
  // together with a file.
  bool sent = tableFile ? Exchange("SAVERESULT", {f, u, t, tableFile, DriverWord(driverKind)}, buffer)
                        : Exchange("SAVERESULT", {f, u, t}, buffer);
  if (!sent) return false;
  int64_t result = 0;
  if (trw::ReplyNumber(buffer.text, result)) return result != 0;
  // The server's own words; they are no confirmation.
  ShowInfoBox(nullptr, buffer.text);
  return false;
}

//--- The server operations of the table layer

int32_t ServerGetAutoInc(const unsigned char*, int32_t) {
  // Neither the table name nor the wait is passed on: the identifier comes from one counter for
  // the whole database.
  return NetSettings.ServerVer == 1 ? SockGetAutoInc() : ClnGetAutoInc();
}

// The socket protocol carries only the statement; the table name and identifier serve the other
// client alone.
int32_t ServerExecSql(const unsigned char* tableName, int32_t id, const char* sql) {
  return NetSettings.ServerVer == 1 ? SockExecSql(sql) : ClnExecSql(tableName, id, sql);
}

bool ServerLock(PStr& tableAndHolder, int32_t id, int mode) {
  return NetSettings.ServerVer == 1 ? SockLock(tableAndHolder, id, mode) : ClnLockRecord(tableAndHolder, id, mode);
}

int ServerLockHeld(const std::string& table, int32_t id) {
  return NetSettings.ServerVer == 1 ? SockLockHeld(table, id) : ClnLockHeld(table, id);
}

bool ServerSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                      uint8_t driverKind) {
  return NetSettings.ServerVer == 1 ? SockSaveResult(folder, user, text, tableFile, driverKind)
                                    : ClnSaveResult(folder, user, text, tableFile, driverKind);
}

void LoadServerLibrary() {
  if (!NetSettings.UseServer) return;
  if (NetSettings.ServerVer == 1) {
    BindSockLibrary();  // without it every request fails
    return;
  }
  int bound = BindClnLibrary(NetSettings.ServerIP.c_str(), NetSettings.ServerPort, false);
  // -1 switches the server off in the settings file too, so it stays off at the next start, while
  // 0 leaves the file alone.
  if (bound == -1) DisableServer(NetSettingsFile());
  if (bound == 0) NetSettings.UseServer = false;  // for this run only
}

// Relies on UseServer and ServerVer still being what they were at LoadServerLibrary; changed in
// between, they would leave the bound library loaded.
void FreeServerLibrary() {
  if (!NetSettings.UseServer) return;
  if (NetSettings.ServerVer == 1) FreeSockLibrary(); else FreeClnLibrary();
}
