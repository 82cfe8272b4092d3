/*
 * Wraps the Win32 ANSI file, disk and process calls and does the path arithmetic on plain strings.
 * Path builders pass their result through Fit, so a caller has to treat an empty path as a
 * refusal. Existence tests go through FindAny, while the folder makers look at file attributes.
 * Relative names depend on the process's current folder, so the same text can mean another file
 * once that folder changes. The only state kept here is WinVersionCode, which stays 0 until
 * InitWinVersion runs.
 */
#include "core/FileUtils.h"

#include <windows.h>

#include <climits>
#include <cstdio>

#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/UiText.h"

namespace {

using trw::CurrentFolder;
using trw::Upper;

// Below MAX_PATH (260), so a path of this length and its closing zero fit the Win32 buffers used
// here.
constexpr size_t kPathMax = 255;

// A path that does not fit is refused (empty), never cut: a cut path can name
// another file.
std::string Fit(std::string s) { return s.size() <= kPathMax ? s : std::string(); }

// "/" is no separator here, so DirPart("A/B") is empty; only MakeDirPath also splits at "/".
bool IsSeparator(char c) { return c == '\\' || c == ':'; }

size_t LastSeparator(std::string_view path) { return path.find_last_of("\\:"); }

// FindFirstFileA expands wildcards, so a name with "*" or "?" succeeds when at least one entry
// matches. A name ending in "\" is not found, not even a drive root. The search handle is closed
// at once because only the first match is wanted.
bool FindAny(std::string_view name, WIN32_FIND_DATAA* found) {
  std::string n(name);
  if (n.empty()) return false;
  HANDLE h = FindFirstFileA(n.c_str(), found);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

}  // namespace

//--- Paths

bool IsAbsolutePath(std::string_view path) {
  return path.find(':') != std::string_view::npos ||
         (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// When Windows cannot expand the path or the result does not fit the buffer, the path comes back
// as it was given, so the result may still be relative. Nothing checks that the file exists.
std::string ExpandPath(std::string_view path) {
  std::string p(path);
  if (p.empty()) return p;
  char buf[MAX_PATH] = {};
  // On success n is the length without the closing zero; for a buffer that is too small it is the
  // size needed, which the test below tells apart.
  DWORD n = GetFullPathNameA(p.c_str(), sizeof buf, buf, nullptr);
  return Fit(n && n < sizeof buf ? std::string(buf, n) : p);
}

// "C:" stays "C:", so a name joined to it is taken from that drive's current folder and not from
// its root.
std::string AddBackslash(std::string_view path) {
  std::string p(path);
  if (!p.empty() && !IsSeparator(p.back())) p += '\\';
  return Fit(p);
}

std::string AddBackslashDrive(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p.back() != '\\') p += '\\';
  return Fit(p);
}

// Takes off one backslash at most. "C:\" becomes "C:", which no longer means the root.
std::string StripTrailingBackslash(std::string_view path) {
  std::string p(path);
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return p;
}

std::string DirPart(std::string_view path) {
  size_t i = LastSeparator(path);
  if (i == std::string_view::npos) return {};
  // The separator stays where the folder would change its meaning without it: "\A" gives "\",
  // "C:A" gives "C:" and "C:\A" gives "C:\". Testing i == 0 first keeps path[i - 1] inside the
  // text.
  if (i == 0 || path[i] == ':' || path[i - 1] == ':') return std::string(path.substr(0, i + 1));
  return std::string(path.substr(0, i));
}

// A path that ends in a separator gives an empty name.
std::string FileNamePart(std::string_view path) {
  size_t i = LastSeparator(path);
  std::string_view name = i == std::string_view::npos ? path : path.substr(i + 1);
  return std::string(name.substr(0, 64));
}

// The dot must belong to the last part: "A.B\C" has no extension. A dot at either end counts, so
// ".INI" has one at index 0 and "NAME." has an empty one. *dot is left untouched when the answer
// is false.
bool HasExtension(std::string_view name, size_t* dot) {
  size_t d = name.rfind('.');
  if (d == std::string_view::npos || name.find('\\', d) != std::string_view::npos) return false;
  if (dot) *dot = d;
  return true;
}

std::string FileExtPart(std::string_view name) {
  size_t d;
  return HasExtension(name, &d) ? std::string(name.substr(d + 1, 3)) : std::string();
}

// ext comes without its dot. "NAME." already counts as having an extension and stays as it is.
std::string AddDefaultExt(std::string_view name, std::string_view ext) {
  std::string n(name);
  if (!HasExtension(name)) n += "." + std::string(ext);
  return Fit(n);
}

// The old dot is kept or a new one added, so ext comes without one: "A.TXT" and "A" both give
// "A.BAK" for "BAK".
std::string ReplaceExt(std::string_view name, std::string_view ext) {
  size_t d;
  std::string n = HasExtension(name, &d) ? std::string(name.substr(0, d + 1))
                                         : std::string(name) + ".";
  return Fit(n + std::string(ext));
}

// "C:\DIR\A.TXT" gives "C:\DIR\", "A" and ".TXT". Any output pointer may be null. Parts over their
// limit are cut here, not refused, and extMax counts the dot.
void SplitPath(std::string_view path, std::string* folder, size_t folderMax, size_t extMax,
               std::string* ext, size_t nameMax, std::string* name) {
  size_t i = LastSeparator(path);
  std::string_view dir = i == std::string_view::npos ? std::string_view() : path.substr(0, i + 1);
  std::string_view file = path.substr(dir.size());
  size_t d;
  std::string_view base = file, extension;
  if (HasExtension(file, &d)) {
    base = file.substr(0, d);
    extension = file.substr(d);
  }
  if (folder) *folder = std::string(dir.substr(0, folderMax));
  if (ext) *ext = std::string(extension.substr(0, extMax));
  if (name) *name = std::string(base.substr(0, nameMax));
}

// A relative path is only joined to the current folder, so ".." parts remain: "..\X" in "C:\A"
// gives "C:\A\..\X\". A refused path stays empty, since AddBackslash adds nothing to an empty
// text.
std::string FullDirPathRaw(std::string_view path) {
  std::string p = IsAbsolutePath(path) ? std::string(path)
                                       : AddBackslash(CurrentFolder()) + std::string(path);
  return AddBackslash(Upper(Fit(p)));
}

// For a drive root the result is the bare "C:".
std::string FullDirPath(std::string_view path) {
  return StripTrailingBackslash(FullDirPathRaw(path));
}

std::string PathRelativeTo(std::string_view path, std::string_view folder) {
  std::string full = Upper(ExpandPath(path));
  // The "*.*" stands in for a file name so that DirPart can take it off again, leaving the
  // expanded folder. An empty folder thus means the current one.
  std::string base = Upper(DirPart(ExpandPath(AddBackslash(folder) + "*.*")));
  // Only a whole folder name counts: "C:\BASE" is no prefix of "C:\BASEX\A".
  std::string prefix = AddBackslash(base);
  // "C:\BASE\SUB\A.TXT" under "C:\BASE" gives "SUB\A.TXT". The folder itself lacks the prefix's
  // last backslash and comes back whole.
  if (!base.empty() && full.compare(0, prefix.size(), prefix) == 0)
    return full.substr(prefix.size());
  return full;
}

std::string PathRelToCurDir(std::string_view path) { return PathRelativeTo(path, CurrentFolder()); }

std::string JoinDirFile(std::string_view folder, std::string_view name) {
  // An absolute name makes the folder irrelevant; the search functions below rely on this to test
  // such a name as given.
  if (IsAbsolutePath(name)) return Fit(std::string(name));
  if (folder.empty()) return ExpandPath(name);
  return Fit(AddBackslashDrive(folder) + std::string(name));
}

// Only looks for a free name and creates nothing, so the name is not reserved for the caller.
bool UniqueNumberedName(std::string_view path, std::string* result) {
  std::string folder, ext, base;
  SplitPath(path, &folder, kPathMax, 7, &ext, kPathMax, &base);
  for (int k = 0; k < 10000; ++k) {
    std::string number = std::to_string(k);
    // The name shrinks as the number grows, keeping both within 8 characters: "JOURNALS.TXT" gives
    // "JOURNAL0.TXT", then at 10 "JOURNA10.TXT". The loop ends at 9999, so at least 4 characters
    // of room are left for the name.
    std::string name = base.substr(0, 8 - number.size()) + number + ext;
    std::string full = folder + name;  // the folder keeps its separator
    // Later numbers never make the name shorter, so trying on would be useless.
    if (full.size() > kPathMax) break;
    if (!PathExists(full)) {
      *result = full;
      return true;
    }
  }
  result->clear();
  return false;
}

//--- The program's own folder

std::string ProgramFile() {
  char buf[MAX_PATH] = {};
  // A cut name is reported with n equal to the buffer size; it is refused like a failure.
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return n && n < sizeof buf ? std::string(buf, n) : std::string();
}

std::string ProgramFolder() { return DirPart(ProgramFile()); }

//--- Files and folders

bool PathExists(std::string_view name) {
  WIN32_FIND_DATAA found;
  return FindAny(name, &found);
}

bool FileExistsFF(std::string_view name) { return PathExists(name); }

bool FolderExists(std::string_view name) {
  // A bare drive has no directory entry to find, so it passes here on its form alone; DriveExists
  // asks about the drive itself.
  if (name.size() == 2 && name[1] == ':') return true;
  return PathExists(name);
}

// Attributes are read by exact name, so unlike PathExists this accepts a root such as "C:\" and no
// wildcards.
bool DirExists(std::string_view name) {
  DWORD a = GetFileAttributesA(std::string(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The drive type needs no medium, so an empty CD drive exists too.
bool DriveExists(char letter) {
  char root[] = {letter, ':', '\\', 0};
  UINT type = GetDriveTypeA(root);
  return type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR;
}

// Makes the last level only, and fails when the name already exists.
bool MakeDir(std::string_view name) {
  return CreateDirectoryA(std::string(name).c_str(), nullptr) != 0;
}

// Splits the path into a starting point that is never created and the parts below it. For "C:\A\B"
// it starts at "C:" and makes "C:\A", then "C:\A\B". Folders made before a failure stay.
bool MakeDirPath(std::string_view path, std::string_view base) {
  std::string done;
  std::string_view rest = path;
  if (IsAbsolutePath(path)) {
    // The drive or the share ("\\server\share") is where creating starts.
    size_t start = 0;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
      // For "\\server\share\A" the first search ends after the server and the second after the
      // share, leaving "\A" to create. With no part after the share there is nothing to create,
      // and the result is true.
      start = path.find('\\', 2);
      start = start == std::string_view::npos ? path.size() : path.find('\\', start + 1);
      if (start == std::string_view::npos) start = path.size();
    } else {
      start = path.find(':') + 1;
    }
    done = std::string(path.substr(0, start));
    rest = path.substr(start);
  } else {
    done = StripTrailingBackslash(base);
  }
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = rest.find_first_of("\\/", i);
    if (j == std::string_view::npos) j = rest.size();
    // Doubled, leading and trailing separators give empty parts, which are skipped.
    if (j > i) {
      std::string part(rest.substr(i, j - i));
      done = done.empty() ? part : AddBackslashDrive(done) + part;
      // The test comes first because MakeDir fails on a folder that is already there. A plain file
      // of that name is no folder, so MakeDir is tried and its failure ends the work.
      if (!DirExists(done) && !MakeDir(done)) return false;
    }
    i = j + 1;
  }
  return true;
}

bool FindInProgramPath(std::string_view name, std::string* result) {
  for (const std::string& folder : {CurrentFolder(), ProgramFolder()}) {
    std::string full = JoinDirFile(folder, name);
    // JoinDirFile resolves an empty folder against the current one, so an unknown program folder
    // must be skipped here.
    if (!folder.empty() && PathExists(full)) {
      *result = ExpandPath(full);
      return true;
    }
  }
  result->clear();
  return false;
}

bool FileSearchIn(std::string_view name, std::string_view folders, std::string* result) {
  std::vector<std::string> list{CurrentFolder()};
  size_t i = 0;
  // Each pass takes the text up to the next ";" or the end. "A; B;" gives "A", "B" and an empty
  // last piece, which is dropped.
  while (i <= folders.size()) {
    size_t j = folders.find(';', i);
    if (j == std::string_view::npos) j = folders.size();
    std::string_view f = folders.substr(i, j - i);
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    if (!f.empty()) list.emplace_back(f);
    i = j + 1;
  }
  for (const std::string& folder : list) {
    std::string full = JoinDirFile(folder, name);
    if (!folder.empty() && PathExists(full)) {
      *result = ExpandPath(full);
      return true;
    }
  }
  result->clear();
  return false;
}

bool CopyFileTo(std::string_view source, std::string_view destination) {
  return CopyFileA(std::string(source).c_str(), std::string(destination).c_str(), FALSE) != 0;
}

// Fails when newName already exists; PutFileInPlace is the one that replaces.
bool RenameFileTo(std::string_view oldName, std::string_view newName) {
  return MoveFileA(std::string(oldName).c_str(), std::string(newName).c_str()) != 0;
}

bool DeleteFileByName(std::string_view name) {
  return DeleteFileA(std::string(name).c_str()) != 0;
}

// The copy's name depends only on the part before the extension, so "A.TXT" and "A.DAT" share one
// "A.BAK".
bool KeepBakCopy(std::string_view name) {
  return !FileExistsFF(name) || CopyFileTo(name, ReplaceExt(name, "BAK"));
}

// The move may not fall back to copying, so newFile has to be on the same volume as target.
bool PutFileInPlace(std::string_view target, std::string_view newFile, bool keepBak) {
  // Tested before the backup, so that a missing new file leaves the older "BAK" copy alone.
  if (!FileExistsFF(newFile)) return true;
  // Without its backup the target is not touched.
  if (keepBak && !KeepBakCopy(target)) return false;
  // The target is never missing: the new file replaces it in one step.
  return MoveFileExA(std::string(newFile).c_str(), std::string(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

//--- Stamps

bool FileDateStamp(std::string_view name, uint32_t* stamp) {
  *stamp = 0;
  WIN32_FIND_DATAA found;
  FILETIME local;
  WORD date, time;
  // The order matters: the UTC write time is turned into local time before it is packed. DOS
  // stamps start in 1980 and hold seconds in steps of two; on a failure *stamp stays 0.
  if (!FindAny(name, &found) || !FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) ||
      !FileTimeToDosDateTime(&local, &date, &time))
    return false;
  *stamp = (uint32_t(date) << 16) | time;
  return true;
}

namespace {

struct StampParts {
  int year, month, day, hour, minute, second;
};

// For 0x586F53CA the date half 0x586F gives 44, 3 and 15, that is 15.03.2024, and the time half
// 0x53CA gives 10:30:20. The fields are filled even when the answer is false, which FileStampText
// relies on. Stamp 0 has month and day 0 and is refused.
bool DecodeStamp(uint32_t stamp, StampParts* p) {
  uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  *p = {int(1980 + (date >> 9)), int((date >> 5) & 15), int(date & 31),
        int(time >> 11),         int((time >> 5) & 63), int((time & 31) * 2)};
  return p->month >= 1 && p->month <= 12 && p->day >= 1 && p->day <= 31 && p->hour <= 23 &&
         p->minute <= 59 && p->second <= 59;
}

}  // namespace

// The first field that differs, from year down to second, decides. An undecodable stamp gives
// false in both directions, so false does not prove that a is as new as b.
bool FileTimeOlder(uint32_t a, uint32_t b) {
  StampParts x, y;
  if (!DecodeStamp(a, &x) || !DecodeStamp(b, &y)) return false;
  const int xs[] = {x.year, x.month, x.day, x.hour, x.minute, x.second};
  const int ys[] = {y.year, y.month, y.day, y.hour, y.minute, y.second};
  for (int i = 0; i < 6; ++i)
    if (xs[i] != ys[i]) return xs[i] < ys[i];
  return false;
}

std::string FileStampText(uint32_t stamp, bool withMs) {
  StampParts p;
  // The answer is ignored on purpose of display: stamp 0 prints as "00.00.1980 00:00:00".
  DecodeStamp(stamp, &p);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d%s", p.day, p.month, p.year, p.hour,
                p.minute, p.second, withMs ? ".000" : "");
  return buf;
}

std::string FileStampTextShort(uint32_t stamp) { return FileStampText(stamp, false); }

//--- Disks

int32_t DiskFreeBytes(int drive) {
  char root[] = {char('A' + drive - 1), ':', '\\', 0};
  DWORD perCluster, perSector, freeClusters, clusters;
  // Drive 3 gives "C:\"; for 0 the root is not used and null selects the current drive.
  if (!GetDiskFreeSpaceA(drive == 0 ? nullptr : root, &perCluster, &perSector, &freeClusters,
                         &clusters))
    return -1;
  // Widened first because the product can pass 32 bits: 8 sectors of 512 bytes times 2,000,000
  // clusters is 8,192,000,000.
  uint64_t bytes = uint64_t(perCluster) * perSector * freeClusters;
  return bytes > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(bytes);
}

char TempDriveLetter() {
  char buf[MAX_PATH] = {};
  DWORD n = GetTempPathA(sizeof buf, buf);
  // A temporary folder on a network share has no drive letter and also gives "C".
  if (!n || n >= sizeof buf || buf[1] != ':') return 'C';
  return buf[0];
}

//--- Temporary files

namespace {

// Some file other than own stands under base with any extension.
bool BaseTaken(const std::string& base, const std::string& own) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((base + ".*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The search returns bare names, so own is reduced to one before comparing, without regard to
  // case.
  std::string ownName = FileNamePart(own);
  bool taken = false;
  do taken = lstrcmpiA(found.cFileName, ownName.c_str()) != 0;
  while (!taken && FindNextFileA(h, &found));
  FindClose(h);
  return taken;
}

}  // namespace

// Bit 2 is tested first, so flags 3 act like 2. *name is empty on every failure.
bool MakeTempFileName(unsigned flags, std::string* name) {
  name->clear();
  char folder[MAX_PATH] = {};
  DWORD n = GetTempPathA(sizeof folder, folder);
  if (!n || n >= sizeof folder) return false;
  if (flags & 2) {
    std::string f(folder, n);
    if (f.size() > 3) f = StripTrailingBackslash(f);  // a drive root keeps it
    *name = Fit(f);
    return !name->empty();
  }
  if (!(flags & 1)) {
    char file[MAX_PATH] = {};
    // With 0 as the number Windows picks a free name and creates the file, which reserves it.
    if (!GetTempFileNameA(folder, "TRT", 0, file)) return false;
    *name = Fit(file);
    // The file exists already, so a refused name must not leave it behind.
    if (name->empty()) DeleteFileA(file);
    return !name->empty();
  }
  // Flag 1: a base for the caller's own files. The empty ".tmp" that made the
  // name unique goes again; a base some other file already stands under is
  // passed over (its ".tmp" is kept until the end, so Windows moves on).
  std::vector<std::string> made;
  for (int tries = 0; tries < 100 && name->empty(); ++tries) {
    char file[MAX_PATH] = {};
    if (!GetTempFileNameA(folder, "TRT", 0, file)) break;
    made.emplace_back(file);
    size_t dot;
    std::string base = HasExtension(made.back(), &dot) ? made.back().substr(0, dot) : made.back();
    if (!BaseTaken(base, made.back())) *name = Fit(base);
  }
  // Deletes the chosen name's own ".tmp" as well as the rejected ones; from here on no file holds
  // the base.
  for (const std::string& file : made) DeleteFileA(file.c_str());
  return !name->empty();
}

//--- Starting programs

namespace {

// One argument as the C run-time splits it back: a plain word as it is, any
// other quoted, with quotes and the backslashes in front of them escaped.
std::string QuoteArgument(std::string_view arg) {
  // An empty argument must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes count as escapes only in front of a quote. One before a quote becomes three,
    // which read back as a backslash and a literal quote; before any other character they are
    // written unchanged.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Doubled so that the closing quote still closes: the last backslash of "C:\My Dir\" would
  // otherwise escape it.
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace

// Does not wait for the program to end; true means only that it was started.
bool RunProgram(std::string_view program, const std::vector<std::string>& arguments) {
  std::string app = IsAbsolutePath(program) ? std::string(program)
                                            : JoinDirFile(ProgramFolder(), program);
  // By convention the first word of the command line is the program itself.
  std::string commandLine = QuoteArgument(app);
  for (const std::string& a : arguments) commandLine += " " + QuoteArgument(a);

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessA takes a writable, zero-ended command line, hence the copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  if (CreateProcessA(app.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    // Closing the handles does not end the program; keeping them would leak two on each start.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
  }
  // Read before anything else, since later calls can overwrite the error code.
  DWORD error = GetLastError();
  std::string shown = app;
  for (const std::string& a : arguments) shown += " " + a;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      ShowErrorBox(nullptr, trw::UiText(14710) + " " + shown);
      break;
    case ERROR_BAD_EXE_FORMAT:
      ShowErrorBox(nullptr, trw::UiText(14935));
      break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      ShowErrorBox(nullptr, trw::UiText(14934));
      break;
  }
  return false;
}

//--- Windows version

int WinVersionCode = 0;

int DetectWinVersion() {
  OSVERSIONINFOA v = {};
  // Windows rejects the call unless the size is set first.
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&v)) return 0;
#pragma GCC diagnostic pop
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return 4;
    case VER_PLATFORM_WIN32_WINDOWS: return 6;
    case VER_PLATFORM_WIN32_NT:
      // Newer systems may report 6.2 to a program without a matching manifest; that does not
      // matter, as 6 and above share one code.
      if (v.dwMajorVersion >= 6) return 10;
      if (v.dwMajorVersion == 5) return 9;
      if (v.dwMajorVersion == 4) return 7;
      if (v.dwMajorVersion == 3) return 5;
      return 0;
  }
  return 0;
}

void InitWinVersion() { WinVersionCode = DetectWinVersion(); }
