// Field definitions, table creation, the structure upgrade, table copies,
// index descriptors, index repair and packing.
#include "database/TableStructure.h"

#include <windows.h>

#include <cstring>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/DbErrors.h"
#include "database/TDbTable.h"

using trw::GuardDb;
using trw::UiText;

namespace {

constexpr uint16_t kGuardCode = kDbErrException;

// Turns a length-prefixed string into a std::string: p[0] is the length and the characters start
// at p[1], so the bytes 3, 'A', 'B', 'C' give "ABC". A null pointer gives an empty string.
std::string Text(const unsigned char* p) {
  return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string();
}

// A name in double quotes; false when it holds a double quote itself.
bool QuotedName(const std::string& name, std::string& out) {
  // There is no escaping here: a name with a quote inside would end the quoted identifier early
  // and change the SQL statement, so it is refused.
  if (name.find('"') != std::string::npos) return false;
  out = "\"" + name + "\"";
  return true;
}

const char* DriverOf(uint8_t kind) { return kind == dkDbase ? "DBASE" : "PARADOX"; }

}  // namespace

//--- Field definitions

TFieldDef::~TFieldDef() {
  // Iteratively, so that a long chain cannot exhaust the stack.
  TFieldDef* p = next;
  // The head lets go of its tail first, and the loop cuts each node off before deleting it. Every
  // nested destructor then finds an empty chain and returns without recursing.
  next = nullptr;
  while (p) {
    TFieldDef* n = p->next;
    p->next = nullptr;
    delete p;
    p = n;
  }
}

// Deleting the head is enough, because its destructor walks and frees the tail. A null chain is
// accepted.
void FreeFieldDefs(TFieldDef* chain) { delete chain; }

TFieldDef* AddFieldDef(const char* name, uint16_t type, uint16_t width, TFieldDef* next, uint16_t flags,
                       uint16_t decimals) {
  auto* def = new TFieldDef;
  def->name = name;
  def->type = type;
  // Equal limits mean an exact width: FieldDefMatches then accepts a character field only at this
  // width. AddCharFieldDef widens the limits afterwards.
  def->width = def->minWidth = def->maxWidth = width;
  def->decimals = decimals;
  def->flags = flags;
  def->next = next;
  return def;
}

TFieldDef* AddCharFieldDef(const char* name, uint16_t width, uint16_t minWidth, TFieldDef* next, uint16_t flags,
                           uint16_t maxWidth) {
  TFieldDef* def = AddFieldDef(name, kFldZString, width, next, flags, 0);
  def->minWidth = minWidth;
  def->maxWidth = maxWidth;
  return def;
}

// Walks the chain from its head, so the numbers follow the column order of the table. The chain is
// consumed: the caller must not use or free it after this call, whatever the result. An empty
// chain gives false.
bool BuildFieldDescs(TFieldDef* chain, TFieldDescSet& out) {
  out = TFieldDescSet();
  uint16_t number = 0;
  for (const TFieldDef* def = chain; def; def = def->next) {
    DbeFieldDesc d;
    d.number = ++number;
    CStrLCopy(d.name, def->name.c_str(), kDbeMaxName);
    d.type = def->type;
    d.units1 = static_cast<int16_t>(def->width);
    d.units2 = static_cast<int16_t>(def->decimals);
    if (def->flags & kFieldAutoInc) {
      d.subType = kFldSubAutoInc;
      out.autoInc = true;
    }
    // A table is expected to have one such field; with several, the last one in the chain is kept.
    // The same holds for the key field name below.
    if (def->type == kFldBlob) out.blobField = number;
    if (def->flags & kFieldKey) out.keyFieldName = d.name;
    out.descs.push_back(d);
  }
  FreeFieldDefs(chain);
  return !out.descs.empty();
}

