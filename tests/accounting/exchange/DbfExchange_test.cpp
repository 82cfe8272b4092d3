// The chart of accounts and the operations as dBASE files: the layouts as other
// programs read them, exact round trips (Cyrillic texts included), and loads
// that change nothing when the file, a record or the user's rights fail.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "accounting/exchange/ExchangeTest.h"
#include "accounting/exchange/DbfExchange.h"
#include "HostCommand.h"
#include "ShpTest.h"
#include "TestFolders.h"
#include "core/Text1251.h"

namespace {


// Binary mode hands over the bytes as they lie on the disk, with no CR LF translation, so offsets
// counted in the file hold in the string. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// A folder of that name also counts as present, and a failure to read the attributes counts as
// absent.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The name, kind, width and decimals of each field of a .DBF file.
std::vector<std::string> DbfFields(const std::string& b) {
  std::vector<std::string> out;
  // Field descriptors of 32 bytes follow the 32-byte header, and the byte 0x0D ends them. The size
  // check comes first, so a short or missing file gives fewer fields or none instead of a read
  // beyond its end.
  for (size_t at = 32; at + 32 <= b.size() && b[at] != 0x0D; at += 32) {
    std::ostringstream s;
    // The name is padded with zeros, so building it from a C string stops at its end. The casts
    // keep widths above 127 positive where char is signed: 250 would otherwise print as -6.
    s << std::string(b.c_str() + at) << " " << b[at + 11] << " " << int((uint8_t)b[at + 16]) << " "
      << int((uint8_t)b[at + 17]);
    out.push_back(s.str());
  }
  return out;
}

// The tests share one pattern: FillChart and FillJournal store known data, Snapshot turns the
// tables into text, and after an export, a clearing and an import, or after a refused load, a
// second Snapshot must equal the first.
class DbfExchangeTest : public exchangetest::ExchangeTest {
 public:

  // A chart with names in Cyrillic, a quantity account at a fixed price and balances.
  void FillChart() {
    // Sums are in kopecks, so 1000 is 10.00. An ASSERT in here leaves only the lambda: the failure
    // is recorded, but the accounts after it are still put.
    auto put = [&](const char* code, uint16_t flags, const std::string& name, Kopecks sum = 0, double qty = 0,
                   const char* unit = "", uint8_t priceKind = 0, double price = 0) {
      std::unique_ptr<TScetRec> a(NewScetRec(PStr(code), flags, PStr(name)));
      a->Unit = PStr(unit);
      a->PriceKind = priceKind;
      a->FixedPrice = price;
      ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, a.get(), false)) << code;
      if (sum || qty) {
        // The balance is put on the account as found in the chart by its code, not on the record
        // built above. An account with neither sum nor quantity skips this step.
        std::unique_ptr<TScetRec> stored(FindScet(PStr(code)));
        ASSERT_TRUE(PutScetOst(stored.get(), TOstValues{sum, qty}, false)) << code;
      }
    };
    // The balance agrees with the fixed price: 4 pieces at 2.50 make 10.00. The name holds Ё and
    // №, which lie outside the main run of Cyrillic letters in the code pages.
    put("41", 1 | sfQuantity, "Товары на складе Ёлка №1"_ru, 1000, 4, "шт"_ru, 1, 2.5);
    put("43", 1 | sfQuantity | sfAnalytic, "Готовая продукция"_ru, 0, 0, "кг"_ru, 1, 7.25);
    // A negative balance, -1234.56, so the sign has to survive the trip as well.
    put("51", 1, "Расчётный счёт"_ru, -123456);
    put("62", 3, "Расчёты с покупателями"_ru);
    put("80", 2, "Уставный капитал"_ru);
  }

  // Everything the load may change, as text.
  std::string Snapshot() {
    std::ostringstream s;
    // The cursors are reread so that the walks see the tables as they stand after a load or a
    // clearing.
    RereadCursors(PlScetDb);
    RereadCursors(PlOstDb);
    ForEachRecord(PlScetDb, [&](TDbRecord* r) {
      auto* a = static_cast<TScetRec*>(r);
      s << a->Code.View() << "|" << a->Name.View() << "|" << a->Flags << "|" << a->Unit.View() << "|"
        << int(a->PriceKind) << "|" << a->FixedPrice << "\n";
      // False lets the walk go on to the next record.
      return false;
    });
    ForEachRecord(PlOstDb, [&](TDbRecord* r) {
      auto* o = static_cast<TOstRec*>(r);
      s << "ost " << o->Code.View() << " " << o->Sum << " " << o->Qty << "\n";
      return false;
    });
    RereadCursors(HozOpDb);
    ForEachRecord(HozOpDb, [&](TDbRecord* r) {
      auto* op = static_cast<THozOpRec*>(r);
      PStr doc, uuid;
      GetDocumentText(op, doc);
      GetHozOpUuidText(op, uuid);
      // The text carries the unique identifier but not the record's Id, so a load may store the
      // same operation under another number and still compare equal.
      s << "op " << op->Date << " " << int(op->WorkPlace) << " " << doc.View() << " [" << hozoptest::ContentOf(op)
        << "] " << uuid.View() << "\n";
      // Entries is tested for null first, because the journal also holds an operation without
      // entries, which then gives its "op" line alone.
      for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i) {
        TProvRec* p = op->Entries->Entry(i);
        s << "  " << p->Debit.View() << " " << p->Credit.View() << " " << p->Sum << " " << p->Qty << " "
          << int(p->Flags) << "\n";
      }
      return false;
    });
    return s.str();
  }

  void FillJournal() {
    // The second entry is switched off and has a quantity of 4, so the round trip has to keep
    // flags and quantities too, not just accounts and sums.
    auto op = MakeOp(Day(3), {{"51", "80", 150000}, {"41", "51", 1000, kProvSwitchedOff, 4}},
                     "Взнос в капитал\r\nвторая строка");
    SetDocumentText(op.get(), PStr("ПКО-17/2026"_ru));
    // Replaces the content given to MakeOp with the same text converted by _ru. The line break
    // inside it must come back from the COMMENT field unchanged.
    SetHeapPStr(op->Content, PStr("Взнос в капитал\r\nвторая строка"_ru));
    ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
    // An operation without entries must still reach the file and come back. It has the same date
    // as the first one, so the date alone cannot tell the two apart.
    auto empty = MakeOp(Day(3), {}, "no entries");
    ASSERT_EQ(HozOpDb->Insert(empty.get()), 0);
    Append(Day(5), {{"51", "62", 99}, {"43", "51", 5}}, "third");
  }

  // Run between export and import, so that whatever Snapshot finds afterwards can only have come
  // from the file.
  void EmptyAll() {
    ASSERT_TRUE(HozOpDb->ClearNoAsk());
    ASSERT_TRUE(PlScetDb->ClearNoAsk());
    ASSERT_TRUE(PlOstDb->ClearNoAsk());
  }

};

