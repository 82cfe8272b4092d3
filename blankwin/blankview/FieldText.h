#pragma once
// The texts of typed field values: how a number, date or time typed into an
// input field is checked and read, and how a value is shown for typing and in
// its display form. Numbers go through the program's one number routines.
#include <cstdint>
#include <string>

// Trimmed; "0" appended after a final "."; empty reads as "0".
std::string NormalizeNumberText(const std::string& text);
// Empty, "-", "+" and "." count as valid while typing.
bool IsNumberTextValid(const std::string& text);
// Unreadable text reads as 0.
long double ReadNumberText(const std::string& text);
// For typing: decimals -1 shows 0 to 6 as needed.
std::string NumberInputText(long double x, int decimals);
// The display form when the field is left: zero padding to the width, or
// asterisks when the text is wider than the field.
std::string NumberDisplayText(const std::string& typed, int32_t width, bool nullPad);
// Dates and times by the program's date and time texts; -1 when unreadable.
int32_t ReadDateText(const std::string& text);
int32_t ReadTimeText(const std::string& text);
std::string DateInputText(int32_t day);
std::string TimeInputText(int32_t seconds);
