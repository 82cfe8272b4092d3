#pragma once
// Bytes of a file and the control's text, by the code-page modes of tredit3.h.
#include <cstdint>
#include <string>

namespace tre {

// A byte-order mark decides the mode; without one the given mode does
// (1 Windows 1251, 3 DOS 866, 2 UTF-8, 4 UTF-16 big-endian, 5 UTF-16; any other: 1).
std::wstring Decode(const std::string& bytes, int32_t& mode);
// The Unicode modes write their byte-order mark first.
std::string Encode(const std::wstring& text, int32_t mode);

bool ReadWholeFile(const wchar_t* name, std::string& bytes);
// Writes beside the file, then replaces it: a failed write leaves the old file.
bool WriteWholeFile(const wchar_t* name, const std::string& bytes);

}  // namespace tre
