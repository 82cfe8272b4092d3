// Another workstation's session for the engine's tests.
//   lock <folder> <user> <table> <key>         locks the record with that key, then waits to be killed
//   lockat <folder> <user> <table> <n>...     locks the n-th records in the main order (n rising), then waits
//   tablelock <folder> <user> <table>          takes the table's write lock, then waits to be killed
//   waitlock <folder> <user> <table>           tries for the table's write lock every 20 ms until it
//                                              has it, then waits to be killed
//   open <folder> <user> <table>               opens the table, then waits to be killed
//   openx <folder> <user> <table>              opens the table exclusively, then waits to be killed
//   openplain <folder> <user> <table>          opens the table without index (a .DBF), then waits
//   persist <folder> <user> <table>            takes the persistent exclusive lock, then waits to be killed
//   insert <folder> <user> <table> <n> <base>  inserts n records with keys base, base+1, ...
//   batch <folder> <user> <table> <n> <base> [<other>]
//                                              takes the table's write lock, inserts n records of 250
//                                              characters (one open batch), then waits to be killed;
//                                              <other> is opened before and not written
//   readhold <folder> <user> <table> <other>   under the write lock of <other>, inserts into it and
//                                              reads <table> in the same batch, then waits to be killed
//   pairs <folder> <user> <table> <other> <crash>
//                                              commits one record in each table in one batch; the
//                                              process crashes at file operation <crash> of the commit
//   rounds <folder> <user> <table> <other> <first>
//                                              round i = first, first+1, ... until killed: under the
//                                              write lock of <table>, one record i in it and three
//                                              records 10i..10i+2 in <other>, the other table first
//                                              in odd rounds; writes the ready file once both are open
//   churn <folder> <user> <table> <n> <base>   n times: inserts key base+2i, deletes key base+2(i-1)
//   append <folder> <user> <table> <n>         appends n records (number i, the user's name) to a table without index
//   delete <folder> <user> <table> <key>       deletes the record with that key
// A waiting command writes "<folder>\ready_<user>" once it holds its lock; the
// same command with "try" before it ("trylock", "tryopenx" ...) ends with 0 instead.
// The table is named as given, relative to the folder or with a path.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbengine/DbEngine.h"

static bool Put(DbeCursor* c, std::vector<uint8_t>& buf, int32_t key, const std::string& text) {
  DbeInitRecord(c, buf.data());
  return DbePutField(c, 1, buf.data(), &key) == 0 && DbePutField(c, 2, buf.data(), text.c_str()) == 0;
}

static bool gTry = false;

