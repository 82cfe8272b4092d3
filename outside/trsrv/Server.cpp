// Connections, requests and replies.
//
// The requests of the program's socket protocol (fields after the command word):
//   GETAUTOINC   F U                 -> next identifier, "0" when the folder has no counter yet
//   CALCAUTOINC  F U list            -> counter started above the listed keys; next identifier
//   EXECSQL      F U sql             -> engine result code (0 success; 10770 for a refused statement)
//   LOCK         F U table id        -> "OK" or "LOCK#<holder>"
//   LOCK         F U table 0 [id]    -> releases record id, or every lock of this connection on the table
//   LOCK         F U "" -1           -> drops the database's locks whose holders are gone
//   LOCKED       F U table id        -> "OK" when this connection holds the record's lock,
//                                       else "LOCK#<holder>" or "NONE"
//   SAVERESULT   F U select [file driver] -> "1" when the answer was kept as the table file
// Any other failure is answered by a text that is neither a number nor "OK".
// Work on the engine is stopped at its limits (Engine::kWorkMs, kWorkBytes):
// EXECSQL answers 10771 or 9473, SAVERESULT a text that says which limit.
// LOCK refuses a connection's lock beyond Locks::kPerConnection with a text.
//
// The database-server client library (mels2cln.dll) sends "MS2" and an operation:
//   MS2 AUTOINC     F U product          -> OK <id> (0: compute first) | ERR <text>
//   MS2 CALCAUTOINC F U product list     -> OK <id> | ERR <text>
//   MS2 EXECSQL     F U sql              -> OK | ERR <text>
//   MS2 SAVERESULT  F U select file driver -> OK | ERR <text>
//   MS2 LOCK        F U mode table id    -> OK 1 | OK 0 <holder> | ERR <text>
//                   (mode 0 lock, 1 release of record id, -1 drop the database's locks of gone holders,
//                    2 whether this connection holds the lock of record id: OK 1 | OK 0 [<holder>])
#include <windows.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <cstring>
#include <ctime>
#include <thread>

#include "outside/trsrv/Trsrv.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

namespace {

using trwire::Ru;

constexpr const char* kCounterList = "TR";  // product of the program's own counter
constexpr size_t kMaxHolder = 80;
constexpr int kRestOfFrameMs = 30000;  // a request begun must come whole within this
constexpr int kReplyMs = 30000;
// Connections in all, and of them those that have not passed the handshake
// (unproven): the rest of the places are kept for workstations that prove the
// secret. An unproven connection is closed after kHandshakeMs, and one address
// may keep only a few of them and a bounded number of connections in all.
constexpr int kMaxConnections = 1000;
constexpr int kMaxUnproven = 250;
constexpr int kHandshakeMs = 10000;
constexpr int kUnprovenPerAddress = 8;
constexpr int kConnectionsPerAddress = 100;

bool ParseInt(const std::string& text, int64_t* value) {
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (*end || !(isdigit((unsigned char)text[0]) || text[0] == '-')) return false;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = v;
  return true;
}

std::string UpperAscii(std::string s) {
  for (char& ch : s) ch = (char)toupper((unsigned char)ch);
  return s;
}

// Equal texts, compared in the same time whatever differs.
bool SameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= (unsigned char)(a[i] ^ b[i]);
  return diff == 0;
}

std::string Cut(std::string text, size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

bool IsLoopback(uint32_t hostOrder) { return (hostOrder >> 24) == 127; }

std::string AddressText(uint32_t hostOrder) {
  return std::to_string(hostOrder >> 24) + "." + std::to_string((hostOrder >> 16) & 255) + "." +
         std::to_string((hostOrder >> 8) & 255) + "." + std::to_string(hostOrder & 255);
}

std::string TooManyLocks() {
  return Ru("у подключения уже ") + std::to_string(Locks::kPerConnection) +
         Ru(" блокировок записей, новая не выдана; снимите ненужные блокировки");
}

// A nonce as the handshake carries it: 32 lower-case hex digits.
bool IsNonce(const std::string& text) {
  if (text.size() != 32) return false;
  for (char ch : text)
    if (!isdigit((unsigned char)ch) && !(ch >= 'a' && ch <= 'f')) return false;
  return true;
}

}  // namespace

