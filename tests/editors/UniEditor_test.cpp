// The universal editor in its demo window, driven as a user drives it: real
// keys, clicks and wheel turns. Screenshots go to TRW_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "EditorFixture.h"
#include "ModalScript.h"
#include "core/Text1251.h"
#include "winframe/TCommandWindow.h"

namespace {
// Each line is added with its break and the last break is cut off, since it would give the editor
// an extra empty line.
std::string Lines(int n, const std::string& stem = "строка "_ru) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += stem + std::to_string(i) + "\n";
  return text.substr(0, text.size() - 1);
}
}  // namespace

TEST(UniEditor, ANewEditorHoldsOneEmptyLineWithTheCaretAtItsStart) {
  EditorHost h;
  EXPECT_EQ(h.e->LineCount(), 1);
  EXPECT_EQ(h.Line(1), "");
  EXPECT_EQ(h.Caret().x, 1);
  EXPECT_EQ(h.Caret().y, 1);
  EXPECT_TRUE(h.e->InsertMode);
  EXPECT_FALSE(h.e->Modified);
}

TEST(UniEditor, LatinAndCyrillicTypedInInsertAndOverwriteModes) {
  EditorHost h("abcdef");
  h.Keys({VK_RIGHT});
  h.Keys({VK_RIGHT});
  h.Type("XY");
  EXPECT_EQ(h.Line(1), "abXYcdef");
  h.Type("Жд"_ru);
  EXPECT_EQ(h.Line(1), "abXYЖдcdef"_ru);
  // Columns count from 1: the caret started at 3 and four typed characters moved it to 7.
  EXPECT_EQ(h.Caret().x, 7);
  h.Keys({VK_INSERT});
  EXPECT_FALSE(h.e->InsertMode);
  h.Type("Щz"_ru);
  // Overwriting from column 7 replaces "c" and "d", so the length stays the same.
  EXPECT_EQ(h.Line(1), "abXYЖдЩzef"_ru);
  h.Keys({VK_END});
  h.Type("Ъ"_ru);  // overwrite at the end appends
  EXPECT_EQ(h.Line(1), "abXYЖдЩzefЪ"_ru);
  EXPECT_TRUE(h.e->Modified);
  h.Shot("editor_typed");
}

TEST(UniEditor, EnterBackspaceAndDeleteSplitAndJoinLines) {
  EditorHost h("первая"_ru "\n" "вторая"_ru);
  h.Goto(4, 1);
  h.Keys({VK_RETURN});
  EXPECT_EQ(h.e->LineCount(), 3);
  EXPECT_EQ(h.Line(1), "пер"_ru);
  EXPECT_EQ(h.Line(2), "вая"_ru);
  EXPECT_EQ(h.Caret().x, 1);
  EXPECT_EQ(h.Caret().y, 2);
  h.Keys({VK_BACK});  // joins back, nothing typed by the key's character
  EXPECT_EQ(h.e->LineCount(), 2);
  EXPECT_EQ(h.Line(1), "первая"_ru);
  // The caret stays at the seam, right after the three letters of the upper part.
  EXPECT_EQ(h.Caret().x, 4);
  h.Keys({VK_END});
  h.Keys({VK_DELETE});  // at the end: the next line joins
  EXPECT_EQ(h.e->LineCount(), 1);
  EXPECT_EQ(h.Line(1), "перваявторая"_ru);
  h.Keys({VK_BACK});
  EXPECT_EQ(h.Line(1), "первавторая"_ru);
  h.Keys({VK_HOME});
  h.Keys({VK_DELETE});
  EXPECT_EQ(h.Line(1), "ервавторая"_ru);
  // Beeps is a running count, so the tests compare it with a value taken just before the key.
  int beeps = int(h.e->Beeps);
  h.Keys({VK_BACK});  // column 1 of line 1
  EXPECT_EQ(int(h.e->Beeps), beeps + 1);
  EXPECT_EQ(h.Line(1), "ервавторая"_ru);
}

