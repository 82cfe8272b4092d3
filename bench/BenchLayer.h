#pragma once
// Shared by the benchmarks that go through the table layer: a clock, a
// database folder of their own with the engine and the table layer started on
// it, and a table filled straight through the engine.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "core/IniFile.h"
#include "database/DbEngineCalls.h"
#include "database/TDbTable.h"

namespace bench {

// The number after "--size" on the command line, at least minimum; fallback
// without one.
inline int SizeArg(int argc, char** argv, int fallback, int minimum) {
  int size = fallback;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--size") == 0) size = std::max(atoi(argv[i + 1]), minimum);
  return size;
}

inline double Now() {
  static const LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return (double)t.QuadPart / (double)freq.QuadPart;
}

// Seconds of processor time this thread has used (user and kernel), in steps
// of the system's clock tick (10 ms under Wine): time measured this way is
// not stretched by other programs on a shared machine. Measure spans of half
// a second or more with it.
inline double ThreadCpu() {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& f) {
    return (double)(((unsigned long long)f.dwHighDateTime << 32) | f.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// A fresh folder in TEMP named by tag and process, the table layer open on
// it; everything in it is deleted at the end.
class LayerFolder {
 public:
  explicit LayerFolder(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + tag + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    Ini() = folder + "\\bench.ini";
    TAppIniNames names;
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = Ini();
      return true;
    };
    SetAppIniNames(names);
    ok = StartDbEngine() && OpenDbHandle(db, PStr(folder), false);
  }
  ~LayerFolder() {
    if (db) CloseDbHandle(db);
    CloseDbEngine();
    SetAppIniNames(TAppIniNames());
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          DeleteFileA((folder + "\\" + found.cFileName).c_str());
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
  }
  LayerFolder(const LayerFolder&) = delete;
  LayerFolder& operator=(const LayerFolder&) = delete;

  std::string folder;
  DbeDatabase* db = nullptr;
  bool ok = false;

 private:
  static std::string& Ini() {
    static std::string name;
    return name;
  }
};

// A table class whose one index is its key, the first field, unique.
template <class Base>
class KeyIndexed : public Base {
 public:
  using Base::Base;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) override {
    if (i != 0) return false;
    field = 1;
    unique = true;
    return true;
  }
};

// Rows 1..n of a table straight through the engine under one table write
// lock; put(cursor, buffer, i) fills row i into the cleared buffer.
template <class Put>
bool FillTable(DbeDatabase* db, const char* table, int rows, Put put) {
  DbeCursor* c = nullptr;
  if (DbeOpenTable(db, table, DbeOpenArgs(), &c) != 0) return false;
  std::vector<uint8_t> buf;
  bool ok = AllocRecordBuffer(c, buf) && DbeAcqTableLock(c) == 0;
  for (int32_t i = 1; ok && i <= rows; ++i) {
    DbeInitRecord(c, buf.data());
    ok = put(c, buf.data(), i) && DbeInsertRecord(c, false, buf.data()) == 0;
  }
  if (DbeRelTableLock(c) != 0) ok = false;
  DbeCloseCursor(c);
  return ok;
}

// Rows through the table object's own record writer, under one table lock.
template <class Make>
bool Bulk(TDbTable* t, int n, Make make) {
  SetCursorMode(t, true);
  DbeCursor* c = GetMainCursor(t);
  std::vector<uint8_t> buf;
  bool ok = c && AllocRecordBuffer(c, buf) && DbeAcqTableLock(c) == 0;
  for (int i = 0; ok && i < n; ++i) {
    std::unique_ptr<TDbRecord> r(make(i));
    if (!r) continue;
    DbeInitRecord(c, buf.data());
    TRecordContext ctx{buf.data(), c, kModeFreshBuffer, nullptr};
    ok = r->PutFields(t, ctx) && DbeInsertRecord(c, false, buf.data()) == 0;
  }
  if (c && DbeRelTableLock(c) != 0) ok = false;
  SetCursorMode(t, false);
  return ok;
}

}  // namespace bench
