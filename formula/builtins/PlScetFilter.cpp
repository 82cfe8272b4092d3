// The chart-of-accounts filter, its matching rule, its program-wide instance
// and the language object ТИП_ФИЛЬТР_ПС over it.
#include "formula/builtins/PlScetFilter.h"

#include <cmath>
#include <memory>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/FilterFiles.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {
// The program-wide filter starts with star patterns, no choices and no bounds. Its switch is kept
// apart, so the filter's contents can be replaced or reset without turning filtering on or off.
TPlScetFilter gFilter;
bool gFilterOn = false;

// A tri-state against a property: 0 passes, 1 needs it, 2 needs its absence.
bool ChoicePasses(uint8_t choice, bool has) {
  // Values above 2 satisfy none of the three cases and reject the account, so stored choices must
  // stay within 0 to 2.
  return choice == 0 || (choice == 1 && has) || (choice == 2 && !has);
}

// An inverted pair counts as no range: 500 to 100 filters nothing. One open end still leaves the
// range active, as the sentinel is then just a very distant bound.
template <class T>
bool RangeActive(T low, T high, T lowNone, T highNone) {
  return low <= high && !(low == lowNone && high == highNone);
}

// An empty pattern passes like a star, so clearing a pattern field doesn't hide every account.
bool PatternPasses(const PStr& pattern, const PStr& text, bool ignoreCase) {
  if (pattern.Len() == 0 || IsStarOnly(pattern.b)) return true;
  return TextMatchesMasks(text.b, pattern.b, ignoreCase);
}
}  // namespace

TPlScetFilter& GetPlScetFilter() { return gFilter; }
void SetPlScetFilterOn(bool on) { gFilterOn = on; }
bool IsPlScetFilterOn() { return gFilterOn; }
void ResetPlScetFilter(TPlScetFilter& filter) { filter = TPlScetFilter(); }

// Tests are joined by "and", and the first failure rejects the account. A property the account
// lacks, such as a fixed price or a quantity, is not held against it by that property's range or
// pattern; only the tri-state choices can demand it.
bool PlScetFilterMatches(const TPlScetFilter& f, TScetRec* a) {
  if (!a) return false;
  // This exit comes before every other test, so with LastLevel at 0 a group account passes even
  // when its code or price wouldn't match.
  if (!f.LastLevel && (a->Flags & sfGroup)) return true;
  // The order must follow the kPs constants, because the loop below pairs marks with choices by
  // index. The fixed-price mark comes from PriceKind, the others from bits of Flags.
  const bool marks[kPsChoices] = {(a->Flags & 1) != 0,          (a->Flags & 2) != 0,
                                  (a->Flags & sfAnalytic) != 0, a->PriceKind == 1,
                                  (a->Flags & sfQuantity) != 0, (a->Flags & sfCollapsed) != 0};
  for (int i = 0; i < kPsChoices; ++i)
    if (!ChoicePasses(f.Choice[i], marks[i])) return false;
  if (HasFixedPrice(a) && RangeActive(f.PriceLow, f.PriceHigh, kFilterLowNone, kFilterHighNone)) {
    // Price bounds are in hundredths, so a fixed price of 12.50 is compared as 1250.
    double price = a->FixedPrice * 100;
    if (price < f.PriceLow || price > f.PriceHigh) return false;
  }
  bool sumRange = RangeActive(f.SumLow, f.SumHigh, kFilterSumLowNone, kFilterSumHighNone);
  bool qtyRange = RangeActive(f.QtyLow, f.QtyHigh, kFilterLowNone, kFilterHighNone);
  // The balance is fetched only when a sum or quantity range is active.
  if (sumRange || qtyRange) {
    TOstValues ost;
    // An account whose balance can't be obtained is judged as having a zero one: a range from 100
    // up rejects it, one from -100 to 100 lets it pass.
    if (!GetScetOst(a, ost)) ost = TOstValues();
    if (sumRange && (ost.Sum < f.SumLow || ost.Sum > f.SumHigh)) return false;
    if (qtyRange && (a->Flags & sfQuantity) && (ost.Qty < f.QtyLow || ost.Qty > f.QtyHigh)) return false;
  }
  bool ignoreCase = f.IgnoreCase == 1;
  if (!PatternPasses(f.Code, a->Code, ignoreCase)) return false;
  if (!PatternPasses(f.Name, a->Name, ignoreCase)) return false;
  if ((a->Flags & sfQuantity) && !PatternPasses(f.Units, a->Unit, ignoreCase)) return false;
  return true;
}

bool PlScetFilterPasses(TScetRec* account) { return !gFilterOn || PlScetFilterMatches(gFilter, account); }