// Name and type must agree for every field, but the width is compared for character fields only.
// With minWidth 10 and maxWidth 20 an existing width of 15 matches and 25 does not; with equal
// limits the width must be exactly def.width.
bool FieldDefMatches(const TFieldDef& def, const DbeFieldDesc& existing) {
  if (def.name != existing.name || def.type != existing.type) return false;
  if (def.type != kFldZString) return true;
  int width = existing.units1;
  if (def.minWidth == def.maxWidth) return width == def.width;
  return width >= def.minWidth && width <= def.maxWidth;
}

bool SqlTypeText(const DbeFieldDesc& desc, std::string& sql, bool paradox) {
  // The auto-increment form exists only for Paradox. For another driver the field goes on to the
  // switch and gets the plain type of its number.
  if (paradox && desc.subType == kFldSubAutoInc) {
    sql += FormatOwnText(11703);
    return true;
  }
  switch (desc.type) {
    case kFldZString: sql += FormatOwnText(11709, int(desc.units1)); return true;
    case kFldDate: sql += FormatOwnText(11708); return true;
    case kFldBool: sql += FormatOwnText(11710); return true;
    case kFldInt16:
    case kFldUInt16: sql += FormatOwnText(11706); return true;
    case kFldInt32:
    case kFldUInt32: sql += FormatOwnText(11707); return true;
    // units1 carries the width and units2 the decimals, as BuildFieldDescs filled them from the
    // definition.
    case kFldFloat: sql += FormatOwnText(11704, int(desc.units1), int(desc.units2)); return true;
    case kFldBcd: sql += FormatOwnText(11705, int(desc.units1), int(desc.units2)); return true;
    // Nothing has been appended at this point, but a caller's statement is already half built, so
    // callers must give it up on false.
    default: return false;
  }
}

//--- Creating tables

bool CreateDbaseTable(DbeDatabase* db, const unsigned char* table, bool replace,
                      const std::vector<DbeFieldDesc>& descs) {
  DbeTableDesc desc;
  desc.name = Text(table);
  desc.driver = "DBASE";
  // dBASE tables keep their texts in 866 (the table layer converts them), and the file says so.
  desc.langDriver = kLangDos866;
  desc.fields = descs;
  return CheckDbResult(GuardDb([&] { return DbeCreateTable(db, replace, desc); }, kGuardCode));
}

bool CreateTableSql(uint8_t driverKind, DbeDatabase* db, const unsigned char* table, bool replace,
                    const std::vector<DbeFieldDesc>& descs) {
  // dBASE tables are created from a descriptor rather than by SQL, because the descriptor carries
  // the language driver.
  if (driverKind == dkDbase) return CreateDbaseTable(db, table, replace, descs);
  std::string name;
  if (!QuotedName(Text(table), name)) return CheckDbResult(kDbeErrInvalidParam);
  std::string sql = "CREATE TABLE " + name + " (";
  for (size_t i = 0; i < descs.size(); ++i) {
    if (i) sql += ", ";
    sql += std::string(descs[i].name) + " ";
    // A type without an SQL form ends the call before any statement has run, so an existing table
    // of this name is still untouched.
    if (!SqlTypeText(descs[i], sql, true)) return CheckDbResult(kDbeErrInvalidParam);
  }
  sql += ")";
  uint16_t code = ExecSqlDirect(db, sql.c_str());
  // The table is dropped only after the engine has reported that it exists and the caller allowed
  // replacing. A failed drop returns at once; otherwise the same CREATE statement runs a second
  // time.
  if (code == kDbeErrTableExists && replace) {
    std::string drop = "DROP TABLE " + name;
    if (!CheckDbResult(ExecSqlDirect(db, drop.c_str()))) return false;
    code = ExecSqlDirect(db, sql.c_str());
  }
  return CheckDbResult(code);
}

