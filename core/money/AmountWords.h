#pragma once
// Amounts in words for printed documents: Russian words of a whole amount, the
// rouble and kopeck words that agree with a count, and English words. The
// language library's exports and the language's built-ins both write them
// here, so a document and a program give one text for one amount.
//
// Every text rounds the amount to a whole number first by the money rule
// (RoundDecimals with 0 places: halves away from zero, judged in millionths),
// so 2.5 is "Три"/"Three" and 0.4 is "Ноль"/"Zero".
#include <string>

namespace money {

// Magnitudes above this give the overflow texts.
constexpr double kMaxWordsAmount = 999999999999999.0;

// "Сто пятнадцать ", "Минус один ", "Ноль ", "*******" above the bound (code page 1251).
std::string RussianAmountWords(double amount);
// "рубль", "рубля", "рублей" (kopecks: "копейка", "копейки", "копеек") by the
// rounded count's last two digits.
std::string RoublesWord(double count);
std::string KopecksWord(double count);
// "One hundred and twenty-one ", "Minus five ", "Zero", "Out of range!".
std::string EnglishAmountWords(long double amount);

}  // namespace money
