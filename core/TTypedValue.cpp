/*
 * Implements named values whose one-byte Kind decides how the Data bytes are read: a number, date,
 * logical or time in place, a pointer to a heap string the value owns, or a pointer to an object
 * it does not own. Streams carry name, kind and then the value; object references are not stored.
 * The free functions format, copy and compare data outside a value, where a string is the short
 * string itself and not a pointer to it. Assign and GetValue pass between the two forms.
 */
#include "core/TTypedValue.h"

#include <cstring>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TDataStream.h"
#include "core/UiText.h"

namespace {

constexpr uint16_t kYesText = 17042;  // "ДА"
constexpr uint16_t kNoText = 17043;   // "НЕТ"

struct TypeName {
  uint8_t type;
  uint16_t text;
};
constexpr TypeName kTypeNames[] = {
    {1, 17131},  {2, 17130},  {3, 17132},  {4, 17134},  {7, 17133},  {8, 17138},
    {9, 17140},  {10, 17139}, {11, 17141}, {12, 17142}, {13, 17143}, {14, 10294},
    {16, 23500}, {17, 22198}, {18, 22236}, {19, 17293}, {20, 17314},
};

// Bytes of the plain data types; the string and reference kinds are handled apart.
int PlainSize(uint8_t type) {
  // A result of 0 means that the type has no plain form; callers use it as a test as well as a
  // size.
  switch (type) {
    case kTypeNumber: return 10;
    case kTypeDate: return 2;
    case kTypeLogical: return 1;
    case kTypeTime: return 4;
    default: return 0;
  }
}

void* PointerIn(const void* data) {
  void* p;
  std::memcpy(&p, data, sizeof p);
  return p;
}

// A short string or a HeapPStr (nil: empty) in double quotes.
void Quoted(const unsigned char* text, PStr& out) {
  PStr value;
  PStrFromHeap(text, value);
  out = PStr("\"" + std::string(value.View()) + "\"");
}

}  // namespace

namespace trw {

void ExtendedToBytes(long double x, unsigned char out[10]) {
  static_assert(sizeof(long double) >= 10, "x87 extended reals expected");
  // A long double in x87 format takes 12 or 16 bytes in memory, but its value fills just the first
  // ten; the padding is left behind.
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &x, sizeof x);
  std::memcpy(out, raw, 10);
}

long double ExtendedFromBytes(const unsigned char bytes[10]) {
#if defined(__i386__) || defined(__x86_64__)
  // Loaded from the ten bytes where they stand: a copy into a wider
  // variable first makes the processor wait for the copy.
  long double x;
  // The operand is typed as an array of ten bytes so that the compiler knows all ten are read and
  // finishes pending writes to them first.
  __asm__("fldt %1" : "=t"(x) : "m"(*reinterpret_cast<const unsigned char(*)[10]>(bytes)));
  return x;
#else
  long double x = 0;
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, bytes, 10);
  std::memcpy(&x, raw, sizeof x);
  return x;
#endif
}

}  // namespace trw

//--- TNamedItem

TNamedItem::~TNamedItem() { DisposeHeapPStr(Name); }

bool TNamedItem::InitFields() {
  if (!TBaseObj::InitFields()) return false;
  DisposeHeapPStr(Name);
  Kind = 0;
  return true;
}

bool TNamedItem::WriteTo(TDataStream& stream, uint16_t mode) {
  StreamWritePStr(stream, Name);
  StreamWriteU8(stream, Kind);
  return stream.Status == stOk;
}

TNamedItem* TNamedItem::Create(const unsigned char* name) {
  TNamedItem* item = NewObj<TNamedItem>();
  if (item) SetHeapPStr(item->Name, name);
  return item;
}

TNamedItem* TNamedItem::Load(TDataStream& stream) { return NewObjFrom<TNamedItem>(stream); }

bool TNamedItem::CreateFrom(TDataStream& stream) {
  if (!TBaseObj::CreateFrom(stream) || !StreamReadPStrHeap(stream, Name)) return false;
  Kind = StreamReadU8(stream);
  return stream.Status == stOk;
}

void TNamedItem::GetName(PStr& out) const {
  PStrFromHeap(Name, out);
  if (out.b[0] > 31) out.b[0] = 31;
}

//--- TTypedValue