DbeCursor* CreateTempTable(DbeDatabase* db, const unsigned char* name, const std::vector<DbeFieldDesc>& descs,
                           bool inMemory, bool unique, uint16_t keyFields) {
  DbeTableDesc desc;
  desc.name = Text(name);
  desc.fields = descs;
  // With keyFields 0 or 1 the table gets no index at all. With 3, the index covers fields 1, 2 and
  // 3.
  if (keyFields > 1) {
    DbeIndexDesc index;
    BuildIndexDesc(dkParadox, index, (desc.name + ".PX").c_str(), true, unique, nullptr, keyFields);
    // BuildIndexDesc marks every Paradox primary index unique, so the caller's choice has to be
    // put back afterwards; otherwise a table asked for with repeated keys would refuse them.
    index.unique = unique;
    desc.indexes.push_back(index);
  }
  DbeCursor* cursor = nullptr;
  uint16_t code = GuardDb([&] { return inMemory ? DbeCreateInMemTable(db, desc, &cursor)
                                                : DbeCreateTempTable(db, desc, &cursor); },
                          kGuardCode);
  return CheckDbResult(code) ? cursor : nullptr;
}

//--- Upgrades

bool CopyTableForUpgrade(DbeDatabase* db, const std::string& tableFile, const char* driver,
                         const std::string& backup) {
  // The original keeps its indexes: nothing of it changes before the copy exists.
  return CheckDbResult(GuardDb([&] { return DbeCopyTable(db, true, tableFile.c_str(), driver, backup.c_str()); },
                               kGuardCode));
}

namespace {
// Besides making the copy, this hands back the table's full file name in fullName, which
// CopyTableData needs later. On false no backup can be counted on, and the caller must not change
// the table.
bool MakeBackup(DbeDatabase* db, uint8_t kind, const unsigned char* table, std::string& fullName) {
  FullTableName(db, DriverOf(kind), table, fullName);
  std::string backup;
  if (!UniqueNumberedName(fullName, &backup)) return false;
  return CopyTableForUpgrade(db, fullName, DriverOf(kind), backup);
}
}  // namespace

// Compares by field name only: a field of the right name but another type or width does not count
// as missing. The order is question, backup, then ALTER, so neither a refusal nor a failed backup
// changes the table.
int UpgradeTableStructure(TDbTable* table, DbeCursor*& cursor, const std::vector<DbeFieldDesc>& defs) {
  std::vector<DbeFieldDesc> existing;
  if (!LoadCursorFieldDescs(cursor, existing)) return 2;
  std::vector<DbeFieldDesc> missing;
  std::string list;
  for (const DbeFieldDesc& d : defs) {
    if (FieldNumberInDescs(existing, d.name)) continue;
    if (!missing.empty()) list += ", ";
    list += d.name;
    missing.push_back(d);
  }
  if (missing.empty()) return 0;
  std::string fullName = TableFilePath(table);
  PStr question;
  FormatPStr2(PStr(UiText(11035)), PStr(fullName), PStr(list), question);
  if (!AskDbQuestion(question.View(), kMbWarning)) return 2;
  // The cursor is closed before the file is copied and altered. A result of 2 from above this line
  // leaves the caller's cursor open, while a 2 from below leaves it closed, so the caller has to
  // check the cursor before using it.
  CloseCursor(cursor);
  if (!MakeBackup(table->Db, table->DriverKind, table->TableName, fullName)) return 2;
  std::string name;
  if (!GetTableName(table, name)) return 2;
  // The statement is one ALTER for all missing fields, with a comma between the parts, so they are
  // added together or not at all.
  std::string sql = FormatOwnText(11701, name.c_str());
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i) sql += ",";
    sql += FormatOwnText(11702, missing[i].name);
    if (!SqlTypeText(missing[i], sql, table->DriverKind == dkParadox)) return 2;
  }
  // The engine adds the fields in one transaction: a failure leaves the table as it was.
  if (!CheckDbResult(ExecSqlDirect(table->Db, sql.c_str()))) return 2;
  // The table is opened again because the numbers of the new fields are known only from its new
  // descriptors. If that fails, the filling is skipped and the result is still 1, as the fields
  // have been added.
  DbeCursor* c = nullptr;
  if (OpenTableCursor(table->DriverKind, table->Db, table->TableName, c, false, true, nullptr) == 0) {
    std::vector<DbeFieldDesc> now;
    LoadCursorFieldDescs(c, now);
    for (const DbeFieldDesc& d : missing) {
      uint16_t n = FieldNumberInDescs(now, d.name);
      // Field numbers start at 1 and the vector at 0, hence n - 1.
      if (n) table->InitAddedField(c, now[n - 1]);
    }
    CloseCursor(c);
  }
  return 1;
}

