// The users table, the login check and the logged-in user's access.
#include "database/Users.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ScramblePassword.h"
#include "core/UiText.h"
#include "database/DbErrors.h"
#include "database/PasswordHash.h"
#include "database/ProgramSettings.h"

// The table also owns the logged-in user's record, so a null pointer here means that nobody is
// logged in and HasUserRight refuses everything.
TUserTable* UserDb = nullptr;
bool UsersChanged = false;

using trw::UiText;

namespace {

// Any hook may be unset; each one is tested before it is called, and a missing UseServer counts as
// no server.
TRightsHooks gRightsHooks;

constexpr int kMaxScetEntry = 20;

std::string Str(const PStr& p) { return std::string(p.View()); }

// Entries separated by ";" or ","; blanks around an entry are not part of it.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  // Runs one step past the end, so that the last entry is closed like the others. Empty entries
  // are kept: "1; 2;" gives "1", "2" and "", and an empty list gives one empty entry.
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != ';' && list[i] != ',') continue;
    std::string_view e = list.substr(start, i - start);
    while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
    while (!e.empty() && e.back() == ' ') e.remove_suffix(1);
    out.emplace_back(e);
    start = i + 1;
  }
  return out;
}

// The star must be an entry of its own: "3;*" has one, "3*" does not.
bool ListHasStar(std::string_view list) {
  for (const std::string& e : SplitList(list))
    if (e == "*") return true;
  return false;
}

// The account entries that count: those of at most 20 characters, not empty.
std::vector<std::string> ScetEntries(std::string_view list) {
  std::vector<std::string> out;
  for (std::string& e : SplitList(list))
    if (!e.empty() && e.size() <= kMaxScetEntry) out.push_back(std::move(e));
  return out;
}

bool IsDecimal(std::string_view e) {
  // Nine digits at most keep the value within 32 bits, so std::stoi in WorkPlaceAtIn cannot
  // overflow. Signs are refused, which leaves -1 free as an error value.
  if (e.empty() || e.size() > 9) return false;
  for (char c : e)
    if (c < '0' || c > '9') return false;
  return true;
}

// Gives the number of work places, -2 for a list with a star, or -1 for an entry that is not a
// number. The first such entry decides: "5;*;x" gives -2 and "5;x;*" gives -1. An empty list gives
// 0, while an empty entry in the middle gives -1.
int CountWorkPlacesIn(std::string_view list) {
  std::vector<std::string> entries = SplitList(list);
  if (!entries.empty() && entries.back().empty()) entries.pop_back();  // an empty last entry is not counted
  int count = 0;
  for (const std::string& e : entries) {
    if (e == "*") return -2;
    if (!IsDecimal(e)) return -1;
    ++count;
  }
  return count;
}

// Positions start at 0. A position outside the list and an entry that is not a number both give
// -1.
int32_t WorkPlaceAtIn(std::string_view list, int position) {
  std::vector<std::string> entries = SplitList(list);
  if (position < 0 || position >= static_cast<int>(entries.size()) || !IsDecimal(entries[position])) return -1;
  return std::stoi(entries[position]);
}

// The user's own work place goes first: place 7 with the list "3;5" gives "7;3;5". An empty list
// gives "7;", whose empty last entry CountWorkPlacesIn leaves out, so the count is 1.
std::string WithOwnWorkPlace(const TUserRec& user, std::string_view list) {
  return std::to_string(user.WorkPlace) + ";" + std::string(list);
}

// The record belongs to the table, and the next SetCurrentUser deletes it, so the pointer must not
// be kept across a login or logout.
TUserRec* Current() { return UserDb ? UserDb->CurrentUser : nullptr; }

bool HasField(TDbTable* table, const char* name) { return FieldNumber(table, name) != 0; }

// Writes a record, bypassing the rights (the login's own writes).
bool WriteUser(TUserTable* table, TUserRec& user) {
  // A negative Id marks a record that is not stored yet, so it is inserted; any other is updated
  // in place.
  if (user.Id < 0) {
    if (table->Insert(&user) != 0) return false;
    // The cursor gives the record's place, not its key: read the stored record again.
    if (TUserRec* stored = FindUser(table, user.Name)) {
      user.Id = stored->Id;
      delete stored;
    }
    return true;
  }
  return table->Update(&user);
}

bool HashInto(TUserRec& user, std::string_view password) {
  // The record changes only after the hash has been made, so a failure leaves the old password in
  // force. The older form is emptied, since PasswordFits looks at it only when there is no hash.
  std::string stored;
  if (!HashPassword(password, stored)) return false;
  user.PasswordHash = PStr(stored);
  user.Password = PStr();
  return true;
}

}  // namespace

