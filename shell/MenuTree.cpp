// Menu description trees, the one build pass over them, and hotkey texts.
#include "shell/MenuTree.h"

#include <algorithm>

#include "core/UiText.h"
#include "shell/CommandLine.h"
#include "shell/MainFrame.h"
#include "winframe/TUiToolbar.h"

// Turns linked trees of menu nodes into Windows menus and registers their commands, hints, toolbar
// buttons and hotkeys with the frame along the way. A node with a command is an item; without one
// it is inert text, a popup if it has a caption, or else a separator. BuildMenuFromTree makes a
// whole menu bar, while the append and insert functions add nodes to an existing popup without
// touching toolbar or hotkeys. Each node owns its children and frees them here. Building uses up
// some of the node flags, so a tree is meant for one build.
TMenuNode::~TMenuNode() {
  TMenuNode* child = Child;
  FreeMenuTree(child);
}

std::string TMenuNode::CaptionText() const {
  // Text is length-prefixed: the first byte is the count and the characters follow, so the bytes
  // 4, F, i, l, e give "File".
  return Text ? std::string(reinterpret_cast<const char*>(Text + 1), Text[0]) : std::string();
}

TMenuNode* TMenuNode::Construct(uint16_t captionText, TMenuNode* next, uint16_t hintText) {
  PStr caption;
  // 0xFFFF stands for no caption, which is how separators are made.
  if (captionText != 0xFFFF) PStrFromResId(captionText, caption);
  auto* node = new TMenuNode(next);
  if (caption.Len() && !node->SetText(caption)) {
    // The rest of the list still belongs to the caller, so it is unlinked before the failed node
    // is deleted.
    node->Next = nullptr;
    delete node;
    return nullptr;
  }
  node->HintText = hintText;
  return node;
}

TMenuNode* TMenuNode::ConstructText(const char* caption, TMenuNode* next, uint16_t hintText) {
  auto* node = new TMenuNode(next);
  PStr text(caption ? caption : "");
  if (text.Len() && !node->SetText(text)) {
    node->Next = nullptr;
    delete node;
    return nullptr;
  }
  node->HintText = hintText;
  return node;
}

TMenuNode* AddMenuNode(uint16_t captionText, uint16_t shortcutText, uint32_t flags, TMenuNode* next,
                       uint16_t hintText, int16_t helpTopic, uint16_t command) {
  TMenuNode* node = TMenuNode::Construct(captionText, next, hintText);
  if (!node) return nullptr;
  // Text number 0 means the item shows no shortcut.
  if (shortcutText) node->Shortcut = trw::UiText(shortcutText);
  node->MenuFlags = flags;
  node->HelpTopic = helpTopic;
  node->Command = command;
  return node;
}

TMenuNode* AddMenuNodeText(const char* caption, const char* shortcut, uint32_t flags, TMenuNode* next,
                           uint16_t hintText, int16_t helpTopic, uint16_t command) {
  TMenuNode* node = TMenuNode::ConstructText(caption, next, hintText);
  if (!node) return nullptr;
  node->Shortcut = shortcut ? shortcut : "";
  node->MenuFlags = flags;
  node->HelpTopic = helpTopic;
  node->Command = command;
  return node;
}

// Sets no command, which is what makes the build treat the node as a popup. The node takes over
// child and frees it in its destructor; if null is returned, child has not been taken over.
TMenuNode* AddPopupNode(uint16_t captionText, int16_t helpTopic, uint16_t hintText, TMenuNode* next,
                        TMenuNode* child) {
  TMenuNode* node = TMenuNode::Construct(captionText, next, hintText);
  if (!node) return nullptr;
  node->HelpTopic = helpTopic;
  node->Child = child;
  return node;
}

TMenuNode* AddSeparatorNode(TMenuNode* next) { return TMenuNode::Construct(0xFFFF, next, 0xFFFF); }

void FreeMenuTree(TMenuNode*& list) { ListFreeAll(list); }

bool IsSeparatorCaption(const std::string& text) {
  // An empty text counts as a separator too, since all_of is true for an empty range.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; });
}

