// Numbered string lists shared with the program, and CSV lines over them.
#include <windows.h>
#include <map>
#include <cstdlib>
#include <cstring>
#include "outside/trw8evp/EnvInternal.h"

namespace evp {

// Holds string lists in one map under whole numbers, and turns a list into a CSV line and back.
// The calls reach their list through List(), which makes an empty one at first use, so an unknown
// number reads as a list of size 0 and not as an error. Filling and parsing replace what the list
// held.
static std::map<int, std::vector<std::string>>& Lists() {
  static std::map<int, std::vector<std::string>> lists;
  return lists;
}

// The reference stays good when other lists are added, since a map does not move its elements.
std::vector<std::string>& List(int number) { return Lists()[number]; }

}  // namespace evp

using evp::List;

TRW8EVP_API int TRW8EVP_CALL envSLGetSize(int list) {
  return evp::Guarded<int>(0, [&]() -> int { return (int)List(list).size(); });
}

// The pointer leads into the list itself: it holds only until the item is replaced or the list is
// cleared, refilled or appended to. Copy the text to keep it longer.
TRW8EVP_API const char* TRW8EVP_CALL envSLGetItem(int list, int index) {
  return evp::Guarded<const char*>(nullptr, [&]() -> const char* {
    auto& items = List(list);
    if (index < 0 || index >= (int)items.size()) return nullptr;
    return items[index].c_str();
  });
}

TRW8EVP_API void TRW8EVP_CALL envSLClear(int list) {
  evp::Guarded([&] { List(list).clear(); });
}

TRW8EVP_API void TRW8EVP_CALL envSLAppendItem(int list, const char* text) {
  evp::Guarded([&] {
    List(list).push_back(evp::TextOrEmpty(text));
  });
}

// Replaces existing items only; an index equal to the size is refused, so a list grows through
// envSLAppendItem.
TRW8EVP_API BOOL TRW8EVP_CALL envSLPutItem(int list, int index, const char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto& items = List(list);
    if (index < 0 || index >= (int)items.size()) return FALSE;
    items[index] = evp::TextOrEmpty(text);
    return TRUE;
  });
}

// Splits without quotes or trimming: "a,,b," gives "a", "", "b" and "". Null or empty text leaves
// no items at all. The text must not point into the same list, which is cleared before the text is
// read.
TRW8EVP_API void TRW8EVP_CALL envSLFill(int list, const char* text, char separator) {
  evp::Guarded([&] {
    auto& items = List(list);
    items.clear();
    if (!text || !*text) return;
    std::string part;
    for (const char* p = text;; ++p) {
      // The closing zero ends a part just as a separator does, so the last part is stored before
      // the loop stops.
      if (*p == separator || *p == 0) {
        items.push_back(part);
        part.clear();
        if (*p == 0) break;
      } else {
        part += *p;
      }
    }
  });
}

// Quotes count only at the start of a field: a,"b ""c""", gives a, then b "c", then an empty
// field. An empty line gives one empty field, unlike envSLFill. On FALSE for an open quote, the
// fields read before it stay in the list.
TRW8EVP_API BOOL TRW8EVP_CALL envParseCSVLine(const char* line, char separator, int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto& items = List(list);
    items.clear();
    if (!line) return FALSE;
    std::string field;
    const char* p = line;
    for (;;) {
      field.clear();
      if (*p == '"') {
        ++p;
        for (;;) {
          if (*p == 0) return FALSE;  // unterminated quote
          if (*p == '"') {
            if (p[1] == '"') { field += '"'; p += 2; continue; }
            ++p;
            break;
          }
          field += *p++;
        }
        // Text after the closing quote up to the separator belongs to the field.
        while (*p && *p != separator) field += *p++;
      } else {
        while (*p && *p != separator) field += *p++;
      }
      items.push_back(field);
      if (*p == 0) break;
      ++p;  // separator: a field follows, empty at the end of the line
    }
    return TRUE;
  });
}

static bool NeedsQuotes(const std::string& field, char separator) {
  // An empty field goes out bare; front() and back() below need at least one character.
  if (field.empty()) return false;
  if (field.front() == ' ' || field.back() == ' ') return true;
  return field.find_first_of(std::string("\"\r\n") + separator) != std::string::npos;
}

// Quotes only the fields that need it and doubles the quotes inside them, which envParseCSVLine
// undoes. The caller owns the result and gives it back through envFreeCSVLine; it is null when
// memory runs out.
TRW8EVP_API char* TRW8EVP_CALL envMergeCSVLine(int list, char separator) {
  return evp::Guarded<char*>(nullptr, [&]() -> char* {
    std::string line;
    const auto& items = List(list);
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) line += separator;
      if (!NeedsQuotes(items[i], separator)) { line += items[i]; continue; }
      line += '"';
      for (char c : items[i]) {
        if (c == '"') line += '"';
        line += c;
      }
      line += '"';
    }
    char* out = (char*)std::malloc(line.size() + 1);
    if (out) std::memcpy(out, line.c_str(), line.size() + 1);
    return out;
  });
}

TRW8EVP_API void TRW8EVP_CALL envFreeCSVLine(char* line) {
  evp::Guarded([&] { std::free(line); });
}
