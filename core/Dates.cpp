/*
 * Converts between day numbers, calendar parts, times of day and their texts. Day 0 is 1 January
 * 1900; EncodeDayNum and DecodeDayNum carry the calendar arithmetic, and a decoded year of 0 is
 * how the other functions recognise a day that is no date. Date texts come either from Windows or
 * from the program's own picture, as DatesFollowWindows decides; picture and separator are loaded
 * on first need. The period functions build on these texts, and the stopwatch keeps a state of its
 * own.
 */
#include "core/Dates.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/UiText.h"
#include "langlib/TRWN8ALG.h"
#include "core/SmallText.h"

namespace {

constexpr uint16_t kMonthNames = 12073;       // "Январь" .. "Декабрь"
constexpr uint16_t kDayNames = 12085;         // "Воскресенье" .. "Суббота"
constexpr uint16_t kDayShortNames = 12092;    // "Пн" .. "Вс"
constexpr uint16_t kQuarterWord = 12124;      // "кв."
constexpr uint16_t kMonthsWord = 12125;       // "мес."
constexpr uint16_t kYearWord = 12126;         // "год"
constexpr uint16_t kHalfYearWord = 12127;     // "полугодие"
constexpr uint16_t kFromWord = 14487;         // "с"
constexpr uint16_t kToWord = 14488;           // "по"
constexpr int kPictureMax = 50;
constexpr int kWindowsBuffer = 63;
constexpr const char* kRoman[] = {"", "I", "II", "III", "IV"};

int gFollowWindows = -1;  // not read yet
PStr gPicture;
// Zero also means that the picture has not been loaded yet.
char gSeparator = 0;
// Never 0, because DateSettingsGeneration returns 0 while dates follow Windows.
uint32_t gDateGeneration = 1;
int64_t gFrequency = 1;
bool gFrequencyRead = false;

std::string Str(const unsigned char* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

void Append(PStr& text, std::string_view s) {
  for (char c : s) {
    // The length byte can hold no more, so the rest is dropped silently.
    if (text.b[0] == 255) return;
    text.b[++text.b[0]] = static_cast<unsigned char>(c);
  }
}

void AppendText(PStr& text, uint16_t number) {
  PStr word;
  PStrFromResId(number, word);
  Append(text, word.View());
}

void ProgramPicture(PStr& picture) {
  // InitDateSettings sets picture and separator together, so testing the separator covers both.
  if (!gSeparator) InitDateSettings();
  picture = gPicture;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// The run of a picture letter: the first lower-case occurrence (or the first
// upper-case one when lower case first is asked and there is none) to the end
// of its run in either case. False when the letter is absent.
bool FindRun(const std::string& pic, char letter, bool lowerFirst, size_t& from, size_t& to) {
  size_t at = std::string::npos;
  if (lowerFirst) {
    at = pic.find(letter);
    if (at == std::string::npos) at = pic.find(static_cast<char>(letter - 32));
  } else {
    for (size_t i = 0; i < pic.size() && at == std::string::npos; ++i)
      if (Lower(pic[i]) == letter) at = i;
  }
  if (at == std::string::npos) return false;
  // For "dd.MM.yyyy" and 'm' the run is 3 to 5, with to one past its end.
  from = at;
  to = at;
  while (to < pic.size() && Lower(pic[to]) == letter) ++to;
  return true;
}

// Fills the first run of the letter with the value's last digits; where the
// digits run out, lower-case letters become "0" and upper-case ones blanks.
void FillRun(std::string& pic, char letter, int value) {
  size_t from, to;
  if (!FindRun(pic, letter, true, from, to)) return;
  unsigned v = static_cast<unsigned>(value);
  bool digits = true;
  // Works from the right: 5 gives "05" in "dd" and " 5" in "DD", and 2024 gives "24" in "yy". A
  // value of 0 still writes one digit, since digits starts out true.
  for (size_t i = to; i-- > from;) {
    if (digits)
      pic[i] = static_cast<char>('0' + v % 10);
    else
      pic[i] = IsLower(pic[i]) ? '0' : ' ';
    v /= 10;
    digits = v != 0;
  }
}

void BlankLetters(std::string& pic, const char* letters) {
  for (char& c : pic)
    for (const char* l = letters; *l; ++l)
      if (Lower(c) == *l) c = ' ';
}

std::string Cut(const unsigned char* text) { return trw::Cut(Str(text), kPictureMax); }

// Windows formatting of a date into the 63-character buffer; "???" on failure.
void WindowsDate(DayNum n, DWORD flags, const char* format, PStr& text) {
  SYSTEMTIME st;
  DayNumToSystemTime(n, st);
  char buffer[kWindowsBuffer + 1];
  if (GetDateFormatA(LOCALE_USER_DEFAULT, flags, &st, format, buffer, kWindowsBuffer) > 0)
    CStrToPStr(buffer, text);
  else
    text = PStr("???");
}

bool IsPeriodStart(int n, int kind) {
  int d, m, y;
  DecodeDayNum(static_cast<DayNum>(n), d, m, y);
  switch (kind) {
    case kPeriodDay: return true;
    // Starts are 1, 6, 11, 16, 21 and 26; the limit keeps 31 out, so the last stretch runs to the
    // end of the month.
    case kPeriodFiveDays: return d <= 26 && d % 5 == 1;
    // 1 is Monday.
    case kPeriodWeek: return WeekdayOfDayNum(static_cast<DayNum>(n)) == 1;
    case kPeriodTenDays: return d == 1 || d == 11 || d == 21;
    case kPeriodMonth: return d == 1;
    // January, April, July and October.
    case kPeriodQuarter: return d == 1 && m % 3 == 1;
    case kPeriodYear: return d == 1 && m == 1;
    default: return false;
  }
}

}  // namespace

//--- Day numbers

int FixTwoDigitYear(int year) {
  // 49 becomes 2049 and 50 becomes 1950.
  if (year >= 0 && year < 50) return year + 2000;
  if (year >= 50 && year < 100) return year + 1900;
  return year;
}

bool IsLeapYear(int year) {
  // The rule for 4000 cannot affect valid dates, which end in 2078.
  return year % 4 == 0 && year % 4000 != 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days IsValidDate refuses every day of a month that does not exist.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int day, int month, int year) {
  year = FixTwoDigitYear(year);
  return year >= 1900 && year <= 2078 && day >= 1 && day <= DaysInMonth(month, year);
}

DayNum EncodeDayNum(int day, int month, int year) {
  year = FixTwoDigitYear(year);
  if (!IsValidDate(day, month, year)) return kNoDate;
  // January and February 1900 are counted directly, because the general formula would move them
  // into 1899.
  if (year == 1900 && month == 1) return static_cast<DayNum>(day - 1);
  if (year == 1900 && month == 2) return static_cast<DayNum>(day + 30);
  // Years are counted from March, which puts the leap day at the very end and gives the months
  // before it a regular pattern.
  if (month < 3) {
    month += 9;
    --year;
  } else {
    month -= 3;
  }
  int c = year - 1900;
  // 1 January 2000 becomes month 10 of 1999: 36159 days for the years, 306 for the months, plus 1
  // and 58, which is 36524. 1 March 1900 gives 59, right after 28 February at 58.
  return static_cast<DayNum>((c / 100 * 146100) / 4 + ((c % 100) * 1461) / 4 +
                             (153 * month + 2) / 5 + day + 58);
}

void DecodeDayNum(DayNum n, int& day, int& month, int& year) {
  // Cleared first, so a day out of range comes back with year 0, which callers test.
  day = month = year = 0;
  if (n > kLastDayNum) return;  // no date, and never a day past the last valid one
  if (n <= 30) {
    day = n + 1, month = 1, year = 1900;
    return;
  }
  if (n <= 58) {
    day = n - 30, month = 2, year = 1900;
    return;
  }
  // The encoding's steps backwards: centuries, years of 1461/4 days, months of
  // 153/5 days from March.
  int j = 4 * (n - 58) - 1;
  // For 36524, j is 145863: century 0, year 99, then day 307 of the year that began in March,
  // hence month 10 and day 1. The last step turns this into 1 January 2000.
  int century = j / 146100;
  int d = (j - 146100 * century) / 4;
  j = 4 * d + 3;
  int y = j / 1461;
  d = (j - 1461 * y + 4) / 4;
  int m = (5 * d - 3) / 153;
  d = (5 * d - 3 - 153 * m + 5) / 5;
  y += 1900 + 100 * century;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    ++y;
  }
  day = d, month = m, year = y;
}

// 0 is Sunday and 6 is Saturday, since day 0 was a Monday.
int WeekdayOfDayNum(DayNum n) { return (n + 1) % 7; }

DayNum TodayDayNum() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return EncodeDayNum(st.wDay, st.wMonth, st.wYear);
}

