#pragma once
// Export of a table to a file in an office format. The office-export bridge
// installs the exporter when it is in the program; until then an export
// answers -1, as the bridge answers when its library cannot be loaded.
class TTableGrid;

using TGridFileExport = int (*)(TTableGrid* grid, const unsigned char* format, const unsigned char* fileName);
void SetGridFileExport(TGridFileExport exporter);
// The exporter's result (0 success); -1 without one or without a grid.
int ExportGridToFile(TTableGrid* grid, const unsigned char* format, const unsigned char* fileName);
