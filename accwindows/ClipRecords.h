#pragma once
// The program's own clipboard formats: accounts, business operations with
// their entries, entries, and one record of a database table as named values.
// The first three carry a 16-bit record count, the records and four zero
// bytes, so they pass between windows and between running copies of the
// program. What comes off the clipboard may come from another program or
// another version: it is read whole and checked before anything uses it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TClipboardStream.h"

class TUiObject;
class TDbRecord;
class THozOpRec;
class TProvRec;
class TScetRec;
class TTypedValue;

// Registers the four format names once; later calls keep the identifiers.
void RegisterClipFormats();
uint32_t ScetClipFormat();
uint32_t HozOpClipFormat();
uint32_t ProvClipFormat();
uint32_t DbRecClipFormat();

bool ClipHasScets();
bool ClipHasHozOps();
bool ClipHasProvs();
bool ClipHasDbRecords();

// A record stream over the clipboard: a writing one starts with a count
// placeholder and, when freed, ends with the four zero bytes and the final
// count and hands the data over; a reading one has read the count.
class TClipRecordStream {
 public:
  ~TClipRecordStream();
  TClipRecordStream(const TClipRecordStream&) = delete;
  TClipRecordStream& operator=(const TClipRecordStream&) = delete;

  // Nil when it cannot be opened (reading: the clipboard lacks the format).
  // A writing stream leaves what the clipboard holds unless clearFirst.
  static TClipRecordStream* Open(TUiObject* owner, uint32_t format, bool reading, bool clearFirst = false);

  // The record writes its clipboard form; false for nil, a failed write or a
  // count beyond 16 bits.
  bool AddRecord(TDbRecord* record);
  uint16_t RecordCount() const { return count_; }
  TClipboardStream& Stream() { return *stream_; }
  bool Failed() const { return stream_->Status != 0; }

 private:
  TClipRecordStream() = default;
  TClipboardStream* stream_ = nullptr;
  uint16_t count_ = 0;
};

TClipRecordStream* NewScetClipStream(TUiObject* owner, bool reading, bool clearFirst = false);
TClipRecordStream* NewHozOpClipStream(TUiObject* owner, bool reading, bool clearFirst = false);
TClipRecordStream* NewProvClipStream(TUiObject* owner, bool reading, bool clearFirst = false);
TClipboardStream* NewDbRecClipStream(TUiObject* owner, bool reading);

// Short strings of the formats: the length byte and the characters.
void ClipWriteStr(TDataStream& stream, const unsigned char* text);
bool ClipReadStr(TDataStream& stream, PStr& text, int max);

// The records the clipboard holds, read whole and checked: the count against
// the data, every length, date and number, and every account against this
// database's chart (an entry is stored only on an account without
// sub-accounts). False with the reason when anything is wrong; then nothing
// is handed out.
bool ReadClipHozOps(TUiObject* owner, std::vector<std::unique_ptr<THozOpRec>>& ops, std::string& why);
bool ReadClipProvs(TUiObject* owner, std::vector<std::unique_ptr<TProvRec>>& entries, std::string& why);
// The same checks on a stream already open (used by the readers above).
bool ReadHozOpRecords(TDataStream& stream, uint16_t count, std::vector<std::unique_ptr<THozOpRec>>& ops,
                      std::string& why);
bool ReadProvRecords(TDataStream& stream, uint16_t count, std::vector<std::unique_ptr<TProvRec>>& entries,
                     std::string& why);
// The accounts the clipboard holds, read whole and checked: every code made
// of valid levels, a price kind of 0 or 1 and a fixed price that is a number.
bool ReadClipScets(TUiObject* owner, std::vector<std::unique_ptr<TScetRec>>& accounts, std::string& why);
bool ReadScetRecords(TDataStream& stream, uint16_t count, std::vector<std::unique_ptr<TScetRec>>& accounts,
                     std::string& why);

// One record of a database table as named values: the signature, the count
// and each value's name, type and data (object kinds carry no data). The
// record editor of the blank language writes and reads it. False when the
// clipboard could not be opened or written.
bool WriteClipDbRecord(TUiObject* owner, const std::vector<const TTypedValue*>& values);
void WriteDbRecordValues(TDataStream& stream, const std::vector<const TTypedValue*>& values);
// The values the clipboard holds, read whole and checked: the signature, the
// count against the data, names not empty, types the format carries as
// values (references to the language's objects cannot come from outside),
// dates, times and numbers. False with the reason; then nothing is handed out.
bool ReadClipDbRecord(TUiObject* owner, std::vector<std::unique_ptr<TTypedValue>>& values, std::string& why);
bool ReadDbRecordValues(TDataStream& stream, std::vector<std::unique_ptr<TTypedValue>>& values, std::string& why);

// Shows the refusal of pasted data: the clipboard text and the reason.
void ShowClipRefused(TUiObject* owner, const std::string& why);
