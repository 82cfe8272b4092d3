#pragma once
// Byte streams: the abstract stream with a sticky status that every stored and
// exchanged binary form of the program goes through, and the helpers that read and
// write typed values and texts on any stream.
//
// Stored forms (integers little-endian):
//   short string      1 byte length L, then L characters (nil: the single byte 0)
//   zero-term. text   16-bit length L, then L characters, no terminator (nil: 0, 0)
//   word record       first 16-bit word = whole record length including that word
#include <cstdint>

#include "core/PStr.h"

// Status codes.
constexpr int32_t stOk = 0;
constexpr int32_t stSeekError = -1;   // seek failed or position invalid
constexpr int32_t stOpenError = -2;   // open or create failed
constexpr int32_t stReadError = -3;   // read failed or read past the end
constexpr int32_t stWriteError = -4;  // write failed or too large

class TDataStream {
 public:
  int32_t Status = 0;     // 0 while all succeeds; the code of the first failure
  int32_t ErrorInfo = 0;  // a detail that goes with Status

  TDataStream() = default;
  TDataStream(const TDataStream&) = delete;
  TDataStream& operator=(const TDataStream&) = delete;
  virtual ~TDataStream() = default;

  virtual void Error(int32_t code, int32_t info);
  virtual void Flush() {}
  virtual int32_t GetPos() = 0;
  virtual int32_t GetSize() = 0;
  // Exactly count bytes; on failure the buffer is zero-filled and Status set.
  virtual void Read(void* buffer, uint16_t count) = 0;
  virtual void Write(const void* buffer, uint16_t count) = 0;
  virtual void Seek(int32_t position) = 0;
  virtual void Truncate() = 0;
  // Stored data proved inconsistent; the buffered file stream reports a damaged file.
  virtual void ReportCorrupt() {}

  void Reset();
  // Copies count bytes from source in pieces of 1024, without looking at either status.
  void CopyFrom(TDataStream& source, int32_t count);
};

// Status helpers: true when Status is 0 after the operation.
bool StreamReadOk(TDataStream& stream, void* buffer, uint16_t count);
bool StreamWriteOk(TDataStream& stream, const void* buffer, uint16_t count);
bool StreamSeekOk(TDataStream& stream, int32_t position);
bool StreamAtEnd(TDataStream& stream);
// Pieces of 4096; stops at the first piece that cannot be read or written.
void StreamCopyTo(TDataStream& source, TDataStream& destination, int32_t count);

// Short strings (text: a PStr, a HeapPStr or nil).
void StreamWritePStr(TDataStream& stream, const unsigned char* text);
bool StreamWritePStrOk(TDataStream& stream, const unsigned char* text);
// buffer holds max + 1 bytes; a stored length above max is reported as corrupt.
bool StreamReadPStr(TDataStream& stream, unsigned char* buffer, int max);
HeapPStr StreamReadPStrNew(TDataStream& stream);  // nil for the empty string
bool StreamReadPStrHeap(TDataStream& stream, HeapPStr& variable);
bool StreamReadPStrDos(TDataStream& stream, unsigned char* buffer, int max);
bool StreamWritePStrDos(TDataStream& stream, const unsigned char* text);
bool StreamReadPStrOpt(TDataStream& stream, unsigned char* buffer, int max, bool convert);
bool StreamWritePStrOpt(TDataStream& stream, const unsigned char* text, bool convert);

// Zero-terminated texts; texts longer than 65535 characters do not fit the form.
void StreamWriteCStr(TDataStream& stream, const char* text);
char* StreamReadCStrNew(TDataStream& stream);  // CStrNew copy; nil for length 0

// Record with a length word: reads what fits into size bytes, zero-fills a missing
// tail, skips what does not fit; the buffer's first word gets the length kept.
bool StreamReadWordRec(TDataStream& stream, void* buffer, uint16_t size);

// Little-endian integers of explicit width (the stored forms never dump a struct).
void StreamWriteU8(TDataStream& stream, uint8_t v);
void StreamWriteU16(TDataStream& stream, uint16_t v);
void StreamWriteU32(TDataStream& stream, uint32_t v);
uint8_t StreamReadU8(TDataStream& stream);
uint16_t StreamReadU16(TDataStream& stream);
uint32_t StreamReadU32(TDataStream& stream);

// The lowest n bytes (1 to 4) of a value, one at a time, lowest first; the reader
// clears the value first.
void StreamReadIntN(TDataStream& stream, int n, int32_t& value);
void StreamWriteIntN(TDataStream& stream, int n, int32_t value);
