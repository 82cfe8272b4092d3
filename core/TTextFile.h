#pragma once
// Text files read and written by lines over a TBufferedFile. A line ends at LF,
// CR, CR LF and at the end-of-text character 26 (a CR followed by 26 is one
// end); lines are written with CR LF. TTextFile converts between code page 866
// on disk and 1251 in memory when asked (and DosConvSwitch is on); TUtf8TextFile
// keeps UTF-8 on disk, optionally with the byte-order mark EF BB BF.
// New zero-terminated texts are CStrAlloc blocks: free them with CStrDispose.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"
#include "core/TBufferedFile.h"

class TTextFile : public TBufferedFile {
 public:
  unsigned char LineEnd[2] = {13, 10};
  uint8_t DosConvert = 0;
  uint8_t FlushEachLine = 0;

  static TTextFile* Create(std::string_view name, uint16_t mode, bool convert);
  // FlushEachLine is on when the attributes ask for write-through.
  static TTextFile* CreateEx(std::string_view name, DWORD access, DWORD sharing, DWORD creation,
                             DWORD attributes, bool append, DWORD* error, bool convert);

  // Characters beyond max are read and dropped; false only when a byte cannot be read.
  bool ReadLine(PStr& buffer, int max = 255);
  // From the position up to the first character 26 or the end; the position
  // moves after the 26.
  bool ReadAll(char*& text);
  bool WriteLine(const unsigned char* text);
  bool WritePStr(const unsigned char* text, bool withEnd);
  // Nil for a line of no characters.
  bool ReadLineCStr(char*& text);
  // At most max characters (with the line end when asked); a longer line goes on
  // at the next read.
  bool ReadLineCStrMax(char*& text, bool withEnd, int32_t max);
  bool WriteLineCStr(const char* text);
  // Writes a converted copy; a nil text writes only the line end.
  bool WriteCStr(const char* text, bool withEnd);

  // Characters from the position to the line end (its bytes too when asked).
  int32_t CountLine(bool withEnd);
  bool WriteLineEnd();

 protected:
  TTextFile() = default;
  // Disk bytes to program text and back.
  virtual std::string Decode(std::string bytes);
  virtual std::string Encode(std::string_view text);
  // How many of the line's bytes make at most max characters.
  virtual size_t FitBytes(const std::string& bytes, size_t max);

  bool AtEnd() { return GetPos() >= GetSize(); }
  bool NextByte(uint8_t& c);
  // The line's characters and its end bytes; the position moves after the end.
  bool ScanLine(std::string* line, std::string* end);
  bool WriteBytes(std::string_view bytes);
  static char* NewText(const std::string& text);  // nil for the empty text
};

class TUtf8TextFile : public TTextFile {
 public:
  // Unless noBom: a created file starts with the mark, a read file skips it,
  // an empty file opened to append gets it.
  static TUtf8TextFile* Create(std::string_view name, uint16_t mode, bool noBom);
  static TUtf8TextFile* CreateEx(std::string_view name, DWORD access, DWORD sharing,
                                 DWORD creation, DWORD attributes, bool append, DWORD* error,
                                 bool noBom);

  bool Utf8SkipBom();
  bool Utf8WriteBom();
  // Text of the Windows code page written as UTF-8.
  bool WriteUtf8(const char* text, size_t length, bool withEnd);

 protected:
  TUtf8TextFile() = default;
  std::string Decode(std::string bytes) override;
  std::string Encode(std::string_view text) override;
  size_t FitBytes(const std::string& bytes, size_t max) override;
};