//--- Rights mask

uint32_t PackUserFlags(uint8_t permissions, uint8_t prohibitions, uint8_t options) {
  // One byte for each group, permissions lowest: permissions 1, prohibitions 2 and options 3 give
  // 1 + 512 + 196608 = 197121.
  return permissions + prohibitions * 256u + options * 65536u;
}

void UnpackUserFlags(uint32_t flags, uint8_t& permissions, uint8_t& prohibitions, uint8_t& options) {
  // The casts keep the low eight bits of each shifted value; the top byte of flags is not
  // returned.
  permissions = static_cast<uint8_t>(flags);
  prohibitions = static_cast<uint8_t>(flags >> 8);
  options = static_cast<uint8_t>(flags >> 16);
}

//--- TUserRec

void TUserRec::Init(const unsigned char* name) {
  InitFields();
  Name = PStr(std::string_view(reinterpret_cast<const char*>(name + 1), name ? name[0] : 0).substr(0, 15));
  // A star in all four lists means no limit on work places or accounts until someone narrows them.
  WorkPlaces1 = WorkPlaces2 = Scets1 = Scets2 = PStr("*");
  WorkPlace = 1;
}

bool TUserRec::InitFields() {
  TDbRecord::InitFields();
  Name = FullName = Password = PasswordHash = PStr();
  WorkPlaces1 = WorkPlaces2 = Scets1 = Scets2 = PStr();
  WorkPlace = 0;
  Rights = 0;
  return true;
}

bool TUserRec::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  // Without a context there is nothing to read, and the record stays as InitFields left it. That
  // still counts as success.
  if (!context) return true;
  int32_t rights = 0;
  // The chain stops at the first field that cannot be read, and the record is then only partly
  // filled; NewRecordFromCursor deletes it in that case.
  bool ok = GetStrField(table, *context, "USRNAME", Name) && GetIntField(table, *context, "USRCOD", WorkPlace) &&
            GetStrField(table, *context, "FULLNAME", FullName) && GetStrField(table, *context, "PASSWRD", Password) &&
            GetStrField(table, *context, "WORKPLACE1", WorkPlaces1) &&
            GetStrField(table, *context, "WORKPLACE2", WorkPlaces2) &&
            GetStrField(table, *context, "USERSCET1", Scets1) && GetStrField(table, *context, "USERSCET2", Scets2) &&
            GetIntField(table, *context, "USERFLAGS", rights);
  // The table stores the mask as a signed number. Converting it back keeps all 32 bits, also when
  // the top one is set.
  Rights = static_cast<uint32_t>(rights);
  // A table of an older layout opened read-only has no hash field.
  if (ok && HasField(table, "PWDHASH")) ok = GetStrField(table, *context, "PWDHASH", PasswordHash);
  return ok;
}

// Must name the same fields as InitFromCursor, or a value would be lost when a record is read and
// stored again. The base class writes its part last, and only if all of these succeeded.
bool TUserRec::PutFields(TDbTable* table, TRecordContext& context) {
  bool ok = PutStrField(table, context, "USRNAME", Name) && PutIntField(table, context, "USRCOD", WorkPlace) &&
            PutStrField(table, context, "FULLNAME", FullName) && PutStrField(table, context, "PASSWRD", Password) &&
            PutStrField(table, context, "WORKPLACE1", WorkPlaces1) &&
            PutStrField(table, context, "WORKPLACE2", WorkPlaces2) &&
            PutStrField(table, context, "USERSCET1", Scets1) && PutStrField(table, context, "USERSCET2", Scets2) &&
            PutIntField(table, context, "USERFLAGS", static_cast<int32_t>(Rights));
  if (ok && HasField(table, "PWDHASH")) ok = PutStrField(table, context, "PWDHASH", PasswordHash);
  return ok && TDbRecord::PutFields(table, context);
}

// Copies what the user is but nothing of the base record, such as Id, Owner or the edit lock, so
// the target keeps its own place in its own table. A new field of TUserRec must be added here too,
// or CopyUsers and the first login would drop it.
void TUserRec::CopyValues(const TUserRec& from) {
  Name = from.Name;
  FullName = from.FullName;
  Password = from.Password;
  PasswordHash = from.PasswordHash;
  WorkPlaces1 = from.WorkPlaces1;
  WorkPlaces2 = from.WorkPlaces2;
  Scets1 = from.Scets1;
  Scets2 = from.Scets2;
  WorkPlace = from.WorkPlace;
  Rights = from.Rights;
}