void TodayParts(int& year, int& month, int& day, int& weekday) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // The weekday here runs from 1 for Sunday to 7, one more than WeekdayOfDayNum gives.
  year = st.wYear, month = st.wMonth, day = st.wDay, weekday = st.wDayOfWeek + 1;
}

DayNum AddToDayNum(DayNum n, int days, int months, int years) {
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  if (y == 0) return kNoDate;
  // Days past 28 are set aside, so the moved date exists in every month, and are added back as
  // plain days. 31 January 2023 plus one month is 28 February plus 3 days, 3 March.
  int excess = d > 28 ? d - 28 : 0;
  d -= excess;
  int k = m - 1 + months;
  // Rounds down for negative values as well: January minus one month has k = -1, shift -1 and
  // month 12 of the year before.
  int yearShift = k >= 0 ? k / 12 : -((-k + 11) / 12);
  y += years + yearShift;
  m = k - yearShift * 12 + 1;
  DayNum moved = EncodeDayNum(d, m, y);
  if (moved == kNoDate) return kNoDate;
  // Past either end of the valid range is no date, never a wrapped day.
  long result = static_cast<long>(moved) + days + excess;
  return result >= 0 && result <= kLastDayNum ? static_cast<DayNum>(result) : kNoDate;
}

void DayNumDiffYMD(DayNum a, DayNum b, int& days, int& years, int& months) {
  // The order of the two days does not matter.
  if (a > b) std::swap(a, b);
  int da, ma, ya, db, mb, yb;
  DecodeDayNum(a, da, ma, ya);
  DecodeDayNum(b, db, mb, yb);
  // Borrows the length of the month before the later date. From 20 January to 5 March 2023 the 5
  // becomes 33 with February's 28 days, giving 1 month and 13 days.
  if (db < da) {
    if (--mb == 0) mb = 12, --yb;
    db += DaysInMonth(mb, yb);
  }
  days = db - da;
  if (mb < ma) mb += 12, --yb;
  months = mb - ma;
  years = yb - ya;
}

