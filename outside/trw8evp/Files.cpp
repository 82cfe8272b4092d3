// Paths, folders, file attributes, encodings and log files (wide texts).
#include <windows.h>
#include <aclapi.h>
#include <algorithm>
#include <shlwapi.h>
#include <cstdio>
#include <cwctype>
#include "outside/trw8evp/EnvInternal.h"

namespace {
// Resolves . and .. and makes the path absolute from the text alone; the path need not exist. When
// the buffer is too small Windows answers the size it needs, so any count from the buffer size
// upward is a failure and gives the empty text.
std::wstring FullPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buf, nullptr);
  return (n == 0 || n >= MAX_PATH * 2) ? L"" : std::wstring(buf, n);
}

// A drive colon in second place or a leading slash counts as absolute, as in C:\Lib or
// \\server\share.
bool IsAbsolute(const std::wstring& path) {
  return path.size() >= 2 && (path[1] == L':' || path[0] == L'\\' || path[0] == L'/');
}

std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Strictly less, because the terminator needs a place in the caller's buffer.
bool Fits(const std::wstring& text) { return text.size() < (size_t)kEnvTextSize; }

// Calls f for each entry except the folder itself and its parent, without which the recursive
// walks below would never end. A folder that cannot be opened simply yields no entries.
template <class F>
void ForEachEntry(const std::wstring& folder, F f) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((WithSlash(folder) + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) f(fd);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// A junction or symbolic link: the walks never enter one. Inside a tree a link
// to an ancestor would make a copy endless, and a link to a folder elsewhere
// would make a delete reach files that are not in the tree.
bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Removes the link itself, never what it points to.
bool RemoveLink(const std::wstring& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != 0
                                                 : DeleteFileW(path.c_str()) != 0;
}

// Links are skipped: the copy then answers false, as it is not whole.
bool CopyTree(const std::wstring& from, const std::wstring& to) {
  // A target folder that already exists is accepted, so copying merges into it; files of the same
  // name are overwritten.
  if (!CreateDirectoryW(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
  bool ok = true;
  ForEachEntry(from, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring src = WithSlash(from) + fd.cFileName, dst = WithSlash(to) + fd.cFileName;
    // This test has to come first, because a link to a folder also carries the directory attribute
    // and would otherwise be entered.
    if (IsLink(fd.dwFileAttributes)) ok = false;
    else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ok = CopyTree(src, dst) && ok;
    else ok = CopyFileW(src.c_str(), dst.c_str(), FALSE) && ok;
  });
  return ok;
}

// Deletes depth first and carries on after a failure, so as much as possible goes. In each step
// the deletion stands before && ok; the other way round, the first failure would skip all the
// rest.
bool DeleteTree(const std::wstring& folder) {
  bool ok = true;
  ForEachEntry(folder, [&](const WIN32_FIND_DATAW& fd) {
    std::wstring path = WithSlash(folder) + fd.cFileName;
    if (IsLink(fd.dwFileAttributes)) {
      ok = RemoveLink(path, fd.dwFileAttributes) && ok;
      return;
    }
    // Windows refuses to delete a read-only file, so the attribute is cleared first.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
      SetFileAttributesW(path.c_str(), fd.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ok = DeleteTree(path) && ok;
    else ok = DeleteFileW(path.c_str()) && ok;
  });
  // Works only once the folder is empty, so anything left behind inside also makes this fail.
  return RemoveDirectoryW(folder.c_str()) && ok;
}

// The full path with its existing part in long form (no 8.3 names), so that
// two spellings of one folder compare equal without regard to case.
std::wstring NormalPath(const std::wstring& path) {
  std::wstring full = FullPath(path);
  if (full.empty()) return full;
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  // GetLongPathNameW fails for a path that does not exist, and a copy target often does not yet.
  // Parts are therefore moved from the end of head to tail until the rest exists. If only
  // C:\PROGRA~1 exists, C:\PROGRA~1\New\Sub takes two cuts and comes out as C:\Program
  // Files\New\Sub.
  std::wstring head = full, tail;
  for (;;) {
    wchar_t buf[MAX_PATH * 2];
    DWORD n = GetLongPathNameW(head.c_str(), buf, MAX_PATH * 2);
    if (n > 0 && n < MAX_PATH * 2) return std::wstring(buf, n) + tail;
    size_t cut = head.find_last_of(L"\\/");
    // Only the drive root would be left to ask about, so the path is given back as it was.
    if (cut == std::wstring::npos || cut < 3) return full;
    tail = head.substr(cut) + tail;
    head.resize(cut);
  }
}

// inner is folder itself or lies under it.
bool IsSameOrInside(const std::wstring& inner, const std::wstring& folder) {
  std::wstring i = WithSlash(NormalPath(inner)), f = WithSlash(NormalPath(folder));
  return f.size() > 1 && i.size() >= f.size() &&
         CompareStringOrdinal(i.c_str(), (int)f.size(), f.c_str(), (int)f.size(), TRUE) == CSTR_EQUAL;
}
}  // namespace

// Joins a relative path to the base and resolves it: base C:\App with ..\Lib\x gives C:\Lib\x. An
// absolute path ignores the base, and without a base the current directory serves. An empty path,
// or a result too long for the caller's buffer, answers FALSE.
TRW8EVP_API BOOL TRW8EVP_CALL envGetAbsPath(const wchar_t* base, const wchar_t* relative,
                                            wchar_t* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring rel = evp::WideOrEmpty(relative), b = evp::WideOrEmpty(base);
    if (rel.empty()) return FALSE;
    std::wstring full = FullPath(IsAbsolute(rel) || b.empty() ? rel : WithSlash(b) + rel);
    if (full.empty() || !Fits(full)) return FALSE;
    evp::PutWide(result, full);
    return TRUE;
  });
}

