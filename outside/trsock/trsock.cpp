// trsock.dll over the server wire: one kept connection per process.
#include "outside/trsock/trsock.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "outside/trwire/Wire.h"

namespace {

std::mutex gMutex;
trwire::ClientLink gLink;
HMODULE gSelf = nullptr;
std::string gSecret;  // read at TrSocketInit
// A request went out and its reply has not been read whole: the connection
// would hand its late reply to the next exchange.
bool gUnfinished = false;
std::string gConnectError;  // why the last connect failed

int TimeoutMs(int32_t seconds) { return (seconds > 0 ? seconds : trwire::kDefaultTimeoutSec) * 1000; }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gSelf = instance;
  return TRUE;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketInit() {
  std::lock_guard<std::mutex> hold(gMutex);
  gSecret = trwire::ReadClientSecret(gSelf);
  WSADATA wsa;
  return WSAStartup(MAKEWORD(2, 2), &wsa) == 0 ? 0 : -1;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketExit() {
  std::lock_guard<std::mutex> hold(gMutex);
  gLink.Close();
  WSACleanup();
  return 0;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketConnect(const char* address, int32_t port) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!address) return -1;
  if (gUnfinished) gLink.Close();
  gUnfinished = false;
  bool open = gLink.Open(address, port, gSecret);
  gConnectError = open ? "" : gLink.error();
  return open ? 0 : -1;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketLastError(char* buffer, int32_t size) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!buffer || size <= 0) return 0;
  size_t n = std::min(gConnectError.size(), (size_t)size - 1);
  memcpy(buffer, gConnectError.data(), n);
  buffer[n] = 0;
  return (int32_t)n;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketDisConnect() {
  std::lock_guard<std::mutex> hold(gMutex);
  if (gUnfinished) gLink.Close();
  gUnfinished = false;
  return 0;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketWrite(const char* buffer, int32_t length, int32_t timeout) {
  std::lock_guard<std::mutex> hold(gMutex);
  // A longer request would be cut or run into the next; a zero inside would end it early.
  if (!buffer || length <= 0 || (size_t)length > trwire::kMaxFrame || memchr(buffer, 0, length)) return -1;
  if (!gLink.IsOpen()) return -1;
  gUnfinished = true;
  return gLink.Send(std::string(buffer, length), TimeoutMs(timeout)) ? length : -1;
}

TRSOCK_API int32_t TRSOCK_CALL TrSocketRead(char* buffer, int32_t size, int32_t timeout) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!buffer || size <= 0) return -1;
  buffer[0] = 0;
  std::string reply;
  if (!gLink.Receive(&reply, TimeoutMs(timeout))) return -1;
  gUnfinished = false;
  if (reply.size() >= (size_t)size) {
    gLink.Close();  // not cut: a cut number would name another record
    return -1;
  }
  memcpy(buffer, reply.c_str(), reply.size() + 1);
  return (int32_t)reply.size();
}
