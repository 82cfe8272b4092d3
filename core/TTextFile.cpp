/*
 * Reads and writes text by lines on top of a buffered file. Reading goes from NextByte through
 * ScanLine, which gathers the raw bytes of one line and of its end; Decode then turns them into
 * program text. Writing goes the other way, through Encode and WriteBytes. The UTF-8 class
 * overrides Decode, Encode and FitBytes, so the line logic itself works in disk bytes and
 * positions. The base file's Status tells whether a step worked.
 */
#include "core/TTextFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/CodePage.h"

namespace {
constexpr unsigned char kEndOfText = 26;
// Write gets a 16-bit count, so longer data goes out in pieces: 70000 bytes become 32767, 32767
// and 4466.
constexpr size_t kWritePiece = 32767;
}  // namespace

//--- TTextFile

TTextFile* TTextFile::Create(std::string_view name, uint16_t mode, bool convert) {
  TTextFile* f = new (std::nothrow) TTextFile;
  if (f && !f->InitByMode(name, mode, 0)) {
    delete f;
    return nullptr;
  }
  if (f) f->DosConvert = convert;
  return f;
}

TTextFile* TTextFile::CreateEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
                               DWORD attributes, bool append, DWORD* error, bool convert) {
  TTextFile* f = new (std::nothrow) TTextFile;
  if (f && !f->InitEx(name, access, sharing, creation, attributes, append, error, 0)) {
    delete f;
    return nullptr;
  }
  if (f) {
    f->DosConvert = convert;
    f->FlushEachLine = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
  }
  return f;
}

std::string TTextFile::Decode(std::string bytes) {
  if (DosConvert)
    for (char& c : bytes) c = static_cast<char>(CharDosToWin(static_cast<uint8_t>(c)));
  return bytes;
}

std::string TTextFile::Encode(std::string_view text) {
  std::string bytes(text);
  if (DosConvert)
    for (char& c : bytes) c = static_cast<char>(CharWinToDos(static_cast<uint8_t>(c)));
  return bytes;
}

size_t TTextFile::FitBytes(const std::string& bytes, size_t max) {
  return std::min(bytes.size(), max);
}

bool TTextFile::NextByte(uint8_t& c) {
  // Bytes already buffered are taken directly, which spares a Read call for each character; Read
  // is left for a used-up buffer or a failed file.
  if (Status == 0 && BufPos < BufLen) {
    c = Buffer[BufPos++];
    return true;
  }
  Read(&c, 1);
  return Status == 0;
}

// Succeeds with an empty line at the end of the file as well. The result alone doesn't tell a
// blank line from no line; the end string does, as it is empty only when no end byte was found.
bool TTextFile::ScanLine(std::string* line, std::string* end) {
  line->clear();
  end->clear();
  uint8_t c;
  while (!AtEnd()) {
    if (!NextByte(c)) return false;
    if (c == '\n' || c == kEndOfText) {
      end->push_back(static_cast<char>(c));
      break;
    }
    if (c == '\r') {
      end->push_back('\r');
      if (!AtEnd()) {
        if (!NextByte(c)) return false;
        if (c == '\n' || c == kEndOfText) {
          end->push_back(static_cast<char>(c));
        } else {
          // A lone CR ends the line too, so the byte read to look for LF or 26 is given back:
          // after "A", CR, "B" the position stands on B.
          Seek(GetPos() - 1);  // the next line's first byte
        }
      }
      break;
    }
    line->push_back(static_cast<char>(c));
  }
  return Status == 0;
}

char* TTextFile::NewText(const std::string& text) {
  if (text.empty()) return nullptr;
  char* p = CStrAlloc(text.size() + 1);
  if (!p) return nullptr;
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  return p;
}

int32_t TTextFile::CountLine(bool withEnd) {
  int32_t start = GetPos();
  std::string line, end;
  ScanLine(&line, &end);
  Seek(start);
  return static_cast<int32_t>(line.size() + (withEnd ? end.size() : 0));
}

bool TTextFile::ReadLine(PStr& buffer, int max) {
  std::string line, end;
  bool ok = ScanLine(&line, &end);
  line = Decode(line);
  // Cut after decoding, so max counts program characters; 255 is the limit because the length must
  // fit the string's first byte.
  line.resize(std::min<size_t>(line.size(), std::clamp(max, 0, 255)));
  buffer.b[0] = static_cast<unsigned char>(line.size());
  std::memcpy(buffer.b + 1, line.data(), line.size());
  return ok;
}

bool TTextFile::ReadLineCStr(char*& text) {
  text = nullptr;
  std::string line, end;
  if (!ScanLine(&line, &end)) return false;
  text = NewText(Decode(line));
  return true;
}

bool TTextFile::ReadLineCStrMax(char*& text, bool withEnd, int32_t max) {
  if (max == 0x7FFFFFFF && !withEnd) return ReadLineCStr(text);
  text = nullptr;
  int32_t start = GetPos();
  std::string line, end;
  if (!ScanLine(&line, &end)) return false;
  if (withEnd) line += end;
  // Measured on the undecoded bytes, since the file position counts those. For a 10-byte line at
  // position 100 and max 4, with one byte per character, 4 bytes are kept and the position goes
  // back to 104, where the next read continues. A negative max counts as 0.
  size_t keep = FitBytes(line, static_cast<size_t>(std::max(max, 0)));
  if (keep < line.size()) {
    line.resize(keep);
    Seek(start + static_cast<int32_t>(keep));
  }
  text = NewText(Decode(line));
  return Status == 0;
}

