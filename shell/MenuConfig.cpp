// TRMENU.INI: standard menus renamed or hidden, custom menus added.
#include "shell/MenuConfig.h"

#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "shell/MenuTree.h"
#include "shell/MenuUtils.h"
#include "shell/ToolbarFile.h"
#include "shell/UserMenus.h"

// Reads the menu sections of TRMENU.INI into gConfig and applies them in two forms:
// ApplyMenuIniToTree edits a description tree, ApplyMenuIniToMenuBar a live Windows menu. Section
// indexes below kFirstCustomSection are standard menus, those from it on are custom ones. Custom
// sections that are visible and have a text and a file also get an entry in gCustom, from which
// CustomSectionTree builds their nodes. LoadMenuConfig must come first, since without gConfig both
// appliers change nothing.
TCustomSectionItems::TCustomSectionItems() = default;
TCustomSectionItems::~TCustomSectionItems() = default;
TCustomSectionItems::TCustomSectionItems(TCustomSectionItems&&) noexcept = default;
TCustomSectionItems& TCustomSectionItems::operator=(TCustomSectionItems&&) noexcept = default;

namespace {

std::unique_ptr<TMenuConfig> gConfig;
std::unique_ptr<TCustomSectionList> gCustom;

struct TStandardSection {
  const char* name;
  uint16_t hint;    // the hint text of its node in the description tree
  uint16_t anchor;  // a command its popup holds in the menu bar
};
// The place in this table is the section index. A 0 hint or anchor makes the lookup fail, so
// "Analys" is found neither in the tree nor on the bar: it can't be renamed or hidden, and a
// custom menu placed after it goes to the end.
constexpr TStandardSection kStandard[kFirstCustomSection] = {
    {"Operations", 14022, cm::Journal}, {"Edit", 14035, cm::Cut}, {"Documents", 14059, cm::FillBlank},
    {"Reports", 14065, cm::TurnoverSheet}, {"Analys", 0, 0}, {"Setup", 14091, cm::ChartOfAccounts},
    {"Files", 14132, cm::Open}, {"Window", 14156, CmdTile}, {"Help", 14174, cm::HelpWindow},
};
constexpr int kEditSection = 1;

std::string Upper(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), DWORD(text.size()));
  return text;
}

// Where a custom menu goes: 0 first, -1 last, else after the standard section index + 1.
int PositionKind(const std::string& position, int& section) {
  // Case doesn't matter. Only standard names are looked up, so an empty, unknown or "Custom0"
  // position means last, just as "END" does.
  std::string upper = Upper(position);
  if (upper == "BEGIN") return 0;
  if (upper != "END" && MenuSectionIndex(upper, section)) return 1;
  return -1;
}

// Takes the head by reference because hiding the first menu, or placing a custom one at the start,
// changes it.
void MergeMenuSection(const TMenuSection& s, TMenuNode*& tree) {
  if (!s.IsCustom()) {
    TMenuNode* node = FindSectionNode(s.Index, tree);
    if (!node) return;
    // The Edit menu is never taken out, even with Visible off; it can only be renamed.
    if (s.Visible || s.Index == kEditSection) {
      if (!s.Text.empty()) node->SetText(PStr(s.Text));
      return;
    }
    // Hidden: out of the list with its whole submenu.
    if (tree == node) {
      tree = node->NextNode();
    } else {
      // The list is singly linked, so the node before has to be searched for. The walk ends
      // because FindSectionNode took the node from this same list.
      TMenuNode* before = tree;
      while (before->NextNode() != node) before = before->NextNode();
      before->Next = node->Next;
    }
    // Cut from its neighbours first, so that the deleted node no longer leads to the menus that
    // follow it.
    node->Next = nullptr;
    delete node;
    return;
  }
  if (!s.Visible || s.Text.empty()) return;
  TMenuNode* sub = CustomSectionTree(s.Index - kFirstCustomSection, true);
  if (!sub) return;
  int section = 0;
  int kind = PositionKind(s.Position, section);
  // Null when that standard menu was hidden earlier in the same pass or has no hint; the custom
  // menu then goes to the end.
  TMenuNode* after = kind == 1 ? FindSectionNode(section, tree) : nullptr;
  if (kind == 0 || !tree) {
    sub->Next = tree;
    tree = sub;
  } else if (after) {
    // Goes directly behind the standard menu, so of two custom menus with the same position the
    // later section stands first. The same holds for "BEGIN": Custom0 then Custom1 gives Custom1,
    // Custom0.
    sub->Next = after->Next;
    after->Next = sub;
  } else {
    TMenuNode* last = tree;
    while (last->NextNode()) last = last->NextNode();
    last->Next = sub;
  }
}

