// Identifiers per second handed out by the lock and counter server to 1 and to
// 4 client processes at once, each asking through trsock.dll as the program
// does (connect, write, read, disconnect per identifier), beside the engine's
// own rate of single-row INSERT statements.
//
// Then an honest workstation at work (a lock taken and released, an
// identifier, an INSERT through the server, an UPDATE of its own engine on
// the same table) while hostile clients do their worst: heavy SELECTs and
// changes (a four-way join of a 400-row HOZOP, with and without ORDER BY),
// idle connections from 138 addresses renewed as fast as they are dropped
// (the workstation opens a new connection for every exchange then), and
// floods of locks on connection after connection. Its latencies are printed
// per request, with the server's memory; last, how a client with the secret
// meets a program that answers "OK" to everything.
//   trsrv_bench.exe [identifiers per client] [seconds per hostile scenario]
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BenchCheck.h"
#include "dbengine/DbEngine.h"
#include "outside/trsock/trsock.h"
#include "outside/trwire/Wire.h"

namespace {

// Stands between the fields of a request written as plain text.
const std::string kSep(1, '\x02');

// The folder comes without a trailing backslash; callers add their own.
std::string SelfFolder() {
  char buf[MAX_PATH];
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string exe = buf;
  return exe.substr(0, exe.find_last_of('\\'));
}

// Divides as double, so spans below a second keep their fraction. HostileScenarios also uses
// Seconds(1), the length of one tick, to turn seconds back into ticks.
double Seconds(LONGLONG ticks) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return (double)ticks / f.QuadPart;
}

// The performance counter is common to all processes of the machine, which lets Clients set a
// child's end stamp against its own start.
LONGLONG Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// A client process: waits for the start event, asks count identifiers, writes
// them and its end time.
int Client(int port, const std::string& folder, int count, const std::string& out, const std::string& go) {
  // A client that stops early leaves no output file. Clients does not look at the exit code; the
  // missing identifiers make the total fall short of clients * count, and main reports that.
  HMODULE m = LoadLibraryA((SelfFolder() + "\\trsock.dll").c_str());
  if (!m) return 3;
  auto entry = [m](const char* name) { return reinterpret_cast<void*>(GetProcAddress(m, name)); };
  // The types come from the header's declarations, while the addresses come from the library
  // loaded at run time.
  auto init = (decltype(&TrSocketInit))entry("TrSocketInit");
  auto connect = (decltype(&TrSocketConnect))entry("TrSocketConnect");
  auto disconnect = (decltype(&TrSocketDisConnect))entry("TrSocketDisConnect");
  auto write = (decltype(&TrSocketWrite))entry("TrSocketWrite");
  auto read = (decltype(&TrSocketRead))entry("TrSocketRead");
  if (!init || init() != 0) return 4;
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, go.c_str());
  if (!event) return 5;
  // Loading and initialising are over by now, so the measured span holds only the exchanges.
  WaitForSingleObject(event, INFINITE);
  std::vector<long> ids;
  std::string request = "GETAUTOINC" + kSep + folder + kSep + "bench";
  for (int i = 0; i < count; ++i) {
    char buf[1024] = {};
    // A failed exchange leaves -1 in the list, and a reply that does not start with a number
    // becomes 0. Clients takes either as a breach of uniqueness.
    long id = -1;
    if (connect("127.0.0.1", port) != -1 && write(request.c_str(), (int32_t)request.size(), 180) != -1 &&
        read(buf, sizeof buf, 180) != -1)
      id = atol(buf);
    disconnect();
    ids.push_back(id);
  }
  // Taken before the file is written, so that disk work is not measured.
  LONGLONG end = Now();
  FILE* f = fopen(out.c_str(), "w");
  // The stamp comes first, then one identifier per line; Clients reads them back in this order.
  fprintf(f, "%lld\n", end);
  for (long id : ids) fprintf(f, "%ld\n", id);
  fclose(f);
  return 0;
}

