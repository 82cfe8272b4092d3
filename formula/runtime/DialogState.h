#pragma once
// What windows and dialogs opened by programs leave behind for the programs to
// read back as system parameters: the dialog result, whether the last browse
// window closed in edit-on-choice mode, the last edited column and the record
// editor's setting. One of each for the whole program.
#include <cstdint>

#include <string_view>

#include "core/PStr.h"

uint8_t SetDialogResult(uint8_t result);  // gives the byte back
uint8_t GetDialogResult();
// The browse windows write the switch directly.
uint8_t& LastEditOnChoice();
uint8_t GetLastEditOnChoice();
// An empty text stores nil; the getters give the stored heap text or nil.
void SetLastEditColumn(const unsigned char* text);
HeapPStr GetLastEditColumn();
void SetDbEditSetting(const unsigned char* text);
HeapPStr GetDbEditSetting();
// At program end.
void FreeDialogStateTexts();

// The four values by their system-parameter names ("результат_диалога",
// "посл_ред_при_выборе", "посл_ред_столбец", "бд_ред_настройка", trimmed and
// lower case): numbers as their digits, texts as they are (nil as empty).
bool GetDialogStateParam(const std::string_view lowerName, PStr& text);
