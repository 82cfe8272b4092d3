#pragma once
// Login passwords as salted slow hashes: PBKDF2-HMAC-SHA256 of the password's
// 1251 bytes through the Windows cryptography API, with 16 random bytes of salt.
// The stored text names its form, so the count can grow without breaking older
// values:
//
//   pbkdf2-sha256$<iterations>$<salt, 32 hex digits>$<hash, 64 hex digits>
//
// Comparisons take the same time whatever bytes differ.
#include <cstdint>
#include <string>
#include <string_view>

// The count of new hashes: about 50 ms per login under Wine on our build
// machine (1.2 to 1.5 microseconds an iteration, measured December 2026).
constexpr uint32_t kPasswordHashIterations = 40000;
// Room the stored text needs.
constexpr int kPasswordHashLength = 128;

// False when the system gives no random salt or no hash.
bool HashPassword(std::string_view password, std::string& stored, uint32_t iterations = kPasswordHashIterations);
// False for a wrong password and for a stored text that is not a hash of ours.
bool VerifyPassword(std::string_view password, std::string_view stored);
bool IsPasswordHash(std::string_view stored);
// Equal length and bytes, in time that depends only on the lengths.
bool EqualInConstantTime(std::string_view a, std::string_view b);
