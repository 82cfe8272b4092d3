// Production indexes of .DBF files: the dBASE IV multiple index file (.MDX)
// beside a table whose header claims one (bit 0 of the byte at offset 28),
// on handles that follow them (kDbPropProductionIndex: the programs' own
// connection; the accounting database keeps the indexes it makes itself).
// Its tags become indexes of the table's rows: each tag's key expression is
// compiled (DbfKeyExpr) and the rows are ordered by it through an SQLite
// index over the expression, so cursors walk and search a tag as dBASE
// would. The keys stored in the file are not read: the expression over the
// records gives the same order. Opening reads the tag table and the tags'
// headers only; a tag is compiled and its index built when a cursor first
// reads by it (first read inside a transaction: by the first read after it),
// and built again only for the cursors reading by it when the rows are read
// anew.
//
// The engine does not write .MDX files. A table with one is not written
// either (DbfWritable): a change would leave its index describing records
// that are no longer there, for every program that reads it.
//
// File layout (little-endian), as read here:
//   OFFSET  SIZE  DESCRIPTION
//      0      1   version
//      1      3   date of creation, YYMMDD
//      4     16   data file name without extension
//     20      4   block sizes
//     24      1   production index flag
//     25      1   entries the tag table has room for (at most 48)
//     26      1   length of a tag table entry (32)
//     27      1   reserved
//     28      2   tags in use
//     30     14   page counts, first free page, date of last update
//    544   32*n   tag table, one entry per tag in use:
//                   0  4 page of the tag header (pages of 512 bytes)
//                   4 11 tag name, zero-terminated
//                  15  1 key format
//                  16  4 links of the tag tree, reserved
//                  20  1 key type: C, N or D
//                  21 11 reserved
// Tag header, at its page:
//      0      4   root page of the keys
//      4      4   pages of the tag
//      8      1   key format: 0x08 descending, 0x40 unique
//      9      1   key type: C, N or D
//     10      2   reserved
//     12      2   key length
//     14     10   keys per page, item length, reserved
//     24    220   key expression, zero-terminated
#include <algorithm>

#include "dbengine/DbeCursorInternal.h"
#include "dbengine/DbeInternal.h"
#include "dbengine/DbfKeyExpr.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {

constexpr size_t kTagTable = 544;
constexpr size_t kPage = 512;
constexpr size_t kExprAt = 24;
constexpr size_t kExprMax = 220;

uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = v << 8 | (uint8_t)b[at + (size_t)i];
  return v;
}

std::string Cut(const std::string& b, size_t at, size_t most) {
  size_t n = 0;
  while (n < most && at + n < b.size() && b[at + n]) n++;
  return b.substr(at, n);
}

// The key field of a tag, numbered after the table's fields; 0 when the index is no tag.
size_t TagOf(const TableFile* t, const DbeIndexDesc& ix) {
  size_t nf = t->desc.fields.size();
  return ix.expression && ix.fieldCount == 1 && ix.fields[0] > nf ? ix.fields[0] - nf : 0;
}

// The tags an .MDX file lists, each with what its header page says. False
// when the system refuses a read (its error left for FailIo); *damaged when
// the header or the tag table are no index file's. A tag whose own header is
// not one is kept, damaged, so that the others still serve.
bool ReadTagTable(HANDLE h, std::vector<std::pair<std::string, TagKey>>* tags, bool* damaged) {
  tags->clear();
  *damaged = true;
  std::string head;
  if (!ReadAt(h, 0, kTagTable, &head)) return false;
  if (head.size() < kTagTable) return true;
  size_t room = (uint8_t)head[25], entry = (uint8_t)head[26], used = Le(head, 28, 2);
  if (entry != 32 || room > 48 || used > room) return true;
  std::string table;
  if (!ReadAt(h, kTagTable, used * entry, &table)) return false;
  if (table.size() < used * entry) return true;
  for (size_t i = 0; i < used; i++) {
    size_t at = i * entry;
    std::string name = Cut(table, at + 4, 11);
    if (name.empty()) return true;
    TagKey tag;
    uint64_t page = (uint64_t)Le(table, at, 4) * kPage;
    std::string b;
    if (page >= kTagTable && !ReadAt(h, page, kExprAt + kExprMax, &b)) return false;
    if (b.size() > kExprAt) {
      uint8_t format = (uint8_t)b[8];
      tag.keyType = (char)b[9];
      tag.keyLength = (uint16_t)Le(b, 12, 2);
      tag.descending = (format & 0x08) != 0;
      tag.unique = (format & 0x40) != 0;
      tag.expr = Cut(b, kExprAt, kExprMax);
    }
    tag.damaged = tag.expr.empty() || (tag.keyType != 'C' && tag.keyType != 'N' && tag.keyType != 'D');
    if (tag.damaged) {
      tag = TagKey();
      tag.damaged = true;
    }
    tags->push_back({name, tag});
  }
  *damaged = false;
  return true;
}

