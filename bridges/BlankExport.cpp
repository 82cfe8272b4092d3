/*
 * Registers a built-in that passes two text arguments to an installed export function and answers
 * true when that function returns 0.
 */
#include "bridges/BlankExport.h"

#include "bridges/BuiltinArgs.h"
#include "core/FileUtils.h"

namespace bridges {

namespace {

TBlankTableExport gExport = nullptr;

bool RunExportBlank(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgRecord& a = *static_cast<const TArgRecord*>(args);
  std::string file = a.Text(1);
  // An empty name is not expanded and reaches the exporter as it is.
  if (!file.empty()) file = ExpandPath(file);
  SetLogicalResult(result, gExport && gExport(m, a.Text(0), file) == 0);
  return true;
}

bool RegisterExportGroup() { return RegisterSignatureGroup(103, "ss"); }

}  // namespace

void SetBlankTableExport(TBlankTableExport exporter) { gExport = exporter; }

void InstallBlankExportBuiltin() {
  static const TRunRow rows[] = {{0, 177, RunExportBlank}};
  AddLateRows(rows, RegisterExportGroup);
}

}  // namespace bridges
