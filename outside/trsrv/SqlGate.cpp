// The SQL texts a client may have run: read into tokens as the engine reads
// them, checked, and written again from those tokens, so that the engine runs
// only what was checked (every literal quoted anew, no comment, no second
// statement, no table outside the database folder).
#include <cctype>
#include <cstring>

#include "outside/trsrv/Trsrv.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

namespace {

enum class Tok { Word, QIdent, Str, Num, Punct, End };
struct Token {
  Tok kind;
  std::string text;   // without quotes for QIdent and Str
  bool space = false;  // whitespace before it
};

bool IsWordChar(unsigned char ch) { return ch == '_' || isalnum(ch) || ch >= 0x80 || ch == '$' || ch == '#'; }

std::string Upper(std::string s) {
  for (char& ch : s) ch = (char)toupper((unsigned char)ch);
  return s;
}

// The engine's reading of a text (quotes doubled inside quotes, numbers with
// points and exponents, words of letters, digits, "_", "$", "#").
bool Tokenize(const std::string& sql, std::vector<Token>* out, std::string* why) {
  static const char* kTwo[] = {"||", "!=", "<>", "<=", ">=", "=="};
  static const char kOne[] = "(),.=<>+-*/%";
  size_t i = 0, n = sql.size();
  while (i < n) {
    bool space = false;
    while (i < n && isspace((unsigned char)sql[i])) i++, space = true;
    if (i >= n) break;
    char ch = sql[i];
    Token t{Tok::Punct, "", space};
    if (ch == '"' || ch == '\'') {
      t.kind = ch == '"' ? Tok::QIdent : Tok::Str;
      size_t j = i + 1;
      for (;; j++) {
        if (j >= n) {
          *why = trwire::Ru("незакрытая кавычка");
          return false;
        }
        if (sql[j] == ch) {
          if (j + 1 < n && sql[j + 1] == ch) {
            t.text += ch;
            j++;
            continue;
          }
          break;
        }
        t.text += sql[j];
      }
      i = j + 1;
    } else if (isdigit((unsigned char)ch) || (ch == '.' && i + 1 < n && isdigit((unsigned char)sql[i + 1]))) {
      t.kind = Tok::Num;
      size_t j = i;
      while (j < n && (isdigit((unsigned char)sql[j]) || sql[j] == '.')) j++;
      if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
        j++;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) j++;
        while (j < n && isdigit((unsigned char)sql[j])) j++;
      }
      t.text = sql.substr(i, j - i);
      i = j;
    } else if (IsWordChar((unsigned char)ch)) {
      t.kind = Tok::Word;
      size_t j = i;
      while (j < n && IsWordChar((unsigned char)sql[j])) j++;
      t.text = sql.substr(i, j - i);
      i = j;
      // "$name" is a parameter to SQLite, not a name.
      if (t.text[0] == '$') {
        *why = trwire::Ru("недопустимое слово ") + t.text;
        return false;
      }
    } else {
      t.text = std::string(1, ch);
      for (const char* two : kTwo)
        if (i + 1 < n && sql[i] == two[0] && sql[i + 1] == two[1]) t.text = two;
      if (t.text.size() == 1 && !strchr(kOne, ch)) {
        *why = trwire::Ru("недопустимый знак ") + t.text;
        return false;
      }
      i += t.text.size();
    }
    out->push_back(t);
  }
  out->push_back(Token{Tok::End, "", false});
  return true;
}

std::string U(const Token& t) { return t.kind == Tok::Word ? Upper(t.text) : std::string(); }

