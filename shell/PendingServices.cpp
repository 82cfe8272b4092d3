// Stand-ins for subsystems not yet in the program (see the header).
#include "shell/PendingServices.h"

#include "shell/CommandLine.h"
#include "winframe/TUiApp.h"

void HelpInit() {}
void HelpDone() {}
void PrintSettingsInit() {}
void PrintSettingsSave() {}
void PrintSettingsDone() {}
void CreateSyntaxScheme() {}
void FreeSyntaxScheme() {}
void LoadEditorControl() {}
void UnloadEditorControl() {}
void OutputPanesCreate() {}
void OutputPanesSave() {}
void OutputPanesDestroy() {}
bool BackupLibLoad() { return false; }
void BackupLibFree() {}
void BackupOnStart(TUiObject*) {}
void BackupOnExit(TUiObject*) {}
void RegisterClipFormats() {}
void LoadStartInf() {}
void RenewSyntaxNames() {}
void LoadGraphDefs(int) {}
void SaveGraphDefs() {}
void InitBuiltins() {}
void DoneBuiltins() {}
void LawSupportInit() {}
void LoadAppHooks() {}
void FreeAppHooks() {}
void RunInitFunc() {}
void RunDoneFunc() {}
void LoadExtActionLists() {}
void FreeExtActionLists() {}
void LoadTipOpList() {}
void LoadRecentLists() {}
void FreeRecentLists() {}
void BdeSettingsCheck(TUiObject*) {}
// Of the start-up actions only "Q" is here: it closes without the exit
// question and the exit backup, filled blanks keeping their changes.
void RunStartupActions() {
  if (CmdOptions.Quit && UiApplication) UiApplication->RequestClose(37);
}
void SysResMonitorStart() {}
void SysResMonitorStop() {}
void FreeRegisteredObjects() {}