// handedOut counts the lines read back, a failed -1 included, so it means something only together
// with unique. That is why main asks for both.
struct Run {
  double seconds = 0;
  int handedOut = 0;
  bool unique = true;
};

Run Clients(int port, const std::string& folder, int clients, int count, int round) {
  std::string go = "trsrv_bench_go_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(round);
  // A manual-reset event, not yet signalled: one SetEvent releases all the clients and stays set
  // for one that begins waiting late. The name holds the process id and the round, so no other
  // run's clients are released by it.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, go.c_str());
  std::vector<PROCESS_INFORMATION> procs;
  std::vector<std::string> outs;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  for (int i = 0; i < clients; ++i) {
    outs.push_back(folder + "\\ids" + std::to_string(round) + "_" + std::to_string(i) + ".txt");
    // With the program's own name this makes seven arguments, the number main tests for before it
    // acts as a client. The paths are quoted because they may hold spaces.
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
  // The latest stamp among the clients becomes the end, so the slowest one sets the time of the
  // run.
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
      // The set is shared by all the files, so an identifier given to two different clients is
      // found as well as one given twice to the same client.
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
  // The first failed statement ends the loop, and a failed CREATE TABLE keeps it from starting.
  // The table is created before the clock starts.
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

//--- Hostile clients

// A copy of trsock.dll with its own connection (and its own Secret).
class Link {
 public:
  // Windows keeps one set of globals per loaded module, and loading the same file twice gives the
  // same module. A copy under its own name therefore has a connection of its own. The .ini beside
  // it, with the same base name, carries the secret and is written before the library is loaded
  // and initialised.
  Link(const std::string& dir, const std::string& name, const std::string& secret) {
    std::string dll = dir + "\\" + name + ".dll";
    CopyFileA((SelfFolder() + "\\trsock.dll").c_str(), dll.c_str(), FALSE);
    FILE* f = fopen((dir + "\\" + name + ".ini").c_str(), "w");
    fprintf(f, "[Server]\nSecret=%s\n", secret.c_str());
    fclose(f);
    m_ = LoadLibraryA(dll.c_str());
    auto entry = [this](const char* n) { return reinterpret_cast<void*>(GetProcAddress(m_, n)); };
    init_ = (decltype(&TrSocketInit))entry("TrSocketInit");
    exit_ = (decltype(&TrSocketExit))entry("TrSocketExit");
    connect_ = (decltype(&TrSocketConnect))entry("TrSocketConnect");
    disconnect_ = (decltype(&TrSocketDisConnect))entry("TrSocketDisConnect");
    write_ = (decltype(&TrSocketWrite))entry("TrSocketWrite");
    read_ = (decltype(&TrSocketRead))entry("TrSocketRead");
    lastError_ = (decltype(&TrSocketLastError))entry("TrSocketLastError");
    init_();
  }
  ~Link() {
    // The exit entry lies inside the library, so it must be called before the library is freed.
    exit_();
    FreeLibrary(m_);
  }
  // Ends the kept connection: the next exchange opens and proves a new one.
  void Fresh() {
    exit_();
    init_();
  }
  std::string Ask(int port, const std::vector<std::string>& fields) {
    std::string text;
    // The separator goes before each field except the first: three fields get two separators.
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? kSep : "") + fields[i];
    // This text stays when connecting, writing or reading fails. HostileScenarios waits for it to
    // disappear as the sign that the server answers.
    std::string reply = "(failed)";
    if (connect_("127.0.0.1", port) != -1) {
      char buf[1024] = {};
      if (write_(text.c_str(), (int32_t)text.size(), 180) != -1 && read_(buf, sizeof buf, 180) != -1) reply = buf;
    }
    disconnect_();
    return reply;
  }
  // Does not disconnect, so the caller can ask for LastError straight after the attempt; the
  // destructor ends what is left open.
  bool Connect(int port) { return connect_("127.0.0.1", port) != -1; }
  std::string LastError() {
    char buf[1024] = {};
    lastError_(buf, sizeof buf);
    return buf;
  }

 private:
  // The pointers below lead into this copy of the library and are valid only while it is loaded.
  HMODULE m_;
  decltype(&TrSocketInit) init_;
  decltype(&TrSocketExit) exit_;
  decltype(&TrSocketConnect) connect_;
  decltype(&TrSocketDisConnect) disconnect_;
  decltype(&TrSocketWrite) write_;
  decltype(&TrSocketRead) read_;
  decltype(&TrSocketLastError) lastError_;
};

double Ms(LONGLONG ticks) { return Seconds(ticks) * 1000; }

// Latencies of one kind of request, with the failures among them.
struct Sample {
  // Workstation puts only successful requests here, while HeavyRequests adds the time of each
  // answer, whatever it was. So failed may count requests that are also in this list or ones that
  // are not.
  std::vector<double> ms;
  int failed = 0;
  std::string firstFailure;
};

// Sorts the sample in place and gives the table row without its first column, which the caller
// prints.
std::string Figures(Sample& s) {
  // Without any times there is no largest value to take, so dashes stand in for the figures.
  if (s.ms.empty()) return "| - | - | - | 0 | " + std::to_string(s.failed) + " |";
  std::sort(s.ms.begin(), s.ms.end());
  // The index is q times the size, cut to a whole number and held inside the list. With 50 times
  // the median is element 25 and p99 is element 49 (49.5 cut), here the same as the maximum.
  auto at = [&](double q) { return s.ms[std::min(s.ms.size() - 1, (size_t)(q * s.ms.size()))]; };
  char line[160];
  snprintf(line, sizeof line, "| %.1f | %.1f | %.1f | %zu | %d |", at(0.5), at(0.99), s.ms.back(), s.ms.size(),
           s.failed);
  return line;
}

// The memory a process has committed (Wine leaves PrivateUsage of another process 0).
size_t CommittedBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  // A failed query gives 0, which cannot raise the peak that HostileScenarios keeps.
  if (!K32GetProcessMemoryInfo(process, &pmc, sizeof pmc)) return 0;
  return pmc.PagefileUsage;
}

