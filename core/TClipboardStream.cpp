/*
 * Moves bytes and plain text between memory blocks and the Windows clipboard. Create either opens
 * the clipboard and borrows its block for reading, or allocates a block for Write to fill. Written
 * data reaches the clipboard only in the destructor, so a writing stream must be deleted before
 * its data can be pasted. A failure stays in Status, after which reads give zeros, writes do
 * nothing and the destructor hands nothing over.
 */
#include "core/TClipboardStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/MessageBox.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

namespace {

constexpr int32_t kClipMax = 0xFFFF0;
constexpr int32_t kTextMaxBytes = 65535;

void ShowCallError(TUiObject* owner, const char* call) {
  ShowErrorBox(owner, std::string(call) + " error (code = " + std::to_string(GetLastError()) + ")");
}

}  // namespace

// Blocks the calling thread for about half a second when all the tries fail.
bool OpenClipboardRetry(HWND window) {
  for (int i = 0; i < 10; ++i) {
    if (OpenClipboard(window)) return true;
    Sleep(50);  // another program holds it for a moment
  }
  return false;
}

uint32_t RegisterClipFormat(std::string_view name) {
  // A string_view need not end in a zero, so the name is copied into a string first.
  return RegisterClipboardFormatA(std::string(name).c_str());
}

bool IsClipboardFormatReady(uint32_t format) { return IsClipboardFormatAvailable(format) != 0; }

TClipboardStream* TClipboardStream::Create(TUiObject* owner, uint32_t format, bool reading,
                                           bool clearFirst) {
  TClipboardStream* s = new (std::nothrow) TClipboardStream;
  if (!s) return nullptr;
  s->Owner = owner;
  s->Format = format;
  s->Reading = reading;
  s->ClearFirst = clearFirst;
  s->Window = trw::UiMainWindow();
  bool ok;
  if (reading) {
    ok = IsClipboardFormatReady(format) && OpenClipboardRetry(s->Window);
    // Set before the data is fetched, so that the delete below closes the clipboard when
    // GetClipboardData fails.
    s->Opened = ok;
    if (ok) {
      // The clipboard keeps ownership of this handle, which is why the reading branch of the
      // destructor does not free it.
      s->Block = GetClipboardData(format);
      // The size of the block actually there bounds every read.
      SIZE_T size = s->Block ? GlobalSize(s->Block) : 0;
      s->DataSize = static_cast<int32_t>(std::min<SIZE_T>(size, INT32_MAX));
      ok = s->Block != nullptr;
    }
  } else {
    s->Block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 256);
    ok = s->Block != nullptr;
  }
  if (!ok) {
    s->Error(stOpenError, stOpenError);
    delete s;
    return nullptr;
  }
  return s;
}

TClipboardStream::~TClipboardStream() {
  if (Reading) {
    if (Opened) CloseClipboard();
    return;
  }
  bool handed = false;
  if (Status == 0 && Block) {
    if (DataSize > 0) {
      if (HGLOBAL shrunk = GlobalReAlloc(Block, DataSize, GMEM_MOVEABLE)) Block = shrunk;
    }
    if (!OpenClipboardRetry(Window)) {
      ShowCallError(Owner, "OpenClipboard");
    } else {
      if (!ClearFirst || EmptyClipboard()) {
        handed = SetClipboardData(Format, Block) != nullptr;
        if (!handed) ShowCallError(Owner, "SetClipboardData");
      }
      if (!CloseClipboard()) ShowCallError(Owner, "CloseClipBoard");
    }
  }
  // After a successful SetClipboardData the system owns the block, so it is freed here only when
  // it was not handed over.
  if (!handed && Block) GlobalFree(Block);
}

void TClipboardStream::Read(void* buffer, uint16_t count) {
  // A read is all or nothing: with 10 bytes of data and Position 8, asking for 4 zeroes the buffer
  // and leaves Position at 8. The 64-bit sum cannot overflow.
  if (Status == 0 && int64_t(Position) + count <= DataSize) {
    if (count == 0) return;
    if (const void* p = GlobalLock(Block)) {
      std::memcpy(buffer, static_cast<const char*>(p) + Position, count);
      GlobalUnlock(Block);
      Position += count;
      return;
    }
  }
  if (Status == 0) Error(stReadError, stReadError);
  std::memset(buffer, 0, count);
}

