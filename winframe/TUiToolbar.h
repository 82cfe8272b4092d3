#pragma once
// The toolbar: the system's toolbar control as a framework object. Its owner
// adds image buttons, text buttons, embedded controls and separators while the
// window does not exist yet; creating the window builds the control from that
// list once. Tooltips come from texts registered with the buttons, else from
// the toolbar's parent (WmUiGetCommandText).
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>
#include <vector>
#include "winframe/TUiWindow.h"

// Sent to the parent after every size change of the toolbar; wParam and lParam 0.
constexpr UINT WmUiToolbarResized = 1535;
constexpr int kToolbarWindowId = 13257;

class TUiToolbar : public TUiWindow {
 public:
  // Options.
  static constexpr uint16_t kFlat = 0x04;         // flat buttons
  static constexpr uint16_t kTexts = 0x08;        // button texts shown, buttons twice as wide
  static constexpr uint16_t kModalFrame = 0x10;   // dialog frame around the bar
  static constexpr uint16_t kList = 0x20;         // text beside the image
  static constexpr uint16_t kMixed = 0x40;        // texts shown where given; tooltip numbers registered
  static constexpr uint16_t kEmbedded = 0x80;     // embedded controls placed in the bar

  enum ItemKind : uint8_t { kImageButton = 0, kTextButton = 1, kControl = 2, kSeparator = 3 };
  struct Item {
    ItemKind Kind = kSeparator;
    std::string BitmapName;
    HBITMAP Bitmap = nullptr;  // owned, deleted with the item
    int ImageIndex = -1;
    std::string Text;
    uint16_t Command = 0;
    TUiWindow* Control = nullptr;
  };
  struct Tooltip {
    uint16_t Command;
    std::string Text;
  };

  static TUiToolbar* Construct(TUiObject* parent, uint16_t options);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  bool RegisterClassOnce() override { return true; }  // the system's class
  const char* ClassName() override { return TOOLBARCLASSNAMEA; }
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  HFONT GetFont() override;
  void HandleSize(TUiMessage& m) override;

  // The adding operations answer false once the window is built.
  // tooltipText: a text number; registered only with kMixed. Without a bitmap
  // name the button shows only its text.
  bool AddButton(uint16_t command, const char* bitmapName, uint16_t tooltipText, const char* text);
  // The toolbar takes the bitmap over; a non-empty tooltip is registered in any case.
  bool AddBitmapButton(uint16_t command, HBITMAP bitmap, const char* tooltip, const char* text);
  // The control's window id becomes the command; false without a control.
  bool AddControl(uint16_t command, TUiWindow* control, uint16_t tooltipText);
  bool EnsureSeparator();

  void EnableButton(uint16_t command, bool enable);
  // The tooltips take the hint font of the program's fonts as it is now.
  void RenewTooltipFont();
  HFONT TooltipFont() const { return tooltipFont_; }
  // Fits the bar to its parent; the bottom of the bar in the parent's client
  // coordinates, 33 before the window exists.
  int32_t Height();
  bool GetTooltipText(uint16_t command, std::string& text) const;
  // For TTN_GETDISPINFOA from the owner's WM_NOTIFY: fills the record's own
  // buffer (at most 79 characters); true when a text was given.
  bool ToolTipNeedText(NMHDR* record);

  uint16_t Options() const { return options_; }
  int32_t ImageWidth() const { return imageW_; }
  int32_t ImageHeight() const { return imageH_; }
  bool IsBuilt() const { return built_; }

 private:
  TUiToolbar(TUiObject* parent, uint16_t options);
  bool AddItem(Item item);
  void RegisterTooltip(uint16_t command, const std::string& text);
  int AddImage(HBITMAP bitmap);
  void FreeItems();

  std::vector<Item> items_;
  bool built_ = false;  // the window was built; the item list is gone
  std::vector<Tooltip> tooltips_;
  uint16_t options_;
  int32_t imageW_ = 20, imageH_ = 20;
  HIMAGELIST images_ = nullptr;  // owned
  HFONT tooltipFont_ = nullptr;  // owned
};

// A toolbar picture file (made absolute) loaded from the file; when that fails
// the program's bitmap resource "TBDEF".
HBITMAP LoadToolbarBitmap(const char* fileName);

namespace trw {
// Side of the toolbar's images at a vertical resolution: 20, scaled from 120 dots per inch up.
int32_t ToolbarImageSize(int dpiY);
}  // namespace trw
