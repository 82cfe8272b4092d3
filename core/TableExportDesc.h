#pragma once
// A filled blank's page described as a table for the office-export library:
// one column per character column, one row per text line, the pieces of text
// in their cells (merged when longer than one), frames as cell borders,
// fields as merged areas with their fonts, pictures anchored in cells and
// page breaks. The description owns every record and text it hands out; the
// record Finish gives lives until the description goes.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/OfficeExport.h"
#include "core/TBaseObj.h"
#include "core/TPageLayout.h"

// A field as the table takes it: 1-based place and size in characters.
struct TTableExportField {
  int32_t X = 1, Y = 1, Width = 1, Height = 1;
  std::vector<std::string> Lines;  // its value, line by line from the first
  bool Bold = false;
  const LOGFONTA* OwnFont = nullptr;
  uint8_t Rotation = 0;  // a rotated output field's kind: 1, 2, 3
  bool SeparateLines = false;
};

struct TTableExportPicture {
  int32_t X = 1, Y = 1, Width = 1, Height = 1;
  std::string File;
  bool Framed = false, Stretched = false;
  uint8_t Orientation = 0;
};

class TTableExportDesc : public TBaseObj {
 public:
  // Nil when the arrays cannot be had. Cell width and row height in 96-dpi pixels.
  static std::unique_ptr<TTableExportDesc> Create(int32_t cellWidth, int32_t rowHeight, int32_t columns,
                                                  int32_t rows);

  void SetTitle(std::string_view title);
  // Margins as the page setup keeps them (millimetres), scale in percent.
  void SetPageSetup(const TPageSetup& setup);
  void SetNormalFont(const LOGFONTA& font) { normalFont_ = AddFont(font); }
  void SetBoldFont(const LOGFONTA& font) { boldFont_ = AddFont(font); }
  // Equal fonts are not merged: the index of the new one.
  int32_t AddFont(const LOGFONTA& font);
  // A line of the page: the character 0x13 ends a piece of text.
  void AddRow(int32_t row, std::string_view text);
  // 0-based corner, size in characters, line width 1 to 3.
  void AddFrame(int32_t column, int32_t row, int32_t width, int32_t height, int32_t lineWidth);
  void AddField(const TTableExportField& field);
  void AddPageBreak(int32_t row);
  void AddPicture(const TTableExportPicture& picture);
  // The record, valid until the description goes; finishing again gives it anew.
  const OexpTableRecord* Finish();

  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  // Nil outside the table.
  const OexpCell* CellAt(int32_t column, int32_t row) const;

 private:
  TTableExportDesc() = default;
  OexpCell* At(int32_t column, int32_t row);
  void AddMerged(int32_t column, int32_t row, int32_t width, int32_t height);
  void FillArea(int32_t column, int32_t row, int32_t width, int32_t height, const char* text, int32_t font,
                int32_t rotation);
  void Border(int32_t column, int32_t row, int side, int32_t style);

  TOexpTexts texts_;
  OexpTableRecord record_{};
  OexpPageSetup pageSetup_{};
  OexpCellStyle defaultStyle_{};
  OexpBorderStyle borders_[3]{};
  std::vector<OexpFont> fonts_;
  std::vector<OexpMergedRegion> merged_;
  std::vector<OexpPageBreak> breaks_;
  std::vector<std::unique_ptr<OexpPictureBody>> bodies_;
  std::vector<OexpPicture> pictures_;
  int32_t cellWidth_ = 0, rowHeight_ = 0, columns_ = 0, rows_ = 0;
  int32_t normalFont_ = -1, boldFont_ = -1;
  std::vector<double> widths_;
  std::vector<OexpRow> rowRecords_;
  std::vector<OexpCell> cells_;
  // What Finish handed out; released by the next finish.
  std::vector<OexpFont> flatFonts_;
  std::vector<OexpMergedRegion> flatMerged_;
  std::vector<OexpPageBreak> flatBreaks_;
  std::vector<OexpPicture> flatPictures_;
};
