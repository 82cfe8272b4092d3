#pragma once
// Colouring a line through the program's callback, shared by the control and the
// settings dialog's sample.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/tredit3/tredit3.h"

namespace tre {

// Whether a line coloured as `cls` (first n characters) ends inside a block
// comment: the callback marks the comments, the comment's own text says where a
// block comment opens and closes.
inline bool EndsInComment(const std::wstring& s, const std::vector<uint16_t>& cls, size_t n, bool inside) {
  auto comment = [&](size_t i) { return i < n && cls[i] == kEdClsComment; };
  for (size_t i = 0; i < n;) {
    if (!comment(i)) {
      inside = false, ++i;
    } else if (inside) {
      if (s[i] == L'*' && comment(i + 1) && s[i + 1] == L'/') inside = false, i += 2;
      else ++i;
    } else if (s[i] == L'/' && comment(i + 1) && s[i + 1] == L'*') {
      inside = true, i += 2;
    } else if (s[i] == L'/' && comment(i + 1) && s[i + 1] == L'/') {
      return false;
    } else {
      ++i;
    }
  }
  return inside;
}

// The classes of a line's characters; the first `limit` go to the callback, the
// rest are plain text. `inside`: in, the state before the line; out, after it.
inline std::vector<uint16_t> ColourLineWith(const EdColourRecord& colouring, const std::wstring& s,
                                            size_t limit, bool& inside) {
  std::vector<uint16_t> cls(s.size(), kEdClsText);
  if (!colouring.callback) return cls;
  size_t n = std::min(s.size(), limit);
  std::wstring buf(s, 0, n);
  colouring.callback(colouring.context, buf.data(), inside ? kEdCommentFlag : 0);
  for (size_t i = 0; i < n; ++i) cls[i] = static_cast<uint16_t>(buf[i]);
  inside = EndsInComment(s, cls, n, inside);
  return cls;
}

}  // namespace tre
