#include "accounting/exchange/ShpFiles.h"

#include <gtest/gtest.h>

#include <set>

#include "ShpTest.h"
#include "core/FileUtils.h"
#include "core/ScramblePassword.h"
#include "core/UiText.h"

using namespace exchtest;

namespace {

class ShpFilesTest : public ShpTest {};

// The database written and read back in each version comes back as it was.
TEST_F(ShpFilesTest, RoundTripInEachVersion) {
  Fill();
  TSnapshot before = Snapshot(), beforeNoIds = Snapshot(false);
  struct Case {
    const char* name;
    bool (*write)(const std::string&, bool);
    bool dos;
    bool uuid;
  } cases[] = {{"v89.shp", WriteShpV8, false, true},
               {"v89dos.shp", WriteShpV8, true, true},
               {"v30.shp", WriteShpV3, false, false},
               {"v30dos.shp", WriteShpV3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalRecorder boxes;
    ExchangeOptions.Dos866 = c.dos;
    ASSERT_TRUE(c.write(Path(c.name), false));
    ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path(c.name), true, true)) << BoxTexts(boxes);
    // Version 3.0 carries no identifiers.
    EXPECT_EQ(Snapshot(c.uuid), c.uuid ? before : beforeNoIds);
    EXPECT_TRUE(boxes.Shown().empty()) << BoxTexts(boxes);
  }
}

}  // namespace

namespace {

constexpr int32_t kTrueCount = INT32_MIN;

// The knobs of a hand-built 8.9 file of the base chart and one operation.
struct TFileKnobs {
  TShpVersion version = TShpVersion::V89;
  bool dos = false;
  const char* headerText = nullptr;  // in place of the version's header line
  uint32_t flags = 0;
  std::string password;              // scrambled, with flag 0x04
  int32_t reserved = 0;
  int32_t chartCount = kTrueCount;
  int32_t opCount = kTrueCount;
  int32_t entryCount = kTrueCount;
  uint16_t date = 0;                 // 0: day 2
  int32_t debit = 3;                 // account index of 50
  size_t cut = 0;                    // bytes taken off the end
  size_t keep = 0;                   // only the first bytes
};

class ShpBytesTest : public ShpTest {
 public:
  // The operation that the files carry: 100.00 from 51 to 50, work place 99.
  std::unique_ptr<THozOpRec> op;
  void SetUp() override {
    ShpTest::SetUp();
    Append(Day(2), {{"50", "51", 10000}}, "Касса"_ru);
    RereadCursors(HozOpDb);
    op.reset(static_cast<THozOpRec*>(GetFirstRecord(HozOpDb)));
    ASSERT_TRUE(op && GetHozOpUuid(op.get()));
  }

