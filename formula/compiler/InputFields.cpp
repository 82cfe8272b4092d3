/*
 * Scans plain text for marker characters and turns them, with the name, parameters and size that
 * follow, into field descriptions. TParser's Run reads the dialog's head first, then walks the
 * other lines: comments are blanked, calculation sections skipped, and Field parses at each marker
 * through the shared lexer, which Read sets on the current line. Dialog lines are then cut into
 * static texts, and the head's declarations are matched to fields last, when all fields are known.
 * Output fields get a simpler scan that borrows the parser's helpers. Strings are indexed from 0,
 * reader and field columns from 1.
 */
#include "formula/compiler/InputFields.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {

// The report flag "Проверка повторяемости граф", read from the settings at each field.
constexpr uint16_t kRepeatedFieldsFlag = 0x0800;
bool RepeatedCheckOn() { return SettingsWord(ReportingBlock, kReportFlagsByte) & kRepeatedFieldsFlag; }

// Where a name was declared, kept so that a declaration without a matching field can be reported
// at its place once all lines are read.
struct TDecl {
  int32_t line = 0, column = 0;
  uint16_t kind = 0;  // 2 local, 4 common
};

PStr Text(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return t;
}

class TParser {
 public:
  TInputFieldHost* host;
  TFormulaModule* m;
  bool dialog;
  int depth = 0;           // of "{" comments
  bool inSection = false;  // inside ВЫЧИСЛИТЬ ... КОНЕЦ
  // Lines the head took; subtracted from the line numbers of fields and static texts, so the first
  // line after the head counts as 1.
  int32_t headLines = 0;
  std::map<std::string, TDecl> decls;
  std::map<int, std::string> numbered;

  explicit TParser(TInputFieldHost* h) : host(h), m(h->Module), dialog(h->Kind() == 1) {}

  // The position travels in the module's fields, so it must be set before the report; without a
  // module nothing is reported.
  void Error(const PStr& text, int32_t line, int32_t column) {
    if (!m) return;
    m->ReaderLine = line;
    m->ReaderColumn = column;
    ReportSyntaxError(m, text);
  }
  void ErrorNamed(uint16_t n, std::string_view name, int32_t line, int32_t column) {
    PStr t = Text(n);
    AppendChars(t, " \"");
    AppendChars(t, name);
    AppendChars(t, "\"");
    Error(t, line, column);
  }

  // Comments become blanks; they nest and may span lines.
  std::string Uncomment(std::string s) {
    // Each character is replaced in place, so columns stay valid. The blank test precedes the
    // decrement, so the closing brace is blanked too: "a{b{c}d}e" keeps only a and e. depth lives
    // in the parser, hence lines must be passed in order and none left out.
    for (char& ch : s) {
      if (ch == '{') ++depth;
      bool blank = depth > 0;
      if (ch == '}' && depth > 0) --depth;
      if (blank) ch = ' ';
    }
    return s;
  }

  bool StartsWithWord(const std::string& s, std::string_view word) {
    size_t at = s.find_first_not_of(" \t");
    if (at == std::string::npos || s.compare(at, word.size(), word) != 0) return false;
    size_t after = at + word.size();
    return after >= s.size() || !IsIdentChar(uint8_t(s[after]));
  }

  // Sets the reader on the text at a 1-based column.
  void Read(const std::string& s, int32_t line, size_t column) {
    SetReaderText(PStr(s), line);
    SetReaderPos(uint16_t(column));
    if (m) m->MultiLine = 0;
  }

  // "%N" or a string expression evaluated at once.
  bool ParamText(PStr& out) {
    out = PStr();
    if (!SkipToToken(m)) return false;
    if (ReaderPeek() == '%') {
      TryChar(m, '%');
      unsigned char value[16] = {};
      uint8_t type = 0;
      PStr digits;
      if (!ParseNumDateTimeText(m, value, type, digits, false) || type != kTypeNumber) return false;
      // A number without a definition gives an empty text and still succeeds; callers see it as a
      // parameter left blank.
      auto it = numbered.find(int(std::lround(double(*reinterpret_cast<long double*>(value)))));
      if (it != numbered.end()) out = PStr(it->second);
      return true;
    }
    unsigned char value[256] = {};
    if (!EvalArgOfType(m, value, kTypeString)) return false;
    PStrFromHeap(value, out);
    return true;
  }

