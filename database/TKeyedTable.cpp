// Keyed tables: keys from 0x01-separated texts, lookups, walks and writes.
#include "database/TKeyedTable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/ExitCleanup.h"
#include "database/DatabaseInternal.h"
#include "database/DbErrors.h"
#include "database/TTempTableHolder.h"
#include "database/TableStructure.h"

using trw::GuardDb;

namespace {

// Stores and finds records in a Paradox table by a length-prefixed key text whose parts go into
// the leading fields of the cursor. InitFields has to succeed first, since it makes the index and
// computes the lengths that size the other functions' buffers. SetKeyedTableKey puts the key parts
// into the table's shared record buffer, from which FindKeyed, ForEachKeyed and PutKeyed then
// search or write. Engine calls run inside GuardDb, and Check turns their codes into success or
// failure.
constexpr uint16_t kGuardCode = kDbErrException;

// Runs of separators count as one and empty parts do not exist, unless the
// table keeps every part in its place.
std::vector<std::string> KeyParts(const unsigned char* key, bool keepEmpty) {
  // With parts A, nothing, B the text A 01 01 B gives A and B, or A, an empty part and B when
  // keepEmpty is set. An empty or null key gives no parts, or one empty part with keepEmpty.
  std::vector<std::string> parts;
  std::string part;
  std::string_view text = key ? std::string_view(reinterpret_cast<const char*>(key + 1), key[0]) : std::string_view();
  for (uint8_t ch : text) {
    if (ch != kKeyPartSeparator) {
      part += char(ch);
    } else if (keepEmpty || !part.empty()) {
      parts.push_back(std::move(part));
      // A moved-from string has no defined content, so it is emptied before the next part is
      // collected.
      part.clear();
    }
  }
  if (keepEmpty || !part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Takes upper-case digits only, the form WriteDataField writes; anything else, the closing zero
// included, gives -1.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A data field of the record buffer into out (FieldLengths bytes; blank: zeros).
bool ReadDataField(TKeyedTable* t, DbeCursor* cursor, uint16_t field, uint8_t* out) {
  uint16_t size = t->FieldLengths[field - 1];
  memset(out, 0, size);
  // The spare byte keeps a zero behind the field's text, so the hex loop finds an end even in a
  // full field.
  std::vector<uint8_t> raw(t->FieldDescs[field - 1].length + 1u, 0);
  bool blank = false;
  if (!t->Check(GuardDb([&] { return DbeGetField(cursor, field, t->Buffer.data(), raw.data(), raw.size(), &blank); },
                        kGuardCode)))
    return false;
  if (blank) return true;
  if (!t->HexData) {
    memcpy(out, raw.data(), size);
    return true;
  }
  for (uint16_t i = 0; i < size; ++i) {
    int high = HexDigit(char(raw[2 * i])), low = HexDigit(char(raw[2 * i + 1]));
    // Text shorter than the block ends the loop early and still counts as read; the bytes not
    // reached keep the zeros set above.
    if (high < 0 || low < 0) break;
    out[i] = uint8_t(high * 16 + low);
  }
  return true;
}

bool WriteDataField(TKeyedTable* t, uint16_t field, const void* data) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Bytes not filled below stay zero, which ends the hex text. A byte A5 becomes the two
  // characters A and 5.
  std::vector<uint8_t> raw(t->FieldDescs[field - 1].length + 1u, 0);
  uint16_t size = t->FieldLengths[field - 1];
  if (t->HexData) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (uint16_t i = 0; i < size; ++i) {
      raw[2 * i] = uint8_t(kDigits[bytes[i] >> 4]);
      raw[2 * i + 1] = uint8_t(kDigits[bytes[i] & 15]);
    }
  } else {
    memcpy(raw.data(), bytes, size);
  }
  return t->Check(GuardDb([&] { return DbePutField(t->Cursor, field, t->Buffer.data(), raw.data()); }, kGuardCode));
}

// Adapts CloseKeyedTable to the holder's untyped callback. It closes the cursor but does not
// delete the table object.
void CloseKeyedTableCallback(void* table) { CloseKeyedTable(static_cast<TKeyedTable*>(table)); }

}  // namespace

//--- TKeyedTable

TKeyedTable::TKeyedTable(DbeDatabase* db, uint16_t keyFields, DbeCursor* cursor)
    : TCursorView(db, false, cursor), KeyFieldCount(keyFields) {}

