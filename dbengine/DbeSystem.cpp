// Engine start and stop, error information, formats, dates, BCD and code pages.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/money/MoneyRules.h"
#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {
// Error state belongs to the thread: Fail overwrites it, and a thread reads back its own last
// failure. A call that succeeds leaves it as it was, so it means something only after an error
// code was returned.
thread_local DbeErrorInfo tError;
// Indexed by DbeContext; the bound in DbeGetErrorContext must change together with this size.
thread_local std::string tContext[13];

struct CodeText { DbeResult code; const char* text; };
// Searched from top to bottom by DbeGetErrorText; a code without an entry gets a numbered text
// there instead.
const CodeText kCodeTexts[] = {
    {kDbeErrBof, "At beginning of table."},
    {kDbeErrEof, "At end of table."},
    {kDbeErrRecDeleted, "Record/Key deleted."},
    {kDbeErrNoCurrRec, "No current record."},
    {kDbeErrRecNotFound, "Record/Key not found."},
    {kDbeErrCorrupt, "Corrupt file - other than header."},
    {kDbeErrNoMemory, "Insufficient memory for this operation."},
    {kDbeErrDiskFull, "Insufficient disk space."},
    {kDbeErrKeyViol, "Key violation."},
    {kDbeErrFileNotFound, "Could not find file."},
    {kDbeErrInvalidHandle, "Invalid handle to the function."},
    {kDbeErrInvalidParam, "Invalid parameter."},
    {kDbeErrNoSuchIndex, "Index does not exist."},
    {kDbeErrNoSuchTable, "Table does not exist."},
    {kDbeErrPrimaryIndex, "Index is already in use."},
    {kDbeErrInvalidFieldName, "Invalid field name."},
    {kDbeErrLocked, "Record locked by another user."},
    {kDbeErrFileBusy, "Table is busy."},
    {kDbeErrDirBusy, "Directory is busy."},
    {kDbeErrFileLocked, "File is locked."},
    {kDbeErrDirLocked, "Directory is locked."},
    {kDbeErrAlreadyLocked, "Record already locked by this session."},
    {kDbeErrNotLocked, "Not locked."},
    {kDbeErrReadOnlyDir, "Directory is read only."},
    {kDbeErrReadOnlyDb, "Database is read only."},
    {kDbeErrSqlCannot, "Capability not supported."},
    {kDbeErrTimeLimit, "Operation stopped at its time limit."},
    {kDbeErrTableInUse, "Table is open by other users."},
    {kDbeErrStillOpen, "Table is open."},
    {kDbeErrFileAccess, "Cannot access file."},
    {kDbeErrIndexOutOfDate, "Index is out of date."},
    {kDbeErrTableExists, "Table already exists."},
    {kDbeErrSqlSyntax, "Invalid SQL statement."},
    {kDbeErrNoLangDriver, "Language driver not available."},
    {kDbeErrTranslate, "Characters not supported by the language driver."},
    {kDbeErrFatal, "Fatal engine error."},
};

// One session for the whole process, shared by its threads, unlike the error state above.
Session gSession;
}  // namespace

Session& S() { return gSession; }

// Returns the code it was given, so a caller can record and return a failure in one statement. The
// previous error is replaced completely; after nested failures the outermost Fail is the one
// reported.
DbeResult Fail(DbeResult code, const std::string& table, const std::string& file, const std::string& user,
               const std::string& field) {
  tError = DbeErrorInfo{};
  tError.code = code;
  std::string text;
  DbeGetErrorText(code, &text);
  snprintf(tError.message, sizeof tError.message, "%s", text.c_str());
  for (auto& c : tContext) c.clear();
  tContext[kCtxTable] = table;
  tContext[kCtxFile] = file;
  tContext[kCtxUser] = user;
  tContext[kCtxField] = field;
  // The folder is the file up to its last backslash, without it: "C:\DATA\ORD.DB" gives "C:\DATA".
  // A name without a backslash gives an empty folder.
  std::string folder = file.substr(0, file.find_last_of('\\') == std::string::npos ? 0 : file.find_last_of('\\'));
  tContext[kCtxFolder] = folder;
  if (file.size() >= 2 && file[1] == ':') tContext[kCtxDrive] = file.substr(0, 2);
  int n = 0;
  // Non-empty values are packed towards the front, so a slot's position does not tell its kind:
  // with just a table and a file, they land in slots 0 and 1. Callers that need a particular kind
  // use DbeGetErrorContext.
  for (const std::string* s : {&table, &field, &user, &file}) {
    if (!s->empty() && n < 4) snprintf(tError.context[n++], sizeof tError.context[0], "%s", s->c_str());
  }
  return code;
}