  // For widths and decimals. The range is tested before rounding: 254.6 gives 255, but 255.2 is
  // refused. A decimals value of 255 is the same as the callers' mark for "not given".
  bool ByteNumber(int& n) {
    unsigned char value[16] = {};
    uint8_t type = 0;
    PStr text;
    if (!ParseNumDateTimeText(m, value, type, text, false) || type != kTypeNumber) return false;
    long double x = *reinterpret_cast<long double*>(value);
    if (x < 0 || x > 255) return false;
    n = int(std::lround(double(x)));
    return true;
  }

  std::string Upper(const PStr& t) {
    PStr u;
    PStrUpper(t, u);
    return std::string(u.View());
  }

  // Declarations "$ЛОК=" / "$ОБЩ=" and numbered texts "%N=" at the dialog's top.
  bool ReadHead(int32_t& n) {
    static const std::string local = "ЛОК"_ru, common = "ОБЩ"_ru;
    for (; n <= host->LineCount(); ++n) {
      std::string s = host->Line(n);
      if (s.size() < 2 || s[0] != '$') break;
      uint16_t kind = s.compare(1, local.size(), local) == 0 ? 2 : s.compare(1, common.size(), common) == 0 ? 4 : 0;
      if (!kind) break;
      ++headLines;
      // Both words have the same length, so one offset serves either: "$" is column 1, the three
      // letters are 2 to 4, and "=" is expected at 5.
      Read(s, n, 2 + local.size());
      if (!ExpectChar(m, '=')) return false;
      std::string last;
      if (TryChar(m, '*')) {
        last = "*";
        // "*" declares all graphs at once. Repeating it with the same kind is accepted, with the
        // other kind refused, so DeclFlags never gets both bits here.
        if (host->DeclFlags && host->DeclFlags != kind) {
          ErrorNamed(22337, last, n, ReaderPos());
          return false;
        }
        host->DeclFlags |= kind;
      } else {
        do {
          PStr name;
          uint16_t at = ReaderPos();
          if (!ReadSimpleIdent(m, name, 31)) {
            Error(Text(22227), n, at);
            return false;
          }
          last = std::string(name.View());
          // A name may be declared again with the same kind, and the later position then replaces
          // the earlier one; a different kind is an error.
          auto it = decls.find(last);
          if (it != decls.end() && it->second.kind != kind) {
            ErrorNamed(22337, last, n, at);
            return false;
          }
          decls[last] = TDecl{n, ReaderPos(), kind};
        } while (TryChar(m, ','));
      }
      bool atEnd = false;
      if (SkipBlanksOrEnd(m, atEnd) && !atEnd) {
        ErrorNamed(22338, last, n, ReaderPos());
        return false;
      }
    }
    for (; n <= host->LineCount(); ++n) {
      std::string s = host->Line(n);
      if (s.empty() || s[0] != '%') break;
      ++headLines;
      Read(s, n, 2);
      int number = 0;
      unsigned char value[256] = {};
      PStr text;
      // The text is evaluated here, once, so a "%N" parameter later only looks up the finished
      // string.
      if (!ByteNumberAny(number) || !ExpectChar(m, '=') || !EvalArgOfType(m, value, kTypeString)) return false;
      PStrFromHeap(value, text);
      numbered.emplace(number, std::string(text.View()));  // a second definition is ignored
      bool atEnd = false;
      if (SkipBlanksOrEnd(m, atEnd) && !atEnd) {
        Error(Text(14654), n, ReaderPos());
        return false;
      }
    }
    return true;
  }

  // ByteNumber without the range limit, since numbers of texts are mere keys.
  bool ByteNumberAny(int& n) {
    unsigned char value[16] = {};
    uint8_t type = 0;
    PStr text;
    if (!ParseNumDateTimeText(m, value, type, text, false) || type != kTypeNumber) return false;
    n = int(std::lround(double(*reinterpret_cast<long double*>(value))));
    return true;
  }

