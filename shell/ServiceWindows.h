#pragma once
// The computer information window, the resource snapshot and the resource
// monitor with its hot key.
#include <windows.h>

#include <cstdint>
#include <string>

#include "winframe/TUiDialog.h"

// The snapshot as text (1251): memory (mask 1), object counts (2), GDI
// objects by kind (4), between two rules.
std::string FormatSysResText(int mask, const uint32_t stat[12]);
// The snapshot in a message box owned by the window.
void ShowSysResWindow(HWND owner);

// "Информация": the open database, its users, counts and typical operations.
class TDbInfoDialog : public TUiDialog {
 public:
  TDbInfoDialog();
  bool BuildControls() override;

 private:
  bool Row(const std::string& label, const std::string& value, int column, int row, int width);
};
void ShowDbInfo();

class TComputerInfoDialog : public TUiDialog {
 public:
  TComputerInfoDialog();
  bool BuildControls() override;
  void HandleButton(int command) override;

 private:
  bool Row(const std::string& label, const std::string& value, int column, int row, int width);
};
void ShowComputerInfo();

// Section "SysResMonitoring" of the program's settings.
struct TSysResSettings {
  bool enable = false;
  int period = 600;
  std::string fileName = "sysres.log";
  bool gdiStat = false, kbHook = false;
};
TSysResSettings ReadSysResSettings();
void SysResMonitorStart();
void SysResMonitorStop();
bool SysResHotKeyInstalled();
