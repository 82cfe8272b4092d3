// mels2cln.dll over the server wire.
#include "outside/mels2cln/mels2cln.h"

#include <windows.h>

#include <cstring>
#include <mutex>

#include "outside/trwire/Wire.h"

namespace {

using trwire::Ru;

// Guards all the state below. Every ms2_ entry takes it first and holds it through the network
// exchange, so requests from several threads go out one at a time. It is not recursive: the
// helpers here rely on the caller's lock and must not take it.
std::mutex gMutex;
trwire::ClientLink gLink;
HMODULE gSelf = nullptr;
bool gStarted = false;
std::string gAddress;
int gPort = 0;
// Set on failure and not cleared by a later success, so it is only meaningful right after a call
// that failed.
std::string gLastError;
std::string gSecret;  // read at ms2_Init
constexpr int kTimeoutMs = trwire::kDefaultTimeoutSec * 1000;

int32_t Fail(const std::string& text) {
  gLastError = text;
  return 0;
}
bool Failed(const std::string& text) {
  gLastError = text;
  return false;
}

// A text field must not carry the separator or end the frame early.
bool FieldOk(const char* text) { return text && !strchr(text, trwire::kFieldSep); }

// One request and its fields after "OK"; false with the last error set.
bool Call(const std::vector<std::string>& request, std::vector<std::string>* answer) {
  if (!gStarted) return Failed(Ru("Библиотека не инициализирована"));
  std::string frame = trwire::JoinFields(request);
  if (frame.size() > trwire::kMaxFrame) return Failed(Ru("Запрос длиннее 1023 байт не отправлен"));
  std::string reply;
  if (!gLink.Open(gAddress, gPort, gSecret) || !gLink.Exchange(frame, &reply, kTimeoutMs))
    return Failed(gLink.error());
  std::vector<std::string> f = trwire::SplitFields(reply);
  if (f[0] == "OK") {
    answer->assign(f.begin() + 1, f.end());
    return true;
  }
  // A reply of ERR with a text gives that text as the error; any other shape is passed on whole.
  // answer is left as it was.
  return Failed(f[0] == "ERR" && f.size() > 1 ? f[1] : reply);
}

bool Number(const std::vector<std::string>& answer, size_t i, int64_t* value) {
  // An empty field must be refused here: strtoll would return 0 and stop at the terminator, which
  // looks like a valid number. 12x stops at the x and fails. Too many digits come back as the
  // int64 limit, which the id checks against INT32_MAX refuse.
  if (answer.size() <= i || answer[i].empty()) return false;
  char* end = nullptr;
  *value = strtoll(answer[i].c_str(), &end, 10);
  return *end == 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Only the module handle is kept, for ms2_Init to use. Network start waits until then, as little
  // may be done while the loader holds its lock.
  if (reason == DLL_PROCESS_ATTACH) gSelf = instance;
  return TRUE;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_Init(const char* address, int32_t port) {
  std::lock_guard<std::mutex> hold(gMutex);
  // A repeated call skips WSAStartup, so the one WSACleanup in ms2_Done balances it, but still
  // takes the new address and reconnects. If the connection fails the library stays started, and a
  // later request can try again.
  if (!gStarted) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail(Ru("Сеть недоступна"));
    gStarted = true;
  }
  gSecret = trwire::ReadClientSecret(gSelf);
  gAddress = address ? address : "";
  gPort = port;
  gLink.Close();
  if (!gLink.Open(gAddress, gPort, gSecret)) return Fail(gLink.error());
  return 1;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_Done() {
  std::lock_guard<std::mutex> hold(gMutex);
  // Closed before WSACleanup, while its socket can still be used.
  gLink.Close();
  if (gStarted) WSACleanup();
  gStarted = false;
  return 1;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_LastError(char* buffer, int32_t size) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!buffer || size <= 0 || gLastError.empty()) return 0;
  // One byte is kept for the zero: a size of 4 passes on at most three bytes of the text.
  size_t n = std::min(gLastError.size(), (size_t)size - 1);
  memcpy(buffer, gLastError.data(), n);
  buffer[n] = 0;
  return 1;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_ExecSQL(const char* folder, const char* user, const char* sql) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!FieldOk(folder) || !FieldOk(user) || !FieldOk(sql)) return Fail(Ru("Недопустимый текст запроса"));
  std::vector<std::string> answer;
  return Call({"MS2", "EXECSQL", folder, user, sql}, &answer) ? 1 : 0;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_GetAutoInc(const char* folder, const char* user, const char* product,
                                                  uint8_t* recompute, int32_t* id) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!recompute || !id) return Fail(Ru("Неверный вызов"));
  *recompute = 0;
  *id = 0;
  if (!FieldOk(folder) || !FieldOk(user) || !FieldOk(product)) return Fail(Ru("Недопустимый текст запроса"));
  std::vector<std::string> answer;
  int64_t value = 0;
  if (!Call({"MS2", "AUTOINC", folder, user, product}, &answer)) return 0;
  // An answer of 0 is accepted: it sets recompute to 1 with id 0, and the call still returns 1. An
  // answer of 57 gives recompute 0 and id 57.
  if (!Number(answer, 0, &value) || value < 0 || value > INT32_MAX) return Fail(Ru("Неверный ответ сервера"));
  *recompute = value == 0;
  *id = (int32_t)value;
  return 1;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_CalcAutoInc(const char* folder, const char* user, const char* product,
                                                   const char* tables, int32_t* id) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!id) return Fail(Ru("Неверный вызов"));
  *id = 0;
  if (!FieldOk(folder) || !FieldOk(user) || !FieldOk(product) || !FieldOk(tables))
    return Fail(Ru("Недопустимый текст запроса"));
  std::vector<std::string> answer;
  int64_t value = 0;
  if (!Call({"MS2", "CALCAUTOINC", folder, user, product, tables}, &answer)) return 0;
  // Here 0 is refused, unlike in ms2_GetAutoInc, because the answer has to be a positive id.
  if (!Number(answer, 0, &value) || value <= 0 || value > INT32_MAX) return Fail(Ru("Неверный ответ сервера"));
  *id = (int32_t)value;
  return 1;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_SaveResult(const char* folder, const char* user, const char* sql,
                                                  const char* tableFile, const char* driver) {
  std::lock_guard<std::mutex> hold(gMutex);
  // FieldOk refuses null, so the two optional arguments get their defaults before the check.
  const char* file = tableFile ? tableFile : "";
  const char* kind = driver ? driver : "PARADOX";
  if (!FieldOk(folder) || !FieldOk(user) || !FieldOk(sql) || !FieldOk(file) || !FieldOk(kind))
    return Fail(Ru("Недопустимый текст запроса"));
  std::vector<std::string> answer;
  return Call({"MS2", "SAVERESULT", folder, user, sql, file, kind}, &answer) ? 1 : 0;
}