  // One field at the marker; false after an error. s is the line copy.
  bool Field(std::string& s, int32_t n, size_t at) {
    char marker = s[at];
    char second = at + 1 < s.size() ? s[at + 1] : 0;
    bool twoChar = marker == '*' && (second == '#' || second == '%' || second == '^' || second == '~');
    // The reader column is one more than the string index: for "*#" at index 0 afterMarker is 2,
    // and reading starts at column 3.
    size_t afterMarker = at + (twoChar ? 2 : 1);
    Read(s, n, afterMarker + 1);
    uint8_t type = 0, control = 0;
    uint16_t flags = 0;
    PStr name, first, secondText, caption;
    bool known = false;
    int width = -1, decimals = 255;
    // A malformed field voids the whole result: the fields already collected are freed as well.
    auto fail = [&] {
      Error(Text(14675), n, int32_t(at + 1));
      host->Fields.FreeAll();
      return false;
    };
    uint16_t nameAt = (SkipToToken(m), ReaderPos());
    if (!ParseCompositeName(m, name, 31, known)) return fail();
    // name[0] is the length byte. When the reader passed a different number of characters than the
    // parsed name holds, the name is taken as typed in the line, cut to 31 characters.
    if (ReaderPos() - nameAt != name[0])
      name = PStr(std::string_view(s).substr(nameAt - 1, std::min<size_t>(ReaderPos() - nameAt, 31)));
    char kind = twoChar ? second : marker;
    // Two-character markers are switched on 0 to reach default, where kind, their second
    // character, decides; otherwise "*#" would be handled as a plain "*".
    switch (twoChar ? 0 : marker) {
      case '&': type = 1, control = 2; break;
      case '~': type = 3, control = 3; break;
      case '\\': type = 7, control = 8; break;
      case '^':
        type = 2, control = 1;
        if (TryChar(m, '(')) {
          if (!ParamText(caption)) return fail();
          if (caption[0]) flags |= kFieldCaption;
          if (TryChar(m, ',')) {
            PStr options;
            if (!ParamText(options)) return fail();
            // Option letters are searched for in an uppercased copy, so their case and order don't
            // matter and unknown letters are ignored.
            if (Upper(options).find("П"_ru) != std::string::npos) flags |= kFieldAccountP;
          }
          if (!ExpectChar(m, ')')) return fail();
        }
        break;
      case '*':
        type = 2, control = 0;
        if (TryChar(m, '(')) {
          PStr options;
          if (!ParamText(options) || !ExpectChar(m, ')')) return fail();
          if (Upper(options).find("С"_ru) != std::string::npos) flags |= kFieldTextC;
        }
        break;
      default:
        if (kind == '%') {
          type = 4, control = 4;
          if (TryChar(m, ':') && !TextAheadDigit()) {
            if (!ParamText(caption)) return fail();
            flags |= kFieldCaption;
            if (TryChar(m, ':') && !TextAheadDigit()) {
              bool on = false;
              // The condition is evaluated during parsing, so the flag holds the result of that
              // moment.
              if (!EvalCondition(m, on)) return fail();
              if (on) flags |= kFieldChecked;
            }
          }
        } else if (kind == '#') {
          type = 0, control = 7;
          if (!ExpectChar(m, '(') || !ParamText(first) || !ExpectChar(m, ',') || !ParamText(secondText) ||
              !ExpectChar(m, ')'))
            return fail();
          // The name serves as caption unless a text follows the colon.
          caption = name;
          if (TryChar(m, ':') && !TextAheadDigit() && !ParamText(caption)) return fail();
          flags |= kFieldCaption;
        } else {  // "^" table choice, "~" function choice
          type = 2, control = kind == '^' ? 6 : 5;
          if (!ExpectChar(m, '(') || !ParamText(first) || !ExpectChar(m, ',') || !ParamText(secondText))
            return fail();
          if (TryChar(m, ',')) {
            PStr options;
            if (!ParamText(options)) return fail();
            if (Upper(options).find("З"_ru) != std::string::npos) flags |= kFieldTableChoiceReq;
          }
          if (!ExpectChar(m, ')')) return fail();
          if (kind == '^') secondText = PStr(Upper(secondText));
        }
    }
    // The size: ":" width [":" decimals].
    if (TextAheadColonDigit()) {
      TryChar(m, ':');
      if (!ByteNumber(width)) return fail();
      if (TextAheadColonDigit()) {
        TryChar(m, ':');
        if (!ByteNumber(decimals)) return fail();
      }
    }
    // After what was read; the readers' look-ahead may have passed blanks.
    size_t end = std::min<size_t>(ReaderPos() - 1, s.size());
    while (end > afterMarker && s[end - 1] == ' ') --end;
    // Without a size the field is as wide as its marked stretch, from the marker through the
    // repeated markers after the name: "&Sum&&&&" gives 8. A lone "^" field with no such tail gets
    // 20.
    if (width < 0) {
      size_t content = end;
      while (end < s.size() && s[end] == marker) ++end;
      width = int(end - at);
      if (marker == '^' && !twoChar && end == content) width = 20;
    }
    // These two markers have a fixed width, which overrides even an explicit one.
    if (!twoChar && (marker == '~' || marker == '\\')) width = 8;
    // Decimals are defaulted only where room remains for a digit and the point: with
    // AmountDecimals() at 2, width 4 gets 2 decimals and width 3 gets none.
    if (marker == '&' && decimals == 255) decimals = width > AmountDecimals() + 1 ? AmountDecimals() : 0;
    if (RepeatedCheckOn())
      for (int32_t i = 0; i < host->Fields.Count; ++i) {
        PStr other;
        host->Fields.ItemAt(i)->GetName(other);
        if (other.View() == name.View()) {
          ErrorNamed(14674, name.View(), n, int32_t(at + 1));
          return false;
        }
      }
    TFieldDesc* d = TFieldDesc::Create(name, control, type, int32_t(at + 1), n - headLines, width, decimals);
    if (!d) return false;
    d->SetListTexts(first[0] ? static_cast<const unsigned char*>(first) : nullptr,
                    secondText[0] ? static_cast<const unsigned char*>(secondText) : nullptr, flags);
    if (flags & kFieldCaption) SetHeapPStr(d->Caption, caption);
    // The list owns the description only after a successful Insert; until then it must be deleted
    // here.
    if (!host->Fields.Insert(d)) {
      delete d;
      return false;
    }
    if (dialog) {
      for (size_t i = at; i < end && i < s.size(); ++i) s[i] = ' ';
      // The bar left at the marker's place keeps the texts on both sides of the field apart when
      // SplitDialogLine cuts the line.
      s[at] = '|';
    } else {
      host->BlankText(n, int32_t(at + 1), int32_t(end - at));
    }
    // Markers after an explicit size belong to no field.
    size_t next = end;
    while (next < s.size() && s[next] == marker) ++next;
    // At least afterMarker, so Run's scan always moves forward and never meets the second
    // character of a marker again.
    scanFrom = std::max(next, afterMarker);
    return true;
  }
  size_t scanFrom = 0;

