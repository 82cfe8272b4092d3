// The operation filter object of programs and the filter files it reads and writes.
#include "formula/builtins/FilterObject.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "accounting/THozOpFilter.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "database/Users.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FilterFiles.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "formula/builtins/HozOpMembers.h"
#include "formula/builtins/HozOpObjects.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// In the order they are defined.
const TMemberDef kMembers[] = {
    {"место"_ru, kTypeString},       {"документ"_ru, kTypeString},  {"дата"_ru, kTypeString},
    {"содержание"_ru, kTypeString},  {"корр"_ru, kTypeString},      {"кредит"_ru, kTypeString},
    {"дебет"_ru, kTypeString},       {"дата1"_ru, kTypeDate},       {"дата2"_ru, kTypeDate},
    {"номер1"_ru, kTypeNumber},      {"номер2"_ru, kTypeNumber},    {"сумма2"_ru, kTypeNumber},
    {"сумма1"_ru, kTypeNumber},      {"разл_регистр"_ru, kTypeLogical}, {"исключать"_ru, kTypeLogical},
    {"действ_отч"_ru, kTypeLogical}, {"исп_период"_ru, kTypeLogical}, {"реж_выкл"_ru, kTypeNumber},
};

// Changes one flag and leaves the others alone: flags 5 with bit 4 off give 1.
uint8_t SetBit(uint8_t flags, uint8_t bit, bool on) { return on ? uint8_t(flags | bit) : uint8_t(flags & ~bit); }

}  // namespace

// An installed hook decides what an empty filter is; without one, the default-constructed value
// serves.
void ResetProgramFilter(THozOpFilter& filter) {
  if (ProgramHozOpHooks().ResetFilter) ProgramHozOpHooks().ResetFilter(filter);
  else filter = THozOpFilter();
}

// Members are addressed by their position in kMembers, here and in ObjectToHozOpFilter, so a row
// inserted in the table shifts the indexes in both. Note that the upper sum stands before the
// lower one, at 11 and 12.
void HozOpFilterToObject(const THozOpFilter& f, TFormulaObject* o) {
  SetStrMember(o, kMembers[0].name, f.WorkPlacePattern.b);
  SetStrMember(o, kMembers[1].name, f.DocumentPattern.b);
  SetStrMember(o, kMembers[2].name, f.DatePattern.b);
  SetStrMember(o, kMembers[3].name, f.ContentPattern.b);
  SetStrMember(o, kMembers[4].name, f.CorrPattern.b);
  SetStrMember(o, kMembers[5].name, f.CreditPattern.b);
  SetStrMember(o, kMembers[6].name, f.DebitPattern.b);
  SetDateMember(o, kMembers[7].name, f.DateFrom);
  SetDateMember(o, kMembers[8].name, f.DateTo);
  // Programs see a missing lower number as 0; the way back turns anything below 1 into
  // kHozNumNoFrom.
  SetNumMember(o, kMembers[9].name, f.NumberFrom < 0 ? 0 : f.NumberFrom);
  SetNumMember(o, kMembers[10].name, f.NumberTo);
  // The "no limit" marks are shown as 0 and must be tested before the conversion, or they would
  // appear as real amounts.
  SetNumMember(o, kMembers[11].name, f.SumTo == kHozSumNoTo ? 0 : KopecksToAmount(f.SumTo));
  SetNumMember(o, kMembers[12].name, f.SumFrom == kHozSumNoFrom ? 0 : KopecksToAmount(f.SumFrom));
  // The sense is reversed: the member is true when case matters, the flag is set when it does not.
  SetLogMember(o, kMembers[13].name, !(f.Flags & hfIgnoreCase));
  SetLogMember(o, kMembers[14].name, f.Flags & hfInvert);
  SetLogMember(o, kMembers[15].name, f.Flags & hfReports);
  SetLogMember(o, kMembers[16].name, f.Flags & hfDateRange);
  SetNumMember(o, kMembers[17].name, f.EntryState);
}

