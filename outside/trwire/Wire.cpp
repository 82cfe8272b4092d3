// Frames, fields, the shared-secret handshake and the client connection.
#include "outside/trwire/Wire.h"

#include <windows.h>
#include <bcrypt.h>
#include <ws2tcpip.h>

#include <cstring>

namespace trwire {

// The result has at least one element, so callers may read the first unchecked: an empty frame
// gives one empty field, and a separator at the end gives an empty last one.
std::vector<std::string> SplitFields(const std::string& frame) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = frame.find(kFieldSep, start);
    fields.push_back(frame.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return fields;
    start = at + 1;
  }
}

std::string JoinFields(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    // Separators inside a field are not escaped; such a field would come apart into two in
    // SplitFields.
    if (i) out += kFieldSep;
    out += fields[i];
  }
  return out;
}

std::string Ru(const char* utf8) {
  // Goes from UTF-8 through UTF-16 to code page 1251. The length -1 makes both calls count the
  // terminating zero, which pop_back removes at the end.
  int wn = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(wn, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), wn);
  int n = WideCharToMultiByte(1251, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(1251, 0, wide.c_str(), -1, out.data(), n, nullptr, nullptr);
  if (!out.empty()) out.pop_back();
  return out;
}

//--- Frames

namespace {

// 1 readable, 0 timed out, -1 failed. ms < 0 waits without end.
int WaitReadable(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int n = select(0, &set, nullptr, nullptr, ms < 0 ? nullptr : &tv);
  return n > 0 ? 1 : n == 0 ? 0 : -1;
}

}  // namespace

// Each wait is one blocking receive under the socket's own timeout: a select()
// before every receive doubles the cost of an exchange under Wine.
bool FrameReader::SetTimeout(int ms) {
  if (ms == timeout_) return true;
  // The socket option reads 0 as no limit, so a negative ms maps to 0 and a request for no wait
  // becomes the shortest one, 1 ms.
  DWORD value = ms < 0 ? 0 : ms == 0 ? 1 : (DWORD)ms;
  if (setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, (const char*)&value, sizeof value) != 0) return false;
  timeout_ = ms;
  return true;
}

RecvResult FrameReader::Next(std::string* frame, size_t max, int firstMs, int restMs, uint64_t deadline) {
  frame->clear();
  // Bytes left from an earlier receive mean that the frame has already begun, so restMs applies
  // instead of firstMs.
  bool first = pending_.empty();
  for (;;) {
    // Looked for before any wait, because one receive may have brought several frames.
    size_t zero = pending_.find('\0');
    if (zero != std::string::npos) {
      // The limit leaves out the terminating zero: a frame of exactly max bytes passes.
      if (zero > max) return RecvResult::TooLong;
      frame->assign(pending_, 0, zero);
      // What follows the zero belongs to the next frame and stays for the next call.
      pending_.erase(0, zero + 1);
      return RecvResult::Frame;
    }
    // Stops a sender that never ends its frame; pending_ can exceed max by no more than one
    // receive.
    if (pending_.size() > max) return RecvResult::TooLong;
    int wait = first ? firstMs : restMs;
    if (deadline) {
      uint64_t now = GetTickCount64();
      if (now >= deadline) return RecvResult::TimedOut;
      // The deadline is a GetTickCount64 time, 0 for none. With 300 ms left, a wait of 1000 or an
      // endless one becomes 300. The remainder is at least 1 here, so it cannot turn into a wait
      // without limit.
      if (wait < 0 || (uint64_t)wait > deadline - now) wait = (int)(deadline - now);
    }
    if (!SetTimeout(wait)) return RecvResult::Failed;
    char buf[1100];
    int n = recv(sock_, buf, sizeof buf, 0);
    // The peer has closed its side. Bytes without a terminating zero are still handed over, as
    // EndOfStream, while Closed means there were none.
    if (n == 0) {
      if (pending_.empty()) return RecvResult::Closed;
      frame->swap(pending_);
      return frame->size() > max ? RecvResult::TooLong : RecvResult::EndOfStream;
    }
    if (n < 0) return WSAGetLastError() == WSAETIMEDOUT ? RecvResult::TimedOut : RecvResult::Failed;
    pending_.append(buf, n);
    first = false;
  }
}

bool SetSendTimeout(SOCKET s, int ms) {
  // Zero or less means no limit.
  DWORD value = ms > 0 ? (DWORD)ms : 0;
  return setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&value, sizeof value) == 0;
}

bool SendFrame(SOCKET s, const std::string& text) {
  std::string out = text;
  out += '\0';
  // One send may take only part of the data, so the loop goes on from where it stopped. The text
  // must hold no zero byte, as the reader would end the frame there.
  for (size_t sent = 0; sent < out.size();) {
    int n = send(s, out.data() + sent, (int)(out.size() - sent), 0);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

//--- Handshake

namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    // High half first: 0xA7 becomes a7.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::string RandomHex(size_t n) {
  std::vector<unsigned char> bytes(n);
  // Callers must test for the empty string, which is how a failure shows; otherwise the text has 2
  // * n digits.
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes.data(), (ULONG)n, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return "";
  return Hex(bytes.data(), n);
}

// HMAC-SHA256 as 64 lowercase hex digits, or an empty string when any step fails.
std::string HmacHex(const std::string& key, const std::string& message) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return "";
  std::string out;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  if (BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, (PUCHAR)key.data(), (ULONG)key.size(), 0))) {
    if (BCRYPT_SUCCESS(BCryptHashData(hash, (PUCHAR)message.data(), (ULONG)message.size(), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0)))
      out = Hex(digest, sizeof digest);
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return out;
}