// Only a path inside the base folder is made relative; others stay as they are.
TRW8EVP_API BOOL TRW8EVP_CALL envGetRelPath(const wchar_t* base, const wchar_t* path,
                                            wchar_t* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring b = WithSlash(FullPath(evp::WideOrEmpty(base)));
    std::wstring p = FullPath(evp::WideOrEmpty(path));
    // The base itself has nothing left after the prefix and is refused along with shorter paths.
    if (b.size() < 2 || p.size() <= b.size()) return FALSE;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, b.c_str(), (int)b.size(), p.c_str(),
                       (int)b.size()) != CSTR_EQUAL)
      return FALSE;
    // The base ends in a slash, so what remains starts with a name: base C:\App and path
    // C:\app\Lib\x.src give Lib\x.src.
    evp::PutWide(result, p.substr(b.size()));
    return TRUE;
  });
}

// Splits a command line into program and parameters. Part 1 asks for the program, 2 for the
// parameters and 3 for the program's full path as found by the system search; any other part
// answers FALSE. From "C:\My App\a.exe"  /x 1 come C:\My App\a.exe and /x 1.
TRW8EVP_API BOOL TRW8EVP_CALL envPathExtract(int part, const wchar_t* path, wchar_t* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring line = evp::WideOrEmpty(path);
    size_t start = line.find_first_not_of(L' ');
    if (start == std::wstring::npos) return FALSE;
    line.erase(0, start);
    std::wstring program, params;
    // Quotes let the program name contain spaces; without them it ends at the first space. An
    // opening quote that is never closed is an error.
    if (line[0] == L'"') {
      size_t close = line.find(L'"', 1);
      if (close == std::wstring::npos) return FALSE;
      program = line.substr(1, close - 1);
      params = line.substr(close + 1);
    } else {
      size_t space = line.find(L' ');
      // Without a space the position is npos, and substr then takes the whole line.
      program = line.substr(0, space);
      params = space == std::wstring::npos ? L"" : line.substr(space + 1);
    }
    size_t p = params.find_first_not_of(L' ');
    params = p == std::wstring::npos ? L"" : params.substr(p);
    std::wstring answer;
    switch (part) {
      case 1: answer = program; break;
      case 2: answer = params; break;
      case 3: {
        wchar_t found[MAX_PATH];
        // The .exe is added only to a name that has no extension. As in FullPath, a count of the
        // buffer size or more means that the path did not fit.
        DWORD n = SearchPathW(nullptr, program.c_str(), L".exe", MAX_PATH, found, nullptr);
        if (n == 0 || n >= MAX_PATH) return FALSE;
        answer = found;
        break;
      }
      default: return FALSE;
    }
    if (!Fits(answer)) return FALSE;
    evp::PutWide(result, answer);
    return TRUE;
  });
}

// Answers TRUE only for a complete copy. After FALSE the target may hold part of the tree, since
// CopyTree goes on past single failures and nothing is rolled back.
TRW8EVP_API BOOL TRW8EVP_CALL envCopyDir(const wchar_t* from, const wchar_t* to) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring src = FullPath(evp::WideOrEmpty(from)), dst = FullPath(evp::WideOrEmpty(to));
    if (src.empty() || dst.empty() || !IsFolder(src)) return FALSE;
    // A copy into its own subfolder would never end.
    if (IsSameOrInside(dst, src)) return FALSE;
    return CopyTree(src, dst);
  });
}

