// Cursors: index order, key search, ranges, positions, record buffers and writes.
//
// A cursor keeps no SQLite statement open between calls. Its position is the
// index key (plus rowid) of the row it stands on, or a key it stands before or
// after; a step is one ordered query from there, read in one transaction. Rows
// read ahead are kept until this session writes the table or another
// session's change is seen. A move by place (to record n, or n records on)
// goes through the row ids of the cursor's order: near an end only the ids up
// to the place, further in all of them once; this session's own row writes
// are patched in. It never reads the rows it passes.
//
// The read-ahead lives in DbeReadAhead.cpp, the moves by place in
// DbePositions.cpp, the writes in DbeWrites.cpp and the change detection in
// DbeChangeRefresh.cpp.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "dbengine/DbeCursorInternal.h"
#include "dbengine/DbeInternal.h"
#include "dbengine/DbeLookup.h"
#include "dbengine/DbfKeyExpr.h"
#include "sqlite3.h"

namespace trw::dbe {

DbeResult Deliver(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  DbeResult r = kDbeOk;
  if (lock) {
    r = LockRow(c, c->rowid);
    if (r != kDbeOk && r != kDbeErrAlreadyLocked) return r;
    Row fresh;
    if (DbeResult rr = ReadRowById(c, c->rowid, &fresh)) {
      // A lock taken here for a row that is gone would outlive it.
      if (r == kDbeOk) UnlockRow(c, c->rowid);
      return rr;
    }
    c->current = std::move(fresh);
    c->currentSeen = SeenNow(c);
  }
  int lost = 0;
  int bad = buf ? RowToBuffer(c, c->current, buf, &lost) : 0;
  if (props) {
    props->physNo = (int32_t)c->rowid;
    props->locked = c->lockedRows.count(c->rowid) != 0;
    // Only a place known without counting: DbeGetSeqNo asks for it.
    props->seqNo = SeqKnown(c) ? (int32_t)c->seq : 0;
  }
  // The record is in buf and the cursor on it: the caller reports and reads on.
  if (bad) return Fail(kDbeErrCorrupt, c->t->desc.name, c->t->path, {}, CursorFields(c)[bad - 1].name);
  if (lost) return Fail(kDbeErrTranslate, c->t->desc.name, {}, {}, CursorFields(c)[lost - 1].name);
  return r;
}

bool Valid(DbeCursor* c) { return c && c->t && c->db; }

namespace {
// A stored value seen where it is, without a copy: a row's value or a column
// of a statement's current row.
struct ColumnValue {
  int type = SQLITE_NULL;  // SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_BLOB
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

ColumnValue ViewOf(const SqlValue& v) {
  ColumnValue c;
  if (const int64_t* i = std::get_if<int64_t>(&v)) {
    c.type = SQLITE_INTEGER;
    c.integer = *i;
  } else if (const double* d = std::get_if<double>(&v)) {
    c.type = SQLITE_FLOAT;
    c.real = *d;
  } else if (const std::string* s = std::get_if<std::string>(&v)) {
    c.type = SQLITE_TEXT;
    c.text = *s;
  } else if (std::holds_alternative<SqlBlob>(v)) {
    c.type = SQLITE_BLOB;
  }
  return c;
}

// A connection is used by one thread at a time: its unprotected value is read in place.
[[gnu::always_inline]] inline ColumnValue ViewOf(sqlite3_value* v) {
  ColumnValue c;
  switch (c.type = sqlite3_value_type(v)) {
    case SQLITE_INTEGER: c.integer = sqlite3_value_int64(v); break;
    case SQLITE_FLOAT: c.real = sqlite3_value_double(v); break;
    case SQLITE_TEXT: {
      const char* p = (const char*)sqlite3_value_text(v);
      if (p) c.text = std::string_view(p, (size_t)sqlite3_value_bytes(v));
      break;
    }
    default: break;
  }
  return c;
}

// A value as a text holds it: a text in place, a number written into room.
std::string_view TextOf(const ColumnValue& v, char (&room)[32]) {
  switch (v.type) {
    case SQLITE_TEXT: return v.text;
    case SQLITE_INTEGER: return std::string_view(room, (size_t)snprintf(room, sizeof room, "%lld", (long long)v.integer));
    case SQLITE_FLOAT: return std::string_view(room, (size_t)snprintf(room, sizeof room, "%.17g", v.real));
    default: return {};
  }
}

std::string Text(const SqlValue& v) {
  char room[32];
  return std::string(TextOf(ViewOf(v), room));
}

double Number(const SqlValue& v) {
  if (std::holds_alternative<int64_t>(v)) return (double)std::get<int64_t>(v);
  if (std::holds_alternative<double>(v)) return std::get<double>(v);
  if (std::holds_alternative<std::string>(v)) return atof(std::get<std::string>(v).c_str());
  return 0;
}

bool SameValue(const SqlValue& a, const SqlValue& b) {
  if (std::holds_alternative<SqlBlob>(a) || std::holds_alternative<SqlBlob>(b)) return a == b;
  bool an = !std::holds_alternative<std::string>(a) && !std::holds_alternative<std::monostate>(a);
  bool bn = !std::holds_alternative<std::string>(b) && !std::holds_alternative<std::monostate>(b);
  if (an && bn) return Number(a) == Number(b);
  if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<std::monostate>(b))
    return a.index() == b.index();
  return Text(a) == Text(b);
}

unsigned NativeCp(const DbeCursor* c) {
  if (!c->t->codePage) c->t->codePage = LangCodePage(c->t->desc.langDriver);
  return c->t->codePage;
}
}  // namespace

// Whether a field takes part in the table's primary index, whose key the
// engine never stores NULL.
static bool IsPrimaryKeyField(const TableFile& t, int field) {
  for (const DbeIndexDesc& ix : t.desc.indexes)
    if (ix.primary)
      for (int i = 0; i < ix.fieldCount; i++)
        if (ix.fields[i] == field) return true;
  return false;
}

// Unicode (BMP) to the bytes of a single-byte code page, 0 where it has none:
// the system's own table, taken once per code page, only where a byte goes
// there and back unchanged (no best fit).
static const uint8_t* NarrowTable(unsigned cp) {
  static std::mutex guard;
  static std::vector<std::pair<unsigned, std::unique_ptr<uint8_t[]>>> tables;
  std::lock_guard<std::mutex> hold(guard);
  for (const auto& [page, table] : tables)
    if (page == cp) return table.get();
  auto table = std::make_unique<uint8_t[]>(0x10000);
  for (int b = 0x80; b < 0x100; b++) {
    char in = (char)b, back = 0;
    wchar_t w = 0;
    BOOL usedDefault = FALSE;
    if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &in, 1, &w, 1) == 1 && w >= 0x80 &&
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &w, 1, &back, 1, nullptr, &usedDefault) == 1 && !usedDefault &&
        back == in)
      table[w] = (uint8_t)b;
  }
  tables.emplace_back(cp, std::move(table));
  return tables.back().second.get();
}

