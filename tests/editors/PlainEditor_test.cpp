// The plain text editor on real files: reading and writing Windows and DOS
// texts byte for byte, the ".BAK" copy, read-only files, failed saves that
// leave everything as it was, the close check and the status line.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>

#include "KeyDrive.h"
#include "ModalScript.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/PlainEditor.h"
#include "winframe/TUiApp.h"

namespace {
// Real files are opened in a real editor frame, edited by simulated typing, saved, and compared
// with the bytes on disk. PlainHost owns that sequence, while TModalRecorder answers the dialogs
// from a queue and remembers what they said. The recorder has to be created before the host,
// because opening a file can already show a notice. The application object makes no main window,
// so the frame under test is the one window the host creates.
class PlainApp : public TUiApp {
 public:
  PlainApp() : TUiApp("plain editor") {}
  void CreateMainWindow() override {}
};

std::string ReadBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The read-only attribute is cleared first, since a file that has it cannot be opened for writing.
// The temporary stream closes at the end of its statement, so the bytes are on disk on return.
void WriteBytes(const std::string& name, const std::string& bytes) {
  SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

// Every byte but those that end lines, tabs and zeros.
std::string AllBytes() {
  std::string s;
  // The range includes 0x1A, the old DOS end-of-file mark, which must pass through as ordinary
  // text.
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n' && c != '\t') s.push_back(char(c));
  return s;
}

class PlainHost {
 public:
  PlainApp app;
  TAntiWordFrame* frame = nullptr;
  TAntiWord* v = nullptr;
  HWND window = nullptr;

  // The code page flag is set between constructing the frame and creating its window, so that it
  // is in place when the file is shown: true means 1251, false 866. If construction fails, v stays
  // null, which tests can check.
  PlainHost(const std::string& file, bool windows) {
    frame = TAntiWordFrame::Construct(new TAntiWordFrame(nullptr, "test", file.c_str(), nullptr));
    if (!frame) return;
    v = frame->Editor();
    v->Windows = windows;
    frame->W = 600, frame->H = 400;
    bool refused = false;
    app.CreateChecked(frame, refused);
    window = frame->Window;
    ShowWindow(window, SW_SHOW);
    Settle();
  }
  // The window handle is kept apart from the frame because a frame may close itself, and then its
  // pointer must not be touched. Clearing Modified keeps unsaved typing from raising a question
  // during cleanup.
  ~PlainHost() {
    if (IsWindow(window)) {
      if (v) v->Modified = 0;
      TUiObject::Free(frame);
    }
  }
  void Settle() { PumpUntilQuiet(nullptr); }
  // Lines count from 1. The marker for a missing line keeps it distinct from an empty one.
  std::string Line(int32_t n) const {
    TCStrObj* t = v->Lines->Line(n);
    return t ? std::string(t->Text, size_t(t->Length)) : "<none>";
  }
  void TypeAtEnd(const std::string& text) {
    v->GotoPos(1, 1, 0, false);
    v->KeyEnd();
    for (char c : text) v->TypeChar(uint8_t(c));
  }
};

class PlainEditorFiles : public ::testing::Test {
 protected:
  std::string folder, file;
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "plain_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    file = folder + "\\TEXT.TXT";
  }
  // Read-only files cannot be deleted and a folder must be empty to be removed, hence attributes,
  // files, folder in this order.
  void TearDown() override {
    for (const char* n : {"TEXT.TXT", "TEXT.BAK", "OTHER.TXT"}) {
      std::string p = folder + "\\" + n;
      SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(p.c_str());
    }
    RemoveDirectoryA(folder.c_str());
  }
};
}  // namespace

TEST_F(PlainEditorFiles, WindowsAndDosTextsComeBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
    bool windows;
  };
  const Case cases[] = {
      {"1251, CR LF, every byte", AllBytes() + "\r\nвторая\r\n"_ru, true},
      {"1251, LF, no last break", "a\nб\nc"_ru, true},
      {"1251, CR", "a\rb\r", true},
      {"866, every byte with the box drawing", AllBytes() + "\r\n\xC9\xCD\xBB\r\n\xC8\xCD\xBC", false},
      {"866, LF", "\x8F\xE0\xA8\xA2\xA5\xE2\n\xB3 \xFE \xFB", false},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.bytes);
    TModalRecorder modal;
    {
      PlainHost h(file, c.windows);
      ASSERT_TRUE(h.v);
      EXPECT_FALSE(h.v->ReadOnly);
      ASSERT_TRUE(h.v->Save());
      EXPECT_TRUE(modal.Shown().empty()) << modal.Last().text;
    }
    EXPECT_EQ(ReadBytes(file), c.bytes);
    // Saving an unedited text still makes the copy. The file from the previous case is replaced,
    // as each case expects its own bytes here.
    EXPECT_EQ(ReadBytes(folder + "\\TEXT.BAK"), c.bytes);
  }
}

