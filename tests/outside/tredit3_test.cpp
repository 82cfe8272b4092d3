// The editor control driven through its entries, as the program binds them.
#include <gtest/gtest.h>

#include <map>

#include "outside/TempFolder.h"
#include "outside/Tredit3Host.h"
#include "outside/tredit3/EditSettings.h"

namespace {

// Drives the editor control through its exported entries and checks what comes back: text,
// positions, command states, saved bytes and printed pages. Most tests build a Tredit3Host, load a
// text, act by entry calls or window messages, and then read the lines back through the host. The
// host also records what the control reports to its frame: caret notes, colouring calls and
// searches that found nothing. Lines and columns count from 0, while printed pages count from 1.
// The settings block is tested directly, without a window.
TEST(Tredit3, ExportsTheEighteenEntries) {
  ASSERT_NE(Tredit3Module(), nullptr);
  // The entries are looked up by name, and EXPECT lets one run list each name that is absent.
  for (const char* name : {"edCreateCtrl", "edDestroyCtrl", "edGetHWND", "edLoadFile", "edSaveFile", "edLoadText",
                           "edSetCaretPosition", "edGetPosition", "edGetMode", "edExecCommand", "edCanExecCommand",
                           "edInsertText", "edGetLineCount", "edGetLine", "edReloadTuneSettings",
                           "edPreparePrinting", "edPrintingOver", "edPrintPage"})
    EXPECT_NE(GetProcAddress(Tredit3Module(), name), nullptr) << name;
  EdCreateRecord noParent{};
  EXPECT_EQ(ED(edCreateCtrl)(&noParent), nullptr);   // a child window needs its frame
  EXPECT_EQ(ED(edCreateCtrl)(nullptr), nullptr);
}

// Each file loads with the mode it declares or the caller gives, shows its lines
// and saves back to the same bytes.
TEST(Tredit3, LoadsAndSavesEveryCodePageByteForByte) {
  // The mode passed in is only a proposal: a byte order mark in the file overrides it. The UTF-16
  // case is given as DOS and must come back as kEdModeUtf16, while the files without a mark keep
  // the given mode.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t given, loaded;
    std::wstring second;   // the second line as shown
  };
  // The UTF-16 samples hold NUL bytes, so their lengths are spelled out. The first has 2 bytes of
  // mark, 4 of text, 4 of CR LF and 4 of text, 14 in all; without the number the string would end
  // at its first NUL.
  const Case cases[] = {
      {"1251 CR LF", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xC4\xE0\r\n", kEdModeWindows, kEdModeWindows, L"Да"},
      {"866 LF", "\x8F\xE0\xA8\xA2\xA5\xE2\n\x84\xA0 // \xAA\xAE\xAC\xAC\xA5\xAD\xE2\n", kEdModeDos, kEdModeDos,
       L"Да // коммент"},
      {"UTF-16 with mark", std::string("\xFF\xFE\x1F\x04\x40\x04\r\0\n\0\x14\x04\x30\x04", 14), kEdModeDos,
       kEdModeUtf16, L"Да"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\x04\x1F\0\n\x04\x14\x04\x30", 10), kEdModeWindows,
       kEdModeUtf16BE, L"Да"},
      {"UTF-8 with mark", "\xEF\xBB\xBFx\r\n\xD0\x94\xD0\xB0", kEdModeWindows, kEdModeUtf8, L"Да"},
      {"no final break, DOS end mark", "a\r\nb\x1A", kEdModeDos, kEdModeDos, L"b\x2192"},
  };
  TempFolder dir;
  Tredit3Host host;
  ASSERT_NE(host.ctrl, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(L"in.txt", c.bytes);
    // This goes in as the caller's mode and comes out as the detected one. The save below uses the
    // detected mode, which is what brings a UTF-16 or UTF-8 file back to its own bytes.
    int32_t mode = c.given;
    ASSERT_TRUE(ED(edLoadFile)(host.ctrl, dir.Wide(L"in.txt").c_str(), &mode));
    EXPECT_EQ(mode, c.loaded);
    ASSERT_GE(ED(edGetLineCount)(host.ctrl), 2);
    if (std::string(c.name).find("DOS end") == std::string::npos) EXPECT_EQ(host.Line(1), c.second);
    ASSERT_TRUE(ED(edSaveFile)(host.ctrl, dir.Wide(L"out.txt").c_str(), mode));
    EXPECT_EQ(TempFolder::Read(dir.Path() / L"out.txt"), c.bytes);
  }
  int32_t mode = kEdModeWindows;
  EXPECT_FALSE(ED(edLoadFile)(host.ctrl, dir.Wide(L"missing.txt").c_str(), &mode));
  EXPECT_FALSE(ED(edSaveFile)(host.ctrl, dir.Wide(L"no\\such\\folder.txt").c_str(), mode));
  EXPECT_EQ(TempFolder::Read(dir.Path() / L"out.txt"), cases[5].bytes);   // a failed save leaves the old file
}

TEST(Tredit3, TextCaretAndLines) {
  Tredit3Host host;
  std::wstring text = L"first\r\nsecond line\r\n\tthird";
  // The last argument is the index of the final character, not a count: these 26 characters are
  // passed as 25. That is why an empty text is loaded with -1 at the end of this test.
  ASSERT_TRUE(ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1));
  EXPECT_EQ(ED(edGetLineCount)(host.ctrl), 3);
  EXPECT_EQ(host.Line(2), L"\tthird");
  EXPECT_EQ(host.Line(3), L"<none>");
  ED(edSetCaretPosition)(host.ctrl, 1, 7);
  EdPosition pos{};
  ASSERT_TRUE(ED(edGetPosition)(host.ctrl, 1, &pos));
  EXPECT_EQ(pos.line, 1);
  EXPECT_EQ(pos.column, 7);
  // Moving the caret must have reached the frame as a note with the new place. Its modified value
  // stays 0, because neither loading nor moving the caret is an edit.
  ASSERT_FALSE(host.notes.empty());
  EXPECT_EQ(host.notes.back().line, 1);
  EXPECT_EQ(host.notes.back().column, 7);
  EXPECT_EQ(host.notes.back().modified, 0u);
  ED(edSetCaretPosition)(host.ctrl, 99, 99);   // kept inside the text
  ED(edGetPosition)(host.ctrl, 1, &pos);
  EXPECT_EQ(pos.line, 2);
  // "\tthird" has six characters, so the clamped column is 6: the tab counts as one character
  // however wide it is drawn.
  EXPECT_EQ(pos.column, 6);

