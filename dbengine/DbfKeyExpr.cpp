// Key expressions of dBASE index tags: the parser, the evaluator and the
// SQLite function that orders a .DBF's rows by a tag.
#include "dbengine/DbfKeyExpr.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/money/MoneyRules.h"
#include "sqlite3.h"

namespace trw::dbe {

// Add and Sub serve texts, numbers and dates alike; Eval picks the meaning from the operand types.
// Eval's switch has no default, so an operation without a case there would yield an empty text and
// 0.
enum class Op { Field, Text, Number, Add, Sub, Neg, Upper, Lower, Trim, LTrim, Dtos, Str, Substr, Left, Right, Val };

// The parser fixes a node's type once, and Eval relies on it to know whether a value sits in the
// text or in the number.
struct KeyNode {
  Op op = Op::Text;
  char type = 'C';  // of its value: C text, N number, D date
  // Counts fields in order of first use, not table columns: over a table A, B, C the expression
  // "C+A" gives C slot 0 and A slot 1, with used holding {2, 0}.
  int slot = 0;     // Field: its place among the fields read
  std::string text;
  double number = 0;
  std::vector<std::unique_ptr<KeyNode>> args;
};

namespace {

// A value while an expression runs: a text in the file's code page, a number,
// or a date as its day number (0 when blank).
struct KeyValue {
  std::string text;
  double number = 0;
};

// The functions understood: argument types (the first minArgs required), result type.
struct FuncRow {
  const char* name;
  Op op;
  const char* args;
  int minArgs;
  char result;
};
// Names stand in upper case because Primary raises what it reads before Call compares. The letters
// of args are the argument types in order, so "NNN" with 1 required admits STR(X), STR(X,5) and
// STR(X,5,2); Eval supplies what is left out.
constexpr FuncRow kFuncs[] = {
    {"UPPER", Op::Upper, "C", 1, 'C'},   {"LOWER", Op::Lower, "C", 1, 'C'},     {"TRIM", Op::Trim, "C", 1, 'C'},
    {"RTRIM", Op::Trim, "C", 1, 'C'},    {"LTRIM", Op::LTrim, "C", 1, 'C'},     {"DTOS", Op::Dtos, "D", 1, 'C'},
    {"STR", Op::Str, "NNN", 1, 'C'},     {"SUBSTR", Op::Substr, "CNN", 2, 'C'}, {"LEFT", Op::Left, "CN", 2, 'C'},
    {"RIGHT", Op::Right, "CN", 2, 'C'},  {"VAL", Op::Val, "C", 1, 'N'},
};

std::string AsciiUpper(std::string s) {
  for (char& ch : s) ch = (char)toupper((unsigned char)ch);
  return s;
}

// expr    -> unary { ("+" | "-") unary }
// unary   -> "-" unary | primary
// primary -> number | text | "(" expr ")" | name "(" expr { "," expr } ")" | [alias "->"] field
class Parser {
 public:
  // Text and fields are held by reference and must outlive the parser. The used list is filled as
  // fields are met.
  Parser(const std::string& text, const std::vector<KeyFieldInfo>& fields, std::vector<int>* used)
      : s_(text), fields_(fields), used_(used) {}

  // The whole text must be consumed: in "A B" the expression ends after A, and the rest "B" is
  // refused. *error is written only on failure.
  std::unique_ptr<KeyNode> Parse(std::string* error) {
    auto root = Expr();
    Skip();
    if (root && p_ < s_.size()) root = Refuse("unexpected \"" + s_.substr(p_) + "\"");
    if (root && root->type != 'C' && root->type != 'N' && root->type != 'D') root = Refuse("not a key type");
    if (!root) *error = error_;
    return root;
  }

 private:
  // Keeps the first reason, the one nearest the trouble, while nullptr travels up through the
  // callers.
  std::unique_ptr<KeyNode> Refuse(const std::string& why) {
    if (error_.empty()) error_ = why;
    return nullptr;
  }
  void Skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) p_++;
  }
  bool Eat(char ch) {
    Skip();
    if (p_ < s_.size() && s_[p_] == ch) {
      p_++;
      return true;
    }
    return false;
  }
  // Bytes from 0x80 up count as letters, so field names in a national code page are read whole.
  // The cast keeps isalnum from getting a negative value.
  static bool NameChar(char ch) { return isalnum((unsigned char)ch) || ch == '_' || (unsigned char)ch >= 0x80; }

