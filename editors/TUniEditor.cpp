// The universal editor's model: lines, display lines, caret placement and the
// edits of single keys. Every caret move ends in MoveCaret, every change of the
// modified flag in SetModified.
#include "editors/TUniEditor.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/AppFonts.h"
#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "core/TextLines.h"
#include "editors/EditorFind.h"
#include "editors/EditorFont.h"
#include "editors/HighlightText.h"
#include "editors/TEditorBlock.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TStatusBarWindow.h"

//--- lists

bool TLineList::InsertAt(int32_t index, TCStrObj* line) {
  // On false the list has not taken the line and the caller still owns it. MaxLen only rises here;
  // ClearLines sets it back to 0.
  if (!line || !AtInsert(index, line)) return false;
  MaxLen = std::max(MaxLen, line->Length);
  return true;
}

bool AddTextLine(std::string_view line, TLineList& list, int32_t index, bool expandTabs) {
  std::string text(line);
  if (expandTabs) ExpandTabs(text);
  // The pointer owns the line until the list has accepted it, so a refused insertion does not
  // leak.
  std::unique_ptr<TCStrObj> t(TCStrObj::Create(text.data(), text.size()));
  // An index out of range, such as the -1 that SetText passes, appends.
  if (index < 0 || index > list.Count) index = list.Count;
  if (!t || !list.InsertAt(index, t.get())) return false;
  t.release();
  return true;
}

// The binary search needs a sorted list, so code that changes X or Y of a listed object must call
// Reorder before the next search. On a row with objects at columns 1, 5, 5 and 9, a new one at 5
// goes to index 3.
bool TPosList::Insert(void* item) {
  auto* o = static_cast<TBlankObject*>(item);
  int32_t lo = 0, hi = Count;  // after every object at or before its cell
  while (lo < hi) {
    int32_t mid = (lo + hi) / 2;
    TBlankObject* m = Object(mid);
    if (m->Y < o->Y || (m->Y == o->Y && m->X <= o->X)) lo = mid + 1;
    else hi = mid;
  }
  if (!AtInsert(lo, item)) return false;
  tallest_ = std::max(tallest_, o->Height);
  return true;
}

void TPosList::Reorder() {
  auto** first = reinterpret_cast<TBlankObject**>(Items);
  std::stable_sort(first, first + Count,
                   [](TBlankObject* a, TBlankObject* b) { return a->Y < b->Y || (a->Y == b->Y && a->X < b->X); });
  // Insert only raises the height, so it is measured afresh here.
  tallest_ = 1;
  for (int32_t i = 0; i < Count; ++i) tallest_ = std::max(tallest_, Object(i)->Height);
}

// Finds where a scan for a row can start. With a tallest object of 4 rows and row 10, objects with
// Y up to 6 are skipped and the first at 7 or later is returned. A short object at 7 may end above
// row 10, so callers still test each height. Too large a tallest_ only starts the scan earlier;
// too small a one would lose objects.
int32_t TPosList::FirstReaching(int32_t row) const {
  // An object at Y covers rows up to Y + tallest_ - 1 at most.
  int32_t lo = 0, hi = Count;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (int64_t(Object(mid)->Y) + tallest_ <= row) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int32_t TPosList::IndexOf(void* item) {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[i] == item) return i;
  return -1;
}

//--- construction

TUniEditor::TUniEditor(TUiObject* parent) : TUiWindow(parent, "Универсальный редактор"_ru) {
  Style = WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL;
}

TUniEditor* TUniEditor::Construct(TUiObject* parent) {
  auto* e = new TUniEditor(parent);
  if (!e->Init()) {
    TUiObject::Free(e);
    return nullptr;
  }
  return e;
}