  // A short buffer gets what fits; the length comes back.
  wchar_t buf[4];
  // On the way in this is the room in characters, on the way out the number written. The four
  // characters fill the buffer and leave no place for a terminator, so the string below is built
  // with an explicit length.
  int32_t n = 4;
  ASSERT_TRUE(ED(edGetLine)(host.ctrl, 1, &n, buf, kEdLineText));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(std::wstring(buf, 4), L"seco");
  // The selection across lines comes with CR LF; without one, the line.
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeSelection), 0);
  ED(edSetCaretPosition)(host.ctrl, 0, 2);
  SendMessageW(host.hwnd, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeSelection), 0);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit marks a key as held down. The state belongs to this thread, which also sends the
  // key messages, so it has to be cleared again afterwards or later keys would still count as
  // pressed with Shift.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  host.Key(VK_UP);
  host.Key(VK_RIGHT);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeSelection), 1);
  wchar_t sel[32] = {};
  n = 32;
  ASSERT_TRUE(ED(edGetLine)(host.ctrl, 0, &n, sel, kEdLineSelection));
  // Six characters come back, as the line break counts as two, CR and LF.
  EXPECT_EQ(std::wstring(sel, n), L"st\r\nse");
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeInsert), 1);
  // The Insert key toggles between inserting, reported as 1, and overwriting, reported as 0.
  host.Key(VK_INSERT);
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeInsert), 0);
  EXPECT_TRUE(ED(edLoadText)(host.ctrl, nullptr, -1));   // empty text: one empty line
  EXPECT_EQ(ED(edGetLineCount)(host.ctrl), 1);
  EXPECT_EQ(host.Line(0), L"");
}

