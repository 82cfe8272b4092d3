// The toolbar over the system's toolbar control.
#include "winframe/TUiToolbar.h"

#include <algorithm>
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/UiText.h"
#include "winframe/TCommandWindow.h"

// Collects buttons, separators and controls as items, then turns them into buttons of the system's
// toolbar control when its window is created. The Add methods therefore have to be called before
// AfterCreate, which sets built_ and frees the items. Tooltip texts are kept in a list of their
// own that outlives the items; ToolTipNeedText searches it first and then asks the parent window.
// The option bits decide which items reach the bar and how captions are shown. The image list and
// the tooltip font stay with the toolbar until Destruct.
static constexpr COLORREF kMaskColour = RGB(255, 0, 255);

// 96 dpi gives 20, 120 gives 25 and 144 gives 30. Below 120 the size stays 20, which lets AddImage
// use the pictures unscaled.
int32_t trw::ToolbarImageSize(int dpiY) { return dpiY >= 120 ? MulDiv(20, dpiY, 96) : 20; }

TUiToolbar::TUiToolbar(TUiObject* parent, uint16_t options) : TUiWindow(parent, ""), options_(options) {
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_TOOLTIPS | CCS_TOP;
  if (options & kFlat) Style |= TBSTYLE_FLAT;
  if (options & kList) Style |= TBSTYLE_LIST;
  if (options & kModalFrame) ExStyle |= WS_EX_DLGMODALFRAME;
  Id = kToolbarWindowId;
  X = 0;
  Y = 0;
  W = 200;
  H = 33;
  items_.reserve(5);
  tooltips_.reserve(5);
  imageW_ = imageH_ = trw::ToolbarImageSize(ScreenDpiY());
}

TUiToolbar* TUiToolbar::Construct(TUiObject* parent, uint16_t options) {
  // The toolbar's window class has to be registered before a window of it can be created.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  return new TUiToolbar(parent, options);
}

// Items own their bitmaps, both those loaded by name and those handed to AddBitmapButton. Controls
// are only pointed to and are left alone.
void TUiToolbar::FreeItems() {
  for (Item& i : items_)
    if (i.Bitmap) DeleteObject(i.Bitmap);
  items_.clear();
  items_.shrink_to_fit();
}

void TUiToolbar::Destruct() {
  FreeItems();
  tooltips_.clear();
  TUiWindow::Destruct();
  // The image list and the font go after the base class has finished, since the control does not
  // copy them and uses the handles as long as it exists.
  if (images_) ImageList_Destroy(images_);
  images_ = nullptr;
  if (tooltipFont_) DeleteObject(tooltipFont_);
  tooltipFont_ = nullptr;
}

bool TUiToolbar::Dispatch(TUiMessage& m) {
  // The control paints itself.
  if (!m.Route && m.Msg == WM_PAINT) {
    DefaultProc(m);
    return true;
  }
  return TUiWindow::Dispatch(m);
}

