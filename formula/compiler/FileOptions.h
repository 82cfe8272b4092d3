#pragma once
// Stand-alone texts of the language: source programs (SRC, in the source folder)
// and source libraries (TRL, in the library folder), with the options each file
// may carry (code page; for libraries how the compiler and interpreter may use
// them), stored per folder by the environment library.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The options keys of the files of the library folder whose options of this kind
// have a bit of mask; false when the environment library cannot say.
bool SelectLibsByOption(int kind, uint32_t mask, int reserved, std::vector<std::string>& keys);

//--- Editing the options of one or several files
class TUiObject;

// What the options dialog edits; the dialog refuses an empty or invalid prefix.
struct TFileOptionsEdit {
  int Kind = kOptionsLibrary;
  std::string Title;                  // the options key, or "N выбрано"
  uint32_t Options = 0;
  std::string Prefix;
  std::vector<std::string> Prefixes;  // known in the library folder; one empty entry when none
};
// The window layer installs the dialog; without it nothing is edited.
using TFileOptionsDialogRunner = bool (*)(TUiObject* owner, TFileOptionsEdit& edit);
void SetFileOptionsDialog(TFileOptionsDialogRunner run);

std::vector<std::string> GetOptionsPrefixList();
uint32_t GetSourceFileOptions(std::string_view name);
// A failed store shows "Не удалось записать опции файла ..." and answers false.
bool StoreFileOptions(TUiObject* owner, int kind, std::string_view name, const std::string& prefix,
                      uint32_t options);
// True when the dialog ended with OK and the options are stored; ansi tells the code page.
bool EditLibOptions(TUiObject* owner, std::string_view name, bool& ansi);
bool EditSourceOptions(TUiObject* owner, std::string_view name, bool& ansi);
// The starting values for several files: the bits they all share and their
// common prefix (empty when the prefixes differ).
void GatherFileOptions(int kind, const std::vector<std::string>& names, uint32_t& options, std::string& prefix);
bool StoreOptionsOfFiles(TUiObject* owner, int kind, const std::vector<std::string>& names, uint32_t options,
                         const std::string& prefix);
// The menu command: files of the kind chosen in its folder, then edited together.
void FileOptionsCommand(TUiObject* owner, int kind);