// A handshake with the secret on a raw socket; the connection's seal for the frames after it.
SOCKET Proven(int port, const std::string& secret, trwire::SessionSeal* seal) {
  // The socket is returned on failure too, and the caller closes it in either case. The seal is
  // started only when the server's answer to HELLO had a second field; that field is the input for
  // both the HMAC and the seal.
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons((u_short)port);
  if (connect(s, (sockaddr*)&addr, sizeof addr) != 0) return s;
  trwire::FrameReader reader(s);
  std::string frame;
  trwire::SendFrame(s, "HELLO");
  reader.Next(&frame, 4096, 10000, 10000);
  std::vector<std::string> f = trwire::SplitFields(frame);
  if (f.size() < 2) return s;
  trwire::SendFrame(s, trwire::JoinFields({"AUTH", trwire::HmacHex(secret, f[1])}));
  // The answer to AUTH is taken off the stream here, so that the next frame the caller reads
  // belongs to its own requests.
  reader.Next(&frame, 4096, 10000, 10000);
  seal->Start(secret, f[1]);
  return s;
}

class Hostile {
 public:
  // Run works on a thread of its own until stop is set. Report is called after that thread has
  // been joined, so what it reads needs no lock; Done is polled while Run is still working.
  virtual ~Hostile() = default;
  virtual void Run(std::atomic<bool>& stop) = 0;
  virtual std::string Report() = 0;
  // The scenario lasts at least until this is true.
  virtual bool Done() { return true; }
};