// Maps an SQLite result to an engine code and records it through Fail. Where the table is passed
// twice, it also serves as the file, which fills the folder and drive contexts when it is a path.
DbeResult FailSqlite(sqlite3* db, int rc, const std::string& table) {
  // Extended SQLite codes keep the primary code in the low byte: SQLITE_IOERR_READ is 266, and 266
  // & 0xFF is 10, SQLITE_IOERR.
  int base = rc & 0xFF;
  if (base == SQLITE_CONSTRAINT) return Fail(kDbeErrKeyViol, table);
  if (base == SQLITE_FULL) return Fail(kDbeErrDiskFull, table, table);
  if (base == SQLITE_NOMEM) return Fail(kDbeErrNoMemory, table);
  if (base == SQLITE_BUSY || base == SQLITE_LOCKED) return Fail(kDbeErrFileBusy, table);
  if (base == SQLITE_NOTADB || base == SQLITE_CORRUPT) return Fail(kDbeErrCorrupt, table, table);
  if (base == SQLITE_READONLY) return Fail(kDbeErrReadOnlyDb, table);
  if (base == SQLITE_IOERR || base == SQLITE_CANTOPEN) return Fail(kDbeErrFileAccess, table, table);
  // Stopped by the progress handler: the limit it found reached.
  if (base == SQLITE_INTERRUPT)
    for (DbeDatabase* d : S().databases)
      if (d->db == db && d->workStopped) return Fail(d->workStopped, table);
  if (getenv("TRW_DBE_TRACE")) fprintf(stderr, "sqlite rc %d: %s\n", rc, db ? sqlite3_errmsg(db) : "");
  if (base == SQLITE_ERROR) {
    DbeResult r = Fail(kDbeErrSqlSyntax, table);
    // SQLite's own message goes to the last slot, which is free because Fail was given nothing but
    // the table. It must be written after Fail, which clears the whole record.
    if (db) snprintf(tError.context[3], sizeof tError.context[3], "%s", sqlite3_errmsg(db));
    if (getenv("TRW_DBE_TRACE")) fprintf(stderr, "sqlite: %s\n", db ? sqlite3_errmsg(db) : "");
    return r;
  }
  // Also reached by an interrupt for which no open database has a stop reason recorded.
  return Fail(kDbeErrFatal, table);
}

void ClearError() { tError = DbeErrorInfo{}; }

// Every text of every row read is asked: eight bytes at a time.
bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // Copied rather than read through a cast pointer, because the text may start at any address.
    memcpy(&w, p + i, 8);
    // The mask picks the top bit of each of the eight bytes; a single byte of 0x80 or more makes
    // the result non-zero.
    if (w & 0x8080808080808080ull) return false;
  }
  // The last zero to seven bytes; an empty text passes both loops and counts as ASCII.
  for (; i < n; ++i)
    if ((unsigned char)p[i] >= 0x80) return false;
  return true;
}

std::string ToUtf8(const std::string& text, unsigned codePage) {
  // ASCII has the same bytes in UTF-8 and in the code pages used here. This also keeps empty text
  // away from the Windows calls, which treat a length of zero as an error.
  if (IsAscii(text)) return text;
  // Each conversion runs twice: first without a buffer to learn the length, then into a string of
  // exactly that size.
  int n = MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), (int)text.size(), w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string FromUtf8(const std::string& text, unsigned codePage, bool* lost) {
  // Set before the ASCII shortcut, so a caller that passes the pointer gets an answer on each
  // path.
  if (lost) *lost = false;
  if (IsAscii(text)) return text;
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), w.data(), n);
  // No best fit: a character the code page lacks is lost ("?"), never quietly
  // replaced by a look-alike ("Ґ" by "Г").
  BOOL usedDefault = FALSE;
  // The measuring call needs the same flags as the converting one, or the length could differ from
  // what is written.
  int m = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, w.data(), n, out.data(), m, nullptr, &usedDefault);
  if (lost) *lost = usedDefault != FALSE;
  return out;
}