// Overwrites only what the object carries; other fields and flag bits of the target stay. Callers
// therefore pass a filter that already holds sensible values, either freshly reset or the live
// one.
void ObjectToHozOpFilter(const TFormulaObject* o, THozOpFilter& f) {
  f.WorkPlacePattern = StrMember(o, kMembers[0].name);
  f.DocumentPattern = StrMember(o, kMembers[1].name);
  f.DatePattern = StrMember(o, kMembers[2].name);
  f.ContentPattern = StrMember(o, kMembers[3].name);
  f.CorrPattern = StrMember(o, kMembers[4].name);
  f.CreditPattern = StrMember(o, kMembers[5].name);
  f.DebitPattern = StrMember(o, kMembers[6].name);
  f.DateFrom = DateMember(o, kMembers[7].name);
  f.DateTo = DateMember(o, kMembers[8].name);
  int32_t from = WholeNumber32(NumMember(o, kMembers[9].name));
  // A program's 0 or -3 means no lower limit, while 5 is kept as it is.
  f.NumberFrom = from < 1 ? kHozNumNoFrom : from;
  f.NumberTo = WholeNumber32(NumMember(o, kMembers[10].name));
  f.SumTo = RoundKopecks(NumMember(o, kMembers[11].name));
  f.SumFrom = RoundKopecks(NumMember(o, kMembers[12].name));
  // Two zeros stand for no sum condition, so both marks that HozOpFilterToObject showed as 0 are
  // put back together.
  if (f.SumFrom == 0 && f.SumTo == 0) {
    f.SumFrom = kHozSumNoFrom;
    f.SumTo = kHozSumNoTo;
  }
  f.Flags = SetBit(f.Flags, hfIgnoreCase, !LogMember(o, kMembers[13].name));
  f.Flags = SetBit(f.Flags, hfInvert, LogMember(o, kMembers[14].name));
  f.Flags = SetBit(f.Flags, hfReports, LogMember(o, kMembers[15].name));
  f.Flags = SetBit(f.Flags, hfDateRange, LogMember(o, kMembers[16].name));
  int32_t state = WholeNumber32(NumMember(o, kMembers[17].name));
  // The range is checked on the full integer, before narrowing: 257 cast first would become 1 and
  // pass as a valid state, whereas here it gives 0.
  f.EntryState = uint8_t(state < 0 || state > 5 ? 0 : state);
}

//--- Filter files

std::string FilterFileName(std::string_view name) {
  // An empty name is replaced by "*" before the default extension and the folder are applied.
  return JoinDirFile(GetFiltersDir(), AddDefaultExt(name.empty() ? std::string_view("*") : name, "FLT"));
}

