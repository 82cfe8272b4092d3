/*
 * Checks how initial balances are stored, found, listed and deleted in the balances table. Most
 * tests start from a small chart and an empty table in the global PlOstDb, write either through
 * PutScetOst, which follows the account, or through StoreRow, which inserts a row as given, and
 * read back through lookups that return new records. The record test needs no database, and the
 * last test makes its balances table before any account exists, to check that the chart and the
 * balances never share an identifier.
 */
#include "accounting/PlOst.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ChartTest.h"
#include "ModalScript.h"
#include "core/VectorStream.h"
#include "database/TEventNetTable.h"
#include "dbengine/DbEngine.h"

namespace {

// The chart with a sums account 50, a quantities account 10/1 (with its group
// 10) and an empty balances table as PlOstDb.
class OstTest : public charttest::ChartTest {
 protected:
  // The chart comes first, then the balances table in the same database. Only 10/1 carries
  // sfQuantity, so it alone gets balances of kind kOstQty from PutScetOst.
  void SetUp() override {
    ChartTest::SetUp();
    AddAll({"50", "10"});
    AddAll({"10/1"}, 1 | sfQuantity);
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  }
  // The balances table is freed while the chart fixture it was opened on still stands.
  void TearDown() override {
    FreeObjNil(PlOstDb);
    ChartTest::TearDown();
  }
  std::unique_ptr<TScetRec> Account(const char* code) {
    std::unique_ptr<TScetRec> account(FindScet(PStr(code)));
    EXPECT_TRUE(account) << code;
    return account;
  }
  // The caller owns the record found; null means that no row has exactly this code.
  std::unique_ptr<TOstRec> Stored(const char* code) { return std::unique_ptr<TOstRec>(FindOstRec(PStr(code))); }
  // Stores a row as it stands, kind letter and all, through the table's insert.
  void StoreRow(const char* code, uint8_t kind, Kopecks sum, double qty) {
    // PutScetOst would choose the kind from the account and would not store an empty balance;
    // inserting directly allows a kind that does not fit the account, or a code that is not in the
    // chart.
    std::unique_ptr<TOstRec> row(NewOstRec(PStr(code), kind));
    row->Sum = sum;
    row->Qty = qty;
    ASSERT_EQ(PlOstDb->Insert(row.get()), 0) << code;
  }
};

TEST_F(OstTest, StoredSignedByAccountKind) {
  auto cash = Account("50"), goods = Account("10/1");
  ASSERT_TRUE(PutScetOst(cash.get(), {-12345, 7}, false));
  ASSERT_TRUE(PutScetOst(goods.get(), {30000, 1.5}, false));
  auto row = Stored("50");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Kind, kOstSum);
  EXPECT_EQ(row->Sum, -12345);
  EXPECT_EQ(row->Qty, 7);  // stored, but a sums balance ignores it
  TOstValues values;
  EXPECT_TRUE(GetScetOst(cash.get(), values));
  EXPECT_EQ(values.Sum, -12345);
  EXPECT_EQ(values.Qty, 0);
  EXPECT_EQ(GetOstQty(goods.get()), 1.5);
  EXPECT_EQ(GetOstSum(goods.get()), 30000);
  // The sum is in kopecks and the price in whole units: 30000 kopecks are 300.00, and 300 / 1.5 =
  // 200.
  EXPECT_DOUBLE_EQ(GetOstPrice(goods.get()), 200);
  EXPECT_EQ(Stored("10/1")->Kind, kOstQty);
  // A changed balance rewrites its row.
  ASSERT_TRUE(PutScetOst(cash.get(), {500, 0}, false));
  // Still two rows: the second put for account 50 replaced its row and did not add another.
  EXPECT_EQ(GetRecordCount(PlOstDb), 2u);
  EXPECT_EQ(GetOstSum(cash.get()), 500);
  EXPECT_TRUE(HasOst(cash.get()));
}