bool IsClauseWord(const std::string& w) {
  static const char* kWords[] = {"WHERE", "GROUP", "ORDER",  "HAVING", "JOIN",    "INNER",  "LEFT",
                                 "RIGHT", "OUTER", "FULL",   "CROSS",  "ON",      "SET",    "VALUES",
                                 "UNION", "LIMIT", "SELECT", "USING",  "NATURAL", "EXCEPT", "INTERSECT"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

// Every table a statement names stands where the engine looks for one: after
// FROM, JOIN, INTO, UPDATE or TABLE (not inside SUBSTRING(... FROM ...)), and
// after a comma of a FROM list. accept judges each name; a name the engine
// would take with its extension (HOZOP.DB) is judged whole.
template <class Accept>
bool CheckTables(const std::vector<Token>& toks, Accept accept, std::string* why) {
  int depth = 0;
  std::vector<int> substrDepth;
  bool inFromList = false;
  int fromDepth = 0;
  for (size_t i = 0; toks[i].kind != Tok::End;) {
    const Token& tk = toks[i];
    std::string w = U(tk);
    if (tk.text == "(" && tk.kind == Tok::Punct) {
      depth++;
      if (i > 0 && U(toks[i - 1]) == "SUBSTRING") substrDepth.push_back(depth);
      i++;
      continue;
    }
    if (tk.text == ")" && tk.kind == Tok::Punct) {
      if (!substrDepth.empty() && substrDepth.back() == depth) substrDepth.pop_back();
      if (inFromList && depth == fromDepth) inFromList = false;
      depth--;
      i++;
      continue;
    }
    bool inSubstr = !substrDepth.empty() && substrDepth.back() == depth;
    bool tablePos = false;
    if (!inSubstr && (w == "FROM" || w == "JOIN" || w == "INTO" || w == "UPDATE" || w == "TABLE")) {
      tablePos = true;
      inFromList = w == "FROM";
      fromDepth = depth;
    } else if (inFromList && depth == fromDepth && tk.kind == Tok::Punct && tk.text == ",") {
      tablePos = true;
    } else if (inFromList && depth == fromDepth && IsClauseWord(w)) {
      inFromList = false;
    }
    i++;
    if (!tablePos || (toks[i].kind == Tok::Punct && toks[i].text == "(")) continue;
    std::string name;
    if (toks[i].kind == Tok::QIdent) {
      name = toks[i].text;
    } else if (toks[i].kind == Tok::Word && !IsClauseWord(U(toks[i]))) {
      name = toks[i].text;
      if (toks[i + 1].text == "." && !toks[i + 1].space && toks[i + 2].kind == Tok::Word && !toks[i + 2].space &&
          (U(toks[i + 2]) == "DB" || U(toks[i + 2]) == "DBF")) {
        name += "." + toks[i + 2].text;
        i += 2;
      }
    } else {
      *why = trwire::Ru("нет имени таблицы");
      return false;
    }
    if (!accept(name)) {
      *why = trwire::Ru("таблица не обслуживается сервером: ") + name;
      return false;
    }
    i++;
  }
  return true;
}

std::string Quoted(const std::string& text, char q) {
  std::string out(1, q);
  for (char ch : text) {
    out += ch;
    if (ch == q) out += q;
  }
  return out + q;
}

// The statement from its tokens. Spacing is kept where the engine reads it
// (HOZOP.DB, h.FIELD); two signs that SQLite would read as a comment are parted.
std::string Rewrite(const std::vector<Token>& toks) {
  std::string out;
  for (size_t i = 0; toks[i].kind != Tok::End; ++i) {
    const Token& t = toks[i];
    bool quoted = t.kind == Tok::Str || t.kind == Tok::QIdent;
    if (i > 0) {
      const Token& p = toks[i - 1];
      bool prevQuoted = p.kind == Tok::Str || p.kind == Tok::QIdent;
      bool comment = p.kind == Tok::Punct && t.kind == Tok::Punct && t.text.size() == 1 &&
                     ((p.text.back() == '-' && t.text == "-") || (p.text.back() == '/' && t.text == "*") ||
                      (p.text.back() == '*' && t.text == "/"));
      if (t.space || comment || (quoted && prevQuoted)) out += ' ';
    }
    out += t.kind == Tok::Str ? Quoted(t.text, '\'') : t.kind == Tok::QIdent ? Quoted(t.text, '"') : t.text;
  }
  return out;
}

bool BareTableName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.find("..") != std::string::npos) return false;
  for (unsigned char ch : name)
    if (ch < 0x20 || strchr("\\/:*?\"<>|", ch)) return false;
  return true;
}

}  // namespace

bool CheckChangeSql(const std::string& sql, std::string* out, std::string* why) {
  std::vector<Token> toks;
  if (!Tokenize(sql, &toks, why)) return false;
  std::string verb = U(toks[0]);
  bool form = (verb == "INSERT" && U(toks[1]) == "INTO") || (verb == "DELETE" && U(toks[1]) == "FROM") ||
              (verb == "UPDATE" && (toks[1].kind == Tok::Word || toks[1].kind == Tok::QIdent));
  if (!form) {
    *why = trwire::Ru("сервер выполняет только INSERT, UPDATE и DELETE");
    return false;
  }
  if (!CheckTables(toks, IsServedTable, why)) return false;
  *out = Rewrite(toks);
  return true;
}

bool CheckSelectSql(const std::string& sql, std::string* out, std::string* why) {
  std::vector<Token> toks;
  if (!Tokenize(sql, &toks, why)) return false;
  if (U(toks[0]) != "SELECT") {
    *why = trwire::Ru("результат сохраняется только для SELECT");
    return false;
  }
  if (!CheckTables(toks, BareTableName, why)) return false;
  *out = Rewrite(toks);
  return true;
}

bool ParseKeyList(const std::string& list, std::vector<std::pair<std::string, std::string>>* pairs,
                  std::string* why) {
  std::string text = list;
  if (!text.empty() && text.back() == '.') text.pop_back();
  *why = trwire::Ru("неверный список таблиц: ") + list;
  auto word = [](const std::string& w) {
    if (w.empty() || w.size() > 31) return false;
    for (unsigned char ch : w)
      if (!(isalnum(ch) || ch == '_')) return false;
    return true;
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    size_t colon = item.find(':');
    if (colon == std::string::npos) return false;
    std::string table = item.substr(0, colon), field = item.substr(colon + 1);
    if (!word(table) || !word(field)) return false;
    pairs->emplace_back(table, field);
    start = end + 1;
  }
  return !pairs->empty();
}

}  // namespace trsrv
