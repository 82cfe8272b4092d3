/*
 * Holds records of one fixed size as malloc copies, which the list owns once it has taken them.
 * The list reports trouble through its Error callback, which only sets the owner's ErrorFlag;
 * methods that index or insert call the list and then TakeError, so that the report becomes their
 * own return value.
 */
#include "core/TRecordTable.h"

#include <cstdlib>
#include <cstring>

// Code 0 is stored as 1, since a zero flag means no error.
void TRecordTableList::Error(int32_t code, int32_t) { Owner->ErrorFlag = code ? code : 1; }

void TRecordTableList::FreeItem(void* item) { std::free(item); }

int TRecordTableList::Compare(const void* a, const void* b) {
  return a && b ? Owner->CompareRecords(a, b) : 0;
}

void* TRecordTable::Copy(const void* record) const {
  // One byte is asked for when records are empty, because malloc(0) may give null and that would
  // read as out of memory.
  void* copy = std::malloc(RecordSize ? RecordSize : 1);
  if (copy) std::memcpy(copy, record, RecordSize);
  return copy;
}

bool TRecordTable::TakeError() {
  bool had = ErrorFlag != 0;
  ErrorFlag = 0;
  return had;
}

bool TRecordTable::Clear() {
  List.FreeAll();
  return true;
}

int32_t TRecordTable::Append(const void* record) {
  void* copy = Copy(record);
  if (!copy) return -1;
  if (!List.AtInsert(List.Count, copy) || TakeError()) {
    std::free(copy);
    return -1;
  }
  return List.Count - 1;
}

bool TRecordTable::SetAt(int32_t index, const void* record) {
  // With 3 records, index 3 appends a fourth and index 4 is refused.
  if (index > List.Count) return false;
  if (index == List.Count) return Append(record) >= 0;
  void* slot = List.At(index);
  if (TakeError() || !slot) return false;
  std::memcpy(slot, record, RecordSize);
  return true;
}

bool TRecordTable::GetAt(int32_t index, void* record) {
  void* slot = List.At(index);
  if (TakeError() || !slot) return false;
  std::memcpy(record, slot, RecordSize);
  return true;
}

bool TRecordTable::Insert(const void* record) {
  void* copy = Copy(record);
  if (!copy) return false;
  bool inserted = List.InsertNew(copy);
  if (TakeError() || !inserted) {
    std::free(copy);
    return false;
  }
  return true;
}

bool TRecordTable::Delete(int32_t index) {
  List.AtFree(index);
  return !TakeError();
}

bool TRecordTable::Find(const void* key, int32_t& index) { return List.Search(key, index); }
