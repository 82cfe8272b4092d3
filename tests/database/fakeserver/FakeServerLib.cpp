// A stand-in for the socket library and the database-server client library in
// one DLL, for the client's tests: it records every request and answers from
// a script that the test fills through the Fake* entries.
#include <windows.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {
std::vector<std::string> gRequests;  // socket requests, and one line per client call
// Socket reads and client calls take from this one queue, front first, so a test must push its
// replies in the order the calls will come.
std::deque<std::string> gReplies;    // socket replies, or results of client calls ("0" fails)
int gConnects = 0;
bool gDown = false;
std::string gDownReason;  // what TrSocketLastError tells while down
// Returned by ms2_Init as it stands, so starting the client uses up no scripted reply.
int gInitResult = 1;
std::string gHolder;
int32_t gNextId = 0;
uint8_t gRecompute = 0;

// An empty script counts as success (1), so calls that should just succeed need no reply. With "0"
// and "5" pushed, three calls return 0, 5 and 1; text that is not a number gives 0.
int NextResult() {
  if (gReplies.empty()) return 1;
  int r = atoi(gReplies.front().c_str());
  gReplies.pop_front();
  return r;
}

void Note(std::string line) { gRequests.push_back(std::move(line)); }
}  // namespace

#define EXPORT extern "C" __declspec(dllexport)

//--- Control of the test
EXPORT void FakeReset() {
  // The globals live as long as the DLL stays loaded, so without this reset one test's requests
  // and unused replies would reach the next.
  gRequests.clear();
  gReplies.clear();
  gConnects = 0;
  gDown = false;
  gDownReason.clear();
  gInitResult = 1;
  gHolder.clear();
  gNextId = 0;
  gRecompute = 0;
}
// The length comes apart from the data, so a reply may hold zero bytes.
EXPORT void FakePushReply(const char* data, int length) { gReplies.emplace_back(data, length); }
EXPORT void FakeSetDown(int down, const char* reason) {
  gDown = down != 0;
  gDownReason = reason ? reason : "";
}
EXPORT void FakeSetClient(int initResult, const char* holder, int32_t nextId, int recompute) {
  gInitResult = initResult;
  gHolder = holder;
  gNextId = nextId;
  gRecompute = static_cast<uint8_t>(recompute);
}
EXPORT int FakeConnects() { return gConnects; }
EXPORT int FakeRequestCount() { return static_cast<int>(gRequests.size()); }
// Copies request i, cut to fit and always ended with a zero, and returns the bytes copied without
// that zero. "Done" read with size 3 gives "Do" and 2. A bad index or size gives -1 and leaves the
// buffer alone.
EXPORT int FakeRequest(int i, char* out, int size) {
  if (i < 0 || i >= static_cast<int>(gRequests.size()) || size <= 0) return -1;
  int n = static_cast<int>(std::min<size_t>(gRequests[i].size(), size_t(size - 1)));
  memcpy(out, gRequests[i].data(), n);
  out[n] = 0;
  return n;
}

//--- The socket library
EXPORT int WINAPI TrSocketInit() { return 0; }
EXPORT int WINAPI TrSocketExit() { return 0; }
EXPORT int WINAPI TrSocketConnect(const char*, int32_t) {
  // Refused attempts count too, so a test can see retries while the server is down.
  ++gConnects;
  return gDown ? -1 : 0;
}
EXPORT int WINAPI TrSocketDisConnect() { return 0; }
EXPORT int WINAPI TrSocketLastError(char* buffer, int32_t size) {
  std::string text = gDown ? gDownReason : "";
  int n = static_cast<int>(std::min<size_t>(text.size(), size_t(size - 1)));
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}
EXPORT int WINAPI TrSocketWrite(const char* buffer, int32_t length, int32_t) {
  gRequests.emplace_back(buffer, length);
  return length;
}
// The reply as scripted, its zero only when it leaves room for one.
EXPORT int WINAPI TrSocketRead(char* buffer, int32_t size, int32_t) {
  // Unlike NextResult, an empty script is a failure here: there is no reply to hand over.
  if (gReplies.empty()) return -1;
  std::string reply = gReplies.front();
  // Each read uses up a whole reply. One of 10 bytes read with size 4 returns 4, and the other 6
  // do not come with the next read.
  gReplies.pop_front();
  size_t n = std::min<size_t>(reply.size(), size_t(size));
  memcpy(buffer, reply.data(), n);
  if (n < size_t(size)) buffer[n] = 0;
  return static_cast<int>(n);
}

//--- The database-server client library
EXPORT int WINAPI ms2_Init(const char* address, int port) {
  Note("Init " + std::string(address) + " " + std::to_string(port));
  return gInitResult;
}
EXPORT int WINAPI ms2_Done() {
  Note("Done");
  return 1;
}
EXPORT int WINAPI ms2_LastError(char* buffer, int size) {
  strncpy(buffer, "no link", size - 1);
  return 1;
}
EXPORT int WINAPI ms2_ExecSQL(const char* folder, const char* user, const char* sql) {
  Note("ExecSQL " + std::string(user) + " " + sql);
  return NextResult();
}
EXPORT int WINAPI ms2_GetAutoInc(const char*, const char* user, const char* product, uint8_t* recompute,
                                 int32_t* id) {
  // With recompute set the id comes back as 0, and ms2_CalcAutoInc is the call that gives gNextId.
  // Both outputs are filled even when the scripted result is a failure.
  Note("GetAutoInc " + std::string(user) + " " + product);
  *recompute = gRecompute;
  *id = gRecompute ? 0 : gNextId;
  return NextResult();
}
EXPORT int WINAPI ms2_CalcAutoInc(const char*, const char*, const char* product, const char* tables, int32_t* id) {
  Note("CalcAutoInc " + std::string(product) + " " + tables);
  *id = gNextId;
  return NextResult();
}
EXPORT int WINAPI ms2_SaveResult(const char*, const char*, const char* text, const char* table, const char* driver) {
  Note("SaveResult " + std::string(text) + " " + table + " " + driver);
  return NextResult();
}
EXPORT int WINAPI ms2_Lock(const char*, const char* user, int mode, const char* table, int32_t id, uint8_t* granted,
                           char* holder, int size) {
  // The size of the caller's holder buffer is recorded as well, so a test can check what was
  // passed.
  Note("Lock " + std::to_string(mode) + " " + table + " " + std::to_string(id) + " " + std::to_string(size));
  *granted = gHolder.empty();
  // A refusal shows in granted and the holder's name, not in the result: with a holder set and no
  // script the call still returns 1.
  if (!gHolder.empty() && holder && size > 0) strncpy(holder, gHolder.c_str(), size);
  return NextResult();
}
