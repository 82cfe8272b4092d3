// The program's SQL dialect read into tokens: one reader for the engine's
// translator and for the server, which checks and rewrites what clients send,
// so both see the same statement.
#pragma once
#include <string>
#include <vector>

namespace trw::sqltok {

enum class Tok { Word, QIdent, Str, Num, Punct, End };
struct Token {
  Tok kind;
  std::string text;    // without quotes for QIdent and Str
  bool space = false;  // whitespace before it in the source
};

// Letters (also 1251), digits, "_", "$", "#".
bool IsWordChar(unsigned char ch);

// Quotes doubled inside quotes, numbers with points and exponents, words of
// letters, digits, "_", "$", "#"; two-character signs || != <> <= >= ==; any
// other character is a one-character sign. The list ends with an End token.
// false: a quote is not closed.
bool Tokenize(const std::string& sql, std::vector<Token>* out);

// A word in upper case (1251); empty for every other kind of token.
std::string U(const Token& t);
// The sign `s` itself, never a quoted text that reads the same.
inline bool IsSign(const Token& t, const char* s) { return t.kind == Tok::Punct && t.text == s; }
// Words that end a FROM list or cannot be a table's name or alias.
bool IsClauseWord(const std::string& upperWord);

struct TableName {
  size_t first = 0, last = 0;  // token range of the name
  std::string name;            // as written: HOZOP, HOZOP.DB or a quoted path
  std::string alias;           // explicit alias or empty
  size_t aliasTokens = 0;      // tokens after the name taken by the alias
};

enum class TablesAnswer { Ok, NoName, Refused };
// Every table a statement names where the engine looks for one: after FROM,
// JOIN, INTO, UPDATE or TABLE (not inside SUBSTRING(... FROM ...)) and after a
// comma of a FROM list. accept(name) false stops the walk with Refused.
template <class Accept>
TablesAnswer ForEachTable(const std::vector<Token>& toks, Accept accept);

// The name (and alias) starting at toks[k]; false when no name stands there.
bool ReadTableName(const std::vector<Token>& toks, size_t k, TableName* out);

template <class Accept>
TablesAnswer ForEachTable(const std::vector<Token>& toks, Accept accept) {
  int depth = 0;
  std::vector<int> substrDepth;
  bool inFromList = false;
  int fromDepth = 0;
  for (size_t i = 0; toks[i].kind != Tok::End;) {
    const Token& tk = toks[i];
    std::string w = U(tk);
    if (IsSign(tk, "(")) {
      depth++;
      if (i > 0 && U(toks[i - 1]) == "SUBSTRING") substrDepth.push_back(depth);
      i++;
      continue;
    }
    if (IsSign(tk, ")")) {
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
    } else if (inFromList && depth == fromDepth && IsSign(tk, ",")) {
      tablePos = true;
    } else if (inFromList && depth == fromDepth && IsClauseWord(w)) {
      inFromList = false;
    }
    i++;
    if (!tablePos || IsSign(toks[i], "(")) continue;
    TableName ref;
    if (!ReadTableName(toks, i, &ref)) return TablesAnswer::NoName;
    if (!accept(ref)) return TablesAnswer::Refused;
    i = ref.last + 1 + ref.aliasTokens;
  }
  return TablesAnswer::Ok;
}

}  // namespace trw::sqltok
