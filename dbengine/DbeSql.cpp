// SQL: the program's dialect translated for SQLite, run on the attached table files.
//
// The dialect differs from SQLite's in: double-quoted texts that are string
// literals unless they stand where a table name stands or next to a "." (the
// rule is in DbEngine.h); SUBSTRING(x FROM a FOR b); qualified columns in
// UPDATE ... SET; literals in the session's date format where they meet a date
// column or CAST(... AS DATE); table names with or without extension or as
// quoted paths; CREATE/ALTER/DROP TABLE that act on table files.
// Answers are copied into a temporary table in the private folder (canned), or,
// for a live answer of "SELECT * FROM t WHERE ...", are a cursor on t itself.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dbengine/DbeInternal.h"
#include "dbengine/SqlTokens.h"
#include "sqlite3.h"

namespace trw::dbe {

namespace {

using namespace trw::sqltok;

std::string SqlString(const std::string& text) { return Quote(text, '\''); }

// A literal that meets a date: its text in the session's date format becomes
// the stored ISO form; any other text stays as written.
std::string DateLiteral(const std::string& text) {
  std::string iso;
  return SqlString(DateLiteralToIso(text, &iso) ? iso : text);
}

// A number literal without its exponent ("1.5e3" is "1500."); false when it
// is no plain decimal number.
bool PlainDecimal(const std::string& num, std::string* out) {
  size_t e = num.find_first_of("eE");
  std::string digits = num.substr(0, e);
  long exponent = 0;
  if (e != std::string::npos) {
    char* end = nullptr;
    exponent = strtol(num.c_str() + e + 1, &end, 10);
    if (*end || end == num.c_str() + e + 1 || std::labs(exponent) > 400) return false;
  }
  size_t point = digits.find('.');
  if (point != std::string::npos) digits.erase(point, 1);
  else point = digits.size();
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  long before = (long)point + exponent;  // digits before the point
  if (before < 0) {
    digits.insert(0, (size_t)-before, '0');
    before = 0;
  }
  if ((size_t)before > digits.size()) digits.append((size_t)before - digits.size(), '0');
  *out = digits.substr(0, (size_t)before) + "." + digits.substr((size_t)before);
  return true;
}

bool IsCompare(const std::string& s) {
  return s == "=" || s == "==" || s == "<>" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">=";
}

struct TableRef : TableName {
  TableFile* t = nullptr;
};

class Translator {
 public:
  Translator(DbeDatabase* db, const std::string& sql) : db_(db), sql_(sql) {}
  ~Translator() {
    for (TableRef& r : refs_) ReleaseTableFile(db_, r.t);
  }
  DbeResult Run();
  std::string out;           // SQLite text (UTF-8)
  std::string verb;          // SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP
  std::vector<TableRef> refs_;
  TableFile* target = nullptr;  // table written by INSERT, UPDATE or DELETE
  bool simpleStar = false;      // SELECT * FROM one table [WHERE ...]
  std::vector<int> chosen;      // SELECT a, b FROM one table [WHERE ...]: the fields (1-based)
  std::string whereText;        // translated condition of such a SELECT
  std::vector<Token> toks;

