// Account field texts and code-value lists.
#include "database/TCodeValueItem.h"

#include <cstring>

bool IsAccountMaskText(const unsigned char* text) {
  int n = text ? text[0] : 0;
  // A null text counts as empty here, and 51 characters are already too many.
  if (n == 0 || n > kAccountCodeMax) return true;
  for (int i = 1; i <= n; ++i)
    if (text[i] == '*' || text[i] == ';') return true;
  return false;
}

// A null code gives an empty one. Bytes of Code beyond its length are not set, so read it by the
// length byte and never as a whole array.
TCodeValueItem::TCodeValueItem(const unsigned char* code, int32_t value) : Value(value) {
  int n = code ? code[0] : 0;
  if (n > kAccountCodeMax) n = kAccountCodeMax;
  Code[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(Code + 1, code + 1, n);
}

int TCodeValueList::Compare(const void* key1, const void* key2) {
  return PStrCompare(static_cast<const TCodeValueItem*>(key1)->Code,
                     static_cast<const TCodeValueItem*>(key2)->Code);
}
