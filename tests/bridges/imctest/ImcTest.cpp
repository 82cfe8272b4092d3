// A library of the kind БИБЛ_ПОСРЕДНИК drives: it answers imcDispatch and
// appends every call it is sent to the file named by IMCTEST_LOG, one line a
// call, so a test reads what crossed. A copy whose name holds "refuse"
// refuses to start; data written is kept by type and read back as sent.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

HMODULE gModule = nullptr;
std::string gStored[18];  // the last data written, by type
std::string gPrepared;

void Log(const std::string& line) {
  char path[MAX_PATH] = {};
  if (!GetEnvironmentVariableA("IMCTEST_LOG", path, MAX_PATH)) return;
  FILE* f = fopen(path, "ab");
  if (!f) return;
  fprintf(f, "%s\n", line.c_str());
  fclose(f);
}

std::string Hex(const void* data, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02X", static_cast<const uint8_t*>(data)[i]);
    s += b;
  }
  return s;
}

bool Refusing() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(gModule, path, MAX_PATH);
  return strstr(path, "refuse") != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

extern "C" __declspec(dllexport) int32_t __stdcall imcDispatch(int32_t request, int32_t target, const char* name,
                                                               int32_t index, int32_t type, const int32_t* subs,
                                                               int32_t count, const void* data, int32_t size,
                                                               void* receive, int32_t* receiveSize) {
  // Fixed sizes as the bridge sends them; a wide text counts characters.
  int bytes = type == 15 ? size + 1 : type == 16 ? size * 2 + 2 : size;
  std::string line = std::to_string(request) + " " + std::to_string(target) + " " + (name ? name : "(null)") + " " +
                     std::to_string(index) + " " + std::to_string(type) + " [";
  for (int i = 0; i < count && subs; ++i) line += (i ? "," : "") + std::to_string(subs[i]);
  line += "] " + std::to_string(count) + " " + std::to_string(size) + " ";
  if (target == 3) line += "this=" + std::to_string(reinterpret_cast<uintptr_t>(data));
  else line += data ? Hex(data, bytes) : "-";
  line += receiveSize ? " cap=" + std::to_string(*receiveSize) : " cap=-";
  Log(line);
  switch (request) {
    case 1:
      return Refusing() ? 5 : 0;
    case 5:
      gPrepared = name ? name : "";
      return 0;
    case 6:
      if (name && !strcmp(name, "crash")) *static_cast<volatile int*>(nullptr) = 1;
      if (type > 0 && type < 18 && data) gStored[type].assign(static_cast<const char*>(data), size_t(bytes));
      return 0;
    case 7:
      return gPrepared == "fail" ? 3 : 0;
    case 8: {
      if (type == 15 && name && !strcmp(name, "long")) {
        if (*receiveSize < 1000) {
          *receiveSize = 1000;
          return 0;
        }
        char* out = static_cast<char*>(receive);
        for (int i = 0; i < 1000; ++i) out[i] = char('a' + i % 26);
        out[1000] = 0;
        return 0;
      }
      if (type < 1 || type > 17) return 4;
      const std::string& s = gStored[type];
      int cap = type == 15 ? *receiveSize + 1 : type == 16 ? *receiveSize * 2 + 2 : *receiveSize;
      if (int(s.size()) > cap) return 6;
      memcpy(receive, s.data(), s.size());
      return 0;
    }
    case 9: {
      int32_t code = 77;
      memcpy(receive, &code, 4);
      const wchar_t* text = L"Ошибка библиотеки";
      memcpy(static_cast<char*>(receive) + 4, text, (wcslen(text) + 1) * 2);
      return 0;
    }
    case 10:
      *static_cast<void**>(receive) = reinterpret_cast<void*>(uintptr_t(0x1234));
      return 0;
    case 11:
      *receiveSize = count * 4;
      return 0;
  }
  return 0;
}
