// Find and replace of the universal editor through the common find and replace
// dialogs, which stay open beside the editor and talk to it by the registered
// message "commdlg_FindReplace".
#include <algorithm>
#include <cstring>

#include "core/MessageBox.h"
#include "core/ModalSeam.h"
#include "core/UiText.h"
#include "editors/EditorFind.h"
#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"
#include "winframe/TViewFrame.h"

namespace {
// Opens the common find and replace dialogs for the editor and carries out the requests they send
// back. OnFindMessage passes each request to FindNext, ReplaceOne or ReplaceAll. A match is shown
// as a selected block, and a replacement first checks that the block still holds a match.
// Searching and editing use text columns while the caret uses display columns, so positions are
// converted through the line's display form in between.
constexpr uint32_t kFindOptions = FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE;

TLineSearch SearchOf(const FINDREPLACEA* record, const char* find) {
  return TLineSearch(find, record->Flags & FR_WHOLEWORD, record->Flags & FR_MATCHCASE, record->Flags & FR_DOWN);
}

std::string NotFoundText(const char* find) { return trw::UiText(10123) + find + trw::UiText(10124); }
}  // namespace

void TUniEditor::OpenFindDialog(bool find) {
  Block->MouseSelecting = 0;
  // One dialog at a time: an open one is brought forward, and a handle that can't be is forgotten
  // below.
  if (FindDialog && BringWindowForward(FindDialog)) return;
  if (!Window) return;
  FindDialog = nullptr;
  std::string word;
  // Without a line or a word at the caret the search text becomes empty, replacing the previous
  // one.
  if (TCStrObj* t = Lines->Line(TextCaretLine)) word = EditorWordAt(t->Text, t->Length, TextCaretCol);
  word.resize(std::min<size_t>(word.size(), 256));
  std::memcpy(FindText, word.c_str(), word.size() + 1);
  *FindRecord = FINDREPLACEA{};
  FindRecord->lStructSize = sizeof(FINDREPLACEA);
  FindRecord->hwndOwner = Window;
  FindRecord->Flags = FindFlags & ~DWORD(FR_DIALOGTERM);
  // The dialog is modeless and goes on using the record and both buffers after this method
  // returns, so they must be members and not locals.
  FindRecord->lpstrFindWhat = FindText;
  FindRecord->wFindWhatLen = 256;
  FindRecord->lpstrReplaceWith = ReplaceText;
  FindRecord->wReplaceWithLen = 256;
  FindColumn = TextCaretCol, FindLine = TextCaretLine;
  FindDialog = find ? ::FindTextA(FindRecord) : ::ReplaceTextA(FindRecord);
}

void TUniEditor::OnFindMessage(FINDREPLACEA* record) {
  if (!record) return;
  // Tested first because the dialog is closing and its handle is about to become invalid.
  // Direction, whole word and case are kept for the next opening.
  if (record->Flags & FR_DIALOGTERM) {
    FindDialog = nullptr;
    FindFlags = record->Flags & kFindOptions;
    return;
  }
  if (record->Flags & FR_FINDNEXT) FindNext(record, true, true);
  else if (record->Flags & FR_REPLACE) ReplaceOne(record, true, true);
  else if (record->Flags & FR_REPLACEALL) ReplaceAll(record, true, true);
}

void TUniEditor::ShowFindMessage(HWND dialog, const std::string& text) {
  // The dialog is disabled so that it can't send another request while the message is up. It may
  // be gone by the time the message closes, hence the second IsWindow.
  if (dialog && IsWindow(dialog)) EnableWindow(dialog, FALSE);
  ShowMessageBox(this, text, 2);
  if (dialog && IsWindow(dialog)) {
    EnableWindow(dialog, TRUE);
    SetFocus(dialog);
  }
}

