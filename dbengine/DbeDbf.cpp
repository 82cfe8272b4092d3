// dBASE tables: real .DBF files that other programs read. The engine keeps a
// copy of the rows in memory for cursors and SQL and writes every change
// through to the file.
//
// File layout (little-endian, read and written field by field):
//   OFFSET  SIZE  DESCRIPTION
//      0      1   version, 0x03 (dBASE III+/IV without memo)
//      1      3   date of last update: year - 1900, month, day
//      4      4   number of records (deleted ones included)
//      8      2   header size: 32 + 32 * fields + 1
//     10      2   record size: 1 + the field widths
//     12     16   reserved, zero
//     28      1   production index flag, 0
//     29      1   language driver: 0x65 (or 0x26) code page 866, 0xC9 code page
//                 1251, 0 none (read as 866); others are refused
//     30      2   reserved, zero
//     32   32*n   field descriptors:
//                   0 11 name, zero-padded, upper case
//                  11  1 type: C, N, F, D, L (M is seen, its block number
//                         kept as the file has it; any other refuses the file)
//                  12  4 reserved
//                  16  1 width
//                  17  1 decimals
//                  18 14 reserved
//   32+32n    1   0x0D
//   records: flag ' ' (or '*' for deleted), then the fields as text; then 0x1A.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/money/MoneyRules.h"
#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {
struct DbfField {
  std::string name;
  char type;
  uint8_t width, decimals;
};

struct DbfHeader {
  uint32_t records = 0;
  uint16_t headerSize = 0, recordSize = 0;
  uint8_t langId = 0x65;
  bool claimsIndex = false;  // a production index (.MDX) beside the table
  std::vector<DbfField> fields;
};

void Put16(std::string& b, size_t at, uint16_t v) { b[at] = (char)(v & 0xFF); b[at + 1] = (char)(v >> 8); }
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (char)((v >> (8 * i)) & 0xFF);
}
uint16_t Get16(const std::string& b, size_t at) { return (uint16_t)((uint8_t)b[at] | (uint8_t)b[at + 1] << 8); }
uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | (uint8_t)b[at + i];
  return v;
}

// Size and write time of a .DBF file: what tells this session that another
// process changed it.
struct FileStamp {
  int64_t size = -1;
  uint64_t time = 0;
};

bool StampOf(HANDLE h, FileStamp* stamp) {
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(h, &size) || !GetFileTime(h, nullptr, nullptr, &written)) return false;
  stamp->size = size.QuadPart;
  stamp->time = (uint64_t)written.dwHighDateTime << 32 | written.dwLowDateTime;
  return true;
}

