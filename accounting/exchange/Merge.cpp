// Merging the chart of accounts and the operations of another database.
#include "accounting/exchange/Merge.h"

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"

uint8_t MergeMode = 2;

void ReviewProvScets(THozOpTable* ops, TPlScetTable*) {
  if (!ops) return;
}