TEST(Tredit3, TypingUndoRedoAndModified) {
  Tredit3Host host;
  std::wstring text = L"abc\r\ndef";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  // Loading a text is not an undoable step, so a fresh text has nothing to take back.
  EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, kEdUndo));
  ED(edSetCaretPosition)(host.ctrl, 0, 3);
  host.Type(L"xyz");   // one step
  host.Type(L"\n");    // a step of its own
  // The first Backspace joins the lines again and the second removes the z. Each is a step of its
  // own, so the four undos below bring back the z, bring back the break, remove the break and
  // remove "xyz".
  host.Key(VK_BACK);
  host.Key(VK_BACK);
  EXPECT_EQ(host.All(), L"abcxy\ndef");
  EXPECT_NE(host.notes.back().modified, 0u);
  ASSERT_TRUE(ED(edCanExecCommand)(host.ctrl, kEdUndo));
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"abcxyz\ndef");
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"abcxyz\n\ndef");
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"abcxyz\ndef");
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"abc\ndef");
  EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, kEdUndo));
  EXPECT_EQ(host.notes.back().modified, 0u);   // back where it was loaded
  // The four redos replay the same four steps in order, ending where the typing had ended and
  // leaving nothing more to redo.
  for (int i = 0; i < 4; ++i) ED(edExecCommand)(host.ctrl, kEdRedo);
  EXPECT_EQ(host.All(), L"abcxy\ndef");
  EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, kEdRedo));
  // One undo first, so that there is a step to redo when the new edit arrives. It also brings back
  // the z, which is why the text becomes "abcxyz!" after the next key.
  ED(edExecCommand)(host.ctrl, kEdUndo);
  host.Type(L"!");   // a new edit drops what could be redone
  EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, kEdRedo));
  // Inserted text replaces the selection; CR LF and LF break lines alike.
  ED(edExecCommand)(host.ctrl, kEdSelectAll);
  ASSERT_TRUE(ED(edInsertText)(host.ctrl, L"one\r\ntwo\nthree"));
  EXPECT_EQ(host.All(), L"one\ntwo\nthree");
  // Removing the selection and inserting the new text form one step: a single undo restores the
  // whole earlier text, including the "!" typed above.
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"abcxyz!\ndef");
  // Overwrite mode replaces the character under the caret.
  ED(edSetCaretPosition)(host.ctrl, 1, 0);
  host.Key(VK_INSERT);
  // Typed over "def" from column 0, the two letters take the place of d and e, and f stays.
  host.Type(L"DE");
  EXPECT_EQ(host.Line(1), L"DEf");
}

TEST(Tredit3, ClipboardCutCopyPaste) {
  Tredit3Host host;
  std::wstring text = L"alpha\r\nbeta";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  // Copy needs a selection, and a freshly loaded text has none.
  EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, kEdCopy));
  ED(edExecCommand)(host.ctrl, kEdSelectAll);
  ASSERT_TRUE(ED(edCanExecCommand)(host.ctrl, kEdCut));
  ED(edExecCommand)(host.ctrl, kEdCut);
  EXPECT_EQ(host.All(), L"");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard, so it is locked and unlocked here but not freed. The text
  // is expected with CR LF, although the host shows lines joined by a bare LF.
  auto* p = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::wstring(p), L"alpha\r\nbeta");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  // The clipboard must be closed before the paste below, because another window cannot open it
  // while it is held here.
  CloseClipboard();
  ASSERT_TRUE(ED(edCanExecCommand)(host.ctrl, kEdPaste));
  ED(edExecCommand)(host.ctrl, kEdPaste);
  // The caret is left at the end of what was pasted, so the second copy continues the last line of
  // the first: "beta" and "alpha" meet as "betaalpha".
  ED(edExecCommand)(host.ctrl, kEdPaste);
  EXPECT_EQ(host.All(), L"alpha\nbetaalpha\nbeta");
}