// A UTF-8 text into a single-byte code page, straight into dest (at most room
// bytes): its length there, or -1 when a character needs the system's
// conversion (one the code page lacks, or bytes that are no UTF-8).
static long NarrowInto(std::string_view s, const uint8_t* table, char* dest, size_t room) {
  size_t n = 0;
  const unsigned char *p = (const unsigned char*)s.data(), *end = p + s.size();
  while (p < end) {
    unsigned ch = *p;
    if (ch < 0x80) {
      p++;
    } else if ((ch & 0xE0) == 0xC0 && ch >= 0xC2 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      ch = ((ch & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else if ((ch & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      ch = ((ch & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      if (ch < 0x800 || (ch >= 0xD800 && ch < 0xE000)) return -1;
      p += 3;
    } else {
      return -1;
    }
    if (ch >= 0x80 && !(ch = table[ch])) return -1;
    if (n < room) dest[n] = (char)ch;
    n++;
  }
  return (long)n;
}

namespace {
// A stored number; false when the value is a text that is no number (an
// empty text is 0) or a number that is not finite.
bool StoredNumber(const ColumnValue& v, double* d) {
  if (v.type == SQLITE_TEXT) {
    *d = 0;
    return v.text.empty() || NumberText(std::string(v.text), d);
  }
  *d = v.type == SQLITE_INTEGER ? (double)v.integer : v.type == SQLITE_FLOAT ? v.real : 0;
  return std::isfinite(*d);
}

// A stored whole number within [lo, hi].
bool StoredInt(const ColumnValue& v, int64_t lo, int64_t hi, int64_t* out) {
  if (v.type == SQLITE_INTEGER) {
    *out = v.integer;
    return v.integer >= lo && v.integer <= hi;
  }
  double d;
  if (!StoredNumber(v, &d) || !(d >= (double)lo - 0.5 && d < (double)hi + 0.5)) return false;
  *out = llround(d);
  return true;
}

// What converting a row into a record found: RowToBuffer's answers.
struct Conversion {
  unsigned cp;
  const uint8_t* narrow = nullptr;  // taken when a text first needs it
  int bad = 0, lost = 0;
};

// The one conversion of a stored value into its field of a record buffer,
// for the rows read straight from SQLite and the values of a row alike.
[[gnu::always_inline]] inline void PutColumn(const DbeCursor* c, const DbeFieldDesc& f, const ColumnValue& v,
                                             uint8_t* buf, Conversion* k) {
  bool fits = true;
  if (v.type == SQLITE_NULL) {
    // A NULL key falls out of the key's order and out of its uniqueness.
    if (!k->bad && IsPrimaryKeyField(*c->t, (int)ValueIndex(c, f) + 1)) k->bad = f.number;
    return;
  }
  if (v.type == SQLITE_BLOB) {
    if (!k->bad) k->bad = f.number;  // never a value of any field: left blank
    return;
  }
  char room[32];
  switch (f.type) {
    case kFldZString:
    case kFldBlob: {
      // ASCII texts are the same in every code page: copied as they are.
      std::string_view text = TextOf(v, room);
      std::string converted;
      bool ascii = v.type == SQLITE_TEXT && IsAscii(text);
      if (v.type == SQLITE_TEXT && !ascii) {
        // Most texts go straight into the field's room, without the heap.
        if (!k->narrow) k->narrow = NarrowTable(k->cp);
        long n = NarrowInto(text, k->narrow, (char*)buf + f.offset + 1, f.length - 1u);
        if (n >= 0) {
          buf[f.offset] = f.type == kFldBlob && (size_t)n >= f.length ? kMemoCut : 1;
          fits = f.type == kFldBlob || (size_t)n < f.length;
          break;
        }
      }
      if (!ascii) {
        bool l = false;
        converted = FromUtf8(std::string(text), k->cp, &l);
        text = converted;
        if (l && !k->lost) k->lost = f.number;
      }
      // A memo longer than the buffer's part of it is not damage: the buffer
      // says it holds the first part, and the row keeps the whole.
      fits = f.type == kFldBlob || text.size() < f.length;
      PutValue(buf, f, text.data(), std::min<size_t>(text.size(), f.length - 1u));
      if (f.type == kFldBlob && text.size() >= f.length) buf[f.offset] = kMemoCut;
      break;
    }
    case kFldDate: {
      int32_t d;
      if (IsoToDate(TextOf(v, room), &d)) PutValue(buf, f, &d, 4);
      else fits = v.type == SQLITE_TEXT && v.text.empty();  // a blank key date is stored as ""
      break;
    }
    case kFldBool: {
      std::string_view s = TextOf(v, room);
      if (s.empty()) break;
      bool yes = s == "T" || s == "t" || s == "1";
      if (!yes && s != "F" && s != "f" && s != "0") {
        fits = false;
        break;
      }
      int16_t b = yes ? 1 : 0;
      PutValue(buf, f, &b, 2);
      break;
    }
    // Unsigned fields are kept in these types: their whole range reads back as its bits.
    case kFldInt16: {
      int64_t i;
      if ((fits = StoredInt(v, INT16_MIN, UINT16_MAX, &i))) {
        int16_t x = (int16_t)i;
        PutValue(buf, f, &x, 2);
      }
      break;
    }
    case kFldInt32:
    case kFldTime: {
      int64_t i;
      bool time = f.type == kFldTime;  // milliseconds of a day
      if ((fits = StoredInt(v, time ? 0 : INT32_MIN, time ? 86399999 : UINT32_MAX, &i))) {
        int32_t x = (int32_t)i;
        PutValue(buf, f, &x, 4);
      }
      break;
    }
    case kFldFloat: {
      double d;
      if ((fits = StoredNumber(v, &d))) PutValue(buf, f, &d, 8);
      break;
    }
    case kFldBcd: {
      // Beyond the field or the exact range: never a silent blank, the read reports it.
      DbeBcd bcd;
      double d;
      if (StoredNumber(v, &d) && BcdFromStored(d, (uint8_t)std::clamp<int>(f.units1, 1, 64), (uint8_t)f.units2, &bcd))
        PutValue(buf, f, &bcd, sizeof bcd);
      else
        fits = false;
      break;
    }
  }
  if (!fits && !k->bad) k->bad = f.number;
}

// Which values a row read into its record keeps (1 per field kept): a row
// read ahead those of the cursor's order, which its moves compare (a switch
// of order reads the new key of the row it stays on); a row read on its own
// those of every index. Returns the index whose key the row holds.
int KeptFields(const DbeCursor* c, bool every, std::vector<uint8_t>* keep) {
  const TableFile& t = *c->t;
  keep->assign(t.desc.fields.size(), t.tagKeys.empty() ? 0 : 1);
  every |= !t.tagKeys.empty();
  for (size_t x = 0; x < t.desc.indexes.size(); x++) {
    if (!every && (int)x != c->index) continue;
    const DbeIndexDesc& ix = t.desc.indexes[x];
    for (int i = 0; i < ix.fieldCount; i++)
      if (ix.fields[i] >= 1 && (size_t)ix.fields[i] <= keep->size()) (*keep)[(size_t)ix.fields[i] - 1] = 1;
  }
  return every ? Row::kEveryKey : c->index;
}
}  // namespace

// A record read ahead into a buffer in moves of sixteen bytes: under Wine the
// system's memcpy costs more than the copy of a record of a few hundred bytes.
// (The empty asm keeps the compiler from making the loop that call again.)
static void CopyRecord(uint8_t* dest, const uint8_t* src, size_t n) {
  if (n <= 32) return CopyBytes(dest, src, n);
  for (size_t i = 0; i + 16 < n; i += 16) {
    CopyTwoWords<uint64_t>(dest + i, src + i, 16);
    asm("" : : "r"(dest) : "memory");
  }
  CopyTwoWords<uint64_t>(dest + n - 16, src + n - 16, 16);
}

int RowToBuffer(const DbeCursor* c, const Row& row, uint8_t* buf, int* lost) {
  if (!row.record.empty()) {
    // A row read before fields were added is shorter: the new fields are blank.
    const size_t size = CursorRecordSize(c), n = std::min(row.record.size(), size);
    CopyRecord(buf, row.record.data(), n);
    if (n < size) memset(buf + n, 0, size - n);
    if (lost) *lost = row.lost;
    return row.bad;
  }
  memset(buf, 0, CursorRecordSize(c));
  Conversion k{NativeCp(c)};
  for (const DbeFieldDesc& f : CursorFields(c)) PutColumn(c, f, ViewOf(row.values[ValueIndex(c, f)]), buf, &k);
  if (lost) *lost = k.lost;
  return k.bad;
}

RowReader::RowReader(const DbeCursor* c, bool whole) : c_(c) {
  keysOf_ = KeptFields(c, whole, &keep_);
  const std::vector<DbeFieldDesc>& fields = CursorFields(c);
  blank_.assign(CursorRecordSize(c), 0);
  bool part = !whole && !c->readFields.empty();
  for (size_t i = 0; i < fields.size(); i++) {
    if (!part || c->readFields[fields[i].number - 1]) convert_.push_back((uint16_t)i);
    else blank_[fields[i].offset] = kDbeFieldNotRead;
  }
  if (!part) return;
  readSet_ = c->readSet;
  select_ = keep_;
  for (const DbeFieldDesc& f : CursorFields(c))
    if (c->readFields[f.number - 1]) select_[ValueIndex(c, f)] = 1;
}

std::string RowReader::Columns() const {
  if (select_.empty()) return "rowid," + c_->t->Columns();
  std::string s = "rowid";
  for (size_t i = 0; i < select_.size(); i++)
    s += select_[i] ? "," + Quote(ToUtf8(c_->t->desc.fields[i].name, 1251)) : std::string(",NULL");
  return s;
}

void RowReader::Read(sqlite3_stmt* st, Row* row) const {
  const DbeCursor* c = c_;
  row->rowid = sqlite3_column_int64(st, 0);
  row->record.resize(CursorRecordSize(c));
  uint8_t* buf = row->record.data();
  // The fields not read say so in the blank record the row starts from.
  CopyRecord(buf, blank_.data(), blank_.size());
  Conversion k{NativeCp(c)};
  const std::vector<DbeFieldDesc>& fields = CursorFields(c);
  for (uint16_t i : convert_) {
    const DbeFieldDesc& f = fields[i];
    PutColumn(c, f, ViewOf(sqlite3_column_value(st, (int)ValueIndex(c, f) + 1)), buf, &k);
  }
  row->bad = k.bad;
  row->lost = k.lost;
  row->readSet = readSet_;
  row->indexEpoch = c->t->indexEpoch;
  row->keysOf = keysOf_;
  size_t nf = keep_.size();
  row->values.resize(nf);
  for (size_t i = 0; i < nf; i++) {
    if (keep_[i]) StmtColumn(st, (int)i + 1, &row->values[i]);
    else if (row->values[i].index() != 0) row->values[i] = std::monostate{};
  }
  FillKeyValues(c, row);
}

// A memo cut to the buffer's room stands for the whole memo of the row the
// buffer was read from: the cursor's current row, whose stored memo begins
// with the buffer's part. Any other row's is refused, never written short.
static DbeResult WholeMemo(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, std::string* utf8) {
  auto* cursor = const_cast<DbeCursor*>(c);
  if (!c->haveCurrent || c->pos != DbeCursor::Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name, {}, {}, f.name);
  std::vector<SqlValue> stored;
  if (DbeResult r = KeyOfRow(cursor, {(int)ValueIndex(c, f) + 1}, c->rowid, &stored)) return r;
  const std::string* text = std::get_if<std::string>(&stored[0]);
  std::string_view part((const char*)buf + f.offset + 1, strnlen((const char*)buf + f.offset + 1, f.length - 1u));
  if (!text || FromUtf8(*text, NativeCp(c)).compare(0, part.size(), part) != 0)
    return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
  *utf8 = *text;
  return kDbeOk;
}

SqlValue StoredField::Value() const {
  switch (type) {
    case SQLITE_INTEGER: return integer;
    case SQLITE_FLOAT: return real;
    case SQLITE_TEXT: return std::string(text, size);
    default: return {};
  }
}

DbeResult GetStoredField(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, StoredField* out) {
  const uint8_t* p = buf + f.offset + 1;
  auto setText = [out](const char* text, size_t size) {
    out->type = SQLITE_TEXT;
    out->text = text;
    out->size = size;
  };
  auto setInt = [out](int64_t value) {
    out->type = SQLITE_INTEGER;
    out->integer = value;
  };
  out->type = SQLITE_NULL;
  // A field a projected read left out is never written as blank.
  if (buf[f.offset] == kDbeFieldNotRead) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
  if (buf[f.offset] == 0) {
    // Blank key fields are stored as empty or zero: NULL would fall out of key order.
    if (!IsIndexedField(*c->t, f.number)) return kDbeOk;
    if (f.type == kFldZString || f.type == kFldDate || f.type == kFldBool) setText("", 0);
    else setInt(0);
    return kDbeOk;
  }
  if (f.type == kFldBlob && buf[f.offset] == kMemoCut) {
    if (DbeResult r = WholeMemo(c, f, buf, &out->own)) return r;
    setText(out->own.data(), out->own.size());
    return kDbeOk;
  }
  switch (f.type) {
    case kFldZString:
    case kFldBlob: {
      const char* text = (const char*)p;
      size_t size = strnlen(text, f.length);
      if (std::all_of(text, text + size, [](char ch) { return (unsigned char)ch < 0x80; })) {
        setText(text, size);
      } else {
        out->own = ToUtf8(std::string(text, size), NativeCp(c));
        setText(out->own.data(), out->own.size());
      }
      return kDbeOk;
    }
    case kFldDate: {
      int32_t d;
      memcpy(&d, p, 4);
      if (d > 0) out->own = DateToIso(d);
      else out->own.clear();
      setText(out->own.data(), out->own.size());
      return kDbeOk;
    }
    case kFldBool: {
      int16_t b;
      memcpy(&b, p, 2);
      setText(b ? "T" : "F", 1);
      return kDbeOk;
    }
    case kFldInt16: {
      int16_t i;
      memcpy(&i, p, 2);
      setInt(i);
      return kDbeOk;
    }
    case kFldInt32:
    case kFldTime: {
      int32_t i;
      memcpy(&i, p, 4);
      setInt(i);
      return kDbeOk;
    }
    case kFldFloat: {
      double d;
      memcpy(&d, p, 8);
      if (std::isfinite(d)) {
        out->type = SQLITE_FLOAT;
        out->real = d;
      }
      return kDbeOk;
    }
    case kFldBcd: {
      DbeBcd bcd;
      memcpy(&bcd, p, sizeof bcd);
      // The stored double is the one nearest the exact decimal, so it reads back exact.
      if (!BcdToStored(bcd, &out->real)) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
      out->type = SQLITE_FLOAT;
      return kDbeOk;
    }
    default: return kDbeOk;
  }
}

// The stored value of one field of a record buffer.
static SqlValue FieldValue(const DbeCursor* c, const DbeFieldDesc& f, const uint8_t* buf, DbeResult* rc) {
  StoredField field;
  if (DbeResult r = GetStoredField(c, f, buf, &field)) *rc = r;
  return field.Value();
}

DbeResult BufferToValues(const DbeCursor* c, const uint8_t* buf, std::vector<SqlValue>* values) {
  values->clear();
  DbeResult rc = kDbeOk;
  for (const DbeFieldDesc& f : CursorFields(c)) values->push_back(FieldValue(c, f, buf, &rc));
  return rc;
}

DbeResult NewCursor(DbeDatabase* db, TableFile* t, const DbeOpenArgs& args, DbeCursor** out) {
  *out = nullptr;
  int index = -1;
  if (args.indexName && *args.indexName) {
    std::string want = Upper(args.indexName);
    bool primary = want.size() > 3 && want.compare(want.size() - 3, 3, ".PX") == 0;
    for (size_t i = 0; i < t->desc.indexes.size(); i++) {
      const DbeIndexDesc& ix = t->desc.indexes[i];
      if (Upper(ix.name) == want || (primary && ix.primary)) index = (int)i;
    }
    if (index < 0) return MissingIndex(t);
  } else if (args.indexNumber > 0 && args.indexNumber != 0xFFFF) {
    for (size_t i = 0; i < t->desc.indexes.size(); i++)
      if (t->desc.indexes[i].number == args.indexNumber) index = (int)i;
    if (index < 0) return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
  }
  if (DbeResult r = IndexUsable(db, t, index)) return r;
  if (FolderLocks* locks = TableLocks(t)) {
    std::string holder;
    LockMode mode = args.exclusive ? LockMode::Exclusive : LockMode::Shared;
    if (!locks->Acquire(t->LockKey("O"), mode, &holder)) return Fail(kDbeErrFileBusy, t->desc.name, t->path, holder);
    if (locks->HeldByOther(t->LockKey("P"), &holder)) {
      locks->Release(t->LockKey("O"), mode);
      return Fail(kDbeErrFileLocked, t->desc.name, t->path, holder);
    }
  }
  auto c = new DbeCursor();
  c->db = db;
  c->t = t;
  c->index = index;
  c->readOnly = args.readOnly || db->readOnly;
  c->exclusive = args.exclusive;
  c->translate = args.translate;
  c->unidirectional = args.unidirectional;
  t->refs++;
  if (c->exclusive) t->exclusiveRefs++;
  t->cursors.push_back(c);
  *out = c;
  return kDbeOk;
}

}  // namespace trw::dbe

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

DbeResult DbeOpenTable(DbeDatabase* db, const char* table, const DbeOpenArgs& args, DbeCursor** cursor) {
  *cursor = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  TableFile* t = nullptr;
  if (DbeResult r = OpenTableFile(db, table ? table : "", args.driver, &t)) return r;
  DbeResult r = NewCursor(db, t, args, cursor);
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeCloseCursor(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeDatabase* db = c->db;
  TableFile* t = c->t;
  for (int64_t row : std::vector<int64_t>(c->lockedRows.begin(), c->lockedRows.end())) UnlockRow(c, row);
  std::erase(t->cursors, c);
  // The batch ends with the last exclusive cursor or the table's last cursor
  // under the write lock: its commit, or an earlier rollback, is answered here.
  DbeResult r = kDbeOk;
  if ((c->exclusive && t->exclusiveRefs == 1) || (t->cursors.empty() && t->writeLocked)) r = CommitBatch(db);
  if (c->exclusive) t->exclusiveRefs--;
  if (t->cursors.empty() && t->writeLocked) {
    t->writeLocked = false;
    if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("W"), LockMode::Exclusive);
  }
  if (!t->Batching()) {
    DbeResult f = TakeBatchFailure(t);
    if (!r) r = f;
  }
  if (TableLocks(t)) TableLocks(t)->Release(t->LockKey("O"), c->exclusive ? LockMode::Exclusive : LockMode::Shared);
  for (DbeStatement* s : db->statements)
    if (s->lastAnswer == c) s->lastAnswer = nullptr;
  LeaveRows(c);
  delete c;
  ReleaseTableFile(db, t);
  return r;
}

DbeResult DbeCloneCursor(DbeCursor* c, bool readOnly, bool unidirectional, DbeCursor** clone) {
  *clone = nullptr;
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeOpenArgs args;
  args.readOnly = readOnly || c->readOnly;
  args.translate = c->translate;
  args.unidirectional = unidirectional;
  if (DbeResult r = NewCursor(c->db, c->t, args, clone)) return r;
  DbeCursor* n = *clone;
  n->index = c->index;
  n->where = c->where;
  n->fromAlias = c->fromAlias;
  n->proj = c->proj;
  n->hasLow = c->hasLow; n->hasHigh = c->hasHigh; n->lowIncl = c->lowIncl; n->highIncl = c->highIncl;
  n->low = c->low; n->high = c->high;
  n->pos = c->pos; n->key = c->key; n->keyFields = c->keyFields; n->rowid = c->rowid;
  n->current = c->current; n->haveCurrent = c->haveCurrent; n->currentSeen = c->currentSeen;
  n->seq = c->seq; n->seqKnown = c->seqKnown; n->seqSeen = c->seqSeen;
  // A clone shows the same rows: it gets copies of the filters, handles of its own.
  for (const auto& f : c->filters) n->filters.push_back(std::make_unique<DbeFilter>(*f));
  n->readFields = c->readFields;  // a walk over a clone reads what its cursor reads
  n->readSet = c->readSet;
  return kDbeOk;
}

namespace {
// Cut to the room, always terminated (the room is zeroed before).
template <size_t N>
void CopyName(char (&to)[N], std::string_view from) {
  memcpy(to, from.data(), std::min(from.size(), N - 1));
}
}  // namespace

// Asked for every record read by the table layer: no formatting here.
DbeResult DbeGetCursorProps(DbeCursor* c, DbeCursorProps* p) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  *p = DbeCursorProps{};
  CopyName(p->tableName, c->t->path);
  CopyName(p->tableType, c->t->dbf ? "DBASE" : "PARADOX");
  p->fieldCount = (uint16_t)CursorFields(c).size();
  p->recordSize = CursorRecordSize(c);
  p->indexCount = c->proj ? 0 : (uint16_t)c->t->desc.indexes.size();
  p->level = c->t->desc.level;
  p->readOnly = c->readOnly;
  p->exclusive = c->exclusive;
  p->temporary = c->t->temp || c->proj;  // an answer of chosen columns is no table of its own
  CopyName(p->langDriver, c->t->desc.langDriver);
  p->translate = c->translate;
  if (c->index >= 0)
    for (int f : KeyFields(c)) {
      const TagKey* tag = TagKeyOf(c->t, f);
      p->keySize = (uint16_t)(p->keySize + (tag ? (tag->key ? tag->key->Size() : 0) : c->t->desc.fields[f - 1].length));
    }
  return kDbeOk;
}

DbeResult DbeGetFieldDescs(DbeCursor* c, std::vector<DbeFieldDesc>* fields) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  *fields = CursorFields(c);
  return kDbeOk;
}

DbeResult DbeGetFieldDesc(DbeCursor* c, uint16_t field, DbeFieldDesc* desc) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (field < 1 || field > CursorFields(c).size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  *desc = CursorFields(c)[field - 1];
  return kDbeOk;
}

DbeResult DbeSetCursorProp(DbeCursor* c, uint32_t prop, uint32_t value) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (prop != kCurPropTranslate) return Fail(kDbeErrInvalidParam);
  c->translate = value != 0;
  return kDbeOk;
}

DbeResult DbeGetCursorProp(DbeCursor* c, uint32_t prop, uint32_t* value) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (prop != kCurPropTranslate) return Fail(kDbeErrInvalidParam);
  *value = c->translate ? 2 : 0;
  return kDbeOk;
}

DbeResult DbeSwitchToIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber, bool stayOnRecord) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  // An answer of chosen columns has no indexes: the table's keys are laid out
  // for the table's fields, not the answer's.
  if (c->proj) return Fail(kDbeErrNoSuchIndex, c->t->desc.name, c->t->path);
  int index = -1;
  std::string want = Upper(indexName ? indexName : "");
  bool primary = want.size() > 3 && want.compare(want.size() - 3, 3, ".PX") == 0;
  for (size_t i = 0; i < c->t->desc.indexes.size(); i++) {
    const DbeIndexDesc& ix = c->t->desc.indexes[i];
    if (want.empty() ? ix.number == indexNumber : (Upper(ix.name) == want || (primary && ix.primary))) index = (int)i;
  }
  if (index < 0) return want.empty() ? Fail(kDbeErrNoSuchIndex, c->t->desc.name, c->t->path) : MissingIndex(c->t);
  if (DbeResult r = IndexUsable(c->db, c->t, index)) return r;
  if (index == c->index && c->t->desc.indexes[index].primary) return kDbeErrPrimaryIndex;
  // A row read in another order, or before the index was added, lacks its fields' values.
  const Row& on = c->current;
  if (stayOnRecord && c->haveCurrent && !on.record.empty() &&
      (on.indexEpoch != c->t->indexEpoch || (on.keysOf != Row::kEveryKey && on.keysOf != index))) {
    const DbeIndexDesc& ix = c->t->desc.indexes[index];
    std::vector<int> kf(ix.fields, ix.fields + ix.fieldCount);
    std::vector<SqlValue> key;
    DbeResult r = KeyOfRow(c, kf, c->rowid, &key);
    if (r == kDbeErrRecDeleted) {
      // Gone meanwhile: the cursor starts the new order from its beginning.
      ClearError();
      stayOnRecord = false;
    } else if (r) {
      return r;
    } else {
      // The row may predate fields added since.
      if (c->current.values.size() < c->t->desc.fields.size()) c->current.values.resize(c->t->desc.fields.size());
      for (size_t i = 0; i < kf.size(); i++) c->current.values[(size_t)kf[i] - 1] = key[i];
      c->current.keysOf = index;
    }
  }
  c->index = index;
  c->hasLow = c->hasHigh = false;
  c->ahead.clear();
  if (stayOnRecord && c->haveCurrent) StandOn(c, c->current);
  else { c->pos = Pos::Bof; c->haveCurrent = false; }
  return kDbeOk;
}

