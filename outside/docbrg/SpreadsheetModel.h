#pragma once
// The spreadsheet documents behind the oexp_Ss entries: workbooks held in
// memory, read from and written to .xlsx and .ods files.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

// Content types of cells, as the entries number them.
enum : int32_t {
  kSsEmpty, kSsText, kSsNumber, kSsInteger, kSsDate, kSsTime, kSsDateTime, kSsLogical, kSsText2
};

struct SsBorder {
  int32_t Style = 0;  // 0 none, 1 solid, 2 dashed, 3 dotted
  int32_t Width = 1;
  uint32_t Colour = 0;
  bool operator==(const SsBorder&) const = default;
};

// How a cell looks; cells share looks by index.
struct SsLook {
  std::string Format;  // number format code as Excel writes it; empty: general
  int32_t FormatType = kSsEmpty;  // the content type the format is for
  int32_t HAlign = 0, VAlign = 0;  // 1 left/top, 2 centre, 3 right/bottom
  bool Wrap = false;
  bool HasFill = false, HasColour = false;
  uint32_t Fill = 0, Colour = 0;  // Windows colours
  std::string Face;  // UTF-8; empty: the default font
  double Size = 0;  // points; 0: default
  bool Bold = false, Italic = false;
  int32_t CharSet = 0;
  SsBorder Left, Top, Right, Bottom;
  bool operator==(const SsLook&) const = default;
};

struct SsCell {
  int32_t Type = kSsEmpty;
  double Number = 0;  // numbers; dates and times as days since 1899-12-30
  std::string Text;   // UTF-8
  int32_t Look = 0;
};

struct SsArea {
  int32_t Col, Row, Cols, Rows;
};

struct SsSheet {
  std::string Name;  // UTF-8
  std::map<uint64_t, SsCell> Cells;  // by row << 20 | column
  std::map<int32_t, double> Widths;   // characters
  std::map<int32_t, double> Heights;  // points
  std::vector<SsArea> Merged;
  int32_t FreezeCols = 0, FreezeRows = 0;
  // Page settings.
  double Scale = 100;
  bool Landscape = false;
  bool HasMargins = false;
  double Margins[4] = {2, 2, 2, 2};  // centimetres: left, top, right, bottom
  int32_t FitWide = 0, FitTall = 0;  // pages; 0 0: no fitting
  int32_t TitleRow = -1, TitleCol = -1, TitleRows = 0, TitleCols = 0;
};

inline uint64_t CellKey(int32_t col, int32_t row) { return (uint64_t(uint32_t(row)) << 20) | uint32_t(col); }
inline int32_t KeyCol(uint64_t k) { return int32_t(k & 0xFFFFF); }
inline int32_t KeyRow(uint64_t k) { return int32_t(k >> 20); }

struct SsBook {
  std::vector<SsSheet> Sheets;
  std::vector<SsLook> Looks{SsLook{}};  // 0 is the plain look
  int32_t LookOf(const SsLook& look);   // the index, added when new
};

constexpr int32_t kSsMaxCols = 16384, kSsMaxRows = 1048576;

// The files: false with a reason when the document cannot be read.
bool ReadXlsxBook(const std::string& data, SsBook& book, std::string& error);
bool ReadOdsBook(const std::string& data, SsBook& book, std::string& error);
std::string WriteXlsxBook(const SsBook& book);
std::string WriteOdsBook(const SsBook& book);

// Text helpers of the spreadsheet entries.
std::string Utf8To1251(const std::string& utf8);
int32_t ColumnFromName(const std::string& letters);  // -1 when none
// The text a value shows (whole numbers without a point, dates dd.mm.yyyy).
std::string ShownText(const SsCell& cell);

}  // namespace docbrg
