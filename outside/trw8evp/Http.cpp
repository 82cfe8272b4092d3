// HTTP requests and downloads over WinHTTP. The library keeps one session (and
// so its connections) and its own cookies until the connection is reset.
#include <windows.h>
#include <winhttp.h>
#include <functional>
#include <map>
#include <memory>
#include <cstdio>
#include "outside/trw8evp/EnvInternal.h"

namespace {
// Opened by the first Session call and closed by HttpShutdown, after which the next request opens
// a new one.
HINTERNET gSession;
// The inner map is name -> value, so a cookie set again replaces its old value. The host is the
// key exactly as cut from the request's address.
std::map<std::wstring, std::map<std::string, std::string>> gCookies;  // by host

// Outcome of the latest transfer, read by envHttpGetLastError. Remember fills it after an
// exchange; envHttpRequest also writes it when it fails before one, with both numbers 0 and just
// the text.
struct LastError {
  int32_t code = 0;     // Windows error of the transfer, 0 when it was the server's answer
  int32_t status = 0;   // HTTP status of the answer
  std::string text;
} gLast;

// Result of one Exchange. A non-zero error or stopped outranks status, which may already hold 200
// when the body breaks off; Succeeded and Describe test in that order.
struct Answer {
  DWORD error = 0;
  int status = 0;
  std::string reason;
  bool stopped = false;
};

// What a body handler answers: go on, stopped by the caller, or a Windows error.
constexpr DWORD kGoOn = 0;
// Shares the DWORD with real errors, so Exchange compares with it first and reports a stop through
// Answer.stopped, leaving error at 0.
constexpr DWORD kStopped = ERROR_CANCELLED;

// The final 0 opens the session in synchronous mode; Exchange depends on that, since it uses each
// call's result right away.
HINTERNET Session() {
  if (!gSession)
    gSession = WinHttpOpen(L"trw8evp/1.0", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                           WINHTTP_NO_PROXY_BYPASS, 0);
  return gSession;
}

// Closes its WinHTTP handle on any way out of Exchange, including an exception from a handler.
struct Handle {
  HINTERNET h = nullptr;
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
};

void KeepCookies(HINTERNET request, const std::wstring& host) {
  // A reply may carry several Set-Cookie headers. A successful query moves index to the next one,
  // and the loop ends when the size query reports something other than a short buffer, as it does
  // when no header is left.
  for (DWORD index = 0;;) {
    DWORD size = 0;
    DWORD before = index;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                        &size, &index);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    // The size query must not use up the header, so the index is put back and the second query
    // reads the same one.
    index = before;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_SET_COOKIE, WINHTTP_HEADER_NAME_BY_INDEX,
                             value.data(), &size, &index))
      break;
    // On success size no longer counts the terminating zero, so this cuts it off the string.
    value.resize(size / sizeof(wchar_t));
    std::string pair = evp::Narrow(value);
    // Keeps just the name and value: "sid=abc; Path=/" becomes "sid=abc" and is stored as sid ->
    // abc. A pair with no "=" or with an empty name is skipped.
    pair = pair.substr(0, pair.find(';'));
    size_t eq = pair.find('=');
    if (eq != std::string::npos && eq > 0) gCookies[host][pair.substr(0, eq)] = pair.substr(eq + 1);
  }
}

// Builds one line from all cookies of the host, such as "Cookie: a=1; b=2" with its line end, in
// name order. An unknown host gives an empty string, so no header is added.
std::wstring CookieHeader(const std::wstring& host) {
  auto it = gCookies.find(host);
  if (it == gCookies.end() || it->second.empty()) return L"";
  std::string line = "Cookie: ";
  bool first = true;
  for (const auto& [name, value] : it->second) {
    if (!first) line += "; ";
    line += name + "=" + value;
    first = false;
  }
  return evp::Widen(line.c_str()) + L"\r\n";
}

