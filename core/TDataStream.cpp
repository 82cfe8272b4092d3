// The abstract byte stream and the typed helpers over it.
#include "core/TDataStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "core/CodePage.h"

// Replaces any earlier code, so a method that must keep the first failure checks Status before
// calling this, as TClipboardStream::Read does.
void TDataStream::Error(int32_t code, int32_t info) {
  Status = code;
  ErrorInfo = info;
}

void TDataStream::Reset() {
  Status = 0;
  ErrorInfo = 0;
}

void TDataStream::CopyFrom(TDataStream& source, int32_t count) {
  unsigned char piece[1024];
  while (count > 0) {
    uint16_t n = static_cast<uint16_t>(std::min<int32_t>(count, sizeof piece));
    // A failed read zero-fills the piece, so zeros are written in place of the missing bytes and
    // the loop still runs to its end.
    source.Read(piece, n);
    Write(piece, n);
    count -= n;
  }
}

// Status is sticky, so this is also false when an earlier operation failed and Reset was not
// called since.
bool StreamReadOk(TDataStream& stream, void* buffer, uint16_t count) {
  stream.Read(buffer, count);
  return stream.Status == 0;
}

bool StreamWriteOk(TDataStream& stream, const void* buffer, uint16_t count) {
  stream.Write(buffer, count);
  return stream.Status == 0;
}

bool StreamSeekOk(TDataStream& stream, int32_t position) {
  stream.Seek(position);
  return stream.Status == 0;
}

bool StreamAtEnd(TDataStream& stream) { return stream.GetPos() >= stream.GetSize(); }

void StreamCopyTo(TDataStream& source, TDataStream& destination, int32_t count) {
  constexpr int32_t kPiece = 4096;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece]);
  if (!buffer) return;
  while (count > 0) {
    uint16_t n = static_cast<uint16_t>(std::min(count, kPiece));
    // Unlike CopyFrom, a piece that could not be read is not written; the caller learns of the
    // failure from the source's Status.
    if (!StreamReadOk(source, buffer.get(), n)) return;
    destination.Write(buffer.get(), n);
    if (destination.Status != 0) return;
    count -= n;
  }
}

//--- Short strings

void StreamWritePStr(TDataStream& stream, const unsigned char* text) {
  static const unsigned char kEmpty = 0;
  if (!text) text = &kEmpty;
  // The length byte goes out with the characters, so the longest string takes 256 bytes, one more
  // than a uint8_t count could express.
  stream.Write(text, static_cast<uint16_t>(text[0] + 1));
}

bool StreamWritePStrOk(TDataStream& stream, const unsigned char* text) {
  StreamWritePStr(stream, text);
  return stream.Status == 0;
}

bool StreamReadPStr(TDataStream& stream, unsigned char* buffer, int max) {
  // The length byte lands directly in buffer[0]. If this read fails it is zeroed, so no characters
  // are read and the result is false through Status.
  stream.Read(buffer, 1);
  if (buffer[0] > max) {
    // ReportCorrupt does nothing unless a stream overrides it, so callers must go by the result;
    // buffer[0] still holds the length that was too large.
    stream.ReportCorrupt();
    return false;
  }
  if (buffer[0] > 0) stream.Read(buffer + 1, buffer[0]);
  return stream.Status == 0;
}

HeapPStr StreamReadPStrNew(TDataStream& stream) {
  PStr s;
  // Nil stands for both an empty string and a failed read; Status tells them apart. With a max of
  // 255 the length check cannot fail.
  if (!StreamReadPStr(stream, s, 255) || s.Len() == 0) return nullptr;
  return NewHeapPStr(s);
}

bool StreamReadPStrHeap(TDataStream& stream, HeapPStr& variable) {
  PStr s;
  // Reading into a local string first leaves the variable with its old text on failure.
  if (!StreamReadPStr(stream, s, 255)) return false;
  SetHeapPStr(variable, s);
  return true;
}

bool StreamReadPStrDos(TDataStream& stream, unsigned char* buffer, int max) {
  bool ok = StreamReadPStr(stream, buffer, max);
  // Converted only after success, since a refused length byte may reach beyond the buffer.
  if (ok) PStrDosToWin(buffer);
  return ok;
}

bool StreamWritePStrDos(TDataStream& stream, const unsigned char* text) {
  PStr copy;
  if (text) std::memcpy(copy.b, text, text[0] + 1);
  PStrWinToDos(copy);
  return StreamWritePStrOk(stream, copy);
}

