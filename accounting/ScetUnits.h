#pragma once
// The units of quantities known to the program, offered by the unit fields of
// the account dialog and the balance editor: built on first use from every
// account that keeps quantities, joined by the units of accounts saved later.
#include "core/PStr.h"
#include "core/TItemList.h"

class TScetRec;

// Sorted unit names, at most 3 characters each, no duplicates; owns its items.
class TScetUnitList : public TSortedList {
 public:
  TScetUnitList() : TSortedList(10, 10) {}
  ~TScetUnitList() override;
  int Compare(const void* key1, const void* key2) override;
  const void* KeyOf(void* item) override;
  // The unit at an index; empty outside the list.
  void UnitAt(int32_t index, PStr& unit);
};

// The program's list, built from PlScetDb when first asked for; nil when it
// cannot be made.
TScetUnitList* ScetUnitList();
// Adds the account's unit when it keeps quantities and the unit is not empty.
void RememberScetUnit(TScetRec* account);
// Frees the list (the database closes or changes); the next use builds it again.
void FreeScetUnitList();
// The unit last taken from a unit field: the default of the next account.
extern PStr LastScetUnit;
