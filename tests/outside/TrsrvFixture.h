#pragma once
// The lock and counter server started as its own process on a free port of
// 127.0.0.1, clients through copies of trsock.dll (each copy is a client of its
// own, with its own kept connection), raw sockets, and a few tables.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EvpLib.h"
#include "Relay.h"
#include "TempFolder.h"
#include "dbengine/DbEngine.h"
#include "outside/mels2cln/mels2cln.h"
#include "outside/trsock/trsock.h"

namespace trsrvtest {

const std::string kSep(1, '\x02');
constexpr const char* kKeyList = "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID.";

inline std::string Bin(const std::string& file) { return EvpLib::BinFolder() + "\\" + file; }

inline sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons((u_short)port);
  return addr;
}

// A socket listening on a free port of 127.0.0.1.
inline SOCKET ListenOnFreePort(int* port) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = Loopback(0);
  bind(s, (sockaddr*)&addr, sizeof addr);
  int len = sizeof addr;
  getsockname(s, (sockaddr*)&addr, &len);
  listen(s, 8);
  *port = ntohs(addr.sin_port);
  return s;
}

inline int FreePort() {
  int port = 0;
  closesocket(ListenOnFreePort(&port));
  return port;
}

// A process started with its output in a file; ended by its handle.
class Process {
 public:
  Process() = default;
  Process(const std::string& commandLine, const std::string& logFile) { Start(commandLine, logFile); }
  ~Process() { Kill(); }
  bool Start(const std::string& commandLine, const std::string& logFile) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE log = CreateFileA(logFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = log;
    std::string cmd = commandLine;
    started_ = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_);
    CloseHandle(log);
    return started_;
  }
  bool Running() const { return started_ && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD Wait() {
    DWORD code = 99;
    if (started_ && WaitForSingleObject(pi_.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }
  void Kill() {
    if (!started_) return;
    TerminateProcess(pi_.hProcess, 1);
    WaitForSingleObject(pi_.hProcess, INFINITE);
    CloseHandle(pi_.hProcess);
    CloseHandle(pi_.hThread);
    started_ = false;
  }

 private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// One request over a fresh socket of its own. closeAfter: the request ends
// with the end of the stream instead of a zero byte.
inline std::string RawRequest(int port, const std::string& bytes, bool closeAfter = false) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr = Loopback(port);
  std::string reply;
  DWORD ms = 20000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
  if (connect(s, (sockaddr*)&addr, sizeof addr) == 0) {
    send(s, bytes.data(), (int)bytes.size(), 0);
    if (closeAfter) shutdown(s, SD_SEND);
    char buf[2048];
    for (;;) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      reply.append(buf, n);
      if (reply.find('\0') != std::string::npos) break;
    }
  }
  closesocket(s);
  if (!reply.empty() && reply.back() == '\0') reply.pop_back();
  return reply;
}

// One connection spoken to byte by byte, as a relay between a workstation and
// the server could.
class RawConnection {
 public:
  // from: the source address (host order), 0 for any.
  RawConnection(int port, uint32_t from = 0) {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (from) {
      sockaddr_in local = Loopback(0);
      local.sin_addr.s_addr = htonl(from);
      bind(s_, (sockaddr*)&local, sizeof local);
    }
    sockaddr_in addr = Loopback(port);
    connected_ = connect(s_, (sockaddr*)&addr, sizeof addr) == 0;
  }
  ~RawConnection() { closesocket(s_); }
  bool Connected() const { return connected_; }
  void Send(const std::string& frame) { SendRaw(frame + '\0'); }
  void SendRaw(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      int n = send(s_, bytes.data() + sent, (int)(bytes.size() - sent), 0);
      if (n <= 0) return;
      sent += n;
    }
  }
  // The next frame; "(closed)" when the server ended the connection, "(silent)" when nothing came.
  std::string Receive(DWORD ms = 20000) {
    setsockopt(s_, SOL_SOCKET, SO_RCVTIMEO, (const char*)&ms, sizeof ms);
    std::string frame;
    char ch;
    for (;;) {
      int n = recv(s_, &ch, 1, 0);
      if (n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT)) return "(closed)";
      if (n < 0) return "(silent)";
      if (ch == 0) return frame;
      frame += ch;
    }
  }

 private:
  SOCKET s_;
  bool connected_ = false;
};

