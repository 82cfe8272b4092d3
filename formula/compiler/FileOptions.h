#pragma once
// Stand-alone texts of the language: source programs (SRC, in the source folder)
// and source libraries (TRL, in the library folder), with the options each file
// may carry (code page; for libraries how the compiler and interpreter may use
// them), stored per folder by the environment library.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

enum : uint32_t {
  kFileAnsi = 0x01, kFileNoUseLib = 0x02, kFileNoCompiler = 0x04, kFileNoInterpreter = 0x08,
  kFileStrayError = 0x10, kFileStrayWarning = 0x20, kFileNoOperations = 0x40, kFileMakeClosed = 0x80,
};
enum : int { kOptionsLibrary = 1, kOptionsSource = 2 };

// Both absolute, without the trailing "\".
std::string GetLibraryFolder();
std::string GetSourceFolder();
// The name with the extension SRC, in the source folder unless absolute, in capitals.
std::string GetSourceFileName(std::string_view name);

// Whether file lies in folder or below it, both taken absolute ("." and ".." resolved).
bool PathInsideFolder(std::string_view file, std::string_view folder);

std::string GetFileOptionsKey(int kind, std::string_view name);
// False (options 0) when none are stored.
bool GetFileOptions(int kind, std::string_view name, uint32_t& options, PStr& prefix);
bool SetFileOptions(int kind, std::string_view name, uint32_t options, const unsigned char* prefix);
uint32_t GetFileOptionsWord(int kind, std::string_view name);
// The prefix and "_METAINF.XML"; empty for an empty prefix.
std::string GetOptionsFileName(const unsigned char* prefix);
// Not empty after trimming and none of " * . / : < > ? \ |.
bool IsValidOptionsPrefix(const unsigned char* prefix);