TKeyedTable::~TKeyedTable() { CloseKeyedTable(this); }

// Indexes the first KeyFieldCount fields, switches to that index and works out the lengths.
// HexData must have its final value before this runs, because the data lengths depend on it.
bool TKeyedTable::InitFields() {
  if (!TCursorView::InitFields() || KeyFieldCount == 0 || KeyFieldCount > FieldDescs.size()) return false;
  if (!AddIndexByDesc(dkParadox, Db, Cursor, true, true, nullptr, KeyFieldCount, ""))
    return false;
  uint16_t code = GuardDb([&] { return DbeSwitchToIndex(Cursor, "", 0, false); }, kGuardCode);
  // The engine's answer about the primary index is let through without Check; other errors fail
  // the call.
  if (code != kDbeErrPrimaryIndex && !Check(code)) return false;
  RecodeWarning = true;
  KeyWidth = DataSize = 0;
  FieldLengths.clear();
  for (size_t i = 0; i < FieldDescs.size(); ++i) {
    uint16_t length = FieldDescs[i].length;
    // A hex field holds two digits per byte and a closing zero: length 17 gives (17 - 1) / 2 = 8
    // bytes.
    if (i >= KeyFieldCount && HexData) length = uint16_t((length - 1) / 2);
    FieldLengths.push_back(length);
    // Keys of lengths 7 and 11 with an 8-byte block give KeyWidth 11, a 12-byte KeyBuffer and
    // DataSize 8.
    if (i < KeyFieldCount) KeyWidth = std::max(KeyWidth, length);
    else DataSize = uint16_t(DataSize + length);
  }
  KeyBuffer.assign(KeyWidth + 1u, 0);
  return true;
}

void CloseKeyedTable(TKeyedTable* t) {
  CloseCursor(t->Cursor);
  t->KeyBuffer.clear();
  t->FieldLengths.clear();
}

// Puts the parts into Buffer one field at a time and reports in parts how many were put. Fields
// beyond that number are not touched and keep what Buffer held.
bool SetKeyedTableKey(TKeyedTable* t, const unsigned char* key, uint16_t& parts) {
  parts = 0;
  if (t->ErrorMark || !t->Cursor) return false;
  std::vector<std::string> words = KeyParts(key, t->KeepEmptyParts);
  // At least one field is put, blank text if the key has no parts, and surplus parts are dropped:
  // with 3 key fields, 2 parts put 2 fields and 5 parts put 3.
  size_t count = t->KeyFieldCount == 1 ? 1 : std::clamp<size_t>(words.size(), 1, t->KeyFieldCount);
  for (size_t i = 0; i < count; ++i) {
    std::fill(t->KeyBuffer.begin(), t->KeyBuffer.end(), 0);
    // Parts longer than KeyWidth are cut. KeyBuffer is one byte longer, so its last byte stays
    // zero and ends the text.
    if (i < words.size()) memcpy(t->KeyBuffer.data(), words[i].data(), std::min<size_t>(words[i].size(), t->KeyWidth));
    char* text = reinterpret_cast<char*>(t->KeyBuffer.data());
    // The engine converts 1251 texts itself; the probe only tells whether characters are lost.
    std::string native = text;
    if (!RecodeAnsiToNative(t->Cursor, native.data(), t->RecodeWarning)) {
      // The key is refused, and later conversions for this table are called with the warning
      // switched off.
      t->RecodeWarning = false;
      return false;
    }
    // Without engine translation the converted copy is what must be stored; with it the original
    // text stays, or it would be converted twice.
    if (!t->Props.translate) memcpy(text, native.c_str(), native.size() + 1);
    uint16_t field = uint16_t(i + 1);
    if (!t->Check(GuardDb([&] { return DbePutField(t->Cursor, field, t->Buffer.data(), text); }, kGuardCode)))
      return false;
  }
  parts = uint16_t(count);
  return true;
}

