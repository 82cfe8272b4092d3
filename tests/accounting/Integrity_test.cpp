// The integrity check on databases holding each kind of damage: what it
// reports, what the repairs offered by its dialogs do, and that a repair that
// fails leaves the tables as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "HozOpTest.h"
#include "accounting/Integrity.h"
#include "accounting/PlOst.h"
#include "core/Text1251.h"

using namespace hozoptest;

namespace {

// Answers the check's dialogs as a user would; what each was shown is kept.
class TScriptedView : public TIntegrityView {
 public:
  std::map<int, std::string> states;
  std::vector<std::string> dialogs;  // "scet<kind>:<codes>" / "prov<kind>:<rows>"
  std::function<uint16_t(TScetErrorLists&)> scet;
  std::function<uint16_t(TProvErrorLists&)> prov;

  void SetState(int check, const std::string& text) override { states[check] = text; }
  bool Stopped() override { return false; }
  uint16_t RepairScet(TScetErrorLists& lists) override {
    std::string codes;
    for (auto& i : lists.Shown) codes += std::string(i.Code.View()) + ";";
    dialogs.push_back("scet" + std::to_string(lists.Kind) + ":" + codes);
    return scet ? scet(lists) : static_cast<uint16_t>(lists.Shown.size());
  }
  uint16_t RepairProv(TProvErrorLists& lists) override {
    dialogs.push_back("prov" + std::to_string(lists.Kind) + ":" + std::to_string(ProvRowCount(lists)));
    return prov ? prov(lists) : ProvRowCount(lists);
  }
};

std::vector<int> AllRows(size_t n) {
  std::vector<int> rows;
  for (size_t i = 0; i < n; ++i) rows.push_back(static_cast<int>(i));
  return rows;
}

class IntegrityTest : public HozOpTest {
 public:
  void SetUp() override {
    HozOpTest::SetUp();
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(PlOstDb && GetMainCursor(PlOstDb));
  }
  void TearDown() override {
    FreeObjNil(PlOstDb);
    HozOpTest::TearDown();
  }
  void Sql(const std::string& sql) {
    EXPECT_EQ(ExecSqlDirect(db, sql.c_str()), 0) << sql;
    for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(PlOstDb),
                        static_cast<TDbTable*>(HozOpDb), static_cast<TDbTable*>(HozOpDb->Provs)})
      RereadCursors(t);
  }
  // Runs the whole check; the report's text.
  std::string Run(TScriptedView& view, bool backup = false) {
    TModalRecorder boxes;
    std::string name;
    EXPECT_TRUE(RunIntegrityChecks(view, backup, &name));
    boxesShown = boxes.Shown();
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::string Ok() { return UiText(18063); }
  // The table's index of the field made as an older program made it: not unique.
  static void LooseIndex(TDbTable* table, const char* name) {
    std::vector<DbeIndexDesc> indexes;
    ASSERT_EQ(DbeGetIndexDescs(table->Cursors[0], &indexes), 0);
    for (const DbeIndexDesc& ix : indexes)
      if (CStrICompare(ix.name, name) == 0) {
        ASSERT_EQ(DbeDeleteIndex(table->Cursors[0], ix.name, ix.number), 0);
        DbeIndexDesc loose = ix;
        loose.unique = false;
        ASSERT_EQ(DbeAddIndex(table->Cursors[0], loose), 0);
        return;
      }
    FAIL() << "no index " << name;
  }
  std::vector<TModalRequest> boxesShown;
};

std::string WithNumberForTest(uint16_t id, long n) {
  char out[512];
  std::snprintf(out, sizeof out, UiText(id).c_str(), n);
  return out;
}

bool Has(const std::string& report, const std::string& line) {
  return report.find(line + "\r\n") != std::string::npos;
}

TEST_F(IntegrityTest, ADatabaseWithoutFaultsReportsNone) {
  AddAll({"60/1", "60/2"});
  Append(Day(1), {{"60/1", "51", 100}, {"01", "62", 5}});
  Append(Day(1), {{"60/2", "50", 7}});
  TScriptedView view;
  std::string report = Run(view);
  for (int check = 1; check <= 6; ++check) EXPECT_EQ(view.states[check], Ok()) << check;
  EXPECT_TRUE(view.dialogs.empty());
  for (uint16_t line : {18107, 18080, 18083, 18084, 18087, 18088, 18091, 18092, 18094, 18095, 18098, 18103})
    EXPECT_TRUE(Has(report, UiText(line))) << line;
  EXPECT_EQ(report.rfind(UiText(18078).substr(0, 20), 0), 0u) << "the start line first";
  ASSERT_FALSE(boxesShown.empty());
  EXPECT_NE(boxesShown.back().text.find(UiText(18103)), std::string::npos);
  // A second run writes a second report.
  TScriptedView again;
  std::string name;
  TModalRecorder boxes;
  ASSERT_TRUE(RunIntegrityChecks(again, false, &name));
  EXPECT_NE(name.find("fix1.log"), std::string::npos) << name;
}