TEST(Tredit3, ReadOnlyRefusesTheUserButNotTheProgram) {
  Tredit3Host host(kEdReadOnly);
  std::wstring text = L"log line";
  // Loading works on a read-only control; typing and Delete after it must change nothing.
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  host.Type(L"typed");
  host.Key(VK_DELETE);
  EXPECT_EQ(host.All(), L"log line");
  for (int command : {kEdUndo, kEdRedo, kEdReplace, kEdCut, kEdPaste})
    EXPECT_FALSE(ED(edCanExecCommand)(host.ctrl, command)) << command;
  EXPECT_TRUE(ED(edCanExecCommand)(host.ctrl, kEdFind));
  ED(edExecCommand)(host.ctrl, kEdSelectAll);
  EXPECT_TRUE(ED(edCanExecCommand)(host.ctrl, kEdCopy));
  // Setting the caret also drops the selection made above. Otherwise the inserted text would
  // replace the whole line instead of following its eight characters.
  ED(edSetCaretPosition)(host.ctrl, 0, 8);
  EXPECT_TRUE(ED(edInsertText)(host.ctrl, L"\nnext"));
  EXPECT_EQ(host.All(), L"log line\nnext");
}

// The find dialog starts with the word at the caret and steps through the text; at
// the end the frame is asked, and its Retry searches again from the top. (Wine's
// edit control can crash shaping some Cyrillic words, "два" among them, in the
// dialog font: the words here are safe ones.)
TEST(Tredit3, FindAsksTheFrameAtTheEnd) {
  Tredit3Host host;
  host.Show();
  std::wstring text = L"Один мир\r\nвесь МИР\r\nчетыре";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  // Column 6 lies inside "мир", which covers columns 5 to 7, so the dialog opens with that word
  // already filled in.
  ED(edSetCaretPosition)(host.ctrl, 0, 6);
  std::vector<EdPosition> found;
  auto caret = [&] {
    EdPosition p{};
    ED(edGetPosition)(host.ctrl, 1, &p);
    return p;
  };
  // The value the host returns when a search reaches the end: 1 means search again from the top, 0
  // means give up.
  host.notFoundAnswer = 1;
  {
    // The driver is set up before the command so that it is already waiting when the dialog
    // appears. It works the dialog's buttons while edExecCommand has the dialog open.
    DialogDriver drive(L"Поиск", [&](HWND dlg) {
      for (int i = 0; i < 3; ++i) Click(dlg, IDOK), found.push_back(caret());
      Click(dlg, IDCANCEL);
    });
    ED(edExecCommand)(host.ctrl, kEdFind);
    // Joined here so that the found places and the seen flag are complete before they are read.
    drive.Join();
    ASSERT_TRUE(drive.seen);
  }
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].line, 1);     // without case
  EXPECT_EQ(found[0].column, 8);   // the caret at the end of the selected word
  EXPECT_EQ(found[1].line, 0);     // asked, then from the top
  EXPECT_EQ(found[1].column, 8);
  EXPECT_EQ(found[2].line, 1);
  ASSERT_EQ(host.notFound.size(), 1u);
  EXPECT_EQ(host.notFound[0], L"мир");
  // With case: the frame answers Cancel and the selection stays.
  host.notFoundAnswer = 0;
  {
    DialogDriver drive(L"Поиск", [&](HWND dlg) {
      // Control 103 is the box for matching case. The dialog now starts with "МИР", the selection
      // left by the last search, and in that spelling the word occurs only once.
      CheckDlgButton(dlg, 103, BST_CHECKED);
      Click(dlg, IDOK);
      Click(dlg, IDOK);
      Click(dlg, IDCANCEL);
    });
    ED(edExecCommand)(host.ctrl, kEdFind);
  }
  // One question from the first dialog and two from this one: both clicks on the find button go
  // past the only match and are answered with 0.
  EXPECT_EQ(host.notFound.size(), 3u);
  EXPECT_EQ(host.notFound.back(), L"МИР");
  EXPECT_EQ(caret().line, 1);
  EXPECT_EQ(ED(edGetMode)(host.ctrl, kEdModeSelection), 1);
}