void DayNumToSystemTime(DayNum n, SYSTEMTIME& st) {
  st = SYSTEMTIME{};
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  st.wYear = static_cast<WORD>(y), st.wMonth = static_cast<WORD>(m), st.wDay = static_cast<WORD>(d);
}

// 1 June 1998 was a Monday, so w = 0 is Monday and -1 the Sunday before it.
DayNum DayNumOfWeekday(int w) { return static_cast<DayNum>(EncodeDayNum(1, 6, 1998) + w); }

//--- Texts of dates

bool DatesFollowWindows() {
  // Read from the settings once; later changes must come through SetDatesFollowWindows to be
  // noticed.
  if (gFollowWindows < 0) gFollowWindows = SysIniReadBool("Options", "DateAsInWin", false) ? 1 : 0;
  return gFollowWindows == 1;
}

namespace {
// Every change of the settings that date texts are read by comes through here.
void ChangeDateSettings(int followWindows, const PStr* picture, char separator) {
  // A negative followWindows leaves that setting alone, and a null picture leaves both picture and
  // separator.
  if (followWindows >= 0) gFollowWindows = followWindows;
  if (picture) {
    gPicture = *picture;
    gSeparator = separator;
  }
  // Skips 0 when the counter wraps.
  if (++gDateGeneration == 0) gDateGeneration = 1;
}
}  // namespace

