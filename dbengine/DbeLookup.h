#pragma once
// Reads by lookup: indexes of a table's file that only SQL over the table
// uses, and the places of many rows in a cursor's order at once.
#include <cstdint>
#include <vector>

#include "dbengine/DbEngine.h"

// An index of the table's file that no cursor reads by and DbeGetIndexDescs
// does not list, over these fields and only the rows whose first field has a
// value: made when the file lacks it, which writes the file; a file that has
// it is not touched. name: letters, digits and "_".
DbeResult DbeAddLookupIndex(DbeCursor* cursor, const char* name, const std::vector<uint16_t>& fields);
// The 1-based places in the cursor's order of the rows with these row numbers
// (DbeRecProps.physNo), 0 for a row not in it: one pass over the order.
DbeResult DbeGetSeqNos(DbeCursor* cursor, const std::vector<int32_t>& physNos, std::vector<uint32_t>* seqNos);