// The comparison is exact, including letter case. A null name is not the Administrator's.
bool IsAdministratorName(const unsigned char* name) {
  return name && std::string_view(reinterpret_cast<const char*>(name + 1), name[0]) == UiText(18503);
}

// Name and password are left alone. StoreUser and CheckLogin both apply this, so values edited or
// stored for the Administrator cannot narrow his access.
void SetAdministratorValues(TUserRec& user) {
  user.FullName = PStr(UiText(18524));
  user.WorkPlaces1 = user.WorkPlaces2 = user.Scets1 = user.Scets2 = PStr("*");
  user.WorkPlace = kAdminWorkPlace;
  user.Rights = kAdminRights;
}

//--- TUserTable

TUserTable::TUserTable(DbeDatabase* db, uint16_t flags) : TFilterTable(db, PStr("USRTABL"), flags) {}

// The table owns CurrentUser; setting it to null deletes the record.
TUserTable::~TUserTable() { SetCurrentUser(nullptr); }

TDbRecord* TUserTable::NewRecordFromCursor(TRecordContext* context) {
  auto* user = new TUserRec;
  user->InitFields();
  // A record that could not be read in full is deleted here, so the caller gets either a complete
  // one or null.
  if (!user->InitFromCursor(this, context)) {
    delete user;
    return nullptr;
  }
  return user;
}

// The chain is built from the last field back to the first, so the table order is the reverse of
// these lines: USRNAME is field 1, USERID field 10 and PWDHASH field 11. IndexDefs relies on these
// numbers; a field put in before USERID would shift them.
TFieldDef* TUserTable::FieldDefs() {
  // The hash follows the older fields, so that a table of the older layout
  // gains it by an upgrade.
  TFieldDef* d = AddFieldDef("PWDHASH", kFldZString, kPasswordHashLength, nullptr);
  d = AddFieldDef("USERID", kFldInt32, 0, d, kFieldAutoInc | kFieldKey);
  d = AddFieldDef("USERFLAGS", kFldInt32, 0, d);
  d = AddFieldDef("USERSCET2", kFldZString, 128, d);
  d = AddFieldDef("USERSCET1", kFldZString, 128, d);
  d = AddFieldDef("WORKPLACE2", kFldZString, 250, d);
  d = AddFieldDef("WORKPLACE1", kFldZString, 250, d);
  d = AddFieldDef("PASSWRD", kFldZString, 15, d);
  d = AddFieldDef("FULLNAME", kFldZString, 64, d);
  d = AddFieldDef("USRCOD", kFldInt32, 0, d);
  return AddFieldDef("USRNAME", kFldZString, 15, d);
}

// For a Paradox primary index BuildIndexDesc reads the number as a count of leading fields, so 1
// means the first field alone. For the second index, 10 is a field number.
bool TUserTable::IndexDefs(int i, uint16_t& field, bool& unique, uint16_t, std::string&) {
  if (i == 0) field = 1;        // USRNAME, the primary index
  else if (i == 1) field = 10;  // USERID
  else return false;
  unique = true;
  return true;
}

void TUserTable::MarkChanged() { UsersChanged = true; }

// Takes ownership of the record and deletes the previous one. The test for the same pointer keeps
// it from deleting the very record it is about to store.
void TUserTable::SetCurrentUser(TUserRec* user) {
  if (CurrentUser == user) return;
  delete CurrentUser;
  CurrentUser = user;
}

