#include "shell/ServiceWindows.h"

#include "bridges/GeneralBuiltins.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "shell/PendingServices.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiObject.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr char kRule[] = "________________________________";
constexpr uint16_t kCmdBde = 302, kCmdResources = 303;
HHOOK gHook = nullptr;

std::string Grouped(uint32_t n) {
  PStr text;
  FormatNumber(255, 0, 0, text, true, 0, n);
  return std::string(text.View());
}

std::string Cut(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

// The long form of a folder when it fits, cut to the box.
std::string LongFolder(std::string folder) {
  char full[MAX_PATH] = {};
  DWORD n = GetLongPathNameA(folder.c_str(), full, sizeof full);
  if (n && n < sizeof full) folder = full;
  return Cut(folder, 52);
}

LRESULT CALLBACK SysResKeyHook(int code, WPARAM key, LPARAM flags) {
  bool released = (flags & (1u << 31)) != 0;
  if (code == HC_ACTION && (key == VK_CLEAR || key == VK_NUMPAD5) && released && GetKeyState(VK_CONTROL) < 0) {
    HWND main = MainWindowHandle();
    ShowSysResWindow(main ? GetLastActivePopup(main) : nullptr);
    return 1;
  }
  return CallNextHookEx(gHook, code, key, flags);
}

}  // namespace

std::string FormatSysResText(int mask, const uint32_t s[12]) {
  std::string t = std::string(kRule) + "\r\r";
  if (mask & 1) t += UiText(12150) + ":\r\t" + Grouped(s[0]) + " " + UiText(12059);
  if (mask & 2) {
    if (mask & 1) t += "\r\r";
    t += UiText(12151) + ":\r\tKERNEL: \t" + std::to_string(s[1]) + "\r\tUSER: \t" + std::to_string(s[3]) +
         "\r\tGDI: \t" + std::to_string(s[2]);
  }
  if (mask & 4) {
    if (mask & 3) t += "\r\r";
    t += UiText(12151) + " GDI:\r";
    static const char* const kKinds[] = {"bitmap", "brush", "dc", "font", "palette", "pen", "region"};
    for (int i = 0; i < 7; ++i) t += std::string("\t") + kKinds[i] + ": \t" + std::to_string(s[4 + i]) + "\r";
    t += "\tother: \t" + std::to_string(s[11]);
  }
  return t + "\r" + kRule;
}

void ShowSysResWindow(HWND owner) {
  using TGetStat = BOOL(TRW8EVP_CALL*)(int, uint32_t*);
  static TGetStat getStat = reinterpret_cast<TGetStat>(reinterpret_cast<void*>(GetEnvProc("envGetSysResStat")));
  uint32_t stat[12] = {};
  if (getStat) {
    FPModeOutside();
    getStat(7, stat);
    FPModeRestore();
  }
  ShowMessageBoxCaption(owner ? ObjectFromHandle(owner) : nullptr, FormatSysResText(7, stat), UiText(12149),
                        MB_OK | MB_ICONINFORMATION);
}

//--- the computer window

TComputerInfoDialog::TComputerInfoDialog() : TUiDialog(nullptr, UiText(14315).c_str(), 1) {}

bool TComputerInfoDialog::Row(const std::string& label, const std::string& value, int column, int row, int width) {
  TUiValueBox* box = TUiValueBox::Construct(this, value.c_str(), column, row, width);
  return box && AddControlEx(box, label.c_str(), true, 0, false);
}

bool TComputerInfoDialog::BuildControls() {
  if (!AddControl(TUiGroupBox::ConstructGrid(this, UiText(14316).c_str(), 1, 1, 90, 7), nullptr)) return false;
  struct {
    uint16_t label;
    int code;
  } system[] = {{14319, 1}, {14320, 2}, {14339, 5}, {14336, 3}, {14338, 4}};
  for (int i = 0; i < 5; ++i) {
    std::string value = bridges::GetSysInfoText(system[i].code, "");
    if (!Row(UiText(system[i].label), i == 0 ? Cut(value, 60) : value, 26, 2 + i, 62)) return false;
  }
  if (!AddControl(TUiGroupBox::ConstructGrid(this, UiText(14330).c_str(), 1, 8, 90, 5), nullptr)) return false;
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string tempFolder = temp;
  if (tempFolder.size() > 3 && tempFolder.back() == '\\') tempFolder.pop_back();
  const std::string& common = FolderSettings().commonFolder;
  struct {
    uint16_t label;
    std::string folder;
    bool none;
  } folders[] = {{14331, trw::CurrentFolder(), false}, {15369, common, common.empty()}, {14332, tempFolder, false}};
  for (int i = 0; i < 3; ++i) {
    const auto& f = folders[i];
    std::string shown = f.none ? UiText(15370) : LongFolder(f.folder);
    std::string free = f.none ? "-" : bridges::GetSysInfoText(6, f.folder.c_str());
    if (!Row(UiText(f.label), shown, 14, 9 + i, 48) || !Row(UiText(14333), free, 74, 9 + i, 14)) return false;
  }
  return AddStdButtons(0x40) && AddButton("BDE", kCmdBde, 0) && AddButton(UiText(15408).c_str(), kCmdResources, 0);
}

void TComputerInfoDialog::HandleButton(int command) {
  if (command == kCmdResources) ShowSysResWindow(Window);
  else if (command == kCmdBde) BdeShowAllParams(this);
}

void ShowComputerInfo() { RunDialogAndFree(NewUiDialog<TComputerInfoDialog>(), nullptr); }

//--- monitoring

TSysResSettings ReadSysResSettings() {
  std::string ini = AppIniPath();
  TSysResSettings s;
  s.enable = IniReadBool(ini, "SysResMonitoring", "Enable", false);
  s.period = IniReadInt(ini, "SysResMonitoring", "Period", 600);
  s.fileName = IniReadString(ini, "SysResMonitoring", "FileName", "sysres.log");
  s.gdiStat = IniReadBool(ini, "SysResMonitoring", "GDIStat", false);
  s.kbHook = IniReadBool(ini, "SysResMonitoring", "KBHook", false);
  return s;
}

void SysResMonitorStart() {
  TSysResSettings s = ReadSysResSettings();
  if (s.enable && s.period > 0) {
    using TStart = BOOL(TRW8EVP_CALL*)(int, int, const char*);
    if (auto start = reinterpret_cast<TStart>(reinterpret_cast<void*>(GetEnvProc("envStartSysResMonitoring")))) {
      FPModeOutside();
      start(s.period * 1000, s.gdiStat ? 7 : 3, s.fileName.c_str());
      FPModeRestore();
    }
  }
  if (s.kbHook && !gHook) gHook = SetWindowsHookExA(WH_KEYBOARD, SysResKeyHook, nullptr, GetCurrentThreadId());
}

void SysResMonitorStop() {
  using TStop = void(TRW8EVP_CALL*)();
  if (auto stop = reinterpret_cast<TStop>(reinterpret_cast<void*>(GetEnvProc("envStopSysResMonitoring")))) {
    FPModeOutside();
    stop();
    FPModeRestore();
  }
  if (gHook) UnhookWindowsHookEx(gHook);
  gHook = nullptr;
}

bool SysResHotKeyInstalled() { return gHook != nullptr; }
