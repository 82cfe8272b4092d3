/*
 * Fixture and helpers for tests that write, read and compare exchange files. The fixture fills the
 * database with known records, and a snapshot flattens the chart, balances and operations into
 * text lines, so that the state before and after an exchange can be compared with ==. Files that
 * the program would not write itself are put together by a chained byte builder, saved, and then
 * given to the reader. Options and hooks live outside the fixture object, so setup and teardown
 * both reset them.
 */
#pragma once
// A small database to exchange: a chart with a quantities account, initial
// balances and operations with entries; a snapshot of everything the
// exchange files carry, and a builder of exchange files byte by byte.
#include <cstring>
#include <ostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "accounting/exchange/ExchangeTest.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/ShpFiles.h"
#include "core/Text1251.h"

namespace exchtest {

// Comparison goes line by line in the order the records were visited, so the same records in
// another order count as a difference.
struct TSnapshot {
  std::vector<std::string> chart, balances, ops;
  bool operator==(const TSnapshot&) const = default;
};

// The first call of each pair only measures, the second converts. Lengths are passed explicitly,
// so no terminator is counted or written, and an empty text gives sizes of 0 and an empty result.
inline std::string Utf8(const std::string& text1251) {
  int n = MultiByteToWideChar(1251, 0, text1251.data(), (int)text1251.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, text1251.data(), (int)text1251.size(), w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSnapshot.
inline void PrintTo(const TSnapshot& s, std::ostream* os) {
  for (auto* part : {&s.chart, &s.balances, &s.ops})
    for (const std::string& line : *part) *os << "\n  " << Utf8(line);
}

// The texts of the boxes shown, for failure messages.
inline std::string BoxTexts(const TModalRecorder& boxes) {
  std::string out;
  for (const TModalRequest& r : boxes.Shown()) out += "\n  " + Utf8(r.text);
  return out;
}

inline std::string OpText(THozOpRec* op, bool withUuid) {
  PStr doc, uuid;
  GetDocumentText(op, doc);
  // Without the identifier its field is left unfilled but the separator stays, so both forms have
  // the same number of fields.
  if (withUuid) GetHozOpUuidText(op, uuid);
  std::string s = std::to_string(op->Date) + "|" + hozoptest::ContentOf(op) + "|" + std::string(doc.View()) + "|" +
                  std::to_string(op->WorkPlace) + "|" + std::to_string(op->OpFlags) + "|" + op->State + "|" +
                  std::string(uuid.View());
  for (int32_t i = 0; i < op->Entries->Count; ++i) {
    TProvRec* e = op->Entries->Entry(i);
    s += " [" + std::string(e->Debit.View()) + ">" + std::string(e->Credit.View()) + " " + std::to_string(e->Sum) +
         " " + std::to_string(e->Qty) + " " + std::to_string(e->Flags) + "]";
  }
  return s;
}

class ShpTest : public exchangetest::ExchangeTest {
 public:
  void SetUp() override {
    ExchangeTest::SetUp();
    // Comes after the base setup, so a test starts from default options whatever the previous one
    // left.
    ExchangeOptions = TExchangeOptions();
    SetExchangeHooks(TExchangeHooks());
    SetExchangePasswordSetting(PStr());
  }
  void TearDown() override {
    // A hook may refer to locals of the test body, which are gone by now; it must not outlive the
    // test.
    SetExchangeHooks(TExchangeHooks());
    ExchangeOptions = TExchangeOptions();
    ExchangeTest::TearDown();
  }

  // The chart of the base fixture and a quantities account with its price,
  // balances, and three operations.
  void Fill() {
    std::unique_ptr<TScetRec> goods(NewScetRec(PStr("41"), 1, PStr("Товары"_ru)));
    ASSERT_EQ(PlScetDb->Insert(goods.get()), 0);
    goods.reset(NewScetRec(PStr("41/1"), 1 | sfQuantity, PStr("Товары на складе"_ru)));
    goods->Unit = PStr("кг"_ru);
    goods->PriceKind = 1;
    goods->FixedPrice = 12.5;
    ASSERT_EQ(PlScetDb->Insert(goods.get()), 0);
    // The sum agrees with the fixed price: 3 units at 12.5 are 37.50, stored as 3750 hundredths.
    ASSERT_TRUE(PutScetOst(goods.get(), {3750, 3}, false));
    std::unique_ptr<TScetRec> cash(FindScet(PStr("50")));
    ASSERT_TRUE(PutScetOst(cash.get(), {-12345, 0}, false));
    RecalcGroupFlags(true);
    Append(Day(2), {{"50", "51", 100000}, {"60", "50", 2550, kProvSwitchedOff}}, "Получено в кассу"_ru);
    // Two units at 12.5 give 2500. This shares its day with the operation above, so the snapshot
    // also shows the order within a day.
    auto op = MakeOp(Day(2), {{"41/1", "60", 2500, 0, 2}}, "Товар"_ru);
    SetDocumentText(op.get(), PStr("ТН-1"_ru));
    op->WorkPlace = 1;
    // Bits in both bytes: the snapshot shows 258, and losing either byte would leave 2 or 256.
    op->OpFlags = 0x0102;
    ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
    Append(Day(5), {{"62", "01", 77}}, "");
  }

  static TSnapshot Snapshot(bool withUuid = true, bool longDocs = true) {
    TSnapshot s;
    // The cursors are reread before the walk so that it sees what an exchange has just stored.
    RereadCursors(PlScetDb);
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = static_cast<TScetRec*>(r);
      // std::to_string prints six decimals, so 12.5 becomes 12.500000 and smaller differences in
      // price do not show.
      s.chart.push_back(std::string(a->Code.View()) + "|" + std::string(a->Name.View()) + "|" +
                        std::to_string(a->Flags) + "|" + std::string(a->Unit.View()) + "|" +
                        std::to_string(a->PriceKind) + "|" + std::to_string(a->FixedPrice));
      return false;
    });
    RereadCursors(PlOstDb);
    ForEachRecord(PlOstDb, [&](TDbRecord* r) {
      auto* o = static_cast<TOstRec*>(r);
      s.balances.push_back(std::string(o->Code.View()) + "|" + std::to_string(GetOstRecSum(o)) + "|" +
                           std::to_string(GetOstRecQty(o)));
      return false;
    });
    RereadCursors(HozOpDb);
    // The entries have their own table, and OpText prints them with their operation, so it is
    // reread too.
    RereadCursors(HozOpDb->Provs);
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      s.ops.push_back(OpText(static_cast<THozOpRec*>(r), withUuid));
      return false;
    });
    (void)longDocs;
    return s;
  }
};

