// argsecho: writes each argument it was started with, one a line, to the file
// that the environment variable TRW_ARGS_OUT names (written beside and moved
// into place, so a reader never sees half of it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

int main(int argc, char** argv) {
  const char* out = std::getenv("TRW_ARGS_OUT");
  if (!out) return 2;
  std::string part = std::string(out) + ".part";
  FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return MoveFileExA(part.c_str(), out, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
