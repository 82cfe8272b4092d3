// Blocks of the universal editor driven by real keys and the mouse: selecting,
// deleting, copying and pasting inside the program and with another program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "EditorFixture.h"
#include "core/TClipboardStream.h"
#include "core/Text1251.h"
#include "editors/TEditorBlock.h"
#include "winframe/TUiMessage.h"

namespace {
// Sends keys, commands and mouse drags to an editor held by EditorHost, then compares the block's
// rectangle, the lines and the caret. Columns and lines count from 1, and the column where a block
// ends is not part of it. A stream block runs through the text from its start to its end, while a
// column block takes the same columns from each of its lines. The clipboard is shared with the
// whole system, so tests that paste fill it themselves first, one of them through a separate
// process.
std::string Numbered(int n, const char* stem) {
  std::string text;
  // No break follows the last line, so n gives exactly n lines.
  for (int i = 1; i <= n; ++i) text += stem + std::to_string(i) + (i < n ? "\n" : "");
  return text;
}

void Command(EditorHost& h, unsigned id) {
  SendMessageA(h.e->Window, WM_COMMAND, id, 0);
  h.Settle();
}

RECT BlockRect(EditorHost& h) { return h.e->Block->Rect; }

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

// Runs the other program at the clipboard and waits for it.
int Peer(const std::string& verb, const std::string& file) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir(self);
  // Keeps the closing separator, so the program's name can follow directly; it is expected beside
  // the test's own executable.
  dir.resize(dir.find_last_of("\\/") + 1);
  std::string cmd = "\"" + dir + "clip_peer.exe\" " + verb + " \"" + file + "\"";
  STARTUPINFOA si{sizeof si};
  PROCESS_INFORMATION pi{};
  // The call takes a writable command line, hence data() on a string of our own. -1 tells that the
  // program did not start.
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  // If the 20 seconds run out, the exit code read below is that of a process still running, which
  // is not 0, so the caller's check fails.
  WaitForSingleObject(pi.hProcess, 20000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return int(code);
}

std::string TempFile(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}
}  // namespace

TEST(EditorBlocks, ShiftArrowsGrowAndShrinkTheBlockAndSelectAllTakesTheWholeText) {
  {
  EditorHost h("first line here\nsecond line of text\nthird line, the longest");
  h.Goto(5, 2);
  h.Keys({VK_SHIFT, VK_RIGHT});
  h.Keys({VK_SHIFT, VK_RIGHT});
  EXPECT_EQ(h.e->GetMode(), kModeBlock);
  ExpectRect(BlockRect(h), 5, 2, 7, 2);
  // The caret's end of the block moves back from column 7 to 6 while the start stays at 5.
  h.Keys({VK_SHIFT, VK_LEFT});
  ExpectRect(BlockRect(h), 5, 2, 6, 2);
  h.Shot("block_shift_arrows");
  h.Keys({VK_RIGHT});  // a plain move leaves the block
  EXPECT_EQ(h.e->GetMode(), kModeText);
  }
  EditorHost all("abc\n12345678901234567890\nxy");
  Command(all, CmdEditorSelectAll);
  EXPECT_EQ(all.e->GetMode(), kModeBlock);
  // The right side is one past the longest line, 20 characters, although the last line has only
  // two.
  ExpectRect(BlockRect(all), 1, 1, 21, 3);
  EXPECT_EQ(all.Caret().x, 1);
  EXPECT_EQ(all.Caret().y, 1);
  all.Shot("block_select_all");
}

TEST(EditorBlocks, AStreamDeleteKeepsTheFirstAndLastLinesApart) {
  EditorHost h("line one\n123456789ABCDEFGH\nthree\nfour\nabcdefgh\nsix");
  h.Goto(10, 2);
  for (int i = 0; i < 3; ++i) h.Keys({VK_SHIFT, VK_DOWN});
  for (int i = 0; i < 6; ++i) h.Keys({VK_SHIFT, VK_LEFT});
  ExpectRect(BlockRect(h), 10, 2, 4, 5);
  h.Keys({VK_DELETE});
  ASSERT_EQ(h.e->LineCount(), 4);
  EXPECT_EQ(h.Line(2), "123456789");
  EXPECT_EQ(h.Line(3), "defgh");  // not joined, and the key took nothing more
  EXPECT_EQ(h.Line(4), "six");
  EXPECT_EQ(h.Caret().x, 10);
  EXPECT_EQ(h.Caret().y, 2);
  EXPECT_EQ(h.e->GetMode(), kModeText);
}

TEST(EditorBlocks, AColumnDeleteInOverwriteModeKeepsTheTextToItsRightInPlace) {
  for (bool overwrite : {true, false}) {
    EditorHost h("abcdefgh\nABCDEFGH\nshort");
    h.Keys({VK_CONTROL, VK_OEM_COMMA});  // column blocks
    ASSERT_TRUE(h.e->ColumnBlocks);
    // The editor starts in insert mode, so one press of Insert turns overwriting on.
    if (overwrite) h.Keys({VK_INSERT});
    h.Goto(3, 1);
    h.Keys({VK_SHIFT, VK_DOWN});
    for (int i = 0; i < 3; ++i) h.Keys({VK_SHIFT, VK_RIGHT});
    ExpectRect(BlockRect(h), 3, 1, 6, 2);
    h.Keys({VK_BACK});
    // Columns 3 to 5 go. Overwriting leaves three blanks, so "fgh" stays at column 6; inserting
    // closes the gap and "fgh" moves to column 3.
    EXPECT_EQ(h.Line(1), overwrite ? "ab   fgh" : "abfgh") << overwrite;
    EXPECT_EQ(h.Line(2), overwrite ? "AB   FGH" : "ABFGH") << overwrite;
    EXPECT_EQ(h.Line(3), "short");
  }
}

