#pragma once
// docbrg.dll: the office-export library. It writes the documents itself
// (.xlsx, .ods, .docx/.odt templates, .xml); the program binds its entries
// by name at run time and never links to it. Every entry is stdcall; texts
// are zero-terminated code page 1251. The records below are shared by the
// program and the library and stay owned by the caller during the call:
// pointer fields take the machine's pointer width, every other field keeps
// its width and order (in a 32-bit build the sizes are the ones asserted at
// the end).
#include <windows.h>
#include <cstdint>

#ifdef DOCBRG_BUILD
#define DOCBRG_API extern "C" __declspec(dllexport)
#else
#define DOCBRG_API extern "C"
#endif
#define DOCBRG_CALL __stdcall

// Results besides 0 (done) and -1 (library or entry missing, the caller's).
constexpr int kOexpUnknownApp = 1;    // no writer for that application name
constexpr int kOexpBadRecord = 2;     // nil or inconsistent record
constexpr int kOexpWriteFailed = 3;   // the file could not be written
constexpr int kOexpNoTemplate = 4;    // the template cannot be read
constexpr int kOexpCancelled = 7;     // the user closed the save dialog

// "Not set" in a 32-bit word and in a byte.
constexpr uint32_t kOexpUnset = 0xAAAAAAAAu;
constexpr uint8_t kOexpUnsetByte = 0xAA;

// Value kinds of cells and substitution values.
enum : int32_t { kOexpOther = 0, kOexpText = 1, kOexpNumber = 3, kOexpLogical = 4, kOexpDate = 5, kOexpTime = 6 };

struct OexpFont {
  const char* FaceName;
  uint32_t Unset;  // kOexpUnset
  double Size;     // points
  uint8_t Bold, Italic, Underline, StrikeOut;
  int32_t CharSet;
};

struct OexpBorderStyle {
  int32_t LineStyle;  // 1 solid, 2 dashed, 3 dotted, 0 none
  int32_t Width;      // 1 to 3
  uint32_t Colour;
};

struct OexpCell {
  const char* Text;
  int32_t Font;
  uint32_t TextColour, Background;
  int32_t HAlign, VAlign;  // 1 left/top, 2 centre, 3 right/bottom
  int32_t Rotation;
  int32_t Border[4];  // left, top, right, bottom
  int32_t Kind;
  int32_t Flags;
};

struct OexpRow {
  double Height;  // 96-dpi pixels
  int32_t Kind;
  int32_t CellCount;
  OexpCell* Cells;
  int32_t Reserved;
};

struct OexpMergedRegion {
  int32_t Column, Row, Columns, Rows;
};

struct OexpPictureBody {
  int32_t X, Y, Width, Height;
  const char* FileName;
  uint8_t One, Keep, Unset1, Unset2;
};

struct OexpPicture {
  int32_t Column, Row, Kind;
  OexpPictureBody* Body;
};

struct OexpPageBreak {
  int32_t Row;
  uint32_t Unset;
  int32_t W8, W12;
};

struct OexpPageText {
  const char* Text;
  int32_t Font;
  uint32_t TextColour, Background;
  int32_t HAlign, VAlign;
  int32_t W24;
  uint32_t Unset28;
  double Height;
  int32_t W40;
  uint32_t Unset44;
  int32_t W48, W52;
};

struct OexpPageSetup {
  int32_t Mask;  // 1 orientation, 2 scale, 4 margins
  uint8_t Landscape, Unset5, Unset6, Unset7;
  double Scale;
  double Margin[4];  // left, top, right, bottom
  int32_t W48, W52;
};

// The default cell style; the grid export also gives its border style indexes.
struct OexpCellStyle {
  int32_t Mask;
  int32_t Font;
  uint32_t TextColour, Background;
  int32_t HAlign, VAlign;
  int32_t W24, W28;
  int32_t VerticalBorder, HorizontalBorder;
};

struct OexpTableRecord {
  const char* Title;
  int32_t ColumnCount;
  double* Widths;  // 96-dpi pixels
  int32_t FixedColumns;
  int32_t RowCount;
  OexpRow* Rows;
  int32_t HeadingRows;
  int32_t MergedCount;
  OexpMergedRegion* Merged;
  int32_t FontCount;
  OexpFont* Fonts;
  int32_t BorderCount;
  OexpBorderStyle* Borders;
  int32_t PictureCount;
  OexpPicture* Pictures;
  int32_t Reserved60, Reserved64;
  int32_t PageBreakCount;
  OexpPageBreak* PageBreaks;
  OexpPageText* Header;
  OexpPageText* Footer;
  OexpPageSetup* PageSetup;
  OexpCellStyle* DefaultStyle;
};

struct OexpChartTitle {
  const char* Text;
  int32_t Font;
  int32_t Reserved;
};