// The tag's key compiled over the table's fields, once.
void CompileTag(const TableFile* t, TagKey* k) {
  if (k->compiled) return;
  k->compiled = true;
  std::vector<KeyFieldInfo> fields;
  for (const DbeFieldDesc& f : t->desc.fields) {
    char type = f.type == kFldZString ? 'C' : f.type == kFldDate ? 'D' : f.type == kFldBool ? 'L'
                : f.type == kFldFloat ? 'N' : 'M';
    fields.push_back({Upper(f.name), type, f.units1, f.units2});
  }
  std::string error;
  k->key = DbfKey::Compile(k->expr, fields, LangCodePage(t->desc.langDriver), k->keyLength, k->descending, &error);
  // A key of another type than the file says would order differently from it.
  if (k->key && k->key->Type() != k->keyType) k->key.reset();
  if (k->key) k->sql = k->key->Sql();
}

std::string TagIndexName(const TableFile* t, size_t j) { return t->alias + ".tag" + std::to_string(j); }
// A unique tag's first record of each key, by row id.
std::string FirstRowsName(const TableFile* t, size_t j) { return TagIndexName(t, j) + "first"; }

// The SQLite index of a compiled tag over the rows held now, and a unique
// tag's first records, so that a read finds them without a pass over all
// rows. Inside a transaction only the index is made, and the tag is not
// marked built: a rollback may take the index away, and a unique tag's reads
// would name first records that are gone. The first read after the
// transaction builds it (BuildTagAfterTransaction).
int BuildTag(DbeDatabase* db, TableFile* t, size_t j) {
  TagKey& k = t->tagKeys[j];
  if (k.built || !k.key) return SQLITE_OK;
  if (int rc = Exec(db->db, "CREATE INDEX IF NOT EXISTS " + TagIndexName(t, j) + " ON data(" + k.sql + ")")) return rc;
  if (!sqlite3_get_autocommit(db->db)) return SQLITE_OK;
  if (k.unique) {
    std::string first = FirstRowsName(t, j);
    if (int rc = Exec(db->db, "CREATE TABLE IF NOT EXISTS " + first + "(id INTEGER PRIMARY KEY)")) return rc;
    if (int rc = Exec(db->db, "DELETE FROM " + first)) return rc;
    if (int rc = Exec(db->db, "INSERT INTO " + first + " SELECT min(rowid) FROM " + t->alias + ".data GROUP BY " +
                                  k.sql))
      return rc;
  }
  k.built = true;
  return SQLITE_OK;
}

}  // namespace

DbeResult DbfOpenTags(DbeDatabase* db, TableFile* t, bool claimed) {
  if (!db->productionIndex || !claimed) return kDbeOk;
  size_t dot = t->path.find_last_of('.'), slash = t->path.find_last_of("\\/");
  bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string mdx = t->path.substr(0, ext ? dot : t->path.size()) + ".MDX";
  if (GetFileAttributesA(mdx.c_str()) == INVALID_FILE_ATTRIBUTES) return kDbeOk;  // nothing to keep current
  // A read refused (another workstation holds the file a moment) fails this
  // opening only: the next one reads the file again.
  std::vector<std::pair<std::string, TagKey>> tags;
  bool damaged = false;
  HANDLE h = OpenShared(mdx);
  bool read = h != INVALID_HANDLE_VALUE && ReadTagTable(h, &tags, &damaged);
  DbeResult r = read ? kDbeOk : FailIo(t->desc.name, mdx);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (r) return r;
  t->mdxPath = mdx;
  if (damaged) {
    t->mdxDamaged = true;
    return kDbeOk;
  }
  size_t nf = t->desc.fields.size();
  for (auto& [name, tag] : tags) {
    DbeIndexDesc ix;
    snprintf(ix.name, sizeof ix.name, "%s", name.c_str());
    ix.number = (uint16_t)(t->tagKeys.size() + 1);
    ix.unique = tag.unique;
    ix.descending = tag.descending;
    ix.expression = true;
    snprintf(ix.keyExpr, sizeof ix.keyExpr, "%s", tag.expr.c_str());
    ix.fieldCount = 1;
    ix.fields[0] = (uint16_t)(nf + t->tagKeys.size() + 1);
    t->tagKeys.push_back(std::move(tag));
    t->desc.indexes.push_back(ix);
  }
  return kDbeOk;
}