void ApplyMenuSectionToMenuBar(HMENU bar, const TMenuSection& s) {
  if (s.IsCustom()) {
    if (!s.Visible || s.Text.empty()) return;
    // -1 means append. A found standard menu at position 2 gives 3, the slot right after it; one
    // that isn't found leaves -1.
    int section = 0, at = -1;
    int kind = PositionKind(s.Position, section);
    if (kind == 0) at = 0;
    else if (kind == 1 && (at = FindSectionPosition(section)) >= 0) ++at;
    std::string caption = trw::WithInkRoom(s.Text);
    HMENU popup = CreatePopupMenu();
    if (at < 0) AppendMenuA(bar, MF_POPUP | MF_STRING, UINT_PTR(popup), caption.c_str());
    else InsertMenuA(bar, UINT(at), MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(popup), caption.c_str());
    return;
  }
  int at = FindSectionPosition(s.Index);
  if (at < 0 || s.Text.empty()) return;
  std::string caption = trw::WithInkRoom(s.Text);
  // Compared with the ink room already added, as the bar holds it, so an unchanged caption isn't
  // modified again.
  if (TopLevelCaption(bar, at) == caption) return;
  ModifyMenuA(bar, UINT(at), MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(GetSubMenu(bar, at)), caption.c_str());
}

}  // namespace

TMenuConfig* MenuConfig() { return gConfig.get(); }
TCustomSectionList* CustomSections() { return gCustom.get(); }

// The pointer goes into the vector, so it holds only until a section is added or the custom
// sections are freed.
TCustomSectionItems* FindCustomSection(int number) {
  if (!gCustom) return nullptr;
  for (TCustomSectionItems& s : gCustom->Sections)
    if (s.Number == number) return &s;
  return nullptr;
}

void FreeCustomSections() { gCustom.reset(); }

std::string MenuSectionName(int index) {
  // An index out of range gives an empty name; the first custom index gives "Custom0".
  if (index < 0 || index >= kMenuSectionCount) return "";
  if (index < kFirstCustomSection) return kStandard[index].name;
  return "Custom" + std::to_string(index - kFirstCustomSection);
}

// Knows the standard names only, and leaves index alone when none matches.
bool MenuSectionIndex(const std::string& name, int& index) {
  std::string upper = Upper(name);
  for (int i = 0; i < kFirstCustomSection; ++i) {
    if (Upper(kStandard[i].name) == upper) {
      index = i;
      return true;
    }
  }
  return false;
}

TMenuNode* FindSectionNode(int index, TMenuNode* tree) {
  if (index < 0 || index >= kFirstCustomSection || !kStandard[index].hint) return nullptr;
  for (TMenuNode* n = tree; n; n = n->NextNode())
    if (n->HintText == kStandard[index].hint) return n;
  return nullptr;
}

int FindSectionPosition(int index) {
  if (index < 0 || index >= kFirstCustomSection || !kStandard[index].anchor) return -1;
  // The bar position is found through a command the popup holds, not its caption, so a renamed
  // menu is still found.
  return FindPopupHolding(kStandard[index].anchor, kStandard[index].anchor, 0);
}

