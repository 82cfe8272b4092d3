#pragma once
// Loads trw8evp.dll from the bin folder (TRW_BIN) or beside the test program and
// finds its entries by name, typed from the library's own header.
#include <windows.h>
#include <string>
#include "outside/trw8evp/trw8evp.h"

class EvpLib {
 public:
  static EvpLib& Get() {
    static EvpLib lib;
    return lib;
  }
  HMODULE Module() const { return module_; }
  template <class F>
  F Entry(const char* name) const {
    return module_ ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }
  static std::string BinFolder() {
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("TRW_BIN", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      std::string dir = buf;
      for (auto& c : dir)
        if (c == '/') c = '\\';
      // A Linux path from the build is reached through drive Z:.
      return dir[0] == '\\' ? "Z:" + dir : dir;
    }
    GetModuleFileNameA(nullptr, buf, MAX_PATH);
    std::string exe = buf;
    return exe.substr(0, exe.find_last_of('\\'));
  }

 private:
  EvpLib() { module_ = LoadLibraryA((BinFolder() + "\\trw8evp.dll").c_str()); }
  HMODULE module_;
};

// The entry of the loaded library, typed as the header declares it.
#define EVP(name) (EvpLib::Get().Entry<decltype(&name)>(#name))