// Deletes the folder with all its contents, directly and not by way of the recycle bin. FALSE can
// also mean that only part of it went.
TRW8EVP_API BOOL TRW8EVP_CALL envDeleteDir(const wchar_t* folder) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring f = FullPath(evp::WideOrEmpty(folder));
    // Never a whole drive.
    if (f.empty() || !IsFolder(f) || PathIsRootW(f.c_str())) return FALSE;
    DWORD a = GetFileAttributesW(f.c_str());
    // When the folder named is itself a link, only the link goes and its target stays untouched.
    if (IsLink(a)) return RemoveLink(f, a);
    return DeleteTree(f);
  });
}

//--- "open to all": the Users group may change the folder's contents
namespace {
// Used both for granting and for checking, so that what envSetDirAllowedForAll sets is exactly
// what envIsDirAllowedForAll looks for.
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Builds the identifier of the built-in Users group from its numbers, as its name differs between
// language versions of Windows. The caller releases it with FreeSid.
bool AllUsersSid(PSID* sid) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  return AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0,
                                  0, 0, 0, 0, sid) != 0;
}
}  // namespace

// Looks for one allow entry, for Users or Everyone, that carries all of kModifyRights by itself.
// Rights spread over several entries are not added up.
TRW8EVP_API BOOL TRW8EVP_CALL envIsDirAllowedForAll(const wchar_t* folder) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring f = evp::WideOrEmpty(folder);
    if (!IsFolder(f)) return FALSE;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(f.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
      return FALSE;
    bool allowed = dacl == nullptr;  // no list at all: everyone may do everything
    // Null from the start, so that an identifier that could not be allocated is passed over in the
    // comparison and in the release.
    PSID users = nullptr, everyone = nullptr;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    AllUsersSid(&users);
    AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
    for (DWORD i = 0; dacl && !allowed && i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = nullptr;
      if (!GetAce(dacl, i, (void**)&ace) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      PSID sid = &ace->SidStart;
      bool who = (users && EqualSid(sid, users)) || (everyone && EqualSid(sid, everyone));
      DWORD mask = ace->Mask;
      // An entry may hold the generic right as a single bit. It is expanded to the file rights it
      // stands for, or the comparison below would miss it.
      if (mask & GENERIC_ALL) mask |= FILE_ALL_ACCESS;
      allowed = who && (mask & kModifyRights) == kModifyRights;
    }
    if (users) FreeSid(users);
    if (everyone) FreeSid(everyone);
    // The access list lies inside this descriptor, so it is released only after the loop is done
    // with the entries.
    LocalFree(sd);
    return allowed;
  });
}

// Adds a grant for the Users group to the folder's access list, then checks the outcome by reading
// the list back.
TRW8EVP_API BOOL TRW8EVP_CALL envSetDirAllowedForAll(const wchar_t* folder) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring f = evp::WideOrEmpty(folder);
    if (!IsFolder(f)) return FALSE;
    PACL oldDacl = nullptr, newDacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(f.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &oldDacl, nullptr, &sd) != ERROR_SUCCESS)
      return FALSE;
    PSID users = nullptr;
    bool ok = false;
    if (AllUsersSid(&users)) {
      EXPLICIT_ACCESSW ea{};
      ea.grfAccessPermissions = kModifyRights;
      ea.grfAccessMode = GRANT_ACCESS;
      // New and existing files and subfolders below can inherit the entry, so the right is not
      // confined to the folder itself.
      ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
      ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
      ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
      ea.Trustee.ptstrName = (LPWSTR)users;
      // Merges the grant into the old entries and returns a separately allocated list, which needs
      // its own LocalFree.
      if (SetEntriesInAclW(1, &ea, oldDacl, &newDacl) == ERROR_SUCCESS) {
        ok = SetNamedSecurityInfoW(f.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                   nullptr, newDacl, nullptr) == ERROR_SUCCESS;
        LocalFree(newDacl);
      }
      FreeSid(users);
    }
    LocalFree(sd);
    // Some file systems accept the new list and keep the old one: only what reads
    // back counts as set.
    return ok && envIsDirAllowedForAll(folder);
  });
}

