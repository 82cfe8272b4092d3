/*
 * Cuts hierarchical codes to their ancestors, tests whether one code falls under another, and
 * orders codes level by level. AcctCodeInMask only adds trimming and an empty check to
 * AcctCodeMatches, while CompareScetCodes feeds the cuts made by AcctCodeParent to
 * CompareCodePart.
 */
#include "core/AcctCode.h"

#include <algorithm>

#include "core/CoreInternal.h"
#include "core/Numbers.h"

using trw::PView;

int32_t AcctCodeLevelCount(const unsigned char* code) { return PStrCountChar(code, '/'); }

void AcctCodeParent(const unsigned char* code, int level, PStr& result) {
  auto s = PView(code);
  size_t end = 0;
  // For "10/2/3" and level 1 the separators found are at 2 and 4, leaving "10/2".
  for (int i = 0; i <= level && end != std::string_view::npos; ++i)
    end = s.find('/', i == 0 ? 0 : end + 1);
  trw::SetPStr(result, level < 0 ? std::string_view() : s.substr(0, end), kAcctCodeMax);
}

bool AcctCodeMatches(const unsigned char* code, const unsigned char* root) {
  auto c = PView(code), r = PView(root);
  // Without the separator test "101" would fall under "10".
  return c.substr(0, r.size()) == r && (c.size() == r.size() || c[r.size()] == '/');
}

bool AcctCodeInMask(const unsigned char* code, const unsigned char* mask) {
  PStr m;
  PStrTrim(mask, m);
  // An empty mask selects nothing.
  return m.Len() > 0 && AcctCodeMatches(code, m);
}

int CompareCodePart(const unsigned char* a, const unsigned char* b) {
  if (PView(a) == PView(b)) return 0;
  int32_t x = 0, y = 0;
  bool numA = PStrToLongInt(a, x), numB = PStrToLongInt(b, y);
  if (numA != numB) return numA ? -1 : 1;
  if (numA) {
    // These are the length bytes: "9" precedes "10".
    if (a[0] != b[0]) return a[0] < b[0] ? -1 : 1;
    return CompareInt(x, y);
  }
  return PStrCompare(a, b);
}

int CompareScetCodes(const unsigned char* a, const unsigned char* b) {
  int depth = std::max(AcctCodeLevelCount(a), AcctCodeLevelCount(b));
  for (int level = 0; level <= depth; ++level) {
    PStr cutA, cutB;
    AcctCodeParent(a, level, cutA);
    AcctCodeParent(b, level, cutB);
    if (int c = CompareCodePart(cutA, cutB)) return c;
  }
  return 0;
}