void TClipboardStream::Write(const void* buffer, uint16_t count) {
  if (Status != 0) return;
  if (Reading) {
    Error(stWriteError, stWriteError);
    return;
  }
  int64_t total = int64_t(Position) + count;
  bool ok = total <= kClipMax;
  if (ok && GlobalSize(Block) < SIZE_T(total)) {
    // Sizes go up to whole kilobytes, 1500 to 2048, so small writes do not each reallocate. On
    // failure the old block stays valid and the destructor frees it.
    HGLOBAL grown = GlobalReAlloc(Block, (total + 1023) / 1024 * 1024, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (grown) Block = grown;
    ok = grown != nullptr;
  }
  void* p = ok ? GlobalLock(Block) : nullptr;
  if (!p) {
    ShowErrorBox(Owner, trw::UiText(12066));
    Error(stWriteError, stWriteError);
    return;
  }
  std::memcpy(static_cast<char*>(p) + Position, buffer, count);
  GlobalUnlock(Block);
  Position = static_cast<int32_t>(total);
  // Writing after a Seek back overwrites bytes without shortening the data.
  DataSize = std::max(DataSize, Position);
}

void TClipboardStream::Seek(int32_t position) {
  if (Status != 0) return;
  if (position < 0 || position > DataSize) {
    Error(stSeekError, stSeekError);
    return;
  }
  Position = position;
}

char* ClipboardGetText(TUiObject* owner) {
  TClipboardStream* s = TClipboardStream::Create(owner, CF_UNICODETEXT, true, false);
  if (!s) return nullptr;
  // Clearing the lowest bit leaves at most 65534 bytes, which are whole 16-bit characters and fit
  // the count of a single Read.
  int32_t bytes = std::min(s->DataSize, kTextMaxBytes) & ~1;
  std::wstring wide(bytes / 2, L'\0');
  if (bytes > 0) s->Read(wide.data(), static_cast<uint16_t>(bytes));
  bool ok = s->Status == 0;
  delete s;
  if (!ok) return nullptr;
  wide.resize(std::wcslen(wide.c_str()));  // the data need not hold its terminator
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  char* text = CStrAlloc(n + 1);
  if (!text) return nullptr;
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text, n, nullptr,
                      nullptr);
  text[n] = 0;
  return text;
}

bool ClipboardPutText(TUiObject* owner, const char* text) {
  // Deleting this stream empties the clipboard and places the locale; the text stream below must
  // not empty it again, or the locale would be lost.
  if (TClipboardStream* locale = TClipboardStream::Create(owner, CF_LOCALE, false, true)) {
    uint32_t lcid = GetThreadLocale();
    locale->Write(&lcid, 4);
    delete locale;
  }
  TClipboardStream* s = TClipboardStream::Create(owner, CF_TEXT, false, false);
  if (!s) return false;
  // The terminating zero is counted in. Write takes a 16-bit count, so 70000 characters go out as
  // 65535 and 4466 bytes.
  std::string_view rest(text ? text : "", text ? std::strlen(text) + 1 : 1);
  while (!rest.empty() && s->Status == 0) {
    size_t n = std::min<size_t>(rest.size(), 0xFFFF);
    s->Write(rest.data(), static_cast<uint16_t>(n));
    rest.remove_prefix(n);
  }
  delete s;
  return true;
}

void ClipboardGetPStr(TUiObject* owner, PStr& buffer) {
  // Cleared first, so the caller gets an empty string when there is no text.
  buffer.b[0] = 0;
  if (char* text = ClipboardGetText(owner)) {
    CStrToPStr(text, buffer);
    CStrDispose(text);
  }
}

bool ClipboardPutPStr(TUiObject* owner, const unsigned char* text) {
  char buf[256];
  return ClipboardPutText(owner, PStrToCStr(buf, text));
}
