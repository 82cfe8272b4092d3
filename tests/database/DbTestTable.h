/*
 * Sets up a real database engine on a folder of its own for each test and supplies tables and
 * records to run through it. TTestTableOf tells the table layer which fields and index to create,
 * and TTestRec moves the values between a cursor and its members by field name. DbTableTest first
 * redirects the ini name, then starts the engine, opens the database and installs the fake
 * journal; TearDown undoes this in reverse. The journal's state is static, so one set serves the
 * whole program and Install must reset it before each test.
 */
#pragma once
// A small table of every field kind for the table layer's tests, a fresh
// database folder per test, and a change journal stand-in that hands out
// identifiers and records what the gate asked of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/IniFile.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "database/TDbTable.h"
#include "TestFolders.h"

namespace dbtest {

// Fields: ID (key), NAME, MDATE, MSUM (money), QTY, FLAG, NUM (16-bit), and
// with `extra` two more: NOTE and CNT.
class TTestRec : public TDbRecord {
 public:
  PStr name;
  DayNum date = kNoDate;
  Kopecks sum = 0;
  double qty = 0;
  bool flag = false;
  uint16_t num = 0;
  PStr note;
  int32_t cnt = 0;

  // Without a cursor context there is nothing to load: the record keeps its initial values and the
  // call still succeeds.
  bool Read(TDbTable* t, TRecordContext* c) {
    if (!InitFromCursor(t, c)) return false;
    if (!c) return true;
    GetStrField(t, *c, "NAME", name);
    GetDateField(t, *c, "MDATE", date);
    GetMoneyField(t, *c, "MSUM", sum);
    GetFieldRaw(t, *c, "QTY", &qty, sizeof qty);
    GetBoolField(t, *c, "FLAG", flag);
    GetShortField(t, *c, "NUM", num);
    // NOTE and CNT exist only in tables made with `extra`, so they are looked up before being
    // read.
    if (FieldNumber(t, "NOTE")) GetStrField(t, *c, "NOTE", note);
    if (FieldNumber(t, "CNT")) GetIntField(t, *c, "CNT", cnt);
    return true;
  }
  // The && chain stops at the first field that fails, and the base class then gets no turn. NOTE
  // and CNT are not written here.
  bool PutFields(TDbTable* t, TRecordContext& c) override {
    bool ok = PutStrField(t, c, "NAME", name) && PutDateField(t, c, "MDATE", date) &&
              PutMoneyField(t, c, "MSUM", sum) && PutFloatField(t, c, "QTY", qty) &&
              PutBoolField(t, c, "FLAG", flag) && PutShortField(t, c, "NUM", num);
    return ok && TDbRecord::PutFields(t, c);
  }
};

// Over TDbTable or a descendant with the same constructor.
template <class Base>
class TTestTableOf : public Base {
 public:
  TTestTableOf(DbeDatabase* db, const char* name, uint16_t flags, bool extra = false)
      : Base(db, PStr(name), flags), extra(extra) {
    this->KeyCursorNumber = 0;
  }
  bool extra;
  int addedFieldCalls = 0;
  int changedMarks = 0;