void DropTags(DbeDatabase* db, TableFile* t) {
  for (size_t j = 0; j < t->tagKeys.size(); j++) {
    TagKey& k = t->tagKeys[j];
    if (!k.key) continue;  // never built
    k.built = false;
    Exec(db->db, "DROP INDEX IF EXISTS " + TagIndexName(t, j));
    if (k.unique) Exec(db->db, "DROP TABLE IF EXISTS " + FirstRowsName(t, j));
  }
}

namespace {
// The tag the cursor reads by, if any. A failure leaves it unbuilt: the
// cursor reads on, only slower.
void BuildCursorTag(DbeDatabase* db, const DbeCursor* c) {
  if (size_t tag = c->index >= 0 ? TagOf(c->t, c->t->desc.indexes[(size_t)c->index]) : 0) BuildTag(db, c->t, tag - 1);
}
}  // namespace

void RebuildTagsInUse(DbeDatabase* db, TableFile* t) {
  for (const DbeCursor* c : t->cursors) BuildCursorTag(db, c);
}

// Once per block read: a tag a cursor began to read inside a transaction.
void BuildTagAfterTransaction(DbeCursor* c) {
  if (sqlite3_get_autocommit(c->db->db)) BuildCursorTag(c->db, c);
}

DbeResult DbfWritable(const TableFile* t) {
  return t->mdxPath.empty() ? kDbeOk : Fail(kDbeErrReadOnlyDb, t->desc.name, t->mdxPath);
}

DbeResult MissingIndex(const TableFile* t) {
  if (t->mdxDamaged) return Fail(kDbeErrCorrupt, t->desc.name, t->mdxPath);
  return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
}

DbeResult IndexUsable(DbeDatabase* db, TableFile* t, int index) {
  if (index < 0) return kDbeOk;
  size_t tag = TagOf(t, t->desc.indexes[(size_t)index]);
  if (!tag) return kDbeOk;
  TagKey& k = t->tagKeys[tag - 1];
  if (k.damaged) return Fail(kDbeErrCorrupt, t->desc.name, t->mdxPath);
  CompileTag(t, &k);
  // Never guessed: a key the engine cannot compute would walk in another order.
  if (!k.key) return Fail(kDbeErrSqlCannot, t->desc.name, t->mdxPath, {}, k.expr);
  if (int rc = BuildTag(db, t, tag - 1)) return FailSqlite(db->db, rc, t->desc.name);
  return kDbeOk;
}

const TagKey* TagKeyOf(const TableFile* t, int field) {
  size_t nf = t->desc.fields.size();
  if (field <= (int)nf || (size_t)field > nf + t->tagKeys.size()) return nullptr;
  return &t->tagKeys[(size_t)field - nf - 1];
}

SqlValue KeyFieldValue(const DbeCursor* c, int field, const std::vector<SqlValue>& values) {
  if (const TagKey* k = TagKeyOf(c->t, field)) return k->key ? SqlValue(k->key->KeyOfRow(values)) : SqlValue();
  return (size_t)field <= values.size() ? values[(size_t)field - 1] : SqlValue();
}

bool OnTag(const DbeCursor* c) { return c->index >= 0 && TagOf(c->t, c->t->desc.indexes[(size_t)c->index]) != 0; }

void FillKeyValues(const DbeCursor* c, Row* row) {
  if (!OnTag(c)) return;
  int field = c->t->desc.indexes[(size_t)c->index].fields[0];
  row->values.resize(std::max(row->values.size(), (size_t)field));
  row->values[(size_t)field - 1] = KeyFieldValue(c, field, row->values);
}

std::string TagCondition(const DbeCursor* c) {
  if (!OnTag(c)) return {};
  size_t j = TagOf(c->t, c->t->desc.indexes[(size_t)c->index]) - 1;
  const TagKey& k = c->t->tagKeys[j];
  if (!k.unique || !k.key) return {};
  // A unique tag holds the first record of each key only. Its built list is
  // looked up row by row ("+": never the plan's driver, which would sort the
  // answer); without one each read finds the first records itself.
  if (k.built) return "+rowid IN (SELECT id FROM " + FirstRowsName(c->t, j) + ")";
  return "rowid IN (SELECT min(rowid) FROM " + c->t->alias + ".data GROUP BY " + k.sql + ")";
}

}  // namespace trw::dbe
