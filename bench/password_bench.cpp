// What a login pays for its password hash: hashing a new password and checking
// a typed one at the stored count. Prints figures, asserts nothing.
//   password_bench [--size N]   (N rounds, 10 by default)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchCheck.h"
#include "database/PasswordHash.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 10;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--size") == 0) rounds = atoi(argv[i + 1]);
  if (rounds < 1) rounds = 1;

  std::string stored;
  double start = Now(), hashing = 0, checking = 0;
  int accepted = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string password = "password" + std::to_string(i);
    double t = Now();
    if (!HashPassword(password, stored)) {
      printf("hashing failed\n");
      return 1;
    }
    hashing += Now() - t;
    t = Now();
    accepted += VerifyPassword(password, stored) + !VerifyPassword(password + "x", stored);
    checking += Now() - t;
  }
  printf("1 hash a new password (%u iterations)   %8.1f ms each\n", kPasswordHashIterations,
         hashing * 1000 / rounds);
  printf("2 check a typed password, right and wrong %8.1f ms each\n", checking * 1000 / (2 * rounds));
  printf("TOTAL %.1f ms for %d rounds; checksum %d of %d checks right\n", (Now() - start) * 1000, rounds, accepted,
         2 * rounds);
  bench::Expect(accepted == 2 * rounds, "every right password taken and every wrong one refused");
  return bench::Outcome();
}