TEST_F(DbfExchangeTest, ChartRoundTripIsExactAndHasTheChartLayout) {
  FillChart();
  const std::string before = Snapshot();
  const std::string path = Path("CHART.DBF");
  ASSERT_TRUE(ExportScetDbf(path, PlScetDb, PlOstDb, false));

  const std::string b = ReadFile(path);
  // Order, widths and decimals are all compared, since other programs depend on the layout: a
  // field moved or widened fails here even if the program could still read its own file.
  EXPECT_EQ(DbfFields(b), (std::vector<std::string>{"COD C 50 0", "NAME C 200 0", "IN_ACTIV L 1 0",
                                                     "IN_PASSIV L 1 0", "VALUE_FLAG L 1 0", "ISFIXCENA L 1 0",
                                                     "INIT_SUM N 15 2", "ITEM_NAME C 3 0", "PRICE N 15 2",
                                                     "VALUE N 15 3", "ANALYT L 1 0"}));
  // Byte 29 of the header is the code page mark. 0x65 stands for code page 866 and tells other
  // programs how to decode the texts.
  EXPECT_EQ((uint8_t)b[29], 0x65);

  // Account 41: quantity 4 and 10.00 give VALUE 4.000 and PRICE 2.50.
  {
    // The block closes this table before the import below opens the same file.
    std::unique_ptr<TDbfTable> t(NewDbfTable<TDbfTable>(db, PStr(path), kDbfReadOnly));
    ASSERT_TRUE(t);
    TDbfRec* r = nullptr;
    PStr code, name;
    std::unique_ptr<TDbfRec> rec;
    // The code is compared before the next record is read, so the loop stops with r still on
    // account 41. In the other order r would already have moved on.
    while (code.View() != "41" && ReadNextDbfRecord(t.get(), r)) {
      // rec owns the record just read and frees the one before it; r only points to it.
      rec.reset(r);
      GetDbfText(r, "COD", code);
    }
    // Without this check a file lacking account 41 would let the reads below run on some other
    // record or on none.
    ASSERT_EQ(code.View(), "41");
    double value = 0, price = 0, sum = 0;
    GetDbfText(r, "NAME", name);
    GetDbfNumber(r, "VALUE", value);
    GetDbfNumber(r, "PRICE", price);
    GetDbfNumber(r, "INIT_SUM", sum);
    EXPECT_EQ(code.View(), "41");
    EXPECT_EQ(name.View(), "Товары на складе Ёлка №1"_ru);
    // 4, 2.5 and 10 have exact binary forms, so comparing doubles for equality is sound here.
    // INIT_SUM is no longer in kopecks: the stored 1000 reads as 10.
    EXPECT_EQ(value, 4);
    EXPECT_EQ(price, 2.5);
    EXPECT_EQ(sum, 10);
  }

  EmptyAll();
  ASSERT_TRUE(ImportScetDbf(path, PlScetDb, PlOstDb));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(DbfExchangeTest, OperationsRoundTripIsExactAndHaveTheOperationsLayout) {
  FillChart();
  FillJournal();
  const std::string before = Snapshot();
  const std::string path = Path("OPS.DBF");
  // A record has room for one DEBIT and CREDIT pair, so an operation with several entries takes
  // several records, held together by OPER_NUMB.
  ASSERT_TRUE(ExportHozOpDbf(path, PlScetDb, HozOpDb, false, false));
  EXPECT_EQ(DbfFields(ReadFile(path)),
            (std::vector<std::string>{"OPER_NUMB N 6 0", "WORK_PLACE N 3 0", "DATE D 8 0", "DOCUMENT C 15 0",
                                      "COMMENT C 250 0", "UUID C 32 0", "DEBIT C 50 0", "CREDIT C 50 0",
                                      "SUM N 15 2", "VALUE N 15 3", "FROZEN L 1 0"}));
  // Only the journal is emptied. The chart has to stay, because the load refuses entries on
  // accounts it does not find there.
  ASSERT_TRUE(HozOpDb->ClearNoAsk());
  ASSERT_TRUE(ImportHozOpDbf(path, PlScetDb, HozOpDb));
  EXPECT_EQ(Snapshot(), before);
}

// Records with the same number but another date are two operations; without
// OPER_NUMB every record is an operation of its own; COMMENT_1/2 count only
// when COMMENT is empty. An entry on an account the chart lacks refuses the
// whole file, naming the account.
TEST_F(DbfExchangeTest, OperationsFromAFileOfAnotherProgram) {
  FillChart();
  // sum is in whole units with a fraction, not in kopecks: 12.34 in the file must be stored as
  // 1234.
  struct Row { DayNum date; std::string comment, c1, c2, debit, credit; double sum, value; };
  auto write = [&](const std::string& path, std::initializer_list<Row> rows) {
    struct TLayout : TDbfTable {
      using TDbfTable::TDbfTable;
      // The chain is built from its far end: each call takes the fields made so far, and the one
      // returned stands for all eight. OPER_NUMB, WORK_PLACE, DOCUMENT, UUID and FROZEN are left
      // out, so the load has to manage without them.
      TDbfField* DbfLayout() override {
        TDbfField* f = NewDbfField("VALUE", kDbfNumber, 15, 3);
        f = NewDbfField("SUM", kDbfNumber, 15, 2, f);
        f = NewDbfField("CREDIT", kDbfChar, 50, 0, f);
        f = NewDbfField("DEBIT", kDbfChar, 50, 0, f);
        f = NewDbfField("COMMENT_2", kDbfChar, 50, 0, f);
        f = NewDbfField("COMMENT_1", kDbfChar, 50, 0, f);
        f = NewDbfField("COMMENT", kDbfChar, 250, 0, f);
        return NewDbfField("DATE", kDbfDate, 8, 0, f);
      }
    };
    // The table belongs to the lambda and is closed when it returns, before the import opens the
    // file.
    std::unique_ptr<TLayout> t(NewDbfTable<TLayout>(db, PStr(path), kDbfRecreate));
    ASSERT_TRUE(t);
    for (const Row& r : rows) {
      std::unique_ptr<TDbfRec> rec(NewDbfRecord());
      SetDbfDate(rec.get(), "DATE", r.date);
      SetDbfText(rec.get(), "COMMENT", PStr(r.comment));
      SetDbfText(rec.get(), "COMMENT_1", PStr(r.c1));
      SetDbfText(rec.get(), "COMMENT_2", PStr(r.c2));
      SetDbfText(rec.get(), "DEBIT", PStr(r.debit));
      SetDbfText(rec.get(), "CREDIT", PStr(r.credit));
      SetDbfNumber(rec.get(), "SUM", r.sum);
      SetDbfNumber(rec.get(), "VALUE", r.value);
      ASSERT_TRUE(AppendDbfRecord(t.get(), rec.get()));
    }
  };
  const std::string missing = Path("MISSING.DBF");
  // The first record is good and only the second names an unknown account. A load that stored
  // records as it went would leave "ok" behind, and the Snapshot comparison would show it.
  write(missing, {{Day(1), "ok"_ru, "", "", "51", "80", 1, 0}, {Day(2), "", "", "", "Х/1"_ru, "51", 1, 0}});
  const std::string before = Snapshot();
  {
    TModalRecorder boxes;
    EXPECT_FALSE(ImportHozOpDbf(missing, PlScetDb, HozOpDb));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("Х/1"_ru), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(Snapshot(), before);
  }
  const std::string path = Path("OTHER.DBF");
  // The first record has no COMMENT, so its two parts are joined with a line break. The second has
  // one, so its COMMENT_1 must be ignored.
  write(path, {{Day(1), "", "Первая"_ru, "Вторая"_ru, "51", "80", 12.34, 0},
               {Day(1), "Своя"_ru, "лишняя"_ru, "", "43", "51", 1, 2.5}});
  ASSERT_TRUE(ImportHozOpDbf(path, PlScetDb, HozOpDb));
  std::vector<std::string> got;
  RereadCursors(HozOpDb);
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    std::ostringstream s;
    s << hozoptest::ContentOf(op);
    // No null check is needed: each record of this file brings one entry.
    for (int32_t i = 0; i < op->Entries->Count; ++i) {
      TProvRec* p = op->Entries->Entry(i);
      s << "|" << p->Debit.View() << " " << p->Credit.View() << " " << p->Sum << " " << p->Qty;
    }
    // The file has no UUID field, yet both operations are expected to have an identifier after the
    // load.
    s << "|" << (op->Uuid ? "id" : "no id");
    got.push_back(s.str());
    return false;
  });
  EXPECT_EQ(got, (std::vector<std::string>{"Первая\r\nВторая|51 80 1234 0|id"_ru,
                                           "Своя|43 51 100 2.5|id"_ru}));
}