void SetDatesFollowWindows(bool on) {
  ChangeDateSettings(on ? 1 : 0, nullptr, 0);
  SysIniWriteBool("Options", "DateAsInWin", on);
}

void InitDateSettings() {
  char text[32] = "";
  GETDATEPICTURE(text, 31);
  PStr picture;
  CStrToPStr(text, picture);
  ChangeDateSettings(-1, &picture, GETDATESEPARATOR());
}

// Windows can change its formats without passing through ChangeDateSettings, so the counter says
// nothing about them; 0 marks that state.
uint32_t DateSettingsGeneration() { return DatesFollowWindows() ? 0 : gDateGeneration; }

void GetDatePicture(PStr& text) {
  char buffer[kWindowsBuffer + 1];
  // If Windows gives no answer, the program's own picture is used.
  if (DatesFollowWindows() &&
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, buffer, sizeof buffer) > 0)
    CStrToPStr(buffer, text);
  else
    ProgramPicture(text);
}

char GetDateSeparator() {
  char buffer[8];
  if (DatesFollowWindows() &&
      GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, sizeof buffer) > 0)
    return buffer[0];
  if (!gSeparator) InitDateSettings();
  return gSeparator;
}

void FormatDatePicture(const unsigned char* picture, DayNum n, PStr& text) {
  std::string pic = Cut(picture);
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  // No date keeps the separators and turns the letters into blanks, so the text has the picture's
  // length.
  if (y == 0) {
    BlankLetters(pic, "dmy");
  } else {
    FillRun(pic, 'm', m);
    FillRun(pic, 'd', d);
    FillRun(pic, 'y', y);
  }
  text = PStr(pic);
}

DayNum ParseDatePicture(const unsigned char* picture, const unsigned char* text) {
  std::string pic = Cut(picture), s = Cut(text);
  // Fields are read by position, so text and picture must be equally long.
  if (pic.size() != s.size()) return kNoDate;
  // Blanks inside a field are skipped, so " 5" reads as 5. An unreadable day or month yields 0,
  // which IsValidDate refuses.
  auto field = [&](char letter) {
    size_t from, to;
    if (!FindRun(pic, letter, false, from, to)) return 0;
    std::string digits;
    for (size_t i = from; i < to; ++i)
      if (s[i] != ' ') digits += s[i];
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::atoi(digits.c_str());
  };
  int m = field('m'), d = field('d'), y = FixTwoDigitYear(field('y'));
  return IsValidDate(d, m, y) ? EncodeDayNum(d, m, y) : kNoDate;
}

void DateToText(DayNum n, PStr& text) {
  if (DatesFollowWindows()) {
    WindowsDate(n, DATE_SHORTDATE, nullptr, text);
    return;
  }
  PStr picture;
  ProgramPicture(picture);
  FormatDatePicture(picture, n, text);
}

void DayNumToText(DayNum n, PStr& text) { DateToText(n, text); }

DayNum TextToDate(const unsigned char* text) {
  PStr picture;
  GetDatePicture(picture);
  return ParseDatePicture(picture, text);
}

DayNum TextToDayNum(const unsigned char* text) { return TextToDate(text); }

void LongDatePictureTwoDigitDay(PStr& picture) {
  std::string s = Str(picture), out;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') quoted = !quoted;
    // Only a single "d" outside quotes is the day without a leading zero; "ddd" and "dddd" are
    // weekday names and stay. "d 'de' MMMM" becomes "dd 'de' MMMM".
    bool lone = !quoted && s[i] == 'd' && (i == 0 || s[i - 1] != 'd') &&
                (i + 1 == s.size() || s[i + 1] != 'd');
    out += lone ? "dd" : std::string(1, s[i]);
  }
  picture = PStr(out);
}

