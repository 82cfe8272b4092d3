// Salted PBKDF2 password hashes through bcrypt.dll.
#include "database/PasswordHash.h"

#include <windows.h>
#include <bcrypt.h>

#include <charconv>
#include <vector>

namespace {

// A stored hash is this prefix, the iteration count, "$", 32 hex digits of salt, "$" and 64 hex
// digits of hash. HashPassword and Parse must agree on it.
constexpr std::string_view kPrefix = "pbkdf2-sha256$";
// Parse demands exactly these sizes, so changing either one makes the hashes already stored
// unreadable.
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Far above any count we write, low enough that a forged value cannot stall a login for long.
constexpr uint32_t kMaxIterations = 10000000;

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool FromHex(std::string_view text, std::vector<uint8_t>& bytes) {
  // Two digits make one byte. Empty text passes with no bytes; Parse refuses it by the size.
  if (text.size() % 2) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    uint8_t v = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, v, 16);
    // The end is checked as well, because "3g" would otherwise be read as 3 and accepted.
    if (ec != std::errc() || end != text.data() + i + 2) return false;
    bytes.push_back(v);
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<uint8_t>& salt, uint32_t iterations,
            std::vector<uint8_t>& hash) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  // PBKDF2 runs on HMAC, so the algorithm must be opened with the HMAC flag.
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG)))
    return false;
  hash.assign(kHashBytes, 0);
  // An empty password is a valid key of HMAC; the API wants a pointer all the same.
  static uint8_t none = 0;
  auto key = password.empty() ? &none : reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
  NTSTATUS status = BCryptDeriveKeyPBKDF2(alg, key, static_cast<ULONG>(password.size()),
                                          const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()),
                                          iterations, hash.data(), static_cast<ULONG>(hash.size()), 0);
  // Closed before the status is looked at, so the handle is released on failure too.
  BCryptCloseAlgorithmProvider(alg, 0);
  return BCRYPT_SUCCESS(status);
}

struct TParsedHash {
  uint32_t iterations = 0;
  std::vector<uint8_t> salt;
  std::vector<uint8_t> hash;
};

bool Parse(std::string_view stored, TParsedHash& out) {
  if (stored.substr(0, kPrefix.size()) != kPrefix) return false;
  stored.remove_prefix(kPrefix.size());
  // The first two "$" split the text; a third would land in the hash part, where FromHex refuses
  // it.
  size_t a = stored.find('$');
  if (a == std::string_view::npos) return false;
  size_t b = stored.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  auto [end, ec] = std::from_chars(stored.data(), stored.data() + a, out.iterations);
  // The end check refuses a count such as "600x", and an empty count already fails in from_chars.
  if (ec != std::errc() || end != stored.data() + a || out.iterations == 0 || out.iterations > kMaxIterations)
    return false;
  return FromHex(stored.substr(a + 1, b - a - 1), out.salt) && out.salt.size() == kSaltBytes &&
         FromHex(stored.substr(b + 1), out.hash) && out.hash.size() == kHashBytes;
}

}  // namespace

// The salt is drawn anew on each call, so the same password gives a different text every time and
// can be checked only through VerifyPassword. On failure the stored text is left empty.
bool HashPassword(std::string_view password, std::string& stored, uint32_t iterations) {
  stored.clear();
  std::vector<uint8_t> salt(kSaltBytes), hash;
  if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt.data(), static_cast<ULONG>(salt.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    return false;
  if (!Derive(password, salt, iterations, hash)) return false;
  stored = std::string(kPrefix) + std::to_string(iterations) + "$" + Hex(salt) + "$" + Hex(hash);
  // Unlike a plain memset, this clearing is not dropped by the optimizer when the buffer is no
  // longer read.
  SecureZeroMemory(hash.data(), hash.size());
  return true;
}

// Salt and count come from the stored text, so hashes made with another iteration count still
// verify.
bool VerifyPassword(std::string_view password, std::string_view stored) {
  TParsedHash parsed;
  std::vector<uint8_t> hash;
  if (!Parse(stored, parsed) || !Derive(password, parsed.salt, parsed.iterations, hash)) return false;
  bool same = EqualInConstantTime({reinterpret_cast<const char*>(hash.data()), hash.size()},
                                  {reinterpret_cast<const char*>(parsed.hash.data()), parsed.hash.size()});
  SecureZeroMemory(hash.data(), hash.size());
  return same;
}

// Checks the form only and derives nothing, so it is cheap.
bool IsPasswordHash(std::string_view stored) {
  TParsedHash parsed;
  return Parse(stored, parsed);
}

bool EqualInConstantTime(std::string_view a, std::string_view b) {
  size_t n = a.size() > b.size() ? a.size() : b.size();
  // Starting from the length difference keeps "a" and "a" plus a zero byte apart, since missing
  // bytes are compared as zeros below.
  unsigned diff = a.size() != b.size();
  // Runs over the longer length with no early exit, so the time does not show where the first
  // difference lies.
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}
