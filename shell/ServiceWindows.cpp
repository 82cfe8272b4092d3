/*
 * Shows three information windows, on system resources, the database and the computer, and
 * switches the resource monitoring on and off. The two dialogs gather their values while building
 * their controls, so they show a snapshot taken at opening. Resource figures come from functions
 * looked up by name in an environment library, and each such call stands between FPModeOutside and
 * FPModeRestore. SysResMonitorStart can also set a keyboard hook that opens the resource window,
 * and SysResMonitorStop removes it.
 */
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
#include "shell/BdeSettings.h"
#include "shell/PendingServices.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "core/TListNode.h"
#include "database/DbCatalogue.h"
#include "database/TCodeTable.h"
#include "database/TDbTable.h"
#include "winframe/TUiListBox.h"
#include "winframe/TWaitProgress.h"

#include <memory>
#include "winframe/TUiApp.h"
#include "winframe/TUiObject.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {

constexpr char kRule[] = "________________________________";
constexpr uint16_t kCmdBde = 302, kCmdResources = 303;
// Null means that no hook is set; start, stop and SysResHotKeyInstalled all go by this.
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
  // The function returns 0 on failure and the needed size when the buffer is too small. In both
  // cases the folder is shown as it was given.
  if (n && n < sizeof full) folder = full;
  return Cut(folder, 52);
}

LRESULT CALLBACK SysResKeyHook(int code, WPARAM key, LPARAM flags) {
  // Bit 31 is set when the key is being released. Acting on the release opens one window, however
  // long the key is held.
  bool released = (flags & (1u << 31)) != 0;
  // Keypad 5 arrives as VK_CLEAR when Num Lock is off. A negative key state means that Ctrl is
  // down.
  if (code == HC_ACTION && (key == VK_CLEAR || key == VK_NUMPAD5) && released && GetKeyState(VK_CONTROL) < 0) {
    HWND main = MainWindowHandle();
    // The last active popup becomes the owner, so the window comes up over an open dialog and not
    // behind it.
    ShowSysResWindow(main ? GetLastActivePopup(main) : nullptr);
    // A nonzero result keeps the key from the window that has the focus; other keys go on down the
    // hook chain.
    return 1;
  }
  return CallNextHookEx(gHook, code, key, flags);
}

}  // namespace

