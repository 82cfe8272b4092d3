// The spreadsheet entries: documents held in memory by handle, a current
// sheet and cell in each, read from and saved to .xlsx and .ods files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "outside/docbrg/SpreadsheetModel.h"

using namespace docbrg;

namespace {

// What the entries return when something fails; 0 means success. kNoDocument also answers an
// unknown application name.
enum : int { kNoDocument = 1, kBadArgument = 2, kWriteFailed = 3, kReadFailed = 4, kNoSheet = 5, kReadOnlyArray = 6 };

enum Kind { kUnknownKind, kXlsxKind, kOdsKind };

// The state behind one handle. Sheet, Col and Row count from 0 and make up the cursor most entries
// work at. Open is set only once Book holds a sheet, and the entries that use Cur() go through
// OpenDoc first.
struct SsDoc {
  bool Open = false;
  Kind Format = kXlsxKind;
  std::string App, Path;
  SsBook Book;
  int32_t Sheet = 0, Col = 0, Row = 0;
  std::string Error;
  std::string Out;  // the last text handed out
  // Room for the last number or date handed out by pointer. The members share storage, so reading
  // another value overwrites the one before.
  union {
    double Number;
    int32_t Whole;
    OexpSsDateTime Moment;
  } Value{};
  // 0 when no cell array is open, 1 for reading, 2 for creating.
  int ArrayMode = 0;
  SsArea Array{};
  std::unique_ptr<SsSheet> Saved;  // the sheet before a created cell array
  // Needs at least one sheet and Sheet within range; the entries that remove or change sheets keep
  // that true.
  SsSheet& Cur() { return Book.Sheets[size_t(Sheet)]; }
};

std::map<uint32_t, std::unique_ptr<SsDoc>> gDocs;
uint32_t gNextHandle = 0x0051A000;

// Compares without regard to case. DEFAULT means Excel; any other unknown name is reported as such
// and left to the caller to handle.
Kind KindOfApp(const char* app) {
  std::string a = Upper(app);
  if (a == "EXCEL" || a == "DEFAULT") return kXlsxKind;
  if (a == "OPENOFFICE CALC") return kOdsKind;
  return kUnknownKind;
}

const char* AppName(Kind k) { return k == kOdsKind ? "OPENOFFICE CALC" : "EXCEL"; }

// Goes by what follows the last dot, in any case: "report.ods" gives the OpenDocument kind, while
// a path without a dot or with another ending gives kUnknownKind.
Kind KindOfPath(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return kUnknownKind;
  std::string e = Upper(path.c_str() + dot + 1);
  return e == "ODS" ? kOdsKind : e == "XLSX" ? kXlsxKind : kUnknownKind;
}

// Finds documents whether or not a workbook is open in them, as create, open, close and the error
// text need. Other entries use OpenDoc.
SsDoc* Find(uint32_t handle) {
  auto it = gDocs.find(handle);
  return it == gDocs.end() ? nullptr : it->second.get();
}

// The document of a handle with a workbook open; nil when none.
SsDoc* OpenDoc(uint32_t handle) {
  SsDoc* d = Find(handle);
  return d && d->Open ? d : nullptr;
}

// Keeps the reason for oexp_SsGetLastErrorA and passes the status through, so a caller can fail in
// one return statement. A null document is allowed: then only the status comes back.
int Fail(SsDoc* d, int status, const std::string& why) {
  if (d) d->Error = why;
  return status;
}

// Texts are held as UTF-8 and handed out in code page 1251. The pointer leads into Out, so it
// holds until the next text is handed out for the same document or the document is freed.
const char* Hand(SsDoc* d, const std::string& utf8) {
  d->Out = Utf8To1251(utf8);
  return d->Out.c_str();
}

// Looks a cell up without creating it. Indexing the map instead would add an empty cell each time
// one is merely read.
SsCell* CellAt(SsSheet& s, int32_t col, int32_t row) {
  auto it = s.Cells.find(CellKey(col, row));
  return it == s.Cells.end() ? nullptr : &it->second;
}

// Whether cells of the current sheet may change: not while a cell array is open for reading.
bool Writable(SsDoc* d) {
  // Only an array opened for reading blocks changes; one being created is there to be written to.
  if (d->ArrayMode != 1) return true;
  d->Error = "the cell array is open for reading";
  return false;
}

//--- Dates: days since 1899-12-30

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end.
  y -= m <= 2;
  // An era is 400 years or 146097 days, after which the calendar repeats. The adjustment for
  // negative years makes the division round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The day within the year from March. For 1970-01-01 the year is 1969, era 4, yoe 369, and doy
  // comes to 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Continuing with 1970-01-01: doe is 135080, and with 4 * 146097 that makes 719468, so the
  // result is 25569.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}

// The inverse of DaysFromCivil, through the same eras and years from March.
OexpSsDate CivilFromDays(int64_t serial) {
  int64_t z = serial - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days, so that the division by 365 gives the right year even
  // on the last day of a leap year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int32_t d = int32_t(doy - (153 * mp + 2) / 5 + 1);
  const int32_t m = int32_t(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so their year goes up by one again.
  return OexpSsDate{int32_t(yoe + era * 400 + (m <= 2)), m, d};
}

// Converts the date to a day number and back; a day the month does not have comes back as another
// date. 30 February 2023 returns as 2 March and is refused.
bool ValidDate(const OexpSsDate& d) {
  if (d.Year < 1 || d.Year > 9999 || d.Month < 1 || d.Month > 12 || d.Day < 1) return false;
  OexpSsDate back = CivilFromDays(DaysFromCivil(d.Year, d.Month, d.Day));
  return back.Day == d.Day && back.Month == d.Month;
}

bool ValidTime(const OexpSsTime& t) {
  return t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 && t.Second >= 0 && t.Second < 60;
}

// The time as a part of a day: 18:00:00 gives 0.75.
double TimeFraction(const OexpSsTime& t) { return (t.Hour * 3600 + t.Minute * 60 + t.Second) / 86400.0; }

// Rounds to whole seconds, since a fraction of a day is rarely exact in binary. A time that rounds
// up to midnight is held at 23:59:59, because the date is taken from the whole part and would not
// move on with it.
OexpSsTime TimeOf(double serial) {
  int32_t secs = int32_t(std::lround((serial - std::floor(serial)) * 86400.0));
  if (secs >= 86400) secs = 86399;
  return OexpSsTime{secs / 3600, secs / 60 % 60, secs % 60, 0};
}

// Null for the types that need no format of their own, which tells the caller to leave the look
// alone.
const char* DefaultFormat(int32_t type) {
  switch (type) {
    case kSsDate: return "dd.mm.yyyy";
    case kSsTime: return "hh:mm:ss";
    case kSsDateTime: return "dd.mm.yyyy hh:mm:ss";
  }
  return nullptr;
}

// Relies on the numeric content types, from kSsNumber to kSsLogical, having consecutive values.
bool Numeric(int32_t t) { return t >= kSsNumber && t <= kSsLogical; }

// Changes the look of one cell of the current sheet.
template <class Change>
void Restyle(SsDoc* d, int32_t col, int32_t row, Change&& change) {
  // Creates the cell if there is none, so that an empty cell can carry a look too.
  SsCell& c = d->Cur().Cells[CellKey(col, row)];
  // Works on a copy, because looks are shared by index between cells; changing the entry itself
  // would restyle every cell that uses it. LookOf then gives the index for the changed look.
  SsLook look = d->Book.Looks[size_t(c.Look)];
  change(look);
  c.Look = d->Book.LookOf(look);
}

// Bit 0 of the flags asks for the step. At the last column the cursor stays where it is.
void StepRight(SsDoc* d, int flags) {
  if ((flags & 1) && d->Col + 1 < kSsMaxCols) ++d->Col;
}

//--- Inserting and deleting columns and rows

// Moves what stands at first and after by delta (negative: deletes -delta entries from first).
void Shift(SsSheet& s, bool columns, int32_t first, int32_t delta) {
  // Finds the new place of a column or row, or returns false if it is deleted or pushed past the
  // sheet's edge. Deleting 2 at 3 removes 3 and 4 and moves 5 to 3; what stands before first keeps
  // its place.
  auto moved = [&](int32_t at, int32_t& to) {
    if (at < first) return to = at, true;
    if (delta < 0 && at < first - delta) return false;
    to = at + delta;
    return to < (columns ? kSsMaxCols : kSsMaxRows);
  };
  // The position is part of the key, so the cells move into a new map instead of being changed in
  // place.
  std::map<uint64_t, SsCell> cells;
  for (auto& [k, c] : s.Cells) {
    int32_t col = KeyCol(k), row = KeyRow(k), to;
    if (!moved(columns ? col : row, to)) continue;
    cells.emplace(columns ? CellKey(to, row) : CellKey(col, to), std::move(c));
  }
  s.Cells.swap(cells);
  // Widths go along with columns and heights with rows; the other map is not touched.
  std::map<int32_t, double>& extents = columns ? s.Widths : s.Heights;
  std::map<int32_t, double> moved_extents;
  for (auto [at, e] : extents) {
    int32_t to;
    if (moved(at, to)) moved_extents[to] = e;
  }
  extents.swap(moved_extents);
  std::vector<SsArea> merged;
  for (SsArea a : s.Merged) {
    int32_t& start = columns ? a.Col : a.Row;
    int32_t span = columns ? a.Cols : a.Rows;
    // A region that overlaps the deleted part is dropped whole, not shrunk: deleting rows 3 and 4
    // drops a region over rows 2 and 3.
    if (delta < 0 && start < first - delta && start + span > first) continue;  // cut by the deletion
    // A region that begins right at the insertion point is not split; it moves along whole.
    if (delta > 0 && start < first && start + span > first) continue;           // split by the insertion
    int32_t to;
    if (!moved(start, to)) continue;
    start = to;
    merged.push_back(a);
  }
  s.Merged.swap(merged);
}

std::string DefaultSheetName(const SsBook& b) {
  // Starts one past the number of sheets and counts up to a free name. A book whose only sheet is
  // called Sheet2 gets Sheet3, and an empty book gets Sheet1.
  for (int n = int(b.Sheets.size()) + 1;; ++n) {
    std::string name = "Sheet" + std::to_string(n);
    bool used = false;
    for (const SsSheet& s : b.Sheets) used = used || s.Name == name;
    if (!used) return name;
  }
}

// The comparison is exact, upper and lower case included; -1 when no sheet has the name.
int32_t SheetIndex(const SsBook& b, const std::string& utf8) {
  for (size_t i = 0; i < b.Sheets.size(); ++i)
    if (b.Sheets[i].Name == utf8) return int32_t(i);
  return -1;
}

bool ReadFile(const std::string& path, std::string& data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  return true;
}

// Empties the document but keeps the handle, the last error and the last text handed out. Dropping
// Saved together with ArrayMode makes sure an old sheet copy cannot be put back into a new
// workbook.
void ResetDoc(SsDoc* d) {
  d->Open = false;
  d->Book = SsBook{};
  d->Sheet = d->Col = d->Row = 0;
  d->ArrayMode = 0;
  d->Saved.reset();
}

}  // namespace

DOCBRG_API uint32_t DOCBRG_CALL oexp_SsAllocA() {
  uint32_t h = ++gNextHandle;
  // 0 is skipped when the counter wraps around, so it is never handed out as a handle.
  if (!h) h = ++gNextHandle;
  gDocs[h] = std::make_unique<SsDoc>();
  return h;
}

// Also ends the life of any text or value pointer handed out for the document.
DOCBRG_API void DOCBRG_CALL oexp_SsDealloc(uint32_t doc) { gDocs.erase(doc); }

// The application name is checked before the reset, so an unknown one leaves the open workbook as
// it was. The path is only remembered here; nothing is written until the document is saved.
DOCBRG_API int DOCBRG_CALL oexp_SsCreateDocA(uint32_t doc, const char* app, const char* path, const char* sheet) {
  SsDoc* d = Find(doc);
  if (!d) return kNoDocument;
  Kind k = KindOfApp(app);
  if (k == kUnknownKind) return Fail(d, kNoDocument, "unknown application");
  ResetDoc(d);
  d->Format = k;
  d->Path = path ? path : "";
  SsSheet s;
  // The book is already empty at this point, so the default name comes out as Sheet1.
  s.Name = sheet && *sheet ? Utf8(sheet) : DefaultSheetName(d->Book);
  d->Book.Sheets.push_back(std::move(s));
  d->Open = true;
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsOpenDocA(uint32_t doc, const char* app, const char* path, const char* sheet) {
  SsDoc* d = Find(doc);
  if (!d) return kNoDocument;
  // The name is only checked for being known. Which reader is used depends on the file's content,
  // further down.
  Kind k = app && *app ? KindOfApp(app) : kXlsxKind;
  if (k == kUnknownKind) return Fail(d, kNoDocument, "unknown application");
  // From here on a failure leaves the handle without an open workbook, whatever it held before.
  ResetDoc(d);
  std::string data, why;
  if (!path || !ReadFile(path, data)) return Fail(d, kReadFailed, "the file cannot be read");
  SsBook book;
  std::map<std::string, std::string> entries;
  std::vector<std::string> order;
  // Unpacked here only to see which entries there are; the readers get the whole file again.
  if (!ReadZip(data, entries, order)) return Fail(d, kReadFailed, "not a spreadsheet document");
  // An OpenDocument package has content.xml at its root and an .xlsx does not, so the file's
  // extension does not matter.
  bool ods = entries.count("content.xml") > 0;
  if (!(ods ? ReadOdsBook(data, book, why) : ReadXlsxBook(data, book, why))) return Fail(d, kReadFailed, why);
  if (book.Sheets.empty()) return Fail(d, kReadFailed, "the document has no sheet");
  int32_t at = 0;
  // Without a sheet name the first sheet becomes current; a name that is not found fails before
  // anything is stored in the document.
  if (sheet && *sheet && (at = SheetIndex(book, Utf8(sheet))) < 0) return Fail(d, kNoSheet, "no such sheet");
  d->Book = std::move(book);
  d->Sheet = at;
  d->Format = ods ? kOdsKind : kXlsxKind;
  d->Path = path;
  d->Open = true;
  return 0;
}

// The handle remains valid and can be used to create or open another document.
DOCBRG_API void DOCBRG_CALL oexp_SsCloseDoc(uint32_t doc) {
  if (SsDoc* d = Find(doc)) ResetDoc(d);
}

DOCBRG_API int DOCBRG_CALL oexp_SsSaveDocA(uint32_t doc, const char* path, const char* app) {
  SsDoc* d = OpenDoc(doc);
  // The handle may exist without a workbook; then the message is kept with it, and an unknown
  // handle gives only the status.
  if (!d) return Fail(Find(doc), kNoDocument, "no document");
  std::string target = path && *path ? path : d->Path;
  if (target.empty()) return Fail(d, kBadArgument, "no file name");
  // A given application name decides first, then the extension of the target, and last the format
  // the document has. A workbook opened from .xlsx and saved as "b.ods" without a name is written
  // as OpenDocument.
  Kind k = app && *app ? KindOfApp(app) : KindOfPath(target);
  if (k == kUnknownKind) k = d->Format;
  if (!WriteWhole(target, k == kOdsKind ? WriteOdsBook(d->Book) : WriteXlsxBook(d->Book)))
    return Fail(d, kWriteFailed, "the file cannot be written");
  // Later saves without a path go to this file. Format does not change, so oexp_SsGetCurAppA
  // answers as before.
  d->Path = target;
  return 0;
}

DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurAppA(uint32_t doc) {
  SsDoc* d = OpenDoc(doc);
  return d ? AppName(d->Format) : nullptr;
}

DOCBRG_API int DOCBRG_CALL oexp_SsGetSheetCount(uint32_t doc) {
  SsDoc* d = OpenDoc(doc);
  return d ? int(d->Book.Sheets.size()) : 0;
}

DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurSheetA(uint32_t doc) {
  SsDoc* d = OpenDoc(doc);
  return d ? Hand(d, d->Cur().Name) : nullptr;
}

DOCBRG_API int DOCBRG_CALL oexp_SsSetCurSheetA(uint32_t doc, const char* name) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  int32_t at = SheetIndex(d->Book, Utf8(name));
  if (at < 0) return Fail(d, kNoSheet, "no such sheet");
  // The array's position and the saved sheet copy belong to the current sheet, so it may not
  // change until the array is closed.
  if (d->ArrayMode) return Fail(d, kReadOnlyArray, "a cell array is open");
  d->Sheet = at;
  d->Col = d->Row = 0;
  return 0;
}

// The new sheet stands at the position given from 1; any other position appends it.
DOCBRG_API int DOCBRG_CALL oexp_SsInsertSheetA(uint32_t doc, const char* name, int position) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  std::string n = name && *name ? Utf8(name) : DefaultSheetName(d->Book);
  if (SheetIndex(d->Book, n) >= 0) return Fail(d, kBadArgument, "a sheet of that name exists");
  if (d->ArrayMode) return Fail(d, kReadOnlyArray, "a cell array is open");
  // With 3 sheets, position 1 puts the new sheet first and 4 puts it last; 0 or 9 appends it as
  // well. The new sheet becomes the current one.
  size_t at = position >= 1 && size_t(position) <= d->Book.Sheets.size() + 1 ? size_t(position - 1) : d->Book.Sheets.size();
  SsSheet s;
  s.Name = n;
  d->Book.Sheets.insert(d->Book.Sheets.begin() + ptrdiff_t(at), std::move(s));
  d->Sheet = int32_t(at);
  d->Col = d->Row = 0;
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsRemoveSheetA(uint32_t doc, const char* name) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  int32_t at = SheetIndex(d->Book, Utf8(name));
  if (at < 0) return Fail(d, kNoSheet, "no such sheet");
  // A document keeps at least one sheet, which Cur() depends on.
  if (d->Book.Sheets.size() == 1) return Fail(d, kBadArgument, "the last sheet stays");
  if (d->ArrayMode) return Fail(d, kReadOnlyArray, "a cell array is open");
  d->Book.Sheets.erase(d->Book.Sheets.begin() + at);
  // Keeps the index on the same sheet when an earlier one goes: with sheet 2 current, removing 0
  // makes it 1. If the current sheet itself goes, the next one takes its place, or the one before
  // it if it was the last.
  if (d->Sheet > at || d->Sheet >= int32_t(d->Book.Sheets.size())) --d->Sheet;
  if (d->Sheet < 0) d->Sheet = 0;
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsRenameCurSheetA(uint32_t doc, const char* name) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  std::string n = Utf8(name);
  int32_t other = SheetIndex(d->Book, n);
  // The sheet may be given the name it already has; a name held by another sheet is refused, as
  // sheets are found by name.
  if (n.empty() || (other >= 0 && other != d->Sheet)) return Fail(d, kBadArgument, "bad sheet name");
  d->Cur().Name = n;
  return 0;
}