// Returns a record the caller must delete, or null when there is none or the table is not open.
// The name must not be null.
TUserRec* FindUser(TUserTable* table, const unsigned char* name) {
  if (!table || !GetMainCursor(table)) return nullptr;
  TUserRec sample;
  sample.InitFields();
  sample.Name = PStr(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
  TDbRecord* found = FindFirstByValues(table, &sample);
  auto* user = dynamic_cast<TUserRec*>(found);
  // A record counts only when its name equals the one asked for. Anything else the search brought
  // is deleted, here or below, so nothing leaks.
  if (user && !(user->Name == sample.Name)) {
    delete user;
    return nullptr;
  }
  if (!user) delete found;
  return user;
}

// Takes the largest work place below 97 and adds one. Places 1, 5 and 98 give 6; an empty table
// gives 2, because the search starts from 1.
int32_t NextUserWorkPlace(TUserTable* table) {
  int32_t largest = 1;
  ForEachRecord(table, [&](TDbRecord* r) {
    auto* user = static_cast<TUserRec*>(r);
    if (user->WorkPlace < 97 && user->WorkPlace > largest) largest = user->WorkPlace;
    // Returning false lets the walk go on to the next record.
    return false;
  });
  return largest + 1;
}

// The way for changes made by a logged-in user: it asks for the user list right. The login's own
// writes go straight to WriteUser, because nobody may be logged in yet.
bool StoreUser(TUserTable* table, TUserRec& user) {
  if (!table || !HasUserRight(urUserList)) return false;
  if (IsAdministratorName(user.Name)) SetAdministratorValues(user);
  return WriteUser(table, user);
}

bool DeleteUser(TUserTable* table, TUserRec& user, TUiObject* owner) {
  if (!table || !HasUserRight(urUserList)) return false;
  // The refusal comes before the question, so nobody is asked to confirm a deletion that cannot
  // happen.
  if (IsAdministratorName(user.Name)) {
    ShowInfoBox(owner, UiText(18504));
    return false;
  }
  if (!AskYesNo(owner, UiText(18505) + std::string(user.Name.View()), 0)) return false;
  if (!DeleteRecordChecked(table, &user)) return false;
  ShowInfoBox(owner, UiText(18507) + std::string(user.Name.View()) + UiText(18508));
  return true;
}

// Changes the record in memory only; it reaches the table when the record is stored.
bool SetUserPassword(TUserRec& user, std::string_view password) { return HashInto(user, password); }

bool CopyUsers(TUserTable* from, TUserTable* to) {
  if (!from || !to || !GetMainCursor(to)) return false;
  RereadCursors(to);
  // A target that already has users is left as it is, and this counts as success, so a repeated
  // call adds no duplicates.
  if (GetRecordCount(to) != 0) return true;
  // The program keeps its users table closed between logins.
  bool wasOpen = GetMainCursor(from) != nullptr;
  if (!wasOpen && !from->Open(true)) return false;
  bool ok = ForEachRecord(from, [&](TDbRecord* r) {
    // A fresh record for each user, filled by CopyValues, which does not carry over the Id of the
    // source table. A failed write returns true and ends the walk, so -1 means that all of them
    // were copied.
    TUserRec copy;
    copy.InitFields();
    copy.CopyValues(*static_cast<TUserRec*>(r));
    return !WriteUser(to, copy);
  }) == -1;
  // The source is closed only if it was opened here, so a caller who had it open finds it open.
  if (!wasOpen) from->Close();
  return ok;
}

//--- Login

bool PasswordFits(const PStr& hash, const PStr& scrambled, std::string_view password) {
  // A stored hash decides alone; the older scrambled form is looked at only when there is none.
  if (hash.Len()) return VerifyPassword(password, hash.View());
  // The older form holds 15 characters at most, so the typed password is cut the same way before
  // it is scrambled and compared. Characters after the fifteenth do not count there.
  PStr typed(password.substr(0, 15));
  ScramblePassword(typed, 15);
  bool same = EqualInConstantTime(scrambled.View(), typed.View());
  // Wipes the scrambled copy of the typed password from the stack; unlike memset, this call is not
  // optimised away.
  SecureZeroMemory(typed.b, sizeof typed.b);
  return same;
}

// Checks the name and password and, if they fit, makes the user the current one. Returns that
// leave outcome.result alone, such as a closed table or a failed write, report its initial value.
// The logged-in user is replaced only after every check has passed, so a failed login leaves him
// in place.
TLoginOutcome CheckLogin(const unsigned char* name, std::string_view password) {
  TLoginOutcome outcome;
  if (!name || name[0] == 0) {
    outcome.result = TLoginResult::NoName;
    return outcome;
  }
  TUserTable* table = UserDb;
  if (!table || !GetMainCursor(table)) return outcome;

  if (GetRecordCount(table) == 0) {
    // The first login of this database: the Administrator, and the user still
    // logged in from the previous database, so that he keeps his access.
    TUserRec admin;
    admin.Init(PStr(UiText(18503)));
    SetAdministratorValues(admin);
    if (!HashInto(admin, "") || !WriteUser(table, admin)) return outcome;
    outcome.createdAdministrator = true;
    TUserRec* previous = table->CurrentUser;
    // The Administrator has just been written, so a second record of that name must not be added.
    if (previous && !IsAdministratorName(previous->Name)) {
      // A separate copy is written, because the previous user's record still belongs to
      // table->CurrentUser.
      TUserRec copy;
      copy.InitFields();
      copy.CopyValues(*previous);
      if (!WriteUser(table, copy)) return outcome;
    }
  }

  // Records written just above are found here like any others. Until SetCurrentUser takes the
  // record over, each return below has to delete it.
  TUserRec* user = FindUser(table, name);
  if (!user) {
    outcome.result = TLoginResult::UnknownName;
    return outcome;
  }
  bool oldForm = user->PasswordHash.Len() == 0;
  if (!PasswordFits(user->PasswordHash, user->Password, password)) {
    delete user;
    outcome.result = TLoginResult::WrongPassword;
    return outcome;
  }
  // The older form is accepted once: from now on the hash is kept.
  if (oldForm && !(table->Flags & tfReadOnly) && HasField(table, "PWDHASH")) {
    if (!HashInto(*user, password) || !WriteUser(table, *user)) {
      delete user;
      return outcome;
    }
  }
  // Done after the possible write, so these values apply to this session and are not stored by it.
  if (IsAdministratorName(user->Name)) SetAdministratorValues(*user);
  table->SetCurrentUser(user);
  OptionsBlock[kCurrentWorkPlaceByte] = static_cast<uint8_t>(user->WorkPlace);
  SysIniWriteString("NET", "LastLoginName", user->Name.View());
  outcome.result = TLoginResult::Accepted;
  return outcome;
}

// Shows a box for an unknown name and for a wrong password only. Other failures are silent, so a
// caller who wants to tell them apart must pass outcome.
bool CheckLoginAndReport(TUiObject* owner, const unsigned char* name, std::string_view password,
                         TLoginOutcome* outcome) {
  TLoginOutcome result = CheckLogin(name, password);
  if (outcome) *outcome = result;
  if (result.result == TLoginResult::UnknownName) ShowInfoBox(owner, UiText(18525));
  if (result.result == TLoginResult::WrongPassword) ShowInfoBox(owner, UiText(18526));
  return result.result == TLoginResult::Accepted;
}

void LogOut() {
  if (UserDb) UserDb->SetCurrentUser(nullptr);
}

//--- Access

bool HasUserRight(uint32_t mask) {
  TUserRec* user = Current();
  // True when at least one bit of the mask is set, not necessarily all of them. Without a user it
  // is false, which for a prohibition such as urNoFilterChange means that it does not apply.
  return user && (user->Rights & mask) != 0;
}

// Mode 0 checks the first account list, any other mode the second. With the excluding flag the
// list names the closed accounts instead of the open ones, so each answer is turned round. An
// empty code is allowed even when nobody is logged in.
bool CanAccessScet(const unsigned char* code, int mode) {
  TUserRec* user = Current();
  bool excluding = user && (user->Rights & urExcludeScets);
  if (!code || code[0] == 0) return true;
  if (!user) return false;
  std::string_view list = (mode == 0 ? user->Scets1 : user->Scets2).View();
  if (ListHasStar(list)) return !excluding;
  std::string_view text(reinterpret_cast<const char*>(code + 1), code[0]);
  for (const std::string& e : ScetEntries(list)) {
    // An entry covers its own code and everything below it after a slash: "50" covers "50" and
    // "50/1" but not "501".
    if (text == e || (text.size() > e.size() && text.substr(0, e.size()) == e && text[e.size()] == '/'))
      return !excluding;
  }
  return excluding;
}

std::string ScetAccessRefusal(const unsigned char* code) {
  PStr text;
  FormatPStr1(PStr(UiText(16049)), code, text);
  return std::string(text.View());
}

bool CheckScetAccess(TUiObject* owner, const unsigned char* code, int mode) {
  if (CanAccessScet(code, mode)) return true;
  ShowErrorBox(owner, ScetAccessRefusal(code));
  return false;
}

bool CanAccessWorkPlace(int32_t workPlace, int mode) {
  TUserRec* user = Current();
  if (!user) return false;
  std::string_view list = (mode == 0 ? user->WorkPlaces1 : user->WorkPlaces2).View();
  // The star is looked for before the user's own place is added, since a star opens every place
  // and needs no further check.
  if (CountWorkPlacesIn(list) == -2) return true;
  // The user's own work place is open to him even if his list does not name it. With place 7 and
  // the list "3;5" he may use 7, 3 and 5.
  std::string withOwn = WithOwnWorkPlace(*user, list);
  int count = CountWorkPlacesIn(withOwn);
  for (int i = 0; i < count; ++i)
    if (WorkPlaceAtIn(withOwn, i) == workPlace) return true;
  return false;
}

// Takes a length-prefixed list and returns the same codes as CountWorkPlacesIn, with -2 for a star
// and -1 for a bad entry; null gives 0.
int CountWorkPlaces(const unsigned char* list) {
  return list ? CountWorkPlacesIn({reinterpret_cast<const char*>(list + 1), list[0]}) : 0;
}

int32_t WorkPlaceAt(const unsigned char* list, int position) {
  return list ? WorkPlaceAtIn({reinterpret_cast<const char*>(list + 1), list[0]}, position) : -1;
}

bool IsScetListExcluding() { return HasUserRight(urExcludeScets); }

// Looks at the second list, while IsWorkPlaceRestricted looks at the first, so the two are not
// opposites of each other.
bool MayUseAllWorkPlaces() {
  TUserRec* user = Current();
  return user && ListHasStar(user->WorkPlaces2.View());
}

bool MayUseAllScets() {
  TUserRec* user = Current();
  return user && !HasUserRight(urExcludeScets) && ListHasStar(user->Scets2.View());
}

bool IsWorkPlaceRestricted() {
  TUserRec* user = Current();
  return user && !ListHasStar(user->WorkPlaces1.View());
}

bool IsJournalRestricted() {
  // The filter hook, where set, can restrict the journal even for a user whose list has a star.
  // Without a user the journal counts as restricted, unlike in IsWorkPlaceRestricted.
  if (gRightsHooks.JournalFilterOn && gRightsHooks.JournalFilterOn()) return true;
  TUserRec* user = Current();
  return !user || !ListHasStar(user->WorkPlaces1.View());
}

bool HasNoVisibleScets() {
  TUserRec* user = Current();
  // A list that is empty or holds nothing but entries over 20 characters has no entry that counts.
  return user && !ListHasStar(user->Scets1.View()) && ScetEntries(user->Scets1.View()).empty();
}

void GetCurrentUserName(PStr& name) {
  TUserRec* user = Current();
  name = user ? user->Name : PStr();
}

// Puts the matching rule of CanAccessScet into SQL, as text to append to an existing WHERE clause;
// an empty result adds no condition. For the entry 50 it gives AND ( MCOD = '50' OR SUBSTRING(MCOD
// FROM 1 FOR 3) = '50/' ), with the quote that SqlQuoteChar chose.
void GetScetFilterSql(std::string& buffer) {
  buffer.clear();
  if (!UserDb) return;
  TUserRec* user = Current();
  std::string list = user ? Str(user->Scets1) : "*";
  if (ListHasStar(list)) return;
  std::vector<std::string> entries = ScetEntries(list);
  bool excluding = user && (user->Rights & urExcludeScets);
  std::string condition;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& e = entries[i];
    char quote = SqlQuoteChar(e);
    // A code that cannot be quoted shows nothing rather than too much.
    if (!quote) {
      // MCOD <> MCOD is true for no row, so the query returns nothing.
      buffer = " AND (MCOD <> MCOD)";
      return;
    }
    std::string code = quote + e + quote;
    std::string prefix = quote + e + "/" + quote;
    std::string head = "SUBSTRING(MCOD FROM 1 FOR " + std::to_string(e.size() + 1) + ")";
    // One filter uses either OR throughout or AND throughout, so the parts need no brackets of
    // their own. Excluding needs AND: a row must differ from every listed code and from every
    // listed prefix.
    if (i) condition += excluding ? " AND" : " OR";
    condition += excluding ? " MCOD <> " + code + " AND " + head + " <> " + prefix
                           : " MCOD = " + code + " OR " + head + " = " + prefix;
  }
  buffer = entries.empty() ? " AND (MCOD <> MCOD)" : " AND (" + condition + " )";
}