// Needs gConfig to exist, which LoadMenuSections checks before calling. A section missing from the
// file counts as visible with an empty text: a standard menu then keeps its own caption, and a
// custom one isn't made.
void LoadMenuIniSection(int index) {
  const std::string file = UIConfigPath("TRMENU.INI"), section = MenuSectionName(index);
  TMenuSection s;
  s.Index = uint8_t(index);
  s.Visible = IniReadBool(file, section, "Visible", true);
  s.Text = IniReadString(file, section, "Text", "");
  if (s.IsCustom()) {
    s.EditorText = IniReadString(file, section, "EditorText", "");
    s.File = IniReadString(file, section, "File", "");
    s.Position = IniReadString(file, section, "Pos", "");
    // Has to come before AddCustomSection, which copies the editor text.
    if (s.EditorText.empty()) s.EditorText = s.Text;
    if (s.Visible && !s.Text.empty() && !s.File.empty())
      AddCustomSection(index - kFirstCustomSection, s.Text, s.EditorText, s.File);
  }
  gConfig->Sections.push_back(std::move(s));
}

// Rereads everything, so pointers to custom sections taken earlier are invalid afterwards.
void LoadMenuSections() {
  if (!gConfig) return;
  gConfig->Sections.clear();
  // The custom menus are made again from the sections: none is doubled.
  FreeCustomSections();
  for (int i = 0; i < kMenuSectionCount; ++i) LoadMenuIniSection(i);
}

void LoadMenuConfig() {
  if (!gConfig) gConfig = std::make_unique<TMenuConfig>();
  LoadMenuSections();
  LoadToolbarButtons();
}

// Leaves the custom menus in gCustom, which FreeCustomSections releases.
void FreeMenuConfig() { gConfig.reset(); }

void AddCustomSection(int number, const std::string& text, const std::string& editorText, const std::string& file) {
  if (!gCustom) gCustom = std::make_unique<TCustomSectionList>();
  TCustomSectionItems s;
  s.Number = uint8_t(number);
  s.Text = text;
  s.EditorText = editorText;
  s.File = file;
  gCustom->Sections.push_back(std::move(s));
}

// The caller owns the result. Without a header, null can mean an unknown number or a menu without
// items; with one, an empty menu still gives a tree.
TMenuNode* CustomSectionTree(int number, bool withHeader) {
  TCustomSectionItems* s = FindCustomSection(number);
  if (!s) return nullptr;
  TMenuNode* items = UserMenuTree(s->Items);
  if (!withHeader) return items;
  // An empty menu still shows: one entry that does nothing.
  if (!items) items = AddMenuNodeText("...", "", kMenuInert, nullptr, kCustomMenuHint, kUserMenuHelpTopic, 0);
  TMenuNode* header = TMenuNode::ConstructText(s->Text.c_str(), nullptr, kCustomMenuHint);
  if (!header) {
    // The items have no owner yet at this point and would leak if the header can't be made.
    FreeMenuTree(items);
    return nullptr;
  }
  header->HelpTopic = kUserMenuHelpTopic;
  // From here the items belong to the header, and freeing the menu goes through it.
  header->Child = items;
  return header;
}

// Use the returned head from then on: the one passed in may have been deleted or may no longer be
// first.
TMenuNode* ApplyMenuIniToTree(TMenuNode* tree) {
  if (!gConfig) return tree;
  for (const TMenuSection& s : gConfig->Sections) MergeMenuSection(s, tree);
  return tree;
}

void ApplyMenuIniToMenuBar(HMENU bar) {
  if (!gConfig || !IsMenu(bar)) return;
  // The file is read again here, so changes made since the last load reach the bar.
  LoadMenuSections();
  for (const TMenuSection& s : gConfig->Sections) ApplyMenuSectionToMenuBar(bar, s);
}
