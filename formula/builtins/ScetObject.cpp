// The account object of programs (ТИП_СЧЕТ): one account of the chart with
// its initial balance, read by code, changed through its members and written
// back through the chart's own save.
#include <cstring>
#include <memory>
#include <string>

#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "core/Numbers.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "formula/builtins/AccountLang.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// The transfer routines find members by these exact names, so a renamed or added member must be
// changed here and in RecordsToMembers and MembersToRecords, or in kFlagMembers.
const TMemberDef kScetMembers[] = {
    {"название"_ru, kTypeString}, {"код"_ru, kTypeString},      {"ост_сум"_ru, kTypeNumber},
    {"ост_кол"_ru, kTypeNumber},  {"фикс_цена"_ru, kTypeNumber}, {"единицы"_ru, kTypeString},
    {"акт"_ru, kTypeLogical},     {"пас"_ru, kTypeLogical},      {"кол"_ru, kTypeLogical},
    {"исп_фц"_ru, kTypeLogical},  {"св_сальдо"_ru, kTypeLogical}, {"аналит"_ru, kTypeLogical},
};

// The flag bits that members set and clear one to one.
struct TFlagMember {
  const char* name;
  uint16_t bit;
};
// Both transfer directions walk this table, so a new flag needs a row here and a logical member
// above. исп_фц is not among them, because it follows the price kind and not a single flag bit.
const TFlagMember kFlagMembers[] = {{"акт"_ru, 1},         {"пас"_ru, 2},          {"кол"_ru, sfQuantity},
                                    {"св_сальдо"_ru, sfCollapsed}, {"аналит"_ru, sfAnalytic}};

// Holds the account twice: as members, which programs see and change, and as two owned records,
// which the chart works with. Reading copies records to members; writing and editing first copy
// members to records, so the members are what counts between calls.
class TScetObject : public TFormulaObject {
 public:
  TScetRec* Account = nullptr;  // owned
  TOstRec* Balance = nullptr;   // owned

  using TFormulaObject::TFormulaObject;
  ~TScetObject() override { FreeRecords(); }

  bool DefineFields() override { return DefineMembers(*this, kScetMembers); }
  bool ClearFields() override {
    FreeRecords();
    return TFormulaObject::ClearFields();
  }
  // Turns the language's method number into the position that CallMethod switches on. Number 8
  // becomes 3, which is the dialog. Unlisted numbers give 0, which CallMethod refuses.
  int MethodIndex(int32_t number) override {
    switch (number) {
      case 1: return 1;
      case 2: return 2;
      case 8: return 3;
      case 10: return 4;
      case 11: return 5;
      case 12: return 6;
      default: return 0;
    }
  }
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;

 private:
  void FreeRecords() {
    delete Account;
    delete Balance;
    Account = nullptr;
    Balance = nullptr;
  }
  std::string Code() const { return MemberText(*this, "код"_ru); }
  bool RecordsToMembers();
  bool MembersToRecords();
  bool Read(TModuleBase* module, const unsigned char* code);
  bool Write(TModuleBase* module, bool ask);
  bool Edit(TModuleBase* module, bool& confirmed);
};

// Needs both records. The first member that cannot be set ends the copying, so after a failure the
// members may be partly new.
bool TScetObject::RecordsToMembers() {
  if (!Account || !Balance) return false;
  bool ok = SetMemberText(*this, "название"_ru, std::string(Account->Name.View())) &&
            SetMemberText(*this, "код"_ru, std::string(Account->Code.View())) &&
            SetMemberNumber(*this, "ост_сум"_ru, KopecksToAmount(Balance->Sum)) &&
            SetMemberNumber(*this, "ост_кол"_ru, Balance->Qty) &&
            SetMemberNumber(*this, "фикс_цена"_ru, Account->FixedPrice) &&
            SetMemberText(*this, "единицы"_ru, std::string(Account->Unit.View())) &&
            SetMemberLogical(*this, "исп_фц"_ru, HasFixedPrice(Account));
  for (const TFlagMember& f : kFlagMembers) ok = ok && SetMemberLogical(*this, f.name, (Account->Flags & f.bit) != 0);
  return ok;
}

