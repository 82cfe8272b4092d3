#pragma once
// Helpers shared by the accounting tables.
#include <cstdint>

#include "database/TDbTable.h"

// Gives the row in the answer cursor's buffer, when its key field still holds
// oldId, the key newId, found by its code field (the code quoted).
bool RenumberKeyByCode(TDbTable* table, DbeCursor* cursor, uint8_t* buffer, uint16_t codeField, uint16_t keyField,
                       int32_t newId, int32_t oldId);