bool TUniEditor::Init() {
  FontDesc = new LOGFONTA;
  GetDefaultFont(*FontDesc);
  // FontDesc keeps the unscaled description, which printing uses; only this copy is scaled for the
  // screen.
  LOGFONTA screen = *FontDesc;
  ScaleLogFontToScreen(screen);
  Font = CreateFontIndirectA(&screen);
  ObjectCursor = LoadCursorA(GetModuleHandleA(nullptr), "cross");
  LineSpacing96 = 1;
  LineSpacingPx = ScaleToScreenDpi(1);
  Lines = new TLineList;
  Objects = new TPosList;
  // The text has at least one line from here on, since the caret code reads the caret's line
  // without a null test.
  Lines->InsertAt(0, TCStrObj::Create(""));
  commentAt_.assign(1, 0);
  NumLock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  CapsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
  SetModified(false, false);
  Metrics = new TEXTMETRICA{};
  FindRecord = new FINDREPLACEA{};
  FindText = new char[257]();
  ReplaceText = new char[257]();
  PageScroller = new TUiScroller(nullptr, 10, 10, 1, 1);
  PrintMetrics = new TEXTMETRICA{};
  FindMessage = uint16_t(RegisterWindowMessageA("commdlg_FindReplace"));
  MenuExt = CreateMenuExtension();
  Factory = CreateElementFactory();
  Block = new TEditorBlock(this, false);
  if (!Font || Lines->Count != 1) return false;
  // There is no window yet, so a memory context gives the first metrics; AfterCreate measures
  // again with the window's own.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font);
  GetTextMetricsA(dc, Metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  return true;
}

void TUniEditor::Destruct() {
  if (FindDialog && IsWindow(FindDialog)) DestroyWindow(FindDialog);  // it holds our record
  FindDialog = nullptr;
  ClearObjects();
  delete Tracker, Tracker = nullptr;
  delete Block, Block = nullptr;
  delete Factory, Factory = nullptr;
  delete Lines, Lines = nullptr;
  delete Objects, Objects = nullptr;
  delete MenuExt, MenuExt = nullptr;
  delete[] FindText, FindText = nullptr;
  delete[] ReplaceText, ReplaceText = nullptr;
  delete FindRecord, FindRecord = nullptr;
  delete FontDesc, FontDesc = nullptr;
  delete Metrics, Metrics = nullptr;
  if (Font) DeleteObject(Font), Font = nullptr;
  if (ObjectCursor) DestroyCursor(ObjectCursor), ObjectCursor = nullptr;
  TUiScroller::Free(PageScroller);
  PageScroller = nullptr;
  delete PrintMetrics, PrintMetrics = nullptr;
  TUiWindow::Destruct();
}

const char* TUniEditor::ClassName() { return "Universal Object Text Editor"; }

void TUniEditor::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
  wc.style |= CS_DBLCLKS;
}

void TUniEditor::AfterCreate() {
  TUiWindow::AfterCreate();
  if (TUiScroller* s = CreateScroller()) {
    Scroller = s;
    s->AutoMode = true;
    s->AutoOrg = true;
  }
  HDC dc = GetDC(Window);
  HGDIOBJ old = SelectObject(dc, Font);
  GetTextMetricsA(dc, Metrics);
  SelectObject(dc, old);
  ReleaseDC(Window, dc);
  DisplayLineOf = 0;
  UpdateScroller();
  Tracker = TextOnly ? nullptr : CreateTracker();
  TrackerHidden = 1;
  // The caret may already stand on an object when the window appears, so the object is entered
  // now, after the tracker has been made.
  if (!TextOnly)
    if (TBlankObject* o = ObjectAtCell(CaretCol, CaretLine)) {
      TrackerHidden = 0;
      EnterObject(CaretCol, CaretLine, o, 0, false);
    }
  UpdateCaption();
}

bool TUniEditor::QueryClose() {
  if (FindDialog) DestroyWindow(FindDialog), FindDialog = nullptr;
  return true;
}

//--- default operations the descendants replace

const char* TUniEditor::GetFileName() { return nullptr; }
const char* TUniEditor::GetDocumentName() { return nullptr; }
TMenuExtension* TUniEditor::CreateMenuExtension() { return nullptr; }
TUiTracker* TUniEditor::CreateTracker() { return new TUiTracker(this); }
TElementFactory* TUniEditor::CreateElementFactory() { return new TElementFactory; }
bool TUniEditor::OwnsObject(TBlankObject*) { return true; }
bool TUniEditor::OmitLastLineBreak() { return false; }
TPasteHook* TUniEditor::CreatePasteHook() { return nullptr; }
TLineList* TUniEditor::GetProgramLines() { return nullptr; }
uint16_t TUniEditor::ChooseNewObjectType() { return 0; }
bool TUniEditor::AcceptLine(const char*, int32_t) { return true; }
bool TUniEditor::WidensLine(TCStrObj*, uint8_t) { return true; }
bool TUniEditor::UpdateCaption() { return true; }
void TUniEditor::GetDefaultFont(LOGFONTA& font) { font = EditorDefaultFont(); }
bool TUniEditor::GetDocumentFormat(uint16_t& kind, uint16_t& version) {
  kind = version = 0;
  return false;
}
// Removes null entries from both lists, going down so that a removal does not shift the indexes
// still to be visited, and gives an empty text its one line back.
void TUniEditor::Normalize() {
  for (int32_t i = Lines->Count - 1; i >= 0; --i)
    if (!Lines->Items[i]) Lines->AtDelete(i);
  for (int32_t i = Objects->Count - 1; i >= 0; --i)
    if (!Objects->Items[i]) Objects->AtDelete(i);
  if (Lines->Count == 0) {
    Lines->InsertAt(0, TCStrObj::Create(""));
    commentAt_.assign(1, 0);
    statesKnown_ = statesTentative_ = 1;
  }
}

