// The caption and current row attributes of the programs' list windows.
#include "blankwin/dbwin/ListWindowAttr.h"

#include <cmath>

#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "formula/runtime/EditStacks.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiDialog.h"

bool ReadListWindowAttr(TTableGrid* grid, TUiDialog* dialog, const std::string& attr, void* value, uint8_t& type) {
  // The string goes out through PutAttrText, which also sets the type.
  if (attr == "ТЕК_ЗАГОЛОВОК"_ru) return PutAttrText(value, type, dialog->GetTitle());
  // Rows count from 0 in the grid and from 1 in the attribute: the first row reads as 1.
  if (attr == "ТЕК_ПОЗ"_ru) return PutAttrNumber(value, type, grid->CurrentRow + 1);
  return false;
}

bool WriteListWindowAttr(TTableGrid* grid, TUiDialog* dialog, const std::string& titleStart, const std::string& attr,
                         const void* value, uint8_t type) {
  // A string value is a length byte followed by its characters, so the text starts at the second
  // byte.
  const auto* bytes = static_cast<const unsigned char*>(value);
  if (attr == "ТЕК_ЗАГОЛОВОК"_ru) {
    if (!IsStringKind(type)) return false;
    dialog->SetTitle((titleStart + std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0])).c_str());
    return true;
  }
  if (attr == "ТЕК_ПОЗ"_ru) {
    if (type != kTypeNumber) return false;
    // The number is rounded before the shift to a row from 0: 2.6 becomes 3 and selects row 2. The
    // current column is kept.
    grid->MoveTo(grid->CurrentColumn, int32_t(std::nearbyint(trw::ExtendedFromBytes(bytes))) - 1);
    return true;
  }
  return false;
}
