#pragma once
// Services the start-up and the shutdown call whose subsystems are not in the
// program yet. Each does nothing and answers what its subsystem answers when
// the feature is absent (a missing library, an empty list, no hook); the
// subsystem's own function takes its place when it arrives.
#include <windows.h>

class TUiObject;

void HelpInit();
void HelpDone();
void PrintSettingsInit();
void PrintSettingsSave();
void PrintSettingsDone();
void CreateSyntaxScheme();      // the editors' colouring scheme
void FreeSyntaxScheme();
void LoadEditorControl();       // false inside: no editor control
void UnloadEditorControl();
void OutputPanesCreate();
void OutputPanesSave();
void OutputPanesDestroy();
bool BackupLibLoad();           // false: no backup library
void BackupLibFree();
void BackupOnStart(TUiObject* owner);
void BackupOnExit(TUiObject* owner);
void RegisterClipFormats();
void LoadStartInf();
void RenewSyntaxNames();
void LoadGraphDefs(int configVersion);
void SaveGraphDefs();
void InitBuiltins();
void DoneBuiltins();
void LawSupportInit();
void LoadAppHooks();            // the application event hooks
void FreeAppHooks();
void RunInitFunc();
void RunDoneFunc();
void LoadExtActionLists();
void FreeExtActionLists();
void LoadTipOpList();
void LoadRecentLists();
void FreeRecentLists();
void BdeSettingsCheck(TUiObject* owner);
void RunStartupActions();
void SysResMonitorStart();
void SysResMonitorStop();
void FreeRegisteredObjects();