void Server::Log(const std::string& line) {
  std::lock_guard<std::mutex> hold(logMutex_);
  time_t now = time(nullptr);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localtime(&now));
  // Requests are outside input: no control bytes reach the console.
  std::string shown = line;
  for (char& ch : shown)
    if ((unsigned char)ch < 0x20 || ch == 0x7F) ch = '?';
  printf("%s %s\n", stamp, shown.c_str());
  fflush(stdout);
}

void Server::LogStopped(const Connection& conn, const char* request, DbeResult code) {
  if (code != kDbeErrTimeLimit && code != kDbeErrNoMemory) return;
  Log(std::string(request) + " of connection " + std::to_string(conn.id) + " from " + AddressText(conn.peer) +
      (code == kDbeErrTimeLimit ? " stopped at the time limit" : " stopped at the memory limit"));
}

bool Server::Folder(const std::string& text, DbFolder* out, std::string* why) {
  constexpr uint64_t kKeptMs = 5000;
  uint64_t now = GetTickCount64();
  {
    std::lock_guard<std::mutex> hold(foldersMutex_);
    auto it = folders_.find(text);
    if (it != folders_.end() && now - it->second.second < kKeptMs) {
      *out = it->second.first;
      return true;
    }
  }
  if (!ResolveFolder(settings_, text, out, why)) return false;
  std::lock_guard<std::mutex> hold(foldersMutex_);
  if (folders_.size() >= 1000) folders_.clear();
  folders_[text] = {*out, now};
  return true;
}

int64_t Server::Recount(uint32_t peer, const DbFolder& folder, const std::string& product, const std::string& list,
                        std::string* why) {
  std::vector<std::pair<std::string, std::string>> keys;
  if (!ParseKeyList(list, &keys, why)) {
    Log("refused CALCAUTOINC: " + list);
    return -1;
  }
  int64_t floor = 1;
  for (auto& [table, field] : keys) {
    int64_t max = 0;
    if (DbeResult code = engine_.MaxKey(peer, folder, table, field, &max)) {
      Log("CALCAUTOINC " + table + ":" + field + ": engine error " + std::to_string(code));
      *why = table + ":" + field + ": " + Engine::FailureText(code);
      return -1;
    }
    floor = std::max(floor, max + 1);
  }
  return counters_.Recompute(folder, product, floor, why);
}

Locks::Grant Server::Lock(Connection& conn, const DbFolder& folder, const std::string& table, int32_t id,
                          const std::string& user, std::string* holder) {
  Locks::Grant grant = locks_.Lock(folder.key, table, id, conn.id, user, holder);
  if (grant == Locks::Grant::TooMany && !conn.toldTooManyLocks) {
    Log("connection " + std::to_string(conn.id) + " from " + AddressText(conn.peer) + ": more than " +
        std::to_string(Locks::kPerConnection) + " locks refused");
    conn.toldTooManyLocks = true;
  }
  return grant;
}

//--- The program's socket protocol

