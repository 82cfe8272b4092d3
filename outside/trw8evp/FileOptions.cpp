// File options kept per folder: a kind, a key, an options word and a prefix for
// each file, in "_METAINF.XML" of the folder, cached until invalidated.
#include <windows.h>
#include <commdlg.h>
#include <map>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "outside/trw8evp/EnvInternal.h"

namespace {
// One file element of the folder's XML. Kind and key together identify an entry, the key without
// regard to case; options is a set of bits.
struct FileOption {
  int kind;
  std::string key;
  uint32_t options;
  std::string prefix;
};
using OptionList = std::vector<FileOption>;

std::map<std::string, OptionList> gCache;  // by upper-cased folder

using evp::Upper;

// The separator is added only when the folder does not end in one. An empty folder gives the bare
// name, which Windows resolves against the current directory.
std::string OptionsFile(const std::string& folder) {
  std::string f = folder;
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f + "_METAINF.XML";
}

// Besides keeping the XML valid, this protects the simple search in ReadFile and Attr: a stored
// value can contain neither a quote nor the "/>" that ends an element.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Decodes in a single pass and does not look again at what it has produced. The text &amp;lt;
// becomes &lt; and not a bare <, which makes this the exact reverse of Escape. An unknown entity
// is kept as it stands.
std::string Unescape(const std::string& s) {
  static const struct { const char* entity; char c; } kEntities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& e : kEntities) {
      if (s.compare(i, strlen(e.entity), e.entity) == 0) {
        out += e.c;
        i += strlen(e.entity);
        done = true;
        break;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// The leading space in the search text keeps a name from matching the tail of a longer one. A
// missing attribute reads as empty, which ReadFile then turns into 0 for the numbers.
std::string Attr(const std::string& element, const char* name) {
  std::string key = std::string(" ") + name + "=\"";
  size_t at = element.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  size_t end = element.find('"', at);
  return end == std::string::npos ? "" : Unescape(element.substr(at, end - at));
}

// A plain text search, not an XML parser: it understands the form that WriteFile produces. A file
// that cannot be opened gives an empty list, the normal state of a folder without options.
OptionList ReadFile(const std::string& folder) {
  OptionList list;
  FILE* f = std::fopen(OptionsFile(folder).c_str(), "rb");
  if (!f) return list;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  for (size_t at = 0; (at = text.find("<file ", at)) != std::string::npos;) {
    size_t end = text.find("/>", at);
    // An element without its end stops the reading; the entries before it are kept.
    if (end == std::string::npos) break;
    std::string element = text.substr(at, end - at);
    list.push_back({std::atoi(Attr(element, "kind").c_str()), Attr(element, "key"),
                    (uint32_t)std::strtoul(Attr(element, "options").c_str(), nullptr, 10),
                    Attr(element, "prefix")});
    at = end;
  }
  return list;
}

bool WriteFile(const std::string& folder, const OptionList& list) {
  std::string text = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<fileoptions>\r\n";
  for (const auto& o : list) {
    char num[48];
    // The fragment closes the kind attribute and opens the next one. Kind 2 with options 5 gives
    // 2" options="5, and the quotes around it come from the line below.
    std::snprintf(num, sizeof num, "%d\" options=\"%lu", o.kind, (unsigned long)o.options);
    text += " <file kind=\"" + std::string(num) + "\" key=\"" + Escape(o.key) + "\" prefix=\"" +
            Escape(o.prefix) + "\"/>\r\n";
  }
  text += "</fileoptions>\r\n";
  // Written beside the old file and put in its place only when whole.
  std::string name = OptionsFile(folder), temp = name + ".new";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that it runs even after a failed write. Its result counts too, since
  // buffered data may reach the disk only here.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

// Gives the cached list, reading the file on first use. An empty list is cached as well, so a file
// that appears later is noticed only after envInvalidateFileOptions. The reference stays valid
// until that call clears the map.
OptionList& Options(const std::string& folder) {
  std::string key = Upper(folder);
  auto it = gCache.find(key);
  if (it == gCache.end()) it = gCache.emplace(key, ReadFile(folder)).first;
  return it->second;
}

// The pointer leads into the list and lasts only until the list grows or goes away.
FileOption* Find(OptionList& list, int kind, const std::string& key) {
  std::string k = Upper(key);
  for (auto& o : list)
    if (o.kind == kind && Upper(o.key) == k) return &o;
  return nullptr;
}
}  // namespace

// Answers FALSE when the pair of kind and key has no entry, and then leaves the outputs untouched.
TRW8EVP_API BOOL TRW8EVP_CALL envGetFileOptions(int kind, uint32_t* options, const char* key,
                                                const char* folder, char* prefix) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!key || !folder) return FALSE;
    FileOption* o = Find(Options(folder), kind, key);
    if (!o) return FALSE;
    if (options) *options = o->options;
    evp::PutText(prefix, o->prefix);
    return TRUE;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envSetFileOptions(int kind, uint32_t options, const char* key,
                                                const char* folder, const char* prefix) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!key || !*key || !folder) return FALSE;
    // The change is made on a copy. The cache takes it over only after the file has been written,
    // so a failed write leaves both as they were.
    OptionList list = Options(folder);
    FileOption* o = Find(list, kind, key);
    if (o) {
      o->options = options;
      o->prefix = evp::TextOrEmpty(prefix);
    } else {
      list.push_back({kind, key, options, evp::TextOrEmpty(prefix)});
    }
    if (!WriteFile(folder, list)) return FALSE;
    Options(folder) = list;
    return TRUE;
  });
}

