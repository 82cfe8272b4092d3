#pragma once
// A large text file read a page at a time: one pass finds where the lines start,
// then only the lines asked for are read. The file stays on disk.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace logview {

class LogPager {
 public:
  LogPager() = default;
  LogPager(const LogPager&) = delete;
  LogPager& operator=(const LogPager&) = delete;
  ~LogPager() { Close(); }

  // codePage: 1251, or 866 for a DOS log. False when the file cannot be read.
  bool Open(const std::wstring& name, UINT codePage);
  void Close();
  int64_t LineCount() const { return static_cast<int64_t>(starts_.size()); }
  // The line without its break; a very long line is cut at kMaxLineBytes.
  std::wstring Line(int64_t index);
  static constexpr size_t kMaxLineBytes = 4096;

 private:
  bool Read(uint64_t at, size_t size, std::string& out);
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
  UINT codePage_ = 1251;
  std::vector<uint64_t> starts_;   // where each line begins
  std::string cache_;              // a block around the lines read last
  uint64_t cacheAt_ = 0;
};

}  // namespace logview