// Buffer serves both as the search key and as the place the found record is read into, so the key
// in it is replaced on success.
bool FindKeyed(TKeyedTable* t, const unsigned char* key, void* buffer) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint16_t parts = 0;
  if (SetKeyedTableKey(t, key, parts)) {
    uint16_t code = GuardDb(
        [&] { return DbeGetRecordForKey(t->Cursor, 0, 0, t->Buffer.data(), t->Buffer.data()); }, kGuardCode);
    code = AcceptReadLoss(t->Cursor, t->Buffer.data(), code, t->RecodeWarning);
    if (code == 0) {
      uint16_t field = uint16_t(t->KeyFieldCount + 1);
      if (field <= t->FieldDescs.size() && ReadDataField(t, t->Cursor, field, out)) {
        // Only the first data field is read. With DataSize 12 and a first field of 8 bytes, the
        // last 4 bytes are zeroed.
        memset(out + t->FieldLengths[field - 1], 0, t->DataSize - t->FieldLengths[field - 1]);
        return true;
      }
    } else if (code != kDbeErrRecNotFound) {
      t->Check(code);
    }
  }
  memset(out, 0, t->DataSize);
  return false;
}

int32_t ForEachKeyed(TKeyedTable* t, TKeyedCallback callback, void* context, const unsigned char* key) {
  if (!t->Cursor) return -1;
  // The walk moves a clone, so the table's own cursor keeps its place. Buffer is still shared and
  // is refilled for each record, which is why the callback gets data and key from local copies.
  DbeCursor* clone = nullptr;
  if (!t->Check(GuardDb([&] { return DbeCloneCursor(t->Cursor, true, true, &clone); }, kGuardCode))) return -1;
  std::vector<uint8_t> data(t->DataSize, 0);
  std::vector<char> part(t->KeyWidth + 1u, 0);
  int32_t result = -1;
  bool placed;
  uint16_t parts = 0;
  if (key && key[0]) {
    placed = SetKeyedTableKey(t, key, parts) &&
             t->Check(GuardDb([&] {
               // A full key is passed as 0 fields, a shorter one as its number of parts: 1 part of
               // 3 searches by the first field alone. The search only sets the start, so a
               // callback interested in one group must stop the walk itself.
               uint16_t fields = parts == t->KeyFieldCount ? 0 : parts;
               return DbeSetToKey(clone, DbeSearch::Ge, fields, 0, t->Buffer.data());
             }, kGuardCode));
  } else {
    placed = t->Check(GuardDb([&] { return DbeSetToBegin(clone); }, kGuardCode));
  }
  for (int32_t n = 0; placed; ++n) {
    uint16_t code = GuardDb([&] { return DbeGetNextRecord(clone, false, t->Buffer.data(), nullptr); }, kGuardCode);
    code = AcceptReadLoss(clone, t->Buffer.data(), code, t->RecodeWarning);
    // The end of the table is the normal way out and is not passed to Check; both it and a failed
    // read leave the result at -1.
    if (code == kDbeErrEof || !t->Check(code)) break;
    std::string text;
    bool read = true;
    for (uint16_t f = 1; read && f <= t->KeyFieldCount; ++f) {
      std::fill(part.begin(), part.end(), 0);
      bool blank = false;
      read = t->Check(GuardDb([&] { return DbeGetField(clone, f, t->Buffer.data(), part.data(), part.size(), &blank); },
                              kGuardCode));
      if (blank) part[0] = 0;
      else if (!t->Props.translate) RecodeNativeToAnsi(clone, part.data(), false);
      // Parts blank and B give just B, or 01 B with KeepEmptyParts, so KeyParts under the same
      // setting puts B back into its field.
      if (f > 1 && (t->KeepEmptyParts || !text.empty())) text += char(kKeyPartSeparator);
      text += part.data();
    }
    // The length byte of the key text can count no further than 255.
    if (text.size() > 255) text.resize(255);
    uint16_t offset = 0;
    for (uint16_t f = uint16_t(t->KeyFieldCount + 1); read && f <= t->FieldDescs.size(); ++f) {
      read = ReadDataField(t, clone, f, data.data() + offset);
      // Data fields lie end to end: lengths 8 and 4 start at 0 and 8, and together fill the
      // DataSize bytes of data.
      offset = uint16_t(offset + t->FieldLengths[f - 1]);
    }
    if (!read) break;
    if (callback(data.data(), PStr(text), context)) {
      result = n;
      break;
    }
  }
  CloseCursor(clone);
  return result;
}

