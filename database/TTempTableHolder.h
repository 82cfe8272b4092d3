#pragma once
// Puts a temporary table on the exit clean-up list: the end of the run closes
// (and so removes) the temporary tables whose owners did not.
#include "core/TSharedObj.h"

class TTempTableHolder : public TSharedObj {
 public:
  using TCloseTable = void (*)(void* table);
  void* Table = nullptr;  // nil once closed or forgotten
  TCloseTable CloseTable = nullptr;

  TTempTableHolder(void* table, TCloseTable close) : Table(table), CloseTable(close) {}
  // Closes the table when it still points at one, and forgets it.
  void Close() override;
};
