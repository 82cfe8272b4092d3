// Starting files and programs, HTML help and mail through the registered client.
#include <windows.h>
#include <shellapi.h>
#include <htmlhelp.h>
#include <mapi.h>
#include <cstdlib>
#include "outside/trw8evp/EnvInternal.h"

// Hands work to other programs through the system: opens files and programs by the shell, shows
// HTML help and sends mail over Simple MAPI. The help and mail libraries are loaded when called
// for, so a system without them gets FALSE from that call and the rest still works. Mail is tried
// only when a client is registered, and its failures are told to the trace callback.
TRW8EVP_API BOOL TRW8EVP_CALL envCommand(const char* operation, const char* file, const char* params,
                                         const char* folder, const char* show, DWORD* processId) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring op = evp::Widen(operation), f = evp::Widen(file), p = evp::Widen(params),
                 dir = evp::Widen(folder);
    if (f.empty()) return FALSE;
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // The first flag asks for the process handle, needed for the id below; the second keeps the
    // shell from showing its own error boxes.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    // A null verb means the file type's default action.
    sei.lpVerb = op.empty() ? nullptr : op.c_str();
    sei.lpFile = f.c_str();
    sei.lpParameters = p.empty() ? nullptr : p.c_str();
    sei.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    // The show mode comes as a number in text: "3" opens maximised. Text without a leading number
    // gives 0, which hides the window.
    sei.nShow = (show && *show) ? std::atoi(show) : SW_SHOWNORMAL;
    if (!ShellExecuteExW(&sei)) return FALSE;
    // Success can come without a process, as when a running program takes the document; processId
    // is then left untouched.
    if (sei.hProcess) {
      if (processId) *processId = GetProcessId(sei.hProcess);
      CloseHandle(sei.hProcess);
    }
    return TRUE;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envRunHtmlHelp(HWND window, const char* file, int context) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::string name = evp::TextOrEmpty(file);
    // A name may carry a page: of "help.chm::/page.htm" only "help.chm" is looked for on disk,
    // while the help call gets the whole name.
    std::string path = name.substr(0, name.find("::"));
    if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return FALSE;
    HMODULE hh = LoadLibraryExA("hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!hh) return FALSE;
    typedef HWND(WINAPI * HtmlHelpProc)(HWND, LPCSTR, UINT, DWORD_PTR);
    auto help = (HtmlHelpProc)(void*)GetProcAddress(hh, "HtmlHelpA");
    // hhctrl stays loaded: the help window lives on after this call.
    return help && (context ? help(window, name.c_str(), HH_HELP_CONTEXT, (DWORD_PTR)context)
                            : help(window, name.c_str(), HH_DISPLAY_TOPIC, 0)) != nullptr;
  });
}

//--- mail
namespace {
// Reads the key's default value, which names the default mail client; an empty one counts as none.
bool MailClientRegistered() {
  char value[256] = {};
  LONG size = sizeof value;
  return RegQueryValueA(HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail", value, &size) == ERROR_SUCCESS &&
         value[0] != 0;
}

// Trims spaces around each part and drops the empty ones: "a; ;b" gives "a" and "b".
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The last part sets at to the text's size, so start passes it and the loop ends; empty text
  // takes one round and yields nothing.
  for (size_t at; start <= text.size(); start = at + 1) {
    at = text.find(separator, start);
    if (at == std::string::npos) at = text.size();
    std::string part = text.substr(start, at - start);
    size_t a = part.find_first_not_of(' '), b = part.find_last_not_of(' ');
    if (a != std::string::npos) parts.push_back(part.substr(a, b - a + 1));
  }
  return parts;
}
}  // namespace

TRW8EVP_API BOOL TRW8EVP_CALL envSendMail(const wchar_t* to, const wchar_t* subject,
                                          const wchar_t* body, const wchar_t* attachments,
                                          const wchar_t* copyTo, EnvTraceProc trace) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!MailClientRegistered()) {
      evp::Trace(trace, "mail: no mail client is registered");
      return FALSE;
    }
    HMODULE mapi = LoadLibraryExA("mapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    auto send = mapi ? (LPMAPISENDMAIL)(void*)GetProcAddress(mapi, "MAPISendMail") : nullptr;
    if (!send) {
      evp::Trace(trace, "mail: the mail interface is missing");
      if (mapi) FreeLibrary(mapi);
      return FALSE;
    }
    // The descriptors below point into these strings, so the lists must stay alive and unchanged
    // until send returns. Attachments are split at '|', which no Windows file name can contain,
    // whereas ';' may occur in one.
    std::vector<std::string> toList = Split(evp::Narrow(to), ';'), ccList = Split(evp::Narrow(copyTo), ';'),
                             files = Split(evp::Narrow(attachments), '|');
    std::string subj = evp::Narrow(subject), text = evp::Narrow(body);
    std::vector<MapiRecipDesc> recips;
    for (auto& r : toList) recips.push_back({0, MAPI_TO, r.data(), nullptr, 0, nullptr});
    for (auto& r : ccList) recips.push_back({0, MAPI_CC, r.data(), nullptr, 0, nullptr});
    std::vector<MapiFileDesc> fileDescs;
    // Position -1 means that the attachment has no set place in the text.
    for (auto& f : files) fileDescs.push_back({0, 0, (ULONG)-1, f.data(), nullptr, nullptr});
    MapiMessage msg{};
    msg.lpszSubject = subj.data();
    msg.lpszNoteText = text.data();
    msg.nRecipCount = (ULONG)recips.size();
    msg.lpRecips = recips.empty() ? nullptr : recips.data();
    msg.nFileCount = (ULONG)fileDescs.size();
    msg.lpFiles = fileDescs.empty() ? nullptr : fileDescs.data();
    // MAPI_DIALOG shows the message to the user before it goes. Closing it unsent is no success
    // either: it is traced and returns FALSE.
    ULONG rc = send(0, 0, &msg, MAPI_LOGON_UI | MAPI_DIALOG, 0);
    // Only now may the library go, as send points into it.
    FreeLibrary(mapi);
    if (rc != SUCCESS_SUCCESS) evp::Trace(trace, "mail: the mail client answered " + std::to_string(rc));
    return rc == SUCCESS_SUCCESS;
  });
}
