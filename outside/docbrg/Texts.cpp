// Texts and values as the documents store them: UTF-8, escaped, numbers in
// the C locale, dates as serial days.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

// Turns code page 1251 texts into escaped UTF-8 for XML, reads cell texts into typed values and
// formats numbers, dates and times for the documents. ReadValue picks a reader by the wanted kind;
// a text that does not fit comes back without that kind, so a writer can still store it as plain
// text. Dates travel as days counted from 30.12.1899 and times as fractions of a day, with one
// calendar calculation behind both reading and writing. Only constant tables outlive a call, so no
// order of calls is needed.
std::string Utf8(const char* text) {
  if (!text || !*text) return {};
  // Plain ASCII is UTF-8 already.
  const char* p = text;
  while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
  if (!*p) return std::string(text, size_t(p - text));
  // A length of -1 makes both conversions include the terminating null, so n and m count it and
  // the final resize takes it off again.
  int n = MultiByteToWideChar(1251, 0, text, -1, nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(1251, 0, text, -1, w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), m, nullptr, nullptr);
  s.resize(size_t(m) - 1);
  return s;
}

namespace {

// One byte of UTF-8 text into XML, escaped.
inline void AppendEscaped(std::string& out, unsigned char c) {
  switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\n': out += "&#10;"; break;
    case '\t': out += "&#9;"; break;
    default:
      // Control characters are not allowed in XML 1.0.
      if (c >= 0x20) out += char(c);
  }
}

}  // namespace

std::string Xml(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) AppendEscaped(out, static_cast<unsigned char>(c));
  return out;
}

std::string XmlText(const char* text) { return Xml(Utf8(text)); }

namespace {

// UTF-8 of every byte of code page 1251 above 127, made once.
struct Cp1251Table {
  char Bytes[128][4] = {};
  uint8_t Size[128] = {};
  Cp1251Table() {
    for (int b = 128; b < 256; ++b) {
      char c = char(b);
      wchar_t w = 0;
      MultiByteToWideChar(1251, 0, &c, 1, &w, 1);
      // With a length of one character no null is written, so the slot of four bytes holds just
      // the character and Size is its exact length.
      Size[b - 128] = uint8_t(WideCharToMultiByte(CP_UTF8, 0, &w, 1, Bytes[b - 128], 4, nullptr, nullptr));
    }
  }
};

}  // namespace

// Gives the same result as XmlText without its temporary strings. Bytes from 0x80 up can never
// need escaping, so they come straight from the table; a null text appends nothing.
void AppendXmlText(std::string& out, const char* text) {
  static const Cp1251Table utf8;
  if (!text) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char c = *p;
    if (c >= 0x80)
      out.append(utf8.Bytes[c - 128], utf8.Size[c - 128]);
    else
      AppendEscaped(out, c);
  }
}

void AppendInt(std::string& out, int64_t v) {
  char b[24];
  char* e = b + sizeof b;
  char* p = e;
  // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
  // the signed type.
  uint64_t u = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  do *--p = char('0' + u % 10);
  while (u /= 10);
  if (v < 0) *--p = '-';
  out.append(p, size_t(e - p));
}

std::string Num(double x) {
  char b[40];
  // Whole numbers and 15 digits cover what tables hold; 17 always reads back.
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    snprintf(b, sizeof b, "%.0f", x);
    return b;
  }
  snprintf(b, sizeof b, "%.15g", x);
  // 0.1 reads back from 15 digits and stays "0.1"; 0.1 + 0.2 does not, and is written as
  // 0.30000000000000004.
  if (strtod(b, nullptr) != x) snprintf(b, sizeof b, "%.17g", x);
  return b;
}

