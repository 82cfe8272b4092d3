#pragma once
// Item lists: the growable pointer array that owns its items (TItemList), the list
// kept in key order with binary search (TSortedList), and the two lists of TBaseObj
// items that write themselves to a stream (TObjList, TSortedObjList), and the list
// that owns its text nodes (trw::TStrNodeList).
//
// A list type that overrides FreeItem must call FreeAll() in its own destructor:
// by the time ~TItemList runs, only the base FreeItem is left to call.
//
// Stream forms:
//   WriteTo     16-bit count, then each item's WriteTo(stream, 0); no end marker
//   StoreItems  Count, Limit, Delta as 32-bit integers, then each item's PutItem
#include <windows.h>

#include <cstdint>

#include "core/TListNode.h"

class TDataStream;

// List error codes passed to TItemList::Error.
constexpr int32_t coIndexError = -1;  // info: the index, or 0
constexpr int32_t coOverflow = -2;    // info: the count; the array could not grow

constexpr int32_t kMaxListSize = 0x1ffffff0;

class TItemList {
 public:
  void** Items = nullptr;  // nil while Limit is 0
  int32_t Count = 0;
  // Limit is what the list has grown to by its Delta steps (stored by StoreItems);
  // the array may hold more slots than that: a large list grows its array by half,
  // so that appending stays cheap.
  int32_t Limit = 0;
  int32_t Delta = 0;       // slots added when full; 0: never grows by itself
  HGLOBAL Block = nullptr;  // movable block holding arrays of more than 10 slots
  // Taken afresh from one sequence of all lists whenever the items change
  // (and when the list is made): a list and stamp seen again mean the same
  // items, so a name found in it stays found.
  uint64_t Stamp = 0;

  TItemList(int32_t limit, int32_t delta);  // Create
  TItemList(const TItemList&) = delete;
  TItemList& operator=(const TItemList&) = delete;
  virtual ~TItemList();

  virtual void Error(int32_t code, int32_t info) {}
  virtual void FreeItem(void* item);  // disposes of a TBaseObj; nil allowed
  virtual int32_t IndexOf(void* item);  // by pointer, from 0; -1 when absent
  // Appends; false when nothing was inserted.
  virtual bool Insert(void* item);
  virtual void SetLimit(int32_t limit);
  // Reading and writing single items: lists that store items override them.
  virtual void* GetItem(TDataStream& stream);
  virtual void PutItem(TDataStream& stream, void* item);

  void* At(int32_t index);
  void AtPut(int32_t index, void* item);
  bool AtInsert(int32_t index, void* item);
  void AtDelete(int32_t index);
  void AtFree(int32_t index);
  // Delete and Free act on this very pointer only; an item the list does not hold
  // is reported and left alone (never freed).
  void Delete(void* item);
  void Free(void* item);
  void DeleteAll();
  void FreeAll();

  // The walk re-reads Count before each step, so a test or action that removes
  // items shortens it.
  template <class Test>
  void* FirstThat(Test&& test) {
    for (int32_t i = 0; i < Count; ++i)
      if (test(Items[i])) return Items[i];
    return nullptr;
  }
  template <class Action>
  void ForEach(Action&& action) {
    for (int32_t i = 0; i < Count; ++i) action(Items[i]);
  }

  void StoreItems(TDataStream& stream);
  int32_t Slots() const { return slots_; }  // the array's room, never below Limit

 protected:
  // Removes this very pointer; false (reported) when the list does not hold it.
  bool RemoveHeld(void* item);

 private:
  bool Reallocate(int32_t slots);
  bool Grow();
  void Changed();  // every change of the items passes here
  int32_t slots_ = 0;
};

class TSortedList : public TItemList {
 public:
  uint8_t Duplicates = 0;  // 0: at most one item per key

  TSortedList(int32_t limit, int32_t delta) : TItemList(limit, delta) {}

  int32_t IndexOf(void* item) override;
  // Inserts at the place of its key; false when the key is held and Duplicates is
  // off (the item then stays the caller's) or the list could not grow.
  bool Insert(void* item) override;
  virtual bool InsertNew(void* item);
  // Found: the index of the equal item (the first of the equal ones with
  // Duplicates on); not found: where the key would be inserted.
  virtual bool Search(const void* key, int32_t& index);
  virtual int Compare(const void* key1, const void* key2) = 0;
  virtual const void* KeyOf(void* item) { return item; }
};

class TObjList : public TItemList {
 public:
  using TItemList::TItemList;
  void PutItem(TDataStream& stream, void* item) override;  // the item's SaveTo
  // A list of more than 65535 items does not fit the 16-bit count: the stream gets a
  // write error and the result is false.
  virtual bool WriteTo(TDataStream& stream);
};

namespace trw {
// A list that owns its text nodes.
class TStrNodeList : public TItemList {
 public:
  TStrNodeList() : TItemList(5, 5) {}
  ~TStrNodeList() override { FreeAll(); }
  void FreeItem(void* item) override { delete static_cast<TStrNode*>(item); }
};
}  // namespace trw

class TSortedObjList : public TSortedList {
 public:
  using TSortedList::TSortedList;
  void PutItem(TDataStream& stream, void* item) override;
  virtual bool WriteTo(TDataStream& stream);  // as TObjList::WriteTo
};

// Posts message 1526 (code, 0) to the application's main window (core/UiHooks.h);
// nothing while there is no main window.
void PostAppNotify(uint16_t code);
constexpr UINT kAppNotifyMessage = 1526;
// Handles at once the notices posted to the main window and still waiting,
// so that they are not handled later, in the middle of what follows.
void DispatchPendingAppNotify();