// The used size: columns and rows up to the last cell holding a value.
DOCBRG_API int DOCBRG_CALL oexp_SsGetCurSheetSize(uint32_t doc, int* columns, int* rows) {
  SsDoc* d = OpenDoc(doc);
  if (!d || !columns || !rows) return d ? kBadArgument : kNoDocument;
  int32_t cols = 0, count = 0;
  // Cells that only carry a look do not count. A single value in C5 gives 3 columns and 5 rows,
  // and a sheet without values gives 0 and 0.
  for (const auto& [k, c] : d->Cur().Cells)
    if (c.Type != kSsEmpty) {
      cols = std::max(cols, KeyCol(k) + 1);
      count = std::max(count, KeyRow(k) + 1);
    }
  *columns = cols;
  *rows = count;
  return 0;
}

// Freezes that many leading columns and rows; 0 0 unfreezes.
DOCBRG_API int DOCBRG_CALL oexp_SsFreezeCurSheet(uint32_t doc, int columns, int rows) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (columns < 0 || rows < 0 || columns >= kSsMaxCols || rows >= kSsMaxRows) return Fail(d, kBadArgument, "bad size");
  d->Cur().FreezeCols = columns;
  d->Cur().FreezeRows = rows;
  return 0;
}

// Kinds: 1 sheet by name, 2 column by letters, 3 row by its number from 1; -1 for none.
DOCBRG_API int DOCBRG_CALL oexp_SsGetEntryPosA(uint32_t doc, int kind, const char* name) {
  SsDoc* d = OpenDoc(doc);
  if (!d || !name) return -1;
  if (kind == 1) return SheetIndex(d->Book, Utf8(name));
  if (kind == 2) return ColumnFromName(name);
  if (kind == 3) {
    char* end = nullptr;
    long n = strtol(name, &end, 10);
    // The whole text must be a number: "12" gives 11, while "12a" and an empty text give -1.
    return end != name && !*end && n >= 1 && n <= kSsMaxRows ? int(n - 1) : -1;
  }
  return -1;
}