struct OexpChartAxis {
  OexpChartTitle* Title;
  int32_t Flags;  // 1 major grid lines, 2 minor
  int32_t Font;
};

struct OexpChartData {
  int32_t SeriesCount;
  int32_t CategoryCount;
  const char** SeriesNames;
  const char** CategoryNames;
  double* Values;  // series s, category c at s + c * SeriesCount
};

enum : int32_t { kChartBar, kChartPie, kChartXY, kChartArea, kChartDonut, kChartLine, kChartNet };
enum : int32_t {
  kChart3D = 1, kChartStacked = 2, kChartLines = 4, kChartLegend = 8, kChartDataText = 16,
  kChartDataValues = 32, kChartDataPercent = 64, kChartMarkers = 128
};

struct OexpChartRecord {
  int32_t Type;
  int32_t Flags;
  int32_t FontCount;
  OexpFont* Fonts;
  int32_t LegendFont, DataFont;
  OexpChartTitle* Title;
  int32_t AxisCount;
  OexpChartAxis* Axes;  // X, Y, Z
  OexpChartData* Data;
};

struct OexpValueEntry {
  const char* Name;
  const char* Value;
  int32_t Kind;
};

struct OexpCellEntry {
  int32_t Column;
  const char* Value;
  int32_t Kind;
};

struct OexpRowEntry {
  int32_t CellCount;
  OexpCellEntry* Cells;
};

struct OexpTableEntry {
  const char* Name;
  int32_t ColumnCount;
  const char** ColumnNames;
  int32_t RowCount;
  OexpRowEntry* Rows;
};

struct OexpTemplateRecord {
  int32_t ValueCount;
  OexpValueEntry* Values;
  int32_t TableCount;
  OexpTableEntry* Tables;
};

struct OexpChartTemplateEntry {
  const char* Name;
  OexpChartData* Data;
};

struct OexpChartTemplateRecord {
  int32_t Count;
  OexpChartTemplateEntry* Entries;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(OexpTableRecord) == 92 && sizeof(OexpRow) == 24 && sizeof(OexpCell) == 52);
static_assert(sizeof(OexpFont) == 24 && sizeof(OexpPageText) == 56 && sizeof(OexpPageSetup) == 56);
static_assert(sizeof(OexpChartRecord) == 40 && sizeof(OexpChartData) == 20 && sizeof(OexpTableEntry) == 20);
#endif

// Initialisers: the "not set" values every builder starts from.
inline void OexpInit(OexpCell& c) {
  c = OexpCell{};
  c.Font = c.HAlign = c.VAlign = -1;
  for (int32_t& b : c.Border) b = -1;
}
inline void OexpInit(OexpFont& f) {
  f = OexpFont{};
  f.Unset = kOexpUnset;
}
inline void OexpInit(OexpBorderStyle& b) { b = OexpBorderStyle{-1, -1, 0}; }
inline void OexpInit(OexpMergedRegion& m) { m = OexpMergedRegion{-1, -1, -1, -1}; }
inline void OexpInit(OexpPageText& t) {
  t = OexpPageText{};
  t.Font = t.HAlign = t.VAlign = -1;
  t.Unset28 = t.Unset44 = kOexpUnset;
}
inline void OexpInit(OexpPageSetup& s) {
  s = OexpPageSetup{};
  s.Unset5 = s.Unset6 = s.Unset7 = kOexpUnsetByte;
  s.Scale = 100.0;
  s.W48 = s.W52 = 1;
}
inline void OexpInit(OexpCellStyle& s) {
  s = OexpCellStyle{};
  s.Font = s.HAlign = s.VAlign = s.W24 = -1;
  s.VerticalBorder = s.HorizontalBorder = -1;
}
inline void OexpInit(OexpChartTitle& t) { t = OexpChartTitle{nullptr, -1, 0}; }
inline void OexpInit(OexpChartAxis& a) { a = OexpChartAxis{nullptr, 0, -1}; }
inline void OexpInit(OexpChartRecord& r) {
  r = OexpChartRecord{};
  r.LegendFont = r.DataFont = -1;
}
inline void OexpInit(OexpCellEntry& e) { e = OexpCellEntry{-1, nullptr, 0}; }

// The entries, by the names the program binds.
DOCBRG_API int DOCBRG_CALL oexp_DetectAppA(const char* app);
DOCBRG_API int DOCBRG_CALL oexp_StringToTaskTypeA(const char* task);
DOCBRG_API int DOCBRG_CALL oexp_RevealDefaultAppA(int taskType, const char* text, char* out, int* size);
DOCBRG_API void DOCBRG_CALL oexp_SetCustomTranslation(int a, int b);
DOCBRG_API int DOCBRG_CALL oexp_ExportTableA(const char* app, HWND owner, const OexpTableRecord* table,
                                             const char* outFile);
