// The log viewer: a 40 MiB log paged without reading it whole, and the program
// started as the program starts it.
#include <gtest/gtest.h>

#include <fstream>

#include "outside/EvpLib.h"
#include "outside/TempFolder.h"
#include "outside/trlogview/LogPager.h"

namespace {

// "Строка N: ..." in code page 866, padded to 100 bytes with CR LF.
std::string LogLine(int n) {
  // The prefix is at most 15 bytes long, with a number of six digits, so the padding count stays
  // positive. 98 bytes and CR LF make lines of equal length.
  std::string s = "\x91\xE2\xE0\xAE\xAA\xA0 " + std::to_string(n) + ": ";
  s.append(98 - s.size(), 'x');
  return s + "\r\n";
}

// Writes the big log once for the suite and shares it between the tests, as building it for each
// one would be slow. The folder is held by pointer so that it can be removed when the suite ends.
class LogViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempFolder;
    std::ofstream out(dir_->Path() / L"big.log", std::ios::binary);
    std::string block;
    for (int i = 0; i < kLines; ++i) {
      block += LogLine(i);
      // Written out in pieces of about 1 MiB, so the file is not held in memory whole.
      if (block.size() > (1 << 20)) out << block, block.clear();
    }
    out << block << "no final break";
  }
  static void TearDownTestSuite() { delete dir_; }
  static constexpr int kLines = 420000;   // 42,000,000 bytes and a bit
  static TempFolder* dir_;
};
TempFolder* LogViewer::dir_ = nullptr;

TEST_F(LogViewer, PagesALargeLog) {
  logview::LogPager pager;
  ASSERT_TRUE(pager.Open(dir_->Wide(L"big.log"), 866));
  // The text after the last break counts as one more line, giving 420001 with indexes 0 to 420000.
  EXPECT_EQ(pager.LineCount(), kLines + 1);
  EXPECT_EQ(pager.Line(0).substr(0, 10), L"Строка 0: ");
  EXPECT_EQ(pager.Line(kLines - 1).substr(0, 15), L"Строка 419999: ");
  EXPECT_EQ(pager.Line(kLines - 1).size(), 98u);   // without CR LF
  EXPECT_EQ(pager.Line(kLines), L"no final break");
  EXPECT_EQ(pager.Line(123456).substr(0, 15), L"Строка 123456: ");
  // An index outside the log gives an empty string.
  EXPECT_EQ(pager.Line(kLines + 1), L"");
  EXPECT_EQ(pager.Line(-1), L"");
  // The file stays open for others to write.
  std::ofstream(dir_->Path() / L"big.log", std::ios::binary | std::ios::app) << "\n";
  EXPECT_FALSE(pager.Open(dir_->Wide(L"missing.log"), 866));
}

TEST_F(LogViewer, ShortFilesAndLongLines) {
  TempFolder dir;
  struct Case { const char* name; std::string bytes; int64_t lines; };
  // A final break ends its line and starts no other: "a\nb\n" has two lines. An empty file still
  // counts as one.
  const Case cases[] = {{"empty", "", 1}, {"one break", "\n", 1}, {"LF", "a\nb\n", 2}, {"no break", "a", 1},
                        {"long line", std::string(10000, 'q') + "\nz", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(L"t.log", c.bytes);
    logview::LogPager pager;
    ASSERT_TRUE(pager.Open(dir.Wide(L"t.log"), 1251));
    EXPECT_EQ(pager.LineCount(), c.lines);
    if (std::string(c.name) == "long line") {
      // The line of 10000 bytes is cut to the limit, yet the next line still begins after the real
      // break.
      EXPECT_EQ(pager.Line(0).size(), logview::LogPager::kMaxLineBytes);
      EXPECT_EQ(pager.Line(1), L"z");
    }
  }
}

// Started as the program starts it, the viewer shows the file in its window.
TEST_F(LogViewer, ProgramShowsTheFile) {
  std::wstring exe = (std::filesystem::path(EvpLib::BinFolder()) / L"trlogview.exe").wstring();
  // CreateProcessW may write into the command line, so it is passed as a modifiable string. Both
  // paths are quoted because they can hold spaces.
  std::wstring command = L"\"" + exe + L"\" \"" + dir_->Wide(L"big.log") + L"\" /charset=OEM";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND w = nullptr;
  // Waits up to 500 times 20 ms, ten seconds, for the window.
  for (int i = 0; i < 500 && !w; ++i) {
    w = FindWindowW(L"TrLogView", nullptr);
    if (!w) Sleep(20);
  }
  ASSERT_NE(w, nullptr);
  wchar_t title[512] = {};
  GetWindowTextW(w, title, 512);
  EXPECT_NE(std::wstring(title).find(L"big.log"), std::wstring::npos);
  // Posted rather than sent, so the test does not block on the other process; the wait below has
  // its own limit.
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  // Starts as 1 so that a failed query cannot pass for a clean exit.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
