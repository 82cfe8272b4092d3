// HTTP requests and downloads against a small server started by the test.
#include <gtest/gtest.h>
#include <map>
#include <vector>
#include "outside/TinyHttpServer.h"
#include "outside/EvpLib.h"
#include "outside/TempFolder.h"
#include "outside/UnixFiles.h"

namespace {
// The caller's named texts for "&name" sources and targets.
std::map<std::string, std::string> gTexts;

// Hands out a copy that the library gives back through FreeText, so allocation and release stay in
// the same runtime. Null means that there is no text of that name, which makes the request fail.
char* __stdcall GetText(void*, const char* name) {
  auto it = gTexts.find(name);
  return it == gTexts.end() ? nullptr : _strdup(it->second.c_str());
}
void __stdcall FreeText(char* text) { free(text); }
// The name arrives with its leading mark, so the tests look for the answer under "&out" and not
// under "out".
int __stdcall PutText(void*, const char* name, const char* text) {
  gTexts[name] = text;
  return 1;
}

// An empty source sends a GET. "*" sends the form list, a name with & or $ a text from gTexts, and
// other text names a file to upload; these go as POST unless the request begins with a method. The
// target is a file, an & name, or empty to drop the answer.
bool Request(const std::string& request, const std::string& source, const std::string& target,
             std::string* error = nullptr) {
  char err[kEnvTextSize] = "untouched";
  BOOL ok = EVP(envHttpRequest)(request.c_str(), source.c_str(), target.c_str(), kEnvListHttpHeaders,
                                kEnvListHttpForm, nullptr, err, nullptr, GetText, FreeText, PutText);
  if (error) *error = err;
  return ok != 0;
}

struct ProgressLog {
  std::vector<int> states;
  int64_t lastDone = 0, total = -1;
  int stopAtProgress = 0;  // answer 1 at this progress report (0: never)
  int progressCount = 0;
};

int __stdcall OnProgress(void* object, int state, int64_t done, int64_t total, BOOL) {
  auto* log = static_cast<ProgressLog*>(object);
  // done and total are overwritten at each report, so after a download they hold the values of the
  // closing one.
  log->states.push_back(state);
  log->lastDone = done;
  log->total = total;
  // Only progress reports are counted, not start and end. The count is raised before it is
  // compared, so it is at least 1 and a stopAtProgress of 0 never matches.
  if (state == kEnvDownloadProgress && ++log->progressCount == log->stopAtProgress) return 1;
  return 0;
}
}  // namespace

class EnvHttp : public ::testing::Test {
 protected:
  // Connection, cookies and lists live in the library and outlast a test. They are cleared before
  // each one, not after, so that a test that broke off cannot disturb the next.
  void SetUp() override {
    EVP(envHttpResetConnection)();
    EVP(envSLClear)(kEnvListHttpHeaders);
    EVP(envSLClear)(kEnvListHttpForm);
    gTexts.clear();
  }
  TinyHttpServer server;
  TempFolder temp;
};

TEST_F(EnvHttp, RequestsWithBodiesAndTargets) {
  std::string file = temp.Ansi("answer.txt");
  ASSERT_TRUE(Request(server.Url("/hello"), "", file));
  EXPECT_EQ(TempFolder::Read(file), "Hello, world");

  // The form fields of list 302, encoded; the headers of list 301.
  EVP(envSLAppendItem)(kEnvListHttpForm, "name=a b&c");
  EVP(envSLAppendItem)(kEnvListHttpForm, "n2=\xC6");
  EVP(envSLAppendItem)(kEnvListHttpHeaders, "X-Test: yes");
  ASSERT_TRUE(Request(server.Url("/echo"), "*", "&out"));
  // The echo page answers with method, body, cookies and the X-Test header, one per line. In the
  // first field the blank becomes %20 and the & becomes %26, while the & between the fields stays;
  // the byte C6 becomes %C6.
  EXPECT_EQ(gTexts["&out"], "POST\nname=a%20b%26c&n2=%C6\n\nyes");

  gTexts["$in"] = "body text";
  ASSERT_TRUE(Request("PUT " + server.Url("/echo"), "$in", "&out"));
  // Compares 14 characters, 4 for "PUT\n" and 10 for the body line, and leaves out the cookie and
  // header lines.
  EXPECT_EQ(gTexts["&out"].substr(0, 14), "PUT\nbody text\n");

  temp.Write(L"upload.bin", "from a file");
  ASSERT_TRUE(Request(server.Url("/echo"), temp.Ansi("upload.bin"), "&out"));
  EXPECT_EQ(gTexts["&out"].substr(0, 17), "POST\nfrom a file\n");
}

