#pragma once
// How a number text reacts to what the user types: the number fields of the
// dialogs and the number cells of the tables keep their texts formatted the
// same way (decimal point, sign, thousands separators, fixed decimals).
#include <cstdint>
#include <string>

struct TNumberTextForm {
  uint8_t Decimals = 255;     // 0-254 fixed, 255 free
  bool Grouped = false;       // thousands separators in the text
  int MaxLength = 30;         // characters the text may have
  bool JumpsToPoint = false;  // "." and "," move to the point instead of placing one
  bool HasFixedDecimals() const { return Decimals != 255; }
};

// The longest number text the fields keep.
constexpr int kNumberTextMax = 31;

// The text brought into its form; caret, an offset into the text, keeps its
// place counted from the decimal point.
std::string ReformatNumberText(const TNumberTextForm& form, const std::string& text, int& caret);

// What a typed character does to the text whose selection is start..end.
struct TNumberCharAction {
  enum Kind { kBeep, kNone, kCaret, kPut, kDefault } Kind = kDefault;  // kNone: the text stays
  std::string Text;         // kPut: the new text
  int Caret = 0;            // kPut and kCaret: the new caret
  bool Reformat = false;    // afterwards the text is brought into form
};
TNumberCharAction TypeNumberChar(const TNumberTextForm& form, char c, const std::string& text, int start, int end);
// What the Delete key does: kPut, kBeep or kDefault (the edit deletes; then the text is brought into form).
TNumberCharAction DeleteNumberChar(const TNumberTextForm& form, const std::string& text, int start, int end);

// Digits past the decimals the form keeps, other than zeros: what formatting would drop.
bool DropsDecimals(const TNumberTextForm& form, const std::string& text);

// The system's refusal of a number outside least..greatest: "Допустимый диапазон здесь: от ... до ...".
std::string NumberRangeText(long double least, long double greatest);