bool StampOf(const std::string& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
  stamp->size = (int64_t)a.nFileSizeHigh << 32 | a.nFileSizeLow;
  stamp->time = (uint64_t)a.ftLastWriteTime.dwHighDateTime << 32 | a.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool Seen(const TableFile* t, const FileStamp& stamp) { return stamp.size == t->dbfSize && stamp.time == t->dbfTime; }
void See(TableFile* t, const FileStamp& stamp) {
  t->dbfSize = stamp.size;
  t->dbfTime = stamp.time;
}

// The stamp is taken before the bytes are read: a change made while they are
// read makes the next check read them again.
bool ReadAll(const std::string& path, std::string* data, FileStamp* stamp) {
  HANDLE h = OpenShared(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOf(h, stamp) && stamp->size < (1ll << 31) && ReadAt(h, 0, (size_t)stamp->size, data) &&
            data->size() == (size_t)stamp->size;
  CloseHandle(h);
  return ok;
}

bool WriteBytes(HANDLE h, uint64_t offset, const std::string& bytes) {
  OVERLAPPED ov = At(offset);
  DWORD done = 0;
  return WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, &ov) && done == bytes.size();
}

// A write of this session leaves the file as the rows know it, unless another
// process had changed it before: then the next check reads it again.
bool WriteAt(TableFile* t, uint64_t offset, const std::string& bytes) {
  HANDLE h = OpenShared(t->path, true);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileStamp before, after;
  bool seen = StampOf(h, &before) && Seen(t, before);
  bool ok = WriteBytes(h, offset, bytes);
  if (ok && seen && StampOf(h, &after)) See(t, after);
  CloseHandle(h);
  return ok;
}

// Widths a field of its type can have: dates 8, logicals 1, numbers with
// their decimals inside the width, every field at least 1.
bool FieldWidthFits(const DbfField& f) {
  if (f.width == 0) return false;
  switch (f.type) {
    case 'D': return f.width == 8;
    case 'L': return f.width == 1;
    case 'N': case 'F': return f.decimals < f.width || f.decimals == 0;
    case 'C': case 'M': return true;
    default: return false;  // a type the engine cannot read: never shown blank
  }
}

// A header is taken only whole: names present and distinct (they become
// column names), widths that fit their types and add up to the record size.
bool ParseHeader(const std::string& d, DbfHeader* h) {
  if (d.size() < 33 || (d[0] & 0x07) != 0x03) return false;
  h->records = Get32(d, 4);
  h->headerSize = Get16(d, 8);
  h->recordSize = Get16(d, 10);
  h->langId = (uint8_t)d[29];
  h->claimsIndex = (d[28] & 1) != 0;
  if (h->headerSize > d.size() || h->headerSize < 33) return false;
  uint32_t sum = 1;
  std::set<std::string> names;
  for (size_t at = 32; at + 32 <= h->headerSize && d[at] != 0x0D; at += 32) {
    DbfField f;
    f.name = std::string(d.c_str() + at, strnlen(d.c_str() + at, 11));
    f.type = (char)toupper((unsigned char)d[at + 11]);
    f.width = (uint8_t)d[at + 16];
    f.decimals = (uint8_t)d[at + 17];
    if (f.name.empty() || !names.insert(Upper(f.name)).second || !FieldWidthFits(f)) return false;
    sum += f.width;
    h->fields.push_back(f);
  }
  return !h->fields.empty() && sum == h->recordSize;
}

std::string TodayStamp() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return std::string{(char)(st.wYear - 1900), (char)st.wMonth, (char)st.wDay};
}

std::string BuildHeader(const std::vector<DbfField>& fields, uint32_t records, uint8_t langId) {
  uint16_t headerSize = (uint16_t)(32 + 32 * fields.size() + 1);
  uint16_t recordSize = 1;
  for (const DbfField& f : fields) recordSize = (uint16_t)(recordSize + f.width);
  std::string h(headerSize, '\0');
  h[0] = 0x03;
  std::string today = TodayStamp();
  memcpy(&h[1], today.data(), 3);
  Put32(h, 4, records);
  Put16(h, 8, headerSize);
  Put16(h, 10, recordSize);
  h[29] = (char)langId;
  for (size_t i = 0; i < fields.size(); i++) {
    size_t at = 32 + 32 * i;
    memcpy(&h[at], fields[i].name.data(), std::min<size_t>(fields[i].name.size(), 10));
    h[at + 11] = fields[i].type;
    h[at + 16] = (char)fields[i].width;
    h[at + 17] = (char)fields[i].decimals;
  }
  h[headerSize - 1] = 0x0D;
  return h;
}

std::vector<DbfField> FieldsOf(const DbeTableDesc& desc) {
  std::vector<DbfField> out;
  for (const DbeFieldDesc& f : desc.fields) out.push_back({Upper(f.name).substr(0, 10), 'C', 0, 0});
  for (size_t i = 0; i < out.size(); i++) {
    const DbeFieldDesc& f = desc.fields[i];
    DbfField& d = out[i];
    switch (f.type) {
      case kFldZString: d.type = 'C'; d.width = (uint8_t)std::clamp<int>(f.units1, 1, 254); break;
      case kFldDate: d.type = 'D'; d.width = 8; break;
      case kFldBool: d.type = 'L'; d.width = 1; break;
      case kFldInt16: d.type = 'N'; d.width = (uint8_t)(f.units1 > 0 ? f.units1 : 6); break;
      case kFldInt32: d.type = 'N'; d.width = (uint8_t)(f.units1 > 0 ? f.units1 : 11); break;
      case kFldFloat: case kFldBcd:
        d.type = 'N';
        d.width = (uint8_t)std::clamp<int>(f.units1 > 0 ? f.units1 : 20, 1, 20);
        d.decimals = (uint8_t)std::clamp<int>(f.units2, 0, std::max(0, d.width - 2));
        break;
      default: d.type = 0;
    }
  }
  return out;
}

