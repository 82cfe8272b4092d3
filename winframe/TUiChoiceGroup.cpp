// Check-box and radio groups on the dialog grid, their items, and the helpers
// every grid control shares.
#include "winframe/TUiChoiceGroup.h"

#include <algorithm>

#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"

//--- shared helpers

namespace trw {

// Builds a framed group of check boxes or radio buttons from a chain of texts, and holds helpers
// for grid controls. Build measures the captions, sizes the frame, then lets the variant's
// MakeItem create each item. The items are children of the dialog, so the group itself passes
// enabling, showing and moving on to them. SetData and GetData translate between the item checks
// and one 16-bit value.
TUiDialog* GridDialog(TUiObject* parent) { return dynamic_cast<TUiDialog*>(parent); }

std::vector<std::string> TakeTexts(TStrNode*& items) {
  std::vector<std::string> texts;
  for (TListNode* n = items; n; n = n->Next) {
    PStr text;
    // Each text is copied into its own string, because the nodes are freed below.
    PStrFromHeap(static_cast<TStrNode*>(n)->Text, text);
    texts.emplace_back(text.View());
  }
  ListFreeAll(items);
  return texts;
}

// The parent window gets the paging keys first, and the arrows too if asked; an answer of 0 means
// it used the key. Otherwise, or without a parent, the control handles it by default. VK_LEFT to
// VK_DOWN are four consecutive codes.
void OfferKeyToDialog(TUiObject* control, TUiMessage& m, bool withArrows) {
  bool offered = m.WParam == VK_PRIOR || m.WParam == VK_NEXT ||
                 (withArrows && m.WParam >= VK_LEFT && m.WParam <= VK_DOWN);
  HWND dialog = control->Window ? GetParent(control->Window) : nullptr;
  if (offered && dialog && SendMessageA(dialog, WM_KEYDOWN, m.WParam, m.LParam) == 0)
    m.Result = 0;
  else
    control->DefaultProc(m);
}

// Writes a length byte and then the text, without a terminator; size counts the whole buffer. With
// size 4, "abcdef" is stored as 3, 'a', 'b', 'c'. Size 0 writes nothing.
void TextToBuffer(const std::string& text, void* buffer, uint16_t size) {
  if (size == 0) return;
  auto b = static_cast<unsigned char*>(buffer);
  size_t n = std::min<size_t>({text.size(), size_t(size - 1), 255});
  b[0] = uint8_t(n);
  memcpy(b + 1, text.data(), n);
}

std::string TextFromBuffer(const void* buffer, uint16_t size) {
  if (size == 0) return {};
  auto b = static_cast<const unsigned char*>(buffer);
  // The stored length is capped at size - 1, so a larger length byte cannot lead the read past the
  // buffer.
  return std::string(reinterpret_cast<const char*>(b + 1), std::min<size_t>(b[0], size - 1));
}

// Accepts a sign, digits, spaces between digits and one point or comma after a digit: "-1 234,50"
// passes, while "1,234.5" fails at its second separator and ".5" at its first character. A lone
// sign has no digit and fails at the end.
bool LooksLikeNumber(const std::string& text) {
  size_t i = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '-' || text[i] == '+') ++i;
  bool digit = false, point = false;
  for (; i <= end; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= '0' && c <= '9')
      digit = true;
    else if ((c == '.' || c == ',') && digit && !point)
      point = true;
    else if (!((c == ' ' || c == 0xA0) && digit && !point))  // thousands apart
      return false;
  }
  return digit;
}

std::string TildeToAmp(const std::string& text) {
  PStr hot;
  HotkeyTildeToAmp(PStr(text), hot);
  // The text is copied out, since hot ends with this call.
  return std::string(hot.View());
}

}  // namespace trw

//--- TUiChoiceGroup

TUiChoiceGroup::TUiChoiceGroup(TUiDialog* parent, const char* title)
    : TUiGroupBox(parent, -1, trw::TildeToAmp(title ? title : "").c_str(), 0, 0, 0, 0), Dialog(parent) {
  NotifyParent = false;
  EnableExchange();
}