// Identifiers repeated as a database whose identifier indexes are not unique
// (an older one, or one whose renewal was declined) can hold them.
TEST_F(IntegrityTest, DuplicateIdentifiersGetNewOnesAndTheirEntriesFollow) {
  int32_t a = Append(Day(1), {{"01", "60", 1}}, "a");
  int32_t b = Append(Day(2), {{"10", "62", 2}, {"50", "51", 3}}, "b");
  for (auto [table, name] : {std::pair<TDbTable*, const char*>{HozOpDb, "OPER_NUMB"}, {HozOpDb->Provs, "PROVID"}})
    ASSERT_NO_FATAL_FAILURE(LooseIndex(table, name));
  for (const char* table : {"HOZOP", "PROVOD"})
    Sql(std::string("UPDATE ") + table + " SET OPER_NUMB=" + std::to_string(a) + " WHERE OPER_NUMB=" +
        std::to_string(b));
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 3u);
  Sql("UPDATE PROVOD SET PROVID=" + std::to_string(rows[0].provId) + " WHERE PROVID=" + std::to_string(rows[2].provId));
  Sql("UPDATE PLSCET SET SCETID=(SELECT SCETID FROM PLSCET WHERE MCOD='01') WHERE MCOD='10'");
  TScriptedView view;
  std::string report = Run(view);
  EXPECT_TRUE(Has(report, WithNumberForTest(18116, 3))) << report;
  EXPECT_EQ(view.states[1], UiText(18060));
  EXPECT_NE(report.find("- HOZOP ID=" + std::to_string(a) + " x 2"), std::string::npos) << report;
  EXPECT_NE(report.find("- PROVOD ID=" + std::to_string(rows[0].provId) + " x 2"), std::string::npos) << report;
  // Each operation keeps its own entries under its own identifier, and every
  // entry has an identifier of its own.
  std::map<std::string, std::vector<std::string>> entriesOf;
  std::set<int32_t> ids, provIds;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    ids.insert(op->Id);
    for (int32_t k = 0; k < op->Entries->Count; ++k)
      entriesOf[ContentOf(op)].push_back(std::string(op->Entries->Entry(k)->Debit.View()));
    return false;
  });
  for (const TProvRow& row : ProvRows()) provIds.insert(row.provId);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(provIds.size(), 3u);
  EXPECT_EQ(entriesOf["a"], std::vector<std::string>{"01"});
  EXPECT_EQ((entriesOf["b"]), (std::vector<std::string>{"10", "50"}));
  for (int check = 2; check <= 6; ++check) EXPECT_EQ(view.states[check], Ok()) << check;
}

