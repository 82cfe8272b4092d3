// Typed values of cells edited in place and their validation messages.
#include "tables/TCellValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "dbengine/DbEngine.h"
#include "winframe/NumberTyping.h"
#include "winframe/FieldServices.h"

// One owner for the message boxes of all cell values; null until SetMessageOwner is called.
static TUiObject* gMessageOwner = nullptr;

void TCellValue::SetMessageOwner(TUiObject* owner) { gMessageOwner = owner; }
TUiObject* TCellValue::MessageOwner() { return gMessageOwner; }

// Refused: with show an error box and 2, else 1.
static int32_t Refuse(bool show, std::string_view text) {
  // The two refusal codes tell the caller whether the user has already seen a message.
  if (!show) return kValueRefused;
  ShowErrorBox(gMessageOwner, text);
  return kValueRefusedShown;
}

TCellValue::TCellValue(int32_t column, int32_t line) : Line(line), Column(column) {}

// The default for types without a check of their own: any value passes.
int32_t TCellValue::Validate(bool) { return kValueValid; }

//--- choice

TChoiceCellValue::TChoiceCellValue(int32_t column, int32_t line, int32_t count, bool withList)
    : TCellValue(column, line), EntryCount(count) {
  // The lowest count bits; 16 or more entries enable the whole word.
  EnabledMask = count >= 16 ? 0xFFFF : count <= 0 ? 0 : uint16_t((1u << count) - 1);
  WithList = withList ? 1 : 0;
}

// AddChoice leaves its heap copies with the object, so both texts of each slot are released here.
TChoiceCellValue::~TChoiceCellValue() {
  for (int i = 0; i < kMaxEntries; ++i) {
    DisposeHeapPStr(ValueTexts[i]);
    DisposeHeapPStr(DisplayTexts[i]);
  }
}

void TChoiceCellValue::SetValue(const void* buffer) { memcpy(&Selected, buffer, 2); }
void TChoiceCellValue::GetValue(void* buffer) const { memcpy(buffer, &Selected, 2); }

// Returns the index of the new entry, or -1 when the table is full or a copy could not be made. An
// entry is stored with both texts or not at all.
int32_t TChoiceCellValue::AddChoice(const unsigned char* valueText, const unsigned char* displayText) {
  if (EntriesAdded >= kMaxEntries) return -1;
  HeapPStr v = NewHeapPStr(valueText);
  HeapPStr d = NewHeapPStr(displayText);
  // A null copy is a failure only when there was text to copy; a null or empty source may rightly
  // give none.
  bool made = (v || !valueText || !valueText[0]) && (d || !displayText || !displayText[0]);
  if (!made) {
    DisposeHeapPStr(v);
    DisposeHeapPStr(d);
    return -1;
  }
  ValueTexts[EntriesAdded] = v;
  DisplayTexts[EntriesAdded] = d;
  return EntriesAdded++;
}

// Bits outside the mask keep their state: 0x0007 with mask 0x0002 switched off gives 0x0005.
void TChoiceCellValue::EnableEntries(uint16_t mask, bool on) {
  if (on) EnabledMask |= mask; else EnabledMask &= uint16_t(~mask);
}

//--- number and money

TNumericCellValue::TNumericCellValue(int32_t column, int32_t line, uint16_t width, uint8_t decimals,
                                     double least, double greatest, uint8_t option, uint8_t groupThousands)
    : TCellValue(column, line),
      Width(width),
      Decimals(decimals),
      Option(option),
      Least(least),
      Greatest(greatest),
      GroupThousands(groupThousands) {}

void TNumberCellValue::SetValue(const void* buffer) { memcpy(&Value, buffer, 8); }
void TNumberCellValue::GetValue(void* buffer) const { memcpy(buffer, &Value, 8); }
void TMoneyCellValue::SetValue(const void* buffer) { memcpy(&Value, buffer, 8); }
void TMoneyCellValue::GetValue(void* buffer) const { memcpy(buffer, &Value, 8); }

int32_t TNumericCellValue::CheckRange(long double x, long double least, long double greatest, bool show) const {
  // NaN fails every comparison, so without this test it would be refused with the range text
  // instead of its own message.
  if (std::isnan(x)) return Refuse(show, "Неправильно введено число"_ru);
  if (x >= least && x <= greatest) return kValueValid;
  return Refuse(show, NumberRangeText(least, greatest));
}

// With both limits infinite, as NewCellValueForType sets them, CheckRange would let infinity pass,
// so that case is refused first.
int32_t TNumberCellValue::Validate(bool show) {
  // A number too large for a double came in as infinity: beyond every finite limit.
  if (std::isinf(Value) && std::isinf(Least) && std::isinf(Greatest))
    return Refuse(show, "Неправильно введено число"_ru);
  return CheckRange(Value, Least, Greatest, show);
}

