#pragma once
// File streams: TFileObj binds a byte stream to a Windows file handle and turns
// Windows failures into a Russian message (asking whether to retry when the kind
// of error allows it); TBufferedFile puts one read/write buffer in front of it
// and decides what happens to the file when the object goes away:
//   Close()       writes the buffer and keeps the file;
//   destructor    (Discard) drops the buffer and deletes the file this object
//                 created for writing, by the full path taken when it was opened.
// Writers of whole files end with Close on success and delete the object on any
// failure, so no half-written file remains. A file made with mode 0x3C00 is
// written beside its target and put in place by Close: until then an existing
// file of that name stays as it was, and an abandoned writer never damages it.
// Readers and in-place opens never delete anything.
//
// Open modes (flags in bits 4-7 are taken out before the mode is matched):
//   0x3C00 create, read and write     0x3D00 read      0x3D01 write
//   0x3D02 read and write             flag 0x10 open or create (a failure is
//   flag 0x20 temporary (deleted by   reported without asking)
//   Windows when closed)              flag 0x80 append
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/TDataStream.h"

constexpr uint16_t fmCreate = 0x3C00;
constexpr uint16_t fmRead = 0x3D00;
constexpr uint16_t fmWrite = 0x3D01;
constexpr uint16_t fmReadWrite = 0x3D02;
constexpr uint16_t fmOpenOrCreate = 0x10;
constexpr uint16_t fmTemporary = 0x20;
constexpr uint16_t fmAppend = 0x80;

// The Windows error code of the last failed file call.
extern DWORD LastIoError;

class TFileObj : public TDataStream {
 public:
  HANDLE Handle = INVALID_HANDLE_VALUE;
  char Name[256] = {};    // as given (relative names stay relative)
  uint32_t Access = 0;    // GENERIC_READ and/or GENERIC_WRITE
  uint32_t Temporary = 0;
  uint32_t Append = 0;

  ~TFileObj() override;
  // The full path (the name as given when Windows cannot expand it).
  std::string FullName() const;

 protected:
  TFileObj() = default;
  // Open by mode; false with status -2 (after asking the user, unless quiet).
  bool Open(std::string_view name, uint16_t mode);
  bool OpenEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
              DWORD attributes, bool append, DWORD* error);
  // Stores the last error, asks whether to retry; on giving up sets code.
  bool Retry(int32_t code);
  // Takes the name into Name; false (LastIoError set) when it is longer than 255.
  bool TakeName(std::string_view name);

  void SeekRaw(int32_t position);
  int32_t GetSizeRaw();
  void ReadRaw(void* buffer, uint32_t count);
  void WriteRaw(const void* buffer, uint32_t count);
  void TruncateRaw();
  void FlushHandle();
  void CloseHandleOnly();

  std::string openedPath;   // full path of the handle's file, taken at opening
  std::string targetPath;   // a fmCreate writer: the file Close puts in place
  bool created = false;     // this object made the file it writes
};

class TBufferedFile : public TFileObj {
 public:
  unsigned char* Buffer = nullptr;
  int32_t KnownSize = 0;  // including data in the buffer beyond the end
  int32_t BufStart = 0;   // file offset of the buffer's first byte
  uint16_t BufSize = 0;   // capacity: 4096 when 0 is asked, never below 128
  uint16_t BufPos = 0;
  uint16_t BufLen = 0;    // valid bytes
  uint8_t Dirty = 0;

  // Nil when the file cannot be opened.
  static TBufferedFile* Create(std::string_view name, uint16_t mode, uint16_t bufferSize = 0);
  // Windows values as given; never asks; *error gets the Windows error code.
  static TBufferedFile* CreateEx(std::string_view name, DWORD access, DWORD sharing,
                                 DWORD creation, DWORD attributes, bool append, DWORD* error,
                                 uint16_t bufferSize = 0);

  ~TBufferedFile() override;  // Discard

  void Flush() override;
  int32_t GetPos() override;
  int32_t GetSize() override;
  void Read(void* buffer, uint16_t count) override;
  void Write(const void* buffer, uint16_t count) override;
  void Seek(int32_t position) override;
  void Truncate() override;
  // "Файл <full name> поврежден" and status -3.
  void ReportCorrupt() override;
  void ReportDamaged() { ReportCorrupt(); }
  // Writes the buffer and keeps the file; true when all of it reached the disk.
  bool Close();

 protected:
  TBufferedFile() = default;
  bool AllocBuffer(uint16_t size);
  bool FlushBuffer();
  bool LoadBuffer(int32_t position);
  void FreeBuffer();
  // The constructor steps shared with the text files.
  bool InitByMode(std::string_view name, uint16_t mode, uint16_t bufferSize);
  bool InitEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
              DWORD attributes, bool append, DWORD* error, uint16_t bufferSize);
};

// Close, delete and clear the variable (a nil variable is only cleared).
void FreeBufferedFile(TBufferedFile*& file);

// Ends a writer of a whole file for target, made with mode 0x3C00 on target
// itself or on a name of its own: written without error, an existing target
// is kept as "*.BAK" and the new file takes its place; otherwise the new file
// is dropped and target stays as it was. Deletes the writer; true when the new
// file is in place.
bool FinishFileKeepingBak(TBufferedFile* file, std::string_view target, bool written);
// The same, keeping the replaced target as "*.BAK" only when asked.
bool FinishFileInPlace(TBufferedFile* file, std::string_view target, bool written, bool keepBak);

//--- Messages for Windows file errors (the code in LastIoError)
// Kind 0-16 of the error (see the table in the .cpp).
int SysErrorKind(std::string_view name);
std::string SysErrorText(std::string_view name);
// Retryable kinds ask "... Повторить попытку ?" (true: retry); others show the
// error and answer false.
bool AskRetrySysError(std::string_view name);
// Windows' own text of a code (one line, at most 255 characters); false when none.
bool FormatSysMessage(DWORD code, std::string* text);