// The reverse of oexp_SsGetEntryPosA with the same kinds. Index 0 is the first sheet, column A or
// row 1; an index out of range gives null.
DOCBRG_API const char* DOCBRG_CALL oexp_SsGetEntryNameA(uint32_t doc, int kind, int index) {
  SsDoc* d = OpenDoc(doc);
  if (!d || index < 0) return nullptr;
  if (kind == 1) return size_t(index) < d->Book.Sheets.size() ? Hand(d, d->Book.Sheets[size_t(index)].Name) : nullptr;
  if (kind == 2) return index < kSsMaxCols ? Hand(d, ColumnName(index)) : nullptr;
  if (kind == 3) return index < kSsMaxRows ? Hand(d, std::to_string(index + 1)) : nullptr;
  return nullptr;
}

// Column widths in characters, row heights in points.
DOCBRG_API int DOCBRG_CALL oexp_SsSetEntryExtent(uint32_t doc, int kind, int index, double extent) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  // The same limit applies to widths and heights, and 0 is allowed.
  if (!std::isfinite(extent) || extent < 0 || extent > 409 || index < 0) return Fail(d, kBadArgument, "bad extent");
  if (kind == 2 && index < kSsMaxCols) d->Cur().Widths[index] = extent;
  else if (kind == 3 && index < kSsMaxRows) d->Cur().Heights[index] = extent;
  else return Fail(d, kBadArgument, "bad entry");
  return 0;
}

