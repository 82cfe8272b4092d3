// The engine's SQLite VFS: the system's own, with a seam that fails writes on
// request (tests of write errors and a full disk), and SQL functions of ours.
#include <cstring>

#include "dbengine/DbeInternal.h"
#include "dbengine/DbfKeyExpr.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {
struct FaultState {
  DbeFault fault = DbeFault::None;
  int after = 0;
  bool persistent = false;
} gFault;

sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gVfs;

struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* f) { return ((FaultFile*)f)->real; }

// SQLITE_OK to let the write go, else the error to answer. A crash ends the
// process on the spot, as a kill or a power cut would, with every lock it held.
int TakeFault() {
  if (gFault.fault == DbeFault::None || gFault.fault == DbeFault::LockRefused) return SQLITE_OK;
  if (gFault.after > 0) {
    gFault.after--;
    return SQLITE_OK;
  }
  if (gFault.fault == DbeFault::Crash) TerminateProcess(GetCurrentProcess(), 99);
  int rc = gFault.fault == DbeFault::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
  if (!gFault.persistent) gFault.fault = DbeFault::None;
  return rc;
}

int xClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), p, n, o); }
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  if (int rc = TakeFault()) return rc;
  return Real(f)->pMethods->xWrite(Real(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (int rc = TakeFault()) return rc == SQLITE_FULL ? SQLITE_IOERR_TRUNCATE : SQLITE_IOERR_TRUNCATE;
  return Real(f)->pMethods->xTruncate(Real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  if (int rc = TakeFault()) return rc == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
  return Real(f)->pMethods->xSync(Real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int xLock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

const sqlite3_io_methods kMethods = {1,     xClose,     xRead,       xWrite,         xTruncate,         xSync,
                                     xFileSize, xLock,  xUnlock,     xCheckReservedLock, xFileControl, xSectorSize,
                                     xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  FaultFile* ff = (FaultFile*)f;
  ff->real = (sqlite3_file*)(ff + 1);
  ff->base.pMethods = nullptr;
  int rc = gReal->xOpen(gReal, name, ff->real, flags, outFlags);
  if (ff->real->pMethods) ff->base.pMethods = &kMethods;
  return rc;
}

// Deleting a journal commits a file: a crash may come before or after it.
int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (gFault.fault == DbeFault::Crash) TakeFault();
  return gReal->xDelete(gReal, name, syncDir);
}

// upper() and lower() of SQLite know only ASCII; ours know Cyrillic too.
void CaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const char* text = (const char*)sqlite3_value_text(argv[0]);
  if (!text) {
    sqlite3_result_null(ctx);
    return;
  }
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, w.data(), n);
  if (sqlite3_user_data(ctx)) CharUpperW(w.data()); else CharLowerW(w.data());
  int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), -1, out.data(), m, nullptr, nullptr);
  sqlite3_result_text(ctx, out.c_str(), -1, SQLITE_TRANSIENT);
}
}  // namespace

void RegisterFaultVfs() {
  if (gReal) return;
  gReal = sqlite3_vfs_find(nullptr);
  // The system's own functions serve for everything but opening a file.
  gVfs = *gReal;
  gVfs.iVersion = 1;
  gVfs.szOsFile = (int)sizeof(FaultFile) + gReal->szOsFile;
  gVfs.zName = "trw";
  gVfs.xOpen = xOpen;
  gVfs.xDelete = xDelete;
  sqlite3_vfs_register(&gVfs, 0);
}

void RegisterFunctions(sqlite3* db) {
  static int upper = 1;
  sqlite3_create_function(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &upper, CaseFunction, nullptr, nullptr);
  sqlite3_create_function(db, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, CaseFunction, nullptr, nullptr);
  RegisterMoneyFunctions(db);
  RegisterKeyFunction(db);
}

}  // namespace trw::dbe

bool trw::dbe::TakeLockFault() {
  auto& f = trw::dbe::gFault;
  if (f.fault != DbeFault::LockRefused) return false;
  if (f.after > 0) {
    f.after--;
    return false;
  }
  if (!f.persistent) f.fault = DbeFault::None;
  return true;
}

void DbeInjectFault(DbeFault fault, int after, bool persistent) {
  trw::dbe::gFault = {fault, after, persistent};
}

void DbeClearFault() { trw::dbe::gFault = {}; }