namespace {

// The work places the logged-in user may see; false when he sees them all.
bool VisibleWorkPlaces(std::vector<int32_t>& places) {
  places.clear();
  TUserRec* user = Current();
  std::string list = user ? Str(user->WorkPlaces1) : "0";
  // The own work place is added only to a list without a star, as in CanAccessWorkPlace.
  if (user && CountWorkPlacesIn(list) != -2) list = WithOwnWorkPlace(*user, list);
  int count = CountWorkPlacesIn(list);
  if (count == -2) return false;
  // Nobody logged in, or a list with an entry that is not a number, ends with place 0 alone. The
  // list is thus never empty when true is returned, and the SQL form never becomes IN ().
  if (count <= 0) {
    list = "0";
    count = 1;
  }
  for (int i = 0; i < count; ++i) places.push_back(WorkPlaceAtIn(list, i));
  return true;
}

}  // namespace

// With the column WORK_PLACE and the places 7, 3 and 5 this gives WORK_PLACE IN (7,3,5). An empty
// text means that the user sees all work places.
void GetWorkPlaceConditionSql(const char* column, std::string& out) {
  out.clear();
  std::vector<int32_t> places;
  if (!VisibleWorkPlaces(places)) return;
  out = std::string(column) + " IN (";
  for (size_t i = 0; i < places.size(); ++i) out += (i ? "," : "") + std::to_string(places[i]);
  out += ")";
}

