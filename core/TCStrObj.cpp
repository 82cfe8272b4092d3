// Heap texts with their length.
#include "core/TCStrObj.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/TDataStream.h"

namespace {
constexpr int32_t kMaxStoredLength = 32767;
}

TCStrObj* TCStrObj::Create(const char* text) { return Create(text, text ? std::strlen(text) : 0); }

// With a null text the length must be 0; the result is then an empty text, not nil.
TCStrObj* TCStrObj::Create(const char* text, size_t length) {
  auto* obj = new (std::nothrow) TCStrObj;
  if (obj && !obj->SetText(text, length)) {
    delete obj;
    return nullptr;
  }
  return obj;
}

TCStrObj::~TCStrObj() { std::free(Text); }

// The copy is made before the old block is freed, so text may point into this object's own Text,
// and a failed allocation leaves Text and Length as they were.
bool TCStrObj::SetText(const char* text, size_t length) {
  char* block = static_cast<char*>(std::malloc(length + 1));
  if (!block) return false;
  if (length) std::memcpy(block, text, length);
  block[length] = 0;
  std::free(Text);
  Text = block;
  Length = static_cast<int32_t>(length);
  return true;
}

bool TCStrObj::Assign(const char* text) { return SetText(text, text ? std::strlen(text) : 0); }

char* TCStrObj::PtrAt(int32_t position) { return Text + std::min(position, Length); }

char* TCStrObj::SubText(int32_t position, int32_t count) const {
  if (position < 0 || count < 0) return nullptr;
  position = std::min(position, Length);
  // Clamped after position, so Length - position cannot be negative: in a text of 6, position 4
  // and count 10 give 2 characters, and position 9 gives an empty text.
  count = std::min(count, Length - position);
  char* out = CStrAlloc(static_cast<size_t>(count) + 1);
  if (out) CStrLCopy(out, Text + position, count);
  return out;
}

// The new text is built whole before the old one goes: out of memory keeps the old.
void TCStrObj::Rebuild(const char* a, size_t na, const char* b, size_t nb, const char* c,
                       size_t nc) {
  std::unique_ptr<char[]> joined(new (std::nothrow) char[na + nb + nc + 1]);
  if (!joined) return;
  std::memcpy(joined.get(), a, na);
  std::memcpy(joined.get() + na, b, nb);
  std::memcpy(joined.get() + na + nb, c, nc);
  SetText(joined.get(), na + nb + nc);
}

void TCStrObj::InsertText(int32_t position, const char* text, bool insert) {
  if (position < 0) return;
  size_t pos = static_cast<size_t>(std::min(position, Length));
  size_t len = text ? std::strlen(text) : 0;
  // Overwriting skips as many old characters as text has, but not past the end. In "abcdef", "XY"
  // at 2 gives "abXYef", or "abXYcdef" with insert on; overwriting at 5 gives "abcdeXY".
  size_t restFrom = insert ? pos : std::min<size_t>(pos + len, Length);
  Rebuild(Text, pos, text, len, Text + restFrom, Length - restFrom);
}

void TCStrObj::InsertPart(int32_t position, int32_t count, bool insert, const char* text) {
  if (position < 0 || count < 0) return;
  // strnlen looks at no more than count characters, so text needs no zero within them; the string
  // adds the one InsertText relies on.
  size_t len = text ? strnlen(text, static_cast<size_t>(count)) : 0;
  std::string part(text ? text : "", len);
  InsertText(position, part.c_str(), insert);
}

void TCStrObj::DeleteText(int32_t position, int32_t count) {
  if (position < 0 || count < 0) return;
  position = std::min(position, Length);
  count = std::min(count, Length - position);
  // The middle part is empty, so only the two ends are joined: deleting 3 at 2 from "abcdef"
  // leaves "abf".
  Rebuild(Text, position, nullptr, 0, Text + position + count, Length - position - count);
}

