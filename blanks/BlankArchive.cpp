// The archive of filled copies in both forms: walking, reading, appending,
// deleting, merging and converting, each change under the file's lock.
#include "blanks/BlankArchive.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/TBufferedFile.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"

// Keeps the whole archive in memory as data_ and works on those bytes. A Windows file is a chain
// of records that each begin with their own size; a DOS file is a record count followed by records
// that dos_ indexes, and whether dos_ is set tells the methods which form they deal with. The
// cursor is pos_, a byte offset, for Windows and current_, a record number, for DOS. Changes hand
// a callback to Locked, which rereads a file changed elsewhere, lets the callback build the new
// bytes, writes them and brings the memory copy up to date.
uint32_t TBlankArchive::LockWaitMs = 3000;

namespace {
//--- bytes in and out

void Put16(std::string& b, uint16_t v) { b += char(v & 0xFF), b += char(v >> 8); }
void Put32(std::string& b, uint32_t v) {
  Put16(b, uint16_t(v));
  Put16(b, uint16_t(v >> 16));
}

// A reader over a byte string that turns every overrun into a failure.
struct TBytes {
  const std::string& d;
  size_t at;
  bool ok = true;
  // A failure sticks: once ok is false every later Get answers 0 and every Text is empty, without
  // moving at. A caller can therefore read several fields in a row and test ok once at the end.
  bool Has(size_t n) {
    if (at + n > d.size()) ok = false;
    return ok;
  }
  uint32_t Get(int n) {
    if (!Has(size_t(n))) return 0;
    uint32_t v = 0;
    // The lowest byte comes first, as Put16 and Put32 write it: the bytes 34 12 (hex) read as
    // 0x1234.
    for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(d[at + size_t(i)])) << (8 * i);
    at += size_t(n);
    return v;
  }
  std::string Text(size_t n) {
    if (!Has(n)) return {};
    std::string t = d.substr(at, n);
    at += n;
    return t;
  }
};

std::string ToDos(std::string t) {
  // The conversion replaces one byte by one byte, so a text cut to 255 bytes beforehand still fits
  // its length byte afterwards.
  if (DosConvSwitch)
    for (char& c : t) c = char(CharWinToDos(uint8_t(c)));
  return t;
}
std::string FromDos(std::string t) {
  if (DosConvSwitch)
    for (char& c : t) c = char(CharDosToWin(uint8_t(c)));
  return t;
}

bool ReadWholeFile(const std::string& name, std::string& data, uint64_t& stamp) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  FILETIME written{};
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF && GetFileTime(h, nullptr, nullptr, &written);
  if (ok) {
    data.assign(size_t(size.QuadPart), '\0');
    DWORD got = 0;
    ok = data.empty() || (ReadFile(h, data.data(), DWORD(data.size()), &got, nullptr) && got == data.size());
    // Size and write time are mixed just as FileStamp does it, so that the two results can be
    // compared. Both formulas must change together, or every comparison would fail and force a new
    // read.
    stamp = (uint64_t(size.QuadPart) << 40) ^ (uint64_t(written.dwHighDateTime) << 32 | written.dwLowDateTime);
  }
  CloseHandle(h);
  return ok;
}

uint64_t FileStamp(const std::string& name) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  // A file whose attributes cannot be read gets all ones, which in practice differs from the stamp
  // held, so the caller goes on to read the file and meets the failure there.
  if (!GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &a)) return ~0ull;
  return (uint64_t(a.nFileSizeLow) << 40) ^
         (uint64_t(a.ftLastWriteTime.dwHighDateTime) << 32 | a.ftLastWriteTime.dwLowDateTime);
}

//--- DOS values

