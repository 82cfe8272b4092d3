// Item lists and the application notice.
#include "core/TItemList.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/TBaseObj.h"
#include "core/TDataStream.h"
#include "core/UiHooks.h"

namespace {

constexpr int32_t kHeapSlots = 10;  // larger arrays live in a movable global block

// Placement rule: small arrays on the heap, larger ones in a locked movable block.
bool NewArray(int32_t slots, void**& items, HGLOBAL& block) {
  size_t bytes = static_cast<size_t>(slots) * sizeof(void*);
  if (slots <= kHeapSlots) {
    items = static_cast<void**>(std::malloc(bytes));
    block = nullptr;
    return items != nullptr;
  }
  block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  items = static_cast<void**>(GlobalLock(block));
  if (!items) {
    GlobalFree(block);
    block = nullptr;
    return false;
  }
  return true;
}

bool WriteObjItems(TItemList& list, TDataStream& stream) {
  if (list.Count > 0xFFFF) {
    stream.Error(stWriteError, list.Count);
    return false;
  }
  StreamWriteU16(stream, static_cast<uint16_t>(list.Count));
  if (stream.Status != 0) return false;
  for (int32_t i = 0; i < list.Count; ++i)
    if (!static_cast<TBaseObj*>(list.Items[i])->WriteTo(stream, 0)) return false;
  return true;
}

}  // namespace

//--- TItemList

TItemList::TItemList(int32_t limit, int32_t delta) : Delta(delta) {
  Changed();
  SetLimit(limit);
}

void TItemList::Changed() {
  static std::atomic<uint64_t> sequence{0};
  Stamp = sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

TItemList::~TItemList() {
  FreeAll();
  SetLimit(0);
}

void TItemList::FreeItem(void* item) { delete static_cast<TBaseObj*>(item); }

int32_t TItemList::IndexOf(void* item) {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[i] == item) return i;
  return -1;
}

bool TItemList::Insert(void* item) { return AtInsert(Count, item); }

void TItemList::SetLimit(int32_t limit) {
  int32_t n = std::min(std::max(limit, Count), kMaxListSize);
  // The array may have grown ahead of Limit: a limit set is its room again.
  if (n == Limit && n == slots_) return;
  if (Reallocate(n)) Limit = n;
}

// The array to exactly this many slots (never below Count); false, the array
// as it was, when the memory is not there.
bool TItemList::Reallocate(int32_t slots) {
  if (slots == 0) {
    if (Block) {
      GlobalUnlock(Block);
      GlobalFree(Block);
    } else {
      std::free(Items);
    }
    Items = nullptr;
    Block = nullptr;
    slots_ = 0;
    return true;
  }
  if (!Items) {
    if (!NewArray(slots, Items, Block)) return false;
  } else if (Block) {
    // Once in a movable block the array stays there, even when it shrinks.
    GlobalUnlock(Block);
    HGLOBAL grown = GlobalReAlloc(Block, static_cast<size_t>(slots) * sizeof(void*), GMEM_MOVEABLE);
    if (grown) Block = grown;
    Items = static_cast<void**>(GlobalLock(Block));
    if (!grown) return false;
  } else {
    void** items;
    HGLOBAL block;
    if (!NewArray(slots, items, block)) return false;
    std::memcpy(items, Items, static_cast<size_t>(Count) * sizeof(void*));
    std::free(Items);
    Items = items;
    Block = block;
  }
  slots_ = slots;
  return true;
}

// One Delta step of Limit. The array grows by half its room when that is more
// than the step, else by the step; with too little memory for the half, by the
// step alone.
bool TItemList::Grow() {
  int64_t wanted = std::min<int64_t>(std::max<int64_t>(int64_t(Limit) + Delta, Count), kMaxListSize);
  int32_t n = static_cast<int32_t>(wanted);
  if (n == Limit) return false;
  if (n > slots_) {
    int32_t room = static_cast<int32_t>(std::min<int64_t>(int64_t(slots_) + slots_ / 2, kMaxListSize));
    if (!(room > n && Reallocate(room)) && !Reallocate(n)) return false;
  }
  Limit = n;
  return true;
}

void* TItemList::GetItem(TDataStream&) { return nullptr; }
void TItemList::PutItem(TDataStream&, void*) {}

