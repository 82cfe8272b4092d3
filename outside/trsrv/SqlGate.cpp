// The SQL texts a client may have run: read into tokens as the engine reads
// them, checked, and written again from those tokens, so that the engine runs
// only what was checked (every literal quoted anew, no comment, no second
// statement, no table outside the database folder).
#include <cctype>
#include <cstring>

#include "dbengine/SqlTokens.h"
#include "outside/trsrv/Trsrv.h"
#include "outside/trwire/Wire.h"

namespace trsrv {

namespace {

using namespace trw::sqltok;

// The engine's reading of the text, then what the server refuses on top:
// "$name" (a parameter to SQLite, not a name) and signs the dialect has no use for.
bool ReadTokens(const std::string& sql, std::vector<Token>* toks, std::string* why) {
  if (!Tokenize(sql, toks)) {
    *why = trwire::Ru("незакрытая кавычка");
    return false;
  }
  static const char kOne[] = "(),.=<>+-*/%";
  for (const Token& t : *toks) {
    if (t.kind == Tok::Word && t.text[0] == '$') {
      *why = trwire::Ru("недопустимое слово ") + t.text;
      return false;
    }
    if (t.kind == Tok::Punct && t.text.size() == 1 && (t.text[0] == 0 || !strchr(kOne, t.text[0]))) {
      *why = trwire::Ru("недопустимый знак ") + t.text;
      return false;
    }
  }
  return true;
}

// Every table the statement names (see ForEachTable) is judged by accept; a
// name the engine would take with its extension (HOZOP.DB) is judged whole.
template <class Accept>
bool CheckTables(const std::vector<Token>& toks, Accept accept, std::string* why) {
  std::string refused;
  TablesAnswer a = ForEachTable(toks, [&](const TableName& t) {
    refused = t.name;
    return accept(t.name);
  });
  if (a == TablesAnswer::NoName) *why = trwire::Ru("нет имени таблицы");
  if (a == TablesAnswer::Refused) *why = trwire::Ru("таблица не обслуживается сервером: ") + refused;
  return a == TablesAnswer::Ok;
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

}  // namespace

bool IsReadableTable(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.find("..") != std::string::npos) return false;
  for (unsigned char ch : name)
    if (ch < 0x20 || strchr("\\/:*?\"<>|", ch)) return false;
  // The users' password hashes stay in the database folder, under any spelling
  // of the name the engine would open it by.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& ch : base) ch = (char)toupper((unsigned char)ch);
  return base != "USRTABL";
}

bool CheckChangeSql(const std::string& sql, std::string* out, std::string* why) {
  std::vector<Token> toks;
  if (!ReadTokens(sql, &toks, why)) return false;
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
  if (!ReadTokens(sql, &toks, why)) return false;
  if (U(toks[0]) != "SELECT") {
    *why = trwire::Ru("результат сохраняется только для SELECT");
    return false;
  }
  if (!CheckTables(toks, IsReadableTable, why)) return false;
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
    if (!word(table) || !word(field) || !IsServedTable(table)) return false;
    pairs->emplace_back(table, field);
    start = end + 1;
  }
  return !pairs->empty();
}

}  // namespace trsrv
