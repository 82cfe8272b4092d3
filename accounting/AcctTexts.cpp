/*
 * Turns dates, sums, quantities and account properties into short texts and grid nodes, and
 * decides which two accounts may meet in one entry. The cell functions format into a local PStr
 * and pass it to Cell, which adds the tag bits and links the node before next, so a row is built
 * from its last cell to its first. The journal's display flags are read again at each call, so a
 * changed setting takes effect in the next cell built.
 */
#include "accounting/AcctTexts.h"

#include <string>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"

namespace {

constexpr uint16_t kMixedBalanceEntry = 14208;  // "Недопустимая проводка между балансовым ..."
constexpr uint16_t kFixedPricesDiffer = 14209;  // "Счета %s и %s имеют различную фиксированную цену"
constexpr uint16_t kSideNames = 14006;          // "З/Б", "Акт", "Пас", "А/П"
constexpr uint16_t kSumKind = 14010;            // "Суммов"
constexpr uint16_t kFixedPriceKind = 14012;     // "КС ФЦ"
constexpr uint16_t kAveragePriceKind = 14013;   // "КС СЦ"
constexpr uint16_t kWorkPlaceWord = 14221;      // "рм"
constexpr uint16_t kOnDateWord = 14476;         // "На"
constexpr int kCellTextMax = 63;
constexpr int kUnitMax = 3;

// Journal display flags: a second line under the date and under the number.
constexpr uint16_t kShowDocument = 0x0002;
constexpr uint16_t kShowWorkPlace = 0x0004;

uint16_t JournalFlags() { return SettingsWord(JournalSettingsBlock, kJournalFlagsByte); }

// Shortens by lowering the length byte alone. A negative maximum gives an empty text, and one
// above the length changes nothing.
void Cut(PStr& text, int maximum) {
  if (text.b[0] > maximum) text.b[0] = static_cast<unsigned char>(maximum < 0 ? 0 : maximum);
}

void Add(PStr& text, std::string_view tail) { PStrAppendMax(text, 255, PStr(tail)); }

void UnitOf(const unsigned char* unit, PStr& out) {
  out = PStr(unit ? std::string_view(reinterpret_cast<const char*>(unit + 1), unit[0]) : std::string_view());
  Cut(out, kUnitMax);
}

// The bits are added, not or-ed, so tag must come without them: tag 5 with a negative value gives
// 0x220005.
TTaggedStrNode* Cell(const PStr& text, int32_t tag, TListNode* next, bool negative) {
  return NewTaggedStrNode(text, tag + kCellRightAligned + (negative ? kCellNegative : 0), next);
}

}  // namespace

//--- Accounts and entries

bool CheckProvScets(TScetRec* debit, TScetRec* credit, PStr& text, int maximum) {
  text = PStr();
  if (!debit || !credit) return false;
  // Two accounts with side 0 may meet, and so may two with other sides; only a mixed pair is
  // refused. This test comes before the price test, so a pair failing both reports the mix.
  bool debitOff = GetScetSide(debit) == 0, creditOff = GetScetSide(credit) == 0;
  if (debitOff != creditOff) {
    PStr pattern;
    PStrFromResId(kMixedBalanceEntry, pattern);
    FormatPStr2(pattern, debit->Code, credit->Code, text);
  } else if (HasFixedPrice(debit) && HasFixedPrice(credit) && GetFixedPrice(debit) != GetFixedPrice(credit)) {
    PStr pattern;
    PStrFromResId(kFixedPricesDiffer, pattern);
    FormatPStr2(pattern, debit->Code, credit->Code, text);
  } else {
    return true;
  }
  Cut(text, maximum);
  return false;
}

bool GetProvQtyInfo(TScetRec* debit, TScetRec* credit, PStr& unit, double& price, bool& fixed, PStr& code) {
  unit = PStr();
  price = 0;
  fixed = false;
  code = PStr();
  bool any = false;
  // The debit account goes first, so the credit account overwrites what it left. With a fixed 10
  // on debit and an average 12 on credit, the price stays 10 with the debit's code; with both
  // fixed at 10 and 12, it becomes 12 with the credit's code. Without a fixed price the code stays
  // empty.
  for (TScetRec* account : {debit, credit}) {
    if (!account || !(account->Flags & sfQuantity)) continue;
    any = true;
    if (HasFixedPrice(account)) {
      price = GetFixedPrice(account);
      fixed = true;
      code = account->Code;
    } else if (!fixed) {
      price = GetOstPrice(account);
    }
    // Chosen apart from the price: the credit's unit replaces the debit's even when the fixed
    // price came from the debit, but an empty unit replaces nothing.
    if (account->Unit.Len() > 0) UnitOf(account->Unit, unit);
  }
  return any;
}

