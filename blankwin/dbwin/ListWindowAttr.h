#pragma once
// The attributes the list windows of programs share: the caption
// (ТЕК_ЗАГОЛОВОК; a caption set follows titleStart) and the current row from 1
// (ТЕК_ПОЗ). False for another name or a value of a type they refuse.
#include <cstdint>
#include <string>

class TTableGrid;
class TUiDialog;

bool ReadListWindowAttr(TTableGrid* grid, TUiDialog* dialog, const std::string& attr, void* value, uint8_t& type);
bool WriteListWindowAttr(TTableGrid* grid, TUiDialog* dialog, const std::string& titleStart, const std::string& attr,
                         const void* value, uint8_t type);