TEST(UniEditor, BackspaceAtALineStartDropsThePreviousLinesTrailingBlanks) {
  EditorHost h("a\nb\nc\nd   \ne");
  h.Goto(1, 5);
  h.Keys({VK_BACK});
  // The three blanks after "d" go before "e" is joined, which leaves the caret between the two
  // letters.
  EXPECT_EQ(h.Line(4), "de");
  EXPECT_EQ(h.Caret().x, 2);
}

TEST(UniEditor, CtrlYDeletesTheCaretLine) {
  struct Case {
    const char* text;
    int32_t line;
    // Near the end an empty line makes up for the deleted one, so the count stays at three; with
    // five lines a plain deletion leaves four.
    std::vector<std::string> after;
    int32_t caretLine;
    int beeps;
  } cases[] = {
      {"", 1, {""}, 1, 0},                             // the only, empty line stays
      {"one\ntwo\nthree", 2, {"one", "three", ""}, 2, 1},  // near the end: a beep and an empty line
      {"one\ntwo\nthree\nfour\nfive", 1, {"two", "three", "four", "five"}, 1, 0},
      {"one\ntwo\nthree", 3, {"one", "two", ""}, 2, 1},
  };
  for (const Case& c : cases) {
    EditorHost h(c.text);
    h.Goto(1, c.line);
    int beeps = int(h.e->Beeps);
    h.Keys({VK_CONTROL, 'Y'});
    std::vector<std::string> got;
    for (int32_t i = 1; i <= h.e->LineCount(); ++i) got.push_back(h.Line(i));
    EXPECT_EQ(got, c.after) << c.text;
    EXPECT_EQ(h.Caret().y, c.caretLine) << c.text;
    EXPECT_EQ(int(h.e->Beeps) - beeps, c.beeps) << c.text;
  }
}

TEST(UniEditor, WordMovesStopWhereThePartOfTheLineChanges) {
  struct Case {
    const char* text;
    int32_t from;
    WORD key;
    // From "abc" the caret passes the comma and the blank in one move and stops at "d", column 6.
    // "$" is part of a word, so "abc$def" is crossed whole and the caret ends at 8, after its last
    // character.
    int32_t to;
  } cases[] = {
      {"abc, def", 1, VK_RIGHT, 6},
      {"abc$def", 1, VK_RIGHT, 8},
      {"abc, def", 8, VK_LEFT, 6},
      {"Сумма_1 = Итог%"_ru, 1, VK_RIGHT, 11},
  };
  for (const Case& c : cases) {
    EditorHost h(c.text);
    h.Goto(c.from, 1);
    h.Keys({VK_CONTROL, c.key});
    EXPECT_EQ(h.Caret().x, c.to) << c.text;
  }
  EditorHost h("abc");
  h.Goto(4, 1);
  int beeps = int(h.e->Beeps);
  h.Keys({VK_CONTROL, VK_RIGHT});  // nowhere to go
  EXPECT_EQ(int(h.e->Beeps), beeps + 1);
}

TEST(UniEditor, NavigationKeys) {
  EditorHost h(Lines(100));
  int32_t page = h.e->Scroller->YPage;
  ASSERT_GT(page, 5);
  struct Case {
    std::initializer_list<WORD> keys;
    // The rows run in one editor and each starts where the one before left the caret, so their
    // order matters. A page key moves by YPage + 1 lines: the second Page Down reaches 1 + 2 *
    // (page + 1), and Page Up goes back by one such step.
    int32_t col, line;
  } cases[] = {
      {{VK_END}, 9, 1},
      {{VK_HOME}, 1, 1},
      {{VK_NEXT}, 1, 1 + page + 1},
      {{VK_NEXT}, 1, 1 + 2 * (page + 1)},
      {{VK_PRIOR}, 1, 1 + page + 1},
      {{VK_CONTROL, VK_NEXT}, 1, 100},
      {{VK_CONTROL, VK_END}, 11, 100},  // End with Ctrl is End
      {{VK_CONTROL, VK_HOME}, 1, 100},
      {{VK_CONTROL, VK_PRIOR}, 1, 1},
  };
  for (const Case& c : cases) {
    h.Keys(c.keys);
    EXPECT_EQ(h.Caret().x, c.col);
    EXPECT_EQ(h.Caret().y, c.line);
    // The caret's line is always wholly in sight.
    EXPECT_GE(h.Caret().y, h.e->Scroller->YPos + 1);
    // YPos counts the lines scrolled off the top, so the lines in sight run from YPos + 1 to YPos
    // + YPage.
    EXPECT_LE(h.Caret().y, h.e->Scroller->YPos + h.e->Scroller->YPage);
  }
  EditorHost ten(Lines(10));
  ten.Keys({VK_CONTROL, VK_NEXT});
  EXPECT_EQ(ten.Caret().x, 1);
  EXPECT_EQ(ten.Caret().y, 10);
}

