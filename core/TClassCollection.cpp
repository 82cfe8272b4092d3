/*
 * Keeps an array of untyped pointers that grows by Delta slots when full and gives back one slot
 * per deletion. New items get their slot from Grow, which raises Count before the pointer is
 * stored. Kind selects how FreeItem disposes of an item, so it has to match the stored pointers
 * before an owned item is deleted or cleared. Failures go through Error, which throws or calls
 * ErrorProc.
 */
#include "core/TClassCollection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/PStr.h"
#include "core/TBaseObj.h"

TClassCollection::TClassCollection(int32_t capacity) {
  capacity = std::clamp(capacity, 0, kMaxCount - 1);
  if (capacity > 0) {
    Items = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    if (!Items) Error(ceInitial);
  }
  Capacity = Items ? capacity : 0;
}

TClassCollection::~TClassCollection() { Clear(); }

void* TClassCollection::At(int32_t index) {
  return index >= 0 && index < Count ? Items[index] : nullptr;
}

bool TClassCollection::Grow() {
  // The array never holds more than kMaxCount slots: an item past it would be
  // written outside the array.
  if (Count >= kMaxCount) {
    Error(ceGrow);
    return false;
  }
  if (Capacity < Count + 1) {
    // The limit cuts growth short: Count 16380 with Delta 10 gives 16384 slots. A Delta below 1
    // still adds one.
    int32_t capacity = std::min(Count + std::max(Delta, 1), kMaxCount);
    void** items = static_cast<void**>(std::realloc(Items, capacity * sizeof(void*)));
    if (!items) {
      Error(ceGrow);
      return false;
    }
    Items = items;
    Capacity = capacity;
  }
  ++Count;
  return true;
}

void TClassCollection::PutAt(int32_t index, void* item) {
  if (index == Count && !Grow()) return;
  if (index >= 0 && index < Count) Items[index] = item;
}

void TClassCollection::Add(void* item) {
  int32_t before = Count;
  PutAt(Count, item);
  // PutAt returns nothing, so an unchanged Count is the sign of failure; ErrorProc then gets
  // ceGrow followed by ceAdd.
  if (Count == before) Error(ceAdd);
}

void TClassCollection::InsertAt(int32_t index, void* item) {
  if (index < 0 || index > Count || !Grow()) return;
  // Grow has already counted the new slot, so Count - 1 is the old number: inserting at 2 among 5
  // items moves 3 pointers.
  std::memmove(Items + index + 1, Items + index, (Count - 1 - index) * sizeof(void*));
  Items[index] = item;
}

int32_t TClassCollection::ItemSize() const {
  switch (Kind) {
    case 1: return ItemWidth;
    case 2: case 3: case 7: return 4;
    case 6: case 9: return 2;
    case 8: return 1;
    default: return 0;
  }
}

void TClassCollection::FreeItem(void* item) {
  try {
    switch (Kind) {
      case 1: case 6: case 7: case 8: case 9: std::free(item); break;
      case 2: case 3: delete static_cast<TBaseObj*>(item); break;
      case 4: {
        HeapPStr text = static_cast<HeapPStr>(item);
        DisposeHeapPStr(text);
        break;
      }
      case 5: CStrDispose(static_cast<char*>(item)); break;
      case 10:
        try {
          if (FreeProc) FreeProc(CallbackData, item);
        } catch (...) {
          Error(ceFreeProc);
        }
        break;
      default: break;
    }
  } catch (...) {
    Error(ceFreeItem);
  }
}

void TClassCollection::Error(int code) {
  if (RaiseErrors) throw ECollection("TClassCollection Error n " + std::to_string(code));
  if (ErrorProc) ErrorProc(CallbackData, code);
}

void TClassCollection::AtDelete(int32_t index) {
  if (index < 0 || index >= Count) return;  // kNoIndex included
  if (OwnsItems) FreeItem(Items[index]);
  std::memmove(Items + index, Items + index + 1, (Count - 1 - index) * sizeof(void*));
  --Count;
  // Count stays within Capacity, so one slot fewer still holds the remaining items.
  int32_t capacity = Capacity - 1;
  if (capacity == 0) {
    std::free(Items);
    Items = nullptr;
  } else {
    void** items = static_cast<void**>(std::realloc(Items, capacity * sizeof(void*)));
    if (!items) {
      // A failed realloc leaves the old array valid, and the unchanged Capacity still describes
      // it.
      Error(ceShrink);
      return;
    }
    Items = items;
  }
  Capacity = capacity;
}

// For an item not held, IndexOf gives 16384, which is never below Count, so AtDelete does nothing.
// Of duplicates only the first goes.
void TClassCollection::Remove(void* item) { AtDelete(IndexOf(item)); }

int32_t TClassCollection::IndexOf(void* item) const {
  if (!item) return kNoIndex;
  for (int32_t i = 0; i < Count; ++i)
    if (Items[i] == item) return i;
  return kNoIndex;
}

void TClassCollection::Clear() {
  if (OwnsItems)
    for (int32_t i = 0; i < Count; ++i) FreeItem(Items[i]);
  std::free(Items);
  Items = nullptr;
  Capacity = 0;
  Count = 0;
}
