// Exchange files of versions 1.0, 1.07 and 2.0: files built by hand byte by
// byte are read as their layouts say; version 2.0 is written and read back;
// damaged files change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "accounting/exchange/ExchangeTest.h"
#include "accounting/PlOst.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/exchange/ShpOldFiles.h"
#include "core/CodePage.h"
#include "core/Text1251.h"

namespace {


// A file's bytes, texts in 866.
struct TBytes {
  std::string b;
  TBytes& Header(TShpVersion v) {
    PStr line;
    ShpHeaderLine(v, line);
    b += std::string(reinterpret_cast<const char*>(line.b), line.Len() + 1);
    return *this;
  }
  TBytes& U8(uint8_t v) {
    b += static_cast<char>(v);
    return *this;
  }
  TBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  TBytes& I64(int64_t v) {
    b.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  TBytes& F64(double v) {
    b.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  TBytes& Text(const std::string& text) {
    PStr p(text);
    PStrWinToDos(p.b);
    b += std::string(reinterpret_cast<const char*>(p.b), p.Len() + 1);
    return *this;
  }
  TBytes& Unit(const std::string& unit) {
    std::string u = unit.substr(0, 3);
    Text(u);
    b.append(3 - u.size(), '\0');
    return *this;
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ShpOldFilesTest : public exchangetest::ExchangeTest {
 public:
  bool Load(const std::string& bytes) {
    const std::string path = Path("IN.SHP");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return ReadShpFile(PlScetDb, HozOpDb, path, true, true);
  }
  std::string Snapshot() {
    std::ostringstream s;
    RereadCursors(PlScetDb);
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = static_cast<TScetRec*>(r);
      TOstValues v;
      GetScetOst(a, v);
      s << a->Code.View() << "|" << a->Name.View() << "|" << a->Flags << "|" << a->Unit.View() << "|"
        << int(a->PriceKind) << "|" << a->FixedPrice << "|" << v.Sum << "|" << v.Qty << "\n";
      return false;
    });
    RereadCursors(HozOpDb);
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      auto* op = static_cast<THozOpRec*>(r);
      PStr doc;
      GetDocumentText(op, doc);
      s << "op " << op->Date << " " << int(op->WorkPlace) << " " << doc.View() << " ["
        << hozoptest::ContentOf(op) << "]\n";
      for (int32_t i = 0; i < op->Entries->Count; ++i) {
        TProvRec* p = op->Entries->Entry(i);
        s << "  " << p->Debit.View() << " " << p->Credit.View() << " " << p->Sum << " " << p->Qty << "\n";
      }
      return false;
    });
    return s.str();
  }
};

// Version 1.07: a quantity account at a stored price of 1250 hundredths with a
// balance quantity of 3 arrives at the fixed price 12.5 with 37.50; after the
// load it goes on at average prices. Its entries carry quantities.
TEST_F(ShpOldFilesTest, Version107ByLayout) {
  TBytes f;
  f.Header(TShpVersion::V107).U16(100).U16(200).U16(2);
  f.Text("Товары"_ru).Text("41").U8(1 | sfQuantity).Unit("шт"_ru).I64(1250).F64(3).U16(0);
  f.Text("Касса"_ru).Text("50").U8(1).Unit("").I64(0).I64(-500).U16(0);
  f.U16(1).Text("Покупка"_ru).U16(EncodeDayNum(5, 3, 2026)).U16(1).U16(1).U16(2).F64(2);
  ASSERT_TRUE(Load(f.b));
  EXPECT_EQ(Snapshot(), "41|Товары|5|шт|0|12.5|3750|3\n"_ru
                        "50|Касса|1||0|0|-500|0\n"_ru
                        "op " + std::to_string(EncodeDayNum(5, 3, 2026)) + " 99  [Покупка]\n"_ru
                        "  41 50 2500 2\n");
}

// Version 1.0: sides by number (5 is off-balance), the comment in two parts
// joined by CR, an empty second part leaving the first alone.
TEST_F(ShpOldFilesTest, Version10ByLayout) {
  TBytes f;
  f.Header(TShpVersion::V10).U16(0).U16(0).U16(2);
  f.Text("Основные средства"_ru).Text("01").U8(0).U8(0).Unit("").I64(0).I64(1000).U16(0);
  f.Text("Забалансовый"_ru).Text("001").U8(5).U8(0).Unit("").I64(0).I64(0).U16(0);
  const DayNum d = EncodeDayNum(1, 2, 2026);
  f.U16(2);
  f.Text("Первая часть"_ru).Text("вторая"_ru).U16(d).U16(1).U16(1).U16(2).I64(777);
  f.Text("Одна"_ru).Text("").U16(d).U16(0);
  ASSERT_TRUE(Load(f.b));
  EXPECT_EQ(Snapshot(), "001|Забалансовый|0||0|0|0|0\n"_ru
                        "01|Основные средства|1||0|0|1000|0\n"_ru
                        "op " + std::to_string(d) + " 99  [Первая часть\rвторая]\n"_ru
                        "  01 001 777 0\n"
                        "op " + std::to_string(d) + " 99  [Одна]\n"_ru);
}

// Version 2.0 written from the journal and read back into emptied tables; an
// entry is 12 bytes, 20 with a quantity account; a view carries its dates.
TEST_F(ShpOldFilesTest, Version20RoundTrip) {
  auto add = [](const char* code, uint16_t flags, const std::string& name, Kopecks sum, double qty,
                const std::string& unit) {
    std::unique_ptr<TScetRec> a(NewScetRec(PStr(code), flags, PStr(name)));
    a->Unit = PStr(unit);
    ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, a.get(), false));
    std::unique_ptr<TScetRec> stored(FindScet(PStr(code)));
    if (sum || qty) ASSERT_TRUE(PutScetOst(stored.get(), TOstValues{sum, qty}, false));
  };
  add("41/1", 1 | sfQuantity, "Склад №1"_ru, 1000, 4, "кг"_ru);
  add("50", 1, "Касса"_ru, 250000, 0, "");
  add("80", 2, "Капитал"_ru, -250000, 0, "");
  auto op = MakeOp(Day(7), {{"41/1", "50", 1000, 0, 2.5}, {"50", "80", 99}});
  SetDocumentText(op.get(), PStr("Накл.15"_ru));
  SetHeapPStr(op->Content, PStr("Приход товара"_ru));
  ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
  const std::string before = Snapshot();

  const std::string path = Path("V2.SHP");
  ASSERT_TRUE(WriteShpV2(path, false));
  const std::string b = ReadFile(path);
  PStr line;
  ShpHeaderLine(TShpVersion::V20, line);
  ASSERT_EQ(b.substr(0, line.Len() + 1), std::string(reinterpret_cast<const char*>(line.b), line.Len() + 1));
  // The operation's two entries: 20 bytes with the quantity account, then 12.
  const std::string tail = b.substr(b.size() - 32);
  EXPECT_EQ(tail.substr(0, 2), std::string("\x04\x00", 2));  // 41/1 comes after 01, 10 and 41
  double qty = 0;
  memcpy(&qty, tail.data() + 12, 8);
  EXPECT_EQ(qty, 2.5);

  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, path, true, true));
  EXPECT_EQ(Snapshot(), before);
}

