#pragma once
// Keyed tables: an engine cursor on a Paradox table used as a store looked up
// by a composite text key. The key text holds the key parts in key-field
// order separated by 0x01. TKeyedTable indexes the first n fields of a given
// cursor (an SQL answer grouped by its first n columns); TKeyBytesTable makes
// its own temporary table of n text keys and one block of bytes per key, and
// puts a holder on the exit clean-up list so the end of the run closes it.
#include <cstdint>
#include <vector>

#include "core/PStr.h"
#include "database/TCursorView.h"

class TTempTableHolder;

constexpr uint8_t kKeyPartSeparator = 0x01;

// The cursor (and with it a temporary table) is the keyed table's: it is
// closed with it, also when construction fails. The error mark is the failure
// flag: once set, keys are neither set, found nor put.
class TKeyedTable : public TCursorView {
 public:
  std::vector<uint8_t> KeyBuffer;     // key width + 1 bytes
  uint16_t DataSize = 0;              // record-buffer lengths of the fields after the keys
  uint16_t KeyWidth = 0;              // the largest record-buffer length among the keys
  uint16_t KeyFieldCount = 0;
  bool RecodeWarning = true;          // off after the first key that lost characters
  std::vector<uint16_t> FieldLengths;  // per field of the cursor
  // The data field holds its bytes as hexadecimal text (the engine has no
  // field of raw bytes); FieldLengths counts the bytes.
  bool HexData = false;
  // Every part keeps its place: a key text holds exactly one separator between
  // parts, and an empty part is a blank field (a pair with an empty account),
  // never dropped so that the next part moves into its field.
  bool KeepEmptyParts = false;

  TKeyedTable(DbeDatabase* db, uint16_t keyFields, DbeCursor* cursor);
  ~TKeyedTable() override;
  bool InitFields() override;
};

class TKeyBytesTable : public TKeyedTable {
 public:
  TTempTableHolder* Holder = nullptr;

  // n text keys of width k, a block of d bytes; nil on any failure.
  static TKeyBytesTable* Create(DbeDatabase* db, uint16_t keyFields, uint16_t dataWidth, uint16_t keyWidth);
  TKeyBytesTable(DbeDatabase* db, uint16_t keyFields, DbeCursor* cursor);
  ~TKeyBytesTable() override;
};

void CloseKeyedTable(TKeyedTable* table);
bool SetKeyedTableKey(TKeyedTable* table, const unsigned char* key, uint16_t& parts);
// The first data field of the key's record into buffer (DataSize bytes, zero-filled
// on every failure); a missing key answers false without a message.
bool FindKeyed(TKeyedTable* table, const unsigned char* key, void* buffer);
using TKeyedCallback = bool (*)(const uint8_t* data, const unsigned char* key, void* context);
// Walks the records from the key (or from the start for an empty key) to the end;
// the 0-based number of the record the callback stopped at, -1 otherwise.
int32_t ForEachKeyed(TKeyedTable* table, TKeyedCallback callback, void* context, const unsigned char* key);
bool PutKeyed(TKeyedTable* table, const unsigned char* key, const void* data, bool replaceFirst);
bool PutKeyedReplace(TKeyedTable* table, const unsigned char* key, const void* data);