std::string ColumnName(int c) {
  std::string s;
  // Letters count from 1 and there is no zero digit, hence the c - 1 in both places: column 25 is
  // Z, 26 is AA, and 27 becomes 28, giving B and then A, so "AB".
  for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

std::string Hex(uint32_t c) {
  char b[8];
  // Red sits in the lowest byte of the colour but comes first in the text: 0x0000FF gives
  // "FF0000".
  snprintf(b, sizeof b, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return b;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\xA0'; }

std::string Trim(const char* text) {
  std::string s = text ? text : "";
  size_t a = s.find_first_not_of(" \t\n\xA0");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\n\xA0");
  return s.substr(a, b - a + 1);
}

// A number text: grouping spaces dropped, "," or "." as the point; only
// digits, a sign, one point and an exponent are allowed. Keeps the text as
// read in v.Digits (every cell of a large table passes here).
bool ReadNumber(const char* text, Value& v) {
  // "1 234,50" leaves "1234.50" in Digits, a mantissa of 123450 and two decimals, so the number is
  // 1234.5. A false return can leave v half filled; the caller has to reset it, as ReadValue does.
  char* t = v.Digits;
  const size_t room = sizeof v.Digits - 1;
  size_t n = 0;
  int points = 0, digits = 0, decimals = 0, expDigits = 0;
  bool exponent = false;
  uint64_t mantissa = 0;
  int significant = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (IsBlank(c)) continue;
    if (c == ',') c = '.';
    if (c >= '0' && c <= '9') {
      if (exponent) {
        ++expDigits;
      } else {
        ++digits;
        if (points) ++decimals;
        if (mantissa || c != '0') ++significant;
        // This may wrap around for a very long number, which does no harm: beyond 15 significant
        // digits the mantissa is not used.
        mantissa = mantissa * 10 + uint64_t(c - '0');
      }
    } else if (c == '.') {
      if (++points > 1 || exponent) return false;
    } else if (c == 'e' || c == 'E') {
      if (exponent || !digits) return false;
      exponent = true;
    } else if (c == '-' || c == '+') {
      // A sign only in front of the number or of its exponent.
      if (n && !(exponent && (t[n - 1] == 'e' || t[n - 1] == 'E'))) return false;
    } else {
      return false;
    }
    if (n == room) return false;
    t[n++] = c;
  }
  t[n] = 0;
  if (!digits || (exponent && !expDigits)) return false;
  v.Decimals = decimals;
  if (!exponent && significant <= 15 && decimals <= 22) {
    // Exact: a whole mantissa below 2^53 over an exact power of ten.
    static const double kTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Both operands are exact doubles, so the one division rounds correctly, without the cost of
    // strtod.
    v.Number = double(mantissa) / kTen[decimals];
    if (t[0] == '-') v.Number = -v.Number;
    return true;
  }
  char* end = nullptr;
  v.Number = strtod(t, &end);
  // A number too large for a double comes back from strtod as infinity and is refused, so it stays
  // a text.
  return !*end && std::isfinite(v.Number);
}

int64_t DaysFromCivil(int y, int m, int d) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // belong to the year before. The result counts days from 01.01.1970, negative before it.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

bool ReadDate(const std::string& text, double& serial) {
  int d = 0, m = 0, y = 0;
  char tail = 0;
  // The extra %c catches anything after the year: a fourth item read means trailing text, and the
  // date is refused.
  if (sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &tail) != 3) return false;
  // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950.
  if (y < 100) y += y < 50 ? 2000 : 1900;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900 || y > 9999) return false;
  int64_t days = DaysFromCivil(y, m, d);
  // The days of that month really exist.
  int64_t next = m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1);
  // 31.02.2023 counts on to 3 March, which is not before 1 March, so it is refused.
  if (days >= next) return false;
  // 01.01.1900 gives 2 and 01.01.2000 gives 36526.
  serial = double(days - DaysFromCivil(1899, 12, 30));
  return true;
}

std::string IsoDate(double serial) {
  // Reverses DaysFromCivil: the serial's fraction is dropped, and the day number is shifted back
  // to the March-based count before it is split into 400-year eras.
  int64_t z = int64_t(serial) + DaysFromCivil(1899, 12, 30) + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = int(doy - (153 * mp + 2) / 5 + 1), m = int(mp < 10 ? mp + 3 : mp - 9);
  int64_t y = yoe + era * 400 + (m <= 2);
  char b[16];
  snprintf(b, sizeof b, "%04d-%02d-%02d", int(y), m, d);
  return b;
}

std::string IsoTime(double f) {
  // Rounding to whole seconds absorbs the error of the division by 86400 in ReadValue; 0.75 gives
  // PT18H00M00S.
  int s = int(std::lround(f * 86400));
  char b[24];
  snprintf(b, sizeof b, "PT%02dH%02dM%02dS", s / 3600, s / 60 % 60, s % 60);
  return b;
}

Value ReadValue(const char* text, int32_t kind) {
  Value v;
  if (kind == kOexpNumber) {
    if (text && ReadNumber(text, v))
      v.Kind = kOexpNumber;
    else
      v = Value{};
    return v;
  }
  if (kind != kOexpDate && kind != kOexpTime && kind != kOexpLogical) return v;
  std::string s = Trim(text);
  switch (kind) {
    case kOexpDate:
      if (ReadDate(s, v.Number)) v.Kind = kOexpDate;
      break;
    case kOexpTime: {
      int h = 0, m = 0, sec = 0;
      // Seconds may be missing and then stay 0: "12:30" gives 45000 / 86400.
      int n = sscanf(s.c_str(), "%d:%d:%d", &h, &m, &sec);
      if (n >= 2 && h >= 0 && h < 24 && m >= 0 && m < 60 && sec >= 0 && sec < 60) {
        v.Kind = kOexpTime;
        v.Number = (h * 3600 + m * 60 + sec) / 86400.0;
      }
      break;
    }
    case kOexpLogical: {
      std::string u;
      for (char c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        // Lower-case letters lie 0x20 above their capitals both in ASCII and, from 0xE0 up, in
        // code page 1251, so one subtraction serves both alphabets.
        u += char((b >= 'a' && b <= 'z') || b >= 0xE0 ? b - 0x20 : b);
      }
      if (u == "TRUE" || u == "YES" || u == "1" || u == "\xC4\xC0") v.Kind = kOexpLogical, v.Logical = true;
      if (u == "FALSE" || u == "NO" || u == "0" || u == "\xCD\xC5\xD2") v.Kind = kOexpLogical, v.Logical = false;
      break;
    }
  }
  return v;
}

double ExcelWidth(double pixels) {
  // Excel's default font has a 7-pixel digit and 5 pixels of padding.
  double w = (pixels - 5) / 7.0;
  if (w < 0) w = 0;
  // 75 pixels give a width of 10, and 5 or fewer give 0; the result is kept to 1/256 of a
  // character.
  return std::round(w * 256) / 256;
}

}  // namespace docbrg
