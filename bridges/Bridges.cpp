#include "bridges/Bridges.h"

#include "bridges/ComValue.h"
#include "bridges/DllBridge.h"
#include "formula/builtins/Registry.h"

namespace {

bool RegisterGroups() { return RegisterComValueGroups() && RegisterDllBridgeGroups(); }

TExtensionRun RunOf(uint8_t statement, uint16_t number) {
  return !statement && number == 219 ? RunDllBridge : nullptr;
}

}  // namespace

void InstallBridges() {
  RegisterComValueType();
  AddBuiltinExtension({RegisterGroups, RunOf});
}