class Server {
 public:
  // roots: the folders served; secret: none when empty; address: left to the
  // server's default when empty.
  Server(const std::string& dir, const std::vector<std::string>& roots, const std::string& secret = "",
         const std::string& address = "127.0.0.1")
      : dir_(dir), port_(FreePort()) {
    std::string ini = "[Server]\r\n";
    if (!address.empty()) ini += "Address=" + address + "\r\n";
    ini += "Port=" + std::to_string(port_) + "\r\n";
    if (!secret.empty()) ini += "Secret=" + secret + "\r\n";
    ini += "[Roots]\r\n; the folders served\r\n";
    for (size_t i = 0; i < roots.size(); ++i) ini += "Root" + std::to_string(i + 1) + "=" + roots[i] + "\r\n";
    FILE* f = fopen((dir + "\\trsrv.ini").c_str(), "wb");
    fwrite(ini.data(), 1, ini.size(), f);
    fclose(f);
  }
  int Port() const { return port_; }
  // Starts the server and waits until it accepts connections.
  bool Start() {
    process_.Kill();
    if (!process_.Start("\"" + Bin("trsrv.exe") + "\" \"" + dir_ + "\\trsrv.ini\"", dir_ + "\\trsrv.log")) return false;
    for (int i = 0; i < 300; ++i) {
      if (Accepts()) return true;
      if (!process_.Running()) return false;
      Sleep(50);
    }
    return false;
  }
  // Ends the server and waits until its port refuses, and a moment more: Wine
  // closes a killed process's sockets a little after the process counts as
  // ended (its connections last), and a client must see its kept connection
  // end before the next server starts.
  void Stop() {
    process_.Kill();
    for (int i = 0; i < 200 && Accepts(); ++i) Sleep(50);
    Sleep(1000);
  }
  bool Running() const { return process_.Running(); }
  std::string Log() const { return TempFolder::Read(dir_ + "\\trsrv.log"); }

 private:
  bool Accepts() const {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = Loopback(port_);
    bool up = connect(s, (sockaddr*)&addr, sizeof addr) == 0;
    closesocket(s);
    return up;
  }
  std::string dir_;
  int port_;
  Process process_;
};

// A copy of trsock.dll under a name of its own: a client with its own connection.
class SockClient {
 public:
  SockClient(const std::string& dir, const std::string& name, const std::string& secret = "") {
    std::string dll = dir + "\\" + name + ".dll";
    CopyFileA(Bin("trsock.dll").c_str(), dll.c_str(), FALSE);
    if (!secret.empty()) {
      std::string ini = "[Server]\r\nSecret=" + secret + "\r\n";
      FILE* f = fopen((dir + "\\" + name + ".ini").c_str(), "wb");
      fwrite(ini.data(), 1, ini.size(), f);
      fclose(f);
    }
    module_ = LoadLibraryA(dll.c_str());
    if (!module_) return;
    init = Entry<decltype(&TrSocketInit)>("TrSocketInit");
    exit = Entry<decltype(&TrSocketExit)>("TrSocketExit");
    connect = Entry<decltype(&TrSocketConnect)>("TrSocketConnect");
    disconnect = Entry<decltype(&TrSocketDisConnect)>("TrSocketDisConnect");
    write = Entry<decltype(&TrSocketWrite)>("TrSocketWrite");
    read = Entry<decltype(&TrSocketRead)>("TrSocketRead");
    if (init) init();
  }
  ~SockClient() {
    if (!module_) return;
    if (exit) exit();
    FreeLibrary(module_);
  }
  bool Loaded() const { return module_ && init && exit && connect && disconnect && write && read; }
  // One exchange as the program makes it; "(failed)" when a step gave -1.
  std::string Request(int port, const std::string& text) {
    std::string reply = "(failed)";
    if (connect("127.0.0.1", port) != -1) {
      char buf[1024] = {};
      if (write(text.c_str(), (int32_t)text.size(), 180) != -1 && read(buf, sizeof buf, 180) != -1) reply = buf;
    }
    disconnect();
    return reply;
  }
  decltype(&TrSocketInit) init = nullptr;
  decltype(&TrSocketExit) exit = nullptr;
  decltype(&TrSocketConnect) connect = nullptr;
  decltype(&TrSocketDisConnect) disconnect = nullptr;
  decltype(&TrSocketWrite) write = nullptr;
  decltype(&TrSocketRead) read = nullptr;

 private:
  template <class F>
  F Entry(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  HMODULE module_ = nullptr;
};

// Tables in a folder through the engine of the test process.
class Tables {
 public:
  explicit Tables(const std::string& folder) {
    DbeInit();
    DbeOpenDatabase(false, &db_);
    DbeSetDirectory(db_, folder.c_str());
  }
  ~Tables() {
    DbeCloseDatabase(db_);
    DbeExit();
  }
  DbeResult Sql(const std::string& text) { return DbeSqlExecDirect(db_, text.c_str(), nullptr); }
  // The first column of every row of a SELECT, as texts.
  std::vector<std::string> Column(const std::string& select) {
    std::vector<std::string> out;
    DbeCursor* c = nullptr;
    if (DbeSqlExecDirect(db_, select.c_str(), &c) != kDbeOk) return {"(failed)"};
    DbeCursorProps props;
    DbeGetCursorProps(c, &props);
    DbeFieldDesc desc;
    DbeGetFieldDesc(c, 1, &desc);
    std::vector<uint8_t> buf(props.recordSize + 1);
    while (DbeGetNextRecord(c, false, buf.data(), nullptr) == kDbeOk) {
      char value[512] = {};
      bool blank = false;
      DbeGetField(c, 1, buf.data(), value, sizeof value, &blank);
      if (desc.type == kFldInt32) out.push_back(std::to_string(*(int32_t*)value));
      else out.push_back(value);
    }
    DbeCloseCursor(c);
    return out;
  }

 private:
  DbeDatabase* db_ = nullptr;
};

}  // namespace trsrvtest
