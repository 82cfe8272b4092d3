#pragma once
// The window every table sits in: one grid over a status line, as an MDI child
// of the main window, as a split window with a second grid below a movable
// splitter, or as a bordered control inside a dialog. The frame keeps the
// window's place between runs and hands the grid its column settings.
//
// A concrete frame supplies CreateGrid; it is made in two steps (the C++
// constructor, then Construct, which calls the frame's own CreateGrid).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tables/TTableGrid.h"
#include "tables/TTableStatusBar.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiDialog.h"

class TUiDialog;

// Grid option: an embedded grid whose frame is created without a first refresh
// (its rows come later).
constexpr uint16_t kGridNoFirstRefresh = 0x4000;
// Bit of the grid's child options: the grid is one of several panes of its frame.
constexpr uint16_t kGridChildPane = 0x0001;

// Commands the frame relays to its grids in a special way.
constexpr unsigned CmdTableFontsChanged = 45003;
constexpr unsigned CmdStatusFontChanged = 45004;
constexpr unsigned CmdDialogFontsChanged = 45005;

// The frame's placement in the settings ("Coords" = left,top,width,height).
bool ParseFrameCoords(const std::string& text, RECT& rect);

class TTableFrame : public TCommandWindow {
 public:
  TTableGrid* Grid = nullptr;            // owned child
  uint8_t EmbeddingKind = 0;             // 0 MDI child, 1 split frame, 2 control in a dialog
  TTableStatusBar* StatusLine = nullptr;  // owned child; may be nil
  uint8_t FocusPending = 0;

  // A nil parent is the main window's MDI client.
  TTableFrame(TUiObject* parent, const char* caption, uint8_t kind);
  // A frame for a dialog (kind 2, no caption).
  explicit TTableFrame(TUiDialog* dialog);

  // The second step: makes the grid (CreateGrid) and the status line. A frame
  // whose grid cannot be made is freed and nil answered.
  template <class Frame>
  static Frame* Construct(Frame* frame, void* gridParameter) {
    if (frame && static_cast<TTableFrame*>(frame)->MakeParts(gridParameter)) return frame;
    if (frame) TUiObject::Free(frame);
    return nullptr;
  }

  // Both steps and the window: the frame made an MDI window of the main
  // window with its grid focused; nil when any step failed.
  template <class Frame>
  static Frame* Open(Frame* frame) {
    frame = Construct(frame, nullptr);
    return frame && static_cast<TTableFrame*>(frame)->ShowInMain() ? frame : nullptr;
  }
  bool ShowInMain();

  void DefaultProc(TUiMessage& m) override;
  bool Dispatch(TUiMessage& m) override;
  bool CreateHandle() override;
  void DestroyHandle() override;
  const char* ClassName() override { return "TrWinTabl1"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  void HandleCommand(TUiMessage& m) override;
  void HandleDestroy(TUiMessage& m) override;
  void HandleActivate(TUiMessage& m) override;
  void HandleMdiActivate(TUiMessage& m) override;
  void HandleSize(TUiMessage& m) override;
  void AnswerHelpContext(TUiMessage& m) override;

  virtual TTableGrid* CreateGrid(void* gridParameter) = 0;
  virtual void HandleEraseBkgnd(TUiMessage& m);
  virtual void HandleSetFocus(TUiMessage& m);
  virtual void HandleNcActivate(TUiMessage& m);
  virtual void EndDialog(bool accept);
  virtual void Layout(int32_t width, int32_t height);
  virtual void SavePlacement();
  virtual void LoadPlacement();
  // Embedded frames only.
  virtual void HandleEnable(TUiMessage& m);
  virtual void HandleTabKey(TUiMessage& m);

  // Width and height of the frame in a dialog showing that many rows.
  SIZE GetEmbeddedSize(int32_t rows);
  bool ActivateCurrentRow();
  static void PrepareChildGrid(TTableGrid* grid);
  // The grid's settings section, at most 127 characters; empty: nothing is kept.
  std::string SettingsSection(TTableGrid* grid);

 protected:
  virtual bool MakeParts(void* gridParameter);
  // Relays a command to the grids; true when one took it.
  bool RelayCommand(unsigned id, bool toAll);
  // Brings a saved rectangle that lies off every screen back onto the work area.
  void KeepOnScreen(RECT& r);

 private:
  bool placementSaved_ = false;
};

// A frame with a second grid under a splitter the user drags.
class TSplitTableFrame : public TTableFrame {
 public:
  TTableGrid* SecondGrid = nullptr;
  TTableStatusBar* SecondStatusLine = nullptr;
  HCURSOR SplitCursor = nullptr;  // shared, from LoadCursor: never destroyed
  TLineDrag Drag;                 // the splitter being dragged
  int32_t LowerHeight = 0;        // second grid and its status line