TEST_F(OstTest, EmptyBalanceDeletesItsRowUnlessKept) {
  auto cash = Account("50"), goods = Account("10/1"), group = Account("10");
  ASSERT_TRUE(PutScetOst(cash.get(), {100, 0}, false));
  ASSERT_TRUE(PutScetOst(goods.get(), {0, 2}, false));
  // Keep empty: nothing written, the old values stay, success.
  EXPECT_TRUE(PutScetOst(cash.get(), {0, 0}, true));
  EXPECT_EQ(GetOstSum(cash.get()), 100);
  // A quantities balance is empty only with both zero.
  EXPECT_TRUE(HasOst(goods.get()));
  // With the sum 0 and the quantity 2 the row was kept; only now, with both at zero, does it go.
  EXPECT_TRUE(PutScetOst(goods.get(), {0, 0}, false));
  EXPECT_FALSE(Stored("10/1"));
  EXPECT_TRUE(PutScetOst(cash.get(), {0, 0}, false));
  EXPECT_FALSE(Stored("50"));
  EXPECT_EQ(GetRecordCount(PlOstDb), 0u);
  // Absent balances read as zeros; an empty one never stored deletes nothing.
  TOstValues values{5, 5};
  EXPECT_TRUE(GetScetOst(group.get(), values));
  EXPECT_EQ(values.Sum, 0);
  EXPECT_EQ(values.Qty, 0);
  EXPECT_FALSE(HasOst(group.get()));
  EXPECT_TRUE(PutScetOst(group.get(), {0, 0}, false));
  // Deleting a balance that has no row answers false, while putting zeros for such an account
  // counts as success.
  EXPECT_FALSE(DeleteOst(PlOstDb, PStr("10")));
}

// Zeros whose delete the table refuses: the balance stays, and the answer says so.
TEST_F(OstTest, ZerosThatCannotBeStoredAreNoSuccess) {
  auto cash = Account("50");
  ASSERT_TRUE(PutScetOst(cash.get(), {100, 0}, false));
  // Catches the error box that the refused delete brings up, so that the test can check it was
  // shown.
  TModalRecorder boxes;
  DbeInjectFault(DbeFault::WriteError, 0, true);
  // The answer is kept in a variable so that the fault can be cleared before the checks; the
  // lookup below must read the table without it.
  bool stored = PutScetOst(cash.get(), {0, 0}, false);
  DbeClearFault();
  EXPECT_FALSE(stored);
  EXPECT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(GetOstSum(cash.get()), 100);
}

TEST_F(OstTest, KindLettersAndUnusedKind) {
  StoreRow("50", kOstUnused, 999, 9);
  auto row = Stored("50");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Kind, kOstUnused);
  // A row of the unused kind does not count as empty, although its sum and quantity both read as 0
  // whatever was stored in them.
  EXPECT_FALSE(IsOstEmpty(row.get()));
  EXPECT_EQ(GetOstRecSum(row.get()), 0);
  EXPECT_EQ(GetOstRecQty(row.get()), 0);
  std::unique_ptr<TOstRec> copy(row->Clone());
  EXPECT_EQ(copy->Sum, 0);  // a copy takes only the values its kind uses
  // Letters as stored: S, K, F; anything else reads as sums.
  StoreRow("10/1", kOstQty, 1, 1);
  std::string sql = "UPDATE PLOST SET OSTTYPE='Z' WHERE MCOD='10/1'";
  ASSERT_TRUE(ExecSqlText(PlOstDb, sql.c_str()));
  // The UPDATE ran as plain SQL beside the table's cursors, which have to be read again before a
  // lookup can see the new letter.
  RereadCursors(PlOstDb);
  EXPECT_EQ(Stored("10/1")->Kind, kOstSum);
  struct Case {
    uint8_t kind;
    const char* letter;
  } cases[] = {{kOstSum, "S"}, {kOstQty, "K"}, {kOstUnused, "F"}, {7, "S"}};
  // Kind 7 has no letter of its own and is written as S, the same fallback as on reading. The row
  // is counted by its identifier, so other rows cannot satisfy the query, and it is deleted before
  // the next kind is stored under the same code.
  for (const Case& c : cases) {
    std::unique_ptr<TOstRec> r(NewOstRec(PStr("99"), c.kind));
    r->Sum = 1;
    ASSERT_EQ(PlOstDb->Insert(r.get()), 0);
    int32_t id = GetLastInsertedId(PlOstDb);
    r->Id = id;
    std::string expected = std::string("SELECT COUNT(*) FROM PLOST WHERE OSID=") + std::to_string(id) +
                           " AND OSTTYPE='" + c.letter + "'";
    int32_t count = 0;
    EXPECT_TRUE(ReadSqlInt(PlOstDb, expected.c_str(), count));
    EXPECT_EQ(count, 1) << int(c.kind);
    ASSERT_TRUE(PlOstDb->Delete(r.get(), false));
  }
}

