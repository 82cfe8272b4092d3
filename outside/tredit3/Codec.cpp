/*
 * Turns file bytes into text and back, and reads and writes whole files in one piece. A load runs
 * ReadWholeFile and then Decode, which reports the mode it settled on; a save runs Encode with
 * such a mode and then WriteWholeFile. Nothing here changes line breaks. The size limit on reading
 * also keeps the lengths within the int and DWORD arguments of the Windows calls.
 */
#include "outside/tredit3/Codec.h"

#include <windows.h>

#include "outside/tredit3/tredit3.h"

namespace tre {

namespace {
std::wstring FromCodePage(UINT cp, const char* p, size_t n) {
  if (!n) return {};
  int len = MultiByteToWideChar(cp, 0, p, static_cast<int>(n), nullptr, 0);
  std::wstring out(len > 0 ? len : 0, L'\0');
  if (len > 0) MultiByteToWideChar(cp, 0, p, static_cast<int>(n), out.data(), len);
  return out;
}
std::string ToCodePage(UINT cp, const std::wstring& s) {
  if (s.empty()) return {};
  // Characters the code page lacks are replaced by a default character, so saving in a one-byte
  // mode can lose text.
  int len = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(len > 0 ? len : 0, '\0');
  if (len > 0) WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), len, nullptr, nullptr);
  return out;
}
std::wstring FromUtf16(const char* p, size_t n, bool bigEndian) {
  // A lone last byte is dropped: 5 bytes give 2 characters.
  std::wstring out(n / 2, L'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up do not spread their sign bit; 0x41 0x04 read
    // little-endian gives 0x0441.
    unsigned char a = p[2 * i], b = p[2 * i + 1];
    out[i] = static_cast<wchar_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  }
  return out;
}
}  // namespace

std::wstring Decode(const std::string& bytes, int32_t& mode) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  auto starts = [&](const char* bom, size_t len) { return n >= len && bytes.compare(0, len, bom, len) == 0; };
  // The mark is stepped over, so it does not end up in the text.
  if (starts("\xEF\xBB\xBF", 3)) mode = kEdModeUtf8, p += 3, n -= 3;
  else if (starts("\xFF\xFE", 2)) mode = kEdModeUtf16, p += 2, n -= 2;
  else if (starts("\xFE\xFF", 2)) mode = kEdModeUtf16BE, p += 2, n -= 2;
  switch (mode) {
    case kEdModeUtf8: return FromCodePage(CP_UTF8, p, n);
    case kEdModeUtf16: return FromUtf16(p, n, false);
    case kEdModeUtf16BE: return FromUtf16(p, n, true);
    case kEdModeDos: return FromCodePage(866, p, n);
    // An unknown mode is set to Windows here, so the caller learns which one was really used.
    default: mode = kEdModeWindows; return FromCodePage(1251, p, n);
  }
}

std::string Encode(const std::wstring& text, int32_t mode) {
  switch (mode) {
    case kEdModeUtf8: return "\xEF\xBB\xBF" + ToCodePage(CP_UTF8, text);
    case kEdModeUtf16:
    case kEdModeUtf16BE: {
      bool be = mode == kEdModeUtf16BE;
      std::string out(be ? "\xFE\xFF" : "\xFF\xFE");
      out.reserve(2 + text.size() * 2);
      for (wchar_t c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      return out;
    }
    case kEdModeDos: return ToCodePage(866, text);
    default: return ToCodePage(1251, text);
  }
}

bool ReadWholeFile(const wchar_t* name, std::string& bytes) {
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart < 0x40000000;   // 1 GiB of text at most
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // A short read counts as failure; an empty file succeeds without reading.
    ok = bytes.empty() || (ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                           got == bytes.size());
  }
  CloseHandle(f);
  return ok;
}

bool WriteWholeFile(const wchar_t* name, const std::string& bytes) {
  std::wstring temp = std::wstring(name) + L".tr3";
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = bytes.empty() || (WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                              put == bytes.size());
  // The flush comes first in the expression so that it runs even after a failed write; its own
  // failure also stops the replacement below.
  ok = FlushFileBuffers(f) && ok;
  CloseHandle(f);
  if (ok) ok = MoveFileExW(temp.c_str(), name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace tre