  TBytes Build(const TFileKnobs& k) {
    TBytes b;
    if (k.headerText) b.pstr(std::string(k.headerText) + "\r\n");
    else b.header(k.version);
    uint32_t flags = k.flags | (k.dos ? 0x01 : 0) | (k.password.empty() ? 0 : 0x04);
    b.headRec(Day(2), Day(2), flags);
    if (!k.password.empty()) b.pstr(k.password);
    if (k.version != TShpVersion::V30) b.u32(static_cast<uint32_t>(k.reserved));
    const char* codes[] = {"01", "10", "50", "51", "60", "62"};
    b.u32(k.chartCount != kTrueCount ? k.chartCount : 6);
    for (const char* c : codes) b.pstr(std::string("name ") + c).pstr(c).u16(12).u16(1).i64(0).u16(2);
    b.u32(k.opCount != kTrueCount ? k.opCount : 1);
    // "Касса" in code page 866 or 1251.
    b.pstr(k.dos ? "\x8A\xA0\xE1\xE1\xA0" : "Касса"_ru);
    b.u16(k.date ? k.date : Day(2)).pstr("");
    if (k.version == TShpVersion::V89) b.u8(0x05).u8(op->WorkPlace).raw(GetHozOpUuid(op.get()), 16);
    else b.u16(3).u8(op->WorkPlace);
    b.u16(static_cast<uint16_t>(k.entryCount != kTrueCount ? k.entryCount : 1));
    b.u32(static_cast<uint32_t>(k.debit)).u32(4).i64(10000).u16(2);
    b.b.resize(k.keep ? k.keep : b.b.size() - k.cut);
    return b;
  }
};

// The writer gives exactly the layout, and the reader takes the hand-built file.
TEST_F(ShpBytesTest, WrittenByteForByteAndReadBack) {
  TSnapshot before = Snapshot(), beforeNoIds = Snapshot(false);
  struct Case {
    const char* name;
    TShpVersion version;
    bool dos;
  } cases[] = {{"a.shp", TShpVersion::V89, false}, {"b.shp", TShpVersion::V89, true},
               {"c.shp", TShpVersion::V30, false}, {"d.shp", TShpVersion::V30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalRecorder boxes;
    ExchangeOptions.Dos866 = c.dos;
    TFileKnobs knobs;
    knobs.version = c.version;
    knobs.dos = c.dos;
    TBytes expected = Build(knobs);
    ASSERT_TRUE((c.version == TShpVersion::V30 ? WriteShpV3 : WriteShpV8)(Path(c.name), false));
    EXPECT_EQ(ReadBytes(Path(c.name)), expected.b);
    std::string hand = Path("hand.shp");
    expected.Save(hand);
    ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, hand, true, true)) << BoxTexts(boxes);
    bool ids = c.version == TShpVersion::V89;
    EXPECT_EQ(Snapshot(ids), ids ? before : beforeNoIds);
    EXPECT_TRUE(boxes.Shown().empty()) << BoxTexts(boxes);
  }
}


// A file that is damaged, foreign or refused leaves the database exactly as
// it was, and the reader says so.
TEST_F(ShpBytesTest, DamagedFilesChangeNothing) {
  TSnapshot before = Snapshot();
  PStr secret("secret");
  ScramblePassword(secret, secret.Len());
  static std::string password;
  password = std::string(secret.View());
  struct Case {
    const char* what;
    void (*set)(TFileKnobs& k);
  } cases[] = {
      {"cut header", [](TFileKnobs& k) { k.keep = 20; }},
      {"wrong version", [](TFileKnobs& k) { k.headerText = "Тарвель 9.9 План счетов и хозяйственные операции"_ru; }},
      {"reserved block beyond the file", [](TFileKnobs& k) { k.reserved = 100000; }},
      {"negative reserved block", [](TFileKnobs& k) { k.reserved = -5; }},
      {"chart count beyond the file", [](TFileKnobs& k) { k.chartCount = 100000; }},
      {"negative chart count", [](TFileKnobs& k) { k.chartCount = -1000; }},
      {"operation count beyond the file", [](TFileKnobs& k) { k.opCount = 5000000; }},
      {"entry count beyond the file", [](TFileKnobs& k) { k.entryCount = 60000; }},
      {"a date beyond 2078", [](TFileKnobs& k) { k.date = 0xFFF0; }},
      {"an account index outside the chart", [](TFileKnobs& k) { k.debit = 77; }},
      {"wrong password", [](TFileKnobs& k) { k.password = password; }},
      {"cut in the last entry", [](TFileKnobs& k) { k.cut = 3; }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TModalRecorder boxes;
    TFileKnobs knobs;
    c.set(knobs);
    TBytes bytes = Build(knobs);
    bytes.Save(Path("bad.shp"));
    EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path("bad.shp"), false, true));
    EXPECT_EQ(Snapshot(), before);
    // The failure is told, except a refused password, which its own dialog tells.
    if (knobs.password.empty()) {
      EXPECT_FALSE(boxes.Shown().empty());
    }
  }
}

