// Another workstation's session for the engine's tests.
//   lock <folder> <user> <table> <key>         locks the record with that key, then waits to be killed
//   tablelock <folder> <user> <table>          takes the table's write lock, then waits to be killed
//   open <folder> <user> <table>               opens the table, then waits to be killed
//   persist <folder> <user> <table>            takes the persistent exclusive lock, then waits to be killed
//   insert <folder> <user> <table> <n> <base>  inserts n records with keys base, base+1, ...
// A waiting command writes "<folder>\ready_<user>" once it holds its lock.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbengine/DbEngine.h"

static int Ready(const std::string& folder, const std::string& user) {
  HANDLE h = CreateFileA((folder + "\\ready_" + user).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  WaitForSingleObject(GetCurrentProcess(), INFINITE);  // until killed
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string cmd = argv[1], folder = argv[2], user = argv[3], table = argv[4];
  DbeDatabase* db = nullptr;
  if (DbeInit() || DbeSetNetUserName(user.c_str()) || DbeOpenDatabase(false, &db) ||
      DbeSetDirectory(db, folder.c_str()))
    return 3;
  if (cmd == "persist") return DbeAcqPersistTableLock(db, table.c_str()) ? 5 : Ready(folder, user);
  DbeOpenArgs args;
  std::string index = table + ".PX";
  args.indexName = index.c_str();
  DbeCursor* c = nullptr;
  if (DbeOpenTable(db, table.c_str(), args, &c)) return 4;
  std::vector<DbeFieldDesc> fields;
  DbeGetFieldDescs(c, &fields);
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);
  if (cmd == "lock" && argc == 6) {
    int32_t key = atoi(argv[5]);
    DbePutField(c, 1, buf.data(), &key);
    if (DbeSetToKey(c, DbeSearch::Eq, 1, 0, buf.data()) || DbeGetNextRecord(c, true, buf.data(), nullptr)) return 5;
    return Ready(folder, user);
  }
  if (cmd == "open") return Ready(folder, user);
  if (cmd == "tablelock") {
    if (DbeAcqTableLock(c)) return 5;
    return Ready(folder, user);
  }
  if (cmd == "insert" && argc == 7) {
    int n = atoi(argv[5]), base = atoi(argv[6]);
    for (int i = 0; i < n; i++) {
      DbeInitRecord(c, buf.data());
      int32_t key = base + i;
      DbePutField(c, 1, buf.data(), &key);
      std::string text = user + " " + std::to_string(i);
      DbePutField(c, 2, buf.data(), text.c_str());
      if (DbeResult r = DbeInsertRecord(c, false, buf.data())) {
        fprintf(stderr, "insert %d failed: %u\n", key, r);
        return 6;
      }
    }
    DbeCloseCursor(c);
    DbeCloseDatabase(db);
    DbeExit();
    return 0;
  }
  return 2;
}