// Operations: 1 insert, 2 delete, of count columns (kind 2) or rows (kind 3) at first.
DOCBRG_API int DOCBRG_CALL oexp_SsDoEntryOperation(uint32_t doc, int operation, int kind, int first, int count) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  const int32_t limit = kind == 2 ? kSsMaxCols : kSsMaxRows;
  if ((kind != 2 && kind != 3) || (operation != 1 && operation != 2) || first < 0 || first >= limit || count < 1 ||
      count > limit)
    return Fail(d, kBadArgument, "bad entry operation");
  if (!Writable(d)) return kReadOnlyArray;
  // Shift takes an insertion as a positive count and a deletion as a negative one. Inserting drops
  // the cells that would be pushed over the edge of the sheet.
  Shift(d->Cur(), kind == 2, first, operation == 1 ? count : -count);
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsGetCurCellXY(uint32_t doc, int* column, int* row) {
  SsDoc* d = OpenDoc(doc);
  if (!d || !column || !row) return d ? kBadArgument : kNoDocument;
  *column = d->Col;
  *row = d->Row;
  return 0;
}

// Columns and rows count from 0. Setting the cell by letters comes through here too, so this is
// the one place where the limits are checked.
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellByXY(uint32_t doc, int column, int row) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (column < 0 || row < 0 || column >= kSsMaxCols || row >= kSsMaxRows) return Fail(d, kBadArgument, "bad cell");
  d->Col = column;
  d->Row = row;
  return 0;
}

DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurCellAYA(uint32_t doc, int* row) {
  SsDoc* d = OpenDoc(doc);
  if (!d || !row) return nullptr;
  *row = d->Row;
  // The column comes back as letters, while the row written above still counts from 0, unlike the
  // row names of oexp_SsGetEntryNameA.
  return Hand(d, ColumnName(d->Col));
}

DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellByAYA(uint32_t doc, const char* column, int row) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  // Letters that name no column turn into -1, which the call refuses as a bad cell. The row counts
  // from 0 here as well.
  return oexp_SsSetCurCellByXY(doc, ColumnFromName(column ? column : ""), row);
}

// A cell array of columns x rows at the current cell: mode 1 reads (the cells
// stay as they are until it closes), mode 2 creates (the area is emptied;
// closing with 0 gives the sheet back as it was, with 2 keeps what was written).
DOCBRG_API int DOCBRG_CALL oexp_SsOpenCellArray(uint32_t doc, int columns, int rows, int mode) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (d->ArrayMode) return Fail(d, kReadOnlyArray, "a cell array is open");
  // The whole area must fit on the sheet, counted from the current cell.
  if ((mode != 1 && mode != 2) || columns < 1 || rows < 1 || d->Col + columns > kSsMaxCols || d->Row + rows > kSsMaxRows)
    return Fail(d, kBadArgument, "bad cell array");
  d->Array = SsArea{d->Col, d->Row, columns, rows};
  d->ArrayMode = mode;
  if (mode == 2) {
    // The copy has to be taken before the loop empties the cells, as closing with 0 puts it back.
    d->Saved = std::make_unique<SsSheet>(d->Cur());
    for (auto& [k, c] : d->Cur().Cells)
      if (KeyCol(k) >= d->Col && KeyCol(k) < d->Col + columns && KeyRow(k) >= d->Row && KeyRow(k) < d->Row + rows) {
        // Only the type and text are cleared; the look stays, so values written later appear in
        // the formatting that was there.
        c.Type = kSsEmpty;
        c.Text.clear();
      }
  }
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsCloseCellArray(uint32_t doc, int mode) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (!d->ArrayMode) return Fail(d, kBadArgument, "no cell array is open");
  if (mode != 0 && mode != 2) return Fail(d, kBadArgument, "bad mode");
  // Saved exists only for an array being created, so an array opened for reading just closes, with
  // either mode.
  if (mode == 0 && d->Saved) d->Cur() = std::move(*d->Saved);
  d->Saved.reset();
  d->ArrayMode = 0;
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_SsGetCurCellContentType(uint32_t doc) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kSsEmpty;
  SsCell* c = CellAt(d->Cur(), d->Col, d->Row);
  // A cell that was never written and one that has only a look both count as empty.
  return c ? c->Type : kSsEmpty;
}