TEST_F(PlainEditorFiles, DosTextIsShownIn1251AndTypedTextIsWrittenIn866) {
  WriteBytes(file, "\x8F\xE0\xA8\xA2\xA5\xE2\r\n");  // "Привет" in 866
  TModalRecorder modal;
  PlainHost h(file, false);
  EXPECT_EQ(h.Line(1), "Привет"_ru);
  h.TypeAtEnd(" мир"_ru);
  EXPECT_TRUE(h.v->Modified);
  ASSERT_TRUE(h.v->Save());
  EXPECT_FALSE(h.v->Modified);
  // The four typed characters become 20 AC A8 E0 and land before the line break, which is kept.
  EXPECT_EQ(ReadBytes(file), "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n");
}

TEST_F(PlainEditorFiles, ACharacterDosLacksIsReportedOnceAndNeverWrittenSilently) {
  WriteBytes(file, "x");
  {
    TModalRecorder modal({IDNO});
    PlainHost h(file, false);
    h.TypeAtEnd("«a»€"_ru);
    EXPECT_FALSE(h.v->Save());
    // Three characters have no place in 866, yet a single question covers them all. Answering no
    // leaves the file and the modified flag alone.
    ASSERT_EQ(modal.Shown().size(), 1u);
    EXPECT_NE(modal.Last().text.find("DOS"), std::string::npos);
    EXPECT_NE(modal.Last().text.find(" 1"), std::string::npos);  // the line named
    EXPECT_TRUE(h.v->Modified);
    EXPECT_EQ(ReadBytes(file), "x");
    h.v->Modified = 0;
  }
  {
    TModalRecorder modal({IDYES});
    PlainHost h(file, false);
    h.TypeAtEnd("«a»€"_ru);
    EXPECT_TRUE(h.v->Save());
    EXPECT_EQ(modal.Shown().size(), 1u);
    // After a yes both angle quotes become plain quotes and the euro sign becomes a question mark.
    EXPECT_EQ(ReadBytes(file), "x\"a\"?");
  }
}

TEST_F(PlainEditorFiles, SavingTwiceKeepsThePreviousSavedStateInTheBak) {
  WriteBytes(file, "one");
  TModalRecorder modal;
  PlainHost h(file, true);
  h.TypeAtEnd("2");
  ASSERT_TRUE(h.v->Save());
  h.TypeAtEnd("3");
  ASSERT_TRUE(h.v->Save());
  EXPECT_EQ(ReadBytes(file), "one23");
  // The copy moves along with each save: it held "one" after the first and holds "one2" after the
  // second.
  EXPECT_EQ(ReadBytes(folder + "\\TEXT.BAK"), "one2");
}

TEST_F(PlainEditorFiles, AReadOnlyFileOpensWithItsNoticeAndCannotBeSaved) {
  WriteBytes(file, "kept");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);
  TModalRecorder modal;
  PlainHost h(file, true);
  ASSERT_EQ(modal.Shown().size(), 1u);
  EXPECT_EQ(modal.Last().text, trw::UiText(10150) + file + trw::UiText(10151));
  EXPECT_TRUE(h.v->ReadOnly);
  EXPECT_EQ(h.Line(1), "kept");
  // Save is asked of the editor window and must be disabled; Save as is asked of the frame and
  // stays available.
  EXPECT_EQ(SendMessageA(h.v->Window, WmUiQueryCommandEnabled, CmdEditorSave, 0), 0);
  EXPECT_NE(SendMessageA(h.frame->Window, WmUiQueryCommandEnabled, CmdEditorSaveAs, 0), 0);
}