  bool TextAheadDigit() {
    SkipToToken(m);
    uint8_t c = ReaderPeek();
    return c >= '0' && c <= '9';
  }
  // A pure look-ahead: the position is restored whatever the answer, so callers must still consume
  // the colon.
  bool TextAheadColonDigit() {
    uint16_t pos = ReaderPos();
    bool yes = TryChar(m, ':') && TextAheadDigit();
    SetReaderPos(pos);
    return yes;
  }

  // Cuts at bars and before colons, a colon opening the next piece: "Sum: |" yields "Sum" at
  // column 1 and ":" at column 4. Pieces are trimmed, blank ones dropped. The line is written back
  // without bars, under its unshifted number.
  void SplitDialogLine(std::string& s, int32_t n, int32_t firstFieldColumn) {
    bool made = false;
    size_t start = 0;
    auto piece = [&](size_t from, size_t to) {
      std::string p = s.substr(from, to - from);
      for (char& ch : p)
        if (ch == '|') ch = ' ';
      size_t a = p.find_first_not_of(' '), b = p.find_last_not_of(' ');
      if (a == std::string::npos) return;
      host->Statics.push_back({int32_t(from + a + 1), n - headLines, p.substr(a, b - a + 1)});
      made = true;
    };
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '|') {
        piece(start, i);
        start = i + 1;
      } else if (s[i] == ':' && i > start) {
        piece(start, i);
        start = i;
      }
    }
    // A line with no text whose first field starts at column 1 still gets one empty static text.
    if (!made && firstFieldColumn == 1) host->Statics.push_back({1, n - headLines, ""});
    for (char& ch : s)
      if (ch == '|') ch = ' ';
    host->ReplaceLine(n, s);
  }

  bool Run() {
    int32_t n = 1;
    if (dialog && !ReadHead(n)) {
      host->Fields.FreeAll();
      return false;
    }
    static const std::string compute = std::string(Text(17072).View()), end = std::string(Text(17073).View());
    for (; n <= host->LineCount(); ++n) {
      // Done for section lines too, or a comment opened inside a section would be lost from depth.
      std::string s = Uncomment(host->Line(n));
      if (!inSection && StartsWithWord(s, compute)) inSection = true;
      if (inSection) {
        if (StartsWithWord(s, end)) inSection = false;
        continue;
      }
      int32_t firstField = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch != '&' && ch != '*' && ch != '\\' && ch != '^' && ch != '~') continue;
        if (!firstField) firstField = int32_t(i + 1);
        if (!Field(s, n, i)) return false;
        i = scanFrom - 1;
      }
      if (dialog) SplitDialogLine(s, n, firstField);
    }
    if (!dialog) return true;
    // The declared name is compared with the field's name up to "!" or "[", so declaring "Sum"
    // marks "Sum[1]" and "Sum[2]" alike. A declaration that marks no field is an error. The "*"
    // form stays in DeclFlags and is not applied here.
    for (auto& [name, decl] : decls) {
      bool found = false;
      for (int32_t i = 0; i < host->Fields.Count; ++i) {
        TFieldDesc* d = host->Fields.ItemAt(i);
        PStr field;
        d->GetName(field);
        std::string base(field.View());
        size_t cut = base.find('!');
        if (cut == std::string::npos) cut = base.find('[');
        if (cut != std::string::npos) base.resize(cut);
        if (base != name) continue;
        d->Flags |= decl.kind == 2 ? kFieldLocal : kFieldCommon;
        found = true;
      }
      if (!found) {
        ErrorNamed(14651, name, decl.line, decl.column);
        return false;
      }
    }
    return true;
  }
};

}  // namespace