// One exchange. onStart gets the announced length (0 unknown) and may stop;
// onData gets each piece of the body and may stop or fail. A body shorter or
// longer than its Content-Length fails: the connection broke off.
Answer Exchange(const std::wstring& method, const std::wstring& url, const std::wstring& headers,
                const std::string& body, const std::function<bool(int64_t)>& onStart,
                const std::function<DWORD(const char*, size_t)>& onData) {
  Answer a;
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof uc;
  // A length of -1 with a null pointer asks WinHttpCrackUrl to point into url itself. The parts
  // are therefore not zero-terminated, and the strings below are built with explicit lengths.
  uc.dwHostNameLength = uc.dwUrlPathLength = uc.dwExtraInfoLength = (DWORD)-1;
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &uc)) {
    a.error = GetLastError();
    a.reason = "bad address";
    return a;
  }
  std::wstring host(uc.lpszHostName, uc.dwHostNameLength);
  // The query directly follows the path in url, so adding both lengths takes them together: "/a"
  // and "?b=1" give "/a?b=1".
  std::wstring path(uc.lpszUrlPath, uc.dwUrlPathLength + uc.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  // Destroyed in reverse order, so the request is closed before the connection it was opened on.
  Handle connect, request;
  if (!Session() || !(connect.h = WinHttpConnect(gSession, host.c_str(), uc.nPort, 0)) ||
      !(request.h = WinHttpOpenRequest(connect.h, method.c_str(), path.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       uc.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0))) {
    a.error = GetLastError();
    return a;
  }
  // Turns off WinHTTP's own cookie handling for this request, so the Cookie header comes from
  // gCookies alone. It has to be set before the request is sent.
  DWORD noCookies = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
  // The cookie line is glued on directly, so headers must be empty or end in a line break.
  // HeaderLines and envDownloadFileAdv see to that.
  std::wstring all = headers + CookieHeader(host);
  if (!all.empty())
    WinHttpAddRequestHeaders(request.h, all.c_str(), (DWORD)all.size(), WINHTTP_ADDREQ_FLAG_ADD);
  if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, (void*)body.data(),
                          (DWORD)body.size(), (DWORD)body.size(), 0) ||
      !WinHttpReceiveResponse(request.h, nullptr)) {
    a.error = GetLastError();
    return a;
  }
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  a.status = (int)status;
  wchar_t reason[128] = {};
  size = sizeof reason;
  if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, reason,
                          &size, WINHTTP_NO_HEADER_INDEX))
    a.reason = evp::Narrow(reason);
  // Done before the status test, so cookies that come with a refusal or an error page are kept
  // too.
  KeepCookies(request.h, host);
  // Any answer outside 200-299 ends here with error still 0, and neither handler is called. The
  // body of an error page thus never reaches a file or the caller.
  if (status < 200 || status >= 300) return a;
  wchar_t length[32] = {};
  size = sizeof length;
  int64_t total = 0;
  bool announced = WinHttpQueryHeaders(request.h, WINHTTP_QUERY_CONTENT_LENGTH,
                                       WINHTTP_HEADER_NAME_BY_INDEX, length, &size,
                                       WINHTTP_NO_HEADER_INDEX) != 0;
  // Without a Content-Length total stays 0 and the length check at the end is skipped.
  if (announced) total = _wtoi64(length);
  if (!onStart(total)) {
    a.stopped = true;
    return a;
  }
  std::vector<char> buf(65536);
  int64_t received = 0;
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(request.h, buf.data(), (DWORD)buf.size(), &got)) {
      a.error = GetLastError();
      return a;
    }
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    received += got;
    DWORD r = onData(buf.data(), got);
    if (r == kStopped) {
      a.stopped = true;
      return a;
    }
    if (r != kGoOn) {
      a.error = r;
      return a;
    }
  }
  // With 1000 bytes announced and 400 received, the reason becomes "400 of 1000 bytes" and the
  // error makes Succeeded false, so a FileSink is not committed.
  if (announced && received != total) {
    a.error = ERROR_HANDLE_EOF;
    a.reason = std::to_string(received) + " of " + std::to_string(total) + " bytes";
  }
  return a;
}

bool Succeeded(const Answer& a) { return a.error == 0 && !a.stopped && a.status >= 200 && a.status < 300; }

std::string Describe(const Answer& a) {
  if (a.stopped) return "stopped";
  if (a.error) return evp::ErrorText(a.error) + (a.reason.empty() ? "" : " (" + a.reason + ")");
  // Reached when the server answered and the transfer itself did not fail, for example "HTTP 404
  // Not Found".
  return "HTTP " + std::to_string(a.status) + (a.reason.empty() ? "" : " " + a.reason);
}

void Remember(const Answer& a) {
  // For a refusal by the server code is 0 and status tells the reason. A stopped transfer also has
  // code 0, with the text "stopped".
  gLast.code = (int32_t)a.error;
  gLast.status = a.status;
  gLast.text = Succeeded(a) ? "" : Describe(a);
}