std::string PlScetFilterFileName(const std::string& name) {
  std::string full = name.empty() ? std::string("*") : name;
  // The extension is added before the path test, so absolute names receive it too; a name with
  // another extension keeps its own.
  if (!HasExtension(full)) full += ".FPS";
  return IsAbsolutePath(full) ? full : JoinDirFile(GetFiltersDir(), full);
}

// False means either that the dialog was not accepted or that no dialog hook is installed; callers
// can't tell which.
bool EditPlScetFilter(TUiObject* owner, TPlScetFilter& filter) {
  const TAccountDialogHooks& hooks = AccountDialogHooks();
  return hooks.EditPlScetFilter && hooks.EditPlScetFilter(owner, filter);
}

namespace {

// These names are the link between the object and the filter: both conversion functions look
// members up by the same strings, so a rename must be made in all of them. The choices are held as
// text, not as logical values.
const TMemberDef kFilterMembers[] = {
    {"код"_ru, kTypeString},        {"название"_ru, kTypeString}, {"единицы"_ru, kTypeString},
    {"акт"_ru, kTypeString},        {"пас"_ru, kTypeString},      {"аналит"_ru, kTypeString},
    {"исп_фц"_ru, kTypeString},     {"кол"_ru, kTypeString},      {"св_сальдо"_ru, kTypeString},
    {"цена1"_ru, kTypeNumber},      {"цена2"_ru, kTypeNumber},    {"ост1"_ru, kTypeNumber},
    {"ост2"_ru, kTypeNumber},       {"колост1"_ru, kTypeNumber},  {"колост2"_ru, kTypeNumber},
    {"разл_регистр"_ru, kTypeLogical}, {"посл_уровень"_ru, kTypeLogical},
};
// The members of the six choices, in the filter's order.
const char* const kChoiceMembers[kPsChoices] = {"акт"_ru,    "пас"_ru, "аналит"_ru,
                                                "исп_фц"_ru, "кол"_ru, "св_сальдо"_ru};

std::string ChoiceText(uint8_t c) { return c == 1 ? "+" : c == 2 ? "-" : "*"; }
// Text other than "+" or "-" becomes 0, so a mistyped choice sets no condition.
uint8_t ChoiceOf(const std::string& t) { return t == "+" ? 1 : t == "-" ? 2 : 0; }

// The sentinel is tested first; otherwise an open end would show up as an enormous amount instead
// of 0.
long double HundredthsBound(double v, double none) { return v == none ? 0 : KopecksToAmount(Kopecks(std::llround(v))); }

// Writes the filter into the object's members, with open ends shown as 0. Sums and prices are
// converted from hundredths to amounts, while quantities go over unscaled. Writing stops at the
// first member that fails, leaving the earlier ones already changed.
bool FilterToObject(const TPlScetFilter& f, TFormulaObject& o) {
  bool ok = SetMemberText(o, "код"_ru, std::string(f.Code.View())) &&
            SetMemberText(o, "название"_ru, std::string(f.Name.View())) &&
            SetMemberText(o, "единицы"_ru, std::string(f.Units.View()));
  for (int i = 0; i < kPsChoices; ++i) ok = ok && SetMemberText(o, kChoiceMembers[i], ChoiceText(f.Choice[i]));
  return ok && SetMemberNumber(o, "ост1"_ru, f.SumLow == kFilterSumLowNone ? 0 : KopecksToAmount(f.SumLow)) &&
         SetMemberNumber(o, "ост2"_ru, f.SumHigh == kFilterSumHighNone ? 0 : KopecksToAmount(f.SumHigh)) &&
         SetMemberNumber(o, "колост1"_ru, f.QtyLow == kFilterLowNone ? 0 : f.QtyLow) &&
         SetMemberNumber(o, "колост2"_ru, f.QtyHigh == kFilterHighNone ? 0 : f.QtyHigh) &&
         SetMemberNumber(o, "цена1"_ru, HundredthsBound(f.PriceLow, kFilterLowNone)) &&
         SetMemberNumber(o, "цена2"_ru, HundredthsBound(f.PriceHigh, kFilterHighNone)) &&
         SetMemberLogical(o, "разл_регистр"_ru, f.IgnoreCase == 1) &&
         SetMemberLogical(o, "посл_уровень"_ru, f.LastLevel != 0);
}

// A bound pair from members: both 0 is no range; a single 0 that would turn
// the pair round is the open end the member could not hold.
template <class T>
void OpenEnds(T& low, T& high, T lowNone, T highNone) {
  // The pair 100 and 0 becomes 100 and up, and 0 and -50 becomes anything up to -50. The pair 0
  // and 100 stays as it is, with 0 as a real lower bound.
  if (low == 0 && high == 0) low = lowNone, high = highNone;
  else if (high == 0 && low > 0) high = highNone;
  else if (low == 0 && high < 0) low = lowNone;
}

void ObjectToFilter(const TFormulaObject& o, TPlScetFilter& f) {
  f.Code = PStr(MemberText(o, "код"_ru));
  f.Name = PStr(MemberText(o, "название"_ru));
  f.Units = PStr(MemberText(o, "единицы"_ru));
  for (int i = 0; i < kPsChoices; ++i) f.Choice[i] = ChoiceOf(MemberText(o, kChoiceMembers[i]));
  // Amounts are rounded to whole hundredths before OpenEnds runs, so a bound too small to survive
  // rounding counts as 0 there.
  f.SumLow = RoundKopecks(MemberNumber(o, "ост1"_ru));
  f.SumHigh = RoundKopecks(MemberNumber(o, "ост2"_ru));
  OpenEnds(f.SumLow, f.SumHigh, kFilterSumLowNone, kFilterSumHighNone);
  f.QtyLow = double(MemberNumber(o, "колост1"_ru));
  f.QtyHigh = double(MemberNumber(o, "колост2"_ru));
  OpenEnds(f.QtyLow, f.QtyHigh, kFilterLowNone, kFilterHighNone);
  f.PriceLow = double(RoundKopecks(MemberNumber(o, "цена1"_ru)));
  f.PriceHigh = double(RoundKopecks(MemberNumber(o, "цена2"_ru)));
  OpenEnds(f.PriceLow, f.PriceHigh, kFilterLowNone, kFilterHighNone);
  f.IgnoreCase = MemberLogical(o, "разл_регистр"_ru) ? 1 : 0;
  f.LastLevel = MemberLogical(o, "посл_уровень"_ru) ? 1 : 0;
}

class TPlScetFilterObject : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  bool DefineFields() override { return DefineMembers(*this, kFilterMembers); }
  // Clearing writes a default filter rather than blanks, so the patterns become "*" and the
  // choices "*".
  bool ClearFields() override { return FilterToObject(TPlScetFilter(), *this); }
  // Translates the language's method numbers into the positions CallMethod switches on; the two
  // switches must be changed together. An unknown number gives 0, which CallMethod refuses.
  int MethodIndex(int32_t number) override {
    switch (number) {
      case 1: return 1;
      case 2: return 2;
      case 8: return 3;
      case 24: return 4;
      default: return 0;
    }
  }
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override {
    switch (position) {
      case 1: {
        auto* r = static_cast<TFilterNameArgs*>(args);
        // Called without a name, the method copies the program-wide filter into this object; with
        // a name it reads a filter file.
        if (!r || r->noArgument) return FilterToObject(gFilter, *this);
        // The name is length-prefixed: its first byte holds the length and the characters follow.
        return ReadFilterObjectFile(this, PlScetFilterFileName(std::string(reinterpret_cast<char*>(r->name + 1), r->name[0])));
      }
      case 2: {
        auto* name = static_cast<const unsigned char*>(args);
        std::string text = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
        return WriteFilterObjectFile(this, PlScetFilterFileName(text));
      }
      case 3: {
        // The dialog edits a local copy, so the object's members change only after it is accepted.
        // A dialog that isn't accepted is still a completed call, with false as its result.
        TPlScetFilter f;
        ObjectToFilter(*this, f);
        bool ok = EditPlScetFilter(module ? GetLiveDialogParent(module) : nullptr, f);
        if (ok && !FilterToObject(f, *this)) return false;
        return SetResultLogical(result, ok);
      }
      case 4:
        // The switch stays as it is; the chart window reads the filter when it refreshes.
        ObjectToFilter(*this, gFilter);
        return true;
      default:
        return false;
    }
  }
};

TFormulaObject* MakeFilterObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TPlScetFilterObject>(name, type);
}

}  // namespace

// The file is read through a temporary language object, so this function and the object's own
// methods share one format. The caller's filter is left untouched if reading fails. The name is
// used as given, without the folder and extension rules of PlScetFilterFileName.
bool LoadPlScetFilterFile(const std::string& name, TPlScetFilter& filter) {
  std::unique_ptr<TFormulaObject> o(MakeFilterObject(PStr(), kTypePlScetFilter));
  if (!o || !ReadFilterObjectFile(o.get(), name)) return false;
  ObjectToFilter(*o, filter);
  return true;
}

bool SavePlScetFilterFile(const std::string& name, const TPlScetFilter& filter) {
  std::unique_ptr<TFormulaObject> o(MakeFilterObject(PStr(), kTypePlScetFilter));
  // The order matters: the members must be filled before the object is written, and a failed
  // conversion stops the write from being attempted.
  return o && FilterToObject(filter, *o) && WriteFilterObjectFile(o.get(), name);
}

void builtins::RegisterPlScetFilterObject() { RegisterObjectType(kTypePlScetFilter, MakeFilterObject); }
