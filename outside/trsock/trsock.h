#pragma once
// trsock.dll: the socket library of the lock and counter server. Entries are
// stdcall, exported by their plain names and found by the program at run time.
// One connection per process; it stays open between exchanges (the server
// keeps a client's record locks while it is open), and TrSocketConnect opens
// a new one when it was lost. The wire is described in outside/trwire/Wire.h.
// When the server asks for a shared secret, the library reads it from the
// key Secret of section Server of "trsock.ini" beside "trsock.dll".
#include <cstdint>

#ifdef TRSOCK_BUILD
#define TRSOCK_API extern "C" __declspec(dllexport)
#else
#define TRSOCK_API extern "C"
#endif
#define TRSOCK_CALL __stdcall

// 0 when the sockets started, -1 otherwise.
TRSOCK_API int32_t TRSOCK_CALL TrSocketInit();
TRSOCK_API int32_t TRSOCK_CALL TrSocketExit();
// 0 connected, -1 not (no server there, refused handshake, bad address).
TRSOCK_API int32_t TRSOCK_CALL TrSocketConnect(const char* address, int32_t port);
// Ends the exchange. A connection whose exchange was left unfinished is closed;
// a finished one is kept for the next TrSocketConnect to the same place.
TRSOCK_API int32_t TRSOCK_CALL TrSocketDisConnect();
// Why the last TrSocketConnect gave -1, naming the server's address (the
// program shows it with its own message); empty after a connection was made.
// Writes at most size bytes with the terminating zero; the text's length.
TRSOCK_API int32_t TRSOCK_CALL TrSocketLastError(char* buffer, int32_t size);
// Sends length bytes (at most 1023, no zero among them) as one request;
// timeout in seconds (0 or less: 180). The bytes sent, or -1.
TRSOCK_API int32_t TRSOCK_CALL TrSocketWrite(const char* buffer, int32_t length, int32_t timeout);
// Receives one reply into buffer (size bytes with its terminating zero, which
// is always written); timeout in seconds. The reply's length, or -1 (nothing
// came in time, the connection ended, or the reply did not fit).
TRSOCK_API int32_t TRSOCK_CALL TrSocketRead(char* buffer, int32_t size, int32_t timeout);
