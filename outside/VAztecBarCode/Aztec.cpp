// Aztec symbols built from the standard's description: the character-mode
// tables, a shortest-path choice of latches, shifts and binary runs, bit
// stuffing, Reed-Solomon over GF(16) .. GF(4096), and the module layout.
#include "outside/VAztecBarCode/Aztec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>

namespace aztec {

namespace {

//--- Galois fields of the word sizes

// Primitive polynomials of GF(2^bits) for the word sizes the symbols use.
int PrimitivePoly(int bits) {
  switch (bits) {
    case 4: return 0x13;     // x^4 + x + 1 (mode message)
    case 6: return 0x43;     // x^6 + x + 1
    case 8: return 0x12D;    // x^8 + x^5 + x^3 + x^2 + 1
    case 10: return 0x409;   // x^10 + x^3 + 1
    default: return 0x1069;  // x^12 + x^6 + x^5 + x^3 + 1
  }
}

struct TField {
  int Size;  // 2^bits
  std::vector<int> Exp, Log;
  explicit TField(int bits) : Size(1 << bits), Exp(size_t(2 * Size)), Log(size_t(Size)) {
    int x = 1;
    for (int i = 0; i < Size - 1; ++i) {
      Exp[size_t(i)] = x;
      Log[size_t(x)] = i;
      x <<= 1;
      if (x & Size) x ^= PrimitivePoly(bits);
    }
    // Doubled so that a product indexes without a modulo.
    for (int i = Size - 1; i < 2 * Size; ++i) Exp[size_t(i)] = Exp[size_t(i - (Size - 1))];
  }
  int Mul(int a, int b) const { return a && b ? Exp[size_t(Log[size_t(a)] + Log[size_t(b)])] : 0; }
};

//--- Character modes

enum Mode { kUpper, kLower, kMixed, kPunct, kDigit, kModes };

int ModeBits(int m) { return m == kDigit ? 4 : 5; }

// Codes of the bytes in each mode, -1 where the mode lacks the byte.
struct TCodes {
  std::array<std::array<int, 256>, kModes> Of;
  TCodes() {
    for (auto& m : Of) m.fill(-1);
    for (int m : {kUpper, kLower, kMixed, kDigit}) Of[m][' '] = 1;
    for (int c = 0; c < 26; ++c) Of[kUpper]['A' + c] = Of[kLower]['a' + c] = 2 + c;
    for (int c = 1; c <= 13; ++c) Of[kMixed][c] = 1 + c;
    for (int c = 27; c <= 31; ++c) Of[kMixed][c] = c - 12;
    const char* mixed = "@\\^_`|~";
    for (int i = 0; mixed[i]; ++i) Of[kMixed][static_cast<unsigned char>(mixed[i])] = 20 + i;
    Of[kMixed][127] = 27;
    Of[kPunct]['\r'] = 1;
    const char* punct = "!\"#$%&'()*+,-./:;<=>?[]{}";
    for (int i = 0; punct[i]; ++i) Of[kPunct][static_cast<unsigned char>(punct[i])] = 6 + i;
    for (int c = 0; c < 10; ++c) Of[kDigit]['0' + c] = 2 + c;
    Of[kDigit][','] = 12;
    Of[kDigit]['.'] = 13;
  }
};
const TCodes& Codes() {
  static const TCodes codes;
  return codes;
}

// Two-byte punctuation codes: CR LF, ". ", ", ", ": ".
int PairCode(unsigned char a, unsigned char b) {
  if (a == '\r' && b == '\n') return 2;
  if (b != ' ') return -1;
  return a == '.' ? 3 : a == ',' ? 4 : a == ':' ? 5 : -1;
}

constexpr int kShiftUpper = 28, kShiftUpperDigit = 15, kShiftPunct = 0, kBinaryShift = 31;

// One-step latches (from, to, code in the from mode); longer ones chain them.
struct TLatchStep {
  int From, To, Code;
};
constexpr TLatchStep kLatchSteps[] = {
    {kUpper, kLower, 28}, {kUpper, kMixed, 29}, {kUpper, kDigit, 30}, {kLower, kMixed, 29},
    {kLower, kDigit, 30}, {kMixed, kLower, 28}, {kMixed, kUpper, 29}, {kMixed, kPunct, 30},
    {kPunct, kUpper, 31}, {kDigit, kUpper, 14},
};

// Cheapest latch between any two modes: its cost in bits and its first step.
struct TLatches {
  int Cost[kModes][kModes];
  int Next[kModes][kModes];  // the mode after the first step
  TLatches() {
    for (int a = 0; a < kModes; ++a)
      for (int b = 0; b < kModes; ++b) Cost[a][b] = a == b ? 0 : INT_MAX / 4, Next[a][b] = b;
    for (const TLatchStep& s : kLatchSteps) Cost[s.From][s.To] = ModeBits(s.From);
    for (int k = 0; k < kModes; ++k)
      for (int a = 0; a < kModes; ++a)
        for (int b = 0; b < kModes; ++b)
          if (Cost[a][k] + Cost[k][b] < Cost[a][b]) Cost[a][b] = Cost[a][k] + Cost[k][b], Next[a][b] = Next[a][k];
  }
};
const TLatches& Latches() {
  static const TLatches latches;
  return latches;
}

int LatchCode(int from, int to) {
  for (const TLatchStep& s : kLatchSteps)
    if (s.From == from && s.To == to) return s.Code;
  return -1;
}

constexpr int kMaxBinary = 2047 + 31;

class TBitWriter {
 public:
  std::vector<bool> Bits;
  void Put(int value, int count) {
    for (int i = count - 1; i >= 0; --i) Bits.push_back(((value >> i) & 1) != 0);
  }
  void Latch(int from, int to) {
    const TLatches& l = Latches();
    while (from != to) {
      int next = l.Next[from][to];
      Put(LatchCode(from, next), ModeBits(from));
      from = next;
    }
  }
};

// How the text reached a position in a mode: the step from the previous state.
enum Step : uint8_t { kNone, kChar, kPair, kShiftChar, kShiftPunctChar, kShiftPunctPair, kBinary };
struct TState {
  int Cost = INT_MAX;
  int From = 0;         // previous position
  uint8_t FromMode = 0;  // previous mode
  Step How = kNone;
  uint8_t Via = 0;  // the mode the step's codes are in (kChar, kPair, kBinary)
};

//--- Symbol geometry

int WordBits(int layers) { return layers <= 2 ? 6 : layers <= 8 ? 8 : layers <= 22 ? 10 : 12; }
int TotalBits(bool compact, int layers) { return ((compact ? 88 : 112) + 16 * layers) * layers; }

// Physical coordinate of a position of the data layout: full-range symbols
// leave out every 16th row and column from the centre for the reference grid.
struct TLayout {
  bool Compact;
  int Base;  // the layout's side without grid lines
  int Size, Centre;
  TLayout(bool compact, int layers) : Compact(compact) {
    if (compact) {
      Base = Size = 11 + 4 * layers;
    } else {
      Base = 14 + 4 * layers;
      int half = Base / 2;
      Size = 2 * (half + (half - 1) / 15) + 1;
    }
    Centre = Size / 2;
  }
  int Map(int i) const {
    if (Compact) return i;
    int half = Base / 2;
    if (i >= half) {
      int d = i - half;
      return Centre + 1 + d + d / 15;
    }
    int d = half - 1 - i;
    return Centre - 1 - d - d / 15;
  }
};

void PutWord(std::vector<bool>& bits, int value, int count) {
  for (int i = count - 1; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0);
}

}  // namespace

std::vector<int> CheckWords(const std::vector<int>& data, int checks, int wordBits) {
  TField f(wordBits);
  // Generator g(x) = (x - a^1) .. (x - a^checks), highest coefficient first.
  std::vector<int> g{1};
  for (int i = 1; i <= checks; ++i) {
    std::vector<int> next(g.size() + 1, 0);
    for (size_t j = 0; j < g.size(); ++j) {
      next[j] ^= g[j];
      next[j + 1] ^= f.Mul(g[j], f.Exp[size_t(i)]);
    }
    g.swap(next);
  }
  // The remainder of data(x) * x^checks divided by g(x).
  std::vector<int> rest(size_t(checks), 0);
  for (int d : data) {
    int factor = d ^ (checks ? rest[0] : 0);
    std::rotate(rest.begin(), rest.begin() + (checks ? 1 : 0), rest.end());
    if (checks) rest.back() = 0;
    for (int j = 0; j < checks; ++j) rest[size_t(j)] ^= f.Mul(factor, g[size_t(j + 1)]);
  }
  return rest;
}

std::vector<int> StuffBits(const std::vector<bool>& bits, int wordBits) {
  std::vector<int> words;
  const int n = int(bits.size()), ones = (1 << (wordBits - 1)) - 1;
  for (int i = 0; i < n;) {
    int word = 0;
    for (int j = 0; j < wordBits; ++j) word = (word << 1) | (i + j < n ? int(bits[size_t(i + j)]) : 1);
    int head = word >> 1;
    if (head == ones || head == 0) {
      word = (head << 1) | (head == 0 ? 1 : 0);
      i += wordBits - 1;
    } else {
      i += wordBits;
    }
    words.push_back(word);
  }
  return words;
}

std::vector<bool> EncodeText(std::string_view text, int eci) {
  const TCodes& codes = Codes();
  const TLatches& latch = Latches();
  const int n = int(text.size());
  auto byte = [&](int i) { return static_cast<unsigned char>(text[size_t(i)]); };
  std::vector<TState> s(size_t(n + 1) * kModes);
  auto at = [&](int i, int m) -> TState& { return s[size_t(i) * kModes + size_t(m)]; };
  auto offer = [&](int i, int m, int cost, int from, int fromMode, Step how, int via) {
    TState& t = at(i, m);
    if (cost < t.Cost) t = {cost, from, uint8_t(fromMode), how, uint8_t(via)};
  };
  at(0, kUpper).Cost = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned char c = byte(i);
    const int pair = i + 1 < n ? PairCode(c, byte(i + 1)) : -1;
    for (int m = 0; m < kModes; ++m) {
      const int cost = at(i, m).Cost;
      if (cost == INT_MAX) continue;
      for (int to = 0; to < kModes; ++to) {
        const int base = cost + latch.Cost[m][to];
        if (codes.Of[to][c] >= 0) offer(i + 1, to, base + ModeBits(to), i, m, kChar, to);
        if (to == kPunct && pair >= 0) offer(i + 2, to, base + 5, i, m, kPair, to);
        if (to == kUpper || to == kLower || to == kMixed)
          for (int k = 1; k <= std::min(kMaxBinary, n - i); ++k)
            offer(i + k, to, base + 10 + (k > 31 ? 11 : 0) + 8 * k, i, m, kBinary, to);
      }
      if ((m == kLower || m == kDigit) && codes.Of[kUpper][c] >= 0)
        offer(i + 1, m, cost + ModeBits(m) + 5, i, m, kShiftChar, kUpper);
      if (m != kPunct) {
        if (codes.Of[kPunct][c] >= 0) offer(i + 1, m, cost + ModeBits(m) + 5, i, m, kShiftPunctChar, kPunct);
        if (pair >= 0) offer(i + 2, m, cost + ModeBits(m) + 5, i, m, kShiftPunctPair, kPunct);
      }
    }
  }
  int end = kUpper;
  for (int m = 0; m < kModes; ++m)
    if (at(n, m).Cost < at(n, end).Cost) end = m;
  std::vector<std::pair<int, int>> path;  // (position, mode) from the end back
  for (int i = n, m = end; i > 0;) {
    path.emplace_back(i, m);
    const TState& t = at(i, m);
    i = t.From, m = t.FromMode;
  }
  std::reverse(path.begin(), path.end());

