// Zip archives as the office formats use them. Entries are written stored
// (every reader of these formats accepts that); templates made by office
// programs are deflated, so reading inflates.
#include <cstring>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

namespace {

void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// The casts to uint8_t keep bytes from 0x80 up from being sign-extended where char is signed. The
// caller must have checked that both bytes lie inside s.
uint32_t Get16(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8;
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// Fixed time stamp 1 January 2020: the same cells give the same file.
constexpr uint32_t kDosTime = 0, kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;

}  // namespace

uint32_t Crc32(const char* data, size_t size) {
  // Slicing by 8: the workbook's sheet is megabytes.
  static uint32_t table[8][256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[0][i] = c;
    }
    // table[t][i] is the checksum step for byte i followed by t zero bytes, built from the entry
    // with one zero byte fewer.
    for (uint32_t i = 0; i < 256; ++i)
      for (int t = 1; t < 8; ++t) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
    made = true;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (; size >= 8; size -= 8, p += 8) {
    // The running value only reaches the first four bytes, so it is folded into them. p[0] has
    // seven bytes after it in the group and takes table[7]; p[7] has none and takes table[0].
    uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^ table[4][lo >> 24] ^
        table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
  }
  for (; size; --size) c = table[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Writes the local header and returns the archive itself, so the caller can append the body
// straight to it. End must follow before the next Begin, because it takes everything after the
// last header as that entry's body.
std::string& ZipWriter::Begin(const std::string& name) {
  entries_.push_back(Entry{name, 0, 0, uint32_t(out_.size())});
  Put32(out_, 0x04034b50);
  Put16(out_, 20);
  Put16(out_, 0x0800);  // names in UTF-8
  Put16(out_, 0);       // stored
  Put16(out_, kDosTime);
  Put16(out_, kDosDate);
  Put32(out_, 0);  // crc and sizes: End fills them in
  Put32(out_, 0);
  Put32(out_, 0);
  Put16(out_, uint32_t(name.size()));
  Put16(out_, 0);
  out_ += name;
  return out_;
}

void ZipWriter::End() {
  Entry& e = entries_.back();
  // The header has 30 bytes before the name, with the checksum and both sizes in the 12 bytes from
  // offset 14. For a 5-byte name at offset 0 the body starts at 35.
  size_t data = size_t(e.Offset) + 30 + e.Name.size();
  e.Size = uint32_t(out_.size() - data);
  e.Crc = Crc32(out_.data() + data, out_.size() - data);
  std::string fields;
  Put32(fields, e.Crc);
  Put32(fields, e.Size);
  Put32(fields, e.Size);
  out_.replace(size_t(e.Offset) + 14, 12, fields);
}

void ZipWriter::Add(const std::string& name, const std::string& data) {
  Begin(name) += data;
  End();
}

// Appends the central directory, which ReadZip goes by, then the end record with the directory's
// size and start. The buffer is moved out, so this is the last call on a writer.
std::string ZipWriter::Finish() {
  uint32_t start = uint32_t(out_.size());
  for (const Entry& e : entries_) {
    Put32(out_, 0x02014b50);
    Put16(out_, 20);
    Put16(out_, 20);
    Put16(out_, 0x0800);
    Put16(out_, 0);
    Put16(out_, kDosTime);
    Put16(out_, kDosDate);
    Put32(out_, e.Crc);
    Put32(out_, e.Size);
    Put32(out_, e.Size);
    Put16(out_, uint32_t(e.Name.size()));
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, 0);
    Put16(out_, 0);
    Put32(out_, 0);
    Put32(out_, e.Offset);
    out_ += e.Name;
  }
  uint32_t size = uint32_t(out_.size()) - start;
  Put32(out_, 0x06054b50);
  Put16(out_, 0);
  Put16(out_, 0);
  Put16(out_, uint32_t(entries_.size()));
  Put16(out_, uint32_t(entries_.size()));
  Put32(out_, size);
  Put32(out_, start);
  Put16(out_, 0);
  return std::move(out_);
}

// Reads the archive through its central directory. order keeps the directory's sequence, which the
// map loses; a repeated name appears twice there while entries holds the later body. On false both
// may already hold the entries read so far.
bool ReadZip(const std::string& a, std::map<std::string, std::string>& entries, std::vector<std::string>& order) {
  if (a.size() < 22) return false;
  size_t end = std::string::npos;
  // The end record is 22 bytes plus a comment of up to 65535, so the search runs backwards from
  // the last place it fits and gives up beyond that range. The size check above keeps the
  // subtraction from wrapping.
  for (size_t i = a.size() - 22 + 1; i-- > 0 && a.size() - i < 22 + 65536;)
    if (Get32(a, i) == 0x06054b50) {
      end = i;
      break;
    }
  if (end == std::string::npos) return false;
  uint32_t count = Get16(a, end + 10), at = Get32(a, end + 16);
  for (uint32_t n = 0; n < count; ++n) {
    if (size_t(at) + 46 > a.size() || Get32(a, at) != 0x02014b50) return false;
    uint32_t method = Get16(a, at + 10), csize = Get32(a, at + 20), usize = Get32(a, at + 24);
    uint32_t nameLen = Get16(a, at + 28), extra = Get16(a, at + 30), comment = Get16(a, at + 32);
    uint32_t local = Get32(a, at + 42);
    if (size_t(at) + 46 + nameLen > a.size()) return false;
    std::string name = a.substr(at + 46, nameLen);
    at += 46 + nameLen + extra + comment;
    if (size_t(local) + 30 > a.size() || Get32(a, local) != 0x04034b50) return false;
    // The name and extra lengths are read again from the local header, because its extra field may
    // differ in length from the directory's. The packed size comes from the directory, as a
    // streamed archive can leave it zero in the local header.
    size_t data = size_t(local) + 30 + Get16(a, local + 26) + Get16(a, local + 28);
    if (data + csize > a.size()) return false;
    std::string body;
    if (method == 0) {
      body = a.substr(data, csize);
    } else if (method == 8) {
      body.reserve(usize);
      if (!Inflate(reinterpret_cast<const uint8_t*>(a.data()) + data, csize, body)) return false;
    } else {
      return false;
    }
    if (body.size() != usize) return false;
    order.push_back(name);
    entries[name] = std::move(body);
  }
  return true;
}

//--- Inflate (RFC 1951)

namespace {

struct Bits {
  const uint8_t* In;
  size_t Size, At = 0;
  uint32_t Buf = 0;
  int Count = 0;
  bool Ok = true;
  // Takes n bits, lowest first; n of 0 reads nothing. Running out of input clears Ok for good and
  // yields 0, so callers may read several fields and test Ok once. Fewer than 8 bits stay in Buf
  // after a successful read.
  uint32_t Get(int n) {
    while (Count < n) {
      if (At >= Size) {
        Ok = false;
        return 0;
      }
      Buf |= uint32_t(In[At++]) << Count;
      Count += 8;
    }
    uint32_t v = Buf & ((1u << n) - 1);
    Buf >>= n;
    Count -= n;
    return v;
  }
};

struct Huffman {
  uint16_t Count[16] = {};
  uint16_t Symbol[320] = {};
  // Sorts the symbols by code length, then by value, using Count to find where each length starts
  // in Symbol. Lengths 2, 1, 2 for symbols 0, 1, 2 give Symbol 1, 0, 2. Length 0 marks a symbol
  // without a code.
  bool Make(const uint8_t* lengths, int n) {
    for (int i = 0; i < n; ++i) Count[lengths[i]]++;
    Count[0] = 0;
    uint16_t offs[16] = {};
    for (int len = 1; len < 15; ++len) offs[len + 1] = uint16_t(offs[len] + Count[len]);
    for (int i = 0; i < n; ++i)
      if (lengths[i]) Symbol[offs[lengths[i]]++] = uint16_t(i);
    return true;
  }
  // Lengthens the code bit by bit; first is the smallest code of the present length and index its
  // place in Symbol. With the table above, bit 0 gives symbol 1 at once, while bits 1, 0 make code
  // 2 with first 2 and index 1, so symbol 0.
  int Decode(Bits& b) const {
    int code = 0, first = 0, index = 0;
    for (int len = 1; len < 16; ++len) {
      code |= int(b.Get(1));
      if (!b.Ok) return -1;
      int count = Count[len];
      if (code - count < first) return Symbol[index + (code - first)];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    return -1;
  }
};

const uint16_t kLenBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

bool Codes(Bits& b, std::string& out, const Huffman& lit, const Huffman& dist) {
  for (;;) {
    int sym = lit.Decode(b);
    if (sym < 0) return false;
    if (sym < 256) {
      out += char(sym);
    } else if (sym == 256) {
      return true;
    } else {
      // Length symbol 265 becomes 8, which is base 11 with one extra bit, so 11 or 12. Symbols 286
      // and 287 have no table entry and fail.
      sym -= 257;
      if (sym >= 29) return false;
      size_t len = kLenBase[sym] + b.Get(kLenExtra[sym]);
      int d = dist.Decode(b);
      if (d < 0 || d >= 30) return false;
      size_t back = kDistBase[d] + b.Get(kDistExtra[d]);
      if (!b.Ok || back > out.size()) return false;
      size_t from = out.size() - back;
      // Goes byte by byte since the source may overlap what is being written: distance 1 with
      // length 5 repeats the last byte five times.
      for (size_t i = 0; i < len; ++i) out += out[from + i];
    }
  }
}

}  // namespace

bool Inflate(const uint8_t* in, size_t size, std::string& out) {
  Bits b{in, size};
  int last;
  do {
    last = int(b.Get(1));
    int type = int(b.Get(2));
    if (!b.Ok) return false;
    if (type == 0) {
      // A stored block goes on at a byte boundary. The bits left over all come from the byte
      // already read, so dropping them is enough.
      b.Buf = 0;
      b.Count = 0;
      if (b.At + 4 > size) return false;
      uint32_t len = in[b.At] | uint32_t(in[b.At + 1]) << 8;
      b.At += 4;
      if (b.At + len > size) return false;
      out.append(reinterpret_cast<const char*>(in + b.At), len);
      b.At += len;
    } else if (type == 1) {
      static Huffman lit, dist;
      static bool made = false;
      if (!made) {
        uint8_t l[288];
        for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        lit.Make(l, 288);
        uint8_t d[30];
        memset(d, 5, sizeof d);
        dist.Make(d, 30);
        made = true;
      }
      if (!Codes(b, out, lit, dist)) return false;
    } else if (type == 2) {
      int nlen = int(b.Get(5)) + 257, ndist = int(b.Get(5)) + 1, ncode = int(b.Get(4)) + 4;
      static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      uint8_t lengths[320] = {};
      for (int i = 0; i < ncode; ++i) lengths[order[i]] = uint8_t(b.Get(3));
      Huffman lencode;
      lencode.Make(lengths, 19);
      // The counts reach at most 288 and 32, so 320 holds both. Literal and distance lengths are
      // decoded as one run because a repeat may cross from one set into the other.
      uint8_t all[320] = {};
      int i = 0;
      while (i < nlen + ndist) {
        int sym = lencode.Decode(b);
        if (sym < 0) return false;
        if (sym < 16) {
          all[i++] = uint8_t(sym);
        } else {
          uint8_t len = 0;
          int rep;
          if (sym == 16) {
            if (i == 0) return false;
            len = all[i - 1];
            rep = 3 + int(b.Get(2));
          } else if (sym == 17) {
            rep = 3 + int(b.Get(3));
          } else {
            rep = 11 + int(b.Get(7));
          }
          if (i + rep > nlen + ndist) return false;
          while (rep--) all[i++] = len;
        }
      }
      Huffman lit, dist;
      lit.Make(all, nlen);
      dist.Make(all + nlen, ndist);
      if (!Codes(b, out, lit, dist)) return false;
    } else {
      return false;
    }
    if (!b.Ok) return false;
  } while (!last);
  return true;
}

}  // namespace docbrg