// Written from the journal's view, the file carries the view's first and last dates.
TEST_F(ShpOldFilesTest, Version20FromTheViewCarriesItsDates) {
  Append(Day(2), {{"50", "51", 1}});
  Append(Day(9), {{"50", "51", 2}});
  const std::string path = Path("VIEW.SHP");
  ASSERT_TRUE(WriteShpV2(path, true));
  const std::string b = ReadFile(path);
  PStr line;
  ShpHeaderLine(TShpVersion::V20, line);
  const size_t at = line.Len() + 1;
  ASSERT_GE(b.size(), at + 4);
  EXPECT_EQ((uint8_t)b[at] | (uint8_t)b[at + 1] << 8, Day(2));
  EXPECT_EQ((uint8_t)b[at + 2] | (uint8_t)b[at + 3] << 8, Day(9));
}

// A 2.0 entry carrying a quantity its accounts do not keep: the plain reading
// stops at the entry after it; the tolerant one, asked for, reads on to see
// which rule fits and loads the file.
TEST_F(ShpOldFilesTest, DamagedVersion20IsReadByTheTolerantReading) {
  TBytes f;
  f.Header(TShpVersion::V20).U16(0).U16(0).U16(2);
  f.Text("Касса"_ru).Text("50").U8(1).I64(0).U16(0);
  f.Text("Банк"_ru).Text("51").U8(1).I64(0).U16(0);
  f.U16(1).Text("op").U16(Day(1)).Text("").U8(0).U16(2);
  f.U16(1).U16(2).I64(100).F64(3);
  f.U16(2).U16(1).I64(200);
  // No dialog for the unknown accounts; then try the damaged file; the bytes
  // after the chart are no account "op".
  TModalRecorder boxes({IDNO, IDYES, IDNO});
  ASSERT_TRUE(Load(f.b));
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_NE(boxes.Shown()[1].text.find("Возможно, файл"_ru), std::string::npos);
  EXPECT_EQ(boxes.Shown()[2].text, "Есть ли счет \"op\" ?"_ru);
  const std::string snapshot = Snapshot();
  EXPECT_NE(snapshot.find("  50 51 100 3\n  51 50 200 0\n"), std::string::npos) << snapshot;
}

