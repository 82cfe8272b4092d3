#pragma once
// Fixed-size records kept as heap copies in a sorted list: appending and overwriting
// by index leave the order to the caller, the sorted insert and the search rely on
// it. Concrete tables give the comparison.
#include <cstdint>

#include "core/TItemList.h"

class TRecordTable;

class TRecordTableList : public TSortedList {
 public:
  TRecordTable* Owner;
  explicit TRecordTableList(TRecordTable* owner) : TSortedList(16, 16), Owner(owner) {}
  ~TRecordTableList() override { FreeAll(); }
  void Error(int32_t code, int32_t info) override;
  void FreeItem(void* item) override;
  int Compare(const void* a, const void* b) override;  // 0 when either is nil
};

class TRecordTable {
 public:
  TRecordTableList List{this};
  uint16_t RecordSize;
  int32_t ErrorFlag = 0;  // not 0 after the list reported an error

  explicit TRecordTable(uint16_t recordSize) : RecordSize(recordSize) {}
  TRecordTable(const TRecordTable&) = delete;
  TRecordTable& operator=(const TRecordTable&) = delete;
  virtual ~TRecordTable() = default;
  virtual int CompareRecords(const void* a, const void* b) = 0;

  int32_t Count() const { return List.Count; }
  bool Clear();
  int32_t Append(const void* record);  // index, or -1
  bool SetAt(int32_t index, const void* record);
  bool GetAt(int32_t index, void* record);
  // Inserts a copy at its sorted place; false when nothing was inserted (an equal
  // record is held, memory ran out or the list reported an error).
  bool Insert(const void* record);
  bool Delete(int32_t index);
  bool Find(const void* key, int32_t& index);
  void ClearError() { ErrorFlag = 0; }

 private:
  void* Copy(const void* record) const;
  bool TakeError();  // true when the list reported an error (the flag is cleared)
};
