#pragma once
// Fixed-size records kept sorted under account codes: the turnover cache, the
// totals caches, the cache of initial balances and the exchange writers keep
// their per-account values here. An element is the key (a short string of at
// most 50 characters in 51 bytes) followed by the record.
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"
#include "core/TRecordTable.h"

class TScetRec;

constexpr uint16_t kDictKeySize = 51;

class TKeyedRecordDict : public TRecordTable {
 public:
  uint8_t* Scratch = nullptr;  // one zero-filled element, for searches and puts
  uint16_t ElementSize;        // record size + 51
  uint16_t DataSize;           // the record size

  explicit TKeyedRecordDict(uint16_t recordSize);
  ~TKeyedRecordDict() override;
  int CompareRecords(const void* a, const void* b) override;  // by key, PStrCompare
};

// A new empty dictionary; nil when memory runs out.
TKeyedRecordDict* NewKeyedRecordDict(uint16_t recordSize);
// Replaces the record under the code (cut to 50 characters) or inserts it at
// its place; false when the dictionary could not take it.
bool PutKeyedRecord(TKeyedRecordDict* dict, const unsigned char* code, const void* record);
// Found: the record is copied out, true; otherwise out is zero-filled, false.
bool GetKeyedRecord(TKeyedRecordDict* dict, const unsigned char* code, void* record);
// The element at index (0-based, key order): its key and record; false outside.
bool KeyedRecordAt(TKeyedRecordDict* dict, int32_t index, PStr& code, void* record);

// One account code in a list of codes.
class TScetCodeItem : public TBaseObj {
 public:
  PStr Code;  // at most 50 characters
  explicit TScetCodeItem(const unsigned char* code);
};

// Codes in account-code order; Find takes an account and answers its item.
class TScetCodeList : public TSortedList {
 public:
  TScetCodeList() : TSortedList(5, 5) {}
  ~TScetCodeList() override { FreeAll(); }
  int Compare(const void* a, const void* b) override;
  const void* KeyOf(void* item) override;
  bool Find(const TScetRec* account, int32_t& index);
  // Adds the code unless it is held; true when it was added.
  bool AddCode(const unsigned char* code);
};

TScetCodeList* NewScetCodeList();
