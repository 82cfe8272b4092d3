// Production indexes of .DBF files: the dBASE IV multiple index file (.MDX)
// beside a table whose header claims one (bit 0 of the byte at offset 28),
// on handles that follow them (kDbPropProductionIndex: the programs' own
// connection; the accounting database keeps the indexes it makes itself).
// Its tags become indexes of the table's rows: each tag's key expression is
// compiled (DbfKeyExpr) and the rows are ordered by it through an SQLite
// index over the expression, so cursors walk and search a tag as dBASE
// would. The keys stored in the file are not read: the expression over the
// records gives the same order.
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

bool ReadFileBytes(const std::string& path, size_t most, std::string* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(h, &size) != 0;
  if (ok) {
    out->resize((size_t)std::min<int64_t>(size.QuadPart, (int64_t)most));
    DWORD done = 0;
    ok = out->empty() || (ReadFile(h, out->data(), (DWORD)out->size(), &done, nullptr) && done == out->size());
  }
  CloseHandle(h);
  return ok;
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

}  // namespace

bool ParseMdx(const std::string& b, std::vector<MdxTag>* tags) {
  tags->clear();
  if (b.size() < kTagTable) return false;
  size_t room = (uint8_t)b[25], entry = (uint8_t)b[26], used = Le(b, 28, 2);
  if (entry != 32 || room > 48 || used > room || b.size() < kTagTable + used * entry) return false;
  for (size_t i = 0; i < used; i++) {
    size_t at = kTagTable + i * entry;
    MdxTag tag;
    tag.name = Cut(b, at + 4, 11);
    uint64_t header = (uint64_t)Le(b, at, 4) * kPage;
    if (tag.name.empty() || header < kTagTable || header + kExprAt + 1 > b.size()) return false;
    uint8_t format = (uint8_t)b[header + 8];
    tag.keyType = (char)b[header + 9];
    tag.keyLength = (uint16_t)Le(b, header + 12, 2);
    tag.descending = (format & 0x08) != 0;
    tag.unique = (format & 0x40) != 0;
    tag.expr = Cut(b, header + kExprAt, kExprMax);
    if (tag.expr.empty() || (tag.keyType != 'C' && tag.keyType != 'N' && tag.keyType != 'D')) return false;
    tags->push_back(tag);
  }
  return true;
}

DbeResult CreateTagIndexes(DbeDatabase* db, TableFile* t) {
  for (size_t j = 0; j < t->tagKeys.size(); j++) {
    if (!t->tagKeys[j].key) continue;
    std::string ddl = "CREATE INDEX IF NOT EXISTS " + t->alias + ".tag" + std::to_string(j) + " ON data(" +
                      t->tagKeys[j].sql + ")";
    if (int rc = Exec(db->db, ddl)) return FailSqlite(db->db, rc, t->desc.name);
  }
  return kDbeOk;
}

DbeResult DbfOpenTags(DbeDatabase* db, TableFile* t) {
  std::string head;
  if (!ReadFileBytes(t->path, 32, &head) || head.size() < 32) return Fail(kDbeErrCorrupt, t->desc.name, t->path);
  if (!db->productionIndex || !(head[28] & 1)) return kDbeOk;
  size_t dot = t->path.find_last_of('.'), slash = t->path.find_last_of("\\/");
  bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  std::string mdx = t->path.substr(0, ext ? dot : t->path.size()) + ".MDX";
  if (GetFileAttributesA(mdx.c_str()) == INVALID_FILE_ATTRIBUTES) return kDbeOk;  // nothing to keep current
  t->mdxPath = mdx;
  std::string bytes;
  std::vector<MdxTag> tags;
  if (!ReadFileBytes(mdx, 1u << 30, &bytes) || !ParseMdx(bytes, &tags)) {
    t->mdxDamaged = true;
    return kDbeOk;
  }
  std::vector<KeyFieldInfo> fields;
  for (const DbeFieldDesc& f : t->desc.fields) {
    char type = f.type == kFldZString ? 'C' : f.type == kFldDate ? 'D' : f.type == kFldBool ? 'L'
                : f.type == kFldFloat ? 'N' : 'M';
    fields.push_back({Upper(f.name), type, f.units1, f.units2});
  }
  unsigned cp = LangCodePage(t->desc.langDriver);
  size_t nf = t->desc.fields.size();
  for (const MdxTag& tag : tags) {
    TagKey k;
    k.expr = tag.expr;
    k.unique = tag.unique;
    std::string error;
    k.key = DbfKey::Compile(tag.expr, fields, cp, tag.keyLength, tag.descending, &error);
    // A key of another type than the file says would order differently from it.
    if (k.key && k.key->Type() != tag.keyType) k.key.reset();
    if (k.key) k.sql = k.key->Sql();
    DbeIndexDesc ix;
    snprintf(ix.name, sizeof ix.name, "%s", tag.name.c_str());
    ix.number = (uint16_t)(t->tagKeys.size() + 1);
    ix.unique = tag.unique;
    ix.descending = tag.descending;
    ix.expression = true;
    snprintf(ix.keyExpr, sizeof ix.keyExpr, "%s", tag.expr.c_str());
    ix.fieldCount = 1;
    ix.fields[0] = (uint16_t)(nf + t->tagKeys.size() + 1);
    t->tagKeys.push_back(std::move(k));
    t->desc.indexes.push_back(ix);
  }
  return CreateTagIndexes(db, t);
}

DbeResult DbfWritable(const TableFile* t) {
  return t->mdxPath.empty() ? kDbeOk : Fail(kDbeErrReadOnlyDb, t->desc.name, t->mdxPath);
}

DbeResult MissingIndex(const TableFile* t) {
  if (t->mdxDamaged) return Fail(kDbeErrCorrupt, t->desc.name, t->mdxPath);
  return Fail(kDbeErrNoSuchIndex, t->desc.name, t->path);
}

DbeResult IndexUsable(const TableFile* t, int index) {
  if (index < 0) return kDbeOk;
  size_t tag = TagOf(t, t->desc.indexes[(size_t)index]);
  if (!tag || t->tagKeys[tag - 1].key) return kDbeOk;
  // Never guessed: a key the engine cannot compute would walk in another order.
  return Fail(kDbeErrSqlCannot, t->desc.name, t->mdxPath, {}, t->tagKeys[tag - 1].expr);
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
  const TagKey* k = TagKeyOf(c->t, c->t->desc.indexes[(size_t)c->index].fields[0]);
  if (!k || !k->unique) return {};
  // A unique tag holds the first record of each key only.
  return "rowid IN (SELECT min(rowid) FROM " + c->t->alias + ".data GROUP BY " + k->sql + ")";
}

}  // namespace trw::dbe