std::string ServerProof(const std::string& secret, const std::string& clientNonce, const std::string& serverNonce) {
  // The leading word keeps this proof apart from the session key, which is made with the same
  // secret. The client's nonce ties it to this one connection attempt.
  return HmacHex(secret, "server " + clientNonce + " " + serverNonce);
}

std::string ReadClientSecret(HMODULE self) {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  // A length of MAX_PATH means the path was cut off.
  if (n == 0 || n >= MAX_PATH) return "";
  std::string ini(path, n);
  // Searching for the backslash too keeps a dot in a folder name from being taken for the
  // extension: C:\a.b\lib becomes C:\a.b\lib.ini, just as C:\a.b\lib.dll does.
  size_t dot = ini.find_last_of(".\\");
  if (dot != std::string::npos && ini[dot] == '.') ini.erase(dot);
  ini += ".ini";
  char secret[256] = {};
  // A missing file or entry gives an empty secret, with which ClientLink::Open asks for no proof.
  GetPrivateProfileStringA("Server", "Secret", "", secret, sizeof secret, ini.c_str());
  return secret;
}

//--- The seal of a connection

void SessionSeal::Start(const std::string& secret, const std::string& nonce) {
  // The nonce differs between connections, so each has its own key and both counters can start
  // again at zero.
  key_ = HmacHex(secret, "session " + nonce);
  sent_ = received_ = 0;
}

std::string SessionSeal::Mac(const std::string& text, bool fromServer, uint64_t number) const {
  // Direction and number are part of the sealed text, for example C1: before the first request. A
  // frame repeated, reordered or sent back to its sender therefore does not match.
  return HmacHex(key_, std::string(fromServer ? "S" : "C") + std::to_string(number) + ":" + text);
}

std::string SessionSeal::Seal(const std::string& text, bool fromServer) {
  // Counts before use, so the first frame is number 1, as Open expects with received_ + 1.
  return text + kFieldSep + Mac(text, fromServer, ++sent_);
}

bool SessionSeal::Open(const std::string& frame, bool fromServer, std::string* text) {
  if (frame.size() < kLength || frame[frame.size() - kLength] != kFieldSep) return false;
  // Cut at a fixed length from the end, so the text may itself hold separators. It has to be a
  // copy, because ClientLink::Receive passes one string as both frame and text.
  std::string body = frame.substr(0, frame.size() - kLength);
  std::string mac = Mac(body, fromServer, received_ + 1);
  const char* got = frame.c_str() + frame.size() - kLength + 1;
  // A code of the wrong length, such as the empty one from a failed HmacHex, counts as a mismatch
  // from the start.
  unsigned char diff = mac.size() == kLength - 1 ? 0 : 1;
  // Runs through all characters without stopping at the first difference, so the time taken does
  // not show where they differ.
  for (size_t i = 0; i < mac.size(); ++i) diff |= (unsigned char)(mac[i] ^ got[i]);
  if (diff) return false;
  // Advances only on a match; a refused frame does not use up a number.
  ++received_;
  *text = std::move(body);
  return true;
}

//--- Client connection

void ClientLink::Close() {
  // May be called on a closed link. It leaves error_ alone, so the reason can still be read
  // afterwards.
  if (sock_ != INVALID_SOCKET) closesocket(sock_);
  sock_ = INVALID_SOCKET;
  reader_.Reset(INVALID_SOCKET);
  seal_.Stop();
}

// An idle connection has nothing to read; a closed one reads its end.
bool ClientLink::StillGood() {
  // Each request has one reply, so bytes left over between exchanges mean the link is out of step
  // and must not be reused.
  if (reader_.HasPending()) return false;
  if (WaitReadable(sock_, 0) == 0) return true;
  return false;
}