 private:
  DbeResult CollectTables();
  void ChooseColumns();
  DbeResult Emit();
  bool IsLiteral(size_t i) const;
  bool IsDateColumn(size_t name) const;
  bool IsDateColumnFrom(size_t first) const;
  bool MeetsDate(size_t i) const;
  void MarkInsertDates();
  void MarkUpdateMoney();
  DbeResult MoneyLiteral(size_t i, std::string* piece) const;
  std::set<size_t> insertDates_;  // literals of INSERT ... VALUES bound for date columns
  // Number literals a money column takes as its whole value (INSERT ... VALUES,
  // UPDATE ... SET), each with its field: read as decimals, as a record's money is.
  std::map<size_t, const DbeFieldDesc*> moneyLiterals_;
  DbeDatabase* db_;
  std::string sql_;
};

DbeResult Translator::CollectTables() {
  TablesAnswer a = ForEachTable(toks, [this](const TableName& name) {
    TableRef ref;
    static_cast<TableName&>(ref) = name;
    refs_.push_back(ref);
    return true;
  });
  return a == TablesAnswer::Ok ? kDbeOk : Fail(kDbeErrSqlSyntax);
}

// The name by which a statement's columns refer to a table: its alias, else
// its name without folder and extension.
std::string RefBase(const TableRef& r) {
  if (!r.alias.empty()) return r.alias;
  std::string base = r.name;
  size_t slash = base.find_last_of("\\:/");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  return base;
}

// Double-quoted texts next to a "." are names (h."MDATE"); every other one is a literal.
bool Translator::IsLiteral(size_t i) const {
  if (toks[i].kind == Tok::Str) return true;
  return toks[i].kind == Tok::QIdent && !(i > 0 && IsSign(toks[i - 1], ".")) && !IsSign(toks[i + 1], ".");
}

// Whether the token at `name` ends a reference to a date column (qualified
// when a "." stands before it).
bool Translator::IsDateColumn(size_t name) const {
  const Token& t = toks[name];
  bool qualified = name >= 2 && IsSign(toks[name - 1], ".");
  if (t.kind != Tok::Word && !(t.kind == Tok::QIdent && qualified)) return false;
  std::string qual = qualified ? Upper(toks[name - 2].text) : std::string();
  std::string u = Upper(t.text);
  for (const TableRef& r : refs_) {
    if (!r.t || (qualified && Upper(RefBase(r)) != qual)) continue;
    for (const DbeFieldDesc& f : r.t->desc.fields)
      if (Upper(f.name) == u) return f.type == kFldDate;
  }
  return false;
}

// The same for a reference that starts at `first`.
bool Translator::IsDateColumnFrom(size_t first) const {
  if (toks[first].kind == Tok::End) return false;
  bool qualified = IsSign(toks[first + 1], ".") && toks[first + 2].kind != Tok::End;
  return IsDateColumn(qualified ? first + 2 : first);
}

// A literal meets a date where it is compared with a date column (also in
// BETWEEN and IN lists) or assigned to one in UPDATE ... SET or INSERT ... VALUES.
bool Translator::MeetsDate(size_t i) const {
  if (insertDates_.count(i)) return true;
  if (i >= 2 && IsCompare(toks[i - 1].text) && IsDateColumn(i - 2)) return true;
  if (IsCompare(toks[i + 1].text) && IsDateColumnFrom(i + 2)) return true;
  if (i >= 2 && U(toks[i - 1]) == "BETWEEN" && IsDateColumn(i - 2)) return true;
  if (i >= 4 && U(toks[i - 1]) == "AND" && IsLiteral(i - 2) && U(toks[i - 3]) == "BETWEEN" && IsDateColumn(i - 4))
    return true;
  // col [NOT] IN ('a', 'b', ...)
  size_t k = i;
  while (k >= 2 && IsSign(toks[k - 1], ",") && IsLiteral(k - 2)) k -= 2;
  if (k >= 3 && IsSign(toks[k - 1], "(") && U(toks[k - 2]) == "IN") {
    if (IsDateColumn(k - 3)) return true;
    if (k >= 4 && U(toks[k - 3]) == "NOT" && IsDateColumn(k - 4)) return true;
  }
  return false;
}

const DbeFieldDesc* FieldNamed(const TableFile* t, const std::string& name) {
  for (const DbeFieldDesc& f : t->desc.fields)
    if (Upper(f.name) == Upper(name)) return &f;
  return nullptr;
}

// INSERT INTO t [(columns)] VALUES (...), ...: the literals that fill date
// columns, and the numbers that fill money columns.
void Translator::MarkInsertDates() {
  if (verb != "INSERT" || refs_.empty() || !refs_[0].t) return;
  const TableRef& r = refs_[0];
  size_t k = r.last + 1 + r.aliasTokens;
  std::vector<const DbeFieldDesc*> columns;
  if (IsSign(toks[k], "(")) {
    for (k++; !IsSign(toks[k], ")"); k++) {
      if (toks[k].kind == Tok::End) return;
      if (IsSign(toks[k], ",")) continue;
      columns.push_back(FieldNamed(r.t, toks[k].text));
    }
    k++;
  } else {
    for (const DbeFieldDesc& f : r.t->desc.fields) columns.push_back(&f);
  }
  if (U(toks[k]) != "VALUES") return;
  for (k++; IsSign(toks[k], "("); k++) {
    size_t column = 0;
    int depth = 0;
    for (k++; toks[k].kind != Tok::End && !(depth == 0 && IsSign(toks[k], ")")); k++) {
      if (IsSign(toks[k], "(")) depth++;
      else if (IsSign(toks[k], ")")) depth--;
      else if (depth == 0 && IsSign(toks[k], ",")) column++;
      if (depth != 0 || column >= columns.size() || !columns[column] ||
          !(IsSign(toks[k + 1], ",") || IsSign(toks[k + 1], ")")))
        continue;
      // The value alone, a number possibly with its sign.
      size_t start = k - (toks[k].kind == Tok::Num && (IsSign(toks[k - 1], "-") || IsSign(toks[k - 1], "+")));
      if (!IsSign(toks[start - 1], "(") && !IsSign(toks[start - 1], ",")) continue;
      if (IsLiteral(k) && start == k && columns[column]->type == kFldDate) insertDates_.insert(k);
      if (toks[k].kind == Tok::Num && columns[column]->type == kFldBcd) moneyLiterals_[k] = columns[column];
    }
    if (toks[k].kind == Tok::End || !IsSign(toks[k + 1], ",")) return;
    k++;
  }
}

// UPDATE t SET col = [sign] number, ...: the numbers that money columns take.
void Translator::MarkUpdateMoney() {
  if (verb != "UPDATE" || refs_.empty() || !refs_[0].t) return;
  int depth = 0;
  bool inSet = false;
  for (size_t k = 1; toks[k].kind != Tok::End; k++) {
    if (IsSign(toks[k], "(")) depth++;
    else if (IsSign(toks[k], ")")) depth--;
    std::string w = U(toks[k]);
    if (depth == 0 && w == "SET") inSet = true;
    if (depth == 0 && w == "WHERE") inSet = false;
    if (depth != 0 || !inSet || !IsSign(toks[k], "=")) continue;
    if (toks[k - 1].kind != Tok::Word && toks[k - 1].kind != Tok::QIdent) continue;
    const DbeFieldDesc* f = FieldNamed(refs_[0].t, toks[k - 1].text);
    size_t v = k + 1 + (IsSign(toks[k + 1], "-") || IsSign(toks[k + 1], "+"));
    const Token& after = toks[v + 1];
    if (f && f->type == kFldBcd && toks[v].kind == Tok::Num &&
        (IsSign(after, ",") || U(after) == "WHERE" || after.kind == Tok::End))
      moneyLiterals_[v] = f;
  }
}

// A money literal rounded to its field's places by the rule of a record's
// money (its sign stays before it: the rule is the same either side of zero);
// one beyond the exact range refuses the statement.
DbeResult Translator::MoneyLiteral(size_t i, std::string* piece) const {
  const DbeFieldDesc& f = *moneyLiterals_.at(i);
  std::string plain;
  DbeBcd bcd;
  double stored;
  *piece = toks[i].text;
  if (!PlainDecimal(toks[i].text, &plain)) return kDbeOk;  // left to SQLite, which refuses it
  if (!BcdFromDecimal(plain.c_str(), (uint8_t)std::clamp<int>(f.units1, 1, 64), (uint8_t)std::max<int>(f.units2, 0),
                      &bcd) ||
      !BcdToStored(bcd, &stored))
    return Fail(kDbeErrInvalidParam, refs_[0].t->desc.name, {}, {}, f.name);
  char text[40];
  snprintf(text, sizeof text, "%.17g", stored);
  *piece = text;
  return kDbeOk;
}

DbeResult Translator::Emit() {
  std::string o;
  int depth = 0;
  std::vector<int> substrDepth;
  size_t ref = 0;
  bool inSet = false;
  bool assignStart = false;
  bool forceSpace = false;
  for (size_t i = 0; toks[i].kind != Tok::End;) {
    const Token& tk = toks[i];
    if (ref < refs_.size() && refs_[ref].first == i) {
      TableRef& r = refs_[ref++];
      if (!o.empty()) o += ' ';
      o += r.t->alias + ".data";
      // INSERT takes no alias; the others keep the name the statement uses.
      if (verb != "INSERT" || toks[r.first > 0 ? r.first - 1 : 0].text != "INTO") o += " AS " + Quote(RefBase(r));
      i = r.last + 1 + r.aliasTokens;
      continue;
    }
    std::string w = U(tk);
    std::string piece;
    if (IsSign(tk, "(")) {
      depth++;
      if (i > 0 && U(toks[i - 1]) == "SUBSTRING") substrDepth.push_back(depth);
      piece = "(";
    } else if (IsSign(tk, ")")) {
      if (!substrDepth.empty() && substrDepth.back() == depth) substrDepth.pop_back();
      depth--;
      piece = ")";
    } else if (w == "SUBSTRING" && IsSign(toks[i + 1], "(")) {
      piece = "substr";
    } else if ((w == "FROM" || w == "FOR") && !substrDepth.empty() && substrDepth.back() == depth) {
      piece = ",";
    } else if (w == "CAST" && IsSign(toks[i + 1], "(") && IsLiteral(i + 2) && U(toks[i + 3]) == "AS" &&
               U(toks[i + 4]) == "DATE" && IsSign(toks[i + 5], ")")) {
      // SQLite would make a number of it; the stored form of a date is its ISO text.
      piece = DateLiteral(toks[i + 2].text);
      i += 5;
    } else if (tk.kind == Tok::QIdent || tk.kind == Tok::Str) {
      piece = !IsLiteral(i) ? Quote(tk.text) : MeetsDate(i) ? DateLiteral(tk.text) : SqlString(tk.text);
    } else if (w == "TRUE" || w == "FALSE") {
      piece = w == "TRUE" ? "'T'" : "'F'";
    } else if (moneyLiterals_.count(i)) {
      if (DbeResult r = MoneyLiteral(i, &piece)) return r;
    } else {
      piece = tk.text;
    }
    // UPDATE t h SET h.f=...: SQLite takes only the bare column name.
    if (verb == "UPDATE") {
      if (w == "SET" && depth == 0) { inSet = true; assignStart = true; o += " SET"; i++; continue; }
      if (inSet && depth == 0 && w == "WHERE") inSet = false;
      if (inSet && assignStart && (tk.kind == Tok::Word || tk.kind == Tok::QIdent) && IsSign(toks[i + 1], ".")) {
        i += 2;
        forceSpace = true;
        continue;
      }
      assignStart = inSet && depth == 0 && IsSign(tk, ",");
    }
    bool glue = !forceSpace && (!tk.space || IsSign(tk, ".") || (i > 0 && IsSign(toks[i - 1], ".")));
    // Two minus signs glued together would start an SQLite comment: 5--1 is 5 - (-1).
    if (glue && !o.empty() && o.back() == '-' && !piece.empty() && piece[0] == '-') glue = false;
    forceSpace = false;
    if (!o.empty() && !glue) o += ' ';
    o += piece;
    i++;
  }
  out = ToUtf8(o, 1251);
  return kDbeOk;
}

DbeResult Translator::Run() {
  if (!Tokenize(sql_, &toks)) return Fail(kDbeErrSqlSyntax);
  verb = U(toks[0]);
  if (verb != "SELECT" && verb != "INSERT" && verb != "UPDATE" && verb != "DELETE") return Fail(kDbeErrSqlCannot);
  if (DbeResult r = CollectTables()) return r;
  for (TableRef& r : refs_) {
    if (DbeResult rc = OpenTableFile(db_, r.name, nullptr, &r.t)) return rc;
  }
  if (verb != "SELECT") {
    if (refs_.empty()) return Fail(kDbeErrSqlSyntax);
    target = refs_[0].t;
  }
  MarkInsertDates();
  MarkUpdateMoney();
  // SELECT * FROM t [alias] [WHERE ...]: may be answered live.
  if (verb == "SELECT" && refs_.size() == 1 && IsSign(toks[1], "*") && U(toks[2]) == "FROM") {
    size_t after = refs_[0].last + 1 + refs_[0].aliasTokens;
    bool plain = toks[after].kind == Tok::End || U(toks[after]) == "WHERE";
    for (size_t k = after; plain && toks[k].kind != Tok::End; k++) {
      std::string w = U(toks[k]);
      plain = w != "GROUP" && w != "ORDER" && w != "UNION" && w != "HAVING" && w != "SELECT";
    }
    simpleStar = plain;
  }
  // SELECT a, b FROM t [alias] [WHERE ...] of plain columns: may be answered
  // live as well, showing those columns.
  if (verb == "SELECT" && refs_.size() == 1 && !simpleStar) ChooseColumns();
  if (DbeResult r = Emit()) return r;
  if (simpleStar || !chosen.empty()) {
    size_t wpos = out.find(" WHERE ");
    whereText = wpos == std::string::npos ? std::string() : out.substr(wpos + 7);
  }
  return kDbeOk;
}

void Translator::ChooseColumns() {
  const TableRef& ref = refs_[0];
  std::string base = Upper(RefBase(ref));
  auto field = [&](const Token& tk) {
    if (tk.kind != Tok::Word && tk.kind != Tok::QIdent) return 0;
    for (const DbeFieldDesc& f : ref.t->desc.fields)
      if (Upper(f.name) == Upper(tk.text)) return (int)f.number;
    return 0;
  };
  std::vector<int> fields;
  size_t k = 1;
  for (;; k++) {
    // name, or table.name
    int f = toks[k].kind == Tok::Word ? field(toks[k]) : 0;
    if (IsSign(toks[k + 1], ".") && (toks[k].kind == Tok::Word || toks[k].kind == Tok::QIdent) &&
        Upper(toks[k].text) == base) {
      k += 2;
      f = field(toks[k]);
    }
    if (!f) return;
    fields.push_back(f);
    if (!IsSign(toks[k + 1], ",")) break;
    k++;
  }
  if (U(toks[k + 1]) != "FROM" || ref.first != k + 2) return;
  size_t after = ref.last + 1 + ref.aliasTokens;
  if (toks[after].kind != Tok::End && U(toks[after]) != "WHERE") return;
  for (size_t i = after; toks[i].kind != Tok::End; i++) {
    std::string w = U(toks[i]);
    if (w == "GROUP" || w == "ORDER" || w == "UNION" || w == "HAVING" || w == "SELECT") return;
  }
  chosen = fields;
}

//--- CREATE, ALTER and DROP act on table files.
// The DDL readers look ahead several tokens: past the end every token is the
// closing End, so a cut statement stops at it.
struct DdlTokens {
  const std::vector<Token>& all;
  const Token& operator[](size_t i) const { return i < all.size() ? all[i] : all.back(); }
};

bool ParseType(const DdlTokens& t, size_t* i, DbeFieldDesc* f) {
  std::string w = U(t[*i]);
  (*i)++;
  int a = 0, b = 0;
  bool args = IsSign(t[*i], "(");
  // A width or places beyond a field's 16 bits is refused, never wrapped.
  auto size = [](const Token& tk, int* v) {
    *v = (int)std::min(strtol(tk.text.c_str(), nullptr, 10), 0x7FFFL);
    return tk.kind == Tok::Num && *v < 0x7FFF;
  };
  if (args) {
    if (!size(t[*i + 1], &a)) return false;
    size_t k = *i + 2;
    if (IsSign(t[k], ",")) {
      if (!size(t[k + 1], &b)) return false;
      k += 2;
    }
    if (!IsSign(t[k], ")")) return false;
    *i = k + 1;
  }
  if (w == "AUTOINC") { f->type = kFldInt32; f->subType = kFldSubAutoInc; }
  else if (w == "NUMERIC" || w == "FLOAT" || w == "DOUBLE" || w == "REAL") { f->type = kFldFloat; f->units1 = (int16_t)a; f->units2 = (int16_t)b; }
  else if (w == "DECIMAL" || w == "MONEY") { f->type = kFldBcd; f->units1 = (int16_t)(a ? a : 20); f->units2 = (int16_t)(args ? b : 2); }
  else if (w == "SMALLINT") f->type = kFldInt16;
  else if (w == "INT" || w == "INTEGER") f->type = kFldInt32;
  else if (w == "DATE") f->type = kFldDate;
  else if (w == "TIME") f->type = kFldTime;
  else if (w == "CHARACTER" || w == "CHAR" || w == "VARCHAR") { f->type = kFldZString; f->units1 = (int16_t)(a ? a : 1); }
  else if (w == "BOOLEAN" || w == "BOOL") f->type = kFldBool;
  else if (w == "BLOB" || w == "MEMO") f->type = kFldBlob;
  else return false;
  return true;
}

bool FieldName(const Token& t, DbeFieldDesc* f) {
  if ((t.kind != Tok::Word && t.kind != Tok::QIdent) || t.text.empty() || t.text.size() > kDbeMaxName) return false;
  snprintf(f->name, sizeof f->name, "%s", t.text.c_str());
  return true;
}

DbeResult RunDdl(DbeDatabase* db, const DdlTokens& t) {
  std::string verb = U(t[0]);
  if (U(t[1]) != "TABLE") return Fail(kDbeErrSqlCannot);
  if ((t[2].kind != Tok::Word && t[2].kind != Tok::QIdent) || t[2].text.empty()) return Fail(kDbeErrSqlSyntax);
  std::string name = t[2].text;
  size_t i = 3;
  if (t[2].kind == Tok::Word && IsSign(t[3], ".") && (U(t[4]) == "DB" || U(t[4]) == "DBF")) {
    name += "." + t[4].text;
    i = 5;
  }
  if (verb == "DROP") return t[i].kind == Tok::End ? DbeDeleteTable(db, name.c_str(), nullptr) : Fail(kDbeErrSqlSyntax);
  if (verb == "ALTER" && U(t[i]) == "DROP") {
    size_t at = U(t[i + 1]) == "COLUMN" ? i + 2 : i + 1;
    DbeFieldDesc f;
    if (!FieldName(t[at], &f) || t[at + 1].kind != Tok::End) return Fail(kDbeErrSqlSyntax, name);
    return DbeDropField(db, name.c_str(), f.name);
  }
  if (verb == "ALTER") {
    std::vector<DbeFieldDesc> fields;
    while (U(t[i]) == "ADD") {
      DbeFieldDesc f;
      i++;
      if (!FieldName(t[i], &f)) return Fail(kDbeErrInvalidFieldName, name);
      i++;
      if (!ParseType(t, &i, &f)) return Fail(kDbeErrSqlSyntax, name, {}, {}, f.name);
      fields.push_back(f);
      if (IsSign(t[i], ",")) i++;
    }
    if (fields.empty() || t[i].kind != Tok::End) return Fail(kDbeErrSqlSyntax, name);
    return DbeAddFields(db, name.c_str(), fields);
  }
  // CREATE TABLE name (field type, ..., [PRIMARY KEY (f, ...)])
  DbeTableDesc desc;
  desc.name = name;
  if (!IsSign(t[i], "(")) return Fail(kDbeErrSqlSyntax, name);
  i++;
  while (!IsSign(t[i], ")")) {
    if (U(t[i]) == "PRIMARY" && U(t[i + 1]) == "KEY" && IsSign(t[i + 2], "(")) {
      DbeIndexDesc ix;
      ix.primary = ix.unique = true;
      snprintf(ix.name, sizeof ix.name, "%s.PX", name.c_str());
      for (i += 3; !IsSign(t[i], ")") && t[i].kind != Tok::End; i++) {
        if (IsSign(t[i], ",")) continue;
        for (const DbeFieldDesc& f : desc.fields)
          if (Upper(f.name) == Upper(t[i].text) && ix.fieldCount < 16) ix.fields[ix.fieldCount++] = (uint16_t)(&f - &desc.fields[0] + 1);
      }
      if (t[i].kind == Tok::End) return Fail(kDbeErrSqlSyntax, name);
      i++;
      desc.indexes.push_back(ix);
    } else {
      DbeFieldDesc f;
      if (!FieldName(t[i], &f)) return Fail(kDbeErrInvalidFieldName, name);
      i++;
      if (!ParseType(t, &i, &f)) return Fail(kDbeErrSqlSyntax, name, {}, {}, f.name);
      desc.fields.push_back(f);
    }
    if (IsSign(t[i], ",")) i++;
    else if (!IsSign(t[i], ")")) return Fail(kDbeErrSqlSyntax, name);
  }
  return DbeCreateTable(db, false, desc);
}

// Field description of an answer column from the declared type of its origin.
bool FieldFromDecl(const char* decl, DbeFieldDesc* f) {
  if (!decl) return false;
  std::string d = Upper(decl);
  int a = 0, b = 0;
  if (sscanf(d.c_str(), "CHAR(%d)", &a) == 1) { f->type = kFldZString; f->units1 = (int16_t)a; }
  else if (sscanf(d.c_str(), "MONEY(%d,%d)", &a, &b) == 2) { f->type = kFldBcd; f->units1 = (int16_t)a; f->units2 = (int16_t)b; }
  else if (d == "DATE") f->type = kFldDate;
  else if (d == "TIME") f->type = kFldTime;
  else if (d == "BOOL") f->type = kFldBool;
  else if (d == "SMALLINT") f->type = kFldInt16;
  else if (d == "INT" || d == "INTEGER") f->type = kFldInt32;
  else if (d == "FLOAT") f->type = kFldFloat;
  else if (d == "MEMOTEXT") f->type = kFldBlob;
  else return false;
  return true;
}

// Copies the answer of a translated SELECT into a temporary table and opens it.
// The fields of a translated SELECT's answer: named as its columns, typed by
// their origin's declared type (0 where none is declared).
DbeResult AnswerFields(DbeDatabase* db, const std::string& select, std::vector<DbeFieldDesc>* fields) {
  Stmt st(db->db, select);
  if (st.rc() != SQLITE_OK) return FailSqlite(db->db, st.rc());
  int n = sqlite3_column_count(st.get());
  std::set<std::string> names;
  for (int i = 0; i < n; i++) {
    DbeFieldDesc f;
    std::string name = FromUtf8(sqlite3_column_name(st.get(), i), 1251);
    bool plain = !name.empty() && name.size() <= kDbeMaxName;
    for (char ch : name) plain = plain && IsWordChar((unsigned char)ch);
    if (!plain) name = "EXPR" + std::to_string(i + 1);
    std::string unique = name;
    for (int k = 1; !names.insert(Upper(unique)).second; k++) unique = name.substr(0, 28) + "_" + std::to_string(k);
    snprintf(f.name, sizeof f.name, "%s", unique.c_str());
    if (!FieldFromDecl(sqlite3_column_decltype(st.get(), i), &f)) f.type = 0;
    fields->push_back(f);
  }
  return kDbeOk;
}

DbeResult Materialize(DbeDatabase* db, const std::string& select, DbeCursor** cursor) {
  std::vector<DbeFieldDesc> fields;
  if (DbeResult r = AnswerFields(db, select, &fields)) return r;
  // Columns whose origin declares their type go straight into the answer's
  // table; the others are first gathered to see what their values are.
  bool typed = std::all_of(fields.begin(), fields.end(), [](const DbeFieldDesc& f) { return f.type != 0; });
  std::string scratch = "temp.answer" + std::to_string(++S().tempSeq);
  std::string source = typed ? select : "SELECT * FROM " + scratch;
  std::string cols;
  for (size_t i = 0; i < fields.size(); i++) cols += (i ? ",c" : "c") + std::to_string(i);
  if (!typed)
    if (int rc = Exec(db->db, "CREATE TABLE " + scratch + "(" + cols + ")")) return FailSqlite(db->db, rc);
  DbeResult r = kDbeOk;
  if (!typed)
    if (int rc = Exec(db->db, "INSERT INTO " + scratch + " " + select)) r = FailSqlite(db->db, rc);
  // Columns without a declared origin take the type of their values.
  for (size_t i = 0; r == kDbeOk && i < fields.size(); i++) {
    if (fields[i].type) continue;
    std::string c = "c" + std::to_string(i);
    Stmt st(db->db, "SELECT max(typeof(" + c + ")='text'), max(typeof(" + c + ")='real'), max(length(" + c +
                        ")), max(abs(" + c + ")) FROM " + scratch);
    st.Step();
    bool text = sqlite3_column_int(st.get(), 0) != 0, real = sqlite3_column_int(st.get(), 1) != 0;
    int len = sqlite3_column_int(st.get(), 2);
    double big = sqlite3_column_double(st.get(), 3);
    if (text) { fields[i].type = kFldZString; fields[i].units1 = (int16_t)std::clamp(len, 1, 255); }
    else if (real || big > 2147483647.0) fields[i].type = kFldFloat;
    else fields[i].type = kFldInt32;
  }
  if (r == kDbeOk) {
    DbeTableDesc desc;
    desc.name = "ANSWER";
    desc.fields = fields;
    TableFile* t = nullptr;
    r = OpenTempTableFile(db, desc, &t);
    if (r == kDbeOk) {
      if (int rc = Exec(db->db, "INSERT INTO " + t->alias + ".data " + source)) r = FailSqlite(db->db, rc);
      DbeOpenArgs args;
      args.readOnly = false;
      if (r == kDbeOk) r = NewCursor(db, t, args, cursor);
      ReleaseTableFile(db, t);
    }
  }
  if (!typed) Exec(db->db, "DROP TABLE " + scratch);
  return r;
}

// The fields a live answer of chosen columns shows: those a copy of the answer
// would have, each read from its column of the table. nullptr when a column's
// type is known only from its values (the answer is copied then).
std::shared_ptr<DbeCursor::Projection> Projected(DbeDatabase* db, const std::string& select,
                                                 const std::vector<int>& chosen) {
  auto proj = std::make_shared<DbeCursor::Projection>();
  if (AnswerFields(db, select, &proj->fields) != kDbeOk || proj->fields.size() != chosen.size()) return nullptr;
  for (const DbeFieldDesc& f : proj->fields)
    if (!f.type) return nullptr;
  DbeTableDesc desc;
  desc.fields = proj->fields;
  if (!LayoutFields(desc, &proj->recordSize)) return nullptr;
  proj->fields = desc.fields;
  proj->from = chosen;
  proj->select = select;
  return proj;
}

DbeResult Execute(DbeDatabase* db, const std::string& sql, uint32_t liveness, DbeCursor** cursor) {
  if (cursor) *cursor = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  // An SQL text ends the batch: its commit's failure is the text's.
  if (DbeResult r = CommitBatch(db)) return r;
  std::vector<Token> toks;
  if (!Tokenize(sql, &toks)) return Fail(kDbeErrSqlSyntax);
  std::string verb = U(toks[0]);
  if (verb == "CREATE" || verb == "ALTER" || verb == "DROP") return RunDdl(db, DdlTokens{toks});
  Translator tr(db, sql);
  if (DbeResult r = tr.Run()) return r;
  // .DBF rows are a copy of the file: another process's changes are read first.
  for (const TableRef& ref : tr.refs_) {
    bool changed = false;
    if (ref.t->dbf)
      if (DbeResult r = DbfRefresh(db, ref.t, &changed)) return r;
  }
  if (tr.verb == "SELECT") {
    if (!cursor) {
      Stmt st(db->db, tr.out);
      if (st.rc() != SQLITE_OK) return FailSqlite(db->db, st.rc());
      int rc;
      while ((rc = st.Step()) == SQLITE_ROW) {}
      return rc == SQLITE_DONE ? kDbeOk : FailSqlite(db->db, rc);
    }
    std::shared_ptr<DbeCursor::Projection> proj;
    if (liveness == 1 && !tr.chosen.empty() && !tr.refs_[0].t->dbf) proj = Projected(db, tr.out, tr.chosen);
    if (liveness == 1 && (tr.simpleStar || proj) && !tr.refs_[0].t->dbf) {
      {
        Stmt check(db->db, tr.out);  // the condition must compile
        if (check.rc() != SQLITE_OK) return FailSqlite(db->db, check.rc());
      }
      DbeOpenArgs args;
      // Chosen columns are an answer, not the table: nothing is written through them.
      args.readOnly = proj != nullptr;
      if (DbeResult r = NewCursor(db, tr.refs_[0].t, args, cursor)) return r;
      (*cursor)->where = tr.whereText;
      (*cursor)->proj = proj;
      size_t as = tr.out.find(" AS ");
      size_t end = tr.out.find(' ', as + 4);
      (*cursor)->fromAlias = tr.out.substr(as + 4, end == std::string::npos ? std::string::npos : end - as - 4);
      return kDbeOk;
    }
    return Materialize(db, tr.out, cursor);
  }
  TableFile* t = tr.target;
  if (DbeResult r = BeginWrite(db, t)) return r;
  // The rows a statement changes in a .DBF's copy are written to the file one
  // by one: records keep their numbers under other cursors and locks. (A .DBF
  // has no BCD fields, so ExecSqlWrite sets no update hook of its own then.)
  struct Seen { std::string alias; std::vector<DbfChange> changes; } seen{t->alias, {}};
  if (t->dbf)
    sqlite3_update_hook(db->db, [](void* p, int op, const char* schema, const char* table, sqlite3_int64 rowid) {
      Seen* s = (Seen*)p;
      if (s->alias == schema && strcmp(table, "data") == 0) s->changes.push_back({op, rowid});
    }, &seen);
  std::vector<int64_t> rows;
  bool complete = false;
  DbeResult r = t->dbf ? ExecSqlWrite(db, t, tr.out) : ExecSqlWrite(db, t, tr.out, &rows, &complete);
  if (t->dbf) {
    sqlite3_update_hook(db->db, nullptr, nullptr);
    if (r == kDbeOk) r = DbfWriteChanges(db, t, seen.changes);
  }
  r = EndWrite(db, t, r);
  if (r == kDbeOk && complete) NoteRowWrites(t, rows);
  // A failure part way leaves the file with some of the changes: the copy follows the file.
  if (r != kDbeOk && t->dbf && !seen.changes.empty()) DbfLoad(db, t);
  return r;
}

}  // namespace
}  // namespace trw::dbe

