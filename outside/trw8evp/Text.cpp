// Wildcard masks and date texts by picture.
#include <windows.h>
#include <cstdio>
#include "outside/trw8evp/EnvInternal.h"

// Matches text against masks with * and ?, and turns dates into text and back by a picture such as
// "dd.mm.yyyy". Masks ignore case, because both sides are raised to upper case first. Both date
// calls share ParsePicture, which cuts the picture into tokens, and ValidDate, so they accept the
// same range of dates.
static std::string Upper(const char* text) { return evp::Upper(evp::TextOrEmpty(text)); }

TRW8EVP_API BOOL TRW8EVP_CALL envWildcardMatch(const char* mask, const char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const std::string m = Upper(mask), t = Upper(text);
    // starM is the last star met and starT the text position where its match ends. For mask "*AB"
    // and text "AAB" the star first takes nothing, B fails against the second A, so the star takes
    // one A and "AB" then fits.
    size_t mi = 0, ti = 0, starM = std::string::npos, starT = 0;
    while (ti < t.size()) {
      if (mi < m.size() && (m[mi] == '?' || m[mi] == t[ti])) {
        ++mi, ++ti;
      } else if (mi < m.size() && m[mi] == '*') {
        starM = mi++;
        starT = ti;
      } else if (starM != std::string::npos) {
        mi = starM + 1;  // let the last star take one more character
        ti = ++starT;
      } else {
        return FALSE;
      }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    // With the text used up, only stars may be left over: "A*" matches "A", "A?" does not.
    return mi == m.size();
  });
}

namespace {
// The values index the value array in envStrToDate; a new part needs a slot there.
enum class Part { kLiteral, kDay, kMonth, kYear };
struct Token {
  Part part;
  int width;  // 1: as many digits as needed; 2 or 4 fixed
  char literal;
};

// Works by runs of one letter, in either case: "D.MM.YYYY" gives day of width 1, a point, month of
// width 2, a point, year of width 4. Runs of other lengths, such as "ddd", are plain text. An
// empty picture means "dd.mm.yyyy".
std::vector<Token> ParsePicture(const char* picture) {
  std::string p = (picture && *picture) ? picture : "dd.mm.yyyy";
  std::vector<Token> tokens;
  for (size_t i = 0; i < p.size();) {
    // Setting this bit lowers ASCII letters for comparing; literals are taken from the picture
    // unchanged.
    char c = (char)(p[i] | 0x20);
    size_t run = 1;
    while (i + run < p.size() && (char)(p[i + run] | 0x20) == c) ++run;
    if (c == 'd' && run <= 2) tokens.push_back({Part::kDay, (int)run, 0});
    else if (c == 'm' && run <= 2) tokens.push_back({Part::kMonth, (int)run, 0});
    else if (c == 'y' && (run == 2 || run == 4)) tokens.push_back({Part::kYear, (int)run, 0});
    else {
      for (size_t k = 0; k < run; ++k) tokens.push_back({Part::kLiteral, 0, p[i + k]});
    }
    i += run;
  }
  return tokens;
}

bool ValidDate(int day, int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come first, as the month picks the entry of kDays below.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // So 29 February is valid in 2000 but not in 1900.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}
}  // namespace

// 5 March 2024 with "d.mm.yy" gives "5.03.24"; an invalid date gives empty text.
TRW8EVP_API void TRW8EVP_CALL envDateToStr(int day, int month, int year, const char* picture,
                                           const char*, char* result) {
  evp::Guarded([&] {
    std::string out;
    if (ValidDate(day, month, year)) {
      char num[16];
      for (const Token& t : ParsePicture(picture)) {
        switch (t.part) {
          // Goes straight to the next token, past the line that adds num, which would repeat the
          // previous number.
          case Part::kLiteral: out += t.literal; continue;
          case Part::kDay: std::snprintf(num, sizeof num, t.width == 2 ? "%02d" : "%d", day); break;
          case Part::kMonth: std::snprintf(num, sizeof num, t.width == 2 ? "%02d" : "%d", month); break;
          case Part::kYear:
            std::snprintf(num, sizeof num, t.width == 2 ? "%02d" : "%04d", t.width == 2 ? year % 100 : year);
            break;
        }
        out += num;
      }
    }
    evp::PutText(result, out);
  });
}

// Field widths in the picture do not bind the input: "5.3.24" is read by "dd.mm.yyyy" as 5 March
// 2024. Literals must match exactly, and spaces are skipped only at both ends.
TRW8EVP_API BOOL TRW8EVP_CALL envStrToDate(const char* text, const char* picture, const char*,
                                           int* day, int* month, int* year) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!text) return FALSE;
    const char* p = text;
    while (*p == ' ') ++p;
    // A part the picture lacks stays 0, which ValidDate refuses.
    int value[4] = {0, 0, 0, 0};
    bool twoDigitYear = false;
    for (const Token& t : ParsePicture(picture)) {
      if (t.part == Part::kLiteral) {
        if (*p != t.literal) return FALSE;
        ++p;
        continue;
      }
      int maxDigits = t.part == Part::kYear ? 4 : 2, digits = 0, n = 0;
      while (digits < maxDigits && *p >= '0' && *p <= '9') n = n * 10 + (*p++ - '0'), ++digits;
      if (digits == 0) return FALSE;
      // The digits typed decide, not the picture: "99" becomes 1999, while "0099" stays the year
      // 99.
      if (t.part == Part::kYear) twoDigitYear = digits <= 2;
      value[(int)t.part] = n;
    }
    while (*p == ' ') ++p;
    if (*p) return FALSE;
    int y = value[(int)Part::kYear];
    if (twoDigitYear) y += y < 50 ? 2000 : 1900;  // "yy": 00-49 this century, 50-99 the last
    if (!ValidDate(value[(int)Part::kDay], value[(int)Part::kMonth], y)) return FALSE;
    // The results are written only after every check, so a failed call leaves them as they were.
    if (day) *day = value[(int)Part::kDay];
    if (month) *month = value[(int)Part::kMonth];
    if (year) *year = y;
    return TRUE;
  });
}
