/*
 * Cuts an SQL text into tokens and reads table names with their aliases from the list. Tokenize
 * closes the list with an End token, which lets readers look ahead and stop without checking the
 * size. Keywords are compared through U, which is empty for quoted tokens, so a quoted name never
 * passes for a keyword. ReadTableName reports token positions, by which ForEachTable steps past
 * the name and alias.
 */
#include "dbengine/SqlTokens.h"

#include <cctype>

#include "dbengine/DbeInternal.h"

namespace trw::sqltok {

namespace {

// Words that start a table's place: never taken for an alias, so that a
// second table is always seen as one.
bool IsTableWord(const std::string& w) {
  return w == "FROM" || w == "JOIN" || w == "INTO" || w == "UPDATE" || w == "TABLE" || w == "AS";
}

}  // namespace

bool IsWordChar(unsigned char ch) { return ch == '_' || isalnum(ch) || ch >= 0x80 || ch == '$' || ch == '#'; }

// Appends to out without clearing it. When a quote stays open, the tokens found so far remain
// there, with no End token.
bool Tokenize(const std::string& sql, std::vector<Token>* out) {
  static const char* kTwo[] = {"||", "!=", "<>", "<=", ">=", "=="};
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
        if (j >= n) return false;
        if (sql[j] == ch) {
          // A doubled quote stands for one: 'it''s' gives the text it's.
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
    } else {
      t.text = std::string(1, ch);
      for (const char* two : kTwo)
        if (i + 1 < n && sql[i] == two[0] && sql[i + 1] == two[1]) t.text = two;
      // Moves on by one or two characters, depending on whether a pair matched.
      i += t.text.size();
    }
    out->push_back(std::move(t));
  }
  out->push_back(Token{Tok::End, "", false});
  return true;
}

std::string U(const Token& t) { return t.kind == Tok::Word ? dbe::Upper(t.text) : std::string(); }

bool IsClauseWord(const std::string& w) {
  static const char* kWords[] = {"WHERE", "GROUP", "ORDER",  "HAVING", "JOIN",    "INNER",  "LEFT",
                                 "RIGHT", "OUTER", "FULL",   "CROSS",  "ON",      "SET",    "VALUES",
                                 "UNION", "LIMIT", "SELECT", "USING",  "NATURAL", "EXCEPT", "INTERSECT"};
  for (const char* k : kWords)
    if (w == k) return true;
  return false;
}

bool ReadTableName(const std::vector<Token>& toks, size_t k, TableName* ref) {
  ref->first = k;
  if (toks[k].kind == Tok::QIdent) {
    ref->name = toks[k].text;
  } else if (toks[k].kind == Tok::Word && !IsClauseWord(U(toks[k])) && !IsTableWord(U(toks[k]))) {
    ref->name = toks[k].text;
    // HOZOP.DB: a name with its extension.
    if (IsSign(toks[k + 1], ".") && !toks[k + 1].space && toks[k + 2].kind == Tok::Word && !toks[k + 2].space &&
        (U(toks[k + 2]) == "DB" || U(toks[k + 2]) == "DBF")) {
      // Blanks around the point rule this out. The look-ahead stays in range: a "." is not the End
      // token, so another token follows it.
      ref->name += "." + toks[k + 2].text;
      k += 2;
    }
  } else {
    return false;
  }
  ref->last = k;
  k++;
  std::string w = U(toks[k]);
  if (w == "AS" && toks[k + 1].kind == Tok::Word) {
    ref->alias = toks[k + 1].text;
    // Counts AS and the alias, so the walk resumes after both.
    ref->aliasTokens = 2;
  } else if (toks[k].kind == Tok::Word && !IsClauseWord(w) && !IsTableWord(w)) {
    ref->alias = toks[k].text;
    ref->aliasTokens = 1;
  }
  return true;
}

}  // namespace trw::sqltok
