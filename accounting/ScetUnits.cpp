/*
 * Collects the distinct units of quantity-keeping accounts in one shared sorted list. The first
 * call of ScetUnitList makes it and walks PlScetDb; RememberScetUnit asks for the list the same
 * way, so it may itself set off that walk. FreeScetUnitList resets the pointer, and the next
 * request starts over.
 */
#include "accounting/ScetUnits.h"

#include <cstring>

#include "accounting/PlScet.h"
#include "core/TStrItem.h"

PStr LastScetUnit;

namespace {

TScetUnitList* gUnits = nullptr;

const unsigned char kEmpty[1] = {0};

void AddUnit(TScetUnitList* list, const unsigned char* unit) {
  PStr name;
  PStrTrim(unit, name);
  // Cutting comes before the search, so "pack" and "pac" end as one entry.
  if (name.Len() > 3) name = PStr(name.View().substr(0, 3));
  int32_t at = 0;
  if (!list || name.Len() == 0 || list->Search(name.b, at)) return;
  TStrItem* item = TStrItem::Create(name);
  // A refused item still belongs to this function.
  if (item && !list->Insert(item)) delete item;
}

void AddIfQty(TScetUnitList* list, TScetRec* account) {
  if (account && IsQtyScet(account)) AddUnit(list, account->Unit);
}

}  // namespace

TScetUnitList::~TScetUnitList() {
  for (int32_t i = 0; i < Count; ++i) delete static_cast<TStrItem*>(At(i));
  DeleteAll();
}

int TScetUnitList::Compare(const void* key1, const void* key2) {
  return PStrCompare(static_cast<const unsigned char*>(key1), static_cast<const unsigned char*>(key2));
}

const void* TScetUnitList::KeyOf(void* item) {
  const unsigned char* text = static_cast<TStrItem*>(item)->Text;
  // An item without text sorts as an empty string, so Compare gets no null from here.
  return text ? text : kEmpty;
}

void TScetUnitList::UnitAt(int32_t index, PStr& unit) {
  unit = PStr();
  if (index >= 0 && index < Count) PStrFromHeap(static_cast<TStrItem*>(At(index))->Text, unit);
}

TScetUnitList* ScetUnitList() {
  if (gUnits) return gUnits;
  gUnits = new (std::nothrow) TScetUnitList;
  if (gUnits && PlScetDb) ForEachRecord(PlScetDb, [](TDbRecord* r) {
    AddIfQty(gUnits, static_cast<TScetRec*>(r));
    return false;
  });
  return gUnits;
}

void RememberScetUnit(TScetRec* account) {
  if (account && (account->Flags & sfQuantity)) AddUnit(ScetUnitList(), account->Unit);
}

void FreeScetUnitList() {
  delete gUnits;
  gUnits = nullptr;
}
