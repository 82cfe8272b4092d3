// Combo boxes and the list box on the dialog grid.
#include "winframe/TUiComboBox.h"

#include <algorithm>

#include "core/Text1251.h"
#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiListBox.h"

//--- geometry

// Sizes the control from its item texts: the text width in characters and the
// window's rectangle with its list part.
static void PlaceListControl(TUiComboBox* c, TUiDialog* d, int column, int row,
                             const TUiComboBox::TShape& shape) {
  // Characters set the width on the grid and pixels the real width of the texts; both are
  // gathered, since a proportional font can make either the larger.
  int chars = std::max(shape.minWidth, 0), xMax = 0, yMax = 0, n = 0;
  for (TListNode* node = c->ItemChain; node; node = node->Next, ++n) {
    PStr text;
    PStrFromHeap(static_cast<TStrNode*>(node)->Text, text);
    chars = std::max(chars, text.Len());
    std::string s(text.View());
    SIZE size = d->TextExtent(s.c_str());
    xMax = std::max<int>(xMax, size.cx);
    yMax = std::max<int>(yMax, size.cy);
  }
  // With no measured text, the height of a digit stands for a line.
  if (yMax == 0) yMax = d->TextExtent("0").cy;
  int w = d->CharWidth, scroll = GetSystemMetrics(SM_CXVSCROLL);
  int pixels, listPart;
  if (shape.dropDown) {
    pixels = xMax + w + scroll;
    // A drop-down's window height includes its open list: at most 15 items plus one spare line.
    // With 16-pixel lines, 3 items give 64 and 40 items give 256.
    listPart = (std::min(n, 15) + 1) * yMax;
  } else {
    pixels = xMax + 2 * w;
    bool given = shape.visibleCount > 0;
    // Room for a scroll bar is added when items will not all fit: a given count below n, or 16
    // items and more. A count of 5 for 8 items gives five lines and the extra width.
    if ((given && shape.visibleCount < n) || n >= 16) pixels += scroll;
    listPart = std::min(given ? shape.visibleCount : n, 15) * yMax;
  }
  c->TextWidth = chars;
  RECT cell = d->CellRect(column, row, chars + 1, 1, false);
  c->X = cell.left;
  c->Y = cell.top;
  // The wider of the grid cell with a scroll bar and the measured texts wins. For a cell from 10
  // to 90, a scroll bar of 17 and 120 pixels, the right edge is max(107, 130), so W is 120.
  c->W = std::max<int>(cell.right + scroll, cell.left + pixels) - cell.left;
  c->H = cell.bottom - cell.top + listPart;
}

//--- TUiComboBox

TUiComboBox::TUiComboBox(TUiDialog* parent, int column, int row, TStrNode* items, const TShape& shape)
    : TUiControl(parent, -1, "", 0, 0, 0, 0), ItemChain(items) {
  Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | shape.variantStyle;
  // Measuring walks ItemChain, so it has to happen while the chain still holds the items, before
  // the window takes them.
  PlaceListControl(this, parent, column, row, shape);
  EnableExchange();
}

TUiComboBox* TUiComboBox::Construct(TUiDialog* parent, int column, int row, int visibleCount, int minWidth,
                                    TStrNode* items, bool dropDown) {
  if (!parent) {
    ListFreeAll(items);
    return nullptr;
  }
  // The drop-down form accepts list items alone; the simple form keeps its list open under an edit
  // field.
  DWORD variant = dropDown ? CBS_DROPDOWNLIST | CBS_AUTOHSCROLL : CBS_SIMPLE | CBS_AUTOHSCROLL;
  return new TUiComboBox(parent, column, row, items, {visibleCount, minWidth, dropDown, variant});
}

TUiComboBox* TUiComboBox::ConstructDropList(TUiDialog* parent, int column, int row, TStrNode* items) {
  return Construct(parent, column, row, 0, 3, items, true);
}

TUiEditableCombo* TUiComboBox::ConstructEditable(TUiDialog* parent, int column, int row, int textLength,
                                                 TStrNode* items, const char* initialText) {
  if (!parent) {
    ListFreeAll(items);
    return nullptr;
  }
  return new TUiEditableCombo(parent, column, row, textLength, items, initialText);
}