bool CopyTableData(uint8_t driverKind, DbeDatabase* db, DbeCursor*& cursor, const std::vector<DbeFieldDesc>& defs,
                   const unsigned char* table) {
  DbeCursorProps props;
  if (!GetCursorProps(cursor, props)) return false;
  // The table must not be held open by this cursor while it is copied and then replaced. From here
  // on the caller's cursor is closed, whatever the result.
  CloseCursor(cursor);
  std::string fullName;
  if (!MakeBackup(db, driverKind, table, fullName)) return false;
  // The new table is filled under another name and only then put in place.
  std::string tempFile;
  // fullName was set by MakeBackup. The backup already has its file by now, so this second search
  // for a free name finds a different one.
  if (!UniqueNumberedName(fullName, &tempFile)) return false;
  // Leaves the bare table name: C:\DATA\T2.DB becomes T2. Without a backslash find_last_of gives
  // npos, and npos + 1 is 0, so the whole name is kept.
  std::string tempName = tempFile.substr(tempFile.find_last_of('\\') + 1);
  tempName = tempName.substr(0, tempName.find('.'));
  std::string quotedTemp, quotedTable;
  if (!QuotedName(tempName, quotedTemp) || !QuotedName(Text(table), quotedTable)) return false;
  if (!CreateTableSql(driverKind, db, PStr(tempName), true, defs)) return false;
  // SELECT * pairs columns by position and not by name, so defs must describe the same columns in
  // the same order as the stored table. The rows come from the table itself; the backup is not
  // read.
  std::string sql = "INSERT INTO " + quotedTemp + " SELECT * FROM " + quotedTable;
  bool ok = CheckDbResult(ExecSqlDirect(db, sql.c_str())) &&
            CheckDbResult(DbeCopyTable(db, true, tempName.c_str(), DriverOf(driverKind), fullName.c_str()));
  // The working table goes away on success and on failure alike. After a failure the backup made
  // above is still there.
  DbeDeleteTable(db, tempName.c_str(), DriverOf(driverKind));
  return ok;
}

//--- Index files, packing

