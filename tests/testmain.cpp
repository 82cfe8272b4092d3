// Entry of every test executable: GoogleTest with the program's locale settings.
#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char** argv) {
  // A test never waits for a person: a crash reports instead of showing a box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
