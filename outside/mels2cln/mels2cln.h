#pragma once
// mels2cln.dll: the database-server client library, here a client of our own
// lock and counter server (trsrv.exe), which answers it under the protocol word
// "MS2" on its one port (outside/trsrv/Server.cpp lists the requests). Entries
// are stdcall, exported by their plain names and found at run time. Every
// entry but ms2_LastError answers non-zero for success; after a failure
// ms2_LastError gives its text (code page 1251). Texts are passed as the
// program holds them. One connection per process, kept between calls (the
// server keeps the record locks taken on it while it is open). A shared
// secret is read, when the server asks for one, from the key Secret of section
// Server of "mels2cln.ini" beside "mels2cln.dll".
#include <cstdint>

#ifdef MELS2CLN_BUILD
#define MELS2CLN_API extern "C" __declspec(dllexport)
#else
#define MELS2CLN_API extern "C"
#endif
#define MELS2CLN_CALL __stdcall

// Keeps the server's address and port and connects to it.
MELS2CLN_API int32_t MELS2CLN_CALL ms2_Init(const char* address, int32_t port);
MELS2CLN_API int32_t MELS2CLN_CALL ms2_Done();
// The text of the last failure into buffer (size bytes with its zero); 0 when there is none.
MELS2CLN_API int32_t MELS2CLN_CALL ms2_LastError(char* buffer, int32_t size);
// INSERT, UPDATE or DELETE on the database in folder.
MELS2CLN_API int32_t MELS2CLN_CALL ms2_ExecSQL(const char* folder, const char* user, const char* sql);
// The next identifier of the product's counter; *recompute 1 (and *id 0) when
// the counter must first be computed with ms2_CalcAutoInc.
MELS2CLN_API int32_t MELS2CLN_CALL ms2_GetAutoInc(const char* folder, const char* user, const char* product,
                                                  uint8_t* recompute, int32_t* id);
// Starts the counter above the largest keys of "TABLE:FIELD,..." and gives its next identifier.
MELS2CLN_API int32_t MELS2CLN_CALL ms2_CalcAutoInc(const char* folder, const char* user, const char* product,
                                                   const char* tables, int32_t* id);
// Runs a SELECT and keeps its answer as tableFile of driver ("PARADOX" or "DBASE").
MELS2CLN_API int32_t MELS2CLN_CALL ms2_SaveResult(const char* folder, const char* user, const char* sql,
                                                  const char* tableFile, const char* driver);
// mode 0 locks record id of table (*granted 0 and the holder's name into
// holder when another holds it), 1 releases it, -1 drops the database's locks whose holders are gone,
// 2 asks whether this connection still holds it (*granted 1; after a reconnect it does not).
MELS2CLN_API int32_t MELS2CLN_CALL ms2_Lock(const char* folder, const char* user, int32_t mode, const char* table,
                                            int32_t id, uint8_t* granted, char* holder, int32_t holderSize);