// One stored language value; false when its type cannot be read past.
bool ReadDosValue(TBytes& r, std::optional<TFieldValue>& out) {
  // True with out still empty means a value that was read past and left out, so the caller must
  // test both. Either way the reader stands at the next value, which is what lets a record
  // continue after a dropped one.
  out.reset();
  uint8_t n = uint8_t(r.Get(1));
  std::string name = FromDos(r.Text(n));
  uint8_t type = uint8_t(r.Get(1));
  if (!r.ok) return false;
  TFieldValue v;
  v.Name = name;
  switch (type) {
    case kTypeNumber: {
      std::string bytes = r.Text(10);
      if (!r.ok) return false;
      v.Type = 3;
      v.Real.emplace();
      memcpy(v.Real->data(), bytes.data(), 10);
      break;
    }
    case kTypeString:
    case kTypeDefinition:
    case kTypeRequisite: {
      std::string t = FromDos(r.Text(uint8_t(r.Get(1))));
      if (!r.ok) return false;
      if (type != kTypeString) return true;  // dropped
      v.Type = 0;
      v.Lines.emplace();
      size_t start = 0;
      // Each carriage return ends a line and the rest after the last one is added below: "a\rb"
      // gives "a" and "b", and an empty text gives one empty line.
      for (size_t cr; (cr = t.find('\r', start)) != std::string::npos; start = cr + 1) v.Lines->push_back(t.substr(start, cr - start));
      v.Lines->push_back(t.substr(start));
      break;
    }
    case kTypeDate: v.Type = 4, v.Value = int32_t(r.Get(2)); break;
    case kTypeLogical: v.Type = 6, v.Value = r.Get(1) ? 1 : 0; break;
    case kTypeTime: v.Type = 7, v.Value = int32_t(r.Get(4)); break;
    // The length of an unknown type is not known, so nothing after it in the file could be
    // located; the whole walk has to end here.
    default: return false;
  }
  if (!r.ok) return false;
  out = v;
  return true;
}

void WriteDosValue(std::string& b, const TFieldValue& v) {
  std::string name = ToDos(v.Name.substr(0, 255));
  b += char(name.size());
  b += name;
  switch (v.Type) {
    case 0: {
      std::string t;
      if (v.Lines)
        for (size_t i = 0; i < v.Lines->size(); ++i) t += (i ? "\r" : "") + (*v.Lines)[i];
      // The length is stored in one byte, so the joined text is cut at 255 bytes, separators
      // included; what lies beyond is lost in the DOS form. The name above is cut for the same
      // reason.
      t = ToDos(t.substr(0, 255));
      b += char(kTypeString);
      b += char(t.size());
      b += t;
      break;
    }
    case 3: {
      b += char(kTypeNumber);
      std::array<unsigned char, 10> real{};
      if (v.Real) real = *v.Real;
      b.append(reinterpret_cast<const char*>(real.data()), 10);
      break;
    }
    case 4: b += char(kTypeDate), Put16(b, uint16_t(v.Value)); break;
    case 6: b += char(kTypeLogical), b += char(v.Value ? 1 : 0); break;
    default: b += char(kTypeTime), Put32(b, uint32_t(v.Value)); break;
  }
}
}  // namespace

//--- values and records

std::string TFieldValue::ToText() const {
  PStr t;
  switch (Type) {
    // Only the first line of a text is shown, and Compare orders by the same line, so what the
    // user sees is what the rows are sorted by.
    case 0: return Lines && !Lines->empty() ? (*Lines)[0] : "-";
    case 3:
      if (!Real) return "-";
      FormatNumberPlain(t, trw::ExtendedFromBytes(Real->data()));
      return std::string(t.View());
    case 4:
      if (uint16_t(Value) == 0xFFFF) return "-";
      DateToText(DayNum(Value), t);
      return std::string(t.View());
    case 6: LogicalText(Value != 0, t); return std::string(t.View());
    case 7: {
      if (Value == kNoTime) return "-";
      int h, m, s;
      SecondsToHMS(Value, h, m, s);
      char b[16];
      snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, s);
      return b;
    }
    default: return "-";
  }
}

int TFieldValue::Compare(const TFieldValue* a, const TFieldValue* b, int greater, int less) {
  // The results for greater and less come from the caller, so swapping them reverses the order
  // without swapping a and b. A missing value ranks below a present one, and values of different
  // types count as equal.
  if (!a) return less;
  if (!b) return greater;
  if (a->Type != b->Type) return 0;
  auto order = [&](auto x, auto y) { return x < y ? less : y < x ? greater : 0; };
  switch (a->Type) {
    case 0: {
      bool ha = a->Lines && !a->Lines->empty(), hb = b->Lines && !b->Lines->empty();
      if (!ha) return less;
      if (!hb) return greater;
      int c = strcmp((*a->Lines)[0].c_str(), (*b->Lines)[0].c_str());
      return c < 0 ? less : c > 0 ? greater : 0;
    }
    case 3: {
      if (!a->Real) return less;
      if (!b->Real) return greater;
      return order(trw::ExtendedFromBytes(a->Real->data()), trw::ExtendedFromBytes(b->Real->data()));
    }
    // Compared as unsigned 16-bit numbers, so 0xFFFF, which ToText shows as no date, ranks above
    // every real date.
    case 4: return order(uint16_t(a->Value), uint16_t(b->Value));
    case 6: return order(a->Value != 0, b->Value != 0);
    case 7: return order(a->Value, b->Value);
    default: return 0;
  }
}

