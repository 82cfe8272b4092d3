#pragma once
// Programs of the host system run from a test under Wine: Wine starts Unix
// programs but cannot wait for them, so their output goes to a side file that
// is renamed when it is whole, and the test waits for that name.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace trwtest {

// The host's name of a file on drive Z: (the host's root).
inline std::string UnixPath(const std::string& windowsPath) {
  std::string p = windowsPath.substr(2);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// Runs a host shell command; its standard output, or "" when it did not come
// within 30 s. outFile (on drive Z:) keeps it.
inline std::string RunHost(const std::string& command, const std::string& outFile) {
  const std::string out = UnixPath(outFile);
  std::string cmd = "Z:\\bin\\sh -c \"" + command + " > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return "";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 300 && GetFileAttributesA(outFile.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  std::ifstream in(outFile, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace trwtest
