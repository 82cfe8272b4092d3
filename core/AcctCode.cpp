#include "core/AcctCode.h"

#include "core/CoreInternal.h"

using trw::PView;

int32_t AcctCodeLevelCount(const unsigned char* code) { return PStrCountChar(code, '/'); }

void AcctCodeParent(const unsigned char* code, int level, PStr& result) {
  auto s = PView(code);
  size_t end = 0;
  for (int i = 0; i <= level && end != std::string_view::npos; ++i)
    end = s.find('/', i == 0 ? 0 : end + 1);
  trw::SetPStr(result, level < 0 ? std::string_view() : s.substr(0, end), kAcctCodeMax);
}

bool AcctCodeMatches(const unsigned char* code, const unsigned char* root) {
  auto c = PView(code), r = PView(root);
  return c.substr(0, r.size()) == r && (c.size() == r.size() || c[r.size()] == '/');
}

bool AcctCodeInMask(const unsigned char* code, const unsigned char* mask) {
  PStr m;
  PStrTrim(mask, m);
  return m.Len() > 0 && AcctCodeMatches(code, m);
}
