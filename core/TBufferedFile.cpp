/*
 * Buffered reading and writing of one Windows file, with failures shown to the user and, for some
 * kinds, offered for another try. Reads and writes work on a window of the file that LoadBuffer
 * moves and FlushBuffer writes back; beneath it the raw calls repeat a failed Windows call as long
 * as Retry agrees. Giving up sets Status, and from then on the raw calls leave the file alone, so
 * a caller can run a series of operations and test Status once. A writer must end with Close to
 * keep its file: the destructor throws away unsaved data and a newly made file. FinishFileInPlace
 * adds the backup and the final move for whole-file writers.
 */
#include "core/TBufferedFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/UiText.h"

// Kept apart from GetLastError, whose value later Windows calls may change while a message is
// being built. It is shared by all files, so it describes the latest failure only until the next
// one.
DWORD LastIoError = 0;

namespace {

// For messages: the full path, or the name as given when it cannot be had.
std::string FullPathOf(std::string_view name) {
  std::string full = ExpandPath(name);
  return full.empty() ? std::string(name) : full;
}

// Name holds 256 bytes, so 255 characters leave room for the closing zero.
constexpr size_t kNameMax = 255;
constexpr size_t kShortTextMax = 255;  // what a message box takes

bool IsWriteAccess(DWORD access) { return (access & GENERIC_WRITE) != 0; }

}  // namespace

//--- TFileObj

TFileObj::~TFileObj() { CloseHandleOnly(); }

// Resetting the handle lets Close, the derived destructor and the base destructor run one after
// another without closing it twice.
void TFileObj::CloseHandleOnly() {
  if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
  Handle = INVALID_HANDLE_VALUE;
}

std::string TFileObj::FullName() const { return FullPathOf(Name); }

bool TFileObj::Open(std::string_view name, uint16_t mode) {
  Handle = INVALID_HANDLE_VALUE;
  Access = 0;
  Name[0] = 0;
  if (name.empty()) {
    Error(stOpenError, 2);
    return false;
  }
  Temporary = (mode & fmTemporary) ? 1 : 0;
  Append = (mode & fmAppend) ? 1 : 0;
  bool orCreate = (mode & fmOpenOrCreate) != 0;
  // Takes bits 4-7 out so the switch sees the plain mode: 0x3D12 (read and write, open or create)
  // becomes 0x3D02.
  uint16_t base = mode & ~0xF0;
  if (!TakeName(name)) {
    if (orCreate) Error(stOpenError, 2);
    else Retry(stOpenError);  // not retryable: says why and gives up
    return false;
  }

  DWORD sharing, creation;
  switch (base) {
    case fmCreate: Access = GENERIC_READ | GENERIC_WRITE; break;
    case fmRead: Access = GENERIC_READ; break;
    case fmWrite: Access = GENERIC_WRITE; break;
    case fmReadWrite: Access = GENERIC_READ | GENERIC_WRITE; break;
    default: Error(stOpenError, 2); return false;
  }
  // A temporary file is shared with nobody, a reader tolerates other readers and writers, and a
  // writer lets others only read.
  sharing = Temporary ? 0 : base == fmRead ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  // Open-or-create has no effect on a read-only open: a missing file remains an error there.
  creation = base == fmCreate                      ? CREATE_ALWAYS
             : (orCreate && base != fmRead)        ? OPEN_ALWAYS
                                                   : OPEN_EXISTING;
  DWORD attributes = Temporary ? FILE_FLAG_RANDOM_ACCESS | FILE_FLAG_DELETE_ON_CLOSE |
                                     FILE_ATTRIBUTE_TEMPORARY
                               : FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_ARCHIVE;

  // A new file is written beside its target and put in place by Close.
  bool beside = base == fmCreate && !Temporary;
  // Each pass starts afresh, since the temporary file of a failed pass has been deleted and a new
  // name is needed.
  for (;;) {
    std::string path = Name;
    if (beside) {
      targetPath = ExpandPath(Name);
      std::string folder = DirPart(targetPath);
      char temp[MAX_PATH] = {};
      if (targetPath.empty()) {
        // No Windows call need have failed here, so the code is set by hand for LastIoError to
        // pick up below.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        path.clear();
      } else if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "TRW", 0, temp)) {
        path.clear();
      } else {
        path = temp;
      }
    }
    if (!path.empty()) {
      Handle = CreateFileA(path.c_str(), Access, sharing, nullptr, creation, attributes, nullptr);
      // Read at once, before FullPathOf can change it. After a successful open it also tells
      // whether the file was there before.
      DWORD error = GetLastError();
      if (Handle != INVALID_HANDLE_VALUE) {
        // The full path is fixed now, so a later change of the current folder cannot make the
        // destructor delete a different file.
        openedPath = FullPathOf(path);
        // A file written beside its target counts as created although CreateFileA finds it
        // existing, because GetTempFileNameA has just made it. Otherwise a file that was already
        // there is not marked, and the destructor leaves it alone.
        created = beside || (creation != OPEN_EXISTING && error != ERROR_ALREADY_EXISTS);
        return true;
      }
      if (beside) DeleteFileA(path.c_str());  // the empty file GetTempFileName made
    }
    LastIoError = GetLastError();
    if (orCreate) {
      Error(stOpenError, 2);
      return false;
    }
    if (!Retry(stOpenError)) return false;
  }
}