TTypedValue::~TTypedValue() {
  // Only string kinds own their block. An object reference is left alone, and the base destructor
  // frees the name.
  if (IsStringKind(Kind)) {
    HeapPStr s = StringValue();
    DisposeHeapPStr(s);
  }
}

bool TTypedValue::InitFields() {
  if (!TNamedItem::InitFields()) return false;
  std::memset(Data, 0, sizeof Data);
  return true;
}

HeapPStr TTypedValue::StringValue() const {
  return static_cast<HeapPStr>(PointerIn(Data));
}

TTypedValue* TTypedValue::ObjectRef() const {
  return static_cast<TTypedValue*>(PointerIn(Data));
}

void TTypedValue::SetObjectRef(TTypedValue* object) { std::memcpy(Data, &object, sizeof object); }

long double TTypedValue::NumberValue() const { return trw::ExtendedFromBytes(Data); }

void TTypedValue::SetNumberValue(long double x) { trw::ExtendedToBytes(x, Data); }

TTypedValue* TTypedValue::Create(const unsigned char* name, uint8_t type) {
  TTypedValue* value = NewObj<TTypedValue>();
  if (!value) return nullptr;
  SetHeapPStr(value->Name, name);
  value->SetType(type);
  return value;
}

void TTypedValue::SetType(uint8_t type) {
  // Setting the type it already has keeps the value: a number 5 stays 5. A real change loses the
  // old value.
  if (type == Kind) return;
  // Must run while Kind still names the old type and before Data is cleared, or the block could no
  // longer be found and freed.
  if (IsStringKind(Kind)) {
    HeapPStr s = StringValue();
    DisposeHeapPStr(s);
  }
  std::memset(Data, 0, sizeof Data);
  Kind = type;
  if (type == kTypeDate) {
    DayNum today = TodayDayNum();
    std::memcpy(Data, &today, 2);
  }
}

bool TTypedValue::WriteTo(TDataStream& stream, uint16_t mode) {
  if (!TNamedItem::WriteTo(stream, mode)) return false;
  if (IsStringKind(Kind))
    StreamWritePStr(stream, StringValue());
  else if (PlainSize(Kind))
    stream.Write(Data, static_cast<uint16_t>(PlainSize(Kind)));
  else
    return false;  // no value, or a reference: not stored
  return stream.Status == stOk;
}

TTypedValue* TTypedValue::Load(TDataStream& stream) { return NewObjFrom<TTypedValue>(stream); }

bool TTypedValue::CreateFrom(TDataStream& stream) {
  if (!TNamedItem::CreateFrom(stream)) return false;
  if (IsStringKind(Kind)) {
    HeapPStr s = nullptr;
    bool ok = StreamReadPStrHeap(stream, s);
    // Stored even if the read failed, so that whatever block was made belongs to the value and its
    // destructor can free it.
    std::memcpy(Data, &s, sizeof s);
    return ok;
  }
  if (!PlainSize(Kind)) return false;
  return StreamReadOk(stream, Data, static_cast<uint16_t>(PlainSize(Kind)));
}

bool TTypedValue::Assign(const void* sourceData, uint8_t sourceType) {
  // A definition takes a source of any type, a string kind takes another string kind, the rest
  // only their own: a number into a date is refused.
  if (!(Kind == kTypeDefinition || Kind == sourceType ||
        (IsStringKind(Kind) && IsStringKind(sourceType))))
    return false;
  if (Kind == kTypeNone || IsObjectKind(Kind)) return false;
  if (IsStringKind(Kind)) {
    // A text goes straight into the value's block (a filter sets one for every record).
    PStr text;
    const unsigned char* from = static_cast<const unsigned char*>(sourceData);
    // A definition holds text, so the source is turned into its text form: logical true is stored
    // as the word that LogicalText gives.
    if (Kind == kTypeDefinition) {
      TypedValueToText(sourceData, sourceType, text);
      from = text;
    }
    HeapPStr s = StringValue();
    // The setter may replace the block, so the pointer goes back into Data; otherwise Data could
    // keep pointing to a freed one.
    SetHeapPStr(s, from);
    std::memcpy(Data, &s, sizeof s);
    return true;
  }
  std::memcpy(Data, sourceData, PlainSize(Kind));
  return true;
}

