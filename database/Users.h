#pragma once
// Users of a database, the logged-in user and what he may see and do. Each
// database keeps its own users in "USRTABL"; the user "Администратор" always
// has every right. Passwords are kept as salted slow hashes (PasswordHash.h);
// a value of the older scrambled form is accepted once and rewritten.
//
// Rights are checked where an action runs: the command gate below answers for
// the commands the rights govern, and the data layer asks HasUserRight or
// CanAccessScet before it changes anything.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "database/TFilterTable.h"

//--- Rights mask: permissions, prohibitions * 256, options * 65536
constexpr uint32_t urUserList = 0x01;
constexpr uint32_t urMaintenance = 0x02;
constexpr uint32_t urSettings = 0x04;
constexpr uint32_t urReports = 0x08;
constexpr uint32_t urInitialBalances = 0x10;
constexpr uint32_t urNoFilterChange = 0x100;
constexpr uint32_t urExcludeScets = 0x10000;

// The Administrator's fixed values.
constexpr uint32_t kAdminRights = 255;
constexpr int32_t kAdminWorkPlace = 99;

uint32_t PackUserFlags(uint8_t permissions, uint8_t prohibitions, uint8_t options);
void UnpackUserFlags(uint32_t flags, uint8_t& permissions, uint8_t& prohibitions, uint8_t& options);

//--- A user's record
class TUserRec : public TDbRecord {
 public:
  PStr Name;          // USRNAME, 15
  PStr FullName;      // FULLNAME, 64
  PStr Password;      // PASSWRD: the older scrambled form; empty once a hash is kept
  PStr PasswordHash;  // PWDHASH
  PStr WorkPlaces1;   // WORKPLACE1: work places the user may see
  PStr WorkPlaces2;   // WORKPLACE2: work places the user may use
  PStr Scets1;        // USERSCET1: accounts the user may see
  PStr Scets2;        // USERSCET2: accounts the user may use
  int32_t WorkPlace = 0;  // USRCOD
  uint32_t Rights = 0;    // USERFLAGS

  // A new user: every list "*", work place 1, no rights, no password.
  void Init(const unsigned char* name);
  bool InitFields() override;
  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  // Copies the values (not the record's place in a table).
  void CopyValues(const TUserRec& from);
};

bool IsAdministratorName(const unsigned char* name);
// Forces the Administrator's full name, lists, work place and rights.
void SetAdministratorValues(TUserRec& user);

//--- The users table
class TUserTable : public TFilterTable {
 public:
  TUserRec* CurrentUser = nullptr;  // the logged-in user; owned

  TUserTable(DbeDatabase* db, uint16_t flags);
  ~TUserTable() override;

  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  void MarkChanged() override;

  // Replaces the logged-in user (frees the previous one).
  void SetCurrentUser(TUserRec* user);
};

// The program-wide users table; the database opening creates and frees it.
extern TUserTable* UserDb;
// Set when another workstation changed the users table.
extern bool UsersChanged;

// The stored user of a name; nil when none. The caller frees it.
TUserRec* FindUser(TUserTable* table, const unsigned char* name);
// One more than the largest work place below 97 among the stored users, at least 2.
int32_t NextUserWorkPlace(TUserTable* table);

//--- Changing users: needs the right to the user list
// Inserts a new record (Id -1) or updates a stored one; a duplicate name is
// refused by the table's key.
bool StoreUser(TUserTable* table, TUserRec& user);
// The Administrator is never deleted; asks first.
bool DeleteUser(TUserTable* table, TUserRec& user, TUiObject* owner);
// A new database made from another receives its users as they are stored
// (names, passwords, lists, work places, rights); a table that holds users
// already keeps its own. Needs no right: no user is changed.
bool CopyUsers(TUserTable* from, TUserTable* to);
// Whether a typed password fits a stored one: the hash, or without one the
// older scrambled form.
bool PasswordFits(const PStr& hash, const PStr& scrambled, std::string_view password);
// Puts a new password into the record as a hash (stored with the record).
bool SetUserPassword(TUserRec& user, std::string_view password);

//--- Login
enum class TLoginResult {
  NoName,         // an empty name: nothing happens
  Accepted,       // the user is logged in
  UnknownName,    // "Неверное имя пользователя!"
  WrongPassword,  // "Пароль набран неверно!"
  Failed,         // the table could not be read or written (already reported)
};
struct TLoginOutcome {
  TLoginResult result = TLoginResult::Failed;
  bool createdAdministrator = false;  // the first login of this database made him
};
// Checks a name and a typed password against the open UserDb and, when they
// fit, makes the user the logged-in one: the current work place and the last
// login name follow. The first login of a database stores the Administrator
// (and a copy of the user still logged in from the previous database).
TLoginOutcome CheckLogin(const unsigned char* name, std::string_view password);
// The same, with the login's messages shown over owner.
bool CheckLoginAndReport(TUiObject* owner, const unsigned char* name, std::string_view password,
                         TLoginOutcome* outcome = nullptr);