// The names lie in consecutive resources in the order of the sides, so side 2 reads 14008.
void ScetSideName(const TScetRec* account, PStr& text) {
  text = PStr();
  if (account) PStrFromResId(static_cast<uint16_t>(kSideNames + GetScetSide(account)), text);
}

void ScetKindName(const TScetRec* account, PStr& text) {
  text = PStr();
  if (!account) return;
  uint16_t id = !(account->Flags & sfQuantity) ? kSumKind : account->PriceKind == 1 ? kFixedPriceKind
                                                                                    : kAveragePriceKind;
  PStrFromResId(id, text);
}

//--- Captions and cell texts

void BalanceDateCaption(DayNum date, PStr& text) {
  PStr day;
  PStrFromResId(kOnDateWord, text);
  DayNumToText(date, day);
  Add(text, " ");
  Add(text, day.View());
}

void DateDocCellText(DayNum date, const unsigned char* document, PStr& text) {
  DayNumToText(date, text);
  Cut(text, kCellTextMax);
  if ((JournalFlags() & kShowDocument) && document && document[0]) {
    Add(text, "\r");
    PStrAppendMax(text, 255, document);
    // Date, line break and document share the 63 characters, so a long document loses its end and
    // the date stays whole.
    Cut(text, kCellTextMax);
  }
}

void NumberWorkPlaceCellText(int32_t number, int workPlace, PStr& text) {
  text = PStr(std::to_string(number));
  if (JournalFlags() & kShowWorkPlace) {
    Add(text, "\r");
    Add(text, trw::UiText(kWorkPlaceWord));
    Add(text, std::to_string(workPlace));
  }
  Cut(text, kCellTextMax);
}

void TextOnOneLine(const unsigned char* text, PStr& result) {
  // Working on a copy lets text and result be the same string. The length is kept: a "\r\n" pair
  // becomes two spaces.
  PStr copy(text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view());
  for (int i = 1; i <= copy.Len(); ++i)
    if (copy.b[i] == '\n' || copy.b[i] == '\r') copy.b[i] = ' ';
  result = copy;
}

TTaggedStrNode* SumCell(int32_t tag, TListNode* next, Kopecks sum) {
  PStr text;
  FormatKopecks(text, sum);
  return Cell(text, tag, next, sum < 0);
}

TTaggedStrNode* QtyCell(int32_t tag, TListNode* next, double quantity) {
  PStr text("-");
  if (!IsZeroAmount(quantity)) FormatQty(text, quantity);
  return Cell(text, tag, next, quantity < 0);
}

TTaggedStrNode* PriceCell(int32_t tag, TListNode* next, double quantity, Kopecks sum) {
  PStr text;
  double price = PriceFromSum(quantity, sum);
  // A zero price leaves the cell empty, where QtyCell shows a dash for a zero quantity.
  if (price != 0) FormatPrice(text, price);
  return Cell(text, tag, next, false);
}

TTaggedStrNode* QtyPriceCell(const unsigned char* unit, int32_t tag, TListNode* next, double quantity, Kopecks sum) {
  PStr shortUnit, text;
  UnitOf(unit, shortUnit);
  QtyPriceText(shortUnit, text, sum, quantity);
  return Cell(text, tag, next, quantity < 0);
}

TTaggedStrNode* SumQtyPriceCell(const unsigned char* unit, int32_t tag, TListNode* next, double quantity,
                                Kopecks sum) {
  PStr shortUnit, text, qtyPrice;
  UnitOf(unit, shortUnit);
  FormatKopecks(text, sum);
  QtyPriceText(shortUnit, qtyPrice, sum, quantity);
  Add(text, "\r");
  Add(text, qtyPrice.View());
  // Either value marks the whole cell: a sum of 500 with a quantity of -2 is tagged negative.
  return Cell(text, tag, next, sum < 0 || quantity < 0);
}