DbeResult DbeGetIndexDescs(DbeCursor* c, std::vector<DbeIndexDesc>* indexes) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->proj) indexes->clear();
  else *indexes = c->t->desc.indexes;
  return kDbeOk;
}

DbeResult DbeAddIndex(DbeCursor* c, const DbeIndexDesc& indexIn) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  DbeIndexDesc ix = indexIn;
  TableFile* t = c->t;
  if (ix.fieldCount == 0 || ix.fieldCount > 16) return Fail(kDbeErrInvalidParam, t->desc.name);
  if (ix.primary) ix.number = 0;
  else if (ix.number == 0) {
    ix.number = 1;
    for (const DbeIndexDesc& e : t->desc.indexes) ix.number = std::max<uint16_t>(ix.number, e.number + 1);
  }
  for (const DbeIndexDesc& e : t->desc.indexes)
    if (e.number == ix.number || (ix.name[0] && Upper(e.name) == Upper(ix.name))) return Fail(kDbeErrTableExists, t->desc.name);
  std::string cols;
  for (int i = 0; i < ix.fieldCount; i++) {
    if (ix.fields[i] < 1 || ix.fields[i] > t->desc.fields.size()) return Fail(kDbeErrInvalidParam, t->desc.name);
    cols += (i ? "," : "") + Col(c, ix.fields[i]);
  }
  if (DbeResult r = BeginWrite(c->db, t)) return r;
  std::string fields;
  for (int i = 0; i < ix.fieldCount; i++) fields += (i ? "," : "") + std::to_string(ix.fields[i]);
  DbeResult r = kDbeOk;
  std::string ddl = std::string("CREATE ") + (ix.unique || ix.primary ? "UNIQUE " : "") + "INDEX " + t->alias + ".ix" +
                    std::to_string(ix.number) + " ON data(" + cols + ")";
  if (int rc = Exec(c->db->db, ddl)) r = FailSqlite(c->db->db, rc, t->desc.name);
  // A .DBF keeps no index: its index lives in the session's copy of the rows,
  // which has no description table.
  if (r == kDbeOk && !t->dbf) {
    Stmt st(c->db->db, "INSERT INTO " + t->alias + ".trw_indexes VALUES (?,?,?,?,?)");
    SqlValue v[] = {(int64_t)ix.number, ToUtf8(ix.name, 1251), (int64_t)ix.primary, (int64_t)(ix.unique || ix.primary), fields};
    for (int i = 0; i < 5; i++) st.Bind(i + 1, v[i]);
    if (st.Step() != SQLITE_DONE) r = FailSqlite(c->db->db, st.rc(), t->desc.name);
  }
  r = EndWrite(c->db, t, r);
  if (r == kDbeOk) {
    t->desc.indexes.push_back(ix);
    t->indexEpoch++;
  }
  c->db->cache.clear();
  return r;
}

