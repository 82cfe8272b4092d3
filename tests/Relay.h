#pragma once
// A relay between a test's clients and a server on 127.0.0.1.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Passes connections from a port of its own on to a server, and cuts them on
// asking, as a dropped network does: the client sees the end at once. (A
// killed server's sockets are not a way to show it: Wine can keep them open.)
class Relay {
 public:
  explicit Relay(int target) : target_(target) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = Loopback(0);
    bind(listener_, (sockaddr*)&addr, sizeof addr);
    int len = sizeof addr;
    getsockname(listener_, (sockaddr*)&addr, &len);
    listen(listener_, 8);
    port_ = ntohs(addr.sin_port);
    accepting_ = std::thread([this] { Accept(); });
  }
  ~Relay() {
    stop_ = true;
    accepting_.join();
    closesocket(listener_);
    Cut();
  }
  int Port() const { return port_; }
  // Ends every connection passed so far.
  void Cut() {
    std::vector<std::thread> pumps;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      cut_ = true;
      pumps.swap(pumps_);
    }
    for (std::thread& t : pumps) t.join();
    std::lock_guard<std::mutex> hold(mutex_);
    for (SOCKET s : sockets_) closesocket(s);
    sockets_.clear();
    cut_ = false;
  }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((u_short)port);
    return addr;
  }
  // Whether the socket has something to read within a short time; blocking
  // calls are not woken by another thread's close under Wine.
  static bool Readable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, 50000};
    return select(0, &set, nullptr, nullptr, &wait) == 1;
  }
  void Accept() {
    while (!stop_) {
      if (!Readable(listener_)) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
      sockaddr_in addr = Loopback(target_);
      if (connect(server, (sockaddr*)&addr, sizeof addr) != 0) {
        closesocket(server);
        closesocket(client);
        continue;
      }
      std::lock_guard<std::mutex> hold(mutex_);
      sockets_.push_back(client);
      sockets_.push_back(server);
      pumps_.emplace_back([this, client, server] { Pump(client, server); });
      pumps_.emplace_back([this, client, server] { Pump(server, client); });
    }
  }
  void Pump(SOCKET from, SOCKET to) {
    char buf[4096];
    while (!cut_) {
      if (!Readable(from)) continue;
      int n = recv(from, buf, sizeof buf, 0);
      if (n <= 0 || send(to, buf, n, 0) != n) break;
    }
    shutdown(to, SD_SEND);
  }

  int target_;
  int port_ = 0;
  SOCKET listener_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cut_{false};
  std::thread accepting_;
  std::mutex mutex_;
  std::vector<SOCKET> sockets_;
  std::vector<std::thread> pumps_;
};

