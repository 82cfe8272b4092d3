// Texts and values as the documents store them: UTF-8, escaped, numbers in
// the C locale, dates as serial days.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

std::string Utf8(const char* text) {
  if (!text || !*text) return {};
  // Plain ASCII is UTF-8 already.
  const char* p = text;
  while (*p && static_cast<unsigned char>(*p) < 0x80) ++p;
  if (!*p) return std::string(text, size_t(p - text));
  int n = MultiByteToWideChar(1251, 0, text, -1, nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(1251, 0, text, -1, w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), m, nullptr, nullptr);
  s.resize(size_t(m) - 1);
  return s;
}

std::string Xml(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

std::string XmlText(const char* text) { return Xml(Utf8(text)); }

std::string Num(double x) {
  char b[40];
  // Whole numbers and 15 digits cover what tables hold; 17 always reads back.
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    snprintf(b, sizeof b, "%.0f", x);
    return b;
  }
  snprintf(b, sizeof b, "%.15g", x);
  if (strtod(b, nullptr) != x) snprintf(b, sizeof b, "%.17g", x);
  return b;
}

std::string ColumnName(int c) {
  std::string s;
  for (++c; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

std::string Hex(uint32_t c) {
  char b[8];
  snprintf(b, sizeof b, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return b;
}

namespace {

std::string Trim(const char* text) {
  std::string s = text ? text : "";
  size_t a = s.find_first_not_of(" \t\n\xA0");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\n\xA0");
  return s.substr(a, b - a + 1);
}

bool ReadNumber(std::string s, double& x, int& decimals) {
  std::string t;
  for (char c : s)
    if (c != ' ' && c != '\xA0') t += c == ',' ? '.' : c;
  if (t.empty()) return false;
  char* end = nullptr;
  x = strtod(t.c_str(), &end);
  if (*end || !std::isfinite(x)) return false;
  size_t dot = t.find('.');
  decimals = dot == std::string::npos ? 0 : int(t.size() - dot - 1);
  return true;
}

int64_t DaysFromCivil(int y, int m, int d) {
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
  if (sscanf(text.c_str(), "%d.%d.%d%c", &d, &m, &y, &tail) != 3) return false;
  if (y < 100) y += y < 50 ? 2000 : 1900;
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900 || y > 9999) return false;
  int64_t days = DaysFromCivil(y, m, d);
  // The days of that month really exist.
  int64_t next = m == 12 ? DaysFromCivil(y + 1, 1, 1) : DaysFromCivil(y, m + 1, 1);
  if (days >= next) return false;
  serial = double(days - DaysFromCivil(1899, 12, 30));
  return true;
}

std::string IsoDate(double serial) {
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
  int s = int(std::lround(f * 86400));
  char b[24];
  snprintf(b, sizeof b, "PT%02dH%02dM%02dS", s / 3600, s / 60 % 60, s % 60);
  return b;
}

Value ReadValue(const char* text, int32_t kind) {
  Value v;
  std::string s = Trim(text);
  switch (kind) {
    case kOexpNumber:
      if (ReadNumber(s, v.Number, v.Decimals)) v.Kind = kOexpNumber;
      break;
    case kOexpDate:
      if (ReadDate(s, v.Number)) v.Kind = kOexpDate;
      break;
    case kOexpTime: {
      int h = 0, m = 0, sec = 0;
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
  return std::round(w * 256) / 256;
}

}  // namespace docbrg
