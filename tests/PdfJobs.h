#pragma once
// Print jobs on the real print path: the prefix's default printer is a CUPS
// queue that writes each job as a PDF file into TRW_PDF_DIR, read back with
// the host's poppler tools.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace trwtest {

inline std::string PdfFolder() {
  const char* dir = std::getenv("TRW_PDF_DIR");
  return dir && *dir ? std::string("Z:") + dir : std::string("Z:/tmp/trw-pdf");
}

// A complete PDF whose name holds the title; empty when none came.
inline std::string AwaitPdf(const std::string& title) {
  namespace fs = std::filesystem;
  for (int i = 0; i < 300; ++i) {
    std::error_code ec;
    for (auto& f : fs::directory_iterator(PdfFolder(), ec)) {
      std::string name = f.path().string();
      if (f.path().extension() != ".pdf" || f.path().filename().string().find(title) == std::string::npos) continue;
      std::ifstream in(name, std::ios::binary);
      std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (body.find("%%EOF") != std::string::npos) return name;
    }
    Sleep(100);
  }
  return "";
}

// A 1251 text as pdftotext writes it.
inline std::string Utf8(const std::string& text1251) {
  wchar_t wide[4096] = {};
  MultiByteToWideChar(1251, 0, text1251.c_str(), -1, wide, 4095);
  char out[8192] = {};
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

}  // namespace trwtest