// Language driver bytes the engine reads. dBASE III files carry none (0):
// those exchanged here come from DOS programs, in 866.
struct LangByte {
  uint8_t id;
  unsigned codePage;
  const char* driver;
};
constexpr LangByte kLangBytes[] = {
    {0x00, 866, kLangDos866}, {0x26, 866, kLangDos866}, {0x65, 866, kLangDos866}, {0xC9, 1251, kLangAnsiCyr}};

const LangByte* LangOf(uint8_t id) {
  for (const LangByte& l : kLangBytes)
    if (l.id == id) return &l;
  return nullptr;
}

unsigned CodePageOf(uint8_t langId) { return LangOf(langId) ? LangOf(langId)->codePage : 866u; }

// *lost is set when a text holds characters the file's code page lacks.
std::string FormatValue(const DbfField& f, const SqlValue& v, unsigned cp, bool* lost) {
  std::string s;
  bool null = std::holds_alternative<std::monostate>(v);
  auto text = [&] {
    if (std::holds_alternative<std::string>(v)) return std::get<std::string>(v);
    if (std::holds_alternative<int64_t>(v)) return std::to_string(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) { char b[64]; snprintf(b, sizeof b, "%.15g", std::get<double>(v)); return std::string(b); }
    return std::string();
  };
  switch (f.type) {
    case 'C': {
      bool l = false;
      s = null ? "" : FromUtf8(text(), cp, &l);
      *lost = *lost || l;
      break;
    }
    case 'D': {
      std::string iso = null ? "" : text();
      if (iso.size() == 10) s = iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2);
      break;
    }
    case 'L':
      if (std::holds_alternative<SqlBlob>(v)) s = std::get<SqlBlob>(v).bytes;
      else s = null ? "?" : (text() == "T" ? "T" : "F");
      break;
    default: {
      if (null) break;
      double d = std::holds_alternative<std::string>(v) ? atof(text().c_str())
                 : std::holds_alternative<int64_t>(v) ? (double)std::get<int64_t>(v)
                 : std::holds_alternative<double>(v) ? std::get<double>(v) : 0.0;
      char b[64];
      // Rounded by the money rule first: the binary view would write 2.675 as 2.67.
      snprintf(b, sizeof b, "%*.*f", f.width, f.decimals, (double)money::RoundDecimals(f.decimals, d));
      s = b;
      if (s.size() > f.width) s = std::string(f.width, '*');  // does not fit, as dBASE writes it
    }
  }
  if (s.size() > f.width) s.resize(f.width);
  if (f.type == 'N' || f.type == 'F') s.insert(0, f.width - s.size(), ' ');
  else s.append(f.width - s.size(), ' ');
  return s;
}

SqlValue ParseValue(const DbfField& f, const std::string& raw, unsigned cp) {
  std::string s = raw;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  switch (f.type) {
    case 'C': return ToUtf8(s, cp);
    case 'D':
      if (s.size() != 8) return std::monostate{};
      return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
    case 'L': {
      char ch = s.empty() ? '?' : (char)toupper((unsigned char)s[0]);
      if (ch == 'T' || ch == 'Y') return std::string("T");
      if (ch == 'F' || ch == 'N') return std::string("F");
      if (ch == '?') return std::monostate{};
      // No logical at all ("X", "1", a zero byte): kept as the byte it is,
      // which the read reports and a rewrite of the file writes back.
      return SqlBlob{raw.substr(0, 1)};
    }
    case 'N': case 'F': {
      // Blank is empty (other programs write it so, some with zero bytes); a
      // text that is no number stays a text, which the read reports.
      double d;
      if (s.find_first_not_of(std::string(" \0", 2)) == std::string::npos) return std::monostate{};
      if (NumberText(s, &d)) return d;
      return ToUtf8(s, cp);
    }
    default: return std::monostate{};
  }
}

bool LoadHeader(const std::string& path, DbfHeader* h, std::string* data, FileStamp* stamp) {
  return ReadAll(path, data, stamp) && ParseHeader(*data, h);
}

