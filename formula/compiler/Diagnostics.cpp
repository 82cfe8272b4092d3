/*
 * Builds the compiler's messages in length-limited strings, mostly from numbered resource texts,
 * and hands them to the error reporter. The text helpers either overwrite their output or append
 * to it, and the report functions chain them in the word order of the message. Most reports are
 * syntax errors; the two about database fields and records are run errors.
 */
#include "formula/compiler/Diagnostics.h"

#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/ErrorReport.h"

void AppendChars(PStr& text, std::string_view chars) {
  PStr tail(chars);
  PStrAppendMax(text, 255, tail);
}

void AppendText(PStr& text, uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  PStrAppendMax(text, 255, t);
}

void TypeName(uint8_t type, PStr& text) {
  // Indexed by type number, so the order must not change. Types 0 and 5 share a name, as do 2 and
  // 6; numbers from 21 up get text 22014.
  static const uint16_t kNames[21] = {22000, 22001, 22002, 22003, 22004, 22000, 22002,
                                      22005, 22006, 22007, 22008, 22009, 22010, 22011,
                                      22012, 22013, 22196, 22197, 22240, 22273, 22274};
  PStrFromResId(type < 21 ? kNames[type] : 22014, text);
}

void TypePairText(uint8_t a, uint8_t b, PStr& text) {
  PStr name;
  TypeName(a, text);
  AppendChars(text, " ");
  AppendText(text, 22015);
  AppendChars(text, " ");
  TypeName(b, name);
  PStrAppendMax(text, 255, name);
}

void TypeSetText(TTypeSet set, PStr& text) {
  text = PStr();
  PStr name;
  // Lists the set bits in rising type order: set 0x06 gives the names of types 1 and 2 with a
  // comma between. An empty set gives an empty text.
  for (int t = 0; t <= 22; ++t) {
    if (!(set & (1u << t))) continue;
    if (text.Len()) AppendChars(text, ", ");
    TypeName(static_cast<uint8_t>(t), name);
    PStrAppendMax(text, 255, name);
  }
}

void TypeMismatchText(uint8_t a, uint8_t b, PStr& text) {
  // With both types 0 there is no pair worth naming, so text 22099 stands alone.
  if (a == 0 && b == 0) {
    PStrFromResId(22099, text);
    return;
  }
  // The pair needs its own buffer, because TypePairText overwrites its output and would wipe out
  // the prefix.
  PStr pair;
  PStrFromResId(22046, text);
  AppendChars(text, ": ");
  TypePairText(a, b, pair);
  PStrAppendMax(text, 255, pair);
}

void ReportExpected(TModuleBase* module, const unsigned char* what) {
  PStr text;
  PStrFromResId(14633, text);
  AppendChars(text, " \"");
  PStrAppendMax(text, 255, what);
  AppendChars(text, "\"");
  ReportSyntaxError(module, text);
}

void ReportExpectedChar(TModuleBase* module, char c) {
  // The view has an explicit length of 1, since a lone char has no terminator.
  ReportExpected(module, PStr(std::string_view(&c, 1)));
}

void ReportPossibleType(TModuleBase* module, TTypeSet set) {
  PStr text, names;
  PStrFromResId(14621, text);
  AppendChars(text, " - ");
  TypeSetText(set, names);
  PStrAppendMax(text, 255, names);
  ReportSyntaxError(module, text);
}

static void ReportTextNumber(TModuleBase* module, uint16_t n) {
  PStr text;
  PStrFromResId(n, text);
  ReportSyntaxError(module, text);
}

void ReportTypeMismatch(TModuleBase* module) { ReportTextNumber(module, 14632); }
void ReportConditionExpected(TModuleBase* module) { ReportTextNumber(module, 14634); }

// "Пропущен <close> для <open> в строке N".
static void ReportMissingEnd(TModuleBase* module, uint16_t close, uint16_t open, int32_t line) {
  PStr text, number;
  PStrFromResId(14628, text);
  // The order of the numbers is the word order of the sentence: closing word, 14629, opening word,
  // 14619, then the line number.
  for (uint16_t n : {close, uint16_t(14629), open, uint16_t(14619)}) {
    AppendChars(text, " ");
    AppendText(text, n);
  }
  AppendChars(text, " ");
  IntToText(line, number);
  PStrAppendMax(text, 255, number);
  ReportSyntaxError(module, text);
}

void ReportMissingEndLoop(TModuleBase* module, int32_t line) {
  // The closing word's number goes first, then the opening one's; swapped, the message would name
  // the wrong word as missing.
  ReportMissingEnd(module, 17087, 17083, line);
}

void ReportMissingEndIf(TModuleBase* module, int32_t line) {
  ReportMissingEnd(module, 17076, 17075, line);
}

void ReportTooDeep(TModuleBase* module) {
  ReportSyntaxError(module, PStr("Слишком глубокая вложенность конструкций и выражений"_ru));
}

void ReportExpectedLoopKind(TModuleBase* module) {
  PStr text;
  PStrFromResId(14633, text);
  AppendChars(text, " ");
  AppendText(text, 17085);
  AppendChars(text, ", ");
  AppendText(text, 17084);
  AppendChars(text, " ");
  AppendText(text, 14647);
  AppendChars(text, " ");
  AppendText(text, 17086);
  ReportSyntaxError(module, text);
}

void ReportNoDbField(TModuleBase* module, const unsigned char* field) {
  PStr pattern, text;
  PStrFromResId(14660, pattern);
  // The field name is put into the pattern by FormatPStr1, so the wording around it belongs to the
  // resource text.
  FormatPStr1(pattern, field, text);
  ReportRunError(module, text);
}

void ReportCannotGoToRecord(TModuleBase* module, int32_t record) {
  PStr pattern, number, text;
  PStrFromResId(14662, pattern);
  IntToText(record, number);
  FormatPStr1(pattern, number, text);
  ReportRunError(module, text);
}
