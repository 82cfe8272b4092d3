/*
 * Turns typed text into numbers, dates and times and back again, trimming blanks and tabs before
 * anything is read. Numbers are normalized first, so the validity check and the reading judge the
 * same text. Dates and times are read by the core routines, whose "no value" results become -1
 * here, as does empty text. The functions share no state and can be called in any order.
 */
#include "blankwin/blankview/FieldText.h"

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"

namespace {
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
std::string Str(const PStr& p) { return std::string(p.View()); }
}  // namespace

// "12." becomes "12.0", so a number whose decimals are still to be typed can be read.
std::string NormalizeNumberText(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return "0";
  if (t.back() == '.') t += '0';
  return t;
}

bool IsNumberTextValid(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty() || t == "-" || t == "+" || t == ".") return true;
  long double x = 0;
  return PStrToFloat(PStr(std::string_view(NormalizeNumberText(t))).b, x);
}

long double ReadNumberText(const std::string& text) {
  long double x = 0;
  if (!PStrToFloat(PStr(std::string_view(NormalizeNumberText(text))).b, x)) return 0;
  return x;
}

// Negative decimals leave the formatter to choose the digits; otherwise the value is rounded first
// and then shown with exactly that many.
std::string NumberInputText(long double x, int decimals) {
  PStr text;
  if (decimals < 0) FormatNumber(255, 255, 255, text, false, 0, x);
  else FormatNumber(255, decimals, decimals, text, false, 0, RoundDecimals(decimals, x));
  return Trim(Str(text));
}

// With a width of 3, "7" becomes "007" when padding is on, and "1234" becomes "****". There is one
// asterisk for each character of the text, not of the field, up to 200.
std::string NumberDisplayText(const std::string& typed, int32_t width, bool nullPad) {
  std::string t = Trim(typed);
  if (nullPad && int32_t(t.size()) < width) return std::string(size_t(width) - t.size(), '0') + t;
  if (width > 0 && int32_t(t.size()) > width) return std::string(std::min<size_t>(t.size(), 200), '*');
  return t;
}

int32_t ReadDateText(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return -1;
  DayNum d = TextToDate(PStr(std::string_view(t)).b);
  return d == kNoDate ? -1 : int32_t(d);
}

int32_t ReadTimeText(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return -1;
  TimeSecs s = ParseTimeText(PStr(std::string_view(t)).b);
  return s == kNoTime ? -1 : int32_t(s);
}

std::string DateInputText(int32_t day) {
  PStr text;
  DateToText(DayNum(day), text);
  return Str(text);
}

std::string TimeInputText(int32_t seconds) {
  PStr text;
  SecondsToTimeText(TimeSecs(seconds), text);
  return Str(text);
}
