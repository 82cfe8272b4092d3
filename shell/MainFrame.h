#pragma once
// The main window: the MDI frame of class "Tarvel8NetMain" (by which a second
// copy of the program finds the running one) with its menu bar, toolbar and
// status line. Commands go to the active document window first and to the
// application's dispatcher next; notices reach the dispatcher and then every
// document window; help mode shows help in place of running a command.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/Dates.h"
#include "core/TListNode.h"
#include "shell/MenuTree.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TUiMdiFrame.h"

extern const char* const kMainWindowClass;  // "Tarvel8NetMain"

class TUiToolbar;
class TIndicator;
class TToolBarIndicator;

// What the frame asks of the application; the program's application object answers.
class TFrameCommands {
 public:
  virtual ~TFrameCommands() = default;
  // Sets the command to 0 when it took it.
  virtual void HandleCommand(uint16_t& command) = 0;
  virtual bool IsCommandEnabled(uint16_t command) = 0;
  virtual TTaggedStrNode* GetStatusPanes() { return nullptr; }
  virtual std::string ButtonBitmapName(uint16_t) { return ""; }
  virtual std::string ButtonCaption(uint16_t) { return ""; }
  virtual void RegisterWindowCommands(class TMainFrame*) {}
  virtual void RefreshIndicator(int /*kind*/) {}
};

// The midnight check: whether the program date moves to today. Mode bits of
// the settings: 0x01 move the date at midnight, 0x02 without asking.
struct TMidnightState {
  DayNum Day = 0;           // the day the check saw last
  bool Guard = false;       // the question is open
};
// ask answers the Yes/No question; true when the dates were moved.
// Private messages of the main frame.
constexpr UINT WmMainPlaceIndicator = 1535;

class TMainFrame : public TUiMdiFrame {
 public:
  // Builds the menu bar from the tree (which the caller frees) and fills the
  // hotkey list when given.
  TMainFrame(TFrameCommands* commands, TMenuNode* tree, const char* title, THotkeyList* hotkeys);

  TFrameCommands* Commands;
  HMENU MenuBar = nullptr;
  std::vector<TCommandRecord> CommandTable;  // sorted by command
  std::vector<TCommandState> CommandStates;
  TUiToolbar* Toolbar = nullptr;
  int ToolbarButtons = 0;
  TStatusBarWindow* StatusBar = nullptr;
  uint16_t SelectedCommand = 0;
  bool HelpMode = false;
  HCURSOR HelpCursor = nullptr, SavedCursor = nullptr;
  TUiObject* WaitWindow = nullptr;
  UINT WheelMessage = 0;
  TMidnightState Midnight;
  int ShowState = SW_SHOWDEFAULT;  // how the window is first shown
  uint16_t ToolbarStyle = 0;       // 0x04 flat buttons, 0x08 texts under them
  // The toolbar indicators' windows in the order shown; they share the space
  // right of the buttons and go with the toolbar.
  struct TIndicatorWindow {
    const TIndicator* Owner;
    TToolBarIndicator* Window;
  };
  std::vector<TIndicatorWindow> IndicatorWindows;

  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void HandleDestroy(TUiMessage& m) override;
  void CreateClient() override;
  void DefaultProc(TUiMessage& m) override;
  bool AcceptsFiles() override { return true; }
  bool FileDropped(const PStr& name) override;

  void AddCommandRecord(const TCommandRecord& record);
  const TCommandRecord* FindCommandRecord(uint16_t command) const;
  void AddCommandState(uint16_t command, uint16_t flags);

  // The window commands go to; with mendFocus a focus lost inside the client goes back to the active child.
  TUiObject* ActiveWindow(bool mendFocus = true);
  TUiObject* CommandTarget();
  HWND ActiveMdiChild();
  void UpdateMenuStates(HMENU menu, TUiObject* target);
  void UpdateToolbarStates();
  bool Layout(UINT sizeType, int width, int height);
  // Lays the frame out again for the toolbar indicators as they are now.
  void PlaceIndicators();
  TUiObject* SetWaitWindow(TUiObject* window);
  void RepaintStatus();
  void EnterHelpMode();
  void LeaveHelpMode();
  // The frame's handling of a notice (message 1526).
  void HandleNotice(uint16_t id, LPARAM data);
  void MidnightCheck();
  // The hint text of the selected menu command; empty when none.
  std::string SelectedHint() const;

 private:
  // key: the virtual key whose hotkey sent the command, 0 for a menu, toolbar or posted one.
  void HandleFrameCommand(TUiMessage& m, uint16_t key = 0);
  void BroadcastToChildren(uint16_t id, LPARAM data);
  bool routing_ = false, leftByWindows_ = false;
  bool pendingHozOps_ = false;
  std::set<uint16_t> rightsGreyed_;  // entries no window decides that the rights greyed
  LPARAM pendingData_ = 0;
  LRESULT HandleCopyData(HWND sender, const COPYDATASTRUCT* data);
  LRESULT HandleWheel(TUiMessage& m);
  void ShowHelpForWindow(int kind, HWND window);
};

// Whether the window reports the command enabled (message 1525).
bool IsWindowCommandEnabled(HWND window, uint16_t command);

// The status line of the main frame: the hint of the selected menu command,
// then the application's panes.
class TMainStatusBar : public TStatusBarWindow {
 public:
  explicit TMainStatusBar(TMainFrame* frame) : TStatusBarWindow(frame), frame_(frame) {}
  TTaggedStrNode* GetPanes() override;

 private:
  TMainFrame* frame_;
};

bool RunMidnightCheck(TMidnightState& state, DayNum today, DayNum& programDate, DayNum& newJournalDate,
                      uint16_t mode, bool (*ask)());

// Guide links that a window sends by WM_COPYDATA (data kind 410078): from
// another program only the navigation kinds are taken.
constexpr ULONG_PTR kGuideLinkData = 410078;
bool IsNavigationGuideLink(const std::string& link);
// The program's runner of guide links; nil until the guide is there.
using TGuideLinkRunner = LRESULT (*)(const std::string& link);
void SetGuideLinkRunner(TGuideLinkRunner runner);
// Runs a guide link; 0 without a runner.
LRESULT RunGuideLink(const std::string& link);