// Bit 1 of the mask shows s[0], bit 2 shows s[1] to s[3], and bit 4 shows s[4] to s[10] by kind
// with s[11] as the rest. The array must have all twelve values whatever the mask.
std::string FormatSysResText(int mask, const uint32_t s[12]) {
  std::string t = std::string(kRule) + "\r\r";
  if (mask & 1) t += UiText(12150) + ":\r\t" + Grouped(s[0]) + " " + UiText(12059);
  if (mask & 2) {
    if (mask & 1) t += "\r\r";
    // USER is shown before GDI but stored after it, hence the order 1, 3, 2.
    t += UiText(12151) + ":\r\tKERNEL: \t" + std::to_string(s[1]) + "\r\tUSER: \t" + std::to_string(s[3]) +
         "\r\tGDI: \t" + std::to_string(s[2]);
  }
  if (mask & 4) {
    // The gap is added only when an earlier section was written: mask 4 alone starts right below
    // the rule.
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
  // Looked up on the first call and kept for later ones. If the function isn't found, the window
  // still opens, with zeros.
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

//--- the database window

TDbInfoDialog::TDbInfoDialog() : TUiDialog(nullptr, UiText(14305).c_str(), 1) {}

// False when the box can't be made or added; BuildControls then stops and fails as a whole.
bool TDbInfoDialog::Row(const std::string& label, const std::string& value, int column, int row, int width) {
  TUiValueBox* box = TUiValueBox::Construct(this, value.c_str(), column, row, width);
  return box && AddControlEx(box, label.c_str(), true, 0, false);
}

namespace {
std::string DateText(DayNum day) {
  PStr text;
  DateToText(day, text);
  return std::string(text.View());
}
}  // namespace

bool TDbInfoDialog::BuildControls() {
  std::string title = UiText(14014) + " " + UiText(14214) + " " + UiText(14015);
  if (!AddControl(TUiGroupBox::ConstructGrid(this, title.c_str(), 1, 1, 73, 10), nullptr)) return false;
  const std::string& desc = DatabaseDescFile();
  // Without a backslash the whole string is kept, since substr then runs to the end.
  std::string folder = desc.substr(0, desc.find_last_of('\\'));
  CharUpperBuffA(folder.data(), DWORD(folder.size()));
  if (!Row(UiText(16024), ReadDatabaseName(desc), 26, 2, 46) || !Row(UiText(16025), folder, 26, 3, 46))
    return false;
  bool shared = PlScetDb && IsSharedDatabase(PlScetDb);
  if (!Row(UiText(16026), UiText(shared ? 14001 : 14000), 26, 4, 6)) return false;
  if (shared) {
    TStrNode* chain = nullptr;
    std::vector<std::string> users = ListEngineUsers(PlScetDb);
    // Each node goes in front of the chain, so walking the users backwards leaves them in their
    // own order.
    for (auto i = users.rbegin(); i != users.rend(); ++i) chain = NewStrNode(PStr(*i), chain);
    TUiListBox* list = TUiListBox::Construct(this, 48, 4, 2, chain);
    if (!list || !AddControlEx(list, (UiText(16027) + " :").c_str(), true, 0, false)) return false;
  }
  std::string drivers;
  // Tables that aren't open are skipped, and the slash goes only between names: two open tables
  // give "A/B". Provs is reached only through an open HozOpDb.
  for (TDbTable* t : {static_cast<TDbTable*>(PlScetDb), static_cast<TDbTable*>(HozOpDb),
                      static_cast<TDbTable*>(HozOpDb ? HozOpDb->Provs : nullptr), static_cast<TDbTable*>(RekvDb),
                      static_cast<TDbTable*>(OprDb)})
    if (t) drivers += (drivers.empty() ? "" : "/") + LanguageDriverName(t);
  if (!Row(UiText(16028), Cut(drivers, 63), 26, 6, 46)) return false;
  uint32_t accounts = PlScetDb ? GetRecordCount(PlScetDb) : 0;
  int32_t firstLevel = PlScetDb ? CountDirectSubCodes(PlScetDb, PStr()) : 0;
  if (!Row(UiText(14307), std::to_string(accounts), 26, 7, 10) ||
      !Row(UiText(14308), std::to_string(firstLevel), 62, 7, 10))
    return false;
  // Today stands in for both dates when the table is closed or has no records.
  DayNum first = TodayDayNum(), last = first;
  uint32_t operations = 0, entries = 0;
  {
    // The wait window lives only in this block, so it is gone before the next rows are added.
    std::unique_ptr<TWaitProgress> wait(TWaitProgress::Construct(1, UiText(14217).c_str(), kWaitNoBar | 1));
    if (HozOpDb) {
      operations = GetRecordCount(HozOpDb);
      std::unique_ptr<TDbRecord> a(GetFirstRecord(HozOpDb)), b(GetLastRecord(HozOpDb));
      // The cast of a null record gives null, so an empty table leaves the date alone. Only the
      // two end records are read, which makes this quick but dependent on the order GetFirstRecord
      // and GetLastRecord follow.
      if (auto* op = dynamic_cast<THozOpRec*>(a.get())) first = op->Date;
      if (auto* op = dynamic_cast<THozOpRec*>(b.get())) last = op->Date;
      if (HozOpDb->Provs) entries = GetRecordCount(HozOpDb->Provs);
    }
  }
  if (!Row(UiText(14310), std::to_string(operations), 26, 8, 10) || !Row(UiText(14487), DateText(first), 42, 8, 12) ||
      !Row(UiText(14488), DateText(last), 60, 8, 12))
    return false;
  if (!Row(UiText(14311), std::to_string(entries), 26, 9, 10) || !Row(UiText(14919), "0", 62, 9, 10)) return false;
  if (!AddControl(TUiGroupBox::ConstructGrid(this, UiText(14016).c_str(), 1, 12, 73, 7), nullptr)) return false;
  if (!Row(UiText(15147), GetTopDir(), 26, 13, 46) ||
      !Row(UiText(15149), std::to_string(TipOpFileCount()), 26, 14, 10) ||
      !Row(UiText(15150), TipOpFileListText(42), 26, 15, 46) ||
      !Row(UiText(14313), std::to_string(TipOpDefCount()), 26, 16, 10) ||
      !Row(UiText(14764), IsTipOpAnsi() ? "Windows" : "DOS", 26, 17, 10))
    return false;
  return AddStdButtons(0x40);
}

void ShowDbInfo() { RunDialogAndFree(NewUiDialog<TDbInfoDialog>(), nullptr); }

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
  // The closing backslash is dropped except for a root such as "C:\", whose three characters need
  // it.
  if (tempFolder.size() > 3 && tempFolder.back() == '\\') tempFolder.pop_back();
  const std::string& common = FolderSettings().commonFolder;
  struct {
    uint16_t label;
    std::string folder;
    // Set for an unset common folder: its row then shows a text instead of a path, and a dash for
    // the free space.
    bool none;
  } folders[] = {{14331, trw::CurrentFolder(), false}, {15369, common, common.empty()}, {14332, tempFolder, false}};
  for (int i = 0; i < 3; ++i) {
    const auto& f = folders[i];
    std::string shown = f.none ? UiText(15370) : LongFolder(f.folder);
    // Asked with the folder itself, not with the shown text, which may have been cut.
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
  // Without stored settings both the monitoring and the hook are off, and the period is 600.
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
      // The period is multiplied by 1000 for the call, so 600 becomes 600000. The GDI setting adds
      // bit 4 to the mask 3.
      start(s.period * 1000, s.gdiStat ? 7 : 3, s.fileName.c_str());
      FPModeRestore();
    }
  }
  // The hook has its own setting and works with monitoring off. The test of gHook keeps a second
  // start from setting another. It covers only the calling thread, so the start must run on the
  // thread that receives the keys.
  if (s.kbHook && !gHook) gHook = SetWindowsHookExA(WH_KEYBOARD, SysResKeyHook, nullptr, GetCurrentThreadId());
}

void SysResMonitorStop() {
  using TStop = void(TRW8EVP_CALL*)();
  // The settings aren't consulted: they may have changed since the start, so the stop is called
  // whenever the function exists.
  if (auto stop = reinterpret_cast<TStop>(reinterpret_cast<void*>(GetEnvProc("envStopSysResMonitoring")))) {
    FPModeOutside();
    stop();
    FPModeRestore();
  }
  if (gHook) UnhookWindowsHookEx(gHook);
  // Cleared so that a later start can set the hook again.
  gHook = nullptr;
}

bool SysResHotKeyInstalled() { return gHook != nullptr; }
