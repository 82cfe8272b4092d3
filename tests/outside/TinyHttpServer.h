/*
 * Answers HTTP requests from a background thread, so client code can be tested without a network.
 * The constructor opens the port and starts the thread, which accepts a connection, reads one
 * request, answers it and closes. Connections are served in turn, so a client that connects and
 * stays silent holds up the rest. Destroying the object stops the thread.
 */
#pragma once
// A small HTTP server on 127.0.0.1 inside the test process, one connection at a
// time, "Connection: close" on every answer. Paths:
//   /hello      200 "Hello, world"
//   /echo       200: method, body and the Cookie header, one per line
//   /setcookie  200 and Set-Cookie: session=abc123
//   /big        200 with kBigSize bytes of a known pattern
//   /short      200 announcing kBigSize bytes, closed after kShortSize of them
//   other       404
#include <winsock2.h>
#include <ws2tcpip.h>
#include <string>
#include <thread>

class TinyHttpServer {
 public:
  static constexpr size_t kBigSize = 300000;
  static constexpr size_t kShortSize = 1000;
  // The byte depends only on its position, repeating a to z, so a client can check the data at any
  // offset: byte 26 is 'a' again.
  static char BigByte(size_t i) { return (char)('a' + i % 26); }

  TinyHttpServer() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    listen_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one for the
    // URLs.
    addr.sin_port = 0;
    bind(listen_, (sockaddr*)&addr, sizeof addr);
    int len = sizeof addr;
    getsockname(listen_, (sockaddr*)&addr, &len);
    port_ = ntohs(addr.sin_port);
    // Listening starts before the constructor returns, so a client that connects before the thread
    // reaches accept waits in the queue.
    listen(listen_, 8);
    thread_ = std::thread([this] { Run(); });
  }
  ~TinyHttpServer() {
    closesocket(listen_);  // ends accept()
    // Run must have returned before the sockets library is shut down.
    thread_.join();
    WSACleanup();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::wstring WideUrl(const std::string& path) const {
    std::string u = Url(path);
    return std::wstring(u.begin(), u.end());
  }

 private:
  void Run() {
    for (;;) {
      SOCKET s = accept(listen_, nullptr, nullptr);
      if (s == INVALID_SOCKET) return;
      Serve(s);
      closesocket(s);
    }
  }

  static std::string Header(const std::string& head, const std::string& name) {
    // The leading line break keeps the name from matching inside another header or the request
    // line. The match is case-sensitive.
    std::string key = "\r\n" + name + ": ";
    size_t at = head.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    // The last header has no line break after it, as the head is cut before the blank line. The
    // search then gives npos, and substr takes everything to the end.
    return head.substr(at, head.find("\r\n", at) - at);
  }

  static void Serve(SOCKET s) {
    std::string in;
    char buf[4096];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      in.append(buf, n);
    }
    std::string head = in.substr(0, headEnd);
    // The "0" in front turns a missing header into length 0 and leaves a real one unchanged: "012"
    // is read as 12.
    size_t length = std::stoul("0" + Header(head, "Content-Length"));
    // The reads above may already have brought in part of the body, so the loop fetches only the
    // rest.
    std::string body = in.substr(headEnd + 4);
    while (body.size() < length) {
      int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      body.append(buf, n);
    }
    std::string method = head.substr(0, head.find(' '));
    size_t p1 = head.find(' ') + 1;
    std::string path = head.substr(p1, head.find(' ', p1) - p1);
    std::string status = "200 OK", extra, answer;
    // npos means that the real size is announced. For /short the header promises 300000 bytes
    // while 1000 are sent.
    size_t announced = std::string::npos;
    if (path == "/hello") {
      answer = "Hello, world";
    } else if (path == "/echo") {
      answer = method + "\n" + body + "\n" + Header(head, "Cookie") + "\n" + Header(head, "X-Test");
    } else if (path == "/setcookie") {
      extra = "Set-Cookie: session=abc123; Path=/\r\n";
      answer = "set";
    } else if (path == "/big" || path == "/short") {
      answer.resize(path == "/big" ? kBigSize : kShortSize);
      for (size_t i = 0; i < answer.size(); ++i) answer[i] = BigByte(i);
      announced = kBigSize;
    } else {
      status = "404 Not Found";
      answer = "no such page";
    }
    std::string out = "HTTP/1.1 " + status + "\r\nContent-Length: " +
                      std::to_string(announced != std::string::npos ? announced : answer.size()) +
                      "\r\nConnection: close\r\n" + extra + "\r\n" + answer;
    // One send may take only part of the data, so the loop goes on from the first unsent byte.
    for (size_t sent = 0; sent < out.size();) {
      int n = send(s, out.data() + sent, (int)(out.size() - sent), 0);
      if (n <= 0) return;  // the client stopped reading
      sent += n;
    }
  }

  SOCKET listen_;
  int port_ = 0;
  std::thread thread_;
};