void DateToLongText(DayNum n, bool zeroPad, PStr& text) {
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  if (y == 0) {
    text = PStr("???");
    return;
  }
  if (!DatesFollowWindows()) {
    char buffer[256] = "";
    DATETOTEXT(d, m, y, zeroPad ? 1 : 0, buffer);
    CStrToPStr(buffer, text);
    return;
  }
  char format[kWindowsBuffer + 1];
  // Windows has no flag for a two-digit day, so its long picture is fetched and widened. If that
  // fails, the plain long date below is used.
  if (zeroPad && GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLONGDATE, format, sizeof format) > 0) {
    PStr picture;
    CStrToPStr(format, picture);
    LongDatePictureTwoDigitDay(picture);
    char widened[256];
    // The flags are 0 because Windows does not accept a date style together with a picture.
    WindowsDate(n, 0, PStrToCStr(widened, picture), text);
    return;
  }
  WindowsDate(n, DATE_LONGDATE, nullptr, text);
}

void MonthName(DayNum n, PStr& text) {
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  if (y == 0)
    text = PStr();
  else if (DatesFollowWindows())
    WindowsDate(n, 0, "MMMM", text);
  else
    PStrFromResId(static_cast<uint16_t>(kMonthNames + m - 1), text);
}

// Here w counts from 0 for Sunday, hence the w - 1 for DayNumOfWeekday, which starts at Monday.
void DayOfWeekName(int w, PStr& text) {
  if (DatesFollowWindows())
    WindowsDate(DayNumOfWeekday(w - 1), 0, "dddd", text);
  else
    PStrFromResId(static_cast<uint16_t>(kDayNames + w), text);
}

// Unlike DayOfWeekName, w counts from 0 for Monday.
void DayOfWeekShortName(int w, PStr& text) {
  if (DatesFollowWindows())
    WindowsDate(DayNumOfWeekday(w), 0, "ddd", text);
  else
    PStrFromResId(static_cast<uint16_t>(kDayShortNames + w), text);
}

//--- Times of day

void SecondsToHMS(TimeSecs t, int& h, int& m, int& s) {
  if (t < 0) {
    h = m = s = 0;
    return;
  }
  h = t / 3600, m = t / 60 % 60, s = t % 60;
}

// Wraps into one day, 0 to 86399: minus one minute gives 86340, which is 23:59.
TimeSecs HMSToSeconds(int h, int m, int s) {
  long total = (static_cast<long>(h % 24) * 3600 + static_cast<long>(m) * 60 + s) % 86400;
  return static_cast<TimeSecs>(total < 0 ? total + 86400 : total);
}

TimeSecs NowSeconds() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return HMSToSeconds(st.wHour, st.wMinute, st.wSecond);
}

void NowParts(int& h, int& m, int& s, int& ms) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  h = st.wHour, m = st.wMinute, s = st.wSecond, ms = st.wMilliseconds;
}

TimeSecs TimeAdd(TimeSecs t, int h, int m, int s) {
  // Runs past midnight into the same range: 23:30 plus one hour is 88200, which gives 1800, or
  // 00:30.
  return (t + HMSToSeconds(h % 24, m, s)) % 86400;
}

TimeSecs TimeAddTime(TimeSecs t, TimeSecs u) {
  // A negative u splits into zeros and adds nothing.
  int h, m, s;
  SecondsToHMS(u, h, m, s);
  return TimeAdd(t, h, m, s);
}

// The distance within one day, not across midnight: 23:00 and 01:00 are 22 hours apart.
TimeSecs TimeDiff(TimeSecs a, TimeSecs b) { return a > b ? a - b : b - a; }

void TimeDiffHMS(TimeSecs a, TimeSecs b, int& h, int& m, int& s) {
  SecondsToHMS(TimeDiff(a, b), h, m, s);
}