// The value of the current cell as that content type; nil when it is empty or
// holds nothing of that type.
DOCBRG_API const void* DOCBRG_CALL oexp_SsGetCurCellContentPtrA(uint32_t doc, int type) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return nullptr;
  SsCell* c = CellAt(d->Cur(), d->Col, d->Row);
  if (!c || c->Type == kSsEmpty) return nullptr;
  const bool number = Numeric(c->Type);
  switch (type) {
    case kSsText:
    // Any cell that is not empty can be read as text, numbers and dates included, in the form
    // ShownText gives it.
    case kSsText2: return Hand(d, ShownText(*c));
    case kSsNumber:
      if (!number) return nullptr;
      d->Value.Number = c->Number;
      return &d->Value.Number;
    case kSsInteger:
    case kSsLogical:
      // Beyond this range the value would not fit 32 bits. Rounding goes to the nearest whole
      // number, with ties to the even one by default: 2.5 gives 2.
      if (!number || std::fabs(c->Number) > 2147483647.0) return nullptr;
      d->Value.Whole = type == kSsLogical ? c->Number != 0 : int32_t(std::nearbyint(c->Number));
      return &d->Value.Whole;
    case kSsDate:
    case kSsTime:
    case kSsDateTime:
      if (c->Type != kSsDate && c->Type != kSsTime && c->Type != kSsDateTime && c->Type != kSsNumber) return nullptr;
      // Keeps to day numbers from 1899-12-30 to 9999-12-31.
      if (c->Number < 0 || c->Number > 2958465) return nullptr;
      // The whole part is the date and the rest the time: 45292.75 gives 2024-01-01 and 18:00:00.
      d->Value.Moment.Date = CivilFromDays(int64_t(std::floor(c->Number)));
      d->Value.Moment.Time = TimeOf(c->Number);
      // A time is asked for by its own type and gets a pointer to the time part; the other two get
      // the whole record.
      return type == kSsTime ? static_cast<const void*>(&d->Value.Moment.Time) : &d->Value.Moment;
  }
  return nullptr;
}

// Flag word bit 0: the current cell moves one column right afterwards.
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellContentA(uint32_t doc, int type, const void* value, int flags) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (!Writable(d)) return kReadOnlyArray;
  if (type != kSsEmpty && !value) return Fail(d, kBadArgument, "no value");
  // The value is built and checked here first, so bad input leaves the cell and the cursor as they
  // were.
  SsCell v;
  v.Type = type;
  switch (type) {
    case kSsEmpty: break;
    case kSsText:
    case kSsText2:
      // Both text types are stored as one, so the cell's type later reads as kSsText.
      v.Type = kSsText;
      v.Text = Utf8(static_cast<const char*>(value));
      break;
    case kSsNumber:
      v.Number = *static_cast<const double*>(value);
      if (!std::isfinite(v.Number)) return Fail(d, kBadArgument, "not a number");
      break;
    case kSsInteger: v.Number = *static_cast<const int32_t*>(value); break;
    // Any value but 0 is stored as 1.
    case kSsLogical: v.Number = *static_cast<const int32_t*>(value) != 0; break;
    case kSsDate:
    case kSsDateTime: {
      auto& m = *static_cast<const OexpSsDateTime*>(value);
      // The time part is checked and used for kSsDateTime only; with a plain date it is ignored.
      if (!ValidDate(m.Date) || (type == kSsDateTime && !ValidTime(m.Time))) return Fail(d, kBadArgument, "bad date");
      v.Number = double(DaysFromCivil(m.Date.Year, m.Date.Month, m.Date.Day));
      // 2024-01-01 at 06:00:00 is stored as 45292.25.
      if (type == kSsDateTime) v.Number += TimeFraction(m.Time);
      break;
    }
    case kSsTime: {
      auto& t = *static_cast<const OexpSsTime*>(value);
      if (!ValidTime(t)) return Fail(d, kBadArgument, "bad time");
      v.Number = TimeFraction(t);
      break;
    }
    default: return Fail(d, kBadArgument, "unknown content type");
  }
  SsCell& c = d->Cur().Cells[CellKey(d->Col, d->Row)];
  c.Type = v.Type;
  c.Number = v.Number;
  c.Text = std::move(v.Text);
  // Dates and times show as such until the program gives its own format.
  if (const char* f = DefaultFormat(v.Type); f && d->Book.Looks[size_t(c.Look)].Format.empty())
    Restyle(d, d->Col, d->Row, [&](SsLook& l) {
      l.Format = f;
      l.FormatType = v.Type;
    });
  StepRight(d, flags);
  return 0;
}

