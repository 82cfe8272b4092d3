#pragma once
// Numbers and money: Kopecks (64-bit hundredths) and floating quantities and
// prices, their rounding, comparison with tolerance, parsing of number texts,
// texts of numbers, sums, quantities and prices by the number-format settings,
// hexadecimal texts, spreadsheet texts and the fixed-pattern scanner.
// Number texts inside the program always use "." as the decimal point.
#include <cstdint>

#include "core/PStr.h"

using Kopecks = int64_t;

//--- Arithmetic of money (extended precision inside)
Kopecks SumFromQtyPrice(double quantity, double price);  // ties to even
double PriceFromSum(double quantity, Kopecks sum);       // 0 for a zero quantity or an error
double PriceFromSumRaw(double quantity, Kopecks sum);
Kopecks MoneyToKopecks(long double amount);               // ties to even
Kopecks RoundKopecks(long double amount);
long double KopecksToAmount(Kopecks kopecks);
int32_t RoundToInt(long double x);  // ties to even; 0 outside the 32-bit range
// Ties to even; false when x is not finite or does not fit 64 bits.
bool RoundToInt64(long double x, int64_t& n);
// x rounded to n decimals, halves away from zero; a negative n rounds to tens,
// hundreds and so on.
long double RoundDecimals(int n, long double x);

//--- Comparisons (tolerance 1e-9)
bool IsZeroAmount(long double x);
bool IsZeroAmount2(long double x);
bool AbsBelow(long double limit, long double x);
int CompareWithin(long double tolerance, long double a, long double b);  // sign of b - a
int CompareAmounts(long double a, long double b);
Kopecks MaxKopecks(Kopecks a, Kopecks b);
Kopecks MinKopecks(Kopecks a, Kopecks b);
double MaxFloat(double a, double b);
double MinFloat(double a, double b);
int32_t IntMin(int32_t a, int32_t b);
int32_t IntMax(int32_t a, int32_t b);
int32_t IntMin2(int32_t a, int32_t b);
int32_t IntMax2(int32_t a, int32_t b);
int32_t IntMin3(int32_t a, int32_t b);
int32_t IntMax3(int32_t a, int32_t b);
uint16_t WordMin(uint16_t a, uint16_t b);
uint16_t WordMax(uint16_t a, uint16_t b);
int16_t ShortMin(int16_t a, int16_t b);
int32_t CapAt32768(int32_t n);

//--- Parsing. Leading blanks, a sign and a "$" hexadecimal prefix are allowed;
// where said, trailing blanks are ignored. On failure the integer parsers store
// the 1-based position of the first bad character, except where said otherwise.
bool PStrToInt(const unsigned char* text, int32_t& value);
bool PStrToLongInt(const unsigned char* text, int32_t& value);
bool ParseLong(const unsigned char* text, int32_t& value);
// A value outside 0..65535 fails (value 0): it is never wrapped.
bool PStrToWord(const unsigned char* text, uint16_t& value);
bool PStrToFloat(const unsigned char* text, long double& value);
bool TryParseInt(const unsigned char* text, int32_t& value);  // strict; 0 on failure
int16_t ParseShortOrMinus1(const unsigned char* text);         // -1 when invalid or out of range
int32_t ParseLongLoose(const unsigned char* text);             // what was read, valid or not
bool ParseRoundedInt64(const unsigned char* text, int64_t& value);

//--- Number texts
void IntToText(int32_t n, PStr& text);
void IntToGroupedText(int32_t n, PStr& text);  // "," between groups, whatever the locale
void WordToDecimalText(uint32_t n, PStr& text);  // 8 and 35 in the halves give "8.035"
// The general number text: width 255 means no width; minDecimals 255 means 0 and
// maxDecimals 255 means 6; padMode 2 pads with zeros.
void FormatNumber(int width, int minDecimals, int maxDecimals, PStr& text, bool separators,
                  int padMode, long double x);
void FormatNumberGrouped(PStr& text, long double x);
void FormatNumberPlain(PStr& text, long double x);
char GetThousandsSep();
void SetThousandsSep(char separator);  // start-up reads the locale's
void RemoveThousandsSep(PStr& text);
void RemoveGroupingChars(PStr& text);
void NumberTextIntPart(const unsigned char* text, PStr& result);
void WordToHex(uint16_t n, PStr& text);
void LongToHex(uint32_t n, PStr& text);
void LongToHex2(uint32_t n, PStr& text);

//--- Texts of sums, quantities and prices by the user's number format
// The 40-byte number-format record of the configuration file.
struct TNumberFormatSettings {
  uint16_t switches = 0x001D;  // offset 0: kNf* bits
  uint16_t sumDigits = 12;     // offset 2: digits of the sum field (low byte counts)
  uint16_t qtyDigits = 10;     // offset 4: digits of quantities
  uint16_t priceDecimals = 6;  // offset 6: decimals of prices
  uint8_t rest[32] = {};       // offsets 8-39: kept for the settings notebook
};
constexpr uint16_t kNfSepInSums = 0x01;
constexpr uint16_t kNfSepInAmounts = 0x02;
constexpr uint16_t kNfZeroAsDash = 0x04;
constexpr uint16_t kNfKopecks = 0x08;
constexpr uint16_t kNfNoFixedWidth = 0x10;
extern TNumberFormatSettings NumberFormatSettings;

void FormatSum(int width, int decimals, PStr& text, long double x);
void FormatAmount(int width, int decimals, char padCharacter, PStr& text, long double x);
void FormatSumOrDash(int width, int minDecimals, int maxDecimals, PStr& text, long double x);
void FormatKopecksWidth(int width, PStr& text, Kopecks kopecks);
void FormatKopecks(PStr& text, Kopecks kopecks);
int AmountDecimals();
int DecimalsForDigits(int n);
int NumberFieldWidth(int digits, int decimals);
int AmountFieldWidth();
void FormatPriceWidth(int width, PStr& text, long double price);
void FormatPrice(PStr& text, long double price);
void FormatQtyWidth(int width, PStr& text, long double quantity);
void FormatQty(PStr& text, long double quantity);
void QtyWithUnitText(const unsigned char* unit, PStr& text, long double quantity);
void QtyAndPriceText(const unsigned char* unit, PStr& text, long double price,
                     long double quantity);
void QtyPriceText(const unsigned char* unit, PStr& text, Kopecks sum, long double quantity);
void FloatErrorText(char* buffer);  // buffer of at least 256 bytes, or nil

//--- Windows regional settings and texts for spreadsheet programs
char GetIntlDecimal();
char GetIntlDateSep();
void NumberTextForSpreadsheet(PStr& text);
void DateTextForSpreadsheet(PStr& text);
void TextAsSpreadsheetFormula(PStr& text);

//--- Fixed-pattern scanner: "%d" 16-bit (2 bytes, -1 when invalid), "%i" strict
// 32-bit, "%l" loose 32-bit (4 bytes each), "%s" a whole PStr (256 bytes), "%%"
// a literal "%". The fields are stored one after another in buffer.
bool ScanFormat(const unsigned char* pattern, const unsigned char* text, void* buffer);