void TUniEditor::Clear() {
  ClearLines();
  ClearObjects();
}

// Leaves no line at all, so the caller must add one before the caret is used again. A known count
// of 1 is right even then: the first line's start state needs no scan.
void TUniEditor::ClearLines() {
  Lines->FreeAll();
  Lines->MaxLen = 0;
  MaxDisplayLen = 0;
  commentAt_.clear();
  statesKnown_ = statesTentative_ = 1;
  changedTo_ = 0;
  DisplayLineOf = 0;
}

void TUniEditor::ClearObjects() {
  if (!Objects) return;
  for (int32_t i = Objects->Count - 1; i >= 0; --i) {
    TBlankObject* o = Objects->Object(i);
    // Objects the descendant does not own stay in the list and are not deleted.
    if (!OwnsObject(o)) continue;
    // Cleared before the delete, so that CurrentObject does not point to freed memory.
    if (o == CurrentObject) CurrentObject = nullptr;
    Objects->AtDelete(i);
    delete o;
  }
  DisplayLineOf = 0;
}

// On false the old text is already gone and AfterNewText has not run, so the caret and line states
// are not set up for the lines read so far.
bool TUniEditor::SetText(const char* text, size_t length) {
  ClearLines();
  std::string_view all(text, length);
  // Reserves the room at once: 1000 line feeds ask for 1001 lines, and a short text for 256.
  Lines->SetLimit(std::max<int32_t>(256, int32_t(std::count(text, text + length, '\n')) + 1));
  size_t at = 0;
  std::string_view line;
  while (CutTextLine(all, at, line))
    if (!AddTextLine(line, *Lines, -1, true)) return false;
  // A final line end leaves an empty last line: the text is written back as it came.
  if ((all.empty() || EndsWithLineEnd(all)) && !AddTextLine("", *Lines, -1, false)) return false;
  AfterNewText();
  return true;
}

bool TUniEditor::SetLines(const std::vector<std::string>& lines) {
  ClearLines();
  Lines->SetLimit(std::max<int32_t>(256, int32_t(lines.size()) + 1));
  for (const std::string& line : lines)
    if (!AddTextLine(line, *Lines, -1, true)) return false;
  if (lines.empty() && !AddTextLine("", *Lines, -1, false)) return false;
  AfterNewText();
  return true;
}

void TUniEditor::AfterNewText() {
  commentAt_.assign(size_t(Lines->Count), 0);
  statesKnown_ = statesTentative_ = 1;
  changedTo_ = 0;
  RecountMaxLineLen();
  // Set directly because MoveCaret does nothing without a scroller; with a window the call below
  // also places the visible caret.
  CaretCol = CaretLine = TextCaretCol = TextCaretLine = 1;
  if (Window) {
    UpdateScroller();
    if (Scroller) Scroller->ScrollTo(0, 0);
    InvalidateRect(Window, nullptr, TRUE);
    MoveCaret(1, 1, 0, false, true);
  }
  SetModified(false, true);
}

//--- display lines and columns

void TUniEditor::BuildDisplayLine(int32_t line, TPosList* objects, unsigned char* out) {
  // The buffer must hold 256 bytes. Index 0 is no column; columns 1 to 255 are for the objects to
  // mark with kObjectCell, and the rest stay zero. The result depends on objects alone, not on the
  // line's text.
  memset(out, 0, 256);
  out[0] = 254;
  TPosList* list = objects ? objects : Objects;
  for (int32_t i = list->FirstReaching(line); i < list->Count; ++i) {
    TBlankObject* o = list->Object(i);
    if (o->Y > line) break;  // sorted by top line
    // FirstReaching goes by the tallest object, so a shorter one may end above this line.
    if (line >= o->Y + o->Height) continue;
    o->MaskLine(out, line, kObjectCell);
  }
}

// Walks the columns and counts those free of objects; columns past 255 count as free. With an
// object over columns 4 to 6, text column 3 stays 3 and text column 4 becomes 7.
int32_t TUniEditor::TextToDisplayCol(const unsigned char* dl, int32_t textCol) {
  int32_t col = 0, count = 0;
  while (count < textCol) {
    ++col;
    if (col <= 255 && dl[col] == kObjectCell) continue;
    ++count;
  }
  return col;
}