bool TFileObj::OpenEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
                      DWORD attributes, bool append, DWORD* error) {
  if (error) *error = 0;
  Access = access;
  Temporary = 0;
  Append = append ? 1 : 0;
  if (!TakeName(name) || name.empty()) {
    if (error) *error = LastIoError;
    Error(stOpenError, 2);
    return false;
  }
  Handle = CreateFileA(Name, access, sharing, nullptr, creation, attributes, nullptr);
  DWORD last = GetLastError();
  if (Handle == INVALID_HANDLE_VALUE) {
    LastIoError = last;
    if (error) *error = last;
    Error(stOpenError, 2);
    return false;
  }
  openedPath = FullPathOf(Name);
  bool mayCreate = creation == CREATE_ALWAYS || creation == CREATE_NEW || creation == OPEN_ALWAYS;
  // Marks the file for deletion by the destructor only if this call brought it into being for
  // writing. With CREATE_ALWAYS over an existing file Windows reports ERROR_ALREADY_EXISTS, so
  // that file is not marked. Files that Windows itself deletes on close are left out.
  created = mayCreate && last != ERROR_ALREADY_EXISTS && IsWriteAccess(access) &&
            !(attributes & FILE_FLAG_DELETE_ON_CLOSE);
  return true;
}

bool TFileObj::TakeName(std::string_view name) {
  Name[0] = 0;
  // Cut, the name would open another file.
  if (name.size() > kNameMax) {
    LastIoError = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  std::memcpy(Name, name.data(), name.size());
  Name[name.size()] = 0;
  return true;
}

// True means the caller repeats its call. False means the message has been shown and Status is
// set, which also ends the callers' loops on Status == 0.
bool TFileObj::Retry(int32_t code) {
  if (AskRetrySysError(Name)) return true;
  Error(code, 0);
  return false;
}

void TFileObj::SeekRaw(int32_t position) {
  for (LARGE_INTEGER to{.QuadPart = position}; Status == 0;) {
    if (SetFilePointerEx(Handle, to, nullptr, FILE_BEGIN)) return;
    LastIoError = GetLastError();
    if (!Retry(stSeekError)) return;
  }
}

// Positions are 32-bit: a file of 2 GB or more is refused with a message, never
// read through a wrapped size.
int32_t TFileObj::GetSizeRaw() {
  // Returns -1 on giving up, and also at once when Status is already set, so callers must test for
  // a negative size. A file of 2147483647 bytes is still accepted, one byte more is not.
  while (Status == 0) {
    LARGE_INTEGER size{};
    bool got = GetFileSizeEx(Handle, &size) != 0;
    if (got && size.QuadPart <= INT32_MAX) return static_cast<int32_t>(size.QuadPart);
    LastIoError = got ? ERROR_FILE_TOO_LARGE : GetLastError();
    if (!Retry(stSeekError)) break;
  }
  return -1;
}

void TFileObj::ReadRaw(void* buffer, uint32_t count) {
  while (Status == 0) {
    DWORD got = 0;
    BOOL ok = ReadFile(Handle, buffer, count, &got, nullptr);
    if (ok && got == count) return;
    // A short read succeeds for Windows but counts as a failure here, because callers ask only for
    // bytes that must exist.
    LastIoError = ok ? ERROR_HANDLE_EOF : GetLastError();
    if (!Retry(stReadError)) break;
  }
  // Also reached when Status was set before the call: the caller gets zeros, never leftover
  // memory.
  std::memset(buffer, 0, count);
}

void TFileObj::WriteRaw(const void* buffer, uint32_t count) {
  while (Status == 0) {
    // Repeated before each attempt, so in append mode the data goes to the file's end whatever
    // position SeekRaw has set.
    if (Append) SetFilePointerEx(Handle, LARGE_INTEGER{}, nullptr, FILE_END);
    DWORD put = 0;
    BOOL ok = WriteFile(Handle, buffer, count, &put, nullptr);
    if (ok && put == count) return;
    LastIoError = ok ? ERROR_DISK_FULL : GetLastError();
    if (!Retry(stWriteError)) return;
  }
}

void TFileObj::TruncateRaw() {
  // SetEndOfFile cuts at the handle's current position, so the caller must have called SeekRaw
  // first.
  while (Status == 0) {
    if (SetEndOfFile(Handle)) return;
    LastIoError = GetLastError();
    if (!Retry(stWriteError)) return;
  }
}

void TFileObj::FlushHandle() {
  // FlushFileBuffers needs write access and would fail on a handle opened for reading.
  if (!IsWriteAccess(Access)) return;
  while (Status == 0) {
    if (FlushFileBuffers(Handle)) return;
    LastIoError = GetLastError();
    if (!Retry(stWriteError)) return;
  }
}

//--- TBufferedFile

TBufferedFile* TBufferedFile::Create(std::string_view name, uint16_t mode, uint16_t bufferSize) {
  TBufferedFile* f = new (std::nothrow) TBufferedFile;
  // A failure after the file was opened, such as no memory for the buffer, also ends in the
  // destructor, which removes a file made by this attempt.
  if (f && !f->InitByMode(name, mode, bufferSize)) {
    delete f;
    return nullptr;
  }
  return f;
}

TBufferedFile* TBufferedFile::CreateEx(std::string_view name, DWORD access, DWORD sharing,
                                       DWORD creation, DWORD attributes, bool append,
                                       DWORD* error, uint16_t bufferSize) {
  TBufferedFile* f = new (std::nothrow) TBufferedFile;
  if (f && !f->InitEx(name, access, sharing, creation, attributes, append, error, bufferSize)) {
    delete f;
    return nullptr;
  }
  return f;
}

bool TBufferedFile::InitByMode(std::string_view name, uint16_t mode, uint16_t bufferSize) {
  // The order matters: AllocBuffer asks for the file's size and needs an open handle.
  return Open(name, mode) && AllocBuffer(bufferSize);
}

bool TBufferedFile::InitEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
                           DWORD attributes, bool append, DWORD* error, uint16_t bufferSize) {
  return OpenEx(name, access, sharing, creation, attributes, append, error) &&
         AllocBuffer(bufferSize);
}