// One kind of heavy request, sent again as soon as it is answered.
class HeavyRequests : public Hostile {
 public:
  HeavyRequests(Link* link, int port, std::vector<std::string> request) : link_(link), port_(port), request_(request) {}
  void Run(std::atomic<bool>& stop) override {
    while (!stop) {
      LONGLONG t = Now();
      std::string reply = link_->Ask(port_, request_);
      answers_.ms.push_back(Ms(Now() - t));
      // A stopped request may be answered with the bare error number or with a text, known by one
      // word in it; both forms count alike. Any other reply, "(failed)" included, counts as not
      // stopped, and the first such reply is kept for the report.
      if (reply == std::to_string(kDbeErrTimeLimit) || reply.find(trwire::Ru("дольше")) != std::string::npos)
        byTime_++;
      else if (reply == std::to_string(kDbeErrNoMemory) || reply.find(trwire::Ru("памяти")) != std::string::npos)
        byMemory_++;
      else if (!answers_.failed++)
        answers_.firstFailure = reply;
    }
  }
  std::string Report() override {
    return "hostile requests answered: " + std::to_string(answers_.ms.size()) + ", stopped at the time limit " +
           std::to_string(byTime_) + ", at the memory limit " + std::to_string(byMemory_) + ", not stopped " +
           std::to_string(answers_.failed) + " " + answers_.firstFailure + "\ntheir time " + Figures(answers_);
  }

 private:
  // Borrowed from HostileScenarios. Only this object's thread may use it during the scenario,
  // since a Link has a single connection.
  Link* link_;
  int port_;
  std::vector<std::string> request_;
  Sample answers_;
  int byTime_ = 0, byMemory_ = 0;
};

// Idle connections from 138 loopback addresses, 8 each, each opened again
// as soon as the server drops it.
class IdleFlood : public Hostile {
 public:
  explicit IdleFlood(int port) : port_(port) {}
  void Run(std::atomic<bool>& stop) override {
    // 138 * 8 = 1,104 slots; slot i always uses address number i / 8, so the last one, 1,103, has
    // number 137.
    std::vector<SOCKET> open(kAddresses * 8, INVALID_SOCKET);
    while (!stop) {
      for (size_t i = 0; i < open.size() && !stop; ++i) {
        if (open[i] != INVALID_SOCKET) {
          // Still held by the server? A dropped one reads its end.
          fd_set set;
          FD_ZERO(&set);
          FD_SET(open[i], &set);
          timeval tv{0, 0};
          // The zero timeout makes this a poll: 0 means nothing has arrived and the connection is
          // still held, so the slot is left alone. Winsock ignores the first argument.
          if (select(0, &set, nullptr, nullptr, &tv) == 0) continue;
          closesocket(open[i]);
        }
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7F000002 + (uint32_t)(i / 8));
        // Binding before connecting sets the source address the server sees. The port stays 0, so
        // the system picks a free one for each connection.
        bind(s, (sockaddr*)&local, sizeof local);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons((u_short)port_);
        connect(s, (sockaddr*)&addr, sizeof addr);
        open[i] = s;
        opened_++;
      }
      // One short pause per sweep over all the slots, not per connection.
      Sleep(1);
    }
    // Closed at the end so that the next scenario does not start with these connections still
    // open.
    for (SOCKET s : open)
      if (s != INVALID_SOCKET) closesocket(s);
  }
  std::string Report() override { return "idle connections opened: " + std::to_string(opened_); }

 private:
  static constexpr int kAddresses = 138;
  int port_;
  long opened_ = 0;
};