// Beyond the end of any .DBF file: taken only around an append.
constexpr uint64_t kAppendLockAt = 1ull << 32;

// The append lock of an open .DBF, waited for as long as a write waits for
// another process's file lock.
bool LockAppend(HANDLE f, OVERLAPPED* lock) {
  *lock = At(kAppendLockAt);
  // Wine answers a held range at once even without LOCKFILE_FAIL_IMMEDIATELY: the wait is ours.
  for (DWORD start = GetTickCount();; Sleep(1)) {
    if (LockFileEx(f, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, lock)) return true;
    if (GetLastError() != ERROR_LOCK_VIOLATION || GetTickCount() - start > S().lockRetryMs) return false;
  }
}

// A whole record stands after the ones the header counts.
bool RecordsBeyondCount(const DbfHeader& h, const std::string& data) {
  uint64_t end = h.headerSize + (uint64_t)h.records * h.recordSize;
  return data.size() >= end + h.recordSize && (data[end] == ' ' || data[end] == '*');
}

// The file read again while no append is under way: an append writes its
// record before the count, so only then does a record beyond the count mean one
// the header lost. *busy: another process's append held the file too long.
bool LoadBetweenAppends(const std::string& path, DbfHeader* h, std::string* data, FileStamp* stamp, bool* busy) {
  *busy = false;
  HANDLE f = OpenShared(path);
  if (f == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED lock;
  bool locked = LockAppend(f, &lock);
  *busy = !locked;
  *h = DbfHeader{};
  bool ok = locked && LoadHeader(path, h, data, stamp);
  if (locked) UnlockFileEx(f, 0, 1, 0, &lock);
  CloseHandle(f);
  return ok;
}

// The header alone: a write of one record must not read the whole file.
bool LoadHeaderOnly(const std::string& path, DbfHeader* h) {
  HANDLE f = OpenShared(path);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string d;
  bool ok = ReadAt(f, 0, 32, &d) && d.size() == 32;
  size_t size = ok ? std::max<size_t>(Get16(d, 8), 33) : 0;
  ok = ok && ReadAt(f, 0, size, &d) && d.size() == size;
  CloseHandle(f);
  return ok && ParseHeader(d, h);
}
}  // namespace