TEST(UniEditor, TheCaretsLimitsNeverCutTheText) {
  std::string longLine(300, 'x');
  EditorHost h(longLine + "\nab");
  // The goto message of the frames: column 300 of line 1.
  int beeps = int(h.e->Beeps);
  // The low word carries the column and the high word the line. Column 300 is brought down to 255,
  // the caret's last column, although the line is longer.
  SendMessageA(h.e->Window, WmUiViewGoto, 0, MAKELPARAM(300, 1));
  h.Settle();
  EXPECT_EQ(h.Caret().x, 255);
  EXPECT_EQ(int(h.e->Beeps), beeps);  // no beep for the column
  h.Type("y");
  // The typed character goes in and nothing is cut off the end, while the caret cannot move past
  // its limit.
  EXPECT_EQ(h.e->Lines->Line(1)->Length, 301);  // kept whole
  EXPECT_EQ(h.Caret().x, 255);
  h.Goto(1, 1);
  h.Keys({VK_UP});  // line 0
  EXPECT_EQ(h.Caret().y, 1);
  EXPECT_EQ(int(h.e->Beeps), beeps + 1);
  // Padding: column 40 of a line of 2 characters, End takes the blanks off again.
  h.Goto(40, 2);
  // Column 40 needs 39 characters before it: the two of the text and 37 blanks.
  EXPECT_EQ(h.Line(2), "ab" + std::string(37, ' '));
  h.Keys({VK_END});
  EXPECT_EQ(h.Line(2), "ab");
  EXPECT_EQ(h.Caret().x, 3);
  // Tab stops.
  h.Keys({VK_HOME});
  h.Keys({VK_TAB});
  EXPECT_EQ(h.Caret().x, 9);
  // In insert mode Tab moves the text along, with eight blanks put before it.
  EXPECT_EQ(h.Line(2), "        ab");
}

TEST(UniEditor, EnterStopsAtTheLastLineTheEditorMayHave) {
  // Line numbers follow each "x", so a split after column 1 leaves "x" above and the number below.
  EditorHost h(Lines(16380, "x"));
  struct Case {
    int32_t line;
    int32_t count;
  } cases[] = {{16380, 16380}, {16379, 16381}};
  for (const Case& c : cases) {
    h.Goto(2, c.line);
    h.Keys({VK_RETURN});
    EXPECT_EQ(h.e->LineCount(), c.count) << c.line;
  }
  EXPECT_EQ(h.Line(16379), "x");
  EXPECT_EQ(h.Line(16380), "16379");
}

TEST(UniEditor, ReadOnlyChangesNothingButTabStillMoves) {
  EditorHost h("abc\ndef", [](TUniEditor* e) {
    e->TextOnly = 1;
    e->ReadOnly = 1;
  });
  h.Type("zz");
  h.Keys({VK_RETURN});
  h.Keys({VK_DELETE});
  h.Keys({VK_BACK});
  h.Keys({VK_CONTROL, 'Y'});
  EXPECT_EQ(h.Line(1), "abc");
  EXPECT_EQ(h.Line(2), "def");
  h.Keys({VK_HOME});
  // Tab only moves the caret here, to the next stop at column 9, and the document does not count
  // as modified.
  h.Keys({VK_TAB});
  EXPECT_EQ(h.Caret().x, 9);
  EXPECT_FALSE(h.e->Modified);
}

