// The list view on the dialog grid.
#include "winframe/TUiListView.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"

// Wraps the system list view so that a dialog can exchange its selected row as a 16-bit word.
// Construct registers the control class and places the view, AfterCreate turns the title chain
// into columns, and InsertItem and SetItemText fill the cells. Their texts pass through NoteText
// first, which remembers what a column has held and sets its alignment. The title chain is kept
// until Destruct, because AutoSizeColumns measures the titles again.
TUiListView::TUiListView(TUiDialog* parent, const RECT& r, TStrNode* columns)
    : TUiControl(parent, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top), Columns(columns) {
  Style |= WS_BORDER | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  if (Columns) Style |= LVS_REPORT | LVS_NOSORTHEADER;
  EnableExchange();
}

TUiListView* TUiListView::Construct(TUiDialog* parent, int column, int row, int widthChars, int heightLines,
                                    TStrNode* columns) {
  if (!parent) {
    ListFreeAll(columns);
    return nullptr;
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  // The window class must be registered before the view's window can be created.
  InitCommonControlsEx(&icc);
  return new TUiListView(parent, parent->CellRect(column, row, widthChars, heightLines, false), columns);
}

void TUiListView::Destruct() {
  ListFreeAll(Columns);
  TUiControl::Destruct();
}

const char* TUiListView::ClassName() { return WC_LISTVIEWA; }

void TUiListView::AfterCreate() {
  TUiControl::AfterCreate();
  if (!Columns) return;
  SendMessageA(Window, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  int i = 0;
  for (TListNode* n = Columns; n; n = n->Next, ++i) {
    PStr title;
    PStrFromHeap(static_cast<TStrNode*>(n)->Text, title);
    std::string text(title.View());
    LVCOLUMNA col{};
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    col.fmt = LVCFMT_LEFT;
    // A provisional width, until AutoSizeColumns measures the contents.
    col.cx = 100;
    col.pszText = text.data();
    SendMessageA(Window, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
  }
}

uint16_t TUiListView::ExchangeData(void* buffer, uint16_t direction) {
  return trw::ExchangeWord(this, buffer, direction);
}

// The cast restores the sign: the word 0xFFFF becomes -1, the value GetData sends for no
// selection.
void TUiListView::SetData(uint16_t index) { SelectIndex(int16_t(index)); }
uint16_t TUiListView::GetData() { return uint16_t(SelectedIndex()); }

// The column follows its texts: right-aligned while all of them are numbers.
void TUiListView::NoteText(int column, const char* text) {
  // Empty cells say nothing about a column and leave its alignment alone.
  if (!Window || !Columns || column < 0 || !text || !*text) return;
  if (size_t(column) >= kinds_.size()) kinds_.resize(column + 1, Kind::Empty);
  Kind was = kinds_[column];
  // One text that is not a number settles the column until DeleteAllItems: "12" aligns it right,
  // "abc" then turns it left, and a later "7" changes nothing.
  if (was == Kind::Texts) return;
  kinds_[column] = trw::LooksLikeNumber(text) ? Kind::Numbers : Kind::Texts;
  if (kinds_[column] == was) return;
  LVCOLUMNA col{};
  col.mask = LVCF_FMT;
  col.fmt = kinds_[column] == Kind::Numbers ? LVCFMT_RIGHT : LVCFMT_LEFT;
  SendMessageA(Window, LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&col));
}

bool TUiListView::IsColumnRightAligned(int column) {
  LVCOLUMNA col{};
  col.mask = LVCF_FMT;
  // Asks the control, not kinds_, so the answer still holds after DeleteAllItems has cleared the
  // memory.
  return Window && SendMessageA(Window, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&col)) &&
         (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT;
}

int TUiListView::InsertItem(int index, const char* text) {
  if (!Window) return -1;
  NoteText(0, text);
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text ? text : "");
  // Answers the index the item really got, or -1 on failure.
  return int(SendMessageA(Window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void TUiListView::SetItemText(int item, int column, const char* text) {
  if (!Window) return;
  NoteText(column, text);
  LVITEMA lv{};
  lv.iSubItem = column;
  lv.pszText = const_cast<char*>(text ? text : "");
  // The row must exist already; this message sets cells and adds no items.
  SendMessageA(Window, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
}

int TUiListView::SelectedCount() { return Window ? int(SendMessageA(Window, LVM_GETSELECTEDCOUNT, 0, 0)) : 0; }

void TUiListView::DeleteAllItems() {
  if (!Window) return;
  SendMessageA(Window, LVM_DELETEALLITEMS, 0, 0);
  kinds_.clear();  // the columns keep their alignment until new texts tell otherwise
}

void TUiListView::AutoSizeColumns() {
  if (!Window) return;
  // As wide as the widest text or the title, whichever is wider: the
  // header's own measure leaves a title cut short.
  int i = 0;
  for (TListNode* n = Columns; n; n = n->Next, ++i) {
    PStr title;
    PStrFromHeap(static_cast<TStrNode*>(n)->Text, title);
    std::string text(title.View());
    // LVSCW_AUTOSIZE measures the item texts without the title. The result is read back and
    // compared with the title plus 16 pixels of margin: texts of 40 and a title of 50 give 66.
    SendMessageA(Window, LVM_SETCOLUMNWIDTH, i, LVSCW_AUTOSIZE);
    LRESULT texts = SendMessageA(Window, LVM_GETCOLUMNWIDTH, i, 0);
    LRESULT head = SendMessageA(Window, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())) + 16;
    SendMessageA(Window, LVM_SETCOLUMNWIDTH, i, std::max(texts, head));
  }
}

int TUiListView::SelectedIndex() {
  // Searching from -1 includes the first row; the single-selection style allows one hit at most.
  return Window ? int(SendMessageA(Window, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
}

void TUiListView::SelectIndex(int index) {
  if (!Window) return;
  LVITEMA item{};
  // The mask names the bits to change. The focus goes along with the selection, so the arrow keys
  // continue from this row.
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(Window, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}