// Connection after connection (kFloods of them), each sending more lock
// requests than one connection may hold, all at once.
class LockFlood : public Hostile {
 public:
  LockFlood(int port, std::string secret, std::string folder, HANDLE server)
      : port_(port), secret_(secret), folder_(folder), server_(server) {}
  void Run(std::atomic<bool>& stop) override {
    // The reading before the first flood, against which the later ones are compared.
    memory_.push_back(CommittedBytes(server_));
    while (!stop && rounds_ < kFloods) {
      trwire::SessionSeal seal;
      SOCKET s = Proven(port_, secret_, &seal);
      std::string burst;
      // Each request names a different id, so the server is asked for 12,000 separate locks and
      // not for one lock repeatedly. The zero byte ends each frame.
      for (int id = 1; id <= kLocks; ++id) {
        burst += seal.Seal(trwire::JoinFields({"LOCK", folder_, "Flood", "PROVOD", std::to_string(id)}), false);
        burst += '\0';
      }
      // Sent from a second thread while this one takes the answers. If one thread sent everything
      // first, both sides could block: the server with answers nobody reads, this side with
      // requests nobody takes.
      std::thread sending([&] { send(s, burst.data(), (int)burst.size(), 0); });
      trwire::FrameReader reader(s);
      int granted = 0;
      std::string frame, reply;
      for (int i = 0; i < kLocks; ++i) {
        // A timeout, a closed connection or a frame that does not open ends the reading early. The
        // flag is false for what this side seals and true for what it receives.
        if (reader.Next(&frame, 4096, 30000, 30000) != trwire::RecvResult::Frame || !seal.Open(frame, true, &reply))
          break;
        // refusal_ keeps the last answer other than OK, so the report shows how the server turned
        // the surplus down.
        if (reply == "OK") granted++;
        else refusal_ = reply;
      }
      // The thread uses burst and the socket by reference, so it has to end before either goes
      // away.
      sending.join();
      closesocket(s);
      rounds_++;
      most_ = std::max(most_, granted);
      Sleep(200);  // the server sees the end and lets the locks go
      memory_.push_back(CommittedBytes(server_));
    }
  }
  // Holds the scenario open past its time until all six floods are over. The last memory reading
  // comes after the count reaches six, but the thread is joined before Report uses it.
  bool Done() override { return rounds_ >= kFloods; }
  std::string Report() override {
    std::string line = "lock floods of " + std::to_string(kLocks) + " requests: " + std::to_string(rounds_) +
                       ", granted to one connection at most " + std::to_string(most_) + ", then: " + refusal_ +
                       "\nserver's committed MB before the floods and after each:";
    // Shifting by 20 bits turns bytes into whole megabytes: 52,428,800 becomes 50.
    for (size_t m : memory_) line += " " + std::to_string(m >> 20);
    return line;
  }

 private:
  static constexpr int kFloods = 6;
  static constexpr int kLocks = 12000;
  int port_;
  std::string secret_, folder_;
  HANDLE server_;
  // Atomic because Done reads it from the workstation's thread while Run counts.
  std::atomic<int> rounds_{0};
  int most_ = 0;
  std::string refusal_;
  std::vector<size_t> memory_;
};

// One is made for each scenario, so the samples start empty, while the link and the engine's
// database are borrowed and carried from one scenario to the next.
struct Workstation {
  Link* link;
  int port;
  std::string folder;
  DbeDatabase* own;  // its own engine on the same folder
  bool fresh;        // a new connection for every exchange
  std::map<std::string, Sample> samples;