std::string Server::HandlePart(Connection& conn, const std::vector<std::string>& f) {
  const std::string& cmd = f[0];
  size_t n = f.size();
  bool fits = (cmd == "GETAUTOINC" && n == 3) || (cmd == "CALCAUTOINC" && n == 4) || (cmd == "EXECSQL" && n == 4) ||
              (cmd == "LOCK" && (n == 5 || n == 6)) || (cmd == "LOCKED" && n == 5) || (cmd == "SAVERESULT" && (n == 4 || n == 5 || n == 6));
  if (!fits) return Ru("Неверный запрос к серверу");
  DbFolder folder;
  std::string why;
  if (!Folder(f[1], &folder, &why)) {
    Log("refused " + cmd + ": " + why);
    return Ru("Сервер: ") + why;
  }
  const std::string& user = f[2];
  if (cmd == "GETAUTOINC") {
    int64_t id = counters_.Next(folder, kCounterList, &why);
    if (id < 0) Log("GETAUTOINC: " + why);
    return id < 0 ? Ru("Сервер: ") + why : std::to_string(id);
  }
  if (cmd == "CALCAUTOINC") {
    int64_t id = Recount(conn.peer, folder, kCounterList, f[3], &why);
    return id < 0 ? Ru("Сервер: ") + why : std::to_string(id);
  }
  if (cmd == "EXECSQL") {
    std::string sql;
    if (!CheckChangeSql(f[3], &sql, &why)) {
      Log("refused EXECSQL (" + why + "): " + f[3]);
      return std::to_string(kDbeErrSqlCannot);
    }
    DbeResult code = engine_.ExecChange(conn.peer, folder, sql);
    LogStopped(conn, "EXECSQL", code);
    return std::to_string(code);
  }
  if (cmd == "LOCKED") {
    int64_t id = 0;
    std::string table = UpperAscii(f[3]), holder;
    if (!ParseInt(f[4], &id) || id <= 0 || table.empty() || table.size() > 260)
      return Ru("Сервер: неверный запрос блокировки");
    if (locks_.Holds(folder.key, table, (int32_t)id, conn.id, &holder)) return "OK";
    return holder.empty() ? "NONE" : "LOCK#" + holder;
  }
  if (cmd == "LOCK") {
    std::string table = UpperAscii(f[3]);
    int64_t id = 0, named = 0;
    if (!ParseInt(f[4], &id) || table.size() > 260 || (n == 6 && (!ParseInt(f[5], &named) || id != 0)))
      return Ru("Сервер: неверный запрос блокировки");
    std::string holder;
    bool ok;
    if (table.empty() && id == -1) {
      locks_.DropDatabase(folder.key);
      Log("locks of gone holders of " + folder.path + " dropped by " + user);
      ok = true;
    } else if (table.empty()) {
      return Ru("Сервер: неверный запрос блокировки");
    } else if (id > 0) {
      Locks::Grant grant = Lock(conn, folder, table, (int32_t)id, Cut(user, kMaxHolder), &holder);
      if (grant == Locks::Grant::TooMany) return Ru("Сервер: ") + TooManyLocks();
      ok = grant == Locks::Grant::Yes;
    } else {
      // 0 with the record in a field of its own, or the record negated.
      ok = locks_.Release(folder.key, table, (int32_t)(id < 0 ? -id : named), conn.id, &holder);
    }
    return ok ? "OK" : "LOCK#" + holder;
  }
  // SAVERESULT
  std::string select, file;
  std::string driver = n == 6 ? f[5] : "PARADOX";
  if (!CheckSelectSql(f[3], &select, &why) || (n >= 5 && !ResolveResultFile(settings_, f[4], driver, &file, &why))) {
    Log("refused SAVERESULT (" + why + ")");
    return Ru("Сервер: ") + why;
  }
  DbeResult code = engine_.SaveResult(conn.peer, folder, select, file, UpperAscii(driver));
  LogStopped(conn, "SAVERESULT", code);
  if (code != kDbeOk) return Ru("Сервер: ") + Engine::FailureText(code);
  return "1";
}

//--- The database-server client library's protocol