// Names are 1251 texts whatever code page the process runs in.
std::string Upper(std::string text) {
  // Plain ASCII is changed in place, independent of the locale and without a Windows call.
  if (IsAscii(text)) {
    for (char& ch : text)
      if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
    return text;
  }
  // 1251 is a single-byte code page, so wide character i belongs to byte i. The write back to
  // text[i] below depends on that, and the length stays the same.
  int n = MultiByteToWideChar(1251, 0, text.data(), (int)text.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, text.data(), (int)text.size(), w.data(), n);
  for (int i = 0; i < n && i < (int)text.size(); i++) {
    // A letter whose capital 1251 lacks (µ) stays as it is.
    wchar_t up = w[i];
    CharUpperBuffW(&up, 1);
    char ch;
    BOOL lost = FALSE;
    // The byte is replaced only if the capital differs and has an exact 1251 form.
    if (up != w[i] && WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, &up, 1, &ch, 1, nullptr, &lost) == 1 && !lost)
      text[i] = ch;
  }
  return text;
}

// Any driver name containing "866" selects the DOS page; everything else, an empty name included,
// falls back to 1251.
unsigned LangCodePage(const std::string& langDriver) {
  std::string l = Upper(langDriver);
  return l.find("866") != std::string::npos ? 866u : 1251u;
}

// Day numbers: proleptic Gregorian, 1 for 1 January of year 1.
static int32_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day is the last day of its year and the month lengths
  // follow one formula. January and February therefore belong to the year before.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1 January of year 1: y becomes 0, doy is 306, doe is 306, and 306 - 719468 + 719163
  // gives 1. The fields are not checked here, so callers run ValidDate first.
  return era * 146097 + (int)doe - 719468 + 719163;  // 719163: days from 0001-01-01 to 1970-01-01
}

static void CivilFromDays(int32_t n, int* y, unsigned* m, unsigned* d) {
  // The inverse of DaysFromCivil: day 0 of z is 1 March of year 0, so day number 1 becomes 306.
  int z = n - 719163 + 719468;
  // Rounds down for negative z too, which keeps doe within 0 to 146096.
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes out the leap days before dividing by 365; without these corrections the last days of
  // leap years would fall into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. For doy 306, mp is 1532 / 153 = 10, which is January, and the
  // day comes out as 1.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = (int)yoe + era * 400 + (*m <= 2);
}

static bool ValidDate(int y, unsigned m, unsigned d) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes kDays.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // 29 February passes in 2000 and 2024 but not in 1900.
  return d <= kDays[m - 1] + (m == 2 && leap ? 1u : 0u);
}

// Both run for every date read or written: digits by hand, no formatted I/O.
bool IsoToDate(std::string_view iso, int32_t* date) {
  // Only the exact form YYYY-MM-DD is taken, zeros included: "2024-3-5" is refused.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return false;
  const unsigned char* p = (const unsigned char*)iso.data();
  // The subtraction is unsigned: a character below '0' wraps to a huge number, so the one test x >
  // 9 catches both sides.
  unsigned d[8] = {p[0] - 48u, p[1] - 48u, p[2] - 48u, p[3] - 48u, p[5] - 48u, p[6] - 48u, p[8] - 48u, p[9] - 48u};
  for (unsigned x : d)
    if (x > 9) return false;
  int y = (int)(d[0] * 1000 + d[1] * 100 + d[2] * 10 + d[3]);
  unsigned m = d[4] * 10 + d[5], day = d[6] * 10 + d[7];
  if (!ValidDate(y, m, day)) return false;
  *date = DaysFromCivil(y, m, day);
  return true;
}

std::string DateToIso(int32_t date) {
  int y;
  unsigned m, d;
  CivilFromDays(date, &y, &m, &d);
  // Other years do not fit four digits; the caller gets an empty text.
  if (y < 0 || y > 9999) return {};
  return {(char)('0' + y / 1000), (char)('0' + y / 100 % 10), (char)('0' + y / 10 % 10), (char)('0' + y % 10), '-',
          (char)('0' + m / 10), (char)('0' + m % 10), '-', (char)('0' + d / 10), (char)('0' + d % 10)};
}