// With a blank as separator, "one two" gives 4 going forwards from 1, past the rest of the word
// and the blank. Backwards, 4 gives 0 and 6 gives 4.
int32_t TCStrObj::WordBoundary(int32_t position, bool backwards,
                               const CharSet& separators) const {
  if (position < 0 || position > Length) return 0;
  // The cast keeps characters from 128 up from becoming negative indexes where char is signed.
  auto sep = [&](int32_t i) { return separators.test(static_cast<unsigned char>(Text[i])); };
  int32_t i = position;
  if (!backwards) {
    if (i == Length) return i;
    while (i < Length && !sep(i)) ++i;
    while (i < Length && sep(i)) ++i;
    return i;
  }
  if (i == 0) return 0;
  while (i > 0 && sep(i - 1)) --i;
  while (i > 0 && !sep(i - 1)) --i;
  return i;
}

TCStrObj* TCStrObj::TrimRightNew() const {
  int32_t n = Length;
  while (n > 0 && Text[n - 1] == ' ') --n;
  // Nil means nothing to trim, but also comes back when memory runs out; a text of blanks alone
  // gives an empty object.
  if (n == Length) return nullptr;
  auto* obj = new (std::nothrow) TCStrObj;
  if (obj && !obj->SetText(Text, n)) {
    delete obj;
    return nullptr;
  }
  return obj;
}

void TCStrObj::WriteTo(TDataStream& stream) const {
  if (!Text) return;
  if (Length > kMaxStoredLength) {
    stream.Error(stWriteError, Length);
    return;
  }
  StreamWriteU16(stream, static_cast<uint16_t>(Length));
  stream.Write(Text, static_cast<uint16_t>(Length + 1));
}

// Reads the stored form; false when it is longer than the form allows or cut short.
static bool ReadStored(TDataStream& stream, std::vector<char>& bytes) {
  // Stored lengths from 32768 up turn negative here and are refused, so length + 1 is at most
  // 32768 and fits the 16-bit count.
  int16_t length = static_cast<int16_t>(StreamReadU16(stream));
  if (stream.Status != 0 || length < 0) return false;
  bytes.assign(static_cast<size_t>(length) + 1, 0);
  return StreamReadOk(stream, bytes.data(), static_cast<uint16_t>(length + 1));
}

TCStrObj* TCStrObj::Load(TDataStream& stream) {
  std::vector<char> bytes;
  if (!ReadStored(stream, bytes)) return nullptr;
  // The last byte is forced to zero so that strlen stops inside the vector whatever was stored. A
  // zero earlier in the data shortens the text: a stored length of 5 with a zero third gives
  // Length 2.
  bytes.back() = 0;
  return Create(bytes.data());
}

bool TCStrObj::ReadFrom(TDataStream& stream) {
  std::vector<char> bytes;
  if (!ReadStored(stream, bytes)) return false;
  bytes.back() = 0;
  return Assign(bytes.data());
}

void UpdateMaxLineLen(const TCStrObj& text, int32_t& maximum, HWND editor, int lineNumber) {
  if (!editor || !IsWindow(editor)) return;
  // EM_LINELENGTH expects a character index rather than a line number, hence this step; a negative
  // index means there is no such line, and maximum stays as it is.
  LRESULT start = SendMessageA(editor, EM_LINEINDEX, lineNumber, 0);
  if (start < 0) return;
  int lineLength = static_cast<int>(SendMessageA(editor, EM_LINELENGTH, start, 0));
  // EM_GETLINE takes the buffer size from its first word and adds no terminator, so the scan is
  // bounded by the returned count.
  std::vector<unsigned char> line(std::max(lineLength, 1) + sizeof(WORD));
  *reinterpret_cast<WORD*>(line.data()) = static_cast<WORD>(line.size());
  int got = static_cast<int>(SendMessageA(editor, EM_GETLINE, lineNumber,
                                          reinterpret_cast<LPARAM>(line.data())));
  // Each escape byte met before the last visible character needs a byte of its own.
  int32_t needed = text.Length;
  int32_t visible = 0;
  // For a text of 3 and the line a, 255, b, c, needed goes from 3 to 4; escapes after c are not
  // reached.
  for (int i = 0; i < got && visible < text.Length; ++i) {
    if (line[i] == 255) ++needed;
    else ++visible;
  }
  maximum = std::max(maximum, needed);
}
