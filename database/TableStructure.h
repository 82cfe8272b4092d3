#pragma once
// Table structure: each table object knows its fields as a chain of field
// definitions and up to three index definitions. From them a missing table is
// created, an older table gets the fields it lacks, a table of an old level is
// rebuilt, and broken or outdated indexes are rebuilt. Upgrades never touch the
// original before a backup copy of it is safely made; the copy stays.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "database/DbEngineCalls.h"

class TDbTable;

constexpr uint16_t kFieldAutoInc = 0x01;
constexpr uint16_t kFieldKey = 0x04;

// One field definition; a chain is built from the last field to the first, so
// that its head is the first field. The chain owns its tail.
struct TFieldDef {
  std::string name;
  uint16_t type = 0;
  uint16_t width = 0;
  uint16_t minWidth = 0;
  uint16_t maxWidth = 0;
  uint16_t decimals = 0;
  uint16_t flags = 0;
  TFieldDef* next = nullptr;
  ~TFieldDef();
};
void FreeFieldDefs(TFieldDef* chain);

TFieldDef* AddFieldDef(const char* name, uint16_t type, uint16_t width, TFieldDef* next, uint16_t flags = 0,
                       uint16_t decimals = 0);
// A character field whose existing width is accepted from minWidth to maxWidth.
TFieldDef* AddCharFieldDef(const char* name, uint16_t width, uint16_t minWidth, TFieldDef* next, uint16_t flags,
                           uint16_t maxWidth);

struct TFieldDescSet {
  std::vector<DbeFieldDesc> descs;
  uint16_t blobField = 0;
  bool autoInc = false;
  std::string keyFieldName;
};
// Engine descriptors of a chain, numbered from 1; frees the chain in every case.
bool BuildFieldDescs(TFieldDef* chain, TFieldDescSet& out);
bool FieldDefMatches(const TFieldDef& def, const DbeFieldDesc& existing);
// Appends the field's SQL type; false for a type without SQL form.
bool SqlTypeText(const DbeFieldDesc& desc, std::string& sql, bool paradox);

bool CreateTableSql(uint8_t driverKind, DbeDatabase* db, const unsigned char* table, bool replace,
                    const std::vector<DbeFieldDesc>& descs);
bool CreateDbaseTable(DbeDatabase* db, const unsigned char* table, bool replace, const std::vector<DbeFieldDesc>& descs);
// 0 nothing missing, 1 fields added (the cursor is closed), 2 declined or failed.
int UpgradeTableStructure(TDbTable* table, DbeCursor*& cursor, const std::vector<DbeFieldDesc>& defs);
// Rebuilds a Paradox table at the current level from a backup copy.
bool CopyTableData(uint8_t driverKind, DbeDatabase* db, DbeCursor*& cursor, const std::vector<DbeFieldDesc>& defs,
                   const unsigned char* table);
bool CopyTableForUpgrade(DbeDatabase* db, const std::string& tableFile, const char* driver, const std::string& backup);
bool DeleteTableFiles(uint8_t driverKind, DbeDatabase* db, const unsigned char* table);
bool PackTable(uint8_t driverKind, DbeDatabase* db, const unsigned char* table);
// A table without a file of its own; a primary index over the first keyFields
// fields when keyFields is above 1.
DbeCursor* CreateTempTable(DbeDatabase* db, const unsigned char* name, const std::vector<DbeFieldDesc>& descs,
                           bool inMemory, bool unique, uint16_t keyFields);

bool BuildIndexDesc(uint8_t driverKind, DbeIndexDesc& desc, const char* indexName, bool primary, bool unique,
                    const char* expression, uint16_t fieldOrCount);
bool AddIndexByDesc(uint8_t driverKind, DbeDatabase* db, DbeCursor* cursor, bool primary, bool unique,
                    const char* expression, uint16_t number, const char* indexName);
bool SameIndexDesc(uint8_t driverKind, const DbeIndexDesc& existing, const DbeIndexDesc& expected);
bool AddTableIndex(TDbTable* table, DbeCursor* cursor, int i);
bool CheckTableIndex(TDbTable* table, int i);
