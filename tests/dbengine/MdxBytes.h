#pragma once
// An .MDX production index file made field by field as dBASE IV lays it out:
// the header page, the tag table at 544, one tag header page each from page 4.
// Only what the engine reads is filled; the tags hold no keys.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dbetest {

struct TagDef {
  const char* name;
  const char* expr;
  char type;
  uint16_t keyLength;
  uint8_t format;  // 0x08 descending, 0x40 unique
};

inline void PutLe(std::string& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; i++) b[at + i] = (char)(v >> (8 * i));
}

inline std::string MdxBytes(const std::vector<TagDef>& tags) {
  std::string b(2048 + 512 * tags.size(), '\0');
  b[0] = 2;
  memcpy(&b[4], "T", 1);
  PutLe(b, 20, 2, 2);
  PutLe(b, 22, 1024, 2);
  b[24] = 1;
  b[25] = 48;
  b[26] = 32;
  PutLe(b, 28, (uint32_t)tags.size(), 2);
  for (size_t i = 0; i < tags.size(); i++) {
    size_t at = 544 + 32 * i, page = 4 + i, h = page * 512;
    PutLe(b, at, (uint32_t)page, 4);
    memcpy(&b[at + 4], tags[i].name, strlen(tags[i].name));
    b[at + 15] = (char)tags[i].format;
    b[at + 19] = 2;
    b[at + 20] = tags[i].type;
    b[h + 8] = (char)tags[i].format;
    b[h + 9] = tags[i].type;
    PutLe(b, h + 12, tags[i].keyLength, 2);
    memcpy(&b[h + 24], tags[i].expr, strlen(tags[i].expr));
  }
  return b;
}

}  // namespace dbetest
