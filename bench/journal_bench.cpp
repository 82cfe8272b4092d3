// Identifiers handed out by the change journal on a database folder shared by
// several processes, beside the engine's own insert rate. Prints figures and
// the rate of four workstations at once against one alone (goal: at least 1);
// fails when a workstation got no identifier or two got the same one.
//   journal_bench [--size N]   (N identifiers per case and workstation, 500 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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

bool TakeIdentifiers(int count, std::vector<int32_t>* ids = nullptr) {
  for (int i = 0; i < count; ++i) {
    int32_t id = PostEventAndWait(PStr("BENCH"), true);
    if (id < 0) return false;
    if (ids) ids->push_back(id);
  }
  return true;
}

std::string IdsFile(const std::string& folder, const std::string& user) { return folder + "\\ids_" + user; }

// Another workstation: takes its identifiers once the start file appears and
// leaves them in a file of its own for the check.
int Child(const std::string& folder, const char* user, int count) {
  TSession s;
  if (!StartDbEngine() || !s.Open(folder, user)) return 2;
  while (GetFileAttributesA((folder + "\\go").c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(5);
  std::vector<int32_t> ids;
  bool ok = TakeIdentifiers(count, &ids);
  s.Close();
  CloseDbEngine();
  FILE* f = fopen(IdsFile(folder, user).c_str(), "wb");
  ok = f && fwrite(ids.data(), sizeof(int32_t), ids.size(), f) == ids.size() && ok;
  if (f) fclose(f);
  return ok ? 0 : 1;
}

// Whether the workstations got count identifiers each, no two the same.
bool AllDistinct(const std::string& folder, int n, int count) {
  std::set<int32_t> all;
  for (int i = 0; i < n; ++i) {
    std::string name = IdsFile(folder, "ws" + std::to_string(i));
    FILE* f = fopen(name.c_str(), "rb");
    if (!f) return false;
    int32_t id;
    int got = 0;
    while (fread(&id, sizeof id, 1, f) == 1) {
      all.insert(id);
      ++got;
    }
    fclose(f);
    DeleteFileA(name.c_str());
    if (got != count) return false;
  }
  return all.size() == size_t(n) * count;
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
  double alone = count / (Now() - t0);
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

  double together = 0;
  for (int n : {2, 4}) {
    double seconds = Workstations(folder, n, count, ok);
    bench::Expect(!ok || AllDistinct(folder, n, count), "every workstation's identifiers, none twice");
    std::string name = "journal identifiers, " + std::to_string(n) + " workstations at once";
    Report(name.c_str(), n * count, seconds, ok);
    together = n * count / seconds;
  }
  printf("  4 workstations at once against one alone: %.2f (goal: at least 1)\n", together / alone);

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
