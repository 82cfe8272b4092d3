#pragma once
// Helpers shared by the controls that place themselves on a dialog's grid.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/TListNode.h"
#include "winframe/TUiMessage.h"

class TUiDialog;
class TUiObject;

namespace trw {

// The grid dialog a control is built on; nil for another parent.
TUiDialog* GridDialog(TUiObject* parent);

// Takes over a chain of texts: its texts in order, the chain freed.
std::vector<std::string> TakeTexts(TStrNode*& items);

// A key-down of a control: PageUp and PageDown (with arrows also the arrow
// keys) go to the dialog first as the same message; the control processes the
// key only when the dialog did not consume it (answered non-zero).
void OfferKeyToDialog(TUiObject* control, TUiMessage& m, bool withArrows);

// The 16-bit value exchange of the grid controls: 2 bytes, read through get,
// written through set.
template <class C>
uint16_t ExchangeWord(C* control, void* buffer, uint16_t direction) {
  uint16_t value;
  if (direction == UiExchangeRead) {
    value = control->GetData();
    memcpy(buffer, &value, 2);
  } else if (direction == UiExchangeWrite) {
    memcpy(&value, buffer, 2);
    control->SetData(value);
  }
  return control->DataSize();
}

// A number or an amount as the program shows them: digits with at most one
// decimal point ("." or ","), thousands parted by spaces, a sign in front.
// Controls show such texts right-aligned, as accountants expect.
bool LooksLikeNumber(const std::string& text);

// A caption with its ~hot~ key marked as the controls show it (&).
std::string TildeToAmp(const std::string& text);

// A short string exchanged in a buffer of `size` bytes (length byte included).
void TextToBuffer(const std::string& text, void* buffer, uint16_t size);
std::string TextFromBuffer(const void* buffer, uint16_t size);

}  // namespace trw
