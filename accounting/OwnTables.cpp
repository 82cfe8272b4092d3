/*
 * Decides whether a direct write to one of the program's own tables may go ahead. A table is first
 * recognised by its folder and file name. For single rows, the fields the rules need are gathered
 * by name, and the row is checked as stored and as it will be written; an SQL statement, which may
 * touch any row, is judged for the table as a whole. The checks rest on the user's rights, work
 * places and accounts and on the lock date, and a refusal leaves its text in why. Tables that are
 * not recognised pass unchecked.
 */
#include "accounting/OwnTables.h"

#include <cctype>

#include "accounting/LockDate.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "database/Users.h"

using trw::UiText;

namespace {

std::string Upper(std::string s) {
  // The cast matters: toupper does not accept the negative values that plain char can give for
  // letters above 127.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string DateText(DayNum date) {
  PStr t;
  DayNumToText(date, t);
  return std::string(t.View());
}

std::string AccountRefusal(const std::string& code) {
  std::string text = UiText(16049);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, code);
  return text;
}

std::string LockRefusal(DayNum date, DayNum lock) {
  std::string text = UiText(15177);
  // Each pass fills the first mark still left, so the operation's date must come before the lock
  // date.
  for (const std::string& v : {DateText(date), DateText(lock)}) {
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, v);
  }
  return text;
}

bool MayUseAccount(const std::string& code, std::string& why) {
  if (CanAccessScet(PStr(code).b, 1)) return true;
  why = AccountRefusal(code);
  return false;
}

bool MayWriteRow(TOwnTable table, const TOwnRow& row, std::string& why) {
  switch (table) {
    case TOwnTable::Operations: {
      // A work place of -1 or a date of kNoDate means the field was not supplied, and its check is
      // skipped.
      if (row.WorkPlace >= 0 && !CanAccessWorkPlace(row.WorkPlace, 1)) {
        why = WorkPlaceRefusalText(row.WorkPlace);
        return false;
      }
      DayNum lock;
      if (row.Date != kNoDate && GetLockDate(lock) && row.Date < lock) {
        why = LockRefusal(row.Date, lock);
        return false;
      }
      return true;
    }
    case TOwnTable::Entries: return MayUseAccount(row.Debit, why) && MayUseAccount(row.Credit, why);
    case TOwnTable::Chart:
    case TOwnTable::Balances: return MayUseAccount(row.Code, why);
    default: return true;
  }
}

}  // namespace

// Case, extension and trailing blanks do not count: plscet.dbf without a path is the chart.
// Folders are compared as text, so a full path matches only a folder given without a closing
// separator.
TOwnTable OwnTableOf(const std::string& name, const std::string& folder) {
  std::string path = name.find_first_of("\\/") == std::string::npos ? folder + "\\" + name : name;
  if (Upper(FolderOf(path)) != Upper(folder) || folder.empty()) return TOwnTable::None;
  std::string base = Upper(path.substr(path.find_last_of("\\/") + 1));
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "USRTABL") return TOwnTable::Users;
  if (base == "HOZOP") return TOwnTable::Operations;
  if (base == "PROVOD") return TOwnTable::Entries;
  if (base == "PLSCET") return TOwnTable::Chart;
  if (base == "PLOST") return TOwnTable::Balances;
  return TOwnTable::None;
}

bool IsOwnRowField(TOwnTable table, const std::string& n) {
  switch (table) {
    case TOwnTable::Operations: return n == "MDATE" || n == "WORK_PLACE";
    case TOwnTable::Entries: return n == "DEBIT" || n == "CREDIT";
    case TOwnTable::Chart:
    case TOwnTable::Balances: return n == "MCOD";
    default: return false;
  }
}

void SetOwnRowField(TOwnRow& row, const std::string& n, const std::string& text, DayNum date, int number) {
  if (n == "MDATE") row.Date = date;
  else if (n == "WORK_PLACE") row.WorkPlace = number;
  else if (n == "DEBIT") row.Debit = text;
  else if (n == "CREDIT") row.Credit = text;
  else if (n == "MCOD") row.Code = text;
}

bool MayWriteOwnRow(TOwnTable table, const TOwnRow* stored, const TOwnRow* fresh, std::string& why) {
  if (table == TOwnTable::None) return true;
  if (table == TOwnTable::Users) {
    // Filled before the right is tested, so the text means a refusal only when the result is
    // false.
    why = MissingRightText(urUserList);
    return HasUserRight(urUserList);
  }
  // Both states must pass: an operation can neither be moved out of the locked period nor into it.
  return (!stored || MayWriteRow(table, *stored, why)) && (!fresh || MayWriteRow(table, *fresh, why));
}

bool MayWriteOwnTableBySql(TOwnTable table, const std::string& name, std::string& why) {
  if (table == TOwnTable::None) return true;
  if (table == TOwnTable::Users) return MayWriteOwnRow(table, nullptr, nullptr, why);
  DayNum lock;
  // Entry rows carry no date that is checked here, so a lock date that is switched on closes them
  // to SQL together with the operations.
  bool dated = table == TOwnTable::Operations || table == TOwnTable::Entries;
  bool open = (table != TOwnTable::Operations || MayUseAllWorkPlaces()) && (dated || MayUseAllScets()) &&
              (table != TOwnTable::Entries || MayUseAllScets()) && !(dated && GetLockDate(lock));
  if (!open) why = UiText(12026) + " " + name;
  return open;
}
