#pragma once
// The find in files without its windows: which files a group names, how a
// file's bytes are matched, and the run over all of them that a worker thread
// drives. Texts are matched as code page 1251 bytes; DOS files are turned into
// 1251 first, and case is folded by the table the program hands over.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ffc {

// What to find, as the matcher reads it.
struct Query {
  std::string pattern;            // 1251 bytes
  bool ignoreCase = false;
  bool wildcards = false;         // "*" and "?", matched against the whole line
  bool wholeWord = false;
  const unsigned char* caseTable = nullptr;  // 256 upper-case bytes; nil: Latin letters only
};

// A place found in a file. A text file gives its line (1-based) and the line's
// bytes; a file read by its bytes gives line 0 and the bytes around the place.
struct Place {
  int32_t line = 0;
  size_t start = 0, end = 0;  // the bytes shown, in the file's own buffer
};

// Letters, digits and "_", "$", "%": the characters a name of the language is made of.
bool IsWordByte(unsigned char c);
// A NUL among the first bytes: a stored document, not a text.
bool LooksBinary(const unsigned char* data, size_t size);
// More DOS than Windows Cyrillic letters in the bytes.
bool LooksDos(const unsigned char* data, size_t size);
// Byte maps into 1251 upper case: from 1251 and from 866.
void BuildFoldTable(const unsigned char* caseTable, bool fromDos, bool fold, unsigned char out[256]);

class Matcher {
 public:
  explicit Matcher(const Query& query);
  bool Valid() const { return !key_.empty() || (query_.wildcards && !pieces_.empty()); }
  // The places in one file's bytes (read as DOS text when dos); at most limit.
  void Scan(const unsigned char* data, size_t size, bool dos, std::vector<Place>& out, size_t limit = 100000);
  // The line (already mapped) matches the wildcard pattern.
  bool LineMatches(const unsigned char* line, size_t size) const;

 private:
  bool Fits(const unsigned char* line, size_t size, size_t at, size_t length) const;
  Query query_;
  std::string folded_;                 // the pattern in mapped form
  std::vector<std::string> pieces_;    // the literal parts of a wildcard pattern
  bool anchoredStart_ = false, anchoredEnd_ = false;
  std::string key_;                    // what the fast search looks for
  unsigned char fromWin_[256], fromDos_[256];
  bool mapWin_ = false;                // the Windows map is not the identity
  std::vector<unsigned char> mapped_;  // the file mapped, when it has to be
};

// A text of a file the program read for the search, and where it lies there.
struct DocText {
  std::wstring location;
  std::string text;  // 1251
};
struct Document {
  std::wstring file;
  std::vector<DocText> texts;
};

// One group to search: folders (";" between), masks (";" between).
struct Target {
  std::wstring folders, masks;
  bool subfolders = false;
  int kind = 1;  // 1 Windows, 2 DOS, -1 either
  // Files the program read already: their texts are searched instead of bytes.
  const std::vector<Document>* documents = nullptr;
};

// Every file of the target, in folder order; stops early when stop is set.
void ListFiles(const Target& target, const std::atomic<bool>& stop, std::vector<std::wstring>& files);

// A place as the results pane lists it.
struct Hit {
  uint32_t file = 0;  // index into the run's file list
  int32_t line = 0;   // 0: found by the bytes
  std::wstring text;  // the line (or the bytes around the place), cut
  std::wstring location;  // a program-read file's place; empty for the others
};

// The whole run: every file read and matched; sink gets each file's places
// (the file's index and its hits) and may be called often. Files with at
// least one place and files read are counted.
struct RunCounts {
  uint32_t filesRead = 0, filesWithHits = 0, hits = 0;
};
void Run(const Target& target, const Query& query, const std::atomic<bool>& stop, std::vector<std::wstring>& files,
         const std::function<void(std::vector<Hit>&&, const RunCounts&)>& sink);

}  // namespace ffc