DOCBRG_API int DOCBRG_CALL oexp_FillTemplateA(const char* app, const char* templatePath, HWND owner,
                                              const OexpTemplateRecord* values, const char* resultPath);
DOCBRG_API int DOCBRG_CALL oexp_ExportChartA(const char* app, HWND owner, const OexpChartRecord* chart,
                                             const char* outFile);
DOCBRG_API int DOCBRG_CALL oexp_FillChartTemplateA(const char* app, const char* templatePath, HWND owner,
                                                   const OexpChartTemplateRecord* charts, const char* resultPath);

// The spreadsheet entries: a handle names one document held by the library
// (0 is none; every entry fails on it). Positions and indexes count from 0;
// a status of 0 is success. Texts the entries return stay the library's
// until the next call on the same handle.
struct OexpSsDate {
  int32_t Year, Month, Day;
};
struct OexpSsTime {
  int32_t Hour, Minute, Second, Reserved;
};
struct OexpSsDateTime {
  OexpSsDate Date;
  OexpSsTime Time;
};
struct OexpSsAlignment {
  int32_t Horizontal;  // 1 left, 2 centre, 3 right, 0 as it was
  int32_t Vertical;    // 1 top, 2 centre, 3 bottom, 0 as it was
  int32_t Flags;       // bit 0: wrap the text
};
struct OexpSsColours {
  int32_t Mask;  // bit 0: Background is given, bit 1: Text is given
  uint32_t Background, Text;
};
DOCBRG_API uint32_t DOCBRG_CALL oexp_SsAllocA();
DOCBRG_API void DOCBRG_CALL oexp_SsDealloc(uint32_t doc);
DOCBRG_API int DOCBRG_CALL oexp_SsCreateDocA(uint32_t doc, const char* app, const char* path, const char* sheet);
DOCBRG_API int DOCBRG_CALL oexp_SsOpenDocA(uint32_t doc, const char* app, const char* path, const char* sheet);
DOCBRG_API void DOCBRG_CALL oexp_SsCloseDoc(uint32_t doc);
DOCBRG_API int DOCBRG_CALL oexp_SsSaveDocA(uint32_t doc, const char* path, const char* app);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurAppA(uint32_t doc);
DOCBRG_API int DOCBRG_CALL oexp_SsGetSheetCount(uint32_t doc);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurSheetA(uint32_t doc);
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurSheetA(uint32_t doc, const char* name);
DOCBRG_API int DOCBRG_CALL oexp_SsInsertSheetA(uint32_t doc, const char* name, int position);
DOCBRG_API int DOCBRG_CALL oexp_SsRemoveSheetA(uint32_t doc, const char* name);
DOCBRG_API int DOCBRG_CALL oexp_SsRenameCurSheetA(uint32_t doc, const char* name);
DOCBRG_API int DOCBRG_CALL oexp_SsGetCurSheetSize(uint32_t doc, int* columns, int* rows);
DOCBRG_API int DOCBRG_CALL oexp_SsFreezeCurSheet(uint32_t doc, int columns, int rows);
DOCBRG_API int DOCBRG_CALL oexp_SsGetEntryPosA(uint32_t doc, int kind, const char* name);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetEntryNameA(uint32_t doc, int kind, int index);
DOCBRG_API int DOCBRG_CALL oexp_SsSetEntryExtent(uint32_t doc, int kind, int index, double extent);
DOCBRG_API int DOCBRG_CALL oexp_SsDoEntryOperation(uint32_t doc, int operation, int kind, int first, int count);
DOCBRG_API int DOCBRG_CALL oexp_SsGetCurCellXY(uint32_t doc, int* column, int* row);
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellByXY(uint32_t doc, int column, int row);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurCellAYA(uint32_t doc, int* row);
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellByAYA(uint32_t doc, const char* column, int row);
DOCBRG_API int DOCBRG_CALL oexp_SsOpenCellArray(uint32_t doc, int columns, int rows, int mode);
DOCBRG_API int DOCBRG_CALL oexp_SsCloseCellArray(uint32_t doc, int mode);
DOCBRG_API int DOCBRG_CALL oexp_SsGetCurCellContentType(uint32_t doc);
DOCBRG_API const void* DOCBRG_CALL oexp_SsGetCurCellContentPtrA(uint32_t doc, int type);
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellContentA(uint32_t doc, int type, const void* value, int flags);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurCellFormatA(uint32_t doc, int* type, int flags);
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellFormatA(uint32_t doc, int type, const char* format, int flags);
DOCBRG_API int DOCBRG_CALL oexp_SsDoAreaOperationA(uint32_t doc, int columns, int rows, int operation, const void* record);
DOCBRG_API int DOCBRG_CALL oexp_SsDoPageOperation(uint32_t doc, int operation, const void* value);
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetLastErrorA(uint32_t doc);