TEST(Tredit3, ReplaceOneAndAllUndoneInOneStep) {
  Tredit3Host host;
  host.Show();
  std::wstring text = L"a.b.c\r\nd.e";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  {
    DialogDriver drive(L"Замена", [&](HWND dlg) {
      // In this dialog 101 takes the text to find and 102 the replacement; button 104 replaces the
      // current match and 105 replaces all of them.
      TypeInto(GetDlgItem(dlg, 101), L".");
      TypeInto(GetDlgItem(dlg, 102), L"::");
      Click(dlg, IDOK);   // selects the first
      Click(dlg, 104);    // replaces it, selects the next
      Click(dlg, IDCANCEL);
    });
    ED(edExecCommand)(host.ctrl, kEdReplace);
  }
  EXPECT_EQ(host.All(), L"a::b.c\nd.e");
  {
    DialogDriver drive(L"Замена", [&](HWND dlg) {
      TypeInto(GetDlgItem(dlg, 101), L".");
      TypeInto(GetDlgItem(dlg, 102), L"\x2192");
      Click(dlg, 105);
      Click(dlg, IDCANCEL);
    });
    ED(edExecCommand)(host.ctrl, kEdReplace);
  }
  // The literals are cut after each arrow because a hexadecimal escape takes in as many digits as
  // follow, and both "c" and "e" are hexadecimal digits.
  EXPECT_EQ(host.All(), L"a::b\x2192" L"c\nd\x2192" L"e");
  // Two dots in two different lines were replaced, yet one undo restores both. The "::" from the
  // first dialog stays, being an earlier step.
  ED(edExecCommand)(host.ctrl, kEdUndo);
  EXPECT_EQ(host.All(), L"a::b.c\nd.e");
}

// Every line shown is coloured by the callback, told whether it begins inside a
// block comment; an edit above changes what the lines below are told.
TEST(Tredit3, ColoursEachLineWithTheCommentStateCarried) {
  Tredit3Host host;
  host.Show();
  std::wstring text = L"A /* b\r\nc\r\nd */ e\r\nf // g /* h\r\n\"/*\" i\r\nj";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  // Redraws the window at once and returns the flags passed to the callback, by line text. The old
  // calls are cleared first so that only this painting counts. RDW_UPDATENOW makes the painting
  // finish before RedrawWindow returns. The lines of the sample differ from one another, since
  // equal ones would share an entry.
  auto flagsShown = [&] {
    host.calls.clear();
    RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    std::map<std::wstring, int32_t> flags;
    for (const ColourCall& c : host.calls) flags[c.line] = c.flags;
    return flags;
  };
  auto flags = flagsShown();
  // The size is checked first because looking up an absent line in the map would add it with 0,
  // the same value as a line outside a comment.
  EXPECT_EQ(flags.size(), 6u);
  EXPECT_EQ(flags[L"A /* b"], 0);
  EXPECT_EQ(flags[L"c"], kEdCommentFlag);
  // The flag describes how the line begins: this one still starts inside the comment, though it
  // closes it.
  EXPECT_EQ(flags[L"d */ e"], kEdCommentFlag);
  EXPECT_EQ(flags[L"f // g /* h"], 0);
  EXPECT_EQ(flags[L"\"/*\" i"], 0);   // a comment opener in a string opens nothing
  EXPECT_EQ(flags[L"j"], 0);
  ED(edSetCaretPosition)(host.ctrl, 3, 0);
  host.Type(L"/*");
  flags = flagsShown();
  EXPECT_EQ(flags[L"/*f // g /* h"], 0);
  EXPECT_EQ(flags[L"\"/*\" i"], kEdCommentFlag);
  EXPECT_EQ(flags[L"j"], kEdCommentFlag);
  // Both typed characters go in one undo, and the state of the lines below must be worked out
  // afresh.
  ED(edExecCommand)(host.ctrl, kEdUndo);
  flags = flagsShown();
  EXPECT_EQ(flags[L"j"], 0);

  // The colours reach the screen: a keyword (blue by default) and a comment (grey).
  HDC dc = GetDC(host.hwnd);
  // The loops look for one exact pixel of each colour in the top left 200 by 60 pixels, where the
  // first lines of the sample stand.
  bool blue = false, grey = false;
  for (int x = 0; x < 200; ++x)
    for (int y = 0; y < 60; ++y) {
      COLORREF c = GetPixel(dc, x, y);
      blue |= c == RGB(0, 0, 160);
      grey |= c == RGB(128, 128, 128);
    }
  ReleaseDC(host.hwnd, dc);
  EXPECT_TRUE(blue);
  EXPECT_TRUE(grey);
}

