#pragma once
// The wire between the lock and counter server (trsrv.exe) and its two client
// libraries (trsock.dll, mels2cln.dll).
//
// A connection carries frames: a text of at most kMaxFrame bytes followed by
// one zero byte. The client sends one request frame and reads one reply frame;
// the connection stays open for the next exchange, and the server releases the
// record locks taken on it when it closes (the client process ended or was
// killed). Fields inside a frame are separated by kFieldSep.
//
// Opening a connection (client first):
//   "HELLO"                        -> "OK" (no secret set)
//                                  -> "AUTH" sep <32 hex digits: a fresh nonce>
//   "HELLO" sep <client nonce>     -> "OK" (no secret set)
//                                  -> "AUTH" sep <nonce> sep <ServerProof of both nonces>
//   "AUTH" sep <HMAC-SHA256 of the nonce under the shared secret, 64 hex digits>
//                                  -> "OK", or a refusal text and the end of the connection
// A client that has a secret sends a fresh nonce of its own (32 hex digits)
// and answers AUTH only when the server proved the secret: a program that
// answers "OK", or a proof it recorded earlier, is refused before anything is
// asked of it. A client without a secret sends the bare "HELLO".
// After AUTH every frame, both ways, ends with sep and the HMAC-SHA256 (64 hex
// digits) of its direction, its number in that direction and its text, under a
// key of this connection made from the secret and both nonces (SessionSeal): a
// relay can neither inject, replay nor reorder frames.
// Without a secret on the server HELLO may be left out and frames carry no seal;
// such a server serves only its own machine. A request that ends at
// the end of the stream instead of a zero byte is answered, then the server closes.
#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace trwire {

constexpr char kFieldSep = '\x02';
constexpr size_t kMaxFrame = 1023;      // bytes of a frame without its zero
constexpr int kConnectTimeoutMs = 5000;
constexpr int kDefaultTimeoutSec = 180;

std::vector<std::string> SplitFields(const std::string& frame);
std::string JoinFields(const std::vector<std::string>& fields);

// UTF-8 source text to the 1251 bytes that the program shows.
std::string Ru(const char* utf8);

enum class RecvResult { Frame, EndOfStream, Closed, TooLong, TimedOut, Failed };
// Reads the frames of one connection; bytes read past a frame's zero wait for
// the next call.
class FrameReader {
 public:
  explicit FrameReader(SOCKET s = INVALID_SOCKET) : sock_(s) {}
  void Reset(SOCKET s) {
    sock_ = s;
    pending_.clear();
    timeout_ = -2;
  }
  // The first byte of a frame is awaited up to firstMs (-1: without end), the
  // rest up to restMs each. EndOfStream: the peer ended its side after a text
  // without its zero (the text is in *frame). TooLong: more than max bytes
  // came before the zero. deadline (GetTickCount64, 0: none): no wait goes past
  // it, so bytes trickled in one at a time cannot stretch the frame.
  RecvResult Next(std::string* frame, size_t max, int firstMs, int restMs, uint64_t deadline = 0);
  bool HasPending() const { return !pending_.empty(); }

 private:
  bool SetTimeout(int ms);
  SOCKET sock_;
  std::string pending_;
  int timeout_ = -2;  // the socket's receive timeout as last set (-2: not yet)
};
// Sends text and its zero (within the socket's send timeout, SetSendTimeout).
bool SendFrame(SOCKET s, const std::string& text);
bool SetSendTimeout(SOCKET s, int ms);

// The seal of the frames of one connection after AUTH.
class SessionSeal {
 public:
  static constexpr size_t kLength = 65;  // sep and 64 hex digits
  // nonce: the server's nonce followed by the client's, when it sent one.
  void Start(const std::string& secret, const std::string& nonce);
  void Stop() { key_.clear(); }
  bool On() const { return !key_.empty(); }
  // The text with its seal; fromServer tells the direction.
  std::string Seal(const std::string& text, bool fromServer);
  // The text of a sealed frame; false when the seal is missing or wrong.
  bool Open(const std::string& frame, bool fromServer, std::string* text);

 private:
  std::string Mac(const std::string& text, bool fromServer, uint64_t number) const;
  std::string key_;
  uint64_t sent_ = 0, received_ = 0;
};

// Hex digits of n random bytes.
std::string RandomHex(size_t n);
// HMAC-SHA256 of message under key, 64 lower-case hex digits ("" on failure).
std::string HmacHex(const std::string& key, const std::string& message);
// The server's answer to a client's nonce: it holds the secret. Its message
// begins with a word that no client answer and no session key begins with.
std::string ServerProof(const std::string& secret, const std::string& clientNonce, const std::string& serverNonce);

// The shared secret a client library reads from the settings file named after
// itself beside itself ("trsock.ini" beside "trsock.dll"): key Secret of
// section Server; empty when none.
std::string ReadClientSecret(HMODULE self);

// One client connection, kept between exchanges.
class ClientLink {
 public:
  ~ClientLink() { Close(); }
  // Connects (with HELLO and AUTH) unless the open connection to the same
  // place is still good. False with the reason in error().
  bool Open(const std::string& address, int port, const std::string& secret);
  void Close();
  bool IsOpen() const { return sock_ != INVALID_SOCKET; }
  bool Send(const std::string& request, int timeoutMs);
  bool Receive(std::string* reply, int timeoutMs);
  // Request and reply; the connection is closed on any failure.
  bool Exchange(const std::string& request, std::string* reply, int timeoutMs);
  const std::string& error() const { return error_; }

 private:
  bool StillGood();
  SOCKET sock_ = INVALID_SOCKET;
  SessionSeal seal_;
  FrameReader reader_;
  int sendTimeout_ = -1;
  std::string address_;
  int port_ = 0;
  std::string error_;
};

}  // namespace trwire