TArchiveRecord::TArchiveRecord() : Date(TodayDayNum()), Time(NowSeconds()) {}

std::string EncodeArchiveRecord(const TArchiveRecord& r) {
  std::string body;
  Put16(body, uint16_t(r.Date));
  Put32(body, uint32_t(r.Time));
  Put16(body, r.IdentIndex < 0 ? 0xFFFF : uint16_t(r.IdentIndex));
  Put16(body, uint16_t(r.Values.size()));
  for (const TFieldValue& v : r.Values) {
    body += char(v.Type);
    switch (v.Type) {
      case 0:  // a missing list is written empty, a missing number as 0, so that a reader always knows where the name starts
        Put16(body, uint16_t(v.Lines ? v.Lines->size() : 0));
        if (v.Lines)
          for (const std::string& l : *v.Lines) {
            Put16(body, uint16_t(l.size()));
            body += l;
          }
        break;
      case 3: {
        std::array<unsigned char, 10> real{};
        if (v.Real) real = *v.Real;
        body.append(reinterpret_cast<const char*>(real.data()), 10);
        break;
      }
      default: Put32(body, uint32_t(v.Value)); break;
    }
    Put16(body, uint16_t(v.Name.size()));
    body += v.Name;
    body += '\0';
  }
  // The stored size counts the size field itself, so adding it to a record's start gives the next
  // start. A record without values has a body of 2+4+2+2 = 10 bytes and is written with size 12.
  size_t total = body.size() + 2;
  std::string out;
  // A long record is marked by a zero word followed by a 32-bit size that counts all six bytes. A
  // body of 32761 bytes still takes the short form with size 32763; one of 32762 gives 32768 here
  // and takes the long form. WinNext and DecodeArchiveRecord rely on the same rule.
  if (total + 4 > 32767) {
    Put16(out, 0);
    Put32(out, uint32_t(total + 4));
  } else {
    Put16(out, uint16_t(total));
  }
  return out + body;
}

bool DecodeArchiveRecord(const std::string& data, size_t at, TArchiveRecord& rec) {
  TBytes r{data, at};
  uint32_t size = r.Get(2);
  if (size == 0) size = r.Get(4);
  // A size of zero would keep a walk on the spot for ever, and one reaching past the data marks a
  // cut-off record; both are refused before any field is read.
  if (!r.ok || size == 0 || at + size > data.size()) return false;
  const size_t end = at + size;
  rec.Date = DayNum(r.Get(2));
  rec.Time = TimeSecs(r.Get(4));
  uint16_t ident = uint16_t(r.Get(2));
  rec.IdentIndex = ident == 0xFFFF ? -1 : ident;
  uint16_t count = uint16_t(r.Get(2));
  rec.Values.clear();
  for (uint16_t i = 0; i < count && r.ok; ++i) {
    TFieldValue v;
    v.Type = uint8_t(r.Get(1));
    // Fields have no length of their own, so after an unknown type the place of the name could not
    // be found. On this and any other failure rec may be partly filled and must not be used.
    if (!TFieldValue::KnownType(v.Type)) return false;
    if (v.Type == 0) {
      uint16_t lines = uint16_t(r.Get(2));
      v.Lines.emplace();
      for (uint16_t k = 0; k < lines && r.ok; ++k) v.Lines->push_back(r.Text(r.Get(2)));
    } else if (v.Type == 3) {
      std::string bytes = r.Text(10);
      if (r.ok) v.Real.emplace(), memcpy(v.Real->data(), bytes.data(), 10);
    } else {
      v.Value = int32_t(r.Get(4));
    }
    v.Name = r.Text(r.Get(2));
    // Skips the zero byte that the encoder puts after the name; it is not counted in the name's
    // length.
    r.Get(1);
    rec.Values.push_back(std::move(v));
  }
  // The fields must end exactly where the size says. A record that reads well but is shorter or
  // longer than its size is refused too.
  return r.ok && r.at == end;
}

//--- the archive

