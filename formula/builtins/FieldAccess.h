#pragma once
// ФОКУС, СЧИТАТЬ_ГРАФУ and ЗАП_ГРАФУ: the fields of the blank view that runs the
// program, or, when no view runs it, the controls of its typical-operation
// dialog. The windows that own them install the hooks; a missing hook is a
// field that is not there.
#include <cstdint>

#include "core/PStr.h"

class TModuleBase;

struct TFieldAccessHooks {
  // The blank view's fields by identifier (name, copy number − 1).
  bool (*HasView)(TModuleBase* module) = nullptr;
  bool (*FocusView)(TModuleBase* module, const unsigned char* name) = nullptr;
  bool (*ReadView)(TModuleBase* module, const unsigned char* name, int32_t index, PStr& text) = nullptr;
  bool (*WriteView)(TModuleBase* module, const unsigned char* name, int32_t index, const void* value,
                    uint8_t type) = nullptr;
  // The controls of the typical-operation dialog.
  bool (*FocusDialog)(TModuleBase* module, const unsigned char* name) = nullptr;
  bool (*DialogText)(TModuleBase* module, const unsigned char* name, PStr& text) = nullptr;
  bool (*DialogEnabled)(TModuleBase* module, const unsigned char* name, PStr& text) = nullptr;
  bool (*SetDialogText)(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type) = nullptr;
  bool (*SetDialogEnabled)(TModuleBase* module, const unsigned char* name, const void* value, uint8_t type) = nullptr;
};
// Each sets only the hooks it is given (view or dialog), keeping the others.
void SetViewFieldHooks(const TFieldAccessHooks& hooks);
void SetDialogFieldHooks(const TFieldAccessHooks& hooks);
const TFieldAccessHooks& FieldAccessHooks();
