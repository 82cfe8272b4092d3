/*
 * Finds the lines of a file once and then decodes single lines on demand. Open walks the file
 * through Read and leaves each line's byte offset in starts_; Line takes two neighbouring offsets,
 * refills cache_ when it does not cover them, and converts the bytes with codePage_. After Close
 * or a failed Open starts_ is empty, so every index is out of range and Line answers an empty
 * text. Text appended after Open is not seen, because size_ is fixed there.
 */
#include "outside/trlogview/LogPager.h"

#include <algorithm>
#include <cstring>

namespace logview {

namespace {
constexpr size_t kChunk = 1 << 20;         // bytes read at once while indexing
constexpr size_t kCacheBlock = 256 << 10;  // bytes kept for paging
}  // namespace

bool LogPager::Open(const std::wstring& name, UINT codePage) {
  Close();
  codePage_ = codePage;
  // Sharing write and delete lets the program that writes the log go on writing, renaming or
  // deleting it.
  file_ = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size{};
  if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size)) return Close(), false;
  size_ = static_cast<uint64_t>(size.QuadPart);
  // The first line begins at 0 without a break before it, so an empty file counts as one empty
  // line.
  starts_.assign(1, 0);
  std::string chunk;
  for (uint64_t at = 0; at < size_; at += kChunk) {
    if (!Read(at, static_cast<size_t>(std::min<uint64_t>(kChunk, size_ - at)), chunk)) return Close(), false;
    for (const char* p = chunk.data(), *end = p + chunk.size();
         (p = static_cast<const char*>(memchr(p, '\n', end - p))) != nullptr; ++p)
      starts_.push_back(at + (p - chunk.data()) + 1);
  }
  // For "a\nb\n" the offsets are 0, 2, 4 and the size is 4, so the 4 is dropped and two lines
  // remain.
  if (starts_.size() > 1 && starts_.back() == size_) starts_.pop_back();   // the final break ends the last line
  return true;
}

void LogPager::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  starts_.clear();
  cache_.clear();
  size_ = 0;
}

// Succeeds with a shorter out when the file ends early, so callers must go by out.size().
bool LogPager::Read(uint64_t at, size_t size, std::string& out) {
  out.resize(size);
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(at);
  DWORD got = 0;
  if (!SetFilePointerEx(file_, pos, nullptr, FILE_BEGIN) ||
      (size && !ReadFile(file_, out.data(), static_cast<DWORD>(size), &got, nullptr)))
    return false;
  out.resize(got);
  return true;
}

std::wstring LogPager::Line(int64_t index) {
  if (index < 0 || index >= LineCount()) return {};
  uint64_t from = starts_[index];
  uint64_t to = index + 1 < LineCount() ? starts_[index + 1] : size_;
  to = std::min<uint64_t>(to, from + kMaxLineBytes);
  // With from at 1000000 the block starts at 934464 and covers 262144 bytes, up to 1196608.
  if (from < cacheAt_ || to > cacheAt_ + cache_.size()) {
    // Read a block reaching back a little, so that paging up hits it too.
    cacheAt_ = from > kCacheBlock / 4 ? from - kCacheBlock / 4 : 0;
    if (!Read(cacheAt_, static_cast<size_t>(std::min<uint64_t>(kCacheBlock, size_ - cacheAt_)), cache_)) return {};
    if (to > cacheAt_ + cache_.size()) to = cacheAt_ + cache_.size();
  }
  const char* p = cache_.data() + (from - cacheAt_);
  size_t n = static_cast<size_t>(to - from);
  while (n && (p[n - 1] == '\n' || p[n - 1] == '\r')) --n;
  if (!n) return {};
  // The first call only counts the characters, the second fills the text.
  int len = MultiByteToWideChar(codePage_, 0, p, static_cast<int>(n), nullptr, 0);
  std::wstring out(std::max(len, 0), L'\0');
  if (len > 0) MultiByteToWideChar(codePage_, 0, p, static_cast<int>(n), out.data(), len);
  return out;
}

}  // namespace logview