const DbeDateFormat& SessionDateFormat() { return gSession.dateFormat; }

// Reads three numbers in the session's date order and with its separator. With order 1 and '.',
// "5.3.24" gives "2024-03-05". Spaces or any other character make it fail, and iso is left
// untouched then.
bool DateLiteralToIso(const std::string& text, std::string* iso) {
  const DbeDateFormat& f = gSession.dateFormat;
  unsigned part[3] = {};
  size_t digits[3] = {};
  int n = 0;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      // Four digits at most keep each part below 10000, so it cannot overflow.
      if (digits[n] >= 4) return false;
      part[n] = part[n] * 10 + (ch - '0');
      digits[n]++;
    } else if (ch == f.separator && n < 2 && digits[n] > 0) {
      // A separator counts only after at least one digit, so "5..24" is refused.
      n++;
    } else {
      return false;
    }
  }
  if (n != 2 || digits[2] == 0) return false;
  unsigned y, m, d;
  size_t yDigits;
  if (f.order == 1) { d = part[0]; m = part[1]; y = part[2]; yDigits = digits[2]; }
  else if (f.order == 2) { y = part[0]; m = part[1]; d = part[2]; yDigits = digits[0]; }
  else { m = part[0]; d = part[1]; y = part[2]; yDigits = digits[2]; }
  // The number of digits typed decides, not the value: "49" is 2049, "50" is 1950, but "0049"
  // stays year 49.
  if (yDigits <= 2) y += y < 50 ? 2000 : 1900;
  if (!ValidDate((int)y, m, d)) return false;
  char buf[16];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, d);
  *iso = buf;
  return true;
}

}  // namespace trw::dbe

using namespace trw::dbe;

DbeResult DbeInit() {
  // Starts are counted: the first does the work, and each needs its own DbeExit.
  if (S().initCount++ == 0) {
    // SQLite takes global settings such as its memory allocator only before it is initialised, so
    // this call has to stay ahead of sqlite3_initialize.
    UseEngineMemory();
    sqlite3_initialize();
    RegisterFaultVfs();
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    // GetTempPathA returns the path with its trailing backslash, the same form DbeSetPrivateDir
    // stores.
    S().privateDir = n ? std::string(temp, n) : std::string("C:\\");
    // A name set before the start is kept; Windows is asked only when there is none.
    if (S().userName.empty()) {
      char user[256];
      DWORD len = sizeof user;
      S().userName = GetUserNameA(user, &len) ? user : "USER";
    }
  }
  return kDbeOk;
}

DbeResult DbeExit() {
  if (S().initCount == 0) return Fail(kDbeErrInvalidHandle);
  // The last exit closes the databases still open. The loop takes the first one anew each round,
  // so it relies on DbeCloseDatabase removing it from the set, and no iterator has to survive the
  // removal.
  if (--S().initCount == 0) {
    while (!S().databases.empty()) DbeCloseDatabase(*S().databases.begin());
  }
  return kDbeOk;
}

DbeResult DbeGetVersion(uint16_t* version) {
  *version = 501;
  return kDbeOk;
}

DbeResult DbeSetPrivateDir(const char* folder) {
  std::string f = folder ? folder : "";
  if (f.empty()) return Fail(kDbeErrInvalidParam);
  DWORD attr = GetFileAttributesA(f.c_str());
  // The added backslash makes Fail take the whole path as the folder: "D:\TMP" is reported as
  // folder "D:\TMP", not "D:".
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return Fail(kDbeErrDirBusy, {}, f + "\\");
  // The stored folder ends in a backslash, so a file name can be appended directly.
  if (f.back() != '\\') f += '\\';
  S().privateDir = f;
  return kDbeOk;
}

DbeResult DbeGetPrivateDir(std::string* folder) {
  *folder = S().privateDir;
  return kDbeOk;
}

DbeResult DbeSetNetUserName(const char* name) {
  // Null clears the name; the next DbeInit that starts from a count of zero then asks Windows
  // again.
  S().userName = name ? name : "";
  return kDbeOk;
}

