// The date and time fields.
#include "winframe/TUiDateInput.h"

#include <algorithm>
#include <cstring>
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "winframe/TUiCalendar.h"
#include "winframe/TUiDialog.h"

namespace {
// Setting bit 0x20 lowers a Latin letter, so both cases match: "dd.MM.yyyy" with "dmy" becomes
// "__.__.____". Separators pass unchanged.
std::string Blanked(std::string picture, const char* letters) {
  for (char& c : picture)
    if (strchr(letters, c | 0x20)) c = '_';
  return picture;
}

}  // namespace

// The text must be as long as the date picture, and its day, month and year places may hold only
// digits and spaces, with at least one digit in each part. A blank field fails on its underscores
// and gives kNoDate. Whether the digits form a real date is left to TextToDate.
DayNum FieldTextToDate(const PStr& text) {
  PStr picture;
  GetDatePicture(picture);
  std::string pic(picture.View()), s(text.View());
  if (pic.size() != s.size()) return kNoDate;
  for (char letter : {'d', 'm', 'y'}) {
    bool digit = false;
    for (size_t i = 0; i < pic.size(); ++i) {
      if ((pic[i] | 0x20) != letter) continue;
      if (s[i] >= '0' && s[i] <= '9') digit = true;
      else if (s[i] != ' ') return kNoDate;
    }
    if (!digit) return kNoDate;
  }
  return TextToDate(text);
}

TimeSecs FieldTextToTime(const PStr& text) {
  PStr trimmed;
  PStrTrim(text, trimmed);
  // A field of nothing but spaces means no time and is not parsed.
  if (trimmed.Len() == 0) return kNoTime;
  return ParseTimeText(trimmed);
}

//--- typing over the picture

bool TUiPictureInput::SetupPicture(int column, int row, uint16_t options, const std::string& picture,
                                   char separator, const std::string& sample) {
  Separator = separator;
  Sample = sample;
  if (!Place(column, row, options & kInputMaxLength, 1, options)) return false;
  if (options & kInputSpin) AddSpin();
  SeparatorAt.reset();
  // Places are counted from 1, as in HandleChar: "hh:mm:ss" marks 3 and 6.
  for (size_t i = 0; i < picture.size() && i < 255; ++i)
    if (picture[i] == separator) SeparatorAt.set(i + 1);
  SetAllowedChars(Accepted, false);
  SetAllowedChars(MakeCharSet(std::string("0123456789") + separator), true);
  return true;
}

