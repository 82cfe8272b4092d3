// Clipboard streams and texts: round trips, the size limit, and data that other
// programs placed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "ModalScript.h"
#include "core/TClipboardStream.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

namespace {

// Read by the hook at each call, so it must hold a live window while the hooks are installed.
HWND gWindow = nullptr;
HWND TestMainWindow() { return gWindow; }

// Gives each test its own main window, reached through the UI hooks. The hooks are taken away
// before the window is destroyed, so they never hand out a dead handle.
class ClipboardTest : public testing::Test {
 protected:
  void SetUp() override {
    gWindow = CreateWindowExA(0, "STATIC", "clip", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    TUiHooks hooks;
    hooks.MainWindow = TestMainWindow;
    SetUiHooks(hooks);
  }
  void TearDown() override {
    SetUiHooks({});
    DestroyWindow(gWindow);
  }
  // Places raw data as another program would.
  static void Place(UINT format, const void* data, size_t size) {
    ASSERT_TRUE(OpenClipboardRetry(gWindow));
    // Makes gWindow the clipboard owner, which SetClipboardData requires.
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    // From here the system owns the block, so it is not freed here.
    SetClipboardData(format, h);
    CloseClipboard();
  }
};

TEST_F(ClipboardTest, TextRoundTrip) {
  for (const char* text : {"Привет, мир"_ru, "", "plain"}) {
    ASSERT_TRUE(ClipboardPutText(nullptr, text));
    EXPECT_TRUE(IsClipboardFormatReady(CF_LOCALE));
    char* back = ClipboardGetText(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, text);
    CStrDispose(back);
  }
  // A short string has one length byte, so 300 characters are cut to 255 on construction.
  PStr in(std::string(300, 'z')), out;
  EXPECT_TRUE(ClipboardPutPStr(nullptr, in));
  ClipboardGetPStr(nullptr, out);
  EXPECT_EQ(out.View(), std::string(255, 'z'));
}

TEST_F(ClipboardTest, PrivateFormatRoundTrip) {
  uint32_t format = RegisterClipFormat("TRW test records");
  ASSERT_NE(format, 0u);
  EXPECT_EQ(RegisterClipFormat("TRW test records"), format);
  // The flags false, true open a stream for writing; true, false open one for reading.
  TClipboardStream* w = TClipboardStream::Create(nullptr, format, false, true);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 300; ++i) StreamWritePStr(*w, PStr(std::string(i % 50, 'r')));
  int32_t size = w->GetSize();
  // The size is taken first because the stream is gone afterwards, and the format is looked for
  // only once the writer is deleted.
  delete w;
  ASSERT_TRUE(IsClipboardFormatReady(format));

  TClipboardStream* r = TClipboardStream::Create(nullptr, format, true, false);
  ASSERT_NE(r, nullptr);
  // Windows may round a global block up, so the reader can see more bytes than were written.
  EXPECT_GE(r->GetSize(), size);
  for (int i = 0; i < 300; ++i) {
    PStr text;
    ASSERT_TRUE(StreamReadPStr(*r, text, 255));
    ASSERT_EQ(text.View(), std::string(i % 50, 'r'));
  }
  delete r;
  EXPECT_EQ(TClipboardStream::Create(nullptr, RegisterClipFormat("TRW never placed"), true, false),
            nullptr);
}

TEST_F(ClipboardTest, MoreThanTheLimitShowsAMessageAndPlacesNothing) {
  uint32_t format = RegisterClipFormat("TRW test limit");
  // 0xFFFF is the largest piece a 16-bit count can pass to Write; 16 of them are 1048560 bytes,
  // and one byte more must fail.
  std::string piece(0xFFFF, 'p');  // 16 pieces make the limit exactly
  for (int extra : {0, 1}) {
    // Without this the data placed in the first round would still be there in the second and hide
    // a wrong result.
    ClipboardPutText(nullptr, "before");  // empties the clipboard
    TModalRecorder boxes;
    TClipboardStream* w = TClipboardStream::Create(nullptr, format, false, true);
    for (int i = 0; i < 16; ++i) w->Write(piece.data(), uint16_t(piece.size()));
    if (extra) w->Write("x", 1);
    EXPECT_EQ(w->Status, extra ? stWriteError : 0);
    delete w;
    EXPECT_EQ(IsClipboardFormatReady(format), extra == 0);
    ASSERT_EQ(boxes.Shown().size(), size_t(extra));
    if (extra) {
      EXPECT_EQ(boxes.Last().text, trw::UiText(12066));
    }
  }
}

TEST_F(ClipboardTest, OtherProgramsDataIsReadWithinItsSize) {
  const wchar_t unterminated[] = {L'\x0414', L'a'};  // "Дa" without its zero
  // sizeof gives 4 bytes, two characters and no zero, so the reader has to stop at the block's
  // size.
  Place(CF_UNICODETEXT, unterminated, sizeof unterminated);
  char* text = ClipboardGetText(nullptr);
  ASSERT_NE(text, nullptr);
  // Wine may end the text at its last character itself; never is anything read
  // beyond the block.
  EXPECT_LE(std::strlen(text), 2u);
  // Д is a single byte in code page 1251, so one char is enough to compare.
  EXPECT_EQ(std::string(text).substr(0, 1), "Д"_ru);
  CStrDispose(text);

  uint32_t format = RegisterClipFormat("TRW test short");
  Place(format, "\x50", 1);  // a stored string claiming 80 characters
  TClipboardStream* r = TClipboardStream::Create(nullptr, format, true, false);
  ASSERT_NE(r, nullptr);
  PStr s;
  EXPECT_FALSE(StreamReadPStr(*r, s, 255));
  EXPECT_EQ(r->Status, stReadError);
  // Clears the read error, so that the status seen next comes from the seek past the end.
  r->Reset();
  r->Seek(r->GetSize() + 1);
  EXPECT_EQ(r->Status, stSeekError);
  delete r;
}

}  // namespace
