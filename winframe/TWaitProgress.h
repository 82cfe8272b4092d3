#pragma once
// The wait window of a long operation on the interface thread: a panel over the
// bottom of the main window with a text, an optional bar with its percentage
// and an optional stop button; the wait cursor; the taskbar progress. Reports
// pump messages at most every 500 ms and tell whether the user asked to stop.
// Wait objects nest by level: an inner one opens only above the current level.
#include <windows.h>
#include <cstdint>
#include "core/TBaseObj.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiBitmapButton.h"

enum : uint16_t {
  kWaitLevelMask = 0x000F,
  kWaitNoTaskbar = 0x0800,
  kWaitNoPump = 0x1000,
  kWaitNoBar = 0x2000,
  kWaitNoPanel = 0x4000,
  kWaitStop = 0x8000,
};

extern int WaitNesting;  // level of the innermost open wait object, 0 for none

class TWaitPanel : public TUiWindow {
 public:
  static constexpr int kStopId = 1001;
  TUiBitmapButton* StopButton = nullptr;  // nil without one, or when its picture is missing
  HFONT Font = nullptr;
  HBRUSH BarBrush = nullptr;
  RECT BarRect{};
  int32_t StopX = 0, StopY = 0, FillEnd = 0, Percent = 0;
  char Text[64] = {};
  bool HasBar = false, HasStop = false, Stopped = false;

  TWaitPanel(TUiObject* owner, const char* text, bool showStop, bool showBar);
  void Destruct() override;
  const char* ClassName() override { return "TrAbortWin"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  bool Dispatch(TUiMessage& m) override;
  virtual void HandleSetCursor(TUiMessage& m);
  virtual void HandleMeasureItem(TUiMessage& m);
  virtual void HandleDrawItem(TUiMessage& m);

  bool SetPercent(int32_t percent);
  bool SetText(const char* text);
  void AskStop();
  void PlaceAtBottom(bool repaint);
  // False when WM_QUIT arrived (it is posted again with its own exit code).
  static bool PumpInput(TWaitPanel* panel);

 private:
  void SetPanelText(const char* text);
};

// Open, a wait object is a long operation: close requests wait until it ends.
class TWaitProgress : public TBaseObj {
 public:
  int32_t Shown = 0;
  HCURSOR SavedCursor = nullptr, WaitCursor = nullptr;
  HWND MainHandle = nullptr, ClientHandle = nullptr, PrevActive = nullptr;
  TWaitProgress *Outer = nullptr, *Inner = nullptr;
  TWaitPanel* Panel = nullptr;  // held for the object's life: the main window may free it first
  DWORD NextPump = 0;
  int32_t Total = 1;
  int SavedNesting = 0;
  uint16_t Flags = 0;
  bool TaskbarActive = false;

  // Nil when nothing can be shown: level not above WaitNesting, no main window,
  // no wait cursor.
  static TWaitProgress* Construct(int32_t total, const char* text, uint16_t flags);
  ~TWaitProgress() override;

  bool Step(int32_t done);        // false: the user asked to stop
  bool SetText(const char* text);  // false: the user asked to stop
  void Relayout();
  void RestoreCursor();
  void Repaint();

 private:
  TWaitProgress(int32_t total, const char* text, uint16_t flags);
  bool Pump();
  TWaitPanel* LivePanel() const;  // nil once the panel was freed

  TLongOperation longOperation_;
  TUiHold panelHold_;
};

// The innermost open wait object; nil when none.
TWaitProgress* CurrentWait();

TWaitProgress* WaitProgressOpen(int32_t total, uint16_t textId, uint16_t flags);
bool WaitProgressStep(TWaitProgress* progress, int32_t done);  // true for nil

// Lets the environment library's downloads show this window.
void InstallWaitHooks();