// A protected file opens with the right password or with the setting, never without.
TEST_F(ShpBytesTest, PasswordGuardsTheLoad) {
  PStr secret;
  ScrambleExchangePassword("secret", secret);
  ExchangeOptions.Password = secret;
  ExchangeOptions.HasPassword = true;
  ASSERT_TRUE(WriteShpV8(Path("p.shp"), false));
  TSnapshot before = Snapshot();
  static PStr typed;
  TExchangeHooks hooks;
  hooks.AskPassword = [](const std::string&, const unsigned char* stored) {
    return typed.View() == std::string_view(reinterpret_cast<const char*>(stored + 1), stored[0]);
  };
  SetExchangeHooks(hooks);
  TModalRecorder boxes;
  ScrambleExchangePassword("Secret", typed);
  EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path("p.shp"), true, true));
  ScrambleExchangePassword("secret", typed);
  EXPECT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("p.shp"), true, true));
  EXPECT_EQ(Snapshot(), before);
  // The setting opens it without a question; with neither there is no way in.
  SetExchangeHooks(TExchangeHooks());
  EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path("p.shp"), true, true));
  SetExchangePasswordSetting(secret);
  EXPECT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("p.shp"), true, true));
  EXPECT_EQ(Snapshot(), before);
}

// The old file stays until the new one is whole; it is then kept as ".BAK".
TEST_F(ShpBytesTest, WriterKeepsTheOldFileUntilTheNewOneIsWhole) {
  std::string target = Path("keep.shp");
  ASSERT_TRUE(WriteShpV8(target, false));
  std::vector<uint8_t> first = ReadBytes(target);
  Append(Day(3), {{"50", "51", 5}}, "second");
  ASSERT_TRUE(WriteShpV8(target, false));
  EXPECT_EQ(ReadBytes(Path("keep.BAK")), first);
  std::vector<uint8_t> second = ReadBytes(target);
  EXPECT_NE(second, first);
  // An entry on an account the chart lacks: No stops the writing, nothing changes.
  AppendAsHeld(Day(4), {{"99", "51", 5}}, "third");
  {
    TModalRecorder boxes({IDNO});
    EXPECT_FALSE(WriteShpV8(target, false));
    ASSERT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_EQ(ReadBytes(target), second);
  EXPECT_EQ(ReadBytes(Path("keep.BAK")), first);
  EXPECT_FALSE(FileExistsFF(Path("keep.NXT")));
  // Yes writes it, but under a numbered name beside the target.
  {
    TModalRecorder boxes({IDYES, IDYES});
    EXPECT_TRUE(WriteShpV8(target, false));
  }
  EXPECT_EQ(ReadBytes(target), second);
  EXPECT_TRUE(FileExistsFF(Path("keep0.shp")));
}

// A load gives identifiers after the largest one stored, also after emptying.
TEST_F(ShpBytesTest, LoadContinuesIdentifiers) {
  ASSERT_TRUE(WriteShpV8(Path("ids.shp"), false));
  int32_t ops = MaxKeyValue(HozOpDb), entries = MaxKeyValue(HozOpDb->Provs);
  ASSERT_GT(ops, 0);
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("ids.shp"), true, true));
  ASSERT_EQ(OpCount(), 1u);
  RereadCursors(HozOpDb);
  std::unique_ptr<TDbRecord> loaded(GetFirstRecord(HozOpDb));
  ASSERT_TRUE(loaded);
  EXPECT_GT(loaded->Id, ops);
  for (const auto& row : ProvRows()) {
    EXPECT_GT(row.provId, entries);
    EXPECT_EQ(row.operNumb, loaded->Id);
  }
}

}  // namespace