// Written beside the target and put in its place only when the whole body came.
struct FileSink {
  std::wstring target, temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  // The temporary name is the target plus ".part", in the same folder, so Commit can finish with a
  // rename on one volume.
  explicit FileSink(const std::wstring& name) : target(name), temp(name + L".part") {}
  bool Open() {
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE;
  }
  // kGoOn, or the Windows error of the failed write.
  DWORD Write(const char* p, size_t n) {
    DWORD put = 0;
    if (!WriteFile(h, p, (DWORD)n, &put, nullptr)) return GetLastError();
    // A write that succeeds but stores fewer bytes than asked is reported as a full disk, so a
    // short file is not committed.
    return put == n ? kGoOn : ERROR_DISK_FULL;
  }
  bool Commit() {
    // The handle was opened without sharing, so it must be closed before the file can be renamed.
    bool ok = CloseHandle(h) &&
              MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
    // Tells the destructor that there is nothing left to close or delete, whether or not the
    // rename worked.
    h = INVALID_HANDLE_VALUE;
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
  }
  ~FileSink() {
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      DeleteFileW(temp.c_str());
    }
  }
};

std::wstring HeaderLines(int list) {
  std::string lines;
  for (const auto& item : evp::List(list))
    if (!item.empty()) lines += item + "\r\n";
  return evp::Widen(lines.c_str());
}

std::string UrlEncode(const std::string& s) {
  std::string out;
  // Bytes are taken as unsigned: isalnum needs a non-negative value, and %02X must print two
  // digits. A space becomes %20 and byte 0xE9 becomes %E9, which with the zero fills hex exactly.
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += (char)c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string FormBody(int list) {
  std::string body;
  for (const auto& item : evp::List(list)) {
    size_t eq = item.find('=');
    if (!body.empty()) body += '&';
    // Splits at the first "=" and encodes both sides, so "a=1=2" gives "a=1%3D2". For an item
    // without "=" eq is npos, substr takes it whole, and just the name is sent.
    body += UrlEncode(item.substr(0, eq));
    if (eq != std::string::npos) body += "=" + UrlEncode(item.substr(eq + 1));
  }
  return body;
}

bool ReadWholeFile(const std::string& name, std::string& out) {
  HANDLE h = CreateFileW(evp::Widen(name.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[65536];
  DWORD got;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr)) && got) out.append(buf, got);
  CloseHandle(h);
  return ok;
}

// Names that start with "&" or "$" mean text held by the caller, fetched with getText or stored
// with putText. Other non-empty names are files, apart from "*" as the source.
bool IsCallerName(const std::string& name) { return !name.empty() && (name[0] == '&' || name[0] == '$'); }
}  // namespace

namespace evp {
void HttpShutdown() {
  if (gSession) WinHttpCloseHandle(gSession);
  gSession = nullptr;
  // Cookies go together with the connections, so the next request starts without them. gLast is
  // left as it was.
  gCookies.clear();
}
}  // namespace evp

TRW8EVP_API BOOL TRW8EVP_CALL envHttpRequest(const char* request, const char* source,
                                             const char* target, int headerList, int formList,
                                             EnvTraceProc trace, char* error, void* context,
                                             EnvHttpGetTextProc getText,
                                             EnvHttpFreeTextProc freeText,
                                             EnvHttpPutTextProc putText) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    bool exchanged = false;  // then the last error is the exchange's own
    // Common exit for failures: sets the caller's error text, writes the trace and yields FALSE.
    // After the exchange gLast is not replaced, so its code and status stay readable.
    auto fail = [&](const std::string& why) {
      if (!exchanged) gLast = {0, 0, why};
      evp::PutText(error, why);
      evp::Trace(trace, "HTTP: " + why);
      return FALSE;
    };
    std::string req = evp::TextOrEmpty(request), src = evp::TextOrEmpty(source),
                dst = evp::TextOrEmpty(target);
    size_t start = req.find_first_not_of(' ');
    if (start == std::string::npos) return fail("no address");
    req.erase(0, start);
    std::string method, url = req;
    size_t space = req.find(' ');
    if (space != std::string::npos) {
      method = req.substr(0, space);
      size_t at = req.find_first_not_of(' ', space);
      if (at == std::string::npos) return fail("no address");
      url = req.substr(at);
    }
    std::string body;
    if (src == "*") {
      body = FormBody(formList);
    } else if (IsCallerName(src)) {
      char* text = getText ? getText(context, src.c_str()) : nullptr;
      if (!text) return fail("no text named " + src);
      // Copied before freeText hands the caller's buffer back.
      body = text;
      if (freeText) freeText(text);
    } else if (!src.empty() && !ReadWholeFile(src, body)) {
      return fail("cannot read " + src);
    }
    // Any source, even a form list with no items, makes the default POST; without a source it is
    // GET.
    if (method.empty()) method = src.empty() ? "GET" : "POST";
    std::wstring headers = HeaderLines(headerList);
    if (src == "*") headers += L"Content-Type: application/x-www-form-urlencoded\r\n";
    evp::Trace(trace, "HTTP: " + method + " " + url);

    std::string answer;
    std::unique_ptr<FileSink> file;
    if (!dst.empty() && !IsCallerName(dst)) {
      // Opened before anything is sent, so a target that cannot be written fails without a request
      // reaching the server.
      file = std::make_unique<FileSink>(evp::Widen(dst.c_str()));
      if (!file->Open()) return fail("cannot write " + dst);
    }
    Answer a = Exchange(evp::Widen(method.c_str()), evp::Widen(url.c_str()), headers, body,
                        [](int64_t) { return true; },
                        [&](const char* p, size_t n) {
                          if (file) return file->Write(p, n);
                          // With an empty target the pieces are dropped, but the body is still
                          // read to its end and its length checked.
                          if (IsCallerName(dst)) answer.append(p, n);
                          return kGoOn;
                        });
    evp::Trace(trace, "HTTP: " + Describe(a));
    Remember(a);
    exchanged = true;
    if (!Succeeded(a)) return fail(Describe(a));
    // Reached just after full success. On the failure return above, the FileSink destructor
    // removes the partial file.
    if (file && !file->Commit()) return fail("cannot write " + dst);
    if (IsCallerName(dst) && (!putText || !putText(context, dst.c_str(), answer.c_str())))
      return fail("cannot store the answer in " + dst);
    evp::PutText(error, "");
    return TRUE;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envHttpGetLastError(int32_t* code, int32_t* status, char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (code) *code = gLast.code;
    if (status) *status = gLast.status;
    if (text) evp::PutText(text, gLast.text);
    return TRUE;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envHttpGetCookies(int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto& items = evp::List(list);
    for (const auto& [host, cookies] : gCookies)
      for (const auto& [name, value] : cookies) items.push_back(name + "=" + value);
    return TRUE;
  });
}