// An exchange file byte by byte.
struct TBytes {
  std::vector<uint8_t> b;
  TBytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  TBytes& u16(uint16_t v) { return raw(&v, 2); }
  TBytes& u32(uint32_t v) { return raw(&v, 4); }
  TBytes& i64(int64_t v) { return raw(&v, 8); }
  TBytes& f64(double v) { return raw(&v, 8); }
  // Copies the value as it lies in memory, so numbers come out in the machine's byte order, low
  // byte first on Windows.
  TBytes& raw(const void* p, size_t n) {
    auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  // One length byte, then the text unconverted and without a terminator. Keep texts to 255 bytes:
  // 256 would write a length of 0 followed by the whole text.
  TBytes& pstr(std::string_view s) {
    u8(static_cast<uint8_t>(s.size()));
    return raw(s.data(), s.size());
  }
  TBytes& header(TShpVersion v) {
    PStr line;
    ShpHeaderLine(v, line);
    return pstr(line.View());
  }
  // The header record with its dates and flags.
  TBytes& headRec(DayNum first, DayNum last, uint32_t flags) {
    int d, m, y;
    // 18 equals the bytes written here, its own two included: 2 + 6 * 2 + 4. Adding a field
    // changes that sum.
    u16(18);
    DecodeDayNum(first, d, m, y);
    u16(d).u16(m).u16(y);
    DecodeDayNum(last, d, m, y);
    u16(d).u16(m).u16(y);
    return u32(flags);
  }
  void Save(const std::string& name) const {
    // Binary mode keeps a 0x0A byte from being expanded to CR LF; an existing file is replaced.
    std::ofstream f(name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

// An 8.9 file with the accounts 50 and 51 and one entry whose debit is the
// unknown account index 77 and whose credit is 51.
inline void SaveUnresolvedEntryFile(const std::string& path, uint16_t day) {
  TBytes b;
  // The last number is the count of accounts that follow and must change with them.
  b.header(TShpVersion::V89).headRec(day, day, 0).u32(0).u32(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 51").pstr("51").u16(12).u16(1).i64(0).u16(2);
  b.u32(1).pstr("op").u16(day).pstr("").u8(0).u16(1);
  // Account indexes start at 1, so 2 is account 51, while 77 lies beyond the two accounts listed.
  b.u32(77).u32(2).i64(700).u16(2);
  b.Save(path);
}

inline std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  // The stream buffer iterator skips no whitespace; a file that cannot be opened gives an empty
  // vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace exchtest
