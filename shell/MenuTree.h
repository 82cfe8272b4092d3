#pragma once
// Menus of the main window are described as trees of nodes first; one pass
// over a tree builds the menu bar, the toolbar buttons, the frame's command
// records and the menu hotkeys. Also the hotkey texts ("Ctrl+Shift+F5") of
// user menu items and actions, and small rectangle helpers.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/TListNode.h"
#include "winframe/Hotkeys.h"

class TMainFrame;

// Flags word of a node: virtual key in bits 0-15, modifiers in 16-23.
constexpr uint32_t kMenuShift = 0x040000, kMenuCtrl = 0x080000, kMenuAlt = 0x100000;
constexpr uint32_t kMenuInert = 0x01000000;    // with no command: an entry that does nothing
constexpr uint32_t kMenuAskFrame = 0x20000000;  // with kMenuAskState: the main frame answers
constexpr uint32_t kMenuDots = 0x40000000;      // "..." after the caption
constexpr uint32_t kMenuAskState = 0x80000000;  // the enabled state is asked at run time

class TMenuNode : public TStrNode {
 public:
  uint16_t Command = 0;
  std::string Shortcut;
  uint16_t HintText = 0;
  TMenuNode* Child = nullptr;
  uint32_t MenuFlags = 0;
  int16_t HelpTopic = 0;

  explicit TMenuNode(TListNode* next) : TStrNode(next) {}
  ~TMenuNode() override;
  TMenuNode* NextNode() const { return static_cast<TMenuNode*>(Next); }
  std::string CaptionText() const;

  // Caption from text number captionText (0xFFFF: empty).
  static TMenuNode* Construct(uint16_t captionText, TMenuNode* next, uint16_t hintText);
  static TMenuNode* ConstructText(const char* caption, TMenuNode* next, uint16_t hintText);
};

// Constructors take the node that follows, so a menu is written from its last
// item to its first. Shortcut texts are text numbers (0: none).
TMenuNode* AddMenuNode(uint16_t captionText, uint16_t shortcutText, uint32_t flags, TMenuNode* next,
                       uint16_t hintText, int16_t helpTopic, uint16_t command);
TMenuNode* AddMenuNodeText(const char* caption, const char* shortcut, uint32_t flags, TMenuNode* next,
                           uint16_t hintText, int16_t helpTopic, uint16_t command);
TMenuNode* AddPopupNode(uint16_t captionText, int16_t helpTopic, uint16_t hintText, TMenuNode* next,
                        TMenuNode* child);
TMenuNode* AddSeparatorNode(TMenuNode* next);
void FreeMenuTree(TMenuNode*& list);

// What one build pass adds for the frame.
struct TCommandRecord {
  uint16_t Command;
  int16_t HelpTopic;
  uint16_t HintText;
};
struct TCommandState {
  uint16_t Command;
  uint16_t Flags;  // 1 a toolbar button follows it, 2 the frame is asked too
};

// Builds a menu bar from the tree; frame may be nil, hotkeys too. The tree is
// not consumed but its one-time flag bits are cleared.
HMENU BuildMenuFromTree(TMainFrame* frame, TMenuNode* tree, THotkeyList* hotkeys);
void AppendTreeToPopup(TMainFrame* frame, HMENU popup, TMenuNode* tree);
void InsertTreeIntoPopup(TMainFrame* frame, HMENU popup, int position, TMenuNode* tree);
void AddCommandState(TMainFrame* frame, uint16_t command, bool toolbar);
void RemoveCommandStates(TMainFrame* frame, uint16_t first, uint16_t last);
bool IsSeparatorCaption(const std::string& text);
// The menu text of an item: caption, "...", a tab and the shortcut, '~' as '&'.
std::string MenuItemText(const TMenuNode& node);

// A '|' in the caption becomes a tab and the rest is parsed as its hotkey.
bool SplitCaptionHotkey(std::string& caption, uint16_t command, THotkey& hotkey);

inline int32_t RectWidth(const RECT& r) { return r.right - r.left; }
inline int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }
void ShrinkRect(RECT& r, int32_t dx, int32_t dy);
void ShrinkRectSides(RECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom);
void MoveRect(RECT& r, int32_t dx, int32_t dy);
