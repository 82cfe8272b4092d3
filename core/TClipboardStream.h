#pragma once
// The clipboard as a byte stream: a reading stream holds the clipboard open from
// its creation to its destruction and reads the data of one format; a writing
// stream collects its data in memory and hands it to the clipboard when it is
// destroyed. Data that other programs placed is outside input: every read is
// checked against the size of the block actually present.
// Also the plain-text clipboard helpers (texts in the Windows code page).
#include <windows.h>

#include <cstdint>
#include <string_view>

#include "core/PStr.h"
#include "core/TDataStream.h"

class TUiObject;

class TClipboardStream : public TDataStream {
 public:
  uint8_t Reading = 0;
  TUiObject* Owner = nullptr;  // over which error boxes are shown
  int32_t Position = 0;        // read position, or bytes written so far
  int32_t DataSize = 0;
  HGLOBAL Block = nullptr;
  HWND Window = nullptr;       // the main window, which opens the clipboard
  uint32_t Format = 0;
  uint32_t Opened = 0;         // a reading stream holds the clipboard open
  uint32_t ClearFirst = 0;     // a writing stream empties the clipboard first

  // Nil when the format is not on the clipboard or the clipboard cannot be had.
  static TClipboardStream* Create(TUiObject* owner, uint32_t format, bool reading,
                                  bool clearFirst);
  // A writing stream puts its data on the clipboard here; failures are shown.
  ~TClipboardStream() override;

  int32_t GetPos() override { return Position; }
  int32_t GetSize() override { return DataSize; }
  void Read(void* buffer, uint16_t count) override;
  // At most 0xFFFF0 bytes in all; more shows an error box and fails with -4.
  void Write(const void* buffer, uint16_t count) override;
  void Seek(int32_t position) override;  // beyond the data: status -1
  void Truncate() override { DataSize = Position; }

 protected:
  TClipboardStream() = default;
};

uint32_t RegisterClipFormat(std::string_view name);
bool IsClipboardFormatReady(uint32_t format);
// Up to 10 tries, 50 ms apart.
bool OpenClipboardRetry(HWND window);

// The clipboard's Unicode text in the Windows code page as a new text
// (CStrDispose frees it); nil when there is none. At most 32767 characters.
char* ClipboardGetText(TUiObject* owner);
// Puts the thread's locale and then the text; true when the text stream was made.
bool ClipboardPutText(TUiObject* owner, const char* text);
void ClipboardGetPStr(TUiObject* owner, PStr& buffer);
bool ClipboardPutPStr(TUiObject* owner, const unsigned char* text);
