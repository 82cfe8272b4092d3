// Stand-ins for subsystems not yet in the program (see the header).
#include "shell/PendingServices.h"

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
void LoadZofList() {}
void SaveZofList() {}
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
void RunStartupActions() {}
void SysResMonitorStart() {}
void SysResMonitorStop() {}
void FreeRegisteredObjects() {}