// Measures the sample text in the dialog's font on a screen device context. Without a dialog or a
// sample the width is 0. The old font is selected back before the context is released.
int TUiPictureInput::PixelWidth() {
  auto dialog = dynamic_cast<TUiDialog*>(Parent);
  if (!dialog || Sample.empty()) return 0;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dialog->GetFont());
  SIZE size{};
  GetTextExtentPoint32A(dc, Sample.c_str(), int(Sample.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

void TUiPictureInput::HandleChar(TUiMessage& m) {
  m.Result = 0;
  const char c = char(m.WParam);
  int caret = CaretPos();
  // The range test comes first, since it keeps the index into Accepted within bounds and leaves
  // control characters such as Backspace to the base class.
  bool accepted = m.WParam >= 32 && m.WParam < 256 && Accepted.test(m.WParam);
  // TextLimit counts the zero: with 11, a caret at 10 has no place left to write.
  if (!accepted || caret + 1 >= TextLimit) {
    TUiSpinInput::HandleChar(m);
    return;
  }
  char buffer[260] = "";
  GetWindowTextA(Window, buffer, sizeof buffer);
  std::string text = buffer;
  int p = caret + 1;  // 1-based
  // Writes over the place at, first padding a shorter text from EmptyText. With the picture
  // "__.__.____", putting 5 at place 4 of an empty text gives "__.5".
  auto put = [&](int at, char ch) {
    while (int(text.size()) < at) {
      size_t i = text.size();
      text += i < EmptyText.size() ? EmptyText[i] : '_';
    }
    text[size_t(at - 1)] = ch;
  };
  if (c == Separator && !SeparatorAt.test(size_t(p))) {
    // A separator typed inside a part closes it: after a part the field
    // closed itself it is not written twice; after a short part the digits
    // go right, led by zeros. Before any digit or in the last part it does nothing.
    int start = p - 1;
    while (start > 0 && !SeparatorAt.test(size_t(start))) --start;
    // Here start is the index of the part's first character and end the place of the separator
    // after it. Typing the separator after "1" in "__.__.____" gives start 0 and end 3; the digits
    // become "01", the text "01." and the caret 3.
    int end = p;
    while (end <= int(EmptyText.size()) && !SeparatorAt.test(size_t(end))) ++end;
    if (start == p - 1 || end > int(EmptyText.size()) || end + 1 >= TextLimit) return;
    std::string digits = text.substr(size_t(start), size_t(p - 1 - start));
    digits.insert(0, size_t(end - 1 - start) - digits.size(), '0');
    for (int i = 0; i < int(digits.size()); ++i) put(start + 1 + i, digits[size_t(i)]);
    put(end, Separator);
    SetWindowTextA(Window, text.c_str());
    SetCaret(end);
    NotifyChanged();
    return;
  }
  // A digit typed where a separator belongs goes behind it: 0 after "12" gives "12.0".
  if (SeparatorAt.test(size_t(p)) && c != Separator) {
    put(p, Separator);
    ++p;
  }
  put(p, c);
  // A digit that fills a part closes it at once: 2 after "1" gives "12." with the caret past the
  // separator. The bound keeps the index inside the set.
  if (p + 1 < 256 && SeparatorAt.test(size_t(p + 1))) {
    ++p;
    put(p, Separator);
  }
  SetWindowTextA(Window, text.c_str());
  SetCaret(p);
  NotifyChanged();
}

//--- dates

TUiDateInput* TUiDateInput::Construct(TUiDialog* parent, int column, int row, const char* caption) {
  TUiDateInput* f = ConstructBase(parent, column, row, true);
  if (f) f->Caption = caption ? caption : "";
  return f;
}

TUiDateInput* TUiDateInput::ConstructBase(TUiDialog* parent, int column, int row, bool calendar) {
  if (!parent) return nullptr;
  auto f = new TUiDateInput(parent);
  PStr sample, picture;
  // Day and month both have two digits here, so the sample shows the field at full width.
  DateToText(EncodeDayNum(30, 10, 1997), sample);
  GetDatePicture(picture);
  // The length shares one word with the option flags and is capped at 10.
  uint16_t options = uint16_t(std::min(sample.Len(), 10) | kInputCaretStart | kInputSpin | (calendar ? kInputDrop : 0));
  if (!f->SetupPicture(column, row, options, std::string(picture.View()), GetDateSeparator(),
                       std::string(sample.View()))) {
    // A field that could not be set up is freed here, so the caller gets either a usable field or
    // null.
    TUiObject::Free(f);
    return nullptr;
  }
  // SetData shows this text for a missing date and HandleChar pads with it.
  f->EmptyText = Blanked(std::string(picture.View()), "dmy");
  return f;
}

void TUiDateInput::SetData(const void* buffer) {
  DayNum n;
  // The exchanged value is a two-byte day number. kNoDate appears as the blank picture, which
  // GetData turns back into kNoDate.
  memcpy(&n, buffer, 2);
  if (n == kNoDate) {
    SetText(PStr(EmptyText));
    return;
  }
  PStr text;
  DateToText(n, text);
  SetText(text);
}

void TUiDateInput::GetData(void* buffer) {
  PStr text;
  GetText(text);
  DayNum n = FieldTextToDate(text);
  memcpy(buffer, &n, 2);
}

bool TUiDateInput::Validate(PStr& text) {
  if (FieldTextToDate(text) != kNoDate) return true;
  ShowErrorBox(Parent, "Некорректное задание даты"_ru);
  return false;
}

bool TUiDateInput::StepValue(bool up) {
  PStr text;
  GetText(text);
  DayNum n = FieldTextToDate(text);
  if (n == kNoDate) return false;
  // Steps by one day. If the field holds no date, or the step leads to none, the text stays as it
  // was.
  DayNum moved = AddToDayNum(n, up ? 1 : -1, 0, 0);
  if (moved == kNoDate) return false;
  DateToText(moved, text);
  // Setting the text loses the selection, so it is saved before and restored after.
  int start, end;
  GetSelection(start, end);
  SetText(text);
  SetSelection(start, end);
  return true;
}

bool TUiDateInput::ButtonPressed(PStr& text) {
  DayNum n = FieldTextToDate(text);
  // The calendar opens on today when the field can't be read. If it is cancelled, the text is not
  // touched.
  if (n == kNoDate) n = TodayDayNum();
  if (!RunCalendarDialog(Parent, n, Caption.c_str())) return false;
  DateToText(n, text);
  return true;
}

// Ctrl with the button's key gives today without the calendar.
bool TUiDateInput::RunButton(PStr& text) {
  if (GetKeyState(VK_CONTROL) < 0) {
    DateToText(TodayDayNum(), text);
    return true;
  }
  return ButtonPressed(text);
}

//--- times

TUiTimeInput* TUiTimeInput::Construct(TUiDialog* parent, int column, int row, const char* caption) {
  TUiTimeInput* f = ConstructBase(parent, column, row);
  if (f) f->Caption = caption ? caption : "";
  return f;
}

TUiTimeInput* TUiTimeInput::ConstructBase(TUiDialog* parent, int column, int row) {
  if (!parent) return nullptr;
  auto f = new TUiTimeInput(parent);
  // Eight is the length of the picture. There is no kInputDrop, so the field has only the spin.
  if (!f->SetupPicture(column, row, uint16_t(8 | kInputCaretStart | kInputSpin), "hh:mm:ss", ':', "00:00:00")) {
    TUiObject::Free(f);
    return nullptr;
  }
  f->EmptyText = "__:__:__";
  return f;
}

void TUiTimeInput::SetData(const void* buffer) {
  TimeSecs t;
  memcpy(&t, buffer, 4);
  // Any negative value is shown as a blank field, not just kNoTime.
  if (t < 0) {
    SetText(PStr(EmptyText));
    return;
  }
  PStr text;
  SecondsToTimeText(t, text);
  SetText(text);
}

void TUiTimeInput::GetData(void* buffer) {
  PStr text;
  GetText(text);
  TimeSecs t = FieldTextToTime(text);
  memcpy(buffer, &t, 4);
}

bool TUiTimeInput::Validate(PStr& text) {
  if (FieldTextToTime(text) != kNoTime) return true;
  ShowErrorBox(Parent, "Некорректное задание времени"_ru);
  return false;
}

// Hours and minutes cycle in their own range; seconds move the whole time,
// over midnight to the other end of the day.
bool TUiTimeInput::StepValue(bool up) {
  PStr text;
  GetText(text);
  TimeSecs t = FieldTextToTime(text);
  if (t == kNoTime) return false;
  int h, m, s;
  SecondsToHMS(t, h, m, s);
  int start, end;
  GetSelection(start, end);
  int step = up ? 1 : -1;
  // The selection picks the part: both ends in 0 to 2 mean hours, both in 3 to 5 minutes, anything
  // else, including a selection across parts, the whole time.
  if (start <= 2 && end <= 2) {
    // Adding 24 keeps the remainder from going negative: 0 stepped down is 23, and 23 stepped up
    // is 0.
    h = (h + step + 24) % 24;
    t = h * 3600 + m * 60 + s;
  } else if (start >= 3 && start <= 5 && end >= 3 && end <= 5) {
    // The hour doesn't follow: 10:59:30 stepped up is 10:00:30.
    m = (m + step + 60) % 60;
    t = h * 3600 + m * 60 + s;
  } else {
    // 23:59:59 is 86399, and one step up gives 0; one step down from 0 gives 86399.
    t = (t + step + 86400) % 86400;
  }
  SecondsToTimeText(t, text);
  SetText(text);
  // With the caret back in place, repeated steps keep changing the same part.
  SetSelection(start, end);
  return true;
}