std::string Server::HandleMs2(Connection& conn, const std::vector<std::string>& f) {
  auto err = [](const std::string& text) { return trwire::JoinFields({"ERR", text}); };
  size_t n = f.size();
  if (n < 4) return err(Ru("неверный запрос"));
  const std::string& op = f[1];
  bool fits = (op == "AUTOINC" && n == 5) || (op == "CALCAUTOINC" && n == 6) || (op == "EXECSQL" && n == 5) ||
              (op == "SAVERESULT" && n == 7) || (op == "LOCK" && n == 7);
  if (!fits) return err(Ru("неверный запрос"));
  DbFolder folder;
  std::string why;
  if (!Folder(f[2], &folder, &why)) {
    Log("refused MS2 " + op + ": " + why);
    return err(why);
  }
  const std::string& user = f[3];
  if (op == "AUTOINC" || op == "CALCAUTOINC") {
    int64_t id;
    if (op == "AUTOINC") {
      id = counters_.Next(folder, f[4], &why);
    } else {
      id = Recount(conn.peer, folder, f[4], f[5], &why);
    }
    return id < 0 ? err(why) : trwire::JoinFields({"OK", std::to_string(id)});
  }
  if (op == "EXECSQL") {
    std::string sql;
    if (!CheckChangeSql(f[4], &sql, &why)) {
      Log("refused MS2 EXECSQL (" + why + "): " + f[4]);
      return err(why);
    }
    DbeResult code = engine_.ExecChange(conn.peer, folder, sql);
    LogStopped(conn, "MS2 EXECSQL", code);
    return code == kDbeOk ? "OK" : err(Engine::FailureText(code));
  }
  if (op == "SAVERESULT") {
    std::string select, file;
    if (!CheckSelectSql(f[4], &select, &why) ||
        (!f[5].empty() && !ResolveResultFile(settings_, f[5], f[6], &file, &why))) {
      Log("refused MS2 SAVERESULT (" + why + ")");
      return err(why);
    }
    DbeResult code = engine_.SaveResult(conn.peer, folder, select, file, UpperAscii(f[6]));
    LogStopped(conn, "MS2 SAVERESULT", code);
    return code == kDbeOk ? "OK" : err(Engine::FailureText(code));
  }
  // LOCK
  int64_t mode = 0, id = 0;
  std::string table = UpperAscii(f[5]);
  if (!ParseInt(f[4], &mode) || !ParseInt(f[6], &id) || table.size() > 260) return err(Ru("неверный запрос"));
  std::string holder;
  bool granted;
  if (mode == -1) {
    locks_.DropDatabase(folder.key);
    Log("locks of gone holders of " + folder.path + " dropped by " + user);
    granted = true;
  } else if (mode == 0 && id > 0 && !table.empty()) {
    Locks::Grant grant = Lock(conn, folder, table, (int32_t)id, Cut(user, 255), &holder);
    if (grant == Locks::Grant::TooMany) return err(TooManyLocks());
    granted = grant == Locks::Grant::Yes;
  } else if (mode == 1 && id > 0 && !table.empty()) {
    granted = locks_.Release(folder.key, table, (int32_t)id, conn.id, &holder);
  } else if (mode == 2 && id > 0 && !table.empty()) {
    granted = locks_.Holds(folder.key, table, (int32_t)id, conn.id, &holder);
  } else {
    return err(Ru("неверный запрос блокировки"));
  }
  return granted ? trwire::JoinFields({"OK", "1"}) : trwire::JoinFields({"OK", "0", holder});
}

//--- Frames

std::string Server::Handle(Connection& conn, const std::string& frame) {
  std::vector<std::string> f = trwire::SplitFields(frame);
  if (f[0] == "HELLO" && (f.size() == 1 || (f.size() == 2 && IsNonce(f[1]))) && !conn.authenticated) {
    if (settings_.secret.empty()) {
      conn.authenticated = true;
      return "OK";
    }
    conn.nonce = trwire::RandomHex(16);
    if (conn.nonce.empty()) {
      conn.close = true;
      return Ru("Сервер: нет случайных чисел");
    }
    if (f.size() == 1) {
      conn.clientNonce.clear();
      return trwire::JoinFields({"AUTH", conn.nonce});
    }
    // The client's challenge: this server proves that it knows the secret too.
    conn.clientNonce = f[1];
    return trwire::JoinFields({"AUTH", conn.nonce, trwire::ServerProof(settings_.secret, f[1], conn.nonce)});
  }
  if (f[0] == "AUTH" && f.size() == 2 && !conn.nonce.empty()) {
    std::string expected = trwire::HmacHex(settings_.secret, conn.nonce);
    std::string nonce;
    nonce.swap(conn.nonce);
    conn.authenticated = !expected.empty() && SameSecret(expected, f[1]);
    if (conn.authenticated) {
      conn.seal.Start(settings_.secret, nonce + conn.clientNonce);
      return "OK";
    }
    Log("connection " + std::to_string(conn.id) + ": wrong secret");
    conn.close = true;
    return Ru("Сервер: неверный ключ доступа");
  }
  if (!settings_.secret.empty() && !conn.authenticated) {
    conn.close = true;
    return Ru("Сервер требует ключ доступа");
  }
  conn.authenticated = true;  // without a secret a first request passes the handshake
  return f[0] == "MS2" ? HandleMs2(conn, f) : HandlePart(conn, f);
}