std::string MenuItemText(const TMenuNode& node) {
  // The order matters: dots belong to the caption, and the tab must come after them so that
  // Windows right-aligns the shortcut. "Open" with dots and F3 becomes "Open...", a tab, "F3".
  std::string text = node.CaptionText();
  if (node.MenuFlags & kMenuDots) text += "...";
  if (!node.Shortcut.empty()) text += "\t" + node.Shortcut;
  PStr amp;
  HotkeyTildeToAmp(PStr(text), amp);
  return std::string(amp.View());
}

void AddCommandState(TMainFrame* frame, uint16_t command, bool toolbar) {
  if (frame) frame->AddCommandState(command, toolbar ? 1 : 0);
}

void RemoveCommandStates(TMainFrame* frame, uint16_t first, uint16_t last) {
  if (!frame) return;
  auto& s = frame->CommandStates;
  // Both ends of the range are included, and the remaining states keep their order.
  s.erase(std::remove_if(s.begin(), s.end(), [&](const TCommandState& c) { return c.Command >= first && c.Command <= last; }),
          s.end());
}

namespace {

void AddRecordAndState(TMainFrame* frame, TMenuNode* node, bool button, bool full) {
  if (!frame) return;
  // A command record is made only if the hint number leads to a non-empty text; 0 and 0xFFFF both
  // mean no hint.
  if (node->HintText && node->HintText != 0xFFFF && !trw::UiText(node->HintText).empty())
    frame->AddCommandRecord({node->Command, node->HelpTopic, node->HintText});
  if (node->MenuFlags & kMenuAskState) {
    uint16_t flags = 0;
    // Bit 0 tells that the command has a toolbar button, bit 1 that kMenuAskFrame was set, so both
    // together give 3. Without full the state is registered with 0.
    if (full) flags = uint16_t((button ? 1 : 0) | ((node->MenuFlags & kMenuAskFrame) ? 2 : 0));
    frame->AddCommandState(node->Command, flags);
  }
}

HMENU BuildLevel(TMainFrame* frame, TMenuNode* tree, THotkeyList* hotkeys, HMENU menu, bool bar) {
  TUiToolbar* toolbar = frame ? frame->Toolbar : nullptr;
  for (TMenuNode* node = tree; node; node = node->NextNode()) {
    bool button = false;
    if (node->Command) {
      std::string text = MenuItemText(*node);
      // Cleared only after the text has been made, as MenuItemText reads it.
      node->MenuFlags &= ~kMenuDots;
      AppendMenuA(menu, MF_STRING, node->Command, text.c_str());
      if (toolbar && frame->Commands) {
        std::string bitmap = frame->Commands->ButtonBitmapName(node->Command);
        if (!bitmap.empty()) {
          std::string caption = frame->Commands->ButtonCaption(node->Command).substr(0, 63);
          button = toolbar->AddButton(node->Command, bitmap.c_str(), node->HintText, caption.c_str());
          // Counts only the buttons the toolbar accepted; button also goes into the command state
          // below.
          if (button) ++frame->ToolbarButtons;
        }
      }
    } else {
      // Popups as well as separators end a toolbar group, so buttons from different menus stand
      // apart.
      if (toolbar) toolbar->EnsureSeparator();
      // Tested before the caption, because an inert node has a caption too and would otherwise
      // become a popup.
      if (node->MenuFlags & kMenuInert) {
        AppendMenuA(menu, MF_STRING, 0, MenuItemText(*node).c_str());
      } else if (node->Text && node->Text[0]) {
        HMENU popup = CreatePopupMenu();
        BuildLevel(frame, node->Child, hotkeys, popup, false);
        PStr amp;
        HotkeyTildeToAmp(node->Text, amp);
        std::string caption(amp.View());
        // Only captions directly on the menu bar get the extra room.
        if (bar) caption = trw::WithInkRoom(caption);
        AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
      } else {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      }
    }
    if (node->Command) AddRecordAndState(frame, node, button, true);
    // These requests are met once, so they are cleared after the state has been registered.
    node->MenuFlags &= ~(kMenuAskState | kMenuAskFrame);
    if (hotkeys && node->Command && (node->MenuFlags & 0xFFFF)) {
      THotkey h;
      // The low 16 bits of the flags are the key and the next 8 the modifiers: 0x00080043 is key
      // 0x43, the letter C, with Ctrl. Items with no key in the low bits add no hotkey.
      uint32_t mods = (node->MenuFlags >> 16) & 0xFF;
      h.Shift = mods & 0x04;
      h.Ctrl = mods & 0x08;
      h.Alt = mods & 0x10;
      h.Key = uint16_t(node->MenuFlags & 0xFFFF);
      h.Command = node->Command;
      hotkeys->push_back(h);
    }
  }
  return menu;
}

// One node into an existing popup, at a position or at the end.
void PutNode(TMainFrame* frame, HMENU popup, TMenuNode* node, int position) {
  UINT flags = MF_STRING;
  UINT_PTR id = node->Command;
  std::string text;
  if (node->Command) {
    text = MenuItemText(*node);
    node->MenuFlags &= ~kMenuDots;
    // A command whose caption is only dashes is drawn as a separator but keeps its id and is still
    // registered.
    if (IsSeparatorCaption(node->CaptionText())) flags = MF_SEPARATOR;
    AddRecordAndState(frame, node, false, false);
  } else if (node->MenuFlags & kMenuInert) {
    text = MenuItemText(*node);
    id = 0;
  } else if (node->Text && node->Text[0]) {
    HMENU sub = CreatePopupMenu();
    // Nested levels go back through PutNode, so they get the same treatment as the popup itself.
    AppendTreeToPopup(frame, sub, node->Child);
    PStr amp;
    HotkeyTildeToAmp(node->Text, amp);
    text = std::string(amp.View());
    flags = MF_POPUP | MF_STRING;
    id = reinterpret_cast<UINT_PTR>(sub);
  } else {
    flags = MF_SEPARATOR;
  }
  node->MenuFlags &= ~(kMenuAskState | kMenuAskFrame);
  const char* p = flags == MF_SEPARATOR ? nullptr : text.c_str();
  if (position < 0)
    AppendMenuA(popup, flags, id, p);
  else
    InsertMenuA(popup, UINT(position), flags | MF_BYPOSITION, id, p);
}

}  // namespace

