// Engine session, database handles, cursors, record buffers and conversions.
#include "database/DbEngineCalls.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/StringTable.h"
#include "core/UiText.h"
#include "core/money/MoneyRules.h"
#include "database/DbErrors.h"

using trw::GuardDb;
using trw::UiText;

namespace {

// Set by OpenDbSession and cleared by CloseDbEngine, so a second close does not reach DbeExit.
bool gSessionOpen = false;

// The first byte holds the length and the text follows it, so the length is passed on instead of
// looking for a closing zero. Null gives an empty string.
std::string PStrText(const unsigned char* p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

std::string WindowsTempFolder() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(MAX_PATH, path);
  // GetTempPathA answers the size it needs when the buffer is too small; a count above MAX_PATH
  // therefore gives an empty folder and is not used as a length.
  std::string folder(path, n <= MAX_PATH ? n : 0);
  // Callers append "\\" and a file name, so the closing backslash goes; a drive root such as "C:\"
  // has three characters and keeps it.
  if (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  return folder;
}

bool DeleteIfThere(const std::string& file) { return DeleteFileA(file.c_str()) != 0; }

void SetEngineFormats() {
  DbeNumberFormat number;
  number.decimalSeparator = '.';
  number.thousandSeparator = ',';
  number.decimalDigits = 2;
  number.leadingZero = true;
  CheckDbResult(DbeSetNumberFormat(number));
  DbeDateFormat date;
  date.separator = '.';
  // Order 1 is day, month, year, the way GetDbDateOrder reads it back; with this separator and
  // four-digit years the picture is dd.mm.yyyy.
  date.order = 1;
  date.fourDigitYear = true;
  date.yearBiased = false;
  date.monthLeadingZero = true;
  date.dayLeadingZero = true;
  CheckDbResult(DbeSetDateFormat(date));
  DbeTimeFormat time;
  time.separator = ':';
  time.twelveHour = false;
  strcpy(time.am, "AM");
  strcpy(time.pm, "PM");
  time.seconds = true;
  time.milliseconds = false;
  CheckDbResult(DbeSetTimeFormat(time));
}

}  // namespace

//--- Engine and database

bool OpenDbSession() {
  // The second argument of GuardDb is the code for a call that throws, so an exception and an
  // engine error take the same path through CheckDbResult.
  uint16_t code = GuardDb([] { return DbeInit(); }, uint16_t(kDbErrException));
  if (!CheckDbResult(code)) return false;
  gSessionOpen = true;
  return true;
}

bool IsDbEngineStarted() { return gSessionOpen; }

void CloseDbEngine() {
  if (!gSessionOpen) return;
  // Cleared before the exit call, so a failing DbeExit is not tried a second time.
  gSessionOpen = false;
  GuardDb([] { return DbeExit(); }, uint16_t(kDbErrException));
}

bool StartDbEngine() {
  std::string folder = WindowsTempFolder();
  if (!OpenDbSession()) return false;
  uint16_t version = 0;
  if (!CheckDbResult(DbeGetVersion(&version))) return false;
  if (version < 500) {
    ShowErrorBox(nullptr, UiText(11044));
    return false;
  }
  EnvAuxSwitchOn1(true);
  // Another pass happens only after PDOXUSRS.LCK was deleted and the session reopened. Success
  // leaves the loop; every other outcome returns false.
  for (;;) {
    uint16_t code = GuardDb([&] { return DbeSetPrivateDir(folder.c_str()); }, uint16_t(kDbErrException));
    if (code == 0) break;
    if (code == kDbeErrDirBusy || code == kDbeErrDirLocked) {
      std::string users = folder + "\\PDOXUSRS.LCK";
      bool deleted = false;
      if (GetFileAttributesA(users.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // The session is closed before the deletion because it may hold files in this folder
        // itself. A lock file left behind can then be deleted, while one that another process
        // holds open without delete sharing cannot, so the result of the deletion tells the two
        // cases apart.
        CloseDbEngine();
        deleted = DeleteIfThere(users);
        if (deleted) {
          std::string names = "PDOXUSRS.LCK";
          std::string paradox = folder + "\\PARADOX.LCK";
          // Tried only once PDOXUSRS.LCK is gone. A failure here does not stop the retry; the file
          // is just not named in the message.
          if (GetFileAttributesA(paradox.c_str()) != INVALID_FILE_ATTRIBUTES && DeleteIfThere(paradox))
            names += " & PARADOX.LCK";
          PStr text;
          FormatPStr2(PStr(UiText(11014)), PStr(folder), PStr(names), text);
          ShowInfoBox(nullptr, text.View());
        }
        // The next DbeSetPrivateDir needs a session again. After a failed deletion the session is
        // opened too, and closed again at the end of this pass.
        if (!OpenDbSession()) return false;
        if (deleted) continue;
      }
      PStr text;
      FormatPStr1(PStr(UiText(11039)), PStr(folder), text);
      ShowMessageBoxCaption(nullptr, std::string(text.View()) + "\r" + UiText(11040), UiText(11009),
                            MB_OK | MB_ICONSTOP);
    } else {
      CheckDbResult(code);
    }
    // Temporary tables stay in the user's own folder: a drive's root is
    // shared with every other user of the machine.
    CloseDbEngine();
    return false;
  }
  // Reached only with a session and a private folder in place. The formats do not affect the
  // answer of this function.
  SetEngineFormats();
  return true;
}

bool OpenDbHandle(DbeDatabase*& handle, const unsigned char* folder, bool readOnly) {
  handle = nullptr;
  std::string path = PStrText(folder);
  return GuardDb(
      [&] {
        if (!CheckDbResult(DbeOpenDatabase(readOnly, &handle))) {
          handle = nullptr;
          return false;
        }
        // A handle without its folder is of no use to the callers, so it is closed and set to null
        // before false is answered.
        if (!CheckDbResult(DbeSetDirectory(handle, path.c_str()))) {
          DbeCloseDatabase(handle);
          handle = nullptr;
          return false;
        }
        return true;
      },
      false);
}

bool SetDbFolder(DbeDatabase* handle, const unsigned char* folder) {
  std::string path = PStrText(folder);
  // A null handle answers false at once, without an engine call and without an error to report.
  return handle && CheckDbResult(GuardDb([&] { return DbeSetDirectory(handle, path.c_str()); },
                                         uint16_t(kDbErrException)));
}

bool SetDbDefaultDriver(DbeDatabase* handle, const char* driver) {
  return handle && CheckDbResult(GuardDb([&] { return DbeSetProp(handle, kDbPropDefaultDriver, driver); },
                                         uint16_t(kDbErrException)));
}

bool SetDbProductionIndex(DbeDatabase* handle, bool on) {
  return handle && CheckDbResult(GuardDb([&] { return DbeSetProp(handle, kDbPropProductionIndex, on ? "ON" : "OFF"); },
                                         uint16_t(kDbErrException)));
}

bool ApplyLockRetryTime(int32_t seconds) {
  // The engine takes milliseconds: 30 seconds give 30000, and zero or a negative number gives 0.
  uint32_t ms = seconds > 0 ? uint32_t(seconds) * 1000u : 0u;
  return CheckDbResult(GuardDb([&] { return DbeSetLockRetry(ms); }, uint16_t(kDbErrException)));
}

bool CheckDbRefresh() {
  try {
    // An error code goes to CheckDbResult but does not change the answer; false means that the
    // call threw an exception.
    CheckDbResult(DbeCheckRefresh());
    return true;
  } catch (...) {
    ReportDbException();
    return false;
  }
}

void CloseDbHandle(DbeDatabase*& handle) {
  if (!handle) return;
  DbeDatabase* h = handle;
  // The caller's variable is cleared before the engine call, so even a failing close cannot leave
  // it pointing at a database already given up, and a second call returns at once.
  handle = nullptr;
  CheckDbResult(GuardDb([&] { return DbeCloseDatabase(h); }, uint16_t(kDbErrException)));
}

void GetDbFolder(DbeDatabase* handle, PStr& folder) {
  std::string path;
  // A null handle or a failed call gives an empty folder, not the text the caller had there
  // before.
  if (!handle || !CheckDbResult(GuardDb([&] { return DbeGetDirectory(handle, &path); }, uint16_t(kDbErrException))))
    path.clear();
  folder = PStr(path);
}

void FullTableName(DbeDatabase* handle, const char* driver, const unsigned char* table, std::string& out) {
  std::string name = PStrText(table);
  // The bare name is the fallback: it stays in out when there is no handle or the engine cannot
  // build the full name.
  out = name;
  if (!handle) return;
  std::string full;
  if (CheckDbResult(GuardDb([&] { return DbeFullTableName(handle, name.c_str(), driver, &full); },
                            uint16_t(kDbErrException))))
    out = full;
}

uint16_t ExecSqlDirect(DbeDatabase* handle, const char* sql) {
  // The code is returned as it came, without CheckDbResult, so reporting a failure is left to the
  // caller.
  return GuardDb([&] { return DbeSqlExecDirect(handle, sql, nullptr); }, uint16_t(kDbErrException));
}

bool CountSqlRows(DbeDatabase* handle, const char* sql, uint32_t& count) {
  count = 0;
  return GuardDb(
      [&] {
        DbeStatement* stmt = nullptr;
        if (!CheckDbResult(DbeSqlAlloc(handle, &stmt))) return false;
        DbeCursor* cursor = nullptr;
        // The steps depend on each other and stop at the first failure. The cursor is then still
        // null, which CloseCursor accepts, so the two release calls below serve success and
        // failure alike.
        bool ok = CheckDbResult(DbeSqlPrepare(stmt, sql)) &&
                  CheckDbResult(DbeSqlSetProp(stmt, kStmtPropLiveness, 2)) &&
                  CheckDbResult(DbeSqlExec(stmt, &cursor));
        if (ok) count = GetCursorRecordCount(cursor);
        // The cursor comes from the statement, so it is closed before the statement is freed.
        CloseCursor(cursor);
        DbeSqlFree(stmt);
        return ok;
      },
      false);
}

void LoadOwnText(uint16_t n, PStr& out) {
  char buffer[256];
  // A PStr keeps its length in one byte and so holds 255 characters at most; the buffer has one
  // more byte for the closing zero. An entry that is not found gives an empty text.
  int length = trw::LoadStringEntry(nullptr, n, 1251, buffer, 255);
  out = PStr(std::string_view(buffer, length > 0 ? length : 0));
}

std::string FormatOwnText(uint16_t n, ...) {
  PStr pattern;
  LoadOwnText(n, pattern);
  std::string format(pattern.View());
  va_list args;
  va_start(args, n);
  // The text is formatted twice, first to measure it and then to write it. An argument list that
  // was walked once cannot be used again, so the measuring pass gets a copy. The arguments must
  // match the conversions in the string-table entry.
  va_list copy;
  va_copy(copy, args);
  int length = vsnprintf(nullptr, 0, format.c_str(), copy);
  va_end(copy);
  std::string out(length > 0 ? length : 0, '\0');
  // The size includes the closing zero that vsnprintf writes; a std::string has room for it after
  // its last character.
  if (length > 0) vsnprintf(out.data(), out.size() + 1, format.c_str(), args);
  va_end(args);
  return out;
}

//--- Cursors

uint16_t OpenTableCursor(uint8_t driverKind, DbeDatabase* db, const unsigned char* table, DbeCursor*& cursor,
                         bool readOnly, bool exclusive, const unsigned char* indexName) {
  cursor = nullptr;
  // Codes are returned to the caller and not reported here; whenever the code is not 0 the cursor
  // is null.
  if (!db) return kDbeErrInvalidHandle;
  std::string name = PStrText(table), index = PStrText(indexName);
  DbeOpenArgs args;
  args.readOnly = readOnly;
  args.exclusive = exclusive;
  args.translate = true;
  // With an index name the driver must be Paradox or dBASE, since each sets its own arguments.
  // Without one the cursor is opened for one direction, so a caller that has to move backwards
  // must name an index.
  if (!index.empty()) {
    if (driverKind == dkParadox) {
      args.driver = "PARADOX";
      args.indexName = index.c_str();
    } else if (driverKind == dkDbase) {
      args.driver = "DBASE";
      args.indexName = index.c_str();  // the tag of the table's index file
      args.indexNumber = 0xFFFF;
    } else {
      return kDbeErrInvalidParam;
    }
  } else {
    // Without an index, any kind other than dkDbase is opened as Paradox.
    args.driver = driverKind == dkDbase ? "DBASE" : "PARADOX";
    args.unidirectional = true;
  }
  for (;;) {
    uint16_t code = GuardDb([&] { return DbeOpenTable(db, name.c_str(), args, &cursor); }, uint16_t(kDbErrException));
    // Only a locked table or a busy file is worth another try, and only as long as the user
    // agrees; other errors come back at once.
    if ((code == kDbeErrLocked || code == kDbeErrFileBusy) && AskRetryLocked(nullptr)) continue;
    if (code != 0) cursor = nullptr;
    return code;
  }
}

void CloseCursor(DbeCursor*& cursor) {
  if (!cursor) return;
  DbeCursor* c = cursor;
  cursor = nullptr;
  CheckDbResult(GuardDb([&] { return DbeCloseCursor(c); }, uint16_t(kDbErrException)));
}

bool GetCursorProps(DbeCursor* cursor, DbeCursorProps& props) {
  return CheckDbResult(GuardDb([&] { return DbeGetCursorProps(cursor, &props); }, uint16_t(kDbErrException)));
}

uint16_t GetTableLevel(DbeCursor* cursor) {
  DbeCursorProps props;
  // 0 means that the properties could not be read.
  return GetCursorProps(cursor, props) ? props.level : 0;
}

uint32_t GetCursorRecordCount(DbeCursor* cursor) {
  if (!cursor) return 0;
  uint32_t count = 0;
  if (!CheckDbResult(GuardDb([&] { return DbeGetRecordCount(cursor, &count); }, uint16_t(kDbErrException))))
    return 0;
  return count;
}

bool AllocRecordBuffer(DbeCursor* cursor, std::vector<uint8_t>& buffer) {
  DbeCursorProps props;
  if (!GetCursorProps(cursor, props)) return false;
  // The size is that of one record of this cursor's table, so the buffer must not be used with a
  // cursor on another table. Earlier contents are replaced by zeros.
  buffer.assign(props.recordSize, 0);
  return true;
}

bool LoadCursorFieldDescs(DbeCursor* cursor, std::vector<DbeFieldDesc>& descs) {
  descs.clear();
  bool ok = CheckDbResult(GuardDb([&] { return DbeGetFieldDescs(cursor, &descs); }, uint16_t(kDbErrException)));
  // A failed call may have filled part of the list; it is emptied so that nobody searches half a
  // table.
  if (!ok) descs.clear();
  return ok;
}

bool LoadCursorLayout(DbeCursor* cursor, std::vector<uint8_t>& buffer, std::vector<DbeFieldDesc>& descs) {
  return AllocRecordBuffer(cursor, buffer) && LoadCursorFieldDescs(cursor, descs);
}

uint16_t FieldNumberInDescs(const std::vector<DbeFieldDesc>& descs, const char* name) {
  if (!name) return 0;
  // Engine field numbers start at 1, which leaves 0 free for "not found": a match at index 2 gives
  // field 3.
  for (size_t i = 0; i < descs.size(); ++i)
    if (CStrICompare(descs[i].name, name) == 0) return static_cast<uint16_t>(i + 1);
  return 0;
}

uint16_t CursorFieldNumber(DbeCursor* cursor, const char* name) {
  std::vector<DbeFieldDesc> descs;
  // The whole list is fetched for one name. To look up several names, load the list once and ask
  // FieldNumberInDescs.
  return LoadCursorFieldDescs(cursor, descs) ? FieldNumberInDescs(descs, name) : 0;
}

bool IsNotDbase(const char* tableType) { return !tableType || CStrICompare(tableType, "DBASE") != 0; }

namespace {
// Asked for every integer read or written: the one description, not the table's list.
bool FieldDesc(DbeCursor* cursor, uint16_t field, DbeFieldDesc& desc) {
  // 0 is what the name lookups answer for a missing field, so it ends here without an engine call.
  if (field == 0) return false;
  uint16_t code = GuardDb([&] { return DbeGetFieldDesc(cursor, field, &desc); }, uint16_t(kDbErrException));
  // An invalid field answers false quietly; other errors go through CheckDbResult.
  return code != kDbeErrInvalidFieldName && CheckDbResult(code);
}
}  // namespace

bool GetCursorIntField(DbeCursor* cursor, uint16_t field, const uint8_t* buffer, int32_t& value) {
  value = 0;
  DbeFieldDesc desc;
  // The description is fetched again on each call. A loop over records can keep it and call
  // GetFieldInt directly.
  return FieldDesc(cursor, field, desc) && GetFieldInt(cursor, field, desc, buffer, value);
}

bool GetCursorDateField(DbeCursor* cursor, uint16_t field, const uint8_t* buffer, DayNum& value) {
  int32_t engineDate = 0;
  bool blank = false;
  bool ok = CheckDbResult(GuardDb(
      [&] { return DbeGetField(cursor, field, const_cast<uint8_t*>(buffer), &engineDate, sizeof engineDate, &blank); },
      uint16_t(kDbErrException)));
  // After a failed read this still converts the initial 0, so value counts only when the answer is
  // true.
  value = blank ? kNoDate : EngineDateToDayNum(engineDate);
  return ok;
}

// The field's own type decides the form: 16- and 32-bit integers, floating
// point (dBASE numbers), BCD, or a number text. Each is read into a room of
// its own size: this runs for every integer field of every record read.
bool GetFieldInt(DbeCursor* cursor, uint16_t field, const DbeFieldDesc& desc, const uint8_t* buffer, int32_t& value) {
  value = 0;
  bool blank = false;
  // The lambda also sets blank, so blank has a meaning only after read has answered true. A blank
  // field gives 0 and true, the same as a stored zero.
  auto read = [&](void* room, size_t size) {
    return CheckDbResult(GuardDb([&] { return DbeGetField(cursor, field, buffer, room, size, &blank); },
                                 uint16_t(kDbErrException)));
  };
  switch (desc.type) {
    case kFldInt16:
    case kFldUInt16: {
      int16_t v = 0;
      if (!read(&v, sizeof v)) return false;
      value = blank ? 0 : v;
      return true;
    }
    case kFldInt32:
    case kFldUInt32: {
      int32_t v = 0;
      if (!read(&v, sizeof v)) return false;
      value = blank ? 0 : v;
      return true;
    }
    case kFldFloat: {
      double v = 0;
      if (!read(&v, sizeof v)) return false;
      if (blank) return true;
      // The cast cuts toward zero, so the lower bound lies one below the smallest int32_t:
      // -2147483648.5 becomes -2147483648 and is accepted, while 2147483648.0 is refused. A NaN
      // fails both comparisons and is refused by the negation.
      if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
      value = static_cast<int32_t>(v);
      return true;
    }
    case kFldBcd: {
      DbeBcd bcd;
      if (!read(&bcd, sizeof bcd)) return false;
      if (blank) return true;
      Kopecks k = 0;
      // The number is rounded to kopecks first and then cut to whole units: 12.99 gives 1299 and
      // so 12, but 12.999 gives 1300 and so 13. The range is tested on the quotient, before the
      // cast could lose digits.
      if (!BcdToKopecks(bcd, k) || k / 100 < INT32_MIN || k / 100 > INT32_MAX) return false;
      value = static_cast<int32_t>(k / 100);
      return true;
    }
    default: {
      // A number text ends in the zero after it.
      char raw[kDbeMemoMax + 1];
      // Clearing just the field's length and one byte spares the memo-sized rest of the room on
      // each record; the minimum keeps this inside the array.
      memset(raw, 0, std::min(sizeof raw, size_t(desc.length) + 1));
      if (!read(raw, sizeof raw)) return false;
      if (blank) return true;
      PStr text(raw);
      PStr trimmed;
      PStrTrim(text, trimmed);
      // A text of blanks counts as 0; a text that is not a number answers false.
      if (trimmed.Len() == 0) return true;
      int32_t v = 0;
      if (!TryParseInt(trimmed, v)) return false;
      value = v;
      return true;
    }
  }
}

bool PutCursorIntField(DbeCursor* cursor, uint16_t field, uint8_t* buffer, int32_t value) {
  DbeFieldDesc desc;
  return FieldDesc(cursor, field, desc) && PutFieldInt(cursor, field, desc, buffer, value);
}

bool PutFieldInt(DbeCursor* cursor, uint16_t field, const DbeFieldDesc& desc, uint8_t* buffer, int32_t value) {
  return GuardDb(
      [&] {
        switch (desc.type) {
          case kFldInt16:
          case kFldUInt16: {
            int16_t v = static_cast<int16_t>(value);
            return CheckDbResult(DbePutField(cursor, field, buffer, &v));
          }
          case kFldInt32:
          case kFldUInt32:
            return CheckDbResult(DbePutField(cursor, field, buffer, &value));
          case kFldBcd: {
            DbeBcd bcd;
            // KopecksToBcd expects hundredths, so 7 is passed as 700 and stored with the field's
            // own number of decimals. A value that does not fit answers false before the record
            // buffer is touched.
            return KopecksToBcd(bcd, static_cast<uint8_t>(desc.units2), Kopecks(value) * 100) &&
                   CheckDbResult(DbePutField(cursor, field, buffer, &bcd));
          }
          case kFldZString: {
            std::string text = std::to_string(value);
            return CheckDbResult(DbePutField(cursor, field, buffer, text.c_str()));
          }
          default: {
            // A double holds every 32-bit integer exactly, so nothing is lost on this way.
            double v = value;
            return CheckDbResult(DbePutField(cursor, field, buffer, &v));
          }
        }
      },
      false);
}

bool SetCursorToKey(uint8_t driverKind, DbeCursor* cursor, uint16_t keyField, int32_t value) {
  (void)driverKind;  // the key field's own type decides its form
  // The search value travels in a record buffer: it is initialised, the key field is filled in,
  // and the engine compares that field. The cursor must therefore be open on an index over
  // keyField.
  std::vector<uint8_t> buffer;
  if (!AllocRecordBuffer(cursor, buffer)) return false;
  if (!CheckDbResult(DbeInitRecord(cursor, buffer.data()))) return false;
  if (!PutCursorIntField(cursor, keyField, buffer.data(), value)) return false;
  uint16_t code = GuardDb([&] { return DbeSetToKey(cursor, DbeSearch::Eq, 0, 0, buffer.data()); },
                          uint16_t(kDbErrException));
  // A missing key is an ordinary answer here and gives false without an error report.
  if (code == kDbeErrRecNotFound) return false;
  if (!CheckDbResult(code)) return false;
  // This step moves onto the record found. No buffer is passed, so reading the record is left to
  // the caller.
  return CheckDbResult(GuardDb([&] { return DbeGetNextRecord(cursor, false, nullptr, nullptr); },
                               uint16_t(kDbErrException)));
}

//--- Conversions

// Kopecks round once, ties to even: digit by digit 0.1451 would become 0.145 and
// then 0.14. Read for every money field of every record: no digit text.
bool BcdToKopecks(const DbeBcd& bcd, Kopecks& value) {
  value = 0;
  // The low six bits count the decimal places; the top bit, tested at the end, is the sign.
  unsigned places = bcd.signPlaces & 0x3F;
  if (bcd.precision > 64) return false;
  // The digits beyond kopecks are dropped: the first of them and whether any after it is not 0.
  unsigned drop = places > 2 ? places - 2 : 0;
  // 0.1451 stored as four digits with four places has drop 2 and keep 2: v becomes 14, first is 5
  // and the last 1 sets beyondHalf, so the result is 15. For 0.1450 beyondHalf stays false and the
  // even 14 remains.
  unsigned keep = bcd.precision > drop ? bcd.precision - drop : 0;
  uint64_t v = 0;
  unsigned first = 0;
  bool beyondHalf = false, overflow = false;
  // Whole bytes are skipped, so i stays even and the next digit is again the high half of a byte;
  // both loops below rely on that. Only digits that are kept can be skipped, never those that
  // decide the rounding.
  unsigned i = 0;
  while (i + 1 < keep && bcd.digits[i / 2] == 0) i += 2;  // leading zeros, two to a byte
  // Eighteen digits are less than 10^18, well below INT64_MAX, so this path needs no overflow
  // test.
  if (places == 2 && bcd.precision - i <= 18) {
    // Kopecks as stored, too few digits to overflow: two digits a byte.
    for (; i + 1 < bcd.precision; i += 2) {
      unsigned hi = bcd.digits[i / 2] >> 4, lo = bcd.digits[i / 2] & 0x0F;
      if (hi > 9 || lo > 9) return false;
      v = v * 100 + hi * 10 + lo;
    }
    // With an odd number of digits the last one stands alone in the high half of its byte.
    if (i < bcd.precision) {
      unsigned hi = bcd.digits[i / 2] >> 4;
      if (hi > 9) return false;
      v = v * 10 + hi;
    }
    value = (bcd.signPlaces & 0x80) ? -static_cast<Kopecks>(v) : static_cast<Kopecks>(v);
    return true;
  }
  for (; i < bcd.precision; ++i) {
    unsigned d = i % 2 == 0 ? bcd.digits[i / 2] >> 4 : bcd.digits[i / 2] & 0x0F;
    if (d > 9) return false;
    if (i < keep) {
      // Tested before the multiplication: v * 10 + d fits exactly when v is not above this
      // quotient. A wrap of the unsigned v does no harm, because the flag refuses the result after
      // the loop.
      if (v > (static_cast<uint64_t>(INT64_MAX) - d) / 10) overflow = true;
      v = v * 10 + d;
    } else if (i == keep && drop <= bcd.precision) {
      // When drop exceeds the precision, the first dropped place is a zero that is not stored. One
      // digit 7 with four places is 0.0007: drop is 2, so the 7 goes to beyondHalf, first stays 0
      // and the result is 0, not 1.
      first = d;
    } else if (d) {
      beyondHalf = true;
    }
  }
  if (overflow) return false;
  // An exact half goes to the even neighbour: 0.145 stays at 14, while 0.155 goes from 15 to 16.
  if (first > 5 || (first == 5 && (beyondHalf || v % 2 == 1))) {
    if (v == static_cast<uint64_t>(INT64_MAX)) return false;
    ++v;
  }
  // Fewer than two places are scaled up to kopecks: 12.5 with one place gives 125 and then 1250;
  // 12 with none is multiplied twice and gives 1200.
  for (unsigned i = places; i < 2; ++i) {
    if (v > static_cast<uint64_t>(INT64_MAX) / 10) return false;
    v *= 10;
  }
  // v is at most INT64_MAX here, so the negation cannot overflow. A zero with the sign bit gives
  // plain 0.
  value = (bcd.signPlaces & 0x80) ? -static_cast<Kopecks>(v) : static_cast<Kopecks>(v);
  return true;
}

bool KopecksToBcd(DbeBcd& bcd, uint8_t places, Kopecks value) {
  // The digits are put in with |= below, so the structure has to start as zeros.
  bcd = DbeBcd{};
  if (places > 32) return false;
  // Negated as an unsigned number, because the smallest Kopecks value has no positive counterpart
  // in its own type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  // The text is brought to the field's scale: with four places 1250 becomes "125000"; with fewer
  // than two the surplus digits are rounded away, ties to even.
  if (places < 2)
    money::RoundDigits(digits, 2 - places, money::Ties::Even);
  else
    digits.append(places - 2, '0');
  // Leading zeros would count against the 32-digit limit. For a zero nothing is left, which the
  // sign test and the loop below both rely on.
  size_t first = digits.find_first_not_of('0');
  digits.erase(0, first == std::string::npos ? digits.size() : first);
  if (digits.size() > 32) return false;
  bcd.precision = 32;
  // The sign is set only when digits remain, so a negative amount that rounds to zero is not
  // stored as minus zero.
  bcd.signPlaces = static_cast<uint8_t>(places | (value < 0 && !digits.empty() ? 0x80 : 0));
  for (size_t k = 0; k < digits.size(); ++k) {
    // Digits are aligned to the right: the four of "1250" take positions 28 to 31, which makes
    // byte 14 0x12 and byte 15 0x50.
    size_t i = 32 - digits.size() + k;
    uint8_t d = static_cast<uint8_t>(digits[k] - '0');
    bcd.digits[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? d << 4 : d);
  }
  return true;
}

void DayNumToEngineDate(int32_t& date, DayNum day) {
  date = 0;
  // The engine date 0 stands both for no date and for a day the engine cannot encode, so the
  // caller cannot tell the two apart.
  if (day == kNoDate) return;
  int d = 0, m = 0, y = 0;
  DecodeDayNum(day, d, m, y);
  if (DbeDateEncode(static_cast<uint16_t>(m), static_cast<uint16_t>(d), static_cast<int16_t>(y), &date) != 0)
    date = 0;
}

DayNum EngineDateToDayNum(int32_t date) {
  // The dates of a walk repeat: recent ones are kept, date and day in one
  // word (bit 16 marks a kept pair), so any thread reads a whole pair.
  static std::atomic<uint64_t> recent[256];
  // The low eight bits choose the slot, so 256 dates in a row do not disturb each other; dates 256
  // apart share a slot and the later one replaces the earlier.
  std::atomic<uint64_t>& slot = recent[static_cast<uint32_t>(date) & 255];
  uint64_t kept = slot.load(std::memory_order_relaxed);
  // The upper half must equal the date. The mark is needed besides, because an unused slot is all
  // zeros and would otherwise pass for date 0 with day 0.
  if ((kept >> 32) == static_cast<uint32_t>(date) && (kept & 0x10000)) return static_cast<DayNum>(kept & 0xFFFF);
  uint16_t m = 0, d = 0;
  int16_t y = 0;
  DayNum day = DbeDateDecode(date, &m, &d, &y) != 0 ? kNoDate : EncodeDayNum(d, m, y);
  // The day takes the low 16 bits, under the mark. Dates that give kNoDate are not kept and are
  // decoded again each time. Relaxed order is enough, since the single word carries all that a
  // reader needs.
  if (day != kNoDate) slot.store(uint64_t{static_cast<uint32_t>(date)} << 32 | 0x10000 | day, std::memory_order_relaxed);
  return day;
}

void GetDbDateOrder(DayNum day, PStr& text) {
  DbeDateFormat format;
  DbeGetDateFormat(&format);
  std::string picture = format.order == 1 ? "dd/mm/yy" : format.order == 2 ? "yy/mm/dd" : "mm/dd/yy";
  // Done while "yy" occurs once; the slashes are replaced afterwards. With the formats set at the
  // start the picture ends as "dd.mm.yyyy".
  if (format.fourDigitYear) picture.replace(picture.find("yy"), 2, "yyyy");
  for (char& c : picture)
    if (c == '/') c = format.separator;
  FormatDatePicture(PStr(picture), day, text);
}

void WildcardToSqlPattern(const unsigned char* pattern, char* buffer, size_t maximum) {
  if (!buffer || maximum == 0) return;
  // The copy is limited by maximum, so a long pattern may be cut. Then '*' becomes the SQL sign
  // for any run of characters: "AB*" gives "AB%".
  CopyPStrToCStr(buffer, maximum, pattern);
  for (char* p = buffer; *p; ++p)
    if (*p == '*') *p = '%';
}

char SqlQuoteChar(std::string_view text) {
  // 0 tells the caller that the text contains a single quote and cannot simply be put between
  // single quotes; DoubleSingleQuotes prepares such a text.
  return text.find('\'') == std::string_view::npos ? '\'' : 0;
}

void DoubleSingleQuotes(std::string_view text, std::string& out) {
  // out is emptied first, so text must not be a view into it. The text 5'A gives 5''A; the
  // enclosing quotes are left to the caller.
  out.clear();
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
}

bool GetCursorLangDriver(DbeCursor* cursor, PStr& driver) {
  DbeCursorProps props;
  // On failure driver keeps what the caller had in it.
  if (!GetCursorProps(cursor, props)) return false;
  driver = PStr(props.langDriver);
  return true;
}

namespace {
// The text in shown must already be in the ANSI code page, since it goes into a message box; the
// callers convert it when needed.
void WarnRecodeLoss(DbeCursor* cursor, const char* shown) {
  DbeCursorProps props;
  DbeGetCursorProps(cursor, &props);
  PStr text;
  FormatPStr2(PStr(UiText(11041)), PStr(shown), PStr(props.langDriver), text);
  ShowWarningBox(nullptr, text.View());
}
}  // namespace

bool RecodeNativeToAnsi(DbeCursor* cursor, char* text, bool warn) {
  bool lost = false;
  // The text is converted in place. An engine error counts as no loss, so false means that
  // characters were really lost.
  if (GuardDb([&] { return DbeNativeToAnsi(cursor, text, &lost); }, uint16_t(kDbErrException)) != 0) return true;
  if (lost && warn) WarnRecodeLoss(cursor, text);
  return !lost;
}

bool RecodeAnsiToNative(DbeCursor* cursor, char* text, bool warn) {
  bool lost = false;
  if (GuardDb([&] { return DbeAnsiToNative(cursor, text, &lost); }, uint16_t(kDbErrException)) != 0) return true;
  if (lost && warn) {
    // text is now in the table's own encoding and would be unreadable in the message, so a copy is
    // converted back; the caller's text stays as converted.
    std::string back(text);
    bool again = false;
    DbeNativeToAnsi(cursor, back.data(), &again);
    WarnRecodeLoss(cursor, back.c_str());
  }
  return !lost;
}

uint16_t AcceptReadLoss(DbeCursor* cursor, const uint8_t* buffer, uint16_t code, bool& warn) {
  // A translation loss is the one error that is turned into success, so the walk over the records
  // goes on; other codes pass through unchanged.
  if (code != kDbeErrTranslate) return code;
  if (!warn) return 0;
  // The flag belongs to the caller and is cleared at the first loss, so a walk that keeps passing
  // it warns once and not for each record.
  warn = false;
  std::string field;
  std::vector<DbeFieldDesc> descs;
  // The field name is fetched before the other engine calls, which could replace the error
  // context.
  DbeGetErrorContext(kCtxField, &field);
  // Starts empty, so the warning still appears, without a field text, when the field is not found
  // or cannot be read.
  char text[256] = {};
  if (DbeGetFieldDescs(cursor, &descs) == 0)
    for (const DbeFieldDesc& d : descs)
      if (field == d.name) DbeGetField(cursor, d.number, buffer, text, sizeof text, nullptr);
  uint32_t translate = 0;
  bool lost = false;
  // A cursor that does not translate delivers the text in the table's encoding, so it is converted
  // for the message. With translation on it is ANSI already, and a second conversion would spoil
  // it.
  if (DbeGetCursorProp(cursor, kCurPropTranslate, &translate) == 0 && !translate) DbeNativeToAnsi(cursor, text, &lost);
  WarnRecodeLoss(cursor, text);
  return 0;
}