// The buffer is dropped without being written. After Close the handle is already invalid, so
// nothing more happens and the file stays. The handle is closed before the deletion because the
// file is not shared for deleting while Open's handle is held.
TBufferedFile::~TBufferedFile() {
  FreeBuffer();
  if (Handle == INVALID_HANDLE_VALUE) return;
  CloseHandleOnly();
  // Only what this object made for writing goes, and by the path it was made at.
  if (created && !Temporary && !openedPath.empty()) DeleteFileA(openedPath.c_str());
}

bool TBufferedFile::AllocBuffer(uint16_t size) {
  // For example, 0 gives 4096, 50 gives 128 and 1000 stays 1000.
  BufSize = size == 0 ? 4096 : std::max<uint16_t>(size, 128);
  Buffer = new (std::nothrow) unsigned char[BufSize];
  if (!Buffer) return false;
  KnownSize = GetSizeRaw();
  return Status == 0;
}

void TBufferedFile::FreeBuffer() {
  delete[] Buffer;
  Buffer = nullptr;
}

// Writes all valid bytes from BufStart, not just the changed ones, and leaves BufPos alone, so
// work goes on at the same place. Dirty is cleared only after a successful write.
bool TBufferedFile::FlushBuffer() {
  if (Dirty && Status == 0) {
    SeekRaw(BufStart);
    WriteRaw(Buffer, BufLen);
    if (Status == 0) Dirty = 0;
  }
  return Status == 0;
}