DbeResult DbeGetNetUserName(std::string* name) {
  *name = S().userName;
  return kDbeOk;
}

DbeResult DbeGetConfigList(const char* path, std::vector<std::pair<std::string, std::string>>* out) {
  // Cleared first, so an unknown path leaves an empty list as well as an error.
  out->clear();
  // Paths match in any letter case; null becomes an empty path and is refused below.
  std::string p = Upper(path ? path : "");
  if (p == "\\DRIVERS\\PARADOX\\INIT") {
    *out = {{"VERSION", "4.0"}, {"TYPE", "FILE"}, {"LANGDRIVER", kLangAnsiCyr}, {"LEVEL", "7"}};
  } else if (p == "\\DRIVERS\\DBASE\\INIT") {
    *out = {{"VERSION", "4.0"}, {"TYPE", "FILE"}, {"LANGDRIVER", kLangDos866}, {"LEVEL", "4"}};
  } else if (p == "\\SYSTEM\\INIT") {
    *out = {{"DEFAULT DRIVER", "PARADOX"}, {"LANGDRIVER", kLangAnsiCyr}};
  } else {
    return Fail(kDbeErrInvalidParam);
  }
  return kDbeOk;
}

DbeResult DbeGetDateFormat(DbeDateFormat* fmt) {
  *fmt = S().dateFormat;
  return kDbeOk;
}
DbeResult DbeSetDateFormat(const DbeDateFormat& fmt) {
  // Keeps order within 0 to 2, so the final else in DateLiteralToIso stands for order 0.
  if (fmt.order > 2) return Fail(kDbeErrInvalidParam);
  S().dateFormat = fmt;
  return kDbeOk;
}
DbeResult DbeSetTimeFormat(const DbeTimeFormat& fmt) {
  S().timeFormat = fmt;
  return kDbeOk;
}
DbeResult DbeSetNumberFormat(const DbeNumberFormat& fmt) {
  S().numberFormat = fmt;
  return kDbeOk;
}

// Fail calls this for its message, so it must not report through Fail itself; an unknown code
// still gets a text and kDbeOk.
DbeResult DbeGetErrorText(DbeResult code, std::string* text) {
  for (const CodeText& c : kCodeTexts) {
    if (c.code == code) {
      *text = c.text;
      return kDbeOk;
    }
  }
  char buf[64];
  snprintf(buf, sizeof buf, "Engine error %u.", code);
  *text = buf;
  return kDbeOk;
}

// Must be called on the thread where the failure happened.
DbeResult DbeGetErrorInfo(DbeErrorInfo* info) {
  *info = tError;
  return kDbeOk;
}

DbeResult DbeGetErrorContext(DbeContext kind, std::string* text) {
  *text = (unsigned)kind < 13 ? tContext[kind] : std::string();
  return kDbeOk;
}

DbeResult DbeSetLockRetry(uint32_t ms) {
  S().lockRetryMs = ms;  // the connections' busy handler reads it
  return kDbeOk;
}

// Zero lifts the limit concerned. Each call replaces both limits and starts the time afresh.
DbeResult DbeSetWorkLimits(DbeDatabase* db, uint32_t ms, uint64_t bytes) {
  // The pointer is looked up among the open databases before it is used, so a handle already
  // closed is refused without being read.
  if (!db || !S().databases.count(db)) return Fail(kDbeErrInvalidHandle);
  // Stored as a moment, not a duration: 5000 ms asked at tick 100000 gives 105000.
  db->workDeadline = ms ? GetTickCount64() + ms : 0;
  // The allowance counts from the memory in use now. The cap at half the int64 range keeps the
  // conversion to signed and the sum from overflowing.
  db->workMemoryTop = bytes ? EngineMemoryInUse() + (int64_t)std::min<uint64_t>(bytes, INT64_MAX / 2) : 0;
  // Forgets an earlier stop, which FailSqlite would otherwise report again for a later interrupt.
  db->workStopped = 0;
  WatchWorkLimits(db);
  return kDbeOk;
}

// Commits every database even after one fails, and returns the first failure.
DbeResult DbeEndBatches() {
  DbeResult first = kDbeOk;
  for (DbeDatabase* db : S().databases) {
    DbeResult r = CommitBatch(db);
    if (first == kDbeOk) first = r;
  }
  return first;
}