using namespace trw::dbe;

DbeResult DbeSqlExecDirect(DbeDatabase* db, const char* sql, DbeCursor** cursor) {
  return Execute(db, sql ? sql : "", 2, cursor);
}

DbeResult DbeSqlAlloc(DbeDatabase* db, DbeStatement** stmt) {
  *stmt = nullptr;
  if (!db) return Fail(kDbeErrInvalidHandle);
  *stmt = new DbeStatement();
  (*stmt)->db = db;
  db->statements.push_back(*stmt);
  return kDbeOk;
}

DbeResult DbeSqlPrepare(DbeStatement* stmt, const char* sql) {
  if (!stmt) return Fail(kDbeErrInvalidHandle);
  std::vector<Token> toks;
  if (!sql || !Tokenize(sql, &toks) || toks.size() < 2) return Fail(kDbeErrSqlSyntax);
  std::string verb = U(toks[0]);
  if (verb != "SELECT" && verb != "INSERT" && verb != "UPDATE" && verb != "DELETE" && verb != "CREATE" &&
      verb != "ALTER" && verb != "DROP")
    return Fail(kDbeErrSqlCannot);
  stmt->sql = sql;
  return kDbeOk;
}

DbeResult DbeSqlSetProp(DbeStatement* stmt, uint32_t prop, uint32_t value) {
  if (!stmt) return Fail(kDbeErrInvalidHandle);
  if (prop == kStmtPropLiveness) stmt->liveness = value;
  else if (prop != kStmtPropBlankStrings && prop != kStmtPropConstraints) return Fail(kDbeErrInvalidParam);
  return kDbeOk;
}