  // lowerRows below 0 builds no lower pane; 0 only its status line.
  TSplitTableFrame(const char* caption, int32_t lowerRows);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void EndDialog(bool accept) override {}
  void Layout(int32_t width, int32_t height) override;
  void SavePlacement() override;
  void LoadPlacement() override;

  virtual TTableGrid* CreateSecondGrid(void* gridParameter) = 0;
  virtual void HandleKeyDown(TUiMessage& m);
  virtual void HandleSetCursor(TUiMessage& m);
  virtual void HandleMouseMove(TUiMessage& m);
  virtual void HandleLButtonUp(TUiMessage& m);

  void LayoutPanes(int32_t width, int32_t height, bool repaint);
  // Client y of the splitter line.
  int32_t SplitterY();

 protected:
  bool MakeParts(void* gridParameter) override;

 private:
  int32_t lowerRows_;
};

class TFilterSelectDialog;

// The frame of a selection dialog; its grid comes from the dialog.
class TSelectTableFrame : public TTableFrame {
 public:
  uint32_t SelectOptions = 0;  // the dialog's options (those of the column-list grid)
  std::string TitleCopy;       // kept with option 0x200

  TSelectTableFrame(TFilterSelectDialog* dialog, const char* title, uint32_t options);
  TTableGrid* CreateGrid(void* gridParameter) override;

 private:
  TFilterSelectDialog* dialog_;
};

// A user button of a selection dialog.
struct TSelectButton {
  std::string caption;
  uint16_t command;
};

// A helper with a help operation (answers false when it shows nothing).
class THelpSource {
 public:
  virtual ~THelpSource() = default;
  virtual bool ShowHelp(uint16_t context) = 0;
};

// The modal selection dialog of the list and database commands: a label, the
// table, the standard buttons and optional "&Фильтр", "&Сортировка",
// "&Настройка" and user buttons; every button's command goes to the table.
class TFilterSelectDialog : public TUiDialog {
 public:
  THelpSource* HelpSource = nullptr;
  TSelectTableFrame* Frame = nullptr;
  int32_t VisibleRows = 0;
  std::string HelpTopic;

  TFilterSelectDialog(TUiObject* parent, const char* title);

  struct TArgs {
    const char* label = nullptr;
    void* gridParameter = nullptr;
    uint32_t options = 0;
    uint32_t buttonFlags = 0x40 | 0x100;
    int32_t visibleRows = 15;
    const char* helpTopic = nullptr;
    THelpSource* helpSource = nullptr;
    int32_t initialColumn = 0;
    std::vector<TSelectButton> userButtons;
  };
  // The second step; a dialog that cannot be built is freed and nil answered.
  template <class Dialog>
  static Dialog* Construct(Dialog* dialog, const TArgs& args) {
    if (dialog && static_cast<TFilterSelectDialog*>(dialog)->Build(args)) return dialog;
    if (dialog) TUiObject::Free(dialog);
    return nullptr;
  }

  void HandleButton(int command) override;
  void ShowHelp() override;

  virtual bool AddButtons(uint32_t flags);
  virtual TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t options, void* gridParameter) = 0;

 private:
  bool Build(const TArgs& args);
};

// The commands of the buttons that end a dialog (they never go to the table).
bool IsDialogEndCommand(int command);

// The shell's help by topic (nil: none); the selection dialog's help uses it.
using THelpByTopic = void (*)(const char* topic, uint16_t context);
void SetHelpByTopic(THelpByTopic show);

// The main window's MDI children of the window kind, in their order, until
// take answers true; the last one taken, nil when none.
TUiObject* FindMdiChildOfKind(uint16_t kind, const std::function<bool(TUiObject*)>& take);

// The open window of the kind whose object is a Frame; nil when none.
template <class Frame>
Frame* FindOpenFrame(uint16_t kind) {
  return dynamic_cast<Frame*>(
      FindMdiChildOfKind(kind, [](TUiObject* o) { return dynamic_cast<Frame*>(o) != nullptr; }));
}