bool TUiChoiceGroup::Build(int column, int row, TStrNode* items, bool horizontal) {
  // Taking the texts first means the chain is freed however the build ends.
  std::vector<std::string> texts = trw::TakeTexts(items);
  TUiDialog* d = Dialog;
  int w = d->CharWidth, h = d->CharHeight;
  std::vector<int> offsets, widths;
  int content = 0;
  for (std::string& t : texts) {
    t = trw::TildeToAmp(t);
    int x = d->TextExtent(t.c_str()).cx;
    if (horizontal) {
      // Each item starts where the last one's share ended, one character being left as a gap. With
      // w = 8 and captions 40 and 56 wide, the offsets are 0 and 72, the widths 64 and 80, and
      // content ends at 160.
      offsets.push_back(content);
      widths.push_back(3 * w + x);
      content += 4 * w + x;
    } else {
      content = std::max(content, 4 * w + x);
    }
  }
  // A title longer than the items widens the frame.
  content = std::max<int>(content, d->TextExtent(Title.c_str()).cx + w);

  // An empty list still gets a frame one line high.
  int lines = horizontal ? 1 : std::max<int>(1, int(texts.size()));
  RECT cell = d->CellRect(column, row, 1, lines, false);
  RECT last = d->CellRect(column, row + lines - 1, 1, 1, false);
  int top = cell.top - h / 2, shift = 0;
  // The frame begins half a line above its row, which can fall outside the dialog. With h = 16 and
  // cell.top = 4, top would be -4; it becomes 1, and shift = 5 moves the items down by the same
  // amount.
  if (top < 1) {
    shift = 1 - top;
    top = 1;
  }
  X = cell.left - 1;
  Y = top;
  W = cell.left + content + w - X;
  H = last.bottom + h - top;

  for (size_t i = 0; i < texts.size(); ++i) {
    RECT c = d->CellRect(column + 1, horizontal ? row : row + int(i), 1, 1, false);
    int x = c.left + (horizontal ? offsets[i] : 0);
    int width = horizontal ? widths[i] : content - w;
    // MakeItem takes height, width, y, x, in that order. The height is one and a half lines: 24
    // for h = 16.
    TUiCheckBox* item = MakeItem(texts[i].c_str(), (12 * h) / 8, width, c.top + h / 2 + 2 + shift, x);
    if (!item) {
      // The group is gone after this, so the caller may use nothing but the false result.
      TUiObject::Free(this);
      return false;
    }
    // Items are made with id -1, so the real id has to be assigned before it is copied into
    // ItemIds.
    d->AssignControlId(item);
    Items.push_back(item);
    ItemIds.push_back(int32_t(item->Id));
  }
  Count = uint16_t(Items.size());
  return true;
}

// The items are the dialog's children and go with it; only the arrays are ours.
void TUiChoiceGroup::Destruct() {
  Items.clear();
  ItemIds.clear();
  TUiGroupBox::Destruct();
}

bool TUiChoiceGroup::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_ENABLE) {
    HandleEnable(m);
    return true;
  }
  return TUiGroupBox::Dispatch(m);
}

uint16_t TUiChoiceGroup::ExchangeData(void* buffer, uint16_t direction) {
  return trw::ExchangeWord(this, buffer, direction);
}

void TUiChoiceGroup::HandleEnable(TUiMessage& m) {
  // The frame changes first; its items are not its child windows, so Windows does not disable them
  // along with it.
  DefaultProc(m);
  for (TUiCheckBox* item : Items)
    if (item->Window) EnableWindow(item->Window, m.WParam != 0);
  m.Result = 0;
}

// Shown or hidden by a call (lParam 0), not with the parent: the items follow.
void TUiChoiceGroup::HandleShowWindow(TUiMessage& m) {
  if (m.LParam == 0)
    for (TUiCheckBox* item : Items)
      if (item->Window) ShowWindow(item->Window, m.WParam ? SW_SHOWNOACTIVATE : SW_HIDE);
  TUiGroupBox::HandleShowWindow(m);
}

void TUiChoiceGroup::MoveBy(int32_t dx, int32_t dy) {
  TUiGroupBox::MoveBy(dx, dy);
  // The items have positions of their own in the dialog and need the same offset as the frame.
  for (TUiCheckBox* item : Items) item->MoveBy(dx, dy);
}

