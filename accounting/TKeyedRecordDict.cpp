/*
 * Stores fixed-size records behind 51-byte code keys, ordered by PStrCompare. Putting and getting
 * both build the key in the dictionary's one Scratch element and search with it, so each call
 * overwrites what the last left there and two must not overlap on one dictionary. KeyedRecordAt
 * reads by position and leaves Scratch alone. The code list at the end holds bare codes, ordered
 * by CompareScetCodes instead.
 */
#include "accounting/TKeyedRecordDict.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "accounting/PlScet.h"
#include "core/AcctCode.h"

namespace {

// The key is a length byte, the characters and zero padding, which also wipes the remains of a
// longer earlier key. A null code gives the empty key. Codes that differ only past the length
// limit share one key and so one record.
void CopyKey(const unsigned char* code, uint8_t* key) {
  int n = code ? code[0] : 0;
  if (n > kAcctCodeMax) n = kAcctCodeMax;
  std::memset(key, 0, kDictKeySize);
  key[0] = static_cast<uint8_t>(n);
  if (n) std::memcpy(key + 1, code + 1, n);
}

}  // namespace

TKeyedRecordDict::TKeyedRecordDict(uint16_t recordSize)
    : TRecordTable(static_cast<uint16_t>(recordSize + kDictKeySize)),
      ElementSize(static_cast<uint16_t>(recordSize + kDictKeySize)),
      DataSize(recordSize) {
  Scratch = static_cast<uint8_t*>(std::calloc(1, ElementSize));
}

TKeyedRecordDict::~TKeyedRecordDict() { std::free(Scratch); }

int TKeyedRecordDict::CompareRecords(const void* a, const void* b) {
  return PStrCompare(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}

TKeyedRecordDict* NewKeyedRecordDict(uint16_t recordSize) {
  auto* dict = new (std::nothrow) TKeyedRecordDict(recordSize);
  // The constructor cannot report a failed allocation, so it is checked here.
  if (dict && !dict->Scratch) {
    delete dict;
    return nullptr;
  }
  return dict;
}

bool PutKeyedRecord(TKeyedRecordDict* dict, const unsigned char* code, const void* record) {
  if (!dict || !dict->Scratch) return false;
  CopyKey(code, dict->Scratch);
  std::memcpy(dict->Scratch + kDictKeySize, record, dict->DataSize);
  int32_t index;
  // The key is equal, so overwriting in place keeps the order.
  if (dict->Find(dict->Scratch, index)) return dict->SetAt(index, dict->Scratch);
  return dict->Insert(dict->Scratch);
}

bool GetKeyedRecord(TKeyedRecordDict* dict, const unsigned char* code, void* record) {
  if (!dict || !dict->Scratch) return false;
  std::memset(record, 0, dict->DataSize);
  CopyKey(code, dict->Scratch);
  int32_t index;
  if (!dict->Find(dict->Scratch, index)) return false;
  auto* element = static_cast<const uint8_t*>(dict->List.At(index));
  if (!element) return false;
  // The record starts at offset 51, which suits no alignment, so it is copied bytewise.
  std::memcpy(record, element + kDictKeySize, dict->DataSize);
  return true;
}

bool KeyedRecordAt(TKeyedRecordDict* dict, int32_t index, PStr& code, void* record) {
  if (!dict || index < 0 || index >= dict->Count()) return false;
  auto* element = static_cast<const uint8_t*>(dict->List.At(index));
  if (!element) return false;
  // The stored key carries its own length byte and makes a complete PStr.
  std::memcpy(code.b, element, kDictKeySize);
  if (record) std::memcpy(record, element + kDictKeySize, dict->DataSize);
  return true;
}

//--- Lists of account codes

TScetCodeItem::TScetCodeItem(const unsigned char* code) { CopyScetCode(code, Code); }

int TScetCodeList::Compare(const void* a, const void* b) {
  return CompareScetCodes(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}

const void* TScetCodeList::KeyOf(void* item) { return static_cast<TScetCodeItem*>(item)->Code.b; }

bool TScetCodeList::Find(const TScetRec* account, int32_t& index) {
  index = -1;
  if (!account) return false;
  PStr key;
  // The same conversion as in the item's constructor, so both sides of the comparison have one
  // form.
  CopyScetCode(account->Code, key);
  return Search(key.b, index);
}

bool TScetCodeList::AddCode(const unsigned char* code) {
  auto* item = new (std::nothrow) TScetCodeItem(code);
  if (!item) return false;
  if (!Insert(item)) {
    delete item;
    return false;
  }
  return true;
}

TScetCodeList* NewScetCodeList() { return new (std::nothrow) TScetCodeList(); }
