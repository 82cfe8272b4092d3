/*
 * Values become display text here, and arguments are checked against their ranges, with a run-time
 * error raised through ReportRun when a check fails. The bool checks then also answer false, so
 * that the caller can stop. Messages are joined from resource texts and the limits or the refused
 * text. No state is kept between calls, but the look of numbers depends on the shared
 * NumberFormatSettings.
 */
#include "formula/compiler/ValueTexts.h"

#include <cstring>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/runtime/ErrorReport.h"

void FormatValue(const void* value, uint8_t type, int width, int decimals, PStr& text) {
  if (type == kTypeNumber) {
    long double x = trw::ExtendedFromBytes(static_cast<const unsigned char*>(value));
    // The dash is centred, left of the middle in an even width: at width 10 left is 4, so the dash
    // is padded to 5 places and the whole to 10.
    if ((NumberFormatSettings.switches & kNfZeroAsDash) && x == 0) {
      if (width == 255 || width < 1) {
        text = PStr("-");
        return;
      }
      int left = (width - 1) / 2;
      PStr dash("-");
      PadLeftSpaces(dash, left + 1, text);
      PadRightSpaces(text, width, text);
      return;
    }
    FormatAmount(width, decimals, ' ', text, x);
    PStrTrim(text, text);
    return;
  }
  if (type == kTypeString) {
    const unsigned char* s = static_cast<const unsigned char*>(value);
    memcpy(text.b, s, s[0] + 1);
    return;
  }
  if (type == kTypeDate) {
    PStr picture;
    GetDatePicture(picture);
    // Width 255, meaning none, is never below a picture's length, so it falls through to the full
    // form.
    if (width < picture.Len()) {
      DayNum d;
      memcpy(&d, value, sizeof d);
      FormatDatePicture(PStr("dd.mm.yy"), d, text);
      return;
    }
  }
  TypedValueToText(value, type, text);
}

namespace {
void ReportRun(TModuleBase* module, const PStr& text) { ReportRunError(module, text); }
}  // namespace

bool CheckByteValue(TModuleBase* module, uint8_t& byte, long double number) {
  // Whole-number arguments round halves to even, as the language does everywhere.
  int64_t r = 0;
  // 254.5 rounds to 254 and passes, 255.5 rounds to 256 and is refused; byte keeps its old value
  // on failure.
  if (RoundToInt64(number, r) && r >= 0 && r <= 255) {
    byte = static_cast<uint8_t>(r);
    return true;
  }
  PStr text;
  PStrFromResId(22139, text);
  ReportRun(module, text);
  return false;
}

bool ParseColorText(TModuleBase* module, const unsigned char* text, uint32_t& colour) {
  colour = 0;
  PStr source;
  if (text) memcpy(source.b, text, text[0] + 1);
  std::string_view s = source.View();
  uint32_t parts[3] = {};
  int count = 0;
  bool ok = true;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    std::string_view piece = s.substr(start, comma == std::string_view::npos ? s.npos : comma - start);
    PStr trimmed;
    PStrTrim(PStr(piece), trimmed);
    int32_t n = 0;
    // The count is tested before parts is written, so a fourth piece cannot run past the array:
    // "1,2,3," ends here.
    if (count == 3 || trimmed.Len() == 0 || !TryParseInt(trimmed, n)) {
      ok = false;
      break;
    }
    uint8_t b = 0;
    // CheckByteValue has already reported the range, so leaving at once avoids a second message.
    if (!CheckByteValue(module, b, n)) return false;
    parts[count++] = b;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (ok && count == 3) {
    // "255, 128, 0" gives 255 + 32768 + 0 = 33023.
    colour = parts[0] + 256 * parts[1] + 65536 * parts[2];
    return true;
  }
  PStr message;
  PStrFromResId(15374, message);
  AppendChars(message, " \"");
  PStrAppendMax(message, 255, source);
  AppendChars(message, "\"");
  ReportRun(module, message);
  return false;
}

void CheckWorkplaceRange(TModuleBase* module) {
  PStr text;
  PStrFromResId(14626, text);
  AppendChars(text, " ");
  AppendText(text, 12009);
  AppendChars(text, " 1 ");
  AppendText(text, 12010);
  AppendChars(text, " 255");
  ReportRun(module, text);
}

bool CheckRoundingRange(TModuleBase* module, const void* value, uint8_t type) {
  if (type == kTypeNumber) {
    long double x = trw::ExtendedFromBytes(static_cast<const unsigned char*>(value));
    // Fractions pass too, such as 2.5; a value of another type gets the same error as a number out
    // of range.
    if (x >= -9 && x <= 9) return true;
  }
  PStr text;
  PStrFromResId(14652, text);
  AppendChars(text, " -9 ");
  AppendText(text, 14653);
  AppendChars(text, " 9");
  ReportRun(module, text);
  return false;
}

void ControlsToBlanks(const unsigned char* text, PStr& result) {
  int n = text ? text[0] : 0;
  if (n > 254) n = 254;
  // Each character is read before its own place is written and the length goes in last, so text
  // may be the result's own buffer.
  for (int i = 1; i <= n; ++i) result.b[i] = text[i] < 32 ? ' ' : text[i];
  result.b[0] = uint8_t(n);
}