// Creates whichever record is missing, then overwrites it from the members. Texts are cut to 200
// characters for the name, 50 for the code and 3 for the unit.
bool TScetObject::MembersToRecords() {
  if (!Account) {
    Account = NewScetRec(PStr(), 0, PStr());
    if (!Account) {
      ReportRunErrorNoModule(PStr("Ошибка создания нового счета"_ru));
      return false;
    }
  }
  std::string name = MemberText(*this, "название"_ru), code = Code();
  Account->Name = PStr(name.substr(0, 200));
  Account->Code = PStr(code.substr(0, 50));
  // A balance read for another code stays with that code.
  if (Balance && Balance->Code.View() != Account->Code.View()) {
    delete Balance;
    Balance = nullptr;
  }
  if (!Balance) {
    Balance = GetOstRec(Account);
    if (!Balance) {
      ReportRunErrorNoModule(PStr("Ошибка создания нового счета"_ru));
      return false;
    }
  }
  Balance->Sum = RoundKopecks(MemberNumber(*this, "ост_сум"_ru));
  double qty = RoundQty(double(MemberNumber(*this, "ост_кол"_ru)));
  Balance->Qty = qty;
  // A quantity other than zero marks the balance as one with quantity. Zero leaves the kind as it
  // was.
  if (qty != 0) Balance->Kind = kOstQty;
  Account->FixedPrice = double(MemberNumber(*this, "фикс_цена"_ru));
  Account->Unit = PStr(MemberText(*this, "единицы"_ru).substr(0, 3));
  for (const TFlagMember& f : kFlagMembers) {
    // Only the listed bits are touched. With flags 3 and акт switched off, 3 & ~1 leaves 2, so пас
    // keeps its bit.
    if (MemberLogical(*this, f.name)) Account->Flags |= f.bit;
    else Account->Flags &= uint16_t(~f.bit);
  }
  if (MemberLogical(*this, "исп_фц"_ru)) Account->PriceKind = 1;
  return true;
}

// The old records go first. If no account is found, the object is left without records, while its
// members still show their earlier values.
bool TScetObject::Read(TModuleBase* module, const unsigned char* code) {
  FreeRecords();
  PStr expanded;
  ExpandScetCode(module, code, expanded);
  Account = FindScetIfAny(expanded);
  if (!Account) {
    ReportScetNotFound(module, expanded);
    return false;
  }
  Balance = GetOstRec(Account);
  return RecordsToMembers();
}

bool TScetObject::Write(TModuleBase* module, bool ask) {
  // The account record is dropped so that MembersToRecords builds it anew from the members. The
  // balance is kept and is replaced only if the code has changed.
  delete Account;
  Account = nullptr;
  if (!MembersToRecords()) return false;
  if (StoreScetFromProgram(module, Account, Balance, ask)) return true;
  if (!ask) return true;
  RunError(module, "Ошибка записи счета"_ru);
  return false;
}

bool TScetObject::Edit(TModuleBase* module, bool& confirmed) {
  confirmed = false;
  if (!MembersToRecords()) return false;
  const TAccountDialogHooks& hooks = AccountDialogHooks();
  TUiObject* owner = module ? GetLiveDialogParent(module) : nullptr;
  // No dialog installed, or one that was cancelled, is not an error: the method succeeds and
  // confirmed stays false.
  if (!hooks.EditScet || !hooks.EditScet(owner, Account, Balance)) return true;
  // The dialog only edits: the account it confirmed is stored here.
  if (!StoreScetFromProgram(module, Account, Balance, false)) {
    RunError(module, "Ошибка записи счета"_ru);
    return false;
  }
  confirmed = true;
  // Brings what was changed in the dialog back into the members, which still hold the values from
  // before it.
  return RecordsToMembers();
}

bool TScetObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  switch (position) {
    case 1:
      return args && Read(module, static_cast<const unsigned char*>(args));
    case 2:
      // A missing argument counts as 0, so the account is written without asking.
      return Write(module, args && *static_cast<const uint8_t*>(args));
    case 3: {
      bool confirmed = false;
      return Edit(module, confirmed) && SetResultLogical(result, confirmed);
    }
    case 4:
      return SetResultLogical(result, ScetExists(PStr(trw::Trim(Code()))));
    case 5: {
      std::string code = trw::Trim(Code());
      // Existence is checked first, so an unknown code gives the answer false before
      // ResolveScetArg is reached. The account that one returns is owned here and freed on
      // leaving.
      if (!ScetExists(PStr(code))) return SetResultLogical(result, false);
      std::unique_ptr<TScetRec> a(ResolveScetArg(module, PStr(code), true));
      return a && SetResultLogical(result, a->HasChildren());
    }
    case 6:
      // One more than ScetCodeLevels counts: where it gives 1, the program gets 2.
      return SetResultNumber(result, ScetCodeLevels(PStr(trw::Trim(Code()))) + 1);
    default:
      return false;
  }
}

TFormulaObject* MakeScetObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TScetObject>(name, type);
}

}  // namespace

void builtins::RegisterScetObject() { RegisterObjectType(kTypeScet, MakeScetObject); }
