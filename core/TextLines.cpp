// Texts line by line.
#include "core/TextLines.h"

#include <cstdint>

#include "core/TDataStream.h"

bool CutTextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  size_t end = text.find_first_of("\r\n", at);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(at, end - at);
  at = end;
  if (at < text.size()) at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  return true;
}

bool EndsWithLineEnd(std::string_view text) { return !text.empty() && (text.back() == '\r' || text.back() == '\n'); }

void ExpandTabs(std::string& line) {
  for (size_t p = 0; (p = line.find('\t', p)) != std::string::npos;) line.replace(p, 1, 8 - p % 8, ' ');
}

bool ReadTextLine(TDataStream& stream, std::string& line, bool& last) {
  line.clear();
  last = true;
  if (stream.Status != 0) return false;
  int32_t start = stream.GetPos(), size = stream.GetSize();
  if (start < 0 || start >= size) return false;
  // Bytes until the line's end is whole: a LF, or a CR and the byte after it
  // (which may be its LF).
  std::string text;
  bool ended = false;
  for (int32_t pos = start;; ++pos) {
    size_t n = text.size();
    if (n && (text[n - 1] == '\n' || (n > 1 && text[n - 2] == '\r'))) break;
    char c = 0;
    if (pos >= size) {
      ended = true;
      break;
    }
    stream.Read(&c, 1);
    if (stream.Status != 0) {  // what was read stands as the last line
      stream.Reset();
      ended = true;
      break;
    }
    if (c == '\0') {  // the text ends here, whatever follows
      stream.Seek(size);
      ended = true;
      break;
    }
    text += c;
  }
  size_t at = 0;
  std::string_view cut;
  if (CutTextLine(text, at, cut)) line.assign(cut);
  last = ended && at >= text.size();
  if (last) return true;
  // Nothing after the line's end, or a zero byte there: the text ends with this line.
  int32_t next = start + int32_t(at);
  char c = 0;
  stream.Seek(next);
  if (next < size) stream.Read(&c, 1);
  stream.Reset();
  stream.Seek(c ? next : size);
  last = c == '\0';
  return true;
}