// The largest whole number of kDbeExactDigits digits: three digits would give 1000 - 1 = 999.
// Integer steps keep it exact.
int64_t TMoneyCellValue::StoredKopecksLimit() {
  int64_t limit = 1;
  for (unsigned i = 0; i < kDbeExactDigits; ++i) limit *= 10;
  return limit - 1;
}

int32_t TMoneyCellValue::Validate(bool show) {
  const long double stored = StoredKopecksLimit() / 100.0L;
  // The tighter of the cell's own limits and the storable ones applies, and the same pair appears
  // in the message.
  const long double least = std::max<long double>(Least, -stored), greatest = std::min<long double>(Greatest, stored);
  // Hundredths beyond the stored limit (the editor saturates what does not fit 64 bits) are refused as they are.
  const int64_t limit = StoredKopecksLimit();
  // Compared as whole hundredths, before any division, so the edge is exact.
  if (Value < -limit || Value > limit) return Refuse(show, NumberRangeText(least, greatest));
  // The limits are in whole units and the value in hundredths: 12345 is checked as 123.45.
  return CheckRange(Value / 100.0L, least, greatest, show);
}

//--- texts

TTextCellValue::TTextCellValue(int32_t column, int32_t line, uint32_t length, bool withList)
    : TCellValue(column, line) {
  Length = VisibleLength = length > 255 ? 255 : length;  // a short string holds no more
  WithList = withList ? 1 : 0;
}

// Takes a length-prefixed string, null counting as empty, and cuts it to Length. It also refreshes
// Checked, the tail that Validate tests, so the two must change together.
void TTextCellValue::SetValue(const void* buffer) {
  auto s = static_cast<const unsigned char*>(buffer);
  uint32_t n = s ? s[0] : 0;
  if (n > Length) n = Length;
  Text.b[0] = uint8_t(n);
  if (n) memcpy(Text.b + 1, s + 1, n);
  // With CheckPosition 2 the text ABCDE leaves CDE in Checked; a position past the end is pulled
  // back to the length and leaves it empty.
  uint32_t from = CheckPosition < n ? CheckPosition : n;
  Checked.b[0] = uint8_t(n - from);
  memcpy(Checked.b + 1, Text.b + 1 + from, n - from);
}

// Writes the length byte and the characters only, so the buffer needs room for Length + 1 bytes.
void TTextCellValue::GetValue(void* buffer) const { memcpy(buffer, Text.b, size_t(Text.b[0]) + 1); }

int32_t TTextCellValue::Validate(bool) {
  // These messages show whatever the caller asked: the row cannot be left without them.
  if (EmptyMessage && Text.Len() == 0) return Refuse(true, trw::UiText(EmptyMessage));
  // Refuses a text that ends at or before CheckPosition, such as a prefix with nothing typed after
  // it. A zero message number turns the check off.
  if (CheckedMessage && Checked.Len() == 0) return Refuse(true, trw::UiText(CheckedMessage));
  return kValueValid;
}

TAccountCellValue::TAccountCellValue(int32_t column, int32_t line) : TTextCellValue(column, line, 50) {}

// "%s" of a message replaced by the code.
static std::string WithCode(const char* pattern, const PStr& code) {
  std::string text(pattern);
  size_t at = text.find("%s");
  // Only the first %s is replaced, as plain text, so percent signs in the code itself do no harm.
  // A pattern without one is returned unchanged.
  if (at != std::string::npos) text.replace(at, 2, code.View());
  return text;
}

// Relies on the lookup in FieldServices; when none is installed, any code is accepted. A code that
// has subaccounts is refused as well as an unknown one.
int32_t TAccountCellValue::Validate(bool show) {
  const TFieldServices& chart = FieldServices();
  if (!chart.FindScet) return kValueValid;
  switch (chart.FindScet(Text)) {
    case TScetLookup::Found: return kValueValid;
    case TScetLookup::HasSubScets: return Refuse(show, WithCode("Счет %s имеет субсчета"_ru, Text));
    case TScetLookup::None: break;
  }
  // Leaves before either message below, since the service's own box does not go through Refuse.
  if (!show) return kValueRefused;
  if (chart.ShowScetNotFound) chart.ShowScetNotFound(gMessageOwner, Text);
  else ShowErrorBox(gMessageOwner, WithCode("В плане счетов не найден счет \"%s\""_ru, Text));
  return kValueRefusedShown;
}