TEST_F(OstTest, LookupFindsOnlyTheEqualCode) {
  StoreRow("10/1", kOstQty, 100, 1);
  StoreRow("50", kOstSum, 200, 0);
  // 10 and 5 are the beginnings of stored codes, and 20 falls between the two. A search that
  // stopped at the nearest key would return a wrong row for them.
  EXPECT_FALSE(Stored("10"));
  EXPECT_FALSE(Stored("20"));
  EXPECT_FALSE(Stored("5"));
  EXPECT_EQ(Stored("50")->Sum, 200);
}

TEST_F(OstTest, ListIsASnapshotInCodeOrder) {
  StoreRow("50", kOstSum, 1, 0);
  StoreRow("10/1", kOstQty, 2, 1);
  StoreRow("9", kOstSum, 3, 0);
  // The list is counted: two begins need two ends, so it is still there after the first EndOstList
  // and gone after the second.
  ASSERT_TRUE(BeginOstList(PlOstDb));
  ASSERT_TRUE(BeginOstList(PlOstDb));
  ASSERT_TRUE(PlOstDb->List);
  std::vector<std::string> codes;
  for (int32_t i = 0; i < PlOstDb->List->Count; ++i)
    codes.push_back(std::string(static_cast<TOstListItem*>(PlOstDb->List->At(i))->Balance->Code.View()));
  // Codes are ordered by their numbers: as plain text, 9 would come last.
  EXPECT_EQ(codes, (std::vector<std::string>{"9", "10/1", "50"}));
  EXPECT_EQ(Stored("50")->Sum, 1);
  // Writes while the list is loaded do not reach it.
  StoreRow("60", kOstSum, 5, 0);
  // While the list is loaded, lookups are answered from it, so the row just inserted is found only
  // after the last EndOstList.
  EXPECT_FALSE(Stored("60"));
  EndOstList(PlOstDb);
  EXPECT_TRUE(PlOstDb->List);
  EndOstList(PlOstDb);
  EXPECT_FALSE(PlOstDb->List);
  EXPECT_EQ(Stored("60")->Sum, 5);
}

TEST_F(OstTest, RenumberKeysQuotesTheCode) {
  // An apostrophe ends a string literal in SQL, so this code would break a statement that took it
  // in unquoted.
  StoreRow("O'1", kOstSum, 7, 0);
  auto row = Stored("O'1");
  ASSERT_TRUE(row);
  DbeCursor* cursor = GetMainCursor(PlOstDb);
  ASSERT_TRUE(LocateRecord(PlOstDb, row.get()));
  std::vector<uint8_t> buffer;
  ASSERT_TRUE(AllocRecordBuffer(cursor, buffer));
  // RenumberKeys takes the code from the raw record buffer, so the cursor has to stand on the row
  // when the buffer is filled.
  ASSERT_EQ(DbeGetRecord(cursor, false, buffer.data(), nullptr), 0);
  // The last argument is the identifier the row is expected to have; one that does not match is
  // refused and the row keeps its own.
  EXPECT_FALSE(PlOstDb->RenumberKeys(cursor, buffer.data(), 5000, row->Id + 1));
  ASSERT_TRUE(PlOstDb->RenumberKeys(cursor, buffer.data(), 5000, row->Id));
  RereadCursors(PlOstDb);
  EXPECT_EQ(Stored("O'1")->Id, 5000);
}