// A wantedType of 0 accepts whatever kind of value is held; on success it is changed to the type
// delivered, on refusal it stays. A requisite asked for with 0 comes back as a string. The buffer
// must have room for the kind: up to 256 bytes for a string, a pointer for an object.
bool TTypedValue::GetValue(void* out, uint8_t& wantedType) {
  if (Kind == kTypeRequisite) {
    if (wantedType != 0 && wantedType != kTypeString && wantedType != kTypeRequisite)
      return false;
  } else if (wantedType != 0 && wantedType != Kind) {
    return false;
  }
  if (Kind == kTypeNone || Kind == kTypeDefinition) return false;
  wantedType = Kind;
  if (Kind == kTypeString || Kind == kTypeRequisite) {
    // Straight from the heap block: a filter reads its texts for every record.
    const unsigned char* text = StringValue();
    auto* to = static_cast<unsigned char*>(out);
    to[0] = text ? text[0] : 0;
    if (to[0]) std::memcpy(to + 1, text + 1, to[0]);
    wantedType = kTypeString;
  } else if (IsObjectKind(Kind)) {
    std::memcpy(out, Data, sizeof(void*));
  } else {
    std::memcpy(out, Data, PlainSize(Kind));
  }
  return true;
}

// Strings come out quoted here and bare in DescribeText; objects give empty text here and a
// description there. Both handle string kinds before calling TypedValueToText, since Data holds a
// pointer and that function expects the characters themselves.
void TTypedValue::ToText(PStr& out) const {
  if (Kind == kTypeNone || IsObjectKind(Kind))
    out = PStr();
  else if (IsStringKind(Kind))
    Quoted(StringValue(), out);
  else
    TypedValueToText(Data, Kind, out);
}

void TTypedValue::DescribeText(PStr& out) const {
  if (IsObjectKind(Kind))
    DescribeObjectRef(this, out);
  else if (Kind == kTypeNone)
    out = PStr("-");
  else if (IsStringKind(Kind))
    PStrFromHeap(StringValue(), out);
  else
    TypedValueToText(Data, Kind, out);
}

//--- TNamedValueList

int TNamedValueList::Compare(const void* key1, const void* key2) {
  return PStrCompare(static_cast<const unsigned char*>(key1),
                     static_cast<const unsigned char*>(key2));
}

const void* TNamedValueList::KeyOf(void* item) { return static_cast<TNamedItem*>(item)->Name; }

bool TNamedValueList::FindByName(const unsigned char* name, int32_t& index) {
  return Search(name, index);
}

//--- Free functions

bool IsStringKind(uint8_t type) {
  return type == kTypeString || type == kTypeDefinition || type == kTypeRequisite;
}

bool IsObjectKind(uint8_t type) { return type >= kTypeFirstObject && type <= kTypeLastObject; }

void TypeNameOf(uint8_t type, PStr& out) {
  for (const auto& t : kTypeNames)
    if (t.type == type) {
      PStrFromResId(t.text, out);
      return;
    }
  out = PStr("-");
}

int TypedDataSize(uint8_t type) {
  if (IsObjectKind(type)) return sizeof(void*);  // a real pointer in memory
  return PlainSize(type);
}

void DescribeObjectRef(const TTypedValue* value, PStr& out) {
  TypeNameOf(value->Kind, out);
  // A value that is an object describes itself; one that just refers to an object describes its
  // target, and a nil target gives the type name with " - nil".
  const TTypedValue* object = value->IsObject() ? value : value->ObjectRef();
  std::string text(out.View());
  if (object)
    text += "\n" + object->ObjectDescription();
  else
    text += " - nil";
  out = PStr(text);
}

void TypedValueToText(const void* data, uint8_t type, PStr& out) {
  auto bytes = static_cast<const unsigned char*>(data);
  switch (type) {
    case kTypeNumber:
      FormatNumber(255, 0, 6, out, false, 0, trw::ExtendedFromBytes(bytes));
      break;
    case kTypeString:
    case kTypeRequisite:
      Quoted(bytes, out);
      break;
    case kTypeDate: {
      DayNum n;
      std::memcpy(&n, bytes, 2);
      DayNumToText(n, out);
      break;
    }
    case kTypeLogical:
      LogicalText(bytes[0] != 0, out);
      break;
    case kTypeTime: {
      TimeSecs t;
      std::memcpy(&t, bytes, 4);
      FormatTimePicture(PStr("hh:mm:ss"), t, out);
      break;
    }
    default:
      out = PStr();
  }
}