TEST(UniEditor, ClicksPutTheCaretOnTheCell) {
  EditorHost h(Lines(5));
  h.Click(h.CellPoint(4, 3));
  EXPECT_EQ(h.Caret().x, 4);
  EXPECT_EQ(h.Caret().y, 3);
  EXPECT_EQ(h.e->GetMode(), kModeText);
  h.Click(h.CellPoint(20, 2));  // beyond the text: the line gets blanks
  EXPECT_EQ(h.Caret().x, 20);
  EXPECT_EQ(h.Caret().y, 2);
}

TEST(UniEditor, TheWheelScrollsALineAtATimeAndTheHorizontalOneByPages) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += std::string(200, char('a' + i % 26)) + "\n";
  EditorHost h(text);
  // The pointer is put over the text first, as the wheel turns below are sent as real mouse input.
  h.MoveTo(h.CellPoint(3, 3));
  h.e->Scroller->ScrollTo(0, 50);
  struct Case {
    DWORD flags;
    int delta;
    int32_t dx, dy;
  } cases[] = {
      {MOUSEEVENTF_WHEEL, 240, 0, -1},  // a big turn up is still one line
      {MOUSEEVENTF_WHEEL, -120, 0, 1},
      {MOUSEEVENTF_WHEEL, -360, 0, 1},
  };
  for (const Case& c : cases) {
    int32_t x = h.e->Scroller->XPos, y = h.e->Scroller->YPos;
    // A turn down is negative, and the mouse data field is unsigned, hence the cast.
    h.Mouse(c.flags, DWORD(c.delta));
    h.Settle();
    EXPECT_EQ(h.e->Scroller->XPos - x, c.dx) << c.delta;
    EXPECT_EQ(h.e->Scroller->YPos - y, c.dy) << c.delta;
  }
  // The horizontal wheel (and the wheel with Ctrl): a big turn a page, a small one a column.
  h.e->Scroller->ScrollTo(100, 50);
  int32_t page = h.e->Scroller->XPage;
  // Messages sent this way are handled before the call returns, so the position can be checked at
  // once.
  SendMessageA(h.e->Window, WM_MOUSEHWHEEL, MAKEWPARAM(0, 240), 0);
  EXPECT_EQ(h.e->Scroller->XPos, 100 - page);
  SendMessageA(h.e->Window, WM_MOUSEHWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(h.e->Scroller->XPos, 100 - page + 1);
  h.Key(VK_CONTROL, false);
  h.Mouse(MOUSEEVENTF_WHEEL, 120);
  h.Key(VK_CONTROL, true);
  h.Settle();
  // Ctrl with a single notch up goes one column left, which takes back the step made just above.
  EXPECT_EQ(h.e->Scroller->XPos, 100 - page);
}