// The same limit as GetWorkPlaceConditionSql, set as a filter on an open cursor. Null is returned
// when no limit is needed and also when the filter could not be set.
DbeFilter* GetWorkPlaceFilterSql(DbeCursor* cursor) {
  std::vector<int32_t> places;
  if (!VisibleWorkPlaces(places)) return nullptr;
  int count = static_cast<int>(places.size());
  std::vector<DbeFieldDesc> descs;
  uint16_t field = 0;
  if (!cursor || !LoadCursorFieldDescs(cursor, descs) || !(field = FieldNumberInDescs(descs, "WORK_PLACE")))
    return nullptr;
  DbeFilterExpr expr;
  for (int i = 0; i < count; ++i) {
    int16_t value = static_cast<int16_t>(places[i]);
    DbeFilterCond cond;
    cond.field = field;
    cond.op = DbeCompare::Eq;
    cond.value.resize(sizeof value);
    memcpy(cond.value.data(), &value, sizeof value);
    // Each place is an alternative of its own with a single condition, so a row passes when it
    // matches any one of them.
    expr.anyOf.push_back({cond});
  }
  DbeFilter* filter = nullptr;
  if (!CheckDbResult(DbeAddFilter(cursor, expr, 0, &filter))) return nullptr;
  return filter;
}

