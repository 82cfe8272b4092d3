#pragma once
// The site's main menu file TRMENU.INI: the standard top-level menus renamed
// or hidden, and up to twenty custom top-level menus whose items come from
// item files of their own. The same configuration keeps the toolbar file's
// button definitions (ToolbarFile.h).
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/CommandIds.h"

class TMenuNode;
struct TUserMenuItem;

constexpr int kMenuSectionCount = 29;     // nine standard sections, Custom0 ... Custom19
constexpr int kFirstCustomSection = 9;
constexpr int kAnalysSection = 4;         // read like the others, names no menu
constexpr uint16_t kCustomMenuHint = 14850;  // "Настраиваемое меню"
constexpr int16_t kUserMenuHelpTopic = cm::UserMenuHelpTopic;

struct TMenuSection {
  uint8_t Index = 0;
  bool Visible = true;
  std::string Text;
  // Custom sections only.
  std::string EditorText, File, Position;
  bool IsCustom() const { return Index >= kFirstCustomSection; }
};

struct TToolbarButtonDef {
  bool Visible = true;
  std::string Type, Command, BmpFile, ShortText, Tooltip;
};

struct TMenuConfig {
  std::vector<TMenuSection> Sections;
  std::vector<TToolbarButtonDef> Buttons;
};

// One custom menu that will be shown: its items and the ids they took.
struct TCustomSectionItems {
  uint8_t Number = 0;  // 0 ... 19
  uint16_t FirstId = 0, LastId = 0;
  std::vector<TUserMenuItem> Items;
  std::string File, Text, EditorText;
  TCustomSectionItems();
  ~TCustomSectionItems();
  TCustomSectionItems(TCustomSectionItems&&) noexcept;
  TCustomSectionItems& operator=(TCustomSectionItems&&) noexcept;
};

struct TCustomSectionList {
  uint16_t NextId = 39000;
  std::vector<TCustomSectionItems> Sections;
};

// The program-wide objects; nil before the first reading.
TMenuConfig* MenuConfig();
TCustomSectionList* CustomSections();
TCustomSectionItems* FindCustomSection(int number);
void FreeCustomSections();

void LoadMenuConfig();
void LoadMenuSections();
void LoadMenuIniSection(int index);
void FreeMenuConfig();
// Merges every section into the tree; answers its (possibly new) first node.
TMenuNode* ApplyMenuIniToTree(TMenuNode* tree);
// Reads the sections again and applies them to the live menu bar.
void ApplyMenuIniToMenuBar(HMENU bar);

std::string MenuSectionName(int index);
bool MenuSectionIndex(const std::string& name, int& index);
TMenuNode* FindSectionNode(int index, TMenuNode* tree);
int FindSectionPosition(int index);
void AddCustomSection(int number, const std::string& text, const std::string& editorText, const std::string& file);
// One custom menu's items as a tree; with the header as a popup of its text.
TMenuNode* CustomSectionTree(int number, bool withHeader);
