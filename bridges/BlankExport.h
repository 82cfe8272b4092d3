#pragma once
// ЭКСПОРТ_БЛАНКА: the page of the calling module's blank window exported as a
// table through the office-export library. The blank windows install the
// export; without it the built-in answers false.
#include <string>

class TModuleBase;

namespace bridges {
// The library's result for the module's blank window (0 success); -1 when it has none.
using TBlankTableExport = int (*)(TModuleBase* module, const std::string& app, const std::string& outFile);
void SetBlankTableExport(TBlankTableExport exporter);
void InstallBlankExportBuiltin();
}  // namespace bridges