TCodeCellValue::TCodeCellValue(int32_t column, int32_t line, uint32_t length)
    : TTextCellValue(column, line, length) {}

// Tests a trimmed copy, so a code of nothing but blanks is refused like an empty one.
int32_t TCodeCellValue::Validate(bool show) {
  PStr trimmed;
  PStrTrim(Text, trimmed);
  if (trimmed.Len() > 0) return kValueValid;
  return Refuse(show, "Код реквизита/определения не может быть пустым"_ru);
}

//--- date and time

TDateCellValue::TDateCellValue(int32_t column, int32_t line) : TCellValue(column, line) { PartsAtLeft = 1; }
// A date travels as 2 bytes, while a time takes 4; buffers must match the type.
void TDateCellValue::SetValue(const void* buffer) { memcpy(&Value, buffer, 2); }
void TDateCellValue::GetValue(void* buffer) const { memcpy(buffer, &Value, 2); }

int32_t TDateCellValue::Validate(bool show) {
  // The verdict rests on Status alone: a negative one refuses, and Value is not looked at.
  // SetValue leaves Status as it was.
  return Status < 0 ? Refuse(show, "Некорректная дата"_ru) : kValueValid;
}

TTimeCellValue::TTimeCellValue(int32_t column, int32_t line) : TCellValue(column, line) { PartsAtLeft = 1; }
void TTimeCellValue::SetValue(const void* buffer) { memcpy(&Value, buffer, 4); }
void TTimeCellValue::GetValue(void* buffer) const { memcpy(buffer, &Value, 4); }

int32_t TTimeCellValue::Validate(bool show) {
  return Status < 0 ? Refuse(show, "Некорректное время"_ru) : kValueValid;
}

//--- packed picker values

uint32_t PackPickerDate(int day, int month, int year) {
  // Bit 31 is always set, the day takes bits 24 to 30, the month 16 to 23 and the year the low
  // word. 15 March 2024 gives 0x8F0307E8. The 7-bit mask keeps the day out of bit 31.
  return 0x80000000u | (uint32_t(day & 0x7F) << 24) | (uint32_t(month & 0xFF) << 16) | uint32_t(year & 0xFFFF);
}

// The parts are filled in whatever the result, which only reports bit 31; test it before using
// them.
bool UnpackPickerDate(uint32_t packed, int& day, int& month, int& year) {
  day = int((packed >> 24) & 0x7F);
  month = int((packed >> 16) & 0xFF);
  year = int(packed & 0xFFFF);
  return (packed & 0x80000000u) != 0;
}

// One byte each for hour, minute and second, with the top byte left zero: 13:45:30 gives
// 0x000D2D1E.
uint32_t PackPickerTime(int hour, int minute, int second) {
  return (uint32_t(hour & 0xFF) << 16) | (uint32_t(minute & 0xFF) << 8) | uint32_t(second & 0xFF);
}

bool UnpackPickerTime(uint32_t packed, int& hour, int& minute, int& second) {
  hour = int((packed >> 16) & 0xFF);
  minute = int((packed >> 8) & 0xFF);
  second = int(packed & 0xFF);
  return (packed & 0x80000000u) != 0;
}

//--- values for typed fields of the blank language

TCellValue* NewCellValueForType(uint8_t type, int32_t column, int32_t line, uint32_t length,
                                bool actionOnEntry, bool readOnly, uint8_t groupThousands) {
  // The caller gets a new object, or null for a type not listed here.
  TCellValue* v = nullptr;
  switch (type) {
    case kTypeNumber: {
      constexpr double kInf = std::numeric_limits<double>::infinity();
      v = new TNumberCellValue(column, line, 20, 255, -kInf, kInf, 0, groupThousands);
      break;
    }
    case kTypeString:
    case kTypeRequisite:
    case kTypeDefinition: {
      // Of the three text types, only the plain string comes without a list.
      auto t = new TTextCellValue(column, line, length, type != kTypeString);
      t->Lines = 3;
      v = t;
      break;
    }
    case kTypeDate: v = new TDateCellValue(column, line); break;
    case kTypeTime: v = new TTimeCellValue(column, line); break;
    case kTypeLogical: {
      auto c = new TChoiceCellValue(column, line, 2, true);
      PStr yes("Да"_ru), no("Нет"_ru);
      // The order fixes the stored index: yes is 0 and no is 1.
      c->AddChoice(yes, yes);
      c->AddChoice(no, no);
      v = c;
      break;
    }
    // Returns at once, because the flags below are set through v, which is still null here.
    default: return nullptr;
  }
  v->ActionOnEntry = actionOnEntry ? 1 : 0;
  v->ReadOnly = readOnly ? 1 : 0;
  return v;
}
