// Find and replace of the universal editor: the line search and the editor's
// find, replace and replace all as the dialogs drive them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "EditorFixture.h"
#include "ModalScript.h"
#include "core/CodePage.h"
#include "editors/EditorFind.h"
#include "editors/TEditorBlock.h"

namespace {
// One row of the line search table. Columns count from 1, and a startCol of 0 sets no limit, so
// the whole line is searched from whichever end the direction gives.
struct SearchCase {
  const char* name;
  const char* line;  // UTF-8, turned into 1251
  const char* find;
  bool whole, exact, down;
  int32_t startCol, expected;  // 0: not found
};

// The literals here are UTF-8, the editor's text is 1251. With one byte per character a byte
// offset is also a column, so "ПРИвет" after "Вот " stands at column 5.
std::string Cp(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

TEST(LineSearch, FindsAsTheDialogsAsk) {
  // Going up, a match counts only if its start plus its length is below startCol. In "abc abc" a
  // start of 8 rejects the match at 5 (5 + 3 = 8) and takes 1, 5 still takes 1 (1 + 3 = 4), and 4
  // finds nothing. The "a[b" row guards against folding case by flipping a bit: "[" and "{" differ
  // by 0x20 just as "a" and "A" do, yet must not match.
  const SearchCase cases[] = {
      {"down from the start", "abc abc", "abc", false, true, true, 0, 1},
      {"down from the find position", "abc abc", "abc", false, true, true, 2, 5},
      {"down after the last match", "abc abc", "abc", false, true, true, 6, 0},
      {"up on another line takes the last", "abc abc", "abc", false, true, false, 0, 5},
      {"up right after a match takes the previous", "abc abc", "abc", false, true, false, 8, 1},
      {"up before the find position only", "abc abc", "abc", false, true, false, 5, 1},
      {"up from the first match finds none", "abc abc", "abc", false, true, false, 4, 0},
      {"whole word skips $ % _ letters and digits", "$abc abc_ abc% xabc abc1", "abc", true, true, true, 0, 0},
      {"whole word takes a word between delimiters", "$abc (abc) abc", "abc", true, true, true, 0, 7},
      {"whole word up skips joined ones", "abc abc_ 1abc", "abc", true, true, false, 0, 1},
      {"case off folds Cyrillic", "Вот ПРИвет", "привет", false, false, true, 0, 5},
      {"case off folds ё", "ёлка", "ЁЛКА", false, false, true, 0, 1},
      {"case on keeps Cyrillic apart", "Вот ПРИвет", "привет", false, true, true, 0, 0},
      {"case off leaves non-letters", "a[b", "A{B", false, false, true, 0, 0},
      {"empty find text finds nothing", "abc", "", false, true, true, 0, 0},
  };
  for (const SearchCase& c : cases) {
    std::string line = Cp(c.line), find = Cp(c.find);
    TLineSearch s(find.c_str(), c.whole, c.exact, c.down);
    int32_t at = 0;
    bool found = s.Search(line.data(), int32_t(line.size()), c.startCol, at);
    // The column counts only after a hit, so a miss compares as 0 whatever is left in it.
    EXPECT_EQ(found ? at : 0, c.expected) << c.name;
  }
}

// With 253 spaces the match would take columns 254 to 256, and its last character falls outside
// the limit. One space fewer puts it at 253 to 255, which just fits.
TEST(LineSearch, OnlyTheFirst255CharactersAreSearched) {
  std::string line(253, ' ');
  line += "abc";
  TLineSearch s("abc", false, true, true);
  int32_t at = 0;
  EXPECT_FALSE(s.Search(line.data(), int32_t(line.size()), 0, at));
  line.erase(0, 1);
  EXPECT_TRUE(s.Search(line.data(), int32_t(line.size()), 0, at));
  EXPECT_EQ(at, 253);
}

// A caret on a delimiter takes the word that ends just left of it: column 4 of "one two" gives
// "one", and column 8, past the end, gives "two". With a space on both sides, as at column 3 of "a
// b", there is no word. "$" and "_" belong to a word, "+" ends it.
TEST(LineSearch, WordAtTheCaret) {
  const struct {
    const char* line;
    int32_t column;
    const char* word;
  } cases[] = {{"one two", 1, "one"}, {"one two", 4, "one"}, {"one two", 5, "two"},
               {"one two", 8, "two"}, {"a  b", 3, ""},       {"x$y_z+w", 2, "x$y_z"}, {"", 1, ""}};
  for (auto& c : cases)
    EXPECT_EQ(EditorWordAt(c.line, int32_t(std::strlen(c.line)), c.column), c.word) << c.line << " " << c.column;
}

// The editor with a find record as the dialog fills it.
class EditorFind : public ::testing::Test {
 protected:
  // The texts go into the editor's own fields, and the record carries just the flags. It is
  // cleared first so that nothing from an earlier search stays in it.
  void Set(const char* find, const char* with, DWORD flags) {
    std::strcpy(host.e->FindText, Cp(find).c_str());
    std::strcpy(host.e->ReplaceText, Cp(with).c_str());
    record = FINDREPLACEA{};
    record.Flags = flags;
  }
  // Every line is closed with "|", the last one too, so an added or lost empty line shows in the
  // comparison.
  std::string Text() {
    std::string all;
    for (int32_t i = 1; i <= host.e->LineCount(); ++i) all += host.Line(i) + "|";
    return all;
  }
  EditorHost host{Cp("первый abc\nвторой ABC abc\nтретий\nabc")};
  FINDREPLACEA record{};
  TModalRecorder boxes;
};

TEST_F(EditorFind, DownAfterTheLastMatchReportsAndLeavesTheText) {
  Set("abc", "", FR_DOWN | FR_MATCHCASE);
  // Column 4 is just past the last "abc". The three matches above it must not be found, since the
  // search does not wrap round to the top.
  host.Goto(4, 4);
  std::string before = Text();
  EXPECT_FALSE(host.e->FindNext(&record, true, true));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, Cp("Текст \"abc\" не найден."));
  EXPECT_EQ(Text(), before);
}

TEST_F(EditorFind, DownSelectsTheMatchAndUpGoesBackToThePreviousOne) {
  Set("abc", "", FR_DOWN);
  ASSERT_TRUE(host.e->FindNext(&record, true, false));
  EXPECT_EQ(host.e->Block->Rect.top, 1);
  EXPECT_EQ(host.e->Block->Rect.left, 8);
  ASSERT_TRUE(host.e->FindNext(&record, true, false));  // ABC with case off
  EXPECT_EQ(host.e->Block->Rect.top, 2);
  EXPECT_EQ(host.e->Block->Rect.left, 8);
  ASSERT_TRUE(host.e->FindNext(&record, true, false));
  EXPECT_EQ(host.e->Block->Rect.left, 12);
  record.Flags &= ~DWORD(FR_DOWN);
  ASSERT_TRUE(host.e->FindNext(&record, true, false));
  EXPECT_EQ(host.e->Block->Rect.left, 8);  // not the same one again
  EXPECT_EQ(host.e->Block->Rect.top, 2);
  // The selected text is "ABC", which matches because the record has no FR_MATCHCASE.
  EXPECT_TRUE(host.e->MatchAtBlock(&record));
}

// The count must include a match that was selected beforehand and leave out those behind the
// caret. Replacements that contain "abc" show that new text is not searched again: each of the
// four matches becomes "abcabc" once, and the run ends.
TEST_F(EditorFind, ReplaceAllCountsWhatItReplaced) {
  const struct {
    const char* name;
    bool selectFirst, down;
    int32_t fromLine;
    const char* with;
    const char* report;
    const char* text;
  } cases[] = {
      {"three below the caret", false, true, 2, "xy", "Произведено замен: 3.", "первый abc|второй xy xy|третий|xy|"},
      {"the first already selected", true, true, 2, "xy", "Произведено замен: 3.", "первый abc|второй xy xy|третий|xy|"},
      {"a single one selected", true, true, 4, "xy", "Произведено замен: 1.", "первый abc|второй ABC abc|третий|xy|"},
      {"up from the third line", false, false, 3, "xy", "Произведено замен: 3.", "первый xy|второй xy xy|третий|abc|"},
      {"down, the replacement holds the text", false, true, 1, "abcabc", "Произведено замен: 4.",
       "первый abcabc|второй abcabc abcabc|третий|abcabc|"},
      {"up, the replacement holds the text", false, false, 4, "abcx", "Произведено замен: 3.",
       "первый abcx|второй abcx abcx|третий|abc|"},
  };
  for (auto& c : cases) {
    // Each row gets a fresh editor, so neither the text nor the Modified flag carries over from
    // the row before.
    EditorHost h(Cp("первый abc\nвторой ABC abc\nтретий\nabc"));
    TModalRecorder shown;
    std::strcpy(h.e->FindText, "abc");
    std::strcpy(h.e->ReplaceText, c.with);
    FINDREPLACEA r{};
    r.Flags = c.down ? FR_DOWN : 0;
    h.Goto(1, c.fromLine);
    if (c.selectFirst) ASSERT_TRUE(h.e->FindNext(&r, true, false)) << c.name;
    EXPECT_TRUE(h.e->ReplaceAll(&r, true, true));
    ASSERT_EQ(shown.Shown().size(), 1u) << c.name;
    EXPECT_EQ(shown.Last().text, Cp(c.report)) << c.name;
    std::string all;
    for (int32_t i = 1; i <= h.e->LineCount(); ++i) all += h.Line(i) + "|";
    EXPECT_EQ(all, Cp(c.text)) << c.name;
    EXPECT_TRUE(h.e->Modified) << c.name;
  }
}

// In 1251 "ё" and "Ё" lie outside the run of the other Cyrillic letters, so they get a pass of
// their own after the ordinary ones.
TEST_F(EditorFind, CyrillicMatchesThatDifferInCaseAreReplacedAndCounted) {
  EditorHost h(Cp("Привет ПРИВЕТ привет прИвет ёж ЁЖ"));
  TModalRecorder shown;
  std::strcpy(h.e->FindText, Cp("привет").c_str());
  std::strcpy(h.e->ReplaceText, Cp("мир").c_str());
  FINDREPLACEA r{};
  r.Flags = FR_DOWN;
  h.e->ReplaceAll(&r, false, true);
  EXPECT_EQ(h.Line(1), Cp("мир мир мир мир ёж ЁЖ"));
  EXPECT_EQ(shown.Last().text, Cp("Произведено замен: 4."));
  std::strcpy(h.e->FindText, Cp("Ёж").c_str());
  std::strcpy(h.e->ReplaceText, "-");
  // The second pass also goes down from the caret, so the caret is first put back before both
  // words.
  h.Goto(1, 1);
  h.e->ReplaceAll(&r, false, true);
  EXPECT_EQ(h.Line(1), Cp("мир мир мир мир - -"));
}

TEST_F(EditorFind, ReplaceOneReplacesTheSelectedMatchAndSelectsTheNext) {
  Set("abc", "abcabc", FR_DOWN | FR_MATCHCASE);
  ASSERT_TRUE(host.e->FindNext(&record, true, false));
  EXPECT_TRUE(host.e->ReplaceOne(&record, true, true));  // the replacement is not searched again
  EXPECT_EQ(host.Line(1), Cp("первый abcabc"));
  EXPECT_EQ(host.e->Block->Rect.top, 2);
  EXPECT_EQ(host.e->Block->Rect.left, 12);
  EXPECT_TRUE(host.e->ReplaceOne(&record, true, true));
  EXPECT_FALSE(host.e->ReplaceOne(&record, true, true));  // the last: replaced, then not found
  EXPECT_EQ(Text(), Cp("первый abcabc|второй ABC abcabc|третий|abcabc|"));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, Cp("Текст \"abc\" не найден."));
  // Either an emptied block or a hidden one will do, as long as no selection is left showing.
  EXPECT_TRUE(host.e->Block->Empty() || !host.e->Block->Shown);
}