TUiLeadCombo* TUiComboBox::ConstructWithLead(TUiDialog* parent, int column, int row, TStrNode* items,
                                             const char* leadText) {
  if (!parent) {
    ListFreeAll(items);
    return nullptr;
  }
  // The new node goes in front of the given items, which makes the lead text index 0 and moves the
  // caller's items up by one.
  TStrNode* lead = NewStrNode(PStr(leadText ? leadText : ""), items);
  if (!lead) {
    // Without the lead node the given items have no holder, so they are freed here.
    ListFreeAll(items);
    return nullptr;
  }
  return new TUiLeadCombo(parent, column, row, lead);
}

TUiComboBox* TUiComboBox::ConstructPeriodKinds(TUiDialog* parent, int column, int row) {
  static const char* const kKinds[] = {"Операция"_ru, "День"_ru,  "Пять дней"_ru, "Неделя"_ru,
                                       "Декада"_ru,   "Месяц"_ru, "Квартал"_ru,   "Год"_ru};
  TStrNode* items = nullptr;
  // Each node is put before the chain built so far, so counting down from 7 leaves "Операция"
  // first, with index 0, and "Год" last, with 7.
  for (int i = 7; i >= 0; --i) {
    TStrNode* node = NewStrNode(PStr(kKinds[i]), items);
    if (!node) {
      // Frees the nodes made so far; no control exists yet to own them.
      ListFreeAll(items);
      return nullptr;
    }
    items = node;
  }
  return ConstructDropList(parent, column, row, items);
}

void TUiComboBox::Destruct() {
  // Covers a control destroyed before its window was made, when the chain still holds the texts.
  ListFreeAll(ItemChain);
  TUiControl::Destruct();
}

const char* TUiComboBox::ClassName() { return "COMBOBOX"; }

// The items go in until one is refused; the rest are dropped with the chain.
void TUiComboBox::AfterCreate() {
  TUiControl::AfterCreate();
  // TakeTexts copies the texts and frees the chain, so stopping early leaks no nodes.
  for (const std::string& text : trw::TakeTexts(ItemChain))
    if (!AddString(text.c_str())) break;
  AfterFill();
}

void TUiComboBox::AfterFill() { SendMessageA(Window, CB_SETEXTENDEDUI, TRUE, 0); }

bool TUiComboBox::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_KEYDOWN) {
    HandleKeyDown(m);
    return true;
  }
  return TUiControl::Dispatch(m);
}

uint16_t TUiComboBox::ExchangeData(void* buffer, uint16_t direction) {
  return trw::ExchangeWord(this, buffer, direction);
}

uint16_t TUiComboBox::DataSize() { return 2; }
// SetData and GetData ask these two methods for their messages, so the list box reuses both by
// overriding them.
UINT TUiComboBox::SelectMessage() { return CB_SETCURSEL; }
UINT TUiComboBox::QueryMessage() { return CB_GETCURSEL; }

void TUiComboBox::SetData(uint16_t index) {
  // The index is not remembered: set before the window exists, it has no effect.
  if (Window) SendMessageA(Window, SelectMessage(), index, 0);
}

uint16_t TUiComboBox::GetData() {
  LRESULT r = Window ? SendMessageA(Window, QueryMessage(), 0, 0) : -1;
  // CB_ERR and LB_ERR are negative, and a missing window counts as -1, so "no selection" reads the
  // same as the first item.
  return r < 0 ? 0 : uint16_t(r);
}

