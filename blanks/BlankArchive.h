#pragma once
// The archive of a blank's filled copies (".bar"): each record holds the
// values of the blank's fields with the date and time of saving. Two forms:
//
// DOS form: 16-bit record count, then each record: date (2, DayNum), time (4,
// TimeSecs), value count (2), the language values in their stored form (name
// as a short text, type byte, data); texts in code page 866 when the DOS
// conversion switch is on.
//
// Windows form, records one after another without a file header, each:
//   2      size; 0 and then 4 bytes of size for a record above 32766 bytes
//   2, 4   date, time
//   2      identifier index (0xFFFF for none)
//   2      value count
//   values: type byte; type 0: line count (2) and lines (2-byte length and the
//   characters), nothing without lines; type 3: 10-byte real when present;
//   types 4, 6, 7: 4 bytes; then the name as a stored text.
//
// Every change is made under the lock of a file beside the archive (its name
// and ".lck"), which waits while another
// workstation writes and gives up after the lock retry time. An append adds
// bytes at the end (cut back when the write fails); every other change writes
// the whole new file beside the old one and puts it in place, so a crash
// midway leaves the archive as it was.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Dates.h"

class TUiObject;

class TFieldValue {
 public:
  uint8_t Type = 0;  // 0 string, 3 number, 4 date, 6 logical, 7 time
  std::optional<std::vector<std::string>> Lines;          // type 0
  std::optional<std::array<unsigned char, 10>> Real;      // type 3
  int32_t Value = 0;  // 4 DayNum (0xFFFF none), 6 logical, 7 TimeSecs (-1 none)
  std::string Name;

  static bool KnownType(uint8_t type) { return type == 0 || type == 3 || type == 4 || type == 6 || type == 7; }
  bool operator==(const TFieldValue& o) const {
    return Type == o.Type && Lines == o.Lines && Real == o.Real && Value == o.Value && Name == o.Name;
  }
  // A short text of the value: first line, number, date, "ДА"/"НЕТ", "hh:mm:ss"; "-" for none.
  std::string ToText() const;
  // 0 when equal, else one of the two results given.
  static int Compare(const TFieldValue* a, const TFieldValue* b, int greater, int less);
};

class TArchiveRecord {
 public:
  int32_t IdentIndex = -1;
  DayNum Date = 0;
  TimeSecs Time = 0;
  std::vector<TFieldValue> Values;

  TArchiveRecord();  // stamped now
  bool operator==(const TArchiveRecord& o) const {
    return Date == o.Date && Time == o.Time && Values == o.Values;
  }
};

// Which record a list row shows: its number and a print of its bytes, so that a
// change made later can tell whether another workstation wrote since.
struct TArchiveRecordRef {
  int32_t Number = -1;
  uint64_t Print = 0;
};

struct TArchiveIndexEntry {
  int32_t Position = 0;
  DayNum Date = 0;
  TimeSecs Time = 0;
  uint16_t ValueCount = 0;
};

// The Windows form of one record and back.
std::string EncodeArchiveRecord(const TArchiveRecord& record);
// Reads the record at the position; false for a damaged one.
bool DecodeArchiveRecord(const std::string& data, size_t at, TArchiveRecord& record);

class TBlankArchive {
 public:
  // Nil when the file is neither form or cannot be opened.
  static std::unique_ptr<TBlankArchive> Create(const std::string& fileName);
  const std::string& FileName() const { return name_; }
  bool IsDos() const { return dos_.has_value(); }
  // Deletes the file; the object stays empty.
  bool DestroyAndDelete();

  // Steps answer true when there is no such record.
  bool Next();
  bool GoTo(int32_t n);
  bool Last();
  // The current record; nil at the end or for a damaged one.
  std::unique_ptr<TArchiveRecord> ReadCurrent();
  // Changes: true when made. A false answer leaves the file as it was and the
  // reason in LastError.
  bool Append(const TArchiveRecord& record, bool restamp);
  bool DeleteCurrent();
  bool Clear();
  bool MergeFile(const std::string& otherFile);
  // The print of the current record's bytes (0 at the end); with the number
  // counted while walking it makes the record's reference.
  uint64_t CurrentPrint() const;
  // Deletes the records referred to, in one rewrite. Under the lock each must
  // still be the record its reference names; else nothing changes and Stale()
  // answers true.
  bool DeleteRecords(const std::vector<TArchiveRecordRef>& refs);
  // The record referred to leaves its place and the new one, stamped now, is
  // added at the end, in one rewrite; checked as DeleteRecords checks.
  bool Replace(const TArchiveRecordRef& ref, const TArchiveRecord& record);
  bool Stale() const { return stale_; }
  bool ConvertToWindowsForm();
  // The records as they stand; stops at the first damaged one.
  std::vector<TArchiveRecord> ReadAll();
  const std::string& LastError() const { return error_; }
  // How long a change waits for another workstation's lock, in milliseconds.
  static uint32_t LockWaitMs;

 private:
  explicit TBlankArchive(std::string name) : name_(std::move(name)) {}
  bool Refresh();                 // the file's bytes when they changed
  bool DecideForm();
  void ReadDosIndex();
  bool ReadDosRecord(size_t index, TArchiveRecord& record) const;
  bool WinNext(size_t& at) const;  // from a record start to the next; false for none
  // Runs a change under the lock on the file's fresh bytes; change gives the
  // new whole file (or, appending, the bytes to add) and answers false to drop it.
  template <class Change>
  bool Locked(bool append, Change change);
  bool WriteWhole(const std::string& bytes);
  // The byte spans of the records of the bytes held, in order.
  std::vector<std::pair<size_t, size_t>> RecordSpans() const;
  uint64_t PrintOf(size_t begin, size_t end) const;
  // The spans of the records referred to; false (stale) when one is not there as printed.
  bool CheckRefs(const std::vector<TArchiveRecordRef>& refs, std::vector<std::pair<size_t, size_t>>& spans);
  // The whole file without the records at the spans given (sorted), plus one more record.
  std::string Without(const std::vector<std::pair<size_t, size_t>>& gone, const TArchiveRecord* added);
  std::string EncodeDos(const std::vector<TArchiveRecord>& records) const;

  std::string name_;
  std::string data_;
  uint64_t stamp_ = ~0ull;  // size and write time the bytes were read at
  std::optional<std::vector<TArchiveIndexEntry>> dos_;
  size_t pos_ = 0;      // Windows form: the current record's start
  int32_t current_ = 0; // DOS form: the current record number
  bool damaged_ = false; // Windows form: a walk stops before the end
  std::string error_;
  bool stale_ = false;
};

// "Невозможно загрузить файл архива <name>.BAR." as an error box.
void ShowArchiveLoadError(TUiObject* owner, const std::string& archiveName);
std::string ArchiveLoadErrorText(const std::string& archiveName);

// The timers a viewing window's "Timer:" events asked for, ordered by identifier.
struct TTimerEvent {
  int32_t TimerId = 0;
  std::string EventName;
};
class TTimerEventList {
 public:
  bool Insert(TTimerEvent e);  // false for an identifier already there
  const TTimerEvent* Find(int32_t id) const;
  int32_t Count() const { return int32_t(items_.size()); }
  const TTimerEvent& At(int32_t i) const { return items_[size_t(i)]; }

 private:
  std::vector<TTimerEvent> items_;
};
