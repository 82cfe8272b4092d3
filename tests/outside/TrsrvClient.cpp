// trsrv_client.exe: another workstation for the server tests, talking through
// trsock.dll as the program does (connect, write, read, disconnect).
//   ids  <dll> <port> <folder> <count> <outfile>   identifiers, one a line
//   lock <dll> <port> <folder> <user> <table> <id> <readyfile>
//        takes the lock, writes the reply into readyfile and waits to be killed
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "outside/trsock/trsock.h"

namespace {

struct Sock {
  decltype(&TrSocketInit) init;
  decltype(&TrSocketConnect) connect;
  decltype(&TrSocketDisConnect) disconnect;
  decltype(&TrSocketWrite) write;
  decltype(&TrSocketRead) read;
};

template <class F>
F Entry(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

std::string Request(const Sock& s, int port, const std::string& text) {
  std::string reply = "(failed)";
  if (s.connect("127.0.0.1", port) != -1) {
    char buf[1024] = {};
    if (s.write(text.c_str(), (int32_t)text.size(), 180) != -1 && s.read(buf, sizeof buf, 180) != -1) reply = buf;
  }
  s.disconnect();
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  HMODULE m = LoadLibraryA(argv[2]);
  if (!m) return 3;
  Sock s{Entry<decltype(&TrSocketInit)>(m, "TrSocketInit"), Entry<decltype(&TrSocketConnect)>(m, "TrSocketConnect"),
         Entry<decltype(&TrSocketDisConnect)>(m, "TrSocketDisConnect"),
         Entry<decltype(&TrSocketWrite)>(m, "TrSocketWrite"), Entry<decltype(&TrSocketRead)>(m, "TrSocketRead")};
  if (!s.init || !s.connect || !s.disconnect || !s.write || !s.read || s.init() != 0) return 4;
  std::string cmd = argv[1];
  int port = atoi(argv[3]);
  std::string folder = argv[4];
  const std::string sep(1, '\x02');
  if (cmd == "ids" && argc == 7) {
    int count = atoi(argv[5]);
    FILE* out = fopen(argv[6], "w");
    if (!out) return 5;
    for (int i = 0; i < count; ++i) {
      std::string reply = Request(s, port, "GETAUTOINC" + sep + folder + sep + "client");
      if (atoi(reply.c_str()) == 0)
        reply = Request(s, port, "CALCAUTOINC" + sep + folder + sep + "client" + sep +
                                     "HOZOP:OPER_NUMB,PROVOD:PROVID,PLSCET:SCETID,OPREDEL:RMID,REKVISIT:RMID,PLOST:OSID.");
      fprintf(out, "%s\n", reply.c_str());
    }
    fclose(out);
    return 0;
  }
  if (cmd == "lock" && argc == 9) {
    std::string reply = Request(s, port, "LOCK" + sep + folder + sep + argv[5] + sep + argv[6] + sep + argv[7]);
    std::string tmp = std::string(argv[8]) + ".tmp";
    FILE* out = fopen(tmp.c_str(), "w");
    if (!out) return 5;
    fprintf(out, "%s", reply.c_str());
    fclose(out);
    MoveFileA(tmp.c_str(), argv[8]);
    Sleep(INFINITE);
  }
  return 2;
}