namespace {

// A sub-account whose parent the file lacks moves up with its balance.
TEST_F(ShpBytesTest, MissingParentRepaired) {
  TBytes b;
  b.header(TShpVersion::V89).headRec(Day(2), Day(2), 0).u32(0).u32(2);
  b.pstr("name 10").pstr("10").u16(12).u16(1 | sfGroup).i64(0).u16(2);
  b.pstr("name 10/1/5").pstr("10/1/5").u16(12).u16(1).i64(500).u16(2);
  b.u32(0);
  b.Save(Path("parent.shp"));
  TModalRecorder boxes;
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("parent.shp"), true, true)) << BoxTexts(boxes);
  EXPECT_EQ(StoredCodes(), (charttest::Codes{"10", "10/1_5"}));
  std::unique_ptr<TScetRec> moved(FindScet(PStr("10/1_5")));
  ASSERT_TRUE(moved);
  EXPECT_EQ(GetOstSum(moved.get()), 500);
  EXPECT_EQ(OpCount(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Last().text.find("10/1_5"), std::string::npos);
}

}  // namespace

namespace {

// Entries on an account with sub-accounts are offered for a move before the
// load stores anything, while nothing of it holds the database: the answer is
// what is stored, and a cancelled move leaves the database as it was.
TEST_F(ShpBytesTest, EntriesOnGroupAccountsGoWhereTheReviewSaysBeforeTheStore) {
  TBytes b;
  b.header(TShpVersion::V89).headRec(Day(2), Day(2), 0).u32(0).u32(4);
  b.pstr("name 41").pstr("41").u16(12).u16(1 | sfGroup).i64(0).u16(2);
  b.pstr("name 41/1").pstr("41/1").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 41/2").pstr("41/2").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.u32(1).pstr("op").u16(Day(2)).pstr("").u8(0).u16(1);
  b.u32(1).u32(4).i64(700).u16(2);
  b.Save(Path("group.shp"));
  static std::vector<std::string> asked;
  static std::string answer;
  asked.clear();
  TExchangeHooks hooks;
  hooks.AskMoveTarget = [](PStr& source, PStr& target) {
    asked.push_back(std::string(source.View()) + " -> " + std::string(target.View()) +
                    (NoLoadHeld() ? " free" : " held"));
    if (answer.empty()) return false;
    target = PStr(answer);
    return true;
  };
  SetExchangeHooks(hooks);
  const TSnapshot before = Snapshot();
  {
    answer.clear();
    TModalRecorder boxes;
    EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path("group.shp"), true, true));
    EXPECT_EQ(asked, (std::vector<std::string>{"41 -> 41/1 free"}));
    EXPECT_TRUE(boxes.Shown().empty()) << BoxTexts(boxes);
    EXPECT_TRUE(Snapshot() == before) << "a cancelled review stores nothing";
  }
  asked.clear();
  answer = "41/2";
  TModalRecorder boxes;
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("group.shp"), true, true)) << BoxTexts(boxes);
  EXPECT_EQ(asked, (std::vector<std::string>{"41 -> 41/1 free"}));
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "41/2");
  EXPECT_EQ(rows[0].credit, "50");
}

// Many operations on a group account ask once for all of them; an answer that
// is no account of the chart, or an account with sub-accounts, is refused in
// words and asked again; the entries end on the account chosen.
TEST_F(ShpBytesTest, GroupAccountReviewAsksOnceAndTakesOnlyLeafAccounts) {
  constexpr int kOps = 30;
  TBytes b;
  b.header(TShpVersion::V89).headRec(Day(2), Day(2), 0).u32(0).u32(4);
  b.pstr("name 41").pstr("41").u16(12).u16(1 | sfGroup).i64(0).u16(2);
  b.pstr("name 41/1").pstr("41/1").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 41/2").pstr("41/2").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.u32(kOps);
  for (int i = 0; i < kOps; ++i) b.pstr("op").u16(Day(2)).pstr("").u8(0).u16(1).u32(1).u32(4).i64(700).u16(2);
  b.Save(Path("group.shp"));
  static std::vector<std::string> asked, answers;
  asked.clear();
  answers = {"41/", "41", "41/2"};
  TExchangeHooks hooks;
  hooks.AskMoveTarget = [](PStr& source, PStr& target) {
    asked.push_back(std::string(source.View()) + " -> " + std::string(target.View()));
    if (asked.size() > answers.size()) return false;
    target = PStr(answers[asked.size() - 1]);
    return true;
  };
  SetExchangeHooks(hooks);
  TModalRecorder boxes;
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("group.shp"), true, true)) << BoxTexts(boxes);
  EXPECT_EQ(asked, (std::vector<std::string>{"41 -> 41/1", "41 -> 41/1", "41 -> 41"})) << BoxTexts(boxes);
  ASSERT_EQ(boxes.Shown().size(), 2u) << BoxTexts(boxes);
  EXPECT_NE(boxes.Shown()[0].text.find("41/"), std::string::npos);
  EXPECT_EQ(boxes.Shown()[1].text, trw::UiText(14254).replace(trw::UiText(14254).find("%s"), 2, "41"));
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), size_t(kOps));
  for (const auto& row : rows) EXPECT_EQ(row.debit, "41/2");
}

}  // namespace