// The way back, from a display column to a text column. With an object over columns 4 to 6,
// display columns 4 to 7 all give text column 4, the first character after the object.
int32_t TUniEditor::DisplayToTextCol(const unsigned char* dl, int32_t displayCol) {
  int32_t count = 0;
  for (int32_t c = 1; c < displayCol; ++c)
    if (c > 255 || dl[c] != kObjectCell) ++count;
  return count + 1;
}

int32_t TUniEditor::LineDisplayLength(int32_t line, TPosList* objects) {
  TCStrObj* t = Lines->Line(line);
  if (!t) return 0;
  unsigned char dl[256];
  BuildDisplayLine(line, objects, dl);
  // This is the column just after the last character, where the caret stands at the line's end; an
  // empty line without objects gives 1.
  return TextToDisplayCol(dl, t->Length + 1);
}

void TUniEditor::RecountMaxLineLen() {
  int32_t m = 0;
  // The objects that cover the line, gathered going down: a line's display
  // line is built from them alone, not from the whole list.
  TPosList covering;
  int32_t next = 0;
  for (int32_t i = 1; i <= Lines->Count; ++i) {
    TCStrObj* t = Lines->Line(i);
    Lines->MaxLen = std::max(Lines->MaxLen, t->Length);
    if (!Objects->Count) {
      m = std::max(m, t->Length + 1);
      continue;
    }
    // Objects that ended above this line leave first, then those starting by it join. The list is
    // sorted by top line, so next only moves forward and each object is taken up once.
    for (int32_t k = covering.Count - 1; k >= 0; --k)
      if (covering.Object(k)->Y + covering.Object(k)->Height <= i) covering.AtDelete(k);
    for (; next < Objects->Count && Objects->Object(next)->Y <= i; ++next)
      if (Objects->Object(next)->Y + Objects->Object(next)->Height > i) covering.Insert(Objects->Object(next));
    m = std::max(m, LineDisplayLength(i, &covering));
  }
  // An object to the right of the text needs its columns too.
  for (int32_t i = 0; i < Objects->Count; ++i)
    if (Objects->Object(i)->OccupiesCells()) m = std::max(m, Objects->Object(i)->X + Objects->Object(i)->Width);
  MaxDisplayLen = m;
}

void TUniEditor::ExtendLinesToObjects(TBlankObject* object) {
  int32_t last = 0;
  if (object) last = object->Y + object->Height - 1;
  else
    for (int32_t i = 0; i < Objects->Count; ++i) last = std::max(last, Objects->Object(i)->Y + Objects->Object(i)->Height - 1);
  while (Lines->Count < last) {
    Lines->InsertAt(Lines->Count, TCStrObj::Create(""));
    // Count already includes the new line, so it is that line's number.
    LinesInserted(Lines->Count, 1);
  }
}

// The position counts from 1, and one past the last line appends. A count of 0 succeeds with
// nothing done; a bad position or a negative count is refused. Objects are not moved here, nor in
// RemoveLineAt.
bool TUniEditor::InsertLinesAt(int32_t at, const std::vector<std::string>* texts, int32_t count) {
  if (texts) count = int32_t(texts->size());
  if (at < 1 || at > Lines->Count + 1 || count < 1) return count == 0;
  if (Lines->Count + count > Lines->Limit) Lines->SetLimit(std::max(Lines->Limit * 2, Lines->Count + count));
  for (int32_t i = 0; i < count; ++i)
    if (!Lines->InsertAt(at - 1 + i, TCStrObj::Create(texts ? (*texts)[size_t(i)].c_str() : ""))) return false;
  LinesInserted(at, count);
  // The cached display line is known by its line number, which may now mean another line.
  DisplayLineOf = 0;
  return true;
}

bool TUniEditor::RemoveLineAt(int32_t at) {
  if (at < 1 || at > Lines->Count) return false;
  Lines->AtFree(at - 1);
  LinesRemoved(at, 1);
  DisplayLineOf = 0;
  return true;
}

// Where objects share a cell, the first in list order wins.
TBlankObject* TUniEditor::ObjectAtCell(int32_t col, int32_t line) {
  for (int32_t i = Objects->FirstReaching(line); i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    if (o->Y > line) break;
    if (o->ContainsPoint(col, line, nullptr)) return o;
  }
  return nullptr;
}

void TUniEditor::TrimLineEnd(int32_t line, bool keepBeforeCaret) {
  TCStrObj* t = Lines->Line(line);
  if (!t) return;
  int32_t n = t->Length;
  // Blanks left of the caret may be kept, so the caret does not end up beyond the text. With "ab"
  // and four blanks and the caret at text column 5, two blanks stay.
  int32_t keep = keepBeforeCaret && line == CaretLine ? std::min(n, TextCaretCol - 1) : 0;
  while (n > keep && t->Text[n - 1] == ' ') --n;
  if (n < t->Length) {
    t->DeleteText(n, t->Length - n);
    TextChanged(line);
  }
}