  // The call leaves its reply in failure whether it succeeds or not, and the result decides if it
  // is used. Only successes are timed; of the failures the first text is kept and the others are
  // counted.
  void Time(const char* what, const std::function<bool(std::string*)>& call) {
    LONGLONG t = Now();
    std::string failure;
    bool ok = call(&failure);
    Sample& s = samples[what];
    if (ok) s.ms.push_back(Ms(Now() - t));
    else if (!s.failed++) s.firstFailure = failure;
  }
  std::string Ask(const std::vector<std::string>& fields) {
    // Ask runs inside Time, so the cost of ending the old connection and opening a new one is part
    // of the latency.
    if (fresh) link->Fresh();
    return link->Ask(port, fields);
  }
  void Round() {
    std::string id;
    Time("GETAUTOINC", [&](std::string* why) {
      *why = id = Ask({"GETAUTOINC", folder, "Honest"});
      return atoi(id.c_str()) > 0;
    });
    // The other requests are all built on this identifier, so without one the round ends here and
    // they are not counted as failed.
    if (atoi(id.c_str()) <= 0) return;
    Time("LOCK", [&](std::string* why) { return (*why = Ask({"LOCK", folder, "Honest", "HOZOP", id})) == "OK"; });
    // The release sends 0 where the taking sent the identifier, and the identifier one field
    // later.
    Time("LOCK release", [&](std::string* why) {
      return (*why = Ask({"LOCK", folder, "Honest", "HOZOP", "0", id})) == "OK";
    });
    Time("EXECSQL INSERT", [&](std::string* why) {
      *why = Ask({"EXECSQL", folder, "Honest", "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + id + ", 'honest')"});
      return *why == "0";
    });
    // Updates the row just inserted through the server, but through this process's engine, so both
    // engines work on the same table files in turn.
    Time("own engine UPDATE", [&](std::string* why) {
      std::string sql = "UPDATE HOZOP SET NAME = 'own' WHERE OPER_NUMB = " + id;
      DbeResult r = DbeSqlExecDirect(own, sql.c_str(), nullptr);
      *why = std::to_string(r);
      return r == kDbeOk;
    });
  }
};

void HostileScenarios(const std::string& dir, int seconds) {
  std::string db = dir + "\\hostile";
  CreateDirectoryA(db.c_str(), nullptr);
  const std::string secret = "bench secret";
  // The accounting table of operations: 400 rows.
  DbeInit();
  DbeSetLockRetry(3000);  // as the program's default LockRetryTime of 3 s
  DbeDatabase* own = nullptr;
  DbeOpenDatabase(false, &own);
  DbeSetDirectory(own, db.c_str());
  DbeSqlExecDirect(own, "CREATE TABLE HOZOP (OPER_NUMB INTEGER, NAME CHAR(40), PRIMARY KEY (OPER_NUMB))", nullptr);
  // These rows fix the size of the joins below: four tables of 400 rows give 400^4 =
  // 25,600,000,000 combinations.
  for (int id = 1; id <= 400; ++id) {
    std::string sql = "INSERT INTO HOZOP (OPER_NUMB, NAME) VALUES (" + std::to_string(id) + ", 'operation " +
                      std::to_string(id) + " of the journal')";
    DbeSqlExecDirect(own, sql.c_str(), nullptr);
  }
  // A server with a secret: the flood's connections are strangers.
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // Bound with port 0, the probe gets a free port from the system. It is closed again so that the
  // server can bind the port itself.
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, (sockaddr*)&addr, sizeof addr);
  int len = sizeof addr;
  getsockname(probe, (sockaddr*)&addr, &len);
  closesocket(probe);
  int port = ntohs(addr.sin_port);
  std::string ini = dir + "\\trsrv_hostile.ini";
  FILE* f = fopen(ini.c_str(), "w");
  fprintf(f, "[Server]\nAddress=127.0.0.1\nPort=%d\nSecret=%s\n[Roots]\nRoot1=%s\n", port, secret.c_str(), db.c_str());
  fclose(f);
  std::string cmd = "\"" + SelfFolder() + "\\trsrv.exe\" \"" + ini + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  // Invalid standard handles keep the server's output out of the printed tables.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION server{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &server)) {
    printf("trsrv.exe did not start\n");
    return;
  }
  // Two copies of the library, because the hostile one is used on the worker thread while the
  // honest one is used on this thread.
  Link honest(dir, "honest", secret), bad(dir, "hostile", secret);
  std::string calc = "HOZOP:OPER_NUMB.";
  // Tries up to 100 times, 100 ms apart, until the server answers. The same request prepares the
  // counter from which the workstation takes its identifiers.
  for (int i = 0; i < 100 && honest.Ask(port, {"CALCAUTOINC", db, "Honest", calc}) == "(failed)"; ++i) Sleep(100);
  // There is no condition between the tables, so the join yields every combination of rows.
  const std::string join4 = "SELECT a.OPER_NUMB, b.OPER_NUMB, c.NAME, d.NAME FROM HOZOP a, HOZOP b, HOZOP c, HOZOP d";
  // make is called when its scenario begins, so a hostile client exists only during its own turn;
  // null means none. The two scenarios without one are the baselines, one for a kept connection
  // and one for a new connection per exchange.
  struct Scenario {
    const char* name;
    bool fresh;
    std::function<std::unique_ptr<Hostile>()> make;
  } scenarios[] = {
      {"no hostile client", false, [] { return std::unique_ptr<Hostile>(); }},
      {"SAVERESULT of a four-way join", false,
       [&] {
         return std::make_unique<HeavyRequests>(
             &bad, port, std::vector<std::string>{"SAVERESULT", db, "Hostile", join4, db + "\\HEAVY.DB", "PARADOX"});
       }},
      {"SAVERESULT of a four-way join with ORDER BY", false,
       [&] {
         return std::make_unique<HeavyRequests>(
             &bad, port, std::vector<std::string>{"SAVERESULT", db, "Hostile", join4 + " ORDER BY d.NAME, c.NAME"});
       }},
      {"EXECSQL over a four-way join", false,
       [&] {
         // The identifiers are all positive, so the sum is never below 0 and nothing is deleted,
         // yet the condition has to be tried on the combinations.
         return std::make_unique<HeavyRequests>(
             &bad, port,
             std::vector<std::string>{"EXECSQL", db, "Hostile",
                                      "DELETE FROM HOZOP WHERE OPER_NUMB IN (SELECT a.OPER_NUMB FROM HOZOP a, HOZOP b, "
                                      "HOZOP c, HOZOP d WHERE a.OPER_NUMB + b.OPER_NUMB + c.OPER_NUMB + d.OPER_NUMB < 0)"});
       }},
      {"no hostile client, a new connection per exchange", true, [] { return std::unique_ptr<Hostile>(); }},
      {"idle connections from 138 addresses, a new connection per exchange", true,
       [&] { return std::make_unique<IdleFlood>(port); }},
      {"floods of locks, connection after connection", false,
       [&] { return std::make_unique<LockFlood>(port, secret, db, server.hProcess); }},
  };
  printf("\nan honest workstation (a secret set) while a hostile client works, %d s each; ms:\n", seconds);
  for (Scenario& sc : scenarios) {
    std::unique_ptr<Hostile> hostile = sc.make();
    std::atomic<bool> stop{false};
    size_t peak = CommittedBytes(server.hProcess);
    std::thread worker;
    if (hostile) worker = std::thread([&] { hostile->Run(stop); });
    Workstation ws{&honest, port, db, own, sc.fresh, {}};
    // Seconds(1) is the length of one tick, so the division gives ticks: at 10,000,000 ticks per
    // second, 8 s become about 80,000,000.
    LONGLONG end = Now() + (LONGLONG)(seconds / Seconds(1));
    // A round once begun is finished, and a hostile client that is not Done prolongs the scenario
    // beyond the given seconds.
    while (Now() < end || (hostile && !hostile->Done())) {
      ws.Round();
      peak = std::max(peak, CommittedBytes(server.hProcess));
    }
    // The thread uses both stop and hostile, so it is joined before the report and before they go
    // out of scope. A heavy request under way must first be answered, which can take a while.
    stop = true;
    if (worker.joinable()) worker.join();
    printf("\n%s (server's committed memory at most %zu MB)\n", sc.name, peak >> 20);
    printf("| request | median | p99 | max | done | failed |\n|---|---|---|---|---|---|\n");
    for (auto& [what, sample] : ws.samples) {
      printf("| %s %s\n", what.c_str(), Figures(sample).c_str());
      if (sample.failed) printf("  first failure: %s\n", sample.firstFailure.c_str());
    }
    if (hostile) printf("%s\n", hostile->Report().c_str());
  }
  TerminateProcess(server.hProcess, 0);
  // Termination is not immediate; waiting makes sure the process has let go of its files in the
  // folder that main removes.
  WaitForSingleObject(server.hProcess, INFINITE);
  CloseHandle(server.hProcess);
  CloseHandle(server.hThread);
  DbeCloseDatabase(own);
  DbeExit();

  // A program in the server's place that says "OK" to everything.
  SOCKET fake = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The rest of addr still holds the loopback address from the probe; port 0 asks for a new free
  // port.
  addr.sin_port = 0;
  bind(fake, (sockaddr*)&addr, sizeof addr);
  len = sizeof addr;
  getsockname(fake, (sockaddr*)&addr, &len);
  listen(fake, 4);
  int fakePort = ntohs(addr.sin_port);
  // Serves a single connection and answers frame after frame until the other side leaves or stays
  // silent for 5 seconds.
  std::thread answering([fake] {
    SOCKET s = accept(fake, nullptr, nullptr);
    trwire::FrameReader reader(s);
    std::string frame;
    while (reader.Next(&frame, 4096, 5000, 5000) == trwire::RecvResult::Frame && trwire::SendFrame(s, "OK")) {
    }
    closesocket(s);
  });
  LONGLONG t = Now();
  // The honest link has the secret, and this peer never proves that it knows it. A successful
  // connect is therefore printed as TRUSTED.
  bool taken = honest.Connect(fakePort);
  double ms = Ms(Now() - t);
  // Closing the listening socket also ends an accept still waiting, so the join below cannot hang
  // if no connection came.
  closesocket(fake);
  answering.join();
  printf("\na program that answers \"OK\" to everything: %s in %.1f ms: %s\n", taken ? "TRUSTED" : "refused", ms,
         honest.LastError().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Clients starts this same program as its child processes. The test comes first, so a child
  // makes no folder and starts no server.
  if (argc == 7 && std::string(argv[1]) == "client") return Client(atoi(argv[2]), argv[3], atoi(argv[4]), argv[5], argv[6]);
  int count = argc > 1 ? atoi(argv[1]) : 2000;
  int seconds = argc > 2 ? atoi(argv[2]) : 8;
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
  // No Secret line here, unlike the server of HostileScenarios; the first request below is sent as
  // plain text without a handshake.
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
  // The raw connect below is tried only once, so the server gets a fixed time to begin listening.
  Sleep(1500);
  // The first request starts the counter.
  std::string calc = "CALCAUTOINC" + kSep + db + kSep + "bench" + kSep + "HOZOP:OPER_NUMB.";
  {
    SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    addr.sin_port = htons((u_short)port);
    connect(c, (sockaddr*)&addr, sizeof addr);
    // One byte more than the text is sent: the terminating zero, which ends the frame. Waiting for
    // the answer has the counter ready before the first client asks.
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
    // Uniqueness is gathered over all three runs, while best keeps only the fastest; seconds == 0
    // marks that no run has been kept yet.
    bool unique = true;
    for (int i = 0; i < 3; ++i) {
      // The running round number gives every run its own event name and output files, so old
      // results are not read again.
      Run r = Clients(port, db, clients, count, round++);
      unique = unique && r.unique && r.handedOut == clients * count;
      if (best.seconds == 0 || r.seconds < best.seconds) best = r;
    }
    printf("| %d | %d | %.3f | %.0f | %s |\n", clients, best.handedOut, best.seconds, best.handedOut / best.seconds,
           unique ? "yes" : "NO");
    bench::Expect(unique, "every identifier handed out, each once");
  }
  // The server is gone before the engine's inserts are timed, so the two do not compete for the
  // machine.
  TerminateProcess(server.hProcess, 0);
  WaitForSingleObject(server.hProcess, INFINITE);
  printf("engine: single-row INSERT statements, each its own transaction: %.0f per second\n",
         EngineInsertsPerSecond(dir, 2000));
  HostileScenarios(dir, seconds);
  // By now HostileScenarios has returned and its links have freed their copies of the library,
  // which Windows would not delete while loaded.
  std::string rm = "cmd /c rmdir /s /q \"" + dir + "\"";
  system(rm.c_str());
  return bench::Outcome();
}