DbeResult DbeAddLookupIndex(DbeCursor* c, const char* name, const std::vector<uint16_t>& fields) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  std::string id = name ? name : "";
  bool plain = !id.empty() && id.size() <= 24 &&
               std::all_of(id.begin(), id.end(), [](char ch) { return isalnum((unsigned char)ch) || ch == '_'; });
  if (!plain || fields.empty() || fields.size() > 16 || t->dbf || t->temp) return Fail(kDbeErrInvalidParam, t->desc.name);
  std::string cols;
  for (uint16_t f : fields) {
    if (f < 1 || f > t->desc.fields.size()) return Fail(kDbeErrInvalidParam, t->desc.name);
    cols += (cols.empty() ? "" : ",") + Col(c, f);
  }
  std::string index = "lk_" + id;
  {
    Stmt st(c->db->db, "SELECT 1 FROM " + t->alias + ".sqlite_master WHERE type='index' AND name=?");
    st.Bind(1, index);
    int rc = st.Step();
    if (rc == SQLITE_ROW) return kDbeOk;
    if (rc != SQLITE_DONE) return FailSqlite(c->db->db, rc, t->desc.name);
  }
  if (DbeResult r = BeginWrite(c->db, t)) return r;
  DbeResult r = kDbeOk;
  // Partial: a query that does not ask for a value of the first field (a
  // grouping by it) never reads by this index instead of the table.
  std::string first = Col(c, fields[0]);
  if (int rc = Exec(c->db->db, "CREATE INDEX IF NOT EXISTS " + t->alias + "." + index + " ON data(" + cols +
                                   ") WHERE " + first + " IS NOT NULL"))
    r = FailSqlite(c->db->db, rc, t->desc.name);
  r = EndWrite(c->db, t, r);
  c->db->cache.clear();
  return r;
}