void TUniEditor::SetMode(uint8_t mode) {
  PreviousMode = Mode;
  Mode = mode;
}

void TUniEditor::SwapMode() { std::swap(Mode, PreviousMode); }

bool TUniEditor::BeepIfAllowed() {
  if (!BeepOnRefusal) return false;
  ++Beeps;
  MessageBeep(0);
  return true;
}

void TUniEditor::SetModified(bool value, bool refresh) {
  Modified = value;
  if (refresh && FrameStatus && Parent) UpdateWindowNow(Parent);
}

bool TUniEditor::IsLineFull(int32_t col) {
  if (!PageLimit) return false;
  // The display length is one past the last column used, hence the 1 taken off; insert mode counts
  // the character to come. For column 80 a line with 79 used columns is full when inserting, one
  // with 80 when overwriting.
  int32_t len = LineDisplayLength(CaretLine, nullptr) - 1 + (InsertMode ? 1 : 0);
  return len >= col || CaretCol == col;
}

//--- caret placement

void TUniEditor::GotoPos(int32_t col, int32_t line, int entry, bool absolute) {
  MoveCaret(col, line, entry, absolute, true);
}

void TUniEditor::GotoTextPos(int32_t textCol, int32_t line, int entry, bool absolute) {
  unsigned char dl[256];
  // Only the display line needs a valid number here; MoveCaret gets the original one, limits it
  // and beeps.
  BuildDisplayLine(std::clamp(line, 1, LineCount()), nullptr, dl);
  GotoPos(TextToDisplayCol(dl, textCol), line, entry, absolute);
}

// The limits come first, then the line's padding, the caret fields, scrolling, the system caret,
// the block and last the object under the caret. Later steps read what earlier ones set, so the
// order matters.
void TUniEditor::MoveCaret(int32_t col, int32_t line, int entry, bool absolute, bool scroll) {
  if (!Scroller) return;
  // With the page limit on, -1 asks for the last column or line of the page and does not beep,
  // unlike a value that is too large.
  if (PageLimit) {
    int32_t w = Scroller->XPage + 1, h = Scroller->YPage + 1;
    if (col > w || col == -1) {
      if (col != -1) BeepIfAllowed();
      col = w;
    }
    if (line > h || line == -1) {
      if (line != -1) BeepIfAllowed();
      line = h;
    }
  }
  if (line < 1) line = 1, BeepIfAllowed();
  if (line > LineCount()) line = LineCount(), BeepIfAllowed();
  if (col < 1) col = 1, BeepIfAllowed();
  if (col > kEditorMaxColumn) col = kEditorMaxColumn;
  if (StopAtLineEnd) col = std::min(col, std::max(1, LineDisplayLength(line, nullptr)));
  // The display line is kept between moves on one line. Code that moves lines or objects must set
  // DisplayLineOf to 0, or columns are converted with an outdated mask.
  if (DisplayLineOf != line) {
    BuildDisplayLine(line, nullptr, DisplayLine);
    DisplayLineOf = line;
  }
  int32_t textCol = DisplayToTextCol(DisplayLine, col);
  TCStrObj* t = Lines->Line(line);
  // With 3 characters, no objects and column 8, four blanks bring the length to 7 and the caret
  // stands right after them. Over an object no blanks are added.
  if (textCol > t->Length + 1 && DisplayLine[col] != kObjectCell) {
    // The caret never stands in virtual space: the line gets the blanks.
    t->InsertText(t->Length, std::string(size_t(textCol - 1 - t->Length), ' ').c_str(), true);
    MaxDisplayLen = std::max(MaxDisplayLen, std::min(col, kEditorMaxColumn + 1));
    TextChanged(line);
  }
  CaretCol = col;
  CaretLine = line;
  TextCaretCol = textCol;
  TextCaretLine = line;
  // Comes before TextToClient, since scrolling changes where the cell lies in the window.
  if (scroll) ScrollCaretIntoView(absolute);
  int32_t x = col, y = line;
  TextToClient(x, y);
  SetCaretPos(x, y);
  if (Mode == kModeBlock && Block->Shown && !Block->MouseSelecting) Block->ExtendTo(col, line);
  // Entering comes last, when the caret fields are already right. Moving within the current object
  // does not enter it again.
  if (!TextOnly && DisplayLine[col] == kObjectCell)
    if (TBlankObject* o = ObjectAtCell(col, line); o && o != CurrentObject) EnterObject(col, line, nullptr, entry, true);
  // Hands the flag back unchanged, so blanks added above do not mark the text as modified.
  SetModified(Modified, scroll);
}

//--- edits