// Damaged files leave the data as it was.
TEST_F(ShpOldFilesTest, DamagedFilesChangeNothing) {
  TBytes good;
  good.Header(TShpVersion::V20).U16(0).U16(0).U16(1);
  good.Text("Касса"_ru).Text("50").U8(1).I64(100).U16(0);
  good.U16(1).Text("x").U16(Day(1)).Text("").U8(0).U16(1).U16(1).U16(1).I64(5);
  ASSERT_TRUE(Load(good.b));
  const std::string before = Snapshot();

  TBytes manyAccounts;
  manyAccounts.Header(TShpVersion::V20).U16(0).U16(0).U16(60000);
  manyAccounts.Text("A").Text("60").U8(1).I64(0).U16(0);
  TBytes badDate = good;
  badDate.b[badDate.b.size() - 18] = '\xFF';  // the operation's date
  badDate.b[badDate.b.size() - 17] = '\xFF';
  TBytes longDocument;
  longDocument.Header(TShpVersion::V20).U16(0).U16(0).U16(0).U16(1).Text("x").U16(Day(1)).Text(std::string(16, 'D'));
  TBytes deepTree;
  deepTree.Header(TShpVersion::V20).U16(0).U16(0).U16(1);
  for (int i = 0; i < 40; ++i) deepTree.Text("A").Text(std::to_string(i)).U8(1).I64(0).U16(1);
  struct Case { const char* name; std::string bytes; } cases[] = {
      {"cut after the chart", good.b.substr(0, good.b.size() - 10)},
      {"a count claiming more than the file holds", manyAccounts.b},
      {"a date past 2078", badDate.b},
      {"a document over 15 characters", longDocument.b},
      {"a tree deeper than any code", deepTree.b},
      {"no exchange file", "some text"},
  };
  for (const Case& c : cases) {
    TModalRecorder boxes;
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
  }
}

// A 2.0 file asks the accounts of an unresolved entry and reviews the entries
// on an account with sub-accounts while nothing of the load holds the database.
TEST_F(ShpOldFilesTest, QuestionsAskedWhileNoLoadHoldsTheDatabase) {
  TBytes f;
  const DayNum d = EncodeDayNum(5, 3, 2026);
  f.Header(TShpVersion::V20).U16(d).U16(d).U16(2);
  f.Text("Товары"_ru).Text("41").U8(1).I64(0).U16(1);
  f.Text("Склад"_ru).Text("41/1").U8(1).I64(0).U16(0);
  f.Text("Касса"_ru).Text("50").U8(1).I64(0).U16(0);
  f.U16(1).Text("op").U16(d).Text("").U8(0).U16(2);
  f.U16(1).U16(3).I64(700);
  f.U16(0xFFFF).U16(3).I64(300);
  static std::vector<std::string> asked;
  asked.clear();
  TExchangeHooks hooks;
  hooks.AskEntryScets = [](const std::string&, PStr& debit, PStr&, bool&, PStr&, PStr&) {
    PStr out;
    bool qty = false;
    asked.push_back(std::string("pair ") + (NoLoadHeld() ? "free" : "held") +
                    (FindLoadScet(PStr("41/1"), out, qty) ? " 41/1" : "") +
                    (FindLoadScet(PStr("60"), out, qty) ? " 60" : ""));
    debit = PStr("41/1");
    return 0;
  };
  hooks.AskMoveTarget = [](PStr& source, PStr& target) {
    asked.push_back("move " + std::string(source.View()) + (NoLoadHeld() ? " free" : " held"));
    if (asked.size() < 3) return false;
    target = PStr("41/1");
    return true;
  };
  SetExchangeHooks(hooks);
  // The move cancelled: nothing of the file is stored.
  const std::string before = Snapshot();
  {
    TModalRecorder boxes({IDYES});
    EXPECT_FALSE(Load(f.b));
    EXPECT_EQ(asked, (std::vector<std::string>{"pair free 41/1", "move 41 free"}));
    EXPECT_EQ(Snapshot(), before);
  }
  // Answered: the entry is stored on the account chosen.
  asked.clear();
  asked.push_back("again");
  TModalRecorder boxes({IDYES});
  ASSERT_TRUE(Load(f.b));
  EXPECT_EQ(asked, (std::vector<std::string>{"again", "pair free 41/1", "move 41 free"}));
  const std::string after = Snapshot();
  EXPECT_NE(after.find("  41/1 50 700"), std::string::npos) << after;
  EXPECT_EQ(after.find("  41 "), std::string::npos) << after;
}

}  // namespace