bool TTextFile::ReadAll(char*& text) {
  text = nullptr;
  std::string all;
  uint8_t c;
  while (!AtEnd()) {
    if (!NextByte(c)) return false;
    // Unlike line reads, which can go on after a 26, this read stops at it.
    if (c == kEndOfText) break;
    all.push_back(static_cast<char>(c));
  }
  text = NewText(Decode(all));
  return true;
}

bool TTextFile::WriteBytes(std::string_view bytes) {
  while (!bytes.empty() && Status == 0) {
    size_t n = std::min(bytes.size(), kWritePiece);
    Write(bytes.data(), static_cast<uint16_t>(n));
    bytes.remove_prefix(n);
  }
  return Status == 0;
}

bool TTextFile::WriteLineEnd() {
  Write(LineEnd, 2);
  if (FlushEachLine && Status == 0) Flush();
  return Status == 0;
}

bool TTextFile::WritePStr(const unsigned char* text, bool withEnd) {
  std::string_view s = text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0])
                            : std::string_view();
  // The line end follows only text that was written without an error. Encoded text may outgrow the
  // 255 bytes of a short string, as UTF-8 takes two or more bytes for a letter outside ASCII.
  return WriteBytes(Encode(s)) && (!withEnd || WriteLineEnd());
}

bool TTextFile::WriteLine(const unsigned char* text) { return WritePStr(text, true); }

bool TTextFile::WriteCStr(const char* text, bool withEnd) {
  std::string_view s = text ? std::string_view(text) : std::string_view();
  return WriteBytes(Encode(s)) && (!withEnd || WriteLineEnd());
}

bool TTextFile::WriteLineCStr(const char* text) { return WriteCStr(text, true); }

//--- TUtf8TextFile

namespace {
constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

// A file whose mark could not be written or skipped is closed and refused.
TUtf8TextFile* KeptIf(TUtf8TextFile* f, bool ok) {
  if (ok) return f;
  f->Close();
  delete f;
  return nullptr;
}
}  // namespace

TUtf8TextFile* TUtf8TextFile::Create(std::string_view name, uint16_t mode, bool noBom) {
  TUtf8TextFile* f = new (std::nothrow) TUtf8TextFile;
  if (!f) return nullptr;
  if (!f->InitByMode(name, mode, 0)) {
    delete f;
    return nullptr;
  }
  bool ok = true;
  // Bits 4 to 7 are masked off, so modes that differ only there are treated alike.
  uint16_t base = mode & ~0xF0;
  if (!noBom) {
    if (base == fmCreate) {
      ok = f->Utf8WriteBom();
    } else if (base == fmRead) {
      ok = f->Utf8SkipBom();
    } else if (base == fmReadWrite && (mode & fmAppend) && f->GetSize() == 0) {
      ok = f->Utf8WriteBom();
    }
  }
  return KeptIf(f, ok);
}

TUtf8TextFile* TUtf8TextFile::CreateEx(std::string_view name, DWORD access, DWORD sharing,
                                       DWORD creation, DWORD attributes, bool append,
                                       DWORD* error, bool noBom) {
  TUtf8TextFile* f = new (std::nothrow) TUtf8TextFile;
  if (!f) return nullptr;
  if (!f->InitEx(name, access, sharing, creation, attributes, append, error, 0)) {
    delete f;
    return nullptr;
  }
  f->FlushEachLine = (attributes & FILE_FLAG_WRITE_THROUGH) != 0;
  bool ok = true;
  bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  if (!noBom) {
    if (writes && creation == CREATE_ALWAYS) {
      ok = f->Utf8WriteBom();
    } else if (reads && !writes) {
      ok = f->Utf8SkipBom();
    } else if (reads && writes && !append && f->GetSize() == 0) {
      ok = f->Utf8WriteBom();
    }
  }
  return KeptIf(f, ok);
}

bool TUtf8TextFile::Utf8SkipBom() {
  if (GetSize() < 3) return true;
  unsigned char mark[3];
  Read(mark, 3);
  if (Status != 0) return false;
  // No mark: the three bytes are text and must be read again.
  if (std::memcmp(mark, kBom, 3) != 0) Seek(0);
  return Status == 0;
}

bool TUtf8TextFile::Utf8WriteBom() {
  Write(kBom, 3);
  return Status == 0;
}

std::string TUtf8TextFile::Decode(std::string bytes) { return trw::Utf8ToAnsi(bytes); }

std::string TUtf8TextFile::Encode(std::string_view text) { return trw::AnsiToUtf8(text); }

size_t TUtf8TextFile::FitBytes(const std::string& bytes, size_t max) {
  // Whole characters only; one beyond U+FFFF takes two UTF-16 units.
  size_t i = 0, units = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The lead byte gives the length. A stray continuation byte counts as a character of one byte,
    // so the loop moves on in malformed input too.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    size_t need = len == 4 ? 2 : 1;
    // For a 1-byte, a 2-byte and a 4-byte character with max 3, the first two use 2 units in 3
    // bytes; the last would make 4 units, so the result is 3. A character cut off at the end of
    // the bytes is left out as well.
    if (units + need > max || i + len > bytes.size()) break;
    units += need;
    i += len;
  }
  return i;
}

bool TUtf8TextFile::WriteUtf8(const char* text, size_t length, bool withEnd) {
  std::string_view s = text ? std::string_view(text, length) : std::string_view();
  return WriteBytes(Encode(s)) && (!withEnd || WriteLineEnd());
}