DbeResult DbeDateEncode(uint16_t month, uint16_t day, int16_t year, int32_t* date) {
  if (!ValidDate(year, month, day)) return Fail(kDbeErrInvalidParam);
  *date = DaysFromCivil(year, month, day);
  return kDbeOk;
}

// Milliseconds within a minute as the engine's callers give them: seconds times 1000.
DbeResult DbeTimeEncode(uint16_t hours, uint16_t minutes, uint16_t milliseconds, int32_t* time) {
  // The last part carries the seconds as well, hence 59999: 13:45:30.5 is passed as 13, 45, 30500
  // and gives 49530500.
  if (hours > 23 || minutes > 59 || milliseconds > 59999) return Fail(kDbeErrInvalidParam);
  *time = (int32_t)hours * 3600000 + (int32_t)minutes * 60000 + milliseconds;
  return kDbeOk;
}

DbeResult DbeTimeDecode(int32_t time, uint16_t* hours, uint16_t* minutes, uint16_t* milliseconds) {
  // A day has 86400000 ms, so midnight at its end is refused; it would decode to hour 24.
  if (time < 0 || time >= 86400000) return Fail(kDbeErrInvalidParam);
  *hours = (uint16_t)(time / 3600000);
  *minutes = (uint16_t)(time / 60000 % 60);
  *milliseconds = (uint16_t)(time % 60000);
  return kDbeOk;
}

DbeResult DbeDateDecode(int32_t date, uint16_t* month, uint16_t* day, int16_t* year) {
  // The range matches what DbeDateEncode can produce and keeps the year within int16_t.
  if (date < 1 || date > DaysFromCivil(9999, 12, 31)) return Fail(kDbeErrInvalidParam);
  int y;
  unsigned m, d;
  CivilFromDays(date, &y, &m, &d);
  *month = (uint16_t)m;
  *day = (uint16_t)d;
  *year = (int16_t)y;
  return kDbeOk;
}

