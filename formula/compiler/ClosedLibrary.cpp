/*
 * Writes a list of source lines as a closed library and reads it back. Writing strips comments and
 * trailing blanks, scrambles each line by a substitution chosen from key, line number, position
 * and length, and puts an 18-byte header in front. Reading checks the header, undoes the
 * substitutions in the same line order and compares the byte sum at the end. Both directions share
 * PairFor and the substitution tables, so a change to either makes existing files unreadable.
 */
#include "formula/compiler/ClosedLibrary.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/FileUtils.h"
#include "core/TBufferedFile.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "formula/compiler/CompileBuffer.h"

namespace {
constexpr uint32_t kMagic = 0xA5179ED1;
constexpr uint8_t kVersion = 2;
constexpr int kHeaderSize = 18;
constexpr int32_t kPiece = 4096;

// The key texts by file version. Every copy of the program must keep them as they
// are: a file scrambled with other keys cannot be read.
constexpr const char* kKeys[3] = {
    "qM7vT2xL9pK4nR8sW1zC6bF3hJ5dG0yA",
    "Xe4Ru8Ti2Oy6Pw0Qa3Sd7Fg1Hj5Kl9Zx",
    "Na7Kv2Lq9Wm4Xz1Rb8Tc3Yd6Pf0Gh5Js2Md8Nw4Qe7Ur1Vt6Ay3Bk9Cl0Dn5Eo8Fp2Gq4Hr7Is1Jt3Ku6Lv9Mw0Nx5"
    "Oy2Pz8Qa4Rb7Sc1Td3Ue6Vf9Wg0Xh5Yi2Zj8Ak4Bl7Cm1Dn3Eo6Fp9Gq0Hr5Is2Jt8Ku4Lv7Mw1Nx3Oy6Pz9Qa0Rb5"
    "Sc2Td8Ue4Vf7Wg1Xh3Yi6Zj9Ak0Bl5Cm2Dn8Eo4Fp7Gq1Hr3Is6Jt9Ku0Lv5Mw2Nx8Oy4PzNa",
};
static_assert(std::char_traits<char>::length(kKeys[2]) == 253, "the writer's key has 253 characters");

// Sixteen substitutions and their inverses: each is one-to-one (an odd multiplier,
// an addend and an exclusive-or, all mod 256); the reader uses the inverse.
struct TSubstitutions {
  uint8_t forward[16][256];
  uint8_t inverse[16][256];
  TSubstitutions() {
    for (int k = 0; k < 16; ++k)
      for (int b = 0; b < 256; ++b) {
        // The multiplier 2 * k + 37 is odd for every k, which keeps the mapping one-to-one. For k
        // = 0 and b = 1: 37 + 0x57 = 0x7C, and 0x7C ^ 0xA5 = 0xD9, so inverse[0][0xD9] is 1.
        forward[k][b] = uint8_t(uint8_t(b * (2 * k + 37) + 0x57 + 11 * k) ^ uint8_t(0xA5 + 13 * k));
        inverse[k][forward[k][b]] = uint8_t(b);
      }
  }
};
const TSubstitutions& Subs() {
  static const TSubstitutions s;
  return s;
}

int PairFor(int line, const char* key, int keyLength, int position, int length) {
  int k = uint8_t(key[(position + line) % keyLength]);
  return (line + k + length) % 16;
}

// Stores the low byte first whatever the alignment, which matters because the magic number starts
// at the odd offset 3.
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

// Blanks out comments in place, so the remaining text keeps its columns. inComment carries an open
// comment to the next line, so lines must come in order, starting with false; the quote count
// starts anew on each line. A null line gives an empty one.
void RemoveComments(const unsigned char* line, bool& inComment, unsigned char* out) {
  int n = line ? line[0] : 0;
  memcpy(out, line ? line : reinterpret_cast<const unsigned char*>(""), n + 1);
  out[0] = uint8_t(n);
  int quotes = 0;
  for (int i = 1; i <= n; ++i) {
    if (inComment) {
      if (out[i] == '*' && i < n && out[i + 1] == '/') {
        out[i] = out[i + 1] = ' ';
        // Steps over the slash as well, so it cannot begin another comment.
        ++i;
        inComment = false;
      } else {
        out[i] = ' ';
      }
      continue;
    }
    if (out[i] == '"') {
      ++quotes;
    } else if (out[i] == '/' && i < n && quotes % 2 == 0) {
      if (out[i + 1] == '*') {
        out[i] = out[i + 1] = ' ';
        ++i;
        inComment = true;
      } else if (out[i + 1] == '/') {
        // Cuts the line before the slashes: in "a = 1 // x" they start at 7, leaving length 6 with
        // a trailing blank that WriteKcl trims.
        out[0] = uint8_t(i - 1);
        return;
      }
    }
  }
}

bool WriteKcl(TDataStream& stream, TItemList* lines) {
  int32_t count = lines ? lines->Count : 0;
  if (count > 0xFFFF) return false;  // the header counts lines in 16 bits
  // The lines are gathered in memory first, because the header before them needs their total size
  // and sum.
  std::unique_ptr<TCompileBuffer> data(TCompileBuffer::Create(1000));
  if (!data) return false;
  const char* key = kKeys[kVersion];
  int keyLength = int(strlen(key));
  uint32_t sum = 0;
  bool inComment = false;
  const TSubstitutions& subs = Subs();
  for (int32_t i = 0; i < count; ++i) {
    int n = i + 1;
    auto* item = static_cast<TStrItem*>(lines->At(i));
    PStr line;
    RemoveComments(item ? item->Text : nullptr, inComment, line.b);
    PStrTrimRight(line, line);
    int length = line.Len();
    unsigned char bytes[256];
    // The length is stored complemented, so an empty line is the single byte 0xFF. Lines left
    // empty are still written, which keeps the line numbers of the source.
    bytes[0] = uint8_t(~length);
    for (int p = 1; p <= length; ++p)
      bytes[p] = subs.forward[PairFor(n, key, keyLength, p, length)][line.b[p]];
    // The sum covers the bytes as stored, length byte included, so the reader can add them up
    // before undoing the substitution.
    for (int p = 0; p <= length; ++p) sum += bytes[p];
    if (!data->Append(bytes, length + 1)) return false;
  }
  unsigned char header[kHeaderSize] = {'K', 'C', 'L'};
  PutU32(header + 3, kMagic);
  header[7] = kVersion;
  PutU32(header + 8, uint32_t(data->Size()));
  PutU32(header + 12, sum);
  header[16] = uint8_t(count);
  header[17] = uint8_t(count >> 8);
  if (!StreamWriteOk(stream, header, kHeaderSize)) return false;
  for (int32_t at = 0; at < data->Size(); at += kPiece) {
    int32_t piece = data->Size() - at < kPiece ? data->Size() - at : kPiece;
    if (!StreamWriteOk(stream, data->Data() + at, uint16_t(piece))) return false;
  }
  return true;
}

bool WriteClosedLibrary(std::string_view fileName, TItemList* lines) {
  std::string name = AddDefaultExt(fileName, "KCL");
  TBufferedFile* f = TBufferedFile::Create(name, fmCreate | fmOpenOrCreate);
  if (!f) return false;
  bool ok = WriteKcl(*f, lines) && f->Close();
  delete f;  // a failed writer leaves an existing file as it was
  return ok;
}

// Lines go into the list as they are decoded, and a wrong sum shows only at the end. After false
// the list may hold part of the library and must not be used.
bool ReadKcl(TDataStream& stream, TItemList* lines) {
  unsigned char header[kHeaderSize];
  if (!StreamReadOk(stream, header, kHeaderSize)) return false;
  // Older versions are accepted with their own keys; refusing higher ones also keeps the index
  // into kKeys within its three entries.
  if (memcmp(header, "KCL", 3) != 0 || GetU32(header + 3) != kMagic || header[7] > kVersion)
    return false;
  uint32_t size = GetU32(header + 8), check = GetU32(header + 12);
  int count = header[16] | header[17] << 8;
  // The data cannot be longer than what the file still holds.
  int32_t left = stream.GetSize() - stream.GetPos();
  if (left < 0 || size > uint32_t(left)) return false;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size ? size : 1]());
  if (!data) return false;
  for (uint32_t at = 0; at < size; at += kPiece) {
    uint32_t piece = size - at < uint32_t(kPiece) ? size - at : kPiece;
    if (!StreamReadOk(stream, data.get() + at, uint16_t(piece))) return false;
  }
  const char* key = kKeys[header[7]];
  int keyLength = int(strlen(key));
  const TSubstitutions& subs = Subs();
  uint32_t sum = 0, at = 0;
  for (int n = 1; n <= count; ++n) {
    if (at >= size) return false;
    uint8_t lengthByte = data[at++];
    sum += lengthByte;
    int length = uint8_t(~lengthByte);
    // A line may not run past the data, so a damaged length byte ends the reading here.
    if (length > int(size - at)) return false;
    PStr line;
    line.b[0] = uint8_t(length);
    for (int p = 1; p <= length; ++p) {
      uint8_t b = data[at++];
      sum += b;
      line.b[p] = subs.inverse[PairFor(n, key, keyLength, p, length)][b];
    }
    TStrItem* item = TStrItem::Create(line);
    if (!item || !lines->Insert(item)) {
      delete item;
      return false;
    }
  }
  return sum == check;
}

// Passes the name on as given, while WriteClosedLibrary adds the KCL extension when there is none.
bool ReadClosedLibrary(std::string_view fileName, TItemList* lines) {
  DWORD error = 0;
  std::unique_ptr<TBufferedFile> f(TBufferedFile::CreateEx(
      fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
      FILE_ATTRIBUTE_NORMAL, false, &error));
  return f && ReadKcl(*f, lines);
}
