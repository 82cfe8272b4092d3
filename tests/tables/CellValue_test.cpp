// Cell values: binary forms, limits, validation and its messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "ModalScript.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "tables/TCellValue.h"
#include "winframe/FieldServices.h"
#include "winframe/NumberTyping.h"

namespace {
// Texts of the boxes a validation showed.
std::vector<std::string> Texts(const TModalRecorder& r) {
  // Copies the texts in the order the recorder holds them, so a comparison with an expected list
  // checks the number of boxes and their order as well as the wording.
  std::vector<std::string> out;
  for (const auto& q : r.Shown()) out.push_back(q.text);
  return out;
}

// A tiny chart of accounts for the validation test: 60 has sub-accounts, 60/1 and 51 are leaves,
// and any other code is missing, which is why the test uses 62 for an unknown account.
TScetLookup ChartOf3(const PStr& code) {
  std::string c(code.View());
  if (c == "60") return TScetLookup::HasSubScets;
  if (c == "60/1" || c == "51") return TScetLookup::Found;
  return TScetLookup::None;
}
}  // namespace

// Builds one value of each class and compares what the constructors set by themselves. The column
// numbers run from 1 to 8 and so name the failing row in the trace.
TEST(CellValue, KindsSizesAndConstructionDefaults) {
  struct Case {
    // The case owns its value, and a unique_ptr cannot be copied, so the loop has to take the
    // cases by reference.
    std::unique_ptr<TCellValue> v;
    int32_t kind;
    uint32_t size;
    uint32_t length;
    uint8_t partsAtLeft;
  };
  Case cases[] = {
      {std::make_unique<TChoiceCellValue>(1, 0, 3), kCellValueChoice, 2, 254, 0},
      {std::make_unique<TNumberCellValue>(2, 0, 23, 2, -1e15, 1e15, 0, 1), kCellValueNumber, 8, 254, 0},
      {std::make_unique<TTextCellValue>(3, 0, 40), kCellValueText, 40, 40, 0},
      {std::make_unique<TMoneyCellValue>(4, 0, 20, 2, -1e15, 1e15, 0, 1), kCellValueMoney, 8, 254, 0},
      {std::make_unique<TDateCellValue>(5, 0), kCellValueDate, 2, 254, 1},
      {std::make_unique<TAccountCellValue>(6, 0), kCellValueAccount, 50, 50, 0},
      {std::make_unique<TTimeCellValue>(7, 0), kCellValueTime, 4, 254, 1},
      {std::make_unique<TCodeCellValue>(8, -1, 31), kCellValueText, 31, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v->Column);
    EXPECT_EQ(c.v->GetKind(), c.kind);
    EXPECT_EQ(c.v->GetSize(), c.size);
    EXPECT_EQ(c.v->Length, c.length);
    EXPECT_EQ(c.v->VisibleLength, c.length);
    EXPECT_EQ(c.v->Lines, 1u);
    EXPECT_EQ(c.v->PartsAtLeft, c.partsAtLeft);
    // One sum checks four flags: as none of them goes below zero, it is 0 only if each of them is
    // 0.
    EXPECT_EQ(c.v->ReadOnly + c.v->ActionOnEntry + c.v->RekvOrOpr + c.v->WithList, 0);
  }
}