void Server::Serve(SOCKET s, uint64_t id, uint32_t peer) {
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&on, sizeof on);
  // A workstation that vanished without closing is noticed within minutes.
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, (const char*)&on, sizeof on);
  tcp_keepalive ka{1, 60000, 10000};
  DWORD got = 0;
  WSAIoctl(s, SIO_KEEPALIVE_VALS, &ka, sizeof ka, nullptr, 0, &got, nullptr, nullptr);
  trwire::SetSendTimeout(s, kReplyMs);
  Connection conn;
  conn.id = id;
  conn.peer = peer;
  if (settings_.secret.empty() && !IsLoopback(peer)) {
    // Without a secret anyone on the network could change the books.
    Log("connection " + std::to_string(id) + " from " + AddressText(peer) + " refused: no Secret set");
    trwire::SendFrame(s, Ru("Сервер без ключа доступа (Secret) обслуживает только свой компьютер"));
    conn.close = true;
  }
  locks_.Attach(id);
  trwire::FrameReader reader(s);
  bool proven = false;
  uint64_t handshakeEnds = GetTickCount64() + kHandshakeMs;
  while (!conn.close) {
    std::string frame, reply;
    bool sealed = conn.seal.On();
    size_t max = trwire::kMaxFrame + (sealed ? trwire::SessionSeal::kLength : 0);
    trwire::RecvResult r = reader.Next(&frame, max, -1, kRestOfFrameMs, proven ? 0 : handshakeEnds);
    if (r == trwire::RecvResult::TooLong) {
      Log("connection " + std::to_string(id) + ": request longer than 1023 bytes refused");
      trwire::SendFrame(s, Ru("Сервер: запрос длиннее 1023 байт не выполнен"));
      break;
    }
    if (r == trwire::RecvResult::TimedOut) {
      Log("connection " + std::to_string(id) + (proven ? ": request left unfinished, closed" : ": no handshake in time, closed"));
      break;
    }
    if (r != trwire::RecvResult::Frame && r != trwire::RecvResult::EndOfStream) break;
    if (sealed && !conn.seal.Open(frame, false, &frame)) {
      // Not from the workstation that proved the secret: a relay's or a replay.
      Log("connection " + std::to_string(id) + ": frame without the connection's seal, closed");
      break;
    }
    try {
      reply = frame.empty() ? Ru("Неверный запрос к серверу") : Handle(conn, frame);
    } catch (const std::exception& e) {
      // Out of memory or the like: this request fails, the server goes on.
      Log("connection " + std::to_string(id) + ": " + e.what());
      reply = Ru("Сервер: внутренняя ошибка");
      conn.close = true;
    }
    if (!proven && conn.authenticated) {
      proven = true;
      Proven(id);
    }
    reply = Cut(reply, trwire::kMaxFrame);
    if (!trwire::SendFrame(s, sealed ? conn.seal.Seal(reply, true) : reply) || r == trwire::RecvResult::EndOfStream)
      break;
  }
  locks_.DropConnection(id);
  // Out of the admission first: no one shuts a socket down once it is closed.
  Leave(id);
  shutdown(s, SD_SEND);
  closesocket(s);
}

bool Server::Admit(SOCKET s, uint64_t id, uint32_t peer) {
  std::lock_guard<std::mutex> hold(peersMutex_);
  PeerCount& c = peers_[peer];
  bool room = c.unproven < kUnprovenPerAddress && c.all < kConnectionsPerAddress;
  while (room && (unproven_ >= kMaxUnproven || open_ - dropped_ >= kMaxConnections)) room = DropOldestUnproven();
  // Dropped connections end at once; should many of them linger, newcomers wait.
  if (open_ >= kMaxConnections + kMaxUnproven) room = false;
  if (!room) {
    if (c.all == 0) peers_.erase(peer);
    return false;
  }
  c.all++;
  c.unproven++;
  admitted_.emplace(id, Admitted{s, peer});
  open_++;
  unproven_++;
  return true;
}

