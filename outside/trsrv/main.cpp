// trsrv.exe [settings file]: the lock and counter server. Without an argument
// it reads "trsrv.ini" beside itself. Runs until its process is ended.
#include <windows.h>

#include <cstdio>

#include "outside/trsrv/Trsrv.h"

int main(int argc, char** argv) {
  std::string file;
  if (argc > 1) {
    file = argv[1];
  } else {
    char self[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    file = self;
    file = file.substr(0, file.find_last_of('\\') + 1) + "trsrv.ini";
  }
  trsrv::Settings settings;
  std::string why;
  if (!trsrv::LoadSettings(file, &settings, &why)) {
    fprintf(stderr, "trsrv: %s: %s\n", file.c_str(), why.c_str());
    return 2;
  }
  trsrv::Server server(settings);
  if (!server.Start(&why)) {
    fprintf(stderr, "trsrv: %s\n", why.c_str());
    return 3;
  }
  server.Run();
  return 0;
}