bool RepeatedFieldCheckOn() { return RepeatedCheckOn(); }

void SetRepeatedFieldCheck(bool on) {
  // Read, change one bit, write back: the word's other report flags must survive.
  uint16_t flags = SettingsWord(ReportingBlock, kReportFlagsByte);
  SetSettingsWord(ReportingBlock, kReportFlagsByte,
                  uint16_t(on ? flags | kRepeatedFieldsFlag : flags & ~kRepeatedFieldsFlag));
}

bool ParseInputFieldSection(TInputFieldHost* host) {
  if (!host || !host->Module) return false;
  TParser p(host);
  return p.Run();
}

bool ParseOutputFieldSection(TInputFieldHost* host, TFieldDescList*& list) {
  // Allocated before the module is checked, so the caller has a list to free even when nothing was
  // scanned. host itself must not be null.
  list = new TFieldDescList;
  TParser p(host);
  if (!host->Module) return true;
  TFormulaModule* m = host->Module;
  for (int32_t n = 1; n <= host->LineCount(); ++n) {
    std::string s = p.Uncomment(host->Line(n));
    for (size_t i = 0; i < s.size(); ++i) {
      char ch = s[i];
      if (ch != '#' && ch != '$' && ch != '@') continue;
      p.Read(s, n, i + 2);
      PStr name;
      // A marker without a name, or with a bad size below, is passed over as ordinary text and the
      // scan goes on with the next character.
      if (!ReadSimpleIdent(m, name, 31)) continue;
      int width = -1, decimals = 255;
      bool bad = false;
      if (p.TextAheadColonDigit()) {
        TryChar(m, ':');
        bad = !p.ByteNumber(width);
        if (!bad && p.TextAheadColonDigit()) {
          TryChar(m, ':');
          bad = !p.ByteNumber(decimals);
        }
      }
      if (bad) continue;
      size_t end = ReaderPos() - 1;
      if (width < 0) {
        while (end < s.size() && (s[end] == '#' || s[end] == '$' || s[end] == '@')) ++end;
        // Any mix of the three markers extends the field: "#Sum##$" is 7 wide.
        width = int(end - i);
      }
      if (decimals == 255) decimals = width > AmountDecimals() + 1 ? AmountDecimals() : 0;
      TFieldDesc* d = TFieldDesc::Create(name, 2, kTypeNumber, int32_t(i + 1), n, width, decimals);
      if (d && !list->Insert(d)) delete d;
      // Steps to the field's last character, as the loop adds one; i + 1 guards against standing
      // still.
      i = std::max(end, i + 1) - 1;
    }
  }
  return true;
}
