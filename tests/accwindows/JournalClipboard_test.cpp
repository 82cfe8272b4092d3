// The journal's commands on whole operations and the clipboard formats:
// copying and pasting operations and entries with real keys, data from
// outside checked whole before anything is pasted, marks with Space, and the
// deletion of many that leaves what another workstation holds.
#include "JournalFixture.h"

#include <functional>
#include <limits>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ExtActions.h"
#include "core/TTypedValue.h"
#include "core/TClipboardStream.h"
#include "core/TDataStream.h"
#include "core/UiText.h"
#include "database/OtherSession.h"

using namespace journaltest;
using trw::UiText;

namespace {

// Raw bytes of the operations' clipboard format.
struct TBytes {
  std::string b;
  TBytes& U8(uint8_t v) { return b.push_back(char(v)), *this; }
  TBytes& U16(uint16_t v) { return U8(uint8_t(v)).U8(uint8_t(v >> 8)); }
  TBytes& Str(const std::string& s) { return U8(uint8_t(s.size())), b += s, *this; }
  TBytes& Raw(const void* p, size_t n) { return b.append(static_cast<const char*>(p), n), *this; }
  TBytes& Entry(const std::string& debit, const std::string& credit, int64_t sum, double qty = 0) {
    return Str(debit).Str(credit).Raw(&sum, 8).Raw(&qty, 8).U8(0);
  }
  TBytes& Op(const std::string& content, DayNum date, std::initializer_list<std::pair<std::string, std::string>> e) {
    Str(content).U16(date).Str("").U8(1).U16(0).U16(uint16_t(e.size()));
    for (auto& [d, c] : e) Entry(d, c, 100);
    return *this;
  }
  TBytes& End() { return U8(0).U8(0).U8(0).U8(0); }
};

void PutOnClipboard(uint32_t format, const std::string& data) {
  TClipboardStream* s = TClipboardStream::Create(nullptr, format, false, true);
  ASSERT_TRUE(s);
  s->Write(data.data(), uint16_t(data.size()));
  delete s;
}

std::vector<std::string> Contents() {
  std::vector<std::string> out;
  for (auto& [content, n] : hozoptest::HozOpTest::Journal()) out.push_back(content);
  return out;
}

class JournalClipboardTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    RegisterClipFormats();
  }
  THozOpGrid* OpenJournalAt(int32_t row) {
    TJournalFrame* frame = Open();
    if (!frame) return nullptr;
    THozOpGrid* journal = frame->Journal();
    journal->MoveTo(0, row);
    SetFocus(journal->Window);
    Pump();
    return journal;
  }
};