TEST_F(EnvHttp, FailuresGiveTheReasonAndKeepTheTarget) {
  temp.Write(L"keep.txt", "old");
  std::string error;
  // The target may be replaced only after a good answer: the old text stays and the .part file
  // used on the way is gone.
  EXPECT_FALSE(Request(server.Url("/missing"), "", temp.Ansi("keep.txt"), &error));
  EXPECT_EQ(error, "HTTP 404 Not Found");
  EXPECT_EQ(TempFolder::Read(temp.Path() / "keep.txt"), "old");
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "keep.txt.part"));
  int32_t code = -1, status = -1;
  char text[kEnvTextSize];
  ASSERT_TRUE(EVP(envHttpGetLastError)(&code, &status, text));
  EXPECT_EQ(status, 404);
  EXPECT_STREQ(text, "HTTP 404 Not Found");
  // Each of the three results may be left out.
  EXPECT_TRUE(EVP(envHttpGetLastError)(nullptr, nullptr, nullptr));

  EXPECT_FALSE(Request(server.Url("/echo"), "&unknown", "", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(Request("", "", "", &error));
  EXPECT_FALSE(Request("GET ", "", "", &error));  // a method and no address
  EXPECT_EQ(error, "no address");
  EXPECT_FALSE(Request("http://127.0.0.1:1/", "", "", &error));  // nothing listens there
  // Here no answer came at all, so the reason is in the error code and not in an HTTP status.
  ASSERT_TRUE(EVP(envHttpGetLastError)(&code, &status, text));
  EXPECT_NE(code, 0);
}

TEST_F(EnvHttp, CookiesAreKeptUntilReset) {
  ASSERT_TRUE(Request(server.Url("/setcookie"), "", ""));
  ASSERT_TRUE(Request(server.Url("/echo"), "", "&out"));
  EXPECT_EQ(gTexts["&out"], "GET\n\nsession=abc123\n");
  // Emptied first, so that the count of 1 below can only come from this call.
  EVP(envSLClear)(kEnvListCookies);
  ASSERT_TRUE(EVP(envHttpGetCookies)(kEnvListCookies));
  ASSERT_EQ(EVP(envSLGetSize)(kEnvListCookies), 1);
  EXPECT_STREQ(EVP(envSLGetItem)(kEnvListCookies, 0), "session=abc123");
  EVP(envSLClear)(kEnvListCookies);

  EVP(envHttpResetConnection)();
  ASSERT_TRUE(Request(server.Url("/echo"), "", "&out"));
  // The reset drops the session cookie: method, then empty body, cookie and header lines.
  EXPECT_EQ(gTexts["&out"], "GET\n\n\n");
}

TEST_F(EnvHttp, DownloadReportsProgressAndCanBeStopped) {
  std::wstring file = temp.Wide(L"big.bin");
  ProgressLog log;
  ASSERT_TRUE(EVP(envDownloadFileAdv)(server.WideUrl("/big").c_str(), file.c_str(), L"", &log,
                                      OnProgress, nullptr));
  // At least the start, one piece and the end.
  ASSERT_GE(log.states.size(), 3u);
  EXPECT_EQ(log.states.front(), kEnvDownloadStart);
  EXPECT_EQ(log.states.back(), kEnvDownloadEnd);
  EXPECT_EQ(log.total, (int64_t)TinyHttpServer::kBigSize);
  EXPECT_EQ(log.lastDone, (int64_t)TinyHttpServer::kBigSize);
  std::string got = TempFolder::Read(file);
  ASSERT_EQ(got.size(), TinyHttpServer::kBigSize);
  // One byte from the middle is compared too, since the right size alone would not prove the right
  // content.
  EXPECT_EQ(got[12345], TinyHttpServer::BigByte(12345));

  // Stopped at the first piece: no file, no leftover, and the window was closed.
  std::wstring stopped = temp.Wide(L"stopped.bin");
  ProgressLog stop;
  stop.stopAtProgress = 1;
  EXPECT_FALSE(EVP(envDownloadFileAdv)(server.WideUrl("/big").c_str(), stopped.c_str(), L"", &stop,
                                       OnProgress, nullptr));
  // The end is reported even after a stop, so a caller can rely on it to close what it opened at
  // the start.
  EXPECT_EQ(stop.states, (std::vector<int>{kEnvDownloadStart, kEnvDownloadProgress, kEnvDownloadEnd}));
  EXPECT_FALSE(std::filesystem::exists(stopped));
  EXPECT_FALSE(std::filesystem::exists(stopped + L".part"));

  // Without progress; a missing page leaves no file.
  EXPECT_TRUE(EVP(envDownloadFile)(server.WideUrl("/hello").c_str(), temp.Wide(L"h.txt").c_str(), L"", nullptr));
  EXPECT_EQ(TempFolder::Read(temp.Path() / "h.txt"), "Hello, world");
  EXPECT_FALSE(EVP(envDownloadFile)(server.WideUrl("/missing").c_str(), temp.Wide(L"m.txt").c_str(), L"", nullptr));
  EXPECT_FALSE(std::filesystem::exists(temp.Path() / "m.txt"));
}

// A connection that breaks off gives fewer bytes than announced: that is a
// failure, and the old file stays as it was.
TEST_F(EnvHttp, ShortBodyFailsAndKeepsTheTarget) {
  temp.Write(L"keep.bin", "old");
  std::wstring file = temp.Wide(L"keep.bin");
  ProgressLog log;
  EXPECT_FALSE(EVP(envDownloadFileAdv)(server.WideUrl("/short").c_str(), file.c_str(), L"", &log,
                                       OnProgress, nullptr));
  EXPECT_EQ(TempFolder::Read(file), "old");
  EXPECT_FALSE(std::filesystem::exists(file + L".part"));
  int32_t code = 0, status = 0;
  char text[kEnvTextSize];
  ASSERT_TRUE(EVP(envHttpGetLastError)(&code, &status, text));
  EXPECT_NE(code, 0);
  // The page announces 300000 bytes and breaks off after 1000; the text has to give both numbers.
  EXPECT_NE(std::string(text).find("1000 of 300000 bytes"), std::string::npos) << text;

  std::string error;
  EXPECT_FALSE(Request(server.Url("/short"), "", temp.Ansi("keep.bin"), &error));
  EXPECT_EQ(TempFolder::Read(file), "old");
  EXPECT_FALSE(Request(server.Url("/short"), "", "&out", &error));
  // PutText must not have been called for a broken answer. count is used because gTexts["&out"]
  // would itself create the entry.
  EXPECT_EQ(gTexts.count("&out"), 0u);
}

// A write that fails (the disk is full) is an error, not a stop by the user.
TEST_F(EnvHttp, WriteFailureIsReportedAsAnError) {
  std::wstring file = temp.Wide(L"full.bin");
  // Set up before the device node is made, so the node is removed on every way out, the skip
  // included.
  struct Remove {
    std::wstring path;
    ~Remove() { unixfiles::RemoveMade(path); }
  } remove{file + L".part"};
  // The download first writes to the .part name, so a full device waiting there makes its writes
  // fail. If that naming changes, this test has to follow.
  if (!unixfiles::MakeFullDisk(file + L".part")) GTEST_SKIP() << "no device node can be made here";
  // No callback is given, so nothing could have asked for a stop.
  EXPECT_FALSE(EVP(envDownloadFileAdv)(server.WideUrl("/big").c_str(), file.c_str(), L"", nullptr,
                                       nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(file));
  int32_t code = 0, status = 0;
  char text[kEnvTextSize];
  ASSERT_TRUE(EVP(envHttpGetLastError)(&code, &status, text));
  EXPECT_EQ(code, (int32_t)ERROR_DISK_FULL);
  EXPECT_STRNE(text, "stopped");

  std::string error;
  EXPECT_FALSE(Request(server.Url("/big"), "", temp.Ansi("full.bin"), &error));
  EXPECT_NE(error, "stopped");
  // 112 is the number of ERROR_DISK_FULL; envHttpRequest has to carry it in its text.
  EXPECT_NE(error.find("112"), std::string::npos) << error;
}