  static std::unique_ptr<KeyNode> Node(Op op, char type) {
    auto n = std::make_unique<KeyNode>();
    n->op = op;
    n->type = type;
    return n;
  }

  // Builds the tree from the left, so A-B-C is (A-B)-C. Each turn makes the tree so far the left
  // operand of a new node.
  std::unique_ptr<KeyNode> Expr() {
    auto left = Unary();
    while (left) {
      Skip();
      if (p_ >= s_.size() || (s_[p_] != '+' && s_[p_] != '-')) break;
      bool add = s_[p_++] == '+';
      auto right = Unary();
      if (!right) return nullptr;
      // Allowed pairs: C with C gives C, N with N gives N, a date plus or minus a number gives D,
      // a number plus a date gives D, and a date minus a date gives N. The rest, such as D+D or
      // N-D, leaves type 0 and is refused.
      char a = left->type, b = right->type, type = 0;
      if (a == b && (a == 'C' || a == 'N')) type = a;
      else if (a == 'D' && b == 'N') type = 'D';
      else if (add && a == 'N' && b == 'D') type = 'D';
      else if (!add && a == 'D' && b == 'D') type = 'N';
      if (!type) return Refuse(std::string("operands of ") + (add ? "+" : "-") + " do not match");
      auto n = Node(add ? Op::Add : Op::Sub, type);
      n->args.push_back(std::move(left));
      n->args.push_back(std::move(right));
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<KeyNode> Unary() {
    // Binds tighter than the binary signs: "-A+B" is (-A)+B.
    if (!Eat('-')) return Primary();
    auto arg = Unary();
    if (!arg) return nullptr;
    if (arg->type != 'N') return Refuse("minus before a value that is no number");
    auto n = Node(Op::Neg, 'N');
    n->args.push_back(std::move(arg));
    return n;
  }

  std::unique_ptr<KeyNode> Primary() {
    Skip();
    if (p_ >= s_.size()) return Refuse("the expression ends too soon");
    char ch = s_[p_];
    if (ch == '(') {
      p_++;
      auto inner = Expr();
      if (inner && !Eat(')')) return Refuse("\")\" missing");
      return inner;
    }
    if (ch == '"' || ch == '\'' || ch == '[') {
      // There is no escape for the closing mark; a text holding one kind of quote has to be
      // written in another, as in [it's].
      char close = ch == '[' ? ']' : ch;
      size_t end = s_.find(close, p_ + 1);
      if (end == std::string::npos) return Refuse("a text without its closing quote");
      auto n = Node(Op::Text, 'C');
      n->text = s_.substr(p_ + 1, end - p_ - 1);
      p_ = end + 1;
      return n;
    }
    if (isdigit((unsigned char)ch) || ch == '.') {
      char* end = nullptr;
      double v = strtod(s_.c_str() + p_, &end);
      // A lone "." gets this far and strtod reads nothing from it.
      if (end == s_.c_str() + p_) return Refuse("a number that is none");
      p_ = (size_t)(end - s_.c_str());
      auto n = Node(Op::Number, 'N');
      n->number = v;
      return n;
    }
    if (!NameChar(ch)) return Refuse(std::string("unexpected \"") + ch + "\"");
    size_t start = p_;
    while (p_ < s_.size() && NameChar(s_[p_])) p_++;
    std::string name = AsciiUpper(s_.substr(start, p_ - start));
    // A name before "(" is a function even when a field has the same name; blanks between them are
    // allowed, since Eat skips them.
    if (Eat('(')) return Call(name);
    Skip();
    // Looked for before returning to Expr, which would take the "-" of "->" for a minus. p_ may
    // equal the length here, and compare then simply finds no match.
    if (s_.compare(p_, 2, "->") == 0) {  // alias->field: the alias is this table
      p_ += 2;
      Skip();
      start = p_;
      while (p_ < s_.size() && NameChar(s_[p_])) p_++;
      name = AsciiUpper(s_.substr(start, p_ - start));
    }
    return Field(name);
  }

  std::unique_ptr<KeyNode> Field(const std::string& name) {
    for (size_t i = 0; i < fields_.size(); i++) {
      if (AsciiUpper(fields_[i].name) != name) continue;
      char t = fields_[i].type;
      // F reads as a number like N; types with no key form, such as L and M, end as 0 and are
      // refused.
      char type = t == 'C' ? 'C' : (t == 'N' || t == 'F') ? 'N' : t == 'D' ? 'D' : 0;
      if (!type) return Refuse("field " + name + " is of a type keys do not take");
      auto n = Node(Op::Field, type);
      // A field named twice shares one slot, so NAME+NAME takes a single column in the SQL call.
      size_t slot = 0;
      while (slot < used_->size() && (*used_)[slot] != (int)i) slot++;
      if (slot == used_->size()) used_->push_back((int)i);
      n->slot = (int)slot;
      return n;
    }
    return Refuse("unknown field " + name);
  }

  // The opening parenthesis is already eaten. Arguments are full expressions, so calls nest.
  std::unique_ptr<KeyNode> Call(const std::string& name) {
    const FuncRow* f = nullptr;
    for (const FuncRow& row : kFuncs)
      if (name == row.name) f = &row;
    if (!f) return Refuse("unknown function " + name);
    auto n = Node(f->op, f->result);
    size_t most = strlen(f->args);
    if (!Eat(')')) {
      do {
        auto arg = Expr();
        if (!arg) return nullptr;
        // The count is tested first, so the index never runs past the argument types.
        if (n->args.size() >= most || arg->type != f->args[n->args.size()])
          return Refuse("arguments of " + name + " do not match");
        n->args.push_back(std::move(arg));
      } while (Eat(','));
      if (!Eat(')')) return Refuse("\")\" missing after the arguments of " + name);
    }
    if ((int)n->args.size() < f->minArgs) return Refuse("too few arguments of " + name);
    return n;
  }

  const std::string& s_;
  size_t p_ = 0;
  const std::vector<KeyFieldInfo>& fields_;
  std::vector<int>* used_;
  std::string error_;
};

// Goes through UTF-16 because the case functions work on wide characters. Each conversion is
// called twice, first for the length and then for the text. An empty text returns early, as a zero
// length makes the conversion fail.
std::string NativeCase(const std::string& s, unsigned cp, bool upper) {
  if (s.empty()) return s;
  int n = MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring w((size_t)n, L'\0');
  MultiByteToWideChar(cp, 0, s.data(), (int)s.size(), w.data(), n);
  if (upper) CharUpperBuffW(w.data(), (DWORD)n);
  else CharLowerBuffW(w.data(), (DWORD)n);
  int m = WideCharToMultiByte(cp, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out((size_t)m, '\0');
  WideCharToMultiByte(cp, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
// empty text.
std::string RightTrim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

double NumberOf(const SqlValue& v) {
  if (const int64_t* i = std::get_if<int64_t>(&v)) return (double)*i;
  if (const double* d = std::get_if<double>(&v)) return *d;
  return 0;  // blank, or a number field holding no number
}

// Clamped before rounding, so a huge value cannot overflow the int. Halves round away from zero:
// 2.5 becomes 3.
int Whole(double v) { return (int)std::lround(std::clamp(v, -1e6, 1e6)); }

// STR(): right-aligned in width characters, rounded as numbers are rounded
// everywhere here; stars when it does not fit, as dBASE writes it.
std::string NumberText(double v, int width, int places) {
  width = std::clamp(width, 1, 255);
  // Leaves room for a digit and the point: width 5 allows at most 3 places, as in "1.234".
  places = std::clamp(places, 0, std::max(0, width - 2));
  char b[400];
  // A very long number is cut to fit the buffer at 399 characters, still above the largest width
  // of 255, so it ends as stars like 12345 in width 4.
  snprintf(b, sizeof b, "%*.*f", width, places, (double)money::RoundDecimals(places, v));
  std::string s = b;
  return s.size() > (size_t)width ? std::string((size_t)width, '*') : s;
}

// A double as 8 bytes whose byte order is the numbers' order.
std::string OrderedDouble(double d) {
  if (d == 0) d = 0;  // -0 sorts as 0
  uint64_t bits;
  memcpy(&bits, &d, sizeof bits);
  // Negative numbers have all bits flipped, the others only get the sign bit set. The leading
  // bytes then run 3FFF for -2, 400F for -1, 8000 for 0 and BFF0 for 1, in the order of the
  // numbers.
  bits = (bits >> 63) ? ~bits : bits | (1ull << 63);
  std::string out(8, '\0');
  for (int i = 0; i < 8; i++) out[i] = (char)(bits >> (56 - 8 * i));
  return out;
}

// Walks the tree from the leaves up. Both fields and used are indexed by slot, so fields must be
// the key's own list and not the table's.
KeyValue Eval(const KeyNode& n, const std::vector<KeyFieldInfo>& fields, const SqlValue* used, unsigned cp) {
  KeyValue out;
  auto arg = [&](size_t i) { return Eval(*n.args[i], fields, used, cp); };
  switch (n.op) {
    case Op::Field: {
      const KeyFieldInfo& f = fields[(size_t)n.slot];
      const SqlValue& v = used[n.slot];
      if (n.type == 'C') {
        // As the file holds it: in its code page, blank-padded to the width.
        const std::string* s = std::get_if<std::string>(&v);
        out.text = s ? FromUtf8(*s, cp) : std::string();
        // The fixed width keeps the next part of a joined key at the same offset in each row: "AB"
        // in a field of 5 becomes "AB   ". A value that is no text gives blanks only.
        out.text.resize((size_t)std::max(f.width, 0), ' ');
      } else if (n.type == 'D') {
        const std::string* s = std::get_if<std::string>(&v);
        int32_t day = 0;
        if (s && IsoToDate(*s, &day)) out.number = day;
      } else {
        out.number = NumberOf(v);
      }
      break;
    }
    case Op::Text: out.text = n.text; break;
    case Op::Number: out.number = n.number; break;
    case Op::Neg: out.number = -arg(0).number; break;
    case Op::Add:
    case Op::Sub: {
      KeyValue a = arg(0), b = arg(1);
      bool add = n.op == Op::Add;
      if (n.args[0]->type == 'C') {
        // "-" moves the left text's trailing blanks to the end.
        std::string left = add ? a.text : RightTrim(a.text);
        // The total length is the same as with "+": "AB  " - "CD" gives "ABCD  ".
        out.text = left + b.text + std::string(a.text.size() - left.size(), ' ');
      } else if (n.type == 'D') {
        // Only D+N, D-N and N+D come here; a date minus a date has type N and is plain subtraction
        // below.
        double day = n.args[0]->type == 'D' ? a.number : b.number;
        double days = n.args[0]->type == 'D' ? b.number : a.number;
        out.number = day == 0 ? 0 : day + (add ? days : -days);  // a blank date stays blank
      } else {
        out.number = add ? a.number + b.number : a.number - b.number;
      }
      break;
    }
    case Op::Upper: out.text = NativeCase(arg(0).text, cp, true); break;
    case Op::Lower: out.text = NativeCase(arg(0).text, cp, false); break;
    case Op::Trim: out.text = RightTrim(arg(0).text); break;
    case Op::LTrim: {
      std::string s = arg(0).text;
      size_t first = s.find_first_not_of(' ');
      out.text = first == std::string::npos ? std::string() : s.substr(first);
      break;
    }
    case Op::Dtos: {
      // Year first with leading zeros makes text order equal date order: 5 March 2024 gives
      // "20240305". A blank date gives eight blanks, which keep the length and sort before digits.
      int32_t day = (int32_t)arg(0).number;
      uint16_t m = 0, d = 0;
      int16_t y = 0;
      if (day > 0 && DbeDateDecode(day, &m, &d, &y) == kDbeOk) {
        char b[16];
        snprintf(b, sizeof b, "%04d%02d%02d", (int)y, (int)m, (int)d);
        out.text = b;
      } else {
        out.text = std::string(8, ' ');
      }
      break;
    }
    case Op::Str:
      out.text = NumberText(arg(0).number, n.args.size() > 1 ? Whole(arg(1).number) : 10,
                            n.args.size() > 2 ? Whole(arg(2).number) : 0);
      break;
    case Op::Substr: {
      std::string s = arg(0).text;
      int start = std::max(Whole(arg(1).number), 1);
      int len = n.args.size() > 2 ? Whole(arg(2).number) : (int)s.size();
      // Positions count from 1: SUBSTR("ABCDE",2,3) takes 3 characters from offset 1, "BCD". A
      // start past the end is caught here because substr would throw.
      out.text = (size_t)start > s.size() || len <= 0 ? std::string() : s.substr((size_t)start - 1, (size_t)len);
      break;
    }
    case Op::Left: {
      std::string s = arg(0).text;
      // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
      // length and take the whole text.
      out.text = s.substr(0, (size_t)std::max(Whole(arg(1).number), 0));
      break;
    }
    case Op::Right: {
      std::string s = arg(0).text;
      // Capped at the length so that the subtraction below cannot wrap; RIGHT("ABC",5) gives
      // "ABC".
      size_t k = std::min((size_t)std::max(Whole(arg(1).number), 0), s.size());
      out.text = s.substr(s.size() - k);
      break;
    }
    case Op::Val: {
      std::string s = arg(0).text;
      // Reads the leading number and ignores the rest: "12AB" gives 12, a blank text 0. Infinity
      // and NaN become 0.
      out.number = strtod(s.c_str(), nullptr);
      if (!std::isfinite(out.number)) out.number = 0;
      break;
    }
  }
  return out;
}

}  // namespace

// Defined here because deleting root_ needs the complete KeyNode, which the header only declares.
DbfKey::~DbfKey() = default;

std::unique_ptr<DbfKey> DbfKey::Compile(const std::string& text, const std::vector<KeyFieldInfo>& fields,
                                        unsigned codePage, uint16_t keyLength, bool descending, std::string* error) {
  std::unique_ptr<DbfKey> k(new DbfKey());
  Parser parser(text, fields, &k->used_);
  k->root_ = parser.Parse(error);
  if (!k->root_) return nullptr;
  // Copied after parsing, when used_ is complete, so that one slot leads to both the field and its
  // value.
  for (int i : k->used_) k->fields_.push_back(fields[(size_t)i]);
  k->text_ = text;
  k->codePage_ = codePage;
  k->keyLength_ = keyLength;
  k->descending_ = descending;
  k->type_ = k->root_->type;
  return k;
}

SqlBlob DbfKey::Key(const SqlValue* used) const {
  KeyValue v = Eval(*root_, fields_, used, codePage_);
  SqlBlob key;
  if (type_ == 'C') {
    key.bytes = v.text;
    // A length of 0 leaves the text as long as it came out.
    if (keyLength_) key.bytes.resize(keyLength_, ' ');
  } else {
    key.bytes = OrderedDouble(v.number);
  }
  // Done last, so the padding is inverted too: "A" (41) becomes BE and "B" (42) BD, which puts B
  // first.
  if (descending_)
    for (char& ch : key.bytes) ch = (char)~ch;
  return key;
}

SqlBlob DbfKey::KeyOfRow(const std::vector<SqlValue>& values) const {
  std::vector<SqlValue> used;
  for (int i : used_) used.push_back((size_t)i < values.size() ? values[(size_t)i] : SqlValue());
  return Key(used.data());
}

// The first argument of trw_dbfkey: "cp|length|descending|count|NAME:T:W:D|...|text".
std::string DbfKey::Sql() const {
  // For example "866|10|0|1|NAME:C:20:0|UPPER(NAME)". The expression stands last because it may
  // contain "|" itself. Only the fields read are listed, in slot order, so parsing the text again
  // hands out the same slots.
  std::string description = std::to_string(codePage_) + "|" + std::to_string(keyLength_) + "|" +
                            (descending_ ? "1" : "0") + "|" + std::to_string(fields_.size()) + "|";
  for (const KeyFieldInfo& f : fields_)
    description += ToUtf8(f.name, 1251) + ":" + f.type + ":" + std::to_string(f.width) + ":" + std::to_string(f.decimals) + "|";
  description += ToUtf8(text_, codePage_);
  std::string sql = "trw_dbfkey(" + Quote(description, '\'');
  for (const KeyFieldInfo& f : fields_) sql += "," + Quote(ToUtf8(f.name, 1251));
  return sql + ")";
}

std::unique_ptr<DbfKey> DbfKey::FromDescription(const std::string& description) {
  std::vector<std::string> parts;
  size_t at = 0;
  // Takes the part up to the next bar and moves past it; after the counted fields, at stands at
  // the expression.
  auto next = [&](std::string* part) {
    size_t bar = description.find('|', at);
    if (bar == std::string::npos) return false;
    *part = description.substr(at, bar - at);
    at = bar + 1;
    return true;
  };
  std::string cp, len, desc, count;
  if (!next(&cp) || !next(&len) || !next(&desc) || !next(&count)) return nullptr;
  std::vector<KeyFieldInfo> fields;
  for (int i = 0, n = atoi(count.c_str()); i < n; i++) {
    std::string f;
    if (!next(&f)) return nullptr;
    KeyFieldInfo info;
    char type = 'C';
    int width = 0, places = 0;
    size_t colon = f.find(':');
    if (colon == std::string::npos || sscanf(f.c_str() + colon, ":%c:%d:%d", &type, &width, &places) != 3)
      return nullptr;
    info.name = FromUtf8(f.substr(0, colon), 1251);
    info.type = type;
    info.width = width;
    info.decimals = places;
    fields.push_back(info);
  }
  unsigned codePage = (unsigned)atoi(cp.c_str());
  std::string error;
  return Compile(FromUtf8(description.substr(at), codePage), fields, codePage, (uint16_t)atoi(len.c_str()), desc == "1",
                 &error);
}

namespace {
void DeleteKey(void* p) { delete static_cast<DbfKey*>(p); }

// trw_dbfkey(description, field values...): the key of a row. The compiled key is
// kept with the statement while its description stays the same.
void KeyFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* key = static_cast<DbfKey*>(sqlite3_get_auxdata(ctx, 0));
  std::unique_ptr<DbfKey> own;
  if (!key) {
    const unsigned char* text = sqlite3_value_text(argv[0]);
    std::string description = text ? (const char*)text : "";
    own = DbfKey::FromDescription(description);
    if (!own) {
      sqlite3_result_error(ctx, "trw_dbfkey: key expression not understood", -1);
      return;
    }
    // Ownership passes to SQLite, which may call DeleteKey during this very call; hence the
    // pointer is fetched again instead of being kept.
    sqlite3_set_auxdata(ctx, 0, own.release(), DeleteKey);
    key = static_cast<DbfKey*>(sqlite3_get_auxdata(ctx, 0));
    if (!key) {  // SQLite may drop it at once
      // This second key belongs to own and lives only until the function returns.
      own = DbfKey::FromDescription(description);
      key = own.get();
    }
  }
  // Key reads the values by slot without checking their number, so it must be settled here.
  if (!key || (size_t)(argc - 1) != key->Used().size()) {
    sqlite3_result_error(ctx, "trw_dbfkey: wrong number of fields", -1);
    return;
  }
  std::vector<SqlValue> values;
  for (int i = 1; i < argc; i++) {
    switch (sqlite3_value_type(argv[i])) {
      case SQLITE_INTEGER: values.emplace_back((int64_t)sqlite3_value_int64(argv[i])); break;
      case SQLITE_FLOAT: values.emplace_back(sqlite3_value_double(argv[i])); break;
      case SQLITE_TEXT:
        values.emplace_back(std::string((const char*)sqlite3_value_text(argv[i]), (size_t)sqlite3_value_bytes(argv[i])));
        break;
      default: values.emplace_back(); break;
    }
  }
  SqlBlob k = key->Key(values.data());
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since k is gone after the return.
  sqlite3_result_blob(ctx, k.bytes.data(), (int)k.bytes.size(), SQLITE_TRANSIENT);
}
}  // namespace

void RegisterKeyFunction(sqlite3* db) {
  // -1 admits any number of arguments, as each key reads its own number of fields. SQLite takes a
  // function into an index expression only when it is marked deterministic.
  sqlite3_create_function(db, "trw_dbfkey", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                          KeyFunction, nullptr, nullptr);
}

}  // namespace trw::dbe