// Without the colouring record the control draws plain text and never calls out.
TEST(Tredit3, NoColouringRecordNoCalls) {
  // The second argument leaves the colouring record out. The sample holds a comment, which would
  // otherwise bring a call with it.
  Tredit3Host host(0, false);
  host.Show();
  std::wstring text = L"/* x */";
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_TRUE(host.calls.empty());
}

// Gathers the strings drawn into an enhanced metafile. EnumEnhMetaFile hands each record to Take,
// with the address of the MetaText as its last argument; returning 1 keeps the enumeration going.
struct MetaText {
  std::vector<std::wstring> texts;
  static int CALLBACK Take(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM data) {
    if (r->iType == EMR_EXTTEXTOUTW) {
      auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(r);
      // The offset of the string counts in bytes from the start of the record, so the pointer is
      // moved as BYTE before it is read as characters. The length comes from nChars, as no
      // terminator is relied on.
      auto* s = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(r) + t->emrtext.offString);
      reinterpret_cast<MetaText*>(data)->texts.emplace_back(s, t->emrtext.nChars);
    }
    return 1;
  }
};

// Pages go into the device context given; a bigger font from the settings makes more.
TEST(Tredit3, PrintsPagesIntoADeviceContext) {
  Tredit3Host host;
  std::wstring text;
  for (int i = 1; i <= 200; ++i) text += L"Строка " + std::to_wstring(i) + L" /* x */\r\n";
  text += std::wstring(300, L'w');   // a long line wraps
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  HDC ref = GetDC(nullptr);
  // A metafile keeps the drawing as records, so the printed text can be read back as strings
  // instead of pixels.
  HDC emf = CreateEnhMetaFileW(ref, nullptr, nullptr, nullptr);
  EdPrintRecord print{};
  print.dc = emf;
  for (RECT& r : print.page) r = {0, 0, 600, 800};
  print.wholeText = 1;
  // Preparing lays out the text and returns the number of pages. It has to come before
  // edPrintPage, and edPrintingOver ends what it began.
  int32_t pages = ED(edPreparePrinting)(host.ctrl, &print);
  ASSERT_GE(pages, 3);
  EdPageRecord page{emf, 1};
  EXPECT_TRUE(ED(edPrintPage)(host.ctrl, &page));
  page.page = pages;
  EXPECT_TRUE(ED(edPrintPage)(host.ctrl, &page));
  page.page = pages + 1;
  EXPECT_FALSE(ED(edPrintPage)(host.ctrl, &page));
  ED(edPrintingOver)(host.ctrl);
  page.page = 1;
  EXPECT_FALSE(ED(edPrintPage)(host.ctrl, &page));   // nothing prepared
  // Closing the device context ends the recording and yields the handle that can be enumerated.
  HENHMETAFILE meta = CloseEnhMetaFile(emf);
  MetaText got;
  EnumEnhMetaFile(nullptr, meta, MetaText::Take, &got, nullptr);
  DeleteEnhMetaFile(meta);
  // The pieces are joined before the search because a printed line may be spread over several text
  // records.
  std::wstring all;
  for (auto& t : got.texts) all += t;
  EXPECT_NE(all.find(L"Строка"), std::wstring::npos);
  // Only the first and the last page were drawn. "200" and the run of w stand at the end of the
  // text, so they show that the last page holds the end.
  EXPECT_NE(all.find(L"200"), std::wstring::npos);
  EXPECT_NE(all.find(L"wwww"), std::wstring::npos);

  // The selection alone; then into a memory bitmap.
  ED(edSetCaretPosition)(host.ctrl, 0, 0);
  SendMessageW(host.hwnd, WM_LBUTTONDOWN, 0, 0);
  SendMessageW(host.hwnd, WM_LBUTTONUP, MK_SHIFT, 0);
  ED(edSetCaretPosition)(host.ctrl, 0, 0);
  ED(edExecCommand)(host.ctrl, kEdSelectAll);
  HDC mem = CreateCompatibleDC(ref);
  HBITMAP bmp = CreateCompatibleBitmap(ref, 600, 800);
  // A new memory context starts with a bitmap of a single pixel, so one of page size has to be
  // selected before drawing.
  SelectObject(mem, bmp);
  print.dc = mem;
  print.selection = 1;
  print.wholeText = 0;
  int32_t selPages = ED(edPreparePrinting)(host.ctrl, &print);
  // The selection covers the whole text, so it must fill as many pages as the text itself did.
  EXPECT_EQ(selPages, pages);
  page = {mem, 2};
  EXPECT_TRUE(ED(edPrintPage)(host.ctrl, &page));
  ED(edPrintingOver)(host.ctrl);

  tre::EditSettings big;
  big.points = 20;
  std::vector<uint8_t> blob = big.Write();
  EdSettingsRecord settings{blob.data(), static_cast<int32_t>(blob.size())};
  // The control takes the settings as the serialized block, not as the object. The larger font
  // then applies to printing too.
  ED(edReloadTuneSettings)(host.ctrl, &settings);
  print.dc = emf = CreateEnhMetaFileW(ref, nullptr, nullptr, nullptr);
  EXPECT_GT(ED(edPreparePrinting)(host.ctrl, &print), pages);
  ED(edPrintingOver)(host.ctrl);
  DeleteEnhMetaFile(CloseEnhMetaFile(emf));
  // The context goes first, since a bitmap cannot be deleted while it is selected into one.
  DeleteDC(mem);
  DeleteObject(bmp);
  ReleaseDC(nullptr, ref);
}