  TDbRecord* NewRecordFromCursor(TRecordContext* c) override {
    auto* r = new TTestRec;
    r->InitFields();
    if (!r->Read(this, c)) {
      delete r;
      return nullptr;
    }
    return r;
  }
  // The list is built from its tail: each call puts its field in front of `d`. ID is therefore
  // added last to become field 1, the number IndexDefs relies on.
  TFieldDef* FieldDefs() override {
    TFieldDef* d = nullptr;
    if (extra) {
      d = AddFieldDef("CNT", kFldInt32, 0, d);
      d = AddFieldDef("NOTE", kFldZString, 20, d);
    }
    d = AddFieldDef("NUM", kFldInt16, 0, d);
    d = AddFieldDef("FLAG", kFldBool, 0, d);
    d = AddFieldDef("QTY", kFldFloat, 15, d, 0, 3);
    d = AddFieldDef("MSUM", kFldBcd, 20, d, 0, 2);
    d = AddFieldDef("MDATE", kFldDate, 0, d);
    d = AddCharFieldDef("NAME", 60, 40, d, 0, 120);
    return AddFieldDef("ID", kFldInt32, 0, d, kFieldKey);
  }
  // Index 0, unique on field 1, is the only one; false for any other number ends the list.
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) override {
    if (i != 0) return false;
    field = 1;
    unique = true;
    return true;
  }
  void InitAddedField(DbeCursor* cursor, const DbeFieldDesc& desc) override {
    ++addedFieldCalls;
    // Every existing row gets the new field filled.
    std::vector<uint8_t> buf;
    AllocRecordBuffer(cursor, buf);
    DbeSetToBegin(cursor);
    while (DbeGetNextRecord(cursor, true, buf.data(), nullptr) == 0) {
      // Of the two extra fields CNT is the integer and gets 42; the other, NOTE, takes the text.
      // Another field type would need a branch of its own.
      if (desc.type == kFldInt32) {
        int32_t v = 42;
        DbePutField(cursor, desc.number, buf.data(), &v);
      } else {
        DbePutField(cursor, desc.number, buf.data(), "filled");
      }
      DbeModifyRecord(cursor, buf.data(), true);
    }
  }
  // Counts the calls instead of passing them to the base class.
  void MarkChanged() override { ++changedMarks; }
};
using TTestTable = TTestTableOf<TDbTable>;

// Stands in for the change journal: identifiers from a counter, results noted.
struct TFakeJournal {
  static inline int32_t next = 100;
  static inline bool failResult = false;
  static inline int posts = 0;
  static inline std::vector<std::pair<int32_t, uint16_t>> results;
  static void Install() {
    next = 100;
    failResult = false;
    posts = 0;
    results.clear();
    TTableServices s;
    // The first identifier after Install is 100, the next 101.
    s.PostEventAndWait = [](const unsigned char*, bool) {
      ++posts;
      return next++;
    };
    // The result is noted even when failResult makes the call report failure.
    s.SetEventResult = [](const unsigned char*, int32_t id, uint16_t code) {
      results.push_back({id, code});
      return !failResult;
    };
    SetTableServices(s);
  }
  static void Remove() { SetTableServices(TTableServices()); }
};

inline std::string TempDir(const char* tag) {
  // One counter for the whole program, so repeated calls with the same tag end in _1, _2 and so
  // on.
  static int seq = 0;
  return trwtest::FreshTempFolder(tag + trwtest::Pid() + "_" + std::to_string(++seq));
}

using trwtest::RemoveTree;

// Global because the ini callback captures nothing and reads the path when it is called.
inline std::string gTraceIni;

class DbTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir("trwdbt");
    gTraceIni = dir + "\\trace.ini";
    TAppIniNames names;
    names.DatabaseIniName = [](uint32_t, std::string* name) {
      *name = gTraceIni;
      return true;
    };
    SetAppIniNames(names);
    ASSERT_TRUE(StartDbEngine());
    DbeSetNetUserName("tester");
    ASSERT_TRUE(OpenDbHandle(db, PStr(dir), false));
    TFakeJournal::Install();
  }
  // The folder goes last, once database and engine are closed, since Windows normally refuses to
  // delete files still in use.
  void TearDown() override {
    TFakeJournal::Remove();
    CloseDbHandle(db);
    CloseDbEngine();
    SetAppIniNames(TAppIniNames());
    RemoveTree(dir);
  }
  template <class T = TTestTable, class... A>
  T* Make(A&&... args) {
    // `db` is put before the caller's arguments, so Make("ACCT", flags) builds T(db, "ACCT",
    // flags). The caller deletes the result.
    return trw::ConstructObj<T>([](T&) { return true; }, db, std::forward<A>(args)...);
  }
  // A stored record with the given values; its identifier from the journal.
  int32_t Add(TDbTable* t, const char* name, int64_t sum = 0) {
    TTestRec r;
    r.InitFields();
    r.name = PStr(name);
    r.sum = sum;
    // ASSERT cannot be used in a function that returns a value, so after a failed insert the test
    // goes on with whatever identifier was last.
    EXPECT_EQ(t->Insert(&r), 0);
    return GetLastInsertedId(t);
  }
  std::string dir;
  DbeDatabase* db = nullptr;
};

}  // namespace dbtest