void* TItemList::At(int32_t index) {
  if (index < 0 || index >= Count) {
    Error(coIndexError, index);
    return nullptr;
  }
  return Items[index];
}

void TItemList::AtPut(int32_t index, void* item) {
  if (index < 0 || index >= Count) {
    Error(coIndexError, index);
    return;
  }
  Items[index] = item;
  Changed();
}

bool TItemList::AtInsert(int32_t index, void* item) {
  if (index < 0 || index > Count) {
    Error(coIndexError, 0);
    return false;
  }
  if (Count == Limit && !Grow()) {
    Error(coOverflow, Count);
    return false;
  }
  if (index < Count)
    std::memmove(Items + index + 1, Items + index, static_cast<size_t>(Count - index) * sizeof(void*));
  Items[index] = item;
  ++Count;
  Changed();
  return true;
}

void TItemList::AtDelete(int32_t index) {
  if (index < 0 || index >= Count) {
    Error(coIndexError, 0);
    return;
  }
  std::memmove(Items + index, Items + index + 1, static_cast<size_t>(Count - index - 1) * sizeof(void*));
  --Count;
  Changed();
}

void TItemList::AtFree(int32_t index) {
  void* item = At(index);
  if (index < 0 || index >= Count) return;
  AtDelete(index);
  FreeItem(item);
}

bool TItemList::RemoveHeld(void* item) {
  // A sorted list answers by key: that slot may hold another item with an equal key.
  int32_t i = IndexOf(item);
  if (i < 0 || Items[i] != item) i = TItemList::IndexOf(item);
  if (i < 0) {
    Error(coIndexError, 0);
    return false;
  }
  AtDelete(i);
  return true;
}

void TItemList::Delete(void* item) { RemoveHeld(item); }

void TItemList::Free(void* item) {
  if (RemoveHeld(item)) FreeItem(item);
}

void TItemList::DeleteAll() {
  Count = 0;
  Changed();
}

void TItemList::FreeAll() {
  int32_t n = Count;
  for (int32_t i = 0; i < n; ++i) FreeItem(Items[i]);
  Count = 0;
  Changed();
}

void TItemList::StoreItems(TDataStream& stream) {
  StreamWriteU32(stream, static_cast<uint32_t>(Count));
  StreamWriteU32(stream, static_cast<uint32_t>(Limit));
  StreamWriteU32(stream, static_cast<uint32_t>(Delta));
  for (int32_t i = 0; i < Count; ++i) PutItem(stream, Items[i]);
}

//--- TSortedList

bool TSortedList::Search(const void* key, int32_t& index) {
  int32_t lo = 0, hi = Count - 1;
  bool found = false;
  while (lo <= hi) {
    int32_t mid = static_cast<int32_t>((static_cast<uint32_t>(lo) + static_cast<uint32_t>(hi)) >> 1);
    int c = Compare(KeyOf(Items[mid]), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (!Duplicates) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int32_t TSortedList::IndexOf(void* item) {
  int32_t i;
  if (!Search(KeyOf(item), i)) return -1;
  if (!Duplicates) return i;
  for (; i < Count; ++i)
    if (Items[i] == item) return i;
  return -1;
}

bool TSortedList::Insert(void* item) {
  int32_t i;
  if (Search(KeyOf(item), i) && !Duplicates) return false;
  return AtInsert(i, item);
}

bool TSortedList::InsertNew(void* item) { return TSortedList::Insert(item); }

//--- Lists of objects

void TObjList::PutItem(TDataStream& stream, void* item) {
  static_cast<TBaseObj*>(item)->SaveTo(stream);
}
bool TObjList::WriteTo(TDataStream& stream) { return WriteObjItems(*this, stream); }

void TSortedObjList::PutItem(TDataStream& stream, void* item) {
  static_cast<TBaseObj*>(item)->SaveTo(stream);
}
bool TSortedObjList::WriteTo(TDataStream& stream) { return WriteObjItems(*this, stream); }

//--- Application notice

void PostAppNotify(uint16_t code) {
  if (HWND main = trw::UiMainWindow()) PostMessageA(main, kAppNotifyMessage, code, 0);
}

void DispatchPendingAppNotify() {
  HWND main = trw::UiMainWindow();
  MSG msg;
  while (main && PeekMessageA(&msg, main, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) DispatchMessageA(&msg);
}
