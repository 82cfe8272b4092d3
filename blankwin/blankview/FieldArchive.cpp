// A filled blank's field in archive records: the value it gives to a record,
// the value it takes from one, and whether its input changed since.
#include <array>
#include <cstring>

#include "blankwin/blankview/BlankView.h"
#include "core/TTypedValue.h"

// The result is the archive's type code for this field, or -1 when the field is no input or its
// input type has no archive form. ExchangeValue and TakeArchiveValue both stop on -1.
int TFieldEditor::ArchiveType() const {
  if (!IsInput()) return -1;
  switch (ValueTypeOfInput()) {
    case kTypeNumber: return 3;
    case kTypeDate: return 4;
    case kTypeTime: return 7;
    case kTypeString: return 0;
  }
  return -1;
}

// Only direction 1, giving a value out, is served. On success the caller owns the new value and
// deletes it; once past the direction check, a refusal leaves value null.
bool TFieldEditor::ExchangeValue(int direction, TFieldValue*& value) {
  if (direction != 1) return false;
  value = nullptr;
  const int type = ArchiveType();
  if (!TakesInput() || type < 0) return false;
  // The field being typed in gives what it shows now.
  if (Edit && IsInputValid()) ReadInput();
  auto* v = new TFieldValue;
  v->Type = uint8_t(type);
  v->Name = Text;
  if (type == 3) {
    std::array<unsigned char, 10> real{};
    std::memcpy(real.data(), Data, real.size());
    v->Real = real;
  } else if (type == 4) {
    DayNum d;
    std::memcpy(&d, Data, sizeof d);
    v->Value = d;
  } else if (type == 7) {
    TimeSecs t;
    std::memcpy(&t, Data, sizeof t);
    v->Value = t;
  } else {
    // A string's lines: the text as the field keeps it, split at its line ends.
    std::vector<std::string> lines;
    std::string text(reinterpret_cast<const char*>(Data + 1), Data[0]);
    // Empty pieces are kept: "a\rb\r" gives "a", "b" and "", and an empty text gives one empty
    // line.
    for (size_t from = 0;;) {
      size_t cr = text.find('\r', from);
      lines.push_back(text.substr(from, cr == std::string::npos ? std::string::npos : cr - from));
      if (cr == std::string::npos) break;
      from = cr + 1;
    }
    v->Lines = std::move(lines);
  }
  value = v;
  return true;
}

// Name and type must both match, and the last match wins. Without a match the field goes back to
// its type's default, and the result is still true.
bool TFieldEditor::TakeArchiveValue(const TArchiveRecord& record) {
  const int type = ArchiveType();
  if (!TakesInput() || type < 0) return false;
  const TFieldValue* found = nullptr;
  for (const TFieldValue& v : record.Values)
    if (v.Name == Text && v.Type == type) found = &v;
  ResetValue();
  if (found) {
    if (type == 3 && found->Real) std::memcpy(Data, found->Real->data(), found->Real->size());
    else if (type == 4) {
      DayNum d = DayNum(found->Value);
      std::memcpy(Data, &d, sizeof d);
    } else if (type == 7) {
      TimeSecs t = found->Value;
      std::memcpy(Data, &t, sizeof t);
    } else if (type == 0 && found->Lines) {
      std::string text;
      for (size_t i = 0; i < found->Lines->size(); ++i) text += (i ? "\r" : "") + (*found->Lines)[i];
      // The length byte of a short string holds at most 255.
      text = text.substr(0, 255);
      Data[0] = uint8_t(text.size());
      std::memcpy(Data + 1, text.data(), text.size());
    }
  }
  ShowValue();
  SetModified(false);
  return true;
}

// On drops the stored copy, so IsModified then reports a change for whatever value the field
// gives. Off stores the present value as the one to compare with, which is why TakeArchiveValue
// calls it after ShowValue: ExchangeValue rereads the edit window.
void TFieldEditor::SetModified(bool on) {
  StoredValue.reset();
  if (on) return;
  TFieldValue* now = nullptr;
  if (ExchangeValue(1, now) && now) StoredValue = std::move(*now);
  delete now;
}

bool TFieldEditor::IsModified() {
  TFieldValue* now = nullptr;
  if (!ExchangeValue(1, now) || !now) return false;
  bool changed = !StoredValue || !(*now == *StoredValue);
  delete now;
  return changed;
}