// A folder answers FALSE, as does a missing file. The size pointer may be null, which turns the
// call into a test for an existing file.
TRW8EVP_API BOOL TRW8EVP_CALL envFileSize(const wchar_t* name, int64_t* size) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!name || !GetFileAttributesExW(name, GetFileExInfoStandard, &a) ||
        (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return FALSE;
    // The high half is widened before the shift, or its bits would be lost. High 1 and low 0 give
    // 4294967296 bytes.
    if (size) *size = ((int64_t)a.nFileSizeHigh << 32) | a.nFileSizeLow;
    return TRUE;
  });
}

//--- folder listing
namespace {
// The handle given to callers between envDirContent1 and envDirContent2. It owns the Windows
// search handle.
struct DirSearch {
  HANDLE find;
};

bool NextName(HANDLE find, WIN32_FIND_DATAW& fd) {
  while (FindNextFileW(find, &fd))
    if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) return true;
  return false;
}
}  // namespace

// Starts a listing: the first name goes to the caller and the handle returned fetches the rest. An
// empty mask means all entries. Null means that nothing was found, and then there is nothing to
// release.
TRW8EVP_API void* TRW8EVP_CALL envDirContent1(const wchar_t* folder, const wchar_t* mask,
                                              wchar_t* name) {
  return evp::Guarded<void*>(nullptr, [&]() -> void* {
    std::wstring m = evp::WideOrEmpty(mask);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((WithSlash(evp::WideOrEmpty(folder)) + (m.empty() ? L"*" : m)).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // The search may begin with . or .., so the first real name can be a later one. A folder with
    // no others is closed at once and reported as empty.
    if ((!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) && !NextName(h, fd)) {
      FindClose(h);
      return nullptr;
    }
    evp::PutWide(name, fd.cFileName);
    return new DirSearch{h};
  });
}

// Gives the next name. At the end it closes the search and frees the handle before answering
// FALSE, so the caller must go on until FALSE and must not use the handle after that.
TRW8EVP_API BOOL TRW8EVP_CALL envDirContent2(void* handle, wchar_t* name) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto* s = static_cast<DirSearch*>(handle);
    if (!s) return FALSE;
    WIN32_FIND_DATAW fd;
    if (NextName(s->find, fd)) {
      evp::PutWide(name, fd.cFileName);
      return TRUE;
    }
    FindClose(s->find);
    delete s;
    return FALSE;
  });
}

//--- attributes and encodings
namespace {
// Local time as day.month.year and a 24-hour clock, such as 05.03.2024 09:07:00. A time that
// cannot be converted gives the empty text.
std::string TimeText(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04u %02u:%02u:%02u", st.wDay, st.wMonth, st.wYear,
                st.wHour, st.wMinute, st.wSecond);
  return buf;
}

// Tests for a key in a comma-separated list. Commas around both texts make only whole words match:
// size,attr becomes ,SIZE,ATTR, and contains ,ATTR, while FILESIZE does not count as SIZE. Only
// the list is raised to upper case, so keys must be given that way. An empty list wants
// everything.
bool Wanted(const std::wstring& option, const wchar_t* key) {
  if (option.empty()) return true;
  std::wstring o = L"," + option + L",", k = L"," + std::wstring(key) + L",";
  for (auto& c : o) c = (wchar_t)std::towupper(c);
  return o.find(k) != std::wstring::npos;
}
}  // namespace

// Appends lines such as SIZE=120 or ATTR=RA to the numbered list, in the fixed order of the table
// below and not in that of the option text.
TRW8EVP_API BOOL TRW8EVP_CALL envGetFileAttr(const wchar_t* name, int list, const wchar_t* option) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!name || !GetFileAttributesExW(name, GetFileExInfoStandard, &a)) return FALSE;
    std::wstring opt = evp::WideOrEmpty(option);
    // Spaces go first, so that "size, attr" reads the same as "size,attr".
    opt.erase(std::remove(opt.begin(), opt.end(), L' '), opt.end());
    auto& items = evp::List(list);
    char size[32];
    std::snprintf(size, sizeof size, "%llu",
                  ((unsigned long long)a.nFileSizeHigh << 32) | a.nFileSizeLow);
    std::string attr;
    const struct { DWORD bit; char letter; } kLetters[] = {
        {FILE_ATTRIBUTE_READONLY, 'R'}, {FILE_ATTRIBUTE_HIDDEN, 'H'}, {FILE_ATTRIBUTE_SYSTEM, 'S'},
        {FILE_ATTRIBUTE_ARCHIVE, 'A'},  {FILE_ATTRIBUTE_DIRECTORY, 'D'}};
    for (const auto& l : kLetters)
      if (a.dwFileAttributes & l.bit) attr += l.letter;
    const struct { const wchar_t* key; std::string value; } kLines[] = {
        {L"SIZE", size},
        {L"CREATED", TimeText(a.ftCreationTime)},
        {L"MODIFIED", TimeText(a.ftLastWriteTime)},
        {L"ACCESSED", TimeText(a.ftLastAccessTime)},
        {L"ATTR", attr}};
    for (const auto& line : kLines)
      if (Wanted(opt, line.key)) items.push_back(evp::Narrow(line.key) + "=" + line.value);
    return TRUE;
  });
}

