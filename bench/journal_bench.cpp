// Identifiers handed out by the change journal on a database folder shared by
// several processes, beside the engine's own insert rate. Prints figures,
// asserts nothing.
//   journal_bench [--size N]   (N identifiers per case and workstation, 500 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "database/DbEngineCalls.h"
#include "database/TEventNetTable.h"

namespace {

class TBenchTable : public TDbTable {
 public:
  TBenchTable(DbeDatabase* db, uint16_t flags) : TDbTable(db, PStr("BENCH"), flags | tfQuietCreate) {
    KeyCursorNumber = 0;
  }
  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new TBenchRec;
    r->InitFields();
    r->InitFromCursor(this, c);
    return r;
  }
  TFieldDef* FieldDefs() override {
    TFieldDef* d = AddFieldDef("NAME", kFldZString, 30, nullptr);
    return AddFieldDef("ID", kFldInt32, 0, d, kFieldKey);
  }
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) override {
    if (i != 0) return false;
    field = 1;
    unique = true;
    return true;
  }
  class TBenchRec : public TDbRecord {
   public:
    bool PutFields(TDbTable* t, TRecordContext& c) override {
      return PutStrField(t, c, "NAME", PStr("row")) && TDbRecord::PutFields(t, c);
    }
  };
};

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) / double(f.QuadPart);
}

void Report(const char* name, int count, double seconds, bool ok) {
  bench::Expect(ok, name);
  printf("  %-58s %6d in %7.3f s  %8.0f /s%s\n", name, count, seconds, count / seconds, ok ? "" : "  FAILED");
}

struct TSession {
  DbeDatabase* db = nullptr;
  TEventNetTable* journal = nullptr;
  bool Open(const std::string& folder, const char* user) {
    DbeSetNetUserName(user);
    if (!OpenDbHandle(db, PStr(folder), false)) return false;
    journal = NewObj<TEventNetTable>(db, uint16_t(tfCursorMode));
    EventNetDb = journal;
    return journal != nullptr;
  }
  void Close() {
    EventNetDb = nullptr;
    delete journal;
    CloseDbHandle(db);
  }
};

bool TakeIdentifiers(int count) {
  for (int i = 0; i < count; ++i)
    if (PostEventAndWait(PStr("BENCH"), true) < 0) return false;
  return true;
}

// Another workstation: takes its identifiers once the start file appears.
int Child(const std::string& folder, const char* user, int count) {
  TSession s;
  if (!StartDbEngine() || !s.Open(folder, user)) return 2;
  while (GetFileAttributesA((folder + "\\go").c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(5);
  bool ok = TakeIdentifiers(count);
  s.Close();
  CloseDbEngine();
  return ok ? 0 : 1;
}

// Wall time of n workstations taking count identifiers each, all at once.
double Workstations(const std::string& folder, int n, int count, bool& ok) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  DeleteFileA((folder + "\\go").c_str());
  std::vector<HANDLE> children;
  for (int i = 0; i < n; ++i) {
    std::string cmd = std::string("\"") + exe + "\" --child \"" + folder + "\" ws" + std::to_string(i) + " " +
                      std::to_string(count);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      children.push_back(pi.hProcess);
    }
  }
  Sleep(3000);  // every child has opened the database
  double t0 = Now();
  HANDLE go = CreateFileA((folder + "\\go").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(go);
  ok = children.size() == size_t(n);
  for (HANDLE h : children) {
    DWORD code = 9;
    WaitForSingleObject(h, INFINITE);
    GetExitCodeProcess(h, &code);
    CloseHandle(h);
    ok = ok && code == 0;
  }
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  // A question about a busy journal is answered "go on waiting".
  SetModalScript([](const TModalRequest&) { return IDYES; });
  if (argc == 5 && strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], atoi(argv[4]));
  int count = 500;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--size") == 0) count = atoi(argv[i + 1]);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string folder = std::string(temp) + "trwjbench" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  TSession s;
  if (!StartDbEngine() || !s.Open(folder, "bench")) {
    printf("engine did not start\n");
    return 1;
  }
  printf("change journal: %d identifiers per case and workstation\n", count);

  // The engine's own: one insert at a time through the cursor, each committed.
  auto* own = NewObj<TBenchTable>(s.db, uint16_t(tfCursorMode));
  SetOwnIdMode(own, true);
  double t0 = Now();
  bool ok = own != nullptr;
  for (int i = 0; ok && i < count; ++i) {
    TBenchTable::TBenchRec r;
    r.InitFields();
    ok = own->Insert(&r) == 0;
  }
  Report("engine inserts, one at a time (own identifiers)", count, Now() - t0, ok);
  delete own;
  ExecSqlDirect(s.db, "DELETE FROM BENCH");

  WriteEventMarker(s.journal);
  t0 = Now();
  ok = TakeIdentifiers(count);
  Report("journal identifiers, one workstation", count, Now() - t0, ok);

  auto* table = NewObj<TBenchTable>(s.db, uint16_t(0));
  t0 = Now();
  ok = table != nullptr;
  for (int i = 0; ok && i < count; ++i) {
    TBenchTable::TBenchRec r;
    r.InitFields();
    ok = table->Insert(&r) == 0;
  }
  Report("inserts through the journal (identifier, INSERT, result)", count, Now() - t0, ok);
  delete table;

  for (int n : {2, 4}) {
    double seconds = Workstations(folder, n, count, ok);
    std::string name = "journal identifiers, " + std::to_string(n) + " workstations at once";
    Report(name.c_str(), n * count, seconds, ok);
  }

  s.Close();
  CloseDbEngine();
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do DeleteFileA((folder + "\\" + fd.cFileName).c_str());
    while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
  return bench::Outcome();
}
