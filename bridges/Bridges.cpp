#include "bridges/Bridges.h"

#include "bridges/BlankExport.h"
#include "bridges/ComValue.h"
#include "bridges/DllBridge.h"
#include "bridges/GeneralBuiltins.h"
#include "bridges/SpreadsheetStatement.h"
#include "bridges/WindowBuiltins.h"
#include "formula/builtins/Registry.h"

namespace {

// The argument groups of БИБЛ_ПОСРЕДНИК and of the ТИП_COM methods, which
// belong to no row of their own.
bool RegisterGroups() { return RegisterComValueGroups() && RegisterDllBridgeGroups(); }

}  // namespace

void InstallBridges() {
  RegisterComValueType();
  AddLateBuiltin(TLateBuiltin{0, 219, RunDllBridge, RegisterGroups});
  InstallSpreadsheetStatement();
  bridges::InstallXmlBuiltins();
  bridges::InstallDebugBuiltins();
  bridges::InstallStringBuiltins();
  bridges::InstallSystemBuiltins();
  bridges::InstallAttrBuiltins();
  bridges::InstallNetBuiltins();
  bridges::InstallBlankExportBuiltin();
  bridges::InstallWindowBuiltins();
}