std::unique_ptr<TBlankArchive> TBlankArchive::Create(const std::string& fileName) {
  std::unique_ptr<TBlankArchive> a(new TBlankArchive(fileName));
  if (!PathExists(fileName)) {  // a new archive is an empty Windows file
    // OPEN_ALWAYS does not empty an existing file, so an archive that another workstation creates
    // between the check and this call keeps its records.
    HANDLE h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    CloseHandle(h);
  }
  if (!ReadWholeFile(fileName, a->data_, a->stamp_) || !a->DecideForm()) return nullptr;
  return a;
}

bool TBlankArchive::WinNext(size_t& at) const {
  // Steps by the size alone and does not look at the fields. False comes both at the end and at a
  // damaged record, with at left where it was, so comparing at with the data's size tells the two
  // cases apart.
  if (at >= data_.size()) return false;
  TBytes r{data_, at};
  uint32_t size = r.Get(2);
  if (size == 0) size = r.Get(4);
  if (!r.ok || size == 0 || at + size > data_.size()) return false;
  at += size;
  return true;
}

// Windows when a walk ends exactly at the end (an empty file is one); DOS when
// the count reads and its records do; a file whose Windows records are good up
// to a damaged one stays Windows, so that a walk stops there. Neither: refused.
bool TBlankArchive::DecideForm() {
  dos_.reset();
  pos_ = 0, current_ = 0;
  size_t at = 0, good = 0;
  while (WinNext(at)) ++good;
  // A DOS file normally sets this flag too, since the Windows walk fails on it. It therefore means
  // damage only while dos_ is not set, and Append and Replace test it that way.
  damaged_ = at != data_.size();
  if (!damaged_) return true;
  ReadDosIndex();
  uint16_t count = data_.size() >= 2 ? uint16_t(uint8_t(data_[0]) | uint8_t(data_[1]) << 8) : 0;
  size_t read = dos_ ? dos_->size() : 0;
  // A count of 3 with three records read is a DOS file. The two bytes 00 00 alone are an empty
  // one, which is what EncodeDos writes for no records.
  if (dos_ && ((read == count && count > 0) || (count == 0 && data_.size() == 2))) return true;
  if (dos_ && read > 0 && good == 0) return true;  // a damaged DOS file keeps its good records
  dos_.reset();
  return good > 0;
}

void TBlankArchive::ReadDosIndex() {
  dos_.reset();
  if (data_.size() < 2) return;
  dos_.emplace();
  TBytes r{data_, 0};
  uint16_t count = uint16_t(r.Get(2));
  for (uint16_t i = 0; i < count; ++i) {
    TArchiveIndexEntry e;
    // Position is the start of the record's 8-byte head (date 2, time 4, value count 2).
    // ReadDosRecord adds 8 to reach the values, and RecordSpans takes the next Position as the
    // record's end.
    e.Position = int32_t(r.at);
    e.Date = DayNum(r.Get(2));
    e.Time = TimeSecs(r.Get(4));
    e.ValueCount = uint16_t(r.Get(2));
    std::optional<TFieldValue> v;
    for (uint16_t k = 0; k < e.ValueCount && r.ok; ++k)
      if (!ReadDosValue(r, v)) r.ok = false;
    // Indexing stops at the first unreadable record and keeps those before it, so dos_ can hold
    // fewer entries than the count says; DecideForm compares the two.
    if (!r.ok) break;
    dos_->push_back(e);
  }
}

bool TBlankArchive::ReadDosRecord(size_t index, TArchiveRecord& rec) const {
  if (!dos_ || index >= dos_->size()) return false;
  const TArchiveIndexEntry& e = (*dos_)[index];
  TBytes r{data_, size_t(e.Position) + 8};
  rec.Date = e.Date, rec.Time = e.Time;
  rec.Values.clear();
  for (uint16_t k = 0; k < e.ValueCount; ++k) {
    std::optional<TFieldValue> v;
    if (!ReadDosValue(r, v)) return false;
    if (v) rec.Values.push_back(*v);
  }
  // The DOS form stores no identifier index, so it is set one past the last value and points at
  // none.
  rec.IdentIndex = int32_t(rec.Values.size());
  return true;
}