void TUiToolbar::RenewTooltipFont() {
  if (!Window) return;
  LOGFONTA lf = AppFonts[kFontHints];
  ScaleLogFontToScreen(lf);
  HFONT font = CreateFontIndirectA(&lf);
  // If no font can be made, the tooltips keep the one they have.
  if (!font) return;
  if (HWND tips = reinterpret_cast<HWND>(SendMessageA(Window, TB_GETTOOLTIPS, 0, 0)))
    SendMessageA(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The tooltip window holds the new font before the old one goes.
  if (tooltipFont_) DeleteObject(tooltipFont_);
  tooltipFont_ = font;
}

// A stock object belongs to the system, so nobody has to delete this font.
HFONT TUiToolbar::GetFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void TUiToolbar::HandleSize(TUiMessage& m) {
  TUiWindow::HandleSize(m);
  // Sent rather than posted, so the parent has dealt with the new size before this handler
  // returns.
  if (Parent && Parent->Window) SendMessageA(Parent->Window, WmUiToolbarResized, 0, 0);
}

// A combo box in the bar that closes its list gives the focus back to the window.
void TUiToolbar::HandleCommand(TUiMessage& m) {
  if (m.LParam != 0 && HIWORD(m.WParam) == CBN_CLOSEUP) {
    if (Parent && Parent->Window) SetFocus(Parent->Window);
    return;
  }
  TUiWindow::HandleCommand(m);
}

//--- collecting

bool TUiToolbar::AddItem(Item item) {
  if (built_) {
    // The bitmap is taken over even when the item is refused, so a caller must not delete it
    // whatever the result.
    if (item.Bitmap) DeleteObject(item.Bitmap);
    return false;
  }
  items_.push_back(std::move(item));
  return true;
}

// There is one text for a command: a later one replaces the earlier, and an empty one changes
// nothing.
void TUiToolbar::RegisterTooltip(uint16_t command, const std::string& text) {
  if (text.empty()) return;
  for (Tooltip& t : tooltips_) {
    if (t.Command == command) {
      t.Text = text;
      return;
    }
  }
  tooltips_.push_back({command, text});
}

bool TUiToolbar::AddButton(uint16_t command, const char* bitmapName, uint16_t tooltipText, const char* text) {
  Item item;
  item.BitmapName = bitmapName ? bitmapName : "";
  if (item.BitmapName.size() > 255) item.BitmapName.resize(255);
  // The bitmap name alone decides the kind; a null or empty name makes a text button.
  item.Kind = item.BitmapName.empty() ? kTextButton : kImageButton;
  item.Text = text ? text : "";
  item.Command = command;
  if (!AddItem(std::move(item))) return false;
  // A tooltip number is used only with kMixed, and 0 means none. In other bars ToolTipNeedText
  // gets the text from the parent window.
  if ((options_ & kMixed) && tooltipText) RegisterTooltip(command, trw::UiText(tooltipText));
  return true;
}

bool TUiToolbar::AddBitmapButton(uint16_t command, HBITMAP bitmap, const char* tooltip, const char* text) {
  Item item;
  item.Kind = kImageButton;
  item.Bitmap = bitmap;
  item.Text = text ? text : "";
  item.Command = command;
  if (!AddItem(std::move(item))) return false;
  if (tooltip && *tooltip) RegisterTooltip(command, tooltip);
  return true;
}

bool TUiToolbar::AddControl(uint16_t command, TUiWindow* control, uint16_t tooltipText) {
  if (!control) return false;
  Item item;
  item.Kind = kControl;
  item.Command = command;
  item.Control = control;
  if (!AddItem(std::move(item))) return false;
  // The control's id must equal the command, because ToolTipNeedText turns a control's handle back
  // into a command through this id. A window that already exists is changed too.
  control->Id = command;
  if (control->Window) SetWindowLongPtrA(control->Window, GWLP_ID, command);
  if ((options_ & kMixed) && tooltipText) RegisterTooltip(command, trw::UiText(tooltipText));
  return true;
}

bool TUiToolbar::EnsureSeparator() {
  // A flat bar with texts gets no separators from here, yet the call reports success.
  if ((options_ & (kFlat | kTexts)) == (kFlat | kTexts)) return true;
  // Repeated calls leave a single separator.
  if (!items_.empty() && items_.back().Kind == kSeparator) return true;
  return AddItem(Item{});
}

//--- building

// Small pictures keep their pixels; others are stretched through an icon,
// which keeps the transparent parts transparent.
int TUiToolbar::AddImage(HBITMAP bitmap) {
  if (imageW_ == 20 && imageH_ == 20) return ImageList_AddMasked(images_, bitmap, kMaskColour);
  BITMAP bm{};
  // The temporary list takes the bitmap's own size, so the whole bitmap becomes exactly one image
  // in it.
  if (!GetObjectA(bitmap, sizeof bm, &bm)) return -1;
  HIMAGELIST own = ImageList_Create(bm.bmWidth, bm.bmHeight, ILC_MASK | ILC_COLOR8, 1, 1);
  if (!own) return -1;
  // Stays -1 if any of the steps below fails.
  int index = -1;
  if (ImageList_AddMasked(own, bitmap, kMaskColour) >= 0) {
    HICON icon = ImageList_GetIcon(own, 0, ILD_NORMAL);
    if (icon) {
      HICON sized = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, imageW_, imageH_, 0));
      if (sized) {
        index = ImageList_AddIcon(images_, sized);
        // The image list holds its own copy of the picture, so both icons can be destroyed.
        DestroyIcon(sized);
      }
      DestroyIcon(icon);
    }
  }
  ImageList_Destroy(own);
  return index;
}

