// Unique identifiers.
#include "core/Guid.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr long kRpcOk = 0, kRpcLocalOnly = 1824;  // the two success codes of UuidCreate

trw::UuidCreateFn gUuidCreate = nullptr;
// Tells a function set by SetUuidCreate from one found in the library, so NewGuid does not bind
// over it.
bool gReplaced = false;

bool IsZero(const MUUID& id) {
  static const MUUID kZero{};
  return std::memcmp(&id, &kZero, sizeof id) == 0;
}

// Writes the highest byte first and moves out along: 0x1A2B with 2 bytes gives "1a2b".
void PutHex(unsigned char*& out, uint32_t v, int bytes) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = bytes - 1; i >= 0; --i) {
    uint8_t b = static_cast<uint8_t>(v >> (8 * i));
    *out++ = kDigits[b >> 4];
    *out++ = kDigits[b & 15];
  }
}

// Reads bytes most significant first from position pos (1-based); false on a bad digit.
bool GetHex(const unsigned char* text, int& pos, int bytes, uint32_t& v) {
  v = 0;
  for (int i = 0; i < bytes; ++i, pos += 2) {
    int b = HexByteAt(text, pos);
    if (b < 0) return false;
    v = v << 8 | static_cast<uint32_t>(b);
  }
  return true;
}

}  // namespace

// Null also forgets the bound function, so the next NewGuid looks it up again.
void trw::SetUuidCreate(UuidCreateFn fn) {
  gUuidCreate = fn;
  gReplaced = fn != nullptr;
}

bool BindUuidCreate() {
  if (gUuidCreate) return true;
  // Looking only in an already loaded rpcrt4 gave all-zero identifiers in processes
  // that had not loaded it: load it.
  HMODULE rpc = LoadLibraryA("rpcrt4.dll");
  // The library is never freed, because the stored pointer has to stay valid.
  if (rpc) gUuidCreate = reinterpret_cast<trw::UuidCreateFn>(
               reinterpret_cast<void*>(GetProcAddress(rpc, "UuidCreate")));
  return gUuidCreate != nullptr;
}

bool NewGuid(MUUID& id) {
  // Cleared first, so that each early return leaves the zeros callers are promised.
  std::memset(&id, 0, sizeof id);
  if (!gReplaced && !BindUuidCreate()) return false;
  if (!gUuidCreate) return false;
  GUID u{};
  long rc = gUuidCreate(&u);
  // A local-only identifier is unique just on this computer; it is accepted.
  if (rc != kRpcOk && rc != kRpcLocalOnly) return false;
  id.Data1 = u.Data1;
  id.Data2 = u.Data2;
  id.Data3 = u.Data3;
  std::memcpy(id.Data4, u.Data4, 8);
  // Zeros are refused even when the call reported success.
  if (!IsZero(id)) return true;
  std::memset(&id, 0, sizeof id);
  return false;
}

// The memory comes from malloc, so it has to be released with free.
MUUID* NewGuidHeap() {
  auto* id = static_cast<MUUID*>(std::malloc(sizeof(MUUID)));
  if (id && !NewGuid(*id)) {
    std::free(id);
    id = nullptr;
  }
  return id;
}

// On failure result still gets text, 32 zeros, so the return value must be checked.
bool NewGuidText(PStr& result) {
  MUUID id;
  bool ok = NewGuid(id);
  GuidToText(id, result);
  return ok;
}

// 4 + 2 + 2 + 8 bytes make 32 characters after the length byte; no closing zero is written.
void GuidToText(const MUUID& id, PStr& result) {
  unsigned char* out = result.b + 1;
  PutHex(out, id.Data1, 4);
  PutHex(out, id.Data2, 2);
  PutHex(out, id.Data3, 2);
  for (uint8_t b : id.Data4) PutHex(out, b, 1);
  result.b[0] = 32;
}

// Upper-case digits are refused, while all zeros are accepted. A bad digit can leave id partly
// filled.
bool GuidFromText(const unsigned char* text, MUUID& id) {
  if (!text || text[0] != 32) return false;
  int pos = 1;
  uint32_t v;
  if (!GetHex(text, pos, 4, v)) return false;
  id.Data1 = v;
  if (!GetHex(text, pos, 2, v)) return false;
  id.Data2 = static_cast<uint16_t>(v);
  if (!GetHex(text, pos, 2, v)) return false;
  id.Data3 = static_cast<uint16_t>(v);
  for (uint8_t& b : id.Data4) {
    if (!GetHex(text, pos, 1, v)) return false;
    b = static_cast<uint8_t>(v);
  }
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int HexByteAt(const unsigned char* text, int position) {
  // text[0] is the length, so for 32 characters the last valid position is 31.
  if (!text || position < 1 || position + 1 > text[0]) return -1;
  int hi = HexDigitValue(static_cast<char>(text[position]));
  int lo = HexDigitValue(static_cast<char>(text[position + 1]));
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void CopyGuid(const MUUID& source, MUUID& destination) { destination = source; }