// Appends each prefix once to the numbered list, ignoring case. The first spelling wins: Lib
// followed by LIB adds only Lib.
TRW8EVP_API BOOL TRW8EVP_CALL envGetAllFileOptPrefixes(const char* folder, int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!folder) return FALSE;
    std::set<std::string> seen;
    auto& items = evp::List(list);
    for (const auto& o : Options(folder))
      if (!o.prefix.empty() && seen.insert(Upper(o.prefix)).second) items.push_back(o.prefix);
    return TRUE;
  });
}

// One common bit with the mask is enough: options 6 match mask 2 but not mask 1, and a zero mask
// selects nothing.
TRW8EVP_API BOOL TRW8EVP_CALL envSelectFilesByOpt(int kind, uint32_t mask, int, const char* folder,
                                                  int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!folder) return FALSE;
    auto& items = evp::List(list);
    for (const auto& o : Options(folder))
      if (o.kind == kind && (o.options & mask)) items.push_back(o.key);
    return TRUE;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envSelectFileGroup(HWND owner, int kind, const char* folder, int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // A filter list ends with two zeros; the second is the terminator of the literal itself.
    static const char kLibraries[] = "*.TRL\0*.TRL\0", kSources[] = "*.SRC\0*.SRC\0", kAll[] = "*.*\0*.*\0";
    std::vector<char> names(32768, 0);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kind == 1 ? kLibraries : kind == 2 ? kSources : kAll;
    ofn.lpstrFile = names.data();
    ofn.nMaxFile = (DWORD)names.size();
    ofn.lpstrInitialDir = folder;
    // OFN_NOCHANGEDIR keeps browsing from changing the current directory, on which relative paths
    // in the process depend.
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return FALSE;
    auto& items = evp::List(list);
    // One file: its full name. Several: the folder, then the names, zero between.
    std::string first = names.data();
    // The buffer started out zeroed, so after a single name the next byte is zero. With C:\Lib,
    // a.TRL and b.TRL in the buffer, the loop adds C:\Lib\a.TRL and C:\Lib\b.TRL.
    const char* p = names.data() + first.size() + 1;
    if (!*p) {
      items.push_back(first);
      return TRUE;
    }
    for (; *p; p += strlen(p) + 1) items.push_back(first + "\\" + p);
    return TRUE;
  });
}

// The next access to any folder reads its file again. References obtained from Options die here.
TRW8EVP_API void TRW8EVP_CALL envInvalidateFileOptions() {
  evp::Guarded([&] { gCache.clear(); });
}