namespace {

// A damaged file marks account 60 as a group although nothing lies below it:
// the review has no account to offer for the entry on 60. It says so once
// and the load is refused with the database as it was, whatever a question
// would have answered (here one that takes what it is shown, as OK did).
TEST_F(ShpBytesTest, AGroupWithNothingBelowItRefusesTheLoadOnce) {
  struct Case {
    const char* name;
    TShpVersion version;
    bool replace;
  } cases[] = {{"v85.shp", TShpVersion::V85, true}, {"v89keep.shp", TShpVersion::V89, false}};
  static int asked;
  TExchangeHooks hooks;
  hooks.AskMoveTarget = [](PStr&, PStr&) { return ++asked < 50; };
  SetExchangeHooks(hooks);
  const TSnapshot before = Snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBytes b;
    b.header(c.version).headRec(Day(2), Day(2), 0).u32(0).u32(2);
    b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
    b.pstr("name 60").pstr("60").u16(12).u16(1 | sfGroup).i64(0).u16(2);
    b.u32(1).pstr("op").u16(Day(2)).pstr("");
    if (c.version == TShpVersion::V89) b.u8(0);
    else b.u16(3).u8(0);
    b.u16(1).u32(2).u32(1).i64(700).u16(2);
    b.Save(Path(c.name));
    asked = 0;
    TModalRecorder boxes;
    EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, Path(c.name), true, c.replace));
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(boxes.Shown().size(), 1u) << BoxTexts(boxes);
    EXPECT_NE(boxes.Last().text.find("Счет 60 "_ru), std::string::npos) << BoxTexts(boxes);
    EXPECT_NE(boxes.Last().text.find("Файл не загружен"_ru), std::string::npos) << BoxTexts(boxes);
    EXPECT_TRUE(Snapshot() == before);
  }
}

// The accounts of an unresolved entry are asked before the load holds the
// database; the question knows the chart the load leaves (the file's accounts,
// not the stored ones it replaces), and the answer is stored.
TEST_F(ShpBytesTest, AccountPairAskedBeforeTheLoadHoldsTheDatabase) {
  SaveUnresolvedEntryFile(Path("pair.shp"), Day(2));
  static bool free;
  static std::vector<bool> known;
  free = false;
  known.clear();
  TExchangeHooks hooks;
  hooks.AskEntryScets = [](const std::string&, PStr& debit, PStr&, bool&, PStr&, PStr&) {
    free = NoLoadHeld();
    PStr out;
    bool qty = false;
    for (const char* code : {"50", "51", "60", "99"}) known.push_back(FindLoadScet(PStr(code), out, qty));
    debit = PStr("50");
    return 0;
  };
  SetExchangeHooks(hooks);
  TModalRecorder boxes({IDYES});
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("pair.shp"), true, true)) << BoxTexts(boxes);
  EXPECT_TRUE(free);
  EXPECT_EQ(known, (std::vector<bool>{true, true, false, false}));
  auto rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].debit, "50");
  EXPECT_EQ(rows[0].credit, "51");
}

