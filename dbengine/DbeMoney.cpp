// Money in SQL: an exact SUM, and SQL writes that keep BCD columns exact.
//
// SQLite keeps a BCD value as the double nearest its decimal. Two things would
// break that: a SUM of doubles drifts (0.1 + 0.2 is 0.30000000000000004), and an
// SQL text may compute a value with more places than its field, or beyond the
// exact range. So sum() adds the decimals the doubles stand for, exactly, and
// every SQL write rounds the BCD columns of the rows it touched to their places
// by the money rule, refusing the whole statement when one does not fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {

constexpr int kMaxScale = 30;  // 10^-30: beyond, the sum is the doubles' own
const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};

// The decimal m * 10^-s whose nearest double is d, with the fewest places.
bool DecimalOf(double d, __int128* m, int* s) {
  if (!std::isfinite(d)) return false;
  for (int k = 0; k <= 10; k++) {
    double r = std::nearbyint(d * kPow10[k]);
    if (std::fabs(r) < 9007199254740992.0 && r / kPow10[k] == d) {
      *m = (__int128)(int64_t)r;
      *s = k;
      return true;
    }
  }
  // Shortest digits that read back as d (at most 17), with their exponent.
  char text[40];
  for (int digits = 15; digits <= 17; digits++) {
    snprintf(text, sizeof text, "%.*e", digits - 1, d);
    if (strtod(text, nullptr) == d) break;
  }
  const char* p = text;
  bool negative = *p == '-';
  if (negative) p++;
  __int128 v = 0;
  int fraction = 0;
  bool afterPoint = false;
  for (; *p && *p != 'e'; p++) {
    if (*p == '.') { afterPoint = true; continue; }
    v = v * 10 + (*p - '0');
    if (afterPoint) fraction++;
  }
  int exponent = *p == 'e' ? atoi(p + 1) : 0;
  int scale = fraction - exponent;
  for (; scale < 0; scale++)
    if (__builtin_mul_overflow(v, (__int128)10, &v)) return false;
  if (scale > kMaxScale) return false;
  *m = negative ? -v : v;
  *s = scale;
  return true;
}

struct ExactSum {
  bool any = false;          // a value that is not NULL was seen
  bool approx = false;       // a value was not an integer
  bool intOverflow = false;  // the integers alone overflow 64 bits
  int64_t whole = 0;         // the sum while every value is an integer
  bool inexact = false;      // the decimal sum overflowed: the doubles' sum stands
  __int128 count = 0;        // the decimal sum in 10^-scale units
  int scale = 0;
  double sum = 0, comp = 0;  // the doubles' sum, compensated (Neumaier)
};

void AddDouble(ExactSum* p, double x) {
  double t = p->sum + x;
  p->comp += std::fabs(p->sum) >= std::fabs(x) ? (p->sum - t) + x : (x - t) + p->sum;
  p->sum = t;
}

void AddDecimal(ExactSum* p, __int128 m, int s) {
  for (; p->scale < s; p->scale++)
    if (__builtin_mul_overflow(p->count, (__int128)10, &p->count)) { p->inexact = true; return; }
  for (; s < p->scale; s++)
    if (__builtin_mul_overflow(m, (__int128)10, &m)) { p->inexact = true; return; }
  if (__builtin_add_overflow(p->count, m, &p->count)) p->inexact = true;
}

void SumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* p = (ExactSum*)sqlite3_aggregate_context(ctx, sizeof(ExactSum));
  int type = sqlite3_value_numeric_type(argv[0]);
  if (!p || type == SQLITE_NULL) return;
  p->any = true;
  if (type == SQLITE_INTEGER) {
    int64_t i = sqlite3_value_int64(argv[0]);
    if (__builtin_add_overflow(p->whole, i, &p->whole)) p->intOverflow = true;
    AddDouble(p, (double)i);
    if (!p->inexact) AddDecimal(p, i, 0);
    return;
  }
  p->approx = true;
  double d = sqlite3_value_double(argv[0]);
  AddDouble(p, d);
  __int128 m;
  int s;
  if (p->inexact) return;
  if (DecimalOf(d, &m, &s)) AddDecimal(p, m, s);
  else p->inexact = true;
}

void SumFinal(sqlite3_context* ctx) {
  auto* p = (ExactSum*)sqlite3_aggregate_context(ctx, 0);
  if (!p || !p->any) return sqlite3_result_null(ctx);
  if (!p->approx) {
    if (p->intOverflow) return sqlite3_result_error(ctx, "integer overflow", -1);
    return sqlite3_result_int64(ctx, p->whole);
  }
  if (p->inexact) return sqlite3_result_double(ctx, p->sum + p->comp);
  // The double nearest the exact decimal sum.
  bool negative = p->count < 0;
  unsigned __int128 v = negative ? -(unsigned __int128)p->count : (unsigned __int128)p->count;
  std::string digits;
  do {
    digits.insert(digits.begin(), (char)('0' + (int)(v % 10)));
    v /= 10;
  } while (v);
  std::string text = (negative ? "-" : "") + digits + "e-" + std::to_string(p->scale);
  sqlite3_result_double(ctx, strtod(text.c_str(), nullptr));
}

