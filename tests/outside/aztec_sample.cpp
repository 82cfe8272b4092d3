// Writes the Aztec picture of each text of a file through VAztecBarCode.dll:
// texts in code page 1251 separated by zero bytes; picture i goes to
// <folder>\<i>.bmp and the entry's answers are printed one a line.
//   aztec_sample <texts file> <folder> <module size>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  HMODULE library = LoadLibraryA("VAztecBarCode.dll");
  using TEntry = int(__stdcall*)(const char*, const char*, int);
  auto entry = library ? reinterpret_cast<TEntry>(reinterpret_cast<void*>(
                             GetProcAddress(library, "CreateAztecBarCodeFiles")))
                       : nullptr;
  if (!entry) return 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file is one empty text.
  for (size_t at = 0, i = 0;; ++i) {
    size_t end = all.find('\0', at);
    if (end == std::string::npos) end = all.size();
    std::string file = std::string(argv[2]) + "\\" + std::to_string(i) + ".bmp";
    std::printf("%d\n", entry(all.substr(at, end - at).c_str(), file.c_str(), std::atoi(argv[3])));
    if (end == all.size()) break;
    at = end + 1;
  }
  FreeLibrary(library);
  return 0;
}