DbeResult DbeDeleteIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  TableFile* t = c->t;
  std::string want = Upper(indexName ? indexName : "");
  for (size_t i = 0; i < t->desc.indexes.size(); i++) {
    DbeIndexDesc ix = t->desc.indexes[i];
    if (want.empty() ? ix.number != indexNumber : Upper(ix.name) != want) continue;
    if (DbeResult r = BeginWrite(c->db, t)) return r;
    c->db->cache.clear();
    int rc = Exec(c->db->db, "DROP INDEX " + t->alias + ".ix" + std::to_string(ix.number));
    if (!rc && !t->dbf)
      rc = Exec(c->db->db, "DELETE FROM " + t->alias + ".trw_indexes WHERE num=" + std::to_string(ix.number));
    if (rc) return EndWrite(c->db, t, FailSqlite(c->db->db, rc, t->desc.name));
    t->desc.indexes.erase(t->desc.indexes.begin() + i);
    t->indexEpoch++;  // the rows' key values name indexes by their place
    for (DbeCursor* o : t->cursors) {
      if (o->index == (int)i) { o->index = -1; o->pos = Pos::Bof; o->haveCurrent = false; }
      else if (o->index > (int)i) o->index--;
    }
    return EndWrite(c->db, t, kDbeOk);
  }
  return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
}

