/*
 * Wraps the engine's calls for gtest cases. DbeTest starts the engine and leaves a session in db
 * that works in the folder dir; its open helpers hand out cursors, a Rec moves typed values in and
 * out of one record of a cursor, and Rows turns a whole cursor into text for a single comparison.
 * Helpers runs a second program in separate processes. Field numbers count from 1, and a Rec is of
 * use only while its cursor is open.
 */
#pragma once
// Shared by the engine's tests: a fresh database folder per test and small
// helpers to describe tables and fill record buffers.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbengine/DbEngine.h"
#include "TestFolders.h"

namespace dbetest {

inline DbeFieldDesc Fld(const char* name, uint16_t type, int16_t width = 0, int16_t decimals = 0,
                        uint16_t subType = 0) {
  DbeFieldDesc f;
  snprintf(f.name, sizeof f.name, "%s", name);
  f.type = type;
  f.units1 = width;
  f.units2 = decimals;
  f.subType = subType;
  return f;
}

inline DbeIndexDesc Index(const char* name, std::vector<uint16_t> fields, bool primary, bool unique = false) {
  DbeIndexDesc ix;
  snprintf(ix.name, sizeof ix.name, "%s", name);
  ix.primary = primary;
  // A primary index is marked unique whatever the last argument says: Index("T.PX", {1}, true)
  // sets both flags.
  ix.unique = unique || primary;
  ix.fieldCount = (uint16_t)fields.size();
  for (size_t i = 0; i < fields.size(); i++) ix.fields[i] = fields[i];
  return ix;
}

using trwtest::RemoveTree;

// A file's bytes, read and written behind the engine's back.
inline std::string ReadBytes(const std::string& path) {
  // Text mode on Windows would turn CR LF into LF and stop at 0x1A, the byte a .DBF ends with. A
  // file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the engine opens it again.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A record buffer of a cursor, filled and read by field number.
class Rec {
 public:
  explicit Rec(DbeCursor* c) : c_(c) {
    DbeCursorProps p;
    DbeGetCursorProps(c, &p);
    buf_.assign(p.recordSize, 0);
  }
  uint8_t* data() { return buf_.data(); }
  // The setters drop the engine's answer to allow chaining; a test that expects a refusal calls
  // DbePutField itself.
  Rec& Str(uint16_t f, const char* s) { DbePutField(c_, f, data(), s); return *this; }
  Rec& Int(uint16_t f, int32_t v) {
    // DbePutField gets a bare pointer without a size, so the variable behind it must have the
    // field's own width. For a 16-bit field the value is cut: 70000 is stored as 4464.
    DbeFieldDesc d = Desc(f);
    if (d.type == kFldInt16) { int16_t s = (int16_t)v; DbePutField(c_, f, data(), &s); }
    else if (d.type == kFldFloat) { double x = v; DbePutField(c_, f, data(), &x); }
    else DbePutField(c_, f, data(), &v);
    return *this;
  }
  Rec& Float(uint16_t f, double v) { DbePutField(c_, f, data(), &v); return *this; }
  Rec& Bool(uint16_t f, bool v) { int16_t b = v; DbePutField(c_, f, data(), &b); return *this; }
  Rec& Date(uint16_t f, int d, int m, int y) {
    int32_t v = 0;
    // The day comes first in this helper but the month first in the engine's call.
    DbeDateEncode((uint16_t)m, (uint16_t)d, (int16_t)y, &v);
    DbePutField(c_, f, data(), &v);
    return *this;
  }
  Rec& Money(uint16_t f, const char* text) {
    DbeBcd b;
    DbeBcdFromText(text, 32, (uint8_t)Desc(f).units2, &b);
    DbePutField(c_, f, data(), &b);
    return *this;
  }
  Rec& Blank(uint16_t f) { DbePutField(c_, f, data(), nullptr); return *this; }
  std::string GetStr(uint16_t f) {
    // One zeroed byte beyond the field's length keeps the text terminated even when it fills the
    // field.
    std::vector<char> s(Desc(f).length + 1, 0);
    DbeGetField(c_, f, data(), s.data(), s.size(), nullptr);
    return s.data();
  }
  int32_t GetInt(uint16_t f) {
    DbeFieldDesc d = Desc(f);
    if (d.type == kFldInt16) { int16_t s = 0; DbeGetField(c_, f, data(), &s, sizeof s, nullptr); return s; }
    if (d.type == kFldFloat) { double x = 0; DbeGetField(c_, f, data(), &x, sizeof x, nullptr); return (int32_t)x; }
    int32_t v = 0;
    DbeGetField(c_, f, data(), &v, sizeof v, nullptr);
    return v;
  }
  double GetFloat(uint16_t f) { double x = 0; DbeGetField(c_, f, data(), &x, sizeof x, nullptr); return x; }
  bool GetBool(uint16_t f) { int16_t b = 0; DbeGetField(c_, f, data(), &b, sizeof b, nullptr); return b != 0; }
  std::string GetDate(uint16_t f) {
    int32_t v = 0;
    // Starts as true so that a get which fails without setting the flag yields "" and not a
    // decoded zero.
    bool blank = true;
    DbeGetField(c_, f, data(), &v, sizeof v, &blank);
    if (blank) return "";
    uint16_t m, d;
    int16_t y;
    DbeDateDecode(v, &m, &d, &y);
    char b[16];
    snprintf(b, sizeof b, "%02u.%02u.%04d", d, m, y);
    return b;
  }
  std::string GetMoney(uint16_t f) {
    DbeBcd b;
    bool blank = true;
    DbeGetField(c_, f, data(), &b, sizeof b, &blank);
    if (blank) return "";
    std::string t;
    DbeBcdToText(b, &t);
    return t;
  }
  // No destination is given, as only the blank flag is wanted.
  bool IsBlank(uint16_t f) { bool b = false; DbeGetField(c_, f, data(), nullptr, 0, &b); return b; }
  void Clear() { DbeInitRecord(c_, data()); }

 private:
  DbeFieldDesc Desc(uint16_t f) {
    std::vector<DbeFieldDesc> d;
    DbeGetFieldDescs(c_, &d);
    // Field 1 is element 0, so f must lie between 1 and the field count.
    return d[f - 1];
  }
  DbeCursor* c_;
  std::vector<uint8_t> buf_;
};

class DbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts the tests of one process; with the process id it keeps folders apart when several
    // test programs run at once.
    static int seq = 0;
    dir = trwtest::FreshTempFolder("trwdbe" + trwtest::Pid() + "_" + std::to_string(++seq));
    CreateDirectoryA((dir + "\\priv").c_str(), nullptr);
    ASSERT_EQ(DbeInit(), kDbeOk);
    DbeSetNetUserName("tester");
    ASSERT_EQ(DbeSetPrivateDir((dir + "\\priv").c_str()), kDbeOk);
    ASSERT_EQ(DbeOpenDatabase(false, &db), kDbeOk);
    ASSERT_EQ(DbeSetDirectory(db, dir.c_str()), kDbeOk);
  }
  void TearDown() override {
    // A test that stopped at a failed assertion may leave its fault set, which would also hit the
    // closing calls below.
    DbeClearFault();
    // gtest calls TearDown even after a fatal failure in SetUp, when db may still be null.
    if (db) DbeCloseDatabase(db);
    DbeExit();
    RemoveTree(dir);
  }
  std::string File(const char* name) const { return dir + "\\" + name; }
  DbeCursor* Open(const char* table, const char* index = nullptr, bool exclusive = false) {
    DbeOpenArgs a;
    a.indexName = index;
    a.exclusive = exclusive;
    DbeCursor* c = nullptr;
    EXPECT_EQ(DbeOpenTable(db, table, a, &c), kDbeOk) << table;
    return c;
  }
  DbeCursor* OpenDbf(const char* table) {
    DbeOpenArgs a;
    a.driver = "DBASE";
    DbeCursor* c = nullptr;
    EXPECT_EQ(DbeOpenTable(db, table, a, &c), kDbeOk) << table;
    return c;
  }
  // Creates a dBASE table of the description and opens it.
  DbeCursor* CreateDbf(const DbeTableDesc& desc) {
    EXPECT_EQ(DbeCreateTable(db, false, desc), kDbeOk) << desc.name;
    return OpenDbf(desc.name.c_str());
  }
  // All rows of a cursor from its start, each row as the texts of the given fields joined by "|".
  std::vector<std::string> Rows(DbeCursor* c, std::vector<uint16_t> fields) {
    std::vector<std::string> out;
    Rec r(c);
    DbeSetToBegin(c);
    std::vector<DbeFieldDesc> d;
    DbeGetFieldDescs(c, &d);
    // Any answer other than kDbeOk ends the list, an error as well as the end of the table, and
    // that row is left out. The cursor stays where reading stopped.
    while (DbeGetNextRecord(c, false, r.data(), nullptr) == kDbeOk) {
      std::string line;
      for (uint16_t f : fields) {
        // The bar is added once the line holds text: "C", 0, 1 January 1980 and a blank logical
        // give "C|0|01.01.1980|", while a blank first field leaves no bar in front.
        if (!line.empty()) line += "|";
        switch (d[f - 1].type) {
          case kFldZString: line += r.GetStr(f); break;
          case kFldDate: line += r.GetDate(f); break;
          case kFldBcd: line += r.GetMoney(f); break;
          case kFldBool: line += r.IsBlank(f) ? "" : (r.GetBool(f) ? "T" : "F"); break;
          case kFldFloat: { char b[64]; snprintf(b, sizeof b, "%g", r.GetFloat(f)); line += r.IsBlank(f) ? "" : b; break; }
          default: line += r.IsBlank(f) ? "" : std::to_string(r.GetInt(f));
        }
      }
      out.push_back(line);
    }
    return out;
  }
  std::string dir;
  DbeDatabase* db = nullptr;
};