// Moves the window to position. Changes are written first, as the buffer is about to be
// overwritten, and the size is asked afterwards so that it includes them. With 10000 bytes in the
// file and a buffer of 4096, position 8192 loads 1808 bytes. At or beyond the end it loads none
// and still succeeds: Read takes that as an error, Write as room to extend the file.
bool TBufferedFile::LoadBuffer(int32_t position) {
  if (!FlushBuffer()) return false;
  int32_t size = GetSizeRaw();
  if (size < 0) return false;
  int32_t n = std::min<int32_t>(std::max<int32_t>(0, size - position), BufSize);
  if (n > 0) {
    SeekRaw(position);
    ReadRaw(Buffer, n);
  }
  BufStart = position;
  BufPos = 0;
  BufLen = Status == 0 ? static_cast<uint16_t>(n) : 0;
  return Status == 0;
}

int32_t TBufferedFile::GetPos() { return BufStart + BufPos; }

int32_t TBufferedFile::GetSize() { return KnownSize; }

void TBufferedFile::Read(void* buffer, uint16_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  uint16_t done = 0;
  while (Status == 0 && done < count) {
    // Also true after a seek beyond the valid bytes; GetPos then gives the sought position, and
    // the window is loaded from there.
    if (BufPos >= BufLen) {
      if (!LoadBuffer(GetPos())) break;
      if (BufLen == 0) {
        Error(stReadError, 0);
        break;
      }
    }
    uint16_t n = std::min<uint16_t>(count - done, BufLen - BufPos);
    std::memcpy(out + done, Buffer + BufPos, n);
    BufPos += n;
    done += n;
  }
  // All or nothing: bytes already copied are wiped too when the rest cannot be read.
  if (Status != 0) std::memset(buffer, 0, count);
}

void TBufferedFile::Write(const void* buffer, uint16_t count) {
  auto* in = static_cast<const unsigned char*>(buffer);
  uint16_t done = 0;
  if (Status == 0 && int64_t(GetPos()) + count > INT32_MAX) {
    LastIoError = ERROR_FILE_TOO_LARGE;
    // Called for its message and for setting Status; this code is not a retryable kind, so the
    // answer needs no test.
    Retry(stWriteError);
    return;
  }
  while (Status == 0 && done < count) {
    // When the buffer is full, the next window is loaded and not merely emptied, so bytes of the
    // file behind the new data survive the next flush.
    if (BufPos >= BufSize && !LoadBuffer(GetPos())) return;
    if (BufPos > BufLen) {
      // A seek left a gap behind the valid bytes: it gets the file's own bytes
      // where the file has them and zeros beyond, never what the buffer held.
      int32_t gapStart = BufStart + BufLen;
      int32_t size = GetSizeRaw();
      if (size < 0) return;
      // A freshly opened file has an empty buffer at offset 0. With 120 bytes in the file and a
      // seek to 150, 120 bytes are read here, 30 zeros follow and BufLen becomes 150 before the
      // new data goes in.
      int32_t have = std::clamp<int32_t>(size - gapStart, 0, BufPos - BufLen);
      if (have > 0) {
        SeekRaw(gapStart);
        ReadRaw(Buffer + BufLen, have);
        if (Status != 0) return;
      }
      std::memset(Buffer + BufLen + have, 0, BufPos - BufLen - have);
      BufLen = BufPos;
    }
    uint16_t n = std::min<uint16_t>(count - done, BufSize - BufPos);
    std::memcpy(Buffer + BufPos, in + done, n);
    Dirty = 1;
    BufPos += n;
    done += n;
    // Only ever raised here: overwriting in the middle keeps the valid bytes behind it.
    if (BufLen < BufPos) BufLen = BufPos;
  }
  KnownSize = std::max(KnownSize, GetPos());
}