DOCBRG_API const char* DOCBRG_CALL oexp_SsGetCurCellFormatA(uint32_t doc, int* type, int flags) {
  SsDoc* d = OpenDoc(doc);
  if (!d || !type) return nullptr;
  SsCell* c = CellAt(d->Cur(), d->Col, d->Row);
  // A cell that does not exist has look 0. The type reported is the one set with the format, or
  // else the type of the cell's content.
  const SsLook& l = d->Book.Looks[size_t(c ? c->Look : 0)];
  *type = l.FormatType != kSsEmpty ? l.FormatType : c ? c->Type : kSsEmpty;
  // Taken before the step to the right, so the format belongs to the cell that was current when
  // the call began.
  const char* text = Hand(d, l.Format.empty() ? "General" : l.Format);
  StepRight(d, flags);
  return text;
}

// The number format code (as Excel writes it) and the content type it is for;
// a number of another kind in the cell takes that type.
DOCBRG_API int DOCBRG_CALL oexp_SsSetCurCellFormatA(uint32_t doc, int type, const char* format, int flags) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (type < kSsEmpty || type > kSsText2) return Fail(d, kBadArgument, "unknown content type");
  if (!Writable(d)) return kReadOnlyArray;
  // The general format is kept as an empty text, and oexp_SsGetCurCellFormatA turns that back into
  // "General".
  std::string f = format && Upper(format) != "GENERAL" ? Utf8(format) : "";
  Restyle(d, d->Col, d->Row, [&](SsLook& l) {
    l.Format = f;
    l.FormatType = type;
  });
  SsCell& c = d->Cur().Cells[CellKey(d->Col, d->Row)];
  // The number itself stays the same and only its type changes: 45292 with a date format becomes a
  // date. Logical values are left out on both sides, so they neither change nor come about this
  // way.
  if (Numeric(c.Type) && Numeric(type) && type != kSsLogical && c.Type != kSsLogical) c.Type = type;
  StepRight(d, flags);
  return 0;
}

// Area operations over columns x rows at the current cell: 1 merge, 2 alignment
// (OexpSsAlignment), 3 colours (OexpSsColours), 4 font (OexpFont), 5 borders
// (six OexpBorderStyle: left, top, right, bottom edge, inner vertical, inner horizontal lines).
DOCBRG_API int DOCBRG_CALL oexp_SsDoAreaOperationA(uint32_t doc, int columns, int rows, int operation, const void* record) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (columns < 1 || rows < 1 || d->Col + columns > kSsMaxCols || d->Row + rows > kSsMaxRows ||
      operation < 1 || operation > 5 || (operation > 1 && !record))
    return Fail(d, kBadArgument, "bad area operation");
  if (!Writable(d)) return kReadOnlyArray;
  SsSheet& s = d->Cur();
  const SsArea area{d->Col, d->Row, columns, rows};
  // Regions that touch the area are removed before the new one is added, so merged regions do not
  // overlap. An area of one cell adds nothing and so simply undoes a merge there.
  if (operation == 1) {
    std::vector<SsArea> kept;
    for (const SsArea& m : s.Merged)
      if (m.Col >= area.Col + area.Cols || m.Col + m.Cols <= area.Col || m.Row >= area.Row + area.Rows ||
          m.Row + m.Rows <= area.Row)
        kept.push_back(m);
    if (columns > 1 || rows > 1) kept.push_back(area);
    s.Merged.swap(kept);
    return 0;
  }
  auto border = [](const OexpBorderStyle& b) {
    SsBorder out;
    // Any other line style gives no border. Widths are brought into 1 to 3, and the colour keeps
    // its lower 24 bits.
    if (b.LineStyle >= 1 && b.LineStyle <= 3) out = SsBorder{b.LineStyle, std::clamp(b.Width, 1, 3), b.Colour & 0xFFFFFF};
    return out;
  };
  for (int32_t row = area.Row; row < area.Row + rows; ++row)
    for (int32_t col = area.Col; col < area.Col + columns; ++col)
      Restyle(d, col, row, [&](SsLook& l) {
        switch (operation) {
          case 2: {
            auto& a = *static_cast<const OexpSsAlignment*>(record);
            // Alignments outside 1 to 3 leave the present one alone, while wrapping is set anew
            // each time from bit 0.
            if (a.Horizontal >= 1 && a.Horizontal <= 3) l.HAlign = a.Horizontal;
            if (a.Vertical >= 1 && a.Vertical <= 3) l.VAlign = a.Vertical;
            l.Wrap = a.Flags & 1;
            break;
          }
          case 3: {
            auto& c = *static_cast<const OexpSsColours*>(record);
            // Mask bit 0 sets the background and bit 1 the text colour; what is not masked stays
            // as it was.
            if (c.Mask & 1) l.HasFill = true, l.Fill = c.Background & 0xFFFFFF;
            if (c.Mask & 2) l.HasColour = true, l.Colour = c.Text & 0xFFFFFF;
            break;
          }
          case 4: {
            auto& f = *static_cast<const OexpFont*>(record);
            if (f.FaceName && *f.FaceName) l.Face = Utf8(f.FaceName);
            // A missing face name or a size outside the range keeps what the cell had, but bold,
            // italic and character set are overwritten in any case.
            if (f.Size > 0 && f.Size < 410) l.Size = f.Size;
            l.Bold = f.Bold;
            l.Italic = f.Italic;
            l.CharSet = f.CharSet;
            break;
          }
          case 5: {
            auto* b = static_cast<const OexpBorderStyle*>(record);
            // Only cells on the rim of the area take the edge lines; sides between two cells take
            // the inner ones. Over three columns the first has b[0] on its left and b[4] on its
            // right, the middle one b[4] on both, and the last b[4] and b[2].
            l.Left = border(col == area.Col ? b[0] : b[4]);
            l.Right = border(col == area.Col + columns - 1 ? b[2] : b[4]);
            l.Top = border(row == area.Row ? b[1] : b[5]);
            l.Bottom = border(row == area.Row + rows - 1 ? b[3] : b[5]);
            break;
          }
        }
      });
  return 0;
}

