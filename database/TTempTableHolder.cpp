/*
 * Closes the held temporary table at most once: the pointer is cleared before the callback runs.
 */
#include "database/TTempTableHolder.h"

void TTempTableHolder::Close() {
  void* table = Table;
  Table = nullptr;
  if (table && CloseTable) CloseTable(table);
}