static int Ready(const std::string& folder, const std::string& user) {
  if (gTry) return 0;
  HANDLE h = CreateFileA((folder + "\\ready_" + user).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(h);
  WaitForSingleObject(GetCurrentProcess(), INFINITE);  // until killed
  return 0;
}

static DbeCursor* OpenKeyed(DbeDatabase* db, const std::string& table, std::vector<uint8_t>* buf) {
  DbeOpenArgs args;
  std::string index = table + ".PX";
  args.indexName = index.c_str();
  DbeCursor* c = nullptr;
  if (DbeOpenTable(db, table.c_str(), args, &c)) return nullptr;
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  buf->assign(props.recordSize, 0);
  return c;
}

static int TwoTables(DbeDatabase* db, const std::string& cmd, const std::string& folder, const std::string& user,
                     const std::string& table, const std::string& other, int crash) {
  std::vector<uint8_t> tb, ob;
  DbeCursor* t = OpenKeyed(db, table, &tb);
  DbeCursor* o = OpenKeyed(db, other, &ob);
  if (!t || !o) return 4;
  if (cmd == "rounds") {
    HANDLE h = CreateFileA((folder + "\\ready_" + user).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    for (int i = crash;; i++) {
      if (DbeAcqTableLock(t)) return 5;
      for (int part = 0; part < 2; part++) {
        if ((part == 0) == (i % 2 == 1)) {
          for (int k = 0; k < 3; k++)
            if (!Put(o, ob, i * 10 + k, user) || DbeInsertRecord(o, false, ob.data())) return 6;
        } else if (!Put(t, tb, i, user) || DbeInsertRecord(t, false, tb.data())) {
          return 6;
        }
      }
      if (DbeRelTableLock(t)) return 7;
    }
  }
  if (cmd == "readhold") {
    if (DbeAcqTableLock(o) || !Put(o, ob, 900000, user) || DbeInsertRecord(o, false, ob.data())) return 5;
    if (DbeSetToBegin(t) || DbeGetNextRecord(t, false, tb.data(), nullptr)) return 6;
    return Ready(folder, user);
  }
  if (DbeAcqTableLock(t)) return 5;
  if (!Put(t, tb, 10, user) || DbeInsertRecord(t, false, tb.data())) return 6;
  if (!Put(o, ob, 10, user) || DbeInsertRecord(o, false, ob.data())) return 6;
  DbeInjectFault(DbeFault::Crash, crash, true);
  return DbeRelTableLock(t) ? 7 : 0;
}

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string cmd = argv[1], folder = argv[2], user = argv[3], table = argv[4];
  if (cmd.rfind("try", 0) == 0) {
    gTry = true;
    cmd = cmd.substr(3);
  }
  DbeDatabase* db = nullptr;
  if (DbeInit() || DbeSetNetUserName(user.c_str()) || DbeOpenDatabase(false, &db) ||
      DbeSetDirectory(db, folder.c_str()))
    return 3;
  if (cmd == "persist") return DbeAcqPersistTableLock(db, table.c_str()) ? 5 : Ready(folder, user);
  if (cmd == "create" && argc == 6) {  // a table made by a program that stops after that many writes
    DbeTableDesc d;
    d.name = table;
    d.fields.resize(1);
    snprintf(d.fields[0].name, sizeof d.fields[0].name, "NUM");
    d.fields[0].type = kFldInt32;
    DbeInjectFault(DbeFault::Crash, atoi(argv[5]), true);
    return DbeCreateTable(db, false, d) ? 6 : 0;
  }
  if ((cmd == "readhold" || cmd == "pairs" || cmd == "rounds") && argc >= 6) return TwoTables(db, cmd, folder, user, table, argv[5],
                                                                          argc > 6 ? atoi(argv[6]) : 0);
  DbeOpenArgs args;
  std::string index = table + ".PX";
  if (cmd != "append" && cmd != "openplain") args.indexName = index.c_str();
  args.exclusive = cmd == "openx";
  DbeCursor* c = nullptr;
  if (DbeResult r = DbeOpenTable(db, table.c_str(), args, &c)) {
    fprintf(stderr, "%s: opening %s failed: %u\n", cmd.c_str(), table.c_str(), unsigned(r));
    return 4;
  }
  std::vector<DbeFieldDesc> fields;
  DbeGetFieldDescs(c, &fields);
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);
  if ((cmd == "lock" || cmd == "delete") && argc == 6) {
    int32_t key = atoi(argv[5]);
    DbePutField(c, 1, buf.data(), &key);
    if (DbeSetToKey(c, DbeSearch::Eq, 1, 0, buf.data()) || DbeGetNextRecord(c, cmd == "lock", buf.data(), nullptr))
      return 5;
    if (cmd == "delete") return DbeDeleteRecord(c, nullptr) ? 6 : 0;
    return Ready(folder, user);
  }
  if (cmd == "lockat" && argc >= 6) {
    // The n-th records (from 1, rising) in the table's main order: for tables keyed by more than one field.
    if (DbeSetToBegin(c)) return 5;
    int at = 0;
    for (int i = 5; i < argc; i++)
      for (int n = atoi(argv[i]); at < n;)
        if (DbeGetNextRecord(c, ++at == n, buf.data(), nullptr)) return 5;
    return Ready(folder, user);
  }
  if (cmd == "open" || cmd == "openx" || cmd == "openplain") return Ready(folder, user);
  if (cmd == "tablelock") {
    if (DbeAcqTableLock(c)) return 5;
    return Ready(folder, user);
  }
  if (cmd == "waitlock") {
    for (int tries = 0; DbeAcqTableLock(c); tries++) {
      if (tries > 6000) return 5;
      Sleep(20);
    }
    return Ready(folder, user);
  }
  if (cmd == "batch" && argc >= 7) {
    std::vector<uint8_t> ob;
    if (argc > 7 && !OpenKeyed(db, argv[7], &ob)) return 4;  // open, not written
    if (DbeAcqTableLock(c)) return 5;
    int n = atoi(argv[5]), base = atoi(argv[6]);
    for (int i = 0; i < n; i++) {
      int32_t key = base + i;
      if (!Put(c, buf, key, std::string(250, (char)('a' + i % 26))) || DbeInsertRecord(c, false, buf.data())) return 6;
    }
    return Ready(folder, user);
  }
  if (cmd == "churn" && argc == 7) {
    int n = atoi(argv[5]), base = atoi(argv[6]);
    for (int i = 0; i < n; i++) {
      DbeInitRecord(c, buf.data());
      int32_t key = base + 2 * i;
      DbePutField(c, 1, buf.data(), &key);
      DbePutField(c, 2, buf.data(), "churn");
      if (DbeInsertRecord(c, false, buf.data())) return 6;
      if (i == 0) continue;
      key -= 2;
      DbePutField(c, 1, buf.data(), &key);
      if (DbeSetToKey(c, DbeSearch::Eq, 1, 0, buf.data()) || DbeGetNextRecord(c, false, buf.data(), nullptr) ||
          DbeDeleteRecord(c, nullptr))
        return 7;
    }
    return 0;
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
  if (cmd == "append" && argc == 6) {
    int n = atoi(argv[5]);
    for (int i = 0; i < n; i++) {
      DbeInitRecord(c, buf.data());
      double number = i;
      DbePutField(c, 1, buf.data(), &number);
      DbePutField(c, 2, buf.data(), user.c_str());
      if (DbeResult r = DbeInsertRecord(c, false, buf.data())) {
        fprintf(stderr, "append %d failed: %u\n", i, r);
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