TEST(Tredit3, SettingsBlockReadsBackAndRefusesDamage) {
  tre::EditSettings s;
  s.face = L"Lucida Console";
  s.points = 14;
  s.tabWidth = 4;
  s.Find(kEdClsComment)->colour = RGB(1, 2, 3);
  std::vector<uint8_t> blob = s.Write();
  tre::EditSettings back;
  ASSERT_TRUE(back.Read(blob.data(), static_cast<int32_t>(blob.size())));
  EXPECT_EQ(back.face, L"Lucida Console");
  EXPECT_EQ(back.points, 14);
  EXPECT_EQ(back.tabWidth, 4);
  EXPECT_EQ(back.Style(kEdClsComment).colour, RGB(1, 2, 3));
  // A class without a style of its own is drawn in the style of plain text.
  EXPECT_EQ(back.Style(4711).colour, back.Style(kEdClsText).colour);
  EXPECT_FALSE(back.Read(blob.data(), static_cast<int32_t>(blob.size()) - 1));   // cut short
  // A refused block leaves the defaults, not the 14 points read just before.
  EXPECT_EQ(back.points, 10);
  blob[0] = 'X';
  EXPECT_FALSE(back.Read(blob.data(), static_cast<int32_t>(blob.size())));
  EXPECT_FALSE(back.Read(nullptr, 0));
}

// Long lines and many lines: edits stay local to the lines they touch.
TEST(Tredit3, BigTextAndLongLines) {
  Tredit3Host host;
  host.Show();
  std::wstring text;
  for (int i = 0; i < 100000; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  text += std::wstring(100000, L'x');
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  // Each of the 100000 numbered lines ends in a break, and the run of x after the last break is
  // one line more.
  EXPECT_EQ(ED(edGetLineCount)(host.ctrl), 100001);
  ED(edSetCaretPosition)(host.ctrl, 100000, 100000);
  host.Type(L"yz");
  RedrawWindow(host.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(host.Line(100000).size(), 100002u);
  // The x at column 99999 was the last one of the line, so the two typed letters follow it
  // directly.
  EXPECT_EQ(host.Line(100000).substr(99999), L"xyz");
  ED(edSetCaretPosition)(host.ctrl, 50000, 0);
  // A break at column 0 leaves an empty line at 50000 and pushes the old text of that line to
  // 50001.
  host.Type(L"\n");
  EXPECT_EQ(ED(edGetLineCount)(host.ctrl), 100002);
  EXPECT_EQ(host.Line(50001), L"line 50000");
}

}  // namespace
