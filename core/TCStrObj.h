#pragma once
// Texts longer than a short string (an editor line, a field value, a comment): a heap
// zero-terminated text with its length. Positions are 0-based offsets into the text.
//
// Stored form:
//   OFFSET  SIZE        DESCRIPTION
//      0     2          length L (0..32767)
//      2     L + 1      the characters and a terminating zero
#include <windows.h>

#include <cstdint>

#include "core/PStr.h"

class TDataStream;

class TCStrObj {
 public:
  char* Text = nullptr;  // never nil once made; the empty text is one zero byte
  int32_t Length = 0;

  static TCStrObj* Create(const char* text);  // nil when memory runs out
  static TCStrObj* Create(const char* text, size_t length);  // text need not end in a zero
  static TCStrObj* Load(TDataStream& stream);  // nil on any failure
  TCStrObj(const TCStrObj&) = delete;
  TCStrObj& operator=(const TCStrObj&) = delete;
  ~TCStrObj();

  bool Assign(const char* text);  // false when memory runs out (old text kept)
  char* PtrAt(int32_t position);
  // New text (CStrAlloc) of count characters from position; nil for negatives.
  char* SubText(int32_t position, int32_t count) const;
  // insert off overwrites as many characters as text has.
  void InsertText(int32_t position, const char* text, bool insert);
  void InsertPart(int32_t position, int32_t count, bool insert, const char* text);
  void DeleteText(int32_t position, int32_t count);
  // Start of the next word (forwards) or of the word (backwards); 0 outside 0..Length.
  int32_t WordBoundary(int32_t position, bool backwards, const CharSet& separators) const;
  TCStrObj* TrimRightNew() const;  // nil when there is no trailing blank
  // A text longer than the form's 32767 characters is not written: the stream gets
  // a write error.
  void WriteTo(TDataStream& stream) const;
  bool ReadFrom(TDataStream& stream);  // false on failure, the object unchanged

 private:
  TCStrObj() = default;
  bool SetText(const char* text, size_t length);
  void Rebuild(const char* a, size_t na, const char* b, size_t nb, const char* c, size_t nc);
};

// Raises maximum to the number of bytes of line lineNumber of an edit window that hold
// as many visible characters as the object has (byte 255 is an invisible escape).
void UpdateMaxLineLen(const TCStrObj& text, int32_t& maximum, HWND editor, int lineNumber);