void FormatTimePicture(const unsigned char* picture, TimeSecs t, PStr& text) {
  std::string pic = Cut(picture);
  int h, m, s;
  SecondsToHMS(t, h, m, s);
  size_t mPlace = std::string::npos;
  // A "t" in the picture asks for the 12-hour clock: "hh:mm te" shows 13:05 as "01:05 pm", and
  // hour 0 as 12.
  size_t tPlace = pic.find('t');
  if (tPlace != std::string::npos) {
    // Must be decided before h is brought down to 12 hours.
    pic[tPlace] = h < 12 ? 'a' : 'p';
    mPlace = pic.find('e');
    if (h == 0) h = 12;
    if (h > 12) h -= 12;
  }
  if (t == kNoTime) {
    BlankLetters(pic, "hms");
  } else {
    FillRun(pic, 'h', h);
    FillRun(pic, 'm', m);
    FillRun(pic, 's', s);
  }
  // Written last, because an "m" put in earlier could be taken for the minutes or blanked with
  // them.
  if (mPlace != std::string::npos) pic[mPlace] = 'm';
  text = PStr(pic);
}

void SecondsToTimeText(TimeSecs t, PStr& text) { FormatTimePicture(PStr("hh:mm:ss"), t, text); }

TimeSecs ParseTimeText(const unsigned char* text) {
  std::string s = Str(text);
  // Empty text means midnight, not a missing time.
  if (s.empty()) return 0;
  int parts[3] = {0, 0, 0};
  size_t start = 0;
  for (int k = 0;; ++k) {
    // A fourth part makes the text invalid, while missing parts count as 0: "9:5" is 9:05:00, or
    // 32700.
    if (k == 3) return kNoTime;
    size_t colon = s.find(':', start);
    std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    int32_t value = 0;
    if (!TryParseInt(PStr(part), value)) return kNoTime;
    parts[k] = value;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (parts[0] < 0 || parts[0] > 23 || parts[1] < 0 || parts[1] > 59 || parts[2] < 0 ||
      parts[2] > 59)
    return kNoTime;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

//--- Periods

int NextPeriodStart(int n, int kind, int limit) {
  // Every kind starts within a year, so the search ends there or at the limit.
  int end = limit < n + 367 ? limit : n + 367;
  // The search starts after n and does not test limit itself, so getting limit back means no start
  // was found before it. n may be -1, as when IsWholePeriod asks about day 0.
  for (int day = n + 1; day < end && day <= kLastDayNum; ++day)
    if (day >= 0 && IsPeriodStart(day, kind)) return day;
  return limit;
}

bool IsWholePeriod(int first, int last, int kind) {
  // Starting one day early lets first itself be found. The second call then needs the next period
  // to begin right after last: for 1 to 31 January that is 1 February. Both limits lie beyond the
  // wanted answer, so a failed search cannot pass for a match.
  return NextPeriodStart(first - 1, kind, last + 10) == first &&
         NextPeriodStart(first, kind, last + 400) == last + 1;
}

void PeriodStartText(DayNum n, int kind, PStr& text) {
  int d, m, y;
  DecodeDayNum(n, d, m, y);
  PStr monthYear;
  // A fixed picture, so month and year look the same whether or not dates follow Windows.
  FormatDatePicture(PStr("mm.yyyy"), n, monthYear);
  char year[8];
  snprintf(year, sizeof year, "%d", y);
  switch (kind) {
    case kPeriodTenDays:
      // Days 1 to 10 are I, 11 to 20 are II and the rest III: 11 March 2024 gives "II.03.2024".
      text = PStr(kRoman[d < 11 ? 1 : d < 21 ? 2 : 3]);
      Append(text, ".");
      Append(text, monthYear.View());
      break;
    case kPeriodMonth:
      text = monthYear;
      break;
    case kPeriodQuarter:
      // April to June give 2.
      text = PStr(kRoman[(m + 2) / 3]);
      Append(text, " ");
      AppendText(text, kQuarterWord);
      Append(text, year);
      break;
    case kPeriodYear:
      text = PStr(year);
      break;
    default:
      DayNumToText(n, text);
  }
}

void PeriodRangeText(DayNum first, DayNum last, int kind, PStr& text) {
  // Only first is shown for a single day; last is ignored.
  if (kind == 0 || kind == kPeriodDay) {
    DayNumToText(first, text);
  } else if (kind >= kPeriodTenDays && kind <= kPeriodYear && IsWholePeriod(first, last, kind)) {
    PeriodStartText(first, kind, text);
  } else {
    // Reached also when the kind has a name of its own but the range does not cover exactly one
    // such period.
    PStr to;
    DayNumToText(first, text);
    DayNumToText(last, to);
    Append(text, "-");
    Append(text, to.View());
  }
}

void PeriodText(DayNum first, DayNum afterLast, PStr& text) {
  int d1, m1, y1, d2, m2, y2;
  DecodeDayNum(first, d1, m1, y1);
  DecodeDayNum(afterLast, d2, m2, y2);
  char year[8];
  snprintf(year, sizeof year, "%d", y1);
  // Named periods need two real dates, both the first of a month. The afterLast day is not part of
  // the period, so 1 January to 1 July is the half-year.
  if (y1 && y2 && d1 == 1 && d2 == 1) {
    if (m1 == 1 && y2 == y1 && m2 == 7) {
      PStrFromResId(kHalfYearWord, text);
      Append(text, " ");
      Append(text, year);
      return;
    }
    if (m1 == 1 && y2 == y1 && m2 == 10) {
      text = PStr("9 ");
      AppendText(text, kMonthsWord);
      Append(text, " ");
      Append(text, year);
      return;
    }
    if (m1 == 1 && y2 == y1 + 1 && m2 == 1) {
      PStrFromResId(kYearWord, text);
      Append(text, " ");
      Append(text, year);
      return;
    }
    // Both dates are on day 1, so AddToDayNum moves whole months without days rolling over. The
    // month test keeps out three months that are no calendar quarter, such as February to April.
    if (afterLast == AddToDayNum(first, 0, 3, 0) && m1 % 3 == 1) {
      PeriodStartText(first, kPeriodQuarter, text);
      return;
    }
    if (afterLast == AddToDayNum(first, 0, 1, 0)) {
      PeriodStartText(first, kPeriodMonth, text);
      return;
    }
  }
  // The caption names the last day itself, hence the step back from afterLast.
  PeriodCaption(first, PeriodLastDay(afterLast), text);
}

DayNum PeriodLastDay(DayNum afterLast) {
  // Day 0 has no day before it, and subtracting from kNoDate would turn it into another number.
  return afterLast == kNoDate || afterLast == 0 ? afterLast : static_cast<DayNum>(afterLast - 1);
}

void ReportPeriodCaption(DayNum first, DayNum afterLast, PStr& text) {
  PeriodCaption(first, PeriodLastDay(afterLast), text);
}

void PeriodCaption(DayNum from, DayNum to, PStr& text) {
  PStr date;
  PStrFromResId(kFromWord, text);
  Append(text, " ");
  DayNumToText(from, date);
  Append(text, date.View());
  Append(text, " ");
  AppendText(text, kToWord);
  Append(text, " ");
  DayNumToText(to, date);
  Append(text, date.View());
  // Shortening the length byte is enough to cut the text to 63 characters.
  if (text.b[0] > 63) text.b[0] = 63;
}

//--- Stopwatch

void StopwatchInit() {
  // Set before asking, so a failed query is not repeated; the frequency then stays 1 and the
  // division remains defined.
  gFrequencyRead = true;
  gFrequency = 1;
  LARGE_INTEGER f;
  if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) gFrequency = f.QuadPart;
}

int64_t StopwatchNow() {
  LARGE_INTEGER c;
  // A failed reading counts as 0.
  return QueryPerformanceCounter(&c) ? c.QuadPart : 0;
}

double StopwatchSeconds(int64_t later, int64_t earlier) {
  // Nothing at start-up asks for the frequency: the first reading takes it.
  if (!gFrequencyRead) StopwatchInit();
  // Subtracting as integers first keeps small differences between large counts exact.
  return static_cast<double>(later - earlier) / static_cast<double>(gFrequency);
}

double StopwatchElapsed(int64_t start) { return StopwatchSeconds(StopwatchNow(), start); }