bool TUniEditor::FindNext(FINDREPLACEA* record, bool scroll, bool report) {
  if (!record || !FindText || !FindText[0]) return false;
  FindColumn = TextCaretCol, FindLine = TextCaretLine;
  TLineSearch search = SearchOf(record, FindText);
  const bool down = record->Flags & FR_DOWN;
  int32_t position = 0, found = 0;
  // The search runs from the caret's line to the edge of the text and doesn't wrap around. The
  // caret's column applies to its own line alone; the others get 0.
  for (int32_t line = FindLine; line >= 1 && line <= LineCount(); line += down ? 1 : -1) {
    TCStrObj* t = Lines->Line(line);
    if (search.Search(t->Text, t->Length, line == FindLine ? FindColumn : 0, position)) {
      found = line;
      break;
    }
  }
  if (found) {
    FindColumn = position, FindLine = found;
    SelectFound(position, found, scroll, search.Length());
    return true;
  }
  if (report) ShowFindMessage(FindDialog, NotFoundText(FindText));
  return false;
}

void TUniEditor::SelectFound(int32_t textCol, int32_t line, bool scroll, int32_t length) {
  Block->Drop();
  auto display = [&](int32_t col) {
    unsigned char dl[256];
    BuildDisplayLine(line, nullptr, dl);
    return TextToDisplayCol(dl, col);
  };
  MoveCaret(display(textCol), line, 0, false, scroll);
  Mode = PreviousMode = kModeText;
  SetMode(kModeBlock);
  // Anchored at the start of the match before the second move takes the caret past its end. A
  // match at text column 5 of length 3 moves the caret to 5 and then to 8, from where the next
  // search down goes on.
  Block->StartAt(textCol, line, false);
  Block->Shown = 1;
  MoveCaret(display(textCol + length), line, 0, false, scroll);
}

bool TUniEditor::MatchAtBlock(FINDREPLACEA* record) {
  if (!record || Mode != kModeBlock || !Block->Shown) return false;
  const RECT& b = Block->Rect;
  TCStrObj* t = Lines->Line(b.top);
  if (b.top != b.bottom || !t) return false;
  unsigned char dl[256];
  BuildDisplayLine(b.top, nullptr, dl);
  int32_t first = DisplayToTextCol(dl, b.left), end = DisplayToTextCol(dl, b.right);
  // The right edge is exclusive: columns 5 and 8 mean characters 5 to 7, so the line must have at
  // least 7. A block reaching past the line's end is no match.
  if (first < 1 || end < first || end - 1 > t->Length) return false;
  return SearchOf(record, FindText).Same(t->Text + first - 1, end - first);
}

bool TUniEditor::ReplaceOne(FINDREPLACEA* record, bool repaint, bool report) {
  if (!record) return false;
  if (MatchAtBlock(record)) {
    // The place is the block's, which was just checked: the user may have
    // selected another match by hand since the last search.
    unsigned char dl[256];
    BuildDisplayLine(Block->Rect.top, nullptr, dl);
    FindLine = Block->Rect.top;
    FindColumn = DisplayToTextCol(dl, Block->Rect.left);
    TCStrObj* t = Lines->Line(FindLine);
    // The search text's length can be deleted because MatchAtBlock has just compared the block
    // with it.
    int32_t length = int32_t(strnlen(FindText, 255));
    int32_t with = int32_t(strnlen(ReplaceText, 255));
    t->DeleteText(FindColumn - 1, length);
    t->InsertText(FindColumn - 1, ReplaceText, true);
    Lines->MaxLen = std::max(Lines->MaxLen, t->Length);
    MaxDisplayLen = std::max(MaxDisplayLen, std::min(LineDisplayLength(FindLine, nullptr), kEditorMaxColumn + 1));
    // Lines count from 1, so 0 marks no line as the one held in display form. This must come
    // before SelectFound, which builds the line from the changed text.
    DisplayLineOf = 0;
    TextChanged(FindLine);
    SelectFound(FindColumn, FindLine, repaint, with);
    SetModified(true, repaint);
  }
  // Called without its own report, so that the replacement is painted before the message appears.
  // The method's answer tells whether another match was found, not whether one was replaced.
  bool more = FindNext(record, repaint, false);
  if (repaint && Window) InvalidateRect(Window, nullptr, FALSE), UpdateWindow(Window);
  if (!more && report) {
    ShowFindMessage(FindDialog, NotFoundText(FindText));
    Block->Drop();
    if (Mode == kModeBlock) SwapMode();
  }
  return more;
}

