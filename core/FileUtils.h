#pragma once
// Path and file helpers of the whole program. "\" and ":" separate the parts of
// a path; texts are code page 1251. A path result longer than 255 characters is
// refused (empty, or false), never cut: a cut path can name another file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

//--- Paths
// Holds ":" anywhere, or starts with two backslashes; a single leading "\" is relative.
bool IsAbsolutePath(std::string_view path);
// The absolute form against the current folder.
std::string ExpandPath(std::string_view path);
// Appends "\" unless the path is empty or ends with "\" or ":".
std::string AddBackslash(std::string_view path);
// Also after a bare drive ("C:" gives "C:\").
std::string AddBackslashDrive(std::string_view path);
std::string StripTrailingBackslash(std::string_view path);
// Before the last "\" or ":"; a root keeps its separator ("C:\", "C:", "\").
std::string DirPart(std::string_view path);
// After the last "\" or ":" (at most 64 characters).
std::string FileNamePart(std::string_view path);
// A last "." with no "\" after it; *dot gets its index.
bool HasExtension(std::string_view name, size_t* dot = nullptr);
std::string FileExtPart(std::string_view name);  // up to 3 characters, no dot
std::string AddDefaultExt(std::string_view name, std::string_view ext);
std::string ReplaceExt(std::string_view name, std::string_view ext);
// Folder with its trailing separator, name without extension, extension with its dot.
void SplitPath(std::string_view path, std::string* folder, size_t folderMax, size_t extMax,
               std::string* ext, size_t nameMax, std::string* name);
// Absolute (against the current folder), upper-cased, with a trailing "\".
std::string FullDirPathRaw(std::string_view path);
std::string FullDirPath(std::string_view path);  // without the trailing "\"
// Upper-cased; the part under folder, else the whole absolute path.
std::string PathRelativeTo(std::string_view path, std::string_view folder);
std::string PathRelToCurDir(std::string_view path);
// An absolute name stays; otherwise folder + "\" + name, or with an empty folder
// the name made absolute.
std::string JoinDirFile(std::string_view folder, std::string_view name);
// The first free name "<name cut to 8 - digits><number><ext>" for numbers 0 to
// 9999 in the path's folder; false when every one of them is taken.
bool UniqueNumberedName(std::string_view path, std::string* result);

//--- The program's own folder
std::string ProgramFile();    // full name of the running program
std::string ProgramFolder();  // its folder

//--- Files and folders
bool PathExists(std::string_view name);    // a file or folder of that name
bool FileExistsFF(std::string_view name);  // the same
// A bare drive ("C:") or any existing name (a file counts too).
bool FolderExists(std::string_view name);
bool DirExists(std::string_view name);  // exists and is a folder
bool DriveExists(char letter);
bool MakeDir(std::string_view name);
// Creates every missing folder along path (a relative path under base).
bool MakeDirPath(std::string_view path, std::string_view base);
// The name in the current folder, then in the program's folder; full name.
bool FindInProgramPath(std::string_view name, std::string* result);
// The name in the current folder, then in each folder of a ";"-separated list.
bool FileSearchIn(std::string_view name, std::string_view folders, std::string* result);
bool CopyFileTo(std::string_view source, std::string_view destination);  // overwrites
bool RenameFileTo(std::string_view oldName, std::string_view newName);
bool DeleteFileByName(std::string_view name);
// Copies an existing file to the same name with the extension "BAK", over an
// older copy; true when there is no file to keep.
bool KeepBakCopy(std::string_view name);
// Puts newFile in place of target in one replace; with keepBak an existing
// target is first kept by KeepBakCopy. A missing newFile changes nothing and
// is no failure.
bool PutFileInPlace(std::string_view target, std::string_view newFile, bool keepBak);

//--- DOS date-time stamps (date in the high 16 bits, time in the low 16)
bool FileDateStamp(std::string_view name, uint32_t* stamp);
// a earlier than b; false for equal stamps and when a stamp cannot be decoded.
bool FileTimeOlder(uint32_t a, uint32_t b);
// "dd.mm.yyyy hh:mm:ss", with ".000" milliseconds when asked.
std::string FileStampText(uint32_t stamp, bool withMs);
std::string FileStampTextShort(uint32_t stamp);

//--- Disks
// Free bytes of a drive (0 current, 1 A, 2 B ...), at most INT32_MAX; -1 on failure.
int32_t DiskFreeBytes(int drive);
char TempDriveLetter();  // "C" when the temporary folder cannot be read

//--- Temporary files
// A new empty file "TRT....tmp" in the Windows temporary folder, its full name.
// Flag 1: a free base name without ".tmp" for the caller's own files; no file
// is left behind. Flag 2: the temporary folder itself, no file made.
bool MakeTempFileName(unsigned flags, std::string* name);

//--- Starting programs
// Starts program (a relative name is taken from the program's folder) with the
// arguments, each passed as one quoted argument. On failure an error box tells
// why; false.
bool RunProgram(std::string_view program, const std::vector<std::string>& arguments = {});

//--- Small helpers
inline bool IsNegative(int32_t n) { return n < 0; }
inline bool IsNonNegative(int32_t n) { return n >= 0; }
inline uint32_t MakeFlagWord(uint32_t flag, uint32_t high, uint32_t low) {
  return (flag << 31) + (high << 16) + low;
}

//--- Windows version: 4 Win32s; 6 Windows 95/98/ME; NT family 5 for 3.x, 7 for 4,
// 9 for 5, 10 for 6 and later; 0 otherwise.
extern int WinVersionCode;
int DetectWinVersion();
void InitWinVersion();