// Writes the key and the first data field. The record must be initialised before the key is set,
// since SetKeyedTableKey fills only the parts given and the rest would keep values of an earlier
// record.
bool PutKeyed(TKeyedTable* t, const unsigned char* key, const void* data, bool replaceFirst) {
  if (t->ErrorMark || !t->Cursor) return false;
  uint16_t parts = 0;
  uint16_t field = uint16_t(t->KeyFieldCount + 1);
  if (!t->Check(GuardDb([&] { return DbeInitRecord(t->Cursor, t->Buffer.data()); }, kGuardCode)) ||
      !SetKeyedTableKey(t, key, parts) || field > t->FieldDescs.size() || !WriteDataField(t, field, data))
    return false;
  // The existing record is read into a buffer of its own, because Buffer holds the new record that
  // is still to be written.
  std::vector<uint8_t> found(t->Buffer.size(), 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    uint16_t code;
    if (replaceFirst) {
      code = GuardDb([&] { return DbeGetRecordForKey(t->Cursor, 0, 0, t->Buffer.data(), found.data()); },
                     kGuardCode);
      bool quiet = false;  // the record is written over
      code = AcceptReadLoss(t->Cursor, found.data(), code, quiet);
      if (code == 0) code = GuardDb([&] { return DbeModifyRecord(t->Cursor, t->Buffer.data(), true); }, kGuardCode);
      else if (code == kDbeErrRecNotFound)
        code = GuardDb([&] { return DbeInsertRecord(t->Cursor, false, t->Buffer.data()); }, kGuardCode);
    } else {
      code = GuardDb([&] { return DbeInsertRecord(t->Cursor, false, t->Buffer.data()); }, kGuardCode);
      if (code == kDbeErrKeyViol) {
        // The key exists already, so the second pass finds that record and modifies it. That pass
        // does not come back here, so two attempts are enough.
        replaceFirst = true;
        continue;
      }
    }
    return t->Check(code);
  }
  return false;
}

bool PutKeyedReplace(TKeyedTable* t, const unsigned char* key, const void* data) {
  return PutKeyed(t, key, data, true);
}

//--- TKeyBytesTable

TKeyBytesTable::TKeyBytesTable(DbeDatabase* db, uint16_t keyFields, DbeCursor* cursor)
    : TKeyedTable(db, keyFields, cursor) {
  // Set in the constructor so that InitFields counts the data field in bytes, not in digits.
  HexData = true;
}

TKeyBytesTable* TKeyBytesTable::Create(DbeDatabase* db, uint16_t keyFields, uint16_t dataWidth,
                                       uint16_t keyWidth) {
  // Each byte takes two digits: 127 bytes make 254 characters, the most that fits a Paradox text
  // field of at most 255.
  if (keyFields == 0 || dataWidth == 0 || dataWidth > 127) return nullptr;
  TFieldDef* chain = AddFieldDef("ITBYTES", kFldZString, uint16_t(dataWidth * 2), nullptr, 2);
  // The chain is built from its tail, so counting down puts the keys first and in order: ITKEY1,
  // ITKEY2, ITBYTES for two keys. InitFields relies on the keys leading.
  for (uint16_t i = keyFields; i >= 1; --i) {
    std::string name = "ITKEY" + std::to_string(i);
    chain = AddFieldDef(name.c_str(), kFldZString, keyWidth, chain, 6);
  }
  TFieldDescSet defs;
  std::string name;
  if (!BuildFieldDescs(chain, defs) || !trw::TakeTempTableName(name)) return nullptr;
  DbeCursor* cursor = CreateTempTable(db, PStr(name), defs.descs, false, false, 0);
  if (!cursor) return nullptr;
  auto* table = NewObj<TKeyBytesTable>(db, keyFields, cursor);
  if (!table) return nullptr;
  table->Holder = new (std::nothrow) TTempTableHolder(table, CloseKeyedTableCallback);
  if (!table->Holder) {
    // Holder is still null here, so the destructor skips the clean-up list and only the base class
    // closes the cursor.
    delete table;
    return nullptr;
  }
  ExitCleanupAdd(table->Holder);
  return table;
}

TKeyBytesTable::~TKeyBytesTable() {
  if (!Holder) return;
  // The holder must no longer point at this object once it is being destroyed; the base destructor
  // closes the cursor afterwards.
  Holder->Table = nullptr;
  ExitCleanupRemove(Holder);
  ReleaseShared(Holder);
}