// Ctrl+Insert on two rows puts both operations on the clipboard; Ctrl+V pastes
// them between the previous row and the current one: earlier dates take the
// previous operation's date, later ones the current operation's.
TEST_F(JournalClipboardTest, CopiedOperationsArePastedBetweenThePreviousAndTheCurrentRow) {
  Append(Day(2), {{"60", "51", 100}}, "A");
  Append(Day(3), {{"62", "50", 200}, {"10", "60", 5}}, "B");
  Append(Day(5), {{"60", "51", 300}}, "C");
  Append(Day(8), {{"60", "51", 400}}, "D");
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->IsCommandEnabled(CmdCopy)) << "Копировать works on the journal";
  EXPECT_TRUE(journal->IsCommandEnabled(CmdCut));
  PressKeys({VK_SHIFT, VK_DOWN});
  {
    Script copying;
    PressKeys({VK_CONTROL, VK_INSERT});
    Pump();
    EXPECT_TRUE(copying.boxes.empty()) << copying.boxes[0];
  }
  ASSERT_TRUE(ClipHasHozOps());
  EXPECT_TRUE(journal->IsCommandEnabled(CmdPaste));
  EXPECT_EQ(OpCount(), 4u) << "copying deletes nothing";
  // Before D (8th), after C (5th): both dated the 5th, after C.
  journal->ClearBlock();
  journal->MoveTo(0, 3);
  Script s;
  PressKeys({VK_CONTROL, 'V'});
  Pump();
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  EXPECT_EQ(Contents(), (std::vector<std::string>{"A", "B", "C", "A", "B", "D"}));
  std::vector<std::unique_ptr<THozOpRec>> ops;
  RereadCursors(HozOpDb);
  for (int32_t row = 3; row <= 4; ++row) {
    std::unique_ptr<TDbRecord> r(GetRecordAt(HozOpDb, row, 0));
    auto op = dynamic_cast<THozOpRec*>(r.get());
    ASSERT_TRUE(op);
    EXPECT_EQ(op->Date, Day(5));
    EXPECT_EQ(op->WorkPlace, OptionsBlock[kCurrentWorkPlaceByte]);
  }
  std::unique_ptr<TDbRecord> b(GetRecordAt(HozOpDb, 4, 0));
  auto pastedB = dynamic_cast<THozOpRec*>(b.get());
  ASSERT_EQ(pastedB->Entries->Count, 2);
  EXPECT_EQ(pastedB->Entries->Entry(1)->Debit.View(), "10");
  EXPECT_EQ(pastedB->Entries->Entry(1)->Sum, 5);
  // At the top, before A (2nd): later dates take A's date and go before it.
  journal->MoveTo(0, 0);
  PressKeys({VK_CONTROL, 'V'});
  Pump();
  EXPECT_EQ(Contents(), (std::vector<std::string>{"A", "B", "A", "B", "C", "A", "B", "D"}));
  EXPECT_EQ(Read(journal->OperationIdAt(1))->Date, Day(2));
}

// Many operations pasted before one of their date: each goes in before it,
// one write asking the date's numbers again for each, and all are stored.
TEST_F(JournalClipboardTest, HundredsPastedBeforeAnOperationOfTheirDateAreAllStored) {
  Append(Day(2), {{"60", "51", 100}}, "A");
  Append(Day(5), {{"60", "51", 200}}, "B");
  Append(Day(5), {{"60", "51", 300}}, "C");
  constexpr int kPasted = 500;
  TBytes data;
  data.U16(kPasted);
  std::vector<std::string> want{"A", "B"};
  for (int i = 0; i < kPasted; ++i) {
    data.Op("p" + std::to_string(i), Day(5), {{"60", "51"}});
    want.push_back("p" + std::to_string(i));
  }
  want.push_back("C");
  PutOnClipboard(HozOpClipFormat(), data.End().b);
  THozOpGrid* journal = OpenJournalAt(2);
  ASSERT_TRUE(journal);
  Script s;
  uint16_t command = CmdPaste;
  journal->DoCommand(command);
  Pump();
  EXPECT_TRUE(s.boxes.empty()) << s.boxes[0];
  EXPECT_EQ(Contents(), want);
}

// Data that another program or version placed is checked whole: a damaged
// record anywhere refuses the paste with the reason, and nothing is stored.
TEST_F(JournalClipboardTest, DamagedOrForeignClipboardDataIsRefusedWholeWithItsReason) {
  Append(Day(8), {{"60", "51", 400}}, "D");
  struct Case {
    const char* name;
    std::string data;
    const char* reason;
  } cases[] = {
      {"account not in the chart", TBytes().U16(2).Op("x", Day(3), {{"60", "51"}}).Op("y", Day(3), {{"99", "51"}}).End().b,
       "99"},
      {"count beyond the data", TBytes().U16(900).Op("x", Day(3), {{"60", "51"}}).End().b, "повреждены"_ru},
      {"no date", TBytes().U16(1).Op("x", 0, {{"60", "51"}}).End().b, "Неверная дата"_ru},
      {"date beyond the calendar", TBytes().U16(1).Op("x", 0xFFF0, {{"60", "51"}}).End().b, "Неверная дата"_ru},
      {"code longer than a code", TBytes().U16(1).Op("x", Day(3), {{std::string(60, '6'), "51"}}).End().b,
       "повреждены"_ru},
      {"entries beyond the data", TBytes().U16(1).Str("x").U16(Day(3)).Str("").U8(1).U16(0).U16(500).End().b,
       "повреждены"_ru},
      {"no trailer", TBytes().U16(1).Op("x", Day(3), {{"60", "51"}}).b, "повреждены"_ru},
  };
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(HozOpClipFormat(), c.data);
    Script s;
    uint16_t command = CmdPaste;
    journal->DoCommand(command);
    Pump();
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_NE(s.boxes[0].find("не вставлены"_ru), std::string::npos) << s.boxes[0];
    EXPECT_NE(s.boxes[0].find(c.reason), std::string::npos) << s.boxes[0];
    EXPECT_EQ(OpCount(), 1u);
  }
}