// Each fault the check names, in one database: each is listed in the report
// and repaired by what its dialog offers; the next run finds nothing.
TEST_F(IntegrityTest, EachFaultIsReportedAndRepairedAsTheDialogsOffer) {
  AddAll({"70", "90", "90/1"});
  // Bad characters, and an account whose parent is missing.
  AddAll({"10Q1", "10Q1/5", "45/1/2"});
  Sql("UPDATE PLSCET SET MCOD='10*1' WHERE MCOD='10Q1'");
  Sql("UPDATE PLSCET SET MCOD='10*1/5' WHERE MCOD='10Q1/5'");
  Sql("DELETE FROM PLSCET WHERE MCOD='45' OR MCOD='45/1'");
  // A blank at the end of a level is mended without a dialog.
  AddAll({"70/3"});
  Sql("UPDATE PLSCET SET MCOD='70 /3' WHERE MCOD='70/3'");
  int32_t bad = AppendAsHeld(Day(1), {{"10*1/5", "51", 10}, {"70 /3", "62", 11}}, "bad chars");
  // A missing account and a group account.
  AppendAsHeld(Day(2), {{"99", "51", 20}}, "missing");
  AppendAsHeld(Day(2), {{"90", "51", 30}}, "group");
  // Entries out of step: another number within the date, and no operation at all.
  int32_t shifted = Append(Day(3), {{"01", "62", 40}, {"10*1/5", "62", 41}}, "shifted");
  int32_t orphan = Append(Day(4), {{"50", "51", 50}}, "orphan");
  Sql("UPDATE PROVOD SET NUMINDATE=7 WHERE OPER_NUMB=" + std::to_string(shifted));
  Sql("DELETE FROM HOZOP WHERE OPER_NUMB=" + std::to_string(orphan));
  (void)bad;

  TScriptedView view;
  view.scet = [&](TScetErrorLists& lists) {
    // Bad characters: replaced by Z; missing parents: made.
    return RepairScetRows(PlScetDb, PlOstDb, HozOpDb, lists, AllRows(lists.Shown.size()), TFixAction::Repair, 'Z',
                          nullptr);
  };
  view.prov = [&](TProvErrorLists& lists) -> uint16_t {
    switch (lists.Kind) {
      case 0:
        return RepairProvRows(PlScetDb, HozOpDb, lists, AllRows(lists.Entries.size()), 0, TFixAction::Create, nullptr,
                              nullptr);
      case 1:
        return RepairProvRows(PlScetDb, HozOpDb, lists, {0}, 0, TFixAction::Replace, PStr("90"), PStr("90/1"));
      default:
        return RepairProvRows(PlScetDb, HozOpDb, lists, AllRows(lists.Groups.size()), 5, TFixAction::Replace,
                              nullptr, nullptr);
    }
  };
  std::string report = Run(view);
  EXPECT_EQ(view.dialogs, (std::vector<std::string>{"scet1:10*1;", "scet0:45/1/2;", "prov0:1", "prov1:1", "prov3:1"}))
      << report;
  for (const char* line : {"10*1", "45/1/2", "    Дебет: 99 Кредит: 51"_ru, "    Дебет: 90 Кредит: 51"_ru,
                           "   Хоз. операция не существует"_ru})
    EXPECT_TRUE(Has(report, line)) << line << "\n" << report;
  EXPECT_TRUE(Has(report, UiText(18082)));
  EXPECT_TRUE(Has(report, UiText(18086)));
  EXPECT_TRUE(Has(report, WithNumberForTest(18096, 1))) << report;
  EXPECT_TRUE(Has(report, UiText(18103))) << report;
  for (int check = 1; check <= 6; ++check) EXPECT_TRUE(view.states[check] == Ok() || view.states[check] == UiText(18060)) << check;

  // The chart and the entries after the repairs.
  charttest::Codes codes = StoredCodes();
  for (const char* code : {"10Z1", "10Z1/5", "45", "45/1", "45/1/2", "70/3", "99"})
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  EXPECT_EQ(std::find(codes.begin(), codes.end(), "10*1"), codes.end());
  std::vector<std::string> debits;
  for (const TProvRow& row : ProvRows()) debits.push_back(row.debit);
  for (const char* code : {"10Z1/5", "70/3", "99", "90/1"})
    EXPECT_NE(std::find(debits.begin(), debits.end(), code), debits.end()) << code;
  {
    auto shiftedOp = Read(shifted);
    ASSERT_TRUE(shiftedOp);
    EXPECT_EQ(shiftedOp->Entries->Count, 2) << "aligned with its operation";
  }
  // The orphan entry went into a new operation of today.
  bool newOp = false;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    newOp = newOp || (ContentOf(op) == UiText(18071) && op->Date == TodayDayNum() && op->Entries->Count == 1);
    return false;
  });
  EXPECT_TRUE(newOp);

  TScriptedView again;
  Run(again);
  for (int check = 1; check <= 6; ++check) EXPECT_EQ(again.states[check], Ok()) << check;
  EXPECT_TRUE(again.dialogs.empty());
}

// A repair that fails part way leaves every table as it was, and says so;
// the errors stay listed.
TEST_F(IntegrityTest, AFailedRepairLeavesTheTablesAsTheyWere) {
  AddAll({"10Q1"});
  Sql("UPDATE PLSCET SET MCOD='10*1' WHERE MCOD='10Q1'");
  AppendAsHeld(Day(1), {{"10*1", "51", 10}, {"10*1", "62", 11}});
  TScetErrorLists lists;
  ASSERT_TRUE(CollectScetErrors(PlScetDb, PlOstDb, 1, lists));
  ASSERT_EQ(lists.Shown.size(), 1u);
  auto chart = StoredCodes();
  auto rows = ProvRows();
  TModalRecorder boxes;
  bool failed = false;
  // The entries' table is taken away under the repair: its rewrite fails.
  HozOpDb->Provs->Close();
  uint16_t left = RepairScetRows(PlScetDb, PlOstDb, HozOpDb, lists, {0}, TFixAction::Repair, 'Z', nullptr, &failed);
  HozOpDb->Provs->Open(false);
  EXPECT_TRUE(failed);
  EXPECT_EQ(left, 1u);
  EXPECT_EQ(StoredCodes(), chart) << "the renamed account went back";
  EXPECT_EQ(ProvRows(), rows);
  ASSERT_FALSE(boxes.Shown().empty());
}

}  // namespace