void TUniEditor::TypeChar(uint8_t c) {
  TCStrObj* t = CaretLineText();
  // Tested before anything is changed, so a full line stays as it was.
  if (WidensLine(t, c) && IsLineFull(Scroller ? Scroller->XPage + 1 : kEditorMaxColumn)) {
    BeepIfAllowed();
    return;
  }
  int32_t before = t->Length;
  if (!InsertChar(t, c)) return;
  Lines->MaxLen = std::max(Lines->MaxLen, t->Length);
  MaxDisplayLen = std::max(MaxDisplayLen, std::min(LineDisplayLength(CaretLine, nullptr), kEditorMaxColumn + 1));
  TextChanged(CaretLine);
  // Repaints up to the longer of the old and new lengths, which covers cells the text no longer
  // fills.
  RepaintLine(CaretLine, -1, std::max(before, t->Length) + 1);
  UpdateScroller();
  SetModified(true, false);
  GotoPos(CaretCol + 1, CaretLine, 0, false);
}

bool TUniEditor::InsertChar(TCStrObj* line, uint8_t c) {
  int32_t pos = TextCaretCol - 1;
  // AcceptLine judges a copy that already has the character, before the real line is touched.
  // Typing X at the second place of "abc" shows it "aXbc" when inserting and "aXc" when
  // overwriting. Its line index counts from 0.
  std::string copy(line->Text, size_t(line->Length));
  if (!InsertMode && pos < int32_t(copy.size())) copy.erase(size_t(pos), 1);
  copy.insert(std::min<size_t>(size_t(pos), copy.size()), 1, char(c));
  if (!AcceptLine(copy.c_str(), CaretLine - 1)) return false;
  char s[2] = {char(c), 0};
  line->InsertText(pos, s, InsertMode != 0);
  return true;
}

void TUniEditor::InsertTab() {
  // Tab stops are at columns 1, 9, 17 and so on: from column 6 it takes 3 blanks, from column 9 it
  // takes 8. The blanks are inserted even in overwrite mode, and a read-only text only has its
  // caret moved.
  int32_t n = 8 - (CaretCol - 1) % 8;
  if (!ReadOnly) {
    TCStrObj* t = CaretLineText();
    t->InsertText(TextCaretCol - 1, std::string(size_t(n), ' ').c_str(), true);
    MaxDisplayLen = std::max(MaxDisplayLen, std::min(LineDisplayLength(CaretLine, nullptr), kEditorMaxColumn + 1));
    TextChanged(CaretLine);
    RepaintLine(CaretLine, -1, t->Length + 1);
    SetModified(true, false);
  }
  GotoPos(CaretCol + n, CaretLine, 0, false);
}

void TUniEditor::SplitLine() {
  if (ReadOnly) return;
  if (CaretLine > kEditorLastEnterLine) return;
  if (NoLinesBeyondPage && Scroller && Scroller->YPage + 1 < LineCount() + 1) {
    BeepIfAllowed();
    return;
  }
  TCStrObj* t = CaretLineText();
  // The text column can lie beyond the line's end, as over an object; the new line is then empty.
  int32_t pos = std::min(TextCaretCol - 1, t->Length);
  char* rest = t->SubText(pos, t->Length - pos);
  TCStrObj* added = TCStrObj::Create(rest ? rest : "");
  CStrDispose(rest);
  // Nothing has been cut yet, so the line stays whole if the new one cannot be made.
  if (!added) return;
  t->DeleteText(pos, t->Length - pos);
  // The index counts from 0, so CaretLine is the place right below the caret's line.
  Lines->InsertAt(CaretLine, added);
  LinesInserted(CaretLine + 1, 1);
  TextChanged(CaretLine);
  ShiftObjects(1, CaretLine + 1, 0, 1, 0, 0, 0);
  ShiftObjects(CaretCol, CaretLine, 1, 1, 0, CaretLine, 0);
  // Lines and objects have moved, so the cached mask must be rebuilt when GotoPos converts the
  // column.
  DisplayLineOf = 0;
  RepaintLine(CaretLine, 0, -1);
  UpdateScroller();
  SetModified(true, false);
  GotoPos(1, CaretLine + 1, 0, false);
}