// Ctrl+X on an entry takes it out without a question; Ctrl+V puts it back
// before the current row, stored with the operation.
TEST_F(JournalClipboardTest, EntriesAreCutAndPastedWithinTheirOperation) {
  int32_t id = Append(Day(2), {{"60", "51", 100}, {"62", "50", 200}, {"10", "60", 300}}, "three");
  TJournalFrame* frame = Open();
  ASSERT_TRUE(frame);
  TProvGrid* pane = frame->Journal()->EntriesGrid;
  ASSERT_EQ(pane->RowCount(), 3);
  SetFocus(pane->Window);
  pane->MoveTo(0, 0);
  Pump();
  Script s;
  PressKeys({VK_CONTROL, 'X'});
  Pump();
  EXPECT_TRUE(s.boxes.empty()) << "cutting asks nothing";
  ASSERT_TRUE(ClipHasProvs());
  auto sums = [&] {
    std::vector<int64_t> out;
    auto op = Read(id);
    for (int32_t i = 0; i < op->Entries->Count; ++i) out.push_back(op->Entries->Entry(i)->Sum);
    return out;
  };
  EXPECT_EQ(sums(), (std::vector<int64_t>{200, 300}));
  pane = frame->Journal()->EntriesGrid;
  pane->MoveTo(0, 1);
  SetFocus(pane->Window);
  PressKeys({VK_CONTROL, 'V'});
  Pump();
  EXPECT_EQ(sums(), (std::vector<int64_t>{200, 100, 300}));
  // An entry whose account this chart lacks is not pasted.
  PutOnClipboard(ProvClipFormat(), TBytes().U16(1).Entry("77", "51", 5).End().b);
  SetFocus(frame->Journal()->EntriesGrid->Window);
  PressKeys({VK_CONTROL, 'V'});
  Pump();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("77"), std::string::npos);
  EXPECT_EQ(sums(), (std::vector<int64_t>{200, 100, 300}));
}

// Space toggles the mark of the current operation (stored), and types no
// search text; the commands set and clear it.
TEST_F(JournalClipboardTest, SpaceTogglesTheMarkOfTheCurrentOperation) {
  int32_t first = Append(Day(2), {{"60", "51", 100}}, "A");
  Append(Day(3), {{"60", "51", 100}}, "B");
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  PressKeys({VK_SPACE});
  Pump();
  EXPECT_EQ(Read(first)->OpFlags & 1, 1);
  EXPECT_TRUE(journal->IsSearchTextEmpty());
  PressKeys({VK_SPACE});
  Pump();
  EXPECT_EQ(Read(first)->OpFlags & 1, 0);
  uint16_t command = CmdMarkSet;
  journal->DoCommand(command);
  EXPECT_EQ(Read(first)->OpFlags & 1, 1);
  command = CmdMarkClear;
  journal->DoCommand(command);
  EXPECT_EQ(Read(first)->OpFlags & 1, 0);
}