// SetValue and GetValue take a bare address here, so the variable must have exactly the stored
// type: double for a number, int64_t hundredths for money, uint16_t for a date or a choice,
// int32_t for a time. A narrower variable would be read or written past its end.
TEST(CellValue, BinaryFormsGoInAndOut) {
  TNumberCellValue n(0, 0, 20, 255, -INFINITY, INFINITY, 0, 1);
  double d = -1234.5, back = 0;
  n.SetValue(&d);
  n.GetValue(&back);
  EXPECT_EQ(back, d);

  TMoneyCellValue money(0, 0, 20, 2, -1e15, 1e15, 0, 1);
  // Hundredths of a rouble: -99999999999999 is -999 999 999 999.99, inside the limits given above.
  int64_t k = -99999999999999LL, k2 = 0;
  money.SetValue(&k);
  money.GetValue(&k2);
  EXPECT_EQ(k2, k);

  TDateCellValue date(0, 0);
  // 40000 lies above 32767, so a trip through a signed 16-bit day would bring back -25536 instead.
  uint16_t day = 40000, day2 = 0;
  date.SetValue(&day);
  date.GetValue(&day2);
  EXPECT_EQ(day2, 40000);

  TTimeCellValue time(0, 0);
  // The last second of a day, 24 * 3600 - 1. It does not fit in 16 bits, so it also shows that the
  // full four bytes travel.
  int32_t secs = 86399, secs2 = 0;
  time.SetValue(&secs);
  time.GetValue(&secs2);
  EXPECT_EQ(secs2, 86399);

  TChoiceCellValue choice(0, 0, 3);
  uint16_t sel = 2, sel2 = 0;
  choice.SetValue(&sel);
  choice.GetValue(&sel2);
  EXPECT_EQ(sel2, 2);
}

// Text is the whole value after the cut, Checked the tail that starts at CheckPosition. With
// length 10, fifteen digits keep the first ten; with position 4, "ABC:value" leaves "value" to
// check.
TEST(CellValue, TextIsCutToItsLengthAndKeepsTheCheckedPart) {
  struct Case {
    uint32_t length, checkPosition;
    const char* given;
    const char* kept;
    const char* checked;
  } cases[] = {
      {10, 0, "123456789012345", "1234567890", "1234567890"},
      {10, 4, "ABC:value", "ABC:value", "value"},
      {10, 4, "ABC:", "ABC:", ""},
      {10, 12, "short", "short", ""},  // the check position past the text leaves nothing to check
      {50, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    TTextCellValue t(0, 0, c.length);
    // The position is set before the text, because Checked is read straight after SetValue with no
    // other call to bring it up to date.
    t.CheckPosition = c.checkPosition;
    PStr in(c.given);
    t.SetValue(in);
    EXPECT_EQ(t.Text.View(), c.kept);
    EXPECT_EQ(t.Checked.View(), c.checked);
    // Room for the longest counted string: one length byte and up to 255 characters.
    unsigned char out[256] = {};
    t.GetValue(out);
    // The binary form of a text starts with its length, so the characters begin at out + 1 and no
    // terminating zero is relied on.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.kept);
  }
}

// The count given to the constructor sets the first mask but does not limit the entries: a value
// made for 3 still takes 16.
TEST(CellValue, ChoiceHoldsSixteenEntriesAndItsEnabledMask) {
  TChoiceCellValue c(0, 0, 3);
  // Three entries give three low bits, 0b111, before a single text has been added.
  EXPECT_EQ(c.EnabledMask, 0b111);
  EXPECT_EQ(c.Selected, 0);
  for (int i = 0; i < 16; ++i) {
    PStr v("v" + std::to_string(i)), d("d" + std::to_string(i));
    // AddChoice answers with the index of the new entry, and that index is also the entry's bit in
    // EnabledMask.
    EXPECT_EQ(c.AddChoice(v, d), i);
  }
  PStr extra("x");
  // The seventeenth entry is refused with -1, and the count below stays at 16. A caller that uses
  // the answer as an index must test it first.
  EXPECT_EQ(c.AddChoice(extra, extra), -1);
  EXPECT_EQ(c.EntriesAdded, 16);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c.DisplayTexts[15] + 1), c.DisplayTexts[15][0]), "d15");
  // The first argument picks the bits, the second says whether to set or clear them; other bits
  // stay. Clearing 0b010 in 0b111 leaves 0b101, and setting 0b1000 then gives 0b1101.
  c.EnableEntries(0b010, false);
  EXPECT_EQ(c.EnabledMask, 0b101);
  c.EnableEntries(0b1000, true);
  EXPECT_EQ(c.EnabledMask, 0b1101);
  // Entry 0 is still selected and its bit is still on, so the choice is valid.
  EXPECT_EQ(c.Validate(true), kValueValid);
}