//--- Commands

void SetRightsHooks(const TRightsHooks& hooks) { gRightsHooks = hooks; }

namespace {

// The commands the maintenance right opens.
constexpr uint16_t kMaintenanceCommands[] = {190, 24329, 192, 193, 194, 195, 12104, 12105, 14901};
constexpr uint16_t kCmdCheckDatabase = 196;
constexpr uint16_t kCmdRemoveLocks = 197;
constexpr uint16_t kCmdUserList = 14902;
constexpr uint16_t kCmdReports = 12401;
constexpr uint16_t kCmdInitialBalances = 13501;
constexpr uint16_t kCmdChart = 13502;
constexpr uint16_t kCmdSettingsEnd = 14580;
constexpr uint16_t kCmdOperationsFilter = 12102;

bool UseServer() { return gRightsHooks.UseServer && gRightsHooks.UseServer(); }

// Whether the rights govern a command, whether they open it, and which right
// it lacks when they do not (0 when something else closes it).
bool RightsGovern(uint16_t command, bool& allowed, uint32_t& right) {
  // more is a condition besides the right. When the user has the right and more fails, right is 0,
  // so the menu does not blame a right he already has.
  auto needs = [&](uint32_t mask, bool more = true) {
    allowed = HasUserRight(mask) && more;
    right = HasUserRight(mask) ? 0 : mask;
    return true;
  };
  for (uint16_t c : kMaintenanceCommands)
    if (c == command) return needs(urMaintenance);
  switch (command) {
    // These two exclude each other: checking the database is for work without the server, removing
    // locks for work with it.
    case kCmdCheckDatabase: return needs(urMaintenance, !UseServer());
    case kCmdRemoveLocks: return needs(urMaintenance, UseServer());
    case kCmdUserList: return needs(urUserList);
    case kCmdReports: return needs(urReports);
    case kCmdInitialBalances: return needs(urInitialBalances);
    case kCmdChart:
      allowed = Current() && !HasNoVisibleScets();
      right = 0;
      return true;
    case kCmdOperationsFilter:
      // MayChangeOperationsFilter is true when nobody is logged in, because a prohibition needs a
      // user to apply to, so Current() is tested as well.
      allowed = Current() && MayChangeOperationsFilter();
      right = MayChangeOperationsFilter() ? 0 : urNoFilterChange;
      return true;
  }
  // For other commands allowed and right stay as the caller set them, so callers must give them a
  // value first.
  return false;
}

bool RightsGovern(uint16_t command, bool& allowed) {
  uint32_t right = 0;
  return RightsGovern(command, allowed, right);
}

// The names of the rights as the user dialog shows them.
uint16_t RightNameText(uint32_t right) {
  switch (right) {
    case urUserList: return 18516;
    case urMaintenance: return 18517;
    case urSettings: return 18518;
    case urReports: return 18519;
    case urInitialBalances: return 18531;
    case urNoFilterChange: return 18533;
  }
  return 0;
}

}  // namespace