// Every failing load leaves the chart, the balances and the journal as they
// were, and says so.
TEST_F(DbfExchangeTest, FailedLoadsChangeNothing) {
  FillChart();
  FillJournal();
  const std::string chartFile = Path("GOOD.DBF");
  const std::string opsFile = Path("GOODOPS.DBF");
  ASSERT_TRUE(ExportScetDbf(chartFile, PlScetDb, PlOstDb, false));
  ASSERT_TRUE(ExportHozOpDbf(opsFile, PlScetDb, HozOpDb, false, false));
  const std::string chartBytes = ReadFile(chartFile);
  const std::string opsBytes = ReadFile(opsFile);
  // The header is 32 bytes, 11 descriptors of 32 and the end mark: 385. A record is the deletion
  // mark plus the field widths: 304 bytes for the chart, where the 4 stands for four logical
  // fields, and 446 for the operations. A change of layout must be repeated here, or the patches
  // below hit other fields.
  const size_t chartHeader = 32 + 11 * 32 + 1, chartRecord = 1 + 50 + 200 + 4 + 15 + 3 + 15 + 15 + 1;
  const size_t opsHeader = 32 + 11 * 32 + 1, opsRecord = 1 + 6 + 3 + 8 + 15 + 250 + 32 + 50 + 50 + 15 + 15 + 1;

  // The record count starts at byte 4, low byte first. Only two of its bytes are written, so n
  // must stay below 65536: 60000 is 0xEA60 and gives 0x60, 0xEA.
  auto withRecords = [](std::string b, uint32_t n) {
    b[4] = static_cast<char>(n & 0xFF);
    b[5] = static_cast<char>(n >> 8);
    return b;
  };
  // Works on a copy and overwrites as many bytes as it is given, so the length and all later
  // offsets stay the same and just one field is damaged.
  auto patch = [](std::string b, size_t at, std::string_view with) {
    b.replace(at, with.size(), with);
    return b;
  };
  // chart selects the import to run, not the kind of file, which is how a file of the wrong kind
  // gets tried. The patch offsets add up the fields before the target: the bad date goes to 385 +
  // 446 + 1 + 6 + 3 = 841, the DATE of the second record, and its month is 13.
  struct Case {
    const char* name;
    bool chart;
    std::string bytes;
  } cases[] = {
      {"count claims more than the file holds", true, withRecords(chartBytes, 60000)},
      {"cut in the middle of a record", false, opsBytes.substr(0, opsHeader + opsRecord + 40)},
      {"not a dBASE file", true, "Тарвель 8.9 План счетов"_ru},
      {"operations file loaded as a chart", true, opsBytes},
      {"chart file loaded as operations", false, chartBytes},
      {"a bad date in the second record", false, patch(opsBytes, opsHeader + opsRecord + 1 + 6 + 3, "20261399")},
      {"an account code the chart cannot hold", true, patch(chartBytes, chartHeader + chartRecord + 1, "5//1")},
      {"a sum that is no number", false,
       patch(opsBytes, opsHeader + 2 * opsRecord + 1 + 6 + 3 + 8 + 15 + 250 + 32 + 100, "1e999          ")},
  };
  const std::string before = Snapshot();
  for (const Case& c : cases) {
    const std::string path = Path("BAD.DBF");
    // The temporary stream is closed at the end of this statement, so the bytes are on the disk
    // before the import opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    // A recorder for each case, so that a message from one case cannot pass for the message of the
    // next.
    TModalRecorder boxes;
    bool loaded = c.chart ? ImportScetDbf(path, PlScetDb, PlOstDb) : ImportHozOpDbf(path, PlScetDb, HozOpDb);
    EXPECT_FALSE(loaded) << c.name;
    EXPECT_FALSE(boxes.Shown().empty()) << c.name;
    EXPECT_EQ(Snapshot(), before) << c.name;
    DeleteFileA(path.c_str());
  }

  // The database refuses the third operation (dated before the lock date): the
  // two before it are undone too.
  {
    TModalRecorder boxes;
    SetLockDate(true, Day(4));
    EXPECT_FALSE(ImportHozOpDbf(opsFile, PlScetDb, HozOpDb));
    SetLockDate(false, 0);
    EXPECT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(DbfExchangeTest, WritingKeepsTheOldFileUntilTheNewOneIsWhole) {
  FillChart();
  const std::string path = Path("KEEP.DBF");
  // The old file need not be a dBASE table: it is kept as .BAK whatever it holds.
  std::ofstream(path, std::ios::binary) << "old contents";
  ASSERT_TRUE(ExportScetDbf(path, PlScetDb, PlOstDb, false));
  EXPECT_EQ(ReadFile(Path("KEEP.BAK")), "old contents");
  // The working file beside the target must be gone once the export has succeeded.
  EXPECT_FALSE(FileExists(Path("~KEEP.DBF")));
  EXPECT_EQ(DbfFields(ReadFile(path)).size(), 11u);

  // An empty chart still gives a file with its fields.
  EmptyAll();
  ASSERT_TRUE(ExportScetDbf(Path("EMPTY.DBF"), PlScetDb, PlOstDb, false));
  EXPECT_EQ(DbfFields(ReadFile(Path("EMPTY.DBF"))).size(), 11u);
}

TEST_F(DbfExchangeTest, MissingRightRefusesExportAndImport) {
  FillChart();
  FillJournal();
  const std::string chartFile = Path("RIGHTS.DBF");
  const std::string opsFile = Path("RIGHTOPS.DBF");
  ASSERT_TRUE(ExportScetDbf(chartFile, PlScetDb, PlOstDb, false));
  ASSERT_TRUE(ExportHozOpDbf(opsFile, PlScetDb, HozOpDb, false, false));
  // With the journal empty, an operations load that got past the rights check would show up as new
  // operations in the last Snapshot.
  ASSERT_TRUE(HozOpDb->ClearNoAsk());
  const std::string before = Snapshot();

  // The clerk gets urReports alone, which must not be enough for either direction of the exchange.
  AddUser("clerk", "", urReports, 1);
  Become("clerk");
  TModalRecorder boxes;
  EXPECT_FALSE(ExportScetDbf(Path("NEW.DBF"), PlScetDb, PlOstDb, false));
  EXPECT_FALSE(ExportHozOpDbf(Path("NEW.DBF"), PlScetDb, HozOpDb, false, false));
  EXPECT_FALSE(FileExists(Path("NEW.DBF")));
  EXPECT_FALSE(ImportScetDbf(chartFile, PlScetDb, PlOstDb));
  EXPECT_FALSE(ImportHozOpDbf(opsFile, PlScetDb, HozOpDb));
  // Two exports and two imports, each refused with exactly one message.
  EXPECT_EQ(boxes.Shown().size(), 4u);
  for (const auto& box : boxes.Shown()) EXPECT_EQ(box.text, "Нет прав на обмен данными с файлом"_ru);
  EXPECT_EQ(Snapshot(), before);
}

// Quotation marks and dashes, which code page 866 lacks, in every text the
// dBASE files carry: written through the program's own 1251-to-866 table
// (« and » become ", the dashes -), nothing is refused or left out, the load
// gives back every text up to those substitutions, and another program
// (Python's dbfread) reads both files whole.
TEST_F(DbfExchangeTest, TextsThat866LacksKeepTheirLookAlikes) {
  FillChart();
  std::unique_ptr<TScetRec> supplier(NewScetRec(PStr("60"), 3, PStr("Поставщик «Ромашка» — опт"_ru)));
  ASSERT_TRUE(WriteScetOverExisting(PlScetDb, nullptr, supplier.get(), false));
  auto op = MakeOp(Day(3), {{"60", "51", 150000}}, "");
  // № exists in code page 866 and must stay as it is; only the dash and the quotation marks around
  // it are replaced.
  SetDocumentText(op.get(), PStr("№5–7 «А»"_ru));
  SetHeapPStr(op->Content, PStr("Оплата «Ромашке» — аванс – 1"_ru));
  ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
  // What the load must give back: the journal with the look-alikes.
  std::string expected = Snapshot();
  // The bytes are the 1251 codes: AB and BB are « and », 96 and 97 the short and the long dash. No
  // letter in the snapshot shares them, so the whole text can be converted at once.
  for (char& c : expected)
    if (c == '\xAB' || c == '\xBB') c = '"';
    else if (c == '\x96' || c == '\x97') c = '-';
  // Makes sure the data really holds such characters; otherwise the comparison after the load
  // would prove nothing.
  ASSERT_NE(expected, Snapshot());

  // The folder must be reachable for the Python run on the host as well, and the process number
  // keeps parallel runs apart.
  const std::string folder = "Z:\\tmp\\trwdbf" + trwtest::Pid();
  // Leftovers go first, because CreateDirectoryA fails on a folder that already exists.
  trwtest::RemoveTree(folder);
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  const std::string chartFile = folder + "\\CHART.DBF", opsFile = folder + "\\OPS.DBF";
  {
    TModalRecorder boxes;
    ASSERT_TRUE(ExportScetDbf(chartFile, PlScetDb, PlOstDb, false));
    ASSERT_TRUE(ExportHozOpDbf(opsFile, PlScetDb, HozOpDb, false, false));
    EXPECT_TRUE(boxes.Shown().empty()) << exchtest::BoxTexts(boxes);
  }
  EmptyAll();
  // The chart is loaded before the operations, whose entries need its accounts.
  ASSERT_TRUE(ImportScetDbf(chartFile, PlScetDb, PlOstDb));
  ASSERT_TRUE(ImportHozOpDbf(opsFile, PlScetDb, HozOpDb));
  // Compared as UTF-8 so that a failure prints readable text.
  EXPECT_EQ(exchtest::Utf8(Snapshot()), exchtest::Utf8(expected));

  // Every record of both files, its values joined by "|"; a text that is no
  // 866 stops the reader.
  const std::string script = folder + "\\read.py";
  std::ofstream(script) << "import sys\nfrom dbfread import DBF\n"
                           "for f in sys.argv[1:]:\n"
                           "    for r in DBF(f, char_decode_errors='strict'):\n"
                           "        print('|'.join(map(str, r.values())))\n";
  // The output encoding is forced to UTF-8, since the texts looked for below are converted to
  // UTF-8 too.
  const std::string read =
      trwtest::RunHost("PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + trwtest::UnixPath(script) + "' '" + trwtest::UnixPath(chartFile) + "' '" +
                           trwtest::UnixPath(opsFile) + "'",
                       folder + "\\read.txt");
  // The bars on both sides pin whole values, so a text cut short or with something added is not
  // found. The second text also shows that DOCUMENT and COMMENT stand next to each other.
  for (const char* text : {"|Поставщик \"Ромашка\" - опт|"_ru, "|№5-7 \"А\"|Оплата \"Ромашке\" - аванс - 1|"_ru})
    EXPECT_NE(read.find(exchtest::Utf8(text)), std::string::npos) << exchtest::Utf8(text) << "\n" << read;
  trwtest::RemoveTree(folder);
}

}  // namespace
