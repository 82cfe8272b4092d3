#pragma once
// The database-server client: the client library mels2cln.dll of the
// database server, bound at run time, and the four server services through
// it (the next identifier, an SQL change, record locks, result reports).
// Every call passes the database folder and the user first; the main window
// is disabled while a call runs.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

constexpr const char* kClnProduct = "TR";
constexpr const char* kClnTableList = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID";

// 1 bound and initialised; 0 not usable; -1 not usable and the user asked to
// switch the server use off (quiet: no question, -1).
int BindClnLibrary(const char* address, int port, bool quiet);
void FreeClnLibrary();
bool IsClnLoaded();
// Shows the client's text of its last error when result is 0; answers result.
int CheckClnResult(int result);

bool ClnGetAutoIncEx(const char* folder, const char* user, const char* product, const char* tableList, int32_t& id);
int32_t ClnGetAutoInc();  // identifier or -2
int32_t ClnExecSql(const unsigned char* tableName, int32_t id, const char* sql);  // 0 or -1
// True when the call itself succeeded; the holder only when not granted.
bool ClnLockEx(const char* folder, const char* user, const char* table, int32_t id, bool& granted, PStr& holder);
bool ClnUnlockEx(const char* folder, const char* user, const char* table, int32_t id, bool& released);
// Granted or not; the holder ("???" unless named) replaces the table name.
bool ClnLockRecord(PStr& tableAndHolder, int32_t id, int mode);
// 1 this workstation's connection holds the record's lock, 0 not, -1 the call failed (told).
int ClnLockHeld(const std::string& table, int32_t id);
bool ClnSaveResultEx(const char* folder, const char* user, const char* text, const char* tableFile,
                     uint8_t driverKind);
bool ClnSaveResult(const char* folder, const char* user, const char* text, const char* tableFile,
                   uint8_t driverKind);

namespace trw {
// Another file in place of "mels2cln.dll" (tests).
void SetClnLibraryName(std::string_view name);
}  // namespace trw
