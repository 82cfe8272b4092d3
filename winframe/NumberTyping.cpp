// The number texts as they are typed.
#include "winframe/NumberTyping.h"

#include <algorithm>
#include "core/Numbers.h"
#include "core/Text1251.h"

namespace {
bool IsPoint(char c) { return c == '.' || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Characters the caret offset counts: not the point, a separator or a blank.
bool Counts(char c, char sep) { return !IsPoint(c) && c != sep && c != ' '; }

// Without a point the text's length is returned, so the whole text counts as the integer part.
size_t PointOf(const std::string& s) {
  size_t p = s.find_first_of(".,");
  return p == std::string::npos ? s.size() : p;
}
}  // namespace

// Works in three steps: note the caret as a count of characters from the point, rebuild the text
// from its digits, then walk the same count from the new point. Separators may come and go without
// moving the caret among the digits.
std::string ReformatNumberText(const TNumberTextForm& form, const std::string& original, int& caret) {
  const char sep = GetThousandsSep();
  std::string text = original;
  if (text.size() > kNumberTextMax) text.resize(kNumberTextMax);
  caret = std::clamp(caret, 0, int(text.size()));

  // The caret as an offset from the point, in counted characters; a caret
  // right after the point stays after it.
  int point = int(PointOf(text)), offset = 0;
  // Without a point the caret can never be right of it. A caret just before the point belongs to
  // the left side.
  const bool right = caret > point;
  if (!right) {
    // Left offsets are negative: "1234.5" with the caret at 1 gives -3.
    for (int i = caret; i < point; ++i) offset -= Counts(text[size_t(i)], sep);
  } else {
    for (int i = point + 1; i < caret; ++i) offset += Counts(text[size_t(i)], sep);
  }

  std::string result;
  bool negative = false;
  int fixed = form.HasFixedDecimals() ? form.Decimals : -1;
  if (text.empty()) {
    result = "0";
    // Two fixed decimals turn an empty text into "0.00".
    if (fixed >= 1 && fixed <= 254) result += "." + std::string(size_t(fixed), '0');
  } else {
    // At most six decimals are kept, even when the form names more.
    const int r = fixed < 0 ? 6 : std::min(fixed, 6);
    std::string s;
    for (char c : text)
      if (c != sep) s += c;
    size_t p = s.find_first_of(".,");
    // ".5" becomes "0.5", with the point now at 1.
    if (p == 0) {
      s.insert(0, "0");
      p = 1;
    }
    bool hasPoint = p != std::string::npos;
    if (!hasPoint) p = s.size();
    std::string integer, fraction;
    bool pointPut = false;
    // The limit applies to digits and point only; sign and separators are added afterwards.
    const int limit = std::max(1, form.MaxLength);
    auto length = [&] { return int(integer.size() + (pointPut ? 1 : 0) + fraction.size()); };
    for (size_t i = 0; i < 254; ++i) {
      bool past = i >= s.size();
      // Past the end the loop goes on only to fill fixed decimals with zeros. With two decimals,
      // "12.3" runs to index 4 and gives "12.30", while "12" gets its point at index 2 and gives
      // "12.00".
      if (past && !(r > 0 && fixed >= 0 && i <= p + size_t(r))) break;
      if (length() >= limit) break;
      if (i == p) {
        // With zero fixed decimals the point is dropped, and the digits behind it as well.
        if (fixed != 0) pointPut = true;
        continue;
      }
      char c = past ? '0' : s[i];
      if (c == '-' && !past) {
        // A minus anywhere makes the number negative: "12-" becomes "-12".
        negative = true;
      } else if (IsDigit(c) && i < p) {
        // A lone leading zero gives way to the next digit: "05" becomes "5".
        if (integer == "0") integer = std::string(1, c);
        else integer += c;
      } else if (IsDigit(c) && i > p && fixed != 0 && int(i - p) <= r) {
        fraction += c;
      }
    }
    // Covers "-.5", which becomes "-0.5". A lone "-" in a form with free decimals gets no zero and
    // stays, so typing can go on.
    if (integer.empty() && (pointPut || !fraction.empty())) integer = "0";
    // Inserts from the right so that earlier positions stay valid: "1234567" is split at 4, then
    // at 1.
    if (form.Grouped && sep)
      for (int at = int(integer.size()) - 3; at > 0; at -= 3) integer.insert(size_t(at), 1, sep);
    result = integer + (pointPut ? "." : "") + fraction;
  }
  // The sign goes on after grouping; counted as a digit, it would put a separator right behind the
  // minus of "-123".
  if (negative) result.insert(0, "-");
  if (result.size() > kNumberTextMax) result.resize(kNumberTextMax);

  // The caret back at its offset from the new point.
  int newPoint = int(PointOf(result)), pos = newPoint;
  if (!right) {
    // Only counted characters use up the offset. With a space as separator, offset -3 in "1 234.5"
    // walks from 5 to 2, just before the "2".
    for (int k = -offset; k > 0 && pos > 0;) {
      --pos;
      if (Counts(result[size_t(pos)], sep)) --k;
    }
  } else {
    // Starts right behind the point, or at the end when the new text has none.
    pos = std::min(newPoint + 1, int(result.size()));
    for (int k = offset; k > 0 && pos < int(result.size()); ++pos)
      if (Counts(result[size_t(pos)], sep)) --k;
  }
  caret = pos;
  return result;
}

// Changes nothing itself: the caller applies the returned action and, when Reformat is set, runs
// the text through its form. Positions are offsets into the text, and start and end may come in
// either order.
TNumberCharAction TypeNumberChar(const TNumberTextForm& form, char c, const std::string& original, int start,
                                 int end) {
  using A = TNumberCharAction;
  const char sep = GetThousandsSep();
  std::string text = original;
  if (start > end) std::swap(start, end);
  const int length = int(text.size());
  const size_t point = PointOf(text);
  const bool hasPoint = point < text.size();
  const int r = form.HasFixedDecimals() ? std::min<int>(form.Decimals, 6) : 6;
  A a;
  auto put = [&](std::string t, int caret, bool reformat) {
    a.Kind = A::kPut;
    a.Text = std::move(t);
    a.Caret = caret;
    a.Reformat = reformat;
    return a;
  };
  auto beep = [&] {
    a.Kind = A::kBeep;
    return a;
  };

  if (c == '\b') {
    if (start == end && start > 0 && start <= length) {
      int target = start - 1;
      char before = text[size_t(target)];
      // A separator, or the point of fixed decimals, would come back on formatting, so the digit
      // before it is deleted instead: Backspace behind the separator of "1 234" removes the "1".
      if ((before == sep || (IsPoint(before) && form.HasFixedDecimals())) && target > 0) --target;
      if (IsPoint(text[size_t(target)]) && form.JumpsToPoint) return beep();
      text.erase(size_t(target), 1);
      return put(text, target, true);
    }
    a.Reformat = true;  // the edit deletes the selection
    return a;
  }
  if (c == '+') {
    // Plus only takes a leading minus away; the caret moves one left with the text.
    if (!text.empty() && text[0] == '-') return put(text.substr(1), std::max(0, end - 1), false);
    a.Kind = A::kNone;
    return a;
  }
  if (IsPoint(c)) {
    // The text already has its point, so the key only moves the caret behind it.
    if (form.JumpsToPoint && hasPoint) {
      a.Kind = A::kCaret;
      a.Caret = int(point) + 1;
      return a;
    }
    if (form.JumpsToPoint) {
      text.replace(size_t(start), size_t(end - start), ".");
      return put(text, start + 1, true);
    }
    // The new point replaces the old one: "12.34" with the caret at 1 becomes "1.234", caret 2.
    // Separators go too, and formatting puts them back.
    std::string before = text.substr(0, size_t(start)), after = text.substr(size_t(end));
    auto strip = [&](std::string& s) {
      std::string o;
      for (char ch : s)
        if (!IsPoint(ch) && ch != sep) o += ch;
      s = o;
    };
    strip(before);
    strip(after);
    // A point typed into an empty text gives "0." with the caret behind it.
    if (before.empty() || before == "-") before += "0";
    return put(before + "." + after, int(before.size()) + 1, true);
  }
  if (c == '-') {
    // An empty or fully selected text starts afresh as "-0"; the next digit typed replaces that
    // zero during formatting.
    if (start == 0 && end >= length) return put("-0", 2, true);
    // The minus goes in front wherever the caret stands; a text that already has one is left as it
    // is.
    if (!text.empty() && IsDigit(text[0])) return put("-" + text, end + 1, true);
    a.Kind = A::kNone;
    a.Reformat = true;
    return a;
  }
  if (IsDigit(c)) {
    if (start != end) {
      text.replace(size_t(start), size_t(end - start), 1, c);
      return put(text, start + 1, true);
    }
    if (hasPoint && start > int(point) && start - int(point) - 1 >= r) return beep();  // no more decimals than kept
    // At full length a digit typed among the decimals pushes the last one out: "12.34" with
    // MaxLength 5, caret 3 and "9" becomes "12.93".
    if (hasPoint && start > int(point) && length >= form.MaxLength) {
      text.insert(size_t(start), 1, c);
      text.pop_back();
      return put(text, start + 1, true);
    }
    // Typing before a leading zero overwrites it, so "0" and "5" give "5" and not "50".
    if (!hasPoint && start == 0 && !text.empty() && text[0] == '0') {
      text[0] = c;
      return put(text, 1, true);
    }
    if (length >= form.MaxLength) return beep();
    text.insert(size_t(start), 1, c);
    return put(text, start + 1, true);
  }
  // The cast keeps characters above 127 from turning negative and passing for control codes.
  a.Reformat = uint8_t(c) < 32;
  return a;
}

TNumberCharAction DeleteNumberChar(const TNumberTextForm& form, const std::string& original, int start, int end) {
  using A = TNumberCharAction;
  const char sep = GetThousandsSep();
  std::string text = original;
  A a;
  a.Reformat = true;
  // A selection, or a caret at the very start or end, is left to the edit with kDefault.
  if (start == end && start > 0 && start < int(text.size())) {
    int target = start;
    char after = text[size_t(target)];
    // Skips what formatting would restore: with two fixed decimals, Delete before the point of
    // "12.34" removes the "3", and the text becomes "12.40".
    if ((after == sep || (IsPoint(after) && form.HasFixedDecimals())) && target + 1 < int(text.size())) ++target;
    if (IsPoint(text[size_t(target)]) && form.JumpsToPoint) {
      a.Kind = A::kBeep;
      a.Reformat = false;
      return a;
    }
    text.erase(size_t(target), 1);
    a.Kind = A::kPut;
    a.Text = text;
    a.Caret = start;
  }
  return a;
}

// With two decimals "1.230" loses nothing, while "1.235" does. A text without a point has no
// digits to test.
bool DropsDecimals(const TNumberTextForm& form, const std::string& text) {
  if (!form.HasFixedDecimals()) return false;
  size_t p = PointOf(text);
  int kept = std::min<int>(form.Decimals, 6), seen = 0;
  for (size_t i = p + 1; i < text.size(); ++i) {
    // Characters other than digits do not use up a decimal place.
    if (!IsDigit(text[i])) continue;
    if (++seen > kept && text[i] != '0') return true;
  }
  return false;
}

std::string NumberRangeText(long double least, long double greatest) {
  PStr low, high;
  // Both limits are shown with grouped digits.
  FormatNumberGrouped(low, least);
  FormatNumberGrouped(high, greatest);
  return std::string("Допустимый диапазон здесь: от "_ru) + std::string(low.View()) + " до "_ru +
         std::string(high.View());
}