// The operations are read again inside the load: a file changed after the
// first reading (here while the user was asked) fails the load, which changes
// nothing and says why. The file is larger than the reading buffer, so the
// second reading comes from the disk.
TEST_F(ShpBytesTest, AFileChangedWhileAskedChangesNothing) {
  TSnapshot before = Snapshot();
  static std::string path;
  static size_t firstDate;
  path = Path("changed.shp");
  constexpr int kOps = 4000;
  TBytes b;
  b.header(TShpVersion::V89).headRec(Day(2), Day(2), 0).u32(0).u32(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 51").pstr("51").u16(12).u16(1).i64(0).u16(2);
  b.u32(kOps);
  for (int i = 0; i < kOps; ++i) {
    b.pstr("op");
    if (i == 0) firstDate = b.b.size();
    // The last operation's debit is unknown: the question comes at the end of the first reading.
    b.u16(Day(2)).pstr("").u8(0).u16(1).u32(i + 1 < kOps ? 1 : 77).u32(2).i64(700).u16(2);
  }
  b.Save(path);
  TExchangeHooks hooks;
  hooks.AskEntryScets = [](const std::string&, PStr& debit, PStr&, bool&, PStr&, PStr&) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    uint16_t bad = 0xFFF0;  // a date beyond 2078
    memcpy(bytes.data() + firstDate, &bad, 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    debit = PStr("50");
    return 0;
  };
  SetExchangeHooks(hooks);
  TModalRecorder boxes({IDYES});
  EXPECT_FALSE(ReadShpFile(PlScetDb, HozOpDb, path, true, true));
  EXPECT_EQ(Snapshot(), before);
  ASSERT_EQ(boxes.Shown().size(), 2u) << BoxTexts(boxes);  // the question, then the damage
  EXPECT_NE(boxes.Last().text.find(trw::UiText(12057)), std::string::npos) << BoxTexts(boxes);
}

}  // namespace

namespace {

// All-zero identifiers from a file are no identifiers: each operation gets a
// fresh one, so that two of them can both be stored; a row read back without
// one gets a fresh one too.
TEST_F(ShpBytesTest, ZeroIdentifiersGetFreshOnes) {
  TBytes b;
  b.header(TShpVersion::V89).headRec(Day(2), Day(2), 0).u32(0).u32(2);
  b.pstr("name 50").pstr("50").u16(12).u16(1).i64(0).u16(2);
  b.pstr("name 51").pstr("51").u16(12).u16(1).i64(0).u16(2);
  const uint8_t zero[16] = {};
  b.u32(2);
  for (const char* content : {"one", "two"})
    b.pstr(content).u16(Day(2)).pstr("").u8(0x04).raw(zero, 16).u16(1).u32(1).u32(2).i64(700).u16(2);
  b.Save(Path("zero.shp"));
  TModalRecorder boxes;
  ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, Path("zero.shp"), true, true)) << BoxTexts(boxes);
  std::set<std::string> ids;
  RereadCursors(HozOpDb);
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    PStr text;
    GetHozOpUuidText(static_cast<THozOpRec*>(r), text);
    EXPECT_EQ(text.Len(), 32);
    ids.insert(std::string(text.View()));
    return false;
  });
  EXPECT_EQ(ids.size(), 2u);

  std::string name;
  ASSERT_TRUE(GetTableName(HozOpDb, name));
  std::unique_ptr<THozOpRec> first(static_cast<THozOpRec*>(GetFirstRecord(HozOpDb)));
  ASSERT_TRUE(first);
  std::string sql = "UPDATE " + name + " SET MUUID='' WHERE OPER_NUMB=" + std::to_string(first->Id);
  ASSERT_EQ(ExecSqlDirect(HozOpDb->Db, sql.c_str()), 0);
  RereadCursors(HozOpDb);
  first.reset(static_cast<THozOpRec*>(GetFirstRecord(HozOpDb)));
  ASSERT_TRUE(first);
  PStr text;
  GetHozOpUuidText(first.get(), text);
  EXPECT_EQ(text.Len(), 32);
}

}  // namespace