// Deleting the selected operations asks once with their count; one held by
// another workstation is left and named, the others are deleted together,
// and the user is told both counts.
TEST_F(JournalClipboardTest, DeletingManyLeavesThoseHeldElsewhereAndTellsBothCounts) {
  Append(Day(2), {{"60", "51", 100}}, "A");
  Append(Day(3), {{"60", "51", 100}}, "B");  // the second in the main order
  Append(Day(4), {{"60", "51", 100}}, "C");
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  OtherSession other(dir, "Petrov", "lockat \"" + dir + "\" Petrov HOZOP 2");
  ASSERT_TRUE(other.WaitReady());
  journal->SelectAll();
  Script s;
  s.recorder.Push(IDYES);
  // The helper's console may hold the keyboard focus: the command as the key gives it.
  journal->ExecuteCommand(CmdDeleteSelection, false);
  Pump();
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0], "Удалить 3 хоз.операций(ии) ?"_ru);
  EXPECT_NE(s.boxes[1].find("Удалено хоз.операций: 2"_ru), std::string::npos) << s.boxes[1];
  EXPECT_NE(s.boxes[1].find("(1)"), std::string::npos) << s.boxes[1];
  EXPECT_NE(s.boxes[1].find("2 B - Petrov"), std::string::npos) << s.boxes[1];
  EXPECT_EQ(Contents(), (std::vector<std::string>{"B"}));
}

// A selection of more operations than one set: each set is read, checked
// and its edit locks tried together, and the result is the one of one by
// one: a refusal anywhere deletes nothing and says why; cutting copies every
// operation with its entries and deletes all but those another workstation
// holds in any set, which are left and named; the copy pastes back whole.
TEST_F(JournalClipboardTest, ASelectionOfSeveralSetsIsCheckedCutAndPastedAsOneByOne) {
  constexpr int kOps = 450;
  std::vector<int32_t> ids;
  for (int i = 0; i < kOps; ++i)
    ids.push_back(Append(Day(2 + i / 100), {{"60", "51", 100 + i}, {"62", "50", i}}, ("op" + std::to_string(i)).c_str()));
  auto described = [](THozOpRec* op) {
    std::string out = hozoptest::ContentOf(op) + "|" + std::to_string(op->Entries->Count);
    for (int32_t k = 0; k < op->Entries->Count; ++k) {
      TProvRec* e = op->Entries->Entry(k);
      out += " " + std::string(e->Debit.View()) + ">" + std::string(e->Credit.View()) + " " + std::to_string(e->Sum);
    }
    return out;
  };
  std::vector<std::string> stored;
  for (int32_t id : ids) stored.push_back(described(Read(id).get()));
  {
    // One operation in the third set of a work place the user may not change.
    auto op = Read(ids[420]);
    op->WorkPlace = 7;
    ASSERT_TRUE(UpdateHozOp(HozOpDb, op.get()));
  }
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  ASSERT_EQ(journal->RowCount(), kOps);
  ASSERT_TRUE(UserDb && UserDb->CurrentUser);
  PStr places = UserDb->CurrentUser->WorkPlaces2;
  struct TCase {
    const char* what;
    std::function<void()> set, reset;
    std::string refusal;
  };
  const TCase refusals[] = {
      {"a work place the user may not change", [&] { UserDb->CurrentUser->WorkPlaces2 = PStr("1"); },
       [&] { UserDb->CurrentUser->WorkPlaces2 = places; }, UiText(15077)},
      {"dates before the lock date", [] { SetLockDate(true, Day(4)); }, [] { SetLockDate(false, 0); }, UiText(15180)},
  };
  for (const TCase& c : refusals) {
    c.set();
    Script s;
    s.recorder.Push(IDYES);
    journal->SelectAll();
    journal->ExecuteCommand(CmdDeleteSelection, false);
    Pump();
    c.reset();
    ASSERT_EQ(s.boxes.size(), 2u) << c.what;
    EXPECT_NE(s.boxes[1].find(c.refusal), std::string::npos) << c.what << ": " << s.boxes[1];
    EXPECT_EQ(OpCount(), size_t(kOps)) << c.what;
  }
  // Held elsewhere: one in each set (rows 6, 251 and 421 in the journal's order).
  OtherSession other(dir, "Petrov", "lockat \"" + dir + "\" Petrov HOZOP 6 251 421");
  ASSERT_TRUE(other.WaitReady());
  {
    Script s;
    s.recorder.Push(IDYES);
    journal->SelectAll();
    journal->ExecuteCommand(CmdCut, false);
    Pump();
    ASSERT_EQ(s.boxes.size(), 2u);
    EXPECT_NE(s.boxes[1].find("Удалено хоз.операций: 447"_ru), std::string::npos) << s.boxes[1];
    EXPECT_NE(s.boxes[1].find("(3)"), std::string::npos) << s.boxes[1];
    for (const char* line : {"6 op5 - Petrov", "251 op250 - Petrov", "421 op420 - Petrov"})
      EXPECT_NE(s.boxes[1].find(line), std::string::npos) << line << " in " << s.boxes[1];
  }
  EXPECT_EQ(Contents(), (std::vector<std::string>{"op5", "op250", "op420"}));
  std::vector<std::unique_ptr<THozOpRec>> copied;
  std::string why;
  ASSERT_TRUE(ReadClipHozOps(nullptr, copied, why)) << why;
  ASSERT_EQ(copied.size(), size_t(kOps)) << "the cut copies the held ones too";
  for (int i = 0; i < kOps; ++i) EXPECT_EQ(described(copied[i].get()), stored[i]) << i;
  other.End();
  // Pasted after the last row: all of them, in their order, with their entries.
  journal->ClearBlock();
  journal->MoveTo(0, 3);
  journal->ExecuteCommand(CmdPaste, false);
  Pump();
  ASSERT_EQ(OpCount(), size_t(kOps + 3));
  RereadCursors(HozOpDb);
  for (int i = 0; i < kOps; ++i) {
    std::unique_ptr<TDbRecord> r(GetRecordAt(HozOpDb, 3 + i, 0));
    EXPECT_EQ(described(static_cast<THozOpRec*>(r.get())), stored[i]) << i;
  }
}