void BlankStringLiteral(const unsigned char* text, PStr& out) {
  PStr value;
  PStrFromHeap(text, value);
  std::string literal = "\"";
  for (char c : value.View()) {
    size_t width = c == '"' ? 2 : 1;
    // Leaves room for the closing quote within 255 characters and never splits a doubled quote. Of
    // plain text 253 characters fit, as the two outer quotes take the other 2.
    if (literal.size() + width + 1 > 255) break;
    literal.append(width, c);
  }
  literal += '"';
  out = PStr(literal);
}

void LogicalText(bool flag, PStr& out) { PStrFromResId(flag ? kYesText : kNoText, out); }

bool ParseLogical(const unsigned char* text, bool& flag) {
  PStr yes, no;
  LogicalText(true, yes);
  LogicalText(false, no);
  if (PStrCompare(text, yes) == 0) {
    flag = true;
    return true;
  }
  if (PStrCompare(text, no) == 0) {
    flag = false;
    return true;
  }
  return false;
}

void CopyTypedData(void* destination, const void* source, uint8_t type) {
  int n = PlainSize(type);
  // Types with no plain size are taken as a short string, length byte plus characters: a length of
  // 2 copies 3 bytes. So the source must really hold one.
  if (n == 0) n = *static_cast<const unsigned char*>(source) + 1;  // a short string
  std::memmove(destination, source, n);
}

int CompareTypedValues(const void* a, const void* b, uint8_t type, bool masks) {
  auto ua = static_cast<const unsigned char*>(a);
  auto ub = static_cast<const unsigned char*>(b);
  switch (type) {
    case kTypeNumber:
      return CompareNumbers(trw::ExtendedFromBytes(ua), trw::ExtendedFromBytes(ub));
    case kTypeString:
      return masks ? CompareMaskText(ua, ub) : PStrCompare(ua, ub);
    case kTypeDate: {
      DayNum x, y;
      std::memcpy(&x, ua, 2);
      std::memcpy(&y, ub, 2);
      return CompareInt(x, y);
    }
    case kTypeTime: {
      int32_t x, y;
      std::memcpy(&x, ua, 4);
      std::memcpy(&y, ub, 4);
      return CompareInt(x, y);
    }
    case kTypeLogical:
      // Any non-zero byte is true, so 1 and 255 are equal; false comes before true.
      return (ua[0] != 0) == (ub[0] != 0) ? 0 : ua[0] ? 1 : -1;
    default:
      if (IsObjectKind(type))
        return CompareLangObjects(static_cast<TTypedValue*>(PointerIn(a)),
                                  static_cast<TTypedValue*>(PointerIn(b)), type);
      return 0;
  }
}

int CompareNumbers(long double x, long double y) {
  // Narrowing to double drops the extra digits of the extended format, so 1 and 1 + 2^-60 are
  // equal. A NaN is neither less nor greater and gives 0 against anything.
  double a = double(x), b = double(y);
  return a < b ? -1 : a > b ? 1 : 0;
}

int CompareMaskText(const unsigned char* a, const unsigned char* b) {
  auto hasStar = [](const unsigned char* t) { return PStrCountChar(t, '*') > 0; };
  // The side with a star is the mask for the other; when both have one, a is the mask. Without a
  // match the result falls back to the plain text comparison.
  if (hasStar(a)) {
    if (TextMatchesMasks(b, a, false)) return 0;
  } else if (hasStar(b)) {
    if (TextMatchesMasks(a, b, false)) return 0;
  }
  return PStrCompare(a, b);
}

int CompareLangObjects(const TTypedValue* object, const TTypedValue* other, uint8_t type) {
  // Gives just 0 or -1, with no order: two nil references differ, and unequal objects can give -1
  // both ways round. It serves tests for equality, not sorting.
  return object && object->Kind == type && object->IsEqualObject(other) ? 0 : -1;
}

bool FindNamedValue(TNamedValueList* list, const unsigned char* name, int32_t& index,
                    TNamedItem*& item) {
  // Cleared first, so item is nil whenever the result is false.
  item = nullptr;
  if (!list->FindByName(name, index)) return false;
  item = static_cast<TNamedItem*>(list->At(index));
  return true;
}

void NoOp() {}