bool TBlankArchive::Refresh() {
  // While the stamp is unchanged the bytes held are kept. Otherwise DecideForm puts the cursor at
  // the start, so it is saved first and set back afterwards, the offset limited to the new size.
  if (FileStamp(name_) == stamp_) return true;
  size_t pos = pos_;
  int32_t current = current_;
  if (!ReadWholeFile(name_, data_, stamp_) || !DecideForm()) return false;
  pos_ = std::min(pos, data_.size()), current_ = current;
  return true;
}

bool TBlankArchive::Next() {
  // True means that no record follows. Unlike GoTo and Last this does not refresh, so a walk by
  // Next goes on over the bytes already held.
  if (dos_) return ++current_ >= int32_t(dos_->size());
  size_t at = pos_;
  if (!WinNext(at)) return true;
  pos_ = at;
  return pos_ >= data_.size();
}

bool TBlankArchive::GoTo(int32_t n) {
  // Records count from 0 and true means there is no record n. With two 12-byte Windows records
  // GoTo(1) sets the offset to 12 and answers false; GoTo(2) reaches 24, the end, and answers
  // true.
  Refresh();
  if (dos_) {
    current_ = n;
    return n < 0 || n >= int32_t(dos_->size());
  }
  size_t at = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!WinNext(at)) return true;
  pos_ = at;
  return n < 0 || at >= data_.size();
}

bool TBlankArchive::Last() {
  Refresh();
  if (dos_) {
    current_ = int32_t(dos_->size()) - 1;
    return current_ < 0;
  }
  size_t at = 0, last = 0;
  bool any = false;
  // WinNext moves at past the record, so its start is remembered beforehand. The walk ends at the
  // last record it can step over, even when a damaged one follows.
  for (size_t start = at; WinNext(at); start = at) last = start, any = true;
  pos_ = last;
  return !any;
}

std::unique_ptr<TArchiveRecord> TBlankArchive::ReadCurrent() {
  auto rec = std::make_unique<TArchiveRecord>();
  bool ok = dos_ ? current_ >= 0 && ReadDosRecord(size_t(current_), *rec)
                 : pos_ < data_.size() && DecodeArchiveRecord(data_, pos_, *rec);
  return ok ? std::move(rec) : nullptr;
}

std::vector<TArchiveRecord> TBlankArchive::ReadAll() {
  std::vector<TArchiveRecord> all;
  TArchiveRecord rec;
  if (dos_) {
    for (size_t i = 0; i < dos_->size() && ReadDosRecord(i, rec); ++i) all.push_back(rec);
  } else {
    for (size_t at = 0, start = 0; start = at, WinNext(at) && DecodeArchiveRecord(data_, start, rec);)
      all.push_back(rec);
  }
  return all;
}

std::string TBlankArchive::EncodeDos(const std::vector<TArchiveRecord>& records) const {
  std::string b;
  Put16(b, uint16_t(records.size()));
  for (const TArchiveRecord& r : records) {
    Put16(b, uint16_t(r.Date));
    Put32(b, uint32_t(r.Time));
    Put16(b, uint16_t(r.Values.size()));
    for (const TFieldValue& v : r.Values) WriteDosValue(b, v);
  }
  return b;
}

bool TBlankArchive::WriteWhole(const std::string& bytes) {
  TBufferedFile* file = TBufferedFile::Create(name_, fmCreate);
  if (!file) return false;
  // Write takes a 16-bit count, so the bytes go out in pieces of 32768, which still fits; the
  // first bad status ends the loop.
  for (size_t at = 0; at < bytes.size() && file->Status == 0; at += 32768)
    file->Write(bytes.data() + at, uint16_t(std::min<size_t>(32768, bytes.size() - at)));
  return FinishFileKeepingBak(file, name_, file->Status == 0);
}