void TUniEditor::Backspace() {
  if (ReadOnly) return;
  if (TextCaretCol < 2) {
    if (CaretLine == 1) {
      BeepIfAllowed();
      return;
    }
    int32_t prev = CaretLine - 1;
    // The joined text then follows the last visible character of the line above.
    TrimLineEnd(prev, false);
    TCStrObj* p = Lines->Line(prev);
    TCStrObj* t = CaretLineText();
    int32_t oldLen = p->Length;
    // Must come before AtFree, which frees the line that t points to.
    p->InsertText(p->Length, t->Text, true);
    Lines->AtFree(CaretLine - 1);
    LinesRemoved(CaretLine, 1);
    TextChanged(prev);
    Lines->MaxLen = std::max(Lines->MaxLen, p->Length);
    ShiftObjects(CaretCol, CaretLine, 1, -1, 0, CaretLine, 0);
    ShiftObjects(1, CaretLine, 0, -1, 0, 0, 0);
    DisplayLineOf = 0;
    SetModified(true, false);
    unsigned char dl[256];
    BuildDisplayLine(prev, nullptr, dl);
    // Puts the caret at the joint: when "abc" takes in "def", the old length 3 gives text column
    // 4, the "d". The display line is built after the objects have moved.
    GotoPos(TextToDisplayCol(dl, oldLen + 1), prev, 0, false);
    UpdateScroller();
    RepaintLine(prev, 0, -1);
    return;
  }
  TCStrObj* t = CaretLineText();
  int32_t oldLen = t->Length;
  // The caret moves first and updates TextCaretCol, so the deletion takes the character it lands
  // on: from text column 4 it goes to 3 and index 2 is removed.
  GotoPos(CaretCol - 1, CaretLine, 0, false);
  t->DeleteText(TextCaretCol - 1, 1);
  TextChanged(CaretLine);
  RepaintLine(CaretLine, -1, oldLen + 1);
  SetModified(true, false);
}

void TUniEditor::DeleteAtCaret() {
  if (ReadOnly) return;
  // Trailing blanks after the caret go, so Delete there joins the next line instead of eating
  // blanks one by one. Those before the caret stay and keep the joint at its column.
  TrimLineEnd(CaretLine, true);
  TCStrObj* t = CaretLineText();
  if (TextCaretCol <= t->Length) {
    int32_t oldLen = t->Length;
    t->DeleteText(TextCaretCol - 1, 1);
    TextChanged(CaretLine);
    RepaintLine(CaretLine, -1, oldLen + 1);
    SetModified(true, false);
    return;
  }
  TCStrObj* next = Lines->Line(CaretLine + 1);
  if (!next) {
    BeepIfAllowed();
    return;
  }
  // A line on which an object starts is not joined to the one above; the key then does nothing.
  for (int32_t i = 0; i < Objects->Count; ++i)
    if (Objects->Object(i)->Y == CaretLine + 1) return;
  t->InsertText(t->Length, next->Text, true);
  // Index CaretLine is the next line, whose text has just been taken over.
  Lines->AtFree(CaretLine);
  LinesRemoved(CaretLine + 1, 1);
  TextChanged(CaretLine);
  Lines->MaxLen = std::max(Lines->MaxLen, t->Length);
  MaxDisplayLen = std::max(MaxDisplayLen, std::min(LineDisplayLength(CaretLine, nullptr), kEditorMaxColumn + 1));
  ShiftObjects(CaretCol, CaretLine + 1, 1, -1, 0, CaretLine + 1, 0);
  ShiftObjects(1, CaretLine + 1, 0, -1, 0, 0, 0);
  DisplayLineOf = 0;
  UpdateScroller();
  SetModified(true, false);
  RepaintLine(CaretLine, 0, -1);
}

void TUniEditor::DeleteCaretLine() {
  if (ReadOnly || CurrentObject) return;
  // A single empty line cannot be removed, as the text keeps at least one.
  if (LineCount() <= 1 && CaretLineText()->Length == 0) return;
  int32_t line = CaretLine, count = LineCount();
  Lines->AtFree(line - 1);
  LinesRemoved(line, 1);
  // Normalize adds an empty line if none is left.
  if (Lines->Count <= 1) {
    Normalize();
  } else if (line >= count - 1) {
    BeepIfAllowed();
    Lines->InsertAt(Lines->Count, TCStrObj::Create(""));
    LinesInserted(Lines->Count, 1);
    if (line == count) --line;
  }
  TextChanged(std::min(line, LineCount()));
  if (!TextOnly) ShiftObjects(1, line + 1, 0, -1, 0, 0, 0);
  DisplayLineOf = 0;
  SetModified(true, false);
  RepaintLine(std::min(line, LineCount()), 0, -1);
  GotoPos(1, line, 0, false);
}

void TUniEditor::KeyEnd() {
  // Trimming first makes End stop after the last visible character, so from within trailing blanks
  // the caret moves left.
  TrimLineEnd(CaretLine, false);
  unsigned char dl[256];
  BuildDisplayLine(CaretLine, nullptr, dl);
  GotoPos(TextToDisplayCol(dl, CaretLineText()->Length + 1), CaretLine, 0, false);
}


