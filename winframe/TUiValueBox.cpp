// The value box on the dialog grid.
#include "winframe/TUiValueBox.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "core/FileUtils.h"
#include "winframe/GridInternal.h"
#include "winframe/TUiDialog.h"

// Builds a display-only box from two static controls: the frame and a text laid inside it. The
// constructor leaves the geometry empty, so Place must follow to size the frame and create Inner.
// Later values go through UpdateText, which touches only the inner text.
TUiValueBox::TUiValueBox(TUiDialog* parent) : TUiStatic(parent, -1, "", 0, 0, 0, 0, 0) {}

TUiValueBox* TUiValueBox::Construct(TUiDialog* parent, const char* text, int column, int row, int width) {
  return Make<TUiValueBox>(parent, text, column, row, width);
}

void TUiValueBox::Place(const char* text, int column, int row, int width) {
  auto d = static_cast<TUiDialog*>(Parent);
  std::string value = text ? text : "";
  int chars = std::max<int>(width, int(value.size()));
  RECT r = d->CellRect(column, row, chars + 2, 1, false);
  // Proportional text can be wider than its cells; the 6 pixels are the inset of 3 on either side.
  r.right = std::max<int>(r.right, r.left + d->TextExtent(value.c_str()).cx + 6);
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top;
  if (WinVersionCode < 6) {
    Style |= WS_DISABLED | SS_BLACKFRAME;
  } else {
    Style |= WS_DISABLED | SS_SIMPLE;
    ExStyle |= WS_EX_STATICEDGE;
  }
  // A width of 0 makes a box that takes no part in the data exchange.
  if (width >= 1) EnableExchange();
  RECT inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  // A width of 10 with a shorter text gives a limit of 11, of which UpdateText uses 10 characters.
  Inner = new TUiValueText(d, this, value.c_str(), inner, uint16_t(std::min(chars + 1, 256)), HasContextMenu());
  if (trw::LooksLikeNumber(value)) Inner->Style |= SS_RIGHT;
}

uint16_t TUiValueBox::ExchangeData(void* buffer, uint16_t direction) {
  uint16_t size = Inner ? Inner->TextLimit : 0;
  if (direction == UiExchangeRead) trw::TextToBuffer("", buffer, size);
  if (direction == UiExchangeWrite) UpdateText(static_cast<const unsigned char*>(buffer));
  // Returned for every direction, so the size is also known when nothing is transferred.
  return size;
}

void TUiValueBox::UpdateText(const unsigned char* text) {
  if (!Inner) return;
  PStr value;
  if (text) PStrFromHeap(text, value);
  std::string next(value.View().substr(0, Inner->TextLimit ? Inner->TextLimit - 1 : 0));
  char shown[257] = "";
  Inner->GetText(shown, sizeof shown);
  // An unchanged value ends here and causes no repaint.
  if (next == shown) return;
  // Numbers and amounts stand right-aligned, texts left.
  if (HWND w = Inner->Window) {
    LONG style = GetWindowLongA(w, GWL_STYLE);
    LONG aligned = (style & ~SS_TYPEMASK) | (trw::LooksLikeNumber(next) ? SS_RIGHT : SS_LEFT);
    // Set before the text, so that the new text is drawn with its own alignment.
    if (aligned != style) SetWindowLongA(w, GWL_STYLE, aligned);
  }
  Inner->TUiStatic::SetText(next.c_str());
}

TUiValueText::TUiValueText(TUiDialog* parent, TUiValueBox* box, const char* text, const RECT& r,
                           uint16_t textLimit, bool contextMenu)
    : TUiStatic(parent, -1, text, r.left, r.top, r.right - r.left, r.bottom - r.top, textLimit), Box(box),
      ContextMenu(contextMenu) {}

// Above its box, so the frame does not paint over the text.
void TUiValueText::AfterCreate() {
  TUiStatic::AfterCreate();
  if (!Box || !Box->Window) return;
  // The window just above the box; placing the text behind it puts the text directly over the box.
  // None means the box is topmost.
  HWND before = GetWindow(Box->Window, GW_HWNDPREV);
  SetWindowPos(Window, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool TUiValueText::Dispatch(TUiMessage& m) {
  if (ContextMenu && !m.Route) {
    // A static control without SS_NOTIFY reports itself transparent to the mouse, and the right
    // click would go to the window beneath.
    if (m.Msg == WM_NCHITTEST) {
      m.Result = HTCLIENT;
      return true;
    }
    if (m.Msg == WM_CONTEXTMENU) {
      Box->ShowContextMenu(Window, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      m.Result = 0;
      return true;
    }
  }
  return TUiStatic::Dispatch(m);
}