// Takes a length-prefixed string: the first byte is the count and the text starts after it.
std::string FilterFileName(const unsigned char* name) {
  return FilterFileName(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
}

// SaveFilterFile relies on this form: a result that is still absolute means the file lies outside
// the filters folder.
std::string FilterFileNameRel(std::string_view name) {
  return PathRelativeTo(FilterFileName(name), GetFiltersDir());
}

namespace {

// A nameless temporary object, owned by the caller, lets the load and save functions use the same
// file routines as the language's own filter objects.
std::unique_ptr<TFormulaObject> NewFilterObject() {
  return std::unique_ptr<TFormulaObject>(TFormulaObject::Create<TFilterObject>(PStr().b, kTypeFilter));
}

}  // namespace

// The file is read into a temporary object first, so a failed read leaves the caller's filter
// untouched.
bool LoadFilterFile(std::string_view name, THozOpFilter& filter) {
  auto o = NewFilterObject();
  if (!o || !ReadFilterObjectFile(o.get(), FilterFileName(name))) return false;
  ObjectToHozOpFilter(o.get(), filter);
  return true;
}

// The folder is created only for names that resolve inside the filters folder; for a path
// elsewhere it must already exist.
bool SaveFilterFile(std::string_view name, const THozOpFilter& filter) {
  auto o = NewFilterObject();
  if (!o) return false;
  HozOpFilterToObject(filter, o.get());
  std::string file = FilterFileName(name);
  // The filters folder is the program's own: made when a filter is first kept in it.
  if (!IsAbsolutePath(FilterFileNameRel(name))) MakeDirPath(DirPart(file), "");
  // If the folder could not be made, the failed open is reported here as a write error.
  return WriteFilterObjectFile(o.get(), file);
}

//--- The object

bool TFilterObject::DefineFields() { return DefineMembers(*this, kMembers); }

// Cleared members get the values of a reset filter, not blanks, by the same conversion that shows
// any other filter. ReadFilterObjectFile depends on this for members a file leaves out.
bool TFilterObject::ClearFields() {
  THozOpFilter fresh;
  ResetProgramFilter(fresh);
  HozOpFilterToObject(fresh, this);
  return true;
}

// Translates the language's method numbers into the positions CallMethod switches on, with 0 for
// an unknown method. The two switches must be changed together.
int TFilterObject::MethodIndex(int32_t number) {
  switch (number) {
    case 1: return 1;
    case 2: return 2;
    case 8: return 3;
    case 24: return 4;
    default: return 0;
  }
}

// The layout behind args depends on the method: reading gets a TFilterNameArgs record, writing a
// bare length-prefixed string, and the other two do not use it.
bool TFilterObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  switch (position) {
    case 1: {  // СЧИТАТЬ [(file)]
      auto* r = static_cast<TFilterNameArgs*>(args);
      if (r->noArgument) {
        // Without a file name the members are taken from the program's current operations filter,
        // and the call fails if there is none.
        if (!HozOpFilter) return false;
        HozOpFilterToObject(*HozOpFilter, this);
        return true;
      }
      return ReadFilterObjectFile(this, FilterFileName(r->name));
    }
    case 2:  // ЗАПИСАТЬ (file)
      return WriteFilterObjectFile(this, FilterFileName(static_cast<const unsigned char*>(args)));
    case 3: {  // РЕДАКТИРОВАТЬ
      // Editing works on a local copy, reset first so that fields the object does not carry have
      // defined values.
      THozOpFilter filter;
      ResetProgramFilter(filter);
      ObjectToHozOpFilter(this, filter);
      const TProgramHozOpHooks& hooks = ProgramHozOpHooks();
      // A missing hook counts the same as a declined edit: the members stay unchanged and the
      // method gives logical 0. The call itself still succeeds, so the program goes on running.
      bool ok = hooks.EditFilter && hooks.EditFilter(GetLiveDialogParent(module), filter);
      if (ok) HozOpFilterToObject(filter, this);
      uint8_t v = ok ? 1 : 0;
      if (result) result->Assign(&v, kTypeLogical);
      return true;
    }
    case 4:  // ПРИМЕНИТЬ
      if (!HozOpFilter) return false;
      // The right is checked before the live filter is touched, so a refusal changes nothing.
      if (!MayChangeOperationsFilter()) {
        ReportRunErrorText(module, MissingRightText(urNoFilterChange).c_str());
        return false;
      }
      // Written straight into the live filter, whose other fields keep their values. The change is
      // announced afterwards, when the new conditions are already in place.
      ObjectToHozOpFilter(this, *HozOpFilter);
      NoteHozOpFilterChange();
      return true;
  }
  return false;
}

namespace {

TFormulaObject* MakeFilter(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TFilterObject>(name, type);
}

}  // namespace

// Makes the type known to the language, so that programs can create these objects through
// MakeFilter.
bool RegisterFilterObject() {
  RegisterObjectType(kTypeFilter, MakeFilter);  // its reading method's group 20 is the filter files'
  return true;
}