namespace {
// True for valid UTF-8 holding at least one sequence beyond ASCII; a sequence cut
// at the end of the sample counts as valid.
bool LooksUtf8(const unsigned char* p, size_t n) {
  bool multi = false;
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    // The lead byte tells how many bytes must follow; -1 marks one that cannot start a sequence.
    // C0 and C1 are refused below, because they could only encode ASCII in an overlong form. The
    // ANSI Cyrillic bytes CF F0 fail one step later: CF calls for a following byte of the form
    // 10xxxxxx, and F0 is not one.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || (extra == 1 && c < 0xC2)) return false;
    for (int k = 1; k <= extra; ++k)
      if (i + k < n && (p[i + k] & 0xC0) != 0x80) return false;
    multi = multi || extra > 0;
    i += 1 + extra;
  }
  return multi;
}
}  // namespace

// Judges by the first 64 KB at most. A byte order mark decides at once; without one, the bytes
// must pass LooksUtf8 to count as UTF-8. Plain ASCII and empty files are reported as ANSI, and a
// file that cannot be read gives -1.
TRW8EVP_API int TRW8EVP_CALL envDetectFileEncoding(const wchar_t* name) {
  return evp::Guarded<int>(-1, [&]() -> int {
    HANDLE h = CreateFileW(evp::WideOrEmpty(name).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    std::vector<unsigned char> buf(65536);
    DWORD got = 0;
    bool ok = ReadFile(h, buf.data(), (DWORD)buf.size(), &got, nullptr);
    CloseHandle(h);
    if (!ok) return -1;
    if (got >= 2 && ((buf[0] == 0xFF && buf[1] == 0xFE) || (buf[0] == 0xFE && buf[1] == 0xFF)))
      return kEnvEncodingUtf16;
    if (got >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) return kEnvEncodingUtf8;
    return LooksUtf8(buf.data(), got) ? kEnvEncodingUtf8 : kEnvEncodingAnsi;
  });
}

// Opens an Explorer window on the parent folder with the item selected. TRUE means only that the
// process was started.
TRW8EVP_API BOOL TRW8EVP_CALL envOpenInExpl(const char* path) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::wstring p = FullPath(evp::Widen(path));
    if (p.empty() || GetFileAttributesW(p.c_str()) == INVALID_FILE_ATTRIBUTES) return FALSE;
    // A Windows file name holds no quote, so the quoted name stays one argument.
    std::wstring cmd = L"explorer.exe /select,\"" + p + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      return FALSE;
    // Closing the handles does not end Explorer; it only gives up this process's hold on it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return TRUE;
  });
}

//--- logs
namespace {
// Appends one line, creating the file if needed. The file is opened with append access alone, so
// each write goes to its current end even when another process has added lines since. A null text
// writes an empty line.
bool AppendLine(const char* file, const char* text, bool shared) {
  if (!file || !*file) return FALSE;
  HANDLE h = CreateFileW(evp::Widen(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // Writers of a shared log take turns on one byte far beyond any real log's end.
  OVERLAPPED at{};
  at.OffsetHigh = 0x7FFFFFFF;
  // Without the flag to fail at once, this waits until the other writer has finished.
  bool locked = shared && LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
  // Text and line end go out in a single write, so they are not handed over in two pieces.
  std::string line = evp::TextOrEmpty(text) + "\r\n";
  DWORD put = 0;
  // A shared log is not written without the lock, and a partial write counts as failure.
  bool ok = (!shared || locked) && WriteFile(h, line.data(), (DWORD)line.size(), &put, nullptr) &&
            put == line.size();
  if (locked) UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
  return ok;
}
}  // namespace

TRW8EVP_API BOOL TRW8EVP_CALL envWriteToLog(const char* file, const char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return AppendLine(file, text, false);
  });
}

// For a log that several processes write. The turns are kept only among callers of this export, as
// envWriteToLog does not ask for the lock.
TRW8EVP_API BOOL TRW8EVP_CALL envWriteToLogMP(const char* file, const char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    return AppendLine(file, text, true);
  });
}