bool TUniEditor::ReplaceAll(FINDREPLACEA* record, bool repaint, bool report) {
  // As replacing one match after another would, with the screen left alone
  // until the end: a match already selected counts too, and the search goes
  // on after each replacement (before it, searching up), never inside it.
  uint32_t count = 0;
  // One past the last line stands for no change yet; each replacement lowers it towards the
  // topmost changed line.
  int32_t line = TextCaretLine, col = TextCaretCol, first = LineCount() + 1;
  if (record && FindText && FindText[0]) {
    TLineSearch search = SearchOf(record, FindText);
    const bool down = record->Flags & FR_DOWN;
    const int32_t length = search.Length(), with = int32_t(strnlen(ReplaceText, 255));
    bool justSelected = true;
    auto replaceAt = [&](int32_t at, int32_t column) {
      TCStrObj* t = Lines->Line(at);
      t->DeleteText(column - 1, length);
      t->InsertText(column - 1, ReplaceText, true);
      Lines->MaxLen = std::max(Lines->MaxLen, t->Length);
      first = std::min(first, at);
      // Searching down goes on behind the inserted text: replacing "a" by "aa" at column 5
      // continues from 7, so the new text isn't matched again. Searching up stays at column 5 and
      // looks before it.
      line = at, col = down ? std::min(column + with, kEditorMaxColumn) : column;
      FindLine = at, FindColumn = column;
      justSelected = false;
      ++count;
    };
    if (MatchAtBlock(record)) {
      unsigned char dl[256];
      BuildDisplayLine(Block->Rect.top, nullptr, dl);
      replaceAt(Block->Rect.top, DisplayToTextCol(dl, Block->Rect.left));
    }
    // The starting 1 merely enters the loop. Each pass resumes at the line and column left by
    // replaceAt and ends when a pass finds nothing.
    for (int32_t found = 1; found;) {
      int32_t position = 0;
      found = 0;
      for (int32_t at = line; at >= 1 && at <= LineCount(); at += down ? 1 : -1) {
        TCStrObj* t = Lines->Line(at);
        if (search.Search(t->Text, t->Length, at == line ? col : 0, position, justSelected)) {
          found = at;
          break;
        }
      }
      if (found) replaceAt(found, position);
    }
    // After searching up, the caret is moved behind the last replacement, where searching down has
    // already put it.
    if (count > 0) col = down ? col : std::min(col + with, kEditorMaxColumn);
  }
  if (count > 0) {
    // Reported once, from the topmost changed line, instead of after each replacement.
    TextChanged(first);
    DisplayLineOf = 0;
    RecountMaxLineLen();
    Block->Drop();
    if (Mode == kModeBlock) SwapMode();
    Mode = kModeText;
    unsigned char dl[256];
    BuildDisplayLine(line, nullptr, dl);
    MoveCaret(TextToDisplayCol(dl, col), line, 0, false, repaint);
    Block->Drop();
    UpdateScroller();
    SetModified(true, true);
    // The new text is on the screen before the count is.
    if (repaint && Window) InvalidateRect(Window, nullptr, FALSE), UpdateWindow(Window);
    if (report) ShowFindMessage(FindDialog, trw::UiText(10125) + std::to_string(count) + trw::UiText(10126));
  } else if (report) {
    ShowFindMessage(FindDialog, NotFoundText(FindText));
  }
  // Focus goes back to the dialog, so the user can continue there; IsWindow guards against a
  // handle that has become stale.
  if (FindDialog && IsWindow(FindDialog)) SetFocus(FindDialog);
  // True even when nothing was replaced; the count appears only in the message.
  return true;
}