namespace trw::dbe {
namespace {
// The digits of a BCD (b.precision of them, at most 64), most significant
// first and leading zeros kept; false when it is malformed.
bool BcdDigits(const DbeBcd& b, char* digits, bool* negative, unsigned* places) {
  *places = b.signPlaces & 0x3F;
  // The low six bits of signPlaces are the decimal places, the top bit is the sign.
  if (b.precision == 0 || b.precision > 64 || *places > b.precision) return false;
  *negative = (b.signPlaces & 0x80) != 0;
  for (unsigned i = 0; i < b.precision; i++) {
    // Two digits share a byte, the earlier one in the high half.
    unsigned v = i % 2 == 0 ? b.digits[i / 2] >> 4 : b.digits[i / 2] & 0x0F;
    if (v > 9) return false;
    digits[i] = (char)('0' + v);
  }
  return true;
}

// A BCD of the digits (a count of the smallest unit), right-aligned in precision;
// false when they need more digits than precision. A zero has no sign.
bool BcdFromDigits(std::string_view digits, bool negative, uint8_t precision, uint8_t places, DbeBcd* b) {
  if (precision == 0 || precision > 64 || places > 63 || places > precision) return false;
  // When no digit other than zero is found, the position is cut to the size, so n is 0 and the
  // result is a plain zero.
  size_t first = std::min(digits.find_first_not_of('0'), digits.size());
  size_t n = digits.size() - first;
  if (n > precision) return false;
  *b = DbeBcd{};
  b->precision = precision;
  b->signPlaces = (uint8_t)(places | (negative && n ? 0x80 : 0));
  for (size_t k = 0; k < n; k++) {
    // Right alignment: "1234" in precision 6 starts at digit 2 and fills the bytes 00 12 34.
    size_t i = precision - n + k;
    uint8_t v = (uint8_t)(digits[first + k] - '0');
    b->digits[i / 2] |= (uint8_t)(i % 2 == 0 ? v << 4 : v);
  }
  return true;
}

// Ends at 1e22, the largest power of ten a double holds exactly; the quotient in BcdToStored
// depends on that.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
}  // namespace

bool BcdToStored(const DbeBcd& bcd, double* value) {
  // Every money field of every row written comes through here: the digits
  // are read straight from the nibbles.
  unsigned places = bcd.signPlaces & 0x3F;
  if (bcd.precision == 0 || bcd.precision > 64 || places > bcd.precision) return false;
  bool negative = (bcd.signPlaces & 0x80) != 0;
  int64_t count = 0;
  unsigned significant = 0;
  for (unsigned i = 0; i < bcd.precision; i++) {
    unsigned v = i % 2 == 0 ? bcd.digits[i / 2] >> 4 : bcd.digits[i / 2] & 0x0F;
    if (v > 9) return false;
    // Leading zeros are not counted, but zeros after the first other digit are: 000120 has three.
    // Within this limit count fits int64_t and converts to double without rounding.
    if ((significant || v) && ++significant > kDbeExactDigits) return false;
    count = count * 10 + v;
  }
  if (places <= 22) {
    // Both exact: the quotient is the double nearest the decimal.
    *value = (negative ? -(double)count : (double)count) / kPow10[places];
    return true;
  }
  // No exact power of ten is available beyond 22 places, so strtod does the rounding from the
  // text.
  std::string text;
  if (DbeBcdToText(bcd, &text) != kDbeOk) return false;
  *value = strtod(text.c_str(), nullptr);
  return true;
}

bool BcdFromStored(double value, uint8_t precision, uint8_t places, DbeBcd* bcd) {
  int64_t count = 0;
  if (precision == 0 || precision > 64 || places > 63 || places > precision) return false;
  // The usual money value: scaled in doubles, within 2^-12 of the exact
  // product below 2^40, so a fraction under a quarter (or over three
  // quarters) decides as the general rule would.
  bool scaled = false;
  // NaN fails the comparison below and so sends larger scales to the general rule.
  double y = places <= 22 ? value * kPow10[places] : NAN;
  // Also turns away NaN and infinity, for which the cast to int64_t would be undefined.
  if (std::fabs(y) < 0x1p40) {
    int64_t whole = (int64_t)y;  // toward zero
    double fraction = y - (double)whole;
    // 12.34 at two places scales to about 1234 and is settled here or, if it falls just below, by
    // the next line. 12.345 gives about 1234.5, near a tie, and is left to ScaledFromBinary.
    if (std::fabs(fraction) < 0.25) count = whole, scaled = true;
    else if (std::fabs(fraction) > 0.75) count = whole + (fraction > 0 ? 1 : -1), scaled = true;
  }
  if (!scaled && !money::ScaledFromBinary(value, places, count)) return false;
  // Every row read converts its money: the digits go straight into the nibbles.
  uint64_t m = count < 0 ? 0 - (uint64_t)count : (uint64_t)count;
  static_assert(kDbeExactDigits == 15);
  if (m >= 1000000000000000ull) return false;  // beyond the exact range
  *bcd = DbeBcd{};
  bcd->precision = precision;
  // The sign comes from the rounded count, so a small negative value that rounds to zero carries
  // none.
  bcd->signPlaces = (uint8_t)(places | (count < 0 ? 0x80 : 0));
  int i = precision - 1;
  // Precision 5 with count 1234: the 4 goes alone into byte 2, then 23 fills byte 1 and 01 byte 0.
  // After this step i is odd, so the loop can write whole bytes.
  if (i % 2 == 0 && m) {  // an odd precision ends on a byte's high half
    bcd->digits[i / 2] = (uint8_t)((m % 10) << 4);
    m /= 10;
    i--;
  }
  for (; m; i -= 2, m /= 100) {
    // By now the output is partly filled; it may be used only when the result is true.
    if (i < 0) return false;  // more digits than the field holds
    unsigned two = (unsigned)(m % 100);
    bcd->digits[i / 2] = (uint8_t)((two / 10) << 4 | two % 10);
  }
  return true;
}

bool BcdRescale(const DbeBcd& in, uint8_t precision, uint8_t places, DbeBcd* out) {
  char buffer[64];
  bool negative;
  unsigned from;
  if (!BcdDigits(in, buffer, &negative, &from)) return false;
  // The buffer has no terminator; its length is the precision.
  std::string_view digits(buffer, in.precision);
  // The usual case, every money field put: the same places, no rounding.
  if (from == places) return BcdFromDigits(digits, negative, precision, places, out);
  // 12.345 going to two places drops one digit and becomes 1235; 12.3 going to three places gains
  // two zeros and becomes 12300. Whether that fits is checked by BcdFromDigits.
  std::string scaled(digits);
  if (from > places)
    money::RoundDigits(scaled, from - places, money::Ties::AwayFromZero);
  else
    scaled.append(places - from, '0');
  return BcdFromDigits(scaled, negative, precision, places, out);
}

bool NumberText(const std::string& text, double* value) {
  // The walk below stops at a zero character, so anything behind an embedded one would go
  // unnoticed.
  if (text.find('\0') != std::string::npos) return false;
  const char* p = text.c_str();
  while (*p == ' ') p++;
  const char* start = p;
  if (*p == '-' || *p == '+') p++;
  size_t digits = 0;
  for (; *p >= '0' && *p <= '9'; p++) digits++;
  if (*p == '.')
    for (p++; *p >= '0' && *p <= '9'; p++) digits++;
  // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
  if (!digits) return false;
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '-' || *p == '+') p++;
    // An exponent mark needs at least one digit: "1e" and "1e+" are refused.
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') p++;
  }
  const char* end = p;
  while (*p == ' ') p++;
  if (*p) return false;
  *value = strtod(std::string(start, end).c_str(), nullptr);
  // Catches an overflow such as "1e999"; value has been overwritten by then.
  return std::isfinite(*value);
}

