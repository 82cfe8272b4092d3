#pragma once
// Key expressions of dBASE index tags ("DTOS(MDATE)+STR(NUM,5)",
// "UPPER(NAME)"): compiled once, then evaluated over a record's values to the
// key the tag orders by. The same evaluation serves SQLite (an expression
// index over a .DBF's rows, through the function trw_dbfkey) and the cursor
// (key searches and the key of a row), so both always agree.
//
// Understood: field names, character and number constants, + and - (texts,
// numbers, a date and days), UPPER, LOWER, TRIM, RTRIM, LTRIM, DTOS, STR,
// SUBSTR, LEFT, RIGHT, VAL. Anything else is refused when compiled, never
// guessed.
//
// A key is bytes compared as bytes: a text key is the text in the file's code
// page, blank-padded or cut to the tag's key length; a number or a date (its
// day number, 0 when blank) is a double in an order-keeping byte form. A
// descending tag's key has every byte inverted, so ascending byte order walks
// it from its largest key.
#include <memory>
#include <string>
#include <vector>

#include "dbengine/DbeInternal.h"

struct sqlite3;

namespace trw::dbe {

// A field as an expression reads it: its dBASE type (C, N, F, D, L, M).
struct KeyFieldInfo {
  std::string name;  // as the file names it, upper case
  char type = 'C';
  int width = 0;
  int decimals = 0;
};

struct KeyNode;

class DbfKey {
 public:
  // Compiles text (in the file's code page) over the table's fields; nullptr
  // with *error saying what is not understood.
  static std::unique_ptr<DbfKey> Compile(const std::string& text, const std::vector<KeyFieldInfo>& fields,
                                         unsigned codePage, uint16_t keyLength, bool descending, std::string* error);
  ~DbfKey();
  char Type() const { return type_; }  // 'C', 'N' or 'D'
  // Bytes of a key: the key length of a text key, 8 for a number or a date.
  uint16_t Size() const { return type_ == 'C' ? keyLength_ : 8; }
  // The table fields it reads (0-based), in the order the SQL function takes them.
  const std::vector<int>& Used() const { return used_; }
  // The key of a record, from the values (as the rows hold them) of Used().
  SqlBlob Key(const SqlValue* used) const;
  // The same key from all of a row's values.
  SqlBlob KeyOfRow(const std::vector<SqlValue>& values) const;
  // The SQL of the key over a row of `data`: trw_dbfkey with what rebuilds
  // this key, then the columns it reads.
  std::string Sql() const;
  // The key that Sql() names by its first argument; nullptr when it names none.
  static std::unique_ptr<DbfKey> FromDescription(const std::string& description);

 private:
  DbfKey() = default;
  std::unique_ptr<KeyNode> root_;
  std::vector<int> used_;
  std::vector<KeyFieldInfo> fields_;  // of used_, in order
  std::string text_;                  // in the code page
  unsigned codePage_ = 866;
  uint16_t keyLength_ = 0;
  bool descending_ = false;
  char type_ = 'C';
};

void RegisterKeyFunction(sqlite3* db);

}  // namespace trw::dbe