// The code takes 51 bytes, a length byte and 50 characters, so the 60 sevens are cut to 50. One
// more byte follows, then 8 for each value the kind uses: 60 bytes for sums, 68 with a quantity,
// 52 for the unused kind.
TEST(OstRecord, SaveToWritesWhatTheKindUses) {
  struct Case {
    uint8_t kind;
    uint32_t size;
  } cases[] = {{kOstSum, 51 + 1 + 8}, {kOstQty, 51 + 1 + 16}, {kOstUnused, 51 + 1}};
  for (const Case& c : cases) {
    std::unique_ptr<TOstRec> r(NewOstRec(PStr(std::string(60, '7')), c.kind));
    EXPECT_EQ(r->Code.Len(), 50);
    EXPECT_EQ(r->Id, kNoRecordId);
    VectorStream stream;
    r->SaveTo(stream);
    EXPECT_EQ(stream.data.size(), c.size) << int(c.kind);
    EXPECT_EQ(stream.data[0], 50);
  }
  EXPECT_EQ(OstKindForPriceType(2), kOstUnused);
  EXPECT_EQ(OstKindForPriceType(1), kOstQty);
  EXPECT_EQ(OstKindForPriceType(0), kOstQty);
}

}  // namespace

namespace {

// The balances table made before the chart is filled, identifiers from the
// change journal: accounts and balances are stored as in the other order, and
// no two rows share an identifier.
class OstTableFirstTest : public charttest::ChartTest {};

TEST_F(OstTableFirstTest, AccountsAreStoredAfterTheBalancesTableWasMade) {
  std::unique_ptr<TEventNetTable> journal(trw::ConstructObj<TEventNetTable>(
      [](TEventNetTable&) { return true; }, db, uint16_t(tfCursorMode | tfQuietCreate)));
  ASSERT_TRUE(journal);
  EventNetDb = journal.get();
  // Both this and the table services are set before the balances table is made and before any
  // account is stored, so that the inserts below already draw their identifiers from the journal.
  SetSequenceTables({PlScetDb});
  SetTableServices(NetTableServices());
  ASSERT_GT(WriteEventMarker(journal.get()), 0);
  PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, tfQuietCreate);
  ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  AddAll({"50", "51", "60"});
  std::unique_ptr<TScetRec> cash(FindScet(PStr("50")));
  ASSERT_TRUE(cash);
  ASSERT_TRUE(PutScetOst(cash.get(), {100, 0}, false));
  // Accounts are added again after a balance was stored, so that the identifiers of the two tables
  // interleave.
  AddAll({"62", "70"});
  EXPECT_EQ(StoredCodes(), (charttest::Codes{"50", "51", "60", "62", "70"}));
  EXPECT_EQ(GetOstSum(cash.get()), 100);
  std::set<int32_t> ids;
  size_t rows = 0;
  for (TDbTable* table : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb)})
    ForEachRecord(table, [&](TDbRecord* r) {
      ids.insert(r->Id);
      ++rows;
      return false;
    });
  // A set drops repeats, so the sizes agree only if no identifier occurs twice across both tables.
  EXPECT_EQ(ids.size(), rows);
  // The journal is a local and is destroyed at the end of this body, before the fixture's
  // TearDown, so the globals that refer to it are cleared here.
  FreeObjNil(PlOstDb);
  SetSequenceTables({});
  EventNetDb = nullptr;
}

}  // namespace