// trw_money(x, places, precision): x rounded to a BCD field's places by the money
// rule, as stored; an error when x is no number or does not fit exactly.
void MoneyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
  DbeBcd bcd;
  double stored;
  if ((type != SQLITE_INTEGER && type != SQLITE_FLOAT) ||
      !BcdFromStored(sqlite3_value_double(argv[0]), (uint8_t)sqlite3_value_int(argv[2]),
                     (uint8_t)sqlite3_value_int(argv[1]), &bcd) ||
      !BcdToStored(bcd, &stored))
    return sqlite3_result_error(ctx, "money value out of range", -1);
  sqlite3_result_double(ctx, stored);
}

// Rows that an SQL write inserted or changed in one table file.
struct Watch {
  const std::string* alias;
  std::vector<int64_t> rows;     // inserted or changed
  std::vector<int64_t> all;      // deleted as well
  int64_t seen = 0;              // rows of any table
};

void OnUpdate(void* arg, int op, const char* schema, const char* table, sqlite3_int64 rowid) {
  auto* w = (Watch*)arg;
  w->seen++;
  if (*w->alias != schema || strcmp(table, "data") != 0) return;
  if (op != SQLITE_DELETE) w->rows.push_back(rowid);
  w->all.push_back(rowid);
}

}  // namespace

void RegisterMoneyFunctions(sqlite3* db) {
  sqlite3_create_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, SumStep, SumFinal);
  sqlite3_create_function(db, "trw_money", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, MoneyFunction, nullptr,
                          nullptr);
}

DbeResult ExecSqlWrite(DbeDatabase* db, TableFile* t, const std::string& sql, std::vector<int64_t>* rows,
                       bool* complete) {
  // A primary key field left NULL takes the blank key a record's blank takes:
  // a NULL key would fall out of the key's order and its uniqueness.
  std::set<int> key;
  for (const DbeIndexDesc& ix : t->desc.indexes)
    if (ix.primary) key.insert(ix.fields, ix.fields + ix.fieldCount);
  std::string sets, differs;
  for (const DbeFieldDesc& f : t->desc.fields) {
    bool blankKey = key.count(f.number) && f.subType != kFldSubAutoInc;
    if (f.type != kFldBcd && !blankKey) continue;
    std::string col = Quote(ToUtf8(f.name, 1251));
    std::string value = col;
    if (blankKey)
      value = "coalesce(" + col + "," +
              (f.type == kFldZString || f.type == kFldDate || f.type == kFldBool ? "''" : "0") + ")";
    if (f.type == kFldBcd)
      value = "trw_money(" + value + "," + std::to_string(f.units2) + "," +
              std::to_string(std::clamp<int>(f.units1, 1, 64)) + ")";
    sets += (sets.empty() ? "" : ",") + col + "=" + value;
    differs += (differs.empty() ? "" : " OR ") + col + " IS NOT " + value;
  }
  if (sets.empty() && !rows) {
    int rc = ExecWrite(db, sql);
    return rc ? FailSqlite(db->db, rc, t->desc.name) : kDbeOk;
  }
  // A failure here is rolled back with the statement by EndWrite.
  Watch watch{&t->alias, {}, {}};
  int64_t before = sqlite3_total_changes64(db->db);
  sqlite3_update_hook(db->db, OnUpdate, &watch);
  int rc = ExecWrite(db, sql);
  sqlite3_update_hook(db->db, nullptr, nullptr);
  if (rc) return FailSqlite(db->db, rc, t->desc.name);
  if (rows) {
    // SQLite tells no row that a whole-table delete or a REPLACE removes.
    std::string upper = sql;
    for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
    *complete = sqlite3_total_changes64(db->db) - before == watch.seen && upper.find("REPLACE") == std::string::npos &&
                upper.find("CONFLICT") == std::string::npos;
    *rows = watch.all;
  }
  if (watch.rows.empty() || sets.empty()) return kDbeOk;
  Stmt& st = db->Cached("UPDATE " + t->alias + ".data SET " + sets + " WHERE rowid=? AND (" + differs + ")");
  DbeResult r = kDbeOk;
  for (int64_t row : watch.rows) {
    sqlite3_reset(st.get());
    st.Bind(1, row);
    rc = StepWrite(db, st.get());
    if (rc == SQLITE_DONE) continue;
    // The money function's refusal is a plain error; anything else is SQLite's own.
    r = rc == SQLITE_ERROR ? Fail(kDbeErrInvalidParam, t->desc.name) : FailSqlite(db->db, rc, t->desc.name);
    break;
  }
  sqlite3_reset(st.get());
  return r;
}

}  // namespace trw::dbe