// Duplicating stores a copy at the end of the operation's date.
TEST_F(JournalClipboardTest, DuplicateAppendsACopyAtTheEndOfItsDate) {
  Append(Day(2), {{"60", "51", 100}}, "A");
  Append(Day(3), {{"60", "51", 100}}, "B");
  THozOpGrid* journal = OpenJournalAt(0);
  ASSERT_TRUE(journal);
  uint16_t command = CmdDuplicate;
  journal->DoCommand(command);
  Pump();
  EXPECT_EQ(Contents(), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(Journal()[1].second, Journal()[0].second + 1);
}

// Accounts travel with their quantity tail; damaged or foreign account data
// is refused whole, and the chart's paste stores none of it.
TEST_F(JournalClipboardTest, AccountsAreCheckedWholeBeforeTheChartTakesThem) {
  {
    std::unique_ptr<TClipRecordStream> out(NewScetClipStream(nullptr, false));
    ASSERT_TRUE(out);
    std::unique_ptr<TScetRec> goods(NewScetRec(PStr("41/2"), 1 | sfQuantity, PStr("goods")));
    goods->Unit = PStr("kg");
    std::unique_ptr<TScetRec> plain(NewScetRec(PStr("70"), 2, PStr("wages")));
    ASSERT_TRUE(out->AddRecord(goods.get()));
    ASSERT_TRUE(out->AddRecord(plain.get()));
  }
  std::vector<std::unique_ptr<TScetRec>> read;
  std::string why;
  ASSERT_TRUE(ReadClipScets(nullptr, read, why)) << why;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(std::string(read[0]->Code.View()), "41/2");
  EXPECT_EQ(std::string(read[0]->Unit.View()), "kg");
  EXPECT_EQ(std::string(read[1]->Name.View()), "wages");
  EXPECT_EQ(read[1]->Flags, 2);

  auto account = [](TBytes& b, const std::string& code, uint8_t priceKind = 0, double price = 0) -> TBytes& {
    b.Str(code).Str("name").U16(1 | sfQuantity).Str("kg").U8(0).U8(priceKind);
    return b.Raw(&price, 8);
  };
  struct Case {
    const char* name;
    std::string data;
  };
  std::vector<Case> cases;
  {
    TBytes b;
    b.U16(2);
    account(b, "45");
    account(b, "6//1");
    cases.push_back({"a code with an empty level", b.End().b});
  }
  {
    TBytes b;
    b.U16(1);
    account(b, std::string(60, '4'));
    cases.push_back({"a code longer than a code", b.End().b});
  }
  {
    TBytes b;
    b.U16(1);
    account(b, "45", 7);
    cases.push_back({"an unknown price kind", b.End().b});
  }
  {
    TBytes b;
    b.U16(1);
    account(b, "45", 1, std::numeric_limits<double>::quiet_NaN());
    cases.push_back({"a price that is no number", b.End().b});
  }
  {
    TBytes b;
    b.U16(300);
    account(b, "45");
    cases.push_back({"a count beyond the data", b.End().b});
  }
  {
    TBytes b;
    b.U16(1);
    account(b, "45");
    cases.push_back({"no trailer", b.b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(ScetClipFormat(), c.data);
    read.clear();
    why.clear();
    EXPECT_FALSE(ReadClipScets(nullptr, read, why));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(why.empty());
  }
  // The chart's paste says why and stores nothing, not even the good first account.
  PutOnClipboard(ScetClipFormat(), cases[0].data);
  PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
  ASSERT_TRUE(PlOstDb);
  TPlScetFrame* frame = OpenPlScet(nullptr, false, false);
  Pump();
  ASSERT_TRUE(frame);
  Script s;
  uint16_t command = CmdPaste;
  frame->Chart()->DoCommand(command);
  Pump();
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_NE(s.boxes[0].find("не вставлены"_ru), std::string::npos) << s.boxes[0];
  std::unique_ptr<TScetRec> pasted(FindScetIfAny(PStr("45").b));
  EXPECT_FALSE(pasted);
  FreeObjNil(PlOstDb);
}

// A table record as named values: written and read back value by value;
// foreign or damaged data (another signature, a reference to an object, an
// empty name, a bad date or time, a count beyond the data) is refused whole.
TEST_F(JournalClipboardTest, ATableRecordTravelsAsNamedValuesAndDamagedOnesAreRefused) {
  std::vector<std::unique_ptr<TTypedValue>> made;
  auto value = [&](const char* name, uint8_t type, const void* data) {
    made.emplace_back(TTypedValue::Create(PStr(name).b, type));
    if (type == kTypeNumber) made.back()->SetNumberValue(*static_cast<const long double*>(data));
    else EXPECT_TRUE(made.back()->Assign(data, type)) << name;
  };
  long double sum = 1234.5L;
  DayNum date = Day(7);
  uint8_t yes = 1;
  TimeSecs noon = 12 * 3600;
  value("СУММА"_ru, kTypeNumber, &sum);
  value("NAME", kTypeString, PStr("Romashka").b);
  value("DATE", kTypeDate, &date);
  value("PAID", kTypeLogical, &yes);
  value("AT", kTypeTime, &noon);
  std::vector<const TTypedValue*> values;
  for (auto& v : made) values.push_back(v.get());
  ASSERT_TRUE(WriteClipDbRecord(nullptr, values));
  EXPECT_TRUE(ClipHasDbRecords());
  std::vector<std::unique_ptr<TTypedValue>> read;
  std::string why;
  ASSERT_TRUE(ReadClipDbRecord(nullptr, read, why)) << why;
  ASSERT_EQ(read.size(), made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    PStr a, b, na, nb;
    made[i]->ToText(a);
    read[i]->ToText(b);
    PStrFromHeap(made[i]->Name, na);
    PStrFromHeap(read[i]->Name, nb);
    EXPECT_EQ(nb.View(), na.View());
    EXPECT_EQ(read[i]->Kind, made[i]->Kind);
    EXPECT_EQ(b.View(), a.View());
  }
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {
      {"another signature", TBytes().Str("trwDbReX").U16(1).Str("A").U8(kTypeLogical).U8(1).b},
      {"a reference to an object", TBytes().Str("trwDbRec").U16(1).Str("A").U8(9).b},
      {"an empty name", TBytes().Str("trwDbRec").U16(1).Str("").U8(kTypeLogical).U8(1).b},
      {"type 0", TBytes().Str("trwDbRec").U16(1).Str("A").U8(0).b},
      {"a date beyond the calendar", TBytes().Str("trwDbRec").U16(1).Str("A").U8(kTypeDate).U16(0xFFF0).b},
      {"a time beyond the day", TBytes().Str("trwDbRec").U16(1).Str("A").U8(kTypeTime).U16(0).U16(2).b},
      {"a count beyond the data", TBytes().Str("trwDbRec").U16(400).Str("A").U8(kTypeLogical).U8(1).b},
      {"a value cut short", TBytes().Str("trwDbRec").U16(1).Str("A").U8(kTypeNumber).U16(1).b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutOnClipboard(DbRecClipFormat(), c.data);
    read.clear();
    why.clear();
    EXPECT_FALSE(ReadClipDbRecord(nullptr, read, why));
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(why.empty());
  }
}

// A user-defined action runs its command as a line with the current
// operation's position (the entries table adds the entry's number); the
// windows are disabled while it runs; without a current row nothing runs.
TEST_F(JournalClipboardTest, UserActionsRunTheirLineWithTheRowsArguments) {
  Append(Day(3), {{"60", "51", 100}}, "A");
  Append(Day(4), {{"60", "51", 200}, {"62", "51", 300}}, "B");
  std::vector<std::string> lines;
  bool mainDisabled = false;
  TExtActionServices hooks;
  hooks.GetCommand = [](int kind, unsigned command, std::string& text) {
    if (command != kExtActionFirst + 1) return false;
    text = kind == kExtActionsJournal ? "ОПЕРАЦИЯ"_ru : "ПРОВОДКА"_ru;
    return true;
  };
  hooks.RunCodeLine = [&](TUiObject*, const std::string& line) {
    lines.push_back(line);
    mainDisabled = !IsWindowEnabled(main->Window);
    return true;
  };
  SetExtActionServices(hooks);
  THozOpGrid* journal = OpenJournalAt(1);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->IsCommandEnabled(kExtActionFirst + 1));
  uint16_t command = uint16_t(kExtActionFirst + 1);
  journal->DoCommand(command);
  Pump();
  EXPECT_TRUE(mainDisabled);
  EXPECT_TRUE(IsWindowEnabled(main->Window));
  TProvGrid* entries = journal->EntriesGrid;
  ASSERT_TRUE(entries);
  entries->MoveTo(0, 1);
  command = uint16_t(kExtActionFirst + 1);
  entries->DoCommand(command);
  command = uint16_t(kExtActionFirst + 2);  // no such item
  journal->DoCommand(command);
  Pump();
  EXPECT_EQ(lines, (std::vector<std::string>{"ОПЕРАЦИЯ(2)"_ru, "ПРОВОДКА(2,2)"_ru}));
  SetExtActionServices({});
}

}  // namespace