void TUniEditor::WordMove(bool right) {
  TCStrObj* t = CaretLineText();
  // Windows-1251 letters lie above 127 and would be negative as plain char.
  const auto* s = reinterpret_cast<const unsigned char*>(t->Text);
  int32_t n = t->Length, p = TextCaretCol - 1;  // 0-based
  int32_t start = p;
  // To the right it leaves the current word and then the gap, to the left the gap and then the
  // word. In "one two" column 1 leads to 5, and 5 back to 1. The move stays within the line and
  // beeps when there is nowhere to go.
  if (right) {
    while (p < n && IsEditorWordChar(s[p])) ++p;
    while (p < n && !IsEditorWordChar(s[p])) ++p;
  } else {
    p = std::min(p, n);
    while (p > 0 && !IsEditorWordChar(s[p - 1])) --p;
    while (p > 0 && IsEditorWordChar(s[p - 1])) --p;
  }
  if (p == start) {
    BeepIfAllowed();
    return;
  }
  GotoTextPos(p + 1, CaretLine, 0, false);
}

//--- the colouring's line states

void TUniEditor::TextChanged(int32_t line) {
  if (line < 1) line = 1;
  if (line < statesKnown_) {
    statesTentative_ = std::max(statesTentative_, statesKnown_);
    statesKnown_ = line;
  }
  changedTo_ = std::max(changedTo_, line);
}

void TUniEditor::LinesInserted(int32_t at, int32_t count) {
  // Call this after the lines are in the list. The line above the new ones now leads into
  // different text, so the states count as known only up to it.
  TextChanged(at - 1);
  at = std::clamp(at, 1, int32_t(commentAt_.size()) + 1);
  // The zeros only hold the place until LineStartsInComment works them out.
  commentAt_.insert(commentAt_.begin() + (at - 1), size_t(count), 0);
  if (statesTentative_ >= at) statesTentative_ += count;
  if (changedTo_ >= at) changedTo_ += count;
  // New lines count as changed, so old states are not taken over among them. With 100 states
  // known, 2 lines inserted at 50 leave 49 known, 101 and beyond shifted, 102 tentative and 51 as
  // the last changed line.
  changedTo_ = std::max(changedTo_, at + count - 1);
}

void TUniEditor::LinesRemoved(int32_t at, int32_t count) {
  if (at < 1 || at > int32_t(commentAt_.size())) return;
  TextChanged(at - 1);
  // Keeps the range within the states that exist, as a larger count would erase past the end.
  count = std::min<int32_t>(count, int32_t(commentAt_.size()) - at + 1);
  commentAt_.erase(commentAt_.begin() + (at - 1), commentAt_.begin() + (at - 1 + count));
  // A mark behind the removed lines moves up with its line; one among them falls to the first
  // removed place. Removing 3 lines at 50 turns 100 into 97 and 51 into 50.
  if (statesTentative_ >= at + count) statesTentative_ -= count;
  else if (statesTentative_ >= at) statesTentative_ = at;
  if (changedTo_ >= at + count) changedTo_ -= count;
  else if (changedTo_ >= at) changedTo_ = at;
}

bool TUniEditor::LineStartsInComment(int32_t line) {
  if (line < 1 || line > LineCount()) return false;
  if (int32_t(commentAt_.size()) != LineCount()) {  // a descendant changed the lines itself
    commentAt_.assign(size_t(LineCount()), 0);
    statesKnown_ = statesTentative_ = 1;
  }
  commentAt_[0] = 0;
  while (statesKnown_ < line) {
    int32_t j = statesKnown_;  // its start state is right; the next one's follows
    TCStrObj* t = Lines->Line(j);
    bool inComment = commentAt_[size_t(j - 1)] != 0;
    uint8_t cats[255];
    // The call leaves in inComment the state at the line's end, which is the next line's start
    // state. At most 255 characters are read, as many as cats holds.
    TextCategories(t->Text, std::min(t->Length, 255), uint16_t(HighlightFlags), inComment, cats);
    // Read before it is overwritten, to tell whether the state has changed.
    uint8_t old = commentAt_[size_t(j)];
    commentAt_[size_t(j)] = inComment;
    statesKnown_ = j + 1;
    // Past the changed lines a state that came out as before leaves the rest as it was.
    if (j >= changedTo_ && old == commentAt_[size_t(j)] && statesKnown_ < statesTentative_)
      statesKnown_ = statesTentative_;
  }
  // No change is pending any more; a mark left standing would hold back the shortcut after a later
  // edit higher up.
  if (statesKnown_ >= statesTentative_) changedTo_ = 0;
  return commentAt_[size_t(line - 1)] != 0;
}