bool TUiComboBox::AddString(const char* text) {
  LRESULT r = SendMessageA(Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  return r != CB_ERR && r != CB_ERRSPACE;
}

// Arrows are not offered to the dialog, as the combo needs them to move its selection.
void TUiComboBox::HandleKeyDown(TUiMessage& m) { trw::OfferKeyToDialog(this, m, false); }

//--- TUiEditableCombo

TUiEditableCombo::TUiEditableCombo(TUiDialog* parent, int column, int row, int textLength, TStrNode* items,
                                   const char* initialText)
    : TUiComboBox(parent, column, row, items, {0, 3, true, CBS_DROPDOWN | CBS_AUTOHSCROLL}),
      TextLength(std::clamp(textLength, 0, 255)), InitialText(initialText ? initialText : "") {}

// The base step is not called, so the extended keyboard interface stays off here; typing is
// limited to the length that fits the exchange buffer.
void TUiEditableCombo::AfterFill() { SendMessageA(Window, CB_LIMITTEXT, TextLength, 0); }

// The first focus picks the item that begins with the initial text while the
// field is still empty.
bool TUiEditableCombo::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_SETFOCUS && FirstFocus) {
    // Cleared before the search, so it is tried once even if no item matches.
    FirstFocus = 0;
    // Text already in the field, for instance from a data exchange, wins over the initial text.
    if (!InitialText.empty() && GetWindowTextLengthA(Window) == 0)
      SendMessageA(Window, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(InitialText.c_str()));
  }
  if (!m.Route && m.Msg == WM_KEYDOWN) return TUiControl::Dispatch(m);  // no paging keys of its own
  return TUiComboBox::Dispatch(m);
}

// One length byte plus the text: a length of 20 needs 21 bytes. TextLength is clamped to 255, the
// most a length byte can hold.
uint16_t TUiEditableCombo::DataSize() { return uint16_t(TextLength + 1); }

std::string TUiEditableCombo::GetText() {
  std::string text(TextLength + 1, '\0');
  // The size passed counts the terminating zero, hence the extra character; resize then cuts the
  // string to what was copied.
  int n = Window ? GetWindowTextA(Window, text.data(), TextLength + 1) : 0;
  text.resize(std::max(n, 0));
  return text;
}

void TUiEditableCombo::SetText(const std::string& text) {
  // CB_LIMITTEXT restrains typing but not text set by a program, so the cut is made here.
  if (Window) SetWindowTextA(Window, text.substr(0, TextLength).c_str());
}

uint16_t TUiEditableCombo::ExchangeData(void* buffer, uint16_t direction) {
  if (direction == UiExchangeRead) trw::TextToBuffer(GetText(), buffer, DataSize());
  if (direction == UiExchangeWrite) SetText(trw::TextFromBuffer(buffer, DataSize()));
  // The size is returned for every direction, so a call that neither reads nor writes just asks
  // for it.
  return DataSize();
}

//--- TUiLeadCombo

TUiLeadCombo::TUiLeadCombo(TUiDialog* parent, int column, int row, TStrNode* items)
    : TUiComboBox(parent, column, row, items, {0, 3, true, CBS_DROPDOWNLIST | CBS_AUTOHSCROLL}) {
  ExcludeFromExchange();
}

void TUiLeadCombo::AfterFill() {
  TUiComboBox::AfterFill();
  // Index 0 is the lead text, which ConstructWithLead put in front.
  SendMessageA(Window, CB_SETCURSEL, 0, 0);
}

//--- TUiListBox

TUiListBox::TUiListBox(TUiDialog* parent, int column, int row, int visibleCount, TStrNode* items)
    : TUiComboBox(parent, column, row, items, {visibleCount, 3, false, LBS_NOTIFY | LBS_HASSTRINGS}) {}

TUiListBox* TUiListBox::Construct(TUiDialog* parent, int column, int row, int visibleCount, TStrNode* items) {
  if (!parent) {
    ListFreeAll(items);
    return nullptr;
  }
  return new TUiListBox(parent, column, row, visibleCount, items);
}

const char* TUiListBox::ClassName() { return "LISTBOX"; }
UINT TUiListBox::SelectMessage() { return LB_SETCURSEL; }
UINT TUiListBox::QueryMessage() { return LB_GETCURSEL; }
// The base method sends a combo box message, which has no place in a list box.
void TUiListBox::AfterFill() {}
// Paging keys stay with the list box, which scrolls by them.
void TUiListBox::HandleKeyDown(TUiMessage& m) { DefaultProc(m); }

// List boxes have their own add message and error codes, so the combo version cannot serve; false
// stops the filling in AfterCreate.
bool TUiListBox::AddString(const char* text) {
  LRESULT r = SendMessageA(Window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  return r != LB_ERR && r != LB_ERRSPACE;
}