DbeResult DbeRegenIndex(DbeCursor* c, const char* indexName, uint16_t indexNumber) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::string want = Upper(indexName ? indexName : "");
  for (const DbeIndexDesc& ix : c->t->desc.indexes) {
    if (want.empty() ? ix.number != indexNumber : Upper(ix.name) != want) continue;
    if (c->t->dbf) return kDbeOk;
    if (int rc = Exec(c->db->db, "REINDEX " + c->t->alias + ".ix" + std::to_string(ix.number)))
      return FailSqlite(c->db->db, rc, c->t->desc.name);
    return kDbeOk;
  }
  return Fail(kDbeErrNoSuchIndex, c->t->desc.name, c->t->path);
}

static DbeResult Convert(DbeCursor* c, char* text, bool* lost, bool toAnsi) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  unsigned cp = NativeCp(c);
  std::string s = text;
  std::string out = toAnsi ? FromUtf8(ToUtf8(s, cp), 1251, lost) : FromUtf8(ToUtf8(s, 1251), cp, lost);
  memcpy(text, out.c_str(), std::min(out.size(), s.size()) + 1);
  text[std::min(out.size(), s.size())] = '\0';
  return kDbeOk;
}
DbeResult DbeNativeToAnsi(DbeCursor* c, char* text, bool* lost) { return Convert(c, text, lost, true); }
DbeResult DbeAnsiToNative(DbeCursor* c, char* text, bool* lost) { return Convert(c, text, lost, false); }

//--- Moving and reading
namespace trw::dbe {
// Before the first or after the last row.
DbeResult StandAtEnd(DbeCursor* c, Pos end) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->pos = end;
  c->haveCurrent = false;
  ShelveRows(c, &c->ahead, 0);
  c->seqKnown = false;
  if (end == Pos::Bof) KnowSeq(c, 0);
  return kDbeOk;
}
}  // namespace trw::dbe

DbeResult DbeSetToBegin(DbeCursor* c) { return StandAtEnd(c, Pos::Bof); }
DbeResult DbeSetToEnd(DbeCursor* c) { return StandAtEnd(c, Pos::Eof); }

DbeResult DbeGetPriorRecord(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (c->unidirectional) return Fail(kDbeErrInvalidParam, c->t->desc.name);
  if (DbeResult r = Step(c, false, 0)) return r;
  return Deliver(c, lock, buf, props);
}

DbeResult DbeGetRecord(DbeCursor* c, bool lock, uint8_t* buf, DbeRecProps* props) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  if (!c->haveCurrent || c->pos != Pos::On) return Fail(kDbeErrNoCurrRec, c->t->desc.name);
  // The row as read stays good, as rows read ahead do, until a change is seen.
  // A row read under other read fields is read again: after a projected
  // walk the record read whole is complete.
  bool otherFields = c->current.readSet != 0 && c->current.readSet != c->readSet;
  if (!lock && (!(c->currentSeen == SeenNow(c)) || otherFields)) {
    Row fresh;
    if (DbeResult r = ReadRowById(c, c->rowid, &fresh)) return r;
    c->current = std::move(fresh);
    c->currentSeen = SeenNow(c);
  }
  return Deliver(c, lock, buf, props);
}

// The first n key values of a key buffer, the last cut to partialLen characters.
static DbeResult KeyValues(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf,
                           std::vector<SqlValue>* out) {
  std::vector<int> kf = KeyFields(c);
  if (kf.empty()) return Fail(kDbeErrNoSuchIndex, c->t->desc.name);
  size_t n = fieldCount == 0 ? kf.size() : std::min<size_t>(fieldCount, kf.size());
  // Keys are never memos: a memo's cut part is taken as it stands, not
  // completed from the current row.
  // Fields a projected read left out are no part of the search, unless they are keys.
  std::vector<uint8_t> plain;
  for (const DbeFieldDesc& f : CursorFields(c)) {
    bool cut = f.type == kFldBlob && keyBuf[f.offset] == kMemoCut, out = keyBuf[f.offset] == kDbeFieldNotRead;
    if (!cut && !out) continue;
    if (out && std::find(kf.begin(), kf.begin() + n, (int)ValueIndex(c, f) + 1) != kf.begin() + n)
      return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    if (plain.empty()) plain.assign(keyBuf, keyBuf + CursorRecordSize(c));
    plain[f.offset] = out ? 0 : 1;
  }
  std::vector<SqlValue> all;
  if (DbeResult r = BufferToValues(c, plain.empty() ? keyBuf : plain.data(), &all)) return r;
  out->clear();
  for (size_t i = 0; i < n; i++) {
    SqlValue v = KeyFieldValue(c, kf[i], all);
    if (std::holds_alternative<std::monostate>(v)) v = std::string();
    if (i + 1 == n && partialLen > 0 && std::holds_alternative<std::string>(v)) {
      std::string native = FromUtf8(std::get<std::string>(v), 1251);
      v = ToUtf8(native.substr(0, partialLen), 1251);
    }
    out->push_back(v);
  }
  return kDbeOk;
}

