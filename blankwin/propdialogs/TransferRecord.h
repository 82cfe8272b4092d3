#pragma once
// The dialogs' transfer records: text fields are short strings of 256 bytes,
// and a record must be exactly as long as the dialog's controls exchange.
#include <cstring>
#include <string>
#include <string_view>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

inline void PutTransferText(unsigned char (&field)[256], std::string_view text) {
  PStr p(text.substr(0, 255));
  std::memcpy(field, p.b, 256);
}
inline std::string TakeTransferText(const unsigned char (&field)[256]) {
  return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
}

// Runs a dialog made by NewUiDialog (nil: false) on its record, then frees it;
// a record of another length than the controls' is refused. True for OK.
template <class R>
bool RunOnRecord(TUiDialog* dialog, R& record) {
  size_t size = 0;
  if (dialog)
    dialog->ForEachChild([&](TUiObject* c) {
      if (c->HasFlag(UiFlagExchange)) size += c->ExchangeData(nullptr, UiExchangeSize);
    });
  if (dialog && size != sizeof(R)) {
    TUiObject::Free(dialog);
    return false;
  }
  return RunDialogAndFree(dialog, &record);
}
