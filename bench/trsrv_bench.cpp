// Identifiers per second handed out by the lock and counter server to 1 and to
// 4 client processes at once, each asking through trsock.dll as the program
// does (connect, write, read, disconnect per identifier), beside the engine's
// own rate of single-row INSERT statements.
//   trsrv_bench.exe [identifiers per client]
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "dbengine/DbEngine.h"
#include "outside/trsock/trsock.h"

namespace {

const std::string kSep(1, '\x02');

std::string SelfFolder() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string exe = buf;
  return exe.substr(0, exe.find_last_of('\\'));
}

double Seconds(LONGLONG ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (double)ticks / f.QuadPart;
}

LONGLONG Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// A client process: waits for the start event, asks count identifiers, writes
// them and its end time.
int Client(int port, const std::string& folder, int count, const std::string& out, const std::string& go) {
  HMODULE m = LoadLibraryA((SelfFolder() + "\\trsock.dll").c_str());
  if (!m) return 3;
  auto entry = [m](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); };
  auto init = (decltype(&TrSocketInit))entry("TrSocketInit");
  auto connect = (decltype(&TrSocketConnect))entry("TrSocketConnect");
  auto disconnect = (decltype(&TrSocketDisConnect))entry("TrSocketDisConnect");
  auto write = (decltype(&TrSocketWrite))entry("TrSocketWrite");
  auto read = (decltype(&TrSocketRead))entry("TrSocketRead");
  if (!init || init() != 0) return 4;
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go.c_str());
  if (!event) return 5;
  WaitForSingleObject(event, INFINITE);
  std::vector<long> ids;
  std::string request = "GETAUTOINC" + kSep + folder + kSep + "bench";
  for (int i = 0; i < count; ++i) {
    char buf[1024] = {};
    long id = -1;
    if (connect("127.0.0.1", port) != -1 && write(request.c_str(), (int32_t)request.size(), 180) != -1 &&
        read(buf, sizeof buf, 180) != -1)
      id = atol(buf);
    disconnect();
    ids.push_back(id);
  }
  LONGLONG end = Now();
  FILE* f = fopen(out.c_str(), "w");
  fprintf(f, "%lld\n", end);
  for (long id : ids) fprintf(f, "%ld\n", id);
  fclose(f);
  return 0;
}

struct Run {
  double seconds = 0;
  int handedOut = 0;
  bool unique = true;
};

Run Clients(int port, const std::string& folder, int clients, int count, int round) {
  std::string go = "trsrv_bench_go_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(round);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, go.c_str());
  std::vector<PROCESS_INFORMATION> procs;
  std::vector<std::string> outs;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (int i = 0; i < clients; ++i) {
    outs.push_back(folder + "\\ids" + std::to_string(round) + "_" + std::to_string(i) + ".txt");
    std::string cmd = std::string("\"") + self + "\" client " + std::to_string(port) + " \"" + folder + "\" " +
                      std::to_string(count) + " \"" + outs.back() + "\" " + go;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      procs.push_back(pi);
  }
  Sleep(2000);  // every client loaded and waiting
  LONGLONG start = Now();
  SetEvent(event);
  LONGLONG end = start;
  for (auto& pi : procs) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  Run run;
  std::set<long> seen;
  for (const std::string& out : outs) {
    FILE* f = fopen(out.c_str(), "r");
    if (!f) continue;
    long long stamp = 0;
    if (fscanf(f, "%lld", &stamp) == 1) end = std::max<LONGLONG>(end, stamp);
    long id;
    while (fscanf(f, "%ld", &id) == 1) {
      if (id <= 0 || !seen.insert(id).second) run.unique = false;
      run.handedOut++;
    }
    fclose(f);
  }
  CloseHandle(event);
  run.seconds = Seconds(end - start);
  return run;
}

// Single-row INSERT statements on the engine, each its own transaction.
double EngineInsertsPerSecond(const std::string& folder, int count) {
  DbeInit();
  DbeDatabase* db = nullptr;
  DbeOpenDatabase(false, &db);
  DbeSetDirectory(db, folder.c_str());
  bool ok = DbeSqlExecDirect(db, "CREATE TABLE INSBENCH (ID INTEGER, NAME CHAR(40), PRIMARY KEY (ID))", nullptr) == 0;
  LONGLONG start = Now();
  for (int i = 1; ok && i <= count; ++i) {
    std::string sql = "INSERT INTO INSBENCH (ID, NAME) VALUES (" + std::to_string(i) + ", 'operation')";
    ok = DbeSqlExecDirect(db, sql.c_str(), nullptr) == 0;
  }
  bench::Expect(ok, "the engine's single-row inserts");
  double s = Seconds(Now() - start);
  DbeCloseDatabase(db);
  DbeExit();
  return count / s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "client") return Client(atoi(argv[2]), argv[3], atoi(argv[4]), argv[5], argv[6]);
  int count = argc > 1 ? atoi(argv[1]) : 2000;
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + "trsrvbench" + std::to_string(GetCurrentProcessId());
  std::string db = dir + "\\db";
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA(db.c_str(), nullptr);
  // A free port of 127.0.0.1 for the server.
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&addr, sizeof addr);
  int len = sizeof addr;
  getsockname(s, (sockaddr*)&addr, &len);
  closesocket(s);
  int port = ntohs(addr.sin_port);
  std::string ini = dir + "\\trsrv.ini";
  FILE* f = fopen(ini.c_str(), "w");
  fprintf(f, "[Server]\nAddress=127.0.0.1\nPort=%d\n[Roots]\nRoot1=%s\n", port, db.c_str());
  fclose(f);
  std::string cmd = "\"" + SelfFolder() + "\\trsrv.exe\" \"" + ini + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION server{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &server)) {
    printf("trsrv.exe did not start\n");
    return 1;
  }
  Sleep(1500);
  // The first request starts the counter.
  std::string calc = "CALCAUTOINC" + kSep + db + kSep + "bench" + kSep + "HOZOP:OPER_NUMB.";
  {
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    addr.sin_port = htons((u_short)port);
    connect(c, (sockaddr*)&addr, sizeof addr);
    send(c, calc.c_str(), (int)calc.size() + 1, 0);
    char buf[64];
    recv(c, buf, sizeof buf, 0);
    closesocket(c);
  }
  printf("identifiers handed out by trsrv, %d per client, best of three runs:\n", count);
  printf("| clients | identifiers | seconds | identifiers/s | all distinct |\n|---|---|---|---|---|\n");
  int round = 0;
  for (int clients : {1, 4}) {
    Run best;
    bool unique = true;
    for (int i = 0; i < 3; ++i) {
      Run r = Clients(port, db, clients, count, round++);
      unique = unique && r.unique && r.handedOut == clients * count;
      if (best.seconds == 0 || r.seconds < best.seconds) best = r;
    }
    printf("| %d | %d | %.3f | %.0f | %s |\n", clients, best.handedOut, best.seconds, best.handedOut / best.seconds,
           unique ? "yes" : "NO");
    bench::Expect(unique, "every identifier handed out, each once");
  }
  TerminateProcess(server.hProcess, 0);
  WaitForSingleObject(server.hProcess, INFINITE);
  printf("engine: single-row INSERT statements, each its own transaction: %.0f per second\n",
         EngineInsertsPerSecond(dir, 2000));
  std::string rm = "cmd /c rmdir /s /q \"" + dir + "\"";
  system(rm.c_str());
  return bench::Outcome();
}
