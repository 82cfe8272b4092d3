#pragma once
// Projected reads of the database engine (DbEngine.h).
#include <cstdint>
#include <vector>

#include "dbengine/DbEngine.h"

// Reads that convert only what a walk reads: from now on the cursor's reads
// fill only the named fields (1-based; none: every field again) of a record
// buffer and ask SQLite for no other column; every other field's blank flag
// is kDbeFieldNotRead, its value zero (DbeGetField answers it blank). A
// buffer holding such a field is never written, nor is a key searched by such
// a field (kDbeErrInvalidParam, the field's name as context).
// Reads with lock fill the whole record, and so does DbeGetRecord of a row
// read under other fields once they are set back: a walk that stops and
// reads its record whole gets it complete. A clone reads the fields its
// cursor reads when it is made.
constexpr uint8_t kDbeFieldNotRead = 3;
DbeResult DbeSetReadFields(DbeCursor* cursor, const std::vector<uint16_t>& fields);
// The fields the cursor's reads fill now; empty when every field.
DbeResult DbeGetReadFields(DbeCursor* cursor, std::vector<uint16_t>* fields);
