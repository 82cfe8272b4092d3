#pragma once
// The output statements of a blank's program: they change the page of the
// blank view that runs it (lines, output fields, frames, page breaks, pictures,
// buttons, copies of lines) and measure text in its cells. The view installs
// the hooks; each answers false when the module runs in no blank view, and a
// missing hook is a module without one.
#include <windows.h>

#include <cstdint>
#include <string>

class TModuleBase;

// A field placed by ВЫВЕСТИ (output) or ВСТАВИТЬ_ГРАФУ (formatted).
struct TPageField {
  enum : uint8_t { kBold = 1, kFont = 2, kNotPrinted = 4 };
  int32_t Column = 1, Row = 1;
  // Output field: the font's width and height in cells; formatted field: its size.
  int32_t Width = 1, Height = 1;
  LOGFONTA Font{};
  uint8_t Request = 0;
  uint8_t ValueType = 0;
  const void* Value = nullptr;
  uint8_t Decimals = 255, FormatWidth = 255;
  uint8_t Orientation = 0;
  bool HasBackColor = false, HasTextColor = false;
  uint32_t BackColor = 0, TextColor = 0;
};

struct TPagePicture {
  enum : uint8_t { kCentred = 1, kStretched = 2, kPrintOnly = 4 };
  int32_t Column = 1, Row = 1, Width = 1, Height = 1;
  uint8_t Orientation = 0, Switches = 0;
  std::string File;
};

struct TPageButton {
  int32_t Column = 1, Row = 1, Width = 1, Height = 1;
  std::string Name, Text, Comment, Event, Picture;
  bool Vertical = false;
  bool HasFont = false;
  LOGFONTA Font{};
};

struct TPageHooks {
  bool (*InsertLine)(TModuleBase* module, int32_t line) = nullptr;
  bool (*DeleteLine)(TModuleBase* module, int32_t line) = nullptr;
  bool (*AddOutputField)(TModuleBase* module, const TPageField& field) = nullptr;
  bool (*AddFormattedField)(TModuleBase* module, const TPageField& field) = nullptr;
  bool (*AddFrame)(TModuleBase* module, int32_t column, int32_t row, int32_t lineWidth, int32_t height,
                   int32_t width) = nullptr;
  bool (*AddPageBreak)(TModuleBase* module, int32_t row) = nullptr;
  bool (*AddPicture)(TModuleBase* module, const TPagePicture& picture) = nullptr;
  void (*AddButton)(TModuleBase* module, const TPageButton& button) = nullptr;
  // The blank file of a name that has its extension; empty when there is none.
  std::string (*FindBlank)(const std::string& name) = nullptr;
  // An empty file copies from the page itself.
  bool (*CopyBlank)(TModuleBase* module, const std::string& file, int32_t first, int32_t count, int32_t number,
                    int32_t copies, int32_t target) = nullptr;
  // Width in character cells and height in lines of the view.
  bool (*MeasureText)(TModuleBase* module, const LOGFONTA& font, const std::string& text, double& width,
                      double& height) = nullptr;
};
void SetPageHooks(const TPageHooks& hooks);
const TPageHooks& PageHooks();