HANDLE OpenShared(const std::string& path, bool write) {
  return CreateFileA(path.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

bool ReadAt(HANDLE h, uint64_t offset, size_t n, std::string* out) {
  out->resize(n);
  OVERLAPPED ov = At(offset);
  DWORD done = 0;
  // At the end of the file a read gives no bytes (or says so): that is the file's length, not a failure.
  if (n && !ReadFile(h, out->data(), (DWORD)n, &done, &ov) && GetLastError() != ERROR_HANDLE_EOF) return false;
  out->resize(done);
  return true;
}

DbeResult FailIo(const std::string& table, const std::string& file) {
  DWORD e = GetLastError();
  return Fail(e == ERROR_SHARING_VIOLATION || e == ERROR_LOCK_VIOLATION ? kDbeErrFileBusy : kDbeErrFileAccess, table,
              file);
}

DbeResult DbfDescribe(const std::string& path, DbeTableDesc* desc, bool* claimsIndex) {
  DbfHeader h;
  if (!LoadHeaderOnly(path, &h)) return Fail(kDbeErrCorrupt, desc->name, path);
  if (claimsIndex) *claimsIndex = h.claimsIndex;
  desc->driver = "DBASE";
  const LangByte* lang = LangOf(h.langId);
  if (!lang) return Fail(kDbeErrNoLangDriver, desc->name, path);
  desc->langDriver = lang->driver;
  desc->level = 4;
  desc->fields.clear();
  for (const DbfField& f : h.fields) {
    DbeFieldDesc d;
    snprintf(d.name, sizeof d.name, "%s", f.name.c_str());
    d.units1 = f.width;
    d.units2 = f.decimals;
    switch (f.type) {
      case 'C': d.type = kFldZString; break;
      case 'D': d.type = kFldDate; break;
      case 'L': d.type = kFldBool; break;
      case 'N': case 'F': d.type = kFldFloat; break;
      default: d.type = kFldBlob; break;  // memo: seen, never filled
    }
    desc->fields.push_back(d);
  }
  return kDbeOk;
}

DbeResult DbfCreate(const std::string& path, const DbeTableDesc& desc) {
  std::vector<DbfField> fields = FieldsOf(desc);
  std::set<std::string> names;
  for (size_t i = 0; i < fields.size(); i++) {
    if (!fields[i].type) return Fail(kDbeErrInvalidParam, desc.name, path, {}, desc.fields[i].name);
    // Names are cut to the file's 10 characters: two may become one.
    if (!names.insert(fields[i].name).second) return Fail(kDbeErrInvalidFieldName, desc.name, path, {}, desc.fields[i].name);
  }
  uint8_t langId = LangCodePage(desc.langDriver) == 1251 ? 0xC9 : 0x65;
  std::string bytes = BuildHeader(fields, 0, langId) + "\x1A";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail(kDbeErrFileAccess, desc.name, path);
  DWORD done = 0;
  bool ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok ? kDbeOk : Fail(kDbeErrDiskFull, desc.name, path);
}

DbeResult DbfLoad(DbeDatabase* db, TableFile* t) {
  DbfHeader h;
  std::string data;
  FileStamp stamp;
  if (!LoadHeader(t->path, &h, &data, &stamp)) return Fail(kDbeErrCorrupt, t->desc.name, t->path);
  // A header that claims more records than the file holds (records are
  // missing: reading the rest as the whole table would hide that), or fewer
  // than it holds (the rest would be dropped without a word). Either can be
  // another process's append seen halfway (the file's length taken before
  // it, the header after), so only a second reading between appends decides.
  auto torn = [&] { return h.headerSize + (uint64_t)h.records * h.recordSize > data.size() || RecordsBeyondCount(h, data); };
  bool busy = false;
  if (torn() && (!LoadBetweenAppends(t->path, &h, &data, &stamp, &busy) || torn()))
    return Fail(busy ? kDbeErrFileBusy : kDbeErrCorrupt, t->desc.name, t->path);
  // A record is live (' ') or deleted ('*'); any other mark is damage.
  for (uint32_t n = 0; n < h.records; n++) {
    char flag = data[h.headerSize + (size_t)n * h.recordSize];
    if (flag != ' ' && flag != '*') return Fail(kDbeErrCorrupt, t->desc.name, t->path);
  }
  const std::string& cols = t->Columns();
  if (int rc = Exec(db->db, "CREATE TABLE IF NOT EXISTS " + t->alias + ".data(" + cols + ")"))
    return FailSqlite(db->db, rc, t->desc.name);
  // The tags' indexes are built again over the new rows, not kept up row by row.
  DropTags(db, t);
  Exec(db->db, "DELETE FROM " + t->alias + ".data");
  TableWritten(t);  // rows, places and counts read before are the file's old ones
  std::string params = "?";
  for (size_t i = 0; i < h.fields.size(); i++) params += ",?";
  Stmt ins(db->db, "INSERT INTO " + t->alias + ".data(rowid," + cols + ") VALUES (" + params + ")");
  unsigned cp = CodePageOf(h.langId);
  Exec(db->db, "SAVEPOINT dbfload");
  DbeResult r = kDbeOk;
  for (uint32_t n = 0; n < h.records && r == kDbeOk; n++) {
    size_t at = h.headerSize + (size_t)n * h.recordSize;
    if (data[at] == '*') continue;
    sqlite3_reset(ins.get());
    ins.Bind(1, (int64_t)n + 1);
    size_t p = at + 1;
    for (size_t i = 0; i < h.fields.size(); i++) {
      ins.Bind((int)i + 2, ParseValue(h.fields[i], data.substr(p, h.fields[i].width), cp));
      p += h.fields[i].width;
    }
    if (ins.Step() != SQLITE_DONE) {
      Exec(db->db, "ROLLBACK TO dbfload");
      r = FailSqlite(db->db, ins.rc(), t->desc.name);
    }
  }
  Exec(db->db, "RELEASE dbfload");
  RebuildTagsInUse(db, t);
  if (r == kDbeOk) See(t, stamp);
  return r;
}

DbeResult DbfRefresh(DbeDatabase* db, TableFile* t, bool* changed) {
  *changed = false;
  FileStamp now;
  if (!StampOf(t->path, &now)) return Fail(kDbeErrFileAccess, t->desc.name, t->path);
  if (Seen(t, now)) return kDbeOk;
  *changed = t->dbfReloaded = true;
  return DbfLoad(db, t);
}

// A record as the file holds it. Answers the number of the first field whose
// text cannot be written in the file's code page, 0 when none: such a record
// is not written (a changed text is not stored).
static size_t RecordBytes(const DbfHeader& h, const std::vector<SqlValue>& values, std::string* rec) {
  *rec = " ";
  unsigned cp = CodePageOf(h.langId);
  size_t first = 0;
  for (size_t i = 0; i < h.fields.size(); i++) {
    bool lost = false;
    *rec += FormatValue(h.fields[i], i < values.size() ? values[i] : SqlValue(), cp, &lost);
    if (lost && !first) first = i + 1;
  }
  return first;
}

// The refusal of a record whose field `field` lost characters, naming it.
static DbeResult LostIn(const TableFile* t, size_t field) {
  return Fail(kDbeErrTranslate, t->desc.name, t->path, {},
              field <= t->desc.fields.size() ? t->desc.fields[field - 1].name : "");
}

// Every write of the file starts here: refused while an index file describes
// it, then the header as the file has it now (and record recNo, when given,
// one the file holds).
static DbeResult HeaderForWrite(const TableFile* t, DbfHeader* h, std::optional<int64_t> recNo = {}) {
  if (DbeResult r = DbfWritable(t)) return r;
  if (!LoadHeaderOnly(t->path, h)) return Fail(kDbeErrCorrupt, t->desc.name, t->path);
  if (recNo && (*recNo < 1 || *recNo > h->records)) return Fail(kDbeErrRecDeleted, t->desc.name, t->path);
  return kDbeOk;
}

// Bytes from the start of record recNo.
static DbeResult WriteInRecord(TableFile* t, const DbfHeader& h, int64_t recNo, const std::string& bytes) {
  if (!WriteAt(t, h.headerSize + (uint64_t)(recNo - 1) * h.recordSize, bytes))
    return Fail(kDbeErrFileAccess, t->desc.name, t->path);
  return kDbeOk;
}

// Memo fields hold block numbers of the memo file, which the engine does not
// read: a record written again keeps the ones the file has.
static bool KeepMemoLinks(const TableFile* t, const DbfHeader& h, int64_t recNo, std::string* rec) {
  if (std::none_of(h.fields.begin(), h.fields.end(), [](const DbfField& f) { return f.type == 'M'; })) return true;
  HANDLE f = OpenShared(t->path);
  if (f == INVALID_HANDLE_VALUE) return false;
  std::string old;
  bool ok = ReadAt(f, h.headerSize + (uint64_t)(recNo - 1) * h.recordSize, h.recordSize, &old) &&
            old.size() == h.recordSize;
  CloseHandle(f);
  size_t at = 1;
  for (const DbfField& field : h.fields) {
    if (ok && field.type == 'M') rec->replace(at, field.width, old, at, field.width);
    at += field.width;
  }
  return ok;
}

DbeResult DbfWriteRow(TableFile* t, int64_t recNo, const std::vector<SqlValue>& values) {
  DbfHeader h;
  if (DbeResult r = HeaderForWrite(t, &h, recNo)) return r;
  std::string rec;
  if (size_t lost = RecordBytes(h, values, &rec)) return LostIn(t, lost);
  if (!KeepMemoLinks(t, h, recNo, &rec)) return Fail(kDbeErrFileAccess, t->desc.name, t->path);
  return WriteInRecord(t, h, recNo, rec);
}

DbeResult DbfAppendRow(TableFile* t, const std::vector<SqlValue>& values, int64_t* recNo) {
  DbfHeader h;
  if (DbeResult r = HeaderForWrite(t, &h)) return r;
  std::string rec;
  if (size_t lost = RecordBytes(h, values, &rec)) return LostIn(t, lost);
  rec += "\x1A";
  HANDLE f = OpenShared(t->path, true);
  if (f == INVALID_HANDLE_VALUE) return Fail(kDbeErrFileAccess, t->desc.name, t->path);
  OVERLAPPED lock;
  if (!LockAppend(f, &lock)) {
    CloseHandle(f);
    return Fail(kDbeErrFileBusy, t->desc.name, t->path);
  }
  // The count is read under the lock: another process may have appended since the header above.
  std::string head;
  FileStamp before, after;
  bool seen = StampOf(f, &before) && Seen(t, before);
  bool ok = ReadAt(f, 0, 8, &head) && head.size() == 8;
  uint32_t count = ok ? Get32(head, 4) : 0;
  // The record first, then the count: a reader never sees a count beyond the records.
  ok = ok && WriteBytes(f, h.headerSize + (uint64_t)count * h.recordSize, rec);
  if (ok) {
    std::string stampAndCount(7, '\0');
    memcpy(&stampAndCount[0], TodayStamp().data(), 3);
    Put32(stampAndCount, 3, count + 1);
    ok = WriteBytes(f, 1, stampAndCount);
  }
  if (ok && seen && StampOf(f, &after)) See(t, after);
  UnlockFileEx(f, 0, 1, 0, &lock);
  CloseHandle(f);
  if (!ok) return Fail(kDbeErrFileAccess, t->desc.name, t->path);
  *recNo = (int64_t)count + 1;
  return kDbeOk;
}

DbeResult DbfMarkDeleted(TableFile* t, int64_t recNo) {
  DbfHeader h;
  if (DbeResult r = HeaderForWrite(t, &h, recNo)) return r;
  return WriteInRecord(t, h, recNo, "*");
}

static DbeResult MirrorValues(DbeDatabase* db, TableFile* t, int64_t rowid, std::vector<SqlValue>* values) {
  Stmt& st = db->Cached("SELECT " + t->Columns() + " FROM " + t->alias + ".data WHERE rowid=?");
  st.Bind(1, rowid);
  int rc = st.Step();
  values->clear();
  if (rc == SQLITE_ROW)
    for (size_t i = 0; i < t->desc.fields.size(); i++) values->push_back(st.Column((int)i));
  sqlite3_reset(st.get());
  if (rc == SQLITE_ROW) return kDbeOk;
  return rc == SQLITE_DONE ? Fail(kDbeErrRecDeleted, t->desc.name) : FailSqlite(db->db, rc, t->desc.name);
}

// Records keep their numbers: other cursors and record locks name them.
DbeResult DbfWriteChanges(DbeDatabase* db, TableFile* t, const std::vector<DbfChange>& changes) {
  std::set<int64_t> inserted, updated;
  std::vector<int64_t> order;
  for (const DbfChange& ch : changes) {
    if (ch.op == SQLITE_INSERT) {
      if (inserted.insert(ch.rowid).second) order.push_back(ch.rowid);
    } else if (ch.op == SQLITE_DELETE) {
      if (inserted.erase(ch.rowid)) continue;
      updated.erase(ch.rowid);
      if (DbeResult r = DbfMarkDeleted(t, ch.rowid)) return r;
    } else if (!inserted.count(ch.rowid)) {
      updated.insert(ch.rowid);
    }
  }
  std::vector<SqlValue> values;
  for (int64_t rowid : updated) {
    if (DbeResult r = MirrorValues(db, t, rowid, &values)) return r;
    if (DbeResult r = DbfWriteRow(t, rowid, values)) return r;
  }
  // New rows go to the file's end; their rowids become the record numbers,
  // highest first so that no two rows ever share one.
  std::vector<std::pair<int64_t, int64_t>> moves;
  for (int64_t rowid : order) {
    if (!inserted.count(rowid)) continue;
    int64_t recNo = 0;
    if (DbeResult r = MirrorValues(db, t, rowid, &values)) return r;
    if (DbeResult r = DbfAppendRow(t, values, &recNo)) return r;
    moves.push_back({rowid, recNo});
  }
  for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
    if (m->first == m->second) continue;
    Stmt& st = db->Cached("UPDATE " + t->alias + ".data SET rowid=? WHERE rowid=?");
    st.Bind(1, m->second);
    st.Bind(2, m->first);
    int rc = st.Step();
    sqlite3_reset(st.get());
    if (rc != SQLITE_DONE) return FailSqlite(db->db, rc, t->desc.name);
  }
  return kDbeOk;
}

static DbeResult ReplaceWhole(TableFile* t, const std::string& bytes);

// The mirror's rows in the given order written as the file of layout out: new
// field k takes old field from[k] (-1: blank). Sorts, packs and field changes
// all come here.
static DbeResult WriteRows(DbeDatabase* db, TableFile* t, const DbfHeader& out, const std::vector<int>& from,
                           const std::string& orderBy) {
  // Memo texts live in the memo file by block numbers the engine does not
  // read: a file written anew would lose every record's link to its text.
  for (const DbfField& f : out.fields)
    if (f.type == 'M') return Fail(kDbeErrSqlCannot, t->desc.name, t->path, {}, f.name);
  Stmt st(db->db, "SELECT " + t->Columns() + " FROM " + t->alias + ".data ORDER BY " + orderBy);
  if (st.rc() != SQLITE_OK) return FailSqlite(db->db, st.rc(), t->desc.name);
  std::string body;
  uint32_t n = 0;
  while (st.Step() == SQLITE_ROW) {
    std::vector<SqlValue> values;
    for (int k : from) values.push_back(k < 0 ? SqlValue() : st.Column(k));
    std::string rec;
    if (size_t lost = RecordBytes(out, values, &rec))
      return Fail(kDbeErrTranslate, t->desc.name, t->path, {}, out.fields[lost - 1].name);
    body += rec;
    n++;
  }
  return ReplaceWhole(t, BuildHeader(out.fields, n, out.langId) + body + "\x1A");
}

DbeResult DbfRewrite(DbeDatabase* db, TableFile* t, const std::string& orderBy) {
  DbfHeader h;
  if (DbeResult r = HeaderForWrite(t, &h)) return r;
  std::vector<int> from;
  for (size_t i = 0; i < h.fields.size(); i++) from.push_back((int)i);
  DbeResult r = WriteRows(db, t, h, from, orderBy);
  return r != kDbeOk ? r : DbfLoad(db, t);
}

DbeResult DbfRelayout(DbeDatabase* db, TableFile* t, const std::vector<DbeFieldDesc>& added, int drop) {
  DbfHeader h;
  if (DbeResult r = HeaderForWrite(t, &h)) return r;
  DbfHeader out = h;
  out.fields.clear();
  std::vector<int> from;  // per new field: the old field's index, -1 for an added one
  std::set<std::string> names;
  for (size_t i = 0; i < h.fields.size(); i++) {
    if ((int)i + 1 == drop) continue;
    out.fields.push_back(h.fields[i]);
    from.push_back((int)i);
    names.insert(Upper(h.fields[i].name));
  }
  DbeTableDesc more;
  more.fields = added;
  std::vector<DbfField> extra = FieldsOf(more);
  for (size_t i = 0; i < extra.size(); i++) {
    // A kind of field the file format lacks (a time of day) is refused, not changed into another.
    if (!extra[i].type) return Fail(kDbeErrInvalidParam, t->desc.name, t->path, {}, added[i].name);
    if (!names.insert(extra[i].name).second) return Fail(kDbeErrInvalidFieldName, t->desc.name, t->path, {}, added[i].name);
    out.fields.push_back(extra[i]);
    from.push_back(-1);
  }
  if (out.fields.empty()) return Fail(kDbeErrInvalidParam, t->desc.name, t->path);
  return WriteRows(db, t, out, from, "rowid");
}

// Written beside the file and moved over it: a failure keeps the old file whole.
static DbeResult ReplaceWhole(TableFile* t, const std::string& bytes) {
  std::string tmp = t->path + ".$$$";
  HANDLE f = CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return Fail(kDbeErrFileAccess, t->desc.name, tmp);
  DWORD done = 0;
  bool ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &done, nullptr) && done == bytes.size();
  CloseHandle(f);
  if (!ok || !MoveFileExA(tmp.c_str(), t->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(tmp.c_str());
    return Fail(ok ? kDbeErrFileBusy : kDbeErrDiskFull, t->desc.name, t->path);
  }
  return kDbeOk;
}

}  // namespace trw::dbe