MELS2CLN_API int32_t MELS2CLN_CALL ms2_Lock(const char* folder, const char* user, int32_t mode, const char* table,
                                            int32_t id, uint8_t* granted, char* holder, int32_t holderSize) {
  std::lock_guard<std::mutex> hold(gMutex);
  if (!granted) return Fail(Ru("Неверный вызов"));
  *granted = 0;
  if (holder && holderSize > 0) holder[0] = 0;
  const char* name = table ? table : "";
  if (!FieldOk(folder) || !FieldOk(user) || !FieldOk(name)) return Fail(Ru("Недопустимый текст запроса"));
  std::vector<std::string> answer;
  int64_t flag = 0;
  if (!Call({"MS2", "LOCK", folder, user, std::to_string(mode), name, std::to_string(id)}, &answer)) return 0;
  if (!Number(answer, 0, &flag)) return Fail(Ru("Неверный ответ сервера"));
  *granted = flag != 0;
  // A refused lock is still a completed call, returning 1 with granted 0. The answer's second
  // field then goes to holder, cut to fit.
  if (!*granted && holder && holderSize > 0 && answer.size() > 1) {
    size_t n = std::min(answer[1].size(), (size_t)holderSize - 1);
    memcpy(holder, answer[1].data(), n);
    holder[n] = 0;
  }
  return 1;
}