void TUiToolbar::AfterCreate() {
  TUiWindow::AfterCreate();
  RenewTooltipFont();
  // With this style, only buttons marked BTNS_SHOWTEXT show their text beside the picture; for the
  // others it serves as a tooltip.
  if (options_ & kMixed) SendMessageA(Window, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);

  const int32_t cx = imageW_, cy = imageH_;
  const bool texts = options_ & kTexts;
  // The control needs the structure size before any button is added, and the bitmap size must be
  // set before then as well.
  SendMessageA(Window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(Window, TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
  SendMessageA(Window, TB_SETBUTTONSIZE, 0, MAKELPARAM(texts ? 2 * cx : cx, cy));
  SendMessageA(Window, TB_SETMAXTEXTROWS, 1, 0);
  images_ = ImageList_Create(cx, cy, ILC_MASK | ILC_COLOR8, 0, 4);

  // Which items go into the bar; image buttons get their pictures.
  std::vector<Item*> counted;
  // The pointers in counted stay valid because items_ does not grow before FreeItems empties it.
  for (Item& i : items_) {
    switch (i.Kind) {
      case kImageButton:
        if (texts && i.Text.empty() && !(options_ & kMixed)) continue;  // a bar of texts
        // The loaded bitmap is stored in the item, so FreeItems deletes it later. An item whose
        // picture cannot be loaded is left out of the bar.
        if (!i.Bitmap) i.Bitmap = LoadBitmapA(GetModuleHandleA(nullptr), i.BitmapName.c_str());
        if (!i.Bitmap) continue;
        i.ImageIndex = images_ ? AddImage(i.Bitmap) : -1;
        break;
      case kControl:
        // Without kEmbedded, a control takes no place among the buttons.
        if (!(options_ & kEmbedded)) continue;
        break;
      default: break;
    }
    counted.push_back(&i);
  }
  SendMessageA(Window, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));

  const BYTE buttonStyle = (options_ & kMixed) ? BYTE(BTNS_SHOWTEXT | BTNS_AUTOSIZE) : BYTE(BTNS_BUTTON);
  auto addString = [&](const std::string& text) -> INT_PTR {
    std::string twice = text;
    twice.push_back('\0');  // the list of strings ends with an empty one
    // The result is the string's index in the control's list, which is what iString expects.
    return SendMessageA(Window, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(twice.c_str()));
  };
  std::vector<TBBUTTON> buttons;
  for (Item* i : counted) {
    TBBUTTON b{};
    b.fsState = TBSTATE_ENABLED;
    b.iString = -1;
    switch (i->Kind) {
      case kImageButton:
        b.iBitmap = i->ImageIndex;
        b.idCommand = i->Command;
        b.fsStyle = buttonStyle;
        // A picture without a caption shows no text (an empty string would take another's).
        if (texts && !i->Text.empty()) b.iString = addString(i->Text);
        break;
      case kTextButton:
        b.iBitmap = I_IMAGENONE;
        b.idCommand = i->Command;
        b.fsStyle = buttonStyle;
        b.iString = addString(i->Text);
        break;
      case kControl: {
        RECT r{};
        if (i->Control->Window) GetWindowRect(i->Control->Window, &r);
        // For a separator this field is its width in pixels, so a control 120 pixels wide gets a
        // gap of 120 to stand in.
        b.iBitmap = r.right - r.left;
        b.idCommand = i->Command;
        b.fsStyle = BTNS_SEP;
        break;
      }
      case kSeparator:
        b.fsStyle = BTNS_SEP;
        break;
    }
    buttons.push_back(b);
  }
  if (!buttons.empty())
    SendMessageA(Window, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // Sets the least and greatest button width: 20 and 40 for pictures of 20.
  SendMessageA(Window, TB_SETBUTTONWIDTH, 0, MAKELPARAM(cx, 2 * cx));

  if (options_ & kEmbedded) {
    for (size_t n = 0; n < counted.size(); ++n) {
      Item* i = counted[n];
      if (i->Kind != kControl || !i->Control->Window) continue;
      RECT r{};
      // Each counted item made exactly one button, so n is also the button's index. The rectangles
      // are read only now, after the buttons and their widths are set, since earlier ones could
      // still shift.
      SendMessageA(Window, TB_GETITEMRECT, n, reinterpret_cast<LPARAM>(&r));
      SetWindowPos(i->Control->Window, nullptr, r.left, r.top + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // The image list has copies of the pictures by now, so the bitmaps are no longer needed.
  FreeItems();
  built_ = true;
}

//--- queries

void TUiToolbar::EnableButton(uint16_t command, bool enable) {
  if (Window) SendMessageA(Window, TB_ENABLEBUTTON, command, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

int32_t TUiToolbar::Height() {
  // The same height the constructor sets, given until there is a window to measure.
  if (!Window) return 33;
  // The bar is fitted first, so that the rectangle read next has its final height.
  SendMessageA(Window, TB_AUTOSIZE, 0, 0);
  RECT r{};
  GetWindowRect(Window, &r);
  HWND parent = GetParent(Window);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  // This is the bottom edge in the parent's client coordinates, so any space above the bar counts
  // too: a bar 30 high that starts at 2 gives 32.
  return r.bottom;
}

bool TUiToolbar::GetTooltipText(uint16_t command, std::string& text) const {
  for (const Tooltip& t : tooltips_) {
    if (t.Command == command) {
      text = t.Text;
      return true;
    }
  }
  return false;
}

bool TUiToolbar::ToolTipNeedText(NMHDR* record) {
  if (!record || record->code != TTN_GETDISPINFOA) return false;
  auto info = reinterpret_cast<NMTTDISPINFOA*>(record);
  UINT_PTR id = info->hdr.idFrom;
  // With this flag idFrom is a window handle, not a command, as for a control in the bar; its id
  // was set to the command by AddControl.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  std::string text;
  if (!GetTooltipText(uint16_t(id), text)) {
    // Nothing is registered for this command, so the parent window is asked to fill the buffer; a
    // result of 0 or less means it has no text.
    char buffer[kCommandTextSize] = {};
    HWND parent = Parent && Parent->Window ? Parent->Window : (Window ? GetParent(Window) : nullptr);
    if (!parent) return false;
    LRESULT n = SendMessageA(parent, WmUiGetCommandText, id, reinterpret_cast<LPARAM>(buffer));
    // Ends the string whatever the parent wrote.
    buffer[sizeof buffer - 1] = '\0';
    if (n <= 0) return false;
    text = buffer;
  }
  if (text.empty()) return false;
  // szText has room for 80 characters, so a longer text is cut to 79 and the ending zero.
  size_t n = std::min<size_t>(text.size(), sizeof info->szText - 1);
  memcpy(info->szText, text.data(), n);
  info->szText[n] = '\0';
  // Pointing into the record itself keeps the text valid after the local string is gone.
  info->lpszText = info->szText;
  info->hinst = nullptr;
  return true;
}

// A missing name or an unreadable file falls back to the program's TBDEF resource. The caller owns
// the bitmap and can hand it on to AddBitmapButton.
HBITMAP LoadToolbarBitmap(const char* fileName) {
  HBITMAP b = nullptr;
  if (fileName && *fileName) {
    std::string full = ExpandPath(fileName);
    b = static_cast<HBITMAP>(LoadImageA(nullptr, full.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  if (!b) b = LoadBitmapA(GetModuleHandleA(nullptr), "TBDEF");
  return b;
}
