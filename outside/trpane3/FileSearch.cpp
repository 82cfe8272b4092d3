// The find in files without its windows (see the header).
#include "outside/trpane3/FileSearch.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

namespace ffc {

namespace {

// 866 bytes as 1251 bytes; what 1251 lacks (the frame drawing) becomes 0x01,
// which no pattern holds.
const unsigned char* DosToWin() {
  // The table is filled on the first call and reused by the later ones; bytes below 0x80 are the
  // same in both code pages and map to themselves.
  static unsigned char table[256];
  static bool made = false;
  if (!made) {
    for (int b = 0; b < 256; ++b) {
      table[b] = static_cast<unsigned char>(b);
      if (b < 0x80) continue;
      char in = static_cast<char>(b), out = 0;
      wchar_t w = 0;
      BOOL lost = FALSE;
      // Set ahead of the conversion, so a byte that fails either step keeps 0x01 and a false match
      // on a lookalike letter is avoided.
      table[b] = 0x01;
      if (MultiByteToWideChar(866, 0, &in, 1, &w, 1) == 1 &&
          WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, &w, 1, &out, 1, nullptr, &lost) == 1 && !lost)
        table[b] = static_cast<unsigned char>(out);
    }
    made = true;
  }
  return table;
}

std::wstring Decode(const unsigned char* data, size_t size, bool dos) {
  // MultiByteToWideChar reports an error for a length of zero, so empty input is answered here.
  // Otherwise the first call measures and the second one fills the string.
  if (size == 0) return {};
  int n = MultiByteToWideChar(dos ? 866 : 1251, 0, reinterpret_cast<const char*>(data), int(size), nullptr, 0);
  std::wstring out(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(dos ? 866 : 1251, 0, reinterpret_cast<const char*>(data), int(size), out.data(), n);
  return out;
}

std::vector<std::wstring> Split(const std::wstring& list) {
  std::vector<std::wstring> parts;
  size_t from = 0;
  while (from <= list.size()) {
    size_t to = list.find(L';', from);
    if (to == std::wstring::npos) to = list.size();
    std::wstring part = list.substr(from, to - from);
    while (!part.empty() && part.front() == L' ') part.erase(part.begin());
    while (!part.empty() && (part.back() == L' ' || part.back() == L'\\')) part.pop_back();
    if (!part.empty()) parts.push_back(part);
    from = to + 1;
  }
  return parts;
}

bool NameBefore(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; }
bool SameName(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

using FileList = std::vector<std::pair<std::wstring, uint64_t>>;  // name and size
void ListAll(const Target& target, const std::atomic<bool>& stop, FileList& files);

// Gives the key for the set of visited folders, so that two spellings of a path differing only in
// case count as one folder.
std::wstring UpperPath(std::wstring s) {
  if (!s.empty()) CharUpperBuffW(s.data(), DWORD(s.size()));
  return s;
}

void ListFolder(const std::wstring& folder, const std::vector<std::wstring>& masks, bool subfolders,
                const std::atomic<bool>& stop, std::set<std::wstring>& seen, FileList& files) {
  // A folder named twice, or named both by itself and below another one, is listed only the first
  // time. The set is shared by the whole recursion and by all folders of the target.
  if (stop || !seen.insert(UpperPath(folder)).second) return;
  WIN32_FIND_DATAW fd;
  FileList here;
  for (const std::wstring& mask : masks) {
    HANDLE h = FindFirstFileExW((folder + L"\\" + mask).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A mask that matches nothing, or a folder that can't be opened, ends only this mask; the
    // others are still tried.
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        here.emplace_back(fd.cFileName, (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // By name, as the user reads them; the file systems give any order.
  std::sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
  // A file may fit two masks, as "a1.txt" fits both "*.txt" and "a*". unique removes only
  // neighbours, so the sort above has to use the same case-blind comparison.
  here.erase(std::unique(here.begin(), here.end(), [](const auto& a, const auto& b) { return SameName(a.first, b.first); }),
             here.end());
  for (const auto& [name, size] : here) files.emplace_back(folder + L"\\" + name, size);
  if (!subfolders) return;
  std::vector<std::wstring> below;
  // Folders need a second search with "*", because the file masks would hide those whose names
  // don't fit. The limit to directories is only a hint to the file system, hence the attribute
  // test in the loop.
  HANDLE h = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchLimitToDirectories,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    // Junctions and directory links are not followed: one that points back to a parent would give
    // ever longer paths, which the set of seen paths would not recognise as the same folder.
    if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && wcscmp(fd.cFileName, L".") != 0 &&
        wcscmp(fd.cFileName, L"..") != 0 && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      below.push_back(folder + L"\\" + fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  // The search handle is closed before going down, so deep trees don't hold one open per level.
  // Files of a folder come before those of its subfolders, and the subfolders follow by name.
  std::sort(below.begin(), below.end(), NameBefore);
  for (const std::wstring& f : below) ListFolder(f, masks, true, stop, seen, files);
}

// A file's bytes, read whole into a buffer that grows and is kept between
// files. The size the listing gave saves asking the system again (a round trip
// to the server under Wine); a file that grew since is read on to its end.
class FileReader {
 public:
  // On success data points into the reader's own buffer and holds until the next Read, which may
  // overwrite or replace it. A false result means the file is to be skipped.
  bool Read(const std::wstring& name, uint64_t expected, const unsigned char*& data, size_t& size) {
    if (expected >= uint64_t(kMaxFile)) return false;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // One byte more than expected is asked for, so that an unchanged file ends in a short read and
    // needs no second call. With 100 expected, 101 are wanted and 100 arrive; if the file has
    // grown to 150, 101 arrive, 202 are wanted next and the remaining 49 end the loop.
    size_t got = 0, want = size_t(expected) + 1;
    bool ok = Reserve(want);
    while (ok) {
      DWORD read = 0;
      if (!ReadFile(h, buffer_.get() + got, DWORD(want - got), &read, nullptr)) ok = false;
      got += read;
      if (!ok || read == 0 || got < want) break;  // a short read is the end
      want = got * 2;
      // A file that grows so far that the doubled size passes kMaxFile is given up as a whole
      // rather than searched in part.
      ok = want <= size_t(kMaxFile) && Reserve(want);
    }
    CloseHandle(h);
    data = buffer_.get();
    size = got;
    return ok;
  }

 private:
  // Grows to at least double the old capacity and copies the old bytes, since Read calls it again
  // in the middle of a file. When memory runs out it returns false and leaves the old buffer in
  // place.
  bool Reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[std::max(bytes, capacity_ * 2)]);
    if (!bigger) return false;
    if (capacity_) std::memcpy(bigger.get(), buffer_.get(), capacity_);
    capacity_ = std::max(bytes, capacity_ * 2);
    buffer_ = std::move(bigger);
    return true;
  }
  static constexpr int64_t kMaxFile = int64_t(512) << 20;  // a larger file is no text to search
  std::unique_ptr<unsigned char[]> buffer_;
  size_t capacity_ = 0;
};

constexpr size_t kShownMax = 300;     // characters of a line the pane shows
constexpr size_t kAroundBytes = 40;   // bytes shown on each side of a place in a stored document

void ListAll(const Target& target, const std::atomic<bool>& stop, FileList& files) {
  // An empty mask list means all files. An empty folder list, by contrast, gives no files at all.
  std::vector<std::wstring> masks = Split(target.masks);
  if (masks.empty()) masks.push_back(L"*");
  std::set<std::wstring> seen;
  for (const std::wstring& folder : Split(target.folders)) ListFolder(folder, masks, target.subfolders, stop, seen, files);
}

}  // namespace

// Expects bytes already in 1251, where 0xC0 and up are the Russian letters, and 0xA8 and 0xB8 are
// the capital and small Ё that lie outside that range.
bool IsWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' ||
         c == '%' || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool LooksBinary(const unsigned char* data, size_t size) {
  return std::memchr(data, 0, std::min<size_t>(size, 8192)) != nullptr;
}

// Counts only bytes that are letters in one code page and not in the other. 0xE0 to 0xEF are
// Russian letters in both and count for neither side; a tie, such as plain ASCII, is taken as
// Windows.
bool LooksDos(const unsigned char* data, size_t size) {
  size_t dos = 0, win = 0, n = std::min<size_t>(size, 65536);
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = data[i];
    if (c >= 0x80 && c <= 0xAF) ++dos;
    else if ((c >= 0xC0 && c <= 0xDF) || c >= 0xF0) ++win;
  }
  return dos > win;
}

// The order matters: the byte is turned into 1251 first, because caseTable is indexed by 1251
// bytes. With no table only Latin letters fold, so "a" (0x61) becomes 0x41 and Cyrillic keeps its
// case.
void BuildFoldTable(const unsigned char* caseTable, bool fromDos, bool fold, unsigned char out[256]) {
  const unsigned char* dos = DosToWin();
  for (int b = 0; b < 256; ++b) {
    unsigned char c = fromDos ? dos[b] : static_cast<unsigned char>(b);
    if (fold) c = caseTable ? caseTable[c] : (c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c);
    out[b] = c;
  }
}

// The pattern goes through the same map as the text will, so that matching is a plain comparison
// of bytes. For wildcards it is cut at "*": "a*b?c*" gives the pieces "a" and "b?c", anchored at
// the start but not at the end.
Matcher::Matcher(const Query& query) : query_(query) {
  BuildFoldTable(query.caseTable, false, query.ignoreCase, fromWin_);
  BuildFoldTable(query.caseTable, true, query.ignoreCase, fromDos_);
  mapWin_ = query.ignoreCase;
  for (unsigned char c : query.pattern) folded_.push_back(static_cast<char>(fromWin_[c]));
  if (!query.wildcards) {
    key_ = folded_;
    return;
  }
  anchoredStart_ = !folded_.empty() && folded_.front() != '*';
  anchoredEnd_ = !folded_.empty() && folded_.back() != '*';
  size_t from = 0;
  while (from <= folded_.size()) {
    size_t to = folded_.find('*', from);
    if (to == std::string::npos) to = folded_.size();
    if (to > from) pieces_.push_back(folded_.substr(from, to - from));
    from = to + 1;
  }
  // The fast search looks for the longest run without "?".
  for (const std::string& piece : pieces_) {
    size_t at = 0;
    while (at < piece.size()) {
      size_t q = piece.find('?', at);
      if (q == std::string::npos) q = piece.size();
      // Only a strictly longer run replaces the key, so the first of equal ones stays. Any line
      // that matches the pattern must contain this run, which lets Scan skip the lines without it.
      if (q - at > key_.size()) key_ = piece.substr(at, q - at);
      at = q + 1;
    }
  }
}

// The bytes at the place stand as whole words where their edges are word characters.
bool Matcher::Fits(const unsigned char* line, size_t size, size_t at, size_t length) const {
  if (!query_.wholeWord || length == 0) return true;
  // An edge is tested only if the byte there is a word character. "sum" is refused in "sum1",
  // while "sum(" is accepted in "sum(1", as the bracket ends the word by itself.
  if (IsWordByte(line[at]) && at > 0 && IsWordByte(line[at - 1])) return false;
  if (IsWordByte(line[at + length - 1]) && at + length < size && IsWordByte(line[at + length])) return false;
  return true;
}

bool Matcher::LineMatches(const unsigned char* line, size_t size) const {
  // "?" stands for any one byte. The whole word rule is applied to each piece on its own, not to
  // the line as a whole.
  auto at = [&](size_t pos, const std::string& piece) {
    if (pos + piece.size() > size) return false;
    for (size_t i = 0; i < piece.size(); ++i)
      if (piece[i] != '?' && static_cast<unsigned char>(piece[i]) != line[pos + i]) return false;
    return Fits(line, size, pos, piece.size());
  };
  if (pieces_.empty()) return !anchoredStart_ || size == 0;
  size_t pos = 0;
  for (size_t i = 0; i < pieces_.size(); ++i) {
    const std::string& piece = pieces_[i];
    bool first = i == 0, last = i + 1 == pieces_.size();
    if (last && anchoredEnd_) {
      // The last piece has to end the line without overlapping what the earlier ones took: "ab*bc"
      // fails on "abc", where pos is 2 but the piece would start at 1. The length is tested first
      // because the subtraction is unsigned.
      if (size < piece.size() || size - piece.size() < pos) return false;
      size_t end = size - piece.size();
      // A pattern without "*" is a single piece tied at both ends, so it must cover the line
      // exactly.
      if (first && anchoredStart_ && end != 0) return false;
      if (!at(end, piece)) return false;
      pos = size;
      continue;
    }
    if (first && anchoredStart_) {
      if (!at(0, piece)) return false;
      pos = piece.size();
      continue;
    }
    // The leftmost place of a middle part leaves the most room to the rest.
    size_t p = pos;
    while (p + piece.size() <= size && !at(p, piece)) ++p;
    if (p + piece.size() > size) return false;
    pos = p + piece.size();
  }
  return true;
}

// Looks for key_ with memchr and memcmp, and does the costlier work on lines or word edges only
// where the key is found. Places are appended to out, and limit counts what out held before as
// well.
void Matcher::Scan(const unsigned char* data, size_t size, bool dos, std::vector<Place>& out, size_t limit) {
  if (!Valid() || key_.empty() || size < key_.size()) return;
  const unsigned char* text = data;
  if (dos || mapWin_) {
    // The map turns one byte into one byte, so offsets in the mapped copy are also offsets in
    // data. Callers can therefore show the file's own bytes in their original case.
    const unsigned char* map = dos ? fromDos_ : fromWin_;
    if (mapped_.size() < size) mapped_.resize(size);
    for (size_t i = 0; i < size; ++i) mapped_[i] = map[data[i]];
    text = mapped_.data();
  }
  const bool binary = LooksBinary(data, size);
  const unsigned char* key = reinterpret_cast<const unsigned char*>(key_.data());
  const size_t n = key_.size();
  const unsigned char* end = text + size;
  const unsigned char* p = text;
  const unsigned char* counted = text;  // lines are counted up to here
  int32_t line = 1;
  while (out.size() < limit && size_t(end - p) >= n) {
    // Only starts where the whole key still fits are searched, so the memcmp below can't read past
    // the end; the loop condition keeps this length at 1 or more.
    p = static_cast<const unsigned char*>(std::memchr(p, key[0], size_t(end - p) - n + 1));
    if (!p) break;
    if (n > 1 && std::memcmp(p + 1, key + 1, n - 1) != 0) {
      ++p;
      continue;
    }
    if (binary) {
      if (Fits(text, size, size_t(p - text), n)) {
        size_t at = size_t(p - text);
        // Forty bytes on each side, cut at the ends of the file: a key of 5 bytes at offset 10 in
        // a large file shows bytes 0 up to 55. The search goes on after the key, so places don't
        // overlap in it.
        out.push_back(Place{0, at > kAroundBytes ? at - kAroundBytes : 0, std::min(size, at + n + kAroundBytes)});
        p += n;
      } else {
        ++p;
      }
      continue;
    }
    const unsigned char* start = p;
    while (start > counted && start[-1] != '\n') --start;
    line += int32_t(std::count(counted, start, '\n'));
    counted = start;
    const unsigned char* stop = static_cast<const unsigned char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!stop) stop = end;
    const unsigned char* shown = stop;
    // The "\r" of a DOS line end is left out, or a pattern tied to the end of the line would fail
    // on it.
    if (shown > start && shown[-1] == '\r') --shown;
    bool ok = query_.wildcards ? LineMatches(start, size_t(shown - start))
                               : Fits(start, size_t(shown - start), size_t(p - start), n);
    if (ok) {
      out.push_back(Place{line, size_t(start - text), size_t(shown - text)});
      p = stop;  // one place per line
    } else {
      // The same line may still match further on: as a whole word, "sum" fails at the start of
      // "sum1 sum" but fits at its end.
      ++p;
    }
  }
}

// Names are added to what files already holds; nothing is cleared here, unlike in Run.
void ListFiles(const Target& target, const std::atomic<bool>& stop, std::vector<std::wstring>& files) {
  FileList all;
  ListAll(target, stop, all);
  for (auto& f : all) files.push_back(std::move(f.first));
}

namespace {
// The texts the program read: each is matched as one line of its own.
void RunDocuments(const std::vector<Document>& documents, const Query& query, const std::atomic<bool>& stop,
                  std::vector<std::wstring>& files, const std::function<void(std::vector<Hit>&&, const RunCounts&)>& sink) {
  files.clear();
  // All names are listed in document order, so the index of a document serves as the file index of
  // its hits.
  for (const Document& d : documents) files.push_back(d.file);
  Matcher matcher(query);
  RunCounts counts;
  std::vector<Hit> batch;
  std::vector<Place> places;
  for (uint32_t i = 0; i < documents.size() && !stop && matcher.Valid(); ++i) {
    ++counts.filesRead;
    bool any = false;
    for (const DocText& t : documents[i].texts) {
      places.clear();
      // A limit of 1 gives one hit per text at most. The hit shows the beginning of the text, not
      // the surroundings of the match, and location tells where the text lies.
      matcher.Scan(reinterpret_cast<const unsigned char*>(t.text.data()), t.text.size(), false, places, 1);
      if (places.empty()) continue;
      any = true;
      Hit hit;
      hit.file = i;
      hit.location = t.location;
      hit.text = Decode(reinterpret_cast<const unsigned char*>(t.text.data()), std::min(t.text.size(), kShownMax), false);
      for (wchar_t& c : hit.text)
        if (c < L' ') c = L' ';
      batch.push_back(std::move(hit));
      ++counts.hits;
    }
    if (any) ++counts.filesWithHits;
  }
  sink(std::move(batch), counts);
}
}  // namespace

// Lists all files first, then reads and scans them one at a time on the calling thread. stop is
// looked at between files, so a scan under way is finished before the run ends.
void Run(const Target& target, const Query& query, const std::atomic<bool>& stop, std::vector<std::wstring>& files,
         const std::function<void(std::vector<Hit>&&, const RunCounts&)>& sink) {
  if (target.documents) {
    RunDocuments(*target.documents, query, stop, files, sink);
    return;
  }
  FileList listed;
  ListAll(target, stop, listed);
  files.clear();
  files.reserve(listed.size());
  // Every listed name goes in, also those that can't be read later, because a hit refers to its
  // file by its index in this list.
  for (const auto& f : listed) files.push_back(f.first);
  Matcher matcher(query);
  FileReader reader;
  RunCounts counts;
  std::vector<Hit> batch;
  std::vector<Place> places;
  DWORD lastSent = GetTickCount();
  for (uint32_t i = 0; i < files.size() && !stop && matcher.Valid(); ++i) {
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!reader.Read(files[i], listed[i].second, data, size)) continue;
    ++counts.filesRead;
    bool dos = target.kind == 2 || (target.kind == -1 && LooksDos(data, size));
    places.clear();
    matcher.Scan(data, size, dos, places);
    if (!places.empty()) ++counts.filesWithHits;
    for (const Place& place : places) {
      Hit hit;
      hit.file = i;
      hit.line = place.line;
      // Twice the shown length is decoded, as the indent is removed afterwards: a line indented by
      // 100 characters can still fill all 300. The later cut to kShownMax brings the text back to
      // size.
      hit.text = Decode(data + place.start, std::min(place.end - place.start, kShownMax * 2), dos);
      if (place.line == 0)
        for (wchar_t& c : hit.text)
          if (c < L' ') c = L' ';
      size_t lead = hit.text.find_first_not_of(L" \t");
      hit.text.erase(0, lead == std::wstring::npos ? hit.text.size() : lead);
      if (hit.text.size() > kShownMax) hit.text.resize(kShownMax);
      batch.push_back(std::move(hit));
    }
    counts.hits += uint32_t(places.size());
    // The pane hears of progress often enough to look alive, seldom enough to stay cheap.
    DWORD now = GetTickCount();
    // The difference of unsigned ticks stays right when GetTickCount wraps to zero.
    if (batch.size() >= 4096 || now - lastSent >= 100) {
      sink(std::move(batch), counts);
      // A moved-from vector has no promised content, so it is emptied before being used again.
      batch.clear();
      lastSent = now;
    }
  }
  // Sent even when the batch is empty or the run was stopped, so the receiver gets the final
  // counts.
  sink(std::move(batch), counts);
}

}  // namespace ffc
