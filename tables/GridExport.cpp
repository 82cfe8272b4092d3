/*
 * Keeps one replaceable exporter pointer and forwards each grid export to it, answering -1 while
 * none is set.
 */
#include "tables/GridExport.h"

namespace {
TGridFileExport gExport = nullptr;
}

void SetGridFileExport(TGridFileExport exporter) { gExport = exporter; }

int ExportGridToFile(TTableGrid* grid, const unsigned char* format, const unsigned char* fileName) {
  return gExport && grid ? gExport(grid, format, fileName) : -1;
}