TRW8EVP_API void TRW8EVP_CALL envHttpResetConnection() {
  evp::Guarded([&] { evp::HttpShutdown(); });
}

//--- downloads
TRW8EVP_API BOOL TRW8EVP_CALL envDownloadFileAdv(const wchar_t* url, const wchar_t* file,
                                                 const wchar_t* headers, void* object,
                                                 EnvDownloadProgressProc progress,
                                                 EnvTraceProc trace) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring u = evp::WideOrEmpty(url), f = evp::WideOrEmpty(file), h = evp::WideOrEmpty(headers);
    if (u.empty() || f.empty()) return FALSE;
    // The cookie line is joined right behind these headers, so "A: b" must first become a finished
    // line.
    if (!h.empty() && h.size() >= 2 && h.compare(h.size() - 2, 2, L"\r\n")) h += L"\r\n";
    // Declared outside the handlers, so it lasts through the exchange. Any return without a Commit
    // makes its destructor delete the partial file.
    FileSink sink(f);
    if (!sink.Open()) {
      evp::Trace(trace, "download: cannot write " + evp::Narrow(f));
      return FALSE;
    }
    evp::Trace(trace, "download: " + evp::Narrow(u));
    int64_t done = 0, total = 0;
    bool started = false;
    auto report = [&](int state) {
      // The caller stops the transfer by returning exactly 1. Without a progress callback this is
      // false and the download runs to its end.
      return progress && progress(object, state, done, total, TRUE) == 1;
    };
    Answer a = Exchange(L"GET", u, h, "",
                        [&](int64_t length) {
                          total = length;
                          started = true;
                          // The answer is turned round: report is true for "stop", while onStart
                          // must return true to go on.
                          return !report(kEnvDownloadStart);
                        },
                        [&](const char* p, size_t n) {
                          // kGoOn is 0, so any other value is a write error and is passed on
                          // before done counts the piece.
                          if (DWORD error = sink.Write(p, n)) return error;
                          done += (int64_t)n;
                          return report(kEnvDownloadProgress) ? kStopped : kGoOn;
                        });
    // The end is reported if the start was, also after a stop or a broken transfer, so the caller
    // can close its display. Its answer is ignored, and the target file is not yet in place.
    if (started && progress) progress(object, kEnvDownloadEnd, done, total, FALSE);
    Remember(a);
    // The order matters: Commit runs just when the exchange succeeded, so a stopped or failed
    // download cannot replace an existing file.
    bool ok = Succeeded(a) && sink.Commit();
    evp::Trace(trace, "download: " + (ok ? std::string("done, ") + std::to_string(done) + " bytes" : Describe(a)));
    return ok;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envDownloadFile(const wchar_t* url, const wchar_t* file,
                                              const wchar_t* headers, EnvTraceProc trace) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // The null progress callback means no reports and no way to stop; the rest of the work is that
    // of envDownloadFileAdv.
    return envDownloadFileAdv(url, file, headers, nullptr, nullptr, trace);
  });
}