DbeResult DbeSetToKey(DbeCursor* c, DbeSearch cond, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  std::vector<SqlValue> key;
  if (DbeResult r = KeyValues(c, fieldCount, partialLen, keyBuf, &key)) return r;
  c->ahead.clear();
  c->haveCurrent = false;
  c->keyFields = key.size();
  if (cond == DbeSearch::Gt && partialLen > 0 && std::holds_alternative<std::string>(key.back())) {
    // Past every text that begins with the partial key.
    std::get<std::string>(key.back()) += "\xF4\x8F\xBF\xBF";
    c->pos = Pos::Before;
  } else {
    c->pos = cond == DbeSearch::Gt ? Pos::After : Pos::Before;
  }
  c->key = key;
  c->seqKnown = false;
  if (cond != DbeSearch::Eq) return kDbeOk;
  // One row is enough to answer; it stays as the read-ahead for the next read.
  std::vector<Row> rows;
  if (DbeResult r = Fetch(c, true, 1, &rows)) return r;
  bool match = !rows.empty();
  std::vector<int> kf = KeyFields(c);
  for (size_t i = 0; match && i < key.size(); i++) {
    const SqlValue& have = rows[0].values[kf[i] - 1];
    bool partial = i + 1 == key.size() && partialLen > 0 && std::holds_alternative<std::string>(key[i]);
    if (partial) {
      const std::string& want = std::get<std::string>(key[i]);
      match = std::holds_alternative<std::string>(have) && std::get<std::string>(have).compare(0, want.size(), want) == 0;
    } else {
      match = SameValue(have, key[i]);
    }
  }
  if (!match) return Fail(kDbeErrRecNotFound, c->t->desc.name);
  c->ahead = std::move(rows);
  c->aheadPos = 0;
  c->aheadSize = 1;
  c->aheadVersion = c->t->localVersion;
  return kDbeOk;
}

DbeResult DbeGetRecordForKey(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* keyBuf,
                             uint8_t* buf) {
  if (DbeResult r = DbeSetToKey(c, DbeSearch::Eq, fieldCount, partialLen, keyBuf)) return r;
  return DbeGetNextRecord(c, false, buf, nullptr);
}

DbeResult DbeSetRange(DbeCursor* c, uint16_t fieldCount, uint16_t partialLen, const uint8_t* low, bool lowIncl,
                      const uint8_t* high, bool highIncl) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->hasLow = c->hasHigh = false;
  if (low && KeyValues(c, fieldCount, 0, low, &c->low) != kDbeOk) return kDbeErrNoSuchIndex;
  if (high && KeyValues(c, fieldCount, 0, high, &c->high) != kDbeOk) return kDbeErrNoSuchIndex;
  if (high && partialLen > 0 && std::holds_alternative<std::string>(c->high.back()))
    std::get<std::string>(c->high.back()) += "\xF4\x8F\xBF\xBF";  // the whole prefix is inside
  c->hasLow = low != nullptr;
  c->hasHigh = high != nullptr;
  c->lowIncl = lowIncl;
  c->highIncl = highIncl;
  return DbeSetToBegin(c);
}

DbeResult DbeResetRange(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->hasLow = c->hasHigh = false;
  return DbeSetToBegin(c);
}

DbeResult DbeReadBlock(DbeCursor* c, uint32_t* count, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  uint32_t want = *count, got = 0;
  DbeResult r = kDbeOk;
  while (got < want) {
    r = DbeGetNextRecord(c, false, buf + (size_t)got * CursorRecordSize(c), nullptr);
    // A record that lost characters is read: it ends the block, so the caller knows which.
    if (r == kDbeErrTranslate) got++;
    if (r != kDbeOk) break;
    got++;
  }
  *count = got;
  return r;
}

DbeResult DbeForceReread(DbeCursor* c) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  c->ahead.clear();
  return kDbeOk;
}

DbeResult DbeSetReadFields(DbeCursor* c, const std::vector<uint16_t>& fields) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  size_t n = CursorFields(c).size();
  std::vector<uint8_t> read;
  if (!fields.empty()) {
    read.assign(n, 0);
    for (uint16_t f : fields) {
      if (f < 1 || f > n) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
      read[f - 1] = 1;
    }
    if (std::find(read.begin(), read.end(), 0) == read.end()) read.clear();  // every field: a whole read
  }
  if (read == c->readFields) return kDbeOk;
  // A number per choice over every cursor (rows pass between them), never 0.
  static std::atomic<uint32_t> sets{0};
  c->readFields = std::move(read);
  uint32_t id = 0;
  while (!c->readFields.empty() && id == 0) id = ++sets;
  c->readSet = id;
  // Rows read ahead hold the fields of the choice before.
  ShelveRows(c, &c->ahead, 0);
  c->aheadPos = 0;
  return kDbeOk;
}

DbeResult DbeGetReadFields(DbeCursor* c, std::vector<uint16_t>* fields) {
  if (!Valid(c) || !fields) return Fail(kDbeErrInvalidHandle);
  fields->clear();
  for (size_t i = 0; i < c->readFields.size(); i++)
    if (c->readFields[i]) fields->push_back((uint16_t)(i + 1));
  return kDbeOk;
}

DbeResult DbeInitRecord(DbeCursor* c, uint8_t* buf) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  memset(buf, 0, CursorRecordSize(c));
  return kDbeOk;
}

//--- Filters
static bool OwnFilter(DbeCursor* c, DbeFilter* f) {
  for (const auto& p : c->filters)
    if (p.get() == f) return true;
  return false;
}

