// The reader of the exchange files of versions 1.0 to 2.0 is built with the
// dBASE exchange; until then such a file is refused as an unknown one.
#include "accounting/exchange/ShpFiles.h"

#include "core/MessageBox.h"
#include "core/UiText.h"

bool ReadShpV2(TPlScetTable*, THozOpTable*, const std::string& fileName) {
  std::string text = trw::UiText(14351);
  if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, fileName);
  ShowErrorBox(nullptr, text);
  return false;
}
