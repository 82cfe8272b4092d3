// Typed values: assignment and reading by type, stored form, texts, comparison,
// and the list of named values in name order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "VectorStream.h"
#include "core/Dates.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"

namespace {

std::unique_ptr<TTypedValue> Value(const char* name, uint8_t type) {
  return std::unique_ptr<TTypedValue>(TTypedValue::Create(PStr(name), type));
}

// ToText puts quotes around strings, which is why the expected texts below contain them.
std::string Text(const TTypedValue& v) {
  PStr out;
  v.ToText(out);
  return std::string(out.View());
}

TEST(TypedValue, NewDateHoldsTodayAndTypeChangesClearTheData) {
  auto v = Value("D", kTypeDate);
  ASSERT_TRUE(v);
  DayNum n;
  // The day number sits in the first two bytes of Data, which is a plain byte area shared by the
  // types.
  std::memcpy(&n, v->Data, 2);
  EXPECT_EQ(n, TodayDayNum());
  v->SetType(kTypeString);
  PStr s("abc");
  ASSERT_TRUE(v->Assign(s, kTypeString));
  v->SetType(kTypeNumber);  // the string is disposed of, the data zeroed
  EXPECT_EQ(v->NumberValue(), 0);
}

TEST(TypedValue, AssignFollowsTheTypes) {
  unsigned char number[10];
  trw::ExtendedToBytes(12.5L, number);
  PStr text("x");
  // A definition takes the text form of its source, so the string x, already quoted, is shown in a
  // second pair of quotes. Strings and requisites accept each other. A refused assignment leaves
  // the target at its empty value, as "0" for the number shows. Type none and the reference type 9
  // are refused even from their own type.
  struct Case {
    uint8_t target;
    const void* source;
    uint8_t sourceType;
    bool ok;
    const char* shown;  // ToText afterwards
  } cases[] = {
      {kTypeDefinition, number, kTypeNumber, true, "\"12.5\""},
      {kTypeDefinition, text.b, kTypeString, true, "\"\"x\"\""},
      {kTypeString, number, kTypeNumber, false, "\"\""},
      {kTypeRequisite, text.b, kTypeString, true, "\"x\""},
      {kTypeString, text.b, kTypeRequisite, true, "\"x\""},
      {kTypeNumber, number, kTypeNumber, true, "12.5"},
      {kTypeNumber, text.b, kTypeString, false, "0"},
      {kTypeNone, text.b, kTypeNone, false, ""},
      {9, number, 9, false, ""},
  };
  for (const auto& c : cases) {
    auto v = Value("V", c.target);
    EXPECT_EQ(v->Assign(c.source, c.sourceType), c.ok) << int(c.target);
    EXPECT_EQ(Text(*v), c.shown) << int(c.target);
  }
}

TEST(TypedValue, GetValueGivesRequisitesAsStrings) {
  auto req = Value("R", kTypeRequisite);
  PStr text("ООО"_ru);
  ASSERT_TRUE(req->Assign(text, kTypeString));
  unsigned char out[256] = {};
  // The last argument works both ways: 0 accepts what the value holds and receives its type, while
  // another number is a demand that must match. A requisite reports itself as a string.
  uint8_t wanted = 0;
  ASSERT_TRUE(req->GetValue(out, wanted));
  EXPECT_EQ(wanted, kTypeString);
  EXPECT_EQ(PStrCompare(out, text), 0);
  wanted = kTypeNumber;
  EXPECT_FALSE(req->GetValue(out, wanted));
  auto def = Value("O", kTypeDefinition);
  // A definition gives no value even when no type is demanded.
  wanted = 0;
  EXPECT_FALSE(def->GetValue(out, wanted));
  auto logical = Value("L", kTypeLogical);
  logical->Data[0] = 1;
  wanted = kTypeDate;
  EXPECT_FALSE(logical->GetValue(out, wanted));
  wanted = 0;
  ASSERT_TRUE(logical->GetValue(out, wanted));
  EXPECT_EQ(wanted, kTypeLogical);
  EXPECT_EQ(out[0], 1);
}

TEST(TypedValue, StoredFormRoundTripsAndRefusesReferences) {
  VectorStream stream;
  auto number = Value("N", kTypeNumber);
  number->SetNumberValue(1.5L);
  auto str = Value("S", kTypeString);
  str->Assign(PStr("abc"), kTypeString);
  auto time = Value("T", kTypeTime);
  // 3723 seconds = 3600 + 2 * 60 + 3, shown as 01:02:03 after loading.
  int32_t t = 3723;
  time->Assign(&t, kTypeTime);
  for (auto* v : {number.get(), str.get(), time.get()}) ASSERT_TRUE(v->WriteTo(stream, 0));
  // name "N", type 1, then exactly the 10 bytes of the extended real 1.5
  const std::vector<unsigned char> head = {1, 'N', 1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
  EXPECT_EQ(std::vector<unsigned char>(stream.data.begin(), stream.data.begin() + 13), head);
  // The number takes 2 bytes of name, 1 of type and 10 of data. The string takes 2 + 1 + 4, its
  // length byte and three letters; the time takes 2 + 1 + 4 as well.
  EXPECT_EQ(stream.data.size(), 13u + 7u + 7u);

  stream.pos = 0;
  // Variables in one declaration are initialised from left to right, so a, b and c are read in the
  // order they were written.
  std::unique_ptr<TTypedValue> a(TTypedValue::Load(stream)), b(TTypedValue::Load(stream)),
      c(TTypedValue::Load(stream));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->NumberValue(), 1.5L);
  EXPECT_EQ(Text(*b), "\"abc\"");
  EXPECT_EQ(Text(*c), "01:02:03");

  VectorStream refStream;
  auto ref = Value("A", 9);
  EXPECT_FALSE(ref->WriteTo(refStream, 0));
  // The name and type are already in the stream when the write is refused, so a caller must not go
  // on using that stream as a valid record; loading it gives null.
  EXPECT_EQ(refStream.data, (std::vector<unsigned char>{1, 'A', 9}));
  refStream.pos = 0;
  EXPECT_EQ(TTypedValue::Load(refStream), nullptr);
  // Two bytes of data where a number needs ten.
  VectorStream truncated({1, 'N', 1, 0, 0});
  EXPECT_EQ(TTypedValue::Load(truncated), nullptr);
}

// An object for reference values to point at, equal only to itself by address.
struct FakeAccount : TTypedValue {
  bool IsObject() const override { return true; }
  std::string ObjectDescription() const override { return "60/1"; }
  bool IsEqualObject(const TTypedValue* other) const override { return other == this; }
};

TEST(TypedValue, TextsAndDescriptions) {
  PStr out;
  TypeNameOf(15, out);
  EXPECT_EQ(out.View(), "-");
  TypeNameOf(kTypeNumber, out);
  EXPECT_EQ(out.View(), "ТИП_ЧИСЛО"_ru);
  auto ref = Value("A", 9);
  ref->DescribeText(out);
  EXPECT_EQ(out.View(), "ТИП_СЧЕТ - nil"_ru);
  FakeAccount account;
  account.Kind = 9;
  // The value just points at the account, which lives on the stack and must not be deleted through
  // it.
  ref->SetObjectRef(&account);
  ref->DescribeText(out);
  EXPECT_EQ(out.View(), "ТИП_СЧЕТ\n60/1"_ru);
  // ToText stays empty for a reference; the object's description appears in DescribeText alone.
  EXPECT_EQ(Text(*ref), "");
  auto none = Value("Z", kTypeNone);
  none->DescribeText(out);
  EXPECT_EQ(out.View(), "-");

  bool flag = false;
  EXPECT_TRUE(ParseLogical(PStr("ДА"_ru), flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(ParseLogical(PStr("НЕТ"_ru), flag));
  EXPECT_FALSE(flag);
  // Set to true beforehand to show that a failed parse leaves the caller's flag alone; lower-case
  // words are not recognised.
  flag = true;
  EXPECT_FALSE(ParseLogical(PStr("да"_ru), flag));
  EXPECT_TRUE(flag);

  std::unique_ptr<TNamedItem> item(TNamedItem::Create(PStr(std::string(40, 'n'))));
  item->GetName(out);
  // Names are cut to 31 characters, here from 40.
  EXPECT_EQ(out.Len(), 31);
}

TEST(TypedValue, CompareByType) {
  unsigned char one[10], two[10];
  trw::ExtendedToBytes(1, one);
  trw::ExtendedToBytes(2, two);
  EXPECT_EQ(CompareTypedValues(one, two, kTypeNumber, false), -1);
  EXPECT_EQ(CompareTypedValues(two, one, kTypeNumber, false), 1);
  // Numbers apart only in an extended real's last bits are equal; a
  // difference that a double keeps is not.
  volatile long double base = 1.1L, cent = 0.01L;
  long double product = base * 3, sum = 0;
  for (int i = 0; i < 100; ++i) sum += cent;
  // These two checks make sure the values really differ as extended reals; without a difference,
  // the equality below would prove nothing.
  ASSERT_NE(product, 3.3L);
  ASSERT_NE(sum, 1.0L);
  unsigned char a[10], b[10];
  trw::ExtendedToBytes(product, a);
  trw::ExtendedToBytes(3.3L, b);
  EXPECT_EQ(CompareTypedValues(a, b, kTypeNumber, false), 0);
  EXPECT_EQ(CompareNumbers(sum, 1), 0);
  // 1e-12 is far above the step of a double near 1, about 2.2e-16, so the order has to be kept.
  EXPECT_EQ(CompareNumbers(1 + 1e-12L, 1), 1);
  EXPECT_EQ(CompareNumbers(1, 1 + 1e-12L), -1);
  // With true as the last argument, a * in the first string matches the rest of the second. With
  // false it is an ordinary character, and its code 42 sorts before a, 97.
  EXPECT_EQ(CompareTypedValues(PStr("*"), PStr("abc"), kTypeString, true), 0);
  EXPECT_EQ(CompareTypedValues(PStr("a*"), PStr("abc"), kTypeString, true), 0);
  EXPECT_EQ(CompareTypedValues(PStr("*"), PStr("abc"), kTypeString, false), -1);
  EXPECT_EQ(CompareTypedValues(PStr("b"), PStr("a"), kTypeString, true), 1);
  // 40000 does not fit a signed 16-bit number; compared as signed it would be -25536 and come
  // before 10.
  DayNum d1 = 10, d2 = 40000;
  EXPECT_EQ(CompareTypedValues(&d1, &d2, kTypeDate, false), -1);
  unsigned char yes = 1, no = 0;
  EXPECT_EQ(CompareTypedValues(&yes, &no, kTypeLogical, false), 1);
  EXPECT_EQ(CompareTypedValues(&yes, &yes, kTypeLogical, false), 0);
  // Definitions have no order: different data still compares as equal.
  EXPECT_EQ(CompareTypedValues(&yes, &no, kTypeDefinition, false), 0);
  FakeAccount account;
  account.Kind = 9;
  // A reference's data is a pointer, so the address of the pointer variable is passed. -1 here
  // says no more than not equal.
  TTypedValue* p = &account;
  TTypedValue* q = nullptr;
  EXPECT_EQ(CompareTypedValues(&p, &p, 9, false), 0);
  EXPECT_EQ(CompareTypedValues(&p, &q, 9, false), -1);
  EXPECT_EQ(CompareTypedValues(&p, &p, 10, false), -1);  // not of that type

  PStr copy;
  CopyTypedData(copy.b, PStr("xyz").b, kTypeString);
  EXPECT_EQ(copy.View(), "xyz");
}

TEST(NamedValueList, KeepsNamesInOrderWithoutDuplicates) {
  TNamedValueList list(5, 5);
  for (const char* name : {"b", "a", "c", "B"}) ASSERT_TRUE(list.Insert(TTypedValue::Create(PStr(name), 1)));
  // The list takes over a value that it accepts; a refused one stays with the caller, so the
  // unique_ptr keeps it and the list gets just the bare pointer.
  std::unique_ptr<TTypedValue> dup(TTypedValue::Create(PStr("a"), 1));
  EXPECT_FALSE(list.Insert(dup.get()));
  const char* order[] = {"B", "a", "b", "c"};  // byte order: case counts
  ASSERT_EQ(list.Count, 4);
  for (int i = 0; i < 4; ++i) {
    PStr name;
    static_cast<TNamedItem*>(list.At(i))->GetName(name);
    EXPECT_EQ(name.View(), order[i]);
  }
  int32_t index = -1;
  TNamedItem* item = nullptr;
  EXPECT_TRUE(FindNamedValue(&list, PStr("b"), index, item));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(item, list.At(2));
  EXPECT_FALSE(FindNamedValue(&list, PStr("bb"), index, item));
  // For a missing name the index is where it would be inserted: bb goes after b at 2 and before c.
  // The item, still set from the search before, is reset to null.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(item, nullptr);
}

}  // namespace
