// A mail client of the tests: its MAPISendMail delivers the message over SMTP
// to 127.0.0.1 at the port in TRW_SMTP_PORT (a sink the test starts), with
// the recipients, the copy, the subject, the text and each attached file
// (base64) in a MIME message. Registered as the system's mail client, it is
// what Wine's mapi32 calls.
#include <winsock2.h>
#include <windows.h>
#include <mapi.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Three bytes at a time are packed into the 24 bits of n and taken out as four 6-bit digits. The
// cast to uint8_t keeps bytes above 127 from spreading sign bits over their neighbours. Missing
// bytes count as zero and their digits become '=': "M" gives n = 0x4D0000, digits 19 and 16, so
// "TQ==".
std::string Base64(const std::string& data) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    unsigned n = unsigned(uint8_t(data[i])) << 16;
    if (i + 1 < data.size()) n |= unsigned(uint8_t(data[i + 1])) << 8;
    if (i + 2 < data.size()) n |= unsigned(uint8_t(data[i + 2]));
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[n & 63] : '=';
    if (out.size() % 77 == 76) out += "\r\n";
  }
  return out;
}

// One SMTP conversation over the loopback address. The ok flag is sticky: once a send or a reply
// fails, later Send calls do nothing, so a caller may run the whole exchange and look at ok once
// at the end.
struct Smtp {
  SOCKET s = INVALID_SOCKET;
  bool ok = true;
  bool Open(int port) {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(u_short(port));
    // The server speaks first, so its greeting is read here; otherwise it would be taken for the
    // answer to HELO.
    return connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && Answer('2');
  }
  // One reply; its first digit must be the one wanted.
  bool Answer(char wanted) {
    std::string line;
    char c;
    while (recv(s, &c, 1, 0) == 1) {
      line += c;
      if (c == '\n') {
        // In a reply of several lines "250-..." means more follow and "250 ..." is the last, so
        // only the last line is judged.
        if (line.size() > 3 && line[3] == '-') {
          line.clear();
          continue;
        }
        return ok = ok && !line.empty() && line[0] == wanted;
      }
    }
    // The connection closed or failed before a full line came.
    return ok = false;
  }
  bool Send(const std::string& text, char wanted) {
    std::string t = text + "\r\n";
    return ok && send(s, t.data(), int(t.size()), 0) == int(t.size()) && Answer(wanted);
  }
  ~Smtp() {
    if (s != INVALID_SOCKET) closesocket(s);
    WSACleanup();
  }
};

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS, ULONG) {
  const char* port = std::getenv("TRW_SMTP_PORT");
  Smtp smtp;
  if (!message || !port || !smtp.Open(std::atoi(port))) return MAPI_E_FAILURE;
  smtp.Send("HELO trw", '2');
  smtp.Send("MAIL FROM:<trw@localhost>", '2');
  std::string to, cc;
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    std::string address = r.lpszName ? r.lpszName : "";
    // The envelope is sent while the header lists are still being gathered; the To and Cc lines
    // are text inside the message and do not steer delivery.
    smtp.Send("RCPT TO:<" + address + ">", '2');
    (r.ulRecipClass == MAPI_CC ? cc : to) += (r.ulRecipClass == MAPI_CC ? cc : to).empty() ? address : ", " + address;
  }
  std::string mail = "To: " + to + "\r\n";
  if (!cc.empty()) mail += "Cc: " + cc + "\r\n";
  mail += "Subject: " + std::string(message->lpszSubject ? message->lpszSubject : "") + "\r\n";
  mail += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"trw-part\"\r\n\r\n";
  mail += "--trw-part\r\nContent-Type: text/plain; charset=windows-1251\r\n\r\n";
  mail += std::string(message->lpszNoteText ? message->lpszNoteText : "") + "\r\n";
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    std::string path = message->lpFiles[i].lpszPathName ? message->lpFiles[i].lpszPathName : "";
    std::ifstream in(path, std::ios::binary);
    // DATA has not been sent yet, so a missing attachment ends the call with no message delivered.
    if (!in) return MAPI_E_ATTACHMENT_NOT_FOUND;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With no slash in the path, npos + 1 wraps to 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    mail += "--trw-part\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
            "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n" + Base64(data) + "\r\n";
  }
  // Send adds the final line break, which makes the lone dot the end of the message.
  mail += "--trw-part--\r\n.";
  // The server answers 354 here, asking for the text, hence '3' and not '2'.
  smtp.Send("DATA", '3');
  smtp.Send(mail, '2');
  smtp.Send("QUIT", '2');
  return smtp.ok ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}