HMENU BuildMenuFromTree(TMainFrame* frame, TMenuNode* tree, THotkeyList* hotkeys) {
  if (hotkeys) {
    // The clipboard keys come before those of the tree, and the one for copying is added only with
    // AltAccel.
    hotkeys->push_back({true, false, false, 'X', CmdCut});
    if (CmdOptions.AltAccel) hotkeys->push_back({true, false, false, 'C', CmdCopy});
    hotkeys->push_back({true, false, false, 'V', CmdPaste});
  }
  return BuildLevel(frame, tree, hotkeys, CreateMenu(), true);
}

void AppendTreeToPopup(TMainFrame* frame, HMENU popup, TMenuNode* tree) {
  for (TMenuNode* node = tree; node; node = node->NextNode()) PutNode(frame, popup, node, -1);
}

void InsertTreeIntoPopup(TMainFrame* frame, HMENU popup, int position, TMenuNode* tree) {
  // The position is raised before use, so nodes go in after the item given: position 2 puts three
  // nodes at 3, 4 and 5, and -1 starts at the top.
  for (TMenuNode* node = tree; node; node = node->NextNode()) PutNode(frame, popup, node, ++position);
}

//--- hotkeys

bool SplitCaptionHotkey(std::string& caption, uint16_t command, THotkey& hotkey) {
  size_t bar = caption.find('|');
  if (bar == std::string::npos) return false;
  // The caption is changed even if the hotkey text then fails to parse. "Copy|F5" becomes "Copy",
  // a tab, "F5", and "F5" is parsed.
  caption[bar] = '\t';
  return ParseHotkeyText(caption.substr(bar + 1), command, hotkey);
}

// Takes the amounts off both opposite sides, so the width shrinks by twice dx and the height by
// twice dy.
void ShrinkRect(RECT& r, int32_t dx, int32_t dy) { ShrinkRectSides(r, dx, dy, dx, dy); }

void ShrinkRectSides(RECT& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Positive amounts move each side inwards and negative ones outwards: 0, 0, 100, 50 with 5, 5,
  // 10, 10 gives 5, 5, 90, 40.
  r.left += left;
  r.top += top;
  r.right -= right;
  r.bottom -= bottom;
}

void MoveRect(RECT& r, int32_t dx, int32_t dy) { OffsetRect(&r, dx, dy); }