// Items whose bit is clear keep their state: mask 5 touches items 0 and 2. Items from the 17th on
// have no bit and are not reached.
void TUiChoiceGroup::EnableItems(uint16_t mask, bool enable) {
  for (size_t i = 0; i < Items.size() && i < 16; ++i)
    if (mask & (1u << i)) Dialog->EnableControl(Items[i], enable);
}

uint16_t TUiChoiceGroup::EnabledItems() {
  uint16_t mask = 0;
  for (size_t i = 0; i < Items.size() && i < 16; ++i) {
    HWND w = Items[i]->Window;
    // Before the window exists, the style bit it will be created with gives the answer.
    bool enabled = w ? IsWindowEnabled(w) != 0 : !(Items[i]->Style & WS_DISABLED);
    if (enabled) mask |= uint16_t(1u << i);
  }
  return mask;
}

HWND TUiChoiceGroup::ItemWindow(int index) {
  return index >= 0 && index < int(Items.size()) ? Items[index]->Window : nullptr;
}

//--- the two variants

TUiCheckBox* TUiCheckGroup::MakeItem(const char* caption, int height, int width, int y, int x) {
  return new TUiChoiceCheck(Dialog, caption, x, y, width, height);
}

void TUiCheckGroup::SetData(uint16_t value) {
  // Value 5 checks items 0 and 2 and clears the others; items from index 16 on are cleared, as the
  // value has no bit for them.
  for (size_t i = 0; i < Items.size(); ++i)
    Items[i]->SetCheck(i < 16 && (value & (1u << i)) ? BST_CHECKED : BST_UNCHECKED);
}

uint16_t TUiCheckGroup::GetData() {
  uint16_t value = 0;
  for (size_t i = 0; i < Items.size() && i < 16; ++i)
    if (Items[i]->GetCheck() == BST_CHECKED) value |= uint16_t(1u << i);
  return value;
}

TUiCheckBox* TUiRadioGroup::MakeItem(const char* caption, int height, int width, int y, int x) {
  auto item = new TUiChoiceRadio(Dialog, caption, x, y, width, height);
  // Build appends an item after MakeItem returns, so the list is empty for the first button alone.
  if (Items.empty()) item->Style |= WS_GROUP | WS_TABSTOP;  // one stop for the group
  return item;
}

void TUiRadioGroup::SetData(uint16_t value) {
  // An index past the last item clears every button, and GetData then answers 0.
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->SetCheck(i == value ? BST_CHECKED : BST_UNCHECKED);
}

uint16_t TUiRadioGroup::GetData() {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->GetCheck() == BST_CHECKED) return uint16_t(i);
  return 0;
}

//--- items

TUiChoiceCheck::TUiChoiceCheck(TUiObject* parent, const char* text, int x, int y, int w, int h)
    : TUiChoiceItem<TUiCheckBox>(parent, -1, text, x, y, w, h, nullptr) {}

TUiChoiceRadio::TUiChoiceRadio(TUiObject* parent, const char* text, int x, int y, int w, int h)
    : TUiChoiceItem<TUiRadioButton>(parent, -1, text, x, y, w, h, nullptr) {}

bool TUiChoiceRadio::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_LBUTTONDBLCLK) {
    HandleDoubleClick(m);
    return true;
  }
  return TUiChoiceItem<TUiRadioButton>::Dispatch(m);
}

void TUiChoiceRadio::HandleDoubleClick(TUiMessage& m) {
  auto dialog = dynamic_cast<TUiTemplateDialog*>(Parent);
  HWND ok = dialog && dialog->Window ? GetDlgItem(dialog->Window, IDOK) : nullptr;
  // Without a template dialog, its Spare flag or an OK button, the double click keeps its default
  // meaning.
  if (!dialog || !dialog->Spare || !ok) {
    DefaultProc(m);
    return;
  }
  // Focus goes to OK before the command is sent, as it would with a real click on the button.
  SetFocus(ok);
  SendMessageA(dialog->Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  m.Result = 0;
}
