// The typical operations reach the journal's add command, the language's
// ТИП_ОПЕР and the field built-ins through the seams those install.
#include "blankwin/TipOpChooser.h"
#include "blankwin/tipop/TipOpCode.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/PStr.h"
#include "formula/builtins/FieldAccess.h"
#include "formula/builtins/HozOpObjects.h"

void InstallTipOps() {
  SetTipOpOffer([](TUiObject* owner, bool& cancelled) { return ChooseAndRunTipOp(owner, "", true, cancelled); });
  // The present hooks are copied and only RunTipOp is replaced, so the others set there remain.
  TProgramHozOpHooks hooks = ProgramHozOpHooks();
  // The name arrives with a length byte in front, and null means empty. The false keeps operations
  // started from the language out of the recent list.
  hooks.RunTipOp = [](TUiObject* owner, const unsigned char* name, int) {
    std::string reference = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
    return RunTipOp(owner, reference, false);
  };
  SetProgramHozOpHooks(hooks);
  InstallTipOpBatch();
  // These hooks reach the controls of the running dialog through the module that asks.
  TFieldAccessHooks fields;
  fields.FocusDialog = FocusTipOpField;
  fields.DialogText = GetTipOpFieldText;
  fields.DialogEnabled = GetTipOpFieldEnabled;
  fields.SetDialogText = SetTipOpFieldValue;
  fields.SetDialogEnabled = EnableTipOpField;
  SetDialogFieldHooks(fields);
}