// Each case makes a value, validates it under a fresh recorder and compares both the answer and
// the boxes. In the table 0 means accepted, 1 refused without a box, 2 refused with a box already
// shown, so a caller that gets 2 need not report again.
TEST(CellValue, ValidationAnswersAndMessages) {
  TFieldServices chart;
  chart.FindScet = ChartOf3;
  // The services are shared by all values, so the chart must be in place before the first account
  // is validated, and it is taken out again after the loop.
  SetFieldServices(chart);
  struct Case {
    const char* name;
    // Returns a new value that the caller owns; the loop puts it straight into a unique_ptr.
    std::function<TCellValue*()> make;
    bool show;
    int32_t answer;
    std::vector<std::string> shown;
  };
  // The outer call only stores its arguments, by value; the value itself is made when the inner
  // lambda runs. Keeping the bare pointer s is fine because the cases pass string literals.
  auto text = [](const char* s, uint16_t emptyMessage, uint32_t check, uint16_t checkedMessage) {
    return [=] {
      auto t = new TTextCellValue(0, 0, 40);
      t->CheckPosition = check;
      t->EmptyMessage = emptyMessage;
      t->CheckedMessage = checkedMessage;
      PStr p(s);
      t->SetValue(p);
      return t;
    };
  };
  auto account = [](const char* s) {
    return [=] {
      auto a = new TAccountCellValue(0, 0);
      PStr p(s);
      a->SetValue(p);
      return a;
    };
  };
  auto code = [](const char* s) {
    return [=] {
      auto c = new TCodeCellValue(0, 0, 31);
      PStr p(s);
      c->SetValue(p);
      return c;
    };
  };
  // Status and day are written directly, since the two-byte binary form has no place for a failed
  // parse. Status -1 with day 40000 shows that the status decides even when a plausible day is
  // present.
  auto date = [](int32_t status, DayNum day) {
    return [=] {
      auto d = new TDateCellValue(0, 0);
      d->Status = status;
      d->Value = day;
      return d;
    };
  };
  // Only the sign matters in these cases: -5 is refused, 3 is accepted.
  auto time = [](int32_t status) {
    return [=] {
      auto t = new TTimeCellValue(0, 0);
      t->Status = status;
      return t;
    };
  };
  const std::string subScets = "Счет 60 имеет субсчета"_ru;
  const std::string notFound = "В плане счетов не найден счет \"62\""_ru;
  const std::string badDate = "Некорректная дата"_ru, badTime = "Некорректное время"_ru;
  const std::string emptyCode = "Код реквизита/определения не может быть пустым"_ru;
  Case cases[] = {
      {"a text without messages", text("", 0, 0, 0), true, 0, {}},
      {"an empty text with its message shows it even unasked", text("", 1, 0, 0), false, 2, {"1"}},
      {"an empty checked part", text("ABC:", 0, 4, 2), true, 2, {"2"}},
      {"a filled checked part", text("ABC:x", 1, 4, 2), true, 0, {}},
      {"a leaf account", account("60/1"), true, 0, {}},
      {"an account with sub-accounts", account("60"), true, 2, {subScets}},
      {"an account with sub-accounts, quietly", account("60"), false, 1, {}},
      {"a missing account", account("62"), true, 2, {notFound}},
      {"a missing account, quietly", account("62"), false, 1, {}},
      {"a code of blanks", code("   "), true, 2, {emptyCode}},
      {"a code of blanks, quietly", code("   "), false, 1, {}},
      {"a code", code(" A "), true, 0, {}},
      {"a date that did not parse", date(-1, 40000), true, 2, {badDate}},
      {"a date that did not parse, quietly", date(-1, 40000), false, 1, {}},
      {"day 0 with status 0", date(0, 0), true, 0, {}},
      {"a time that did not parse", time(-5), true, 2, {badTime}},
      {"a time", time(3), true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before Validate runs, as it collects the boxes. A new one for each case keeps
    // earlier boxes out of the comparison.
    TModalRecorder boxes;
    std::unique_ptr<TCellValue> v(c.make());
    EXPECT_EQ(v->Validate(c.show), c.answer);
    std::vector<std::string> shown = Texts(boxes);
    // Texts by number come from the language library: the test compares them by number.
    if (c.shown.size() == 1 && c.shown[0].size() == 1) {
      // A fatal check, because the next line reads shown[0] and would go past the end of an empty
      // list.
      ASSERT_EQ(shown.size(), 1u);
      // A one-character expectation is a message number: "2" becomes '2' - '0' = 2 and is compared
      // with UiText(2).
      EXPECT_EQ(shown[0], trw::UiText(uint16_t(c.shown[0][0] - '0')));
    } else {
      // Quiet cases come here too: their expected list is empty, so an unexpected box fails the
      // test.
      EXPECT_EQ(shown, c.shown);
    }
  }
  // Puts empty services back, so that the check below and later tests do not meet this chart.
  SetFieldServices(TFieldServices{});
  // Without a chart of accounts a code is taken unchecked, as the typed fields take it.
  TAccountCellValue unchecked(0, 0);
  EXPECT_EQ(unchecked.Validate(true), kValueValid);
}

TEST(CellValue, NumberAndMoneyRefuseWhatLiesBeyondTheirLimitsAndTheStoredField) {
  TNumberCellValue n(2, 1, 23, 3, -1e15, 1e15, 0, 1);
  EXPECT_EQ(n.Width, 23);
  EXPECT_EQ(n.Decimals, 3);
  EXPECT_EQ(n.Least, -1e15);
  EXPECT_EQ(n.Greatest, 1e15);
  TMoneyCellValue m(2, 1, 23, 2, -1e15, 1e15, 0, 0);
  EXPECT_EQ(m.GroupThousands, 0);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // With infinite limits a range comparison lets infinity through, as it is not greater than
  // itself. The refusal expected in the table therefore needs a check of its own, and it has its
  // own message.
  TNumberCellValue free(2, 1, 20, 255, -kInf, kInf, 0, 0);
  // A money field keeps 15 digits at its 2 places: the cell's 1e15 gives way to it.
  const std::string numberRange = NumberRangeText(-1e15L, 1e15L);
  // The largest stored sum is 999999999999999 hundredths, which is 9999999999999.99 roubles; the
  // message names this narrower range, not the cell's 1e15.
  const std::string moneyRange = NumberRangeText(-9999999999999.99L, 9999999999999.99L);
  // rfind with position 0 tests for a prefix. It pins the wording and the minus sign, which the
  // comparisons below could not do, as they use the same function for the expected text.
  EXPECT_EQ(moneyRange.rfind("Допустимый диапазон здесь: от -9"_ru, 0), 0u) << moneyRange;
  const std::string notANumber = "Неправильно введено число"_ru;
  struct Case {
    const char* name;
    TCellValue* v;
    double number;  // for the number values
    int64_t kopecks;  // for the money value
    bool show;
    int32_t answer;
    std::string shown;
  };
  // 1234567890123400 hundredths are 12345678901234 roubles: below the cell's 1e15 but above the
  // 9999999999999.99 that can be stored, so it is refused.
  const Case cases[] = {
      {"a number at its greatest", &n, 1e15, 0, true, 0, ""},
      {"a number past its greatest", &n, 1.5e15, 0, true, 2, numberRange},
      {"a number below its least, quietly", &n, -2e15, 0, false, 1, ""},
      {"a number too large for a double", &free, kInf, 0, true, 2, notANumber},
      {"a number of a free field", &free, 1e300, 0, true, 0, ""},
      {"the largest stored sum", &m, 0, 999999999999999, true, 0, ""},
      {"the smallest stored sum", &m, 0, -999999999999999, true, 0, ""},
      {"14 digits of roubles", &m, 0, 1234567890123400, true, 2, moneyRange},
      {"16 digits of roubles, quietly", &m, 0, -123456789012345600, false, 1, ""},
      {"an amount past 64-bit hundredths", &m, 0, INT64_MAX, true, 2, moneyRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetValue sees only an address, so money must get the int64_t and the others the double; the
    // wrong field would be read as meaningless bits.
    if (c.v == &m) m.SetValue(&c.kopecks);
    else c.v->SetValue(&c.number);
    TModalRecorder boxes;
    EXPECT_EQ(c.v->Validate(c.show), c.answer);
    std::vector<std::string> shown = Texts(boxes);
    if (c.shown.empty()) EXPECT_TRUE(shown.empty());
    else EXPECT_EQ(shown, std::vector<std::string>{c.shown});
  }
}

TEST(CellValue, PickerWordsPackAndUnpack) {
  uint32_t d = PackPickerDate(31, 12, 2026);
  // Day from bit 24, month from bit 16, year in the low 16 bits, and the top bit as the mark of a
  // set date: 31.12.2026 packs to 0x9F0C07EA.
  EXPECT_EQ(d, 0x80000000u | (31u << 24) | (12u << 16) | 2026u);
  int a, b, c;
  EXPECT_TRUE(UnpackPickerDate(d, a, b, c));
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({31, 12, 2026}));
  // Without the top bit the answer is false, whatever the other bits hold.
  EXPECT_FALSE(UnpackPickerDate(0x00010203, a, b, c));

  uint32_t t = PackPickerTime(23, 59, 58);
  EXPECT_EQ(t, (23u << 16) | (59u << 8) | 58u);
  EXPECT_FALSE(UnpackPickerTime(t, a, b, c));  // packing never marks the word
  // The parts are filled in even though the answer was false, so a caller can use a freshly packed
  // time.
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({23, 59, 58}));
  EXPECT_TRUE(UnpackPickerTime(t | 0x80000000u, a, b, c));
}

