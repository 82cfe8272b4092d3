#pragma once
// A fresh database with a small chart of accounts, the Administrator logged in
// and the journal of operations as HozOpDb; helpers that make operations and
// read back what the two tables store.
#include <memory>
#include <string>
#include <vector>

#include "ChartTest.h"
#include "accounting/HozOp.h"
#include "accounting/LockDate.h"

namespace hozoptest {

struct TEntry {
  const char* debit;
  const char* credit;
  Kopecks sum;
  uint8_t flags = 0;
  double qty = 0;
};

// One stored entry row as PROVOD holds it.
struct TProvRow {
  int32_t provId, operNumb;
  DayNum date;
  uint16_t numInDate, numInHoz;
  std::string debit, credit;
  Kopecks sum;
  bool operator==(const TProvRow&) const = default;
};

inline std::string ContentOf(const THozOpRec* op) {
  return op->Content ? std::string(reinterpret_cast<const char*>(op->Content + 1), op->Content[0]) : std::string();
}

class HozOpTest : public charttest::ChartTest {
 public:
  void SetUp() override {
    ChartTest::SetUp();
    AddAll({"01", "10", "50", "51", "60", "62"});
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb) && GetMainCursor(HozOpDb->Provs));
    SetLockDate(false, 0);
  }
  void TearDown() override {
    FreeObjNil(HozOpDb);
    SetLockDate(false, 0);
    ChartTest::TearDown();
  }

 public:
  static DayNum Day(int d) { return EncodeDayNum(d, 3, 2026); }

  // A new operation (not stored) of a date with the given entries.
  static std::unique_ptr<THozOpRec> MakeOp(DayNum date, std::initializer_list<TEntry> entries,
                                           const char* content = "op") {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(date));
    SetHeapPStr(op->Content, PStr(content));
    for (const TEntry& e : entries) {
      TProvRec* p = NewProvRec();
      p->Debit = PStr(e.debit);
      p->Credit = PStr(e.credit);
      p->Sum = e.sum;
      p->Flags = e.flags;
      p->Qty = e.qty;
      op->Entries->Insert(p);
    }
    AssignHozOpUuid(op.get());
    return op;
  }
  // Appends a new operation; its identifier.
  int32_t Append(DayNum date, std::initializer_list<TEntry> entries, const char* content = "op") {
    auto op = MakeOp(date, entries, content);
    EXPECT_EQ(HozOpDb->Insert(op.get()), 0) << content;
    return op->Id;
  }
  // An operation whose entries stand on codes as an old database may hold
  // them (a group, a code the chart lacks): the write layer stores entries
  // only on leaf accounts of the chart, so they are stored on such and then
  // given their codes in the table itself.
  int32_t AppendAsHeld(DayNum date, std::initializer_list<TEntry> entries, const char* content = "op") {
    auto op = MakeOp(date, entries, content);
    std::vector<std::pair<std::string, std::string>> codes;
    for (int32_t i = 0; i < op->Entries->Count; ++i) {
      TProvRec* e = op->Entries->Entry(i);
      codes.push_back({std::string(e->Debit.View()), std::string(e->Credit.View())});
      e->Debit = PStr("01");
      e->Credit = PStr("50");
    }
    EXPECT_EQ(HozOpDb->Insert(op.get()), 0) << content;
    auto quoted = [](const std::string& code) {
      std::string out = "'";
      for (char ch : code) out += ch == '\'' ? std::string("''") : std::string(1, ch);
      return out + "'";
    };
    for (size_t k = 0; k < codes.size(); ++k) {
      std::string sql = "UPDATE PROVOD SET DEBIT=" + quoted(codes[k].first) + ",CREDIT=" + quoted(codes[k].second) +
                        " WHERE OPER_NUMB=" + std::to_string(op->Id) + " AND NUMINHOZ=" + std::to_string(k);
      EXPECT_EQ(ExecSqlDirect(db, sql.c_str()), 0) << sql;
    }
    RereadCursors(HozOpDb->Provs);
    return op->Id;
  }
  static std::unique_ptr<THozOpRec> Read(int32_t id, uint16_t mode = 0) {
    RereadCursors(HozOpDb);
    RereadCursors(HozOpDb->Provs);
    return std::unique_ptr<THozOpRec>(static_cast<THozOpRec*>(HozOpDb->FindByKey(id, mode)));
  }
  // The journal in its order: content and number in date of each operation.
  static std::vector<std::pair<std::string, uint16_t>> Journal() {
    std::vector<std::pair<std::string, uint16_t>> out;
    RereadCursors(HozOpDb);
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      auto* op = static_cast<THozOpRec*>(r);
      out.push_back({ContentOf(op), op->NumInDate});
      return false;
    });
    return out;
  }
  // Every PROVOD row, in the table's main order.
  static std::vector<TProvRow> ProvRows() {
    std::vector<TProvRow> out;
    RereadCursors(HozOpDb->Provs);
    ForEachRecord(HozOpDb->Provs, [&](TDbRecord* r) {
      auto* p = static_cast<TProvRec*>(r);
      out.push_back({p->Id, p->OperNumb, p->Date, p->NumInDate, p->NumInHoz, std::string(p->Debit.View()),
                     std::string(p->Credit.View()), p->Sum});
      return false;
    });
    return out;
  }
  // The identifier indexes as an older program made them: they let a damaged
  // database hold an identifier twice. The table is opened again, keeping them.
  void MakeIdentifierIndexesAsOlder() {
    for (auto [table, name] :
         {std::pair<TDbTable*, const char*>{HozOpDb, "OPER_NUMB"}, {HozOpDb->Provs, "PROVID"}}) {
      std::vector<DbeIndexDesc> indexes;
      ASSERT_EQ(DbeGetIndexDescs(table->Cursors[0], &indexes), 0);
      for (const DbeIndexDesc& ix : indexes) {
        if (CStrICompare(ix.name, name) != 0) continue;
        ASSERT_EQ(DbeDeleteIndex(table->Cursors[0], ix.name, ix.number), 0);
        DbeIndexDesc loose = ix;
        loose.unique = false;
        ASSERT_EQ(DbeAddIndex(table->Cursors[0], loose), 0);
      }
    }
    FreeObjNil(HozOpDb);
    TModalRecorder keep({IDNO, IDNO});
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb) && GetMainCursor(HozOpDb->Provs));
  }
  static uint32_t OpCount() {
    RereadCursors(HozOpDb);
    return GetRecordCount(HozOpDb);
  }
};

}  // namespace hozoptest