TEST_F(PlainEditorFiles, AFailedSaveLeavesTheOldFileTheTextAndTheModifiedFlag) {
  WriteBytes(file, "old");
  TModalRecorder modal;
  PlainHost h(file, true);
  h.TypeAtEnd(" new");
  // Another program holds the file: the replacement cannot take place.
  HANDLE other = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  delete h.v->Transfer, h.v->Transfer = nullptr;  // the view's own hold goes first
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // The other handle was opened without FILE_SHARE_DELETE, so Windows refuses to rename or delete
  // the file until it is closed.
  EXPECT_FALSE(h.v->Save());
  CloseHandle(other);
  ASSERT_EQ(modal.Shown().size(), 1u);
  EXPECT_NE(modal.Last().text.find(file), std::string::npos);
  EXPECT_TRUE(h.v->Modified);
  EXPECT_EQ(h.Line(1), "old new");
  EXPECT_EQ(ReadBytes(file), "old");
  // Save as onto a read-only file fails the same way and the window keeps its own name.
  std::string other2 = folder + "\\OTHER.TXT";
  WriteBytes(other2, "theirs");
  SetFileAttributesA(other2.c_str(), FILE_ATTRIBUTE_READONLY);
  // Plays the user in the file dialog by writing the name into its buffer, cut to the buffer's
  // size. Message boxes pass through untouched.
  modal.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::FileDialog) return;
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    lstrcpynA(ofn->lpstrFile, other2.c_str(), int(ofn->nMaxFile));
    ofn->nFilterIndex = 1;
  };
  modal.Push(IDOK);
  h.v->SaveAs();
  EXPECT_EQ(ReadBytes(other2), "theirs");
  EXPECT_EQ(std::string(h.v->FileName), file);
  EXPECT_TRUE(h.v->Modified);
}

TEST_F(PlainEditorFiles, LongLinesAndTextsBeyondTheLastEnterLineOpenWholeAndComeBackWhole) {
  std::string bytes;
  for (int i = 1; i <= 17000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  bytes += std::string(300, 'w') + "\r\nend";
  WriteBytes(file, bytes);
  TModalRecorder modal;
  PlainHost h(file, true);
  // 17000 numbered lines, the line of 300 letters and "end", which has no break after it, make
  // 17002.
  EXPECT_EQ(h.v->LineCount(), 17002);
  EXPECT_EQ(h.Line(17001).size(), 300u);
  EXPECT_FALSE(h.v->ReadOnly);
  ASSERT_TRUE(h.v->Save());
  EXPECT_EQ(ReadBytes(file), bytes);
}

TEST_F(PlainEditorFiles, AFileWithZeroBytesOpensReadOnlyWithItsNotice) {
  // The explicit length of 6 is needed because a plain literal would end at the zero byte.
  WriteBytes(file, std::string("a\0b\r\nc", 6));
  TModalRecorder modal;
  PlainHost h(file, true);
  EXPECT_TRUE(h.v->ReadOnly);
  ASSERT_EQ(modal.Shown().size(), 1u);
  EXPECT_NE(modal.Last().text.find(file), std::string::npos);
}

TEST_F(PlainEditorFiles, AMissingFileAsksForAnotherAndCancelClosesTheWindow) {
  TModalRecorder modal;
  PlainHost h(folder + "\\NONE.TXT", true);
  ASSERT_FALSE(modal.Shown().empty());
  EXPECT_EQ(modal.Shown()[0].kind, TModalKind::FileDialog);
  EXPECT_EQ(modal.Shown()[0].caption, "Открыть файл"_ru);
  // The window may go away only once messages are handled, so the test pumps until the saved
  // handle is dead.
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(h.window); }));
}

TEST_F(PlainEditorFiles, TheCloseCheckAsksWithTheFileNameAndCancelKeepsTheWindow) {
  WriteBytes(file, "t");
  // The answers are used in order: the first close is cancelled, the second goes ahead without
  // saving, so the file still holds "t".
  TModalRecorder modal({IDCANCEL, IDNO});
  PlainHost h(file, true);
  h.TypeAtEnd("x");
  EXPECT_FALSE(h.frame->QueryClose());
  ASSERT_EQ(modal.Shown().size(), 1u);
  EXPECT_EQ(modal.Last().text, trw::UiText(10008) + file + trw::UiText(10009));
  EXPECT_TRUE(h.frame->QueryClose());
  EXPECT_EQ(ReadBytes(file), "t");
}

TEST_F(PlainEditorFiles, TheStatusLineShowsTheCodePageAndTheFileName) {
  WriteBytes(file, "t");
  TModalRecorder modal;
  PlainHost h(file, false);
  TTaggedStrNode* panes = h.frame->GetPlainStatusPanes();
  std::vector<std::pair<std::string, int32_t>> got;
  // Node texts carry their length in the first byte and characters after it, and the pointer may
  // be null. They are copied because the list is freed before the checks.
  for (TTaggedStrNode* n = panes; n; n = static_cast<TTaggedStrNode*>(n->Next))
    got.emplace_back(n->Text ? std::string(reinterpret_cast<char*>(n->Text + 1), n->Text[0]) : "", n->Tag);
  ListFreeAll(panes);
  ASSERT_GE(got.size(), 3u);
  // Just the last two panes are fixed here; those before them may vary, so the index counts from
  // the end.
  EXPECT_EQ(got[got.size() - 2], std::make_pair(trw::UiText(10343), int32_t(6)));
  EXPECT_EQ(got.back(), std::make_pair(file, int32_t(200 | kPaneFill)));
}
