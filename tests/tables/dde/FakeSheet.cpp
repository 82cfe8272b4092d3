// A stand-in spreadsheet for the tests of the DDE export: answers the raw DDE
// messages as the application given ("EXCEL" or "123W") on every topic, and
// appends each initiate, execute and poke to a log file (Windows code page):
//   INITIATE <topic> | EXECUTE <command> | POKE <item>=<text> | TERMINATE
//   fakesheet <application> <log file> [<executes refused first>] [<seconds>]
// Refused executes are acknowledged busy, as a spreadsheet that cannot take them.
#include <windows.h>
#include <dde.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

ATOM gApp = 0;
std::string gAppName, gLog;
int gRefuse = 0;

void Log(const std::string& line) {
  if (FILE* f = std::fopen(gLog.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string AtomText(ATOM atom) {
  char text[256] = {};
  if (atom) GlobalGetAtomNameA(atom, text, sizeof text);
  return text;
}

LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DDE_INITIATE: {
      const ATOM app = LOWORD(lp), topic = HIWORD(lp);
      if (HWND(wp) == window || (app && AtomText(app) != gAppName)) return 0;
      Log("INITIATE " + AtomText(topic));
      // The answer carries atoms of our own; the client deletes them.
      SendMessageA(HWND(wp), WM_DDE_ACK, WPARAM(window),
                   MAKELPARAM(GlobalAddAtomA(gAppName.c_str()), GlobalAddAtomA(AtomText(topic).c_str())));
      return 0;
    }
    case WM_DDE_EXECUTE: {
      HGLOBAL command = HGLOBAL(lp);
      std::string text;
      if (const char* p = static_cast<const char*>(GlobalLock(command))) text = p;
      GlobalUnlock(command);
      const bool refused = gRefuse > 0;
      if (refused) --gRefuse;
      Log((refused ? "BUSY " : "EXECUTE ") + text);
      PostMessageA(HWND(wp), WM_DDE_ACK, WPARAM(window),
                   ReuseDDElParam(lp, WM_DDE_EXECUTE, WM_DDE_ACK, refused ? 0x4000 : 0x8000, UINT_PTR(command)));
      return 0;
    }
    case WM_DDE_POKE: {
      UINT_PTR data = 0, item = 0;
      UnpackDDElParam(WM_DDE_POKE, lp, &data, &item);
      std::string text;
      bool release = false;
      if (auto* p = static_cast<const unsigned char*>(GlobalLock(HGLOBAL(data)))) {
        release = (p[1] & 0x20) != 0;
        text = reinterpret_cast<const char*>(p + 4);
      }
      GlobalUnlock(HGLOBAL(data));
      Log("POKE " + AtomText(ATOM(item)) + "=" + text);
      if (release) GlobalFree(HGLOBAL(data));
      PostMessageA(HWND(wp), WM_DDE_ACK, WPARAM(window), ReuseDDElParam(lp, WM_DDE_POKE, WM_DDE_ACK, 0x8000, item));
      return 0;
    }
    case WM_DDE_TERMINATE:
      Log("TERMINATE");
      PostMessageA(HWND(wp), WM_DDE_TERMINATE, WPARAM(window), 0);
      return 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

}  // namespace

// A window program: started from WIN.INI it opens no console that would take the focus.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int argc = __argc;
  char** argv = __argv;
  if (argc < 3) return 2;
  gAppName = argv[1];
  gLog = argv[2];
  gRefuse = argc > 3 ? std::atoi(argv[3]) : 0;
  const DWORD seconds = argc > 4 ? DWORD(std::atoi(argv[4])) : 120;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "FakeSheetDde";
  RegisterClassA(&wc);
  HWND window = CreateWindowA("FakeSheetDde", "fakesheet", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              wc.hInstance, nullptr);
  if (!window) return 3;
  Log("READY " + gAppName);
  const DWORD end = GetTickCount() + seconds * 1000;
  MSG msg;
  while (int(end - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  DestroyWindow(window);
  return 0;
}
