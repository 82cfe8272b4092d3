// Operations and entries: the records, their stored and clipboard forms, the
// fields derived from the entries, and reading an operation with its entries.
#include "accounting/HozOp.h"

#include <gtest/gtest.h>

#include <set>

#include "HozOpTest.h"
#include "ModalScript.h"
#include "SqlTrace.h"
#include "core/IniFile.h"
#include "database/TableStructure.h"
#include "core/TMemBlockStream.h"

namespace {

using hozoptest::HozOpTest;
using hozoptest::TProvRow;

// A document number is kept in two parts: the first 15 characters in DocHead and the rest in
// DocTail, whose first byte is its length.
TEST(HozOpRecord, DocumentHeadTailAndCommentLines) {
  std::unique_ptr<THozOpRec> op(NewHozOpRec(0));
  // The lengths sit on both sides of the split: 15 fills the head alone, 16 leaves one character
  // for the tail, and 255 leaves 240. The empty text comes last because the same record is reused,
  // so it also shows that a long tail is gone once a shorter text is set.
  for (std::string text : {std::string(15, 'a'), std::string(16, 'b'), std::string(255, 'c'), std::string()}) {
    SetDocumentText(op.get(), PStr(text));
    PStr back;
    GetDocumentText(op.get(), back);
    EXPECT_EQ(back.View(), text);
    EXPECT_EQ(op->DocHead.Len(), std::min<int>(int(text.size()), 15));
    // A null DocTail and one of length zero both count as no tail.
    EXPECT_EQ(op->DocTail ? int(op->DocTail[0]) : 0, std::max<int>(int(text.size()) - 15, 0));
    EXPECT_EQ(HasNoDocument(op.get()), text.empty());
  }
  SetHeapPStr(op->Content, PStr("first\r\nsecond\rthird"));
  PStr line;
  // The pair \r\n is one line break and a lone \r is another, so the text has three lines,
  // numbered from 0. A number past the last line gives the first line, not an empty one.
  for (auto [n, want] : std::vector<std::pair<int, const char*>>{{0, "first"}, {1, "second"}, {2, "third"},
                                                                  {5, "first"}}) {
    HozOpCommentLine(op.get(), n, line);
    EXPECT_EQ(line.View(), want) << n;
  }
}

// The result counts in three steps: 0 when no entry is switched off, 1 when some are, 2 when all
// are; the state becomes N, H or A to match. With no entries there is nothing to derive from, so
// the state stays as it was and the result follows it: H gives 1, N gives 0.
TEST(HozOpRecord, FrozenStateAndSumsFollowTheEntries) {
  struct Case {
    std::vector<uint8_t> flags;
    char before, after;
    int result;
  } cases[] = {
      {{0, 0}, 'A', 'N', 0}, {{1, 0, 1}, 'N', 'H', 1}, {{1, 1}, 'N', 'A', 2}, {{}, 'H', 'H', 1}, {{}, 'N', 'N', 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<THozOpRec> op(NewHozOpRec(0));
    op->State = c.before;
    Kopecks sum = 0;
    for (size_t i = 0; i < c.flags.size(); ++i) {
      TProvRec* p = NewProvRec();
      p->Flags = c.flags[i];
      // Sums of 100, 200, 300 and so on make every entry tell apart: the flags {1, 0, 1} must give
      // 600 in all and 100 as the first sum, although the first entry is switched off.
      p->Sum = 100 * Kopecks(i + 1);
      sum += p->Sum;
      op->Entries->Insert(p);
    }
    // This call has to come before the check of State, because it writes the new state into the
    // record as well as returning the result.
    EXPECT_EQ(ComputeFrozenState(op.get()), c.result);
    EXPECT_EQ(op->State, c.after);
    // An empty list does not count as all switched off.
    EXPECT_EQ(AllProvSwitchedOff(op.get()), c.after == 'A');
    EXPECT_EQ(CalcAllSum(op.get()), sum) << "switched-off entries count too";
    EXPECT_EQ(CalcFirstSum(op.get()), c.flags.empty() ? 0 : 100);
  }
}

TEST_F(HozOpTest, StoredAndClipboardFormsRoundTrip) {
  auto op = MakeOp(Day(5), {{"01", "60", 12345, 1, 2.5}, {"missing", "51", 7}}, "content");
  SetDocumentText(op.get(), PStr("document number 12345"));
  op->WorkPlace = 7;
  op->OpFlags = 0x1234;

  std::unique_ptr<TMemBlockStream> clip(TMemBlockStream::Create(0, 256));
  ASSERT_TRUE(op->StoreCompact(*clip));
  // Storing leaves the stream at its end, so it has to be rewound before the record can be loaded.
  clip->Seek(0);
  std::unique_ptr<THozOpRec> pasted(LoadHozOpRec(*clip));
  ASSERT_TRUE(pasted);
  EXPECT_TRUE(SameHozOpContent(op.get(), pasted.get()) == false) << "the missing account became empty";
  EXPECT_EQ(pasted->Entries->Entry(1)->Debit.View(), "");
  EXPECT_EQ(pasted->Entries->Entry(1)->Credit.View(), "51");
  EXPECT_EQ(pasted->Entries->Entry(0)->Qty, 2.5);
  EXPECT_EQ(pasted->Entries->Entry(0)->Flags, 1);
  EXPECT_EQ(pasted->WorkPlace, 7);
  EXPECT_EQ(pasted->OpFlags, 0x1234);
  EXPECT_EQ(pasted->Uuid, nullptr) << "the identifier is not part of the clipboard form";
  PStr text;
  // Text that cannot be parsed is refused, yet the record is left with an identifier block, all
  // zero. A non-null Uuid therefore does not mean that the operation has an identifier.
  EXPECT_FALSE(SetHozOpUuidText(pasted.get(), PStr("not an identifier")));
  ASSERT_TRUE(pasted->Uuid);
  GetHozOpUuidText(pasted.get(), text);
  EXPECT_EQ(text.View(), "") << "a zero block is never written as an identifier";
  // With the lost account put back the two compare equal, so it was the only difference the
  // comparison had found.
  pasted->Entries->Entry(1)->Debit = PStr("missing");
  EXPECT_TRUE(SameHozOpContent(op.get(), pasted.get()));

  std::unique_ptr<TMemBlockStream> image(TMemBlockStream::Create(0, 256));
  op->SaveTo(*image);
  // The stored size is checked to the byte: 303, of which the two entries take 119 each, 238
  // together. A change to the stored layout fails here first.
  EXPECT_EQ(image->GetSize(), 1 + 7 + 21 + 1 + 6 + 1 + 16 + 12 + 2 * 119);
  // The clipboard stream is deliberately not rewound: the first load consumed its only record, so
  // this one starts at the end.
  std::unique_ptr<THozOpRec> beyond(LoadHozOpRec(*clip));
  EXPECT_FALSE(beyond) << "a damaged or ended stream gives no operation";
}

TEST_F(HozOpTest, AnOperationIsReadBackWithItsEntriesAndDerivedFields) {
  auto op = MakeOp(Day(3), {{"01", "60", 1000, 1}, {"10", "60", 250}, {"50", "51", 5, 0, 1.5}}, "purchase");
  // The text has 26 characters and the record in memory holds them all. Only the 15 that fit the
  // field are stored, which the read below shows.
  SetDocumentText(op.get(), PStr("invoice 2026/0042 of March"));
  op->AllSum = 999999;  // never taken from the caller
  op->FirstSum = -1;
  // Insert returns 0 on success and writes the new identifiers back into the caller's operation
  // and its entries.
  ASSERT_EQ(HozOpDb->Insert(op.get()), 0);
  ASSERT_GT(op->Id, 0);

  auto back = Read(op->Id);
  ASSERT_TRUE(back);
  EXPECT_EQ(hozoptest::ContentOf(back.get()), "purchase");
  PStr document;
  GetDocumentText(back.get(), document);
  EXPECT_EQ(document.View(), "invoice 2026/00") << "cut to the width DOCUMENT has";
  EXPECT_EQ(back->Date, Day(3));
  // 1000 + 250 + 5: the switched-off first entry is counted.
  EXPECT_EQ(back->AllSum, 1255);
  EXPECT_EQ(back->FirstSum, 1000);
  // One entry of three is switched off, so the operation is partly off.
  EXPECT_EQ(back->State, 'H');
  PStr a, b;
  GetHozOpUuidText(op.get(), a);
  GetHozOpUuidText(back.get(), b);
  EXPECT_EQ(a.Len(), 32);
  EXPECT_EQ(a, b);
  ASSERT_EQ(back->Entries->Count, 3);
  for (int i = 0; i < 3; ++i) {
    TProvRec* e = back->Entries->Entry(i);
    // Entries are numbered from 0 in the order they were given, and carry their operation's number
    // and date.
    EXPECT_EQ(e->NumInHoz, i);
    EXPECT_EQ(e->OperNumb, op->Id);
    EXPECT_EQ(e->Date, Day(3));
    EXPECT_EQ(e->Id, op->Entries->Entry(i)->Id) << "the caller's entries know their identifiers";
  }
  EXPECT_EQ(back->Entries->Entry(2)->Qty, 1.5);
  EXPECT_FALSE(back->Entries->Changed);

  // The entry list exists even when the entries are not read, so a count of 0 here does not mean
  // that the operation has none.
  auto keysOnly = Read(op->Id, kReadNoEntries);
  ASSERT_TRUE(keysOnly);
  EXPECT_EQ(keysOnly->Entries->Count, 0);

  EXPECT_EQ(FindHozOpByUuid(HozOpDb, *op->Uuid), op->Id);
  MUUID other{};
  other.Data1 = 77;
  // An unknown identifier gives -1, which must not be passed on as a record number.
  EXPECT_EQ(FindHozOpByUuid(HozOpDb, other), -1);
  // The caller owns the record returned, hence the unique_ptr.
  std::unique_ptr<THozOpRec> owner(FindHozOpOfProv(HozOpDb, back->Entries->Entry(1)));
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->Id, op->Id);
}

// The journal's lower pane reads the current operation's entries at every
// move: through the entries' own index, without finding their places in the
// table's order (which needs the order's ids, and a count near its end).
TEST_F(HozOpTest, EntriesAreReadWithoutTheirPlacesInTheTable) {
  Append(Day(2), {{"01", "60", 1}, {"10", "60", 2}}, "a");
  Append(Day(3), {{"50", "51", 3}}, "b");
  int32_t last = Append(Day(4), {{"60", "51", 4}, {"62", "50", 5}}, "c");
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  // The trace is opened after the appends and rereads, so their statements do not count against
  // the read below.
  trwtest::SqlTrace trace(db);
  std::unique_ptr<THozOpRec> op(static_cast<THozOpRec*>(HozOpDb->FindByKey(last, 0)));
  ASSERT_TRUE(op);
  ASSERT_EQ(op->Entries->Count, 2);
  EXPECT_EQ(trace.Count("count("), 0);
  EXPECT_EQ(trace.Count("SELECT rowid FROM"), 0) << "the order's ids are not read";
  // Asked by key, the place is there.
  TProvRec* second = op->Entries->Entry(1);
  EXPECT_EQ(second->Sum, 5);
  // A position of -1 means that the entry's place has not been looked up.
  EXPECT_EQ(second->Position, -1);
  // Five entries are stored, two, one and two per operation, so the last is at position 4, counted
  // from 0. The lookup comes after the trace checks because it may run the very queries they
  // forbid.
  EXPECT_EQ(HozOpDb->Provs->FindPosition(second->Id), 4);
}

TEST_F(HozOpTest, NumbersWithinADateAndPositionsByDate) {
  Append(Day(2), {{"01", "60", 1}}, "a");
  Append(Day(2), {{"01", "60", 1}}, "b");
  Append(Day(4), {{"01", "60", 1}}, "c");
  Append(Day(2), {{"01", "60", 1}}, "d");
  using J = std::vector<std::pair<std::string, uint16_t>>;
  // Rows are ordered by date and then by number, and the numbers start again at 0 for each date.
  // The operation d, appended last, becomes number 2 of its day and stands before c.
  EXPECT_EQ(Journal(), (J{{"a", 0}, {"b", 1}, {"d", 2}, {"c", 0}}));
  EXPECT_EQ(FindHozOpPosByDate(HozOpDb, Day(1)), 0);
  // The result is the first row whose date is not earlier than the one asked. No operation has day
  // 3, so it gives row 3, the one of day 4.
  EXPECT_EQ(FindHozOpPosByDate(HozOpDb, Day(3)), 3);
  EXPECT_EQ(FindHozOpPosByDate(HozOpDb, Day(4)), 3);
  // Past the last date the result equals the row count, 4, which is not a valid row.
  EXPECT_EQ(FindHozOpPosByDate(HozOpDb, Day(9)), 4);
  EXPECT_EQ(FindViewPosByDate(HozOpDb, Day(9)), 4);
}

TEST_F(HozOpTest, FieldWidthsComeFromTheSettingsAndTheExistingTable) {
  EXPECT_EQ(GetHozNameLen(HozOpDb), 101);
  EXPECT_EQ(GetDocNumLen(HozOpDb), 15);
  EXPECT_TRUE(HozOpDb->HasUuidField);
  // A long content is cut to the field's width, never refused.
  std::string longText(200, 'x');
  int32_t id = Append(Day(1), {{"01", "60", 1}}, longText.c_str());
  auto back = Read(id);
  ASSERT_TRUE(back);
  EXPECT_EQ(hozoptest::ContentOf(back.get()), std::string(101, 'x'));
}

// HOZOP as older versions made it: without MUUID and its index.
class TOldHozOpTable : public THozOpTable {
 public:
  using THozOpTable::THozOpTable;
  // Cuts the last definition off the base chain, so it relies on MUUID being last there. A field
  // added after it would be dropped in its place.
  TFieldDef* FieldDefs() override {
    TFieldDef* chain = THozOpTable::FieldDefs();
    TFieldDef* d = chain;
    while (d->next && d->next->next) d = d->next;
    delete d->next;
    d->next = nullptr;
    return chain;
  }
  // Keeps the first two indexes and answers false from number 2 on without asking the base.
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override {
    return i < 2 && THozOpTable::IndexDefs(i, field, unique, maxLength, expression);
  }
};

TEST_F(HozOpTest, AnOlderTableGetsUniqueIdentifiersForEveryOperation) {
  FreeObjNil(HozOpDb);
  ASSERT_EQ(ExecSqlDirect(db, "DROP TABLE HOZOP"), 0);
  // The program's own settings file holds the widths.
  TAppIniNames names;
  names.UserIniName = [](std::string* name) {
    *name = dbtest::gUserIni;
    return true;
  };
  names.DatabaseIniName = [](uint32_t, std::string* name) {
    *name = dbtest::gTraceIni;
    return true;
  };
  names.ProgramIniName = [](std::string* name) {
    *name = dbtest::gTraceIni;
    return true;
  };
  // The names must be set before the table is constructed, since the widths are read from that
  // file when it is created.
  SetAppIniNames(names);
  const std::string& gTraceIni = dbtest::gTraceIni;
  IniWriteInt(gTraceIni, "NET", "HozNameLen", 120);
  IniWriteInt(gTraceIni, "NET", "DocNumLen", 20);
  HozOpDb = trw::ConstructObj<TOldHozOpTable>([](TOldHozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(HozOpDb);
  EXPECT_FALSE(HozOpDb->HasUuidField);
  MUUID any{};
  // Without the field a search answers -1 instead of failing.
  EXPECT_EQ(FindHozOpByUuid(HozOpDb, any), -1);
  for (const char* content : {"one", "two", "three"}) Append(Day(1), {{"01", "60", 1}}, content);
  FreeObjNil(HozOpDb);

  // Settings outside their ranges count as the least widths; the table keeps its own.
  IniWriteInt(gTraceIni, "NET", "HozNameLen", 300);
  IniWriteInt(gTraceIni, "NET", "DocNumLen", 14);
  // The recorder answers message boxes from its list, so it must exist before the constructor can
  // ask anything.
  TModalRecorder boxes({IDYES, IDYES, IDYES});
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(HozOpDb);
  EXPECT_TRUE(HozOpDb->HasUuidField);
  EXPECT_EQ(GetHozNameLen(HozOpDb), 120);
  EXPECT_EQ(GetDocNumLen(HozOpDb), 20);
  std::set<std::string> uuids;
  ForEachRecord(HozOpDb, [&](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    PStr text;
    GetHozOpUuidText(op, text);
    EXPECT_EQ(text.Len(), 32) << hozoptest::ContentOf(op);
    EXPECT_EQ(FindHozOpByUuid(HozOpDb, *op->Uuid), op->Id);
    uuids.insert(std::string(text.View()));
    // Returning false lets the walk go on to the next record.
    return false;
  });
  // A set drops repeats, so a size of 3 proves that the identifiers differ.
  EXPECT_EQ(uuids.size(), 3u);
  EXPECT_EQ(OpCount(), 3u);
}

// Operations and entries never share an identifier: their identifier indexes
// are unique. A database made while they were not asks to renew its indexes
// when opened; renewed, they are unique and every row is kept.
TEST_F(HozOpTest, IdentifierIndexesRefuseDuplicatesAndOlderDatabasesGetThem) {
  auto find = [](TDbTable* t, const char* name, DbeIndexDesc& out) {
    std::vector<DbeIndexDesc> indexes;
    if (DbeGetIndexDescs(t->Cursors[0], &indexes) != 0) return false;
    for (const DbeIndexDesc& ix : indexes)
      if (CStrICompare(ix.name, name) == 0) {
        out = ix;
        return true;
      }
    return false;
  };
  // Gives 1 for a unique index, 0 for one that is not, and -1 when there is none of that name. An
  // expected 0 thus also proves that the index exists.
  auto unique = [&](TDbTable* t, const char* name) {
    DbeIndexDesc ix;
    return find(t, name, ix) ? int(ix.unique) : -1;
  };
  // Builds an update that gives the row numbered from the number to, so that two rows would share
  // it.
  auto same = [](const char* table, const char* field, int32_t to, int32_t from) {
    return std::string("UPDATE ") + table + " SET " + field + "=" + std::to_string(to) + " WHERE " + field + "=" +
           std::to_string(from);
  };
  auto makeOld = [&] {
    MakeIdentifierIndexesAsOlder();
    EXPECT_EQ(unique(HozOpDb, "OPER_NUMB"), 0);
    EXPECT_EQ(unique(HozOpDb->Provs, "PROVID"), 0);
  };
  // Opens the table again with the given answers and returns the texts of the boxes shown. The
  // table may already be freed when this is called.
  auto reopen = [&](std::initializer_list<int> answers) {
    FreeObjNil(HozOpDb);
    TModalRecorder boxes(answers);
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
    std::vector<std::string> shown;
    for (const auto& r : boxes.Shown()) shown.push_back(r.text);
    return shown;
  };

  EXPECT_EQ(unique(HozOpDb, "OPER_NUMB"), 1);
  EXPECT_EQ(unique(HozOpDb->Provs, "PROVID"), 1);
  EXPECT_EQ(unique(HozOpDb->Provs, "OPER_NUMB"), 0);  // an operation has several entries
  int32_t a = Append(Day(1), {{"01", "60", 1}, {"10", "60", 3}}, "a");
  int32_t b = Append(Day(1), {{"01", "60", 2}}, "b");
  auto entries = ProvRows();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(ExecSqlDirect(db, same("HOZOP", "OPER_NUMB", a, b).c_str()), 0);
  EXPECT_NE(ExecSqlDirect(db, same("PROVOD", "PROVID", entries[0].provId, entries[2].provId).c_str()), 0);
  EXPECT_EQ(OpCount(), 2u);
  EXPECT_EQ(ProvRows(), entries) << "a refused duplicate changes nothing";

  // Declined: the older indexes are used as they are.
  makeOld();
  auto shown = reopen({IDNO, IDNO});
  ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb) && GetMainCursor(HozOpDb->Provs));
  ASSERT_EQ(shown.size(), 2u);
  // Only the part of the message before the table name is compared, and rfind with position 0
  // matches only at the start.
  const std::string asked = UiText(11022).substr(0, UiText(11022).find("%s"));
  EXPECT_EQ(shown[0].rfind(asked + "HOZOP", 0), 0u) << shown[0];
  EXPECT_EQ(shown[1].rfind(asked + "PROVOD", 0), 0u) << shown[1];
  EXPECT_EQ(unique(HozOpDb, "OPER_NUMB"), 0);

  // Accepted: both are built anew, unique, over every row.
  shown = reopen({IDYES, IDYES});
  ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb) && GetMainCursor(HozOpDb->Provs));
  EXPECT_EQ(shown.size(), 2u) << "asked once per table, then no error";
  EXPECT_EQ(unique(HozOpDb, "OPER_NUMB"), 1);
  EXPECT_EQ(unique(HozOpDb->Provs, "PROVID"), 1);
  EXPECT_EQ(unique(HozOpDb->Provs, "OPER_NUMB"), 0);
  EXPECT_EQ(OpCount(), 2u);
  EXPECT_EQ(ProvRows(), entries);
  auto back = Read(a);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Entries->Count, 2);
  EXPECT_NE(ExecSqlDirect(db, same("HOZOP", "OPER_NUMB", a, b).c_str()), 0);
  EXPECT_TRUE(reopen({}).empty()) << "the renewed indexes match their definitions";

  // Rows that repeat an identifier cannot have the unique index: the open
  // says so, and the older index and every row stay.
  makeOld();
  FreeObjNil(HozOpDb);
  // The same kind of update was refused above; it succeeds now because the older index allows
  // repeats.
  ASSERT_EQ(ExecSqlDirect(db, same("PROVOD", "PROVID", entries[0].provId, entries[2].provId).c_str()), 0);
  shown = reopen({IDYES, IDYES});
  EXPECT_GE(shown.size(), 3u) << "the question and the reason it failed";
  FreeObjNil(HozOpDb);
  // Declining this time shows that the failed renewal left a table that still opens.
  shown = reopen({IDNO, IDNO});
  ASSERT_TRUE(HozOpDb && GetMainCursor(HozOpDb) && GetMainCursor(HozOpDb->Provs));
  EXPECT_EQ(unique(HozOpDb->Provs, "PROVID"), 0);
  EXPECT_EQ(ProvRows().size(), 3u);
}

TEST_F(HozOpTest, TheSwitchedOffMarkFollowsTheStoredOperations) {
  Append(Day(1), {{"01", "60", 1}, {"10", "60", 2}});
  EXPECT_FALSE(ScanSwitchedOffOps(HozOpDb));
  Append(Day(2), {{"01", "60", 1, 1}, {"10", "60", 2}});
  EXPECT_TRUE(ScanSwitchedOffOps(HozOpDb));
  EXPECT_TRUE(HasSwitchedOffOps(HozOpDb));
  // The mark is held apart from the rows: it can be cleared while a switched-off operation is
  // still stored, and reading it does not scan again.
  SetSwitchedOffOps(HozOpDb, false);
  EXPECT_FALSE(HasSwitchedOffOps(HozOpDb));
}

}  // namespace
