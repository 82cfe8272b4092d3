#pragma once
// Indicators that programs put on the main window (КОМАНДА_ИНДИКАТОРА): the
// settings record an indicator is made or changed with, the settings each kind
// takes, the statement's parameter words, and the hooks through which the
// statement reaches the program's registry of indicators.
#include <windows.h>

#include <cstdint>
#include <string>

class TModuleBase;

// Mask bits of the settings record.
constexpr uint32_t kIndicatorPeriod = 0x01, kIndicatorWidth = 0x02, kIndicatorStretch = 0x04,
                   kIndicatorAlignment = 0x08, kIndicatorText = 0x10, kIndicatorColour = 0x20,
                   kIndicatorFont = 0x40;

// Kinds: a window in the main toolbar, or a pane of the main status line.
constexpr uint8_t kIndicatorToolbar = 1, kIndicatorStatus1 = 2, kIndicatorStatus2 = 3;

struct TIndicatorSettings {
  uint32_t Mask = 0;      // which fields below are given
  int32_t Period = 0;     // refresh period in milliseconds; 0 or less: none
  int32_t Width = 0;      // pane width in characters; 0 or less: the text's length
  uint8_t Stretch = 0;    // the pane stretches
  uint8_t Alignment = 0;  // 1 left, 2 centre, 3 right
  std::string Text;       // at most 255 characters
  uint32_t Colour = 0;    // RGB
  LOGFONTA Font{};
};

// The settings a kind takes: toolbar 0x79, status panes 0x17, other kinds none.
uint32_t IndicatorSettingsMask(uint8_t kind);

// The parameter words, ORDER by code from 1.
enum : uint8_t { kPropKind = 1, kPropPeriod, kPropWidth, kPropStretch, kPropAlignment, kPropText, kPropColor, kPropFont };
// Value kinds of the words.
enum : uint8_t { kPropNumber = 1, kPropTextValue = 2, kPropLogical = 4 };
struct TIndicatorPropRow {
  uint8_t Code;
  const char* Word;
  uint8_t ValueKind;
  uint32_t Mask;
};
extern const TIndicatorPropRow IndicatorPropTable[8];

uint8_t IndicatorPropKind(uint8_t code);         // 0 outside the table
std::string IndicatorPropWord(uint8_t code);     // empty outside the table
uint32_t IndicatorPropMask(uint8_t code);        // 0 outside the table

// One parameter of the statement: "word" or "word = value".
struct TIndicatorProp {
  uint8_t Code = 0;
  bool HasValue = false;
  std::string Value;  // trimmed
};
// The code of the word before the first "=" (trimmed, compared in lower case),
// 0 for no such word; the value after it, trimmed, for a known word.
uint8_t ParseIndicatorProp(const std::string& text, TIndicatorProp& prop);

// A font text "face, size, style letters, character set" over the default bold
// interface font; false for an empty text or a bad size or character set.
bool ParseIndicatorFont(const std::string& text, LOGFONTA& font);

// What the program answers; without hooks no indicator exists and none is made.
struct TIndicatorHooks {
  uint8_t (*KindOf)(const std::string& name) = nullptr;  // 0: no such indicator
  bool (*Create)(const std::string& name, uint8_t kind, const TIndicatorSettings& settings) = nullptr;
  void (*Change)(const std::string& name, const TIndicatorSettings& settings) = nullptr;
  void (*Remove)(const std::string& name) = nullptr;
};
void SetIndicatorHooks(const TIndicatorHooks& hooks);

namespace builtins {
bool RegisterIndicatorGroup();
bool RunIndicatorCommand(TModuleBase* context, void* args, void* result, uint8_t* type);
}  // namespace builtins