bool BcdFromDecimal(const char* text, uint8_t precision, uint8_t places, DbeBcd* bcd) {
  if (precision == 0 || precision > 64 || places > 63 || places > precision) return false;
  *bcd = DbeBcd{};
  bcd->precision = precision;
  const char* p = text;
  bool negative = false;
  while (*p == ' ') p++;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::string whole, frac;
  for (; *p >= '0' && *p <= '9'; p++) whole += *p;
  if (*p == '.') for (p++; *p >= '0' && *p <= '9'; p++) frac += *p;
  // No exponent and no trailing space is accepted, and at least one digit is required on either
  // side of the point.
  if (*p != '\0' || (whole.empty() && frac.empty())) return false;
  // The text is exact: rounded once to the field's places, halves away from zero.
  std::string digits = whole + frac;
  // The digits are a count of the smallest unit: at two places "12.345" drops one digit to give
  // 1235, and "7" is padded to 700.
  if (frac.size() > places)
    money::RoundDigits(digits, frac.size() - places, money::Ties::AwayFromZero);
  else
    digits.append(places - frac.size(), '0');
  return BcdFromDigits(digits, negative, precision, places, bcd);
}
}  // namespace trw::dbe

DbeResult DbeBcdFromText(const char* text, uint8_t precision, uint8_t places, DbeBcd* bcd) {
  return BcdFromDecimal(text, precision, places, bcd) ? kDbeOk : Fail(kDbeErrInvalidParam);
}

DbeResult DbeBcdToText(const DbeBcd& bcd, std::string* text) {
  if (bcd.precision == 0 || bcd.precision > 64) return Fail(kDbeErrInvalidParam);
  unsigned places = bcd.signPlaces & 0x3F;
  if (places > bcd.precision) return Fail(kDbeErrInvalidParam);
  std::string digits;
  for (unsigned i = 0; i < bcd.precision; i++) {
    unsigned v = i % 2 == 0 ? bcd.digits[i / 2] >> 4 : bcd.digits[i / 2] & 0x0F;
    if (v > 9) return Fail(kDbeErrInvalidParam);
    digits += (char)('0' + v);
  }
  // With places 2, 0012345 splits into 00123 and 45 and ends as "123.45". When places equals
  // precision the whole part is empty and is written as "0".
  std::string whole = digits.substr(0, digits.size() - places), frac = digits.substr(digits.size() - places);
  size_t first = whole.find_first_not_of('0');
  whole = first == std::string::npos ? "0" : whole.substr(first);
  std::string out = whole;
  if (places) out += "." + frac;
  // A zero is written without a minus even if its sign bit is set.
  bool zero = digits.find_first_not_of('0') == std::string::npos;
  if ((bcd.signPlaces & 0x80) && !zero) out.insert(0, "-");
  *text = out;
  return kDbeOk;
}