// Drops the logged-in user (tests, closing the program).
void LogOut();

//--- What the logged-in user may do
bool HasUserRight(uint32_t mask);
// mode 0 see, 1 use.
bool CanAccessScet(const unsigned char* code, int mode);
bool CheckScetAccess(TUiObject* owner, const unsigned char* code, int mode);
// "Доступ к счету ... закрыт." for the code: the refusal CheckScetAccess shows.
std::string ScetAccessRefusal(const unsigned char* code);
bool CanAccessWorkPlace(int32_t workPlace, int mode);
bool IsScetListExcluding();
bool IsWorkPlaceRestricted();
bool IsJournalRestricted();
bool HasNoVisibleScets();
void GetCurrentUserName(PStr& name);

// The entries of a work-place list counted from the left: -2 for a "*", -1 at
// the first entry that is not a number.
int CountWorkPlaces(const unsigned char* list);
// The number at a 0-based position of the list; -1 when none.
int32_t WorkPlaceAt(const unsigned char* list, int position);

// The condition that limits a selection of the chart of accounts to the
// visible accounts (" AND (...)"), empty for no limit. Codes are quoted, and
// "%" and "_" in a code match only themselves.
void GetScetFilterSql(std::string& buffer);
// Adds to the cursor an engine filter keeping the user's visible work places
// (field WORK_PLACE); nil when nothing is filtered.
DbeFilter* GetWorkPlaceFilterSql(DbeCursor* cursor);
// The same limit as an SQL condition on the column (a name of ours, such as
// h.WORK_PLACE): "column IN (...)", empty for no limit.
void GetWorkPlaceConditionSql(const char* column, std::string& out);

//--- Commands governed by rights. The shell installs its menu functions and
// what it knows of the server and the operations filter; without them nothing
// is enabled or disabled, the server counts as unused and the filter as off.
// Each function also gets the right whose lack disables the entry (0 when
// something else does, such as the server's presence), so that a command that
// arrives without its menu is refused with that right's message.
struct TRightsHooks {
  // The whole top-level menu whose first entry has the command.
  void (*EnableMainMenuItem)(uint16_t command, bool on, uint32_t right) = nullptr;
  // The entry with the command anywhere in the menu bar.
  void (*EnableMenuBarItem)(uint16_t command, bool on, uint32_t right) = nullptr;
  // In the popup whose first entry is anchor, the entries after the one of
  // from (that one too with includeFrom) up to the one of to.
  bool (*EnableMenuRange)(uint16_t anchor, uint16_t from, uint16_t to, bool includeFrom, bool on,
                          uint32_t right) = nullptr;
  void (*EnableToolbarCommand)(uint16_t command, bool on, uint32_t right) = nullptr;
  bool (*UseServer)() = nullptr;        // the lock and counter server is in use
  bool (*JournalFilterOn)() = nullptr;  // the operations filter is on
};
void SetRightsHooks(const TRightsHooks& hooks);

void UpdateRightsCommands();
// Whether the logged-in user's rights allow a command: the command handlers
// ask it, so a command that arrives without its menu is refused too. Commands
// the rights do not govern are allowed.
bool IsCommandAllowed(uint16_t command);
// The text telling that a right is missing ("Закрыт доступ к" and the right's
// name), and the box that shows it; nothing for 0.
std::string MissingRightText(uint32_t right);
// The text telling that a work place is closed to the user.
std::string WorkPlaceRefusalText(int workPlace);
void ShowMissingRight(uint32_t right);
// Whether the program-wide operations filter may be changed: not under the
// prohibition "Смена фильтра" (the filter command and programs alike).
bool MayChangeOperationsFilter();
// Whether the user may use every work place, and every account (his lists for
// use hold "*" and do not exclude).
bool MayUseAllWorkPlaces();
bool MayUseAllScets();
// Whether the user may give an operation another work place than his own:
// the user-list right.
bool MayChangeWorkPlace();

//--- Texts of the login dialog
// Longer than n: cut to n, the last four characters become dots.
void CutWithDots(PStr& text, int n);
// Longer than n: drive, "\...", and the tail from a backslash.
void ShortenPathForDisplay(PStr& path, int n);