void TBufferedFile::Seek(int32_t position) {
  if (Status != 0) return;
  if (position < 0) {
    Error(stSeekError, 0);
    return;
  }
  // Compares with the capacity, not with BufLen, so BufPos may land beyond the valid bytes; Read
  // and Write both handle that. With BufStart and BufSize both 4096, positions 4096 to 8191 only
  // move BufPos, and 8192 loads a new window.
  if (position >= BufStart && position < BufStart + BufSize) {
    BufPos = static_cast<uint16_t>(position - BufStart);
    return;
  }
  LoadBuffer(position);
}

void TBufferedFile::Truncate() {
  // Pending data goes out first; flushed after the cut, it could make the file longer again.
  if (!FlushBuffer()) return;
  SeekRaw(GetPos());
  TruncateRaw();
  BufLen = std::min(BufLen, BufPos);
  KnownSize = GetPos();
}

void TBufferedFile::Flush() {
  // Two stages: the buffer goes to Windows, then Windows is told to put its own cached data on the
  // disk.
  if (FlushBuffer()) FlushHandle();
}

void TBufferedFile::ReportCorrupt() {
  Error(stReadError, 0);
  ShowErrorBox(nullptr, trw::UiText(12057) + " " + FullName() + " " + trw::UiText(12058));
}

