#pragma once
// The lock and counter server's client: the socket library trsock.dll that
// carries one request and its reply, the text protocol of the five requests,
// and the four server operations of the table layer, which go to this server
// with ServerVer 1 and to the database-server client otherwise.
//
// A request is the command word followed by its fields, each preceded by the
// byte 0x02, at most 1023 bytes; a request that does not fit, or a field that
// holds 0x02 or a zero byte, is refused with a message and never sent cut.
// A reply is read as at most 1024 bytes and always ends with a zero; only the
// protocol's success form of a reply counts as success.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/PStr.h"

constexpr int kSockReplySize = 1024;
constexpr size_t kSockRequestLimit = 1023;
constexpr char kSockFieldMark = 0x02;
// Pairs table:key field of the tables the server counts from, closed by ".".
constexpr const char* kSockTableList = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID.";

// The request going out and the reply coming back, with room for the reply's zero.
struct TSockBuffer {
  char text[kSockReplySize + 1] = {};
};

//--- The socket library
HMODULE LoadSockLibrary();
// TrSocketInit's result, or -1 when the library or one of its entries is missing.
int BindSockLibrary();
// TrSocketExit's result, or -1 when nothing was loaded.
int FreeSockLibrary();

//--- One exchange
// False (after a message) when the request cannot be formed as it stands.
bool BuildSockRequest(std::string_view word, std::initializer_list<std::string_view> fields, TSockBuffer& buffer);
// Connects (three more attempts 3, 6 and 12 seconds apart), writes, reads the
// reply into the buffer; true when the last step succeeded.
bool SockRequest(TSockBuffer& buffer, const char* address, int port);

//--- The five requests
int32_t SockGetAutoInc();                 // identifier or -2
int32_t SockExecSql(const char* sql);     // the engine's result code; -1 without one
// mode 0 lock, 1 release, -1 drop every lock (empty table name, identifier -1).
// The name goes in; the holder ("???" unless the server named one) comes out.
bool SockLock(PStr& tableAndHolder, int32_t id, int mode);
// 1 this workstation's connection holds the record's lock, 0 not, -1 no answer.
int SockLockHeld(const std::string& table, int32_t id);
bool SockSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                    uint8_t driverKind);

//--- The server operations of the table layer
int32_t ServerGetAutoInc(const unsigned char* tableName, int32_t wait);
int32_t ServerExecSql(const unsigned char* tableName, int32_t id, const char* sql);
bool ServerLock(PStr& tableAndHolder, int32_t id, int mode);
int ServerLockHeld(const std::string& table, int32_t id);
bool ServerSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                      uint8_t driverKind);
// Bind the library that ServerVer chooses when UseServer is on, at the opening
// of the database, and free it at closing.
void LoadServerLibrary();
void FreeServerLibrary();

namespace trw {
// Another file in place of "trsock.dll" (tests).
void SetSockLibraryName(std::string_view name);
// The reply as a whole decimal number (blanks and line ends around it allowed).
bool ReplyNumber(const char* reply, int64_t& value);
// The database folder and the user name that every request carries.
bool ServerRequestNames(std::string& folder, std::string& user);
}  // namespace trw