// Other workstations' sessions: the helper program started as processes of
// their own, killed when the test ends.
class Helpers {
 public:
  // Keeps a reference, so a folder name assigned later is the one StartReady sees; the string must
  // outlive this object.
  explicit Helpers(const std::string& folder) : folder_(folder) {}
  ~Helpers() {
    for (HANDLE h : procs_) {
      TerminateProcess(h, 1);
      // TerminateProcess returns before the process is gone, and until then its files stay open.
      WaitForSingleObject(h, INFINITE);
      CloseHandle(h);
    }
  }
  HANDLE Start(const std::string& args) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path = exe;
    std::string cmd = "\"" + path.substr(0, path.find_last_of('\\')) + "\\dbengine_helper.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    EXPECT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
    CloseHandle(pi.hThread);
    // The handle belongs to this object, which closes it in the destructor; callers must not.
    procs_.push_back(pi.hProcess);
    return pi.hProcess;
  }
  // Starts a helper command that signals (in its folder, the test's by
  // default) when it holds what it takes; nullptr when it ended instead.
  HANDLE StartReady(const std::string& args, const std::string& user, const std::string& folder = {}) {
    HANDLE h = Start(args);
    std::string ready = (folder.empty() ? folder_ : folder) + "\\ready_" + user;
    while (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // The wait is also the 20 ms pause between looks for the ready file.
      if (WaitForSingleObject(h, 20) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(h, &code);
        ADD_FAILURE() << args << ": helper ended with " << code;
        return nullptr;
      }
    }
    return h;
  }
  // Runs a command to its end and answers its exit code.
  DWORD Run(const std::string& args) {
    HANDLE h = Start(args);
    WaitForSingleObject(h, INFINITE);
    DWORD code = 99;
    GetExitCodeProcess(h, &code);
    return code;
  }
  static void Kill(HANDLE h) {
    // Null is accepted because StartReady may return it. The handle stays open for the destructor,
    // where ending a finished process again does no harm.
    if (!h) return;
    TerminateProcess(h, 1);
    WaitForSingleObject(h, INFINITE);
  }
  void KillAll() {
    for (HANDLE h : procs_) Kill(h);
  }

 private:
  const std::string& folder_;  // the test's folder, made after this
  std::vector<HANDLE> procs_;
};

}  // namespace dbetest