bool DeleteTableFiles(uint8_t driverKind, DbeDatabase* db, const unsigned char* table) {
  // Despite the name, the table and its rows stay; it is the indexes that are removed, in a
  // different way for each driver.
  std::string fullName;
  FullTableName(db, DriverOf(driverKind), table, fullName);
  if (driverKind == dkDbase) {
    // A share mode of 0 asks for sole use, so the call fails while anyone else has the file open.
    HANDLE h = CreateFileA(fullName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    uint8_t flag = 0;
    DWORD n = 0;
    bool ok = SetFilePointer(h, 28, nullptr, FILE_BEGIN) == 28 && ReadFile(h, &flag, 1, &n, nullptr) && n == 1;
    // Clears bit 0 and keeps the other bits: 3 becomes 2. Reading moved the file pointer on by one
    // byte, so it is set back to 28 before the write.
    flag &= ~1;
    ok = ok && SetFilePointer(h, 28, nullptr, FILE_BEGIN) == 28 && WriteFile(h, &flag, 1, &n, nullptr) && n == 1;
    CloseHandle(h);
    return ok;
  }
  // The engine keeps a table's indexes inside its file: they are dropped there.
  DbeCursor* c = nullptr;
  bool ok = OpenTableCursor(driverKind, db, table, c, false, true, nullptr) == 0;
  // The list is read once before anything is deleted, so the loop does not depend on how the
  // engine's own list shrinks. It stops at the first index that cannot be deleted.
  std::vector<DbeIndexDesc> indexes;
  if (ok) ok = DbeGetIndexDescs(c, &indexes) == 0;
  for (size_t i = 0; ok && i < indexes.size(); ++i)
    ok = DbeDeleteIndex(c, indexes[i].name, indexes[i].number) == 0;
  CloseCursor(c);
  // A separate .PX file beside the table is removed too. Its absence is no error, and it is tried
  // even when dropping the indexes failed.
  std::string px = fullName.substr(0, fullName.find_last_of('.')) + ".PX";
  if (GetFileAttributesA(px.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(px.c_str())) ok = false;
  if (!ok) {
    PStr text;
    FormatPStr1(PStr(UiText(11005)), PStr(px), text);
    ShowErrorBox(nullptr, text.View());
  }
  return ok;
}

bool PackTable(uint8_t driverKind, DbeDatabase* db, const unsigned char* table) {
  if (!db || !table || table[0] == 0) return false;
  // Other driver kinds have nothing to pack, which counts as success.
  if (driverKind != dkDbase && driverKind != dkParadox) return true;
  std::string name = Text(table);
  uint16_t code = GuardDb([&] { return DbePackTable(db, name.c_str(), DriverOf(driverKind)); }, kGuardCode);
  // A table in use by someone is an ordinary situation, so it gets an information box instead of
  // the general error report, and the caller still learns that nothing was packed.
  if (code == kDbeErrLocked || code == kDbeErrFileBusy || code == kDbeErrTableInUse) {
    ShowInfoBox(nullptr, UiText(11006));
    return false;
  }
  return CheckDbResult(code);
}

//--- Index descriptors

bool BuildIndexDesc(uint8_t driverKind, DbeIndexDesc& desc, const char* indexName, bool primary, bool unique,
                    const char* expression, uint16_t fieldOrCount) {
  // Fills the descriptor for both creating and checking an index, so the two cannot disagree. For
  // dBASE the primary flag is ignored; for Paradox the expression is ignored.
  desc = DbeIndexDesc();
  CStrLCopy(desc.name, indexName ? indexName : "", driverKind == dkDbase ? 31 : 260);
  desc.maintained = true;
  if (driverKind == dkDbase) {
    desc.unique = unique;
    if (expression && *expression) {
      desc.expression = true;
      CStrLCopy(desc.keyExpr, expression, 220);
    } else {
      // Without an expression, fieldOrCount is the number of the one indexed field.
      desc.fieldCount = 1;
      desc.fields[0] = fieldOrCount;
    }
    return true;
  }
  if (primary) {
    desc.primary = desc.unique = true;
    // For a primary index fieldOrCount is a count, not a field number: 3 gives fields 1, 2, 3. It
    // is cut to 16 entries, the same bound SameIndexDesc uses.
    desc.fieldCount = fieldOrCount > 16 ? 16 : fieldOrCount;
    for (uint16_t i = 0; i < desc.fieldCount; ++i) desc.fields[i] = i + 1;
    return true;
  }
  // Identifiers of operations and entries are unique too: the database must
  // refuse a second row with a taken identifier.
  desc.unique = unique && (CStrICompare(desc.name, "MUUID") == 0 || CStrICompare(desc.name, "OPER_NUMB") == 0 ||
                           CStrICompare(desc.name, "PROVID") == 0);
  desc.fieldCount = 1;
  desc.fields[0] = fieldOrCount;
  return true;
}

bool AddIndexByDesc(uint8_t driverKind, DbeDatabase* db, DbeCursor* cursor, bool primary, bool unique,
                    const char* expression, uint16_t number, const char* indexName) {
  (void)db;
  // number means what fieldOrCount means in BuildIndexDesc: a count for a Paradox primary index,
  // otherwise a field number.
  DbeIndexDesc desc;
  BuildIndexDesc(driverKind, desc, indexName, primary, unique, expression, number);
  return CheckDbResult(GuardDb([&] { return DbeAddIndex(cursor, desc); }, kGuardCode));
}

bool SameIndexDesc(uint8_t driverKind, const DbeIndexDesc& existing, const DbeIndexDesc& expected) {
  // For dBASE an index found under the right name is accepted as it is; its key is not compared.
  if (driverKind == dkDbase) return true;
  if (existing.primary != expected.primary || existing.unique != expected.unique) return false;
  // The name, upkeep and case rules are compared for secondary indexes only, because
  // FindTableIndex finds a primary index by its flag and not by its name.
  if (!expected.primary &&
      (CStrICompare(existing.name, expected.name) != 0 || existing.maintained != expected.maintained ||
       existing.caseInsensitive != expected.caseInsensitive))
    return false;
  if (existing.fieldCount != expected.fieldCount) return false;
  for (uint16_t i = 0; i < existing.fieldCount && i < 16; ++i)
    if (existing.fields[i] != expected.fields[i]) return false;
  return true;
}

namespace {
bool ExpectedIndex(TDbTable* table, int i, DbeIndexDesc& desc) {
  uint16_t field = 0;
  bool unique = false;
  std::string expression;
  // IndexDefs returns false for a place the table has no definition for, so the callers fail there
  // instead of building an empty index. 220 is the room for the expression, as in BuildIndexDesc.
  if (!table->IndexDefs(i, field, unique, 220, expression)) return false;
  // Only place 0 of a Paradox table is the primary index; dBASE has none.
  bool primary = i == 0 && table->DriverKind == dkParadox;
  return BuildIndexDesc(table->DriverKind, desc, table->IndexNames[i].c_str(), primary, unique,
                        expression.c_str(), field);
}
}  // namespace

namespace {
// The index the table holds in place i: the primary one, or the one of that name.
bool FindTableIndex(DbeCursor* cursor, const DbeIndexDesc& expected, DbeIndexDesc& found) {
  std::vector<DbeIndexDesc> indexes;
  if (!cursor || DbeGetIndexDescs(cursor, &indexes) != 0) return false;
  for (const DbeIndexDesc& ix : indexes)
    if (expected.primary ? ix.primary : CStrICompare(ix.name, expected.name) == 0) {
      found = ix;
      return true;
    }
  return false;
}
}  // namespace

bool AddTableIndex(TDbTable* table, DbeCursor* cursor, int i) {
  DbeIndexDesc desc;
  if (!ExpectedIndex(table, i, desc)) return false;
  if (table->DriverKind == dkParadox) desc.number = static_cast<uint16_t>(i);
  // An index rebuilt because it differs from its definition is still there:
  // the old one goes first, and comes back when the new one cannot be built
  // (a unique index over repeated values), so the table never stays without it.
  DbeIndexDesc old;
  bool replacing = FindTableIndex(cursor, desc, old);
  if (replacing && !CheckDbResult(GuardDb([&] { return DbeDeleteIndex(cursor, nullptr, old.number); }, kGuardCode)))
    return false;
  if (CheckDbResult(GuardDb([&] { return DbeAddIndex(cursor, desc); }, kGuardCode))) return true;
  if (replacing) GuardDb([&] { return DbeAddIndex(cursor, old); }, kGuardCode);
  return false;
}

// False covers three cases: place i has no definition, the table has no such index or no open
// cursor there, or the index differs from its definition.
bool CheckTableIndex(TDbTable* table, int i) {
  DbeIndexDesc expected;
  DbeIndexDesc found;
  return ExpectedIndex(table, i, expected) && FindTableIndex(table->Cursors[i], expected, found) &&
         SameIndexDesc(table->DriverKind, found, expected);
}