TEST(CellValue, ValuesForTypedFieldsOfTheLanguage) {
  struct Case {
    uint8_t type;
    int32_t kind;
    uint32_t lines;
    uint8_t withList;
  } cases[] = {
      {kTypeNumber, kCellValueNumber, 1, 0}, {kTypeString, kCellValueText, 3, 0},
      {kTypeRequisite, kCellValueText, 3, 1}, {kTypeDefinition, kCellValueText, 3, 1},
      {kTypeDate, kCellValueDate, 1, 0},     {kTypeLogical, kCellValueChoice, 1, 1},
      {kTypeTime, kCellValueTime, 1, 0},
  };
  // The fifth argument of the factory comes out as ActionOnEntry here, the sixth as ReadOnly in
  // the number below. The 3 lines apply to the text kinds only.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    std::unique_ptr<TCellValue> v(NewCellValueForType(c.type, 4, 0, 12, true, false, 1));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GetKind(), c.kind);
    EXPECT_EQ(v->Lines, c.lines);
    EXPECT_EQ(v->WithList, c.withList);
    EXPECT_EQ(v->ActionOnEntry, 1);
    EXPECT_EQ(v->Column, 4);
  }
  // Width 0 stands for no given format: the number gets width 20, 255 decimals and infinite
  // limits.
  std::unique_ptr<TCellValue> n(NewCellValueForType(kTypeNumber, 0, 0, 0, false, true, 1));
  // The cast is unchecked and rests on the kind that the loop above has confirmed for this type.
  auto number = static_cast<TNumberCellValue*>(n.get());
  EXPECT_EQ(number->Width, 20);
  EXPECT_EQ(number->Decimals, 255);
  EXPECT_TRUE(std::isinf(number->Least) && number->Least < 0);
  EXPECT_EQ(number->ReadOnly, 1);
  std::unique_ptr<TCellValue> l(NewCellValueForType(kTypeLogical, 0, 0, 0, false, false, 1));
  auto logical = static_cast<TChoiceCellValue*>(l.get());
  EXPECT_EQ(logical->EntriesAdded, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(logical->ValueTexts[0] + 1), logical->ValueTexts[0][0]), "Да"_ru);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(logical->DisplayTexts[1] + 1), logical->DisplayTexts[1][0]), "Нет"_ru);
  // A type with no cell value gives a null pointer, so callers must test the result.
  EXPECT_EQ(NewCellValueForType(kTypeNone, 0, 0, 0, false, false, 1), nullptr);
}