// Page operations of the current sheet: 1 scale in per cent (double), 2 landscape
// (one byte), 3 margins in centimetres (four doubles: left, top, right, bottom),
// 4 fit to pages wide and tall (two integers), 5 repeated rows and columns
// (four integers: first row, first column from 0, row count, column count).
DOCBRG_API int DOCBRG_CALL oexp_SsDoPageOperation(uint32_t doc, int operation, const void* value) {
  SsDoc* d = OpenDoc(doc);
  if (!d) return kNoDocument;
  if (!value) return Fail(d, kBadArgument, "no value");
  // These settings touch no cells, so they are allowed while a cell array is open for reading.
  SsSheet& s = d->Cur();
  switch (operation) {
    case 1: {
      double scale = *static_cast<const double*>(value);
      // Written as a negated range so that a NaN, which fails every comparison, is refused too.
      if (!(scale >= 10 && scale <= 400)) return Fail(d, kBadArgument, "the scale goes from 10 to 400");
      s.Scale = std::round(scale);
      // A fixed scale replaces fitting to pages, so both page counts go back to 0.
      s.FitWide = s.FitTall = 0;
      return 0;
    }
    case 2: s.Landscape = *static_cast<const uint8_t*>(value) != 0; return 0;
    case 3: {
      auto* m = static_cast<const double*>(value);
      // All four margins are checked before any is copied, so a bad one leaves the old margins in
      // place.
      for (int i = 0; i < 4; ++i)
        if (!(m[i] >= 0 && m[i] <= 50)) return Fail(d, kBadArgument, "bad margin");
      std::copy(m, m + 4, s.Margins);
      s.HasMargins = true;
      return 0;
    }
    case 4: {
      auto* n = static_cast<const int32_t*>(value);
      if (n[0] < 0 || n[1] < 0 || n[0] > 32767 || n[1] > 32767) return Fail(d, kBadArgument, "bad page count");
      s.FitWide = n[0];
      s.FitTall = n[1];
      return 0;
    }
    case 5: {
      auto* n = static_cast<const int32_t*>(value);
      if (n[0] < 0 || n[1] < 0 || n[2] < 0 || n[3] < 0 || n[0] + n[2] > kSsMaxRows || n[1] + n[3] > kSsMaxCols)
        return Fail(d, kBadArgument, "bad print titles");
      // The record gives both starting points first and the two counts after them, so n[0] goes
      // with n[2] and n[1] with n[3].
      s.TitleRow = n[0];
      s.TitleCol = n[1];
      s.TitleRows = n[2];
      s.TitleCols = n[3];
      return 0;
    }
  }
  return Fail(d, kBadArgument, "unknown page operation");
}

DOCBRG_API const char* DOCBRG_CALL oexp_SsGetLastErrorA(uint32_t doc) {
  SsDoc* d = Find(doc);
  // Works without an open workbook, so a failed open can still be explained. The message stays
  // until another failure replaces it; success does not clear it. It is handed out through Out
  // like other texts, which ends the life of an earlier text pointer.
  return d ? Hand(d, d->Error) : "";
}
