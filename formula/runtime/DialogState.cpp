// The dialog state values.
#include "formula/runtime/DialogState.h"

#include <string>

#include "core/Text1251.h"

namespace {
uint8_t gDialogResult = 0;
uint8_t gLastEditOnChoice = 0;
HeapPStr gLastEditColumn = nullptr;
HeapPStr gDbEditSetting = nullptr;

// The old text is freed before the new one is copied, so text must not point into the slot's own
// heap text.
void StoreText(HeapPStr& slot, const unsigned char* text) {
  DisposeHeapPStr(slot);
  if (text && text[0]) slot = NewHeapPStr(text);
}
}  // namespace

uint8_t SetDialogResult(uint8_t result) { return gDialogResult = result; }
uint8_t GetDialogResult() { return gDialogResult; }
uint8_t& LastEditOnChoice() { return gLastEditOnChoice; }
uint8_t GetLastEditOnChoice() { return gLastEditOnChoice; }
void SetLastEditColumn(const unsigned char* text) { StoreText(gLastEditColumn, text); }
// The heap text stays owned by this module: a caller must not free it, nor keep the pointer past
// the next SetLastEditColumn or FreeDialogStateTexts.
HeapPStr GetLastEditColumn() { return gLastEditColumn; }
void SetDbEditSetting(const unsigned char* text) { StoreText(gDbEditSetting, text); }
HeapPStr GetDbEditSetting() { return gDbEditSetting; }

void FreeDialogStateTexts() {
  DisposeHeapPStr(gLastEditColumn);
  DisposeHeapPStr(gDbEditSetting);
}

// Names are compared as they come, so the caller trims and lowers them first. An unknown name
// gives false and leaves text untouched, which lets the caller look elsewhere.
bool GetDialogStateParam(const std::string_view name, PStr& text) {
  if (name == "результат_диалога"_ru) {
    text = PStr(std::to_string(gDialogResult));
  } else if (name == "посл_ред_при_выборе"_ru) {
    text = PStr(std::to_string(gLastEditOnChoice));
  } else if (name == "посл_ред_столбец"_ru) {
    PStrFromHeap(gLastEditColumn, text);
  } else if (name == "бд_ред_настройка"_ru) {
    PStrFromHeap(gDbEditSetting, text);
  } else {
    return false;
  }
  return true;
}
