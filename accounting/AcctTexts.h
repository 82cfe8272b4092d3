#pragma once
// The accounting rules and texts that the journal, the dialogs, the reports and
// the blank language share: whether an entry between two accounts is allowed,
// the quantity and price an entry takes from its accounts, the names of account
// sides and kinds, captions, and the grid cell texts of dates, numbers, sums,
// quantities and prices.
#include <cstdint>

#include "core/Dates.h"
#include "core/Numbers.h"
#include "core/PStr.h"

class TListNode;
class TTaggedStrNode;
class TScetRec;

// Cell tag bits that the table grids read.
constexpr int32_t kCellRightAligned = 0x20000;
constexpr int32_t kCellNegative = 0x200000;

//--- Accounts and entries
// True when an entry from debit to credit is allowed (text empty); false with an
// empty text when an account is missing, else with the reason cut to maximum.
bool CheckProvScets(TScetRec* debit, TScetRec* credit, PStr& text, int maximum);
// The unit, price and fixed-price account an entry between the two takes; true
// when either keeps quantities. A fixed price wins; of two, the credit account's.
bool GetProvQtyInfo(TScetRec* debit, TScetRec* credit, PStr& unit, double& price, bool& fixed, PStr& code);
void ScetSideName(const TScetRec* account, PStr& text);
void ScetKindName(const TScetRec* account, PStr& text);

//--- Captions and cell texts
void BalanceDateCaption(DayNum date, PStr& text);
void DateDocCellText(DayNum date, const unsigned char* document, PStr& text);
void NumberWorkPlaceCellText(int32_t number, int workPlace, PStr& text);
void TextOnOneLine(const unsigned char* text, PStr& result);
// Each gives a new node in front of next, tagged tag + kCellRightAligned, and
// kCellNegative as each says; nil when it cannot be made.
TTaggedStrNode* SumCell(int32_t tag, TListNode* next, Kopecks sum);
TTaggedStrNode* QtyCell(int32_t tag, TListNode* next, double quantity);
TTaggedStrNode* PriceCell(int32_t tag, TListNode* next, double quantity, Kopecks sum);
TTaggedStrNode* QtyPriceCell(const unsigned char* unit, int32_t tag, TListNode* next, double quantity, Kopecks sum);
TTaggedStrNode* SumQtyPriceCell(const unsigned char* unit, int32_t tag, TListNode* next, double quantity,
                                Kopecks sum);