  TBitWriter w;
  if (eci >= 0) {
    // FLG(n): punctuation shift, the flag code, the digit count and the digits.
    std::string digits = std::to_string(eci);
    w.Put(kShiftPunct, 5);
    w.Put(0, 5);
    w.Put(int(digits.size()), 3);
    for (char d : digits) w.Put(codes.Of[kDigit][static_cast<unsigned char>(d)], 4);
  }
  int mode = kUpper;
  for (auto [i, m] : path) {
    const TState& t = at(i, m);
    const int from = t.From;
    switch (t.How) {
      case kChar:
        w.Latch(mode, t.Via);
        w.Put(codes.Of[t.Via][byte(from)], ModeBits(t.Via));
        break;
      case kPair:
        w.Latch(mode, kPunct);
        w.Put(PairCode(byte(from), byte(from + 1)), 5);
        break;
      case kShiftChar:
        w.Put(mode == kDigit ? kShiftUpperDigit : kShiftUpper, ModeBits(mode));
        w.Put(codes.Of[kUpper][byte(from)], 5);
        break;
      case kShiftPunctChar:
      case kShiftPunctPair:
        w.Put(kShiftPunct, ModeBits(mode));
        w.Put(t.How == kShiftPunctPair ? PairCode(byte(from), byte(from + 1)) : codes.Of[kPunct][byte(from)], 5);
        break;
      case kBinary: {
        w.Latch(mode, t.Via);
        const int k = i - from;
        w.Put(kBinaryShift, 5);
        if (k > 31) {
          w.Put(0, 5);
          w.Put(k - 31, 11);
        } else {
          w.Put(k, 5);
        }
        for (int j = from; j < i; ++j) w.Put(byte(j), 8);
        break;
      }
      case kNone: break;
    }
    mode = m;
  }
  return w.Bits;
}

