#pragma once
// Starts a native program (Debian's, through drive Z:) from a benchmark under
// Wine and waits for its answer. Wine starts a native program without a
// process to wait for, so the answer file is watched until it holds the
// marker line the command writes last.
#include <windows.h>

#include <cstdio>
#include <string>

namespace bench {

// The answer file's text once it holds the marker; empty when the command
// cannot be started or does not answer within maxSeconds.
inline std::string RunNative(std::string command, const std::string& answer, const char* marker,
                             int maxSeconds = 300) {
  DeleteFileA(answer.c_str());
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string text;
  for (int waited = 0; waited < maxSeconds * 20 && text.find(marker) == std::string::npos; ++waited) {
    Sleep(50);
    text.clear();
    if (FILE* r = std::fopen(answer.c_str(), "rb")) {
      char buf[512];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, r)) > 0) text.append(buf, n);
      std::fclose(r);
    }
  }
  DeleteFileA(answer.c_str());
  return text.find(marker) == std::string::npos ? std::string() : text;
}

}  // namespace bench