// ReplaceAll returns true even when it found nothing, so the outcome is read from the message:
// "not found" instead of a count of zero. The text must not be marked as changed.
TEST_F(EditorFind, NothingFoundAndNothingReplacedReportsNotFound) {
  Set("zzz", "y", FR_DOWN);
  EXPECT_TRUE(host.e->ReplaceAll(&record, true, true));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, Cp("Текст \"zzz\" не найден."));
  EXPECT_FALSE(host.e->Modified);
}

TEST_F(EditorFind, OneDialogAtATimeWithTheWordAtTheCaret) {
  // The caret stands on the first letter of "второй", which the command takes as the find text.
  host.Goto(1, 2);
  host.e->RunCommand(24326);
  HWND first = host.e->FindDialog;
  ASSERT_TRUE(first && IsWindow(first));
  EXPECT_EQ(std::string(host.e->FindText), Cp("второй"));
  host.e->RunCommand(24327);  // brought forward, not a second one
  EXPECT_EQ(host.e->FindDialog, first);
  // The dialog's Find Next reaches the editor through the registered message.
  SendMessageA(first, WM_COMMAND, IDOK, 0);
  host.Settle();
  // The search starts at the caret's own column, so the word under the caret is the first match.
  EXPECT_EQ(host.e->Block->Rect.top, 2);
  EXPECT_EQ(host.e->Block->Rect.left, 1);
  EXPECT_EQ(host.e->FindFlags, 5u);
  SendMessageA(first, WM_COMMAND, IDCANCEL, 0);
  host.Settle();
  // The handle must be null again here, or the last check could not tell that the read-only editor
  // opened no dialog.
  EXPECT_EQ(host.e->FindDialog, nullptr);
  host.e->ReadOnly = 1;
  EXPECT_FALSE(host.e->IsCommandEnabled(24327));
  // Run directly, past the enabled check, the command must still open nothing.
  host.e->RunCommand(24327);
  EXPECT_EQ(host.e->FindDialog, nullptr);
}
}  // namespace