bool MakeSymbol(std::string_view text, int eci, TSymbol& symbol) {
  // The largest symbol holds under 16,000 bits, and no byte takes less than
  // 2.5 of them: longer texts are refused before the quadratic search.
  if (text.empty() || text.size() > 6400) return false;
  const std::vector<bool> bits = EncodeText(text, eci);
  for (int pass = 0; pass < 2; ++pass) {
    const bool compact = pass == 0;
    for (int layers = 1; layers <= (compact ? 4 : 32); ++layers) {
      const int wordBits = WordBits(layers), totalBits = TotalBits(compact, layers);
      const int totalWords = totalBits / wordBits;
      if (int(bits.size()) > totalBits) continue;
      std::vector<int> data = StuffBits(bits, wordBits);
      const int checks = totalWords - int(data.size());
      if (checks < (totalWords * 23 + 99) / 100 + 3 || int(data.size()) > (compact ? 64 : 2048)) continue;

      // The message: padding zeros first, then data and check words.
      std::vector<bool> message(size_t(totalBits - totalWords * wordBits), false);
      for (int d : data) PutWord(message, d, wordBits);
      for (int c : CheckWords(data, checks, wordBits)) PutWord(message, c, wordBits);

      // The mode message: layers - 1 and data words - 1 in nibbles, with checks.
      const int modeValue = compact ? ((layers - 1) << 6) | int(data.size() - 1)
                                    : ((layers - 1) << 11) | int(data.size() - 1);
      std::vector<int> nibbles;
      for (int k = compact ? 1 : 3; k >= 0; --k) nibbles.push_back((modeValue >> (4 * k)) & 15);
      std::vector<int> modeChecks = CheckWords(nibbles, compact ? 5 : 6, 4);
      std::vector<bool> modeBits;
      for (int v : nibbles) PutWord(modeBits, v, 4);
      for (int v : modeChecks) PutWord(modeBits, v, 4);

      const TLayout lay(compact, layers);
      const int size = lay.Size, c = lay.Centre;
      symbol.Size = size;
      symbol.Compact = compact;
      symbol.Layers = layers;
      symbol.Dark.assign(size_t(size) * size_t(size), 0);
      auto set = [&](int x, int y, bool dark) { symbol.Dark[size_t(y) * size_t(size) + size_t(x)] = dark; };

      // Reference grid: every 16th row and column from the centre, dark on
      // even distances from the centre.
      if (!compact)
        for (int off = 0; off <= c; off += 16)
          for (int k = 0; k < size; ++k) {
            const bool dark = ((k - c) & 1) == 0;
            for (int line : {c - off, c + off}) set(line, k, dark), set(k, line, dark);
          }

      // Bullseye rings and the mode message ring (light apart from its bits and marks).
      const int ring = compact ? 5 : 7;
      for (int y = c - ring; y <= c + ring; ++y)
        for (int x = c - ring; x <= c + ring; ++x) {
          const int d = std::max(std::abs(x - c), std::abs(y - c));
          set(x, y, d < ring && d % 2 == 0);
        }
      // Orientation marks: three modules top left, two top right, one bottom right.
      set(c - ring, c - ring, true), set(c - ring + 1, c - ring, true), set(c - ring, c - ring + 1, true);
      set(c + ring, c - ring, true), set(c + ring, c - ring + 1, true);
      set(c + ring, c + ring - 1, true);
      // Mode message clockwise from the top left: top, right, bottom, left.
      const int side = compact ? 7 : 10;
      for (int i = 0; i < side; ++i) {
        const int off = compact ? c - 3 + i : c - 5 + i + i / 5;
        set(off, c - ring, modeBits[size_t(i)]);
        set(c + ring, off, modeBits[size_t(side + i)]);
        set(off, c + ring, modeBits[size_t(3 * side - 1 - i)]);
        set(c - ring, off, modeBits[size_t(4 * side - 1 - i)]);
      }

      // Data layers from the outermost, two modules deep, counterclockwise
      // from the top left corner: left side down, bottom right, right up, top left.
      const int b = lay.Base;
      size_t bit = 0;
      for (int t = 0; t < layers; ++t) {
        const int a = 2 * t, run = b - 2 - 4 * t;
        for (int sideNo = 0; sideNo < 4; ++sideNo)
          for (int j = 0; j < run; ++j)
            for (int k = 0; k < 2; ++k) {
              int x, y;
              switch (sideNo) {
                case 0: x = a + k, y = a + j; break;
                case 1: x = a + j, y = b - 1 - a - k; break;
                case 2: x = b - 1 - a - k, y = b - 1 - a - j; break;
                default: x = b - 1 - a - j, y = a + k; break;
              }
              set(lay.Map(x), lay.Map(y), message[bit++]);
            }
      }
      return true;
    }
  }
  return false;
}

}  // namespace aztec