TEST(UniEditor, WhileTheLeftButtonIsHeldNoMenuOpensAndNothingIsTyped) {
  EditorHost h("abc");
  TModalRecorder menus;
  h.MoveTo(h.CellPoint(2, 1));
  // The editor runs its own loop while the button is held: the hand that
  // releases it comes from another thread, as the user's does.
  bool heldMeanwhile = false;
  // Started before the button goes down, because the main thread is then busy in the editor's loop
  // until this thread releases it.
  std::thread hand([&] {
    // Gives the main thread time to press the button and enter the loop before anything else is
    // sent.
    Sleep(300);
    // Recorded to prove that the button really was held; otherwise an absent menu and an unchanged
    // line would show nothing.
    heldMeanwhile = h.e->ButtonDown;
    EditorHost::Mouse(MOUSEEVENTF_RIGHTDOWN);
    EditorHost::Mouse(MOUSEEVENTF_RIGHTUP);
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      // With KEYEVENTF_UNICODE the character travels in wScan and the virtual key stays 0. The
      // second event is the same key going up.
      in[i].ki.wScan = L'q';
      in[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
    }
    SendInput(2, in, sizeof in[0]);
    Sleep(300);
    EditorHost::Mouse(MOUSEEVENTF_LEFTUP);
  });
  h.Mouse(MOUSEEVENTF_LEFTDOWN);
  h.Settle();
  // Joined before heldMeanwhile is read; a std::thread destroyed while still joinable would end
  // the program.
  hand.join();
  h.Settle();
  EXPECT_TRUE(heldMeanwhile);
  EXPECT_FALSE(h.e->ButtonDown);
  EXPECT_TRUE(menus.Shown().empty());
  EXPECT_EQ(h.Line(1), "abc");
  // Released, the right button opens the menu.
  h.Mouse(MOUSEEVENTF_RIGHTDOWN);
  h.Mouse(MOUSEEVENTF_RIGHTUP);
  h.Settle();
  ASSERT_FALSE(menus.Shown().empty());
  EXPECT_EQ(menus.Last().kind, TModalKind::PopupMenu);
}

TEST(UniEditor, TheContextMenuEnablesItsCommandsAsTheEditorAnswers) {
  for (bool readOnly : {false, true}) {
    EditorHost h("abc", [readOnly](TUniEditor* e) {
      e->TextOnly = 1;
      e->ReadOnly = readOnly;
    });
    if (OpenClipboard(h.e->Window)) {
      EmptyClipboard();
      HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 4);
      // Four bytes: the three letters and the zero that must end CF_TEXT data.
      memcpy(GlobalLock(g), "xyz", 4);
      GlobalUnlock(g);
      // From here the system owns the memory, so the test does not free it.
      SetClipboardData(CF_TEXT, g);
      CloseClipboard();
    }
    TModalRecorder menus;
    std::vector<std::pair<unsigned, bool>> states;
    // Runs while the menu is shown, when the states of its commands can be read from its handle.
    menus.onShow = [&](const TModalRequest& r) {
      auto menu = HMENU(r.dialog);
      for (unsigned id : {CmdCut, CmdCopy, CmdPaste, CmdDeleteSelection, CmdEditorSelectAll, CmdFind, CmdReplace})
        states.emplace_back(id, !(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED));
    };
    menus.Push(CmdFind);  // chosen: a command the editor leaves to its frame
    h.Keys({VK_MENU, VK_F10});  // Alt+F10: at the caret
    ASSERT_EQ(menus.Shown().size(), 1u);
    // The order must follow the list of ids above, as the vectors are compared element by element.
    // Cut, Copy and Delete are off in both runs, as nothing is selected; being read-only turns off
    // only Paste and Replace.
    std::vector<std::pair<unsigned, bool>> expected = {
        {CmdCut, false},           {CmdCopy, false}, {CmdPaste, !readOnly}, {CmdDeleteSelection, false},
        {CmdEditorSelectAll, true}, {CmdFind, true},  {CmdReplace, !readOnly}};
    EXPECT_EQ(states, expected) << readOnly;
    EXPECT_EQ(h.Caret().x, 1);  // the caret stays
  }
}

TEST(UniEditor, TheMenuOpensAtTheCaretFromAltF10) {
  EditorHost h("abcdef");
  h.Goto(5, 1);
  TModalRecorder menus;
  h.Keys({VK_MENU, VK_F10});
  ASSERT_EQ(menus.Shown().size(), 1u);
  int32_t x = 5, y = 1;
  // Replaces the column and line in place with a point in the window; it still has to be turned
  // into screen coordinates, in which the menu's position is recorded.
  h.e->TextToClient(x, y);
  POINT p{x, y};
  ClientToScreen(h.e->Window, &p);
  EXPECT_EQ(menus.Last().at.x, p.x);
  EXPECT_EQ(menus.Last().at.y, p.y);
}