DbeResult DbeAddFilter(DbeCursor* c, const DbeFilterExpr& expr, uint16_t priority, DbeFilter** filter) {
  if (filter) *filter = nullptr;
  if (!Valid(c) || !filter) return Fail(kDbeErrInvalidHandle);
  static const char* const kOps[] = {"=", " IS NOT ", "<", "<=", ">", ">="};
  auto f = std::make_unique<DbeFilter>();
  f->priority = priority;
  std::vector<uint8_t> buf(CursorRecordSize(c));
  std::string any;
  for (const auto& group : expr.anyOf) {
    if (group.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name);
    std::string all;
    for (const DbeFilterCond& cond : group) {
      if (cond.field < 1 || cond.field > CursorFields(c).size())
        return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
      const DbeFieldDesc& fd = CursorFields(c)[cond.field - 1];
      if ((size_t)cond.op > 5 || cond.value.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, fd.name);
      // The constant goes through the buffer as a record value would, so it compares as stored.
      std::vector<uint8_t> value(cond.value);
      value.resize(std::max<size_t>(value.size(), fd.length) + 1, 0);
      std::fill(buf.begin(), buf.end(), 0);
      if (DbeResult r = DbePutField(c, cond.field, buf.data(), value.data())) return r;
      all += std::string(all.empty() ? "" : " AND ") + Col(c, (int)ValueIndex(c, fd) + 1) + kOps[(size_t)cond.op] + "?";
      DbeResult rv = kDbeOk;
      f->binds.push_back(FieldValue(c, fd, buf.data(), &rv));
      if (rv) return rv;
    }
    any += (any.empty() ? "(" : " OR (") + all + ")";
  }
  if (any.empty()) return Fail(kDbeErrInvalidParam, c->t->desc.name);
  f->sql = "(" + any + ")";
  *filter = f.get();
  auto at = std::find_if(c->filters.begin(), c->filters.end(), [&](const auto& o) { return o->priority > priority; });
  c->filters.insert(at, std::move(f));
  return kDbeOk;
}

static DbeResult SetFilterActive(DbeCursor* c, DbeFilter* f, bool active) {
  if (!Valid(c) || !OwnFilter(c, f)) return Fail(kDbeErrInvalidHandle);
  if (f->active != active) {
    f->active = active;
    StandAtEnd(c, Pos::Bof);  // the rows changed: back to the start
  }
  return kDbeOk;
}

DbeResult DbeActivateFilter(DbeCursor* c, DbeFilter* f) { return SetFilterActive(c, f, true); }
DbeResult DbeDeactivateFilter(DbeCursor* c, DbeFilter* f) { return SetFilterActive(c, f, false); }

DbeResult DbeDropFilter(DbeCursor* c, DbeFilter* f) {
  if (DbeResult r = SetFilterActive(c, f, false)) return r;
  std::erase_if(c->filters, [&](const auto& p) { return p.get() == f; });
  return kDbeOk;
}

//--- Field values
DbeResult DbeGetField(DbeCursor* c, uint16_t field, const uint8_t* buf, void* dest, size_t destSize, bool* blank) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  const std::vector<DbeFieldDesc>& fields = CursorFields(c);
  if (field < 1 || field > fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  const DbeFieldDesc& f = fields[field - 1];
  const uint8_t* p = buf + f.offset + 1;
  if (blank) *blank = buf[f.offset] == 0 || buf[f.offset] == kDbeFieldNotRead;
  if (!dest) return kDbeOk;
  if (f.type != kFldZString && f.type != kFldBlob) {
    if (destSize < f.length) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    // The usual lengths as moves: every field read by the table layer comes here.
    switch (f.length) {
      case 2: memcpy(dest, p, 2); break;
      case 4: memcpy(dest, p, 4); break;
      case 8: memcpy(dest, p, 8); break;
      case sizeof(DbeBcd): memcpy(dest, p, sizeof(DbeBcd)); break;
      default: memcpy(dest, p, f.length);
    }
    return kDbeOk;
  }
  // Texts: what fits before the terminating zero, the rest of the field's room zero.
  if (destSize == 0) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
  std::string_view s((const char*)p, strnlen((const char*)p, f.length - 1u));
  std::string converted;
  if (c->translate && NativeCp(c) != 1251) s = converted = FromUtf8(ToUtf8(std::string(s), NativeCp(c)), 1251);
  size_t n = std::min(s.size(), destSize - 1);
  memset(dest, 0, std::min<size_t>(destSize, f.length));
  CopyBytes(dest, s.data(), n);
  ((char*)dest)[n] = '\0';
  return kDbeOk;
}

DbeResult DbeGetMemo(DbeCursor* c, uint16_t field, const uint8_t* buf, std::string* text) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  const std::vector<DbeFieldDesc>& fields = CursorFields(c);
  if (field < 1 || field > fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  const DbeFieldDesc& f = fields[field - 1];
  if (f.type != kFldBlob || !text) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
  text->clear();
  if (buf[f.offset] != kMemoCut) {
    text->assign((const char*)buf + f.offset + 1, strnlen((const char*)buf + f.offset + 1, f.length - 1u));
    if (c->translate && NativeCp(c) != 1251) *text = FromUtf8(ToUtf8(*text, NativeCp(c)), 1251);
    return kDbeOk;
  }
  std::string utf8;
  if (DbeResult r = WholeMemo(c, f, buf, &utf8)) return r;
  *text = FromUtf8(utf8, c->translate ? 1251u : NativeCp(c));
  return kDbeOk;
}

DbeResult DbePutField(DbeCursor* c, uint16_t field, uint8_t* buf, const void* src) {
  if (!Valid(c)) return Fail(kDbeErrInvalidHandle);
  const std::vector<DbeFieldDesc>& fields = CursorFields(c);
  if (field < 1 || field > fields.size()) return Fail(kDbeErrInvalidFieldName, c->t->desc.name);
  const DbeFieldDesc& f = fields[field - 1];
  memset(buf + f.offset + 1, 0, f.length);
  buf[f.offset] = 0;
  if (!src) return kDbeOk;
  if (f.type == kFldZString || f.type == kFldBlob) {
    std::string s((const char*)src, strnlen((const char*)src, f.length - 1u));
    if (c->translate && NativeCp(c) != 1251) {
      // A text the table's code page cannot hold is refused, not stored changed.
      bool lost = false;
      s = FromUtf8(ToUtf8(s, 1251), NativeCp(c), &lost);
      if (lost) return Fail(kDbeErrTranslate, c->t->desc.name, c->t->path, {}, f.name);
    }
    PutValue(buf, f, s.data(), std::min<size_t>(s.size(), f.length - 1u));
  } else if (f.type == kFldBcd) {
    DbeBcd bcd;
    memcpy(&bcd, src, sizeof bcd);
    // Kept at the field's own precision and places, and only where storage is exact.
    double stored;
    if (!BcdRescale(bcd, (uint8_t)std::clamp<int>(f.units1, 1, 64), (uint8_t)f.units2, &bcd) ||
        !BcdToStored(bcd, &stored))
      return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    PutValue(buf, f, &bcd, sizeof bcd);
  } else if (f.type == kFldDate) {
    int32_t d;
    memcpy(&d, src, 4);
    uint16_t m, dd;
    int16_t y;
    if (DbeDateDecode(d, &m, &dd, &y) != kDbeOk) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    PutValue(buf, f, &d, sizeof d);
  } else if (f.type == kFldTime) {
    int32_t t;
    memcpy(&t, src, 4);
    uint16_t h, m, ms;
    if (DbeTimeDecode(t, &h, &m, &ms) != kDbeOk) return Fail(kDbeErrInvalidParam, c->t->desc.name, {}, {}, f.name);
    PutValue(buf, f, &t, sizeof t);
  } else {
    PutValue(buf, f, src, f.length);
  }
  return kDbeOk;
}
