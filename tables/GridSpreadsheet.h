#pragma once
// A table grid sent, as it looks, to a spreadsheet or an XML file through the
// office-export library: the title, column widths, every cell's text,
// colours, alignment, borders and value type, and the page titles.
class TTableGrid;

// Application names "EXCEL", "OPENOFFICE CALC", "XML"; the file nil or empty
// lets the library ask. The library's result: 0 done, -1 without it, -100
// when memory ran out; unless quiet, a result other than 0 and 7 is shown.
int ExportGridToSpreadsheet(TTableGrid* grid, const char* app, const char* fileName, bool quiet);
bool ExportToSpreadsheet(TTableGrid* grid, const char* app, const char* fileName);
bool ExportToSpreadsheetQuiet(TTableGrid* grid, const char* app, const char* fileName);
// "XML" always; "EXCEL" and "OPENOFFICE CALC" when the library finds them
// (asked once per run); no other name.
bool IsExportTargetAvailable(const char* app);
// The grids' export commands 50018, 50020 and 50021; false for another.
bool IsGridExportCommand(unsigned command);
bool RunGridExportCommand(TTableGrid* grid, unsigned command);
// Installs the quiet export as the program's exporter of grids to files.
void InstallGridSpreadsheetExport();