DbeResult DbeSqlExec(DbeStatement* stmt, DbeCursor** cursor) {
  if (!stmt) return Fail(kDbeErrInvalidHandle);
  if (stmt->sql.empty()) return Fail(kDbeErrSqlSyntax);
  DbeResult r = Execute(stmt->db, stmt->sql, stmt->liveness, cursor);
  if (cursor) stmt->lastAnswer = r == kDbeOk ? *cursor : nullptr;
  return r;
}

DbeResult DbeSqlResultToTable(DbeStatement* stmt, const char* table, DbeCursor** cursor) {
  if (cursor) *cursor = nullptr;
  if (!stmt || !stmt->lastAnswer) return Fail(kDbeErrInvalidHandle);
  DbeCursor* answer = stmt->lastAnswer;
  DbeDatabase* db = stmt->db;
  std::string path = ResolveTablePath(db, table ? table : "", nullptr);
  if (path.empty()) return Fail(kDbeErrInvalidParam, table ? table : "");
  if (DbeResult r = CommitBatch(db)) return r;
  // A live answer of chosen columns is kept as its copy.
  DbeCursor* copy = nullptr;
  if (answer->proj)
    if (DbeResult r = Materialize(db, answer->proj->select, &copy)) return r;
  int rc;
  {
    Stmt st(db->db, "VACUUM " + (copy ? copy : answer)->t->alias + " INTO ?");
    st.Bind(1, ToUtf8(path, 1251));
    rc = st.Step();
  }
  DbeResult failed = rc == SQLITE_DONE ? kDbeOk : FailSqlite(db->db, rc, path);
  if (copy) DbeCloseCursor(copy);
  if (failed) return failed;
  DbeCloseCursor(answer);
  stmt->lastAnswer = nullptr;
  DbeOpenArgs args;
  DbeResult r = DbeOpenTable(db, path.c_str(), args, cursor);
  if (r == kDbeOk) stmt->lastAnswer = *cursor;
  // A result kept in the private folder is this session's own, as the answer was.
  std::string priv = Upper(S().privateDir), file = Upper(path);
  if (!priv.empty() && priv.back() != '\\') priv += '\\';
  if (r == kDbeOk && file.size() > priv.size() && file.compare(0, priv.size(), priv) == 0 &&
      file.find('\\', priv.size()) == std::string::npos)
    HoldPrivate(db, (*cursor)->t);
  return r;
}

DbeResult DbeSqlFree(DbeStatement* stmt) {
  if (!stmt) return Fail(kDbeErrInvalidHandle);
  std::erase(stmt->db->statements, stmt);
  delete stmt;
  return kDbeOk;
}

DbeResult DbeSqlTranslate(DbeDatabase* db, const char* sql, std::string* out) {
  if (!db) return Fail(kDbeErrInvalidHandle);
  Translator tr(db, sql ? sql : "");
  DbeResult r = tr.Run();
  *out = tr.out;
  return r;
}

DbeResult DbeSaveAnswer(DbeCursor* c, const char* table, const char* driver) {
  if (!c || !c->t || !c->db) return Fail(kDbeErrInvalidHandle);
  if (!c->proj) return DbeCopyTable(c->db, true, c->t->path.c_str(), driver, table);
  // A live answer of chosen columns is kept as its copy would be.
  DbeCursor* copy = nullptr;
  if (DbeResult r = CommitBatch(c->db)) return r;
  if (DbeResult r = Materialize(c->db, c->proj->select, &copy)) return r;
  std::string path = copy->t->path;
  DbeResult r = DbeCopyTable(c->db, true, path.c_str(), driver, table);
  DbeCloseCursor(copy);
  return r;
}