// A second call only reports the status again. The data is forced to disk and the handle closed
// before the new file is moved over its target. If anything failed, the temporary file is deleted
// and the old target stays untouched.
bool TBufferedFile::Close() {
  if (Handle == INVALID_HANDLE_VALUE) return Status == 0;
  FlushBuffer();
  FlushHandle();
  FreeBuffer();
  CloseHandleOnly();
  bool ok = Status == 0;
  if (!targetPath.empty()) {
    // Put the new file in place only when it was written whole.
    while (ok && !MoveFileExA(openedPath.c_str(), targetPath.c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      LastIoError = GetLastError();
      ok = Retry(stWriteError);
    }
    if (!ok) DeleteFileA(openedPath.c_str());
    openedPath = targetPath;
  }
  // The file is now meant to stay, so the mark for deletion is removed.
  created = false;
  return ok;
}

void FreeBufferedFile(TBufferedFile*& file) {
  if (file) {
    file->Close();
    delete file;
  }
  file = nullptr;
}

bool FinishFileKeepingBak(TBufferedFile* file, std::string_view target, bool written) {
  return FinishFileInPlace(file, target, written, true);
}

// Handles two kinds of writer. One opened on target itself is put in place by Close; one with a
// name of its own is closed under that name and then moved by PutFileInPlace. The writer is
// deleted on each path once file is not nil.
bool FinishFileInPlace(TBufferedFile* file, std::string_view target, bool written, bool keepBak) {
  if (!file) return false;
  std::string placed = file->FullName();  // where Close leaves the new file
  // Full paths are compared without regard to case, so a relative and an absolute spelling of the
  // same file match.
  bool onTarget = _stricmp(placed.c_str(), FullPathOf(target).c_str()) == 0;
  bool ok = written && file->Status == 0;
  if (ok) {
    // Brings out write errors now, before the backup of the old target is touched.
    file->Flush();
    ok = file->Status == 0;
  }
  // A writer on target replaces it when closed: the backup is taken first.
  if (ok && onTarget && keepBak) ok = KeepBakCopy(target);
  // After an earlier failure Close is skipped, and the delete below then discards the unfinished
  // file.
  ok = ok && file->Close();
  delete file;
  if (onTarget) return ok;
  if (!ok) {
    DeleteFileByName(placed);
    return false;
  }
  return PutFileInPlace(target, placed, keepBak);
}

//--- Messages

namespace {

struct ErrorKind {
  int kind;
  bool retry;
};

// Sorts error codes into the kinds that select a message, and says whether another try is offered.
// Code 152 depends on whether a file name is known. Codes not listed become kind 16, whose message
// carries the number and Windows' own text.
ErrorKind KindOf(DWORD code, bool hasName) {
  switch (code) {
    case 1: case 2: return {0, false};
    case 3: return {1, false};
    case 4: return {2, false};
    case 5: case 12: return {3, false};
    case 23: case 24: case 30: case 100: return {4, true};
    case 101: case 112: return {5, false};
    case 19: case 150: return {6, true};
    case 21: return {7, true};
    case 152: return hasName ? ErrorKind{7, true} : ErrorKind{13, true};
    case 154: return {8, false};
    case 25: case 156: return {9, false};
    case 26: case 27: case 29: case 31: case 157: return {10, false};
    case 158: return {11, true};
    case 159: return {12, true};
    case 160: case 161: return {13, true};
    case 162: return {14, false};
    case 32: return {15, false};
  }
  return {16, false};
}

}  // namespace

int SysErrorKind(std::string_view name) { return KindOf(LastIoError, !name.empty()).kind; }

bool FormatSysMessage(DWORD code, std::string* text) {
  char buf[256] = {};
  // Inserts are ignored because no arguments are passed for placeholders in the system's texts. On
  // failure the count is 0, which leaves an empty text and the answer false.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                               FORMAT_MESSAGE_MAX_WIDTH_MASK,
                           nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf,
                           sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  *text = s.substr(0, 255);
  return !text->empty();
}

namespace {

// The message with the file's path (or folder) shown in at most pathMax
// characters, cut in its middle.
std::string SysErrorTextWithin(std::string_view name, size_t pathMax) {
  using trw::UiText;
  std::string path = FullPathOf(name);
  std::string folder = trw::CutMiddle(DirPart(path), pathMax);
  std::string full = trw::CutMiddle(path, pathMax);
  // The first character of the folder serves as the drive letter: "C:\Data" gives "C".
  std::string drive = folder.empty() ? std::string() : folder.substr(0, 1);
  auto disk = [&](uint16_t what) { return UiText(12029) + " " + drive + ": " + UiText(what); };
  switch (SysErrorKind(name)) {
    case 0: return UiText(12023) + " " + full;
    case 1: return UiText(12024) + " " + folder;
    case 2: return UiText(12025);
    case 3: return UiText(12026) + " " + full;
    case 4: return UiText(12028) + " " + full;
    case 5: return disk(12030);
    case 6: return disk(12031);
    case 7: return UiText(12032) + " " + drive + ": " + UiText(12033);
    case 8: return UiText(12034) + " " + drive + ":";
    case 9: return UiText(12035);
    case 10: return UiText(12036);
    case 11: return disk(12037);
    case 12: return UiText(12038);
    case 13: return UiText(12039);
    case 14: return UiText(12040);
    case 15: return UiText(12027) + " " + full;
  }
  std::string text = UiText(12041) + " #" + std::to_string(LastIoError);
  std::string system;
  if (FormatSysMessage(LastIoError, &system)) text += "\r" + system;
  return text + "\r" + UiText(12057) + ": " + full;
}

}  // namespace

// With npos as the limit, CutMiddle never shortens the path.
std::string SysErrorText(std::string_view name) { return SysErrorTextWithin(name, std::string::npos); }

// The box holds 255 characters: a long path gives way in its middle, so the
// question after it is never cut off.
bool AskRetrySysError(std::string_view name) {
  bool retry = KindOf(LastIoError, !name.empty()).retry;
  std::string question = retry ? "\r" + trw::UiText(12049) + " ?" : "";
  std::string text = SysErrorText(name);
  // Each round takes the excess off the path and builds the text again. A text of 280 with a
  // question of 30 is 55 too long, so a path limit of 120 drops to 65. The limit falls every round
  // and stops at 3, so the loop ends even when the fixed words alone are too long.
  for (size_t pathMax = FullPathOf(name).size(); text.size() + question.size() > kShortTextMax && pathMax > 3;) {
    size_t over = text.size() + question.size() - kShortTextMax;
    pathMax = pathMax > over + 3 ? pathMax - over : 3;
    text = SysErrorTextWithin(name, pathMax);
  }
  if (retry) return AskYesNo(nullptr, text + question, kMbError);
  ShowErrorBox(nullptr, text);
  return false;
}