bool Server::DropOldestUnproven() {
  for (auto& [id, a] : admitted_) {
    if (a.proven || a.dropped) continue;
    a.dropped = true;
    unproven_--;
    dropped_++;
    peers_[a.peer].unproven--;
    // Its thread sees the end of the stream and leaves.
    shutdown(a.socket, SD_BOTH);
    return true;
  }
  return false;
}

void Server::Proven(uint64_t id) {
  std::lock_guard<std::mutex> hold(peersMutex_);
  auto it = admitted_.find(id);
  if (it == admitted_.end() || it->second.dropped || it->second.proven) return;
  it->second.proven = true;
  unproven_--;
  peers_[it->second.peer].unproven--;
}

void Server::Leave(uint64_t id) {
  std::lock_guard<std::mutex> hold(peersMutex_);
  auto it = admitted_.find(id);
  if (it == admitted_.end()) return;
  const Admitted& a = it->second;
  PeerCount& c = peers_[a.peer];
  c.all--;
  if (a.dropped) dropped_--;
  else if (!a.proven) {
    unproven_--;
    c.unproven--;
  }
  if (c.all <= 0) peers_.erase(a.peer);
  open_--;
  admitted_.erase(it);
}

bool Server::Start(std::string* why) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(MAX_PATH, temp);
  settings_.tempFolder = std::string(temp) + "trsrv" + std::to_string(settings_.port);
  CreateDirectoryA(settings_.tempFolder.c_str(), nullptr);
  if (!engine_.Start(settings_, why)) return false;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    *why = "no sockets";
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((u_short)settings_.port);
  if (inet_pton(AF_INET, settings_.address.c_str(), &addr.sin_addr) != 1) {
    *why = "Address is not an IPv4 address: " + settings_.address;
    return false;
  }
  listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  BOOL on = TRUE;
  // Another program cannot take the port over while this server listens on it.
  setsockopt(listen_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, (const char*)&on, sizeof on);
  if (listen_ == INVALID_SOCKET || bind(listen_, (sockaddr*)&addr, sizeof addr) != 0 ||
      listen(listen_, SOMAXCONN) != 0) {
    *why = "cannot listen on " + settings_.address + ":" + std::to_string(settings_.port);
    return false;
  }
  std::string roots;
  for (const std::string& r : settings_.roots) roots += " " + r;
  Log("trsrv listening on " + settings_.address + ":" + std::to_string(settings_.port) + ", roots:" + roots +
      (settings_.secret.empty() ? "" : ", secret required"));
  if (settings_.secret.empty() && !IsLoopback(ntohl(addr.sin_addr.s_addr)))
    Log("no Secret in [Server]: connections from other computers are refused; set the same Secret here and in "
        "trsock.ini and mels2cln.ini of the workstations to serve them");
  return true;
}

void Server::Run() {
  uint64_t next = 0;
  for (;;) {
    sockaddr_in from{};
    int len = sizeof from;
    SOCKET s = accept(listen_, (sockaddr*)&from, &len);
    if (s == INVALID_SOCKET) {
      if (WSAGetLastError() == WSAEINTR || WSAGetLastError() == WSAENOTSOCK) return;
      Sleep(10);
      continue;
    }
    uint32_t peer = ntohl(from.sin_addr.s_addr);
    uint64_t id = ++next;
    if (!Admit(s, id, peer)) {
      closesocket(s);
      continue;
    }
    try {
      std::thread([this, s, id, peer] { Serve(s, id, peer); }).detach();
    } catch (const std::exception&) {
      Leave(id);
      closesocket(s);  // no thread for it now; the client tries again
    }
  }
}

}  // namespace trsrv
