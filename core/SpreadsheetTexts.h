#pragma once
// Texts for spreadsheet programs with the regional separators given: a long
// export reads them once, as each reading is a look-up in the settings.
#include "core/PStr.h"

struct TSpreadsheetSeparators {
  char Decimal = '.', Date = '.';
};
TSpreadsheetSeparators SpreadsheetSeparators();
void NumberTextForSpreadsheet(PStr& text, char decimal);
void DateTextForSpreadsheet(PStr& text, char dateSeparator);