template <class Change>
bool TBlankArchive::Locked(bool append, Change change) {
  // The callback runs under the lock and fills bytes: for an append to a Windows file just the
  // record to add, in every other case the complete new content. Returning false gives up with
  // nothing written, and an error_ it has set is kept.
  error_.clear();
  const DWORD start = GetTickCount();
  // The lock is held on a file of its own beside the archive: the archive
  // itself is replaced by every rewrite, which an open handle would hinder.
  HANDLE lock = INVALID_HANDLE_VALUE;
  for (;;) {
    lock = CreateFileA((name_ + ".lck").c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      OVERLAPPED ov{};
      // The lock call fails at once instead of waiting, so that this loop can give up after
      // LockWaitMs; it tries again every 15 ms. The unsigned difference of tick counts stays right
      // when the counter wraps round.
      if (LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) break;
      CloseHandle(lock);
      lock = INVALID_HANDLE_VALUE;
    }
    if (GetTickCount() - start > LockWaitMs) {
      LastIoError = ERROR_LOCK_VIOLATION;  // another workstation keeps writing
      error_ = SysErrorText(name_);
      return false;
    }
    Sleep(15);
  }
  // The bytes are read again only when another workstation changed the file.
  const size_t pos = pos_;
  const int32_t current = current_;
  // Without this a change would be built on old bytes and wipe out what another workstation has
  // written since. The new read may also find the other form, so callbacks must look at dos_
  // themselves and not rely on an earlier test.
  bool ok = FileStamp(name_) == stamp_ || (ReadWholeFile(name_, data_, stamp_) && DecideForm());
  pos_ = pos, current_ = current;
  std::string bytes;
  if (ok) ok = change(bytes);
  if (ok && append && !dos_) {
    HANDLE h = CreateFileA(name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER end{}, zero{};
    DWORD put = 0;
    ok = h != INVALID_HANDLE_VALUE && SetFilePointerEx(h, zero, &end, FILE_END) &&
         WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size() &&
         FlushFileBuffers(h);
    if (!ok && h != INVALID_HANDLE_VALUE) {  // a part written is cut off again
      SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
      SetEndOfFile(h);
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (ok) {  // the bytes held are the file's again
      // With the bytes and the stamp brought up to date here, the Refresh at the end finds nothing
      // changed and need not read the file again. After a whole rewrite that Refresh does the
      // reading.
      data_ += bytes;
      stamp_ = FileStamp(name_);
    }
  } else if (ok) {
    ok = WriteWhole(bytes);
  }
  if (!ok && error_.empty()) error_ = ArchiveLoadErrorText(name_);
  UnlockFile(lock, 0, 0, 1, 0);
  CloseHandle(lock);
  Refresh();
  return ok;
}

bool TBlankArchive::Append(const TArchiveRecord& record, bool restamp) {
  bool ok = Locked(true, [&](std::string& bytes) {
    TArchiveRecord r = record;
    if (restamp || dos_) r.Date = TodayDayNum(), r.Time = NowSeconds();  // DOS records always carry the time of appending
    if (!dos_) {
      if (damaged_) return false;  // past a damaged record nothing could be found again
      bytes = EncodeArchiveRecord(r);
      return true;
    }
    std::vector<TArchiveRecord> all = ReadAll();
    all.push_back(r);
    bytes = EncodeDos(all);
    return true;
  });
  // The offset now stands behind the new record, so ReadCurrent finds nothing there; Last goes to
  // the record just added.
  if (ok && !dos_) pos_ = data_.size();
  return ok;
}

bool TBlankArchive::DeleteCurrent() {
  const size_t pos = pos_;
  const int32_t current = current_;
  bool ok = Locked(false, [&](std::string& bytes) {
    if (dos_) {
      std::vector<TArchiveRecord> all = ReadAll();
      if (current < 0 || size_t(current) >= all.size()) return false;
      all.erase(all.begin() + current);
      bytes = EncodeDos(all);
      return true;
    }
    size_t at = pos;
    if (!WinNext(at)) return false;
    // With records of 12, 20 and 12 bytes and the cursor at 12, bytes 0 to 12 and those from 32 on
    // are kept. The cursor stays at 12, which is now the start of the record that followed.
    bytes = data_.substr(0, pos) + data_.substr(at);
    return true;
  });
  pos_ = std::min(pos, data_.size()), current_ = current;
  return ok;
}

bool TBlankArchive::Clear() {
  bool ok = Locked(false, [&](std::string& bytes) {
    // An empty DOS archive must keep its zero count: a file of no bytes would be taken for a
    // Windows archive by DecideForm.
    bytes = dos_ ? EncodeDos({}) : std::string();
    return true;
  });
  pos_ = 0, current_ = 0;
  return ok;
}

bool TBlankArchive::MergeFile(const std::string& otherFile) {
  std::unique_ptr<TBlankArchive> other = Create(otherFile);
  if (!other) {
    error_ = ArchiveLoadErrorText(otherFile);
    return false;
  }
  // The other archive is read and let go before the lock is taken, so the lock is held only for
  // the work on this one.
  std::vector<TArchiveRecord> incoming = other->ReadAll();
  other.reset();
  bool ok = Locked(false, [&](std::string& bytes) {
    std::vector<TArchiveRecord> all = ReadAll();
    all.insert(all.end(), incoming.begin(), incoming.end());
    // The sort is stable and this archive's own records come first, so of two equal copies the
    // incoming one is dropped. Sorting by date and time also brings possible twins together, so
    // the search below need only go back through records of the same second.
    std::stable_sort(all.begin(), all.end(), [](const TArchiveRecord& a, const TArchiveRecord& b) {
      return a.Date != b.Date ? a.Date < b.Date : a.Time < b.Time;
    });
    // Only a copy equal in every value is dropped: two copies saved in the same second both stay.
    std::vector<TArchiveRecord> kept;
    for (TArchiveRecord& r : all) {
      bool twin = false;
      for (auto k = kept.rbegin(); k != kept.rend() && k->Date == r.Date && k->Time == r.Time; ++k)
        twin = twin || *k == r;
      if (!twin) kept.push_back(std::move(r));
    }
    if (dos_) {
      bytes = EncodeDos(kept);
    } else {
      for (const TArchiveRecord& r : kept) bytes += EncodeArchiveRecord(r);
    }
    return true;
  });
  pos_ = 0, current_ = 0;
  return ok;
}

//--- changes checked against the rows a window shows

namespace {
const char* const kStaleText =
    "Архив изменён на другой рабочей станции: запись уже не та, что показана. Список записей прочитан заново."_ru;
}

std::vector<std::pair<size_t, size_t>> TBlankArchive::RecordSpans() const {
  std::vector<std::pair<size_t, size_t>> spans;
  if (dos_) {
    for (size_t i = 0; i < dos_->size(); ++i)
      spans.emplace_back(size_t((*dos_)[i].Position),
                         i + 1 < dos_->size() ? size_t((*dos_)[i + 1].Position) : data_.size());
    return spans;
  }
  for (size_t at = 0, start = 0; start = at, WinNext(at);) spans.emplace_back(start, at);
  return spans;
}

// FNV-1a over the record's bytes.
uint64_t TBlankArchive::PrintOf(size_t begin, size_t end) const {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = begin; i < end && i < data_.size(); ++i) h = (h ^ uint8_t(data_[i])) * 1099511628211ull;
  return h;
}

uint64_t TBlankArchive::CurrentPrint() const {
  if (dos_) {
    if (current_ < 0 || size_t(current_) >= dos_->size()) return 0;
    const size_t i = size_t(current_);
    return PrintOf(size_t((*dos_)[i].Position), i + 1 < dos_->size() ? size_t((*dos_)[i + 1].Position) : data_.size());
  }
  // A print of 0 stands for no record at the cursor, here as in the DOS branch.
  size_t at = pos_;
  return WinNext(at) ? PrintOf(pos_, at) : 0;
}

bool TBlankArchive::CheckRefs(const std::vector<TArchiveRecordRef>& refs, std::vector<std::pair<size_t, size_t>>& spans) {
  std::vector<std::pair<size_t, size_t>> all = RecordSpans();
  spans.clear();
  for (const TArchiveRecordRef& r : refs) {
    // All or nothing: one number out of range or one print that differs refuses the whole list.
    // The spans gathered so far are then of no use to the caller.
    if (r.Number < 0 || size_t(r.Number) >= all.size()) return false;
    const auto& span = all[size_t(r.Number)];
    if (PrintOf(span.first, span.second) != r.Print) return false;
    spans.push_back(span);
  }
  // Without needs the spans in file order and without repeats, whatever order the rows were picked
  // in; a row named twice is removed once.
  std::sort(spans.begin(), spans.end());
  spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
  return true;
}

std::string TBlankArchive::Without(const std::vector<std::pair<size_t, size_t>>& gone, const TArchiveRecord* added) {
  std::string bytes;
  if (dos_) {
    std::vector<TArchiveRecord> kept;
    TArchiveRecord rec;
    for (size_t i = 0; i < dos_->size() && ReadDosRecord(i, rec); ++i) {
      // Kept DOS records are encoded anew rather than copied, since the count in front changes as
      // well. A record is recognised as removed by its start position.
      const size_t begin = size_t((*dos_)[i].Position);
      if (!std::any_of(gone.begin(), gone.end(), [&](const auto& g) { return g.first == begin; })) kept.push_back(rec);
    }
    if (added) kept.push_back(*added);
    return EncodeDos(kept);
  }
  size_t from = 0;
  for (const auto& g : gone) {
    // Copies the stretch between two removed spans: removing 12 to 32 keeps 0 to 12 and then goes
    // on from 32. A span starting before from would make this length wrap round, hence the sorted
    // list.
    bytes.append(data_, from, g.first - from);
    from = g.second;
  }
  bytes.append(data_, from, std::string::npos);  // a damaged tail stays as it was
  if (added) bytes += EncodeArchiveRecord(*added);
  return bytes;
}

bool TBlankArchive::DeleteRecords(const std::vector<TArchiveRecordRef>& refs) {
  stale_ = false;
  bool ok = Locked(false, [&](std::string& bytes) {
    std::vector<std::pair<size_t, size_t>> spans;
    if (!CheckRefs(refs, spans)) {
      // stale_ lets the caller tell a refusal, because the record is no longer the one shown, from
      // a failed read or write. Setting error_ here keeps Locked from putting its general text in.
      stale_ = true;
      error_ = kStaleText;
      return false;
    }
    bytes = Without(spans, nullptr);
    return true;
  });
  pos_ = 0, current_ = 0;
  return ok;
}

bool TBlankArchive::Replace(const TArchiveRecordRef& ref, const TArchiveRecord& record) {
  stale_ = false;
  bool ok = Locked(false, [&](std::string& bytes) {
    std::vector<std::pair<size_t, size_t>> spans;
    if (!CheckRefs({ref}, spans)) {
      stale_ = true;
      error_ = kStaleText;
      return false;
    }
    if (!dos_ && damaged_) return false;  // past a damaged record nothing could be found again
    TArchiveRecord r = record;
    // The new record takes the present time and goes to the end, so its number changes. Removal
    // and addition happen in one write under one lock.
    r.Date = TodayDayNum(), r.Time = NowSeconds();
    bytes = Without(spans, &r);
    return true;
  });
  pos_ = 0, current_ = 0;
  return ok;
}

bool TBlankArchive::ConvertToWindowsForm() {
  if (!dos_) return false;
  bool ok = Locked(false, [&](std::string& bytes) {
    // Asked again under the lock, because Locked may have reread a file that another workstation
    // has converted in the meantime.
    if (!dos_) return false;
    std::string backup = name_;
    // The copy's name differs in its last character: "a.arc" is kept as "a.ar_". If the copy
    // cannot be made, the conversion stops and the archive stays as it is.
    backup.back() = '_';
    DeleteFileA(backup.c_str());
    if (!CopyFileA(name_.c_str(), backup.c_str(), FALSE)) return false;
    for (const TArchiveRecord& r : ReadAll()) bytes += EncodeArchiveRecord(r);
    return true;
  });
  pos_ = 0, current_ = 0;
  return ok;
}

bool TBlankArchive::DestroyAndDelete() {
  data_.clear();
  dos_.reset();
  return DeleteFileA(name_.c_str()) != 0;
}

std::string ArchiveLoadErrorText(const std::string& archiveName) {
  std::string t = trw::UiText(10203);
  if (archiveName.empty()) return t + ".";
  // The message names the file with the extension from UiText(10017) in place of the archive's
  // own; without a name it is the bare text and a full stop.
  return t + std::string(ReplaceExt(archiveName, trw::UiText(10017))) + ".";
}

void ShowArchiveLoadError(TUiObject* owner, const std::string& archiveName) {
  ShowErrorBox(owner, ArchiveLoadErrorText(archiveName));
}

//--- timers of the viewing window

bool TTimerEventList::Insert(TTimerEvent e) {
  // The list stays sorted by TimerId, which the binary search in Find depends on. With 2 and 5
  // present, 3 goes in before 5; a second 5 is refused and the first one stays.
  auto at = std::lower_bound(items_.begin(), items_.end(), e.TimerId,
                             [](const TTimerEvent& a, int32_t id) { return a.TimerId < id; });
  if (at != items_.end() && at->TimerId == e.TimerId) return false;
  items_.insert(at, std::move(e));
  return true;
}

const TTimerEvent* TTimerEventList::Find(int32_t id) const {
  auto at = std::lower_bound(items_.begin(), items_.end(), id,
                             [](const TTimerEvent& a, int32_t v) { return a.TimerId < v; });
  return at != items_.end() && at->TimerId == id ? &*at : nullptr;
}