bool ClientLink::Open(const std::string& address, int port, const std::string& secret) {
  if (IsOpen() && address == address_ && port == port_ && StillGood()) return true;
  Close();
  address_ = address;
  port_ = port;
  std::string where = address + ":" + std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The port is tested first, so getaddrinfo is not called for a bad one.
  if (port <= 0 || port > 65535 || getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    error_ = Ru("Неверный адрес сервера ") + where;
    return false;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  bool connected = false;
  if (s != INVALID_SOCKET) {
    // A blocking connect would wait for the system's own time limit; this way select bounds it by
    // kConnectTimeoutMs.
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, found->ai_addr, (int)found->ai_addrlen) == 0) {
      connected = true;
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_SET(s, &writable);
      // Winsock reports a refused connection in this set, not in the writable one; without it
      // select would wait out the whole time.
      FD_ZERO(&failed);
      FD_SET(s, &failed);
      timeval tv{kConnectTimeoutMs / 1000, 0};
      if (select(0, nullptr, &writable, &failed, &tv) > 0 && FD_ISSET(s, &writable)) {
        int err = 0;
        int len = sizeof err;
        getsockopt(s, SOL_SOCKET, SO_ERROR, (char*)&err, &len);
        connected = err == 0;
      }
    }
    // Back to blocking, since SendFrame and FrameReader rely on the socket's own timeouts.
    nonBlocking = 0;
    ioctlsocket(s, FIONBIO, &nonBlocking);
  }
  freeaddrinfo(found);
  if (!connected) {
    if (s != INVALID_SOCKET) closesocket(s);
    error_ = Ru("Нет соединения с сервером ") + where;
    return false;
  }
  // Small requests are sent at once instead of being held back to be joined with later data.
  BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&noDelay, sizeof noDelay);
  sock_ = s;
  reader_.Reset(s);
  // The new socket has no send timeout yet; this value makes the first Send set one.
  sendTimeout_ = -1;
  std::string reply, mine;
  if (!secret.empty()) {
    mine = RandomHex(16);
    if (mine.empty()) {
      error_ = Ru("Нет случайных чисел для проверки сервера ") + where;
      Close();
      return false;
    }
  }
  // Exchange has already set error_ and closed the link when it fails.
  if (!Exchange(mine.empty() ? "HELLO" : JoinFields({"HELLO", mine}), &reply, 10000)) return false;
  // With a secret set, a bare OK is not enough: it goes on to the proof test and fails there.
  if (reply == "OK" && secret.empty()) return true;
  std::vector<std::string> f = SplitFields(reply);
  if (!secret.empty()) {
    // The server proves the secret before this client answers anything.
    std::string proof = f.size() == 3 && f[0] == "AUTH" ? ServerProof(secret, mine, f[1]) : "";
    // An empty proof stands for a malformed reply or a failed HmacHex. Testing it first keeps f[2]
    // from being read when it does not exist and an empty third field from matching.
    if (proof.empty() || proof != f[2]) {
      error_ = Ru("Сервер ") + where + Ru(" не подтвердил ключ доступа (Secret): это не сервер блокировок с тем же "
                                           "ключом, соединение не установлено");
      Close();
      return false;
    }
  } else if (f.size() >= 2 && f[0] == "AUTH") {
    error_ = Ru("Сервер ") + where + Ru(" требует ключ доступа (Secret в файле настроек библиотеки)");
    Close();
    return false;
  } else {
    error_ = Ru("Сервер ") + where + Ru(" ответил не по протоколу");
    Close();
    return false;
  }
  // Reached only with a proved server, so f holds three fields. It stays valid while reply is
  // overwritten.
  if (!Exchange(JoinFields({"AUTH", HmacHex(secret, f[1])}), &reply, 10000)) return false;
  if (reply == "OK") {
    // The OK itself came unsealed; sealing begins with the next frame. Both sides must join the
    // nonces in this order, the server's first.
    seal_.Start(secret, f[1] + mine);
    return true;
  }
  error_ = reply;
  Close();
  return false;
}

bool ClientLink::Send(const std::string& request, int timeoutMs) {
  if (!IsOpen()) return false;
  // Set only when it changes. A failure here is not fatal: the old value stays recorded, so the
  // next Send tries again.
  if (timeoutMs != sendTimeout_ && SetSendTimeout(sock_, timeoutMs)) sendTimeout_ = timeoutMs;
  if (SendFrame(sock_, seal_.On() ? seal_.Seal(request, false) : request)) return true;
  error_ = Ru("Сервер ") + address_ + ":" + std::to_string(port_) + Ru(" не принял запрос");
  // Part of the frame may already be on its way, so the stream cannot be used for another one.
  Close();
  return false;
}

bool ClientLink::Receive(std::string* reply, int timeoutMs) {
  if (!IsOpen()) return false;
  // A sealed frame is longer by the separator and the code, so the limit grows by kLength and the
  // text keeps its full size.
  RecvResult r = reader_.Next(reply, kMaxFrame + (seal_.On() ? SessionSeal::kLength : 0), timeoutMs, timeoutMs);
  std::string where = address_ + ":" + std::to_string(port_);
  if (r == RecvResult::Frame) {
    if (!seal_.On() || seal_.Open(*reply, true, reply)) return true;
    reply->clear();
    error_ = Ru("Ответ сервера ") + where + Ru(" не подтверждён ключом доступа");
    Close();
    return false;
  }
  error_ = r == RecvResult::TimedOut ? Ru("Сервер ") + where + Ru(" не ответил вовремя")
           : r == RecvResult::TooLong ? Ru("Ответ сервера ") + where + Ru(" длиннее 1023 байт")
                                      : Ru("Сервер ") + where + Ru(" закрыл соединение");
  // Also after a timeout: a late reply would otherwise be read as the answer to the next request.
  Close();
  return false;
}

bool ClientLink::Exchange(const std::string& request, std::string* reply, int timeoutMs) {
  return Send(request, timeoutMs) && Receive(reply, timeoutMs);
}

}  // namespace trwire
