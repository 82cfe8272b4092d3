#pragma once
// A fresh database folder with an empty chart of accounts as PlScetDb, the
// Administrator logged in, and helpers that fill and read the chart.
#include <algorithm>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "accounting/PlScet.h"
#include "database/UsersFixture.h"

namespace charttest {

class ChartTest : public dbtest::UsersTest {
 protected:
  void SetUp() override {
    UsersTest::SetUp();
    LoginAdmin();
    PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, db, tfQuietCreate);
    ASSERT_TRUE(PlScetDb && GetMainCursor(PlScetDb));
  }
  void TearDown() override {
    FreeObjNil(PlScetDb);
    LogOut();
    UsersTest::TearDown();
  }
  // Stores accounts as the table's own insert does.
  void AddAll(std::initializer_list<const char*> codes, uint16_t flags = 1) {
    for (const char* code : codes) {
      TScetRec* account = NewScetRec(PStr(code), flags, PStr(std::string("name ") + code));
      ASSERT_EQ(PlScetDb->Insert(account), 0) << code;
      delete account;
    }
  }
  // Every stored code with its flags word, in code order.
  std::vector<std::pair<std::string, uint16_t>> StoredMarks() {
    std::vector<std::pair<std::string, uint16_t>> out;
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = static_cast<TScetRec*>(r);
      out.push_back({std::string(a->Code.View()), a->Flags});
      return false;
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> StoredCodes() {
    std::vector<std::string> out;
    for (auto& [code, flags] : StoredMarks()) out.push_back(code);
    return out;
  }
  // The codes a selection walks, sorted.
  std::vector<std::string> Selected(const char* code, bool directOnly) {
    std::vector<std::string> out;
    SelectCodeItems(PlScetDb, PStr(code), [&](TCodeItem* item) {
      out.push_back(std::string(item->Code.View()));
      return false;
    }, directOnly);
    std::sort(out.begin(), out.end());
    return out;
  }
};

using Codes = std::vector<std::string>;

}  // namespace charttest
