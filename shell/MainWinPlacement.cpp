// The main window's placement in "MainWin" of TRW.INI.
#include "shell/MainWinPlacement.h"

#include <windows.h>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "shell/CommandLine.h"
#include "shell/MainFrame.h"
#include "winframe/TUiApp.h"

namespace {

// Carries the main window's rectangle, show state, snap side and toolbar style from one run to the
// next. LoadMainWinPlacement fills the frame's fields, letting command-line flags win over stored
// keys, and SaveMainWinPlacement writes the keys back from the live window. Both directions share
// the key names of this section, so a key renamed in one must be renamed in the other.
constexpr char kSection[] = "MainWin";

// Tells a missing key from a stored 0, and leaves value as it was when the key is missing or
// empty.
bool StoredInt(const char* key, int32_t& value) {
  if (SysIniReadString(kSection, key, "").empty()) return false;
  value = SysIniReadInt(kSection, key, 0);
  return true;
}

bool IsMinimizedShow(int show) { return show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE; }

}  // namespace

bool ReadFlatToolBar() { return SysIniReadBool(kSection, "FlatToolBar", true); }
bool ReadTextInToolBar() { return SysIniReadBool(kSection, "TextInToolBar", false); }

int ReadSnapSide() {
  // Left is tested before right, so it wins if both flags are set.
  if (CmdOptions.WinFlags & kWinSnapLeft) return 1;
  if (CmdOptions.WinFlags & kWinSnapRight) return 2;
  std::string snap = SysIniReadString(kSection, "Snap", "");
  return snap == "L" ? 1 : snap == "R" ? 2 : 0;
}

void LoadMainWinPlacement(TMainFrame* frame) {
  uint16_t w = CmdOptions.WinFlags;
  RECT work;
  // If the work area can't be read, cell stays false and the stored rectangle is used instead.
  bool cell = (w & kWinCell) && SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  if (cell) {
    int r[4];
    CmdCellRect(CmdOptions.WinCell, work.left, work.top, work.right, work.bottom, r);
    frame->X = r[0];
    frame->Y = r[1];
    // The cell comes back as left, top, right, bottom, while the frame wants a width and a height.
    frame->W = r[2] - r[0];
    frame->H = r[3] - r[1];
  } else {
    int32_t x = 0, y = 0, width = 0, height = 0;
    // Without two positive sizes the stored place is ignored and the frame keeps the rectangle it
    // came with.
    bool sized = StoredInt("winWid", width) && StoredInt("winHeig", height) && width > 0 && height > 0;
    if (sized) {
      StoredInt("winX", x);
      StoredInt("winY", y);
      if (x < 0) x = 0;
      if (y < 0) y = 0;
      RECT desktop;
      // On a 1920 wide desktop, x 1500 with width 800 ends at 2300, so the whole stored rectangle
      // is dropped, not moved.
      GetWindowRect(GetDesktopWindow(), &desktop);
      // A rectangle from a larger screen would open the window out of sight.
      if (x + width <= desktop.right - desktop.left && y + height <= desktop.bottom - desktop.top) {
        frame->X = x;
        frame->Y = y;
        frame->W = width;
        frame->H = height;
      }
    }
  }
  int show = StartupShowCommand();
  if (w & kWinMaximized) {
    show = SW_SHOWMAXIMIZED;
  } else if (w & kWinMinimized) {
    // A flag overrides the starter's show command; the stored zoom applies only when neither flag
    // is set, the start isn't minimized and no cell was asked for.
    show = SW_SHOWMINIMIZED;
  } else if (!IsMinimizedShow(show) && !cell && SysIniReadBool(kSection, "IsZoomed", false)) {
    show = SW_SHOWMAXIMIZED;
  }
  frame->ShowState = show;
  frame->ToolbarStyle = (ReadFlatToolBar() ? kFrameFlatToolbar : 0) | (ReadTextInToolBar() ? kFrameToolbarTexts : 0);
  std::string trail = IniReadString(AppIniPath(), kSection, "HeaderTrail", "");
  if (!trail.empty()) {
    frame->Title += " " + trail;
    if (frame->Title.size() > 255) frame->Title.resize(255);
  }
}

void SaveMainWinPlacement(TMainFrame* frame) {
  if (!frame || !frame->Window || SysIniPath().empty()) return;
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  if (!GetWindowPlacement(frame->Window, &p)) return;
  // The normal position is the restored rectangle, so closing while maximized doesn't store the
  // maximized size.
  const RECT& r = p.rcNormalPosition;
  SysIniWriteInt(kSection, "winX", r.left);
  SysIniWriteInt(kSection, "winY", r.top);
  SysIniWriteInt(kSection, "winWid", r.right - r.left);
  SysIniWriteInt(kSection, "winHeig", r.bottom - r.top);
  SysIniWriteBool(kSection, "IsZoomed", IsZoomed(frame->Window) != 0);
  int snap = EnvGetWindowAeroSnap(frame->Window);
  SysIniWriteString(kSection, "Snap", snap == 1 ? "L" : snap == 2 ? "R" : "");
  SysIniWriteBool(kSection, "FlatToolBar", (frame->ToolbarStyle & kFrameFlatToolbar) != 0);
  SysIniWriteBool(kSection, "TextInToolBar", (frame->ToolbarStyle & kFrameToolbarTexts) != 0);
  SysIniWriteString(kSection, "Path", ProgramFile());
}