// Passes the state of the governed commands to the menus and the toolbar through the hooks.
// Nothing here watches for changes, so it has to be called again after a login, a logout or a
// change of rights.
void UpdateRightsCommands() {
  auto state = [](uint16_t command, bool& on) {
    uint32_t right = 0;
    // RightsGovern may leave the value alone, so a command it does not know ends up disabled here,
    // whereas IsCommandAllowed lets it through.
    on = false;
    RightsGovern(command, on, right);
    return right;
  };
  auto enable = [&](uint16_t command) {
    bool on;
    uint32_t right = state(command, on);
    if (gRightsHooks.EnableMenuBarItem) gRightsHooks.EnableMenuBarItem(command, on, right);
    return on;
  };
  for (uint16_t c : kMaintenanceCommands) enable(c);
  for (uint16_t c : {kCmdCheckDatabase, kCmdRemoveLocks, kCmdUserList, kCmdInitialBalances, kCmdChart}) enable(c);
  // The reports right opens the whole menu of the reports.
  bool on;
  uint32_t right = state(kCmdReports, on);
  if (gRightsHooks.EnableMainMenuItem) gRightsHooks.EnableMainMenuItem(kCmdReports, on, right);
  bool settings = HasUserRight(urSettings);
  if (gRightsHooks.EnableMenuRange)
    gRightsHooks.EnableMenuRange(kCmdChart, kCmdInitialBalances, kCmdSettingsEnd, false, settings,
                                 settings ? 0 : urSettings);
  right = state(kCmdOperationsFilter, on);
  if (gRightsHooks.EnableMenuBarItem) gRightsHooks.EnableMenuBarItem(kCmdOperationsFilter, on, right);
  if (gRightsHooks.EnableToolbarCommand) gRightsHooks.EnableToolbarCommand(kCmdOperationsFilter, on, right);
}

bool IsCommandAllowed(uint16_t command) {
  // Starts as allowed, so that commands outside the rights stay open.
  bool allowed = true;
  RightsGovern(command, allowed);
  return allowed;
}

std::string MissingRightText(uint32_t right) {
  uint16_t name = RightNameText(right);
  // An unknown right, or 0, has no name and gives an empty text; ShowMissingRight then shows no
  // box.
  return name ? UiText(12026) + " \"" + UiText(name) + "\"" : std::string();
}

void ShowMissingRight(uint32_t right) {
  std::string text = MissingRightText(right);
  if (!text.empty()) ShowWarningBox(nullptr, text);
}

std::string WorkPlaceRefusalText(int workPlace) {
  return UiText(12026) + " " + UiText(18500) + " " + std::to_string(workPlace);
}

bool MayChangeOperationsFilter() { return !HasUserRight(urNoFilterChange); }

bool MayChangeWorkPlace() { return HasUserRight(urUserList); }

//--- Texts of the login dialog

void CutWithDots(PStr& text, int n) {
  if (text.Len() <= n) return;
  text.b[0] = static_cast<unsigned char>(n);
  // Overwrites the last four places that remain: with n = 8, ABCDEFGHIJKL becomes ABCD.... and
  // keeps a length of 8. The test for i >= 1 protects the length in byte 0 when n is small.
  for (int i = n - 3; i <= n; ++i)
    if (i >= 1) text.b[i] = '.';
}

// Keeps the first two characters, puts \... after them and then the end of the path. n must be at
// least 6, the length of that beginning; with less, from lies past the end and substr throws.
void ShortenPathForDisplay(PStr& path, int n) {
  int length = path.Len();
  if (length <= n) return;
  std::string_view p = path.View();
  // The tail may take n - 6 characters, so it starts at length - n + 6. For a length of 30 and n =
  // 20 that is 16, leaving 14 characters and 20 in all.
  size_t from = static_cast<size_t>(length - n + 7 - 1);  // 0-based
  size_t slash = p.find('\\', from);
  // Starting at the next backslash shows whole folder names and can only make the result shorter.
  // Without one the tail begins in the middle of a name.
  std::string tail(p.substr(slash == std::string_view::npos ? from : slash));
  path = PStr(std::string(p.substr(0, 2)) + "\\..." + tail);
}