bool StreamReadPStrOpt(TDataStream& stream, unsigned char* buffer, int max, bool convert) {
  return convert ? StreamReadPStrDos(stream, buffer, max) : StreamReadPStr(stream, buffer, max);
}

bool StreamWritePStrOpt(TDataStream& stream, const unsigned char* text, bool convert) {
  return convert ? StreamWritePStrDos(stream, text) : StreamWritePStrOk(stream, text);
}

//--- Zero-terminated texts

void StreamWriteCStr(TDataStream& stream, const char* text) {
  size_t len = text ? std::strlen(text) : 0;
  // Checked before the length word is written, so a refused text leaves no partial record in the
  // stream.
  if (len > 0xFFFF) {
    stream.Error(stWriteError, 0);
    return;
  }
  StreamWriteU16(stream, static_cast<uint16_t>(len));
  if (len) stream.Write(text, static_cast<uint16_t>(len));
}

char* StreamReadCStrNew(TDataStream& stream) {
  uint16_t len = StreamReadU16(stream);
  if (len == 0 || stream.Status != 0) return nullptr;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[len + 1u]);
  if (!buffer) return nullptr;
  if (!StreamReadOk(stream, buffer.get(), len)) return nullptr;
  // The extra byte allocated above ends the text before it is passed on as a C string.
  buffer[len] = 0;
  return CStrNew(buffer.get());
}

//--- Records with a length word

bool StreamReadWordRec(TDataStream& stream, void* buffer, uint16_t size) {
  auto* rec = static_cast<unsigned char*>(buffer);
  unsigned char word[2];
  if (!StreamReadOk(stream, word, 2)) {
    std::memset(rec, 0, size);
    return false;
  }
  uint16_t stored = static_cast<uint16_t>(word[0] | word[1] << 8);
  // The buffer cannot even take the length word, so the rest of the record is skipped; max covers
  // stored lengths of 0 and 1.
  if (size < 2) return StreamSeekOk(stream, stream.GetPos() + std::max(stored - 2, 0));
  if (stored < size) std::memset(rec, 0, size);
  // With 10 stored and size 6, kept is 6: the word and 4 bytes go to the buffer and 4 more are
  // skipped. With 4 stored and size 8, 2 bytes follow the word and the rest stays zero.
  uint16_t kept = std::min(stored, size);
  rec[0] = static_cast<unsigned char>(kept);
  rec[1] = static_cast<unsigned char>(kept >> 8);
  if (kept > 2 && !StreamReadOk(stream, rec + 2, static_cast<uint16_t>(kept - 2))) return false;
  if (kept < stored) return StreamSeekOk(stream, stream.GetPos() + (stored - kept));
  return true;
}

//--- Little-endian integers

void StreamWriteU8(TDataStream& stream, uint8_t v) { stream.Write(&v, 1); }

// Shifting the bytes out keeps the stored order independent of the machine: 0x1234 is written as
// 34, 12.
void StreamWriteU16(TDataStream& stream, uint16_t v) {
  unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  stream.Write(b, 2);
}

void StreamWriteU32(TDataStream& stream, uint32_t v) {
  unsigned char b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  stream.Write(b, 4);
}

uint8_t StreamReadU8(TDataStream& stream) {
  uint8_t v = 0;
  stream.Read(&v, 1);
  return v;
}

uint16_t StreamReadU16(TDataStream& stream) {
  unsigned char b[2];
  stream.Read(b, 2);
  // A failed read has zeroed both bytes, so the result is then 0 and only Status shows the
  // failure.
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t StreamReadU32(TDataStream& stream) {
  unsigned char b[4];
  stream.Read(b, 4);
  uint32_t v = 0;
  // Starts from the highest byte: 78, 56, 34, 12 in the stream become 0x12345678.
  for (int i = 3; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

// The sign is not extended: two bytes FF, FF give 65535, not -1. Only n = 4 brings negative values
// back.
void StreamReadIntN(TDataStream& stream, int n, int32_t& value) {
  uint32_t v = 0;
  for (int i = 0; i < std::min(n, 4); ++i) v |= static_cast<uint32_t>(StreamReadU8(stream)) << (8 * i);
  value = static_cast<int32_t>(v);
}

void StreamWriteIntN(TDataStream& stream, int n, int32_t value) {
  // An n above 4 still writes 4 bytes, matching the reader, so both sides must use the same n to
  // stay in step.
  for (int i = 0; i < std::min(n, 4); ++i)
    StreamWriteU8(stream, static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}