TEST(EditorBlocks, CutAndPasteInsideTheProgramKeepTheText) {
  EditorHost h("alpha beta\ngamma delta\nepsilon");
  h.Goto(7, 1);
  h.Keys({VK_SHIFT, VK_DOWN});  // "beta\ngamma "
  Command(h, CmdCut);
  EXPECT_EQ(h.Line(1), "alpha ");  // the caret stays at column 7, on a blank
  EXPECT_EQ(h.Line(2), "delta");
  // The cut must offer the editor's own clipboard format, the one the test with another program
  // expects to be absent.
  ASSERT_TRUE(IsClipboardFormatAvailable(h.e->Block->Format));
  h.Goto(1, 3);
  h.Keys({VK_SHIFT, VK_INSERT});
  EXPECT_EQ(h.Line(3), "beta");
  // The pasted block ends in "gamma " without a break, so the old line continues right after it,
  // and the caret stops between them at column 7.
  EXPECT_EQ(h.Line(4), "gamma epsilon");
  EXPECT_EQ(h.Caret().x, 7);
  EXPECT_EQ(h.Caret().y, 4);
}

TEST(EditorBlocks, APasteStopsAtTheLastLineWithoutLosingWhatIsThere) {
  EditorHost h(Numbered(16370, "L"));
  std::string clip = Numbered(20, "P");
  ASSERT_TRUE(ClipboardPutText(h.e, clip.c_str()));
  h.Goto(1, 16370);
  h.Keys({VK_SHIFT, VK_INSERT});
  EXPECT_EQ(h.Line(16370), "P1");
  EXPECT_EQ(h.Line(16379), "P10");
  EXPECT_EQ(h.Line(16380), "L16370");  // the line's own text moved down whole
  EXPECT_EQ(h.e->LineCount(), 16380);
  EXPECT_EQ(h.Line(16369), "L16369");
}

TEST(EditorBlocks, TextFromAnotherProgramComesInAndGoesOut) {
  std::string in = TempFile("clip_in.txt"), out = TempFile("clip_out.txt");
  {
    // The inner scope closes the file before the other program reads it.
    std::ofstream f(in, std::ios::binary);
    f << "Привет\r\n\tмир\r\nдлинная строка"_ru;
  }
  {
  EditorHost h("");
  ASSERT_EQ(Peer("put", in), 0);
  // With the editor's own format absent, the paste has to go through plain text.
  ASSERT_FALSE(IsClipboardFormatAvailable(h.e->Block->Format));
  h.Keys({VK_SHIFT, VK_INSERT});
  ASSERT_EQ(h.e->LineCount(), 3);
  EXPECT_EQ(h.Line(1), "Привет"_ru);
  EXPECT_EQ(h.Line(2), "        мир"_ru);  // the tab expanded
  EXPECT_EQ(h.Line(3), "длинная строка"_ru);
  h.Shot("block_pasted_from_peer");

  Command(h, CmdEditorSelectAll);
  h.Keys({VK_CONTROL, VK_INSERT});
  ASSERT_EQ(Peer("get", out), 0);
  std::ifstream f(out, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The tab stays expanded on the way out, and the last line gains a break it did not have in the
  // input file.
  EXPECT_EQ(got, "Привет\r\n        мир\r\nдлинная строка\r\n"_ru);
  }

  // In column mode the lines come padded to the longest.
  EditorHost c("");
  c.Keys({VK_CONTROL, VK_OEM_COMMA});
  // Put there again, because the copy above replaced the clipboard's contents.
  ASSERT_EQ(Peer("put", in), 0);
  c.Keys({VK_SHIFT, VK_INSERT});
  // The longest line has 14 characters, so the six letters are followed by eight blanks.
  EXPECT_EQ(c.Line(1), "Привет        "_ru);
  EXPECT_EQ(c.Line(3), "длинная строка"_ru);
  remove(in.c_str());
  remove(out.c_str());
}

TEST(EditorBlocks, AMouseDragSelectsAStream) {
  EditorHost h("0123456789\nabcdefghij\nklmnopqrst");
  h.Drag(h.CellPoint(3, 1), {h.CellPoint(5, 2), h.CellPoint(6, 3)}, [&] { h.Shot("block_mouse_drag"); });
  EXPECT_EQ(h.e->GetMode(), kModeBlock);
  ExpectRect(BlockRect(h), 3, 1, 6, 3);
  h.Type("Z");  // a character replaces the block
  EXPECT_EQ(h.Line(1), "01Z");
  EXPECT_EQ(h.Line(2), "pqrst");
  EXPECT_EQ(h.e->LineCount(), 2);
}
