// A DDE client on the DDE management library's client calls, for the tests of
// the program's DDE server. Runs steps given as arguments, one conversation at
// a time, and prints one line per answer:
//   connect <topic>          CONNECTED | NOCONNECT
//   request <item>           DATA <text> | NODATA   (tab, CR, LF shown as \t \r \n)
//   execute <command>        ACK | NACK
//   advise <item> <seconds>  ADVISE <text> for each change until the time is up
//   clipboard                LINK <bytes> and TEXT <text> of the clipboard
//   command <id>             posts the command to the program's main window
//                            (one no menu entry offers, as the DDE export)
// Topics and items are in the Windows code page.
#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "StrayAck.h"

namespace {

DWORD gInstance = 0;
HCONV gConv = nullptr;

std::string Shown(const std::string& data) {
  std::string out;
  for (char c : data) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\0') out += "\\0";
    else out += c;
  }
  return out;
}

std::string DataText(HDDEDATA data) {
  const DWORD n = DdeGetData(data, nullptr, 0, 0);
  std::string text(n, '\0');
  if (n) DdeGetData(data, LPBYTE(text.data()), n, 0);
  return text;
}

HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_ADVDATA) {
    std::printf("ADVISE %s\n", Shown(DataText(data)).c_str());
    std::fflush(stdout);
    return HDDEDATA(DDE_FACK);
  }
  return nullptr;
}

HSZ Str(const char* text) { return DdeCreateStringHandleA(gInstance, text, CP_WINANSI); }

}  // namespace

int main(int argc, char** argv) {
  if (DdeInitializeA(&gInstance, Callback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 3;
  const DWORD timeout = 5000;
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "connect" && i + 1 < argc) {
      if (gConv) DdeDisconnect(gConv);
      HSZ service = Str("TRW"), topic = Str(argv[++i]);
      gConv = DdeConnect(gInstance, service, topic, nullptr);
      std::printf(gConv ? "CONNECTED\n" : "NOCONNECT\n");
      if (!gConv) code = 1;
    } else if (step == "request" && i + 1 < argc) {
      HSZ item = Str(argv[++i]);
      HDDEDATA data = gConv ? DdeClientTransaction(nullptr, 0, gConv, item, CF_TEXT, XTYP_REQUEST, timeout, nullptr)
                            : nullptr;
      if (data) {
        std::printf("DATA %s\n", Shown(DataText(data)).c_str());
        DdeFreeDataHandle(data);
        DropStrayAck();
      } else {
        std::printf("NODATA\n");
      }
    } else if (step == "execute" && i + 1 < argc) {
      const std::string command = argv[++i];
      HDDEDATA r = gConv ? DdeClientTransaction(LPBYTE(command.c_str()), DWORD(command.size() + 1), gConv, nullptr, 0,
                                                XTYP_EXECUTE, timeout, nullptr)
                         : nullptr;
      std::printf(r ? "ACK\n" : "NACK\n");
    } else if (step == "advise" && i + 2 < argc) {
      HSZ item = Str(argv[++i]);
      const DWORD seconds = DWORD(std::atoi(argv[++i]));
      if (!gConv || !DdeClientTransaction(nullptr, 0, gConv, item, CF_TEXT, XTYP_ADVSTART, timeout, nullptr)) {
        std::printf("NOADVISE\n");
        code = 1;
        continue;
      }
      std::printf("ADVISING\n");
      std::fflush(stdout);
      const DWORD end = GetTickCount() + seconds * 1000;
      MSG msg;
      while (int(end - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      }
      DdeClientTransaction(nullptr, 0, gConv, item, CF_TEXT, XTYP_ADVSTOP, timeout, nullptr);
    }
    else if (step == "command" && i + 1 < argc) {
      HWND main = FindWindowA("Tarvel8NetMain", nullptr);
      const bool posted = main && PostMessageA(main, WM_COMMAND, WPARAM(std::atoi(argv[++i])), 0);
      std::printf(posted ? "POSTED\n" : "NOWINDOW\n");
    } else if (step == "clipboard") {
      if (!OpenClipboard(nullptr)) {
        std::printf("NOCLIPBOARD\n");
        continue;
      }
      const UINT formats[2] = {RegisterClipboardFormatA("LINK"), CF_TEXT};
      const char* names[2] = {"LINK", "TEXT"};
      for (int f = 0; f < 2; ++f) {
        HGLOBAL block = GetClipboardData(formats[f]);
        const char* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
        std::string bytes = p ? std::string(p, GlobalSize(block)) : std::string();
        if (p) GlobalUnlock(block);
        std::printf("%s %s\n", names[f], p ? Shown(bytes).c_str() : "NONE");
      }
      CloseClipboard();
    }
    std::fflush(stdout);
  }
  if (gConv) DdeDisconnect(gConv);
  DdeUninitialize(gInstance);
  return code;
}
